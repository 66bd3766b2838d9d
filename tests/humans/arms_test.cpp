// Arm poses (what each hand holds, the hand frame and target) and the arm
// drive's gains.
#include <cmath>
#include <cstring>

#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/arms.h"
#include "humans/human_tick.h"
#include "humans/upper_body.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "sim/joint.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class ArmsTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        const Vec3 at{0, 1, 0};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, -1);
        humans[h].actionKind = -1;
        humans[h].torsoBasis = identity;
        humans[h].moveMode = MOVE_SUPPORTED;
    }

    void Hold(int slot, int item, int type)
    {
        items[item].inUse = 1;
        items[item].type = type;
        items[item].bodyIndex = -1;
        humans[h].slots[slot].count = 1;
        humans[h].slots[slot].items[0] = item;
    }

    float Gain(int bone) { return joints[humans[h].bones[bone].jointIndex].angularLimit; }

    int h = -1;
};

TEST_F(ArmsTest, FreeArmsHangAndSwingWithTheStride)
{
    UpperBodyState s = MeasureUpperBody(h);
    const double pi8 = 0.39269908169875;
    for (int arm = 0; arm < 2; arm++) {
        const ArmPose p = ComputeArmPose(h, arm, s);
        EXPECT_EQ(p.item, -1);
        ExpectVec3Near(p.target, arm == 0 ? -0.0625f : 0.0625f, (float)(-0.65625 * 0.75 * std::cos(pi8)),
                       (float)(-0.65625 * 0.75 * std::sin(pi8)), 1e-6f);
        EXPECT_EQ(p.frame.m[0], 1.0f);
        EXPECT_EQ(p.frame.m[4], 1.0f);
        EXPECT_EQ(p.angleLimit, 0.19634955f);
        EXPECT_EQ(p.orientation.w, 1.0f);
    }
    // The stride swings the arms against each other.
    humans[h].strideBalance = 0.5f;
    const ArmPose l = ComputeArmPose(h, 0, s);
    const ArmPose r = ComputeArmPose(h, 1, s);
    EXPECT_NEAR(std::atan2(-l.target.z, -l.target.y), pi8 + pi8 * 0.5, 1e-5);
    EXPECT_NEAR(std::atan2(-r.target.z, -r.target.y), pi8 - pi8 * 0.5, 1e-5);

    // Seated arms reach straight forward whatever the stride; a charge
    // lifts them to a quarter turn.
    s.seated = true;
    const ArmPose seated = ComputeArmPose(h, 0, s);
    EXPECT_NEAR(seated.target.y, 0.0f, 1e-6f);
    EXPECT_NEAR(seated.target.z, -0.65625f * 0.75f, 1e-6f);
    s.seated = false;
    humans[h].jumpCharge = 3;
    EXPECT_EQ(ComputeArmPose(h, 0, s).angleLimit, 0.78539819f);
}

TEST_F(ArmsTest, AnEmptyHandKeepsTheIdentityFrameWhateverTurnsAHeldItemWouldGet)
{
    // Each case would turn a holding hand's frame (pitch, combining, the
    // raised left arm, the wind-up, the pistol lean); the empty left hand
    // keeps the identity to the bit, and its quaternion is exact.
    constexpr int PISTOL = 11;
    itemTypes[PISTOL].isGun = 1;
    itemTypes[PISTOL].isPistol = 1;
    struct Case
    {
        float pitch;
        int actionKind;
        int32_t controlFlags;
        float armSwing;
        bool pistol;
    };
    const Case cases[] = {
        {0.37f, -1, 0, 0.0f, false},   {-0.61f, 1, 0, 0.0f, false}, {0.23f, -1, 0x2, 0.0f, false},
        {0.41f, -1, 0x20, -0.7f, false}, {-0.29f, -1, 0, 0.0f, true},
    };
    const Mat3 identity = IdentityMat3();
    for (const Case& c : cases) {
        humans[h].pitch = c.pitch;
        humans[h].actionKind = c.actionKind;
        humans[h].controlFlags = c.controlFlags;
        humans[h].armSwing = c.armSwing;
        humans[h].slots[SLOT_RIGHT_HAND].count = 0;
        if (c.pistol)
            Hold(SLOT_RIGHT_HAND, 7, PISTOL);
        const UpperBodyState s = MeasureUpperBody(h);
        const ArmPose p = ComputeArmPose(h, 0, s);
        ASSERT_EQ(p.item, -1);
        EXPECT_EQ(std::memcmp(&p.frame, &identity, sizeof identity), 0) << "pitch " << c.pitch;
        EXPECT_EQ(p.orientation.x, 0.0f);
        EXPECT_EQ(p.orientation.y, 0.0f);
        EXPECT_EQ(p.orientation.z, 0.0f);
        EXPECT_EQ(p.orientation.w, 1.0f);
    }
    // The same state with the pistol makes the holding hand's frame turn.
    const ArmPose held = ComputeArmPose(h, 1, MeasureUpperBody(h));
    EXPECT_EQ(held.item, 7);
    EXPECT_NE(std::memcmp(&held.frame, &identity, sizeof identity), 0);
}

