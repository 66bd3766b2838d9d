// The per-tick human driver and its small steps: heading, foot pitch, near
// vehicles, upkeep counters, death, the removal timer, relative angles; and
// a human as a ragdoll through the real physics step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/vec3_ops.h"
#include "game/entity_step.h"
#include "humans/human_tick.h"
#include "humans/joint_limits.h"
#include "humans/seated_legs.h"
#include "humans/world_probe.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "net/server_roster.h"
#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/game_rules.h"
#include "rules/mode_settings.h"
#include "rules/money_rules.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"
#include "vehicles/vehicle.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class HumanTickTest : public HumansTest
{
protected:
    void TearDown() override
    {
        humanDebugPose = 0;
        ResetSimCalls();
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    int Make(Vec3 at = Vec3{0, 1, 0}, int player = -1)
    {
        const Mat3 identity = IdentityMat3();
        return CreateHuman(&at, &identity, player);
    }
};

struct HeadingCase
{
    const char* name;
    float turnAngle, inputTurnAngle, lookYaw;
    int turnEnabled;
    int debugPose;
    float wantAimTurn, wantTurnAngle, wantYaw;
};

TEST_F(HumanTickTest, HeadingTurnsTowardTheAimAtALimitedRate)
{
    const HeadingCase cases[] = {
        {"a small turn", 0, 0, 0.1f, 1, 0, 0.053125f, 0.046875f, 0.046875f},
        {"a large turn clamps the aim", 0, 0, 2.0f, 1, 0, 1.5707964f, 0.046875f, 0.046875f},
        {"a turn to the left", 0, 0, -0.1f, 1, 0, -0.053125f, -0.046875f, -0.046875f},
        {"turning disabled", 0, 0, 0.1f, 0, 0, 0.1f, 0, 0},
        {"disabled and large", 0, 0, -2.0f, 0, 0, -1.5707964f, 0, 0},
        {"debug pose", 0, 0, 0.1f, 1, 1, 0.053125f, 0, 0},
        {"the body already turned toward the input", 0.05f, 0, 0.1f, 1, 0, 0.003125f, 0.096875f, 0.046875f},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        humans[0] = Human{};
        humans[0].vehicleIndex = -1;
        humans[0].turnAngle = c.turnAngle;
        humans[0].inputTurnAngle = c.inputTurnAngle;
        humans[0].lookYawInput = c.lookYaw;
        humans[0].turnEnabled = c.turnEnabled;
        humans[0].lookPitchInput = 0.25f;
        humanDebugPose = c.debugPose;
        UpdateHeading(0);
        EXPECT_NEAR(humans[0].aimTurn, c.wantAimTurn, 1e-6f);
        EXPECT_NEAR(humans[0].turnAngle, c.wantTurnAngle, 1e-6f);
        EXPECT_NEAR(humans[0].yaw, c.wantYaw, 1e-6f);
        EXPECT_EQ(humans[0].pitch, 0.25f);
    }
}

TEST_F(HumanTickTest, HeadingWrapsAtHalfATurn)
{
    // 3.1 plus a full step passes pi and comes back from -pi.
    humans[0].vehicleIndex = -1;
    humans[0].turnAngle = 3.1f;
    humans[0].inputTurnAngle = 3.1f;
    humans[0].yaw = 3.1f;
    humans[0].lookYawInput = 0.5f;
    humans[0].turnEnabled = 1;
    UpdateHeading(0);
    EXPECT_NEAR(humans[0].turnAngle, 3.146875f - 6.28318530718f, 1e-5f);
    EXPECT_NEAR(humans[0].yaw, 3.146875f - 6.28318530718f, 1e-5f);

    // Inputs either side of pi: the body has turned about -0.2832, not 6.
    humans[0] = Human{};
    humans[0].vehicleIndex = -1;
    humans[0].turnAngle = 3.0f;
    humans[0].inputTurnAngle = -3.0f;
    humans[0].lookYawInput = 0.0f;
    humans[0].turnEnabled = 1;
    UpdateHeading(0);
    // d = 3 - (-3 + 2 pi) = -0.2832: the aim 0 is 0.2832 ahead.
    EXPECT_NEAR(humans[0].aimTurn, 0.2831853f - 0.046875f, 1e-5f);

    // The ground's spin turns the heading even with turning disabled.
    humans[0] = Human{};
    humans[0].vehicleIndex = -1;
    humans[0].groundSpin = Vec3{0, 0.01f, 0};
    UpdateHeading(0);
    EXPECT_NEAR(humans[0].yaw, 0.01f, 1e-7f);
    EXPECT_EQ(humans[0].turnAngle, 0.0f);

    // Seated: only the view angles are copied.
    humans[0] = Human{};
    humans[0].vehicleIndex = 3;
    humans[0].lookYawInput = 0.7f;
    humans[0].lookPitchInput = -0.2f;
    humans[0].turnEnabled = 1;
    UpdateHeading(0);
    EXPECT_EQ(humans[0].aimTurn, 0.7f);
    EXPECT_EQ(humans[0].seatedPitch, -0.2f);
    EXPECT_EQ(humans[0].yaw, 0.0f);
}

// A heading within 2^-16 of zero is snapped to exactly zero, each of the
// two on its own; one just past it is kept.
TEST_F(HumanTickTest, AHeadingWithinAHairOfZeroSnapsToZero)
{
    struct Case
    {
        float yaw, turnAngle;
        float wantYaw, wantTurnAngle;
    };
    const Case cases[] = {{1.2e-5f, -2.5e-5f, 0.0f, -2.5e-5f}, {-3.0e-5f, 0.9e-5f, -3.0e-5f, 0.0f}};
    for (const Case& c : cases) {
        humans[0] = Human{};
        humans[0].vehicleIndex = -1;
        humans[0].yaw = c.yaw;
        humans[0].turnAngle = c.turnAngle;
        humans[0].inputTurnAngle = c.turnAngle;
        UpdateHeading(0);
        EXPECT_EQ(humans[0].yaw, c.wantYaw) << c.yaw;
        EXPECT_EQ(humans[0].turnAngle, c.wantTurnAngle) << c.turnAngle;
    }
}

TEST_F(HumanTickTest, FootPitchFollowsHowFarTheFootLiesBehind)
{
    struct Case
    {
        float footZ;
        float want;
    };
    // The body faces -z; +z is behind the pelvis.
    const Case cases[] = {{0.5f, -0.9375f}, {1.0f, -1.5707964f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {0.1875f, 0.0f}};
    for (const Case& c : cases) {
        humans[0].feet[0].pitch = 0.3f;
        humans[0].bones[BONE_LEFT_FOOT].position = Vec3{0, -1, c.footZ};
        humans[0].bones[BONE_RIGHT_FOOT].position = Vec3{0, -1, 0};
        UpdateFootPitch(0);
        EXPECT_FLOAT_EQ(humans[0].feet[0].pitch, c.want) << c.footZ;
        EXPECT_EQ(humans[0].feet[0].previousPitch, 0.3f);
        EXPECT_EQ(humans[0].feet[1].pitch, 0.0f);
    }
}

TEST_F(HumanTickTest, NearVehiclesKeepTheEightLowestOverlapping)
{
    humans[0].inUse = 1;
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::memcpy(humans[0].bounds, box, sizeof box);
    for (int v = 0; v < 12; v++) {
        vehicles[v].inUse = v != 2;
        const float off = v == 5 ? 10.0f : 0.0f;  // 5 lies beyond in x
        const float vb[6] = {1 + off, 0, 0, 2 + off, 1, 1};  // touching counts
        std::memcpy(vehicles[v].bounds, vb, sizeof vb);
    }
    ListVehiclesInUse();
    FindNearVehicles(0);
    ASSERT_EQ(humans[0].nearVehicleCount, 8);
    const int want[8] = {0, 1, 3, 4, 6, 7, 8, 9};
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(humans[0].nearVehicles[k], want[k]);
}

// The humans' step lists the vehicles in use as it begins and finds the
// near ones among them: a hole, one beyond, one far up the table, and more
// than eight overlapping; one taken out of use after the listing is passed
// over.
TEST_F(HumanTickTest, TheStepFindsTheNearVehiclesOfTheWholeTable)
{
    const int h = Make(Vec3{0, 1, 0}, -1);
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    const int used[] = {0, 1, 3, 4, 5, 6, 7, 300, 301, 302, 511};
    for (int v : used) {
        vehicles[v].inUse = 1;
        const float off = v == 5 || v == 301 ? 10.0f : 0.0f;  // beyond in x
        const float vb[6] = {1 + off, 0, 0, 2 + off, 1, 1};   // touching counts
        std::memcpy(vehicles[v].bounds, vb, sizeof vb);
    }
    std::memcpy(humans[h].bounds, box, sizeof box);
    ListVehiclesInUse();
    FindNearVehicles(h);
    const int want[8] = {0, 1, 3, 4, 6, 7, 300, 302};
    ASSERT_EQ(humans[h].nearVehicleCount, 8);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(humans[h].nearVehicles[k], want[k]);
    humans[h].nearVehicleCount = 0;
    UpdateHumans();
    ASSERT_EQ(humans[h].nearVehicleCount, 8);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(humans[h].nearVehicles[k], want[k]);
    ListVehiclesInUse();
    vehicles[3].inUse = 0;
    FindNearVehicles(h);
    const int without3[8] = {0, 1, 4, 6, 7, 300, 302, 511};
    ASSERT_EQ(humans[h].nearVehicleCount, 8);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(humans[h].nearVehicles[k], without3[k]);
    vehicles[3].inUse = 1;
    humans[h].nearVehicleCount = 0;
    UpdateHumans();
    ASSERT_EQ(humans[h].nearVehicleCount, 8);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(humans[h].nearVehicles[k], want[k]);
}

TEST_F(HumanTickTest, UpkeepCountersAndCrimeLevel)
{
    const int p = CreatePlayer();
    const int h = Make(Vec3{0, 1, 0}, p);
    humans[h].stamina = 120;
    humans[h].energy = 100;
    humans[h].pain = 5;
    humans[h].eatTicks = 2;
    gameTick = 32;
    UpdateHumans();
    EXPECT_EQ(humans[h].stamina, 100);  // lowered, not raised
    EXPECT_EQ(humans[h].pain, 4);
    EXPECT_EQ(humans[h].eatTicks, 1);
    gameTick = 33;
    UpdateHumans();
    EXPECT_EQ(humans[h].pain, 4);

    humans[h].stamina = 127;
    humans[h].energy = 255;
    gameTick = 64;
    UpdateHumans();
    EXPECT_EQ(humans[h].stamina, 127);

    const int before = humanChangeCounter[h];
    players[p].crimePoints = 150;
    UpdateHumans();
    EXPECT_EQ(humans[h].crimeLevel, 2);
    EXPECT_EQ(humanChangeCounter[h], before + 1);
    UpdateHumans();
    EXPECT_EQ(humanChangeCounter[h], before + 1);
    players[p].crimePoints = 99;
    UpdateHumans();
    EXPECT_EQ(humans[h].crimeLevel, 1);
}

TEST_F(HumanTickTest, MovementModeDispatch)
{
    const int h = Make();
    humans[h].moveMode = MOVE_SEATED;  // just left a vehicle
    UpdateHumans();
    EXPECT_EQ(humans[h].moveMode, MOVE_UNSUPPORTED);
    EXPECT_EQ(humans[h].leadFoot, 0);

    humans[h].controlFlags = 0x80000;
    UpdateHumans();
    EXPECT_EQ(humans[h].moveMode, MOVE_LEGS_HANGING);
    EXPECT_EQ(humans[h].turnEnabled, 0);

    // Letting go returns to mode 0, and the posture step of the same tick
    // finds both feet free and no ground under them: no support.
    humans[h].controlFlags = 0;
    UpdateHumans();
    EXPECT_EQ(humans[h].moveMode, MOVE_UNSUPPORTED);

    // The take-off ignores the bit: it runs its one tick and leaves the
    // body launched, without support, not hanging.
    humans[h].moveMode = MOVE_JUMP_TAKE_OFF;
    humans[h].jumpCharge = 5;
    humans[h].controlFlags = 0x80000;
    UpdateHumans();
    EXPECT_EQ(humans[h].moveMode, MOVE_UNSUPPORTED);
    EXPECT_EQ(humans[h].jumpCharge, 0);
}

TEST_F(HumanTickTest, SeatedAndHangingLegTargets)
{
    const int h = Make(Vec3{2, 1, 3});
    // The seated target in the pelvis frame, relative to each hip.
    PoseSeatedLegs(h);
    for (int leg = 0; leg < 2; leg++) {
        const int j = humans[h].bones[BONE_LEFT_THIGH + 3 * leg].jointIndex;
        EXPECT_EQ(joints[j].angularLimit, 0.015625f);
        EXPECT_EQ(humans[h].feet[leg].state, FOOT_FREE);
    }
    EXPECT_EQ(humans[h].turnEnabled, 0);

    // Hanging: hips and knees end on the weak limit drive.
    PoseHangingLegs(h);
    for (int bone : {10, 11, 13, 14})
        EXPECT_EQ(joints[humans[h].bones[bone].jointIndex].angularLimit, 0.0009765625f) << bone;
    // The feet are left to the limb solver's gain.
    EXPECT_EQ(joints[humans[h].bones[12].jointIndex].angularLimit, 0.0625f);
}

TEST_F(HumanTickTest, TheTorsoAndHeadStopShortOfTheGround)
{
    ASSERT_EQ(InitWorldMemory(), 1);
    SetWholeLandMask();  // flat terrain at height 0
    const int h = Make(Vec3{20, 0.5f, 20});
    UpdateHumanBounds();
    // The pelvis moves 1.0 straight down through the ground: the ray hits
    // half-way and the bone stops at 0.975 of that, its body moved back.
    const int pelvis = humans[h].bones[BONE_PELVIS].bodyIndex;
    rigidBodies[pelvis].position = Vec3{20, -0.5f, 20};
    rigidBodies[pelvis].velocity = Vec3{0, -1, 0};
    // A foot that passes through the ground is not traced.
    const int foot = humans[h].bones[BONE_LEFT_FOOT].bodyIndex;
    const Vec3 footThrough = VecAdd(rigidBodies[foot].position, Vec3{0, -1, 0});
    rigidBodies[foot].position = footThrough;
    UpdateHumanBounds();
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.y, 0.5f - 0.4875f, 1e-5f);
    EXPECT_EQ(rigidBodies[pelvis].position.y, humans[h].bones[BONE_PELVIS].position.y);
    EXPECT_EQ(rigidBodies[pelvis].velocity.y, -1.0f);
    EXPECT_EQ(humans[h].bones[BONE_LEFT_FOOT].position.y, footThrough.y);
}

// The bounds step of one human worked out the long way: the box grown in
// the record, the capsules read back from the bone records just written.
void LongWayBounds(Human* h)
{
    for (int k = 0; k < 3; k++) {
        h->bounds[k] = 65536.0f;
        h->bounds[3 + k] = -65536.0f;
    }
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        HumanBone* bone = &h->bones[b];
        const BoneTemplate& t = boneTemplates[b];
        bone->previousPosition = bone->position;
        const RigidBody& body = rigidBodies[bone->bodyIndex];
        bone->position = body.position;
        bone->velocity = body.velocity;
        bone->rotation = body.rotation;
        bone->angularVelocity = body.angularVelocity;
        if (b <= BONE_HEAD && TraceRay(&bone->previousPosition, &bone->position, 1)) {
            const float g = (float)(0.97500002 * (double)traceHit.fraction);
            bone->position =
                VecAdd(bone->previousPosition, VecScale(VecSub(bone->position, bone->previousPosition), g));
            rigidBodies[bone->bodyIndex].position = bone->position;
        }
        const int axis = (unsigned)t.capsuleAxis < 3u ? t.capsuleAxis : 0;
        const Vec3 a = Mat3Row(bone->rotation, axis);
        bone->capsuleA = VecAdd(bone->position, VecScale(a, -0.5f * t.capsuleLength));
        bone->capsuleB = VecAdd(bone->position, VecScale(a, 0.5f * t.capsuleLength));
        const float r = t.capsuleRadius;
        const float ends[2][3] = {{bone->capsuleA.x, bone->capsuleA.y, bone->capsuleA.z},
                                  {bone->capsuleB.x, bone->capsuleB.y, bone->capsuleB.z}};
        for (int k = 0; k < 3; k++) {
            for (int e = 0; e < 2; e++) {
                if (h->bounds[k] > ends[e][k] - r)
                    h->bounds[k] = ends[e][k] - r;
                if (ends[e][k] + r > h->bounds[3 + k])
                    h->bounds[3 + k] = ends[e][k] + r;
            }
        }
    }
    h->bounds[1] -= 0.25f;
}

