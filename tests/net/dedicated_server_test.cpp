// The dedicated server with a scripted clock and recorded simulation
// calls: the start's clamps and lines, the catch-up burst after a stall,
// the reset when the first player arrives, the ban tick cadence, and the
// order of one host step.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "codec_test_support.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "game/dedicated_loop.h"
#include "game/game_tick.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/dedicated_server.h"
#include "net/listen_server.h"
#include "net/server_roster.h"
#include "net/state_records.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/rules_reset.h"
#include "sim/player.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

namespace {

int64_t scriptedNow;
int resets;
// One letter for each stage call, in call order, so a whole step can be compared with a single
// string.
std::string trace;

int64_t ScriptedClock()
{
    return scriptedNow;
}
// Returns 0, the answer for "no master server named", so a start in these tests does not wait for
// a web host and prints the "connection failed" line.
int NoMaster()
{
    return 0;
}
int WorldReady()
{
    return 1;
}
void RecordReset()
{
    resets++;
}
void RecordPhysics()
{
    trace += "P";
}
void RecordRules()
{
    trace += "R";
}
void RecordPlayers()
{
    trace += "U";
}
void RecordBullets()
{
    trace += "B";
}
void RecordExpire()
{
    trace += "X";
}
void RecordEffects()
{
    trace += "E";
}
// Lower case keeps the bot control apart from the bullets' "B". The player index is ignored, so
// each bot handled adds one "b".
void RecordBot(int)
{
    trace += "b";
}

// Fixture that puts a real server start on scripted parts: the clock, the master lookup, the world
// and the tick stages are replaced, while the UDP socket is real. Tests move scriptedNow by hand
// and then call a pass or a step, so no test depends on how fast the machine runs.
class DedicatedServerTest : public ::testing::Test
{
protected:
    TempDir dir;
    // profileDir is a global array shared with other tests; SetUp points it at the temporary
    // directory and TearDown copies these bytes back.
    char savedProfile[sizeof profileDir];
    FILE* output = nullptr;

    void SetUp() override
    {
        ResetCodecTables();
        ResetRulesState();
        ClearSettingsValues();
        std::memcpy(savedProfile, profileDir, sizeof savedProfile);
        std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
        scriptedNow = 1000;
        resets = 0;
        trace.clear();
        // sleepMs is not replaced here, because single passes and steps are driven directly; the
        // one test that runs the whole loop sets its own.
        dedicatedCalls.clockMs = ScriptedClock;
        dedicatedCalls.connectMaster = NoMaster;
        dedicatedCalls.initWorld = WorldReady;
        dedicatedCalls.resetGame = RecordReset;
        gameTickStages.stepPhysics = RecordPhysics;
        gameTickStages.updateGameRules = RecordRules;
        gameTickStages.updatePlayers = RecordPlayers;
        gameTickStages.updateBullets = RecordBullets;
        gameTickStages.expireBullets = RecordExpire;
        gameTickStages.playEventEffects = RecordEffects;
        gameTickStages.controlBotPlayer = RecordBot;
        // The start lines go to an unnamed temporary file, which Printed can read back while the
        // server keeps writing to it.
        output = std::tmpfile();
        dedicatedOutput = output;
        // Port 0 lets the kernel choose a free UDP port, so the tests cannot collide with a
        // running server or with each other.
        gamePort = 0;
    }

    void TearDown() override
    {
        ResetGameTickStages();
        // A start leaves its UDP socket open, so it is closed here for the next test.
        CloseClientSocket(0);
        std::fclose(output);
        std::memcpy(profileDir, savedProfile, sizeof savedProfile);
    }

