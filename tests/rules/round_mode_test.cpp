#include <cstring>

#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/menu_choices.h"
#include "rules/mode_services.h"
#include "rules/round_mode.h"
#include "rules/shops.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/captured_log.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

class RoundModeTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        gameMode = GAME_MODE_ROUND;
        roundState = ROUND_STATE_WAITING;
        warmupPreset = ROUND_WARMUP_TICKS;
        roundTimer = ROUND_WARMUP_TICKS;
        roundEndTime = 1260;
        for (int t = 0; t < 3; t++) {
            corporations[t].manager = -1;
            corporations[t].respawnPoint = Vec3{100.0f * (float)t, 10.0f, 50.0f};
            corporations[t].officePoint = Vec3{100.0f * (float)t, 10.0f, 60.0f};
        }
    }

    void AddPlayer(int i, int corporation, int ready)
    {
        players[i].inUse = 1;
        players[i].corporation = corporation;
        players[i].ready = ready;
        players[i].humanIndex = -1;
    }
};

TEST_F(RoundModeTest, WithoutTeamPlayersTheWarmUpWaitsAt6900)
{
    AddPlayer(0, CORPORATION_NONE, 1);
    for (int k = 0; k < 400; k++)
        UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_WAIT_FOR_PLAYERS);
    EXPECT_EQ(roundState, ROUND_STATE_WAITING);
    EXPECT_EQ(players[0].humanIndex, -1);   // no team: never spawned
}

// The lobby as a player meets it: the wait holds at 1:55 until he joins a
// corporation in the team menu; once he is on a team and presses Ready, the
// countdown jumps to 1:30 and the round is set up.
TEST_F(RoundModeTest, JoiningATeamAndReadyInTheTeamMenuEndTheWait)
{
    AddPlayer(0, CORPORATION_NONE, 0);
    players[0].menu = MENU_TEAM_CHOICE;
    for (int k = 0; k < 400; k++)
        UpdateRoundMode();
    ASSERT_EQ(roundTimer, ROUND_WAIT_FOR_PLAYERS);
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 2);   // Join Vezudad
    ASSERT_EQ(players[0].corporation, 1);
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_WAIT_FOR_PLAYERS - 1) << "on a team, the countdown runs on";
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 5);   // Ready
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_SETUP_TICK) << "everyone ready: straight to the set-up";
    int phones = 0;
    for (const Item& it : items)
        if (it.inUse && it.type == ITEM_CELL_PHONE)
            phones++;
    EXPECT_EQ(phones, 6);
}

TEST_F(RoundModeTest, AllReadyCutsTo5400SetsUpThenSpawnsAndStartsAtZero)
{
    AddPlayer(0, 1, 1);
    AddPlayer(1, CORPORATION_NONE, 0);   // an observer who is not ready holds the cut
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_WARMUP_TICKS - 1);
    players[1].ready = 1;
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_SETUP_TICK);
    // The set-up placed the team phones and filled the shop.
    int phones = 0;
    for (const Item& it : items)
        if (it.inUse && it.type == ITEM_CELL_PHONE)
            phones++;
    EXPECT_EQ(phones, 6);
    // The Vehicles tab offers eight cars to buy.
    for (int i = 0; i < ROUND_CAR_OFFERS; i++) {
        int type = -1, colour = -1, price = -1;
        EXPECT_EQ(RoundCarOfferInfo(i, &type, &colour, &price), 1) << i;
        EXPECT_GT(price, 0) << i;
        EXPECT_GE(colour, 0) << i;
        EXPECT_LT(colour, 6) << i;
    }
    EXPECT_EQ(players[0].humanIndex, -1);   // spawning starts below 5400
    // Nobody has a body yet, so every team player with one sits in a car:
    // the rush takes eight ticks.
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_SETUP_TICK - 8);
    EXPECT_EQ(players[0].humanIndex, -1);
    UpdateRoundMode();
    EXPECT_GE(players[0].humanIndex, 0);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_UNIFORM_COLOUR], 9);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_UNIFORM_ON], 1);
    // On foot: no car rush, one tick per tick.
    EXPECT_EQ(roundTimer, ROUND_SETUP_TICK - 9);
    while (roundState == ROUND_STATE_WAITING)
        UpdateRoundMode();
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_EQ(roundTimer, 10 * ROUND_TICKS_PER_MINUTE);
    for (int t = 0; t < 3; t++)
        EXPECT_EQ(corporations[t].doorOpen, 1);
}

// The players leave after the set-up: the countdown stops where it is, so
// no round starts with nobody in it (and ends a second later, settled);
// a player back on a team lets it run on to the start.
TEST_F(RoundModeTest, AWarmUpThatTheTeamsLeftAfterTheSetUpWaitsForAPlayer)
{
    AddPlayer(0, 1, 1);
    for (int k = 0; k < 20 && players[0].humanIndex < 0; k++)
        UpdateGameRules();
    ASSERT_GE(players[0].humanIndex, 0);
    ASSERT_LT(roundTimer, ROUND_SETUP_TICK);
    const int32_t left = roundTimer;
    // He leaves the server; his body stays behind, without a player.
    humans[players[0].humanIndex].playerIndex = -1;
    players[0].inUse = 0;
    players[0].humanIndex = -1;
    for (int k = 0; k < ROUND_WARMUP_TICKS; k++)
        UpdateGameRules();
    EXPECT_EQ(roundState, ROUND_STATE_WAITING);
    EXPECT_EQ(roundTimer, left);

    AddPlayer(1, 2, 1);
    for (int k = 0; k < ROUND_WARMUP_TICKS && roundState == ROUND_STATE_WAITING; k++)
        UpdateGameRules();
    EXPECT_EQ(roundState, ROUND_STATE_RUNNING);
    EXPECT_GE(players[1].humanIndex, 0);
}

