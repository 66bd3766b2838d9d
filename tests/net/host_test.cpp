// The host side on loopback: a server socket on a free port, raw sockets
// for clients and for the master server. Join refusals with their texts,
// time-outs, leaves and rejoins, master tickets, query replies, client input
// (stale and reordered datagrams included), the send budget and heartbeat,
// and a client that joins, is sent game information, confirms the game and
// is sent state messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audio/voice.h"
#include "codec_test_support.h"
#include "foundation/clock.h"
#include "foundation/settings_values.h"
#include "game/game_tick.h"
#include "items/item_logic.h"
#include "net/admin_commands.h"
#include "net/admission.h"
#include "net/client_input_wire.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net/state_messages.h"
#include "net/world_snapshot.h"
#include "net_test_support.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "rules/player_step.h"
#include "rules/rules_reset.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/captured_log.h"
#include "support/join_request.h"
#include "world/building_placement.h"

namespace {


struct JoinFields
{
    int32_t version = PROTOCOL_VERSION;
    int32_t accountId = 7;
    int32_t token = 99;
    const char* name = "Joiner";
    int32_t looks = 0;
    const char* password = "";
    int32_t protocol = DATA_VERSION;
    int32_t phone = 5550007;
};

class HostTest : public ::testing::Test
{
protected:
    int client = -1;
    uint16_t clientPort = 0;
    int client2 = -1;
    uint16_t client2Port = 0;
    int master = -1;
    uint16_t masterPortRaw = 0;
    uint16_t hostPort = 0;

    void SetUp() override
    {
        ResetCodecTables();
        ResetRulesState();
        ClearSettingsValues();
        hostPort = StartTestHost();
        // Not HasFailure(): a table of cases sets the fixture up again after
        // a case that failed.
        ASSERT_NE(hostPort, 0);
        client = OpenRawSocket(&clientPort);
        client2 = OpenRawSocket(&client2Port);
        master = OpenTestMaster(&masterPortRaw);
    }

    void TearDown() override
    {
        CloseClientSocket(HOST_SLOT);
        close(client);
        close(client2);
        close(master);
    }

    // One receive call once the host socket has something waiting.
    void Pump()
    {
        WaitReadable(clientSockets[HOST_SLOT], 500);
        ReceiveClientMessages();
    }

    void SendMessage(int fd)
    {
        SendRaw(fd, hostPort, sendStream.data, SentMessageSize());
    }

    void SendJoin(int fd, const JoinFields& j)
    {
        WriteJoinRequest(j.accountId, j.token, j.name, j.phone, j.password, j.version, j.protocol, j.looks);
        ASSERT_EQ(SentMessageSize(), 87);
        SendMessage(fd);
    }

    void SendTicket(int fd, int32_t id, int32_t phone, uint64_t platform, int32_t token, const char* name)
    {
        BeginMessage(MSG_MASTER_JOIN_TICKET);
        WriteBytes(&id, 4, 1);
        WriteBytes(&phone, 4, 1);
        WriteBytes(&platform, 8, 1);
        WriteBytes(&token, 4, 1);
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", name);
        WriteBytes(text, 1, 32);
        ASSERT_EQ(SentMessageSize(), 57);
        SendMessage(fd);
    }

    // A ticket from the master, then the join from fd.
    void Join(int fd, const JoinFields& j)
    {
        SendTicket(master, j.accountId, j.phone, 1000 + (uint64_t)j.accountId, j.token, j.name);
        Pump();
        SendJoin(fd, j);
        Pump();
    }

    // The text of the next message 3 at fd, "" when none comes.
    static std::string NextText(int fd)
    {
        uint8_t buffer[256];
        if (!WaitReadable(fd, 300))
            return "";
        const int n = (int)recv(fd, buffer, sizeof buffer, 0);
        if (n < 6 || std::memcmp(buffer, "7DFP", 4) != 0 || buffer[4] != MSG_SERVER_TEXT)
            return "<not a text>";
        const int length = buffer[5] & 63;
        if (n != 6 + length)
            return "<bad size>";
        return std::string((const char*)buffer + 6, (size_t)length);
    }

    static int NextMessage(int fd, uint8_t* buffer, int capacity)
    {
        if (!WaitReadable(fd, 1000))
            return -1;
        return (int)recv(fd, buffer, (size_t)capacity, 0);
    }

    void SendInput(int fd, ClientInputMessage* m)
    {
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder c = WireWriter();
        CodeClientInput(&c, m);
        SendMessage(fd);
    }

    static ClientInputMessage* Input()
    {
        static ClientInputMessage m;
        std::memset(&m, 0, sizeof m);
        m.gameSerial = gameSerial;
        return &m;
    }
};

// [SECTION] Join admission

TEST_F(HostTest, JoinRequestsAreRefusedInTheirOrderWithTheirTexts)
{
    struct Case
    {
        const char* what;
        void (*setUp)(JoinFields* j);
        bool ticket;
        const char* text;   // "" no answer
        int32_t clients;
    } cases[] = {
        {"version byte 37", [](JoinFields* j) { j->version = 37; }, true, "", 0},
        {"protocol 70", [](JoinFields* j) { j->protocol = 70; }, true, "Incompatible version", 0},
        // A peer of 71 speaks the layout with the narrower index fields.
        {"protocol 71", [](JoinFields* j) { j->protocol = 71; }, true, "Incompatible version", 0},
        {"wrong password",
         [](JoinFields* j) {
             j->password = "px";
             serverHasPassword = 1;
             std::snprintf(serverPassword, sizeof serverPassword, "pw");
         },
         true, "Incorrect password", 0},
        {"no ticket yet", [](JoinFields*) {}, false, "", 0},
        {"roster full", [](JoinFields*) { serverAccountCount = MAX_SERVER_ACCOUNTS; }, true, "Connection failed", 0},
        {"banned",
         [](JoinFields* j) {
             bannedPlatformIds[0] = 1000 + (uint64_t)j->accountId;
             bannedPlatformIdCount = 1;
         },
         true, "You are banned from this server", 0},
        {"server full", [](JoinFields*) { maxPlayers = 0; }, true, "Server is full", 0},
        {"admin past the limit",
         [](JoinFields* j) {
             maxPlayers = 0;
             adminPhones[0] = j->phone;
             adminPhoneCount = 1;
         },
         true, "", 1},
        {"right password",
         [](JoinFields* j) {
             j->password = "pw";
             serverHasPassword = 1;
             std::snprintf(serverPassword, sizeof serverPassword, "pw");
         },
         true, "", 1},
        {"no password set, any typed", [](JoinFields* j) { j->password = "anything"; }, true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        JoinFields j;
        c.setUp(&j);
        if (c.ticket) {
            SendTicket(master, j.accountId, j.phone, 1000 + (uint64_t)j.accountId, j.token, j.name);
            Pump();
        }
        SendJoin(client, j);
        Pump();
        EXPECT_EQ(NextText(client), c.text);
        EXPECT_EQ(clientCount, c.clients);
    }
}

// Each look field of a join request is held to its own range: a field at its
// cap is kept, one above it (a modified client) gets the cap, and the fields
// never bleed into each other.
TEST(JoinLooksTest, EachFieldIsCappedAtItsOwnLast)
{
    struct Case {
        int32_t looks;
        int32_t expected[6];  // gender, head, skin, hair colour, hair style, eyes
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {0x000FFFFF, {1, 4, 5, 11, 8, 7}},                 // every field all ones
        {(int32_t)0xFFFFFFFF, {1, 4, 5, 11, 8, 7}},        // bits past the fields ignored
        {(11 << 8) | (7 << 16), {0, 0, 0, 11, 0, 7}},      // at the caps
        {(12 << 8) | (8 << 16), {0, 0, 0, 11, 0, 7}},      // one past them
        {1 | (4 << 1) | (5 << 5) | (8 << 12), {1, 4, 5, 0, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looks);
        int32_t out[6] = {-1, -1, -1, -1, -1, -1};
        UnpackJoinLooks(c.looks, out);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(out[k], c.expected[k]) << "field " << k;
    }
}

TEST_F(HostTest, AnAcceptedJoinMakesAPlayerAndAClientRecord)
{
    JoinFields j;
    // gender 1, head 9 (capped 4), skin 7 (capped 5), hair colour 3, style 15 (8), eyes 2
    j.looks = 1 + 2 * (9 + 16 * (7 + 8 * (3 + 16 * (15 + 16 * 2))));
    Join(client, j);
    ASSERT_EQ(clientCount, 1);
    const ClientState& cs = clientStates[0];
    EXPECT_EQ(cs.port, clientPort);
    EXPECT_EQ(cs.address, LOOPBACK);
    EXPECT_EQ(cs.ackedGameSerial, -1);
    EXPECT_EQ(cs.directorySlot, -1);
    const int p = cs.playerIndex;
    ASSERT_GE(p, 0);
    const Player& pl = players[p];
    EXPECT_STREQ(pl.name, "Joiner");
    EXPECT_EQ(pl.accountIndex, 0);
    EXPECT_EQ(pl.phoneNumber, 5550007);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_GENDER], 1);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_HEAD], 4);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_SKIN_COLOUR], 5);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_HAIR_COLOUR], 3);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_HAIR_STYLE], 8);
    EXPECT_EQ(pl.appearance[PLAYER_LOOK_EYE_COLOUR], 2);
    EXPECT_EQ(pl.money, ACCOUNT_START_MONEY);   // Round mode: the account's money
    EXPECT_EQ(humanPlayerCount, 1);
    EXPECT_EQ(joinTicketCount, 0);
    // The join was announced: the last event is the " Joined" text.
    const GameEvent& e = gameEvents[(gameEventWrite - 1) & GAME_EVENT_INDEX_MASK];
    EXPECT_EQ(e.type, EVENT_TEXT);
    EXPECT_STREQ(e.text, "Joiner Joined");
    // A repeated join only keeps the client alive.
    clientStates[0].timeout = 50;
    SendJoin(client, j);
    Pump();
    EXPECT_EQ(clientCount, 1);
    EXPECT_EQ(clientStates[0].timeout, 0);
    EXPECT_EQ(NextText(client), "");
}

TEST_F(HostTest, TheClientTableNeverTakesTheRecordersRecord)
{
    const int held = CreatePlayer();
    for (int k = 0; k < MAX_CLIENTS; k++) {
        clientStates[k].playerIndex = held;
        clientStates[k].port = (uint16_t)(k + 1);
    }
    clientCount = MAX_CLIENTS;
    clientStates[REPLAY_RECORDER_CLIENT].eventAck = 1234;
    JoinFields j;
    Join(client, j);
    EXPECT_EQ(NextText(client), "Server is full");
    EXPECT_EQ(clientCount, MAX_CLIENTS);
    EXPECT_EQ(clientStates[REPLAY_RECORDER_CLIENT].eventAck, 1234);
}

