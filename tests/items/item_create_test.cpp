/*
 * Creates items through the fixture's MakeItem and through vl_CreateItem and checks the record,
 * the rigid body and the joints that result. Records come from a fixed table, lowest free index
 * first, and a failed creation has to leave the record, its change counter and the bodies as they
 * were. Some types get extra setup, such as a computer's screen or a door's pins.
 */
#include <cstring>

#include "items_fixture.h"
#include "sim/entity_delete.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

using ItemCreateTest = ItemsTest;

TEST_F(ItemCreateTest, TakesTheLowestFreeRecordUntilTheTableIsFull)
{
    // Stops one short of full, so the box below must take the last record.
    for (int k = 0; k < MAX_ITEMS - 1; k++)
        ASSERT_EQ(MakeItem(ITEM_KEY), k);
    EXPECT_EQ(MakeItem(ITEM_BOX), MAX_ITEMS - 1);
    const int bodiesBefore = items[MAX_ITEMS - 1].bodyIndex;
    EXPECT_EQ(MakeItem(ITEM_BOX), -1);
    // The refused creation must not count as a second change of the last record.
    EXPECT_EQ(itemChangeCounter[MAX_ITEMS - 1], 1);
    // The refused item also left no body behind: the index after the last one handed out is still
    // free.
    EXPECT_FALSE(IsRigidBodyInUse(bodiesBefore + 1));
}

TEST_F(ItemCreateTest, ADeletedRecordIsHandedOutAgainCleared)
{
    for (int k = 0; k < 10; k++)
        ASSERT_EQ(MakeItem(ITEM_WALKIE_TALKIE), k);
    // Values that a fresh grenade must not show; each would give away a record reused without
    // clearing.
    items[5].channel = 9;
    items[5].cooldown = 44;
    items[5].cashTop = 3;
    DeleteItem(5);
    const int again = MakeItem(ITEM_GRENADE, {1, 2, 3});
    ASSERT_EQ(again, 5);
    const Item& it = items[5];
    EXPECT_EQ(it.type, ITEM_GRENADE);
    EXPECT_EQ(it.channel, 0);
    EXPECT_EQ(it.cooldown, 0);
    EXPECT_EQ(it.cashTop, 0);
    EXPECT_EQ(it.lifetime, ITEM_LIFETIME_PERMANENT);
    // In these link fields -1 means none, because 0 is a valid index.
    EXPECT_EQ(it.ownerPlayer, -1);
    EXPECT_EQ(it.holderHuman, -1);
    EXPECT_EQ(it.parentItem, -1);
    EXPECT_EQ(it.linkedPhone, -1);
    EXPECT_EQ(it.keyVehicle, -1);
    EXPECT_EQ(it.screenSlot, -1);
    EXPECT_EQ(it.hitPoints, 100);
    EXPECT_EQ(it.position.z, 3.0f);
    EXPECT_EQ(it.previousPosition.y, 2.0f);
}

TEST_F(ItemCreateTest, CountMassInertiaAndBody)
{
    const struct
    {
        int type;
        int count;
    } cases[] = {{ITEM_AK47_MAGAZINE, 30}, {ITEM_GRENADE, 1}, {ITEM_AK47, 0}, {ITEM_BURGER, 8}};
    // A magazine starts with its cartridges and a burger with its bites, while the gun itself
    // holds none.
    for (const auto& c : cases)
        EXPECT_EQ(items[MakeItem(c.type)].count, c.count) << c.type;

    const int box = MakeItem(ITEM_BOX, {4, 5, 6});
    const Item& it = items[box];
    EXPECT_EQ(it.inverseInertia.x, 24.0f);
    // The record keeps both the inertia and its inverse, and the two must agree: 1 / 24 against
    // 24.
    EXPECT_EQ(it.inertia.x, 1.0f / 24.0f);
    EXPECT_EQ(it.inertia.z, 1.0f / 24.0f);
    EXPECT_EQ(it.mass, 20.0f);
    ASSERT_TRUE(IsRigidBodyInUse(it.bodyIndex));
    const RigidBody& b = rigidBodies[it.bodyIndex];
    EXPECT_EQ(b.kind, BODY_ITEM);
    // Item and body point at each other, so either can be found from the other.
    EXPECT_EQ(b.owner, box);
    EXPECT_EQ(b.position.y, 5.0f);
    EXPECT_EQ(b.velocity.x, 0.0f);
    EXPECT_EQ(it.velocity.y, 0.0f);

    // MakeItem's box came out at rest; a velocity given here must reach both the item and its
    // body.
    const Vec3 p = {0, 0, 0}, v = {0.5f, -0.25f, 1};
    const Mat3 r = Identity();
    const int moving = vl_CreateItem(ITEM_KEY, &p, &v, &r);
    EXPECT_EQ(items[moving].velocity.y, -0.25f);
    EXPECT_EQ(rigidBodies[items[moving].bodyIndex].velocity.z, 1.0f);
}

