/*
 * Checks the itemTypes table after the fixture has run vl_SetupItemTypes in an empty folder, so
 * the expected numbers are the ones the code supplies without model files. Each test reads the
 * global table directly and compares one group of columns: inertia, shop and inventory values,
 * container and slot flags, hold rotations, collision shapes. The last test runs the setup again
 * on the filled table and expects the same door.
 */
#include <cmath>
#include <cstring>

#include "items_fixture.h"

using ItemTypesTest = ItemsTest;

TEST_F(ItemTypesTest, InverseInertiaPerUnitMassFollowsTheBoxAndTheBall)
{
    struct Case
    {
        int type;
        Vec3 inertia;
    };
    // For a box with half sizes hx, hy, hz the x value is 3 / (hy² + hz²), and y and z follow by
    // swapping axes. The 24 of ITEM_BOX fits half sizes of 0.25, as 3 / (0.0625 + 0.0625) = 24.
    // The table fits 1, 0.5, 0.5: x is 3 / 0.5 = 6, y and z are 3 / 1.25 = 2.4.
    const Case cases[] = {
        {ITEM_BOX, {24.0f, 24.0f, 24.0f}},
        {ITEM_DOOR, {2.363077f, 15.36f, 2.058981f}},
        {ITEM_TABLE, {6.0f, 2.4f, 2.4f}},
        {ITEM_SOCCER_BALL, {183.6547f, 183.6547f, 183.6547f}},
        // Without their model file the two file guns keep the box value
        // instead of dividing by a zero inertia.
        {ITEM_AUTO_5, {3.0f / (0.046875f * 0.046875f + 0.44f * 0.44f), 3.0f / (0.03125f * 0.03125f + 0.44f * 0.44f),
                       3.0f / (0.03125f * 0.03125f + 0.046875f * 0.046875f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(itemTypes[c.type].name);
        // The tolerance is relative, one part in ten thousand, because the values run from about 2
        // for the door to about 945 for the z of the Auto 5.
        EXPECT_NEAR(itemTypes[c.type].inertia.x, c.inertia.x, 1e-4f * c.inertia.x);
        EXPECT_NEAR(itemTypes[c.type].inertia.y, c.inertia.y, 1e-4f * c.inertia.y);
        EXPECT_NEAR(itemTypes[c.type].inertia.z, c.inertia.z, 1e-4f * c.inertia.z);
    }
    // A division by a zero inertia would give infinity here, which isfinite rejects. No exact
    // value is asked of this gun.
    EXPECT_TRUE(std::isfinite(itemTypes[ITEM_UZI].inertia.x));
}

// Every type's name, shop price, mass and capacity, as the shops, the
// inventories and item creation read them.
TEST_F(ItemTypesTest, EachTypeHasItsNamePriceMassAndCapacity)
{
    struct Row
    {
        int type;
        const char* name;
        int32_t price;
        float mass;
        int32_t capacity;
    };
    // Types 17 and 18 share the name Cash, so a type has to be told by its number and not by its
    // name.
    const Row rows[] = {
        {0, "Auto 5", 500, 3.5f, 300},
        {1, "AK-47", 500, 5.0f, 0},
        {2, "AK-47 Magazine", 50, 0.75f, 30},
        {3, "M-16", 750, 3.25f, 0},
        {4, "M-16 Magazine", 75, 0.75f, 30},
        {5, "Magnum", 10000, 1.25f, 0},
        {6, ".45 Bullets", 1000, 0.5f, 6},
        {7, "MP5", 300, 2.5f, 0},
        {8, "MP5 Magazine", 30, 0.625f, 30},
        {9, "Uzi", 1000, 2.5f, 0},
        {10, "Uzi Magazine", 100, 0.625f, 30},
        {11, "9mm", 50, 1.0f, 0},
        {12, "9mm Magazine", 5, 0.5f, 12},
        {13, "Grenade", 1000, 0.75f, 1},
        {14, "Bandage", 10, 1.0f, 2},
        {15, "Briefcase", 50, 4.0f, 0},
        {16, "Open Briefcase", 0, 4.0f, 0},
        {17, "Cash", 0, 0.1f, 0},
        {18, "Cash", 0, 0.1f, 0},
        {19, "Black Disk", 20, 1.0f, 0},
        {20, "Green Disk", 0, 1.0f, 0},
        {21, "Blue Disk", 0, 1.0f, 0},
        {22, "White Disk", 0, 1.0f, 0},
        {23, "Gold Disk", 0, 1.0f, 0},
        {24, "Red Disk", 0, 1.0f, 0},
        {25, "Cell Phone", 0, 1.0f, 0},
        {26, "Walkie-talkie", 100, 0.75f, 0},
        {27, "Key", 0, 1.0f, 0},
        {28, "Door", 0, 20.0f, 0},
        {29, "Newspaper", 0, 0.5f, 0},
        {30, "Burger", 0, 1.0f, 8},
        {31, "Desk", 0, 16.0f, 0},
        {32, "Lamp", 0, 16.0f, 0},
        {33, "Pay Phone", 0, 1.0f, 0},
        {34, "Memo", 0, 0.5f, 0},
        {35, "Soccer Ball", 100, 0.45f, 1},
        {36, "Rope", 100, 2.0f, 0},
        {37, "Box", 0, 20.0f, 0},
        {38, "Big Box", 0, 20.0f, 0},
        {39, "computer", 0, 40.0f, 0},
        {40, "arcade", 0, 40.0f, 0},
        {41, "Table", 0, 320.0f, 0},
        {42, "tabletest2", 0, 40.0f, 0},
        {43, "cubewall", 0, 80.0f, 0},
        {44, "Bottle", 0, 4.0f, 0},
        {45, "Watermelon", 10, 4.0f, 0},
    };
    // Ties the row count to the number of defined types, so a type added without a row here stops
    // the test before the comparisons.
    ASSERT_EQ((int)(sizeof rows / sizeof rows[0]), ITEM_TYPE_DEFINED_COUNT);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_STREQ(itemTypes[r.type].name, r.name);
        EXPECT_EQ(itemTypes[r.type].price, r.price);
        // Compared exactly, although 0.1 and 0.45 have no exact binary form: the f suffix rounds
        // the literal to a float, and the table must hold that same float.
        EXPECT_EQ(itemTypes[r.type].mass, r.mass);
        EXPECT_EQ(itemTypes[r.type].capacity, r.capacity);
    }
}

TEST_F(ItemTypesTest, TypesPastTheLastDefinedStayEmpty)
{
    for (int t = ITEM_TYPE_DEFINED_COUNT; t < MAX_ITEM_TYPES; t++) {
        const ItemType& type = itemTypes[t];
        EXPECT_EQ(type.name[0], 0);
        EXPECT_EQ(type.mass, 0.0f);
        EXPECT_EQ(type.isGun, 0);
        // The first index is the item and the second the container. ASSERT leaves the test at the
        // first nonzero entry, which keeps a broken table from printing a failure for each pair of
        // types.
        for (int c = 0; c < MAX_ITEM_TYPES; c++)
            ASSERT_EQ(type.fitsInto[c], 0) << t;
    }
}

TEST_F(ItemTypesTest, NamesGunsAndContainerRules)
{
    EXPECT_STREQ(itemTypes[ITEM_CASH].name, "Cash");
    EXPECT_STREQ(itemTypes[ITEM_CASH_STACK].name, "Cash");
    EXPECT_STREQ(itemTypes[ITEM_COMPUTER].name, "computer");
    int guns = 0;
    // Adding the flags counts the guns only while isGun is 0 or 1, so another nonzero value would
    // also upset the total.
    for (int t = 0; t < ITEM_TYPE_DEFINED_COUNT; t++)
        guns += itemTypes[t].isGun;
    EXPECT_EQ(guns, 7);
    EXPECT_EQ(itemTypes[ITEM_MAGNUM].isPistol, 1);
    EXPECT_EQ(itemTypes[ITEM_9MM].handsUsed, 1);
    EXPECT_EQ(itemTypes[ITEM_OPEN_BRIEFCASE].handsUsed, 1);
    EXPECT_FLOAT_EQ(itemTypes[ITEM_M16].muzzleSpeed, 44.0f / 3.0f);
    EXPECT_EQ(itemTypes[ITEM_AK47].fireInterval, 8);

    // The Auto 5 goes nowhere; disks go into the open briefcase and the
    // computer; cash only into the open briefcase; nothing into a closed one.
    for (int c = 0; c < MAX_ITEM_TYPES; c++)
        EXPECT_EQ(itemTypes[ITEM_AUTO_5].fitsInto[c], 0);
    // The Auto 5 has all six slot flags clear, unlike the MP5 below, whose first flag is set.
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(itemTypes[ITEM_AUTO_5].slotAllowed[k], 0);
    // Walks the disk types by number, so it relies on their constants being consecutive from black
    // to red.
    for (int t = ITEM_BLACK_DISK; t <= ITEM_RED_DISK; t++) {
        EXPECT_EQ(itemTypes[t].fitsInto[ITEM_OPEN_BRIEFCASE], 1);
        EXPECT_EQ(itemTypes[t].fitsInto[ITEM_COMPUTER], 1);
    }
    EXPECT_EQ(itemTypes[ITEM_CASH].fitsInto[ITEM_OPEN_BRIEFCASE], 1);
    EXPECT_EQ(itemTypes[ITEM_CASH].fitsInto[ITEM_COMPUTER], 0);
    // Here the container is fixed and the item varies, so this reads one column of the table
    // across all types, the empty ones included.
    for (int t = 0; t < MAX_ITEM_TYPES; t++)
        EXPECT_EQ(itemTypes[t].fitsInto[ITEM_BRIEFCASE], 0);
    EXPECT_EQ(itemTypes[ITEM_AK47_MAGAZINE].fitsInto[ITEM_AK47], 1);
    // Slot flags: guns only the gun slot, magazines slots 3..6, never 7.
    const int32_t gun[6] = {1, 0, 0, 0, 0, 0};
    // Entry k stands for slot k + 2: the ones at entries 1 to 4 are slots 3 to 6, and the zero at
    // entry 5 is slot 7.
    const int32_t worn[6] = {0, 1, 1, 1, 1, 0};
    // The byte comparison needs slotAllowed to hold 32-bit integers in this same order; it covers
    // all six entries at once.
    EXPECT_EQ(std::memcmp(itemTypes[ITEM_MP5].slotAllowed, gun, sizeof gun), 0);
    EXPECT_EQ(std::memcmp(itemTypes[ITEM_MP5_MAGAZINE].slotAllowed, worn, sizeof worn), 0);
}

TEST_F(ItemTypesTest, HoldRotationIsAQuarterTurnAboutX)
{
    const ItemHoldRotation& r = itemTypes[ITEM_AK47].holdRotations[1];
    EXPECT_NEAR(r.axis.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.axis.y, 0.0f, 1e-6f);
    EXPECT_NEAR(r.axis.z, 0.0f, 1e-6f);
    // 1.5707964 is pi / 2 as a float, a quarter turn in radians. The AK-47 has it in entry 1 and
    // the grenade in entry 0, so the two entries can't be swapped.
    EXPECT_NEAR(r.angle, 1.5707964f, 1e-6f);
    EXPECT_EQ(itemTypes[ITEM_MAGNUM].holdRotations[0].angle, 0.0f);
    EXPECT_NEAR(itemTypes[ITEM_GRENADE].holdRotations[0].angle, 1.5707964f, 1e-6f);
    EXPECT_EQ(itemTypes[ITEM_GRENADE].holdRotations[1].angle, 0.0f);
    EXPECT_FLOAT_EQ(itemTypes[ITEM_MAGNUM].muzzle.z, -0.5112572f);
}

TEST_F(ItemTypesTest, BoxCollisionMeshAndHull)
{
    const ItemType& big = itemTypes[ITEM_BIG_BOX];
    // Must stop the test on a mismatch, since the loop below reads eight vertices without looking
    // at the count again.
    ASSERT_EQ(big.collisionMesh.vertexCount, 8);
    // The bounds start inside out, so the first vertex replaces both of them and the loop needs no
    // special case.
    Vec3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; i++) {
        const Vec3& v = big.collisionMesh.vertices[i];
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    // Exact comparison works because 1, 0.5 and 0.125 are powers of two. The bounds describe a box
    // of 2 by 0.25 by 1 centred on the origin.
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(lo.y, -0.125f);
    EXPECT_EQ(lo.z, -0.5f);
    EXPECT_EQ(hi.x, 1.0f);
    EXPECT_EQ(hi.y, 0.125f);
    EXPECT_EQ(hi.z, 0.5f);
    EXPECT_EQ(big.hasHull, 1);
    EXPECT_EQ(big.hull.vertexCount, 8);
    EXPECT_EQ(big.hull.faceCount, 6);
    // The counts agree with Euler's rule for a closed convex solid: 8 vertices - 12 edges + 6
    // faces = 2.
    EXPECT_EQ(big.hull.edgeCount, 12);

    // The six faces point -y, +z, -x, -z, +x, +y in that order.
    const Vec3 normals[6] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
    const ItemMeshPart& part = big.collisionMesh.parts[0];
    ASSERT_EQ(part.faceCount, 6);
    for (int f = 0; f < 6; f++) {
        EXPECT_NEAR(part.faces[f].normal.x, normals[f].x, 1e-6f) << f;
        EXPECT_NEAR(part.faces[f].normal.y, normals[f].y, 1e-6f) << f;
        EXPECT_NEAR(part.faces[f].normal.z, normals[f].z, 1e-6f) << f;
    }
    EXPECT_EQ(part.edgeCount, 12);

    // Colliding and having a hull are separate properties: this type collides with no hull.
    EXPECT_EQ(itemTypes[ITEM_TABLETEST2].collides, 1);
    EXPECT_EQ(itemTypes[ITEM_TABLETEST2].hasHull, 0);
    // The computer gets a box even without its model file; the bottle a prism.
    EXPECT_EQ(itemTypes[ITEM_COMPUTER].collisionMesh.vertexCount, 8);
    EXPECT_EQ(itemTypes[ITEM_BOTTLE].hasHull, 1);
    // A prism has two equal ends, so 24 vertices means 12 around each end.
    EXPECT_EQ(itemTypes[ITEM_BOTTLE].collisionMesh.vertexCount, 24);
    EXPECT_EQ(itemTypes[ITEM_AK47].collides, 0);
}

TEST_F(ItemTypesTest, SettingUpTwiceLeavesTheSameTable)
{
    // Taken by value, since a reference would follow the table through the second setup and
    // compare it with itself.
    const Vec3 before = itemTypes[ITEM_DOOR].inertia;
    vl_SetupItemTypes();
    EXPECT_EQ(itemTypes[ITEM_DOOR].inertia.y, before.y);
    // Still 8 and not 16: the second setup must replace the mesh, not append to it.
    EXPECT_EQ(itemTypes[ITEM_DOOR].collisionMesh.vertexCount, 8);
    EXPECT_EQ(itemTypes[ITEM_DOOR].hull.faceCount, 6);
}
