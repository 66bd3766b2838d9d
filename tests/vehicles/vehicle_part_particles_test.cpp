// The fragments of a broken-off part: the part's face found in the model
// file's panels or in the model slot's part quads, carried into the world.
#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "items/particles.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_part_particles.h"

namespace {

constexpr int TYPE = 4;
constexpr int CAR = 7;

class VehiclePartParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        savedType = vehicleTypes[TYPE];
        vehicles[CAR].inUse = 1;
        vehicles[CAR].type = TYPE;
        vehicles[CAR].position = Vec3{10.0f, 2.0f, -3.0f};
        // A quarter turn about y: the body's x axis is the world's -z.
        vehicles[CAR].rotation = Mat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
        vehicles[CAR].velocity = Vec3{0, 0, 0};
    }

    void TearDown() override { vehicleTypes[TYPE] = savedType; }

    // The world place of a point in the car's axes.
    Vec3 World(Vec3 p) const
    {
        const Mat3& r = vehicles[CAR].rotation;
        const Vec3& o = vehicles[CAR].position;
        return Vec3{o.x + p.x * r.m[0] + p.y * r.m[3] + p.z * r.m[6], o.y + p.x * r.m[1] + p.y * r.m[4] + p.z * r.m[7],
                    o.z + p.x * r.m[2] + p.y * r.m[5] + p.z * r.m[8]};
    }

    static void ExpectAt(const Vec3& got, const Vec3& want)
    {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
    }

    VehicleType savedType{};
};

// The 9 x 9 grid starts at corner 0 and ends at corner 2, row by row from
// corner 0 toward corner 3. A model file's part is its panel of that number
// (the quad a bullet breaks), not the drawn polygon of that number.
TEST_F(VehiclePartParticlesTest, AModelFilePartIsScatteredOverItsPanel)
{
    vehicleTypes[TYPE].hasModelFile = 1;
    VehicleModel& m = vehicleModels[TYPE];
    // A drawn polygon with the same number elsewhere, which must not be used.
    m.pointCount = 5;
    m.points[1] = Vec3{7, 7, 7};
    m.points[2] = Vec3{8, 7, 7};
    m.points[3] = Vec3{8, 8, 7};
    m.points[4] = Vec3{7, 8, 7};
    m.partCount = 3;
    m.parts[2].cornerCount = 4;
    for (int k = 0; k < 4; k++)
        m.parts[2].points[k] = k + 1;
    m.panelCount = 3;
    const Vec3 panel[4] = {{0.25f, 0.5f, 1.5f}, {1.25f, 0.5f, 1.0f}, {1.25f, 1.5f, 1.0f}, {0.25f, 1.5f, 1.5f}};
    for (int k = 0; k < 4; k++)
        m.panels[2].corners[k] = panel[k];
    const Vec3 hit = World(Vec3{0.75f, 1.0f, 1.25f});
    const Vec3 dir{0, 0, 0};
    EmitVehiclePartParticles(CAR, 2, &hit, &dir);
    ASSERT_EQ(particleCount, 81);
    EXPECT_EQ(particles[0].kind, PARTICLE_FRAGMENT);
    ExpectAt(particles[0].position, World(panel[0]));
    ExpectAt(particles[8].position, World(panel[1]));   // the first row runs from corner 0 to corner 1
    ExpectAt(particles[72].position, World(panel[3]));  // the last row starts at corner 3
    ExpectAt(particles[80].position, World(panel[2]));
    ExpectAt(particles[40].position, World(Vec3{0.75f, 1.0f, 1.25f}));

    // A panel the model does not have, a bad vehicle, a bad part: nothing.
    particleCount = 0;
    EmitVehiclePartParticles(CAR, 3, &hit, &dir);
    EmitVehiclePartParticles(MAX_VEHICLES, 2, &hit, &dir);
    EmitVehiclePartParticles(CAR, -1, &hit, &dir);
    EXPECT_EQ(particleCount, 0);
}

// A code-built type's part is the last quad of its model slot with that
// part number, or the slot's first quad when none has it.
TEST_F(VehiclePartParticlesTest, ACodeBuiltPartIsFoundInItsModelSlot)
{
    vehicleTypes[TYPE].hasModelFile = 0;
    const int slot = 40;
    vehicleModelSlots[TYPE] = slot;
    ModelSlot& s = modelSlots[slot];
    s.partCount = 3;
    const int faces[3] = {5, 7, 5};
    for (int q = 0; q < 3; q++) {
        s.parts[q].faceIndex = faces[q];
        for (int k = 0; k < 4; k++)
            s.parts[q].corners[k] = Vec3{(float)q, (float)k, 0.0f};
    }
    const Vec3 hit{0, 0, 0};
    const Vec3 dir{0, 0, 0};
    const struct { int part; int quad; } cases[] = {{5, 2}, {7, 1}, {9, 0}};
    for (const auto& c : cases) {
        particleCount = 0;
        EmitVehiclePartParticles(CAR, c.part, &hit, &dir);
        ASSERT_EQ(particleCount, 81) << c.part;
        ExpectAt(particles[0].position, World(s.parts[c.quad].corners[0]));
        ExpectAt(particles[80].position, World(s.parts[c.quad].corners[2]));
    }
    // A slot without quads has no face.
    s.partCount = 0;
    particleCount = 0;
    EmitVehiclePartParticles(CAR, 5, &hit, &dir);
    EXPECT_EQ(particleCount, 0);
}

} // namespace