TEST_F(HostTest, ALongTextIsSentCutTo63Bytes)
{
    const std::string text(80, 'x');
    SendTextMessage(LOOPBACK, clientPort, 0, text.c_str());
    EXPECT_EQ(NextText(client), std::string(63, 'x'));
}

// [SECTION] Time-outs, leaves and rejoins

TEST_F(HostTest, ASilentClientIsDroppedAfter1800CallsAndItsAccountKeepsItsValues)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    SendInput(client, Input());   // the client has loaded the game
    Pump();
    ASSERT_EQ(clientStates[0].ackedGameSerial, gameSerial);
    const int p = clientStates[0].playerIndex;
    players[p].money = 4321;
    for (int call = 0; call < CLIENT_SILENCE_LIMIT; call++)
        ReceiveClientMessages();
    EXPECT_EQ(clientCount, 1);
    ReceiveClientMessages();
    EXPECT_EQ(clientCount, 0);
    EXPECT_EQ(NextText(client), "the server dropped you: nothing heard from you for 30 s");
    EXPECT_EQ(players[p].inUse, 0);
    EXPECT_EQ(serverAccounts[0].money, 4321);
    EXPECT_EQ(serverAccounts[0].nameHold, NAME_HOLD_DROPPED);
    const GameEvent& e = gameEvents[(gameEventWrite - 1) & GAME_EVENT_INDEX_MASK];
    EXPECT_STREQ(e.text, "Joiner Exited");
}

// A client that has not confirmed the current game is still generating its
// level, which blocks its loop and may take longer than the silence limit on
// a busy machine: at the join, and after a game change whose new game its
// input has not named yet. It is waited for (said once in the log) up to
// the loading limit, and then dropped with that cause.
TEST_F(HostTest, AClientStillLoadingIsWaitedForUpToTheLoadingLimit)
{
    for (const bool afterGameChange : {false, true}) {
        SCOPED_TRACE(afterGameChange ? "after a game change" : "at the join");
        TearDown();
        SetUp();
        CapturedLog captured;
        Join(client, JoinFields{});
        ASSERT_EQ(clientCount, 1);
        if (afterGameChange) {
            SendInput(client, Input());
            Pump();
            ASSERT_EQ(clientStates[0].ackedGameSerial, gameSerial);
            gameSerial += 1;
        }
        for (int call = 0; call < CLIENT_LOADING_LIMIT; call++)
            ReceiveClientMessages();
        EXPECT_EQ(clientCount, 1);
        ReceiveClientMessages();
        EXPECT_EQ(clientCount, 0);
        EXPECT_EQ(NextText(client), "the server dropped you: nothing heard from you for 120 s");
        const std::string log = captured.Text();
        EXPECT_EQ(CountInLog(log, "net: player 0 (Joiner) has been silent for 30 s while loading the game; "
                                  "waiting up to 120 s for him"),
                  1)
            << log;
        EXPECT_EQ(CountInLog(log, "game: Joiner left (nothing heard from the client for 120 s while it loaded the game)"),
                  1)
            << log;
    }
}

// The test switch shortens the limit of a client that has loaded the game
// only: one still loading keeps its own.
TEST_F(HostTest, TheSilenceSwitchShortensOnlyALoadedClientsLimit)
{
    setenv(SILENCE_CALLS_ENV, "10", 1);
    ResetHostReceive();
    Join(client, JoinFields{});
    JoinFields second;
    second.accountId = 8;
    second.token = 5;
    second.name = "Second";
    second.phone = 5550008;
    Join(client2, second);
    ASSERT_EQ(clientCount, 2);
    SendInput(client, Input());   // the first has loaded the game
    Pump();
    for (int call = 0; call < 9; call++)
        ReceiveClientMessages();
    EXPECT_EQ(clientCount, 2);
    ReceiveClientMessages();
    ASSERT_EQ(clientCount, 1);
    EXPECT_EQ(players[clientStates[0].playerIndex].accountId, 8);
    unsetenv(SILENCE_CALLS_ENV);
    ResetHostReceive();
}

TEST_F(HostTest, AWorldHostWithoutJoinTextsDropsSilently)
{
    gameMode = GAME_MODE_WORLD;
    hostShowJoinExit = 0;
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    const int32_t events = gameEventWrite;
    clientStates[0].timeout = CLIENT_LEAVE_TIMEOUT;
    ReceiveClientMessages();
    EXPECT_EQ(clientCount, 0);
    // RemovePlayer posts the player's info event; no text follows it.
    for (int32_t i = events; i != gameEventWrite; i = (i + 1) & GAME_EVENT_INDEX_MASK)
        EXPECT_NE(gameEvents[i].type, EVENT_TEXT);
}

TEST_F(HostTest, ALeaveDropsTheClientAtTheNextCall)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    BeginMessage(MSG_CLIENT_LEAVES);
    SendMessage(client);
    Pump();
    EXPECT_EQ(clientCount, 1);
    EXPECT_EQ(clientStates[0].timeout, CLIENT_LEAVE_TIMEOUT);
    ReceiveClientMessages();
    EXPECT_EQ(clientCount, 0);
    EXPECT_EQ(NextText(client), "");   // he knows why he is gone
}

// The server's admin reads who came and went, and why each went, in the log:
// a leave, silence and a kick each say so.
TEST_F(HostTest, TheLogTellsEachJoinAndLeaveWithItsCause)
{
    CapturedLog captured;
    Join(client, JoinFields{});
    JoinFields second;
    second.accountId = 8;
    second.token = 5;
    second.name = "Second";
    second.phone = 5550008;
    Join(client2, second);
    ASSERT_EQ(clientCount, 2);
    SendInput(client2, Input());   // the second has loaded the game
    Pump();
    const int firstPlayer = clientStates[0].playerIndex;
    const int secondPlayer = clientStates[1].playerIndex;
    BeginMessage(MSG_CLIENT_LEAVES);
    SendMessage(client);
    Pump();
    ReceiveClientMessages();
    ASSERT_EQ(clientCount, 1);
    for (int call = 0; call <= CLIENT_SILENCE_LIMIT; call++)
        ReceiveClientMessages();
    ASSERT_EQ(clientCount, 0);
    const std::string log = captured.Text();
    const std::string joined = "game: Joiner joined (player " + std::to_string(firstPlayer)
                               + ", account 7, from 127.0.0.1:" + std::to_string(clientPort) + ")";
    const std::string joinedSecond = "game: Second joined (player " + std::to_string(secondPlayer)
                                     + ", account 8, from 127.0.0.1:" + std::to_string(client2Port) + ")";
    EXPECT_EQ(CountInLog(log, joined), 1) << log;
    EXPECT_EQ(CountInLog(log, joinedSecond), 1) << log;
    EXPECT_EQ(CountInLog(log, "game: Joiner left (left the server)"), 1) << log;
    EXPECT_EQ(CountInLog(log, "game: Second left (nothing heard from the client for 30 s)"), 1) << log;
    EXPECT_LT(log.find(joined), log.find("game: Joiner left"));

    // A kicked client's record runs out as a silent one would: the log says kicked.
    CapturedLog kickLog;
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    KickClient(0);
    for (int call = 0; call <= CLIENT_SILENCE_LIMIT && clientCount > 0; call++)
        ReceiveClientMessages();
    EXPECT_EQ(clientCount, 0);
    EXPECT_EQ(CountInLog(kickLog.Text(), "game: Joiner left (kicked)"), 1);
}

TEST_F(HostTest, ARejoinTakesThePlayerOverWithoutTouchingTheAccount)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    const int p = clientStates[0].playerIndex;
    players[p].money = 8888;
    serverAccounts[0].money = 7777;
    serverAccounts[0].score = 12;
    CapturedLog captured;
    Join(client2, JoinFields{});
    ASSERT_EQ(clientCount, 2);
    // The admin reads the second join too, from its new port.
    const std::string again = "game: Joiner joined (player " + std::to_string(p) + ", account 7, from 127.0.0.1:"
                              + std::to_string(client2Port) + ")";
    EXPECT_EQ(CountInLog(captured.Text(), again), 1) << captured.Text();
    EXPECT_EQ(clientStates[0].playerIndex, -1);
    EXPECT_EQ(clientStates[1].playerIndex, p);
    EXPECT_EQ(clientStates[1].port, client2Port);
    EXPECT_EQ(players[p].money, 8888);
    // The fresh player made for the second join is let go without writing
    // its defaults into the account.
    EXPECT_EQ(serverAccounts[0].money, 7777);
    EXPECT_EQ(serverAccounts[0].score, 12);
    ReceiveClientMessages();
    ASSERT_EQ(clientCount, 1);
    EXPECT_EQ(clientStates[0].port, client2Port);
    EXPECT_EQ(players[p].inUse, 1);
}

// [SECTION] Bodies left behind and their shares

namespace {

constexpr int BODY = 5;
constexpr int SHARE_CORPORATION = 2;

// A body of corporation 2 left in the world by account 0 with its shares.
void LeaveBody(int h, int32_t shares)
{
    Human* body = &humans[h];
    body->inUse = 1;
    body->playerIndex = -1;
    body->ownerAccount = 0;
    body->corporation = SHARE_CORPORATION;
    body->heldShares = shares;
}

} // namespace

// The whole road in World mode: a player of corporation 2 holds 40 shares,
// the player step keeps their count on his body, leaving sells them (at 95
// per cent of the price) and leaves the body to his account, and joining
// again gives him the body back and buys the 40 shares at the full price.
TEST_F(HostTest, AWorldPlayerWhoLeavesAndComesBackBuysHisBodysSharesBack)
{
    gameMode = GAME_MODE_WORLD;
    stockRecords[SHARE_CORPORATION].price = 100.0f;
    stockRecords[SHARE_CORPORATION].totalShares = 140;
    JoinFields j;
    Join(client, j);
    ASSERT_EQ(clientCount, 1);
    const int p = clientStates[0].playerIndex;
    Player* player = &players[p];
    LeaveBody(BODY, 0);
    humans[BODY].playerIndex = p;
    player->humanIndex = BODY;
    player->corporation = SHARE_CORPORATION;
    player->shares = 40;
    player->money = 10000;
    UpdatePlayers();
    EXPECT_EQ(humans[BODY].heldShares, 40);

    clientStates[0].timeout = CLIENT_LEAVE_TIMEOUT;
    ReceiveClientMessages();
    ASSERT_EQ(clientCount, 0);
    EXPECT_EQ(serverAccounts[0].money, 10000 + 3800);
    EXPECT_EQ(stockRecords[SHARE_CORPORATION].totalShares, 100);
    EXPECT_EQ(humans[BODY].ownerAccount, 0);
    EXPECT_EQ(humans[BODY].playerIndex, -1);
    EXPECT_EQ(humans[BODY].heldShares, 40);

    const int32_t changes = humanChangeCounter[BODY];
    j.token = 100;   // the first token was used up
    Join(client2, j);
    ASSERT_EQ(clientCount, 1);
    const int q = clientStates[0].playerIndex;
    EXPECT_EQ(players[q].humanIndex, BODY);
    EXPECT_EQ(humans[BODY].playerIndex, q);
    EXPECT_EQ(players[q].corporation, SHARE_CORPORATION);
    EXPECT_EQ(players[q].shares, 40);
    EXPECT_EQ(players[q].money, 13800 - 4000);
    EXPECT_EQ(stockRecords[SHARE_CORPORATION].totalShares, 140);
    EXPECT_EQ(humanChangeCounter[BODY], changes + 1);
}

