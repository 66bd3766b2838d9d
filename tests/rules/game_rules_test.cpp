/*
 * Exercises the game rules through shared global state: the tests write players, corporations,
 * intersections, bot slots and the round state directly, call an update or trading function, then
 * read the same globals back. UpdateGameRules is the per-tick driver and acts according to
 * gameMode and roundState, while UpdatePlayers, BuyShares and PlayerNetWorth are called on their
 * own. The expected money amounts work out to a price of 100 a share, which these tests rely on
 * but don't set.
 */
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/player_step.h"
#include "rules_fixture.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/bots.h"
#include "world/street_graph.h"

TEST_F(RulesTest, TheDriverCountsMembersAndOpensTheSideChoiceWhileWaiting)
{
    gameMode = GAME_MODE_RACE;
    roundState = ROUND_STATE_WAITING;
    roundTimer = TEAM_MODE_WAIT_TICKS;   // the race itself waits
    players[0].inUse = 1;
    players[0].corporation = 2;
    players[0].humanIndex = -1;
    players[0].commandDelay = 1;
    players[1].inUse = 1;
    players[1].corporation = CORPORATION_NONE;  // never an index
    players[1].humanIndex = -1;
    // A stale 9 shows that the count is rebuilt on each update rather than added to: it becomes 0
    // below, then 1 in Round mode.
    corporations[2].memberCount = 9;
    UpdateGameRules();
    EXPECT_EQ(players[0].menu, PLAYER_MENU_TEAM_CHOICE);
    EXPECT_EQ(corporations[2].memberCount, 0);  // without a body only Round counts him
    EXPECT_EQ(players[0].commandDelay, 0);
    UpdateGameRules();
    EXPECT_EQ(players[0].commandDelay, 0);  // never below 0

    // The same player now counts as a member although nothing else about him was changed, and the
    // running round clears his menu.
    gameMode = GAME_MODE_ROUND;
    roundState = ROUND_STATE_RUNNING;
    UpdateGameRules();
    EXPECT_EQ(corporations[2].memberCount, 1);
    EXPECT_EQ(players[0].menu, 0);
}

TEST_F(RulesTest, BuyingSharesStopsAtTenThousandAndNeedsMoreCashThanTheCost)
{
    // In the first row only 5 shares fit under the limit of 10000, so 5 * 100 = 500 is charged,
    // not the price of all 10 requested.
    struct Case { int held; int n; int money; int shares; int moneyAfter; } cases[] = {
        {9995, 10, 100000, 10000, 100000 - 500},
        {10000, 10, 100000, 10000, 100000},
        {0, 10, 1000, 0, 1000},   // cost equals cash: nothing bought
        {0, 10, 1001, 10, 1},
    };
    for (const Case& c : cases) {
        players[0].corporation = 1;
        players[0].shares = c.held;
        players[0].money = c.money;
        BuyShares(0, c.n);
        EXPECT_EQ(players[0].shares, c.shares) << c.held << " " << c.money;
        EXPECT_EQ(players[0].money, c.moneyAfter) << c.held << " " << c.money;
    }
    players[0].corporation = CORPORATION_NONE;
    players[0].shares = 0;
    BuyShares(0, 10);
    EXPECT_EQ(players[0].shares, 0);
}

// Ten shares at 100 give 1000, scaled by the factor to 980 or 950 and added to the cash. Without a
// corporation the shares still held add nothing.
TEST_F(RulesTest, NetWorthValuesSharesAtTheFactoredPrice)
{
    players[0].corporation = 0;
    players[0].money = 1000;
    players[0].shares = 10;
    EXPECT_EQ(PlayerNetWorth(0, 0.98), 1000 + 980);
    EXPECT_EQ(PlayerNetWorth(0, 0.95), 1000 + 950);
    players[0].corporation = CORPORATION_NONE;
    EXPECT_EQ(PlayerNetWorth(0, 0.95), 1000);
}

TEST_F(RulesTest, ThePlayerStepCountsTheRespawnDelayDown)
{
    players[0].inUse = 1;
    players[0].humanIndex = -1;
    players[0].respawnDelay = 2;
    players[0].controlFlags = 5;
    UpdatePlayers();
    EXPECT_EQ(players[0].respawnDelay, 1);
    EXPECT_EQ(players[0].previousControlFlags, 5);
    UpdatePlayers();
    // The third step starts from 0 and must leave the delay there instead of going negative.
    UpdatePlayers();
    EXPECT_EQ(players[0].respawnDelay, 0);
}

TEST_F(RulesTest, TheDriverStepsTrafficAndBotSlotsOnlyWhileARoundRuns)
{
    gameMode = GAME_MODE_PRACTICE;
    intersectionCount = 1;
    for (int k = 0; k < INTERSECTION_SIDES; k++)
        intersections[0].streets[k] = -1;
    intersections[0].phaseTimer = 0;
    botSpawnSlots[0].inUse = 1;
    botSpawnSlots[0].playerIndex = -1;
    botSpawnSlots[0].humanIndex = -1;
    botSpawnSlots[0].respawnTimer = 5;
    gameTick = 1;  // off the slot's period: only its rest timer moves

    // The two timers run in opposite directions: one running tick takes phaseTimer from 0 to 1 and
    // respawnTimer from 5 to 4, while the other states leave both untouched.
    struct Case { int state; int phaseTimer; int respawnTimer; } cases[] = {
        {ROUND_STATE_WAITING, 0, 5},
        {ROUND_STATE_OVER, 0, 5},
        {ROUND_STATE_RUNNING, 1, 4},
    };
    for (const Case& c : cases) {
        roundState = c.state;
        // Both timers are reset for each row, so every expectation measures exactly one update
        // whatever the order of the rows.
        intersections[0].phaseTimer = 0;
        botSpawnSlots[0].respawnTimer = 5;
        UpdateGameRules();
        EXPECT_EQ(intersections[0].phaseTimer, c.phaseTimer) << c.state;
        EXPECT_EQ(botSpawnSlots[0].respawnTimer, c.respawnTimer) << c.state;
    }
}
