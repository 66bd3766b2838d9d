// One whole session of a Round game, as players on a LAN play it: the
// stand-in master runs, a dedicated server ("velmora -dedicated", a round of
// one minute) is on its list, and a windowed copy of the game finds it in
// its server browser, joins it with a click, joins a corporation (1) and
// says Ready (R). The countdown jumps to 1:30 and the round is set up: the
// player stands at his base. He logs in to the chat as the admin
// ("/admin <password>") and asks for the game to be kept ("/savereplay").
// The round runs to its end, and the end screen's Top 10 list names the
// richest account of the server with its money: the server has played
// before (its roster file holds accounts from earlier games). When the game
// is over the server writes the replay, and "velmora -replay <file>" plays
// it, fast (G held), to "Replay End".
//
// The player copy is judged by what it shows (window dumps): the Top 10's
// first line is compared with that line drawn by the program's own text
// code at the size and place the feed draws it, and "Replay End" is looked
// for where the viewer draws it, in a picture that followed the game. The
// logs steer (the join, the player's human, the chat lines sent, the replay
// saved). Every wait is bounded by one deadline inside the time CTest gives
// a slow test.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/view.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "net/account_roster.h"
#include "records/server_roster.h"
#include "support/child_process.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/free_ports.h"
#include "support/gl_context.h"
#include "support/program_shots.h"
#include "support/sanitizer_build.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include "status_lines.h"

