#include "humans/human.h"
#include "items/carrying.h"
#include "items_fixture.h"
#include "sim/game_events.h"
#include "records/trace.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"

using ItemMotionTest = ItemsTest;

TEST_F(ItemMotionTest, FallenAndDestroyedItemsEndOnlyTheDestroyedPostsAnImpact)
{
    const int fallen = MakeItem(ITEM_KEY, {0, -32.5f, 0});
    const int broken = MakeItem(ITEM_KEY, {0, 10, 0});
    const int fine = MakeItem(ITEM_KEY, {0, -31.5f, 0});
    items[broken].hitPoints = 0;
    const int before = gameEventWrite;
    StepItemPhysics();
    EXPECT_EQ(items[fallen].lifetime, 0);
    EXPECT_EQ(items[broken].lifetime, 0);
    EXPECT_EQ(items[fine].lifetime, ITEM_LIFETIME_PERMANENT);
    EXPECT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(gameEvents[before].type, EVENT_IMPACT);

    isHost = 0;
    items[fine].hitPoints = 0;
    StepItemPhysics();
    EXPECT_EQ(items[fine].lifetime, 0);
    EXPECT_EQ(gameEventWrite, before + 1);
}

TEST_F(ItemMotionTest, StillItemsSleepAfterSixtyTicksButNotInAHand)
{
    const int still = MakeItem(ITEM_KEY, {0, 10, 0});
    const int held = MakeItem(ITEM_KEY, {0, 10, 0});
    humans[1].inUse = 1;
    humans[1].vehicleIndex = -1;
    ASSERT_EQ(PutItem(held, -1, 1, 0), 1);
    for (int tick = 1; tick <= 59; tick++)
        StepItemPhysics();
    EXPECT_EQ(items[still].stillTicks, 59);
    EXPECT_EQ(items[still].asleep, 0);
    EXPECT_EQ(items[still].stepped, 1);
    StepItemPhysics();
    EXPECT_EQ(items[still].asleep, 1);
    EXPECT_EQ(items[held].asleep, 0);
    EXPECT_EQ(items[held].stillTicks, 0);
    // Asleep: the body is frozen and the item no longer stepped.
    StepItemPhysics();
    EXPECT_EQ(items[still].stepped, 0);
    EXPECT_EQ(rigidBodies[items[still].bodyIndex].resting, 1);

    // A speed at the rest threshold keeps it awake.
    const int moving = MakeItem(ITEM_KEY, {0, 10, 0});
    items[moving].velocity = {1.0f / 240.0f, 0, 0};
    for (int tick = 0; tick < 70; tick++)
        StepItemPhysics();
    EXPECT_EQ(items[moving].asleep, 0);
    // Computers sleep at once.
    const int computer = MakeItem(ITEM_COMPUTER);
    StepItemPhysics();
    EXPECT_EQ(items[computer].asleep, 1);
}

TEST_F(ItemMotionTest, ConcealedInClosedBriefcasesAndWornSlots)
{
    humans[1].inUse = 1;
    const int closed = MakeItem(ITEM_BRIEFCASE), open = MakeItem(ITEM_OPEN_BRIEFCASE);
    const int inClosed = MakeItem(ITEM_CASH), inOpen = MakeItem(ITEM_CASH);
    items[inClosed].parentItem = closed;
    items[inOpen].parentItem = open;
    const int phone = MakeItem(ITEM_CELL_PHONE), mag = MakeItem(ITEM_MP5_MAGAZINE), gun = MakeItem(ITEM_MP5);
    ASSERT_EQ(PutItem(phone, -1, 1, 5), 1);
    ASSERT_EQ(PutItem(mag, -1, 1, 5), 1);
    ASSERT_EQ(PutItem(gun, -1, 1, 2), 1);
    StepItemPhysics();
    EXPECT_EQ(items[inClosed].concealed, 1);
    EXPECT_EQ(items[inOpen].concealed, 0);
    EXPECT_EQ(items[phone].concealed, 0);
    EXPECT_EQ(items[mag].concealed, 1);
    EXPECT_EQ(items[gun].concealed, 0);
    // The open briefcase worn in slot 3 conceals what is inside.
    ASSERT_EQ(PutItem(open, -1, 1, 3), 1);
    StepItemPhysics();
    EXPECT_EQ(items[inOpen].concealed, 1);
}

