// Session start and leave: the host's own player with its ticket and
// account by game mode, the order of the start's steps, the leave message
// (once, and never from a replay), and a player's removal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/front_end.h"
#include "foundation/settings_values.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/message_feed.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/session.h"
#include "net_test_support.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/money_rules.h"
#include "rules/player_commands.h"
#include "rules/rules_reset.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"
#include "world/generate_world.h"

namespace {

// Runs session start, leaving and player removal on the game's own tables, with several outward
// calls replaced by recorders. Each recorder adds a line to one shared list, so a test can compare
// the order of the steps, and some also keep what they were given. The fixture clears the tables
// and puts the recorders in before every test, and some loops repeat that for each case. The
// client's leave tests listen on a raw socket to see what goes out; the removal tests compare
// accounts, corporations and shares afterwards.
std::vector<std::string> calls;
int playersAtReset;
int relativeMouse = -1;
Vec3 spectatorPoint;
int openedPlayerMenu = -1;

// Counts the player slots in use at the moment of the game reset, which shows what the start had
// cleared and made by then.
void RecordReset()
{
    calls.push_back("reset");
    playersAtReset = 0;
    for (const Player& p : players)
        playersAtReset += p.inUse != 0;
}
// The position goes into the entry so that a test can see whether the rewind came before the step.
void RecordReplayStep() { calls.push_back("replay step at " + std::to_string(replayPosition)); }
void RecordClientView() { calls.push_back("client view"); }
void RecordEnterView(const Vec3* point, int openPlayerMenu)
{
    calls.push_back("enter view");
    spectatorPoint = *point;
    openedPlayerMenu = openPlayerMenu;
}
void RecordMouse(int on)
{
    calls.push_back(on ? "mouse on" : "mouse off");
    relativeMouse = on;
}
void RecordStopVoices() { calls.push_back("stop voices"); }
uint64_t PlatformId() { return 0x1122334455667788ull; }

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    // Static and free of test state, so a loop can start each case afresh. The recorders go in
    // after the two call tables are reset, or that reset would overwrite them.
    static void ResetAll()
    {
        ResetSimState();
        ResetHumansState();
        ResetVehicleTables();
        ResetRulesState();
        ResetNetState();
        ResetSimCalls();
        ResetSessionCalls();
        ResetFrontEndState();
        ResetMessageFeed();
        calls.clear();
        relativeMouse = -1;
        openedPlayerMenu = -1;
        simCalls.resetGame = RecordReset;
        simCalls.stepReplayPlayback = RecordReplayStep;
        sessionCalls.resetClientView = RecordClientView;
        sessionCalls.enterGameView = RecordEnterView;
        sessionCalls.setRelativeMouse = RecordMouse;
        sessionCalls.stopAllVoices = RecordStopVoices;
        sessionCalls.platformUserId = PlatformId;
        std::snprintf(playerName, sizeof playerName, "Host");
        accountId = 4242;
        phoneNumber = 5551234;
    }
};

}  // namespace

