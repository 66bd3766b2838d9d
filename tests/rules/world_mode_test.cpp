#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/file_trades.h"
#include "rules/intel.h"
#include "rules/missions.h"
#include "items/item.h"
#include "rules/world_mode.h"
#include "mode_fixture.h"
#include "sim/game_tick.h"

namespace {

class WorldModeTest : public ModeTest
{
protected:
    void SetUp() override
    {
        ModeTest::SetUp();
        gameMode = GAME_MODE_WORLD;
        roundState = ROUND_STATE_WAITING;
        roundLength = 100;
    }
};

TEST_F(WorldModeTest, TheDayStartsAt8AndTheFirstTickEndsAt1728010)
{
    worldClock = 12345;
    UpdateWorldMode();
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_EQ(worldClockStep, WORLD_CLOCK_STEP);
    EXPECT_EQ(worldClock, 1728010);
    EXPECT_EQ(newspaperCount, WORLD_NEWSPAPERS);
    // 8:00 is 1,728,000 and 19:00 is 4,104,000 clock units.
    EXPECT_EQ(WORLD_DAY_START, 8 * WORLD_HOUR);
    EXPECT_EQ(WORLD_DAY_END, 19 * WORLD_HOUR);
}

TEST_F(WorldModeTest, AFullDayWritesIntelAt815And1115And1415AndBarsHighCrime)
{
    corporations[0].memberCount = 2;
    corporations[1].memberCount = 0;
    AddPlayer(0, 0);
    players[0].crimePoints = 201;
    players[0].shopPurchases = 3;
    UpdateWorldMode();
    // The day's projects at 1,728,060.
    for (int k = 0; k < 5; k++)
        UpdateWorldMode();
    EXPECT_EQ(worldClock, WORLD_PROJECTS_TIME);
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        EXPECT_EQ(fileTradeProjects[p].inUse, 1);
    int32_t documents[3] = {-1, -1, -1};
    int seen = 0;
    bool barredAt815 = false;
    while (worldClock < WORLD_DAY_END - WORLD_CLOCK_STEP) {
        const int32_t before = intelDocumentCount;
        UpdateWorldMode();
        if (intelDocumentCount != before && seen < 3)
            documents[seen++] = worldClock;
        if (worldClock == 1782000)
            barredAt815 = players[0].shopPurchases == WORLD_BARRED_SHOP_PURCHASES &&
                          players[0].carPurchases == WORLD_BARRED_CAR_PURCHASES &&
                          players[0].phonePurchases == WORLD_BARRED_PHONE_PURCHASES &&
                          players[0].crimePoints == 200;
    }
    EXPECT_EQ(intelDocumentCount, 3);
    EXPECT_EQ(documents[0], 1782000);   // 8:15
    EXPECT_EQ(documents[1], 2430000);   // 11:15
    EXPECT_EQ(documents[2], 3078000);   // 14:15
    EXPECT_TRUE(barredAt815);
    // 43 quarter-hour steps of decay, 8:15 to 18:45.
    EXPECT_EQ(players[0].crimePoints, 201 - 43);
    EXPECT_EQ(players[0].shopPurchases, 0);   // below the bar again
    EXPECT_EQ(corporationPools[1].words[POOL_INTEL_COUNTDOWN], 0);   // no members, no documents
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_EQ(worldClock, WORLD_DAY_END - WORLD_CLOCK_STEP);
}

TEST_F(WorldModeTest, ABotPastItsLeaveTimeDisappearsWithItsCarriedItems)
{
    UpdateWorldMode();
    AddBodiedPlayer(3, CORPORATION_BOTS, Vec3{0.0f, 0.0f, 0.0f});
    players[3].isBot = 1;
    players[3].leaveTime = worldClock + 5;
    humans[3].removeTimer = 99;
    AddPlayer(4, CORPORATION_BOTS);
    players[4].isBot = 1;   // a bot without a body goes at once
    UpdateWorldMode();
    EXPECT_EQ(players[4].inUse, 0);
    EXPECT_EQ(players[3].inUse, 1);   // the clock equals its time: not past it yet
    UpdateWorldMode();
    EXPECT_EQ(players[3].inUse, 0);
    EXPECT_EQ(humans[3].playerIndex, -1);
    EXPECT_EQ(humans[3].removeTimer, 0);
}

}  // namespace

namespace {

// Every five-minute upkeep lowers each body's stamina ceiling by 2, never
// below 7; bodies already at or below 7 keep theirs.
// A mission whose expiry the clock reaches loses the disks of its serial
// (in every corporation) and closes as expired; a record of the same serial
// that expires later stays open until then.
TEST_F(WorldModeTest, AMissionClosesWhenTheClockReachesItsExpiry)
{
    const int32_t serials[2] = {7, 7};
    const int corps[2] = {2, 4};
    const int slots[2] = {3, 0};
    const int32_t expiries[2] = {1728020, 1728040};
    for (int k = 0; k < 2; k++) {
        items[40 + k].inUse = 1;
        items[40 + k].lifetime = 500;
        Mission* m = CorporationMission(corps[k], slots[k]);
        m->inUse = 1;
        m->serial = serials[k];
        m->type = MISSION_ACQUISITION;
        m->targetItem = 40 + k;
        m->value = 1250;
        m->lossFactor = -0.0125f;
        m->expiry = expiries[k];
    }
    UpdateWorldMode();   // 8:00, clock 1,728,010: nothing expires
    EXPECT_EQ(CorporationMission(2, 3)->done, 0);
    EXPECT_EQ(items[40].lifetime, ITEM_LIFETIME_PERMANENT);   // kept while open
    UpdateWorldMode();   // 1,728,020
    const Mission* first = CorporationMission(2, 3);
    EXPECT_EQ(first->done, 1);
    EXPECT_STREQ(first->text, "Acquisition(4): Expired    Rating:  -10");
    EXPECT_EQ(items[40].lifetime, 0);
    EXPECT_EQ(items[41].lifetime, 0);   // the same serial's disk
    EXPECT_EQ(CorporationMission(4, 0)->done, 0);
    while (worldClock < 1728040)
        UpdateWorldMode();
    EXPECT_EQ(CorporationMission(4, 0)->done, 1);
}

TEST_F(WorldModeTest, HungerLowersTheStaminaCeilingEveryFiveMinutes)
{
    const int32_t start[] = {255, 8, 7, 3};
    for (int h = 0; h < 4; h++) {
        humans[h].inUse = 1;
        humans[h].energy = start[h];
    }
    humans[4].inUse = 0;
    humans[4].energy = 200;
    UpdateWorldMode();
    while (worldClock < 1746000)
        UpdateWorldMode();
    const int32_t after[] = {253, 7, 7, 3};
    for (int h = 0; h < 4; h++)
        EXPECT_EQ(humans[h].energy, after[h]) << h;
    EXPECT_EQ(humans[4].energy, 200);
    // Nothing more until the next upkeep at 8:10.
    while (worldClock < 1764000 - WORLD_CLOCK_STEP)
        UpdateWorldMode();
    EXPECT_EQ(humans[0].energy, 253);
    UpdateWorldMode();
    EXPECT_EQ(humans[0].energy, 251);
}

} // namespace