// The buy-back by the cases that decide it: the money must be strictly
// greater than the cost, a holding never passes 10000 shares across two
// bodies, a body without a corporation has nothing to sell back, and only
// World mode buys (the other modes put the uniform on instead).
TEST_F(HostTest, TheBuyBackNeedsMoreMoneyThanItCostsAndStopsAtTenThousandShares)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t money;
        float price;
        int32_t firstShares, secondShares;   // -1: no second body
        int32_t bodyCorporation;
        int32_t shares, moneyAfter, totalAfter;
    };
    const Case cases[] = {
        {"money just above the cost", GAME_MODE_WORLD, 4001, 100.0f, 40, -1, SHARE_CORPORATION, 40, 1, 140},
        {"money equal to the cost", GAME_MODE_WORLD, 4000, 100.0f, 40, -1, SHARE_CORPORATION, 0, 4000, 100},
        {"two bodies, capped", GAME_MODE_WORLD, 50000, 1.0f, 6000, 6000, SHARE_CORPORATION, 10000, 40000, 10100},
        {"fractional cost truncates", GAME_MODE_WORLD, 1000, 2.5f, 3, -1, SHARE_CORPORATION, 3, 992, 103},
        {"no corporation", GAME_MODE_WORLD, 5000, 100.0f, 40, -1, CORPORATION_NONE, 0, 5000, 100},
        {"Round mode keeps the money", GAME_MODE_ROUND, 5000, 100.0f, 40, -1, SHARE_CORPORATION, 0, 5000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        gameMode = c.mode;
        stockRecords[SHARE_CORPORATION].price = c.price;
        stockRecords[SHARE_CORPORATION].totalShares = 100;
        JoinFields j;
        Join(client, j);
        ASSERT_EQ(clientCount, 1);
        clientStates[0].timeout = CLIENT_LEAVE_TIMEOUT;
        ReceiveClientMessages();
        ASSERT_EQ(clientCount, 0);
        serverAccounts[0].money = c.money;
        LeaveBody(BODY, c.firstShares);
        humans[BODY].corporation = c.bodyCorporation;
        if (c.secondShares >= 0)
            LeaveBody(BODY + 1, c.secondShares);
        j.token = 100;
        Join(client, j);
        ASSERT_EQ(clientCount, 1);
        const Player& player = players[clientStates[0].playerIndex];
        EXPECT_EQ(player.humanIndex, c.secondShares >= 0 ? BODY + 1 : BODY);
        EXPECT_EQ(player.shares, c.shares);
        EXPECT_EQ(player.money, c.moneyAfter);
        EXPECT_EQ(stockRecords[SHARE_CORPORATION].totalShares, c.totalAfter);
        if (c.mode != GAME_MODE_WORLD) {
            EXPECT_EQ(player.menu, 0);
            EXPECT_EQ(player.appearance[PLAYER_LOOK_UNIFORM_ON], 1);
        }
    }
}

TEST_F(HostTest, ABannedAccountIsDroppedAtTheNextCall)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    serverAccounts[0].banCountdown = 10;
    ReceiveClientMessages();
    EXPECT_EQ(clientCount, 0);
}

// [SECTION] Master messages, tickets and queries

TEST_F(HostTest, TicketsAgeOutAndAnIdenticalTicketOnlyRefreshes)
{
    SendTicket(master, 1, 2, 3, 4, "First");
    Pump();
    ASSERT_EQ(joinTicketCount, 1);
    for (int call = 0; call < 10; call++)
        ReceiveClientMessages();
    EXPECT_EQ(joinTickets[0].age, 10);
    SendTicket(master, 1, 2, 3, 4, "Other name");
    Pump();
    EXPECT_EQ(joinTicketCount, 1);
    EXPECT_STREQ(joinTickets[0].name, "First");
    EXPECT_EQ(joinTickets[0].age, 0);
    for (int call = 0; call < JOIN_TICKET_MAX_AGE; call++)
        ReceiveClientMessages();
    EXPECT_EQ(joinTicketCount, 1);
    ReceiveClientMessages();
    EXPECT_EQ(joinTicketCount, 0);
}

TEST_F(HostTest, MasterMessagesFromAnyoneElseAreDropped)
{
    SendTicket(client, 1, 2, 3, 4, "Forged");
    Pump();
    EXPECT_EQ(joinTicketCount, 0);
    uint32_t address = 0x01020304;
    uint16_t port = 4567;
    BeginMessage(MSG_MASTER_LISTING);
    WriteBytes(&address, 4, 1);
    WriteBytes(&port, 2, 1);
    SendMessage(client);
    Pump();
    EXPECT_EQ(hostPublicAddress, 0u);
    SendMessage(master);
    Pump();
    EXPECT_EQ(hostPublicAddress, 0x01020304u);
    EXPECT_EQ(hostPublicPort, 4567);
}

TEST_F(HostTest, QueryRepliesGrowWithTheAskersVersion)
{
    std::snprintf(listenServerName, sizeof listenServerName, "Test Server");
    serverId = 0xA1B2C3D4u;
    serverHasPassword = 1;
    struct Case
    {
        int32_t version;
        int size;
    } cases[] = {{5, 45}, {6, 45}, {7, 49}, {27, 55}, {30, 56}, {38, 58}};
    for (const Case& c : cases) {
        BeginMessage(MSG_SERVER_QUERY);
        WriteBits(&c.version, 8);
        const int32_t stamp = 0x01020304;
        WriteBytes(&stamp, 4, 1);
        ASSERT_EQ(SentMessageSize(), 10);
        SendMessage(client);
        Pump();
        uint8_t reply[128];
        const int n = NextMessage(client, reply, sizeof reply);
        EXPECT_EQ(n, c.size) << c.version;
        ASSERT_GE(n, 45);
        EXPECT_EQ(reply[4], MSG_SERVER_ANSWER);
        EXPECT_EQ(reply[5], PROTOCOL_VERSION);
        EXPECT_EQ(reply[6], 0x04);
        EXPECT_STREQ((const char*)reply + 13, "Test Server");
        if (n >= 49) {
            uint32_t id;
            std::memcpy(&id, reply + 45, 4);
            EXPECT_EQ(id, 0xA1B2C3D4u);
        }
        if (n == 58) {
            EXPECT_EQ(reply[55] & 1, 1);                                 // password bit
            EXPECT_EQ((reply[55] >> 1) | ((reply[56] & 1) << 7), PROTOCOL_REVISION);
            EXPECT_EQ((reply[56] >> 1) | ((reply[57] & 1) << 7), DATA_VERSION);
        }
    }
}