TEST_F(SessionTest, StartRunsItsStepsInOrderAndEndsInGame)
{
    isHost = 1;
    gameMode = GAME_MODE_PRACTICE;
    replayPlaying = 1;
    replayPosition = 777;
    speechRange = 3;
    // A player left from an earlier game: the start must clear slot 7 before the game reset, or
    // the count taken there would be 2.
    players[7].inUse = 1;
    players[7].commandWrite = 5;
    AddFeedMessage(1, "old line", -1, 0);
    spawnArea.origin = Vec3{100, 8, 200};

    StartGameSession();

    const std::vector<std::string> expected = {"client view", "replay step at 0", "reset", "enter view", "mouse on"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(playersAtReset, 1);      // the host's own player, made before the reset
    EXPECT_EQ(players[7].inUse, 0);
    EXPECT_EQ(players[7].commandWrite, 0);
    EXPECT_EQ(speechRange, 1);
    EXPECT_EQ(feedMessages[0].life, 0);
    EXPECT_EQ(feedIndex, 0);
    // The viewpoint lies 32 along x and 16 up from the spawn area's origin: 100 + 32, 8 + 16, and
    // z unchanged.
    EXPECT_FLOAT_EQ(spectatorPoint.x, 132);
    EXPECT_FLOAT_EQ(spectatorPoint.y, 24);
    EXPECT_FLOAT_EQ(spectatorPoint.z, 200);
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(mouseCaptured, 1);
}

TEST_F(SessionTest, HostPlayerByGameMode)
{
    // The account fields are what the roster holds beforehand, the want fields what the host's
    // player has after the start. In Round, 200 is lifted to 1000 and a score of -5 becomes 0; in
    // Eliminator the 9000 and the score of 4 are ignored although the account is linked.
    struct Case {
        int32_t mode;
        int32_t weekly;
        int32_t accountMoney;
        int32_t accountScore;
        int32_t wantMoney;
        int32_t wantScore;
        bool wantsAccount;
    };
    // Account modes (3, 4) load money and score; every mode with an account
    // starts with at least 1000; Versus and weekly Round take their
    // startcash whatever the account holds.
    const Case cases[] = {
        {GAME_MODE_PRACTICE, 0, 7000, 9, PLAYER_START_MONEY, 0, false},
        {GAME_MODE_ROUND, 0, 7000, -5, 7000, 0, true},
        {GAME_MODE_ROUND, 0, 200, 3, 1000, 3, true},
        {GAME_MODE_ROUND, 1, 7000, 3, 2500, 3, true},
        {GAME_MODE_WORLD, 0, 9000, 4, 9000, 4, true},
        {GAME_MODE_ELIMINATOR, 0, 9000, 4, PLAYER_START_MONEY, 0, true},
        {GAME_MODE_VERSUS, 0, 9000, 4, 3300, 0, true},
    };
    for (const Case& c : cases) {
        ResetAll();
        isHost = 1;
        gameMode = c.mode;
        resetSettings.roundWeekly = c.weekly;
        // The two start cash amounts differ from each other and from the accounts' money, so the
        // player's money tells where it came from.
        resetSettings.roundStartCash = 2500;
        resetSettings.versusStartCash = 3300;
        // The host's account from an earlier game.
        serverAccountCount = 1;
        serverAccounts[0].accountId = accountId;
        // Phone number and name differ from the host's own: the entry must be found by its account
        // id and then brought up to date.
        serverAccounts[0].phoneNumber = 5559999;
        std::snprintf(serverAccounts[0].name, ACCOUNT_NAME_SIZE, "Stored");
        serverAccounts[0].money = c.accountMoney;
        serverAccounts[0].score = c.accountScore;
        serverAccounts[0].crimeRecord = 12;
        StartGameSession();

        SCOPED_TRACE("mode " + std::to_string(c.mode) + " weekly " + std::to_string(c.weekly));
        const Player& p = players[0];
        EXPECT_EQ(p.inUse, 1);
        EXPECT_EQ(p.connected, 1);
        EXPECT_EQ(p.money, c.wantMoney);
        EXPECT_EQ(p.score, c.wantScore);
        EXPECT_EQ(p.corporation, CORPORATION_NONE);
        if (c.wantsAccount) {
            // The host's own ticket was used up by the account lookup, which
            // took its name, phone number and platform id into the account.
            EXPECT_EQ(p.accountIndex, 0);
            EXPECT_STREQ(p.name, "Host");
            EXPECT_EQ(p.phoneNumber, phoneNumber);
            EXPECT_EQ(p.accountId, accountId);
            EXPECT_EQ(joinTicketCount, 0);
            // Using up a ticket lowers the count but leaves the record in place, so its token can
            // still be read here.
            EXPECT_EQ(joinTickets[0].joinToken, HOST_JOIN_TOKEN);
            EXPECT_EQ(serverAccounts[0].platformUserId, 0x1122334455667788ull);
            EXPECT_STREQ(serverAccounts[0].name, "Host");
        } else {
            EXPECT_EQ(p.accountIndex, -1);
            EXPECT_STREQ(p.name, "Host");
            EXPECT_EQ(joinTicketCount, 0);
        }
        if (c.mode == GAME_MODE_ROUND && c.accountScore < 0) {
            // The negative score is raised to 0 in the stored account too, not just in the
            // player's copy.
            EXPECT_EQ(serverAccounts[0].score, 0);
        }
        if (c.mode == GAME_MODE_ROUND || c.mode == GAME_MODE_WORLD) {
            EXPECT_EQ(p.crimePoints, 12);
        }
        if (c.mode == GAME_MODE_ROUND) {
            EXPECT_EQ(weeklyRounds, c.weekly);
        }
    }
}

// With an empty roster the start adds an account from the host's own details, and the player takes
// the new account's starting money.
TEST_F(SessionTest, HostWithoutAccountGetsANewOne)
{
    isHost = 1;
    gameMode = GAME_MODE_WORLD;
    StartGameSession();
    EXPECT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].accountId, 4242);
    EXPECT_EQ(serverAccounts[0].phoneNumber, 5551234);
    EXPECT_EQ(players[0].money, ACCOUNT_START_MONEY);
    EXPECT_STREQ(players[0].name, "Host");
}