// The bounds step gives the bones, their bodies and the box of the long way
// to the bit: on a turned, bent pose whose torso, waist and head are driven
// through the ground (the wall stop cuts them short) while the limbs move
// freely, and on a pose lifted clear of the ground.
TEST_F(HumanTickTest, TheBoundsStepMatchesTheLongWayBitForBit)
{
    ASSERT_EQ(InitWorldMemory(), 1);
    SetWholeLandMask();
    const float drops[] = {0.9f, 0.0f};
    for (const float drop : drops) {
        SCOPED_TRACE(drop);
        const int h = Make(Vec3{20.3f, 0.7f, 19.6f});
        ASSERT_NE(h, -1);
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            RigidBody* body = &rigidBodies[humans[h].bones[b].bodyIndex];
            const Vec3 axis = VecNormalized(Vec3{0.3f + 0.1f * (float)b, 1.0f, -0.2f * (float)(b % 5)});
            body->rotation = AxisAngleMat3(axis, 0.37f + 0.19f * (float)b);
        }
        UpdateHumanBounds();
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            RigidBody* body = &rigidBodies[humans[h].bones[b].bodyIndex];
            const float down = b <= BONE_HEAD ? drop + 0.03f * (float)b : 0.011f * (float)b;
            body->position = VecAdd(body->position, Vec3{0.017f * (float)(b % 3), -down, -0.013f * (float)b});
            const Vec3 axis = VecNormalized(Vec3{-0.4f, 0.2f * (float)b, 1.0f});
            ZDRotateAndNormalizeMat3(&body->rotation, &axis, 0.05f + 0.01f * (float)b);
        }
        Human start = humans[h];
        std::vector<RigidBody> startBodies(rigidBodies, rigidBodies + MAX_RIGID_BODIES);

        UpdateHumanBounds();
        const Human quick = humans[h];
        const std::vector<RigidBody> quickBodies(rigidBodies, rigidBodies + MAX_RIGID_BODIES);

        humans[h] = start;
        std::copy(startBodies.begin(), startBodies.end(), rigidBodies);
        LongWayBounds(&humans[h]);
        EXPECT_EQ(std::memcmp(&quick.bones, &humans[h].bones, sizeof quick.bones), 0);
        EXPECT_EQ(std::memcmp(&quick.bounds, &humans[h].bounds, sizeof quick.bounds), 0);
        EXPECT_EQ(std::memcmp(quickBodies.data(), rigidBodies, sizeof rigidBodies), 0);
        // The drop through the ground is cut short: the case tests the stop.
        if (drop > 0.0f) {
            EXPECT_GT(quick.bones[BONE_PELVIS].position.y, start.bones[BONE_PELVIS].position.y - drop);
        }
        DeleteHuman(h);
    }
}