// A server's admin reads in the log when each round starts and ends, and
// who joined which team.
TEST_F(RoundModeTest, TheLogTellsTeamChangesAndWhenTheRoundStartsAndEnds)
{
    roundNumber = 3;
    AddPlayer(0, CORPORATION_NONE, 0);
    std::strcpy(players[0].name, "Ann");
    players[0].menu = MENU_TEAM_CHOICE;
    CapturedLog captured;
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 2);   // Join Vezudad
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 5);   // Ready
    for (int k = 0; k < ROUND_WARMUP_TICKS && roundState == ROUND_STATE_WAITING; k++)
        UpdateGameRules();
    ASSERT_EQ(roundState, ROUND_STATE_RUNNING);
    const std::string started = captured.Text();
    EXPECT_EQ(CountInLog(started, "game: Ann joined Vezudad"), 1) << started;
    // The counter of a game without weekly rounds only counts the host's
    // games: the line does not call it the third round.
    EXPECT_EQ(CountInLog(started, "game: round started (round mode, game counter 3)"), 1) << started;
    EXPECT_EQ(CountInLog(started, "game: round"), 1) << started;

    CapturedLog ending;
    roundTimer = 3;
    for (int k = 0; k < ROUND_LAST_SECOND + 10 && roundState == ROUND_STATE_RUNNING; k++)
        UpdateGameRules();
    ASSERT_EQ(roundState, ROUND_STATE_OVER);
    for (int k = 0; k < 10; k++)
        UpdateGameRules();
    const std::string ended = ending.Text();
    EXPECT_EQ(CountInLog(ended, "game: round is over (round mode, game counter 3)"), 1) << ended;
    EXPECT_EQ(CountInLog(ended, "game: round"), 1) << ended;
}

TEST_F(RoundModeTest, TeamPhoneNumbersAndShopTable)
{
    const int32_t numbers[3][2] = {{1111, 1112}, {2222, 2223}, {3333, 3334}};
    for (int t = 0; t < 3; t++)
        for (int line = 0; line < 2; line++)
            EXPECT_EQ(RoundTeamPhoneNumber(t, line), numbers[t][line]);
    static int further;
    struct Case { int r; int further; int type; } cases[] = {
        {0, 5, VEHICLE_VAN},       {1, 5, VEHICLE_VAN},        {2, 5, VEHICLE_TOWN_CAR}, {5, 5, VEHICLE_TOWN_CAR},
        {6, 5, VEHICLE_HATCHBACK}, {9, 5, VEHICLE_HATCHBACK},  {10, 5, VEHICLE_MINIVAN}, {12, 5, VEHICLE_MINIVAN},
        {13, 5, VEHICLE_BEAMER},   {14, 5, VEHICLE_BEAMER},    {15, 5, VEHICLE_TURBO},   {15, 32, VEHICLE_TURBO_S},
        {31, 16, VEHICLE_TURBO_S}, {16 + 3, 5, VEHICLE_TOWN_CAR},
    };
    for (const Case& c : cases) {
        further = c.further;
        EXPECT_EQ(CarMixType(c.r, [] { return further; }), c.type) << c.r;
    }
}

TEST_F(RoundModeTest, RunningMinutesVaultWipeOutAndTopTenSchedule)
{
    roundState = ROUND_STATE_RUNNING;
    roundTimer = 3601;
    roundElapsed = 0;
    players[0].inUse = 1;
    players[0].corporation = 0;
    players[0].shopPurchases = 5;
    players[0].carPurchases = 2;
    players[0].humanIndex = -1;
    // Nobody has a body: the round ends one second later...
    UpdateRoundMode();
    EXPECT_EQ(roundTimer, ROUND_LAST_SECOND);
    // ...and the step onto a minute boundary cleared the purchase counters.
    EXPECT_EQ(players[0].shopPurchases, 0);
    EXPECT_EQ(players[0].carPurchases, 1);
    for (int k = 0; k < ROUND_LAST_SECOND; k++)
        UpdateRoundMode();
    EXPECT_EQ(roundState, ROUND_STATE_OVER);
    EXPECT_EQ(roundTimer, 1260);
    // The end state ticks down; the heading is posted at 1250 (a notice
    // line each through the top-ten stand-in would be silent).
    for (int k = 0; k < 1259; k++)
        UpdateRoundMode();
    EXPECT_EQ(roundTimer, 1);
}

TEST_F(RoundModeTest, ManagersAreTheRichestMembersAboveZero)
{
    stockRecords[0].price = 100.0f;
    struct P { int corp; int money; int shares; } ps[] = {{0, 500, 0}, {0, 100, 5}, {1, 0, 0}, {2, 300, 0}, {2, 300, 0}};
    for (int i = 0; i < 5; i++) {
        players[i].inUse = 1;
        players[i].corporation = ps[i].corp;
        players[i].money = ps[i].money;
        players[i].shares = ps[i].shares;
        players[i].humanIndex = -1;
    }
    corporations[1].manager = 2;
    corporations[1].firedAccountCount = 3;
    ChooseRoundManagers();
    EXPECT_EQ(corporations[0].manager, 1);   // 5 x 100 + 100 = 600 beats 500
    EXPECT_EQ(corporations[1].manager, -1);  // worth 0 is not above 0
    EXPECT_EQ(corporations[1].firedAccountCount, 0);
    EXPECT_EQ(corporations[2].manager, 3);   // the first of a tie
    EXPECT_EQ(players[1].isManager + players[3].isManager, 2);
}

}  // namespace