TEST_F(ArmsTest, OnlyTheRightArmPointsWithBothHandsEmpty)
{
    humans[h].controlFlags = 0x1 | 0x2;
    const UpperBodyState s = MeasureUpperBody(h);
    const ArmPose r = ComputeArmPose(h, 1, s);
    ExpectVec3Near(r.target, -0.1875f, 0, -0.65625f, 1e-6f);
    const ArmPose l = ComputeArmPose(h, 0, s);
    EXPECT_EQ(l.target.x, -0.0625f);
    // Aim offsets turn the pointing arm, clamped to a quarter turn up.
    humans[h].aimOffsetPitch = 3.0f;
    const ArmPose up = ComputeArmPose(h, 1, s);
    EXPECT_NEAR(std::sqrt(up.target.y * up.target.y + up.target.z * up.target.z), 0.65625f, 1e-5f);
    EXPECT_NEAR(std::fabs(std::atan2(up.target.y, -up.target.z)), 0.7853982f, 1e-5f);
}

TEST_F(ArmsTest, TheLeftHandSupportsATwoHandedItemWhileUpright)
{
    constexpr int RIFLE = 3;
    itemTypes[RIFLE].handsUsed = 2;
    itemTypes[RIFLE].isGun = 1;
    Hold(SLOT_RIGHT_HAND, 5, RIFLE);
    UpperBodyState s = MeasureUpperBody(h);
    ArmPose l = ComputeArmPose(h, 0, s);
    EXPECT_EQ(l.item, 5);
    EXPECT_EQ(l.hold, 1);
    EXPECT_TRUE(l.gunHand);
    // Tipped over and crouching: the left hand lets go.
    humans[h].torsoBasis.m[4] = 0.5f;
    humans[h].controlFlags = 0x8;
    l = ComputeArmPose(h, 0, s);
    EXPECT_EQ(l.item, -1);
    // Not crouching: it supports again however the body lies.
    humans[h].controlFlags = 0;
    EXPECT_EQ(ComputeArmPose(h, 0, s).item, 5);
}

TEST_F(ArmsTest, AClosedBriefcaseHangsAtTheSide)
{
    constexpr int BRIEFCASE = 15;
    Hold(SLOT_RIGHT_HAND, 6, BRIEFCASE);
    const UpperBodyState s = MeasureUpperBody(h);
    const ArmPose p = ComputeArmPose(h, 1, s);
    const Vec3& shoulder = boneTemplates[BONE_RIGHT_UPPER_ARM].jointAnchor;
    // P = (0.1875, -0.65625, 0); with no hold offset T = P + 0.0625 x row 1
    // of the turned frame - the shoulder.
    const Vec3 r1{p.frame.m[3], p.frame.m[4], p.frame.m[5]};
    ExpectVec3Near(p.target, 0.1875f + 0.0625f * r1.x - shoulder.x, -0.65625f + 0.0625f * r1.y - shoulder.y,
                   0.0625f * r1.z - shoulder.z, 1e-5f);
}

