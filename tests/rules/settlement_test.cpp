/*
 * Checks what teams and players receive at the end of a round, at payday and through dividends,
 * along with the top ten lines, the death notices and the estimates for missions. The fixture lays
 * out three bases along x; the tests place members, cash and disks in or beside them, call a
 * settlement function and read the resulting money, share prices and posted events. Everything
 * runs on the game's global tables, so members, items and balances set up for one call still count
 * in a second call of the same test. Tests whose cases must not mix reset and set up again inside
 * their loop.
 */
#include <cstring>
#include <string>
#include <vector>

#include "humans/human.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/eliminator_mode.h"
#include "rules/game_rules.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/settlement.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

const Mat3 IDENTITY{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

class SettlementTest : public RulesTest
{
protected:
    // Two tests call this again by hand after ResetEverything, so whatever every case relies on
    // belongs here.
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        gameMode = GAME_MODE_ROUND;
        // Base k covers x from 100k to 100k + 50, with a gap of 50 before the next one: x = 105
        // belongs to team 1, x = 60 to nobody. The safe box is the 10 by 5 by 10 corner of the
        // base, so a point can lie in the base but outside that box.
        for (int k = 0; k < 3; k++) {
            corporations[k].baseBoxMin = Vec3{100.0f * (float)k, 0, 0};
            corporations[k].baseBoxMax = Vec3{100.0f * (float)k + 50, 10, 50};
            corporations[k].safeBoxMin = Vec3{100.0f * (float)k, 0, 0};
            corporations[k].safeBoxMax = Vec3{100.0f * (float)k + 10, 5, 10};
        }
    }

    // Starts the player without money, so the amounts expected later are pure pay. The optional
    // body stands at (1000, 1, 1000), outside all the boxes; the Versus test asks for it because a
    // team without a living body is settled differently there.
    static int Member(int team, bool bot = false, bool body = false)
    {
        const int p = CreatePlayer();
        players[p].corporation = team;
        players[p].isBot = bot;
        players[p].money = 0;
        if (body) {
            const Vec3 at{1000, 1, 1000};
            players[p].humanIndex = CreateHuman(&at, &IDENTITY, p);
        }
        return p;
    }

    static int Drop(int type, const Vec3& at)
    {
        return vl_CreateItem(type, &at, nullptr, &IDENTITY);
    }

    // The point lies in both the base and its safe box, for team 1 at (105, 1, 5).
    static Vec3 InBase(int team) { return Vec3{100.0f * (float)team + 5, 1, 5}; }
};

// Index a means the same account in both lists. The account count comes from rosterMoney alone, so
// a test has to give both lists the same length.
std::vector<int32_t> rosterMoney;
std::vector<std::string> rosterNames;

// The lambdas capture nothing and look at the lists on every call, so a test may replace the lists
// after installing and the game code sees the new roster. Indexes are not checked.
void InstallRoster()
{
    rosterCalls.accountCount = [] { return (int)rosterMoney.size(); };
    rosterCalls.accountName = [](int a) { return rosterNames[(size_t)a].c_str(); };
    rosterCalls.accountMoney = [](int a) { return rosterMoney[(size_t)a]; };
    rosterCalls.addAccountMoney = [](int a, int32_t amount) { rosterMoney[(size_t)a] += amount; };
}

} // namespace

