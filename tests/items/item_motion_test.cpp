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
