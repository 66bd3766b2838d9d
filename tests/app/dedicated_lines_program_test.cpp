// The real program as a dedicated server tells what it is doing: each line
// it prints at its start says what it means, its log names the port it
// serves and the master server it announces itself to, and the first game's
// line names the map it is played on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "rules/menu_choices.h"
#include "support/captured_log.h"
#include "support/server_program.h"
#include "support/temp_dir.h"

namespace {

// Start-up to the first step: the level is generated first (seconds; more
// in the sanitizer build on a loaded machine).
constexpr int LINES_FIRST_STEP_MS = 240000;
constexpr int LINES_STOP_MS = 60000;

// The first log line that holds the text, without its time stamp ("" when
// none does).
std::string FirstLogLineWith(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return "";
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const size_t end = log.find_first_of("\r\n", at);
    const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t text0 = line.find("] ", line.find("[thread"));
    return text0 == std::string::npos ? line : line.substr(text0 + 2);
}

}  // namespace

TEST(DedicatedProgramTest, TheStartLinesSayWhatTheyMeanAndTheLogNamesThePortTheMasterAndTheMap)
{
    ServerProgram server;
    ASSERT_TRUE(server.Start("gametype=3\r\n"));
    const uint16_t gamePort = server.port;
    const uint16_t masterPort = server.masterPort;
    ASSERT_TRUE(server.WaitForOutput("socketenabled:", LINES_FIRST_STEP_MS)) << server.Output();
    const std::string port = std::to_string(gamePort);
    const std::string master = "127.0.0.1:" + std::to_string(masterPort);
    const std::string masterLine =
        "connection skipped: no web host to ask for the master server (VELMORA_MASTER_HOST is not set); this server "
        "announces itself to the master server at " + master + " (VELMORA_MASTER_ADDRESS or the default) every 16 s";
    const std::string portLine = "port:" + port + " (the game port, port= of config.txt: players join on this UDP port)";
    const std::string socketLine = "socketenabled:1 (UDP port " + port + " is open: players can join)";
    // The output also carries the log's lines: the three stand on lines of
    // their own, in this order.
    const std::string output = "\n" + server.Output();
    const size_t masterAt = output.find("\n" + masterLine + "\n");
    const size_t portAt = output.find("\n" + portLine + "\n");
    const size_t socketAt = output.find("\n" + socketLine + "\n");
    EXPECT_NE(masterAt, std::string::npos) << output;
    EXPECT_NE(portAt, std::string::npos) << output;
    EXPECT_NE(socketAt, std::string::npos) << output;
    EXPECT_LT(masterAt, portAt);
    EXPECT_LT(portAt, socketAt);

    // The announcement the first line speaks of reaches that master.
    EXPECT_TRUE(server.WaitForHeartbeat(LINES_FIRST_STEP_MS)) << server.Log();
    ASSERT_TRUE(server.WaitForLog("Game mode=", LINES_FIRST_STEP_MS)) << server.Log();
    const std::string log = server.Log();
    EXPECT_EQ(FirstLogLineWith(log, "Dedicated server: connection"), "Dedicated server: " + masterLine) << log;
    EXPECT_EQ(FirstLogLineWith(log, "Dedicated server: port:"), "Dedicated server: " + portLine) << log;
    EXPECT_EQ(FirstLogLineWith(log, "Dedicated server: socketenabled:"), "Dedicated server: " + socketLine) << log;
    // The first game's line names its map, not the empty name before it.
    EXPECT_EQ(FirstLogLineWith(log, "Game mode="), "Game mode=3, local simulation=1, map=round") << log;
    EXPECT_TRUE(server.Stop(LINES_STOP_MS)) << server.Log();
}

namespace {

constexpr int LINES_GAME_MS = 60000;   // each wait of the game below

// Sends input (with the command, at the player's next ring index, until it
// shows) and reads the server until done() or the time is up; the next
// command then takes the next index.
template <typename Done>
bool PlayUntil(const ServerProgram& server, TestPlayer* player, const InputCommandRecord* command, Done done)
{
    static ClientInputMessage input;
    std::memset(&input, 0, sizeof input);
    input.followedHuman = 255;
    for (int waited = 0; waited < LINES_GAME_MS; waited += 16) {
        ReceiveForPlayer(player);
        if (done()) {
            if (command != nullptr)
                player->commandWrite++;
            return true;
        }
        if (player->serial >= 0)
            SendPlayerInput(server, player, &input, command);
        usleep(16000);
    }
    return false;
}

}  // namespace

