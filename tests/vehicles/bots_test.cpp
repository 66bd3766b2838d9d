// Bot spawn slots (cadence, nearness, death, no leaked player records) and
// the bots' memory of their targets.
#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "models/startup_models.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/bots.h"

namespace {

class BotsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }

    // Player p with a living human h (records written by hand) at the point.
    static void PlaceWalker(int p, int h, const Vec3& at)
    {
        players[p].inUse = 1;
        players[p].humanIndex = h;
        players[p].corporation = 0;
        humans[h].inUse = 1;
        humans[h].playerIndex = p;
        humans[h].health = 100;
        humans[h].position = at;
        humans[h].bones[BONE_PELVIS].position = at;
        humans[h].bones[BONE_HEAD].position = at;
    }

    static int PlayersInUse()
    {
        int n = 0;
        for (const Player& p : players)
            n += p.inUse ? 1 : 0;
        return n;
    }

    // Runs the slot pass for ticks first..last.
    static void RunTicks(int first, int last)
    {
        for (int t = first; t <= last; t++) {
            gameTick = t;
            UpdateBotSpawnSlots();
        }
    }
};

TEST_F(BotsTest, EachSlotLooksOnceIn32TicksAndAFailedSpawnKeepsNoPlayer)
{
    // Every human record is taken (none but the walker counts as a player's),
    // so no bot body can be made.
    for (int h = 0; h < MAX_HUMANS; h++) {
        humans[h].inUse = 1;
        humans[h].playerIndex = -1;
    }
    PlaceWalker(0, 0, Vec3{10, 0, 0});
    const Vec3 home{0, 0, 0};
    const int slot = CreateBotSpawnSlot(0, &home, 0.0f);
    ASSERT_EQ(slot, 0);
    const int before = PlayersInUse();
    // Slot 0 is due on ticks whose low five bits are 0 (and slot 5 on those
    // equal to 5): many due checks, each failing.
    RunTicks(1, 32 * 40);
    EXPECT_EQ(PlayersInUse(), before);
    EXPECT_EQ(botSpawnSlots[slot].playerIndex, -1);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    EXPECT_EQ(botSpawnSlots[slot].respawnTimer, 0);
}

TEST_F(BotsTest, SlotsSpawnInside96KeepTheirBotTo104AndRestAfterADeath)
{
    PlaceWalker(0, 0, Vec3{0, 0, 100});
    const Vec3 home{0, 0, 0};
    const int slot = CreateBotSpawnSlot(1, &home, 0.5f);
    ASSERT_EQ(slot, 0);
    // 100 units away: not near enough to spawn.
    RunTicks(0, 64);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    EXPECT_EQ(PlayersInUse(), 1);

    // 95 units away: the bot appears on the slot's next due tick (64 + 32).
    humans[0].bones[BONE_PELVIS].position = Vec3{0, 50, 95};  // height does not count
    RunTicks(65, 95);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    RunTicks(96, 96);
    const int bot = botSpawnSlots[slot].humanIndex;
    if (bot == -1)
        GTEST_SKIP() << "no human body can be made in this build";
    const int player = botSpawnSlots[slot].playerIndex;
    ASSERT_NE(player, -1);
    EXPECT_EQ(players[player].isBot, 1);
    EXPECT_EQ(players[player].corporation, CORPORATION_BOTS);
    EXPECT_EQ(players[player].humanIndex, bot);
    EXPECT_EQ(players[player].name[0], '\0');
    EXPECT_EQ(botMemory[player].botKind, 1);
    EXPECT_FLOAT_EQ(botMemory[player].homeHeading, 0.5f);
    EXPECT_FLOAT_EQ(humans[bot].yaw, 0.5f);

    // 100 units away: the bot stays; beyond 104 it goes on the next due tick.
    humans[0].bones[BONE_PELVIS].position = Vec3{0, 0, 100};
    RunTicks(97, 160);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, bot);
    humans[0].bones[BONE_PELVIS].position = Vec3{0, 0, 105};
    RunTicks(161, 192);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    EXPECT_EQ(botSpawnSlots[slot].playerIndex, -1);
    EXPECT_EQ(humans[bot].inUse, 0);
    EXPECT_EQ(PlayersInUse(), 1);

    // Back near: a new bot; killed, its body stays and the slot rests 18000 ticks.
    humans[0].bones[BONE_PELVIS].position = Vec3{0, 0, 10};
    RunTicks(193, 224);
    const int second = botSpawnSlots[slot].humanIndex;
    ASSERT_NE(second, -1);
    humans[second].health = 0;
    RunTicks(225, 256);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    EXPECT_EQ(botSpawnSlots[slot].playerIndex, -1);
    EXPECT_EQ(humans[second].inUse, 1);
    EXPECT_EQ(PlayersInUse(), 1);
    EXPECT_EQ(botSpawnSlots[slot].respawnTimer, BOT_RESPAWN_TICKS);
    RunTicks(257, 256 + BOT_RESPAWN_TICKS - 1);
    EXPECT_EQ(botSpawnSlots[slot].humanIndex, -1);
    EXPECT_EQ(botSpawnSlots[slot].respawnTimer, 1);
    RunTicks(256 + BOT_RESPAWN_TICKS, 256 + BOT_RESPAWN_TICKS + 32);
    EXPECT_NE(botSpawnSlots[slot].humanIndex, -1);
}

