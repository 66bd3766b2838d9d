// A limp body's short way through the control and the posture: once the
// limp joints of the tick are made, the human, joint and body tables are
// the very same bytes as after the whole control and posture.
#include <cstring>

#include "foundation/vec3_ops.h"
#include "humans/human_tick.h"
#include "humans/posture.h"
#include "humans/upper_body.h"
#include "humans_fixture.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "support/table_hash.h"

namespace {

struct LimpCase
{
    const char* name;
    int32_t health;
    int32_t blood;
    int32_t moveMode;
    int32_t controlFlags;
    int32_t pain;
    int footState[2];
    bool footContactJoint;  // a contact joint on the left foot this tick
};

// Every table the two ways may write, hashed together.
uint64_t HashTables()
{
    uint64_t hash = HashTableBytes(humans, sizeof humans);
    hash = HashTableBytes(joints, sizeof joints, hash);
    hash = HashTableBytes(jointRows, sizeof jointRows, hash);
    return HashTableBytes(rigidBodies, sizeof rigidBodies, hash);
}

class LimpBodyTest : public HumansTest
{
protected:
    // A body tumbled out of its rest pose: every bone turned about an axis
    // of its own and spinning, the torso falling and drifting.
    void Build(const LimpCase& c)
    {
        const Vec3 at{3.25f, 1.5f, -7.75f};
        const Mat3 heading = HeadingMat3(0.7f);
        h = CreateHuman(&at, &heading, -1);
        ASSERT_GE(h, 0);
        Human* human = &humans[h];
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            HumanBone* bone = &human->bones[b];
            const Vec3 axis = VecNormalized(Vec3{0.3f + 0.1f * (float)b, -0.6f, 0.2f * (float)(b % 5) - 0.35f});
            const Mat3 turn = AxisAngleMat3(axis, 0.15f * (float)b - 0.9f);
            Mat3 r;
            ZDMultiplyMat3(&r, &bone->rotation, &turn);
            bone->rotation = r;
            bone->angularVelocity = Vec3{0.02f * (float)b - 0.11f, 0.05f - 0.013f * (float)b, 0.07f};
            bone->velocity = Vec3{0.01f, -0.045f + 0.002f * (float)b, -0.02f};
            RigidBody* body = &rigidBodies[bone->bodyIndex];
            body->rotation = bone->rotation;
            body->angularVelocity = bone->angularVelocity;
            body->velocity = bone->velocity;
        }
        human->health = c.health;
        human->blood = c.blood;
        human->moveMode = c.moveMode;
        human->controlFlags = c.controlFlags;
        human->pain = c.pain;
        human->actionKind = -1;
        human->aimOffsetPitch = 0.23f;
        human->aimOffsetYaw = -0.31f;
        human->pitch = 0.17f;
        human->aimTurn = 0.41f;
        human->gaitPhase = 1.3f;
        human->armSwing = -0.6f;
        human->footContact = 1;
        human->torsoVelocity = Vec3{0.012f, -0.03f, 0.007f};
        human->torsoRelativeVelocity = human->torsoVelocity;
        human->torsoBasis = human->bones[BONE_PELVIS].rotation;
        human->strideBalance = 0.2f;
        for (int f = 0; f < 2; f++) {
            human->feet[f].state = c.footState[f];
            human->feet[f].plantWeight = 0.5f;
            human->feet[f].stepProgress = 0.4f;
            human->feet[f].liftTimer = 2;
        }
        if (c.footContactJoint) {
            const Vec3 arm{0.01f, -0.06f, 0.02f};
            const Vec3 up{0, 1, 0};
            const int foot = human->bones[BONE_LEFT_FOOT].bodyIndex;
            AddWorldContact(foot, &arm, &up, 0.01f, 0.8f, 0.0625f, 0.25f);
            human->feet[0].contactJoint = -1;
            for (int j = MAX_JOINTS - 1; j >= 0; j--) {
                if (joints[j].inUse && joints[j].kind == JOINT_WORLD_CONTACT && jointRows[j].indexA == foot) {
                    human->feet[0].contactJoint = j;
                    break;
                }
            }
            ASSERT_NE(human->feet[0].contactJoint, -1);
            human->bones[BONE_LEFT_FOOT].contactCount = 1;
        }
        UpdateTorsoMotion(h);
    }