namespace {

// A raw UDP socket bound to another loopback address (the whole of
// 127.0.0.0/8 is this machine).
int OpenRawSocketAt(uint32_t address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    if (bind(fd, (const sockaddr*)&local, sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Answers waiting at fd, counted until none comes for a moment.
int CountAnswers(int fd)
{
    int n = 0;
    uint8_t buffer[128];
    while (WaitReadable(fd, 150)) {
        if (recv(fd, buffer, sizeof buffer, 0) > 4 && buffer[4] == MSG_SERVER_ANSWER)
            n++;
    }
    return n;
}

} // namespace

// The answer is almost six times the query: a sender that anyone can forge
// gets a bounded number of answers a window, counted by address and port,
// all the ports of one address together a bounded number too, and is
// answered again once the window has passed.
TEST_F(HostTest, QueriesFromOneAddressAreAnsweredAtABoundedRate)
{
    const int elsewhere = OpenRawSocketAt(LOOPBACK + 1);
    ASSERT_GE(elsewhere, 0);
    // The host's answers are built in the same send buffer: the query is
    // written afresh before each send.
    auto sendQuery = [this](int fd) {
        BeginMessage(MSG_SERVER_QUERY);
        const int32_t version = PROTOCOL_VERSION, stamp = 1;
        WriteBits(&version, 8);
        WriteBytes(&stamp, 4, 1);
        SendMessage(fd);
    };
    const int burst = QUERY_ANSWERS_PER_WINDOW + 8;
    for (int k = 0; k < burst; k++)
        sendQuery(client);
    Pump();
    EXPECT_EQ(CountAnswers(client), QUERY_ANSWERS_PER_WINDOW);
    // Another port of the same address has a share of its own...
    sendQuery(client2);
    Pump();
    EXPECT_EQ(CountAnswers(client2), 1);
    // ...but the ports of one address together no more than their bound.
    int sprayed = 0;
    for (int k = 0; k < 4 * QUERY_ANSWERS_PER_ADDRESS; k++)
        sprayed += QueryAnswerAllowed(LOOPBACK + 2, (uint16_t)(20000 + k), 0);
    EXPECT_EQ(sprayed, QUERY_ANSWERS_PER_ADDRESS);
    EXPECT_EQ(QueryAnswerAllowed(LOOPBACK + 2, 30000, 0), 0);
    // Another address has a count of its own.
    sendQuery(elsewhere);
    Pump();
    EXPECT_EQ(CountAnswers(elsewhere), 1);
    // Joins are not queries: the limit does not touch them.
    Join(client, JoinFields{});
    EXPECT_EQ(clientCount, 1);
    // The window passes.
    for (int64_t call = 0; call < QUERY_WINDOW_CALLS; call++)
        ReceiveClientMessages();
    sendQuery(client2);
    Pump();
    EXPECT_EQ(CountAnswers(client2), 1);
    close(elsewhere);
}

// Every asker of a window is held and counted: once the window's budget is
// given out, and once the table holds QUERY_ASKERS askers, a newcomer is not
// answered; the next window opens the table again, and shares its budget
// among as many askers as the last one had. Each platform peer (address 0)
// counts by its own id.
TEST_F(HostTest, AWindowsAnswersStayWithinTheBudgetAndTheNextIsShared)
{
    int answered = 0;
    for (int k = 0; k < QUERY_ASKERS - 2; k++)
        answered += QueryAnswerAllowed(0x0A000000u + (uint32_t)k * 7919u, 1, 0);
    answered += QueryAnswerAllowed(0, 0, 11);
    answered += QueryAnswerAllowed(0, 0, 12);
    EXPECT_EQ(answered, QUERY_ANSWER_BUDGET);
    EXPECT_EQ(QueryAnswerAllowed(0x0B000000u, 1, 0), 0);
    EXPECT_EQ(QueryAnswerAllowed(0, 0, 13), 0);
    for (int64_t call = 0; call < QUERY_WINDOW_CALLS; call++)
        ReceiveClientMessages();
    EXPECT_EQ(QueryAnswerAllowed(0x0B000000u, 1, 0), 1);
    EXPECT_EQ(QueryAnswerAllowed(0, 0, 13), 1);
    EXPECT_EQ(QueryAnswerAllowed(0, 0, 11), 1);
    // The last window had QUERY_ASKERS askers: a share of one answer each.
    EXPECT_EQ(QueryAnswerAllowed(0, 0, 11), 0);
    EXPECT_EQ(QueryAnswerAllowed(0x0A000000u, 1, 0), 1);
    EXPECT_EQ(QueryAnswerAllowed(0x0A000000u, 1, 0), 0);
}

namespace {

// A socket on every local address at one port: it takes the answers sent
// to made-up senders 127.1.x.y at that port.
int OpenSinkSocket(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    if (bind(fd, (const sockaddr*)&local, sizeof local) != 0 || getsockname(fd, (sockaddr*)&local, &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(local.sin_port);
    return fd;
}

// The answers waiting at fd. Loopback delivers a datagram within its send,
// so nothing is waited for.
int TakeAnswers(int fd)
{
    int n = 0;
    uint8_t buffer[128];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0)
            return n;
        if (got > 4 && buffer[4] == MSG_SERVER_ANSWER)
            n++;
    }
}

// A query handed to the host as its receive loop hands over each datagram,
// from a sender that sent nothing.
void FeedQuery(uint32_t address, uint16_t port)
{
    BeginMessage(MSG_SERVER_QUERY);
    const int32_t version = PROTOCOL_VERSION, stamp = 0x5EED;
    WriteBits(&version, 8);
    WriteBytes(&stamp, 4, 1);
    const int32_t size = SentMessageSize();
    std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
    BeginReading(size);
    senderAddress = address;
    senderPort = port;
    senderPeer = 0;
    TakeHostMessage();
}

constexpr int FLOODERS = 1000;
constexpr int FLOOD_SECONDS = 10;

struct FloodTally
{
    int browserAsked = 0;
    int browserAnswered = 0;
    int neighbourAsked = 0;
    int neighbourAnswered = 0;
    int64_t floodAnswers = 0;
    int mostInAWindow = 0;   // answers of all askers in one second
    int sprayAnswers = 0;
};

// Sockets on the browser's address, one a port, each asking at every
// receive call: a sender on many ports that does not know the browser's.
struct Sprayer
{
    std::vector<int> sockets;
    std::vector<uint16_t> ports;
};

// FLOODERS addresses each ask twenty times a second (a third of them at
// each receive call, their answers taken at the sink) while a browser on
// this machine's address asks twice a second, for FLOOD_SECONDS. A
// neighbour on the browser's address and another port (neighbour >= 0) asks
// at every receive call.
FloodTally RunQueryFlood(int sink, uint16_t sinkPort, int browser, uint16_t browserPort, int neighbour,
                         uint16_t neighbourPort, const Sprayer& sprayer = {})
{
    FloodTally t;
    const int64_t calls = FLOOD_SECONDS * QUERY_WINDOW_CALLS;
    int windowAnswers = 0;
    for (int64_t call = 1; call <= calls; call++) {
        ReceiveClientMessages();   // the host's receive call number `call`
        if (call % QUERY_WINDOW_CALLS == 0) {
            t.mostInAWindow = std::max(t.mostInAWindow, windowAnswers);
            windowAnswers = 0;
        }
        for (size_t k = 0; k < sprayer.ports.size(); k++) {
            FeedQuery(LOOPBACK, sprayer.ports[k]);
            const int got = TakeAnswers(sprayer.sockets[k]);
            t.sprayAnswers += got;
            windowAnswers += got;
        }
        // The sink is emptied often enough that it never drops an answer.
        for (int k = (int)(call % 3), fed = 1; k < FLOODERS; k += 3, fed++) {
            FeedQuery(0x7F010000u + 1u + (uint32_t)k * 37u, sinkPort);
            if (fed % 32 == 0) {
                const int n = TakeAnswers(sink);
                t.floodAnswers += n;
                windowAnswers += n;
            }
        }
        const int n = TakeAnswers(sink);
        t.floodAnswers += n;
        windowAnswers += n;
        if (neighbour >= 0) {
            FeedQuery(LOOPBACK, neighbourPort);
            t.neighbourAsked++;
            const int got = TakeAnswers(neighbour);
            t.neighbourAnswered += got;
            windowAnswers += got;
        }
        if (call % (QUERY_WINDOW_CALLS / 2) == 7) {
            FeedQuery(LOOPBACK, browserPort);
            t.browserAsked++;
            const int got = TakeAnswers(browser);
            t.browserAnswered += got;
            windowAnswers += got;
        }
    }
    t.mostInAWindow = std::max(t.mostInAWindow, windowAnswers);
    std::printf("browser answered %d of %d; neighbour answered %d of %d; flood answered %lld over %d s, at most %d "
                "answers in a second (budget %d); sprayer answered %d\n",
                t.browserAnswered, t.browserAsked, t.neighbourAnswered, t.neighbourAsked,
                (long long)t.floodAnswers, FLOOD_SECONDS, t.mostInAWindow, QUERY_ANSWER_BUDGET, t.sprayAnswers);
    return t;
}

} // namespace

// A thousand addresses each ask twenty times a second while a browser asks
// twice a second, for ten seconds: the browser is answered nearly every
// time, and no second sees more answers than the budget.
TEST_F(HostTest, AFloodFromAThousandAddressesLeavesABrowserItsAnswers)
{
    uint16_t sinkPort = 0;
    const int sink = OpenSinkSocket(&sinkPort);
    ASSERT_GE(sink, 0);
    const FloodTally t = RunQueryFlood(sink, sinkPort, client, clientPort, -1, 0);
    close(sink);
    EXPECT_EQ(t.browserAsked, 2 * FLOOD_SECONDS);
    EXPECT_GE(t.browserAnswered, 18);
    EXPECT_LE(t.mostInAWindow, QUERY_ANSWER_BUDGET);
    // The flood is answered too, within its share: the budget is not left idle.
    EXPECT_GT(t.floodAnswers, (int64_t)FLOODERS * FLOOD_SECONDS);
}

// The same flood, and a sender on the browser's own address (another port)
// asking sixty times a second: not knowing the browser's port, it takes
// only a share of its own, and the browser is still answered at least 18
// times in 20 (90 %), with all the answers within the same budget.
TEST_F(HostTest, ASenderOnTheBrowsersAddressLeavesTheBrowserItsAnswers)
{
    uint16_t sinkPort = 0;
    const int sink = OpenSinkSocket(&sinkPort);
    ASSERT_GE(sink, 0);
    const FloodTally t = RunQueryFlood(sink, sinkPort, client, clientPort, client2, client2Port);
    close(sink);
    EXPECT_EQ(t.browserAsked, 2 * FLOOD_SECONDS);
    EXPECT_GE(t.browserAnswered, 18);
    EXPECT_LE(t.mostInAWindow, QUERY_ANSWER_BUDGET);
    // The neighbour gets about an asker's share of a thousand (the first
    // second's askers come in over that second, so its share starts larger),
    // not the browser's.
    EXPECT_LE(t.neighbourAnswered, 2 * FLOOD_SECONDS * (QUERY_ANSWER_BUDGET / FLOODERS));
}

// The same flood, and a sender on the browser's address asking at every
// receive call from many ports, more than enough to spend the address's
// whole bound. The browser was answered before the sender came: the share
// of a port answered before is kept for it, so the browser is still
// answered at its rate, the sender's ports together get no more than the
// address's bound, and every second stays within the budget.
TEST_F(HostTest, ASenderOnManyPortsOfTheBrowsersAddressLeavesTheBrowserItsAnswers)
{
    constexpr int SPRAY_PORTS = 64;
    uint16_t sinkPort = 0;
    const int sink = OpenSinkSocket(&sinkPort);
    ASSERT_GE(sink, 0);
    Sprayer sprayer;
    for (int k = 0; k < SPRAY_PORTS; k++) {
        uint16_t port = 0;
        const int fd = OpenRawSocket(&port);
        ASSERT_GE(fd, 0);
        sprayer.sockets.push_back(fd);
        sprayer.ports.push_back(port);
    }
    // The browser lists this server in the second before the sender comes.
    ReceiveClientMessages();
    FeedQuery(LOOPBACK, clientPort);
    ASSERT_EQ(TakeAnswers(client), 1);
    for (int64_t call = 1; call < QUERY_WINDOW_CALLS; call++)
        ReceiveClientMessages();
    const FloodTally t = RunQueryFlood(sink, sinkPort, client, clientPort, -1, 0, sprayer);
    close(sink);
    for (int fd : sprayer.sockets)
        close(fd);
    EXPECT_EQ(t.browserAsked, 2 * FLOOD_SECONDS);
    EXPECT_GE(t.browserAnswered, 18);
    EXPECT_LE(t.mostInAWindow, QUERY_ANSWER_BUDGET);
    // The sender's ports together within the address's bound (the tally's
    // seconds need not fall on the host's windows, hence one window more).
    EXPECT_LE(t.sprayAnswers, QUERY_ANSWERS_PER_ADDRESS * (FLOOD_SECONDS + 1));
    EXPECT_GT(t.sprayAnswers, 0);
}

TEST_F(HostTest, KickedSendersAreIgnored)
{
    ASSERT_EQ(AddKickedSender(LOOPBACK, 0), 1);
    BeginMessage(MSG_SERVER_QUERY);
    const int32_t version = 38;
    WriteBits(&version, 8);
    WriteBytes(&version, 4, 1);
    SendMessage(client);
    Pump();
    EXPECT_FALSE(WaitReadable(client, 200));
    // A kicked platform peer does not stand for every peer.
    EXPECT_EQ(AddKickedSender(0, 77), 1);
    EXPECT_EQ(SenderKicked(0, 77), 1);
    EXPECT_EQ(SenderKicked(0, 78), 0);
}

// [SECTION] Client input

TEST_F(HostTest, InputFillsThePlayerAndTheRecord)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    const int p = clientStates[0].playerIndex;
    ClientInputMessage* m = Input();
    m->controlAxes[3] = 1.0f;
    m->controlFlags = 0x55;
    m->controlMode = 2;
    m->eventsPlayed = 40;
    m->cameraPosition = {10, 20, 30};
    m->followedHuman = 255;
    m->relevanceAck = 17;
    m->streamAck = 9;
    m->pingSequence = 1;
    m->pingStamp = 123456;
    m->voice[5].slot = 1;
    m->voice[5].length = 3;
    m->voice[5].range = 2;
    m->voice[5].packet[0] = 0xAB;
    m->commandCount = 1;
    m->firstCommand = 0;
    m->commands[0] = {INPUT_COMMAND_TEXT, 2, 1, 0, {'h', 'i'}};
    SendInput(client, m);
    Pump();
    const ClientState& cs = clientStates[0];
    EXPECT_EQ(cs.ackedGameSerial, gameSerial);
    EXPECT_EQ(cs.timeout, 0);
    EXPECT_NEAR(players[p].inputs[3], 1.0f, 1e-6f);
    EXPECT_EQ(players[p].controlFlags, 0x55);
    EXPECT_EQ(players[p].controlMode, 2);
    EXPECT_EQ(cs.eventAck, 40);
    EXPECT_EQ(cs.cameraPosition.z, 30.0f);
    EXPECT_EQ(cs.followedHuman, -1);
    EXPECT_EQ(cs.relevanceAck, 17);
    EXPECT_EQ(cs.streamAck, 9);
    EXPECT_EQ(cs.pingTime, 123456);
    EXPECT_EQ(players[p].commandWrite, 1);
    EXPECT_STREQ(players[p].commands[0].text, "hi");
    EXPECT_EQ(playerVoices[p].packetLengths[1], 3);
    EXPECT_EQ(playerVoices[p].packets[1][0], 0xAB);
    EXPECT_EQ(playerVoices[p].packetWriteIndex, 2);
}

TEST_F(HostTest, InputOfAnOldGameOnlyKeepsTheClientAlive)
{
    Join(client, JoinFields{});
    const int p = clientStates[0].playerIndex;
    clientStates[0].timeout = 100;
    ClientInputMessage* m = Input();
    m->gameSerial = gameSerial - 1;
    m->controlFlags = 0x77;
    m->eventsPlayed = 40;
    m->pingSequence = 1;
    SendInput(client, m);
    Pump();
    EXPECT_EQ(clientStates[0].timeout, 0);
    EXPECT_EQ(clientStates[0].ackedGameSerial, gameSerial - 1);
    EXPECT_EQ(players[p].controlFlags, 0);
    EXPECT_EQ(clientStates[0].eventAck, 0);
}

TEST_F(HostTest, StaleOrRepeatedInputNeverRerunsOldCommands)
{
    Join(client, JoinFields{});
    const int p = clientStates[0].playerIndex;
    Player* pl = &players[p];
    ClientInputMessage* m = Input();
    m->commandCount = 3;
    m->firstCommand = 0;
    for (int k = 0; k < 3; k++)
        m->commands[k] = {INPUT_COMMAND_SLOT, k, 0, 0, {}};
    m->pingSequence = 10;
    SendInput(client, m);
    Pump();
    ASSERT_EQ(pl->commandWrite, 3);
    pl->commandRead = 3;   // the rules carried them out

    // The same commands again in a newer message: nothing new is stored.
    m->pingSequence = 11;
    SendInput(client, m);
    Pump();
    EXPECT_EQ(pl->commandWrite, 3);

    // A late datagram from before: ignored whole.
    m->pingSequence = 9;
    m->commandCount = 1;
    m->commands[0] = {INPUT_COMMAND_SLOT, 99, 0, 0, {}};
    SendInput(client, m);
    Pump();
    EXPECT_EQ(pl->commandWrite, 3);
    EXPECT_EQ(pl->commands[0].a, 0);

    // A newer message that still starts behind the read index.
    m->pingSequence = 12;
    m->firstCommand = 1;
    m->commandCount = 3;
    for (int k = 0; k < 3; k++)
        m->commands[k] = {INPUT_COMMAND_SLOT, 50 + k, 0, 0, {}};
    SendInput(client, m);
    Pump();
    EXPECT_EQ(pl->commandWrite, 3);
    EXPECT_EQ(pl->commands[1].a, 1);

    // A first index past the ring with no commands leaves the ring as it is.
    m->pingSequence = 13;
    m->firstCommand = 200;
    m->commandCount = 0;
    SendInput(client, m);
    Pump();
    EXPECT_EQ(pl->commandWrite, 3);

    // New commands after the held ones are appended.
    m->pingSequence = 14;
    m->firstCommand = 3;
    m->commandCount = 2;
    m->commands[0] = {INPUT_COMMAND_SLOT, 7, 0, 0, {}};
    m->commands[1] = {INPUT_COMMAND_SLOT, 8, 0, 0, {}};
    SendInput(client, m);
    Pump();
    EXPECT_EQ(pl->commandWrite, 5);
    EXPECT_EQ(pl->commands[4].a, 8);
}

// The host reads every message into one record: a field a command's kind
// leaves off the wire must not keep what an earlier message put there.
TEST_F(HostTest, ACommandTakesNothingOfAnEarlierMessagesCommand)
{
    Join(client, JoinFields{});
    const int p = clientStates[0].playerIndex;
    Player* pl = &players[p];
    ClientInputMessage* m = Input();
    m->commandCount = 1;
    m->firstCommand = 0;
    m->commands[0] = {INPUT_COMMAND_ACTION, 5, 6, 77, {}};
    m->voice[2].slot = 9;
    m->voice[2].length = 5;
    m->voice[2].range = 1;
    std::memcpy(m->voice[2].packet, "\x11\x22\x33\x44\x55", 5);
    m->pingSequence = 1;
    SendInput(client, m);
    Pump();
    ASSERT_EQ(pl->commandWrite, 1);
    ASSERT_EQ(pl->commands[0].c, 77);

    // A text command carries no third argument.
    m = Input();
    m->commandCount = 1;
    m->firstCommand = 1;
    m->commands[0] = {INPUT_COMMAND_TEXT, 11, 2, 0, {}};
    std::memcpy(m->commands[0].data, "hello there", 11);
    m->voice[2].slot = 9;
    m->voice[2].length = 2;
    m->voice[2].packet[0] = 0x66;
    m->voice[2].packet[1] = 0x77;
    m->pingSequence = 2;
    SendInput(client, m);
    Pump();
    ASSERT_EQ(pl->commandWrite, 2);
    EXPECT_EQ(pl->commands[1].c, 0);
    EXPECT_STREQ(pl->commands[1].text, "hello there");
    // The second packet into the same slot.
    EXPECT_EQ(playerVoices[p].packetLengths[9], 2);
    EXPECT_EQ(playerVoices[p].packets[9][1], 0x77);

    // A slot command carries no text and no third argument.
    m = Input();
    m->commandCount = 1;
    m->firstCommand = 2;
    m->commands[0] = {INPUT_COMMAND_SLOT, 3, 4, 0, {}};
    m->pingSequence = 3;
    SendInput(client, m);
    Pump();
    ASSERT_EQ(pl->commandWrite, 3);
    EXPECT_EQ(pl->commands[2].a, 3);
    EXPECT_EQ(pl->commands[2].b, 4);
    EXPECT_EQ(pl->commands[2].c, 0);
    EXPECT_STREQ(pl->commands[2].text, "");
}

// Messages of several commands after one another, one of them cut short:
// every command stored holds its own message's fields and nothing of a
// command that stood at its place in an earlier message.
TEST_F(HostTest, EveryCommandOfAMessageTakesNothingOfEarlierMessagesCommands)
{
    Join(client, JoinFields{});
    Player* pl = &players[clientStates[0].playerIndex];
    struct Sent
    {
        InputCommandRecord commands[4];
        int count;
        bool cut;   // the datagram loses its last bytes: nothing of it is taken
    };
    auto text = [](int32_t length, int32_t range, const char* s) {
        InputCommandRecord r = {INPUT_COMMAND_TEXT, length, range, 0, {}};
        std::memcpy(r.data, s, (size_t)length);
        return r;
    };
    auto menu = [](int32_t choice, int32_t value, const char* s) {
        InputCommandRecord r = {INPUT_COMMAND_MENU, choice, value, 0, {}};
        std::memcpy(r.data, s, INPUT_MENU_DATA_BYTES);
        return r;
    };
    const Sent sent[] = {
        {{text(9, 2, "first one"), {INPUT_COMMAND_ACTION, 5, 6, 77, {}}, menu(9, 0x1234, "menu-data-abcdef"),
          {INPUT_COMMAND_RATING, -3, 41, 0, {}}},
         4, false},
        {{{INPUT_COMMAND_SLOT, 3, 4, 0, {}}}, 1, false},
        {{text(7, 1, "cut off"), menu(3, 7, "0123456789abcdef"), {INPUT_COMMAND_ACTION, 1, 2, 3, {}}}, 3, true},
        {{{INPUT_COMMAND_SLOT, 5, 6, 0, {}}}, 1, false},
        {{{INPUT_COMMAND_SLOT, 7, 8, 0, {}},
          {INPUT_COMMAND_SLOT, 9, 10, 0, {}},
          {INPUT_COMMAND_BAN, 11, -12, 0, {}},
          {INPUT_COMMAND_ACTION, 13, 14, -1, {}}},
         4, false},
    };
    // What the ring must hold afterwards: kind, a, b, c, text.
    struct Stored
    {
        int32_t kind, a, b, c;
        const char* text;
    };
    const Stored expected[] = {
        {INPUT_COMMAND_TEXT, 9, 2, 0, "first one"},
        {INPUT_COMMAND_ACTION, 5, 6, 77, ""},
        {INPUT_COMMAND_MENU, 9, 0x1234, 0, "menu-data-abcdef"},
        {INPUT_COMMAND_RATING, -3, 41, 0, ""},
        {INPUT_COMMAND_SLOT, 3, 4, 0, ""},
        {INPUT_COMMAND_SLOT, 5, 6, 0, ""},
        {INPUT_COMMAND_SLOT, 7, 8, 0, ""},
        {INPUT_COMMAND_SLOT, 9, 10, 0, ""},
        {INPUT_COMMAND_BAN, 11, -12, 0, ""},
        {INPUT_COMMAND_ACTION, 13, 14, -1, ""},
    };
    int32_t first = 0;
    int32_t sequence = 1;
    for (const Sent& s : sent) {
        ClientInputMessage* m = Input();
        m->commandCount = s.count;
        m->firstCommand = first;
        for (int k = 0; k < s.count; k++)
            m->commands[k] = s.commands[k];
        m->pingSequence = sequence++;
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder c = WireWriter();
        CodeClientInput(&c, m);
        if (s.cut)
            SendRaw(client, hostPort, sendStream.data, SentMessageSize() - 9);
        else
            SendMessage(client);
        Pump();
        if (!s.cut)
            first += s.count;
        ASSERT_EQ(pl->commandWrite, first);
    }
    for (int k = 0; k < (int)(sizeof expected / sizeof expected[0]); k++) {
        const PlayerCommand& got = pl->commands[k];
        EXPECT_EQ(got.kind, expected[k].kind) << "command " << k;
        EXPECT_EQ(got.a, expected[k].a) << "command " << k;
        EXPECT_EQ(got.b, expected[k].b) << "command " << k;
        EXPECT_EQ(got.c, expected[k].c) << "command " << k;
        EXPECT_STREQ(got.text, expected[k].text) << "command " << k;
    }
}

// More datagrams than one system call takes, from two clients, a stranger
// and with refused ones among them, all waiting before one receive call:
// every client's commands are taken in the order they were sent (a command
// whose predecessor is missing would be refused), nothing of the stranger's.
TEST_F(HostTest, OneReceiveCallTakesABacklogOfInputInTheOrderSent)
{
    Join(client, JoinFields{});
    JoinFields second;
    second.accountId = 8;
    second.token = 98;
    second.name = "Second";
    second.phone = 5550008;
    Join(client2, second);
    ASSERT_EQ(clientCount, 2);
    uint16_t strangerPort = 0;
    const int stranger = OpenRawSocket(&strangerPort);

    constexpr int PER_CLIENT = 40;
    static_assert(2 * PER_CLIENT > RECEIVE_BATCH_CAPACITY && PER_CLIENT < PLAYER_COMMAND_RING_SIZE);
    const int fds[2] = {client, client2};
    int refused = 0;
    for (int k = 0; k < PER_CLIENT; k++) {
        for (int who = 0; who < 2; who++) {
            ClientInputMessage* m = Input();
            m->commandCount = 1;
            m->firstCommand = k;
            m->commands[0] = {INPUT_COMMAND_SLOT, k * 7 + who, 1000 - k * 3 - who, 0, {}};
            m->cameraPosition = {0.5f * k + who, -1.25f * k, 3.0f + who};
            m->pingSequence = 10 + k;
            SendInput(fds[who], m);
        }
        if (k % 9 == 4) {
            // A stranger's input, a datagram without the magic, an empty one.
            ClientInputMessage* m = Input();
            m->commandCount = 1;
            m->firstCommand = k;
            m->commands[0] = {INPUT_COMMAND_SLOT, -5, -6, 0, {}};
            m->pingSequence = 500 + k;
            SendInput(stranger, m);
            SendRaw(client2, hostPort, "8DFP\x04xxxx", 9);
            SendRaw(client, hostPort, "", 0);
            refused += 3;
        }
    }
    ASSERT_GT(refused, 0);
    Pump();
    EXPECT_EQ(HeldDatagramCount(), 0);
    EXPECT_EQ(clientCount, 2);
    for (int who = 0; who < 2; who++) {
        const int c = FindClientRecord(LOOPBACK, who == 0 ? clientPort : client2Port, 0);
        ASSERT_GE(c, 0);
        const Player* pl = &players[clientStates[c].playerIndex];
        ASSERT_EQ(pl->commandWrite, PER_CLIENT) << "client " << who;
        for (int k = 0; k < PER_CLIENT; k++) {
            EXPECT_EQ(pl->commands[k].kind, INPUT_COMMAND_SLOT);
            EXPECT_EQ(pl->commands[k].a, k * 7 + who) << "client " << who << " command " << k;
            EXPECT_EQ(pl->commands[k].b, 1000 - k * 3 - who) << "client " << who << " command " << k;
        }
        EXPECT_EQ(clientStates[c].lastInputSequence, 10 + PER_CLIENT - 1);
        EXPECT_EQ(clientStates[c].cameraPosition.x, 0.5f * (PER_CLIENT - 1) + who);
        EXPECT_EQ(clientStates[c].cameraPosition.y, -1.25f * (PER_CLIENT - 1));
        EXPECT_EQ(clientStates[c].cameraPosition.z, 3.0f + who);
    }
    close(stranger);
}

TEST_F(HostTest, InputFromAStrangerIsDropped)
{
    Join(client, JoinFields{});
    const int p = clientStates[0].playerIndex;
    ClientInputMessage* m = Input();
    m->controlFlags = 0x99;
    m->pingSequence = 1;
    SendInput(client2, m);
    Pump();
    EXPECT_EQ(players[p].controlFlags, 0);
}

// [SECTION] Budget, heartbeat and state messages

TEST_F(HostTest, TheBudgetSharesAndTheCreditFollowTheTicks)
{
    struct Case
    {
        int32_t budget;
        int clients;
        int32_t credit;
        int32_t wantShare;
        int32_t wantCredit;
    } cases[] = {
        {500000, 1, 0, 500000, -8333},
        {500000, 7, 0, 71428, -1190},
        {500000, 1, -8333, 500000, -8333},
        {500000, 1, 20000, 500000, 11667},
        {500000, 1, 11667, 500000, 3334},
        {500000, 1, 3334, 500000, -4999},
        {100, 2, 5, 50, 4},   // too small to earn a byte a tick: one byte all the same
    };
    for (const Case& c : cases) {
        ResetClientStates();
        clientCount = c.clients;
        serverMaxBytesPerSecond = c.budget;
        clientStates[0].sendCredit = c.credit;
        UpdateServerHeartbeat();
        EXPECT_EQ(clientStates[0].budgetShare, c.wantShare);
        EXPECT_EQ(clientStates[0].sendCredit, c.wantCredit) << c.budget << " " << c.clients << " " << c.credit;
    }
}

TEST_F(HostTest, TheHeartbeatGoesEvery1024TicksOnlyWhileListed)
{
    struct Case
    {
        int32_t tick;
        int32_t listed;
        bool sent;
    } cases[] = {{0, 1, true}, {1024, 1, true}, {1, 1, false}, {2048, 0, false}};
    for (const Case& c : cases) {
        gameTick = c.tick;
        hostListed = c.listed;
        UpdateServerHeartbeat();
        uint8_t buffer[16];
        const bool got = WaitReadable(master, c.sent ? 1000 : 150);
        EXPECT_EQ(got, c.sent) << c.tick;
        if (got) {
            EXPECT_EQ(recv(master, buffer, sizeof buffer, 0), 5);
            EXPECT_EQ(buffer[4], MSG_MASTER_LISTING);
        }
    }
}

TEST_F(HostTest, GameInformationIs47BytesAnd48InVersus)
{
    std::snprintf(mapName, sizeof mapName, "city");
    sunAngle = -1.0f;
    WriteGameInformation();
    EXPECT_EQ(SentMessageSize(), 47);
    // Bit 15 of the 16-bit sun angle is its sign.
    EXPECT_EQ(sendStream.data[44] & 0x80, 0x80);
    gameMode = GAME_MODE_VERSUS;
    WriteGameInformation();
    EXPECT_EQ(SentMessageSize(), 48);
}

TEST_F(HostTest, AJoinedClientGetsGameInformationUntilItConfirmsThenState)
{
    Join(client, JoinFields{});
    ASSERT_EQ(clientCount, 1);
    uint8_t buffer[65536];

    UpdateServerHeartbeat();
    SendSnapshots();
    int n = NextMessage(client, buffer, sizeof buffer);
    ASSERT_GT(n, 4);
    EXPECT_EQ(buffer[4], MSG_GAME_INFO);
    int32_t serial;
    std::memcpy(&serial, buffer + 5, 4);
    EXPECT_EQ(serial, gameSerial);
    EXPECT_EQ(clientStates[0].sendCredit, -8333 + n);

    ClientInputMessage* m = Input();
    m->pingSequence = 77;
    m->pingStamp = 5000;
    SendInput(client, m);
    Pump();
    ASSERT_EQ(clientStates[0].ackedGameSerial, gameSerial);
    clientStates[0].sendCredit = 0;
    gameTick = 10;
    SendSnapshots();
    n = NextMessage(client, buffer, sizeof buffer);
    ASSERT_GT(n, 13);
    EXPECT_EQ(buffer[4], MSG_TICK_STATE);
    int32_t tick;
    std::memcpy(&tick, buffer + 9, 4);
    EXPECT_EQ(tick, 10);
    // The tail echoes the state sequence and the client's ping words.
    int32_t tail[3];
    std::memcpy(tail, buffer + n - 12, 12);
    EXPECT_EQ(tail[0], 0);
    EXPECT_EQ(tail[1], 77);
    EXPECT_EQ(tail[2], 5000);
    EXPECT_EQ(clientStates[0].stateSequence, 1);

    // With credit left over nothing is sent at all.
    clientStates[0].sendCredit = 1;
    SendSnapshots();
    EXPECT_FALSE(WaitReadable(client, 150));
}

TEST_F(HostTest, AStateMessageWithoutAHumanSends1023AndAZeroHeadVector)
{
    clientCount = 1;
    ResetClientRecord(0);
    const int p = CreatePlayer();
    clientStates[0].playerIndex = p;
    roundState = ROUND_STATE_RUNNING;
    gameTick = 3;
    WriteStateMessage(0);
    Deliver();
    int32_t serial = 0, tick = 0, value = 0;
    ReadBytes(&serial, 4, 1);
    ReadBytes(&tick, 4, 1);
    EXPECT_EQ(tick, 3);
    ReadBits(&value, 4);
    EXPECT_EQ(value, ROUND_STATE_RUNNING);
    ReadBits(&value, 24);
    ReadBits(&value, 16);
    ReadBits(&value, 30);
    for (int c = 0; c < 5; c++)
        ReadBits(&value, 6);
    ReadBits(&value, 8);
    EXPECT_EQ(value, p);
    ReadBits(&value, 10);
    EXPECT_EQ(value, 1023);
    float head[3] = {1, 1, 1};
    ReadBytes(head, 4, 3);
    EXPECT_EQ(head[0], 0.0f);
    EXPECT_EQ(head[2], 0.0f);
    EXPECT_FALSE(MessageReadFailed());
}

// The weekly totals of the Versus sides and the player's reset word travel
// in the state message: written by the host, read back by the client's own
// reader into the same records. Each total is 16 bits on the wire and comes
// back sign-extended; the round states without the team pairs leave the
// client's totals as they were.
TEST_F(HostTest, TeamTotalsAndTheResetWordReachTheClient)
{
    struct Case
    {
        int32_t roundState;
        int32_t totals[2];
        int32_t resetWord;
        int32_t received[2];
        int32_t receivedWord;
    };
    const Case cases[] = {
        {ROUND_STATE_OVER, {1234, -5}, 0x1A5, {1234, -5}, 0xA5},
        {ROUND_STATE_WAITING, {32767, 40000}, 7, {32767, 40000 - 65536}, 7},
        {ROUND_STATE_RUNNING, {900, 800}, 0, {-1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundState);
        TearDown();
        SetUp();
        clientCount = 1;
        ResetClientRecord(0);
        const int p = CreatePlayer();
        clientStates[0].playerIndex = p;
        roundState = c.roundState;
        versusScores[0] = c.totals[0];
        versusScores[1] = c.totals[1];
        players[p].resetWord = c.resetWord;
        gameTick = 3;
        WriteStateMessage(0);
        Deliver();
        // The client's records before the message arrives.
        versusScores[0] = versusScores[1] = -1;
        players[p].resetWord = -1;
        isHost = 0;
        stateArrived = 0;
        ApplyStateMessage();
        ASSERT_EQ(stateArrived, 1);
        EXPECT_EQ(localPlayer, p);
        EXPECT_EQ(versusScores[0], c.received[0]);
        EXPECT_EQ(versusScores[1], c.received[1]);
        EXPECT_EQ(players[p].resetWord, c.receivedWord);
    }
}

// The client measures its aim from the heading its body has turned to, so
// the host sends its human's turn angle (not the copy of the client's own
// input, which would give the client a base that never moves).
TEST_F(HostTest, TheOwnHumansTurnAngleReachesTheClient)
{
    clientCount = 1;
    ResetClientRecord(0);
    const int p = CreatePlayer();
    clientStates[0].playerIndex = p;
    const int h = 6;
    humans[h].inUse = 1;
    humans[h].playerIndex = p;
    players[p].humanIndex = h;
    humans[h].turnAngle = 2.5f;
    humans[h].inputTurnAngle = -1.0f;
    gameTick = 3;
    WriteStateMessage(0);
    Deliver();
    humans[h].turnAngle = 0.0f;
    humans[h].inputTurnAngle = 7.0f;
    isHost = 0;
    stateArrived = 0;
    ApplyStateMessage();
    ASSERT_EQ(stateArrived, 1);
    EXPECT_EQ(humans[h].turnAngle, 2.5f);
    EXPECT_EQ(humans[h].inputTurnAngle, 7.0f);
}

// A hit that does not kill the joined player's human shows on his screen as
// on the host player's: his state message carries the human's health in
// the player's private part, and the world snapshot of the same message
// (which tells only whether a human lives) must not cover it. The host
// writes each tick's message; the client's own game tick takes it in and
// runs its screen effects.
TEST_F(HostTest, AHitOnTheJoinedPlayersHumanFlashesHisScreen)
{
    struct ClientSteps
    {
        ClientSteps()
        {
            vl_UseScriptedClock(5000);
            lastStepTime = vl_GetTicks();
            // The input goes nowhere; the message the host has just
            // written arrives.
            gameTickStages.sendClientInput = [] {};
            gameTickStages.receiveServerMessages = [] {
                Deliver();
                ApplyStateMessage();
            };
        }
        ~ClientSteps()
        {
            ResetGameTickStages();
            vl_ResetClock();
        }
    } steps;
    clientCount = 1;
    ResetClientRecord(0);
    const int p = CreatePlayer();
    clientStates[0].playerIndex = p;
    roundState = ROUND_STATE_RUNNING;
    const int h = 9;
    humans[h].inUse = 1;
    humans[h].playerIndex = p;
    humans[h].vehicleIndex = -1;
    humans[h].position = Vec3{31.5f, 2.25f, -12.75f};
    humans[h].blood = 100;
    players[p].humanIndex = h;
    serverGameSerial = gameSerial;

    // Each host tick as the host step runs it: the players step copies the
    // human's health into the private word, then the physics may hurt him,
    // then the rules may give the player a new human.
    struct Tick
    {
        int32_t atPlayersStep;
        int32_t afterPhysics;
        int32_t newHuman;  // -1: none
        int32_t shown;     // the joined player's human after his step
        float flash;
    };
    const Tick ticks[] = {
        {100, 100, -1, 100, 0.0f},     // unhurt
        {100, 63, -1, 100, 0.0f},      // hit in the physics: the private word tells next tick
        {63, 63, -1, 63, 0.9375f},     // the hit shows
        {63, 63, -1, 63, 0.875f},      // and fades
        {63, 41, -1, 63, 0.8125f},
        {41, 0, -1, 0, 0.9375f},       // killed: dead at once, though the private word still says 41
        {0, 0, 12, 100, 0.875f},       // a new human, the private word still the dead one's
        {100, 100, -1, 100, 0.8125f},
    };
    for (size_t i = 0; i < std::size(ticks); i++) {
        const Tick& t = ticks[i];
        SCOPED_TRACE(i);
        const int own = players[p].humanIndex;
        isHost = 1;
        humans[own].health = t.atPlayersStep;
        UpdatePlayers();
        humans[own].health = t.afterPhysics;
        if (t.newHuman != -1) {
            humans[t.newHuman] = humans[own];
            humans[t.newHuman].health = 100;
            players[p].humanIndex = t.newHuman;
        }
        snapshotTick += 1;
        BuildWorldSnapshot();
        gameTick += 1;
        WriteStateMessage(0);
        const int shown = players[p].humanIndex;
        ASSERT_TRUE(SentBit(clientStates[0].sentSets[snapshotTick & 255].humans, shown));
        isHost = 0;
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        ASSERT_EQ(RunGameTick(1), 1);
        ASSERT_EQ(localPlayer, p);
        ASSERT_EQ(players[p].humanIndex, shown);
        EXPECT_EQ(humans[shown].health, t.shown);
        EXPECT_EQ(damageFlash, t.flash);
    }
}

// The voice section names the speaker's player and human and the item that
// relays him: the last player (255) speaking with the last human, heard
// directly and through a walkie-talkie past item 255, reaches the client as
// those records, not as none or as item 300 - 256.
TEST_F(HostTest, TheLastPlayerAndAWalkieTalkiePast255ReachTheClientsTalkers)
{
    clientCount = 1;
    ResetClientRecord(0);
    const int p = CreatePlayer();
    clientStates[0].playerIndex = p;
    voiceChat = 1;
    roundState = ROUND_STATE_RUNNING;
    const int listener = 10, speaker = 255, speakerHuman = 255;
    humans[listener].inUse = 1;
    humans[listener].health = 100;
    humans[listener].playerIndex = p;
    players[p].humanIndex = listener;
    players[speaker].inUse = 1;
    players[speaker].humanIndex = speakerHuman;
    humans[speakerHuman].inUse = 1;
    humans[speakerHuman].health = 100;
    humans[speakerHuman].playerIndex = speaker;
    humans[speakerHuman].bones[BONE_HEAD].position = Vec3{3.0f, 0.0f, 0.0f};
    playerVoices[speaker].rangeMode = 1;
    playerVoices[speaker].silent = 0;
    // The speaker's walkie-talkie 5 on channel 2 reaches walkie-talkie 300
    // half a metre from the listener.
    const int own = 5, relay = 300;
    items[own].inUse = 1;
    items[own].type = ITEM_WALKIE_TALKIE;
    items[own].holderHuman = speakerHuman;
    items[own].slot = 0;
    items[own].transmitting = 1;
    items[own].channel = 2;
    items[relay].inUse = 1;
    items[relay].type = ITEM_WALKIE_TALKIE;
    items[relay].holderHuman = -1;
    items[relay].position = Vec3{0.5f, 0.0f, 0.0f};
    walkieChannels[2].count = 2;
    walkieChannels[2].items[0] = own;
    walkieChannels[2].items[1] = relay;
    gameTick = 3;
    WriteStateMessage(0);
    Deliver();
    isHost = 0;
    stateArrived = 0;
    ApplyStateMessage();
    ASSERT_EQ(stateArrived, 1);
    bool direct = false, relayed = false;
    for (const TalkerStream& t : talkerStreams) {
        if (!t.active)
            continue;
        EXPECT_EQ(t.speakerPlayer, speaker);
        if (t.relayItem < 0) {
            direct = true;
            EXPECT_EQ(t.speakerHuman, speakerHuman);
        } else {
            relayed = true;
            EXPECT_EQ(t.relayItem, relay);
            EXPECT_EQ(t.speakerHuman, -1);
        }
    }
    EXPECT_TRUE(direct);
    EXPECT_TRUE(relayed);
}

TEST_F(HostTest, TheEventWindowWrapsAndIsCappedAt63)
{
    clientCount = 1;
    ResetClientRecord(0);
    clientStates[0].playerIndex = CreatePlayer();
    clientStates[0].eventAck = 65534;
    gameEventWrite = 5;
    WriteStateMessage(0);
    EXPECT_EQ(clientStates[0].eventAck, 5);
    clientStates[0].eventAck = 100;
    gameEventWrite = 300;
    WriteStateMessage(0);
    EXPECT_EQ(clientStates[0].eventAck, 163);
}

TEST_F(HostTest, AdministratorsGetTheDirectoryEvery128TicksByClientIndex)
{
    clientCount = 4;
    for (int k = 0; k < 4; k++) {
        ResetClientRecord(k);
        clientStates[k].address = LOOPBACK;
        clientStates[k].port = client2Port;
        clientStates[k].sendCredit = 1;   // no state messages in this test
        clientStates[k].playerIndex = CreatePlayer();
        players[clientStates[k].playerIndex].accountIndex = k;
    }
    clientStates[3].port = clientPort;
    clientStates[3].isAdmin = 1;
    struct Case
    {
        int32_t tick;
        bool sent;
    } cases[] = {{3, true}, {4, false}, {131, true}, {259, true}, {128, false}};
    for (const Case& c : cases) {
        gameTick = c.tick;
        SendSnapshots();
        uint8_t buffer[16384];
        const int n = c.sent ? NextMessage(client, buffer, sizeof buffer) : (WaitReadable(client, 150) ? 1 : -1);
        if (c.sent) {
            // Four used entries of 41 bytes, 252 unused bits.
            EXPECT_EQ(n, 5 + 4 * 41 + 32) << c.tick;
            EXPECT_EQ(buffer[4], MSG_PLAYER_DIRECTORY);
        } else {
            EXPECT_EQ(n, -1) << c.tick;
        }
    }
    EXPECT_FALSE(WaitReadable(client2, 50));
    EXPECT_EQ(playerDirectory[clientStates[0].directorySlot].ttl, DIRECTORY_ENTRY_TTL);
}

}  // namespace

namespace {

TEST_F(HostTest, AShopMenuCarriesTheBuildingsPriceList)
{
    clientCount = 1;
    ResetClientRecord(0);
    const int p = CreatePlayer();
    clientStates[0].playerIndex = p;
    roundState = ROUND_STATE_WAITING;
    static PlacedBuilding buildings[2];
    buildings[1].offerCount = 2;
    buildings[1].offers[0] = {12, 70000, 3};
    buildings[1].offers[1] = {200, 5, 15};
    PlacedBuilding* savedTable = placedBuildings;
    const int32_t savedCount = placedBuildingCount;
    placedBuildings = buildings;
    placedBuildingCount = 2;
    players[p].menu = PRICE_LIST_MENU;
    players[p].shopBuilding = 1;
    players[p].menuChoice = -1;   // the host's own word for no choice: not sent
    WriteStateMessage(0);
    Deliver();
    int32_t value = 0;
    ReadBytes(&value, 4, 1);
    ReadBytes(&value, 4, 1);
    ReadBits(&value, 4);
    for (int k = 0; k < 32; k++)
        ReadBits(&value, 1);
    for (int k = 0; k < 6; k++)
        ReadBits(&value, 16);
    ReadBits(&value, 24);
    ReadBits(&value, 16);
    ReadBits(&value, 30);
    for (int c = 0; c < 5; c++)
        ReadBits(&value, 6);
    ReadBits(&value, 8);
    ReadBits(&value, 10);
    float head[3];
    ReadBytes(head, 4, 3);
    ReadBits(&value, 1);
    ReadBits(&value, 8);
    EXPECT_EQ(value, PRICE_LIST_MENU);
    ReadBits(&value, 16);
    EXPECT_EQ(value, 1);
    ReadBits(&value, 8);
    EXPECT_EQ(value, 2);
    const int32_t want[2][3] = {{12, 70000, 3}, {200, 5, 15}};
    for (int k = 0; k < 2; k++) {
        ReadBits(&value, 8);
        EXPECT_EQ(value, want[k][0]);
        ReadBits(&value, 24);
        EXPECT_EQ(value, want[k][1]);
        ReadBits(&value, 4);
        EXPECT_EQ(value, want[k][2]);
    }
    int32_t money = 0;
    ReadBytes(&money, 4, 1);
    EXPECT_EQ(money, players[p].money);
    EXPECT_FALSE(MessageReadFailed());
    placedBuildings = savedTable;
    placedBuildingCount = savedCount;
}

}  // namespace

namespace {

// Five wrong passwords under a ticket lock its account out for a minute,
// the right password included: each join is refused with the seconds left,
// and the log says once that the lock began.
// The guess table holds a fixed number of guessers; one more lets the
// guesser who guessed longest ago go and keeps the others' counts.
TEST_F(HostTest, AFullGuessTableLetsTheOldestGuesserGo)
{
    serverHasPassword = 1;
    std::snprintf(serverPassword, sizeof serverPassword, "secret");
    for (int k = 0; k <= PASSWORD_GUESSERS; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "Guesser%d", k);
        JoinFields j;
        j.accountId = 100 + k;
        j.phone = 5551000 + k;
        j.token = 500 + k;
        j.name = name;
        j.password = "guess";
        SendTicket(master, j.accountId, j.phone, 3000 + (uint64_t)k, j.token, j.name);
        Pump();
        SendJoin(client, j);
        Pump();
        ASSERT_EQ(NextText(client), "Incorrect password") << k;
    }
    EXPECT_EQ(PasswordGuesses(100, 0), 0);
    EXPECT_EQ(PasswordGuesses(101, 0), 1);
    EXPECT_EQ(PasswordGuesses(100 + PASSWORD_GUESSERS, 0), 1);
}

TEST_F(HostTest, PasswordGuessingIsCutOffAfterFiveWrongTries)
{
    serverHasPassword = 1;
    std::snprintf(serverPassword, sizeof serverPassword, "secret");
    JoinFields wrong;
    wrong.password = "guess";
    CapturedLog captured;
    SendTicket(master, wrong.accountId, wrong.phone, 1007, wrong.token, wrong.name);
    Pump();
    for (int k = 0; k < PASSWORD_GUESS_LIMIT; k++) {
        SendJoin(client, wrong);
        Pump();
        EXPECT_EQ(NextText(client), "Incorrect password") << k;
    }
    EXPECT_EQ(PasswordGuesses(wrong.accountId, 0), PASSWORD_GUESS_LIMIT);
    // Now even the right password is refused for this account, from any
    // port, with the time left...
    JoinFields right;
    right.password = "secret";
    SendTicket(master, right.accountId, right.phone, 1007, right.token, right.name);
    Pump();
    SendJoin(client2, right);
    Pump();
    EXPECT_EQ(NextText(client2), "Too many wrong passwords: try again in 60 s");
    EXPECT_EQ(clientCount, 0);
    for (int call = 0; call < 997; call++)
        ReceiveClientMessages();
    SendJoin(client, wrong);
    Pump();
    // 3600 - 1000 receive calls: 43 1/3 seconds, told as 44.
    EXPECT_EQ(NextText(client), "Too many wrong passwords: try again in 44 s");
    SendTicket(master, right.accountId, right.phone, 1007, right.token, right.name);
    Pump();
    SendJoin(client2, right);
    Pump();
    EXPECT_EQ(NextText(client2), "Too many wrong passwords: try again in 44 s");
    EXPECT_EQ(clientCount, 0);
    // ...until the cooldown has passed.
    for (int call = 0; call < PASSWORD_GUESS_COOLDOWN; call++)
        ReceiveClientMessages();
    SendTicket(master, right.accountId, right.phone, 1007, right.token, right.name);
    Pump();
    SendJoin(client2, right);
    Pump();
    EXPECT_EQ(clientCount, 1);
    const std::string log = captured.Text();
    EXPECT_EQ(CountInLog(log, "net: joins of account 7 are refused for 60 s after 5 wrong passwords "
                                    "(the last from 127.0.0.1)"), 1) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

// The lock holds to its last tick: the refusal counts down to "1 s" and the
// right password is let in only once no time is left.
TEST_F(HostTest, APasswordLockRefusesThroughItsLastSecond)
{
    serverHasPassword = 1;
    std::snprintf(serverPassword, sizeof serverPassword, "secret");
    JoinFields wrong;
    wrong.password = "guess";
    SendTicket(master, wrong.accountId, wrong.phone, 1007, wrong.token, wrong.name);
    Pump();
    for (int k = 0; k < PASSWORD_GUESS_LIMIT; k++) {
        SendJoin(client, wrong);
        Pump();
        ASSERT_EQ(NextText(client), "Incorrect password") << k;
    }
    for (int call = 0; call < PASSWORD_GUESS_COOLDOWN - 2 * TICKS_PER_SECOND; call++)
        ReceiveClientMessages();
    JoinFields right;
    right.password = "secret";
    std::string lastRefusal;
    for (int attempt = 0; attempt < 2 * TICKS_PER_SECOND && clientCount == 0; attempt++) {
        SendTicket(master, right.accountId, right.phone, 1007, right.token, right.name);
        Pump();
        SendJoin(client2, right);
        Pump();
        if (clientCount == 0)
            lastRefusal = NextText(client2);
    }
    EXPECT_EQ(clientCount, 1);
    EXPECT_EQ(lastRefusal, "Too many wrong passwords: try again in 1 s");
}

}  // namespace

namespace {

// Anyone can write the player's address as the sender of a join request
// and needs no answer to do so: wrong passwords from a sender that holds no
// ticket from the master are refused but not counted, so that five or more
// of them lock nobody out, whatever account they name and whether or not
// the player's own ticket has come yet.
TEST_F(HostTest, ForgedWrongPasswordsWithoutATicketLockNobodyOut)
{
    struct Case
    {
        const char* what;
        int32_t accountId;
        int32_t token;
        bool playerTicketFirst;
    } cases[] = {
        {"the player's account without its token", 7, 98, false},
        {"the player's account, his ticket already here", 7, 98, true},
        {"an account of its own with no ticket", 8, 55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        serverHasPassword = 1;
        std::snprintf(serverPassword, sizeof serverPassword, "secret");
        JoinFields player;
        player.password = "secret";
        if (c.playerTicketFirst) {
            SendTicket(master, player.accountId, player.phone, 1007, player.token, player.name);
            Pump();
        }
        // client2 is on the player's address, another port.
        JoinFields forged;
        forged.accountId = c.accountId;
        forged.token = c.token;
        forged.password = "guess";
        for (int k = 0; k < PASSWORD_GUESS_LIMIT + 2; k++) {
            SendJoin(client2, forged);
            Pump();
            EXPECT_EQ(NextText(client2), "Incorrect password") << k;
        }
        EXPECT_EQ(PasswordGuesses(c.accountId, 0), 0);
        Join(client, player);
        EXPECT_EQ(NextText(client), "");
        EXPECT_EQ(clientCount, 1);
    }
}

// A guesser who holds a ticket of his own is stopped after five wrong
// passwords, on every port he may use; a player behind the same address
// with a ticket of his own is not.
TEST_F(HostTest, AGuesserWithATicketIsStoppedAndAPlayerBesideHimIsNot)
{
    serverHasPassword = 1;
    std::snprintf(serverPassword, sizeof serverPassword, "secret");
    JoinFields guesser;
    guesser.accountId = 8;
    guesser.token = 55;
    guesser.name = "Guesser";
    guesser.password = "guess";
    SendTicket(master, guesser.accountId, guesser.phone, 1008, guesser.token, guesser.name);
    Pump();
    for (int k = 0; k < PASSWORD_GUESS_LIMIT; k++) {
        SendJoin(client2, guesser);
        Pump();
        EXPECT_EQ(NextText(client2), "Incorrect password") << k;
    }
    EXPECT_EQ(PasswordGuesses(guesser.accountId, 0), PASSWORD_GUESS_LIMIT);
    guesser.password = "secret";
    uint16_t thirdPort = 0;
    const int third = OpenRawSocket(&thirdPort);
    ASSERT_GE(third, 0);
    for (int fd : {client2, third}) {
        SendJoin(fd, guesser);
        Pump();
        EXPECT_EQ(NextText(fd), "Too many wrong passwords: try again in 60 s");
    }
    close(third);
    EXPECT_EQ(clientCount, 0);
    JoinFields player;
    player.password = "secret";
    Join(client, player);
    EXPECT_EQ(NextText(client), "");
    ASSERT_EQ(clientCount, 1);
    EXPECT_EQ(clientStates[0].port, clientPort);
}

}  // namespace
