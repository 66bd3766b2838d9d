// Bone templates, human creation and the skeleton joints.
#include <cmath>
#include <cstring>

#include "foundation/game_random.h"
#include "humans/joint_limits.h"
#include "humans_fixture.h"
#include "sim/game_state.h"
#include "sim/entity_delete.h"
#include "sim/joint.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "foundation/vec3_ops.h"

namespace {

// Checks the bone table, the humans built from it and the joints that hold them together. The
// tests read boneTemplates without filling it first, so the fixture has to have done that.
// CreateHuman turns the table into bone records, rigid bodies and joints, and the tests follow the
// stored indices from one table to the next to compare them. The last tests fill the shared tables
// beforehand to see what creation does when it runs short.
constexpr float PI_F = 3.14159265358979f;

struct InertiaCase
{
    int bone;
    float x, y, z;
};

// The values do not depend on mass: bones 10 and 11 weigh 12 and 7 but share the same three
// numbers.
TEST_F(HumansTest, TemplatesGiveTheInertiaOfEachBoneBox)
{
    const InertiaCase cases[] = {
        {0, 56.19512f, 23.752577f, 21.73585f},  {1, 56.19512f, 23.752577f, 21.73585f},
        {2, 56.19512f, 23.752577f, 21.73585f},  {3, 46.08f, 46.08f, 46.08f},
        {4, 47.93758f, 128.0f, 47.93758f},      {5, 47.93758f, 128.0f, 47.93758f},
        {6, 128.0f, 128.0f, 128.0f},            {7, 47.93758f, 128.0f, 47.93758f},
        {8, 47.93758f, 128.0f, 47.93758f},      {9, 128.0f, 128.0f, 128.0f},
        {10, 23.752577f, 72.0f, 23.752577f},    {11, 23.752577f, 72.0f, 23.752577f},
        {12, 39.724136f, 35.446156f, 92.16f},   {13, 23.752577f, 72.0f, 23.752577f},
        {14, 23.752577f, 72.0f, 23.752577f},    {15, 39.724136f, 35.446156f, 92.16f},
    };
    for (const InertiaCase& c : cases) {
        SCOPED_TRACE(c.bone);
        EXPECT_FLOAT_EQ(boneTemplates[c.bone].inertia.x, c.x);
        EXPECT_FLOAT_EQ(boneTemplates[c.bone].inertia.y, c.y);
        EXPECT_FLOAT_EQ(boneTemplates[c.bone].inertia.z, c.z);
        EXPECT_EQ(boneTemplates[c.bone].margin, 0.0625f);
    }
}

TEST_F(HumansTest, TemplatesHoldTheSkeletonTable)
{
    // Every bone but 0 has a parent with a lower index, and bone 0 names itself. A walk towards
    // the parents therefore ends at the pelvis, and a loop in index order meets each parent before
    // its children.
    const int parents[HUMAN_BONE_COUNT] = {0, 0, 1, 2, 2, 4, 5, 2, 7, 8, 0, 10, 11, 0, 13, 14};
    const float masses[HUMAN_BONE_COUNT] = {14, 14, 14, 8, 3, 2.5f, 1.5f, 3, 2.5f, 1.5f, 12, 7, 3, 12, 7, 3};
    // 0, 1 and 2 stand for x, y and z: the capsules of bones 0 to 2 lie across the body, those of
    // the feet (12 and 15) along z, and the rest along y.
    const int axes[HUMAN_BONE_COUNT] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2};
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        EXPECT_EQ(boneTemplates[b].parent, parents[b]);
        EXPECT_EQ(boneTemplates[b].mass, masses[b]);
        EXPECT_EQ(boneTemplates[b].capsuleAxis, axes[b]);
    }
    // Limits are the nearest floats to the multiples of pi.
    EXPECT_EQ(boneTemplates[3].angleMin.y, (float)(-3 * M_PI / 8));
    EXPECT_EQ(boneTemplates[3].angleMax.z, (float)(3 * M_PI / 16));
    EXPECT_EQ(boneTemplates[6].angleMax.z, (float)(5 * M_PI / 8));
    EXPECT_EQ(boneTemplates[10].angleMin.x, (float)(-7 * M_PI / 16));
    EXPECT_EQ(boneTemplates[14].angleMin.x, (float)(-7 * M_PI / 8));
    // Forearms bend about x only, 0 to a quarter turn; shins only backward.
    for (int b : {5, 8}) {
        ExpectVec3Near(boneTemplates[b].angleMin, 0, 0, 0, 0);
        // Halving a float is exact, so PI_F / 2 is still the nearest float to half of pi and a
        // tolerance of 0 holds.
        ExpectVec3Near(boneTemplates[b].angleMax, PI_F / 2, 0, 0, 0);
    }
    for (int b : {11, 14})
        ExpectVec3Near(boneTemplates[b].angleMax, 0, 0, 0, 0);
    // The right side mirrors the left in x of offset and anchor only.
    const int mirrors[][2] = {{4, 7}, {5, 8}, {6, 9}, {10, 13}, {11, 14}, {12, 15}};
    for (const auto& m : mirrors) {
        const BoneTemplate& l = boneTemplates[m[0]];
        const BoneTemplate& r = boneTemplates[m[1]];
        EXPECT_EQ(r.offset.x, -l.offset.x);
        EXPECT_EQ(r.offset.y, l.offset.y);
        EXPECT_EQ(r.jointAnchor.x, -l.jointAnchor.x);
        EXPECT_EQ(r.capsuleLength, l.capsuleLength);
        // The z limit is equal on both sides, not negated, so a mirrored pose does not get
        // mirrored limits.
        EXPECT_EQ(r.angleMin.z, l.angleMin.z);
    }
    // Calling again writes the same table.
    const BoneTemplate before = boneTemplates[12];
    // The setup has to assign its values rather than add to what is there, or a repeated call
    // would change the bone.
    SetupBoneTemplates();
    EXPECT_EQ(std::memcmp(&before, &boneTemplates[12], sizeof before), 0);
}