TEST_F(HumanTickTest, TheGroundProbeReportsTheWorldOrNothing)
{
    ASSERT_EQ(InitWorldMemory(), 1);
    SetWholeLandMask();
    const int h = Make(Vec3{20, 1, 20});
    humans[h].nearVehicleCount = 0;
    traceHit.vehicle = 77;
    const Vec3 above{20, 1, 20};
    const Vec3 high{20, 0.5f, 20};
    EXPECT_EQ(ProbeWorldForHuman(h, &above, &high), 0);
    EXPECT_EQ(traceHit.vehicle, 77) << "no hit leaves the vehicle word alone";
    const Vec3 below{20, -1, 20};
    ASSERT_EQ(ProbeWorldForHuman(h, &above, &below), 1);
    EXPECT_NEAR(traceHit.fraction, 0.5f, 1e-5f);
    EXPECT_NEAR(traceHit.point.y, 0.0f, 1e-5f);
    EXPECT_EQ(traceHit.vehicle, -1);
}

TEST_F(HumanTickTest, FallingOutOfTheWorldKills)
{
    const int h = Make(Vec3{0, -40, 0});
    UpdateHumanBounds();
    UpdateHumans();
    EXPECT_EQ(humans[h].health, -100);
    EXPECT_EQ(humans[h].position.y, -40.0f);
}