TEST_F(ItemCreateTest, ChangeCounterOnlyWhileHosting)
{
    isHost = 0;
    const int a = MakeItem(ITEM_KEY);
    EXPECT_EQ(itemChangeCounter[a], 0);
    isHost = 1;
    const int b = MakeItem(ITEM_KEY);
    EXPECT_EQ(itemChangeCounter[b], 1);
}

TEST_F(ItemCreateTest, UndefinedTypesAndAFullBodyTableCreateNothing)
{
    // Just below the range, the first undefined type, both sides of the byte limit and a huge
    // value.
    for (int type : {-1, (int)ITEM_TYPE_DEFINED_COUNT, 255, 256, 1 << 30})
        EXPECT_EQ(MakeItem(type), -1) << type;
    EXPECT_EQ(items[0].inUse, 0);

    const Vec3 p = {0, 0, 0};
    const Mat3 r = Identity();
    const float inertia[3] = {1, 1, 1};
    // Uses up the body table while item records are still free, so the creation below can fail
    // only for want of a body.
    while (CreateRigidBody(BODY_ITEM, &p, &r, nullptr, 1.0f, inertia) >= 0) {
    }
    EXPECT_EQ(MakeItem(ITEM_BOX), -1);
    // Without a body the record must not stay half made, and its counter must not move.
    EXPECT_EQ(items[0].inUse, 0);
    EXPECT_EQ(itemChangeCounter[0], 0);
}

TEST_F(ItemCreateTest, ComputerBootScreen)
{
    const int c = MakeItem(ITEM_COMPUTER);
    const Item& it = items[c];
    EXPECT_STREQ(it.screenText[0], "STARTING VO-DEV...");
    EXPECT_EQ(it.currentDrive, 2);
    EXPECT_EQ(it.officeLink, -1);
    EXPECT_EQ(it.channel, 2);
    for (int line = 0; line < ITEM_SCREEN_LINES; line++)
        for (int col = 0; col < ITEM_SCREEN_COLUMNS; col++)
            ASSERT_EQ(it.screenAttributes[line][col], 0x0F);
}

TEST_F(ItemCreateTest, DoorIsPinnedAtItsEdgeAndPayPhoneAnchored)
{
    const int door = MakeItem(ITEM_DOOR, {10, 20, 30});
    const Item& it = items[door];
    // The pins sit 0.4375 back along the door's first axis and half a unit below and above its
    // centre, so the door turns about that edge.
    EXPECT_EQ(it.anchor.x, 10.0f - 0.4375f);
    EXPECT_EQ(it.anchor.y, 19.5f);
    EXPECT_EQ(it.anchor.z, 30.0f);
    EXPECT_EQ(it.anchor2.y, 20.5f);
    int pins = 0;
    for (const Joint& j : joints)
        pins += j.inUse;
    EXPECT_EQ(pins, 2);

    // Turned a quarter about y, the door's edge lies along -r0 = +z... or -z.
    const Vec3 p = {0, 0, 0};
    // The first row is (0, 0, -1), and -0.4375 times it puts the edge at z = +0.4375.
    const Mat3 turned = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    const int d2 = vl_CreateItem(ITEM_DOOR, &p, nullptr, &turned);
    EXPECT_EQ(items[d2].anchor.z, 0.4375f);
    EXPECT_EQ(items[d2].anchor.x, 0.0f);

    const int phone = MakeItem(ITEM_PAY_PHONE, {1, 2, 3});
    // The pay phone is anchored at its own position, while a cell phone's anchor stays zero.
    EXPECT_EQ(items[phone].anchor.y, 2.0f);
    EXPECT_EQ(items[MakeItem(ITEM_CELL_PHONE, {1, 2, 3})].anchor.y, 0.0f);
}