    int h = -1;
};

const LimpCase LIMP_CASES[] = {
    {"dead, lying", 0, 100, MOVE_LYING, 0, 0, {FOOT_FREE, FOOT_FREE}, false},
    {"dead, supported, planted", -20, 100, MOVE_SUPPORTED, 0x8, 0, {FOOT_PLANTED, FOOT_STEPPING}, false},
    {"dead, falling", 0, 100, MOVE_UNSUPPORTED, 0x20, 0, {FOOT_FREE, FOOT_PLANTED}, false},
    {"unconscious, in pain, stepping", 50, 40, MOVE_SUPPORTED, 0x1 | 0x2, 12, {FOOT_STEPPING, FOOT_PLANTED}, false},
    {"unconscious, foot on the ground", 80, 49, MOVE_SUPPORTED, 0, 0, {FOOT_PLANTED, FOOT_PLANTED}, true},
    {"dead, stepping foot on the ground", 0, 30, MOVE_SUPPORTED, 0x8, 3, {FOOT_STEPPING, FOOT_FREE}, true},
};

} // namespace

TEST_F(LimpBodyTest, TheShortWayLeavesTheTablesOfTheWholeControlAndPosture)
{
    static Human savedHumans[MAX_HUMANS];
    static Joint savedJoints[MAX_JOINTS];
    static JointRow savedRows[MAX_JOINTS];
    static RigidBody savedBodies[MAX_RIGID_BODIES];
    for (const LimpCase& c : LIMP_CASES) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        SetupBoneTemplates();
        Build(c);
        std::memcpy(savedHumans, humans, sizeof humans);
        std::memcpy(savedJoints, joints, sizeof joints);
        std::memcpy(savedRows, jointRows, sizeof jointRows);
        std::memcpy(savedBodies, rigidBodies, sizeof rigidBodies);

        ControlHuman(h);
        UpdateHumanPosture(h);
        MakeJointsLimp(h);
        const uint64_t whole = HashTables();

        std::memcpy(humans, savedHumans, sizeof humans);
        std::memcpy(joints, savedJoints, sizeof joints);
        std::memcpy(jointRows, savedRows, sizeof jointRows);
        std::memcpy(rigidBodies, savedBodies, sizeof rigidBodies);
        RescanJointHighMark();
        RescanRigidBodyHighMark();
        ControlLimpHuman(h);
        UpdateLimpHumanPosture(h);
        MakeJointsLimp(h);
        EXPECT_EQ(HashTables(), whole);
    }
}

// The state the short way keeps: the wind-up, the gait reset, the support
// switch and the foot contact's tuning.
TEST_F(LimpBodyTest, TheShortWayKeepsTheStateOfTheWholeWay)
{
    Build(LIMP_CASES[2]);
    ControlLimpHuman(h);
    EXPECT_EQ(humans[h].armSwing, 8.0f * 0.23f);
    EXPECT_EQ(humans[h].gaitPhase, 0.0f);

    ResetEverything();
    SetupBoneTemplates();
    Build(LIMP_CASES[4]);
    UpdateLimpHumanPosture(h);
    // The tumbled body's left foot is off its spot and starts a step; its
    // contact slides, held the more loosely the faster the torso moves.
    const Joint& contact = joints[humans[h].feet[0].contactJoint];
    ASSERT_EQ(humans[h].feet[0].state, FOOT_STEPPING);
    EXPECT_EQ(contact.friction, 0.0f);
    EXPECT_EQ(contact.gains[0], 0.0625f);
    EXPECT_EQ(contact.gains[1], 0.0625f);
    EXPECT_EQ(humans[h].turnEnabled, 1);
}