// What a dedicated server's admin reads in its log about the game: who
// joined and left, who changed team, an admin's login (never its password)
// and commands, and an account locked out after five wrong passwords under
// its ticket; the locked player is told why, and for how long.
TEST(DedicatedProgramTest, TheLogTellsJoinsTeamsAdminCommandsLeavesAndAPasswordLock)
{
    ServerProgram server;
    ASSERT_TRUE(server.Start("gametype=3\r\nserverpassword=letmein\r\nadminpassword=boss123\r\n"));
    ASSERT_TRUE(server.WaitForHeartbeat(LINES_FIRST_STEP_MS)) << server.Log();

    TestPlayer bob;
    ASSERT_TRUE(OpenTestPlayer(&bob, 1, "Bob"));
    JoinServer(server, bob, "letmein");
    // The player's arrival starts a new game (serial 2): commands go once it runs.
    ASSERT_TRUE(PlayUntil(server, &bob, nullptr, [&] { return bob.serial >= 2 && bob.states > 30; }))
        << server.Log();
    ASSERT_TRUE(server.WaitForLog("game: Bob joined (player ", LINES_GAME_MS)) << server.Log();
    const InputCommandRecord team = MenuCommand(MENU_TEAM_CHOICE, 2);
    ASSERT_TRUE(PlayUntil(server, &bob, &team, [&] { return server.Log().find("game: Bob joined Vezudad") != std::string::npos; }))
        << server.Log();
    const InputCommandRecord login = ChatCommand("/admin boss123");
    ASSERT_TRUE(PlayUntil(server, &bob, &login, [&] {
        return server.Log().find("game: Bob: /admin <password not logged> (now an admin)") != std::string::npos;
    })) << server.Log();
    const InputCommandRecord cash = ChatCommand("/cash");
    ASSERT_TRUE(PlayUntil(server, &bob, &cash, [&] {
        return server.Log().find("game: admin Bob: /cash") != std::string::npos;
    })) << server.Log();
    BeginMessage(MSG_CLIENT_LEAVES);
    for (int k = 0; k < 3; k++) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001u);
        to.sin_port = htons(server.port);
        sendto(bob.fd, sendStream.data, (size_t)SentMessageSize(), 0, (const sockaddr*)&to, sizeof to);
    }
    EXPECT_TRUE(server.WaitForLog("game: Bob left (left the server)", LINES_GAME_MS)) << server.Log();

    // Five wrong passwords under one ticket: the sixth join, with the right
    // one, is refused with the time left.
    TestPlayer ann;
    ASSERT_TRUE(OpenTestPlayer(&ann, 2, "Ann"));
    for (int k = 0; k < 5; k++) {
        ann.refusal.clear();
        JoinServer(server, ann, "guess");
        ASSERT_TRUE(PlayUntil(server, &ann, nullptr, [&] { return !ann.refusal.empty(); })) << k;
        EXPECT_EQ(ann.refusal, "Incorrect password") << k;
    }
    ann.refusal.clear();
    JoinServer(server, ann, "letmein");
    ASSERT_TRUE(PlayUntil(server, &ann, nullptr, [&] { return !ann.refusal.empty(); }));
    EXPECT_EQ(ann.refusal.rfind("Too many wrong passwords: try again in ", 0), 0u) << ann.refusal;
    EXPECT_EQ(ann.serial, -1) << "not let in";
    EXPECT_TRUE(server.WaitForLog("net: joins of account 1002 are refused for 60 s after 5 wrong passwords "
                                  "(the last from 127.0.0.1)",
                                  LINES_GAME_MS))
        << server.Log();
    EXPECT_TRUE(server.Stop(LINES_STOP_MS)) << server.Log();
    const std::string log = server.Log();
    EXPECT_EQ(log.find("boss123"), std::string::npos) << log;
    EXPECT_EQ(log.find("letmein"), std::string::npos) << log;
    EXPECT_EQ(log.find("guess"), std::string::npos) << log;
}

// A played game's log tells its story: the trace lines (the periodic STATUS
// line, the tick lines, the physics sub-steps and the body check) only come
// when VELMORA_TRACE asks for them; the game's own lines come either way.
TEST(DedicatedProgramTest, TheTraceLinesComeOnlyWhenAskedFor)
{
    // Lines of the trace, one of each kind.
    const char* const traceKinds[] = {"] STATUS: ", "] Simulation tick ", "] Physics tick ", "] physics: ",
                                      "] Body check: ", "] Physics: integrate", "] Trace lines on"};
    struct Case {
        const char* word;
        bool trace;
    } cases[] = {{"VELMORA_TRACE=0", false}, {"VELMORA_TRACE=1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ServerProgram server;
        server.extraEnv = {c.word};
        ASSERT_TRUE(server.Start("gametype=3\r\n"));
        ASSERT_TRUE(server.WaitForHeartbeat(LINES_FIRST_STEP_MS)) << server.Log();
        TestPlayer bob;
        ASSERT_TRUE(OpenTestPlayer(&bob, 1, "Bob"));
        JoinServer(server, bob);
        // Long enough for both kinds of periodic line: over 300 steps, and
        // (at one state a 16 ms step at most) over one 5 s status period.
        ASSERT_TRUE(PlayUntil(server, &bob, nullptr, [&] { return bob.serial >= 2 && bob.states > 400; }))
            << server.Log();
        ASSERT_TRUE(server.WaitForLog("game: Bob joined (player ", LINES_GAME_MS)) << server.Log();
        if (c.trace) {
            EXPECT_TRUE(server.WaitForLog("] STATUS: ", LINES_GAME_MS)) << server.Log();
            EXPECT_TRUE(server.WaitForLog("] Simulation tick 300 beginning", LINES_GAME_MS)) << server.Log();
        }
        EXPECT_TRUE(server.Stop(LINES_STOP_MS)) << server.Log();
        const std::string log = server.Log();
        EXPECT_EQ(CountInLog(log, "game: new game (round mode, game counter 6; the counter was set to 5 before "
                                   "this reset: the first player joined an empty server)"),
                  1)
            << log;
        EXPECT_EQ(CountInLog(log, "game: Bob joined (player "), 1) << log;
        for (const char* kind : traceKinds)
            if (c.trace && std::strcmp(kind, "] Trace lines on") == 0)
                EXPECT_EQ(CountInLog(log, kind), 1) << log;
            else if (c.trace)
                EXPECT_GT(CountInLog(log, kind), 0) << kind << "\n" << log;
            else
                EXPECT_EQ(CountInLog(log, kind), 0) << kind << "\n" << log;
    }
}
