// The real program as a dedicated server tells what it is doing: each line
// it prints at its start says what it means, its log names the port it
// serves and the master server it announces itself to, and the first game's
// line names the map it is played on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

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