// The menu opens for a local player without a body, except while a Round is running; with body 3
// in World it stays shut.
TEST_F(SessionTest, PlayerWithoutBodyOpensHisMenu)
{
    struct Case {
        int32_t mode;
        int32_t roundState;
        int32_t humanIndex;
        int want;
    };
    const Case cases[] = {
        {GAME_MODE_ROUND, ROUND_STATE_WAITING, -1, 1},
        {GAME_MODE_ROUND, ROUND_STATE_RUNNING, -1, 0},
        {GAME_MODE_WORLD, ROUND_STATE_RUNNING, -1, 1},
        {GAME_MODE_WORLD, ROUND_STATE_RUNNING, 3, 0},
    };
    for (const Case& c : cases) {
        ResetAll();
        gameMode = c.mode;
        // The reset leaves the round state and the local player's body.
        simCalls.resetGame = [] {};
        roundState = c.roundState;
        localPlayer = 2;
        players[2].humanIndex = c.humanIndex;
        StartGameSession();
        EXPECT_EQ(openedPlayerMenu, c.want) << c.mode << " " << c.roundState << " " << c.humanIndex;
    }
}

TEST_F(SessionTest, ClientLeavesOnceWithOneLeaveMessage)
{
    uint16_t port = 0;
    const int server = OpenRawSocket(&port);
    ASSERT_GE(server, 0);
    ASSERT_EQ(OpenClientSocket(1), 0);
    currentConnection = 1;
    serverAddress = LOOPBACK;
    serverPort = port;
    serverPeer = 99;
    // A vehicle in a high slot shows that leaving clears the vehicle table well past its start.
    vehicles[511].inUse = 1;
    inGame = 1;
    mouseCaptured = 1;

    LeaveGame();
    LeaveGame();

    uint8_t got[64];
    // The whole message is five bytes, the four characters 7DFP and a byte of value 7. The wait
    // after it must run out, since the second LeaveGame sends nothing.
    ASSERT_EQ(ReceiveRaw(server, got, sizeof got), 5);
    EXPECT_EQ(std::memcmp(got, "7DFP\x07", 5), 0);
    EXPECT_FALSE(WaitReadable(server, 100));
    EXPECT_EQ(inGame, 0);
    EXPECT_EQ(mouseCaptured, 0);
    EXPECT_EQ(relativeMouse, 0);
    EXPECT_EQ(serverPeer, 0u);
    EXPECT_EQ(vehicles[511].inUse, 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("stop voices")), 1);
    close(server);
}

