// The seated pose in a vehicle that is turned, tilted and away from the
// origin: the seat and the lean-out follow the vehicle's axes, the pelvis
// takes the vehicle's rotation and the legs are laid in that frame.
#include <cstring>

#include "humans/seated_humans.h"
#include "humans_fixture.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

namespace {

class SeatedPoseTest : public HumansTest
{
};

Vec3 Along(const Mat3& r, float x, float y, float z)
{
    const float* m = r.m;
    return Vec3{x * m[0] + y * m[3] + z * m[6], x * m[1] + y * m[4] + z * m[7], x * m[2] + y * m[5] + z * m[8]};
}

Vec3 Plus(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

TEST_F(SeatedPoseTest, AGeneralVehicleFrameCarriesTheSeatThePelvisAndTheLegs)
{
    const int player = CreatePlayer();
    const Vec3 at{3, 1, 3};
    const Mat3 identity = IdentityMat3();
    const int h = CreateHuman(&at, &identity, player);
    // A turn of 0.8 about an axis tipped out of every plane.
    const float n = std::sqrt(0.3f * 0.3f + 0.9f * 0.9f + 0.2f * 0.2f);
    const Mat3 r = AxisAngleMat3(Vec3{0.3f / n, 0.9f / n, -0.2f / n}, 0.8f);
    vehicles[6].inUse = 1;
    vehicles[6].position = Vec3{40.5f, 2.25f, -17.0f};
    vehicles[6].rotation = r;
    vehicles[6].seatCount = 3;
    vehicles[6].seats[2] = Vec3{-0.45f, 0.3f, 1.2f};
    humans[h].vehicleIndex = 6;
    humans[h].seat = 2;
    players[player].controlFlags = 0x800;  // the leave key: one tick of lean-out
    const Vec3 oldPelvis = humans[h].bones[BONE_PELVIS].position;
    const Vec3 oldChest = humans[h].bones[2].position;

    PlaceSeatedHumans();

    ASSERT_EQ(humans[h].exitCounter, 1);
    // Seat raised by 0.25 in the vehicle's frame, then one thirtieth of the
    // seat's x outward along the vehicle's x axis.
    const float lean = (float)((double)(-0.45f) * 0.033333335);
    const Vec3 p = Plus(Plus(vehicles[6].position, Along(r, -0.45f, 0.55f, 1.2f)), Along(r, lean, 0, 0));
    ExpectVec3Near(humans[h].position, p.x, p.y, p.z, 1e-5f);
    ExpectVec3Near(humans[h].bones[BONE_PELVIS].position, p.x, p.y, p.z, 1e-5f);
    EXPECT_EQ(std::memcmp(&humans[h].bones[BONE_PELVIS].rotation, &r, sizeof r), 0);
    // The upper body moves with the pelvis without turning.
    ExpectVec3Near(humans[h].bones[2].position, p.x + oldChest.x - oldPelvis.x, p.y + oldChest.y - oldPelvis.y,
                   p.z + oldChest.z - oldPelvis.z, 1e-5f);

    // Each thigh is the pelvis frame turned down by a quarter turn about its
    // x axis: rows x, z and -y of the vehicle's frame.
    for (int thigh : {10, 13}) {
        const float* m = humans[h].bones[thigh].rotation.m;
        const float want[9] = {r.m[0], r.m[1], r.m[2], r.m[6], r.m[7], r.m[8], -r.m[3], -r.m[4], -r.m[5]};
        for (int k = 0; k < 9; k++)
            EXPECT_NEAR(m[k], want[k], 2e-6f) << thigh << " " << k;
    }
    // The legs' places, which a vehicle at rest without a turn gives as
    // these offsets from the pelvis, laid in the vehicle's frame.
    struct Leg
    {
        int bone;
        float x, y, z;
    };
    const Leg legs[] = {
        {10, -0.09375f, 0, -0.25f}, {11, -0.09375f, 0, -0.75f}, {12, -0.09375f, 0.0625f, -1.0f},
        {13, 0.09375f, 0, -0.25f},  {14, 0.09375f, 0, -0.75f},  {15, 0.09375f, 0.0625f, -1.0f},
    };
    for (const Leg& leg : legs) {
        const Vec3 want = Plus(p, Along(r, leg.x, leg.y, leg.z));
        SCOPED_TRACE(leg.bone);
        ExpectVec3Near(humans[h].bones[leg.bone].position, want.x, want.y, want.z, 1e-5f);
    }
}

} // namespace
