// Two copies of the program play one game over loopback, as two players on
// one LAN would: the stand-in master (tools/stand_in_master) runs, copy A
// hosts a World game from the menu ("Start Game", then "Start"), copy B
// finds it in its server browser and joins it. Both enter the city, each
// chats and the other shows the line, then B leaves and A's player list
// drops him. Each copy has its own X server (Xvfb), profile and log; it is
// judged by its screenshots and its log.
//
// What a player sees of the other's human: a spoken line is drawn as a
// label at the speaker's head, and only for a speaker whose human this copy
// has. The two players stand a few units apart on the spawn place, either
// may stand behind the other, and a label behind the viewer is only a faint
// grey box at the middle of his picture: before each line the listener
// turns (the mouse) until his view faces the speaker's human, as the two
// copies' status lines place them.
//
// A frame of the city takes a second or more on the software GL driver of a
// loaded machine, so every step waits for what the copy shows or logs, keys
// are held until the copy has acted on them, and the whole drive has one
// deadline well inside the test's limit.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "game/level_generation.h"
#include "net/host_receive.h"
#include "support/child_process.h"
#include "support/free_ports.h"
#include "support/program_shots.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include "status_lines.h"

namespace {

constexpr int SCENARIO_MS = 780000;   // inside the 900 s of a slow test
constexpr int STARTUP_MS = 240000;    // start-up of two copies side by side
constexpr int GAME_MS = 240000;       // a game's generation
constexpr int STEP_MS = 90000;        // any one step of play
constexpr int POLL_MS = 250;
// A key or click the copy has not acted on after INPUT_LOST_FRAMES of its
// frames (status_lines.h) is made again, the retry's cause said; an input
// made INPUT_TRIES times in vain fails the step.
constexpr int INPUT_TRIES = 4;
// A click's pointer move and its button down are each held for this many
// of the copy's frames, so that a frame sees them.
constexpr long CLICK_FRAMES = 2;
// The frames after which a closed menu is looked at again: one that a
// frame's late Escape opened again shows by then.
constexpr long SETTLE_FRAMES = 30;
// The copies' status line period, which the listener's turn is steered by.
constexpr int STATUS_MS = 200;
// The listener turns until his view is within FACE_TOLERANCE (radians) of
// the speaker's human, in at most FACE_ROUNDS mouse moves of at most
// MOUSE_STEP pixels (the pointer stays inside the X screen), each awaited
// until his view has moved and stands (VIEW_STILL between two lines) for at
// most TURN_MS. A radian takes about PIXELS_PER_RADIAN at the default
// sensitivity; what a move turned him is learnt as he goes. Half a turn
// took 21 moves of a tenth to a quarter of a radian each, as measured.
constexpr float FACE_TOLERANCE = 0.2f;
constexpr int FACE_ROUNDS = 60;
constexpr int MOUSE_STEP = 150;
constexpr int TURN_MS = 20000;
constexpr long TURN_MAX_STEPS = 1200;
constexpr float PIXELS_PER_RADIAN = 512.0f, MIN_PIXELS_PER_RADIAN = 100.0f, MAX_PIXELS_PER_RADIAN = 2000.0f;
// Moves in a row that did not turn him at all: his view is taken as one the
// mouse does not turn, and the line is spoken from where he looks.
constexpr int UNTURNED_MOVES = 3;
// Ports of this test come from the kernel: the master's, which it chooses
// when the master binds port 0, and the game port of both copies (the host
// binds it; the joining copy's socket is not bound, its LAN query asks that
// port of 127.0.0.1), free a moment before the copies start.
// A spoken line of four or five letters a few units away is a box of some
// 25 x 9 pixels in the 320 x 180 window, with 40 to 200 pixels of letters
// (see NewLabel); a view that stands still changes by a few pixels between
// two dumps.
constexpr int NEW_LABEL_PIXELS = 24;
constexpr int LABEL_RUN_PIXELS = 12;
constexpr int LABEL_MIN_ROWS = 3;
constexpr int LABEL_ROWS = 12;
constexpr int LABEL_LETTER_PIXELS = 4;
constexpr int LABEL_LETTER_SHARE = 10;
constexpr int LABEL_DARK = 64;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool IsDark(const uint8_t* p)
{
    return p[0] < LABEL_DARK && p[1] < LABEL_DARK && p[2] < LABEL_DARK;
}

// What a new spoken line adds to a view: its label, a light box (white, or
// grey for a speaker behind the viewer) with dark letters, wherever it
// stands: over the sky, or over a light crate that hides the box's own edge.
// A box is a run of light pixels (or new dark ones) as wide as a short
// label's, over at least LABEL_MIN_ROWS rows mostly of the same; its letters
// are the new dark pixels inside it, at least one in LABEL_LETTER_SHARE of
// the rectangle they span. Returns the letters of every such box; 0 when
// there is none. A
// road marking that sways, a thin line across the view, a lit wall or the
// light haze at the horizon has no such letters in it; the hands panel at
// the bottom is left out.
int NewLabel(const WindowShot& before, const WindowShot& after)
{
    if (before.width != after.width || before.height != after.height)
        return 0;
    const int bottom = after.height * 85 / 100;
    const auto letter = [&](int x, int y) { return IsDark(after.At(x, y)) && !IsDark(before.At(x, y)); };
    const auto boxed = [&](int x, int y) { return IsLightPixel(after.At(x, y)) || letter(x, y); };
    int n = 0;
    for (int y = 0; y + LABEL_MIN_ROWS <= bottom; y++) {
        for (int x = 0; x < after.width;) {
            if (!boxed(x, y)) {
                x++;
                continue;
            }
            const int start = x;
            while (x < after.width && boxed(x, y))
                x++;
            const int width = x - start;
            if (width < LABEL_RUN_PIXELS)
                continue;
            int rows = 1;
            for (; rows < LABEL_ROWS && y + rows < bottom; rows++) {
                int filled = 0;
                for (int col = start; col < x; col++)
                    filled += boxed(col, y + rows) ? 1 : 0;
                if (filled * 2 < width)
                    break;
            }
            if (rows < LABEL_MIN_ROWS)
                continue;
            // The letters lie close together: at least one pixel in
            // LABEL_LETTER_SHARE of the rectangle around them (a box that
            // touches a light crate keeps its letters' share).
            int letters = 0, left = x, right = start, top = y + rows, lowest = y;
            for (int row = y; row < y + rows; row++)
                for (int col = start; col < x; col++)
                    if (letter(col, row)) {
                        letters++;
                        left = std::min(left, col);
                        right = std::max(right, col);
                        top = std::min(top, row);
                        lowest = std::max(lowest, row);
                    }
            if (letters >= LABEL_LETTER_PIXELS &&
                letters * LABEL_LETTER_SHARE >= (right - left + 1) * (lowest - top + 1))
                n += letters;
        }
    }
    return n;
}

// Buttons of the Escape menu (a column of 240 x 32 from (392, 192), 36
// apart: "Return to Game", "Mute Player", "Options", "Exit Game" for a player
// who is no administrator and has no platform invitations) and the mute
// page's "Back" (192 x 28 at (16, 16)), in virtual units.
struct Spot
{
    float x, y;
};
constexpr Spot RETURN_TO_GAME{512, 208};
constexpr Spot MUTE_PLAYER{512, 244};
constexpr Spot EXIT_GAME{512, 316};
constexpr Spot MUTE_BACK{112, 30};

// One copy of the program on its own X server.
struct Copy
{
    const char* name = "";
    PrivateDisplay display;
    std::string profile, run, bin, log, out, window;
    std::unique_ptr<StatusTail> status;  // its log's status lines
    pid_t pid = -1;
    int renderW = 0, renderH = 0, dx = 0, dy = 0;