TEST_F(ItemMotionTest, BodyPoseBoxAndCells)
{
    const int box = MakeItem(ITEM_BOX, {5, 6, -7});
    StepItemPhysics();
    ASSERT_EQ(items[box].stepped, 1);
    RigidBody* b = &rigidBodies[items[box].bodyIndex];
    b->position = {5.5f, 6, -7};
    b->velocity = {0.5f, 0, 0};
    SyncItemBodies();
    ExpectNear(items[box].previousPosition, {5, 6, -7});
    ExpectNear(items[box].position, {5.5f, 6, -7});
    EXPECT_EQ(items[box].velocity.x, 0.5f);
    ExpectNear(items[box].boxMin, {5.25f, 5.75f, -7.25f});
    ExpectNear(items[box].boxMax, {5.75f, 6.25f, -6.75f});
    // Truncation toward zero: -7.25 x 0.25 = -1.8125 gives -1.
    EXPECT_EQ(items[box].cellMin[0], 1);
    EXPECT_EQ(items[box].cellMin[2], -1);
    EXPECT_EQ(items[box].cellMax[1], 1);
    // A type without a collision mesh keeps the empty box.
    const int key = MakeItem(ITEM_KEY);
    items[key].stepped = 1;
    SyncItemBodies();
    EXPECT_EQ(items[key].cellMin[0], 16384);
    EXPECT_EQ(items[key].cellMax[0], -16384);
}

TEST_F(ItemMotionTest, ARayThroughAWallPullsTheItemBack)
{
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    const Vec3 origin = {0, 0, 0};
    InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
    // A cube with every face bit set fills x 8..12, y 0..4, z 0..4.
    StoreCell(0, 2, 0, 0, CELL_KIND_CUBE | 0xFFFu);
    const int key = MakeItem(ITEM_KEY, {4, 2, 2});
    items[key].stepped = 1;
    rigidBodies[items[key].bodyIndex].position = {12, 2, 2};
    SyncItemBodies();
    EXPECT_NEAR(items[key].position.x, 4 + 8 * 0.5f * 0.975f, 1e-5f);
    EXPECT_NEAR(rigidBodies[items[key].bodyIndex].position.x, 7.9f, 1e-5f);

    // A slanted path is pulled back along itself on every axis: from
    // (4, 2, 2.5) to (12, 3, 1.5) it crosses x = 8 halfway.
    const int slanted = MakeItem(ITEM_KEY, {4, 2, 2.5f});
    items[slanted].stepped = 1;
    rigidBodies[items[slanted].bodyIndex].position = {12, 3, 1.5f};
    SyncItemBodies();
    const float f = 0.5f * 0.975f;
    ExpectNear(items[slanted].position, {4 + 8 * f, 2 + f, 2.5f - f}, 1e-5f);
    ExpectNear(rigidBodies[items[slanted].bodyIndex].position, {4 + 8 * f, 2 + f, 2.5f - f}, 1e-5f);
}

TEST_F(ItemMotionTest, TheSoccerBallTouchesTheNearestBlockMapAndKeepsItInTheTraceHit)
{
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    // Two maps with a cube each under the ball: map 0's top at y 4, map 1's
    // (its origin raised by 0.05 and moved off the grid) at y 4.05.
    const Vec3 origin0 = {0, 0, 0};
    const Vec3 origin1 = {0.5f, 0.05f, -0.75f};
    InitBlockMap(0, &origin0, 1, 1, 1, 4.0f);
    InitBlockMap(1, &origin1, 1, 1, 1, 4.0f);
    StoreCell(0, 2, 0, 0, CELL_KIND_CUBE | 0xFFFu);
    StoreCell(1, 2, 0, 0, CELL_KIND_CUBE | 0xFFFu);
    traceHit.fixtureShape = 7;
    traceHit.blockMap = -1;

    const int ball = MakeItem(ITEM_SOCCER_BALL, {10.3f, 4.09f, 1.7f});
    RigidBody* b = &rigidBodies[items[ball].bodyIndex];
    b->angularMomentum = {0.3f, -0.2f, 0.125f};
    StepItemPhysics();

    // Map 1 is nearer (0.04 against 0.09): its contact is the one kept.
    EXPECT_EQ(traceHit.blockMap, 1);
    EXPECT_NEAR(traceHit.distance, 0.04f, 1e-5f);
    ExpectNear(traceHit.point, {10.3f, 4.05f, 1.7f}, 1e-5f);
    ExpectNear(traceHit.normal, {0, 1, 0});
    EXPECT_EQ(traceHit.fixtureShape, -1);
    EXPECT_EQ(traceHit.fraction, 1.0f);

    // One world contact for the ball's body at that point, 0.07 deep.
    int contact = -1, contacts = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        if (joints[j].inUse && joints[j].kind == JOINT_WORLD_CONTACT) {
            contact = j;
            contacts++;
        }
    ASSERT_EQ(contacts, 1);
    const JointRow& row = jointRows[contact];
    EXPECT_EQ(row.indexA, items[ball].bodyIndex);
    ExpectNear(row.armA, {0, -0.04f, 0}, 1e-5f);
    ExpectNear(row.direction, {0, 1, 0});
    EXPECT_NEAR(row.bias, 0.07f / 64.0f, 1e-7f);
    EXPECT_EQ(row.friction, 0.6f);
    EXPECT_EQ(row.gain, 1.0f / 32.0f);
    ExpectNear(b->angularMomentum, {0.3f * 0.9375f, -0.2f * 0.9375f, 0.125f * 0.9375f});

    // Lifted clear of both maps: no contact, and the spin is kept.
    b->position = {10.3f, 4.3f, 1.7f};
    items[ball].position = b->position;
    StepItemPhysics();
    EXPECT_EQ(traceHit.distance, 65536.0f);
    ExpectNear(b->angularMomentum, {0.3f * 0.9375f, -0.2f * 0.9375f, 0.125f * 0.9375f});
}

