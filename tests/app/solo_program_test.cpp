// The solo game through the whole program, as a player looking at a
// building uses it: "velmora -solo=house01" starts a game whose level is
// that one building of the sample map, in a 320 x 180 window on a private X
// server; F5 builds the building again from its files while the game goes
// on, and Shift+F5 starts the game again. Every wait is bounded; the
// program is killed when the test ends early.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include "status_lines.h"

namespace {

// The longest the program may stand still (no line written, no processor
// time used) in a wait: the start-up and the solo level, a key acted on.
constexpr int START_MS = 240000;
constexpr int KEY_MS = 120000;
constexpr int STATUS_MS = 200;     // the status line's period (it counts the frames drawn)
// Keys are held down for this many of the program's frames, so that a frame
// sees them down however slow the frames are.
constexpr long KEY_HOLD_FRAMES = 3;
// The frames after which a count of the log is looked at again: the steps
// due in one frame are run by then.
constexpr long STEADY_FRAMES = 10;
// A game's generation ended, as the game's own thread logs it: the status
// line, written every few seconds by another thread, repeats the current
// step's text ("STATUS: Generating game finished ..."), so the bare text
// is counted once more for each status line that caught the step.
constexpr const char* GAME_READY = "] Generating game finished";
// The stage's own line: a STATUS line that names the stage it finds
// running (a slow reset) says "STATUS: ResetGame: ..." and is not counted.
constexpr char RESET_STAGE[] = "] ResetGame: clear previous game state";
constexpr char REBUILT[] = "Solo building house01 rebuilt at cell (36, 6, 36)";

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The program in folders of its own, in a 320 x 180 window.
class SoloProgram {
public:
    SoloProgram() { copied = PrepareProgramCopy(&copy, dir.path(), ProgramPath()); }
    ~SoloProgram()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Start(const std::string& choice)
    {
        if (!copied)
            return false;
        dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
        const char* data = std::getenv("VELMORA_DATA_DIR");
        pid = StartProgramCopy(copy, {"-solo=" + choice}, data ? data : "",
                               {"VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)});
        status = std::make_unique<StatusTail>(copy.log);
        return pid > 0;
    }

    std::string Log() const { return ReadWholeFile(copy.log); }

    // Waits until done() holds, while the program runs and makes progress
    // (its log or output grew or it used processor time within the last
    // ms; up to the whole-program tests' limit).
    bool WaitUntil(const std::string& awaited, int ms, const std::function<bool()>& done)
    {
        return WaitOnProgram(pid, {copy.log, copy.out}, ms, awaited, done);
    }

    // Waits until the log holds the text count times.
    bool WaitForLog(const std::string& text, size_t count, int ms)
    {
        return WaitUntil("\"" + text + "\"", ms, [&] { return Occurrences(Log(), text) >= count; });
    }

    // Waits until the program has drawn the frames (true), while it runs and
    // makes progress.
    bool DrawFrames(long frames, int ms)
    {
        ProgramProgress progress;
        return AwaitFrames(*status, frames, [&] {
            return ProcessEnded(pid) ||
                   !ProgramProgressing(&progress, {copy.log, copy.out}, ms, "frames drawn", pid);
        });
    }

    bool FindWindow(int ms)
    {
        window = FindProgramWindow(pid, "^Velmora$", {copy.log, copy.out}, ms);
        return !window.empty();
    }

    // Keys held together until the program has drawn KEY_HOLD_FRAMES frames
    // (a frame sees them down), released in the other order.
    bool HoldKeys(const std::vector<std::string>& keys)
    {
        if (!FocusWindow(window, Deadline(X11_COMMAND_MS)))
            return false;
        for (const std::string& k : keys)
            RunCommand({"xdotool", "keydown", k}, X11_COMMAND_MS);
        const bool drawn = DrawFrames(KEY_HOLD_FRAMES, KEY_MS);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            RunCommand({"xdotool", "keyup", *k}, X11_COMMAND_MS);
        return drawn;
    }

    TempDir dir;
    ProgramCopy copy;
    bool copied = false;
    std::string window;
    pid_t pid = -1;
    std::unique_ptr<StatusTail> status;  // the log's status lines
};

// A picture of the world rather than of a progress screen (the plain
// background colour of the menus and the progress lines).
bool ShowsTheWorld(const WindowShot& s)
{
    int plain = 0;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            const uint8_t* p = s.At(x, y);
            if (std::abs(p[0] - 9) <= 3 && std::abs(p[1] - 16) <= 3 && std::abs(p[2] - 21) <= 3)
                plain++;
        }
    return s.width > 0 && plain * 2 < s.width * s.height;
}

// Presses the keys until the log holds the text count times: a press the
// program has drawn INPUT_LOST_FRAMES frames past without a trace was lost,
// and is made again (each retry says why). More than one retry fails.
bool PressUntilLogged(SoloProgram* program, const std::vector<std::string>& keys, const std::string& text,
                      size_t count)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        if (attempt > 0)
            std::fprintf(stderr, "retrying %s: \"%s\" not logged %ld frames after the first press\n",
                         keys.back().c_str(), text.c_str(), INPUT_LOST_FRAMES);
        if (!program->HoldKeys(keys))
            continue;
        ProgramProgress progress;
        bool stopped = false;
        if (AwaitWithinFrames(
                *program->status, INPUT_LOST_FRAMES, [&] { return Occurrences(program->Log(), text) >= count; },
                [&] {
                    return stopped = ProcessEnded(program->pid) ||
                                     !ProgramProgressing(&progress, {program->copy.log, program->copy.out}, KEY_MS,
                                                         "\"" + text + "\"", program->pid);
                }))
            return true;
        if (stopped)
            return false;
    }
    return false;
}