    // Returns all that was printed since SetUp, not just the newest lines, so a caller that wants
    // the new part must cut off the old. Reading on to the end of the file matters: C lets a
    // stream opened for update go from reading to writing without a seek only after a read has met
    // the end.
    std::string Printed()
    {
        std::fflush(output);
        std::rewind(output);
        std::string s;
        // A line longer than 127 characters comes in several pieces, which the appending joins
        // again.
        char line[128];
        while (std::fgets(line, sizeof line, output))
            s += line;
        return s;
    }
};

TEST_F(DedicatedServerTest, TheStartClampsTheSettingsAndPrintsItsLines)
{
    struct Case
    {
        int roundTime, players, type;
        // The values the server should run with, as opposed to those written in the settings.
        // Types 4, 5 and 7 give the world, eliminator and versus modes; 2, 3 and 6 all give the
        // round mode.
        int wantRoundTime, wantPlayers, wantMode;
        const char* limitLines;   // printed between the master and the port line
        // With 0 the expected text is "config.txt:" without a line number, as in the row with
        // roundtime 45. Rows that leave these out get 0 for both.
        int roundLine = 0, playersLine = 0;   // where config.txt has them, 0 not known
    } cases[] = {
        {0, 500, 6, 1, 128, GAME_MODE_ROUND,
         "config.txt line 9: roundtime=0 is less than a dedicated server admits (1..30); 1 is used, the file keeps 0\n"
         "config.txt line 4: maxnumofplayers=500 is more than a dedicated server admits (2..128); 128 is used, the "
         "file keeps 500\n", 9, 4},
        {45, 1, 4, 30, 2, GAME_MODE_WORLD,
         "config.txt: roundtime=45 is more than a dedicated server admits (1..30); 30 is used, the file keeps 45\n"
         "config.txt line 31: maxnumofplayers=1 is less than a dedicated server admits (2..128); 2 is used, the file "
         "keeps 1\n", 0, 31},
        {10, 16, 7, 10, 16, GAME_MODE_VERSUS, "", 3, 2},
        {10, 16, 2, 10, 16, GAME_MODE_ROUND, ""},
        {-7, 129, 5, 1, 128, GAME_MODE_ELIMINATOR,
         "config.txt: roundtime=-7 is less than a dedicated server admits (1..30); 1 is used, the file keeps -7\n"
         "config.txt: maxnumofplayers=129 is more than a dedicated server admits (2..128); 128 is used, the file "
         "keeps 129\n"},
        {31, 2, 3, 30, 2, GAME_MODE_ROUND,
         "config.txt line 12: roundtime=31 is more than a dedicated server admits (1..30); 30 is used, the file keeps "
         "31\n", 12, 5},
        {1, 128, 3, 1, 128, GAME_MODE_ROUND, ""},
    };
    const std::string log = dir.file("dedicated.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    // The output file grows over all the cases, so this remembers where the previous case's text
    // ended.
    size_t printedBefore = 0;
    for (const Case& c : cases) {
        roundTime = c.roundTime;
        maxNumOfPlayers = c.players;
        roundTimeLine = c.roundLine;
        maxNumOfPlayersLine = c.playersLine;
        gameType = c.type;
        std::snprintf(serverName, sizeof serverName, "%s", "A name much longer than thirty-one characters");
        ASSERT_EQ(StartDedicatedServer(), 1);
        // The server runs with its range; the settings (and so config.txt
        // at the next save) keep what was written.
        EXPECT_EQ(roundTime, c.roundTime);
        EXPECT_EQ(maxNumOfPlayers, c.players);
        EXPECT_EQ(maxPlayers, c.wantPlayers) << c.players;
        // The length follows the clamped value: a roundtime of 45 becomes 30, which gives 108000,
        // although roundTime itself still reads 45.
        EXPECT_EQ(roundLength, c.wantRoundTime * 3600) << c.roundTime;
        EXPECT_EQ(gameMode, c.wantMode);
        EXPECT_EQ(warmupPreset, 3600);
        EXPECT_EQ(roundEndTime, 1260);
        // The 45-character name is cut to fit the announced name's array, with the last byte kept
        // for the terminator.
        EXPECT_EQ(std::strlen(listenServerName), (size_t)LISTEN_SERVER_NAME_SIZE - 1);
        EXPECT_EQ(hostTakesPlayers, 1);
        EXPECT_EQ(hostListed, 1);
        EXPECT_EQ(isHost, 1);
        // Closed before the next case, since each start opens a socket of its own.
        CloseClientSocket(0);
        const std::string all = Printed();
        const std::string printed = all.substr(printedBefore);
        printedBefore = all.size();
        // The expected text stops just before the port number, because the kernel picks it and it
        // differs from run to run.
        const std::string first = std::string("connection failed: no master server address; this server is not "
                                              "announced\n")
                                  + c.limitLines
                                  + "port:0 (the game port, port= of config.txt: players join on this UDP port)\n"
                                    "socketenabled:1 (UDP port ";
        // rfind with position 0 can only match at the very start, so this is a "begins with"
        // check: an extra line ahead of or between these would fail it.
        EXPECT_EQ(printed.rfind(first, 0), 0u) << printed;
        EXPECT_EQ(printed.find("(UDP port 0 "), std::string::npos) << "the port the kernel gave for port 0 is named";
    }
    // The console is stopped before the log is read back, and the global log settings are restored
    // for later tests.
    vl_debug_console_stop(0);
    vl_debug_reset();
    vl_debug_log_name = VL_DEBUG_LOG_FILE_NAME;
    vl_debug_to_stderr = 1;
    // One reset for each of the seven cases: a start resets the game once.
    EXPECT_EQ(resets, 7);
    // The same lines go to the log.
    const std::string logged = ReadWholeFile(log);
    for (const char* line :
         {"Dedicated server: config.txt line 4: maxnumofplayers=500 is more than a dedicated server admits (2..128); "
          "128 is used, the file keeps 500",
          "Dedicated server: config.txt: roundtime=45 is more than a dedicated server admits (1..30); 30 is used, the "
          "file keeps 45"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    EXPECT_EQ(logged.find("maxnumofplayers=16 "), std::string::npos) << "a value in range has no line";
}

// Each start line keeps the words it begins with and says what they mean:
// where the master server's address came from, where the server announces
// itself and how often, and whether the port is open (with the reason when
// it is not).
TEST(DedicatedServerLines, EachStartLineSaysWhatItMeans)
{
    // The address is in host byte order with the first octet on top, here 0x0A010203, so printing
    // it must not swap the bytes.
    const uint32_t master = (10u << 24) | (1u << 16) | (2u << 8) | 3u;   // 10.1.2.3
    struct Case {
        // The rows cover the ways the line is chosen: a named master is a success; no web host,
        // null or empty, is "skipped"; a host that named none is "failed" but still announces to
        // the given address; address 0 means no announcement at all.
        int named;
        const char* webHost;
        uint32_t address;
        uint16_t port;
        const char* line;
    } cases[] = {
        {1, "masters.example:8080", master, 27601,
         "connection successful: the web host masters.example:8080 named the master server 10.1.2.3:27601; this "
         "server announces itself there every 16 s"},
        {0, nullptr, master, 27592,
         "connection skipped: no web host to ask for the master server (VELMORA_MASTER_HOST is not set); this server "
         "announces itself to the master server at 10.1.2.3:27592 (VELMORA_MASTER_ADDRESS or the default) every "
         "16 s"},
        {0, "", 0x7F000001u, 27592,
         "connection skipped: no web host to ask for the master server (VELMORA_MASTER_HOST is not set); this server "
         "announces itself to the master server at 127.0.0.1:27592 (VELMORA_MASTER_ADDRESS or the default) every "
         "16 s"},
        {0, "masters.example", master, 27593,
         "connection failed: the web host masters.example named no master server; this server announces itself to "
         "the master server at 10.1.2.3:27593 (VELMORA_MASTER_ADDRESS or the default) every 16 s"},
        {0, "masters.example", 0, 0,
         "connection failed: no master server address from the web host masters.example; this server is not "
         "announced"},
    };
    for (const Case& c : cases) {
        char line[DEDICATED_LINE_SIZE];
        FormatMasterLine(c.named, c.webHost, c.address, c.port, line, sizeof line);
        EXPECT_STREQ(line, c.line);
    }

    char line[DEDICATED_LINE_SIZE];
    FormatPortLine(27684, line, sizeof line);
    EXPECT_STREQ(line, "port:27684 (the game port, port= of config.txt: players join on this UDP port)");
    // The first argument is an error number: 0 means the port is open, and another value is turned
    // into the system's own words for the reason.
    FormatSocketLine(0, 27685, line, sizeof line);
    EXPECT_STREQ(line, "socketenabled:1 (UDP port 27685 is open: players can join)");
    FormatSocketLine(EADDRINUSE, 27686, line, sizeof line);
    EXPECT_STREQ(line, "socketenabled:0 (UDP port 27686 could not be opened: Address already in use; nobody can "
                       "join this server and it is not announced)");
}

// A port another program holds: the server says so, with the reason, and
// runs on.
TEST_F(DedicatedServerTest, ATakenPortIsPrintedWithItsReason)
{
    // Takes a port for the test: binding with port 0 makes the kernel pick a free one, and
    // getsockname tells which. The server is then asked for that same port while this socket still
    // holds it.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    ASSERT_EQ(bind(holder, (const sockaddr*)&local, sizeof local), 0);
    ASSERT_EQ(getsockname(holder, (sockaddr*)&local, &length), 0);
    // The socket address holds the port in network byte order, while gamePort is in host order.
    gamePort = ntohs(local.sin_port);
    // Still 1: a port that cannot be opened does not make the start fail.
    EXPECT_EQ(StartDedicatedServer(), 1);
    close(holder);
    const std::string port = std::to_string(gamePort);
    EXPECT_NE(Printed().find("\nport:" + port + " (the game port, port= of config.txt: players join on this UDP "
                             "port)\nsocketenabled:0 (UDP port " + port + " could not be opened: Address already in "
                             "use; nobody can join this server and it is not announced)\n"),
              std::string::npos)
        << Printed();
}

// A supervisor reads the start lines through a pipe while the server runs
// on: each line reaches it when printed, not when a stdio buffer (a pipe's
// is block-sized) happens to fill or the program ends.
TEST_F(DedicatedServerTest, TheStartLinesReachAPipeBeforeTheServerStops)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipeOutput = fdopen(ends[1], "w");
    ASSERT_NE(pipeOutput, nullptr);
    dedicatedOutput = pipeOutput;
    ASSERT_EQ(StartDedicatedServer(), 1);
    // Read what the pipe holds now, without waiting for more.
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    std::string read;
    char bytes[512];
    ssize_t n;
    // The write end is still open, so a blocking read would hang once the pipe is drained. In
    // non-blocking mode it returns -1 instead, which ends the loop.
    while ((n = ::read(ends[0], bytes, sizeof bytes)) > 0)
        read.append(bytes, (size_t)n);
    // The server's output goes back to the fixture's file before the pipe stream is closed, so
    // dedicatedOutput does not point to a closed stream. The close comes after the read because it
    // would flush the buffer and hide a line that had not been pushed out.
    dedicatedOutput = output;
    std::fclose(pipeOutput);
    close(ends[0]);
    ASSERT_FALSE(read.empty()) << "nothing reached the pipe";
    EXPECT_EQ(read.rfind("connection failed: no master server address", 0), 0u) << read;
    EXPECT_NE(read.find("\nport:0 (the game port"), std::string::npos) << read;
    EXPECT_NE(read.find("\nsocketenabled:1 (UDP port "), std::string::npos) << read;
    EXPECT_EQ(read.back(), '\n') << read;
}

TEST_F(DedicatedServerTest, AStallIsFollowedByFourQuickStepsAndThenNormalPacing)
{
    ASSERT_EQ(StartDedicatedServer(), 1);
    const int64_t start = scriptedNow;
    // One millisecond short of the 16 ms step, so the pass must do nothing.
    scriptedNow = start + 15;
    RunDedicatedPass();
    EXPECT_EQ(dedicatedLoop.steps, 0);
    scriptedNow = start + 16;
    RunDedicatedPass();
    EXPECT_EQ(dedicatedLoop.steps, 1);
    EXPECT_EQ(dedicatedLoop.dueMs, start + 16);
    // A stall of 100 ms: three steps keep the backlog, the fourth drops it.
    scriptedNow = start + 116;
    RunDedicatedPass();
    EXPECT_EQ(dedicatedLoop.steps, 5);
    // Four steps of 16 ms alone would bring the due time only to start + 80. It stands at the
    // present instead, so the remaining 36 ms are dropped.
    EXPECT_EQ(dedicatedLoop.dueMs, start + 116);
    scriptedNow = start + 131;
    // Pacing counts from the new due time: 131 is 15 ms after 116 and too early, 132 is 16 ms
    // after it and gives the sixth step.
    RunDedicatedPass();
    EXPECT_EQ(dedicatedLoop.steps, 5);
    scriptedNow = start + 132;
    RunDedicatedPass();
    EXPECT_EQ(dedicatedLoop.steps, 6);
    // A very long stall still gives at most five steps in one pass.
    scriptedNow = start + 100000;
    RunDedicatedPass();
    // Six steps were done before, so these bounds allow four or five in this pass, against the
    // thousands that 100 seconds would hold.
    EXPECT_LE(dedicatedLoop.steps, 11);
    EXPECT_GE(dedicatedLoop.steps, 10);
}

int loopSleeps = 0;
int loopSleepMs = 0;

// Stands in for the millisecond the loop gives up: the clock moves a step on
// and the third sleep asks the server to stop.
void CountedSleep(int ms)
{
    loopSleepMs = ms;
    scriptedNow += 16;
    // The stop is asked for during the sleep, and the pass after that sleep still runs. That is
    // why three sleeps go with three steps below.
    if (++loopSleeps == 3)
        dedicatedStopRequested = 1;
}

// The server's loop gives the processor up for a millisecond before each
// pass instead of spinning, and ends when asked to.
TEST_F(DedicatedServerTest, TheLoopSleepsAMillisecondBeforeEachPassUntilStopped)
{
    void (*const savedSleep)(int) = dedicatedCalls.sleepMs;
    dedicatedCalls.sleepMs = CountedSleep;
    loopSleeps = 0;
    loopSleepMs = 0;
    dedicatedStopRequested = 0;
    EXPECT_EQ(RunDedicatedServer(), 0);
    EXPECT_EQ(loopSleeps, 3);
    EXPECT_EQ(loopSleepMs, 1);
    EXPECT_EQ(dedicatedLoop.steps, 3);
    // The stop flag is a global; left set, it would end the loop of a later run.
    dedicatedStopRequested = 0;
    dedicatedCalls.sleepMs = savedSleep;
}

TEST_F(DedicatedServerTest, TheFirstPlayerOnAnEmptyServerResetsTheGame)
{
    ASSERT_EQ(StartDedicatedServer(), 1);
    // The start made a reset of its own, which must not count here.
    resets = 0;
    // The clock stands still in this whole test, so no step is due in these passes: the check for
    // a first player belongs to the pass, not to the step.
    RunDedicatedPass();
    EXPECT_EQ(resets, 0);
    players[0].inUse = 1;
    CapturedLog captured;
    RunDedicatedPass();
    EXPECT_EQ(resets, 1);
    // RecordReset does not touch the round number, so the 5 was set by the pass itself.
    EXPECT_EQ(roundNumber, 5);
    // The new game's line tells the admin why its counter jumped.
    LogNewGame(false);
    const std::string log = captured.Text();
    EXPECT_EQ(CountInLog(log, "the counter was set to 5 before this reset: the first player joined an empty server"),
              1)
        << log;
    players[1].inUse = 1;
    RunDedicatedPass();
    EXPECT_EQ(resets, 1);
    players[0].inUse = 0;
    players[1].inUse = 0;
    // A pass has to see the server empty before the next arrival counts as a first player; without
    // this one, the change of slots would look like a server that was never empty.
    RunDedicatedPass();
    players[2].inUse = 1;
    RunDedicatedPass();
    EXPECT_EQ(resets, 2);
    // Bots do not count as players.
    players[2].inUse = 0;
    RunDedicatedPass();
    players[3].inUse = 1;
    players[3].isBot = 1;
    RunDedicatedPass();
    EXPECT_EQ(resets, 2);
}

TEST_F(DedicatedServerTest, BansCountDownOnTheFirstStepAndThenEvery3600Steps)
{
    ASSERT_EQ(StartDedicatedServer(), 1);
    serverAccountCount = 2;
    serverAccounts[0].banCountdown = 10;
    serverAccounts[1].banCountdown = 0;
    RunDedicatedStep();
    EXPECT_EQ(serverAccounts[0].banCountdown, 9);
    // These 3599 steps bring the total to 3600 with no further countdown. The step after them is
    // number 3601 and takes the ban from 9 to 8.
    for (int s = 1; s < 3600; s++)
        RunDedicatedStep();
    EXPECT_EQ(serverAccounts[0].banCountdown, 9);
    RunDedicatedStep();
    EXPECT_EQ(serverAccounts[0].banCountdown, 8);
    // A countdown at 0 stays there and does not go negative.
    EXPECT_EQ(serverAccounts[1].banCountdown, 0);
}

TEST_F(DedicatedServerTest, OneStepRunsInTheHostOrderAndTheTickGoesUpAfterTheSnapshots)
{
    ASSERT_EQ(StartDedicatedServer(), 1);
    roundState = ROUND_STATE_RUNNING;
    // A bot in use is needed for the "b" in the trace.
    players[4].inUse = 1;
    players[4].isBot = 1;
    gameTick = 41;
    trace.clear();
    RunDedicatedStep();
    // Bot control, players, physics, rules, bullets, effects, then bullet expiry. The effects run
    // before the expiry, so swapping the two would change the string.
    EXPECT_EQ(trace, "bUPRBEX");
    EXPECT_EQ(gameTick, 42);
    EXPECT_EQ(snapshotTick, 1);
    roundState = ROUND_STATE_OVER;
    trace.clear();
    RunDedicatedStep();
    // Once the round is over, only players, rules and effects still run; the bot, physics and both
    // bullet stages are left out.
    EXPECT_EQ(trace, "URE");
}

}  // namespace
