// Foot support contacts, the on-foot world contacts and their impact harm,
// on the flat terrain at height 0.
#include <cmath>

#include "collision/trace.h"
#include "foundation/vec3_ops.h"
#include "humans/foot_contact.h"
#include "humans/human_tick.h"
#include "humans/on_foot.h"
#include "humans_fixture.h"
#include "sim/entity_delete.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

// Checks how feet and other bones meet flat ground and what a hard landing costs. Each fixture
// test makes a human in the air and writes the bones, modes or counters it needs directly into the
// human table. It then calls PlaceFootContact for the left foot or the wider UpdateOnFoot, and
// reads the result from the joint table and the human's own fields. Humans and joints are shared
// globals, so looped cases empty the joint table first and delete their human at the end.
class FootContactTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }

    void TearDown() override
    {
        // The steering test sets this global, and it lowers the turn limit, so it must not leak
        // into later tests.
        humanDebugPose = 0;
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    int Make(Vec3 at)
    {
        const Mat3 identity = IdentityMat3();
        const int h = CreateHuman(&at, &identity, -1);
        // A fatal ASSERT cannot be used in a function that returns a value, so this only records
        // the failure.
        EXPECT_NE(h, -1);
        humans[h].nearVehicleCount = 0;
        return h;
    }

    // Puts the left foot with its centre at height y, level, over the
    // flat ground.
    static void PutLeftFoot(int h, float y)
    {
        humans[h].bones[BONE_LEFT_FOOT].position = Vec3{20, y, 20};
        humans[h].bones[BONE_LEFT_FOOT].rotation = IdentityMat3();
        // The shin has a say as well: with it upside down no contact is made, so it is set upright
        // here.
        humans[h].bones[BONE_LEFT_SHIN].rotation = IdentityMat3();
    }
};

// One foot placement and the support joint it should give. wantDepth is checked against
// restLength, wantGain against both gains, and wantVertical against verticalFactor.
struct FootCase
{
    const char* name;
    float footY;
    int state;
    int moveMode;
    float wantDepth, wantGain, wantFriction, wantVertical;
};

TEST_F(FootContactTest, FootJointDepthStrengthAndVerticalFactor)
{
    // Depth is 0.03125 - footY, capped at 0.0625: a foot at 0.03 gives 0.00125, and one at
    // -0.06875 would give 0.1 but gets 0.0625. Only a planted foot has full gain and friction; the
    // others get 1/32 of the gain and no friction. The take-off mode changes nothing but the
    // vertical factor.
    const FootCase cases[] = {
        // The probe ends 0.03125 below a level foot's centre.
        // A probe that ends exactly on the ground does not reach it.
        {"probe ends just below the ground", 0.03f, FOOT_PLANTED, MOVE_SUPPORTED, 0.00125f, 0.5f, 4.0f, 0.1875f},
        {"foot centre on the ground", 0.0f, FOOT_PLANTED, MOVE_SUPPORTED, 0.03125f, 0.5f, 4.0f, 0.1875f},
        {"sunk 0.1: depth capped", -0.06875f, FOOT_PLANTED, MOVE_SUPPORTED, 0.0625f, 0.5f, 4.0f, 0.1875f},
        {"free foot barely held", 0.0f, FOOT_FREE, MOVE_SUPPORTED, 0.03125f, 0.015625f, 0.0f, 0.1875f},
        {"stepping foot barely held", 0.0f, FOOT_STEPPING, MOVE_SUPPORTED, 0.03125f, 0.015625f, 0.0f, 0.1875f},
        {"take-off under way", 0.0f, FOOT_PLANTED, MOVE_JUMP_TAKE_OFF, 0.03125f, 0.5f, 4.0f, 1.0f},
    };
    for (const FootCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        PutLeftFoot(h, c.footY);
        humans[h].feet[0].state = c.state;
        humans[h].feet[0].pitch = 0.0f;
        humans[h].moveMode = c.moveMode;
        humans[h].groundVelocity = Vec3{0.25f, 0, 0};
        PlaceFootContact(h, 0);
        // Fatal on purpose, because contactJoint is used as an index below and needs a contact to
        // have been made.
        ASSERT_EQ(humans[h].bones[BONE_LEFT_FOOT].contactCount, 1);
        EXPECT_EQ(humans[h].footContact, 1);
        EXPECT_NEAR(humans[h].feet[0].groundHeight, 0.0f, 1e-6f);
        const Joint& j = joints[humans[h].feet[0].contactJoint];
        EXPECT_EQ(j.kind, JOINT_SUPPORT);
        EXPECT_EQ(j.lifetime, 0);
        EXPECT_EQ(j.bodyA, humans[h].bones[BONE_LEFT_FOOT].bodyIndex);
        EXPECT_NEAR(j.restLength, c.wantDepth, 1e-6f);
        EXPECT_EQ(j.gains[0], c.wantGain);
        EXPECT_EQ(j.gains[1], c.wantGain);
        EXPECT_EQ(j.friction, c.wantFriction);
        EXPECT_EQ(j.verticalFactor, c.wantVertical);
        EXPECT_EQ(j.surfaceVelocity.x, 0.25f);
        ExpectVec3Near(j.normal, 0, 1, 0);
        // For a support joint worldPoint holds the steering turn, not a place. This foot already
        // faces the wanted way, so it is zero.
        ExpectVec3Near(j.worldPoint, 0, 0, 0, 1e-5f);
        DeleteHuman(h);
    }
}