TEST(SoloProgramTest, TheSoloSwitchShowsTheBuildingAndF5BuildsItAgainWithoutAReset)
{
    PrivateDisplay display;
    DisplayScope use(display);
    REQUIRE_DISPLAY_TOOLS(true);
    SoloProgram program;
    ASSERT_TRUE(program.Start("house01"));
    ASSERT_TRUE(program.WaitForLog(GAME_READY, 1, START_MS)) << program.Log();
    const std::string started = program.Log();
    EXPECT_NE(started.find("Solo game: building house01 of map sample"), std::string::npos) << started;
    EXPECT_NE(started.find("Game mode=1, local simulation=1, map=sample"), std::string::npos) << started;
    EXPECT_EQ(Occurrences(started, RESET_STAGE), 1u);
    ASSERT_TRUE(program.FindWindow(KEY_MS)) << program.Log();

    // The player sees the level, not the menu or a progress screen.
    WindowShot shot;
    const bool world = program.WaitUntil("the level's picture", KEY_MS, [&] {
        return DumpWindow(program.window, &shot, X11_COMMAND_MS) && ShowsTheWorld(shot);
    });
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
        std::ofstream(std::string(keep) + "/solo-start.xwd", std::ios::binary) << shot.raw;
    ASSERT_TRUE(world) << "the solo level was never shown\n" << program.Log();

    // F5: the building is built again in place; the game is not reset. (The
    // key is not marked handled, so every step due in the frame it went
    // down in builds it again: once or a few times.)
    ASSERT_TRUE(PressUntilLogged(&program, {"F5"}, REBUILT, 1)) << program.Log();
    // The steps of that frame may still be running (a slow frame runs
    // several): the count is taken once two looks STEADY_FRAMES frames
    // apart agree.
    std::string rebuilt = program.Log();
    size_t rebuilds = Occurrences(rebuilt, REBUILT);
    for (;;) {
        ASSERT_TRUE(program.DrawFrames(STEADY_FRAMES, KEY_MS)) << program.Log();
        rebuilt = program.Log();
        const size_t now = Occurrences(rebuilt, REBUILT);
        if (now == rebuilds)
            break;
        rebuilds = now;
    }
    EXPECT_EQ(Occurrences(rebuilt, RESET_STAGE), 1u) << rebuilt;

    // Shift+F5: the game starts again, on the same building, which is not
    // built again for it.
    ASSERT_TRUE(PressUntilLogged(&program, {"Shift_L", "F5"}, RESET_STAGE, 2)) << program.Log();
    ASSERT_TRUE(program.WaitForLog(GAME_READY, 2, KEY_MS)) << program.Log();
    const std::string reset = program.Log();
    EXPECT_EQ(Occurrences(reset, REBUILT), rebuilds) << reset;
    EXPECT_GE(Occurrences(reset, "Game mode=1, local simulation=1, map=sample"), 2u) << reset;
}

} // namespace
