// A dedicated server whose config.txt holds a line it does not know keeps a
// copy of the file aside, and the file itself stays until the save at exit
// replaces it whole: killed at any moment of a run (a crash, a power cut),
// the server starts again on its own port and name and with its password,
// never open to everyone on the defaults.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/server_program.h"
#include "support/temp_dir.h"

namespace {

// Start-up to the first game: the level is generated first (seconds; more
// in the sanitizer build on a loaded machine).
constexpr int KILL_FIRST_GAME_MS = 240000;
constexpr int KILL_STOP_MS = 60000;
constexpr int KILL_AFTER_START_MS = 3000;
// Between the stop request and the kill: the exit's steps are under way.
constexpr int KILL_IN_EXIT_MS = 40;

// The value of "key=" on a line of its own in a settings file's text, or
// "(none)" when no line holds the key.
std::string KeptSettingOf(const std::string& text, const std::string& key)
{
    const std::string lines = "\n" + text;
    const size_t at = lines.find("\n" + key + "=");
    if (at == std::string::npos)
        return "(none)";
    const size_t start = at + key.size() + 2;
    const size_t end = lines.find_first_of("\r\n", start);
    return lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void SleepBeforeKill(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TEST(DedicatedProgramTest, AServerKilledAtAnyMomentKeepsItsConfigAndItsPassword)
{
    ServerProgram server;
    const std::string config = "servername=Mine\r\nserverpassword=secret\r\nbogus=1\r\n";
    ASSERT_TRUE(server.Start(config));
    const std::string file = server.ProfileFile("config.txt");
    const std::string aside = file + ".damaged-1";
    const std::string original = ReadWholeFile(file);
    const std::string keptLine = "config.txt: not read whole; it is kept as " + aside;

    auto expectSettings = [&](const std::string& when) {
        const std::string text = ReadWholeFile(file);
        EXPECT_EQ(KeptSettingOf(text, "servername"), "Mine") << when << "\n" << text;
        EXPECT_EQ(KeptSettingOf(text, "serverpassword"), "secret") << when;
        EXPECT_EQ(KeptSettingOf(text, "port"), std::to_string(server.port)) << when;
        EXPECT_EQ(ReadWholeFile(aside), original) << when;
        EXPECT_FALSE(std::filesystem::exists(file + ".damaged-2")) << when << ": one copy of the same bytes";
    };
    // Each run starts on what the killed one left, as an admin's server does.
    auto restart = [&](const std::string& when) {
        unlink((server.run + "/velmora-tarvek-debug.log").c_str());
        ASSERT_TRUE(server.Restart()) << when;
    };

    // As soon as the copy is kept.
    ASSERT_TRUE(server.WaitForLog(keptLine, KILL_FIRST_GAME_MS)) << server.Log();
    server.Kill();
    expectSettings("killed right after the start");

    // A few seconds in, as the report of this fault did.
    restart("after the kill at the start");
    ASSERT_TRUE(server.WaitForLog(keptLine, KILL_FIRST_GAME_MS)) << server.Log();
    SleepBeforeKill(KILL_AFTER_START_MS);
    server.Kill();
    expectSettings("killed after a few seconds");

    // While the game runs: the first game has begun.
    restart("after the kill a few seconds in");
    ASSERT_TRUE(server.WaitForLog("Game mode=", KILL_FIRST_GAME_MS)) << server.Log();
    EXPECT_NE(server.Log().find(keptLine), std::string::npos) << server.Log();
    server.Kill();
    expectSettings("killed in the first game");

    // During the exit's steps, the save among them.
    restart("after the kill in the first game");
    ASSERT_TRUE(server.WaitForLog("Game mode=", KILL_FIRST_GAME_MS)) << server.Log();
    kill(server.pid, SIGTERM);
    SleepBeforeKill(KILL_IN_EXIT_MS);
    server.Kill();
    expectSettings("killed during the exit");

    // A whole exit saves the settings, without the line the program does
    // not know (its copy holds it), and the next start reads it whole.
    restart("after the kill during the exit");
    ASSERT_TRUE(server.WaitForLog("Game mode=", KILL_FIRST_GAME_MS)) << server.Log();
    EXPECT_TRUE(server.Stop(KILL_STOP_MS)) << server.Log();
    expectSettings("after a whole exit");
    EXPECT_EQ(KeptSettingOf(ReadWholeFile(file), "bogus"), "(none)");
    restart("after the whole exit");
    ASSERT_TRUE(server.WaitForLog("Game mode=", KILL_FIRST_GAME_MS)) << server.Log();
    EXPECT_EQ(server.Log().find("config.txt: not read whole"), std::string::npos) << server.Log();
    EXPECT_TRUE(server.Stop(KILL_STOP_MS)) << server.Log();
    expectSettings("after the second whole exit");
}