// A carried computer is held lower and closer than any other item: its
// hand point moves by 0.275 along the hand frame's third row and down by
// 0.125 along its second. Compared with a plain item of the same hold data
// in a frame turned every way (a turned body, pitch, the raised arm and a
// lean), so a swapped row, axis or sign shows.
TEST_F(ArmsTest, AComputerIsHeldLowerAndCloserThanAPlainItem)
{
    constexpr int COMPUTER = 39;
    constexpr int PLAIN = 42;
    const ItemType savedComputer = itemTypes[COMPUTER];
    const ItemType savedPlain = itemTypes[PLAIN];
    for (int t : {COMPUTER, PLAIN}) {
        itemTypes[t].isGun = 0;
        itemTypes[t].handsUsed = 1;
        itemTypes[t].holdOffsets[0] = Vec3{0.031f, -0.047f, 0.083f};
        itemTypes[t].holdOffsets[1] = Vec3{-0.052f, 0.019f, -0.066f};
        itemTypes[t].holdRotations[0].angle = 0.0f;
        itemTypes[t].holdRotations[1].angle = 0.0f;
    }
    humanDebugPose = 0;  // its shaken lag differs from call to call
    const Mat3 turned = HeadingMat3(2.3f);
    humans[h].bones[BONE_CHEST].rotation = turned;
    humans[h].yaw = 2.3f;
    humans[h].pitch = 0.43f;
    humans[h].controlFlags = 0x2;
    humans[h].torsoVelocity = Vec3{0.02f, -0.01f, 0.035f};
    UpperBodyState s = MeasureUpperBody(h);
    s.lean = 0.27f;
    for (int arm = 0; arm < 2; arm++) {
        SCOPED_TRACE(arm);
        const int slot = ArmToSlot(arm);
        Hold(slot, 8, PLAIN);
        const ArmPose plain = ComputeArmPose(h, arm, s);
        Hold(slot, 8, COMPUTER);
        const ArmPose computer = ComputeArmPose(h, arm, s);
        humans[h].slots[slot].count = 0;
        ASSERT_EQ(computer.item, 8);
        EXPECT_EQ(std::memcmp(&computer.frame, &plain.frame, sizeof plain.frame), 0);
        const Mat3& H = computer.frame;
        // The frame is turned off every axis: no row lies along another's
        // place or a world axis.
        for (int i = 0; i < 9; i++)
            EXPECT_GT(std::fabs(H.m[i]), 0.01f) << i;
        const Vec3 row1{H.m[3], H.m[4], H.m[5]};
        const Vec3 row2{H.m[6], H.m[7], H.m[8]};
        const Vec3 want = VecSub(VecAdd(plain.target, VecScale(row2, 0.27500001f)), VecScale(row1, 0.125f));
        ExpectVec3Near(computer.target, want.x, want.y, want.z, 1e-6f);
    }
    itemTypes[COMPUTER] = savedComputer;
    itemTypes[PLAIN] = savedPlain;
}

TEST_F(ArmsTest, TheDebugPoseShakesAHeldItemsLagAndKeepsItPerArm)
{
    constexpr int BRIEFCASE = 15;
    Hold(SLOT_RIGHT_HAND, 6, BRIEFCASE);
    humans[h].torsoVelocity = Vec3{0.03f, -0.0125f, 0.045f};
    const Vec3 before{0.1f, 0.2f, -0.05f};
    humans[h].debugLag[1] = before;
    humans[h].debugLag[0] = Vec3{-0.3f, 0.07f, 0.11f};
    const UpperBodyState s = MeasureUpperBody(h);
    const ArmPose plain = ComputeArmPose(h, 1, s);
    // Without the key the lag vectors are not touched.
    ExpectVec3Near(humans[h].debugLag[1], before.x, before.y, before.z, 0.0f);

    humanDebugPose = 1;
    ZDResetRandom();
    const ArmPose shaken = ComputeArmPose(h, 1, s);
    ComputeArmPose(h, 0, s);
    humanDebugPose = 0;

    // The same draw: the item body is still (v = 0), so the shake reaches
    // up to twice the torso's speed.
    ZDResetRandom();
    Vec3 r;
    ZDRandomVec3(&r, 2.0f * VecLength(humans[h].torsoVelocity), 0.0f);
    const Vec3 lag{0.75f * (r.x + before.x), 0.75f * (r.y + before.y), 0.75f * (r.z + before.z)};
    ExpectVec3Near(humans[h].debugLag[1], lag.x, lag.y, lag.z, 1e-7f);
    // The empty left arm has no item to shake.
    ExpectVec3Near(humans[h].debugLag[0], -0.3f, 0.07f, 0.11f, 0.0f);
    // The shaken velocity takes the item's place in the lag (chest axes are
    // the world's here).
    ExpectVec3Near(shaken.target, plain.target.x - 0.75f * lag.x, plain.target.y - 0.75f * lag.y,
                   plain.target.z - 0.75f * lag.z, 1e-6f);
}

TEST_F(ArmsTest, HurtArmsGetLimitedDrives)
{
    humans[h].partHealth[PART_RIGHT_ARM] = 50;
    humans[h].partHealth[PART_LEFT_ARM] = 100;
    humans[h].moveMode = MOVE_SUPPORTED;
    const UpperBodyState s = MeasureUpperBody(h);
    for (int arm = 0; arm < 2; arm++)
        DriveArm(h, arm, s, ComputeArmPose(h, arm, s));
    EXPECT_EQ(Gain(7), 0.01171875f);
    EXPECT_EQ(Gain(8), 0.01171875f);
    EXPECT_EQ(Gain(9), 0.0f);
    EXPECT_EQ(Gain(4), 0.0f);
    EXPECT_EQ(Gain(5), 0.0f);

    // Airborne without crouching: the empty arms hang on weak drives.
    humans[h].moveMode = MOVE_UNSUPPORTED;
    for (int arm = 0; arm < 2; arm++)
        DriveArm(h, arm, s, ComputeArmPose(h, arm, s));
    EXPECT_EQ(Gain(4), 0.0625f);
    EXPECT_EQ(Gain(9), 0.0625f);
}