// Each cash item in the base adds 250 to the mission balance: 1000 + 4 x 250 = 2000 for team 0.
// With the ratio at 1 a member gets the team value divided by half the number of human members,
// plus a flat 250.
TEST_F(SettlementTest, RoundPayIsDividedByTeamSize)
{
    moneySettings.roundBonusRatio = 1;
    int team0[4], team1[2];
    for (int& p : team0)
        p = Member(0);
    for (int& p : team1)
        p = Member(1);
    const int bot = Member(2, true);
    corporations[0].missionBalance = 1000;
    for (int i = 0; i < 4; i++)
        Drop(ITEM_CASH, InBase(0));
    Drop(ITEM_CASH, Vec3{60, 1, 5});  // between the bases: nobody's
    corporations[1].missionBalance = 300;
    corporations[2].missionBalance = 40;
    SettleRoundTeams();
    EXPECT_EQ(corporations[0].roundValue, 2000);
    for (int p : team0)
        EXPECT_EQ(players[p].money, 2000 / 2 + 250);  // divisor 4 / 2
    for (int p : team1)
        EXPECT_EQ(players[p].money, 300 + 250);       // divisor 2 / 2
    EXPECT_EQ(players[bot].money, 40 + 250);          // a team of bots only: divisor 1

    // Ratio 0 turns the division off, so each member gets the full 2000 plus 250. The second
    // settlement arrives at 2000 again because neither the balance nor the cash on the floor was
    // used up by the first.
    moneySettings.roundBonusRatio = 0;
    SettleRoundTeams();
    EXPECT_EQ(players[team0[0]].money, 1250 + 2250);
}

TEST_F(SettlementTest, DeliveredMissionDisksCountForTheTeam)
{
    const int p = Member(0);
    const int disk = Drop(ITEM_BLUE_DISK, InBase(0));
    const int away = Drop(ITEM_BLUE_DISK, Vec3{500, 1, 500});
    // Only the first and third records pay, 1500 + 800 = 2300. A disk lying at (500, 1, 500) is in
    // no base, and a target of -1 names no disk.
    struct Record { int type; int item, second; int32_t value; } records[] = {
        {MISSION_ACQUISITION_CAR, disk, 0, 1500},
        {MISSION_DOUBLE_DISK_SEEKER, disk, away, 4000},   // needs both disks
        {MISSION_DOUBLE_DISK_SEEKER, disk, -1, 800},      // no second disk named
        {MISSION_TRANSACTION_RIVAL, away, 0, 9000},
        {MISSION_TRANSACTION_RIVAL, -1, 0, 7000},
    };
    for (int k = 0; k < 5; k++) {
        Mission* m = CorporationMission(0, k);
        m->inUse = 1;
        m->type = records[k].type;
        m->targetItem = records[k].item;
        m->secondTargetItem = records[k].second;
        m->value = records[k].value;
    }
    SettleRoundTeams();
    EXPECT_EQ(corporations[0].roundValue, 1500 + 800);
    EXPECT_EQ(players[p].money, 2300 + 250);
}

TEST_F(SettlementTest, RoundPriceMovesWithValueFloorAndSplit)
{
    // The rows fit a change of value / 50000: 20000 lifts 400 by 40 percent to 560, which splits
    // by five into 112 while 10 shares become 50. In weekly rounds the same 560 stays unsplit. A
    // loss of 10000 would take 60 down to 48, but the floor holds it at 50.
    struct Case { float price; int32_t value; int32_t weekly; float after; int32_t shares; } cases[] = {
        {400.0f, 20000, 0, 112.0f, 50},
        {400.0f, 20000, 1, 560.0f, 10},
        {60.0f, -10000, 0, 50.0f, 10},
        {100.0f, 5000, 0, 110.0f, 10},
    };
    for (const Case& c : cases) {
        // Without the reset, members and prices of the previous row would leak into this one;
        // SetUp then has to restore the bases and item types.
        ResetEverything();
        SetUp();
        weeklyRounds = c.weekly;
        const int p = Member(1);
        players[p].shares = 10;
        stockRecords[1].price = c.price;
        corporations[1].missionBalance = c.value;
        SettleRoundTeams();
        EXPECT_NEAR(stockRecords[1].price, c.after, 0.11f) << c.price << " " << c.value;
        EXPECT_EQ(players[p].shares, c.shares);
    }
}