namespace {

// The whole session, inside the time CTest gives a slow test (900 s; 1800 s
// in the sanitizer build, where the software renderer is several times
// slower).
constexpr int SCENARIO_MS = ADDRESS_SANITIZER_BUILD ? 1700000 : 850000;
constexpr int STARTUP_MS = 240000;   // a copy's start-up to its menu
constexpr int GAME_MS = 240000;      // a game generated and shown
// The longest a copy may stand still in a wait on it: a screen after a key
// or a click, the round (the server's steps and the player's frames), the
// playback (its picture). A wait goes on for as long as the copy makes
// progress, within the session's deadline.
constexpr int STEP_MS = 90000;
// The longest a stopping copy may use no processor time before it is killed.
constexpr int STOP_STILL_MS = 10000;
constexpr int POLL_MS = 250;
// A key or click a copy has not acted on after INPUT_LOST_FRAMES of its
// frames (status_lines.h) is made again, the retry's cause said; an input
// made INPUT_TRIES times in vain fails the step. The copies write their
// status line (with the frames they drew) every STATUS_MS.
constexpr int INPUT_TRIES = 4;
constexpr int STATUS_MS = 200;
// A click's pointer move and its button down are each held for this many
// of the copy's frames, so that a frame sees them.
constexpr long CLICK_FRAMES = 2;
const char ADMIN_PASSWORD[] = "quietfox";

// The server's earlier players: the richest is the one the Top 10 must name
// first. The player of this session starts with the round's start cash
// (250), far below.
struct EarlierAccount
{
    const char* name;
    int32_t money;
};
constexpr EarlierAccount EARLIER[] = {{"Marlow", 3150}, {"Quince", 47020}, {"Tamsin", 812}};
const char RICHEST_LINE[] = "1. Quince   $47,020";
// Lines the first one must look more like than like these: the same place
// and length, another name or amount.
const char* const OTHER_LINES[] = {"1. Marlow   $3,150", "1. Quince   $47,920", "1. Quincy   $47,020",
                                   "1. Walker   $250"};

// The window: 320 x 180 pixels show the 1024 x 576 virtual screen.
// (SMALL_WINDOW_PIXELS_PER_UNIT of the shared shot helpers).
constexpr int WINDOW_W = 320, WINDOW_H = 180;
// The chat feed: lines of 20 units from y = 400 at x = 4, in the HUD's
// third font, white with a shadow.
constexpr float FEED_X = 4, FEED_TOP = 400, FEED_LINE = 20;
// The rows of the feed where the Top 10's first line may stand (the lines
// still alive above it push it down), and the strengths the feed draws a
// line at: its alpha is its life (600 steps) / 200, 3 when new and less as
// it fades (above 1 it thickens the letters' edges).
constexpr int FEED_ROWS_SEARCHED = 8;
constexpr float FEED_ALPHAS[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
// How well the dump must show the line (LineMatch): a line one letter
// different from the one shown scored 0.92 to 0.94 where the right one
// scored 0.97.
constexpr double LINE_MATCH_MIN = 0.9;
// The admin's lines are typed at 12.5 keys a second into a copy that draws
// a frame or two a second, and must reach the server whole.
constexpr const char* TYPING_DELAY_MS = "80";
// The replay's picture, above the clock at its foot, changes by more than
// this share of its pixels as the recorded game goes on. The viewer's fixed
// camera looks down a long street where the walkers and cars are small (about
// 1% of a 320 x 180 picture changed in a whole replay), while a replay that
// stands still changes none of them.
constexpr double CHANGED_SHARE_MIN = 0.001;
// The rows at the foot that hold the replay's clock, which moves even when
// the recorded game does not.
constexpr double CLOCK_ROWS_SHARE = 0.2;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// The browser's first row holds a server: a dark box across the list with
// the server's name written in it.
bool FirstRowListed(const WindowShot& s)
{
    auto dark = [](const uint8_t* p) { return !IsMenuBackgroundPixel(p) && p[0] < 150 && p[1] < 150 && p[2] < 150; };
    const bool headers = CountShotPixels(s, 4, 22, 70, 44, IsLightPixel) > 3;
    const int box = CountShotPixels(s, 250, 62, 400, 78, +dark);
    return s.width > 0 && headers && box * 10 >= ShotArea(250, 62, 400, 78) * 9 &&
           CountShotPixels(s, 8, 60, 200, 80, IsLightPixel) > 3;
}

// The game's view: the menus' plain background is gone.
bool GameViewShown(const WindowShot& s)
{
    return s.width > 0 && CountShotPixels(s, 0, 0, 1024, 576, IsMenuBackgroundPixel) * 10 < ShotArea(0, 0, 1024, 576);
}

// The team screen lists the player who has no team yet in its last column:
// his icon (a light square) at the left of its first row.
bool OnNoTeam(const WindowShot& s)
{
    return s.width > 0 && CountShotPixels(s, 748, 132, 780, 150, IsLightPixel) > 4;
}

// The team screen lists the player in the first corporation's column: his
// icon (a light square) at the left of the column's first row.
bool OnFirstTeam(const WindowShot& s)
{
    return s.width > 0 && CountShotPixels(s, 8, 132, 40, 150, IsLightPixel) > 4;
}

// The chat prompt ("Say:") at the left, shown while the chat line is open.
bool ChatOpen(const WindowShot& s)
{
    return CountShotPixels(s, 0, 312, 52, 338, IsLightPixel) > 2;
}

// "Replay End", centred at (512, 240), 16 units high, in a band of its own.
bool ReplayEndShown(const WindowShot& s)
{
    const int text = CountShotPixels(s, 452, 236, 572, 260, IsLightPixel);
    const int around = CountShotPixels(s, 452, 212, 572, 232, IsLightPixel) + CountShotPixels(s, 452, 264, 572, 284, IsLightPixel);
    return s.width > 0 && text >= 8 && around * 2 < text;
}

// The share of pixels that differ clearly between two dumps of one size.
double ChangedShare(const WindowShot& a, const WindowShot& b)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 0;
    int changed = 0;
    const int rows = a.height - (int)(a.height * CLOCK_ROWS_SHARE);
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < a.width; x++) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60)
                changed++;
        }
    return (double)changed / (double)(a.width * a.height);
}

// A line of the feed as the program draws it, on black, in a framebuffer of
// the window's size: 1 where a pixel of the letters is light, 0 elsewhere.
// Empty when no GL context or font could be had.
std::vector<uint8_t> DrawnFeedLine(const char* text, float y, float alpha)
{
    std::vector<uint8_t> mask;
    if (!OpenTestGL(WINDOW_W, WINDOW_H))
        return mask;
    StartTestDrawLayer();
    windowWidth = drawableWidth = renderWidth = WINDOW_W;
    windowHeight = drawableHeight = renderHeight = WINDOW_H;
    DataDirScope data;
    if (!data.ok() || (!fontRecords[HUD_FONT_ROCKWELL].loaded && !LoadBitmapFont(HUD_FONT_ROCKWELL, "rockwell", 0)))
        return mask;
    BindTestFramebuffer();
    ClearTestFramebuffer(0, 0, 0, 1);
    HudSelectFont(HUD_FONT_ROCKWELL);
    ZDBegin2D();
    HudText(text, FEED_X, y, FEED_LINE, HUD_SHADOW, 1, 1, 1, alpha);
    ZDFlushBatch();
    const std::vector<uint8_t> rgba = ReadTestPixels();
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
        SaveTestFramebuffer(std::string(keep) + "/drawn-line-" + std::to_string((int)y) + ".ppm");
    ZDResetDrawLayer();
    mask.assign((size_t)WINDOW_W * WINDOW_H, 0);
    for (size_t i = 0; i < mask.size(); i++)
        mask[i] = IsLightPixel(&rgba[i * 4]) ? 1 : 0;
    return mask;
}

