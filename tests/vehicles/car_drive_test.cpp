// A whole car through the host's physics step on flat ground: in the
// automatic it pulls away, shifts up when the engine passes 6000 rpm, and
// under the brake comes to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "sim/game_state.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "support/temp_dir.h"
#include "vehicle_fixture.h"
#include "vehicles/vehicle_physics.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class CarDriveTest : public CodeBuiltDrivingTest
{
protected:

    // One physics step with the driver's inputs.
    static void Drive(int n, float pedal)
    {
        Vehicle* v = &vehicles[n];
        v->shiftPlane = 2.0f;
        v->shiftLever = -1.0f;
        v->throttle = pedal;
        v->controlFlags = 0;
        StepPhysics();
        gameTick++;
    }
    // Speed over the ground (a car at rest still carries this tick's fall,
    // which the contacts take back in the next solve).
    static float Speed(int n)
    {
        const Vec3 v = rigidBodies[vehicles[n].bodyIndex].velocity;
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
};

TEST_F(CarDriveTest, ACarPullsAwayInTheAutomaticShiftsAt6000RpmAndBrakesToRest)
{
    const Vec3 start = {100.0f, 1.0f, 100.0f};
    const Mat3 r = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int n = vl_CreateVehicle(1, &start, nullptr, &r, 1);
    ASSERT_GE(n, 0);
    Vehicle* v = &vehicles[n];

    // Settle on the ground with the hand brake off and no throttle.
    for (int t = 0; t < 120; t++)
        Drive(n, 0.0f);
    EXPECT_LT(Speed(n), 0.01f);
    EXPECT_GT(v->position.y, 0.0f);
    const Vec3 rest = v->position;

    // Full throttle until the first up-shift.
    int shiftTick = -1;
    float engineAtShift = 0.0f;
    for (int t = 0; t < 3000 && shiftTick < 0; t++) {
        const float engine = v->engineSpeed;  // what this tick's gearbox reads
        Drive(n, 1.0f);
        if (v->gear == 2) {
            shiftTick = t;
            engineAtShift = engine;
        } else {
            ASSERT_EQ(v->gear, 1);
        }
    }
    ASSERT_GE(shiftTick, 0) << "no up-shift; engine " << v->engineSpeed << " speed " << Speed(n);
    EXPECT_GT(engineAtShift, GEAR_UP_SPEED);
    EXPECT_LT(engineAtShift, 7000.0f * 6.2831855f / 3600.0f);
    EXPECT_EQ(v->shiftDelay, GEAR_SHIFT_DELAY);
    // Forward is the negated third row: the car has moved along -z.
    EXPECT_LT(v->position.z, rest.z - 1.0f);
    EXPECT_GT(Speed(n), 0.05f);
    EXPECT_GT(v->position.y, 0.0f);

    // Brake to rest.
    int ticks = 0;
    while (Speed(n) > 0.002f && ticks < 3000) {
        Drive(n, -1.0f);
        ticks++;
    }
    EXPECT_LT(ticks, 3000);
    EXPECT_FLOAT_EQ(v->brake, 1.0f);
    for (int t = 0; t < 60; t++)
        Drive(n, -1.0f);
    EXPECT_LT(Speed(n), 0.002f);
    EXPECT_EQ(v->gear, 1);  // the automatic has shifted back down
    EXPECT_EQ(v->health, 100);
}

} // namespace