// In weekly rounds a member with an account has the team pay booked there too, without the flat
// 250. Player q gets no account here, so account 0 must stay at 0, and the later settlement with
// weeklyRounds at 0 must leave account 1 alone.
TEST_F(SettlementTest, WeeklyRoundsAddToTheRosterAccount)
{
    rosterMoney = {0, 0};
    rosterNames = {"a", "b"};
    InstallRoster();
    const int p = Member(0);
    const int q = Member(0);
    players[p].accountIndex = 1;
    corporations[0].missionBalance = 600;
    weeklyRounds = 1;
    SettleRoundTeams();
    EXPECT_EQ(rosterMoney[1], 600);  // without the 250
    EXPECT_EQ(rosterMoney[0], 0);
    EXPECT_EQ(players[q].money, 850);
    weeklyRounds = 0;
    SettleRoundTeams();
    EXPECT_EQ(rosterMoney[1], 600);
}

// Versus counts cash in the safe box only and divides by twice the team size: 1000 / 6 = 166 for
// each of three members, 250 / 2 = 125 for the lone one. The share price does not move.
TEST_F(SettlementTest, VersusDivisorsAndCash)
{
    gameMode = GAME_MODE_VERSUS;
    moneySettings.versusBonusRatio = 1;
    int team0[3];
    for (int& p : team0)
        p = Member(0, false, true);
    const int lone = Member(1, false, true);
    for (int i = 0; i < 4; i++)
        Drop(ITEM_CASH, Vec3{5, 1, 5});      // team 0's inner room
    Drop(ITEM_CASH, Vec3{20, 1, 20});        // in team 0's base but not its room
    Drop(ITEM_CASH, Vec3{105, 1, 5});        // team 1's room
    SettleVersusTeams();
    EXPECT_EQ(corporations[0].roundValue, 1000);
    EXPECT_EQ(players[team0[0]].money, 1000 / 6 + 250);
    EXPECT_EQ(corporations[1].roundValue, 250);
    EXPECT_EQ(players[lone].money, 250 / 2 + 250);
    EXPECT_EQ(versusScores[0], 1000);
    EXPECT_FLOAT_EQ(stockRecords[0].price, 100.0f);

    // Nobody of team 1 has a body: every cash item counts for team 0.
    humans[players[lone].humanIndex].inUse = 0;
    // All six cash items now count for team 0, wherever they lie: 6 x 250 = 1500. The score adds
    // up over settlements, 1000 + 1500 = 2500, while roundValue is replaced.
    SettleVersusTeams();
    EXPECT_EQ(corporations[0].roundValue, 1500);
    EXPECT_EQ(corporations[1].roundValue, 0);
    EXPECT_EQ(versusScores[0], 2500);
}

// The price rises by the dividend per share, 1000 / 200 = 5. The money is split per member, 1000 /
// 2 = 500, and then reduced by the fraction of all shares the member holds, so the one without
// shares gets the most.
TEST_F(SettlementTest, DividendSpreadsOverMembersByTheirShares)
{
    const int a = Member(5), b = Member(5);
    players[a].shares = 50;
    players[b].shares = 0;
    stockRecords[5].totalShares = 200;
    corporations[5].memberCount = 2;
    PayCorporationDividend(5, 1000);
    EXPECT_NEAR(stockRecords[5].price, 105.0f, 0.11f);
    EXPECT_EQ(players[a].money, 375);  // (1 - 50 / 200) x 500
    EXPECT_EQ(players[b].money, 500);

    // No shares at all: nothing is paid and nothing divides by zero.
    stockRecords[4].totalShares = 0;
    const int c = Member(4);
    PayCorporationDividend(4, 1000);
    EXPECT_EQ(players[c].money, 0);
    EXPECT_NEAR(stockRecords[4].price, 100.0f, 0.01f);
}

