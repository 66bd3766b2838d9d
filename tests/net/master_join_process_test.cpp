// A whole game on loopback across processes: the dedicated server runs in a
// child process and announces itself to the stand-in master served by this
// process; a player logs in there with the client's own login code, asks
// the master for a join token for that server, joins with it and plays for
// hundreds of ticks through a game reset, sending its inputs with the
// client's codec; a stranger meanwhile sends garbage, replays the player's
// inputs, forges a master ticket and joins with it. The stranger is never
// let in, the player leaves cleanly, and the server stops with a saved
// roster. Every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "forked_server.h"
#include "foundation/clock.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "net/account_roster.h"
#include "net/client_input_wire.h"
#include "net/datagram_transport.h"
#include "net/dedicated_server.h"
#include "net/host_receive.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net_test_support.h"
#include "rules/rules_reset.h"
#include "sim/game_tick.h"
#include "stand_in_master.h"
#include "support/join_request.h"
#include "support/temp_dir.h"

namespace {

constexpr int RESET_AFTER_STEPS = 300;   // server steps with a player before the next game
constexpr int PLAY_TICKS = 600;          // inputs the player sends at the least

const uint8_t PLAYER_TICKET[12] = {'V', 'L', 'L', 'T', 0x11, 0x22, 0x33, 0x44, 0x05, 0, 0, 0};

void RequestPlayerTicket()
{
    StoreAppTicket(PLAYER_TICKET, sizeof PLAYER_TICKET);
}

// The rules step of the server, which also ends the game once, as a round end
// would, after the player has been in it for a while.
void (*realRules)();
int32_t stepsWithPlayer;
void RulesThatEndOneGame()
{
    realRules();
    if (CountHumanPlayers() > 0 && ++stepsWithPlayer == RESET_AFTER_STEPS)
        forked_server::NextGame();
}

// In the server's child: its rules step ends one game.
void EndOneGame()
{
    realRules = gameTickStages.updateGameRules;
    gameTickStages.updateGameRules = RulesThatEndOneGame;
}

class MasterJoinProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        ResetCodecTables();
        ResetRulesState();
        ClearSettingsValues();
    }
    void TearDown() override
    {
        ResetNetState();
    }
};