// A box turned off every axis (rows (0.36, 0.48, -0.8), (-0.8, 0.6, 0),
// (0.48, 0.64, 0.6)): its corners at +-0.25 along the rows span, about the
// centre, 0.25 times the sum of the rows' sizes along each world axis:
// 0.25 x (0.36 + 0.8 + 0.48, 0.48 + 0.6 + 0.64, 0.8 + 0 + 0.6) =
// (0.41, 0.43, 0.35). The rows' own sums (1.64, 1.4, 1.72) would be wrong.
TEST_F(ItemMotionTest, TheBoxOfATurnedItemSpansItsRowsAlongEachAxis)
{
    const int box = MakeItem(ITEM_BOX, {5, 6, -7});
    StepItemPhysics();
    ASSERT_EQ(items[box].stepped, 1);
    RigidBody* b = &rigidBodies[items[box].bodyIndex];
    b->position = {5.5f, 6, -7.5f};
    b->rotation = Mat3{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
    SyncItemBodies();
    ExpectNear(items[box].boxMin, {5.09f, 5.57f, -7.85f}, 1e-5f);
    ExpectNear(items[box].boxMax, {5.91f, 6.43f, -7.15f}, 1e-5f);
    // Cells: 5.09 / 4 = 1.27, 6.43 / 4 = 1.61, -7.85 / 4 = -1.96, -7.15 / 4 = -1.79, all toward zero.
    EXPECT_EQ(items[box].cellMin[0], 1);
    EXPECT_EQ(items[box].cellMax[1], 1);
    EXPECT_EQ(items[box].cellMin[2], -1);
    EXPECT_EQ(items[box].cellMax[2], -1);
}

// The ball against a bone within 0.36 of its centre: the contact point is on
// the ball's surface towards the bone, the normal points from the ball to
// the bone, the depth is 0.36 less the distance, and the bone's body is the
// first of the pair. The bone's body sits apart from the bone's point so that
// each arm shows which position it was taken from.
TEST_F(ItemMotionTest, TheBallTouchesTheBonesWithinReach)
{
    const Vec3 P{2.3f, 1.1f, -4.6f};
    const int ball = MakeItem(ITEM_SOCCER_BALL, P);
    const int ballBody = items[ball].bodyIndex;
    const Mat3 r = Identity();
    const float inertia[3] = {1, 1, 1};
    const Vec3 boneBodyAt{2.0f, 1.3f, -4.5f};
    humans[0].inUse = 1;
    for (HumanBone& bone : humans[0].bones)
        bone.bodyIndex = -1;
    struct Case
    {
        int bone;
        Vec3 offset;  // bone point less the ball's centre
        int contacts;
    } cases[] = {
        {3, {-0.12f, 0.16f, -0.15f}, 1},    // 0.25 away
        {12, {-0.12f, 0.16f, -0.15f}, 1},
        {5, {-0.12f, 0.16f, -0.15f}, 0},    // not among the bones the ball meets
        {3, {0.0f, -0.37f, 0.0f}, 0},       // beyond reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bone);
        ResetJointTables();
        for (HumanBone& bone : humans[0].bones)
            if (bone.bodyIndex >= 0) {
                rigidBodies[bone.bodyIndex].inUse = 0;
                bone.bodyIndex = -1;
            }
        HumanBone& bone = humans[0].bones[c.bone];
        bone.bodyIndex = CreateRigidBody(BODY_HUMAN_BONE, &boneBodyAt, &r, nullptr, 3.0f, inertia);
        ASSERT_GE(bone.bodyIndex, 0);
        bone.position = {P.x + c.offset.x, P.y + c.offset.y, P.z + c.offset.z};
        CollideBallWithBones(ball);
        int found = -1, count = 0;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].kind == JOINT_BODY_CONTACT) {
                found = j;
                count++;
            }
        ASSERT_EQ(count, c.contacts);
        if (!c.contacts)
            continue;
        // n = (ball - bone) / 0.25 = (0.48, -0.64, 0.6); point = P - 0.11 n.
        const Vec3 point{P.x - 0.0528f, P.y + 0.0704f, P.z - 0.066f};
        const JointRow& row = jointRows[found];
        EXPECT_EQ(row.indexA, bone.bodyIndex);
        EXPECT_EQ(row.indexB, ballBody);
        ExpectNear(row.direction, {-0.48f, 0.64f, -0.6f}, 1e-5f);
        ExpectNear(row.armA, {point.x - boneBodyAt.x, point.y - boneBodyAt.y, point.z - boneBodyAt.z}, 1e-5f);
        ExpectNear(row.armB, {-0.0528f, 0.0704f, -0.066f}, 1e-5f);
        EXPECT_NEAR(row.bias, 0.11f / 32.0f, 1e-6f);
        EXPECT_EQ(row.friction, 0.4f);
        EXPECT_EQ(row.gain, 1.0f / 16.0f);
        ExpectNear(traceHit.point, point, 1e-5f);
    }
}