TEST_F(SettlementTest, DividendAboveTheSplitPrice)
{
    const int a = Member(3);
    players[a].shares = 20;
    stockRecords[3].totalShares = 120;
    stockRecords[3].price = 490.0f;
    corporations[3].memberCount = 1;
    PayCorporationDividend(3, 2400);  // +20 a share: 510, split to 102
    EXPECT_NEAR(stockRecords[3].price, 102.0f, 0.11f);
    // The split multiplies only the shares held by players: 20 become 100, and the total grows by
    // those 80 from 120 to 200, not fivefold.
    EXPECT_EQ(players[a].shares, 100);
    EXPECT_EQ(stockRecords[3].totalShares, 200);
}

// A role earns 500 + 150, and the boss gets about 95 more for 100 shares at a price of 100. The
// player without a role gets nothing.
TEST_F(SettlementTest, PaydayPaysRolesAndPicksTheRichestManager)
{
    corporations[0].payValue = 1000;  // b = 9.5
    const int worker = Member(0), boss = Member(0), idle = Member(0);
    players[worker].role = 1;
    players[boss].role = 1;
    players[boss].isManager = 1;
    players[boss].shares = 100;
    players[boss].money = 5000;
    RunPayday();
    EXPECT_EQ(players[worker].money, 500 + 150);
    // The expected sum repeats the float arithmetic before the cast, so that both sides truncate
    // alike.
    EXPECT_EQ(players[boss].money, 5000 + (int32_t)(500.0f + 100.0f * 100.0f * (float)(0.001 * 9.5)) + 150);
    EXPECT_EQ(players[idle].money, 0);
    EXPECT_NEAR(stockRecords[0].price, 100.0f * (1.0f + (float)(0.0049999999 * 9.5)), 1e-3f);
    EXPECT_EQ(players[boss].isManager, 1);
    EXPECT_EQ(players[worker].isManager, 0);
    // A team whose members are all worth 1000 or less gets no manager.
    EXPECT_EQ(players[idle].isManager, 0);

    // Only the three Round teams pay and pick managers: a rich member of the
    // fourth corporation loses the mark like everyone and gets nothing.
    const int outsider = Member(3);
    players[outsider].role = 1;
    players[outsider].money = 9000;
    players[outsider].isManager = 1;
    corporations[3].payValue = 1000;
    RunPayday();
    EXPECT_EQ(players[outsider].money, 9000);
    EXPECT_EQ(players[outsider].isManager, 0);
    EXPECT_EQ(players[boss].isManager, 1);
}