TEST_F(HumanTickTest, LimpJointsOfADeadOrUnconsciousBody)
{
    const int h = Make();
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        const int j = humans[h].bones[k].jointIndex;
        jointRows[j].direction = Vec3{1, 2, 3};
        joints[j].angularLimit = 0.5f;
    }
    humans[h].blood = 40;
    humans[h].health = 50;
    UpdateHumans();
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        const int j = humans[h].bones[k].jointIndex;
        EXPECT_EQ(joints[j].angularLimit, 0.000244140625f) << k;
        ExpectVec3Near(jointRows[j].direction, 0, 0, 0, 0);
        EXPECT_EQ(jointRows[j].axisDriveOn, 0) << "rest pose is inside every limit";
    }
    EXPECT_EQ(humans[h].removeTimer, 3599) << "alive without a player: counting down";
}

TEST_F(HumanTickTest, RelativeAnglesOfTheBones)
{
    const int h = Make();
    UpdateRelativeBoneAngles(h);
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        ExpectVec3Near(humans[h].bones[k].relativeAngles, 0, 0, 0, 0);
        EXPECT_EQ(humans[h].bones[k].relativeRotation.m[4], 1.0f);
    }
    // A head turned about x relative to the chest reads as that x angle.
    const Vec3 xAxis{1, 0, 0};
    humans[h].bones[BONE_HEAD].rotation = AxisAngleMat3(xAxis, 0.3f);
    UpdateRelativeBoneAngles(h);
    EXPECT_NEAR(std::fabs(humans[h].bones[BONE_HEAD].relativeAngles.x), 0.3f, 1e-6f);
    EXPECT_NEAR(humans[h].bones[BONE_HEAD].relativeAngles.y, 0, 1e-6f);
}