// A big box (half sizes 1, 0.125, 0.5) turned off every axis (rows
// (0.36, 0.48, -0.8), (-0.8, 0.6, 0), (0.48, 0.64, 0.6)) with its centre
// 0.6 short of a wall at x = 8. Its corners lie at the centre plus
// +-1 row0 +- 0.125 row1 +- 0.5 row2; along x these reach 0.36 + 0.1 + 0.24
// = 0.7 at most (+ row0, - row1, + row2), the next 0.5, so one corner only,
// (8.1, 2.825, 1.4), is behind the wall. Its ray from the centre crosses
// x = 8 at six sevenths: (8, 2.1 + 0.725 * 6 / 7, 1.9 - 0.5 * 6 / 7), 0.1
// short of the corner.
//
// The same box 0.6 beyond the far face of the wall (x = 12): now the
// opposite corner, (-1, +0.125, -0.5) in its own axes, is the one behind the
// wall, at (11.9, 1.375, 2.4), and its ray from the centre crosses x = 12
// at six sevenths. It touches once, like every other single corner.
TEST_F(ItemMotionTest, TheCornerOfATurnedBoxBehindAWallPushesBackFromWhereItsRayCrossed)
{
    struct Case
    {
        Vec3 centre, arm, direction;
    } cases[] = {
        {{7.4f, 2.1f, 1.9f}, {0.6f, 0.725f * 6 / 7, -0.5f * 6 / 7}, {-1, 0, 0}},
        {{12.6f, 2.1f, 1.9f}, {-0.6f, -0.725f * 6 / 7, 0.5f * 6 / 7}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre.x);
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin = {0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        StoreCell(0, 2, 0, 0, CELL_KIND_CUBE | 0xFFFu);  // x 8..12, y 0..4, z 0..4
        const int box = MakeItem(ITEM_BIG_BOX, c.centre);
        const Mat3 turned{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
        items[box].rotation = turned;
        rigidBodies[items[box].bodyIndex].rotation = turned;
        StepItemPhysics();

        int contact = -1, contacts = 0;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].kind == JOINT_WORLD_CONTACT) {
                contact = j;
                contacts++;
            }
        ASSERT_EQ(contacts, 1);
        const JointRow& row = jointRows[contact];
        EXPECT_EQ(row.indexA, items[box].bodyIndex);
        ExpectNear(row.armA, c.arm, 1e-5f);
        ExpectNear(row.direction, c.direction);
        EXPECT_NEAR(row.bias, 0.1f / 64.0f, 1e-7f);
    }
}