TEST_F(SessionTest, LeavingAReplaySendsNothing)
{
    uint16_t port = 0;
    const int server = OpenRawSocket(&port);
    ASSERT_EQ(OpenClientSocket(1), 0);
    currentConnection = 1;
    serverAddress = LOOPBACK;
    serverPort = port;
    // The connection is set up much as for the client above; the replay flag is what must hold the
    // message back.
    replayPlaying = 1;
    inGame = 1;
    LeaveGame();
    EXPECT_FALSE(WaitReadable(server, 100));
    EXPECT_EQ(inGame, 0);
    close(server);
}

TEST_F(SessionTest, HostLeavingRemovesEveryPlayerIntoHisAccount)
{
    isHost = 1;
    inGame = 1;
    serverAccountCount = 2;
    // Player 3 uses account 1, so saving by player slot instead of account index would show. The
    // amounts carry the slot number: 103, 13, 23 and 33 must all land in account 1.
    for (int p : {0, 3}) {
        players[p].inUse = 1;
        players[p].accountIndex = p == 0 ? 0 : 1;
        players[p].money = 100 + p;
        players[p].score = 10 + p;
        players[p].crimePoints = 20 + p;
        players[p].respawnDelay = 30 + p;
        players[p].humanIndex = -1;
    }
    // The difference is taken in 16 bits so that it holds when the counter wraps: going from 65535
    // to 1 gives 2.
    const uint16_t eventsBefore = (uint16_t)gameEventWrite;
    LeaveGame();
    EXPECT_EQ(players[0].inUse, 0);
    EXPECT_EQ(players[3].inUse, 0);
    EXPECT_EQ(serverAccounts[1].money, 103);
    EXPECT_EQ(serverAccounts[1].score, 13);
    EXPECT_EQ(serverAccounts[1].crimeRecord, 23);
    EXPECT_EQ(serverAccounts[1].respawnDelay, 33);
    EXPECT_EQ(serverAccounts[0].money, 100);
    EXPECT_EQ((uint16_t)(gameEventWrite - eventsBefore), 2);   // one player-info event each
}

TEST_F(SessionTest, RemovingAManagerFreesHisCorporationButABotChangesNothing)
{
    serverAccountCount = 1;
    // There is no reset between the two rounds, so the player, body and corporation fields are
    // filled in again each time. The bot gets the same links as the player: manager of corporation
    // 2, applicant to corporation 1, account 0.
    for (int bot = 0; bot <= 1; bot++) {
        SCOPED_TRACE(bot ? "bot" : "player");
        const int p = 5;
        players[p].inUse = 1;
        players[p].isBot = bot;
        players[p].accountIndex = 0;
        players[p].money = 4321;
        players[p].humanIndex = 9;
        humans[9].inUse = 1;
        humans[9].playerIndex = p;
        corporations[2].manager = p;
        corporations[2].firedAccountCount = 4;
        corporations[1].applicantCount = 2;
        corporations[1].applicants[0] = p;
        corporations[1].applicants[1] = 8;
        // A marker value: the account shows 4321 if the removal saved the player's money and 1 if
        // it did not.
        serverAccounts[0].money = 1;

        RemovePlayer(p);

        EXPECT_EQ(players[p].inUse, 0);
        EXPECT_EQ(humans[9].inUse, 1);            // the body stays
        EXPECT_EQ(humans[9].playerIndex, -1);
        // The body left behind keeps the account's index, which still ties it to its owner once
        // the player index is gone.
        EXPECT_EQ(humans[9].ownerAccount, 0);
        if (bot) {
            EXPECT_EQ(corporations[2].manager, p);
            EXPECT_EQ(corporations[2].firedAccountCount, 4);
            EXPECT_EQ(corporations[1].applicantCount, 2);
            EXPECT_EQ(serverAccounts[0].money, 1);
        } else {
            EXPECT_EQ(corporations[2].manager, -1);
            EXPECT_EQ(corporations[2].firedAccountCount, 0);
            // Taking applicant 5 out closes the gap: the list 5, 8 becomes 8 with a count of 1.
            ASSERT_EQ(corporations[1].applicantCount, 1);
            EXPECT_EQ(corporations[1].applicants[0], 8);
            EXPECT_EQ(serverAccounts[0].money, 4321);
        }
    }
}