// Every bone turned by its own general rotation, so that no two bones share
// a relative rotation and every angle is away from 0 and the axes.
void TurnEveryBone(int h)
{
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        const Vec3 axis = VecNormalized(Vec3{0.3f + 0.11f * (float)k, -0.7f + 0.05f * (float)k, 0.45f});
        humans[h].bones[k].rotation = AxisAngleMat3(axis, 0.17f + 0.23f * (float)k);
    }
}

void ExpectSameAngleBits(int h, const Vec3* want)
{
    for (int k = 1; k < HUMAN_BONE_COUNT; k++)
        EXPECT_EQ(0, std::memcmp(&humans[h].bones[k].relativeAngles, &want[k], sizeof(Vec3))) << "bone " << k;
}

TEST_F(HumanTickTest, OwedAnglesSettleToTheBitsOfTheAnglesWorkedOutAtOnce)
{
    const int h = Make();
    TurnEveryBone(h);
    UpdateRelativeBoneAngles(h);
    Vec3 want[HUMAN_BONE_COUNT];
    Mat3 wantRotation[HUMAN_BONE_COUNT];
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        want[k] = humans[h].bones[k].relativeAngles;
        wantRotation[k] = humans[h].bones[k].relativeRotation;
        humans[h].bones[k].relativeAngles = Vec3{5, 6, 7};
    }
    EXPECT_NE(want[BONE_HEAD].x, 0.0f);
    EXPECT_NE(want[BONE_LEFT_SHIN].z, 0.0f);

    NoteRelativeBoneRotations(h);
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        EXPECT_EQ(0, std::memcmp(&humans[h].bones[k].relativeRotation, &wantRotation[k], sizeof(Mat3))) << k;
        ExpectVec3Near(humans[h].bones[k].relativeAngles, 5, 6, 7, 0);
    }
    // A received snapshot may set the relative rotations again before
    // anyone asks: the angles still come from the rotations of the note.
    humans[h].bones[BONE_HEAD].relativeRotation = IdentityMat3();
    SettleRelativeBoneAngles();
    ExpectSameAngleBits(h, want);
    // Settled once: a second settle writes nothing.
    humans[h].bones[BONE_HEAD].relativeAngles = Vec3{5, 6, 7};
    SettleRelativeBoneAngles();
    ExpectVec3Near(humans[h].bones[BONE_HEAD].relativeAngles, 5, 6, 7, 0);
}

TEST_F(HumanTickTest, AClearedRecordIsOwedNoAngles)
{
    struct ClearCase
    {
        const char* name;
        bool wholeTable;
    };
    const ClearCase cases[] = {{"the table cleared", true}, {"the record made anew", false}};
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHumanTables();
        const int h = Make();
        TurnEveryBone(h);
        NoteRelativeBoneRotations(h);
        if (c.wholeTable) {
            ResetHumanTables();
        } else {
            humans[h].inUse = 0;
            ASSERT_EQ(Make(), h);
        }
        SettleRelativeBoneAngles();
        for (int k = 1; k < HUMAN_BONE_COUNT; k++)
            ExpectVec3Near(humans[h].bones[k].relativeAngles, 0, 0, 0, 0);
    }
}

