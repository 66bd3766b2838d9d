// The balance point, stance height, wanted walk and leans.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/balance.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class BalanceTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, 1.0f, 20};
        h = CreateHuman(&at, &identity, -1);
        ASSERT_NE(h, -1);
        Human* hu = &humans[h];
        hu->nearVehicleCount = 0;
        hu->torsoBasis = IdentityMat3();
        hu->torsoCentre = hu->bones[BONE_PELVIS].position;
        hu->balancePoint = hu->torsoCentre;
        hu->stanceHeight = 1.0f;
        hu->walkSpeed = 1.0f;
        hu->stamina = 100;
        hu->moveMode = MOVE_SUPPORTED;
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    int h = -1;
};

TEST_F(BalanceTest, CrouchingLowersTheStanceInTwelveTicksOrThreeWhileCharging)
{
    for (int charge : {0, 5}) {
        humans[h].stanceHeight = 1.0f;
        humans[h].controlFlags = 0x8;
        humans[h].jumpCharge = charge;
        const int ticks = charge ? 3 : 12;
        for (int t = 0; t < ticks - 1; t++)
            UpdateBalancePoint(h);
        EXPECT_GT(humans[h].stanceHeight, 0.625f) << charge;
        UpdateBalancePoint(h);
        EXPECT_EQ(humans[h].stanceHeight, 0.625f) << charge;
    }
}

TEST_F(BalanceTest, TheWantedWalkFollowsTheControlsAndTheBodyState)
{
    struct Case
    {
        const char* name;
        float side, forward;
        int32_t speedMode;
        float upright;
        Vec3 want;
    } cases[] = {
        // Forward is along -row 2 of the heading frame, -z at yaw 0.
        {"forward walk", 0, 1, 0, 1, {0, 0, -0.0833333358f}},
        {"forward run", 0, 1, 1, 1, {0, 0, -0.05f}},
        {"slow", 0, 1, 2, 1, {0, 0, -0.025f}},
        {"sideways at three quarters", 1, 0, 0, 1, {0.75f * 0.0833333358f, 0, 0}},
        {"backwards at half", 0, -1, 0, 1, {0, 0, 0.5f * 0.0833333358f}},
        {"no input", 0, 0, 0, 1, {0, 0, 0}},
        {"torso tipped too far", 0, 1, 0, 0.4f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        humans[h].controlAxes[1] = c.side;
        humans[h].controlAxes[3] = c.forward;
        humans[h].speedMode = c.speedMode;
        humans[h].torsoBasis.m[4] = c.upright;
        gameTick = 1;
        const Vec3 v = WantedWalkVelocity(h);
        ExpectVec3Near(v, c.want.x, c.want.y, c.want.z, 1e-6f);
    }
}

TEST_F(BalanceTest, FastWalkingWearsStaminaAndATiredBodyIsCapped)
{
    humans[h].controlAxes[3] = 1.0f;  // 1/12 per tick: above the tiring speed
    humans[h].stamina = 8;
    gameTick = 15;
    EXPECT_NEAR(VecLength(WantedWalkVelocity(h)), 0.0833333358f, 1e-6f);
    EXPECT_EQ(humans[h].stamina, 8);
    gameTick = 16;
    EXPECT_NEAR(VecLength(WantedWalkVelocity(h)), 0.05f, 1e-6f);
    EXPECT_EQ(humans[h].stamina, 7);
}

TEST_F(BalanceTest, TheBalancePointAcceleratesTowardTheWalkAndLeans)
{
    humans[h].controlAxes[3] = 1.0f;
    gameTick = 1;
    UpdateBalancePoint(h);
    // One step of at most 1/225 along the wanted (forward, -z) direction.
    EXPECT_NEAR(humans[h].balanceVelocity.z, -0.00444444455f, 1e-7f);
    EXPECT_NEAR(humans[h].balanceVelocity.x, 0.0f, 1e-7f);
    // Walking forward: f < 0 is followed one to one, eased by 1/16.
    EXPECT_NEAR(humans[h].forwardLean, 0.0625f * -0.0833333358f, 1e-7f);
    EXPECT_NEAR(humans[h].sideLean, 0.0f, 1e-7f);

    // Backwards: the lean turns over, scaled by 1/8.
    humans[h].forwardLean = 0.0f;
    humans[h].balanceVelocity = Vec3{0, 0, 0};
    humans[h].controlAxes[3] = -1.0f;
    UpdateBalancePoint(h);
    EXPECT_NEAR(humans[h].forwardLean, 0.0625f * -0.125f * 0.5f * 0.0833333358f, 1e-7f);
}

TEST_F(BalanceTest, LeansChangeAtMost1Over128ATick)
{
    humans[h].controlAxes[1] = 1.0f;
    humans[h].torsoRelativeVelocity = Vec3{-1.0f, 0, 0};
    UpdateBalancePoint(h);
    EXPECT_NEAR(humans[h].sideLean, 1.0f / 128.0f, 1e-7f);
}

TEST_F(BalanceTest, ABodyGettingUpOnlyDecays)
{
    humans[h].moveMode = MOVE_LYING;
    humans[h].controlAxes[3] = 1.0f;
    humans[h].torsoRelativeVelocity = Vec3{0, 0, -0.01f};
    humans[h].balanceVelocity = Vec3{0, 0, -0.01f};
    humans[h].stillness = 0.0f;
    UpdateBalancePoint(h);
    EXPECT_NEAR(humans[h].balanceVelocity.z, -0.01f * 0.96875f, 1e-7f);
}

} // namespace

