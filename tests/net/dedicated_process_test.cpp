// The dedicated server in a child process on loopback, with this process
// as its master server and as a joining client: the heartbeat arrives, a
// ticket and a join are taken, game information comes until the client
// confirms the game, then state messages; a leave, a garbage datagram and
// a spoofed input change nothing fatal; SIGTERM ends the server, which
// saves its roster with the joined account. Every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "codec_test_support.h"
#include "forked_server.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "net/account_roster.h"
#include "net/client_input_wire.h"
#include "net/client_messages.h"
#include "net/datagram_transport.h"
#include "net/dedicated_server.h"
#include "net/master_server.h"
#include "net/server_browser.h"
#include "net/server_roster.h"
#include "net_test_support.h"
#include "rules/map_choice.h"
#include "rules/rules_reset.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "support/join_request.h"
#include "support/temp_dir.h"

namespace {

class DedicatedProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetRulesState();
        ClearSettingsValues();
    }
};

TEST_F(DedicatedProcessTest, AClientJoinsPlaysAndLeavesAndTheRosterIsSavedAtTheStop)
{
    TempDir dir;
    uint16_t masterRawPort = 0, clientPort = 0, strangerPort = 0;
    const int master = OpenRawSocket(&masterRawPort);
    const int client = OpenRawSocket(&clientPort);
    const int stranger = OpenRawSocket(&strangerPort);
    const uint16_t hostPort = FreeLoopbackPort();
    const pid_t pid = ForkDedicatedServer({hostPort, dir.path().c_str(), LOOPBACK, masterRawPort, 20, nullptr, nullptr});
    ASSERT_GT(pid, 0);

    // The first step announces the server to its master.
    uint8_t buffer[65536];
    ASSERT_TRUE(WaitReadable(master, 10000));
    ASSERT_EQ(recv(master, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(buffer[4], MSG_MASTER_LISTING);

    // The master's ticket, then the join.
    BeginMessage(MSG_MASTER_JOIN_TICKET);
    const int32_t id = 31, phone = 5550031, token = 777;
    const uint64_t platform = 9;
    WriteBytes(&id, 4, 1);
    WriteBytes(&phone, 4, 1);
    WriteBytes(&platform, 8, 1);
    WriteBytes(&token, 4, 1);
    char name[32] = "Remote";
    WriteBytes(name, 1, 32);
    SendRaw(master, hostPort, sendStream.data, SentMessageSize());
    usleep(50000);

    WriteJoinRequest(id, token, name, phone);
    SendRaw(client, hostPort, sendStream.data, SentMessageSize());

    // Game information until the client plays the announced game, then state.
    static ClientInputMessage input;
    std::memset(&input, 0, sizeof input);
    int stateMessages = 0, gameInformation = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stateMessages < 20 && std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(client, 500))
            continue;
        const int n = (int)recv(client, buffer, sizeof buffer, 0);
        if (n < 9 || std::memcmp(buffer, "7DFP", 4) != 0)
            continue;
        if (buffer[4] == MSG_GAME_INFO) {
            gameInformation++;
            std::memcpy(&input.gameSerial, buffer + 5, 4);
        } else if (buffer[4] == MSG_TICK_STATE) {
            stateMessages++;
        }
        input.pingSequence++;
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder c = WireWriter();
        CodeClientInput(&c, &input);
        SendRaw(client, hostPort, sendStream.data, SentMessageSize());
        // Garbage and a spoofed input from a stranger along the way.
        const uint8_t garbage[7] = {'7', 'D', 'F', 'P', 4, 0xFF, 0xFF};
        SendRaw(stranger, hostPort, garbage, sizeof garbage);
        SendRaw(stranger, hostPort, sendStream.data, SentMessageSize());
    }
    EXPECT_GE(gameInformation, 1);
    EXPECT_EQ(stateMessages, 20);

    BeginMessage(MSG_CLIENT_LEAVES);
    SendRaw(client, hostPort, sendStream.data, SentMessageSize());
    usleep(100000);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The server's roster holds the joined account.
    ResetServerRoster();
    ASSERT_EQ(LoadServerRosterFile(dir.file(ROSTER_FILE_NAME).c_str()), 1);
    ASSERT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].accountId, 31);
    EXPECT_STREQ(serverAccounts[0].name, "Remote");
    close(master);
    close(client);
    close(stranger);
}


// The server's map, as a real reset would have chosen it: the client takes
// game information only with a map name it can use as a folder.
void NameTheMap()
{
    std::snprintf(mapName, sizeof mapName, "round");
}

// The client's side is the client's own code: once joined it sends its input
// and applies what the server sends each step, and a new game's serial is
// taken as its reset would. The server names the client's player only in
// state messages, which it sends once an input has confirmed the game: the
// client must send input before it knows its player.
TEST_F(DedicatedProcessTest, AJoinedClientLearnsItsPlayerFromTheServer)
{
    TempDir dir;
    uint16_t masterRawPort = 0;
    const int master = OpenRawSocket(&masterRawPort);
    const uint16_t hostPort = FreeLoopbackPort();
    const pid_t pid =
        ForkDedicatedServer({hostPort, dir.path().c_str(), LOOPBACK, masterRawPort, 20, nullptr, NameTheMap});
    ASSERT_GT(pid, 0);
    uint8_t buffer[65536];
    ASSERT_TRUE(WaitReadable(master, 10000));
    recv(master, buffer, sizeof buffer, 0);

    BeginMessage(MSG_MASTER_JOIN_TICKET);
    const int32_t id = 41, phone = 5550041, token = 4141;
    const uint64_t platform = 11;
    WriteBytes(&id, 4, 1);
    WriteBytes(&phone, 4, 1);
    WriteBytes(&platform, 8, 1);
    WriteBytes(&token, 4, 1);
    char name[32] = "Joiner";
    WriteBytes(name, 1, 32);
    SendRaw(master, hostPort, sendStream.data, SentMessageSize());
    usleep(50000);

    ASSERT_EQ(OpenClientSocket(1), 0);
    currentConnection = 1;
    serverAddress = LOOPBACK;
    serverPort = hostPort;
    serverPeer = 0;
    localPlayer = -1;
    gameSerial = -1;
    serverGameSerial = -1;
    ClearClientReceiveState();
    WriteJoinRequest(id, token, name, phone);
    SendPacket(serverAddress, serverPort, serverPeer);

    int statesWithPlayer = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (statesWithPlayer < 20 && std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(clientSockets[1], 200))
            continue;
        SendClientInput();
        ReceiveServerMessages();
        if (gameSerial != serverGameSerial)
            gameSerial = serverGameSerial;
        if (localPlayer != -1 && stateArrived)
            statesWithPlayer++;
        stateArrived = 0;
    }
    EXPECT_EQ(statesWithPlayer, 20) << "the client never learnt its player";
    // The server's only player: the first record.
    EXPECT_EQ(localPlayer, 0);

    BeginMessage(MSG_CLIENT_LEAVES);
    SendPacket(serverAddress, serverPort, serverPeer);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseClientSocket(1);
    localPlayer = -1;
    close(master);
}

}  // namespace