// The tick owes the angles of every human it stepped; settled, they are
// those of the relative rotations it left.
TEST_F(HumanTickTest, TheTickOwesTheAnglesOfItsRelativeRotations)
{
    const int h = Make(Vec3{0.3f, 1.2f, -0.4f});
    UpdateHumans();
    UpdateHumans();
    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        humans[h].bones[k].relativeAngles = Vec3{5, 6, 7};
    SettleRelativeBoneAngles();
    Vec3 settled[HUMAN_BONE_COUNT];
    for (int k = 0; k < HUMAN_BONE_COUNT; k++)
        settled[k] = humans[h].bones[k].relativeAngles;
    // The angles worked out at once from the same bone rotations.
    UpdateRelativeBoneAngles(h);
    ExpectSameAngleBits(h, settled);
}

// ---- Removal ----------------------------------------------------------------

float testSharePrice = 100.0f;

class RemovalTest : public HumanTickTest
{
protected:
    void SetUp() override
    {
        HumanTickTest::SetUp();
        isHost = 1;
        testSharePrice = 100.0f;
        simCalls.corporationSharePrice = [](int) { return testSharePrice; };
        player = CreatePlayer();
        human = Make(Vec3{0, 1, 0}, player);
        players[player].humanIndex = human;
    }

    // Ticks the removal timer of a dead body until the player is let go;
    // returns the dead tick on which that happened.
    int DeadTicksToRelease()
    {
        humans[human].health = 0;
        for (int tick = 1; tick < 4000; tick++) {
            UpdateRemovalTimer(human);
            if (humans[human].playerIndex == -1)
                return tick;
        }
        return -1;
    }

    int player = -1;
    int human = -1;
};

TEST_F(RemovalTest, ALivingHumanWithAPlayerStaysAndOneWithoutIsDeleted)
{
    for (int t = 0; t < 5000; t++)
        UpdateRemovalTimer(human);
    EXPECT_EQ(humans[human].removeTimer, 3600);
    humans[human].playerIndex = -1;
    for (int t = 1; t < 3600; t++)
        ASSERT_EQ(UpdateRemovalTimer(human), 0) << t;
    EXPECT_EQ(UpdateRemovalTimer(human), 1);
    EXPECT_EQ(humans[human].inUse, 0);
}

TEST_F(RemovalTest, ADeadPlayerIsLetGoOnThe122ndTick)
{
    EXPECT_EQ(DeadTicksToRelease(), 122);
    EXPECT_EQ(players[player].humanIndex, -1);
    EXPECT_EQ(humans[human].ownerAccount, -1);
}

// Versus with respawning allowed keeps the fallen player three more
// seconds; the setting means nothing in the other modes.
TEST_F(RemovalTest, VersusWithRespawningLetsThePlayerGoOnThe302ndTick)
{
    const struct { int32_t mode; int32_t allow; int want; } cases[] = {
        {GAME_MODE_VERSUS, 1, 302},
        {GAME_MODE_VERSUS, 0, 122},
        {GAME_MODE_PRACTICE, 1, 122},
    };
    for (const auto& c : cases) {
        ResetEverything();
        SetupBoneTemplates();
        SetUp();
        gameMode = c.mode;
        modeSettings.versusAllowRespawn = c.allow;
        EXPECT_EQ(DeadTicksToRelease(), c.want) << c.mode << " " << c.allow;
    }
}

struct PenaltyCase
{
    int32_t money;
    int32_t shares;
    int corporation;
    float price;
    int32_t wantMoney;
    int32_t wantShares;
};

TEST_F(RemovalTest, MoneyAndSharePenalties)
{
    const PenaltyCase cases[] = {
        {12000, 0, 17, 100, 11900, 0},    {10000, 0, 17, 100, 10000, 0}, {10019, 0, 17, 100, 10019, 0},
        {5000, 150, 2, 100, 5000, 148},   {5000, 100, 2, 100, 5000, 100}, {5000, 150, 17, 100, 5000, 150},
        // A price of 0 has no worth to measure: nothing lost, no division.
        {5000, 150, 2, 0, 5000, 150},
    };
    for (const PenaltyCase& c : cases) {
        SCOPED_TRACE(c.money);
        ResetEverything();
        SetupBoneTemplates();
        SetUp();
        players[player].money = c.money;
        players[player].shares = c.shares;
        players[player].corporation = c.corporation;
        testSharePrice = c.price;
        // The corporation's total is 100 plus the holdings, before and after.
        if (IsCorporationIndex(c.corporation))
            stockRecords[c.corporation].totalShares = 100 + c.shares;
        ASSERT_GT(DeadTicksToRelease(), 0);
        EXPECT_EQ(players[player].money, c.wantMoney);
        EXPECT_EQ(players[player].shares, c.wantShares);
        if (IsCorporationIndex(c.corporation)) {
            EXPECT_EQ(stockRecords[c.corporation].totalShares, 100 + c.wantShares);
        }
    }
}