namespace {

// A held door keeps the body an arm's length from where it pulls the door:
// pushed back along the heading when closer than 0.5, drawn in when
// farther than 0.75, left alone between; the leans stop.
TEST_F(BalanceTest, AHeldDoorKeepsTheBodyAtArmsLength)
{
    constexpr int DOOR = 5;
    constexpr int OTHER = 6;
    items[DOOR].inUse = 1;
    items[DOOR].type = ITEM_DOOR;
    items[DOOR].rotation = IdentityMat3();
    itemTypes[ITEM_DOOR].holdOffsets[0] = Vec3{0, 0, 0};
    items[OTHER].inUse = 1;
    items[OTHER].type = 30;
    Human* hu = &humans[h];
    hu->controlAxes[0] = 0.0f;
    hu->sideLean = 0.01f;
    hu->forwardLean = 0.01f;
    const Human start = *hu;
    const float bz = start.balancePoint.z;
    const float bx = start.balancePoint.x;

    UpdateBalancePoint(h);
    const Vec3 free = humans[h].balanceVelocity;

    // The hinge 0.875 behind the pull point along +x; the handle (the
    // door's position) where the pull point may be at most 0.5 from it.
    const struct { float pullZ; float handleZ; float dz; const char* what; } cases[] = {
        {bz + 0.2f, bz + 0.2f, 0.0625f * (0.0625f + 0.3f), "near: pushed back along the heading"},
        {bz + 1.0f, bz + 1.0f, 0.0625f * 0.3125f, "far: drawn in"},
        {bz + 0.6f, bz + 0.6f, 0.0f, "at arm's length: left alone"},
        {bz + 1.0f, bz + 2.0f, 0.0625f * 0.8125f, "pull point held 0.5 from the handle"},
    };
    for (const auto& c : cases) {
        humans[h] = start;
        items[DOOR].anchor = Vec3{bx - 0.875f, 1.0f, c.pullZ};
        items[DOOR].position = Vec3{bx, 1.0f, c.handleZ};
        humans[h].slots[SLOT_LEFT_HAND].count = 1;
        humans[h].slots[SLOT_LEFT_HAND].items[0] = DOOR;
        UpdateBalancePoint(h);
        EXPECT_NEAR(humans[h].balanceVelocity.z - free.z, c.dz, 2e-6f) << c.what;
        EXPECT_NEAR(humans[h].balanceVelocity.x - free.x, 0.0f, 2e-6f) << c.what;
        EXPECT_EQ(humans[h].sideLean, 0.0f) << c.what;
        EXPECT_EQ(humans[h].forwardLean, 0.0f) << c.what;
    }

    // The left hand's slot decides: a door in the right hand behind another
    // item in the left is not held as a door.
    humans[h] = start;
    humans[h].slots[SLOT_LEFT_HAND].count = 1;
    humans[h].slots[SLOT_LEFT_HAND].items[0] = OTHER;
    humans[h].slots[SLOT_RIGHT_HAND].count = 1;
    humans[h].slots[SLOT_RIGHT_HAND].items[0] = DOOR;
    UpdateBalancePoint(h);
    EXPECT_NEAR(humans[h].balanceVelocity.z, free.z, 1e-7f);
    // The right hand's door counts when the left hand is empty.
    humans[h] = start;
    humans[h].slots[SLOT_RIGHT_HAND].count = 1;
    humans[h].slots[SLOT_RIGHT_HAND].items[0] = DOOR;
    UpdateBalancePoint(h);
    EXPECT_NEAR(humans[h].balanceVelocity.z - free.z, 0.0625f * 0.8125f, 2e-6f);
}

} // namespace
