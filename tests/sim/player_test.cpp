/*
 * Checks how records are claimed in the fixed tables of players, rigid bodies and bot spawn slots,
 * and which values they start with. A claim takes the lowest record whose inUse word is 0 and
 * returns its index, or -1 when the table is full. A record is freed by clearing that word alone,
 * so whatever the old use left behind must be gone after the next claim. A new player also depends
 * on the random generator, the game mode and the round state, so tests that care about these set
 * them before the call.
 */
#include <cstring>

#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim_fixture.h"

namespace {

class PlayerTest : public SimTest
{
};

// The reciprocals of these are 1 as well, so bodies made with them have no special axis.
const float UNIT_INERTIA[3] = {1, 1, 1};

int MakeBody()
{
    Vec3 p{0, 0, 0};
    Mat3 r = IdentityMat3();
    return CreateRigidBody(BODY_ITEM, &p, &r, nullptr, 1.0f, UNIT_INERTIA);
}

// The first-free claim of every fixed table: fill, free some, claim again.
struct ClaimCase
{
    const char* table;
    int capacity;
    // Plain function pointers let one loop drive tables of different record types. A creator that
    // needs arguments is wrapped in a function without any, and lambdas without captures convert
    // to the pointer type.
    int (*create)();
    // Gives the address of the word, not its value, so that the test can free a record by writing
    // 0 through it.
    int32_t* (*inUseWord)(int index);
};

int MakeBotSlot()
{
    Vec3 home{1, 2, 3};
    return CreateBotSpawnSlot(0, &home, 0.5f);
}

const ClaimCase CLAIM_CASES[] = {
    {"Player", MAX_PLAYERS, CreatePlayer, [](int i) { return &players[i].inUse; }},
    {"RigidBody", MAX_RIGID_BODIES, MakeBody, [](int i) { return &rigidBodies[i].inUse; }},
    {"BotSpawnSlot", MAX_BOT_SPAWN_SLOTS, MakeBotSlot, [](int i) { return &botSpawnSlots[i].inUse; }},
};

TEST_F(PlayerTest, ClaimsTakeTheFirstFreeRecordAndReuseFreedOnes)
{
    for (const ClaimCase& c : CLAIM_CASES) {
        SCOPED_TRACE(c.table);
        // Run again for each table so that it starts from the fixture's state, because the loop
        // expects the first claim to return 0.
        SetUp();
        for (int i = 0; i < c.capacity; i++)
            ASSERT_EQ(c.create(), i);
        EXPECT_EQ(c.create(), -1) << "a full table gives -1";

        *c.inUseWord(5) = 0;
        *c.inUseWord(2) = 0;
        // Record 5 was freed before record 2, yet 2 comes back first: the lowest free index
        // decides, not the order of freeing.
        EXPECT_EQ(c.create(), 2);
        EXPECT_EQ(c.create(), 5);
        EXPECT_EQ(c.create(), -1);
    }
}

TEST_F(PlayerTest, CreatePlayerSetsTheStartingFieldsAndDrawsSevenNumbers)
{
    // From the start state 1 the generator gives 41 (discarded), 18467,
    // 6334, 26500, 19169, 15724, 11478.
    vl_srand(1);
    int p = CreatePlayer();
    ASSERT_EQ(p, 0);
    const Player& pl = players[p];
    EXPECT_EQ(pl.inUse, 1);
    EXPECT_EQ(pl.money, 50000);
    EXPECT_EQ(pl.corporation, 17);
    // Index 0 is a valid record in these tables, so a link to nothing has to be -1, and clearing
    // the record to zeros would not be enough.
    EXPECT_EQ(pl.accountIndex, -1);
    EXPECT_EQ(pl.humanIndex, -1);
    EXPECT_EQ(pl.botMark, -1);
    // No shop yet: building 0 is a real building, so none is -1.
    EXPECT_EQ(pl.shopBuilding, -1);
    EXPECT_EQ(pl.menu, 0);
    EXPECT_FLOAT_EQ(pl.scale, 1.0f);
    ExpectVec3Near(pl.lookPoints[0].offset, 0.046875f, 0.046875f, -0.15f, 0);
    ExpectVec3Near(pl.lookPoints[1].offset, -0.046875f, 0.046875f, -0.15f, 0);
    ExpectVec3Near(pl.lookPoints[0].scale, 1, 1, 1, 0);
    ExpectVec3Near(pl.lookPoints[1].scale, 1, 1, 1, 0);

    const int expected[PLAYER_APPEARANCE_COUNT] = {0, 2, 5, 1, 6, 0, 0, 0, 2, 0};
    for (int i = 0; i < PLAYER_APPEARANCE_COUNT; i++)
        EXPECT_EQ(pl.appearance[i], expected[i]) << "appearance " << i;

    // Exactly seven draws: the next number is the eighth of the sequence.
    vl_srand(1);
    for (int i = 0; i < 7; i++)
        vl_rand();
    const int eighth = vl_rand();
    vl_srand(1);
    // This claims a second record, which does not matter here, since only the number of draws it
    // takes from the generator is compared.
    CreatePlayer();
    EXPECT_EQ(vl_rand(), eighth);
}

TEST_F(PlayerTest, AppearanceOneKeepsItsDrawOnlyWhenTheLowBitsAreSet)
{
    // Find a seed whose third draw after the discard has both low bits set.
    for (uint32_t seed = 0; seed < 1000; seed++) {
        // The four calls replay what CreatePlayer draws: one discarded, one not needed here, then
        // r2 and r3. Under seed 1 these are 6334 and 26500. The remainder of 6334 by 6 is 4, but
        // 26500 has neither low bit set, and the test above expects 2 instead of 4.
        vl_srand(seed);
        vl_rand();
        vl_rand();
        int r2 = vl_rand();
        int r3 = vl_rand();
        if ((r3 & 3) != 3)
            continue;
        ResetSimTables();
        // Seeding again puts the generator back to where r2 and r3 were read from, so CreatePlayer
        // sees the same numbers.
        vl_srand(seed);
        int p = CreatePlayer();
        EXPECT_EQ(players[p].appearance[1], r2 % 6);
        return;
    }
    FAIL() << "no seed found";
}

TEST_F(PlayerTest, AFullPlayerTableDrawsNothing)
{
    for (int i = 0; i < MAX_PLAYERS; i++)
        players[i].inUse = 1;
    // A refused claim must leave the generator untouched, or a full table would shift each later
    // random result.
    const uint32_t before = vl_GetRandState();
    EXPECT_EQ(CreatePlayer(), -1);
    EXPECT_EQ(vl_GetRandState(), before);
}

TEST_F(PlayerTest, ReusedPlayerRecordIsClearedExceptForItsStartingValues)
{
    int p = CreatePlayer();
    // One value is left in each of several kinds of field, a number, a flag, text and a nested
    // array, to show that the whole record is cleared and not just the fields that get starting
    // values.
    players[p].score = 99;
    players[p].isBot = 1;
    players[p].name[0] = 'x';
    players[p].savedInventory[3][0] = 7;
    players[p].inUse = 0;
    ASSERT_EQ(CreatePlayer(), p);
    EXPECT_EQ(players[p].score, 0);
    EXPECT_EQ(players[p].isBot, 0);
    EXPECT_EQ(players[p].name[0], 0);
    EXPECT_EQ(players[p].savedInventory[3][0], 0);
}

TEST_F(PlayerTest, TeamChoiceMenuOnlyWhileARoundWaits)
{
    struct Case
    {
        int32_t mode;
        int32_t state;
        int32_t menu;
    };
    const Case cases[] = {
        {GAME_MODE_ROUND, ROUND_STATE_WAITING, 2},
        {GAME_MODE_ROUND, ROUND_STATE_RUNNING, 0},
        {GAME_MODE_ROUND, 0, 0},
        {4, ROUND_STATE_WAITING, 0},
        {0, ROUND_STATE_WAITING, 0},
    };
    for (const Case& c : cases) {
        ResetSimTables();
        // CreatePlayer reads both globals while it fills the record, so they are set after the
        // reset and before the call. Menu 2 needs both conditions: mode 4 or mode 0 with a waiting
        // round still gives 0.
        gameMode = c.mode;
        roundState = c.state;
        int p = CreatePlayer();
        EXPECT_EQ(players[p].menu, c.menu) << "mode " << c.mode << " state " << c.state;
    }
}

TEST_F(PlayerTest, BodyInertiaReciprocalsAndSmallestValue)
{
    struct Case
    {
        float inertia[3];
        float inverse[3];
        float minimum;
    };
    // An inertia of zero or less gets the reciprocal 0, not infinity or a negative number, so a
    // torque about that axis has no effect. The minimum is taken from the raw values, which is why
    // -1 and 0 can come out of it. The smallest value stands at a different place from case to
    // case.
    const Case cases[] = {
        {{0.5f, 0.0f, 2.0f}, {2.0f, 0.0f, 0.5f}, 0.0f},
        {{2.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, 1.0f},
        {{3.0f, 3.0f, 3.0f}, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, 3.0f},
        {{-1.0f, 4.0f, 8.0f}, {0.0f, 0.25f, 0.125f}, -1.0f},
        {{5.0f, 4.0f, 2.0f}, {0.2f, 0.25f, 0.5f}, 2.0f},
    };
    Vec3 p{1, 2, 3};
    Mat3 r = IdentityMat3();
    for (const Case& c : cases) {
        ResetRigidBodies();
        int b = CreateRigidBody(BODY_HUMAN_BONE, &p, &r, nullptr, 2.0f, c.inertia);
        ASSERT_EQ(b, 0);
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(rigidBodies[b].inertia[k], c.inertia[k]);
            EXPECT_FLOAT_EQ(rigidBodies[b].inverseInertia[k], c.inverse[k]) << "axis " << k;
        }
        EXPECT_FLOAT_EQ(rigidBodies[b].minInertia, c.minimum);
    }
}

TEST_F(PlayerTest, CreateRigidBodyStoresItsValuesAndClearsTheOldUse)
{
    Vec3 p{1, 2, 3};
    Vec3 v{4, 5, 6};
    Mat3 r = IdentityMat3();
    int b = CreateRigidBody(BODY_VEHICLE, &p, &r, &v, 160.0f, UNIT_INERTIA);
    // These fields are dirtied before the record is freed. The second claim passes no velocity, so
    // the old (4, 5, 6) must turn into zero as well.
    rigidBodies[b].angularMomentum = Vec3{1, 1, 1};
    rigidBodies[b].resting = 1;
    rigidBodies[b].owner = 9;
    rigidBodies[b].inUse = 0;

    int again = CreateRigidBody(BODY_ITEM, &p, &r, nullptr, 2.5f, UNIT_INERTIA);
    ASSERT_EQ(again, b);
    const RigidBody& body = rigidBodies[b];
    EXPECT_EQ(body.kind, BODY_ITEM);
    EXPECT_FLOAT_EQ(body.mass, 2.5f);
    ExpectVec3Near(body.position, 1, 2, 3, 0);
    ExpectVec3Near(body.velocity, 0, 0, 0, 0);
    ExpectVec3Near(body.angularMomentum, 0, 0, 0, 0);
    EXPECT_EQ(body.resting, 0);
    // Unlike the links of a player, the owner of a fresh body starts at 0, not at -1.
    EXPECT_EQ(body.owner, 0);
    EXPECT_FLOAT_EQ(body.coefficients[0], 0.5f);
    EXPECT_FLOAT_EQ(body.coefficients[1], 0.25f);
    EXPECT_FLOAT_EQ(body.coefficients[2], 0.5f);
}

TEST_F(PlayerTest, BotSpawnSlotStartsWithoutPlayerOrHuman)
{
    Vec3 home{7, 8, 9};
    int s = CreateBotSpawnSlot(1, &home, 1.25f);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(botSpawnSlots[s].kind, 1);
    // The slot only stores where and how to spawn. Neither a player nor a human belongs to it yet,
    // and 0 would name a real record.
    EXPECT_EQ(botSpawnSlots[s].playerIndex, -1);
    EXPECT_EQ(botSpawnSlots[s].humanIndex, -1);
    EXPECT_FLOAT_EQ(botSpawnSlots[s].heading, 1.25f);
    ExpectVec3Near(botSpawnSlots[s].home, 7, 8, 9, 0);
}

} // namespace