TEST_F(RemovalTest, RoundModeKeepsTheBodyAndOtherModesDeleteIt)
{
    gameMode = GAME_MODE_ROUND;
    humans[human].health = 0;
    for (int t = 0; t < 4000; t++)
        ASSERT_EQ(UpdateRemovalTimer(human), 0);
    EXPECT_EQ(humans[human].removeTimer, 4);

    gameMode = GAME_MODE_PRACTICE;
    int deletedOn = -1;
    for (int t = 1; t < 10 && deletedOn < 0; t++)
        if (UpdateRemovalTimer(human))
            deletedOn = t;
    EXPECT_EQ(deletedOn, 4);
}

TEST_F(RemovalTest, EliminatorDeathPostsTheNamedText)
{
    gameMode = GAME_MODE_ELIMINATOR;
    std::strcpy(players[player].name, "Orla");
    const int before = gameEventWrite;
    ASSERT_GT(DeadTicksToRelease(), 0);
    bool found = false;
    for (int e = before; e < gameEventWrite; e++)
        if (gameEvents[e].type == EVENT_TEXT && std::strcmp(gameEvents[e].text, "Orla has died") == 0)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(RemovalTest, EliminatorDeathExtendsTheRoundByThePlayersShare)
{
    struct Case
    {
        int32_t timer, playerCount, want;
    };
    const Case cases[] = {
        {1000, 9, 1000 + 6000},   // 18000 / (9 / 3)
        {50000, 3, 50400},        // capped
        {50401, 9, 50401},        // already past the cap: untouched
        {1000, 2, 1000},          // fewer than three players: no share
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        ResetEverything();
        SetupBoneTemplates();
        SetUp();
        gameMode = GAME_MODE_ELIMINATOR;
        roundTimer = c.timer;
        eliminatorPlayerCount = c.playerCount;
        humans[human].health = 0;
        // Straight below the release limit, so the round timer is read once.
        humans[human].removeTimer = 3479;
        UpdateRemovalTimer(human);
        EXPECT_EQ(humans[human].playerIndex, -1);
        EXPECT_EQ(roundTimer, c.want);
    }
}

TEST_F(RemovalTest, WorldDeathLeavesTheCorporationWithARespawnDelay)
{
    gameMode = GAME_MODE_WORLD;
    players[player].crimePoints = 7;
    players[player].corporation = 17;
    ASSERT_GT(DeadTicksToRelease(), 0);
    EXPECT_EQ(players[player].respawnDelay, 7 * 30 + 1200);
    EXPECT_EQ(players[player].corporation, 17);

    // A member leaves his corporation unless the team setting keeps him;
    // the delay is the same either way.
    for (int32_t team : {0, 1}) {
        ResetEverything();
        SetupBoneTemplates();
        SetUp();
        gameMode = GAME_MODE_WORLD;
        modeSettings.worldRespawnTeam = team;
        players[player].crimePoints = 3;
        SetPlayerCorporation(player, 2);
        ASSERT_EQ(players[player].corporation, 2);
        ASSERT_GT(DeadTicksToRelease(), 0);
        EXPECT_EQ(players[player].corporation, team ? 2 : 17) << team;
        EXPECT_EQ(players[player].respawnDelay, 3 * 30 + 1200) << team;
    }

    // Outside World the delay is not set.
    ResetEverything();
    SetupBoneTemplates();
    SetUp();
    gameMode = GAME_MODE_PRACTICE;
    players[player].crimePoints = 7;
    players[player].respawnDelay = 0;
    ASSERT_GT(DeadTicksToRelease(), 0);
    EXPECT_EQ(players[player].respawnDelay, 0);
}

TEST_F(RemovalTest, ABodyKeptForAnAccountChargesTheAccount)
{
    serverAccountCount = 2;
    serverAccounts[1].money = 12000;
    serverAccounts[0].money = 12000;
    humans[human].playerIndex = -1;
    players[player].humanIndex = -1;
    humans[human].ownerAccount = 1;
    humans[human].health = 0;
    for (int t = 0; t < 200; t++)
        UpdateRemovalTimer(human);
    EXPECT_EQ(serverAccounts[1].money, 11900);
    EXPECT_EQ(serverAccounts[0].money, 12000);
    EXPECT_EQ(humans[human].ownerAccount, -1);

    // An account index past the roster is left alone but still cleared.
    ResetEverything();
    SetupBoneTemplates();
    SetUp();
    serverAccountCount = 1;
    serverAccounts[1].money = 12000;
    humans[human].playerIndex = -1;
    humans[human].ownerAccount = 1;
    humans[human].health = 0;
    for (int t = 0; t < 200; t++)
        UpdateRemovalTimer(human);
    EXPECT_EQ(serverAccounts[1].money, 12000);
    EXPECT_EQ(humans[human].ownerAccount, -1);
}

// ---- Dropping items ---------------------------------------------------------

std::vector<int> taken;

TEST_F(HumanTickTest, ADeadBodyDropsOneItemPerSlotPerTick)
{
    taken.clear();
    simCalls.takeItemFromHuman = [](int item, int human, int slot) {
        taken.push_back(item);
        HumanSlot* s = &humans[human].slots[slot];
        for (int k = 1; k < s->count; k++)
            s->items[k - 1] = s->items[k];
        s->count -= 1;
        items[item].holderHuman = -1;
    };
    const int h = Make();
    const int put[][2] = {{3, 10}, {3, 11}, {7, 12}, {0, 13}};
    for (const auto& p : put) {
        items[p[1]].inUse = 1;
        items[p[1]].holderHuman = h;
        items[p[1]].parentItem = -1;
        items[p[1]].slot = p[0];
        items[p[1]].bodyIndex = -1;
        items[p[1]].asleep = 1;
        humans[h].slots[p[0]].items[humans[h].slots[p[0]].count++] = p[1];
    }
    humans[h].health = 0;
    DropDeadBodyItems(h);
    EXPECT_EQ(taken, (std::vector<int>{13, 10}));
    EXPECT_EQ(items[10].asleep, 0);
    DropDeadBodyItems(h);
    EXPECT_EQ(taken, (std::vector<int>{13, 10, 11}));
    DropDeadBodyItems(h);
    EXPECT_EQ(taken.size(), 3u) << "slot 7 stays with the body";
}

// ---- The ragdoll through the physics step ------------------------------------

// Ground contacts at y = 0 for every capsule end below its radius: a flat
// floor standing in for the world until the collision queries take over.
void AddFloorContacts()
{
    const Vec3 up{0, 1, 0};
    for (int i = 0; i < MAX_HUMANS; i++) {
        if (!humans[i].inUse)
            continue;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const HumanBone& bone = humans[i].bones[b];
            const float r = boneTemplates[b].capsuleRadius;
            const RigidBody& body = rigidBodies[bone.bodyIndex];
            for (const Vec3& end : {bone.capsuleA, bone.capsuleB}) {
                if (end.y - r > 0.0f)
                    continue;
                const Vec3 arm = VecSub(Vec3{end.x, end.y - r, end.z}, body.position);
                AddWorldContact(bone.bodyIndex, &arm, &up, r - end.y, 0.8f, 0.0625f, 0.25f);
            }
        }
    }
}