    void Use() const
    {
        if (!display.Name().empty())
            setenv("DISPLAY", display.Name().c_str(), 1);
    }
    std::string Log() const { return ReadWholeFile(log); }
    bool Running()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }
    // Window pixels of a virtual point (the 1024 x 576 screen, letterboxed).
    int X(float vx) const { return dx + (int)(vx * (float)renderW / 1024.0f); }
    int Y(float vy) const { return dy + (int)(vy * (float)renderH / 576.0f); }
    // Whether most of a rectangle is black (a menu button's face).
    bool MostlyBlack(const WindowShot& s, float x0, float y0, float x1, float y1) const
    {
        int black = 0, all = 0;
        for (int y = Y(y0); y < Y(y1) && y < s.height; y++)
            for (int x = X(x0); x < X(x1) && x < s.width; x++, all++) {
                const uint8_t* p = s.At(x, y);
                if (std::max(p[0], std::max(p[1], p[2])) < 8)
                    black++;
            }
        return all > 0 && black * 2 > all;
    }
    int LightIn(const WindowShot& s, float x0, float y0, float x1, float y1) const
    {
        int n = 0;
        for (int y = Y(y0); y < Y(y1) && y < s.height; y++)
            for (int x = X(x0); x < X(x1) && x < s.width; x++)
                if (y >= 0 && x >= 0 && IsLightPixel(s.At(x, y)))
                    n++;
        return n;
    }
};