TEST_F(FootContactTest, NoGroundOrAnUpsideDownShinMakesNoContact)
{
    const int h = Make(Vec3{20, 5, 20});
    PutLeftFoot(h, 0.3f);  // the probe ends 0.26875 up: short of the ground
    // A marker value: a probe that misses must leave the last ground height alone.
    humans[h].feet[0].groundHeight = 7.0f;
    PlaceFootContact(h, 0);
    EXPECT_EQ(humans[h].bones[BONE_LEFT_FOOT].contactCount, 0);
    EXPECT_EQ(humans[h].feet[0].groundHeight, 7.0f);

    PutLeftFoot(h, 0.0f);
    // A half turn about x points the shin's y axis down. The foot itself now sits where it would
    // otherwise get a contact, so the shin alone decides.
    humans[h].bones[BONE_LEFT_SHIN].rotation = Mat3{{1, 0, 0, 0, -1, 0, 0, 0, -1}};
    PlaceFootContact(h, 0);
    EXPECT_EQ(humans[h].bones[BONE_LEFT_FOOT].contactCount, 0);
    EXPECT_EQ(humans[h].footContact, 0);
}

TEST_F(FootContactTest, ATurnedFootIsSteeredBackAtALimitedRate)
{
    // The wanted length is the turn in radians, capped at 0.25, or at 0.0625 with the debug pose
    // on. A turn of 1.0 is cut to the cap, while 0.2 and 0.05 pass whole. A free foot is not
    // steered.
    struct Case
    {
        float turn;
        int debugPose;
        int state;
        float wantLength;
    } cases[] = {
        {1.0f, 0, FOOT_PLANTED, 0.25f},
        {1.0f, 1, FOOT_PLANTED, 0.0625f},
        {0.2f, 0, FOOT_STEPPING, 0.2f},
        {0.05f, 1, FOOT_PLANTED, 0.05f},
        {1.0f, 0, FOOT_FREE, 0.0f},
    };
    for (const Case& c : cases) {
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        PutLeftFoot(h, 0.0f);
        // Yaw and plantHeading are both 0, so the wanted heading is 0 whichever one the foot's
        // state uses, and the foot's whole turn is error.
        humans[h].yaw = 0.0f;
        humans[h].feet[0].plantHeading = 0.0f;
        humans[h].feet[0].state = c.state;
        humans[h].bones[BONE_LEFT_FOOT].rotation = HeadingMat3(c.turn);
        humanDebugPose = c.debugPose;
        PlaceFootContact(h, 0);
        // The vector's direction is the axis to turn about and its length is the angle.
        const Vec3 v = joints[humans[h].feet[0].contactJoint].worldPoint;
        EXPECT_NEAR(VecLength(v), c.wantLength, 1e-4f) << c.turn << " " << c.state;
        // The turn is about the vertical, back toward the heading.
        EXPECT_NEAR(v.x, 0.0f, 1e-5f);
        EXPECT_NEAR(v.z, 0.0f, 1e-5f);
        DeleteHuman(h);
    }
}