// How well a dump shows a drawn line: the share of the line's light pixels
// that are light in the dump, less the share of light pixels in the dump
// around them (on the line's rows, from the left edge to a little past its
// end) that the line does not have. 1 is a perfect match.
double LineMatch(const WindowShot& s, const std::vector<uint8_t>& mask)
{
    if (mask.empty() || s.width != WINDOW_W || s.height != WINDOW_H)
        return -1;
    int top = WINDOW_H, bottom = -1, right = -1, letters = 0;
    for (int y = 0; y < WINDOW_H; y++)
        for (int x = 0; x < WINDOW_W; x++)
            if (mask[(size_t)y * WINDOW_W + x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
                letters++;
            }
    if (letters == 0)
        return -1;
    int hit = 0, stray = 0, field = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = 0; x <= std::min(WINDOW_W - 1, right + 4); x++) {
            const bool light = IsLightPixel(s.At(x, y));
            if (mask[(size_t)y * WINDOW_W + x])
                hit += light ? 1 : 0;
            else {
                field++;
                stray += light ? 1 : 0;
            }
        }
    return (double)hit / letters - (field > 0 ? (double)stray * 4 / field : 0);
}

// A copy of the program (or the master) in a child process.
struct Copy
{
    std::string name, profile, run, log, out, window;
    pid_t pid = -1;
    std::unique_ptr<PrivateDisplay> display;
    std::unique_ptr<StatusTail> status;  // its log's status lines

    std::string Log() const { return ReadWholeFile(log); }
    std::string Out() const { return ReadWholeFile(out); }
};

class SessionProgramTest : public ::testing::Test
{
protected:
    DisplayScope restoreDisplay;
    Deadline deadline{SCENARIO_MS};
    TempDir dir;
    std::string bin;
    std::vector<std::unique_ptr<Copy>> copies;
    std::string trace;
    int retries = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    void SetUp() override
    {
        const char* runDisplay = std::getenv("DISPLAY");
        const std::string before = runDisplay ? runDisplay : "";
        std::string why;
        bool tools = false;
        {
            PrivateDisplay display;
            if (!display.Name().empty())
                setenv("DISPLAY", display.Name().c_str(), 1);
            tools = HaveDisplayTools(&why) && !display.Name().empty();
            if (display.Name().empty())
                why += " no private X server";
        }
        if (runDisplay)
            setenv("DISPLAY", before.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (!tools) {
            if (RunningUnderCi())
                FAIL() << why << " (CI is set: the whole-program test must run there)";
            GTEST_SKIP() << why;
        }
        bin = dir.file("bin");
        mkdir(bin.c_str(), 0700);
        std::ifstream src(TestBinaryDir() + "/../src/client/velmora", std::ios::binary);
        ASSERT_TRUE(src) << "velmora not built beside the tests";
        {
            std::ofstream dst(bin + "/velmora", std::ios::binary);
            dst << src.rdbuf();
        }
        chmod((bin + "/velmora").c_str(), 0755);
        dir.write("bin/tarvek-window.ini", "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n");
    }

    void TearDown() override
    {
        std::vector<pid_t> running;
        for (auto& c : copies) {
            running.push_back(c->pid);
            c->pid = -1;
        }
        StopPrograms(running, STOP_STILL_MS);
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS")) {
            for (auto& c : copies) {
                std::ofstream(std::string(keep) + "/" + c->name + "-output.txt") << c->Out();
                std::ofstream(std::string(keep) + "/" + c->name + "-debug.log") << c->Log();
            }
            std::ofstream(std::string(keep) + "/drive.txt") << trace;
        }
        if (HasFailure()) {
            std::fprintf(stderr, "[ program test ] the drive:\n%s", trace.c_str());
            for (auto& c : copies)
                std::fprintf(stderr, "[ program test ] %s, the last of its output and log:\n%s\n", c->name.c_str(),
                             Tail(c->Out() + c->Log()).c_str());
        }
    }

    static std::string Tail(const std::string& text)
    {
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }

    void Trace(const std::string& text)
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        trace += "  +" + std::to_string(ms.count() / 1000) + " s " + text + "\n";
    }

    // A step done again because the copy did not act on the first try: the
    // cause goes into the trace, and the test allows one.
    // A press or click made again: said with its cause, not counted among
    // the drive's retries (a step may ask for it, as the host screen's
    // Start is a second S).
    void Again(const std::string& cause)
    {
        Trace("again: " + cause);
        std::fprintf(stderr, "[ session test ] again: %s\n", cause.c_str());
    }

    void Retry(const std::string& cause)
    {
        retries++;
        Trace("retry: " + cause);
        std::fprintf(stderr, "[ session test ] retry: %s\n", cause.c_str());
    }

    Copy* NewCopy(const std::string& name)
    {
        copies.push_back(std::make_unique<Copy>());
        Copy* c = copies.back().get();
        c->name = name;
        c->profile = dir.file(name + "-profile");
        c->run = dir.file(name + "-run");
        mkdir(c->profile.c_str(), 0700);
        mkdir(c->run.c_str(), 0700);
        c->log = c->run + "/velmora-tarvek-debug.log";
        c->out = c->run + "/output.txt";
        return c;
    }

    bool Running(Copy* c)
    {
        if (c->pid > 0 && waitpid(c->pid, nullptr, WNOHANG) == c->pid)
            c->pid = -1;
        return c->pid > 0;
    }

    // The stand-in master on a port the kernel chooses; 0 when it never
    // said which.
    int StartMaster()
    {
        Copy* c = NewCopy("master");
        c->pid = SpawnProgram(TestBinaryDir() + "/../tools/stand_in_master/stand_in_master", {"0"}, c->run, c->out, {});
        const std::string said = "listening on 127.0.0.1, port ";
        // Its port is read once the line is written whole.
        const auto whole = [&] {
            const std::string out = c->Out();
            const size_t at = out.find(said);
            return at != std::string::npos && out.find('\n', at) != std::string::npos;
        };
        if (!WaitUntil(c, STARTUP_MS, whole))
            return 0;
        const std::string out = c->Out();
        return std::atoi(out.c_str() + out.find(said) + said.size());
    }

    // A copy of the game: windowed (its own X server) when args is empty.
    Copy* StartGame(const std::string& name, const std::vector<std::string>& args, const std::string& config,
                    int masterPort)
    {
        Copy* c = NewCopy(name);
        if (args.empty() || args[0] == "-replay")
            c->display = std::make_unique<PrivateDisplay>();
        dir.write(name + "-profile/config.txt", config);
        return Launch(c, args, masterPort);
    }

    Copy* Launch(Copy* c, const std::vector<std::string>& args, int masterPort)
    {
        const std::string displayWord = c->display ? c->display->Env() : "DISPLAY=";
        c->pid = SpawnProgram(bin + "/velmora", args, c->run, c->out,
                              {displayWord, "VELMORA_PROFILE_DIR=" + c->profile, "VELMORA_DATA_DIR=" + SampleDataPath(),
                               "VELMORA_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy", "VELMORA_LAN_TARGETS=127.0.0.1",
                               "VELMORA_MASTER_ADDRESS=127.0.0.1:" + std::to_string(masterPort),
                               "VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)});
        c->status = std::make_unique<StatusTail>(c->log);
        return c;
    }

    static void Use(Copy* c)
    {
        if (c->display && !c->display->Name().empty())
            setenv("DISPLAY", c->display->Name().c_str(), 1);
    }

    // Whether a wait on the copy goes on: it runs, the session's deadline
    // has not passed, and its log or output grew within the last ms (up to
    // the whole-program tests' limit). A wait that ends so says why.
    bool GoingOn(Copy* c, ProgramProgress* p, int ms)
    {
        const char* why = !Running(c) ? "it ended" : deadline.Passed() ? "the session's time is up" : nullptr;
        if (why != nullptr) {
            Trace("stopped waiting on " + c->name + ": " + why);
            return false;
        }
        return ProgramProgressing(p, {c->log, c->out}, ms, c->name);
    }

    // Polls until done() while the copy runs and makes progress (GoingOn).
    bool WaitUntil(Copy* c, int ms, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (;;) {
            if (done())
                return true;
            if (!GoingOn(c, &progress, ms))
                return done();
            Pause(POLL_MS);
        }
    }

    // Waits for done() until the copy has drawn INPUT_LOST_FRAMES frames
    // without it (false, with *lost set), or the wait on the copy ends. What
    // a player does goes through the server: it must have run as many steps.
    bool AwaitInput(Copy* c, ProgramProgress* progress, int ms, const std::function<bool()>& done, bool* lost)
    {
        std::vector<StatusTail*> tails = {c->status.get()};
        for (auto& o : copies)
            if (o.get() != c && o->name == "server" && o->status && Running(o.get()))
                tails.push_back(o->status.get());
        bool stopped = false;
        const bool ok = AwaitWithinFrames(tails, INPUT_LOST_FRAMES, done,
                                          [&] { return stopped = !GoingOn(c, progress, ms); });
        *lost = !ok && !stopped;
        return ok;
    }

    bool WaitForLog(Copy* c, const std::string& text, int ms, int atLeast = 1)
    {
        return WaitUntil(c, ms, [&] { return CountInText(c->Log(), text) >= atLeast; });
    }

    bool FindWindow(Copy* c)
    {
        Use(c);
        if (!WaitForLog(c, "Startup complete: menu ready", STARTUP_MS))
            return false;
        c->window = FindProgramWindow(c->pid, "^Velmora$", {c->log, c->out}, STEP_MS, [&] { return deadline.Passed(); });
        int w = 0, h = 0;
        if (c->window.empty() || !GetWindowSize(c->window, &w, &h, X11_COMMAND_MS))
            return false;
        Trace(c->name + ": window " + std::to_string(w) + " x " + std::to_string(h));
        return w == WINDOW_W && h == WINDOW_H;
    }

    bool Shot(Copy* c, WindowShot* s)
    {
        Use(c);
        *s = WindowShot{};
        return DumpWindow(c->window, s, deadline.Cap(X11_COMMAND_MS));
    }

    void Keep(Copy* c, const std::string& name, const WindowShot& s)
    {
        std::ofstream(dir.file(c->name + "-" + name + ".xwd"), std::ios::binary) << s.raw;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + c->name + "-" + name + ".xwd", std::ios::binary) << s.raw;
    }

    bool WaitForShot(Copy* c, const char* name, int ms, const std::function<bool(const WindowShot&)>& check,
                     WindowShot* s)
    {
        const bool ok = WaitUntil(c, ms, [&] { return Shot(c, s) && check(*s); });
        Keep(c, name, *s);
        return ok;
    }

    // A short press, made again, the cause said, while the copy draws frames
    // and done() has not come about.
    bool Press(Copy* c, const char* key, int ms, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (int attempt = 1;; attempt++) {
            Use(c);
            PressKey(c->window, key, deadline);
            Trace(c->name + ": key " + key);
            bool lost = false;
            if (AwaitInput(c, &progress, ms, done, &lost))
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Again(c->name + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames after the key " + key +
                  " and did not act on it");
        }
    }

    // A key held until done(): in play, Return is read from the held state.
    // A hold the copy has drawn INPUT_LOST_FRAMES frames through without
    // acting on it is let go and held again, the cause said.
    bool Hold(Copy* c, const char* key, int ms, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (int attempt = 1;; attempt++) {
            Use(c);
            if (!FocusWindow(c->window, deadline))
                return false;
            RunCommand({"xdotool", "windowfocus", "--sync", c->window, "keydown", key}, deadline.Cap(X11_COMMAND_MS));
            Trace(c->name + ": holding " + key);
            bool lost = false;
            const bool ok = AwaitInput(c, &progress, ms, done, &lost);
            Use(c);
            RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
            if (ok)
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Retry(c->name + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames with " + key +
                  " held and did not act on it");
        }
    }

    // Clicks a point (virtual units) again, the cause said, while the copy
    // draws frames and done() has not come about. The pointer is seen where
    // it went, and the button down, each by a frame or two of the copy's.
    bool ClickUntil(Copy* c, float x, float y, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        const auto stop = [&] { return !Running(c) || deadline.Passed(); };
        for (int attempt = 1;; attempt++) {
            Use(c);
            MovePointer(c->window, ShotPx(x), ShotPx(y), deadline.Cap(X11_COMMAND_MS));
            if (!AwaitFrames(*c->status, CLICK_FRAMES, stop))
                return false;
            SetLeftButton(1, nullptr, deadline.Cap(X11_COMMAND_MS));
            const bool seen = AwaitFrames(*c->status, CLICK_FRAMES, stop);
            SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
            if (!seen)
                return false;
            Trace(c->name + ": click at " + std::to_string((int)x) + "," + std::to_string((int)y));
            bool lost = false;
            if (AwaitInput(c, &progress, STEP_MS, done, &lost))
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Again(c->name + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames after the click at " +
                  std::to_string((int)x) + "," + std::to_string((int)y) + " and did not act on it");
        }
    }

    // Types a chat line and sends it: Return opens the line, the text is
    // typed once a picture shows it, Return sends it. The copy logs the
    // length it sent; a line that lost a key is typed again, once.
    void Say(Copy* c, const char* text)
    {
        const std::string length = "Chat line sent: " + std::to_string(std::strlen(text)) + " characters";
        for (int attempt = 0;; attempt++) {
            const int opened = CountInText(c->Log(), "Chat line opened");
            ASSERT_TRUE(Hold(c, "Return", STEP_MS, [&] { return CountInText(c->Log(), "Chat line opened") > opened; }))
                << c->name << ": the chat line never opened";
            WindowShot s;
            ASSERT_TRUE(WaitForShot(c, "chat-open", STEP_MS, ChatOpen, &s)) << "the chat line was never shown";
            Use(c);
            ASSERT_TRUE(FocusWindow(c->window, deadline));
            RunCommand({"xdotool", "windowfocus", "--sync", c->window, "type", "--delay", TYPING_DELAY_MS, text},
                       deadline.Cap(STEP_MS));
            const int sent = CountInText(c->Log(), "Chat line sent: ");
            const int sentWhole = CountInText(c->Log(), length);
            ASSERT_TRUE(Press(c, "Return", STEP_MS, [&] { return CountInText(c->Log(), "Chat line sent: ") > sent; }))
                << c->name << ": the chat line was never sent";
            if (CountInText(c->Log(), length) > sentWhole) {
                Trace(c->name + " said a line of " + std::to_string(std::strlen(text)) + " characters");
                return;
            }
            const std::string log = c->Log();
            const size_t at = log.rfind("Chat line sent: ");
            Retry(c->name + " sent another line than the one typed (" + std::to_string(std::strlen(text)) +
                  " characters): " + log.substr(at, log.find('\n', at) - at));
            ASSERT_EQ(attempt, 0) << "the typed chat line came out short twice: keys typed into the copy were lost";
        }
    }
};

