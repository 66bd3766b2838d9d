// The real program as a dedicated server ("velmora -dedicated") on loopback,
// with this process as its master server and its players: a run keeps the
// video settings of config.txt as they were, and a server whose
// "maxnumofplayers=" is 128 admits 128 players and refuses the 129th. Every
// wait is bounded; the server is killed when a test ends early.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/admission.h"
#include "support/server_program.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"

namespace {

// Start-up to the first step: the level is generated first (seconds; more
// in the sanitizer build on a loaded machine).
constexpr int FIRST_STEP_MS = 240000;
constexpr int STOP_MS = 60000;

std::string SavedValue(const std::string& text, const std::string& key)
{
    const std::string lines = "\n" + text;
    const size_t at = lines.find("\n" + key);
    if (at == std::string::npos)
        return "<missing>";
    const size_t start = at + 1 + key.size();
    return lines.substr(start, lines.find('\r', start) - start);
}

// A windowless run saves config.txt at its end; the video settings it read
// go back as they were (the next windowed start gets its window), and so
// does a player limit beyond the dedicated server's range: the server runs
// with 128 and says so, the file keeps what its owner wrote.
TEST(DedicatedProgramTest, ARunKeepsTheVideoSettingsOfConfigTxt)
{
    ServerProgram server;
    ASSERT_TRUE(server.Start("screenwidth=800\r\nscreenheight=450\r\ncolordepth=24\r\ndepthbits=16\r\n"
                             "stencilbits=0\r\nfullscreen=1\r\nmaxnumofplayers=500\r\nroundtime=0\r\n"));
    ASSERT_TRUE(server.WaitForOutput("socketenabled:1", FIRST_STEP_MS)) << server.Output();
    EXPECT_TRUE(server.Stop(STOP_MS)) << server.Log();
    const std::string saved = ReadWholeFile(server.ProfileFile("config.txt"));
    EXPECT_EQ(SavedValue(saved, "screenwidth="), "800") << saved;
    EXPECT_EQ(SavedValue(saved, "screenheight="), "450");
    EXPECT_EQ(SavedValue(saved, "colordepth="), "24");
    EXPECT_EQ(SavedValue(saved, "depthbits="), "16");
    EXPECT_EQ(SavedValue(saved, "stencilbits="), "0");
    EXPECT_EQ(SavedValue(saved, "fullscreen="), "1");
    EXPECT_EQ(SavedValue(saved, "maxnumofplayers="), "500");
    EXPECT_EQ(SavedValue(saved, "roundtime="), "1");   // brought to 1 when read: a round must last
    // Named by its line, the seventh of the file.
    const std::string limitLine = "config.txt line 7: maxnumofplayers=500 is more than a dedicated server admits (2..128); "
                                  "128 is used, the file keeps 500";
    EXPECT_NE(server.Output().find(limitLine + "\n"), std::string::npos) << server.Output();
    EXPECT_NE(server.Log().find("Dedicated server: " + limitLine), std::string::npos) << server.Log();
}

constexpr int PLAYERS = 128;
// The joins go on while the server answers: a wait that heard nothing from
// it for this long (while it runs) ends, as does one that reaches the
// whole-program tests' limit.
constexpr int ANSWER_STILL_MS = 60000;
constexpr int JOIN_POLL_MS = 200;

// Reads what came for every player; the number of players the server has
// announced a game to. *heard counts the datagrams read.
int Admitted(std::vector<std::unique_ptr<TestPlayer>>& players, int count, long* heard)
{
    int admitted = 0;
    for (int i = 0; i < count; i++) {
        *heard += ReceiveForPlayer(players[i].get());
        admitted += players[i]->serial >= 0 ? 1 : 0;
    }
    return admitted;
}

// Whether a wait on the server's answers goes on: it runs, something came
// from it (heard grew) within ANSWER_STILL_MS, and the wait has not reached
// the whole-program tests' limit. A wait that ends says why.
bool Answering(ServerProgram* server, long heard, long* lastHeard, std::chrono::steady_clock::time_point* grew,
               std::chrono::steady_clock::time_point start, const char* awaited)
{
    const auto now = std::chrono::steady_clock::now();
    if (heard != *lastHeard) {
        *lastHeard = heard;
        *grew = now;
    }
    const char* why = server->Ended()                                                     ? "the server ended"
                      : now - *grew >= std::chrono::milliseconds(ANSWER_STILL_MS)         ? "nothing came from the server"
                      : now - start >= std::chrono::milliseconds(PROGRAM_WAIT_LIMIT_MS) ? "the longest wait is over"
                                                                                          : nullptr;
    if (why == nullptr)
        return true;
    std::fprintf(stderr, "[ dedicated test ] gave up waiting for %s: %s\n", awaited, why);
    return false;
}

TEST(DedicatedProgramTest, AServerFor128PlayersAdmits128)
{
    ServerProgram server;
    ASSERT_TRUE(server.Start("maxnumofplayers=128\r\n"));
    ASSERT_TRUE(server.WaitForHeartbeat(FIRST_STEP_MS)) << server.Log();
    int players = -1, limit = -1;
    ASSERT_TRUE(QueryServer(server, &players, &limit, ANSWER_STILL_MS));
    EXPECT_EQ(players, 0);
    EXPECT_EQ(limit, PLAYERS);

    std::vector<std::unique_ptr<TestPlayer>> joining;
    for (int i = 0; i <= PLAYERS; i++) {
        joining.push_back(std::make_unique<TestPlayer>());
        char name[32];
        std::snprintf(name, sizeof name, "Player%d", i);
        ASSERT_TRUE(OpenTestPlayer(joining.back().get(), i, name));
    }
    // The first player alone (his arrival starts a new game), then the rest
    // in groups, each asked again until the server has answered it.
    // The joined players' states keep coming while the server runs: the
    // wait goes on while they do.
    const auto start = std::chrono::steady_clock::now();
    auto grew = start;
    long heard = 0, lastHeard = 0;
    int admitted = 0;
    for (int asked = 1;
         admitted < PLAYERS && Answering(&server, heard, &lastHeard, &grew, start, "the 128 players' admissions");) {
        for (int i = 0; i < asked; i++)
            if (joining[i]->serial < 0)
                JoinServer(server, *joining[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(JOIN_POLL_MS));
        admitted = Admitted(joining, asked, &heard);
        if (admitted == asked && asked < PLAYERS)
            asked = std::min(PLAYERS, asked + 16);
    }
    EXPECT_EQ(admitted, PLAYERS);
    for (int i = 0; i < PLAYERS; i++)
        EXPECT_EQ(joining[i]->refusal, "") << i;
    ASSERT_TRUE(QueryServer(server, &players, &limit, ANSWER_STILL_MS));
    EXPECT_EQ(players, PLAYERS);
    EXPECT_EQ(limit, PLAYERS);

    // The 129th is told the server is full.
    TestPlayer* last = joining[PLAYERS].get();
    // Asked again while the server still sends the joined players their
    // states.
    const auto asked = std::chrono::steady_clock::now();
    grew = asked;
    while (last->refusal.empty() && Answering(&server, heard, &lastHeard, &grew, asked, "the 129th's refusal")) {
        JoinServer(server, *last);
        std::this_thread::sleep_for(std::chrono::milliseconds(JOIN_POLL_MS));
        heard += ReceiveForPlayer(last);
        Admitted(joining, PLAYERS, &heard);
    }
    EXPECT_EQ(last->refusal, REFUSE_FULL);
    EXPECT_EQ(last->serial, -1);
    EXPECT_TRUE(server.Stop(STOP_MS)) << server.Log();
}

}  // namespace