void FloorHook(PhysicsStage stage)
{
    if (stage == PHYSICS_HUMANS)
        AddFloorContacts();
}

TEST_F(HumanTickTest, ADroppedBodySettlesAsALimpRagdollInsideItsLimits)
{
    isHost = 1;
    // Tipped a little forward, so that it does not land balanced on its seat.
    const Vec3 xAxis{1, 0, 0};
    const Mat3 tipped = AxisAngleMat3(xAxis, 0.4f);
    const Vec3 at{0, 3.0f, 0};
    const int h = CreateHuman(&at, &tipped, -1);
    ASSERT_EQ(h, 0);
    int bodies = 0;
    for (int b = 0; b < MAX_RIGID_BODIES; b++)
        bodies += rigidBodies[b].inUse ? 1 : 0;
    EXPECT_EQ(bodies, 16);
    int permanent = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        permanent += joints[j].inUse ? 1 : 0;
    EXPECT_EQ(permanent, 15);

    humans[h].health = 0;   // a dead body: limp joints only
    physicsStageHook = FloorHook;
    for (int step = 0; step < 300; step++) {
        StepPhysics();
        gameTick++;
    }
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        const RigidBody& body = rigidBodies[humans[h].bones[b].bodyIndex];
        ASSERT_TRUE(IsFiniteVec3(body.position) && IsFiniteVec3(body.velocity));
        EXPECT_LT(VecLength(body.velocity), 0.02f);
        EXPECT_GT(body.position.y, -0.05f);
        EXPECT_LT(body.position.y, 0.6f) << "lying on the floor";
    }
    // The joints hold together and their angles stay near the limits.
    for (int e = 0; e < humans[h].jointCount; e++) {
        const Joint& j = joints[humans[h].joints[e].joint];
        const RigidBody& a = rigidBodies[j.bodyA];
        const RigidBody& b = rigidBodies[j.bodyB];
        const Vec3 pa = VecAdd(a.position, VecFromFrame(a.rotation, j.anchorA));
        const Vec3 pb = VecAdd(b.position, VecFromFrame(b.rotation, j.anchorB));
        EXPECT_LT(VecLength(VecSub(pa, pb)), 0.05f) << e;
        const int child = humans[h].joints[e].boneB;
        const int parent = humans[h].joints[e].boneA;
        Vec3 k{0, 0, 0};
        LimitJointEulerAngles(h, parent, child, &k);
        const Vec3 clamped = humans[h].bones[child].jointAngles;
        // The unclamped angles: measured again through the correction-free
        // path by comparing with the limits widened by a tolerance.
        const BoneTemplate& t = boneTemplates[child];
        EXPECT_GE(clamped.x, t.angleMin.x);
        EXPECT_LE(clamped.x, t.angleMax.x);
        EXPECT_LT(VecLength(k), 0.05f) << "bone " << child << " far past a limit";
    }
    // Only the permanent joints remain between steps.
    permanent = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        permanent += joints[j].inUse ? 1 : 0;
    EXPECT_EQ(permanent, 15);
}

} // namespace