// A leaving player sells all his shares; a World-mode manager's pool is paid
// out while he still counts as manager (half the tenth to him, the rest split
// among the others), and in other modes the pool is left for later.
TEST_F(SessionTest, LeavingManagerSellsSharesAndPaysOutThePoolInWorldMode)
{
    // Four shares at 10 are worth 40: World pays 38, Round 39.2 cut to 39, both added to 4321. The
    // pool pays in score, one point for ten: 10,000 gives 1000 points, of which the manager takes
    // 500 and the two other members 250 each.
    struct Case { int32_t mode; int32_t money; int32_t managerScore; int32_t memberScore; int32_t pool; };
    const Case cases[] = {
        {GAME_MODE_WORLD, 4321 + 38, 500, 250, 0},       // 0.95 x 10 x 4; 10,000 / 10 halved, then split
        {GAME_MODE_ROUND, 4321 + 39, 0, 0, 10000},       // 0.98 x 10 x 4, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetAll();
        gameMode = c.mode;
        const int p = 5;
        for (int q = p; q <= p + 2; q++) {
            players[q].inUse = 1;
            players[q].humanIndex = -1;
            players[q].accountIndex = -1;
            players[q].corporation = 2;
            players[q].score = 0;
        }
        players[p].money = 4321;
        players[p].shares = 4;
        stockRecords[2].price = 10.0f;
        stockRecords[2].totalShares = 104;
        corporations[2].manager = p;
        corporationPools[2].budget = 10000;

        RemovePlayer(p);

        EXPECT_EQ(players[p].shares, 0);
        EXPECT_EQ(stockRecords[2].totalShares, 100);
        // A removed player's record is marked not in use but keeps its money and score, so the
        // sale and the payout can be read after the call.
        EXPECT_EQ(players[p].money, c.money);
        EXPECT_EQ(players[p].score, c.managerScore);
        EXPECT_EQ(players[p + 1].score, c.memberScore);
        EXPECT_EQ(players[p + 2].score, c.memberScore);
        EXPECT_EQ(corporationPools[2].budget, c.pool);
        EXPECT_EQ(corporations[2].manager, -1);
    }
}

TEST_F(SessionTest, RosterFindsAccountsOnlyWithATicket)
{
    joinTicketCount = 1;
    joinTickets[0].accountId = 77;
    joinTickets[0].joinToken = 1234;
    joinTickets[0].phoneNumber = 5550077;
    std::snprintf(joinTickets[0].name, ACCOUNT_NAME_SIZE, "Visitor");
    // Id and token must both match the ticket: here the token is wrong, in the next call the id.
    EXPECT_EQ(FindOrAddServerAccount(77, 999), ACCOUNT_NO_TICKET);
    EXPECT_EQ(FindOrAddServerAccount(78, 1234), ACCOUNT_NO_TICKET);
    EXPECT_EQ(FindOrAddServerAccount(77, 1234), 0);
    EXPECT_EQ(FindOrAddServerAccount(77, 1234), ACCOUNT_NO_TICKET);   // the ticket was used up
    // Raising the count brings the used ticket back, since its record is still in the slot.
    joinTicketCount = 1;
    EXPECT_EQ(FindOrAddServerAccount(77, 1234), 0);   // found again, not added
    EXPECT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].money, ACCOUNT_START_MONEY);
    EXPECT_STREQ(serverAccounts[0].name, "Visitor");
    serverAccountCount = MAX_SERVER_ACCOUNTS;
    joinTicketCount = 1;
    joinTickets[0].accountId = 80;
    EXPECT_EQ(FindOrAddServerAccount(80, 1234), ACCOUNT_ROSTER_FULL);
    EXPECT_EQ(joinTicketCount, 1);   // a full roster keeps the ticket
}
