/*
 * Drives the Eliminator and Versus modes through whole round steps and checks the global state
 * they leave: round state and timer, teams, events, vehicles, items and corporation results. A
 * typical test fills players and corporations, sets roundState and roundTimer, calls the mode's
 * update once or many times and reads the globals back. Order matters: item or vehicle types must
 * be set up before an update that creates such things, and the random seed must be set just before
 * the draw it is meant to steer. Loops over cases clear what the previous case left.
 */
#include <algorithm>
#include <set>

#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/mode_settings.h"
#include "rules/versus_mode.h"
#include "mode_fixture.h"
#include "sim/game_tick.h"
#include "humans/human.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/street_graph.h"

namespace {

TEST_F(ModeTest, EliminatorTeamSizesFollowTheDrawnLimit)
{
    // A team takes three different players, so ten players fill at most three teams even with a
    // limit of 3. With forty players the count stops at 8, although thirteen teams would fit.
    struct Case { int players; int limit; int teams; } cases[] = {
        {3, 3, 1}, {3, 5, 1}, {10, 3, 3}, {10, 4, 3}, {10, 5, 2}, {5, 5, 1}, {6, 3, 2}, {40, 3, 8},
    };
    for (const Case& c : cases) {
        // Find a seed whose first draw gives the limit.
        uint32_t seed = 1;
        // The limit is 3 plus a remainder of 0 to 2, so it is 3, 4 or 5. The loop has no upper
        // bound and relies on some seed giving the wanted remainder.
        for (;; seed++) {
            vl_srand(seed);
            if (3 + vl_rand() % 3 == c.limit)
                break;
        }
        // The search has already used up this seed's first number, so seeding again makes
        // DrawEliminatorTeams draw the very limit that was just found.
        vl_srand(seed);
        int32_t candidates[64];
        // Ids start at 100 so that an unset role, such as 0 or -1, fails the range check below
        // instead of passing for a player.
        for (int i = 0; i < c.players; i++)
            candidates[i] = 100 + i;
        EXPECT_EQ(DrawEliminatorTeams(candidates, c.players), c.teams) << c.players << " L " << c.limit;
        std::set<int32_t> seen;
        for (int t = 0; t < eliminatorTeamCount; t++) {
            const EliminatorTeam& team = eliminatorTeams[t];
            for (int32_t p : {team.eliminator, team.savior, team.protector}) {
                EXPECT_GE(p, 100);
                EXPECT_LT(p, 100 + c.players);
                EXPECT_TRUE(seen.insert(p).second) << "player " << p << " in two roles";
            }
        }
    }
}

// Each base's stash car stands in its first free parking slot in the
// colour drawn for it (over a few rounds not every colour is the first).
TEST_F(ModeTest, EliminatorStashCarsTakeTheirDrawnColours)
{
    vl_SetupVehicleTypes();
    gameMode = GAME_MODE_ELIMINATOR;
    std::set<int32_t> colours;
    for (uint32_t seed = 11; seed < 17; seed++) {
        // Cars of the previous seed must go first, or they would be counted again and could occupy
        // the parking slots.
        for (Vehicle& v : vehicles)
            v.inUse = 0;
        for (int c = 0; c < 3; c++) {
            corporations[c].parkingSlotCount = 1;
            corporations[c].parkingSlots[0].inUse = 0;
            corporations[c].parkingSlots[0].position = Vec3{100.0f + 40.0f * (float)c, 30.0f, 70.0f};
            corporations[c].parkingSlots[0].orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        }
        for (int i = 0; i < 3; i++) {
            players[i].inUse = 1;
            players[i].ready = 1;
            players[i].humanIndex = -1;
        }
        roundState = ROUND_STATE_WAITING;
        // One tick is left of the waiting time, so a single update starts the round.
        roundTimer = 1;
        vl_srand(seed);
        UpdateEliminatorMode();
        ASSERT_EQ(roundState, ROUND_STATE_RUNNING);
        int cars = 0;
        for (const Vehicle& v : vehicles) {
            // The parking slots are at z 70, so this keeps only the cars parked there and skips
            // vehicles placed elsewhere.
            if (!v.inUse || v.position.z < 60.0f)
                continue;
            cars++;
            EXPECT_GE(v.spawnKind, 0);
            EXPECT_LT(v.spawnKind, 6);
            colours.insert(v.spawnKind);
        }
        EXPECT_EQ(cars, 3) << seed;
        // The next pass sets humanIndex back to -1, which would leave these bodies in use with no
        // player pointing at them.
        for (int i = 0; i < 3; i++)
            if (players[i].humanIndex >= 0)
                humans[players[i].humanIndex].inUse = 0;
    }
    // Six seeds with three cars each give eighteen draws; two different colours among them are
    // enough to pass.
    EXPECT_GT(colours.size(), 1u);
}

TEST_F(ModeTest, EliminatorPingPeriods)
{
    // The pairs sit on both sides of each change: 17999 still has the period 2700, while 18000
    // already has 1800.
    struct Case { int32_t e; int32_t period; } cases[] = {
        {0, 2700}, {17999, 2700}, {18000, 1800}, {28799, 1800}, {28800, 900}, {39599, 900}, {39600, 300}, {54000, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EliminatorPingPeriod(c.e), c.period) << c.e;
}

TEST_F(ModeTest, EliminatorPingsTheProtectorFrom8100AndTheEliminatorFrom10800)
{
    gameMode = GAME_MODE_ELIMINATOR;
    roundState = ROUND_STATE_RUNNING;
    roundTimer = ELIMINATOR_RUNNING_TICKS;
    roundElapsed = 0;
    // Each player stands at a different x, so a recorded position tells whose it is: 2.0 can only
    // be the savior's.
    AddBodiedPlayer(0, 0, Vec3{1.0f, 0.0f, 1.0f});
    AddBodiedPlayer(1, 0, Vec3{2.0f, 0.0f, 2.0f});
    AddBodiedPlayer(2, 0, Vec3{3.0f, 0.0f, 3.0f});
    for (int i = 0; i < 3; i++)
        players[i].ready = 1;
    eliminatorTeamCount = 1;
    eliminatorTeams[0].eliminator = 0;
    eliminatorTeams[0].savior = 1;
    eliminatorTeams[0].protector = 2;
    int firstProtectorPing = -1;
    int firstEliminatorPing = -1;
    // 11000 steps go past the ping at 4 x 2700 = 10800 but stop short of the next one at 13500,
    // which fixes the totals checked below.
    for (int k = 1; k <= 11000; k++) {
        UpdateEliminatorMode();
        if (firstProtectorPing < 0 && CountEvents(EVENT_PLAYER_MESSAGE, ELIMINATOR_MESSAGE_PING, 2) > 0)
            firstProtectorPing = roundElapsed;
        if (firstEliminatorPing < 0 && CountEvents(EVENT_PLAYER_MESSAGE, ELIMINATOR_MESSAGE_PING, 0) > 0)
            firstEliminatorPing = roundElapsed;
    }
    EXPECT_EQ(firstProtectorPing, 8100);
    EXPECT_EQ(firstEliminatorPing, 10800);
    // Pings at 8100 and 10800 for the protector, one for the eliminator.
    EXPECT_EQ(CountEvents(EVENT_PLAYER_MESSAGE, ELIMINATOR_MESSAGE_PING, 2), 2);
    EXPECT_EQ(CountEvents(EVENT_PLAYER_MESSAGE, ELIMINATOR_MESSAGE_PING, 0), 1);
    // The eliminator is shown where the savior was at the previous ping.
    EXPECT_FLOAT_EQ(eliminatorTeams[0].previousPosition.x, 2.0f);
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
}

TEST_F(ModeTest, EliminatorOutcomePrecedence)
{
    struct Case { bool eliminatorBody; bool saviorBody; int32_t timer; int32_t state; int32_t result0; int32_t result1; } cases[] = {
        {true, true, 100, ROUND_STATE_RUNNING, 0, 0},
        {false, true, 100, ROUND_STATE_OVER, 100, 0},
        {true, false, 100, ROUND_STATE_OVER, 0, 100},
        {false, false, 100, ROUND_STATE_OVER, 0, 100},   // both gone: the Eliminator side
        {true, true, 1, ROUND_STATE_OVER, 100, 0},        // time: the humans
    };
    for (const Case& c : cases) {
        gameMode = GAME_MODE_ELIMINATOR;
        roundState = ROUND_STATE_RUNNING;
        roundTimer = c.timer;
        roundElapsed = 100;
        // Results must be cleared for each case, since a finished round leaves 100 in one of them.
        corporations[0].roundValue = corporations[1].roundValue = 0;
        AddBodiedPlayer(0, 0, Vec3{1.0f, 0.0f, 1.0f});
        AddBodiedPlayer(1, 0, Vec3{2.0f, 0.0f, 2.0f});
        if (!c.eliminatorBody)
            players[0].humanIndex = -1;
        if (!c.saviorBody)
            players[1].humanIndex = -1;
        eliminatorTeamCount = 1;
        // The values follow the order in which EliminatorTeam declares its members, so reordering
        // those members would silently change the roles here.
        eliminatorTeams[0] = EliminatorTeam{1, 0, 2, {}, {}};
        UpdateEliminatorMode();
        EXPECT_EQ(roundState, c.state) << c.eliminatorBody << c.saviorBody << c.timer;
        EXPECT_EQ(corporations[0].roundValue, c.result0) << c.eliminatorBody << c.saviorBody << c.timer;
        EXPECT_EQ(corporations[1].roundValue, c.result1) << c.eliminatorBody << c.saviorBody << c.timer;
    }
}

TEST_F(ModeTest, EliminatorCornerDrawEndsWhenCornersRunOut)
{
    for (int i = 0; i < 3; i++)
        AddIntersection(10 * i, 1, 0);
    std::set<int> used;
    for (int k = 0; k < 3; k++)
        used.insert(DrawEliminatorCorner());
    EXPECT_EQ(used.size(), 3u);
    // More players than corners: the draw still ends, on an allowed corner.
    const int c = DrawEliminatorCorner();
    EXPECT_GE(c, 0);
    EXPECT_LT(c, 3);
    // On a city of 60 corners the excluded ones are never drawn while
    // others are free.
    ResetEliminatorMode();
    for (int i = 3; i < 60; i++)
        AddIntersection(10 * i, 1, 0);
    // 60 corners less the four excluded ones leave 56, so this many draws use up the free corners
    // exactly; one more could fall on an excluded corner.
    for (int k = 0; k < 56; k++) {
        const int d = DrawEliminatorCorner();
        EXPECT_TRUE(d != 18 && d != 32 && d != 50 && d != 51) << d;
    }
}

TEST_F(ModeTest, VersusBriefcaseCounts)
{
    // The counts fit 2 + players / 4 in whole numbers, at most 12, and doubled in round 5: 39
    // players give 2 + 9 = 11, and 40 in round 5 give 24.
    struct Case { int players; int round; int n; } cases[] = {
        {0, 1, 2}, {7, 1, 3}, {8, 1, 4}, {8, 5, 8}, {39, 1, 11}, {40, 1, 12}, {200, 1, 12}, {40, 5, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersusBriefcaseCount(c.players, c.round), c.n) << c.players << " round " << c.round;
}

TEST_F(ModeTest, VersusStartLaysOutTheBriefcasesWithFourCashEach)
{
    // Eight players give a count of 4 in round 1 and 8 in round 5, but that count is the number of
    // gaps, so one more briefcase is laid out: 5 and 9.
    struct Case { int round; int briefcases; } cases[] = {{1, 5}, {5, 9}};
    for (const Case& c : cases) {
        // Without a full reset the second case would count the first one's items too. The bones
        // and item types are set up again after it.
        ResetEverything();
        SetupBoneTemplates();
        vl_SetupItemTypes();
        isHost = 1;
        gameMode = GAME_MODE_VERSUS;
        roundState = ROUND_STATE_WAITING;
        roundTimer = 1;
        roundNumber = c.round;
        corporations[0].respawnPoint = Vec3{0.0f, 1.0f, 0.0f};
        corporations[1].respawnPoint = Vec3{40.0f, 1.0f, 20.0f};
        for (int i = 0; i < 8; i++) {
            AddPlayer(i, i & 1);
            players[i].ready = 1;
        }
        UpdateVersusMode();
        EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
        EXPECT_EQ(roundTimer, 5 * 3600);
        int briefcases = 0;
        int cash = 0;
        float zMin = 1e9f, zMax = -1e9f;
        for (const Item& it : items) {
            if (!it.inUse)
                continue;
            if (it.type == ITEM_BRIEFCASE) {
                briefcases++;
                EXPECT_EQ(it.childCount, VERSUS_CASH_PER_BRIEFCASE);
                EXPECT_FLOAT_EQ(it.position.x, 20.0f);
                zMin = std::min(zMin, it.position.z);
                zMax = std::max(zMax, it.position.z);
            }
            if (it.type == ITEM_CASH)
                cash++;
        }
        EXPECT_EQ(briefcases, c.briefcases) << "round " << c.round;
        EXPECT_EQ(cash, 4 * c.briefcases);
        // The row is centred on the midpoint: it starts at M.z - n x 0.3125.
        EXPECT_FLOAT_EQ(zMin, 10.0f - (float)(c.briefcases - 1) * 0.3125f);
        // The respawn points have their midpoint at x 20, z 10. With five briefcases the row
        // starts at 10 - 4 x 0.3125 = 8.75 and runs as far past z 10 on the other side.
        EXPECT_FLOAT_EQ(zMax - zMin, (float)(c.briefcases - 1) * VERSUS_BRIEFCASE_GAP);
    }
}

TEST_F(ModeTest, VersusClockRunsSixTimesAsFastWithAllCashHomeAndEndsOnWipeOut)
{
    gameMode = GAME_MODE_VERSUS;
    roundState = ROUND_STATE_RUNNING;
    roundTimer = 1000;
    AddBodiedPlayer(0, 0, Vec3{0.0f, 0.0f, 0.0f});
    AddBodiedPlayer(1, 1, Vec3{9.0f, 0.0f, 0.0f});
    UpdateVersusMode();   // no cash anywhere: all of it is home
    EXPECT_EQ(roundTimer, 994);
    const Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 out{500.0f, 0.0f, 500.0f};
    // A single cash item far from both respawn points is enough to end the fast clock: the next
    // update takes 1 tick instead of 6, from 994 to 993.
    ASSERT_GE(vl_CreateItem(ITEM_CASH, &out, nullptr, &r), 0);
    UpdateVersusMode();
    EXPECT_EQ(roundTimer, 993);
    players[1].humanIndex = -1;   // side 1 is present but nobody is alive
    UpdateVersusMode();
    EXPECT_EQ(roundTimer, VERSUS_READY_CUT);
}

// A double round with forty side players wants 24 briefcases; the row holds
// at most 18 gaps, so 19 are laid out from M.z - 5.625.
TEST_F(ModeTest, VersusRowOfBriefcasesIsCappedAtEighteenGaps)
{
    vl_SetupItemTypes();
    gameMode = GAME_MODE_VERSUS;
    roundState = ROUND_STATE_WAITING;
    roundTimer = 1;
    roundNumber = VERSUS_DOUBLE_ROUND;
    corporations[0].respawnPoint = Vec3{0.0f, 1.0f, 0.0f};
    corporations[1].respawnPoint = Vec3{40.0f, 1.0f, 20.0f};
    for (int i = 0; i < 40; i++) {
        AddPlayer(i, i & 1);
        players[i].ready = 1;
    }
    // The cap is only put to the test if the wanted count exceeds 18, so the test stops here
    // should the formula change.
    ASSERT_EQ(VersusBriefcaseCount(40, VERSUS_DOUBLE_ROUND), 24);
    UpdateVersusMode();
    ASSERT_EQ(roundState, ROUND_STATE_RUNNING);
    int briefcases = 0;
    float zMin = 1e9f, zMax = -1e9f;
    for (const Item& it : items) {
        if (!it.inUse || it.type != ITEM_BRIEFCASE)
            continue;
        briefcases++;
        zMin = std::min(zMin, it.position.z);
        zMax = std::max(zMax, it.position.z);
    }
    // Eighteen gaps need nineteen briefcases, and half the row is 18 x 0.3125 = 5.625.
    EXPECT_EQ(briefcases, VERSUS_ROW_LIMIT + 1);
    EXPECT_FLOAT_EQ(zMin, 10.0f - 5.625f);
    EXPECT_FLOAT_EQ(zMax - zMin, (float)VERSUS_ROW_LIMIT * VERSUS_BRIEFCASE_GAP);
}

// Without respawning the clock is cut to the last second when a side is
// wiped out, but a round that only one side plays goes on while that side
// lives.
TEST_F(ModeTest, VersusWithOneSidePresentRunsOnWhileItLives)
{
    struct Case {
        const char* what;
        bool sideZero, sideOne;
        bool zeroAlive, oneAlive;
        bool cut;
    };
    const Case cases[] = {
        {"both alive", true, true, true, true, false},
        {"only side 0, alive", true, false, true, false, false},
        {"only side 1, alive", false, true, false, true, false},
        {"only side 0, dead", true, false, false, false, true},
        {"side 1 wiped out", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEverything();
        SetupBoneTemplates();
        isHost = 1;
        gameMode = GAME_MODE_VERSUS;
        roundState = ROUND_STATE_RUNNING;
        // This has to come after ResetEverything, and it matters: the cut on a wipe-out is
        // expected with respawning off.
        modeSettings.versusAllowRespawn = 0;
        roundTimer = 1000;
        if (c.sideZero)
            AddBodiedPlayer(0, 0, Vec3{0.0f, 0.0f, 0.0f});
        if (c.sideOne)
            AddBodiedPlayer(1, 1, Vec3{9.0f, 0.0f, 0.0f});
        // A side that is dead still has its player, only without a body; a side that is absent
        // never had a player added. The two must not be treated alike.
        if (c.sideZero && !c.zeroAlive)
            players[0].humanIndex = -1;
        if (c.sideOne && !c.oneAlive)
            players[1].humanIndex = -1;
        UpdateVersusMode();
        // No cash exists in these cases, so an uncut clock runs at the fast rate and shows 1000 -
        // 6 = 994.
        EXPECT_EQ(roundTimer, c.cut ? VERSUS_READY_CUT : 994);
    }
}

TEST_F(ModeTest, VersusManagersByStoredAccountMoney)
{
    // The roster stand-in stores no money: nobody is above 0, so both seats
    // become empty and the fired lists are cleared.
    AddPlayer(0, 0);
    players[0].accountIndex = 3;
    // The seat and the fired list start out filled, so the empty values checked below can only
    // come from ChooseVersusManagers.
    corporations[0].manager = 0;
    corporations[0].firedAccountCount = 2;
    ChooseVersusManagers();
    EXPECT_EQ(corporations[0].manager, -1);
    EXPECT_EQ(corporations[0].firedAccountCount, 0);
    EXPECT_EQ(players[0].isManager, 0);
}

}  // namespace