TEST_F(FootContactTest, AReleasedChargeStartsTheTakeOffOnAPlantedUnloadedFoot)
{
    // The take-off needs three things at once: bit 0x4 up, some charge stored, and no weight on
    // the planted foot. The first case has them all, and each later case breaks exactly one.
    struct Case
    {
        const char* name;
        int32_t controlFlags;
        float plantWeight;
        int32_t charge;
        bool wantStart;
    } cases[] = {
        {"released", 0, 0.0f, 5, true},
        {"still held", 0x4, 0.0f, 5, false},
        {"foot carries weight", 0, 0.5f, 5, false},
        {"no charge", 0, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        PutLeftFoot(h, 0.0f);
        humans[h].feet[0].state = FOOT_PLANTED;
        humans[h].feet[0].plantWeight = c.plantWeight;
        // A nonzero start tells the outcomes apart: the take-off clears it to 0, and a refused one
        // leaves 0.5.
        humans[h].feet[0].stepProgress = 0.5f;
        humans[h].controlFlags = c.controlFlags;
        humans[h].jumpCharge = c.charge;
        humans[h].mouseSway[0] = 0.25f;
        humans[h].mouseSway[1] = -0.5f;
        PlaceFootContact(h, 0);
        if (c.wantStart) {
            EXPECT_EQ(humans[h].moveMode, MOVE_JUMP_TAKE_OFF);
            // The contact is placed for foot 0, and the other foot becomes the lead.
            EXPECT_EQ(humans[h].leadFoot, 1);
            // The two sway values change places on their way into the spin.
            EXPECT_EQ(humans[h].jumpSpin[0], -0.5f);
            EXPECT_EQ(humans[h].jumpSpin[1], 0.25f);
            // This is three quarters of pi.
            EXPECT_EQ(humans[h].gaitPhase, 2.3561945f);
            EXPECT_EQ(humans[h].feet[0].stepProgress, 0.0f);
            // The left stride: ankle point minus hip point.
            const HumanBone& shin = humans[h].bones[BONE_LEFT_SHIN];
            const HumanBone& pelvis = humans[h].bones[BONE_PELVIS];
            // The matrix rows are the bone's axes in the world, so m[4] is the height of the
            // shin's y axis and m[1] that of the pelvis's x axis. One term each is enough when the
            // ankle anchor lies along the shin's y and the hip anchor along the pelvis's x.
            const float ankleY = shin.position.y + shin.rotation.m[4] * boneTemplates[BONE_LEFT_FOOT].jointAnchor.y;
            const float hipY = pelvis.position.y + pelvis.rotation.m[1] * boneTemplates[BONE_LEFT_THIGH].jointAnchor.x;
            EXPECT_NEAR(humans[h].feet[0].strideOffset.y, ankleY - hipY, 1e-5f);
        } else {
            EXPECT_NE(humans[h].moveMode, MOVE_JUMP_TAKE_OFF);
            EXPECT_EQ(humans[h].feet[0].stepProgress, 0.5f);
        }
        DeleteHuman(h);
    }
}

TEST_F(FootContactTest, TheJumpChargeStopsAt32)
{
    const int h = Make(Vec3{20, 5, 20});
    humans[h].controlFlags = 0x4;
    humans[h].moveMode = MOVE_SUPPORTED;
    // Forty ticks with the button held run past the cap, so the charge must have stopped and not
    // merely be passing 32.
    for (int t = 0; t < 40; t++)
        UpdateOnFoot(h);
    EXPECT_EQ(humans[h].jumpCharge, 32);
}

// One bone driven into the ground. The wanted values are what remains after a single update from
// 100 health and 100 in each leg.
struct ImpactCase
{
    const char* name;
    int bone;
    float speed;
    int recentTicks;
    int eliminator;
    int32_t wantHealth;
    int32_t wantLeftLeg, wantRightLeg;
};

TEST_F(FootContactTest, HardBoneImpactsHurt)
{
    // The head is unhurt at 0.25 and hurt at 0.3, while the pelvis is already hurt at 0.25 and the
    // waist not even at 1.0. A thigh empties its own leg and leaves health alone. Recent vehicle
    // ticks or the eliminator flag prevent the harm but not the contact.
    const ImpactCase cases[] = {
        {"head at 0.3", BONE_HEAD, 0.3f, 0, 0, -20, 100, 100},
        {"head at 0.25", BONE_HEAD, 0.25f, 0, 0, 100, 100, 100},
        {"pelvis at 0.25", BONE_PELVIS, 0.25f, 0, 0, -20, 100, 100},
        {"chest at 0.19", BONE_CHEST, 0.19f, 0, 0, 100, 100, 100},
        {"waist at 1.0", BONE_WAIST, 1.0f, 0, 0, 100, 100, 100},
        {"left thigh at 0.3", BONE_LEFT_THIGH, 0.3f, 0, 0, 100, 0, 100},
        {"right thigh at 0.3", BONE_RIGHT_THIGH, 0.3f, 0, 0, 100, 100, 0},
        {"just left a vehicle", BONE_HEAD, 0.5f, 50, 0, 100, 100, 100},
        {"eliminator", BONE_HEAD, 0.5f, 0, 1, 100, 100, 100},
    };
    for (const ImpactCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        Human* hu = &humans[h];
        hu->health = 100;
        hu->partHealth[PART_LEFT_LEG] = 100;
        hu->partHealth[PART_RIGHT_LEG] = 100;
        hu->recentVehicleTicks = c.recentTicks;
        hu->eliminatorFlag = c.eliminator;
        // The bone lies level, half sunk into the ground, moving down.
        HumanBone* bone = &hu->bones[c.bone];
        // With radius r the centre is at 0.5r, so the underside reaches 0.5r below the ground.
        bone->position = Vec3{20, 0.5f * boneTemplates[c.bone].capsuleRadius, 20};
        bone->rotation = IdentityMat3();
        bone->velocity = Vec3{0, -c.speed, 0};
        // The rigid body keeps its own position, so it is moved along with the bone.
        rigidBodies[bone->bodyIndex].position = bone->position;
        // Taken before the update, this is the slot the first new joint will claim, which is how
        // the contact is found afterwards.
        const int jointsBefore = FindFreeJoint();
        UpdateOnFoot(h);
        EXPECT_EQ(hu->health, c.wantHealth);
        EXPECT_EQ(hu->partHealth[PART_LEFT_LEG], c.wantLeftLeg);
        EXPECT_EQ(hu->partHealth[PART_RIGHT_LEG], c.wantRightLeg);
        // This holds in every case, including those without harm: touching the ground and being
        // hurt by it are separate results.
        EXPECT_EQ(hu->footContact, 1);
        const Joint& contact = joints[jointsBefore];
        EXPECT_EQ(contact.inUse, 1);
        EXPECT_EQ(contact.kind, JOINT_WORLD_CONTACT);
        if (c.recentTicks > 0) {
            EXPECT_EQ(hu->recentVehicleTicks, c.recentTicks - 1);
        }
        DeleteHuman(h);
    }
}

TEST_F(FootContactTest, AStandingHumanSweepsNoShinsButALimpOneDoes)
{
    // The two values lie on either side of the limit: at 49 the shin's contact counts, at 100 it
    // does not. The shin is half sunk both times, so blood is the only difference.
    for (int blood : {100, 49}) {
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        humans[h].blood = blood;
        HumanBone* shin = &humans[h].bones[BONE_LEFT_SHIN];
        shin->position = Vec3{20, 0.5f * boneTemplates[BONE_LEFT_SHIN].capsuleRadius, 20};
        shin->rotation = IdentityMat3();
        UpdateOnFoot(h);
        EXPECT_EQ(humans[h].footContact, blood > 49 ? 0 : 1) << blood;
        DeleteHuman(h);
    }
}

TEST_F(FootContactTest, TheRecentVehicleIsForgottenWhenItsTimeRunsOut)
{
    const int h = Make(Vec3{20, 5, 20});
    humans[h].recentVehicle = 3;
    humans[h].recentVehicleTicks = 1;
    UpdateOnFoot(h);
    // The first update uses up the last tick but keeps the vehicle; only the next one, starting
    // from zero, sets it to -1.
    EXPECT_EQ(humans[h].recentVehicle, 3);
    UpdateOnFoot(h);
    EXPECT_EQ(humans[h].recentVehicle, -1);
    EXPECT_EQ(humans[h].position.y, humans[h].bones[BONE_PELVIS].position.y);
}

// A foot turned by 0.2 about the tilted axis k = (0.48, 0.64, 0.6) away from
// the wanted frame of a planted foot (its heading 0.7, then its pitch 0.3
// about the turned side axis) is steered back about k by 0.2. The sense is
// the one a foot turned about the vertical alone is steered back with.
TEST_F(FootContactTest, AFootTurnedAboutATiltedAxisIsSteeredBackAboutThatAxis)
{
    const float angle = 0.2f;
    auto steer = [this](float heading, float pitch, Vec3 axis, float by) {
        ResetJointTables();
        const int h = Make(Vec3{20, 5, 20});
        PutLeftFoot(h, -0.03f);  // the probe reaches 0.0241 below the foot at pitch 0.3
        humans[h].yaw = heading;
        humans[h].feet[0].plantHeading = heading;
        humans[h].feet[0].pitch = pitch;
        humans[h].feet[0].state = FOOT_PLANTED;
        Mat3 wanted = IdentityMat3();
        const Vec3 up{0, 1, 0};
        // The order matters: heading first, then pitch about the side axis that heading has
        // already turned, and the error last. Pitching first would tilt the foot about the wrong
        // axis.
        ZDRotateAndNormalizeMat3(&wanted, &up, heading);
        const Vec3 side = Mat3Row(wanted, 0);
        ZDRotateAndNormalizeMat3(&wanted, &side, -pitch);
        ZDRotateAndNormalizeMat3(&wanted, &axis, by);
        humans[h].bones[BONE_LEFT_FOOT].rotation = wanted;
        PlaceFootContact(h, 0);
        EXPECT_GE(humans[h].feet[0].contactJoint, 0);
        // Without a contact the index may be negative, so the table is read only when it is valid;
        // the zero vector returned otherwise fails the checks below.
        const Vec3 v = humans[h].feet[0].contactJoint >= 0 ? joints[humans[h].feet[0].contactJoint].worldPoint
                                                           : Vec3{0, 0, 0};
        DeleteHuman(h);
        return v;
    };
    // A turn about the vertical alone shows which sign the steering has, and the tilted case is
    // then held to the same sign.
    const Vec3 level = steer(0.0f, 0.0f, Vec3{0, 1, 0}, angle);
    ASSERT_NEAR(std::fabs(level.y), angle, 1e-4f);
    const float sense = level.y > 0 ? 1.0f : -1.0f;
    const Vec3 k{0.48f, 0.64f, 0.6f};
    const Vec3 v = steer(0.7f, 0.3f, k, angle);
    // The axis k has length 1 and 0.2 is under the 0.25 cap, so the parts are 0.096, 0.128 and
    // 0.12, times the sign.
    ExpectVec3Near(v, sense * angle * k.x, sense * angle * k.y, sense * angle * k.z, 1e-4f);
}

// The joint table's first slot is a slot like any other: a contact that
// claims it is made (the table emptied, so that the contact's claim gets
// slot 0).
TEST_F(FootContactTest, AContactInTheFirstJointSlotIsMade)
{
    const int h = Make(Vec3{20, 5, 20});
    PutLeftFoot(h, 0.0f);
    humans[h].feet[0].state = FOOT_PLANTED;
    humans[h].feet[0].pitch = 0.0f;
    humans[h].moveMode = MOVE_SUPPORTED;
    // Here the reset comes after Make, unlike in the looped tests, so nothing claimed while making
    // the human can occupy slot 0.
    ResetJointTables();
    PlaceFootContact(h, 0);
    // Index 0 is a real contact; code that took it for "none" would fail here.
    ASSERT_EQ(humans[h].feet[0].contactJoint, 0);
    EXPECT_EQ(joints[0].kind, JOINT_SUPPORT);
    EXPECT_EQ(joints[0].bodyA, humans[h].bones[BONE_LEFT_FOOT].bodyIndex);
    ResetJointTables();
}

// The human of a take-off is one of the table's.
TEST(FootContactDeathTest, ATakeOffOfAHumanPastTheTableStops)
{
    // MAX_HUMANS is one past the last valid index. The call runs in a child process, which must
    // die with this message, so the test program itself carries on.
    EXPECT_DEATH(StartJumpTakeOff(MAX_HUMANS, 0), "Invariant failed");
}

} // namespace