class JoinProgramTest : public ::testing::Test
{
protected:
    // The copies point DISPLAY at their servers in turn; it names the run's
    // own display again once the test is over.
    DisplayScope restoreDisplay;
    Deadline deadline{SCENARIO_MS};
    TempDir dir;
    Copy a, b;
    pid_t master = -1;
    int masterPort = 0;
    int gamePort = 0;
    std::string trace;
    int retries = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    void Trace(const std::string& text)
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        trace += "  +" + std::to_string(ms.count()) + " ms " + text + "\n";
    }

    void TearDown() override
    {
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS")) {
            for (Copy* c : {&a, &b})
                std::ofstream(std::string(keep) + "/" + c->name + ".log", std::ios::binary) << c->Log();
            std::ofstream(std::string(keep) + "/drive.txt", std::ios::binary) << trace;
        }
        if (HasFailure()) {
            std::fprintf(stderr, "[ join test ] the drive:\n%s", trace.c_str());
            for (Copy* c : {&a, &b})
                std::fprintf(stderr, "[ join test ] copy %s, the last of its log:\n%s\n", c->name,
                             Tail(c->Log()).c_str());
        }
        for (pid_t* p : {&a.pid, &b.pid, &master})
            if (*p > 0) {
                kill(*p, SIGKILL);
                waitpid(*p, nullptr, 0);
                *p = -1;
            }
    }

    static std::string Tail(const std::string& text)
    {
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    // The master on a port the kernel chooses, read from what it prints.
    bool StartMaster()
    {
        const std::string exe = TestBinaryDir() + "/../tools/stand_in_master/stand_in_master";
        master = SpawnProgram(exe, {"0"}, dir.path(), dir.file("master.txt"), {});
        if (master <= 0)
            return false;
        const std::string said = "listening on 127.0.0.1, port ";
        // It says so once its socket is bound, whatever that takes: the wait
        // goes on while it runs, up to the whole-program tests' limit.
        ProgramProgress progress;
        while (waitpid(master, nullptr, WNOHANG) == 0 && !deadline.Passed() &&
               ProgramProgressing(&progress, {}, PROGRAM_WAIT_LIMIT_MS, "the master's port")) {
            const std::string out = ReadWholeFile(dir.file("master.txt"));
            const size_t at = out.find(said);
            if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
                masterPort = std::atoi(out.c_str() + at + said.size());
                return masterPort > 0;
            }
            Pause(POLL_MS);
        }
        return false;
    }

    bool StartCopy(Copy* c, const char* name, const std::string& config, const std::string& extraEnv = "")
    {
        c->name = name;
        const std::string root = dir.file(name);
        c->profile = root + "/profile";
        c->run = root + "/run";
        c->bin = root + "/bin";
        for (const std::string& d : {root, c->profile, c->run, c->bin})
            mkdir(d.c_str(), 0700);
        std::ifstream src(TestBinaryDir() + "/../src/client/velmora", std::ios::binary);
        if (!src)
            return false;
        {
            std::ofstream dst(c->bin + "/velmora", std::ios::binary);
            dst << src.rdbuf();
        }
        chmod((c->bin + "/velmora").c_str(), 0755);
        std::ofstream(c->bin + "/tarvek-window.ini", std::ios::binary) << "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n";
        std::ofstream(c->profile + "/config.txt", std::ios::binary) << config;
        // No traffic in the host's city: the humans stand where they spawn,
        // on a road, for as long as the drive takes, and a passing car once
        // carried one out of the other's hearing and once ran one over.
        // What these tests check is the join, not the traffic.
        std::ofstream(c->profile + "/config_world.txt", std::ios::binary) << "traffic=0\r\n";
        c->log = c->run + "/velmora-tarvek-debug.log";
        c->out = c->run + "/output.txt";
        c->status = std::make_unique<StatusTail>(c->log);
        const std::string data = SampleDataPath();
        std::vector<std::string> env = {c->display.Env(), "VELMORA_PROFILE_DIR=" + c->profile,
                                        "VELMORA_DATA_DIR=" + data, "VELMORA_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy",
                                        "VELMORA_LAN_TARGETS=127.0.0.1",
                                        "VELMORA_STATUS_MS=" + std::to_string(STATUS_MS),
                                        "VELMORA_MASTER_ADDRESS=127.0.0.1:" + std::to_string(masterPort)};
        if (!extraEnv.empty())
            env.push_back(extraEnv);
        c->pid = SpawnProgram(c->bin + "/velmora", {}, c->run, c->out, env);
        return c->pid > 0;
    }

    // Whether a wait on the copy goes on: it runs, the drive's deadline has
    // not passed, and its log or output grew within the last ms (up to the
    // whole-program tests' limit). A wait that ends so says why.
    bool GoingOn(Copy* c, ProgramProgress* p, int ms)
    {
        const char* why = !c->Running() ? "it ended" : deadline.Passed() ? "the drive's time is up" : nullptr;
        if (why != nullptr) {
            std::fprintf(stderr, "[ join test ] stopped waiting on %s: %s\n", c->name, why);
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
    // B does goes through his host, A: A must have drawn as many.
    bool AwaitInput(Copy* c, ProgramProgress* progress, int ms, const std::function<bool()>& done, bool* lost)
    {
        std::vector<StatusTail*> tails = {c->status.get()};
        if (c == &b && a.status)
            tails.push_back(a.status.get());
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
        c->Use();
        c->window = FindProgramWindow(c->pid, "^Velmora$", {c->log, c->out}, STEP_MS, [&] { return deadline.Passed(); });
        int w = 0, h = 0;
        if (c->window.empty() || !GetWindowSize(c->window, &w, &h, deadline.Cap(X11_COMMAND_MS)))
            return false;
        ComputeRenderSize(w, h, &c->renderW, &c->renderH);
        ComputePresentOffset(w, h, c->renderW, c->renderH, &c->dx, &c->dy);
        Trace(std::string(c->name) + ": window " + c->window + ", " + std::to_string(w) + " x " + std::to_string(h));
        return true;
    }

    bool Shot(Copy* c, WindowShot* s)
    {
        c->Use();
        RaiseWindow(c->window, deadline.Cap(X11_COMMAND_MS));
        return DumpWindow(c->window, s, deadline.Cap(X11_COMMAND_MS));
    }

    // Waits for a dump that passes the check.
    bool WaitForShot(Copy* c, int ms, const std::function<bool(const WindowShot&)>& check, WindowShot* s)
    {
        return WaitUntil(c, ms, [&] { return Shot(c, s) && check(*s); });
    }

    // A short press, for what the copy reads from its key ring (menu
    // shortcuts, text): pressed again, the cause said, while the copy draws
    // frames and done() has not come about.
    bool Press(Copy* c, const char* key, int ms, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (int attempt = 1;; attempt++) {
            c->Use();
            PressKey(c->window, key, deadline);
            Trace(std::string(c->name) + ": key " + key);
            bool lost = false;
            if (AwaitInput(c, &progress, ms, done, &lost))
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Again(std::string(c->name) + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames after the key " +
                  key + (c == &b ? " (and A as many)" : "") + " and did not act on it");
        }
    }

    // A key held until done(), for what the copy reads from the held state
    // (Escape and Return in play): a press and release inside one frame
    // would cancel out. A hold the copy has drawn INPUT_LOST_FRAMES frames
    // through without acting on it is let go and held again, a retry with
    // the copy's last chat note as its cause (a chat line still open takes
    // the key for itself).
    bool Hold(Copy* c, const char* key, int ms, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (int attempt = 1;; attempt++) {
            c->Use();
            if (!FocusWindow(c->window, deadline))
                return false;
            RunCommand({"xdotool", "windowfocus", "--sync", c->window, "keydown", key}, deadline.Cap(X11_COMMAND_MS));
            Trace(std::string(c->name) + ": holding " + key);
            bool lost = false;
            const bool ok = AwaitInput(c, &progress, ms, done, &lost);
            c->Use();
            RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
            if (ok)
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Retry(std::string(c->name) + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames with " + key +
                  " held and did not act on it; its last chat note: " + LastLine(c->Log(), "Chat line "));
        }
    }

    // Clicks the spot again, the cause said, while the copy draws frames and
    // done() has not come about.
    bool ClickUntil(Copy* c, Spot at, const std::function<bool()>& done)
    {
        ProgramProgress progress;
        for (int attempt = 1;; attempt++) {
            if (!Click(c, at.x, at.y))
                return false;
            bool lost = false;
            if (AwaitInput(c, &progress, STEP_MS, done, &lost))
                return true;
            if (!lost || attempt == INPUT_TRIES)
                return false;
            Again(std::string(c->name) + " drew " + std::to_string(INPUT_LOST_FRAMES) + " frames after the click at " +
                  std::to_string((int)at.x) + "," + std::to_string((int)at.y) + " and did not act on it");
        }
    }

    bool Click(Copy* c, float vx, float vy)
    {
        c->Use();
        if (!MovePointer(c->window, c->X(vx), c->Y(vy), deadline.Cap(X11_COMMAND_MS)))
            return false;
        // The pointer is seen where it went, and the button down, each by a
        // frame or two of the copy's, however slow they are.
        const auto stop = [&] { return !c->Running() || deadline.Passed(); };
        if (!AwaitFrames(*c->status, CLICK_FRAMES, stop))
            return false;
        std::string under;
        SetLeftButton(1, &under, deadline.Cap(X11_COMMAND_MS));
        const bool seen = AwaitFrames(*c->status, CLICK_FRAMES, stop);
        SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
        if (!seen)
            return false;
        Trace(std::string(c->name) + ": click at " + std::to_string((int)vx) + "," + std::to_string((int)vy));
        return true;
    }

    // In the city: the base screen's black "Enter City" button is gone.
    bool HasOwnHuman(Copy* c, const WindowShot& s) const
    {
        int black = 0, all = 0;
        for (int y = c->Y(308); y < c->Y(332) && y < s.height; y++)
            for (int x = c->X(400); x < c->X(624) && x < s.width; x++, all++) {
                const uint8_t* p = s.At(x, y);
                if (std::max(p[0], std::max(p[1], p[2])) < 8)
                    black++;
            }
        return all > 0 && black * 10 < all;
    }

    // The front end: its plain background where a game shows the sky.
    bool MainMenu(Copy* c, const WindowShot& s) const
    {
        for (const float vx : {50.0f, 974.0f}) {
            const int x = c->X(vx), y = c->Y(100);
            if (!s.Inside(x, y))
                return false;
            const uint8_t* p = s.At(x, y);
            if (std::abs(p[0] - 9) > 3 || std::abs(p[1] - 16) > 3 || std::abs(p[2] - 21) > 3)
                return false;
        }
        return true;
    }

    // The chat prompt ("Say:") at the left, shown while the chat line is open.
    bool ChatOpen(Copy* c, const WindowShot& s) const
    {
        return c->LightIn(s, 0, 312, 52, 338) > 2;
    }

    // Keeps a dump for the failure report (VELMORA_KEEP_SHOTS names a folder).
    void Keep(const Copy* c, const std::string& name, const WindowShot& s) const
    {
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + c->name + "-" + name + ".xwd", std::ios::binary) << s.raw;
    }

    // Turns the listener's view onto the speaker's human with the mouse:
    // the way from him to the speaker and the way his drawn view faces come
    // from the two copies' latest status lines. The drawn view, not the
    // head: the camera turns with the aim, the head only within its reach of
    // a body that stands where it stood, and the two were seen 0.84 rad
    // apart, which leaves the speaker outside a view turned by the head.
    // Each move is awaited on his status lines until his view has turned by
    // a share of it and then stands; the next move is made from where he
    // then looks.
    bool Face(Copy* listener, Copy* speaker)
    {
        float pixelsPerRadian = PIXELS_PER_RADIAN;
        int unturned = 0;
        // The moves are relative; the pointer is put at the window's middle
        // first, so that they start inside the window wherever an earlier
        // click or the X server's start left it. (Twice in the sanitizer
        // build's runs a copy's view took no move at all.)
        listener->Use();
        MovePointer(listener->window, listener->X(512), listener->Y(288), deadline.Cap(X11_COMMAND_MS));
        for (int round = 0; round < FACE_ROUNDS && unturned < UNTURNED_MOVES && !deadline.Passed(); round++) {
            const PlayerStatus me = listener->status->Read(), him = speaker->status->Read();
            if (!me.human || !him.human) {
                // Both had their humans before the chat: a status line
                // without one is waited for once; still none is a human that
                // died or was taken, which no turn brings back.
                Copy* without = !me.human ? listener : speaker;
                Trace(std::string(without->name) + ": no human on the status line");
                const PlayerStatus again = AwaitStatus(*without->status, TURN_MAX_STEPS, deadline.Cap(TURN_MS),
                                                       [](const PlayerStatus& s) { return s.human; },
                                                       [&] { return !without->Running(); });
                if (!again.human) {
                    Trace(std::string(without->name) + " has lost his human");
                    return false;
                }
                continue;
            }
            const float error = Wrapped(HeadingToward(me.x, me.z, him.x, him.z) - me.cameraYaw);
            Trace(std::string(listener->name) + " looks " + std::to_string(error) + " off " + speaker->name +
                  "'s human, " + std::to_string(Across(him.x - me.x, him.z - me.z)) + " away");
            if (std::fabs(error) < FACE_TOLERANCE)
                return true;
            const int mx = std::clamp((int)std::lround(error * pixelsPerRadian), -MOUSE_STEP, MOUSE_STEP);
            listener->Use();
            FocusWindow(listener->window, deadline);
            RunCommand({"xdotool", "mousemove_relative", "--", std::to_string(mx), "0"}, deadline.Cap(X11_COMMAND_MS));
            bool moved = false;
            PlayerStatus last = me;
            const PlayerStatus turned = AwaitStatus(
                *listener->status, TURN_MAX_STEPS, deadline.Cap(TURN_MS),
                [&](const PlayerStatus& s) {
                    const bool still = moved && std::fabs(Wrapped(s.cameraYaw - last.cameraYaw)) < VIEW_STILL;
                    moved = moved || std::fabs(Wrapped(s.cameraYaw - me.cameraYaw)) * pixelsPerRadian * 4.0f >=
                                         (float)std::abs(mx);
                    last = s;
                    return still;
                },
                [&] { return !listener->Running() || deadline.Passed(); });
            const float by = Wrapped(turned.cameraYaw - me.cameraYaw);
            unturned = moved ? 0 : unturned + 1;
            if (moved && std::abs(mx) >= MOUSE_STEP / 4 && by * (float)mx > 0.0f)
                pixelsPerRadian = std::clamp((float)mx / by, MIN_PIXELS_PER_RADIAN, MAX_PIXELS_PER_RADIAN);
        }
        return false;
    }

    // The speaker opens the chat line, types the text and sends it. Each copy
    // logs the line when it joins its feed ("Spoken line of human H shown: N
    // characters"): the speaker's own line once the host has taken it, the
    // listener's at the speaker's human. The label is up from that step on,
    // so each copy's picture is taken once its log says so, the two copies in
    // turn: a slow copy does not keep the other's picture waiting.
    void Chat(Copy* speaker, Copy* listener, const char* text)
    {
        const std::string length = std::to_string(std::strlen(text)) + " characters";
        const std::string shown = "shown: " + length;
        for (int attempt = 0;; attempt++) {
            // Not facing him only leaves the label where it was before the
            // turn was tried: logged, and the label's wait still judges.
            if (!Face(listener, speaker)) {
                const std::string why = std::string(listener->name) + " never faced " + speaker->name +
                                        "'s human (the mouse did not turn his view): the line is spoken from where "
                                        "he looks";
                Trace(why);
                std::fprintf(stderr, "[ join test ] %s\n", why.c_str());
            }
            const int opened = CountInText(speaker->Log(), "Chat line opened");
            ASSERT_TRUE(Hold(speaker, "Return", STEP_MS,
                             [&] { return CountInText(speaker->Log(), "Chat line opened") > opened; }))
                << speaker->name << ": the chat line never opened";
            // The text is typed once a picture shows the line.
            WindowShot s;
            ASSERT_TRUE(WaitForShot(speaker, STEP_MS, [&](const WindowShot& shot) { return ChatOpen(speaker, shot); }, &s))
                << speaker->name << ": the chat line was never shown";
            speaker->Use();
            ASSERT_TRUE(FocusWindow(speaker->window, deadline));
            RunCommand({"xdotool", "windowfocus", "--sync", speaker->window, "type", "--delay", "150", text},
                       deadline.Cap(STEP_MS));
            WindowShot own, heard;
            ASSERT_TRUE(Shot(speaker, &own));
            ASSERT_TRUE(Shot(listener, &heard));
            Keep(speaker, std::string(text) + "-before", own);
            Keep(listener, std::string(text) + "-before", heard);
            const int sent = CountInText(speaker->Log(), "Chat line sent: ");
            const int sentWhole = CountInText(speaker->Log(), "Chat line sent: " + length);
            const int ownShown = CountInText(speaker->Log(), shown);
            const int heardShown = CountInText(listener->Log(), shown);
            ASSERT_TRUE(Press(speaker, "Return", STEP_MS, [&] { return CountInText(speaker->Log(), "Chat line sent: ") > sent; }))
                << speaker->name << ": the chat line was never sent";
            if (CountInText(speaker->Log(), "Chat line sent: " + length) == sentWhole) {
                // A key of the text that the copy never took: the line is
                // typed again.
                Retry(std::string(speaker->name) + " sent another line than the " + length + " typed: " +
                      LastLine(speaker->Log(), "Chat line sent: "));
                ASSERT_EQ(attempt, 0) << "the typed line came out wrong twice";
                continue;
            }
            Trace(std::string(speaker->name) + " said \"" + text + "\"");
            struct Look
            {
                Copy* copy;
                const WindowShot* before;
                int logged;
                const char* what;
                bool seen = false;
                int fresh = 0;
                WindowShot last;
            } looks[2] = {{listener, &heard, heardShown, "-heard", false, 0, {}},
                          {speaker, &own, ownShown, "-own", false, 0, {}}};
            ProgramProgress listening, speaking;
            while (!(looks[0].seen && looks[1].seen) && GoingOn(listener, &listening, STEP_MS) &&
                   GoingOn(speaker, &speaking, STEP_MS)) {
                for (Look& l : looks) {
                    if (l.seen || CountInText(l.copy->Log(), shown) <= l.logged || !Shot(l.copy, &l.last))
                        continue;
                    l.fresh = NewLabel(*l.before, l.last);
                    l.seen = l.fresh >= NEW_LABEL_PIXELS;
                    Trace(std::string(l.copy->name) + ": " + std::to_string(l.fresh) + " new letter pixels");
                }
                Pause(POLL_MS);
            }
            for (Look& l : looks) {
                Keep(l.copy, text + std::string(l.what), l.last);
                const std::string log = l.copy->Log();
                EXPECT_GT(CountInText(log, shown), l.logged)
                    << l.copy->name << " never logged " << speaker->name << "'s line of " << length << " ("
                    << (l.copy->Running() ? "running" : "exited") << "; its last text line: "
                    << LastLine(log, "Text line of channel") << "; its last net line: " << LastLine(log, "] net: ")
                    << "; its last line: " << LastLine(log, "] ") << ")";
                EXPECT_TRUE(l.seen) << l.copy->name << " never showed " << speaker->name << "'s line ("
                                    << l.fresh << " new letter pixels in the last picture)";
            }
            Trace(std::string(listener->name) + " shows the line");
            return;
        }
    }

    // The master and both copies started (each with its extra variable, if
    // any), A hosting a World game and B clicking A's row in his browser;
    // a step that did not come about is the test's failure.
    void HostAndJoin(const std::string& aEnv, const std::string& bEnv)
    {
        std::string why;
        if (a.display.Name().empty() || b.display.Name().empty() || (a.Use(), !HaveDisplayTools(&why))) {
            if (RunningUnderCi())
                FAIL() << "no private X server or display tools: " << why << " (CI is set: the test must run there)";
            GTEST_SKIP() << "no private X server or display tools: " << why;
        }
        ASSERT_TRUE(StartMaster()) << "stand_in_master not built beside the tests, or it never said its port: "
                                   << ReadWholeFile(dir.file("master.txt"));
        gamePort = FreeUdpPort();
        ASSERT_GT(gamePort, 0);
        const std::string common = "port=" + std::to_string(gamePort) + "\r\nscreenwidth=320\r\nscreenheight=180\r\n";
        ASSERT_TRUE(StartCopy(&a, "A", common + "gametype=4\r\nname=Alpha\r\nservername=Alpha Town\r\n", aEnv));
        ASSERT_TRUE(StartCopy(&b, "B", common + "name=Bravo\r\n", bEnv));
        ASSERT_TRUE(WaitForLog(&a, "Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(a.out);
        ASSERT_TRUE(WaitForLog(&b, "Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(b.out);
        ASSERT_TRUE(FindWindow(&a));
        ASSERT_TRUE(FindWindow(&b));
        ASSERT_TRUE(Press(&a, "s", STEP_MS,
                          [&] { return CountInText(a.Log(), "Hosting on UDP port " + std::to_string(gamePort)); }))
            << "A never hosted on its game port";
        ASSERT_TRUE(WaitForLog(&a, "Generating game finished", GAME_MS));
        WindowShot s;
        ASSERT_TRUE(Press(&b, "j", STEP_MS, [&] { return Shot(&b, &s) && b.LightIn(s, 4, 56, 300, 84) > 10; }))
            << "B's browser never listed A's game";
        ASSERT_TRUE(Click(&b, 444, 70));
    }

    // Both enter the city ("Enter City", 1): the host spawns each a human,
    // and B's copy hears of his.
    void EnterCity()
    {
        ASSERT_TRUE(Press(&a, "1", GAME_MS, [&] { return CountInText(a.Log(), "Player 0 spawns as human") > 0; }))
            << "A never got a human";
        ASSERT_TRUE(Press(&b, "1", GAME_MS, [&] { return CountInText(b.Log(), " has human ") > 0; }))
            << "B never got a human; A's last line about him: " << LastLine(a.Log(), "Bravo")
            << "; B's last line: " << LastLine(b.Log(), "] ");
    }

    // The main menu's notice of a game that ended without the player's
    // asking: letters of the notice's colour in the band above the buttons.
    int LeaveNoticePixels(Copy* c, const WindowShot& s) const
    {
        int n = 0;
        for (int y = c->Y(288); y < c->Y(312) && y < s.height; y++)
            for (int x = c->X(100); x < c->X(924) && x < s.width; x++) {
                const uint8_t* p = s.At(x, y);
                if (y >= 0 && x >= 0 && p[0] > 170 && p[1] > 120 && p[1] < 230 && p[2] < 130)
                    n++;
            }
        return n;
    }

    // The last line of a log that holds the text, for a retry's cause.
    static std::string LastLine(const std::string& log, const std::string& text)
    {
        const size_t at = log.rfind(text);
        if (at == std::string::npos)
            return "(none)";
        const size_t end = log.find('\n', at);
        return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    // A step done again because the copy did not act on the first try: the
    // cause goes into the drive's trace, and the test allows one.
    // A press or click made again: said with its cause, not counted among
    // the drive's retries (a step may ask for it, as the host screen's
    // Start is a second S).
    void Again(const std::string& cause)
    {
        Trace("again: " + cause);
        std::fprintf(stderr, "[ join test ] again: %s\n", cause.c_str());
    }

    void Retry(const std::string& cause)
    {
        retries++;
        Trace("retry: " + cause);
        std::fprintf(stderr, "[ join test ] retry: %s\n", cause.c_str());
    }

    // The Escape menu's main page ("Return to Game" first) and its mute
    // page ("Back" at the top left), by their buttons' black faces.
    bool EscapeMainPage(Copy* c, const WindowShot& s) const
    {
        return c->MostlyBlack(s, 400, 196, 624, 220) && !c->MostlyBlack(s, 24, 19, 200, 41);
    }
    bool MutePage(Copy* c, const WindowShot& s) const
    {
        return c->MostlyBlack(s, 24, 19, 200, 41) && !c->MostlyBlack(s, 400, 196, 624, 220);
    }

    // The Escape menu's mute page: one cell per other player, his name in
    // white on grey. Opened from the menu's main page with M.
    int PlayerCells(Copy* c, WindowShot* s)
    {
        Shot(c, s);
        return c->LightIn(*s, 192, 64, 352, 112);
    }
};

}  // namespace

TEST_F(JoinProgramTest, AHostAndAJoinedPlayerSeeEachOtherChatAndTheHostSeesHimLeave)
{
    std::string why;
    if (a.display.Name().empty() || b.display.Name().empty() || (a.Use(), !HaveDisplayTools(&why))) {
        if (RunningUnderCi())
            FAIL() << "no private X server or display tools: " << why << " (CI is set: the test must run there)";
        GTEST_SKIP() << "no private X server or display tools: " << why;
    }
    ASSERT_TRUE(StartMaster()) << "stand_in_master not built beside the tests, or it never said its port: "
                               << ReadWholeFile(dir.file("master.txt"));
    gamePort = FreeUdpPort();
    ASSERT_GT(gamePort, 0);
    const std::string common = "port=" + std::to_string(gamePort) + "\r\nscreenwidth=320\r\nscreenheight=180\r\n";
    ASSERT_TRUE(StartCopy(&a, "A", common + "gametype=4\r\nname=Alpha\r\nservername=Alpha Town\r\n"));
    ASSERT_TRUE(StartCopy(&b, "B", common + "name=Bravo\r\n"));
    ASSERT_TRUE(WaitForLog(&a, "Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(a.out);
    ASSERT_TRUE(WaitForLog(&b, "Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(b.out);
    ASSERT_TRUE(FindWindow(&a));
    ASSERT_TRUE(FindWindow(&b));

    // A hosts: "Start Game" (S) shows the host screen, "Start" (S) hosts.
    ASSERT_TRUE(Press(&a, "s", STEP_MS, [&] { return CountInText(a.Log(), "Hosting on UDP port " + std::to_string(gamePort)); }))
        << "A never hosted on its game port";
    ASSERT_TRUE(WaitForLog(&a, "Generating game finished", GAME_MS));
    Trace("A hosts");

    // B: "Join Game" (J); the browser lists A's game; a click on its row joins.
    WindowShot s;
    ASSERT_TRUE(Press(&b, "j", STEP_MS, [&] { return Shot(&b, &s) && b.LightIn(s, 4, 56, 300, 84) > 10; }))
        << "B's browser never listed A's game";
    ASSERT_TRUE(Click(&b, 444, 70));
    ASSERT_TRUE(WaitForLog(&b, "Generating game finished", GAME_MS)) << "B never joined";
    Trace("B joined");

    // Each enters the city from his base screen ("Enter City", 1) and gets
    // his own human: the host spawns both, and B's copy hears of his.
    ASSERT_TRUE(Press(&a, "1", GAME_MS, [&] { return CountInText(a.Log(), "Player 0 spawns as human") > 0; }))
        << "A never got a human";
    ASSERT_TRUE(Press(&b, "1", GAME_MS, [&] { return CountInText(b.Log(), " has human ") > 0; }))
        << "B never got a human";
    EXPECT_EQ(CountInText(a.Log(), "Player 1 spawns as human"), 1) << "the host made no human for B";
    EXPECT_GT(CountInText(b.Log(), "net: this client's player 1 has human"), 0) << "the server never named B's player";
    for (Copy* c : {&a, &b}) {
        ASSERT_TRUE(WaitForShot(c, STEP_MS, [&](const WindowShot& shot) { return HasOwnHuman(c, shot); }, &s))
            << c->name << " never showed his own human's health";
        Keep(c, "in-city", s);
    }

    // B's Escape menu names where his human stands: the joined player has
    // his player and his human.
    const int escapes = CountInText(b.Log(), "Escape menu:");
    ASSERT_TRUE(Hold(&b, "Escape", STEP_MS, [&] { return CountInText(b.Log(), "Escape menu:") > escapes; }));
    EXPECT_EQ(CountInText(b.Log(), "Escape menu: player"), 0) << "B's Escape menu found no human of his";
    EXPECT_GT(CountInText(b.Log(), "Escape menu: local human at"), 0);
    // Back to the game: "Return to Game" clicked (a key that closes the menu
    // could be taken once more by the game's own step and open it again).
    // The menu must stay closed: a frame that still takes the Escape of
    // before may open it again.
    for (int settled = 0; settled < 2;) {
        ASSERT_TRUE(ClickUntil(&b, RETURN_TO_GAME, [&] { return Shot(&b, &s) && HasOwnHuman(&b, s); }))
            << "B's Escape menu never closed";
        ASSERT_TRUE(AwaitFrames(*b.status, SETTLE_FRAMES, [&] { return !b.Running() || deadline.Passed(); }));
        settled = Shot(&b, &s) && HasOwnHuman(&b, s) ? settled + 1 : 0;
    }

    // Chat both ways: the line shows at the speaker's human on the other copy.
    Chat(&b, &a, "hullo");
    Chat(&a, &b, "hiyo");
    ASSERT_FALSE(HasFailure());

    // A's player list (Escape, then "Mute Player") shows B.
    const int aEscapes = CountInText(a.Log(), "Escape menu:");
    ASSERT_TRUE(Hold(&a, "Escape", STEP_MS, [&] { return CountInText(a.Log(), "Escape menu:") > aEscapes; }));
    ASSERT_TRUE(ClickUntil(&a, MUTE_PLAYER, [&] { return PlayerCells(&a, &s) > 10 && MutePage(&a, s); }))
        << "A's player list never showed B";
    Keep(&a, "player-list", s);

    // B leaves (Escape, then "Exit Game") and is back at his main menu.
    const int bEscapes = CountInText(b.Log(), "Escape menu:");
    ASSERT_TRUE(Hold(&b, "Escape", STEP_MS, [&] { return CountInText(b.Log(), "Escape menu:") > bEscapes; }));
    const bool left = ClickUntil(&b, EXIT_GAME, [&] { return Shot(&b, &s) && MainMenu(&b, s); });
    Keep(&b, "left", s);
    ASSERT_TRUE(left) << "B never left the game";
    Trace("B left");

    // A's list, opened again ("Back", then "Mute Player"), drops him.
    bool dropped = false;
    ProgramProgress drop;
    while (!dropped && GoingOn(&a, &drop, STEP_MS)) {
        ASSERT_TRUE(ClickUntil(&a, MUTE_BACK, [&] { return Shot(&a, &s) && EscapeMainPage(&a, s); }));
        ASSERT_TRUE(ClickUntil(&a, MUTE_PLAYER, [&] { return Shot(&a, &s) && MutePage(&a, s); }));
        dropped = PlayerCells(&a, &s) == 0;
    }
    Keep(&a, "player-list-after", s);
    EXPECT_TRUE(dropped) << "A's player list still shows B after he left";
    EXPECT_LE(retries, 1) << "the drive needed more than one retry";
}

// A joiner whose level generation outlasts the host's silence limit (a busy
// machine took 17.6 s) is waited for, and plays once it is done. The host's
// limit for a player who has loaded is made 180 calls (a loaded machine ran
// one host step a second: 1800 would take half an hour), and the joiner's
// generation is held until the host has passed it, however long its steps
// take within the test's deadline.
TEST_F(JoinProgramTest, AJoinerStillLoadingPastTheSilenceLimitIsWaitedForAndPlays)
{
    const std::string hold = dir.file("level-hold");
    HostAndJoin(std::string(SILENCE_CALLS_ENV) + "=180", std::string(LEVEL_HOLD_ENV) + "=" + hold);
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(WaitForLog(&b, "the level generation waits for", GAME_MS)) << "B never started loading A's game";
    Trace("B is held in his level generation");
    // The host's word on him after its silence limit: waited for, or dropped.
    const auto heard = [&] {
        const std::string log = a.Log();
        return CountInText(log, "(Bravo) has been silent for 3 s while loading") > 0 || CountInText(log, "Bravo left") > 0;
    };
    ASSERT_TRUE(WaitUntil(&a, SCENARIO_MS, heard))
        << "A never counted B's silence; A's last status: " << LastLine(a.Log(), "physics ticks");
    std::ofstream(hold) << "go\n";
    Trace("B's level generation let go: " + LastLine(a.Log(), "Bravo"));
    ASSERT_TRUE(WaitForLog(&b, "Generating game finished", GAME_MS)) << "B never finished loading";
    EnterCity();
    EXPECT_EQ(CountInText(a.Log(), "Bravo left"), 0) << LastLine(a.Log(), "Bravo left");
    EXPECT_EQ(CountInText(b.Log(), "Left the game"), 0) << LastLine(b.Log(), "Left the game");
}

// The host dies under a joined player: his copy hears nothing more, and
// after its silence limit says why on its main menu and in its log.
TEST_F(JoinProgramTest, AJoinedPlayerWhoseHostDiesIsToldSoAndBackAtTheMenu)
{
    HostAndJoin("", "");
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(WaitForLog(&b, "Generating game finished", GAME_MS)) << "B never joined";
    EnterCity();
    kill(a.pid, SIGKILL);
    waitpid(a.pid, nullptr, 0);
    a.pid = -1;
    Trace("A killed");
    ASSERT_TRUE(WaitForLog(&b, "Left the game: nothing heard from the server for 29 s; back to the main menu", GAME_MS))
        << "B never said he lost the server; his last line: " << LastLine(b.Log(), "] ");
    WindowShot s;
    const bool told = WaitForShot(&b, STEP_MS, [&](const WindowShot& shot) {
        return MainMenu(&b, shot) && LeaveNoticePixels(&b, shot) > 20;
    }, &s);
    Keep(&b, "host-gone", s);
    EXPECT_TRUE(told) << "B's main menu never showed why the game ended (" << LeaveNoticePixels(&b, s)
                      << " pixels of the notice; main menu: " << MainMenu(&b, s) << ")";
}