TEST_F(SessionProgramTest, ARoundIsPlayedToItsTopTenAndItsReplayPlayedToTheEnd)
{
    // The server: a Round game of one minute, an admin password, and the
    // accounts of earlier games in its roster file.
    const int masterPort = StartMaster();
    ASSERT_GT(masterPort, 0) << "stand_in_master not built beside the tests, or it never said its port";
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    Copy* server = NewCopy("server");
    dir.write("server-profile/config.txt", "port=" + std::to_string(ports[0]) + "\r\nadminpassword=" +
                                               ADMIN_PASSWORD + "\r\nroundtime=1\r\nservername=Session\r\n");
    dir.write("server-profile/config_round.txt", "roundtime=1\r\n");
    serverAccountCount = 0;
    for (const EarlierAccount& e : EARLIER) {
        ServerAccount& a = serverAccounts[serverAccountCount];
        a = ServerAccount{};
        a.accountId = 900 + serverAccountCount;
        a.phoneNumber = 5551200 + serverAccountCount;
        std::snprintf(a.name, sizeof a.name, "%s", e.name);
        a.money = e.money;
        serverAccountCount++;
    }
    ASSERT_EQ(SaveServerRosterFile((server->profile + "/" + ROSTER_FILE_NAME).c_str()), 1);
    serverAccountCount = 0;
    Launch(server, {"-dedicated"}, masterPort);
    ASSERT_TRUE(WaitUntil(server, STARTUP_MS, [&] { return Contains(server->Out(), "socketenabled:1"); }))
        << server->Out();
    Trace("the server runs");

    // The player: Join Game lists the server (from the master's list or the
    // LAN query); a click on its row joins it.
    Copy* player = StartGame("player", {},
                             "port=" + std::to_string(ports[1]) + "\r\nscreenwidth=" + std::to_string(WINDOW_W) +
                                 "\r\nscreenheight=" + std::to_string(WINDOW_H) + "\r\nname=Walker\r\n",
                             masterPort);
    ASSERT_TRUE(FindWindow(player)) << player->Log();
    WindowShot s;
    const std::string joined = "Generating game finished";
    ASSERT_TRUE(Press(player, "j", STEP_MS, [&] { return Shot(player, &s) && FirstRowListed(s); }))
        << "the browser never listed the server";
    Keep(player, "browser", s);
    ASSERT_TRUE(ClickUntil(player, 444, 70, [&] { return Shot(player, &s) && !FirstRowListed(s); }))
        << "the row never took the click";
    ASSERT_TRUE(WaitForLog(player, joined, GAME_MS)) << "the player never joined the server";
    ASSERT_TRUE(WaitForShot(player, "joined", GAME_MS, GameViewShown, &s)) << "the game's view never followed the join";
    Trace("the player joined");

    // The first player's arrival starts a new game on the server: the team
    // screen of that game lists him without a team.
    ASSERT_TRUE(WaitForShot(player, "no-team", GAME_MS, OnNoTeam, &s)) << "the team screen never listed the player";

    // The team menu: Join Rireriz (1), then Ready (R). The countdown jumps
    // to 1:30 and the round is set up: the server puts the player at his
    // corporation's base, and the copy hears of his human.
    ASSERT_TRUE(Press(player, "1", STEP_MS, [&] { return Shot(player, &s) && OnFirstTeam(s); }))
        << "the player's line never showed under Rireriz";
    Keep(player, "team", s);
    Trace("the player is on a team");
    // One press: a second one would take Ready back. Should the copy lose
    // it, the countdown still comes to 1:30 by itself, 25 s after the team
    // was joined; the trace tells which it was.
    Use(player);
    ASSERT_EQ(PressKey(player->window, "r", deadline), KEY_FOCUS_KEPT);
    Trace("player: key r");
    ASSERT_TRUE(WaitForLog(player, " has human ", STEP_MS)) << "the round was never set up";
    Trace("the round is set up");

    // The admin keeps the game: his password, then /savereplay.
    Say(player, (std::string("/admin ") + ADMIN_PASSWORD).c_str());
    ASSERT_FALSE(HasFatalFailure());
    Say(player, "/savereplay");
    ASSERT_FALSE(HasFatalFailure());

    // The round runs its minute and ends; the end screen shows the Top 10
    // in the feed until the next game starts (the replay saved). Every dump
    // of that time is compared with the richest account's line.
    const std::string replayFile = server->profile + "/replay001.vlp";
    const std::string saved = "Replay saved: " + replayFile;
    struct Drawn
    {
        float y, alpha;
        std::vector<uint8_t> mask;
    };
    std::vector<Drawn> drawn;
    for (int k = 0; k < FEED_ROWS_SEARCHED; k++)
        for (const float alpha : FEED_ALPHAS) {
            const float y = FEED_TOP + FEED_LINE * (float)k;
            drawn.push_back({y, alpha, DrawnFeedLine(RICHEST_LINE, y, alpha)});
            ASSERT_FALSE(drawn.back().mask.empty()) << "the line could not be drawn to compare: " << TestGLError();
        }
    double best = -1;
    const Drawn* bestDrawn = &drawn[0];
    WindowShot bestShot;
    // The copy logs the line when it enters its feed, and shows the end
    // screen until it hears of the next game. Its frames may come seconds
    // apart: the last of them can follow the server's save, so the dumps go
    // on until the copy itself has started the next game (a step's time
    // after the save at most).
    const std::string lineShown = "Notice line shown: " + std::to_string(std::strlen(RICHEST_LINE)) + " characters";
    // Should the copy never log its next game, the dumps end once it has
    // drawn INPUT_LOST_FRAMES frames after the save.
    const int resets = CountInText(player->Log(), "ResetGame:");
    bool lineLogged = false;
    long framesAtSave = -1;
    auto nextGame = [&] {
        if (!Contains(server->Log(), saved))
            return false;
        const long frames = player->status->Read().frames;
        if (framesAtSave < 0)
            framesAtSave = frames;
        return CountInText(player->Log(), "ResetGame:") > resets ||
               (framesAtSave >= 0 && frames >= framesAtSave + INPUT_LOST_FRAMES);
    };
    // The round goes on while the server steps its game and the player's
    // copy draws it (their status lines' counts move).
    ProgramProgress round;
    auto roundGoesOn = [&] {
        if (!Running(player) || !Running(server) || deadline.Passed()) {
            Trace(std::string("stopped waiting for the round's end: ") +
                  (deadline.Passed() ? "the session's time is up" : "a copy ended"));
            return false;
        }
        return MarkProgressing(&round, server->status->Read().ticks + player->status->Read().frames, STEP_MS,
                               "the round's end (the server's steps and the player's frames)");
    };
    while (!nextGame() && roundGoesOn()) {
        if (!lineLogged && Contains(player->Log(), lineShown)) {
            lineLogged = true;
            Trace("the player's feed took a line of the Top 10's first line's length");
        }
        if (!Shot(player, &s))
            continue;
        for (const Drawn& d : drawn) {
            const double m = LineMatch(s, d.mask);
            if (m > best) {
                best = m;
                bestDrawn = &d;
                bestShot = s;
            }
        }
        Pause(POLL_MS);
    }
    ASSERT_TRUE(Contains(server->Log(), saved)) << "the server never saved the replay";
    EXPECT_FALSE(Contains(server->Log(), "Replay buffer full")) << "the replay does not hold the whole game";
    Trace("the replay is saved; the Top 10's first line matched " + std::to_string(best) + " at y " +
          std::to_string((int)bestDrawn->y));
    Keep(player, "top-ten", bestShot);
    EXPECT_GT(best, LINE_MATCH_MIN) << "the end screen never showed \"" << RICHEST_LINE << "\" ("
                                    << (Contains(player->Log(), lineShown) ? "its feed took a line of its length"
                                                                          : "its feed never took a line of its length")
                                    << ")";
    for (const char* other : OTHER_LINES) {
        const double m = LineMatch(bestShot, DrawnFeedLine(other, bestDrawn->y, bestDrawn->alpha));
        EXPECT_LT(m, best) << "the end screen's first Top 10 line looks as much like \"" << other << "\"";
    }

    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
        std::ofstream(std::string(keep) + "/replay001.vlp", std::ios::binary) << ReadWholeFile(replayFile);

    // The replay, played fast (G held) to its end.
    kill(player->pid, SIGTERM);
    WaitUntil(player, 20000, [] { return false; });
    Copy* viewer = StartGame("viewer", {"-replay", replayFile},
                             "screenwidth=" + std::to_string(WINDOW_W) + "\r\nscreenheight=" +
                                 std::to_string(WINDOW_H) + "\r\n",
                             masterPort);
    ASSERT_TRUE(WaitForLog(viewer, joined, GAME_MS)) << viewer->Log();
    Use(viewer);
    viewer->window =
        FindProgramWindow(viewer->pid, "^Velmora$", {viewer->log, viewer->out}, STEP_MS, [&] { return deadline.Passed(); });
    ASSERT_FALSE(viewer->window.empty());
    Use(viewer);
    ASSERT_TRUE(FocusWindow(viewer->window, deadline));
    // G held plays the replay fast. The picture follows the recorded game
    // (it changes as the game goes on) until "Replay End" shows.
    RunCommand({"xdotool", "keydown", "g"}, X11_COMMAND_MS);
    WindowShot first;
    double mostChanged = 0;
    bool ended = false;
    // The playback goes on while its picture changes (its clock at the foot
    // moves, the recorded game goes on) and the viewer runs.
    ProgramProgress playback;
    long long changes = 0;
    std::vector<uint8_t> last;
    while (!ended && Running(viewer) && !deadline.Passed() &&
           MarkProgressing(&playback, changes, STEP_MS, "\"Replay End\" (the playback's picture changing)")) {
        if (!Shot(viewer, &s))
            continue;
        if (s.rgb != last) {
            changes++;
            last = s.rgb;
        }
        if (!GameViewShown(s))
            continue;
        if (first.width == 0)
            first = s;
        ended = ReplayEndShown(s);
        if (!ended)
            mostChanged = std::max(mostChanged, ChangedShare(first, s));
        Pause(POLL_MS);
    }
    Use(viewer);
    RunCommand({"xdotool", "keyup", "g"}, X11_COMMAND_MS);
    Keep(viewer, "replay-end", s);
    const std::string viewerLog = viewer->Log();
    EXPECT_FALSE(Contains(viewerLog, "damaged") || Contains(viewerLog, "refused"))
        << "the replay could not be played whole:\n" << viewerLog;
    EXPECT_GT(mostChanged, CHANGED_SHARE_MIN) << "the picture never changed as the replay played";
    EXPECT_TRUE(ended) << "\"Replay End\" was never shown";
    Trace("the replay played to its end");
    EXPECT_LE(retries, 1) << "the drive needed more than one retry";
}

}  // namespace