TEST_F(MasterJoinProcessTest, APlayerJoinsThroughTheMasterPlaysThroughAResetAndLeaves)
{
    TempDir dir;
    static StandInMaster master;
    ASSERT_EQ(OpenStandInMaster(&master, 0), 0);
    const uint16_t hostPort = FreeLoopbackPort();
    const pid_t pid = ForkDedicatedServer({hostPort, dir.path().c_str(), LOOPBACK, master.port, 60, nullptr, EndOneGame});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    const auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };

    // The server's heartbeat puts it on the master's list.
    while (master.serverCount == 0 && inTime())
        if (WaitReadable(master.fd, 200))
            StepStandInMaster(&master);
    ASSERT_EQ(master.serverCount, 1);
    EXPECT_EQ(master.servers[0].port, hostPort);

    // The player logs in with the client's login step.
    ASSERT_EQ(OpenClientSocket(1), 0);
    currentConnection = 1;
    masterAddress = LOOPBACK;
    masterPort = master.port;
    std::snprintf(playerName, sizeof playerName, "Walker");
    appTicketRequest = RequestPlayerTicket;
    loginTimer = vl_GetTicks() - LOGIN_RESEND_MS - 1;
    while (loginState != LOGIN_DONE && inTime()) {
        UpdateMasterLogin();
        if (WaitReadable(master.fd, 100))
            StepStandInMaster(&master);
        WaitReadable(clientSockets[1], 100);
    }
    ASSERT_EQ(loginState, LOGIN_DONE);

    // A join token for the server: the master tells the server, then the player.
    BeginMessage(MSG_MASTER_JOIN_TOKEN);
    const uint32_t hostAddress = LOOPBACK;
    WriteBytes(&accountId, 4, 1);
    WriteBytes(&accountKey, 4, 1);
    WriteBytes(&hostAddress, 4, 1);
    WriteBytes(&hostPort, 2, 1);
    SendPacket(masterAddress, masterPort, 0);
    ASSERT_TRUE(WaitReadable(master.fd));
    StepStandInMaster(&master);
    ASSERT_GT(ReceivePacketWaiting(), 0);
    ASSERT_EQ(senderPort, master.port);
    uint8_t type = 0;
    int32_t token = 0;
    ReadBytes(&type, 1, 1);
    ReadBytes(&token, 4, 1);
    ASSERT_FALSE(MessageReadFailed());
    ASSERT_EQ(type, MSG_MASTER_JOIN_TOKEN);

    // The stranger forges a master ticket for an account of its own and for
    // the player's account; neither comes from the master.
    uint16_t strangerPort = 0;
    const int stranger = OpenRawSocket(&strangerPort);
    ASSERT_GE(stranger, 0);
    const auto forgeTicket = [&](int32_t account, int32_t forgedToken) {
        BeginMessage(MSG_MASTER_JOIN_TICKET);
        const int32_t phone = 5551234;
        const uint64_t platform = 77;
        char name[32] = "Intruder";
        WriteBytes(&account, 4, 1);
        WriteBytes(&phone, 4, 1);
        WriteBytes(&platform, 8, 1);
        WriteBytes(&forgedToken, 4, 1);
        WriteBytes(name, 1, 32);
        SendRaw(stranger, hostPort, sendStream.data, SentMessageSize());
    };
    forgeTicket(4242, 99);
    forgeTicket(accountId, 98);

    WriteJoinRequest(accountId, token, "Walker", phoneNumber);
    SendPacket(LOOPBACK, hostPort, 0);

    // Play: every message from the server is answered with an input that
    // moves and aims, on the game the server last announced; the stranger
    // replays old inputs from its own port and from none of its own, sends
    // garbage and tries the forged tickets.
    static ClientInputMessage input;
    std::memset(&input, 0, sizeof input);
    std::vector<std::vector<uint8_t>> sentInputs;
    std::vector<int32_t> serials;
    int statesOnLastGame = 0, inputs = 0, strangerGameInfo = 0;
    uint8_t buffer[65536];
    while ((inputs < PLAY_TICKS || serials.size() < 2 || statesOnLastGame < 100) && inTime()) {
        if (WaitReadable(master.fd, 0))
            StepStandInMaster(&master);
        while (WaitReadable(stranger, 0)) {
            const int n = (int)recv(stranger, buffer, sizeof buffer, 0);
            if (n >= 5 && std::memcmp(buffer, "7DFP", 4) == 0 && buffer[4] == MSG_GAME_INFO)
                strangerGameInfo++;
        }
        if (!WaitReadable(clientSockets[1], 200))
            continue;
        sockaddr_in from = {};
        socklen_t fromSize = sizeof from;
        const int n = (int)recvfrom(clientSockets[1], buffer, sizeof buffer, 0, (sockaddr*)&from, &fromSize);
        if (n < 9 || std::memcmp(buffer, "7DFP", 4) != 0 || ntohs(from.sin_port) != hostPort)
            continue;
        if (buffer[4] == MSG_GAME_INFO) {
            int32_t serial = 0;
            std::memcpy(&serial, buffer + 5, 4);
            if (serials.empty() || serials.back() != serial) {
                serials.push_back(serial);
                statesOnLastGame = 0;
            }
            input.gameSerial = serial;
        } else if (buffer[4] == MSG_TICK_STATE) {
            statesOnLastGame++;
        }
        inputs++;
        input.pingSequence++;
        input.pingStamp = (int32_t)vl_GetTicks();
        input.controlAxes[0] = (inputs / 60) % 2 == 0 ? 1.0f : -1.0f;
        input.aimAxes[0] = (float)(inputs % 360) * 0.01f;
        input.controlFlags = inputs % 4;
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder c = WireWriter();
        CodeClientInput(&c, &input);
        SendPacket(LOOPBACK, hostPort, 0);
        sentInputs.emplace_back(sendStream.data, sendStream.data + SentMessageSize());

        if (inputs % 7 == 0) {
            const uint8_t garbage[9] = {'7', 'D', 'F', 'P', (uint8_t)(inputs & 0xFF), 0xFF, 0x80, 0x00, 0x7F};
            SendRaw(stranger, hostPort, garbage, sizeof garbage);
            const std::vector<uint8_t>& old = sentInputs[(size_t)inputs / 2];
            SendRaw(stranger, hostPort, old.data(), (int)old.size());
            // A replay on the player's own address: an old input again.
            SendRaw(clientSockets[1], hostPort, old.data(), (int)old.size());
        }
        if (inputs % 50 == 0) {
            WriteJoinRequest(4242, 99, "Intruder", phoneNumber);
            SendRaw(stranger, hostPort, sendStream.data, SentMessageSize());
            WriteJoinRequest(accountId, 98, "Intruder", phoneNumber);
            SendRaw(stranger, hostPort, sendStream.data, SentMessageSize());
        }
    }
    EXPECT_GE(inputs, PLAY_TICKS);
    ASSERT_GE(serials.size(), 2u);
    EXPECT_NE(serials[0], serials[1]);
    EXPECT_GE(statesOnLastGame, 100);
    EXPECT_EQ(strangerGameInfo, 0);

    BeginMessage(MSG_CLIENT_LEAVES);
    SendPacket(LOOPBACK, hostPort, 0);
    usleep(100000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The server's roster holds the player's account under the master's
    // number and the player's name, and nothing of the stranger's.
    const int32_t playerAccount = accountId;
    ResetServerRoster();
    ASSERT_EQ(LoadServerRosterFile(dir.file(ROSTER_FILE_NAME).c_str()), 1);
    ASSERT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].accountId, playerAccount);
    EXPECT_STREQ(serverAccounts[0].name, "Walker");
    close(stranger);
    CloseStandInMaster(&master);
}

}  // namespace