// The offsets are measured from the pelvis. They are sums of binary fractions, such as 0.78125 =
// 25/32, which floats hold exactly, so the tolerance can be 0.
TEST_F(HumansTest, RestChainPlacesHeadFeetAndHands)
{
    ExpectVec3Near(BoneRestOffset(3), 0, 0.78125f, 0, 0);
    ExpectVec3Near(BoneRestOffset(12), -0.09375f, -1.0f, -0.0625f, 0);
    ExpectVec3Near(BoneRestOffset(15), 0.09375f, -1.0f, -0.0625f, 0);
    ExpectVec3Near(BoneRestOffset(6), -0.1875f, -0.15625f, 0, 0);
    ExpectVec3Near(BoneRestOffset(9), 0.1875f, -0.15625f, 0, 0);
    // The foot's joint in its own frame.
    const Vec3 own = VecSub(boneTemplates[12].jointAnchor, boneTemplates[12].offset);
    ExpectVec3Near(own, 0, 0, 0.0625f, 0);
}

TEST_F(HumansTest, CreationPlacesTheRestPoseAtTheSpawn)
{
    const Vec3 at{10, 2, 10};
    const Mat3 identity = IdentityMat3();
    const int h = CreateHuman(&at, &identity, -1);
    ASSERT_EQ(h, 0);
    ExpectVec3Near(humans[h].bones[3].position, 10, 2.78125f, 10, 0);
    ExpectVec3Near(humans[h].bones[12].position, 9.90625f, 1.0f, 9.9375f, 0);
    ExpectVec3Near(humans[h].bones[9].position, 10.1875f, 1.84375f, 10, 0);
    // The human stands at its pelvis from the start: items made "at the
    // human" right after creation (a spawn kit) land in his hands.
    ExpectVec3Near(humans[h].position, 10, 2, 10, 0);

    // Half a turn about y puts the right hand on the spawn's -x side.
    const Mat3 half{{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    // The second human may stand on the same spot as the first; creation does not look for free
    // space.
    const int g = CreateHuman(&at, &half, -1);
    ASSERT_EQ(g, 1);
    // The rest offset (0.1875, -0.15625, 0) goes through the spawn rotation before it is added: x
    // changes sign and y stays.
    ExpectVec3Near(humans[g].bones[9].position, 10 - 0.1875f, 2 - 0.15625f, 10, 0);
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const HumanBone& bone = humans[g].bones[b];
        const RigidBody& body = rigidBodies[bone.bodyIndex];
        EXPECT_EQ(body.kind, BODY_HUMAN_BONE);
        EXPECT_EQ(body.owner, g);
        EXPECT_EQ(body.ownerPart, b);
        EXPECT_EQ(body.mass, boneTemplates[b].mass);
        EXPECT_EQ(std::memcmp(&body.rotation, &half, sizeof half), 0);
        // Both places start out equal, so their difference is zero and not a jump from whatever
        // the record held before.
        EXPECT_EQ(std::memcmp(&bone.previousPosition, &bone.position, sizeof(Vec3)), 0);
        // The body turns momentum into spin through the template inertia.
        EXPECT_FLOAT_EQ(body.inverseInertia[1], boneTemplates[b].inertia.y);
        // The two fields share a name but hold reciprocal numbers. For bone 6 the body has 128 and
        // the bone record 1/128. Swapping them would scale the spin by the square of that.
        EXPECT_FLOAT_EQ(bone.inverseInertia[1], 1.0f / boneTemplates[b].inertia.y);
    }
}

TEST_F(HumansTest, CreationWritesTheDefaultsAndReusesFreedRecords)
{
    // Set before the humans are created, as the change counter is checked below.
    isHost = 1;
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    EXPECT_EQ(CreateHuman(&at, &identity, -1), 0);
    EXPECT_EQ(CreateHuman(&at, &identity, -1), 1);
    const Human& h = humans[1];
    EXPECT_EQ(h.moveMode, MOVE_UNSUPPORTED);
    EXPECT_EQ(h.playerIndex, -1);
    EXPECT_EQ(h.ownerAccount, -1);
    EXPECT_EQ(h.removeTimer, 3600);
    EXPECT_EQ(h.stanceHeight, 1.0f);
    EXPECT_EQ(h.health, 100);
    EXPECT_EQ(h.blood, 100);
    EXPECT_EQ(h.bodyHealth, 100);
    for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
        EXPECT_EQ(h.partHealth[g], 100);
    EXPECT_EQ(h.energy, 255);
    EXPECT_EQ(h.stamina, 127);
    EXPECT_EQ(h.vehicleIndex, -1);
    // 960 is 0x3C0, so bits 6 to 9 count as already held on the first tick, and a key among them
    // is not taken for a new press.
    EXPECT_EQ(h.previousControlFlags, 960);
    EXPECT_EQ(humanChangeCounter[1], 1);

    DeleteHuman(0);
    // Record 1 is still in use and later ones are free, so this also shows that the lowest free
    // index is taken.
    EXPECT_EQ(CreateHuman(&at, &identity, -1), 0);
}

TEST_F(HumansTest, SkeletonJointsFollowTheFixedOrder)
{
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    const int h = CreateHuman(&at, &identity, -1);
    ASSERT_EQ(h, 0);
    // Each pair is a parent and its child: the spine up to the head, then legs 10 to 12 and 13 to
    // 15, then arms 4 to 6 and 7 to 9. The order decides which joints exist when the joint table
    // runs out.
    const int pairs[15][2] = {{0, 1},  {1, 2},   {2, 3},   {0, 10}, {10, 11}, {11, 12}, {0, 13}, {13, 14},
                              {14, 15}, {2, 4}, {4, 5}, {5, 6}, {2, 7},   {7, 8},   {8, 9}};
    ASSERT_EQ(humans[h].jointCount, 15);
    // The pelvis has no parent, so 16 bones give 15 joints.
    EXPECT_EQ(humans[h].bones[0].jointIndex, -1);
    for (int k = 0; k < 15; k++) {
        SCOPED_TRACE(k);
        const HumanJointEntry& e = humans[h].joints[k];
        EXPECT_EQ(e.boneA, pairs[k][0]);
        EXPECT_EQ(e.boneB, pairs[k][1]);
        EXPECT_EQ(humans[h].bones[e.boneB].jointIndex, e.joint);
        const Joint& j = joints[e.joint];
        EXPECT_EQ(j.kind, JOINT_BONE);
        EXPECT_EQ(j.lifetime, 0x10000);
        EXPECT_EQ(j.gains[0], 0.25f);
        EXPECT_EQ(j.gains[1], 0.375f);
        EXPECT_EQ(j.bodyA, humans[h].bones[e.boneA].bodyIndex);
        EXPECT_EQ(j.bodyB, humans[h].bones[e.boneB].bodyIndex);
        // The template stores the anchor in the parent's frame. Subtracting the bone's offset
        // gives the same point in the bone's own frame, so in the rest pose both anchors meet.
        const BoneTemplate& t = boneTemplates[e.boneB];
        ExpectVec3Near(j.anchorA, t.jointAnchor.x, t.jointAnchor.y, t.jointAnchor.z, 0);
        ExpectVec3Near(j.anchorB, t.jointAnchor.x - t.offset.x, t.jointAnchor.y - t.offset.y,
                       t.jointAnchor.z - t.offset.z, 0);
    }
}

TEST_F(HumansTest, PlayerlessLooksComeFromTwoDraws)
{
    vl_srand(12345);
    const int r = vl_rand() & 15;
    const int s = vl_rand() & 15;
    // Seeding again with the same number makes creation draw the same two values. The test holds
    // only while these are its first two draws, in this order.
    vl_srand(12345);
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    const int h = CreateHuman(&at, &identity, -1);
    // r and s run from 0 to 15, so x lies between 0.0625 and 0.033203125 and the scale between 1
    // and 1.1171875. The steps are 1/512 and 1/128, exact in floats, which allows the comparison
    // without tolerance.
    const float x = 0.0625f - r * 0.001953125f;
    const float scale = 1.0f + s * 0.0078125f;
    // The second eye mirrors the first in x and shares its scale.
    const float expected[2][6] = {{x, 0.03125f, -0.15f, scale, scale, 1}, {-x, 0.03125f, -0.15f, scale, scale, 1}};
    for (int e = 0; e < 2; e++)
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(humans[h].eyes[e][k], expected[e][k]);
    EXPECT_EQ(humans[h].corporation, 0);
    EXPECT_EQ(humans[h].gender + humans[h].head + humans[h].hairStyle + humans[h].outfit, 0);
}

TEST_F(HumansTest, PlayerLooksAreCopiedAndOutOfRangeLooksClamped)
{
    const int p = CreatePlayer();
    ASSERT_GE(p, 0);
    players[p].corporation = 3;
    players[p].lookPoints[1].offset = Vec3{-0.04f, 0.05f, -0.16f};
    int32_t* looks = players[p].appearance;
    // Gender, head, hair colour and hair style are given values outside their ranges; the other
    // looks are within range and must arrive unchanged.
    looks[PLAYER_LOOK_GENDER] = 7;
    looks[PLAYER_LOOK_HEAD] = -3;
    looks[PLAYER_LOOK_SKIN_COLOUR] = 2;
    looks[PLAYER_LOOK_HAIR_COLOUR] = 40;
    looks[PLAYER_LOOK_HAIR_STYLE] = 9;
    looks[PLAYER_LOOK_EYE_COLOUR] = 5;
    looks[PLAYER_LOOK_UNIFORM_ON] = 1;
    looks[PLAYER_LOOK_CLOTHING] = 6;
    looks[PLAYER_LOOK_UNIFORM_COLOUR] = 4;
    looks[PLAYER_LOOK_NECKLACE] = 2;
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    // The looks are copied during creation, so they have to be in the player record before this
    // call.
    const int h = CreateHuman(&at, &identity, p);
    ASSERT_GE(h, 0);
    const Human& hu = humans[h];
    EXPECT_EQ(hu.playerIndex, p);
    EXPECT_EQ(hu.corporation, 3);
    EXPECT_EQ(hu.eyes[1][0], -0.04f);
    EXPECT_EQ(hu.eyes[1][2], -0.16f);
    EXPECT_EQ(hu.gender, 1);     // 7 clamped to 1
    EXPECT_EQ(hu.head, 0);       // -3 clamped to 0
    EXPECT_EQ(hu.skinColor, 2);
    EXPECT_EQ(hu.hairColor, 11); // 40 clamped to 11
    EXPECT_EQ(hu.hairStyle, 8);  // 9 clamped to 8
    EXPECT_EQ(hu.eyeColor, 5);
    EXPECT_EQ(hu.uniform, 1);
    EXPECT_EQ(hu.outfit, 6);
    EXPECT_EQ(hu.outfitColor, 4);
    EXPECT_EQ(hu.necklace, 2);
}

TEST_F(HumansTest, FullTablesRefuseCreationWithoutHalfMadeHumans)
{
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    const float inertia[3] = {1, 1, 1};
    // Leave 15 bodies free: one short of a skeleton.
    for (int i = 0; i < MAX_RIGID_BODIES - 15; i++)
        ASSERT_GE(CreateRigidBody(BODY_ITEM, &at, &identity, nullptr, 1, inertia), 0);
    // The skeleton needs 16 bodies, so the last one cannot be had.
    EXPECT_EQ(CreateHuman(&at, &identity, -1), -1);
    EXPECT_EQ(humans[0].inUse, 0);
    int free = 0;
    for (int i = 0; i < MAX_RIGID_BODIES; i++)
        free += rigidBodies[i].inUse ? 0 : 1;
    // All 15 must be free again: a refused creation may not keep the bodies it had claimed.
    EXPECT_EQ(free, 15);

    // A full human table.
    ResetEverything();
    SetupBoneTemplates();
    // Only the human table is full now, so the refusal cannot come from a lack of bodies.
    for (int i = 0; i < MAX_HUMANS; i++)
        humans[i].inUse = 1;
    EXPECT_EQ(CreateHuman(&at, &identity, -1), -1);
}

TEST_F(HumansTest, AFullJointTableLeavesMissingJointsMarkedNone)
{
    // Only 4 joints free: the first four of the list are made.
    for (int j = 0; j < MAX_JOINTS - 4; j++)
        ASSERT_GE(ClaimJoint(JOINT_PIN, 0x10000, 0), 0);
    const Vec3 at{0, 1, 0};
    const Mat3 identity = IdentityMat3();
    const int h = CreateHuman(&at, &identity, -1);
    // Unlike a shortage of bodies, a shortage of joints does not refuse the human.
    ASSERT_EQ(h, 0);
    EXPECT_EQ(humans[h].jointCount, 4);
    // The first four pairs end in bones 1, 2, 3 and 10, so bone 10 is the last to get a joint.
    EXPECT_GE(humans[h].bones[10].jointIndex, 0);
    for (int b : {11, 12, 13, 14, 15, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(humans[h].bones[b].jointIndex, -1) << b;
    // Limit corrections skip a missing joint instead of writing joint 0.
    const JointRow before = jointRows[0];
    // Bone 11 is the first bone left without a joint, so its index is -1 here.
    ApplyJointEulerLimits(h, 11);
    EXPECT_EQ(std::memcmp(&before, &jointRows[0], sizeof before), 0);
}

} // namespace