TEST_F(ArmsTest, EmptyArmsOfHangingLegsAreSolvedLimp)
{
    humans[h].moveMode = MOVE_LEGS_HANGING;
    humans[h].partHealth[PART_LEFT_ARM] = 50;
    const UpperBodyState s = MeasureUpperBody(h);
    DriveArm(h, 0, s, ComputeArmPose(h, 0, s));
    // The second solve replaces the hurt arm's gains.
    EXPECT_EQ(Gain(4), 0.0625f);
    EXPECT_EQ(Gain(6), 0.0625f);
}

} // namespace

// A body tipping over with the crouch key held reaches down to the ground
// below each shoulder; in the air, upright or without the key it does not.
class ArmsOnGroundTest : public ArmsTest
{
protected:
    void SetUp() override
    {
        ArmsTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }

    void TearDown() override
    {
        ResetWorldMemory();
        ArmsTest::TearDown();
    }
};

TEST_F(ArmsOnGroundTest, ATippedBodyBracesItsHandsOnTheGround)
{
    Human& hu = humans[h];
    hu.torsoBasis.m[4] = 0.25f;
    hu.controlFlags = 0x8;
    hu.footContact = 1;
    hu.bones[BONE_CHEST].rotation = IdentityMat3();
    const int arm = 0;
    const Vec3& anchor = boneTemplates[BONE_LEFT_UPPER_ARM].jointAnchor;
    // The shoulder 0.2 above the flat ground at height 0.
    hu.bones[BONE_CHEST].position = Vec3{20.0f, 0.2f - anchor.y, 20.0f};
    const UpperBodyState s = MeasureUpperBody(h);
    ArmPose p = ComputeArmPose(h, arm, s);
    ExpectVec3Near(p.target, 0.0f, -0.20390625f, 0.0f, 1e-5f);

    // High above the ground the reach stops at the arm's length.
    hu.bones[BONE_CHEST].position.y = 5.0f;
    p = ComputeArmPose(h, arm, s);
    ExpectVec3Near(p.target, 0.0f, -0.65625f, 0.0f, 1e-6f);

    // A chest turned a quarter about its forward axis: the hand goes along
    // the world's down direction as the chest sees it.
    hu.bones[BONE_CHEST].rotation = AxisAngleMat3(Vec3{0.0f, 0.0f, 1.0f}, 1.5707964f);
    const Mat3& r = hu.bones[BONE_CHEST].rotation;
    p = ComputeArmPose(h, arm, s);
    ExpectVec3Near(p.target, -0.65625f * r.m[1], -0.65625f * r.m[4], -0.65625f * r.m[7], 1e-5f);

    // No brace in the air, while upright, without the key, or with the legs
    // hanging; a held item braces as well.
    const Vec3 braced = p.target;
    const struct { int contact; float upright; int flags; int mode; bool braces; } cases[] = {
        {0, 0.25f, 0x8, MOVE_SUPPORTED, false},
        {1, 0.5f, 0x8, MOVE_SUPPORTED, false},
        {1, 0.25f, 0x0, MOVE_SUPPORTED, false},
        {1, 0.25f, 0x8, MOVE_LEGS_HANGING, false},
        {1, 0.25f, 0x8, MOVE_UNSUPPORTED, true},
    };
    for (const auto& c : cases) {
        hu.footContact = c.contact;
        hu.torsoBasis.m[4] = c.upright;
        hu.controlFlags = c.flags;
        hu.moveMode = c.mode;
        const ArmPose q = ComputeArmPose(h, arm, MeasureUpperBody(h));
        const bool same = std::fabs(q.target.x - braced.x) < 1e-5f && std::fabs(q.target.y - braced.y) < 1e-5f &&
                          std::fabs(q.target.z - braced.z) < 1e-5f;
        EXPECT_EQ(same, c.braces) << c.contact << " " << c.upright << " " << c.flags << " " << c.mode;
    }
    hu.moveMode = MOVE_SUPPORTED;
    Hold(SLOT_LEFT_HAND, 7, 34);
    p = ComputeArmPose(h, arm, MeasureUpperBody(h));
    ExpectVec3Near(p.target, braced.x, braced.y, braced.z, 1e-5f);
}
