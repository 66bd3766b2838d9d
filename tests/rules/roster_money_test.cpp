// The money rules against the server's own account roster: a settlement's
// pay reaches the players' accounts, and the Top 10 lines at a Round's end
// name the roster's richest accounts. The roster calls are pointed at the
// roster's functions as the program's start-up points them.
#include <cstring>
#include <string>
#include <vector>

#include "items/item.h"
#include "items/item_types.h"
#include "records/server_roster.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"
#include "rules/pending_calls.h"
#include "rules/round_mode.h"
#include "rules/settlement.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

const Mat3 UNTURNED{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

class RosterMoneyTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        savedCalls = rosterCalls;
        rosterCalls = RosterCalls{ServerAccountCount, ServerAccountName, ServerAccountMoney,
                                  [](int account, int32_t amount) {
                                      SetServerAccountMoney(account, ServerAccountMoney(account) + amount);
                                  }};
    }

    void TearDown() override
    {
        rosterCalls = savedCalls;
        RulesTest::TearDown();
    }

    RosterCalls savedCalls{};

    static int Account(const char* name, int32_t money)
    {
        const int a = serverAccountCount++;
        std::memset(&serverAccounts[a], 0, sizeof serverAccounts[a]);
        std::strncpy(serverAccounts[a].name, name, ACCOUNT_NAME_SIZE - 1);
        serverAccounts[a].money = money;
        return a;
    }

    static int Member(int team, int account, bool body)
    {
        const int p = CreatePlayer();
        players[p].corporation = team;
        players[p].money = 0;
        players[p].accountIndex = account;
        if (body) {
            const Vec3 at{1000, 1, 1000};
            players[p].humanIndex = CreateHuman(&at, &UNTURNED, p);
        }
        return p;
    }

    // The text events posted since `from`.
    static std::vector<std::string> TextsSince(int32_t from)
    {
        std::vector<std::string> out;
        for (int32_t e = from; e < gameEventWrite; e++)
            if (gameEvents[e & (GAME_EVENT_RING_SIZE - 1)].type == EVENT_TEXT)
                out.emplace_back(gameEvents[e & (GAME_EVENT_RING_SIZE - 1)].text);
        return out;
    }
};

} // namespace

// Three cash items in team 0's inner box, one in team 1's: each member is paid
// his share plus the base pay, and the share goes on into his account.
TEST_F(RosterMoneyTest, AVersusSettlementPaysEachMembersShareIntoHisAccount)
{
    gameMode = GAME_MODE_VERSUS;
    for (int k = 0; k < 2; k++) {
        corporations[k].safeBoxMin = Vec3{100.0f * (float)k, 0, 0};
        corporations[k].safeBoxMax = Vec3{100.0f * (float)k + 10, 5, 10};
    }
    const int ann = Account("Ann", 700), bob = Account("Bob", 1300), cy = Account("Cy", 40);
    const int a = Member(0, ann, true);
    const int b = Member(0, bob, true);
    const int c = Member(1, cy, true);
    const int guest = Member(1, -1, false);   // no account: paid, nothing booked
    for (int i = 0; i < 3; i++) {
        const Vec3 at{2.0f + (float)i, 1, 3};
        vl_CreateItem(ITEM_CASH, &at, nullptr, &UNTURNED);
    }
    const Vec3 at1{104, 1, 6};
    vl_CreateItem(ITEM_CASH, &at1, nullptr, &UNTURNED);

    SettleVersusTeams();

    // Team 0: 750 over two members (divisor 2); team 1: 250 over two.
    ASSERT_EQ(corporations[0].roundValue, 750);
    ASSERT_EQ(corporations[1].roundValue, 250);
    EXPECT_EQ(players[a].money, 375 + 250);
    EXPECT_EQ(players[c].money, 125 + 250);
    EXPECT_EQ(players[guest].money, 125 + 250);
    EXPECT_EQ(serverAccounts[ann].money, 700 + 375);
    EXPECT_EQ(serverAccounts[bob].money, 1300 + 375);
    EXPECT_EQ(serverAccounts[cy].money, 40 + 125);
    EXPECT_EQ(players[b].accountIndex, bob);
}

// Once a Round is over its timer runs down from 1260: the heading at 1250,
// then one line a place every 120 ticks from 1200, richest first, for as
// many places as the roster has accounts.
TEST_F(RosterMoneyTest, TheTopTenLinesAtARoundsEndNameTheRichestAccounts)
{
    gameMode = GAME_MODE_ROUND;
    Account("Ann", 500);
    Account("Bob", 12500);
    Account("Cy", 1250000);
    Account("Di", 12499);
    roundState = ROUND_STATE_OVER;
    roundTimer = 1260;
    const int32_t first = gameEventWrite;
    std::vector<int32_t> atTimer;
    for (int k = 0; k < 1260 - 100; k++) {
        const int32_t before = gameEventWrite;
        UpdateRoundMode();
        if (gameEventWrite != before)
            atTimer.push_back(roundTimer);
    }
    const std::vector<std::string> expected = {"Top 10 list", "1. Cy   $1,250,000", "2. Bob   $12,500",
                                               "3. Di   $12,499", "4. Ann   $500"};
    EXPECT_EQ(TextsSince(first), expected);
    EXPECT_EQ(atTimer, (std::vector<int32_t>{1250, 1200, 1080, 960, 840}));
}