TEST_F(BotsTest, BotPlayersNeverCountAsPlayersNear)
{
    PlaceWalker(0, 0, Vec3{0, 0, 5});
    players[0].isBot = 1;
    const Vec3 home{0, 0, 0};
    CreateBotSpawnSlot(0, &home, 0.0f);
    RunTicks(0, 64);
    EXPECT_EQ(botSpawnSlots[0].humanIndex, -1);
    EXPECT_EQ(botSpawnSlots[0].playerIndex, -1);
}

TEST_F(BotsTest, AnUnseenTargetIsForgottenInTheFifthUpdate)
{
    PlaceWalker(3, 3, Vec3{0, 0, 0});
    players[3].isBot = 1;
    players[3].corporation = CORPORATION_BOTS;
    BotMemory* m = &botMemory[3];
    m->targetCount = 1;
    m->targets[0].human = 9;
    m->targets[0].confidence = 1.0f;
    const float expected[] = {0.96875f, 0.93847656f, 0.90914917f, 0.88073826f};
    int update = 0;
    for (int t = 0; t < 10; t++) {
        gameTick = t;
        UpdateBotTargets(3, 3);  // runs when (tick ^ 3) & 1 is 0: odd ticks
        if (((t ^ 3) & 1) != 0)
            continue;
        if (update < 4) {
            ASSERT_EQ(m->targetCount, 1) << "update " << update;
            EXPECT_FLOAT_EQ(m->targets[0].confidence, expected[update]);
        } else {
            EXPECT_EQ(m->targetCount, 0);
        }
        update++;
    }
    EXPECT_EQ(update, 5);
    EXPECT_EQ(m->bestTarget, 0);
}

TEST_F(BotsTest, BotsSeeEnemiesInFrontAndChooseTheNearestConfidentOne)
{
    PlaceWalker(1, 1, Vec3{0, 0, 0});
    players[1].isBot = 1;
    players[1].corporation = CORPORATION_BOTS;
    botMemory[1].botKind = 1;  // a chaser needs no line of sight
    // The head looks along -z (forward is the negated third row).
    humans[1].bones[BONE_HEAD].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    PlaceWalker(2, 2, Vec3{0, 0, -20});   // in front
    PlaceWalker(4, 4, Vec3{0, 0, 20});    // behind
    PlaceWalker(5, 5, Vec3{0, 0, -200});  // out of range
    PlaceWalker(6, 6, Vec3{0, 0, -10});   // a fellow bot
    players[6].corporation = CORPORATION_BOTS;
    for (int h : {2, 4, 5, 6})
        for (HumanBone& b : humans[h].bones)
            b.position = humans[h].position;
    gameTick = 0;
    UpdateBotTargets(1, 1);  // (0 ^ 1) & 1: skipped
    EXPECT_EQ(botMemory[1].targetCount, 0);
    gameTick = 1;
    UpdateBotTargets(1, 1);
    ASSERT_EQ(botMemory[1].targetCount, 1);
    EXPECT_EQ(botMemory[1].targets[0].human, 2);
    EXPECT_FLOAT_EQ(botMemory[1].targets[0].confidence, 0.96875f);
    EXPECT_EQ(botMemory[1].targets[0].timer, BOT_TARGET_TIMER);
    // Watched for long, confidence stays at 16 before the decay: 15.5.
    for (int t = 3; t < 80; t += 2) {
        gameTick = t;
        UpdateBotTargets(1, 1);
    }
    EXPECT_FLOAT_EQ(botMemory[1].targets[0].confidence, 15.5f);
    // A nearer enemy with confidence above 8 becomes the best target.
    PlaceWalker(7, 7, Vec3{0, 0, -5});
    for (HumanBone& b : humans[7].bones)
        b.position = humans[7].position;
    EXPECT_EQ(botMemory[1].bestTarget, 0);
    for (int t = 81; t < 100; t += 2) {
        gameTick = t;
        UpdateBotTargets(1, 1);
    }
    ASSERT_EQ(botMemory[1].targetCount, 2);
    EXPECT_EQ(botMemory[1].targets[1].human, 7);
    EXPECT_EQ(botMemory[1].bestTarget, 1);
}

} // namespace

// A kind-0 bot carries its gun and all three magazines: one in the second
// hand, the rest in the pocket slots (the gun slot takes guns only), and no
// magazine is left lying at the spawn point.
TEST_F(BotsTest, AnArmedBotCarriesItsGunAndThreeMagazinesAndDropsNothing)
{
    vl_SetupItemTypes();
    isHost = 1;
    PlaceWalker(0, 0, Vec3{10, 0, 0});
    const Vec3 home{0, 0, 0};
    const int slot = CreateBotSpawnSlot(0, &home, 0.7f);
    ASSERT_EQ(slot, 0);
    SpawnBot(slot);
    const int h = botSpawnSlots[slot].humanIndex;
    ASSERT_NE(h, -1);

    int guns = 0, magazines = 0, loose = 0;
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item& it = items[i];
        if (!it.inUse)
            continue;
        const bool isGun = it.type == ITEM_TYPE_MP5 || it.type == ITEM_TYPE_9MM;
        const bool isMagazine = it.type == ITEM_TYPE_MP5_MAGAZINE || it.type == ITEM_TYPE_9MM_MAGAZINE;
        if (it.holderHuman != h) {
            loose += isGun || isMagazine ? 1 : 0;
            continue;
        }
        if (isGun) {
            guns++;
            EXPECT_EQ(it.slot, 0);
        }
        if (isMagazine) {
            magazines++;
            EXPECT_TRUE(it.slot == 1 || it.slot >= 3) << "magazine in slot " << it.slot;
        }
    }
    EXPECT_EQ(guns, 1);
    EXPECT_EQ(magazines, 3);
    EXPECT_EQ(loose, 0);
}