// Line -1 is the heading and n is the place counted from 0. Places past the four accounts post
// nothing, hence five events from eleven calls. Bob and Di have equal money and keep their roster
// order.
TEST_F(SettlementTest, TopTenLines)
{
    rosterMoney = {500, 12500, 1250000, 12500};
    rosterNames = {"Ann", "Bob", "Cy", "Di"};
    InstallRoster();
    const int32_t first = gameEventWrite;
    AnnounceTopTenLine(-1);
    for (int n = 0; n < 10; n++)
        AnnounceTopTenLine(n);
    const char* expected[] = {"Top 10 list", "1. Cy   $1,250,000", "2. Bob   $12,500", "3. Di   $12,500",
                              "4. Ann   $500"};
    ASSERT_EQ(gameEventWrite - first, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(gameEvents[first + i].text, expected[i]);

    // The long name goes to second place because of its debt. Its place number and 70 letters
    // already exceed 63 characters before the amount is added.
    rosterMoney = {-2000000000, 3};
    rosterNames = {std::string(70, 'x'), "y"};
    const int32_t second = gameEventWrite;
    AnnounceTopTenLine(0);
    AnnounceTopTenLine(1);
    EXPECT_STREQ(gameEvents[second].text, "1. y   $3");
    EXPECT_EQ(std::strlen(gameEvents[second + 1].text), 63u);  // cut to 63

    // An empty roster: the heading alone.
    rosterMoney.clear();
    rosterNames.clear();
    const int32_t third = gameEventWrite;
    AnnounceTopTenLine(-1);
    AnnounceTopTenLine(0);
    EXPECT_EQ(gameEventWrite - third, 1);
}

TEST_F(SettlementTest, DeathsExtendTheEliminatorClock)
{
    // With 12 players a death adds 4500. With 3 the extension would pass 50400 and stops there,
    // and with 2 nothing is added. A clock already above the limit, 50401, is not pulled back to
    // it.
    struct Case { int32_t players; int32_t timer; int32_t after; } cases[] = {
        {12, 1000, 5500}, {2, 1000, 1000}, {3, 40000, 50400}, {12, 50401, 50401}, {6, 50400, 50400},
    };
    for (const Case& c : cases) {
        eliminatorPlayerCount = c.players;
        roundTimer = c.timer;
        const int p = Member(0);
        std::strcpy(players[p].name, "Vic");
        const int32_t first = gameEventWrite;
        AnnounceDeath(p);
        EXPECT_EQ(roundTimer, c.after) << c.players << " " << c.timer;
        EXPECT_STREQ(gameEvents[first].text, "Vic has died");
        EXPECT_EQ(gameEvents[first].args[1], TEXT_CHANNEL_DEATH);
        // Nobody's line, heard everywhere.
        EXPECT_EQ(gameEvents[first].args[2], -1);
        EXPECT_EQ(gameEvents[first].args[3], 0);
    }
    const int32_t before = gameEventWrite;
    // Indexes just outside the player table, at either end, post no event.
    AnnounceDeath(-1);
    AnnounceDeath(MAX_PLAYERS);
    EXPECT_EQ(gameEventWrite, before);
}

TEST_F(SettlementTest, MissionEstimates)
{
    // Amounts enter the score as a tenth: the buyer row has funds 1000, three $100 bills and a
    // disk at home worth 1200, giving -100 + 30 + 120 = 50. Without the disk the 120 is missing
    // and -70 remains.
    struct Case { int type; int32_t value, funds; int bills; bool diskHome; int32_t clock; int32_t score; } cases[] = {
        {MISSION_ACQUISITION_CAR, 1500, 0, 0, true, 0, 150},
        {MISSION_ACQUISITION_CAR, 1500, 0, 2, false, 0, 20 - 10},       // 200 cash, no disk
        {MISSION_ACQUISITION, 1500, 0, 0, true, 0, -10000},              // a lab disk never counts as found
        {MISSION_ACQUISITION, 1500, 0, 0, false, 4000000, -10},          // expired
        {MISSION_TRANSACTION_SELLER, 100, 0, 0, true, 0, 60},
        {MISSION_TRANSACTION_SELLER, 100, 1000, 0, true, 0, -10},
        {MISSION_TRANSACTION_BUYER, 1200, 1000, 3, true, 0, -100 + 30 + 120},
        {MISSION_TRANSACTION_BUYER, 1200, 1000, 3, false, 0, -70},
        {MISSION_TRANSACTION_BUYER, 1200, 1000, 0, false, 3000001, -100},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        worldClock = c.clock;
        // Team 2's base starts at x = 200, so the disk at 205 and the stack at 204 are inside it
        // and the disk at 900 is not.
        Mission* m = CorporationMission(2, 4);
        m->inUse = 1;
        m->type = c.type;
        m->value = c.value;
        m->funds = c.funds;
        m->expiry = 3000000;
        m->targetItem = Drop(ITEM_GOLD_DISK, c.diskHome ? Vec3{205, 1, 5} : Vec3{900, 1, 900});
        if (c.bills > 0) {
            const int stack = Drop(ITEM_CASH_STACK, Vec3{204, 1, 4});
            items[stack].cashBills = 5;  // one $100 bill
            items[stack].cashTop = 0;
            // The stack starts with one bill, so the loop counts from 1 and ends with c.bills of
            // them.
            for (int b = 1; b < c.bills; b++)
                InsertCashBill(stack, 0, 5);
        }
        EXPECT_EQ(EstimateMissionValue(2, 4), c.score) << c.type << " " << c.funds << " " << c.bills;
    }
    EXPECT_EQ(EstimateMissionValue(CORPORATION_NONE, 0), 0);
}
