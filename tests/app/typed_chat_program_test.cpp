// Typing into a slow program, through the whole program: the options
// screen's Port box takes a port typed right after the click on it (the game
// is then hosted on that port); and a chat line typed fast into a slow game
// arrives whole. The copy hosts a World game from the menu in a 320 x 180 window on a private X
// server, where the software GL driver draws the city at a frame or a few a
// second, enters the city, and the player opens the chat line with Return
// and types the line right away at 12 keys a second, and Return again, as
// one burst: the opening Return, the first letters and, at the slowest
// frames, the whole line share a frame. The line the host takes has every
// character typed (its length: the log never holds the words), and the host
// shows it at the speaker's human. The line holds "t", "c" and "1", game keys
// that must type letters, not change the speech range, the map or the hand.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/free_ports.h"
#include "support/program_shots.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include "status_lines.h"

namespace {

constexpr int SCENARIO_MS = 600000;
constexpr int START_MS = 240000;   // start-up of the program
constexpr int GAME_MS = 240000;    // a game's generation
constexpr int STEP_MS = 90000;     // any one step of play
// A key the program has not acted on after INPUT_LOST_FRAMES of its frames
// (status_lines.h) is pressed again. The program writes its status line
// (with the frames it drew) every STATUS_MS.
constexpr int STATUS_MS = 200;
// A screen the program has just put up is given this many of its frames to
// be drawn and take keys before the next keys come.
constexpr long SCREEN_FRAMES = 10;
constexpr int POLL_MS = 250;
constexpr const char* LINE = "hey tc1 go";
constexpr const char* TYPING_DELAY_MS = "80";   // 12.5 keys a second

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class TypedChatProgramTest : public ::testing::Test {
protected:
    PrivateDisplay display;
    std::unique_ptr<DisplayScope> use;
    Deadline deadline{SCENARIO_MS};
    TempDir dir;
    ProgramCopy copy;
    std::string window;
    pid_t pid = -1;
    std::unique_ptr<StatusTail> status;  // the log's status lines
    int retries = 0;

    void TearDown() override
    {
        if (HasFailure()) {
            const std::string log = Log();
            std::fprintf(stderr, "[ typed chat ] the last of the log:\n%s\n",
                         log.size() > 4000 ? log.substr(log.size() - 4000).c_str() : log.c_str());
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Log() const { return ReadWholeFile(copy.log); }

    bool Running()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }

    // Whether a wait on the program goes on: it runs, the scenario's time
    // is not up, and its log or output grew within the last ms (up to the
    // whole-program tests' limit). A wait that ends so says why.
    bool GoingOn(ProgramProgress* progress, int ms, const std::string& awaited)
    {
        const char* why = !Running() ? "it ended" : deadline.Passed() ? "the scenario's time is up" : nullptr;
        if (why != nullptr) {
            std::fprintf(stderr, "[ typed chat ] stopped waiting for %s: %s\n", awaited.c_str(), why);
            return false;
        }
        return ProgramProgressing(progress, {copy.log, copy.out}, ms, awaited);
    }

    bool WaitForLog(const std::string& text, int atLeast, int ms)
    {
        ProgramProgress progress;
        for (;;) {
            if (CountInText(Log(), text) >= atLeast)
                return true;
            if (!GoingOn(&progress, ms, "\"" + text + "\""))
                return false;
            Pause(POLL_MS);
        }
    }

    // Waits until the program has drawn the frames (true), while it runs and
    // makes progress.
    bool DrawFrames(long frames)
    {
        ProgramProgress progress;
        return AwaitFrames(*status, frames, [&] { return !GoingOn(&progress, STEP_MS, "frames drawn"); });
    }

    // A key pressed again while the log does not show its effect: a press
    // while the window lost the focus, or during a slow frame's reset, is
    // made again once the program has drawn INPUT_LOST_FRAMES frames without
    // acting on it (the retry says why); a second retry fails the test.
    bool Press(const char* key, const std::string& text, int atLeast, int ms)
    {
        ProgramProgress progress;
        for (;;) {
            PressKey(window, key, deadline);
            bool stopped = false;
            const bool ok = AwaitWithinFrames(
                *status, INPUT_LOST_FRAMES, [&] { return CountInText(Log(), text) >= atLeast; },
                [&] { return stopped = !GoingOn(&progress, ms, "\"" + text + "\""); });
            if (ok)
                return true;
            if (stopped || retries > 1)
                return false;
            retries++;
            std::fprintf(stderr, "[ typed chat ] %s pressed again: \"%s\" not logged after %ld frames\n", key,
                         text.c_str(), INPUT_LOST_FRAMES);
        }
    }
};

}  // namespace

TEST_F(TypedChatProgramTest, ALineTypedFastIntoASlowGameArrivesWhole)
{
    if (!display.Name().empty())
        use = std::make_unique<DisplayScope>(display);
    REQUIRE_DISPLAY_TOOLS(true);
    ASSERT_TRUE(PrepareProgramCopy(&copy, dir.path(), TestBinaryDir() + "/../src/client/velmora"));
    // The settings name one free port; the options screen's Port box is
    // given the other, which the game then hosts on.
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int port = ports[1];
    std::ofstream(copy.profile + "/config.txt", std::ios::binary)
        << "port=" << ports[0] << "\r\nscreenwidth=320\r\nscreenheight=180\r\ngametype=4\r\nname=Alpha\r\n"
        << "voiceholdtotalk=1\r\n";
    const char* data = std::getenv("VELMORA_DATA_DIR");
    pid = StartProgramCopy(copy, {}, data ? data : "", {"VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)});
    ASSERT_GT(pid, 0);
    status = std::make_unique<StatusTail>(copy.log);
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", 1, START_MS)) << ReadWholeFile(copy.out);
    window = FindProgramWindow(pid, "^Velmora$", {copy.log, copy.out}, STEP_MS, [&] { return deadline.Passed(); });
    ASSERT_FALSE(window.empty());

    // Options (O): a click on the Port box (its centre at (632, 404) of the
    // 1024 x 576 screen while "Voice Min" is hidden) and right after it, in
    // one burst, Home, Shift+End and the new port, Return; Escape goes back.
    PressKey(window, "o", Deadline(deadline.Cap(STEP_MS)));
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));
    int w = 0, h = 0;
    ASSERT_TRUE(GetWindowSize(window, &w, &h, deadline.Cap(X11_COMMAND_MS)));
    ASSERT_TRUE(MovePointer(window, 632 * w / 1024, 404 * h / 576, deadline.Cap(X11_COMMAND_MS)));
    ASSERT_TRUE(DrawFrames(2));   // the pointer seen there
    ASSERT_TRUE(FocusWindow(window, Deadline(deadline.Cap(STEP_MS))));
    SetLeftButton(1, nullptr, deadline.Cap(X11_COMMAND_MS));
    SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
    RunCommand({"xdotool", "key", "--delay", TYPING_DELAY_MS, "Home", "shift+End"}, deadline.Cap(STEP_MS));
    RunCommand({"xdotool", "type", "--delay", TYPING_DELAY_MS, std::to_string(port)}, deadline.Cap(STEP_MS));
    RunCommand({"xdotool", "key", "Return"}, deadline.Cap(STEP_MS));
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));
    PressKey(window, "Escape", Deadline(deadline.Cap(STEP_MS)));
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));

    // "Start Game" (S) shows the host screen, its "Start" (S) hosts, on the
    // port the box was given.
    PressKey(window, "s", Deadline(deadline.Cap(STEP_MS)));
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));
    ASSERT_TRUE(Press("s", "Hosting on UDP port ", 1, STEP_MS)) << "never hosted";
    EXPECT_EQ(CountInText(Log(), "Hosting on UDP port " + std::to_string(port)), 1) << "the Port box did not take the port";
    ASSERT_TRUE(WaitForLog("Generating game finished", 1, GAME_MS));
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));   // the base screen's first frames
    // "Enter City" (1) on the base screen.
    ASSERT_TRUE(Press("1", "Player 0 spawns as human", 1, GAME_MS)) << "never got a human";
    ASSERT_TRUE(DrawFrames(SCREEN_FRAMES));

    // Return, the line and Return in one burst, as a player types.
    const int sent = CountInText(Log(), "Chat line sent: ");
    ASSERT_TRUE(FocusWindow(window, Deadline(deadline.Cap(STEP_MS))));
    // (xdotool's type takes every word after it as text: three runs.)
    RunCommand({"xdotool", "windowfocus", "--sync", window, "key", "Return"}, deadline.Cap(STEP_MS));
    RunCommand({"xdotool", "type", "--delay", TYPING_DELAY_MS, LINE}, deadline.Cap(STEP_MS));
    RunCommand({"xdotool", "key", "Return"}, deadline.Cap(STEP_MS));
    ASSERT_TRUE(WaitForLog("Chat line sent: ", sent + 1, STEP_MS)) << "the line was never sent";
    const std::string length = std::to_string(std::strlen(LINE)) + " characters";
    EXPECT_EQ(CountInText(Log(), "Chat line sent: " + length), 1) << "a character of the line was lost";
    EXPECT_TRUE(WaitForLog("Spoken line of human 0 shown: " + length, 1, STEP_MS))
        << "the host never showed the whole line";
    EXPECT_EQ(CountInText(Log(), "Chat line opened"), 1) << "a key of the line reached the game";
    EXPECT_LE(retries, 1) << "the drive needed more than one retry";
}
