// The whole program as a player uses it: velmora starts on a private X
// server (Xvfb; the test run's own display when none can be started) with the
// sample data and a temporary profile,
// shows its main menu, is driven with xdotool (options, a setting changed,
// back, character creation, back, exit), and is then checked through its
// screenshots, its config.txt, its log and its exit status.
//
// The executable is copied into the temporary folder beside a window-mode
// file that asks for a window, so the test never writes into the build tree
// and the window's pixels map one to one.
//
// Nothing here waits a fixed time for the program: a frame can take well
// over 100 ms on a loaded machine with a software GL driver. Every step waits
// for what the program shows, within a time-out, and the whole drive has one
// deadline well inside the test's limit, after which the program is killed.
//
// On a shared X server (only when no private one could be started) other
// tests may show windows of their own, which
// can cover this one, take the keyboard focus, or leave their pixels (or old
// pixels of this window: windows here keep no background) in a window dump.
// So a dump only counts when it is known to be fresh: before each wait the
// pointer goes to a spot it has not been at before, and a dump counts only if
// the program's own cursor is drawn there. The program draws that frame after
// it took the pointer's move, so after every event sent before the move. The
// window is raised before each dump and given the focus before each key; an
// event that demonstrably went to another window is sent again, while an
// event that reached this window and was not acted on fails the test.
//
// On the private X server nothing but the program can cover its window or
// take its focus, so there every retry is input the program lost, and fails
// the test. Without xdotool or xwd the test skips, except under CI (the
// environment variable CI set), where it fails.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/settings.h"
#include "controls/editor_overlay.h"
#include "draw/gui_fixture.h"
#include "items/item.h"
#include "support/child_process.h"
#include "support/program_shots.h"
#include "support/sanitizer_build.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"
#include "vehicles/vehicle_type_defs.h"

#include "status_lines.h"

extern char** environ;

namespace {

// The whole drive, from the test's start to the program's exit: inside the
// 900 s CTest gives a slow test (1800 s in the sanitizer build), including
// the teardown.
constexpr int SCENARIO_MS = ADDRESS_SANITIZER_BUILD ? 1650000 : 820000;
// Start-up to the menu: how long the log may stand still in it (the wait
// goes on while the program writes; a busy machine's sanitizer build takes
// minutes).
constexpr int STARTUP_MS = 240000;
// Any one step: a screen after a key, the look of a toggle after a pointer
// move, the exit after the last key.
constexpr int STEP_MS = 20000;
// After a key during which another window took the focus: how long the new
// state is awaited before the key is taken as lost and sent again.
constexpr int UNSURE_KEY_MS = 5000;
// A wait on a screen or on the exit lasts its time and also this many of
// the copy's frames (status_lines.h): a busy machine stretches the frames,
// not their count, so time alone would cut it short there.
constexpr long SCREEN_WAIT_FRAMES = INPUT_LOST_FRAMES;
// How often the copies write the status line whose frame count those waits
// read, where a test asks for no period of its own.
constexpr int FRAME_STATUS_MS = 200;
constexpr int KEY_ATTEMPTS = 3;
// Clicks made again because another window got in the way are also bounded
// by the deadline.
constexpr int CLICK_ATTEMPTS = 20;
// A pause between the button's press and the pointer's next move, longer
// after the first attempt: it only makes it rarer that the program takes
// both in one frame (which costs an attempt); no check depends on it.
constexpr int PRESS_SETTLE_MS = 150;
constexpr int POLL_MS = 100;
// After the window is raised: time for the program to draw over what
// covered it (a dump too early is only not counted).
constexpr int RAISE_SETTLE_MS = 30;

// Grey levels of a toggle's check box: clear, clear under the pointer, set,
// set under the pointer.
constexpr int TOGGLE_UNKNOWN = -1;
constexpr int TOGGLE_CLEAR = 0;
constexpr int TOGGLE_HOT = 1;
constexpr int TOGGLE_SET = 2;
constexpr int TOGGLE_SET_HOT = 3;
constexpr int TOGGLE_GREYS[4] = {0, 64, 223, 255};
constexpr int TOGGLE_GREY_SLACK = 16;

bool IsHot(int look)
{
    return look == TOGGLE_HOT || look == TOGGLE_SET_HOT;
}

bool IsSet(int look)
{
    return look == TOGGLE_SET || look == TOGGLE_SET_HOT;
}

// The program's cursor, 32 units square centred on the pointer, is an arrow
// whose tip is 14 units up and left of the pointer: its left edge below the
// tip is solid light, the space right of the tip is dark.
constexpr float CURSOR_EDGE_X0 = -13.5f, CURSOR_EDGE_X1 = -12.0f;
constexpr float CURSOR_EDGE_Y0 = -11.0f, CURSOR_EDGE_Y1 = -3.0f;
constexpr float CURSOR_SPACE_X0 = -5.0f, CURSOR_SPACE_X1 = 1.0f;
constexpr float CURSOR_SPACE_Y0 = -13.5f, CURSOR_SPACE_Y1 = -11.0f;

// Where the pointer rests between steps, in virtual units: a grid of spots
// in the bottom right, where no widget of the main, options or character
// screen is.
constexpr float PARK_X = 800.0f, PARK_STEP_X = 20.0f;
constexpr float PARK_Y = 470.0f, PARK_STEP_Y = 12.0f;
constexpr int PARK_COLUMNS = 10, PARK_ROWS = 7;
// Spots on a toggle: right of its label, below its top edge.
constexpr int TOGGLE_SPOT_COLUMNS = 4, TOGGLE_SPOT_ROWS = 3;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// Light (text) pixels inside a rectangle of the window.
int LightPixels(const WindowShot& s, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < s.height; y++)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < s.width; x++)
            if (IsLightPixel(s.At(x, y)))
                n++;
    return n;
}

// A widget's rectangle in virtual units (the 1024 x 576 GUI screen).
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

// A pointer position in virtual units.
struct Spot {
    float x = 0, y = 0;
};

// Where the widgets of a screen are, in virtual units, from running the
// screen's code in this process.
class Layout : public GuiTest {
public:
    void TestBody() override {}

    bool Find(int screen, const char* label, Box* box)
    {
        Place(screen);
        int i = Placed(label);
        bool found = i >= 0;
        if (found)
            *box = Box{guiWidgets[i].screenX, guiWidgets[i].screenY, guiWidgets[i].screenW, guiWidgets[i].screenH};
        Clear();
        return found;
    }

    // The label of a widget of the screen that overlaps the rectangle, ""
    // if none does.
    std::string WidgetIn(int screen, const Box& r)
    {
        Place(screen);
        std::string label;
        for (int i = 0; i < GUI_WIDGETS && label.empty(); i++) {
            const Widget& w = guiWidgets[i];
            if (w.state == GUI_PLACED && w.screenX < r.x + r.w && r.x < w.screenX + w.screenW &&
                w.screenY < r.y + r.h && r.y < w.screenY + w.screenH)
                label = std::string(w.label[0] ? w.label : "(unnamed)") + " at " + std::to_string((int)w.screenX) +
                        "," + std::to_string((int)w.screenY);
        }
        Clear();
        return label;
    }

private:
    void Place(int screen)
    {
        SetUp();
        ResetMenuState();
        // The settings of a fresh profile, as the program starts with.
        ClearSettingsValues();
        SetDefaultSettings();
        menuScreen = screen;
        Frame(0, 0, 0);
        DispatchFrontEnd();
    }

    void Clear()
    {
        ResetMenuState();
        ClearSettingsValues();
        TearDown();
    }
};

using ShotCheck = std::function<bool(const WindowShot&)>;

class ProgramTest : public ::testing::Test {
protected:
    Deadline deadline{SCENARIO_MS};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string trace;  // what the drive did, printed when the test fails
    int notes = 0;      // retries made (the trace is printed then too)
    TempDir dir;
    ProgramCopy copy;
    std::string bin, profile, run, data, log, out;
    std::vector<std::string> args;  // the program's command line after its name
    std::vector<std::string> env;   // words added to the program's environment
    std::string window;
    pid_t pid = -1;
    int exitStatus = -1;
    // The program runs on an X server of its own: no other test's window can
    // cover it, take its focus or leave pixels in its dumps.
    PrivateDisplay display;
    // DISPLAY names the private server while the test runs, and the run's
    // own display again after it (destroyed before the server).
    std::unique_ptr<DisplayScope> displayScope;
    bool ownDisplay = false;
    int windowW = 0, windowH = 0, renderW = 0, renderH = 0, dx = 0, dy = 0;
    // Spots handed out so far, so that no spot comes again soon.
    int parkSpotsUsed = 0, toggleSpotsUsed = 0;
    Spot pointer;  // where the pointer was sent last
    // The copy's status lines, read for the frames it has drawn.
    std::unique_ptr<StatusTail> frameStatus;

    void Trace(const std::string& text)
    {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        trace += "  +" + std::to_string(ms.count()) + " ms " + text + "\n";
        // VELMORA_TRACE_LIVE=1 shows the drive as it goes, for following a
        // long one.
        if (std::getenv("VELMORA_TRACE_LIVE"))
            std::fprintf(stderr, "  +%lld ms %s\n", (long long)ms.count(), text.c_str());
    }

    // A retry: traced, and shown even when the test passes.
    void Note(const std::string& text)
    {
        notes++;
        Trace(text);
        std::fprintf(stderr, "[ program test ] %s\n", text.c_str());
    }

    // Whether an event that seems to have missed the program may be sent
    // again. On the private server no other window exists, so the event
    // reached the program and was lost there: false, with the failure.
    bool MayRetry(const std::string& why, std::string* failure)
    {
        if (ownDisplay) {
            Trace(why + ": on the test's own X server, so the program lost the input");
            *failure = why + ", on the test's own X server where no other window exists: the program lost the input";
            return false;
        }
        return true;
    }

    void TearDown() override
    {
        if (HasFailure() || notes > 0)
            std::fprintf(stderr, "[ program test ] the drive:\n%s", trace.c_str());
        ReleaseLeftButton();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS")) {
            std::ofstream(std::string(keep) + "/output.txt", std::ios::binary) << ReadWholeFile(out);
            std::ofstream(std::string(keep) + "/debug.log", std::ios::binary) << ReadWholeFile(log);
        }
    }

    bool Prepare()
    {
        std::string self = TestBinaryDir();
        data = SampleDataPath();
        const bool prepared = PrepareProgramCopy(&copy, dir.path(), self + "/../src/client/velmora");
        bin = copy.bin;
        profile = copy.profile;
        run = copy.run;
        log = copy.log;
        out = copy.out;
        return prepared;
    }

    bool Start()
    {
        bool period = false;
        for (const std::string& word : env)
            period = period || word.rfind("VELMORA_STATUS_MS=", 0) == 0;
        if (!period)
            env.push_back("VELMORA_STATUS_MS=" + std::to_string(FRAME_STATUS_MS));
        pid = StartProgramCopy(copy, args, data, env);
        frameStatus = std::make_unique<StatusTail>(log);
        return pid > 0;
    }

    // True once the program has ended (its status is then in exitStatus).
    bool Exited()
    {
        if (pid > 0 && waitpid(pid, &exitStatus, WNOHANG) == pid)
            pid = -1;
        return pid == -1;
    }

    // The frames the copy has drawn, as its latest status line says (-1
    // before the first).
    long FramesDrawn() { return frameStatus ? frameStatus->Read().frames : -1; }

    // Whether a wait that began with its own time `wait` is over: that time
    // has passed and the copy has drawn `least` frames since *from (the
    // count when the wait began, or at the first status line read after it
    // when none was written yet), or the drive's deadline has passed. A copy
    // that draws nothing (a frame of minutes, a hang) is bounded by the
    // deadline alone.
    bool WaitOver(const Deadline& wait, long* from, long least)
    {
        if (deadline.Passed())
            return true;
        const long drawn = FramesDrawn();
        if (*from < 0)
            *from = drawn;
        return wait.Passed() && *from >= 0 && drawn >= *from + least;
    }

    bool WaitForExit(int ms)
    {
        Deadline step(deadline.Cap(ms));
        long from = FramesDrawn();
        while (!Exited() && !WaitOver(step, &from, SCREEN_WAIT_FRAMES))
            Pause(POLL_MS);
        Trace(Exited() ? "the program ended" : "the program is still running");
        return Exited();
    }

    // Waits for a line of the log while the program runs and its log or
    // output grew within the last ms; gives up early when the program ends.
    bool WaitForLog(const std::string& text, int ms)
    {
        ProgramProgress progress;
        for (;;) {
            if (Contains(ReadWholeFile(log), text))
                return true;
            if (Exited() || deadline.Passed() || !ProgramProgressing(&progress, {log, out}, ms, "\"" + text + "\""))
                return false;
            Pause(POLL_MS);
        }
    }

    bool FindWindow()
    {
        window = FindProgramWindow(pid, "^Velmora$", {log, out}, STEP_MS, [&] { return deadline.Passed(); });
        if (window.empty() || !GetWindowSize(window, &windowW, &windowH, deadline.Cap(X11_COMMAND_MS)))
            return false;
        ComputeRenderSize(windowW, windowH, &renderW, &renderH);
        ComputePresentOffset(windowW, windowH, renderW, renderH, &dx, &dy);
        Trace("window " + window + ", " + std::to_string(windowW) + " x " + std::to_string(windowH));
        return true;
    }

    // Window pixels of a virtual point as drawn (the picture is letterboxed
    // into the window).
    int DrawnX(float vx) const { return dx + (int)(vx * (float)renderW / 1024.0f); }
    int DrawnY(float vy) const { return dy + (int)(vy * (float)renderH / 576.0f); }

    // Light pixels around a label centred in a virtual rectangle.
    int LabelPixels(const WindowShot& s, const Box& b) const
    {
        return LightPixels(s, DrawnX(b.x + b.w / 2 - 40), DrawnY(b.y + 2), DrawnX(b.x + b.w / 2 + 40),
                           DrawnY(b.y + b.h - 2));
    }

    // The look of a toggle's check box, from the grey of its inner square.
    int ToggleLook(const WindowShot& s, const Box& b) const
    {
        float side = b.h - 8.0f > 4.0f ? b.h - 8.0f : 4.0f;
        int cx = DrawnX(b.x + 4.0f + side / 2.0f), cy = DrawnY(b.y + 4.0f + side / 2.0f);
        int sum = 0, n = 0;
        for (int y = cy - 1; y <= cy + 1; y++)
            for (int x = cx - 1; x <= cx + 1; x++) {
                if (!s.Inside(x, y))
                    return TOGGLE_UNKNOWN;
                const uint8_t* p = s.At(x, y);
                if (std::abs(p[0] - p[1]) > 8 || std::abs(p[1] - p[2]) > 8)
                    return TOGGLE_UNKNOWN;
                sum += p[0] + p[1] + p[2];
                n += 3;
            }
        int grey = sum / n;
        for (int look = TOGGLE_CLEAR; look <= TOGGLE_SET_HOT; look++)
            if (std::abs(grey - TOGGLE_GREYS[look]) <= TOGGLE_GREY_SLACK)
                return look;
        return TOGGLE_UNKNOWN;
    }

    // Whether the dump shows the program's cursor at the pointer's last
    // spot: the frame was then drawn after the program took that move.
    bool CursorAtPointer(const WindowShot& s) const
    {
        // Where the program sees the pointer: the pixel it was sent to.
        float vx = (float)PointerX(pointer) * 1024.0f / (float)windowW;
        float vy = (float)PointerY(pointer) * 576.0f / (float)windowH;
        int edge = LightPixels(s, DrawnX(vx + CURSOR_EDGE_X0), DrawnY(vy + CURSOR_EDGE_Y0),
                               DrawnX(vx + CURSOR_EDGE_X1) + 1, DrawnY(vy + CURSOR_EDGE_Y1));
        int edgeArea = (DrawnX(vx + CURSOR_EDGE_X1) + 1 - DrawnX(vx + CURSOR_EDGE_X0)) *
                       (DrawnY(vy + CURSOR_EDGE_Y1) - DrawnY(vy + CURSOR_EDGE_Y0));
        int space = LightPixels(s, DrawnX(vx + CURSOR_SPACE_X0), DrawnY(vy + CURSOR_SPACE_Y0),
                                DrawnX(vx + CURSOR_SPACE_X1), DrawnY(vy + CURSOR_SPACE_Y1));
        return edgeArea > 0 && edge * 5 >= edgeArea * 4 && space == 0;
    }

    // The pointer onto a virtual point: the GUI maps the whole window onto
    // the 1024 x 576 screen.
    int PointerX(const Spot& spot) const { return (int)(spot.x * (float)windowW / 1024.0f); }
    int PointerY(const Spot& spot) const { return (int)(spot.y * (float)windowH / 576.0f); }

    bool PointAt(const Spot& spot)
    {
        pointer = spot;
        Trace("pointer to " + std::to_string(PointerX(spot)) + "," + std::to_string(PointerY(spot)));
        return MovePointer(window, PointerX(spot), PointerY(spot), deadline.Cap(X11_COMMAND_MS));
    }

    // The next of a grid of spots, stepping by a number prime to the grid's
    // size so that every spot comes once before any comes again; where the
    // walk starts depends on the process, so that old pixels of an earlier
    // run do not show the cursor at the same spot.
    static int NextSpotIndex(int count, int* used)
    {
        int stride = 29;
        while (std::gcd(stride, count) != 1)
            stride++;
        int start = (int)(getpid() % count);
        return (start + stride * (*used)++) % count;
    }

    Spot ParkSpot()
    {
        int i = NextSpotIndex(PARK_COLUMNS * PARK_ROWS, &parkSpotsUsed);
        return Spot{PARK_X + PARK_STEP_X * (float)(i % PARK_COLUMNS), PARK_Y + PARK_STEP_Y * (float)(i / PARK_COLUMNS)};
    }

    // A spot on a toggle right of its label, where the cursor's marks lie
    // on the toggle's plain inside.
    Spot ToggleSpot(const Box& b)
    {
        int i = NextSpotIndex(TOGGLE_SPOT_COLUMNS * TOGGLE_SPOT_ROWS, &toggleSpotsUsed);
        return Spot{b.x + b.w - 16.0f - 2.0f * (float)(i % TOGGLE_SPOT_COLUMNS),
                    b.y + b.h / 2.0f + 2.0f * (float)(i / TOGGLE_SPOT_COLUMNS)};
    }

    // Moves the pointer to the spot, then takes window dumps until one is
    // fresh (the cursor drawn at the spot) and passes the check, for at most
    // ms, or until abort (when given) reports that waiting is pointless.
    // *shot holds the last dump either way; it is kept under name (and in
    // $VELMORA_KEEP_SHOTS when set).
    bool WaitForScreen(const Spot& spot, WindowShot* shot, const char* name, int ms, const ShotCheck& ready,
                       const std::function<bool()>& abort = nullptr)
    {
        PointAt(spot);
        Deadline step(deadline.Cap(ms));
        long from = FramesDrawn();
        bool ok = false, fresh = false, aborted = false;
        int tries = 0;
        for (;;) {
            // Raised, the window shows its next frame instead of what covered
            // it; on a shared display the pointer is sent to the spot again,
            // in case another test's window (a fullscreen one grabs it)
            // moved it. The helpers
            // get their own time (bounded by the whole drive's), so the last
            // dump of a step is not cut short.
            RaiseWindow(window, deadline.Cap(X11_COMMAND_MS));
            if (tries > 0 && !ownDisplay)
                MovePointer(window, PointerX(spot), PointerY(spot), deadline.Cap(X11_COMMAND_MS));
            Pause(RAISE_SETTLE_MS);
            // On the private server every dump is this window's own latest
            // frame; the cursor proves freshness only on a shared display.
            fresh = DumpWindow(window, shot, deadline.Cap(X11_COMMAND_MS)) && (ownDisplay || CursorAtPointer(*shot));
            ok = fresh && ready(*shot);
            tries++;
            if (ok || WaitOver(step, &from, SCREEN_WAIT_FRAMES))
                break;
            if ((abort && abort()) || Exited()) {
                aborted = true;
                break;
            }
            Pause(POLL_MS);
        }
        Trace(std::string(ok              ? "shown"
                          : Exited()      ? "NOT shown (the program ended)"
                          : aborted       ? "NOT shown (given up)"
                          : fresh         ? "NOT shown"
                                          : "NOT shown (no fresh frame)") +
              " after " + std::to_string(tries) + " dumps: " + (name ? name : "(check)"));
        if (name) {
            std::ofstream(dir.file(name), std::ios::binary) << shot->raw;
            if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
                std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << shot->raw;
        }
        return ok;
    }

    bool HasFocus() { return SameWindow(FocusedWindow(deadline.Cap(X11_COMMAND_MS)), window); }

    // Presses a key meant to take the program from one state to the next;
    // reached waits (at most the time given) for the next state, before
    // checks that the old one still holds. A key sent while another window
    // took the focus is sent again, but only while the old state is still
    // shown, so the program never gets it twice. A key that reached the
    // focused window and was not acted on fails.
    bool KeyTo(const char* key, const std::function<bool(int)>& reached, const std::function<bool()>& before,
               std::string* failure)
    {
        for (int attempt = 1; attempt <= KEY_ATTEMPTS; attempt++) {
            int sent = PressKey(window, key, deadline);
            Trace(std::string("key ") + key +
                  (sent == KEY_FOCUS_KEPT ? " sent, focus kept" : sent == KEY_FOCUS_LOST ? " sent, focus LOST" : " NOT sent"));
            if (sent == KEY_NOT_SENT) {
                *failure = std::string("the window could not be given the focus for the key ") + key;
                return false;
            }
            if (sent == KEY_FOCUS_KEPT) {
                if (reached(STEP_MS))
                    return true;
                *failure = std::string("the key ") + key +
                           " went to the program's focused window, but the program did not act on it";
                return false;
            }
            if (reached(UNSURE_KEY_MS))
                return true;
            // Two fresh frames of the old state: had the key arrived, the
            // second would show the new one.
            if (!before() || !before()) {
                *failure = std::string("after the key ") + key + " the program shows neither the old state nor the new";
                return false;
            }
            const std::string why = std::string("another window took the focus during the key ") + key;
            if (!MayRetry(why, failure))
                return false;
            Note(why + ": sent again");
        }
        *failure = std::string("the focus was taken during every press of the key ") + key;
        return false;
    }

    bool KeyToScreen(const char* key, const ShotCheck& from, const ShotCheck& to, WindowShot* shot, const char* name,
                     std::string* failure)
    {
        return KeyTo(
            key, [&](int ms) { return WaitForScreen(ParkSpot(), shot, name, ms, to); },
            [&]() { return WaitForScreen(ParkSpot(), shot, nullptr, STEP_MS, from); }, failure);
    }

    // Clicks a toggle and waits until the program shows it flipped. Each
    // stage waits for a fresh frame that shows the program took the last
    // event:
    //  1. the pointer over the toggle: the toggle is drawn hot;
    //  2. the button pressed, then the pointer onto the neighbour below with
    //     the button still held: the toggle is no longer drawn hot and, since
    //     while a drag goes on only the widget it began on can be hot, the
    //     neighbour is not drawn hot either (had the press been taken with
    //     the pointer already on the neighbour, the neighbour would be);
    //  3. back onto the toggle, still held: the toggle is drawn hot again,
    //     which it can only be as the widget the drag began on;
    //  4. the button released, then a move on the toggle: the toggle is
    //     drawn set (or clear).
    // Every counted dump must also show the screen itself (screen).
    //
    // The window has the keyboard focus throughout. When it loses it (to a
    // window another test shows), SDL lets go of the pointer grab the press
    // gave the window, and the pointer's events go to whatever window is
    // under it; so does a press made while another window covers this one,
    // and a press taken in the same frame as the next move lands on the
    // neighbour. Such an attempt is let go over empty space and made again.
    // A click that went to this window, with the focus kept, and was not
    // taken fails.
    bool ClickToggle(const Box& target, const Box& neighbour, const ShotCheck& screen, WindowShot* shot,
                     std::string* failure)
    {
        auto look = [&](const Box& b) { return ToggleLook(*shot, b); };
        auto seen = [&](const std::function<bool()>& state) {
            return [&, state](const WindowShot& s) { return screen(s) && state(); };
        };
        auto looks = [&]() {
            return " (last dump: toggle look " + std::to_string(look(target)) + ", neighbour look " +
                   std::to_string(look(neighbour)) + ", screen " + (screen(*shot) ? "shown" : "not shown") +
                   ", cursor " + (CursorAtPointer(*shot) ? "at the pointer" : "not at the pointer") + ")";
        };
        auto focusLost = [&]() { return !HasFocus(); };
        // Lets go of the button over empty space of this window (raised and
        // focused), so that the program sees it come up whatever it saw
        // before, and waits until both toggles are drawn cold.
        // The pointer is first seen there, so the release cannot click
        // either toggle.
        auto abandon = [&](const std::string& why) {
            if (!MayRetry(why, failure))
                return false;
            FocusWindow(window, Deadline(deadline.Cap(STEP_MS)));
            WaitForScreen(ParkSpot(), shot, nullptr, STEP_MS,
                          seen([&] { return !IsHot(look(target)) && !IsHot(look(neighbour)); }));
            SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
            Trace("button up");
            Note(why + ": clicked again");
            WaitForScreen(ParkSpot(), shot, nullptr, STEP_MS,
                          seen([&] { return !IsHot(look(target)) && !IsHot(look(neighbour)); }));
            return true;
        };
        int wasSet = -1;  // the toggle before the first attempt
        for (int attempt = 1; attempt <= CLICK_ATTEMPTS && deadline.RemainingMs() > STEP_MS; attempt++) {
            if (!FocusWindow(window, Deadline(deadline.Cap(STEP_MS)))) {
                *failure = "the window could not be given the focus for the click";
                return false;
            }
            if (!WaitForScreen(ToggleSpot(target), shot, "click-1.xwd", STEP_MS,
                               seen([&] { return IsHot(look(target)); }))) {
                *failure = "the program never drew the toggle under the pointer" + looks();
                return false;
            }
            if (wasSet == -1)
                wasSet = IsSet(look(target));
            else if (IsSet(look(target)) != wasSet)
                return true;  // an earlier attempt's release was taken after all

            // The press goes to the window under the pointer: wait until that
            // is this one (raised), then press and read it again.
            std::string under;
            Deadline onTop(deadline.Cap(STEP_MS));
            for (;;) {
                RaiseWindow(window, onTop.Cap(X11_COMMAND_MS));
                under = WindowUnderPointer(onTop.Cap(X11_COMMAND_MS));
                if (SameWindow(under, window) || onTop.Passed())
                    break;
                Pause(POLL_MS);
            }
            SetLeftButton(1, &under, deadline.Cap(X11_COMMAND_MS));
            Trace("button down over window " + under);
            if (!SameWindow(under, window)) {
                if (!abandon("the button press went to another window (" + under + ")"))
                    return false;
                continue;
            }
            Pause(attempt == 1 ? PRESS_SETTLE_MS : 2 * PRESS_SETTLE_MS);
            // A fresh frame with the pointer moved to another spot of the same
            // toggle (the drag stays on it) proves the press was taken there.
            bool held = WaitForScreen(ToggleSpot(target), shot, "click-2.xwd", STEP_MS,
                                      seen([&] { return IsHot(look(target)); }), focusLost);
            if (!held) {
                if (!HasFocus()) {
                    if (!abandon("another window took the focus during the click"))
                        return false;
                    continue;
                }
                *failure = "the program never drew the toggle held under the pointer" + looks();
                return false;
            }
            SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
            Trace("button up");
            // The focus read after the release: kept until then, the release
            // went to this window.
            const bool kept = HasFocus();
            if (WaitForScreen(ToggleSpot(target), shot, "click-4.xwd", STEP_MS,
                              seen([&] { return look(target) != TOGGLE_UNKNOWN && IsSet(look(target)) != wasSet; }),
                              [&] { return !kept; }))
                return true;
            if (kept) {
                *failure = "the button was released over the toggle, but the program did not flip it" + looks();
                return false;
            }
            // The release may have gone elsewhere. Two fresh frames tell: the
            // second is drawn after one that had taken every event sent
            // before it, so a release the program got shows there.
            bool flipped = false;
            for (int frame = 0; frame < 2 && !flipped; frame++) {
                WaitForScreen(ToggleSpot(target), shot, "click-4.xwd", STEP_MS,
                              seen([&] { return look(target) != TOGGLE_UNKNOWN; }));
                flipped = look(target) != TOGGLE_UNKNOWN && IsSet(look(target)) != wasSet;
            }
            if (flipped)
                return true;
            if (!abandon("another window took the focus during the click"))
                return false;
        }
        *failure = "no click reached the program in any attempt";
        return false;
    }
};

}  // namespace

TEST_F(ProgramTest, StartsShowsMenusSavesASettingAndExits)
{
    if (!display.Name().empty()) {
        // xdotool, xwd and the program all go to the private server.
        displayScope = std::make_unique<DisplayScope>(display);
        ownDisplay = true;
    }
    REQUIRE_DISPLAY_TOOLS(true);

    // Where the widgets are, from the screens' own code.
    Layout layout;
    Box practice, options, exitButton, invert, advanced, back, female;
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Practice", &practice));
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Options", &options));
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Exit", &exitButton));
    ASSERT_TRUE(layout.Find(MENU_OPTIONS, "Invert Mouse", &invert));
    ASSERT_TRUE(layout.Find(MENU_OPTIONS, "Use advanced inventory", &advanced));
    ASSERT_TRUE(layout.Find(MENU_OPTIONS, "Back", &back));
    ASSERT_TRUE(layout.Find(MENU_CHARACTER, "Female", &female));
    // The cursor's box around every resting spot is clear of widgets.
    const Box parkArea{PARK_X - 16.0f, PARK_Y - 16.0f, PARK_STEP_X * (PARK_COLUMNS - 1) + 32.0f,
                       PARK_STEP_Y * (PARK_ROWS - 1) + 32.0f};
    ASSERT_LE(parkArea.x + parkArea.w, 1024.0f);
    ASSERT_LE(parkArea.y + parkArea.h, 576.0f);
    for (int screen : {MENU_MAIN, MENU_OPTIONS, MENU_CHARACTER})
        ASSERT_EQ(layout.WidgetIn(screen, parkArea), "") << "the pointer's resting place is on a widget";
    ASSERT_TRUE(advanced.y > invert.y && advanced.x == invert.x) << "the click needs the neighbour below the toggle";

    ASSERT_TRUE(Prepare()) << "velmora not built beside the tests";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(out);
    ASSERT_TRUE(FindWindow());

    // What each screen shows; the checks below are made on the dumps that
    // passed them.
    const Box plain{700, 40, 200, 60};
    auto plainBackground = [&](const WindowShot& s) {
        if (!s.Inside(dx + 50, dy + 100))
            return false;
        const uint8_t* bg = s.At(dx + 50, dy + 100);
        return LabelPixels(s, plain) == 0 && std::abs(bg[0] - 9) <= 2 && std::abs(bg[1] - 16) <= 2 &&
               std::abs(bg[2] - 21) <= 2;
    };
    ShotCheck mainMenu = [&](const WindowShot& s) {
        return LabelPixels(s, practice) > 20 && LabelPixels(s, options) > 20 && LabelPixels(s, exitButton) > 10 &&
               plainBackground(s);
    };
    ShotCheck optionsMenu = [&](const WindowShot& s) {
        return LabelPixels(s, invert) > 20 && LabelPixels(s, back) > 10 && LabelPixels(s, exitButton) == 0;
    };
    ShotCheck characterMenu = [&](const WindowShot& s) {
        return LabelPixels(s, female) > 20 && LabelPixels(s, exitButton) == 0;
    };
    std::string failure;

    // Main menu: button labels are drawn, the background between is plain.
    WindowShot mainShot;
    bool shown = WaitForScreen(ParkSpot(), &mainShot, "main.xwd", STEP_MS, mainMenu);
    EXPECT_GT(LabelPixels(mainShot, practice), 20);
    EXPECT_GT(LabelPixels(mainShot, options), 20);
    EXPECT_GT(LabelPixels(mainShot, exitButton), 10);
    EXPECT_EQ(LabelPixels(mainShot, plain), 0);
    ASSERT_TRUE(mainShot.Inside(dx + 50, dy + 100));
    const uint8_t* bg = mainShot.At(dx + 50, dy + 100);
    EXPECT_NEAR(bg[0], 9, 2);
    EXPECT_NEAR(bg[1], 16, 2);
    EXPECT_NEAR(bg[2], 21, 2);
    ASSERT_TRUE(shown) << "the main menu was never shown"
                       << (CursorAtPointer(mainShot) ? "" : " (nor the program's cursor at the pointer)");

    // Options (O): its toggles are drawn and the main menu is gone.
    WindowShot optionsShot;
    shown = KeyToScreen("o", mainMenu, optionsMenu, &optionsShot, "options.xwd", &failure);
    EXPECT_GT(LabelPixels(optionsShot, invert), 20);
    EXPECT_GT(LabelPixels(optionsShot, back), 10);
    EXPECT_EQ(LabelPixels(optionsShot, exitButton), 0) << "the main menu is gone";
    ASSERT_TRUE(shown) << failure;

    // Invert Mouse clicked: drawn set once the pointer has moved away.
    WindowShot clickShot;
    EXPECT_EQ(ToggleLook(optionsShot, invert), TOGGLE_CLEAR) << "a fresh profile has the mouse not inverted";
    ASSERT_TRUE(ClickToggle(invert, advanced, optionsMenu, &clickShot, &failure)) << failure;
    WindowShot setShot;
    shown = WaitForScreen(ParkSpot(), &setShot, "options-set.xwd", STEP_MS,
                          [&](const WindowShot& s) { return optionsMenu(s) && ToggleLook(s, invert) == TOGGLE_SET; });
    EXPECT_EQ(ToggleLook(setShot, invert), TOGGLE_SET);
    EXPECT_EQ(ToggleLook(setShot, advanced), TOGGLE_CLEAR) << "only the clicked toggle changed";
    ASSERT_TRUE(shown) << "Invert Mouse was never drawn set";

    // Back (Escape) to the main menu.
    WindowShot returnShot;
    ASSERT_TRUE(KeyToScreen("Escape", optionsMenu, mainMenu, &returnShot, "return.xwd", &failure)) << failure;

    // Character creation (C), then back to the main menu.
    WindowShot characterShot;
    shown = KeyToScreen("c", mainMenu, characterMenu, &characterShot, "character.xwd", &failure);
    EXPECT_GT(LabelPixels(characterShot, female), 20);
    ASSERT_TRUE(shown) << failure;
    WindowShot backShot;
    shown = KeyToScreen("Escape", characterMenu, mainMenu, &backShot, "back.xwd", &failure);
    EXPECT_GT(LabelPixels(backShot, practice), 20);
    ASSERT_TRUE(shown) << failure;

    // Exit (Escape on the main menu).
    WindowShot lastShot;
    bool exited = KeyTo(
        "Escape", [&](int ms) { return WaitForExit(ms); },
        [&]() { return !Exited() && WaitForScreen(ParkSpot(), &lastShot, nullptr, STEP_MS, mainMenu); }, &failure);
    ASSERT_TRUE(exited) << "the program did not exit: " << failure;
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0) << ReadWholeFile(out);

    std::string config = ReadWholeFile(profile + "/config.txt");
    EXPECT_TRUE(Contains(config, "invertmouse=1\r\n")) << config;
    std::string logText = ReadWholeFile(log);
    for (const char* stage : {"Startup: load world assets, entity types and audio (0x139E90)",
                              "Startup: prepare client world (0x13CDF0)", "Startup: connect to master server",
                              "Startup complete: menu ready", "returned with exit code 0"})
        EXPECT_TRUE(Contains(logText, stage)) << stage;
}

namespace {

// The practice journey: a frame of the city can take more than a second on a
// loaded machine with the software GL driver, and then the game runs one
// step a frame, so the drive allows minutes; the whole test stays inside the
// time CTest gives a slow test (900 s, 1800 s in the sanitizer build). In the
// sanitizer build every access is checked and the software driver draws on
// the calling thread alone: the car's leg has taken from 400 to 700 s there
// beside the other tests without a retry, so it gets more.
constexpr int PLAY_MS = ADDRESS_SANITIZER_BUILD ? 1500000 : 840000;
// Generating the city after the practice key.
constexpr int GENERATE_MS = 180000;
// The shortest time a frame is taken to last (the pause after a key's
// release, so that a frame sees it up, is two frames).
constexpr int MIN_FRAME_MS = 400;
// Steps the game runs after the first status line that follows an input,
// before the state is read: the line is written from another thread while a
// frame runs, so its place may be a frame behind its step count.
constexpr long SETTLE_STEPS = 2;
// The journey's status line period (the program's shortest); the drive
// looks for a new line every STATUS_WAIT_POLL_MS (status_lines.h).
constexpr int STATUS_MS = 100;
// He lands on the road within these steps of the game's start.
constexpr long LANDING_STEPS = 10;
// One walk, and the drive, with the key held.
constexpr int WALK_MS = 150000;
constexpr int DRIVE_MS = 200000;
// The practice layout from where he starts, in units: the computer on the
// table, its middle this high over the place his human stands at; his head
// over that place. (The car's seat comes from the status line.)
constexpr float COMPUTER_RIGHT = 2.0f, COMPUTER_AHEAD = 2.0f, COMPUTER_UP = 0.41f;
constexpr float HEAD_ABOVE = 0.77f;
// He walks up to the computer until it is this close across the ground
// (it is taken from up to about 1.9 away, and the table is about 0.7 from
// it), back from the table to this far ahead of the start, clear of its
// corner, and up to the place this far out from the driver's seat, level
// with it, until he is within BESIDE_DOOR of that place (E seats him when
// the middle of his view, 0.75 ahead of his head, is within 1.375 of the
// seat: from no more than about 1.6 away across the ground, as measured;
// the car's side is about half a unit from the seat, and he would climb it
// when he walks into it).
constexpr float TABLE_REACH = 1.5f, TABLE_SLACK = 0.3f;
// A click takes the free item nearest the middle line of his view (1.5 from
// his head) within VIEW_REACH of it. His view is aimed and walked up again
// at most TABLE_STEERS times until a click would take the computer.
constexpr float VIEW_REACH = 0.5f;
constexpr int TABLE_STEERS = 3;
constexpr float BACK_TO = 0.5f;
constexpr float SEAT_CLOSE = 1.2f;
constexpr float BESIDE_DOOR = 0.4f;
// Closer than DOOR_SIDE out from the driver's seat (the car's side is about
// half a unit from it) he is not on the door's side of the car: the straight
// way to the door would cross the car, so he goes round its nearer end,
// CLEAR_END along the car from the seat (past either end of the practice
// car with room to spare), by corners he walks to within CORNER_REACH of.
constexpr float DOOR_SIDE = 0.6f;
constexpr float CLEAR_END = 3.5f;
constexpr float CORNER_REACH = 0.6f;
// E measures from the point this far ahead of his head along his view, and
// seats him in the free seat nearest that point within SEAT_REACH of it.
constexpr float VIEW_MIDDLE = 0.75f;
constexpr float SEAT_REACH = 1.375f;
// The status line gives the body's place, not the head's: the point E
// measures from is taken HEAD_ABOVE over the body, and may be off by as much
// as the head leans, so E is pressed only while that point is within reach
// of the driver's seat by HEAD_SLACK and SEAT_MARGIN nearer it than any
// other seat (square to the plane halfway between the two).
constexpr float HEAD_SLACK = 0.2f;
constexpr float SEAT_MARGIN = 0.2f;
// The practice car's type, whose seats (from the driver's) tell where the
// other seats are once the status has placed the driver's.
constexpr int PRACTICE_CAR_TYPE = VEHICLE_BEAMER;
// The way in to the door: a walk to STAGE_OUT out from the seat, within
// STAGE_REACH (well clear of the car's side, whatever he coasts), then taps
// until he stands within DOOR_OUT_CLOSE out and DOOR_ALONG_CLOSE along the
// car of the place SEAT_CLOSE out (so well within BESIDE_DOOR of it), at
// most NUDGE_ROUNDS nudges, each held at most MAX_NUDGE_STEPS steps. A way in
// that did not end where E seats him at the wheel is walked again, at most
// DOOR_STEERS times in all.
constexpr float STAGE_OUT = 2.2f, STAGE_REACH = 0.8f;
// (From SEAT_CLOSE out, aimed at the seat, the point lies about 1.03 from
// it, as measured, and about 0.07 further for each 0.1 further out: the way in
// ends no more than DOOR_OUT_CLOSE further out, where it is still within
// SEAT_REACH less HEAD_SLACK.) W held a few steps sets off a stride that
// goes on after it: held 16 steps it moved him 0.02 to 1.27, 7 or 8 steps
// 0.04 to 1.19, 4 steps or fewer no more than 0.34, 4 one-frame taps 0.002
// to 0.075 (as measured), and the car's side is about 0.7 in from the place,
// so at least 1.6 from where a nudge of 16 steps begins. Toward the car a nudge is
// held at most MID_NUDGE_STEPS steps while he is less than FAR_NUDGE from
// the place, NEAR_NUDGE_STEPS while less than NEAR_NUDGE. (A tap lasts a
// frame, and a loaded machine's frame runs several steps: four taps there
// once set off a stride that stumbled him 0.9 into the car's side.)
constexpr float DOOR_OUT_CLOSE = 0.15f, DOOR_ALONG_CLOSE = 0.15f;
constexpr int NUDGE_ROUNDS = 40;
constexpr long MAX_NUDGE_STEPS = 16, MID_NUDGE_STEPS = 2, NEAR_NUDGE_STEPS = 1;
constexpr float FAR_NUDGE = 0.9f, NEAR_NUDGE = 0.5f;
constexpr long TAP_STEPS = 4;
// What a step of a nudge's hold moves him at first, W and the other keys
// (16 steps of S moved him 0.09 to 0.37, 1 step of any key 0.01 to 0.05),
// and the bounds of what is learnt.
constexpr float NUDGE_PACE_FORWARD = 0.03f, NUDGE_PACE_OTHER = 0.015f;
constexpr float MIN_NUDGE_PACE = 0.005f, MAX_NUDGE_PACE = 0.1f;
constexpr int DOOR_STEERS = 4;
// The view pitch (radians, down negative) he first reads the computer in
// his hands from, what he tilts by when its screen's top is out of the
// picture, at most how far, and in how many rounds; at each, pictures this
// many steps apart until two agree, at most this often. A listing is
// written in 8 steps; the picture shows it a frame or more later, and a
// loaded machine runs several steps a frame: the pictures after Return are
// read at each status line until one shows it, for at most
// LISTING_WAIT_STEPS steps, and he is seen standing where he read for at
// least LISTING_STEPS.
constexpr float READING_PITCH = 0.0f, READING_TILT = 0.2f, MAX_READING_PITCH = 0.8f;
constexpr int READING_ROUNDS = 6;
constexpr long LISTING_STEPS = 16, LISTING_WAIT_STEPS = 240;
// Walking he looks down at the road ahead of his feet: the software GL
// driver draws the near ground many times faster than the whole city to
// the horizon.
constexpr float WALKING_PITCH = -1.3f;
// Driving he looks down at the road ahead of the car, past its bonnet, for
// the same reason: at the wheel the view starts level, at the horizon.
constexpr float DRIVING_PITCH = -0.7f;
constexpr long SETTLE_SHOT_STEPS = 6;
constexpr int SETTLE_SHOTS = 4;
// Walking: after letting go of W he walks on for about COAST_STEPS steps at
// the pace he had (1.2 units in 44 steps from a pace of 0.038 a step was
// measured), so W is let go that much before the goal; a hold lasts at
// most MAX_HOLD_MS, and is let go early when his body's heading drifts
// OFF_COURSE from the goal. He stands still once two status lines a few
// steps apart find him less than STILL apart, which takes at most
// SETTLE_MS. Lower than FALLEN_DROP under the height he stood at, he lies on
// the ground (walked into the car, or knocked over): Left Ctrl held gets him
// up, for at most GET_UP_MS a try.
constexpr float COAST_STEPS = 32.0f;
// W held this many steps from standing moved him 0.03 to 0.43 in all (as
// measured), so a walk holds it at least that long.
constexpr long MIN_HOLD_STEPS = 8, PACE_STEPS = 8;
constexpr int MAX_HOLD_MS = 30000;
constexpr float STILL = 0.02f;
constexpr int SETTLE_MS = 15000;
// A wait of the drive measured in time lasts at least this many steps of the
// game as well: at a step or two a second (a loaded machine drawing the city
// in software) its time alone would cut a walk or a settling short, where a
// fast machine runs hundreds of steps in it. A walk's hold then covers some
// five units, a settling twice his coast.
constexpr long MIN_WAIT_STEPS = 90;
constexpr float OFF_COURSE = 0.5f;
constexpr float FALLEN_DROP = 0.6f;
constexpr int GET_UP_MS = 20000, GET_UP_ATTEMPTS = 2;
constexpr int UPRIGHT_LINES = 4;  // status lines in a row that find him standing
constexpr int APPROACH_ROUNDS = 10;
// Rounds of the approach in a row that bring him less than STUCK_PROGRESS
// nearer before the leg counts him as held fast and begins again.
constexpr int STUCK_ROUNDS = 5;
constexpr float STUCK_PROGRESS = 0.05f;
constexpr int TAKE_ATTEMPTS = 2, SEAT_ATTEMPTS = 2;
// A click or E acts in the step the program reads it, and the status lines
// show it a frame later: they are read as they come until one shows the take
// or the seat, and one not shown within ACT_MAX_STEPS steps (a loaded
// machine runs several a frame; the program reads a tap within two frames)
// did not happen.
constexpr long ACT_MAX_STEPS = 60;
// Toward the car's side a nudge is watched line by line: closer than
// SIDE_GUARD out from the driver's seat (the side is about half a unit out,
// his body about a third of a unit across) he is walking into it, and S is
// held until he stands SEAT_CLOSE out again. On a loaded machine a frame
// runs several steps, so a tap of a frame can set off a whole stride.
constexpr float SIDE_GUARD = 0.95f;
// The sample car's faces are turned into its body: its near side lets him
// walk (or stumble) in, and from within its walls hold him. Between
// INSIDE_OUT_NEAR and INSIDE_OUT_FAR out from the driver's seat, and within
// INSIDE_ALONG of it along the car, he stands inside it, and no walk gets
// him out: the leg begins again at once (a retry) instead of walking
// against the walls until the drive's time runs out.
constexpr float INSIDE_OUT_NEAR = 0.3f, INSIDE_OUT_FAR = -1.0f, INSIDE_ALONG = 2.0f;
// Retries the whole journey may need: getting up after a fall, a click that
// took nothing, an E that seated nobody or not at the wheel, a start again.
// Each is logged with its cause, for each can hide a fault that a player
// would meet; one is allowed, a second fails the test.
constexpr int JOURNEY_RETRIES = 1;
// The practice place, and how far from it (across the ground, on foot) he
// has been carried off.
constexpr float PRACTICE_X = 1508.0f, PRACTICE_Z = 1480.0f;
constexpr float CARRIED_OFF = 14.0f;
constexpr float DRIVE_DISTANCE = 4.0f;
// Turning with the mouse: what a radian takes at the program's default
// sensitivity, the largest motion sent at once (the pointer stays inside
// the X screen), the rounds and the aims' tolerances in radians.
constexpr float NOMINAL_PIXELS_PER_RADIAN = 512.0f;
constexpr float MIN_PIXELS_PER_RADIAN = 100.0f, MAX_PIXELS_PER_RADIAN = 2000.0f;
constexpr int MOUSE_STEP = 150;
constexpr int AIM_ROUNDS = 12;
constexpr float AIM_TOLERANCE = 0.08f;
constexpr float TURN_TOLERANCE = 0.12f;
// The screen's dark and how much lighter its text makes a pixel (per
// channel), and the text pixels the listing adds at least: 22 to 52 were
// counted in the runs of this test, with the screen seen from afar on the
// slowest machine; the same picture twice gives none, a computer that
// dropped from his hands as he typed 4.
constexpr int SCREEN_DARK = 50, TEXT_RISE = 40;
constexpr int TEXT_SURROUND = 3;  // pixels either side of a text pixel looked at
constexpr int LISTING_PIXELS = 16;
// The editor drive: start-up, a practice game generated, and a handful of
// frames of a second or more each (well inside the slow tests' 900 s).
constexpr int EDITOR_DRIVE_MS = 420000;
// The view is tilted by mouse steps of this many pixels (about 5 degrees a
// game step), each awaited for a while and for some frames of the copy.
constexpr int TILT_STEPS = 12;
constexpr int TILT_STEP_PIXELS = 30;
constexpr int TILT_WAIT_MS = 8000;
constexpr long TILT_WAIT_FRAMES = 8;

struct LoggedPlace
{
    float x = 0, y = 0, z = 0, yaw = 0;
    int vehicle = -1;
};

// The places the Escape menu logged, in order.
std::vector<LoggedPlace> LoggedPlaces(const std::string& log)
{
    std::vector<LoggedPlace> places;
    const std::string mark = "Escape menu: local human at ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        LoggedPlace p;
        if (std::sscanf(log.c_str() + at + mark.size(), "%f %f %f facing %f vehicle %d", &p.x, &p.y, &p.z, &p.yaw,
                        &p.vehicle) == 5)
            places.push_back(p);
    }
    return places;
}

// Where the watchdog's latest status line puts the local player's human
// (has is false when the line names none).
struct StatusPlace
{
    bool has = false;
    float x = 0, y = 0, z = 0, yaw = 0;
    int vehicle = -1;
};

StatusPlace LastStatusPlace(const std::string& log)
{
    StatusPlace p;
    const size_t line = log.rfind("] STATUS: ");
    if (line == std::string::npos)
        return p;
    const std::string mark = "| local human at ";
    const size_t at = log.find(mark, line);
    if (at == std::string::npos || at > log.find('\n', line))
        return p;
    float viewYaw = 0, viewPitch = 0;
    p.has = std::sscanf(log.c_str() + at + mark.size(), "%f %f %f facing %f view %f %f vehicle %d", &p.x, &p.y, &p.z,
                        &p.yaw, &viewYaw, &viewPitch, &p.vehicle) == 7;
    return p;
}

// The last count of completed physics ticks the watchdog logged.
long CompletedTicks(const std::string& log)
{
    const std::string mark = " started, ";
    size_t at = log.rfind(mark);
    if (at == std::string::npos)
        return 0;
    return std::strtol(log.c_str() + at + mark.size(), nullptr, 10);
}

int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// Where the point E measures from (viewMiddle ahead of his head, headAbove
// over his body, along his view) lies among the practice car's seats: how
// far it is from the driver's seat, and how much nearer the driver's seat
// it is than the nearest other seat (rival), measured square to the plane
// halfway between the two: how far the point may be off before that seat is
// the nearer. The other seats follow the driver's by the car type's seats,
// in the car's frame (right, up, back) as the door's way out places it, the
// car standing level.
struct SeatChoice
{
    float distance = 0, margin = 0;
    int rival = -1;
};

SeatChoice ChooseSeat(const PlayerStatus& s, float viewMiddle, float headAbove)
{
    SeatChoice c;
    const float px = s.x + viewMiddle * std::sin(s.viewYaw) * std::cos(s.viewPitch);
    const float py = s.y + headAbove + viewMiddle * std::sin(s.viewPitch);
    const float pz = s.z - viewMiddle * std::cos(s.viewYaw) * std::cos(s.viewPitch);
    c.distance = std::sqrt((px - s.seatX) * (px - s.seatX) + (py - s.seatY) * (py - s.seatY) +
                           (pz - s.seatZ) * (pz - s.seatZ));
    c.margin = 1e9f;
    const BuiltInVehicleType* type = GetBuiltInVehicleType(PRACTICE_CAR_TYPE);
    if (type == nullptr)
        return c;
    const float rightX = -s.doorX, rightZ = -s.doorZ, backX = s.doorZ, backZ = -s.doorX;
    for (int k = 1; k < type->seatCount && k < MAX_VEHICLE_TYPE_SEATS; k++) {
        const Vec3 d = {type->seats[k].x - type->seats[0].x, type->seats[k].y - type->seats[0].y,
                        type->seats[k].z - type->seats[0].z};
        const float wx = rightX * d.x + backX * d.z, wy = d.y, wz = rightZ * d.x + backZ * d.z;
        const float length = std::sqrt(wx * wx + wy * wy + wz * wz);
        if (length <= 0.0f)
            continue;
        const float margin = -((px - s.seatX - wx / 2) * wx + (py - s.seatY - wy / 2) * wy +
                               (pz - s.seatZ - wz / 2) * wz) / length;
        if (margin < c.margin) {
            c.margin = margin;
            c.rival = k;
        }
    }
    return c;
}

bool IsGreenish(const uint8_t* p)
{
    return p[1] > p[0] + 12 && p[1] > p[2] + 12;
}

bool IsNeutral(const uint8_t* p)
{
    return std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 14 && p[0] > 30 && p[0] < 220;
}

// What the world view shows: the share of road-grey and of grass-green
// pixels below the horizon, and how many colours (4 bits a channel) the
// picture has.
struct ViewLook
{
    float grey = 0, green = 0;
    int colours = 0;
};

ViewLook LookAt(const WindowShot& s)
{
    ViewLook look;
    int below = 0, grey = 0, green = 0;
    std::vector<bool> seen(4096, false);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            const uint8_t* p = s.At(x, y);
            const int bucket = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (!seen[bucket]) {
                seen[bucket] = true;
                look.colours++;
            }
            if (y < s.height / 2)
                continue;
            below++;
            grey += IsNeutral(p);
            green += IsGreenish(p);
        }
    look.grey = below ? (float)grey / (float)below : 0.0f;
    look.green = below ? (float)green / (float)below : 0.0f;
    return look;
}

// Light text that appeared on a dark screen: the pixels that were dark in
// before and are clearly lighter in after, where most pixels around them
// are dark in after. The text of the screen texture is minified to a pixel
// or two a character at this window size, so it is told by how much it
// lightened the screen rather than by a fixed brightness.
int NewTextPixels(const WindowShot& before, const WindowShot& after)
{
    if (before.width != after.width || before.height != after.height)
        return -1;
    const int r = TEXT_SURROUND;
    int n = 0;
    for (int y = 0; y < after.height; y++)
        for (int x = 0; x < after.width; x++) {
            const uint8_t* p = after.At(x, y);
            const uint8_t* q = before.At(x, y);
            if (std::max({q[0], q[1], q[2]}) >= SCREEN_DARK ||
                (p[0] + p[1] + p[2]) - (q[0] + q[1] + q[2]) < 3 * TEXT_RISE)
                continue;
            int dark = 0, around = 0;
            for (int v = std::max(0, y - r); v <= std::min(after.height - 1, y + r); v++)
                for (int u = std::max(0, x - r); u <= std::min(after.width - 1, x + r); u++) {
                    const uint8_t* c = after.At(u, v);
                    around++;
                    dark += std::max({c[0], c[1], c[2]}) < SCREEN_DARK;
                }
            n += dark * 2 > around;
        }
    return n;
}

// The first row from the top whose middle half is mostly dark: the top edge
// of the computer's screen held before his eyes; -1 when no row of the upper
// three quarters is.
int ScreenTopRow(const WindowShot& s)
{
    for (int y = 0; y < s.height * 3 / 4; y++) {
        int dark = 0;
        for (int x = s.width / 4; x < s.width * 3 / 4; x++) {
            const uint8_t* p = s.At(x, y);
            dark += std::max({p[0], p[1], p[2]}) < SCREEN_DARK;
        }
        if (dark * 5 > (s.width / 2) * 2)
            return y;
    }
    return -1;
}

// Pixels that differ clearly between two pictures of the same size.
int ChangedPixels(const WindowShot& a, const WindowShot& b)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    int n = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    return n;
}

} // namespace

// A practice game played as a player plays it, in a 320 x 180 window: D on
// the main menu starts it, and the city stands around the player (streets
// and buildings, not an empty field) at the practice place; W held for two
// seconds (and at least two seconds of game time) walks him forward, much
// further than he drifts standing still, and his view of the city moves
// with him. Where he stands and which way he faces come from the Escape
// menu's log line (Escape again closes the menu at once, even in the frame
// after it opened), and the same from the watchdog's status line; what he
// sees from the window's pictures.
TEST_F(ProgramTest, APracticeGameStartsInTheCityAndHoldingWWalksThePlayerForward)
{
    deadline = Deadline(PLAY_MS);
    if (!display.Name().empty()) {
        displayScope = std::make_unique<DisplayScope>(display);
        ownDisplay = true;
    }
    REQUIRE_DISPLAY_TOOLS(true);
    ASSERT_TRUE(Prepare()) << "velmora not built beside the tests";
    // The smallest window the settings allow keeps the software driver's
    // frames short.
    dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
    // The steps the game has made are read off the status line: written
    // every quarter second, each wait below ends with the step it waits for
    // instead of at the next line of the five-second default, while the
    // program draws the city all the while.
    env = {"VELMORA_STATUS_MS=250"};
    ASSERT_TRUE(Start());
    // Loading the assets alone can take a minute in the sanitizer build on a
    // loaded machine; the drive's deadline bounds it.
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", deadline.Cap(GENERATE_MS))) << ReadWholeFile(out);
    ASSERT_TRUE(FindWindow());
    EXPECT_EQ(windowW, 320);
    EXPECT_EQ(windowH, 180);

    auto logText = [&] { return ReadWholeFile(log); };
    // The time a frame takes now, from the ticks the watchdog counted (one
    // step a frame when frames are slow), at least MIN_FRAME_MS.
    long lastTicks = 0;
    auto lastTicksAt = std::chrono::steady_clock::now();
    int frameMs = 2000;
    auto ticksNow = [&] {
        const long t = CompletedTicks(logText());
        const auto now = std::chrono::steady_clock::now();
        if (t > lastTicks) {
            const int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTicksAt).count();
            if (lastTicks > 0)
                frameMs = std::max(MIN_FRAME_MS, ms / (int)(t - lastTicks));
            lastTicks = t;
            lastTicksAt = now;
        }
        return t;
    };
    // Waits until the game has run n more steps.
    auto steps = [&](long n) {
        const long from = ticksNow();
        while (ticksNow() < from + n && !deadline.Passed() && !Exited())
            Pause(POLL_MS);
        return ticksNow() >= from + n;
    };
    // A key held until done() or the deadline.
    auto holdUntil = [&](const char* key, const std::function<bool()>& done) {
        if (!FocusWindow(window, deadline))
            return false;
        RunCommand({"xdotool", "keydown", key}, deadline.Cap(X11_COMMAND_MS));
        while (!done() && !deadline.Passed() && !Exited())
            Pause(POLL_MS);
        RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
        Pause(std::min(2 * frameMs, deadline.RemainingMs()));
        return done();
    };
    // Escape opens the menu, which logs where the human is; Escape again
    // ("Return to Game") goes back to the game.
    auto where = [&]() {
        const size_t before = LoggedPlaces(logText()).size();
        EXPECT_TRUE(holdUntil("Escape", [&] { return LoggedPlaces(logText()).size() > before; }))
            << "no place logged";
        const long t = CompletedTicks(logText());
        holdUntil("Escape", [&] { return CompletedTicks(logText()) > t; });
        const std::vector<LoggedPlace> all = LoggedPlaces(logText());
        const LoggedPlace p = all.empty() ? LoggedPlace{} : all.back();
        Trace("at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " facing " +
              std::to_string(p.yaw) + " vehicle " + std::to_string(p.vehicle));
        return p;
    };
    auto shot = [&](WindowShot* s, const char* name) {
        RaiseWindow(window, deadline.Cap(X11_COMMAND_MS));
        const bool ok = DumpWindow(window, s, deadline.Cap(X11_COMMAND_MS));
        std::ofstream(dir.file(name), std::ios::binary) << s->raw;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << s->raw;
        return ok;
    };

    // Practice (D): the city is generated and the game runs.
    ASSERT_TRUE(holdUntil("d", [&] { return Contains(logText(), "Practice selected"); }));
    ASSERT_TRUE(WaitForLog("Generating game finished", deadline.Cap(GENERATE_MS))) << logText();
    const std::string generated = logText();
    EXPECT_FALSE(Contains(generated, "no map folder")) << generated;
    EXPECT_FALSE(Contains(generated, "the city is empty")) << generated;
    EXPECT_FALSE(Contains(generated, "Practice place outside this city")) << generated;
    EXPECT_FALSE(Contains(generated, "lie outside this city's streets")) << generated;
    ASSERT_TRUE(steps(10));  // he lands on the road

    // The city around him: below the horizon mostly road and pavement, not
    // grass, and a picture of many colours (buildings, lights, cars).
    WindowShot city;
    ASSERT_TRUE(shot(&city, "practice-city.xwd"));
    const ViewLook look = LookAt(city);
    EXPECT_GT(look.grey, 0.3f) << "the ground he sees is not road";
    EXPECT_LT(look.green, 0.2f) << "he sees grass, an empty field";
    EXPECT_GT(look.colours, 60) << "a plain picture: no city";
    const LoggedPlace start = where();
    EXPECT_NEAR(start.x, PRACTICE_X, 1.0f) << "the practice place";
    EXPECT_NEAR(start.z, PRACTICE_Z, 1.0f) << "the practice place";
    EXPECT_EQ(start.vehicle, -1);

    // Standing still he barely drifts.
    ASSERT_TRUE(steps(30));
    const LoggedPlace still = where();
    const float drift = std::sqrt((still.x - start.x) * (still.x - start.x) + (still.z - start.z) * (still.z - start.z));

    // W held (two seconds, and as much game time) walks him forward, past
    // the table on his right.
    WindowShot standing, walkedTo;
    ASSERT_TRUE(shot(&standing, "practice-standing.xwd"));
    const long walkFrom = ticksNow();
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(holdUntil("w", [&] {
        return ticksNow() >= walkFrom + 120 && std::chrono::steady_clock::now() - pressed >= std::chrono::seconds(2);
    }));
    ASSERT_TRUE(shot(&walkedTo, "practice-walked.xwd"));
    const LoggedPlace at = where();
    ASSERT_FALSE(HasFailure()) << logText();
    // Forward on the ground is (sin yaw, 0, -cos yaw).
    const float walked = (at.x - still.x) * std::sin(still.yaw) - (at.z - still.z) * std::cos(still.yaw);
    // The status line says the same once a line has come since the menu.
    const size_t statusLines = [&] {
        size_t n = 0;
        const std::string text = logText();
        for (size_t k = text.find("] STATUS: "); k != std::string::npos; k = text.find("] STATUS: ", k + 1))
            n++;
        return n;
    }();
    Deadline statusWait(deadline.Cap(STEP_MS));
    StatusPlace reported;
    for (;;) {
        const std::string text = logText();
        size_t n = 0;
        for (size_t k = text.find("] STATUS: "); k != std::string::npos; k = text.find("] STATUS: ", k + 1))
            n++;
        reported = LastStatusPlace(text);
        if (n > statusLines || statusWait.Passed() || Exited())
            break;
        Pause(POLL_MS);
    }
    // (Only that it is on from where he stood: his walk goes on for a while
    // after W is let go, the more steps the faster the frames come.)
    EXPECT_TRUE(reported.has) << "no place on the status line";
    EXPECT_GT((reported.x - still.x) * std::sin(still.yaw) - (reported.z - still.z) * std::cos(still.yaw), 1.0f)
        << "the status line's place is not where he walked to";
    EXPECT_EQ(reported.vehicle, -1);
    EXPECT_EQ(at.vehicle, -1);
    EXPECT_GT(walked, 1.0f) << "from " << still.x << "," << still.z << " to " << at.x << "," << at.z << " facing "
                            << still.yaw;
    EXPECT_GT(walked, 4.0f * drift) << "standing still he drifted " << drift;
    EXPECT_GT(ChangedPixels(standing, walkedTo), standing.width * standing.height / 20)
        << "his view did not move with him";
    // (Whether he still sees road is not asked of this picture: he walks
    // along the street, and a passing car may fill the lower half of it.)
}

// The practice journey as a player makes it, in a 320 x 180 window, in two
// legs, each a test of its own with its own program. D on the main menu
// starts the game, and the city stands around him (streets and buildings,
// not an empty field) at the practice place. He loads the magazine into his
// gun (R) and puts the gun away (1). The computer's leg: he walks to the
// table (W: his view moves with him), turns the mouse onto the computer on
// it and clicks: it is in his right hand. He types dir and Return: the keys
// go to the computer, not to his legs, and its screen fills with the
// listing. A click puts it down. The car's leg: he walks up to the car's
// left side and presses E: he sits in the driver's seat. W held drives the
// car some metres, and the city moves past.
//
// Where he is, which way he and his head face, his seat and what his hands
// hold come from the status line the program writes every quarter second
// for the test; what he sees from the window's pictures. A frame of the
// city takes up to seconds on a loaded machine with the software GL driver,
// and the game then runs one step a frame, so every move is steered by what
// the status says, not timed; walking, he looks down at the road, which
// that driver draws many times faster than the city to the horizon.
class PracticeJourneyTest : public ProgramTest {
protected:
    enum Leg { COMPUTER_LEG, CAR_LEG };
    void Journey(Leg leg);
};

TEST_F(PracticeJourneyTest, TakesTheComputerAndListsItsDrive)
{
    Journey(COMPUTER_LEG);
}

TEST_F(PracticeJourneyTest, GetsIntoTheCarAndDrivesIt)
{
    Journey(CAR_LEG);
}

void PracticeJourneyTest::Journey(Leg leg)
{
    deadline = Deadline(PLAY_MS);
    if (!display.Name().empty()) {
        displayScope = std::make_unique<DisplayScope>(display);
        ownDisplay = true;
    }
    REQUIRE_DISPLAY_TOOLS(true);
    ASSERT_TRUE(Prepare()) << "velmora not built beside the tests";
    // The smallest window the settings allow keeps the software driver's
    // frames short; a status line every tenth of a second (six steps at
    // full speed) steers each move.
    dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
    env = {"VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)};
    ASSERT_TRUE(Start());
    // Starting takes over forty seconds on two loaded cores; the drive's deadline bounds it.
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", deadline.Cap(GENERATE_MS))) << ReadWholeFile(out);
    ASSERT_TRUE(FindWindow());
    EXPECT_EQ(windowW, 320);
    EXPECT_EQ(windowH, 180);
    EXPECT_TRUE(Contains(ReadWholeFile(log), "Status line every " + std::to_string(STATUS_MS) + " ms"));

    auto logText = [&] { return ReadWholeFile(log); };
    StatusTail tail(log);
    auto status = [&] { return tail.Read(); };
    auto describe = [](const PlayerStatus& s) {
        char text[256];
        std::snprintf(text, sizeof text, "step %ld at %.2f %.2f %.2f facing %.3f view %.3f %.3f vehicle %d seat %d "
                      "hands %d %d", s.ticks, s.x, s.y, s.z, s.yaw, s.viewYaw, s.viewPitch, s.vehicle, s.seat,
                      s.rightHand, s.leftHand);
        return std::string(text);
    };
    // Whether something carried him off: on foot, further from the
    // practice place than any step of the journey takes him. Set too when E
    // seated him anywhere but at the practice car's wheel: the journey
    // begins again then as well.
    bool carried = false;
    std::string startAgainWhy;
    auto noteCarried = [&](const PlayerStatus& s) {
        if (s.human && s.vehicle == -1 && Across(s.x - PRACTICE_X, s.z - PRACTICE_Z) > CARRIED_OFF) {
            carried = true;
            startAgainWhy = "he was carried off";
        }
    };
    // The state once the game has run `steps` more steps after the first
    // status line written after this call (so after whatever was sent
    // before it).
    auto observe = [&](long steps) {
        const int before = status().lines;
        PlayerStatus first = status();
        while (first.lines <= before && !deadline.Passed() && !Exited()) {
            Pause(STATUS_WAIT_POLL_MS);
            first = status();
        }
        PlayerStatus s = first;
        while ((s.ticks < first.ticks + steps || !s.human) && !deadline.Passed() && !Exited()) {
            Pause(STATUS_WAIT_POLL_MS);
            s = status();
        }
        Trace(describe(s));
        noteCarried(s);
        return s;
    };
    // Observations until done() holds, for at most ms.
    // Whether a wait of ms that began at step `from` is over at s: its time
    // has passed and so have MIN_WAIT_STEPS steps, or the drive's own
    // deadline has.
    auto waitOver = [&](const Deadline& wait, long from, const PlayerStatus& s) {
        return deadline.Passed() || (wait.Passed() && s.ticks >= from + MIN_WAIT_STEPS);
    };
    auto observeUntil = [&](int ms, const std::function<bool(const PlayerStatus&)>& done) {
        Deadline wait(deadline.Cap(ms));
        PlayerStatus s = observe(1);
        const long from = s.ticks;
        while (!done(s) && !waitOver(wait, from, s) && !Exited() && !carried)
            s = observe(1);
        return s;
    };
    // The status lines as they come, each traced, until one shows done(),
    // for at most maxSteps steps of the game and ms (AwaitStatus).
    auto awaitLines = [&](long maxSteps, int ms, const std::function<bool(const PlayerStatus&)>& done) {
        return AwaitStatus(
            tail, maxSteps, deadline.Cap(ms),
            [&](const PlayerStatus& t) {
                Trace("  " + describe(t));
                noteCarried(t);
                return carried || (t.human && done(t));
            },
            [&] { return deadline.Passed() || Exited(); });
    };
    // What a click or E does shows within ACT_MAX_STEPS steps, or never.
    auto awaitAct = [&](const std::function<bool(const PlayerStatus&)>& done) {
        return awaitLines(ACT_MAX_STEPS, WALK_MS, done);
    };
    // A retry, logged with its cause (Note); false, with a failure, once the
    // journey has needed more than JOURNEY_RETRIES.
    auto retry = [&](const std::string& why) {
        Note(why);
        if (notes <= JOURNEY_RETRIES)
            return true;
        ADD_FAILURE() << "the journey needed " << notes << " retries, more than " << JOURNEY_RETRIES
                      << "; the last: " << why;
        return false;
    };
    // A key held until a status line says done() (or ms have passed), then
    // let go; the state once he has come to rest.
    // The state once he has come to rest.
    // Status lines a few steps apart until two of them pass still(before,
    // after), for at most SETTLE_MS; the last one.
    auto untilStill = [&](const std::function<bool(const PlayerStatus&, const PlayerStatus&)>& still) {
        PlayerStatus s = observe(SETTLE_STEPS);
        Deadline wait(deadline.Cap(SETTLE_MS));
        const long from = s.ticks;
        for (;;) {
            const PlayerStatus next = observe(SETTLE_STEPS);
            const bool done = still(s, next);
            s = next;
            if (done || waitOver(wait, from, s) || Exited())
                return s;
        }
    };
    auto settle = [&]() {
        return untilStill([](const PlayerStatus& a, const PlayerStatus& b) {
            return Across(b.x - a.x, b.z - a.z) < STILL;
        });
    };
    auto holdUntil = [&](const char* key, int ms, const std::function<bool(const PlayerStatus&)>& done) {
        Trace(std::string("hold ") + key);
        FocusWindow(window, deadline);
        RunCommand({"xdotool", "keydown", key}, deadline.Cap(X11_COMMAND_MS));
        Deadline hold(deadline.Cap(ms));
        PlayerStatus s = status();
        const long from = s.ticks;
        int seen = s.lines;
        while (!waitOver(hold, from, s) && !Exited()) {
            s = status();
            if (s.lines > seen) {
                seen = s.lines;
                Trace("  " + describe(s));
                noteCarried(s);
                if ((s.human && done(s)) || carried)
                    break;
            }
            Pause(STATUS_WAIT_POLL_MS);
        }
        RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
        Trace(std::string("let go of ") + key);
        return settle();
    };
    auto tap = [&](const char* key) {
        Trace(std::string("tap ") + key);
        EXPECT_EQ(PressKey(window, key, deadline), KEY_FOCUS_KEPT) << key;
    };
    auto click = [&]() {
        Trace("click");
        RunCommand({"xdotool", "windowfocus", "--sync", window, "click", "1"}, deadline.Cap(X11_COMMAND_MS));
    };
    // Turns his view (and with it his heading) onto a point with the mouse,
    // and tilts it there too when pitch is set, until it is within the
    // tolerance. How far the pointer's motion turns and tilts him is learnt
    // on the way (the program reads the motion in relative mode).
    float groundY = 0.0f;  // the height his human stands at on the road
    float pixelsPerYaw = NOMINAL_PIXELS_PER_RADIAN, pixelsPerPitch = NOMINAL_PIXELS_PER_RADIAN;
    // After a mouse move: the state once his view has stopped turning (the
    // move reaches the view over a frame or two, more on a loaded machine),
    // two status lines a few steps apart finding it within VIEW_STILL.
    auto viewSettled = [&]() {
        return untilStill([&](const PlayerStatus& a, const PlayerStatus& b) {
            return carried || (std::fabs(Wrapped(b.viewYaw - a.viewYaw)) < VIEW_STILL &&
                               std::fabs(b.viewPitch - a.viewPitch) < VIEW_STILL);
        });
    };
    auto aimAt = [&](float tx, float ty, float tz, bool pitch, float tolerance) {
        PlayerStatus s = observe(SETTLE_STEPS);
        for (int round = 0; round < AIM_ROUNDS && !deadline.Passed() && !Exited() && !carried; round++) {
            const float dx = tx - s.x, dy = ty - (s.y + HEAD_ABOVE), dz = tz - s.z;
            const float yawError = Wrapped(std::atan2(dx, -dz) - s.viewYaw);
            const float pitchError = pitch ? std::atan2(dy, Across(dx, dz)) - s.viewPitch : 0.0f;
            if (std::fabs(yawError) < tolerance && std::fabs(pitchError) < tolerance)
                break;
            const int mx = std::clamp((int)std::lround(yawError * pixelsPerYaw), -MOUSE_STEP, MOUSE_STEP);
            const int my = std::clamp((int)std::lround(-pitchError * pixelsPerPitch), -MOUSE_STEP, MOUSE_STEP);
            Trace("mouse by " + std::to_string(mx) + " " + std::to_string(my));
            FocusWindow(window, deadline);
            RunCommand({"xdotool", "mousemove_relative", "--", std::to_string(mx), std::to_string(my)},
                       deadline.Cap(X11_COMMAND_MS));
            const PlayerStatus next = viewSettled();
            // Learnt only from a turn made standing where he stood.
            if (Across(next.x - s.x, next.z - s.z) < 0.2f) {
                const float turned = Wrapped(next.viewYaw - s.viewYaw);
                const float tilted = s.viewPitch - next.viewPitch;
                if (std::abs(mx) >= MOUSE_STEP / 4 && turned * (float)mx > 0.0f)
                    pixelsPerYaw = std::clamp((float)mx / turned, MIN_PIXELS_PER_RADIAN, MAX_PIXELS_PER_RADIAN);
                if (std::abs(my) >= MOUSE_STEP / 4 && tilted * (float)my > 0.0f)
                    pixelsPerPitch = std::clamp((float)my / tilted, MIN_PIXELS_PER_RADIAN, MAX_PIXELS_PER_RADIAN);
            }
            s = next;
        }
        return s;
    };
    // Tilts his view to a pitch with the mouse, within the tolerance: close
    // for reading the computer in his hands, which shows its whole screen
    // from a view a little down; looking down at the road to walk or drive
    // needs no more than TURN_TOLERANCE, and each round costs frames.
    auto tiltTo = [&](float pitch, float tolerance) {
        PlayerStatus s = observe(SETTLE_STEPS);
        for (int round = 0; round < AIM_ROUNDS && std::fabs(pitch - s.viewPitch) > tolerance &&
                            !deadline.Passed() && !Exited() && !carried;
             round++) {
            const int my =
                std::clamp((int)std::lround(-(pitch - s.viewPitch) * pixelsPerPitch), -MOUSE_STEP, MOUSE_STEP);
            Trace("mouse by 0 " + std::to_string(my));
            FocusWindow(window, deadline);
            RunCommand({"xdotool", "mousemove_relative", "--", "0", std::to_string(my)}, deadline.Cap(X11_COMMAND_MS));
            s = viewSettled();
        }
        return s;
    };
    // Lying on the ground, he holds Left Ctrl until he stands again.
    auto getUp = [&](PlayerStatus s) {
        for (int attempt = 0;
             attempt < GET_UP_ATTEMPTS && s.y < groundY - FALLEN_DROP && !deadline.Passed() && !carried; attempt++) {
            if (!retry("he lies on the ground (" + describe(s) + "): Left Ctrl held to get up"))
                break;
            int upright = 0;
            s = holdUntil("Control_L", GET_UP_MS, [&](const PlayerStatus& t) {
                upright = t.y >= groundY - FALLEN_DROP / 2.0f ? upright + 1 : 0;
                return upright >= UPRIGHT_LINES;
            });
        }
        return s;
    };
    // Walks up to a point until he is within reach of it across the ground:
    // turned toward it, W held until the status says he is within reach
    // (less what he goes on after letting go), again while he is short of
    // it. Whatever pushed him meanwhile is made up in the next round.
    auto approach = [&](float tx, float tz, float reach) {
        PlayerStatus s = getUp(observe(SETTLE_STEPS));
        // Rounds in a row that brought him no nearer: held against
        // something, his body swings about the aim and every hold of W is
        // let go at once. That many in a row count as being carried off.
        int stuckRounds = 0;
        float lastDistance = Across(tx - s.x, tz - s.z);
        for (int round = 0; round < APPROACH_ROUNDS && !deadline.Passed() && !Exited() && !carried; round++) {
            const float distance = Across(tx - s.x, tz - s.z);
            if (distance <= reach)
                break;
            stuckRounds = round > 0 && distance > lastDistance - STUCK_PROGRESS ? stuckRounds + 1 : 0;
            lastDistance = distance;
            if (stuckRounds >= STUCK_ROUNDS) {
                carried = true;
                startAgainWhy = "he stood still against something, " + describe(s);
                break;
            }
            if (std::fabs(s.viewPitch - WALKING_PITCH) > TURN_TOLERANCE)
                tiltTo(WALKING_PITCH, TURN_TOLERANCE);
            s = aimAt(tx, 0.0f, tz, false, TURN_TOLERANCE);
            std::vector<PlayerStatus> seen = {s};
            float pace = 0.0f;
            long gap = 0;
            const long holdFrom = s.ticks;
            s = holdUntil("w", MAX_HOLD_MS, [&](const PlayerStatus& t) {
                // His pace a step over the last PACE_STEPS steps or more (a
                // single step's reading swings with his stride), and the
                // steps between two lines: he walks on that far before the
                // next line can let go of W.
                if (t.ticks > seen.back().ticks) {
                    gap = t.ticks - seen.back().ticks;
                    seen.push_back(t);
                    size_t ref = 0;
                    while (ref + 1 < seen.size() && seen[ref + 1].ticks <= t.ticks - PACE_STEPS)
                        ref++;
                    if (t.ticks > seen[ref].ticks)
                        pace = Across(t.x - seen[ref].x, t.z - seen[ref].z) / (float)(t.ticks - seen[ref].ticks);
                }
                // W walks him along his body's heading. (Not the view's: as
                // he sets off his head dips from the walking pitch to nearly
                // straight down, where the view's heading is no more than
                // noise.)
                const float heading = Wrapped(std::atan2(tx - t.x, -(tz - t.z)) - t.yaw);
                // (Not before MIN_HOLD_STEPS: until he has set off, his
                // sway reads as a pace, and let go at once he would not
                // get on at all.)
                const float coast = t.ticks >= holdFrom + MIN_HOLD_STEPS ? pace * (COAST_STEPS + (float)gap) : 0.0f;
                const char* why = Across(tx - t.x, tz - t.z) <= reach + coast ? "within reach"
                                  : t.y < groundY - FALLEN_DROP               ? "fallen"
                                  : std::fabs(heading) > OFF_COURSE           ? "off course"
                                                                              : nullptr;
                if (why)
                    Trace(std::string("  W let go: ") + why);
                return why != nullptr;
            });
            s = getUp(s);
        }
        return s;
    };
    // How far a point is from the middle line of his view, 1.5 units long
    // from the head: what he takes has to be within half a unit of it.
    auto offView = [&](const PlayerStatus& s, float tx, float ty, float tz) {
        const float hx = s.x, hy = s.y + HEAD_ABOVE, hz = s.z;
        const float fx = std::sin(s.viewYaw) * std::cos(s.viewPitch), fy = std::sin(s.viewPitch),
                    fz = -std::cos(s.viewYaw) * std::cos(s.viewPitch);
        const float along = std::clamp((tx - hx) * fx + (ty - hy) * fy + (tz - hz) * fz, 0.0f, 1.5f);
        const float ex = tx - hx - along * fx, ey = ty - hy - along * fy, ez = tz - hz - along * fz;
        return std::sqrt(ex * ex + ey * ey + ez * ez);
    };
    // A window dump that fails (xwd starved past its time on a loaded
    // machine) is taken once more: the tool's failure, not the program's, so
    // it is logged but is no retry of the journey's.
    auto shot = [&](WindowShot* s, const char* name) {
        bool ok = DumpWindow(window, s, deadline.Cap(X11_COMMAND_MS));
        if (!ok && !Exited()) {
            const std::string why = std::string("the window dump ") + name + " failed: taken again";
            Trace(why);
            std::fprintf(stderr, "[ program test ] %s\n", why.c_str());
            ok = DumpWindow(window, s, deadline.Cap(X11_COMMAND_MS));
        }
        std::ofstream(dir.file(name), std::ios::binary) << s->raw;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << s->raw;
        return ok;
    };
    // Practice (D): the city is generated and the game runs.
    ASSERT_EQ(PressKey(window, "d", deadline), KEY_FOCUS_KEPT);
    ASSERT_TRUE(WaitForLog("Practice selected", STEP_MS)) << logText();
    ASSERT_TRUE(WaitForLog("Generating game finished", deadline.Cap(GENERATE_MS))) << logText();
    const std::string generated = logText();
    EXPECT_FALSE(Contains(generated, "no map folder")) << generated;
    EXPECT_FALSE(Contains(generated, "the city is empty")) << generated;
    EXPECT_FALSE(Contains(generated, "Practice place outside this city")) << generated;
    EXPECT_FALSE(Contains(generated, "lie outside this city's streets")) << generated;
    PlayerStatus start = observe(LANDING_STEPS);  // he lands on the road
    ASSERT_TRUE(start.human) << logText();
    groundY = start.y;
    EXPECT_NEAR(start.x, 1508.0f, 1.0f) << "the practice place";
    EXPECT_NEAR(start.z, 1480.0f, 1.0f) << "the practice place";
    EXPECT_EQ(start.vehicle, -1);
    EXPECT_EQ(start.rightHand, ITEM_M16) << "the practice kit";

    // The city around him: below the horizon mostly road and pavement, not
    // grass, and a picture of many colours (buildings, lights, cars).
    WindowShot city;
    ASSERT_TRUE(shot(&city, "practice-city.xwd"));
    const ViewLook look = LookAt(city);
    EXPECT_GT(look.grey, 0.3f) << "the ground he sees is not road";
    EXPECT_LT(look.green, 0.2f) << "he sees grass, an empty field";
    EXPECT_GT(look.colours, 60) << "a plain picture: no city";

    // The computer stands on the table two units ahead and two to his
    // right; the car's driver's seat is ten to the right, on its left side.

    // Should anything carry him off from here (the practice square is out
    // of the traffic's way, but a body knocked over slides), Shift+F5
    // restarts the practice game and the leg begins again at the
    // practice place, as a player would do.
    PlayerStatus seated;
    // He looks down at the road and frees his hands: R (on release) loads
    // the magazine of his left hand into the gun, and 1 (on release) puts
    // the gun away. The computer is taken with an empty right hand, and the
    // car is driven with both hands free.
    auto freeHands = [&]() {
        tiltTo(WALKING_PITCH, TURN_TOLERANCE);
        EXPECT_EQ(start.leftHand, ITEM_M16_MAGAZINE) << "the practice kit";
        tap("r");
        const PlayerStatus loaded = observeUntil(STEP_MS * 3, [](const PlayerStatus& s) { return s.leftHand == -1; });
        if (carried)
            return PlayerStatus{};
        EXPECT_EQ(loaded.leftHand, -1) << "R did not load the magazine into the gun";
        EXPECT_EQ(loaded.rightHand, ITEM_M16);
        tap("1");
        const PlayerStatus holstered = observeUntil(STEP_MS * 3, [](const PlayerStatus& s) { return s.rightHand == -1; });
        if (carried)
            return PlayerStatus{};
        EXPECT_EQ(holstered.rightHand, -1) << "the gun is still in his hand";
        EXPECT_EQ(holstered.leftHand, -1);
        return holstered;
    };
    auto computerPart = [&]() {
        const float computerX = start.x + COMPUTER_RIGHT, computerY = start.y + COMPUTER_UP,
                    computerZ = start.z - COMPUTER_AHEAD;
        PlayerStatus looking;
        const PlayerStatus holstered = freeHands();
        if (carried || HasFatalFailure())
            return;

        // To the table, close enough to reach the computer but not against
        // the table (it would move).
        WindowShot standing, walkedTo;
        ASSERT_TRUE(shot(&standing, "practice-standing.xwd"));
        const PlayerStatus atTable = approach(computerX, computerZ, TABLE_REACH);
        ASSERT_TRUE(shot(&walkedTo, "practice-walked.xwd"));
        if (carried)
            return;
        EXPECT_GT(Across(atTable.x - holstered.x, atTable.z - holstered.z), 0.5f) << "W did not walk him";
        EXPECT_EQ(atTable.vehicle, -1);
        EXPECT_GT(ChangedPixels(standing, walkedTo), standing.width * standing.height / 20)
            << "his view did not move with him";
        ASSERT_LE(Across(computerX - atTable.x, computerZ - atTable.z), TABLE_REACH + TABLE_SLACK)
            << "he did not reach the table";

        // The mouse turns his view onto the computer; a click with the empty
        // right hand takes it.
        PlayerStatus holding;
        for (int attempt = 0; attempt < TAKE_ATTEMPTS && holding.rightHand == -1 && !deadline.Passed() && !carried;
             attempt++) {
            if (attempt > 0 &&
                !retry("the click took nothing, the computer " +
                       std::to_string(offView(looking, computerX, computerY, computerZ)) + " off his view (" +
                       describe(holding) + "): up to the table, aimed and clicked again"))
                break;
            // Clicked only from where the click takes it: within reach of the
            // table, the computer near the middle of his view. Until then he
            // walks up and aims again (steering, not a retry).
            std::string notReady = "not tried";
            for (int steer = 0; steer < TABLE_STEERS && !deadline.Passed() && !Exited() && !carried; steer++) {
                if (steer > 0)
                    Trace("no click (" + notReady + ": " + describe(looking) + "): up to the table and aimed again");
                approach(computerX, computerZ, TABLE_REACH);
                looking = aimAt(computerX, computerY, computerZ, true, AIM_TOLERANCE);
                const float off = offView(looking, computerX, computerY, computerZ);
                Trace("the computer is " + std::to_string(off) + " off his view");
                notReady = Across(computerX - looking.x, computerZ - looking.z) > TABLE_REACH + TABLE_SLACK
                               ? "not at the table"
                           : off > VIEW_REACH - HEAD_SLACK ? "the computer off the middle of his view"
                                                           : "";
                if (notReady.empty())
                    break;
            }
            if (carried)
                return;
            ASSERT_TRUE(notReady.empty()) << "he never stood where a click takes the computer (" << notReady
                                          << "): " << describe(looking);
            // A take that shows only after the judgement (a slow build reads
            // the click frames late) is kept: a second click with the computer
            // in hand would put it down again.
            if (looking.rightHand != -1) {
                holding = looking;
                break;
            }
            click();
            holding = awaitAct([](const PlayerStatus& s) { return s.rightHand != -1; });
        }
        if (carried)
            return;
        ASSERT_EQ(holding.rightHand, ITEM_COMPUTER) << "the click took no computer: " << describe(looking);

        // He tilts his view until the top of its screen, where the text is,
        // lies in the picture. The computer is held lower than his eyes and
        // follows half his view's tilt, so looking up brings the screen down
        // the picture. (While he holds it his keys go to it: he stays where
        // he took it.)
        float pitch = READING_PITCH, tilt = READING_TILT, lastTilt = 0.0f;
        for (int round = 0; round < READING_ROUNDS && !deadline.Passed() && !carried; round++) {
            tiltTo(pitch, AIM_TOLERANCE / 2.0f);
            // The computer in his hands settles into place over some steps.
            WindowShot before, now;
            ASSERT_TRUE(shot(&before, "computer-held.xwd"));
            for (int k = 0; k < SETTLE_SHOTS; k++) {
                observe(SETTLE_SHOT_STEPS);
                ASSERT_TRUE(shot(&now, "computer-held.xwd"));
                const bool still = ChangedPixels(before, now) < now.width * now.height / 50;
                before = now;
                if (still)
                    break;
            }
            const int top = ScreenTopRow(now);
            Trace("at pitch " + std::to_string(pitch) + " the screen's top is at row " + std::to_string(top));
            if (top > now.height / 20 && top < now.height * 3 / 4)
                break;
            // Up when the screen fills the top of the picture, else down;
            // half as far each time the way turns.
            const float way = top >= 0 && top <= now.height / 20 ? 1.0f : -1.0f;
            if (way * lastTilt < 0.0f)
                tilt /= 2.0f;
            lastTilt = way * tilt;
            pitch = std::clamp(pitch + lastTilt, -MAX_READING_PITCH, MAX_READING_PITCH);
        }
        if (carried)
            return;
        // dir and Return: the keys go to the computer (he stays where he is,
        // though D alone would step him right), and its screen fills with the
        // listing: the directory's title, its one program, and the prompt
        // again.
        const PlayerStatus reading = observe(SETTLE_STEPS);
        WindowShot typed, listed;
        tap("d");
        tap("i");
        tap("r");
        observe(2);
        ASSERT_TRUE(shot(&typed, "computer-typed.xwd"));
        tap("Return");
        int newText = -1;
        long returnedAt = -1;  // the step of the first status line after Return
        const PlayerStatus listing = awaitLines(LISTING_WAIT_STEPS, WALK_MS, [&](const PlayerStatus& t) {
            if (returnedAt < 0)
                returnedAt = t.ticks;
            newText = shot(&listed, "computer-listed.xwd") ? NewTextPixels(typed, listed) : -1;
            return newText >= LISTING_PIXELS;
        });
        if (carried)
            return;
        ASSERT_GE(newText, 0) << "no picture after Return";
        const PlayerStatus afterListing = listing.ticks >= returnedAt + LISTING_STEPS
                                              ? listing
                                              : observe(returnedAt + LISTING_STEPS - listing.ticks);
        if (carried)
            return;
        EXPECT_EQ(afterListing.rightHand, ITEM_COMPUTER) << "typing put the computer down";
        EXPECT_LT(Across(afterListing.x - reading.x, afterListing.z - reading.z), 0.2f)
            << "the typed keys moved him: " << describe(reading) << " to " << describe(afterListing);
        // The listing is light text on the computer's dark screen in the middle
        // of his view: pixels light in the picture after Return, with mostly dark
        // pixels around them there, where the picture before Return was dark.
        Trace("text pixels the listing added: " + std::to_string(newText));
        EXPECT_GE(newText, LISTING_PIXELS) << "no listing on its screen";

        // A click puts it down.
        click();
        const PlayerStatus putDown = observeUntil(STEP_MS * 3, [](const PlayerStatus& s) { return s.rightHand == -1; });
        if (carried)
            return;
        ASSERT_EQ(putDown.rightHand, -1) << "the click did not put the computer down";
    };
    // The practice car's frame across the ground, from what the status says
    // of it: out along the way out of the driver's door, back toward its
    // back (a quarter turn from out), both measured from the driver's seat.
    auto outOf = [](const PlayerStatus& s, float x, float z) {
        return (x - s.seatX) * s.doorX + (z - s.seatZ) * s.doorZ;
    };
    auto backOf = [](const PlayerStatus& s, float x, float z) {
        return (x - s.seatX) * s.doorZ - (z - s.seatZ) * s.doorX;
    };
    // Where he stands from the place out from the driver's door, and where
    // the point E measures from (ahead of his head along his view) is from
    // the car's seats.
    auto besideTheDoor = [&](const PlayerStatus& s) {
        const SeatChoice c = ChooseSeat(s, VIEW_MIDDLE, HEAD_ABOVE);
        return describe(s) + ", " + std::to_string(outOf(s, s.x, s.z) - SEAT_CLOSE) + " out and " +
               std::to_string(backOf(s, s.x, s.z)) + " back from the place out from the driver's door, the point " +
               "ahead of his head " + std::to_string(c.distance) + " from the driver's seat and " +
               std::to_string(c.margin) + " nearer it than seat " + std::to_string(c.rival);
    };
    // Whether E, pressed now, seats him at the wheel: he stands within
    // BESIDE_DOOR of the place out from the driver's door, and the point E
    // measures from is within reach of the driver's seat and nearer it than
    // any other seat of the car, both with room for the head's place, which
    // the status line does not give (it is taken HEAD_ABOVE over the body).
    auto readyForE = [&](const PlayerStatus& s, std::string* why) {
        const float off = Across(s.x - (s.seatX + s.doorX * SEAT_CLOSE), s.z - (s.seatZ + s.doorZ * SEAT_CLOSE));
        const SeatChoice c = ChooseSeat(s, VIEW_MIDDLE, HEAD_ABOVE);
        *why = s.car == -1                                ? "no practice car on the status line"
               : s.vehicle != -1                          ? "he sits in a vehicle"
               : off > BESIDE_DOOR                        ? "not beside the door"
               : c.distance > SEAT_REACH - HEAD_SLACK     ? "the driver's seat out of reach"
               : c.margin < SEAT_MARGIN                   ? "the point too near another seat"
                                                          : "";
        return why->empty();
    };
    // The key held for some steps of the game, then the state once he has
    // come to rest. Up to TAP_STEPS steps it is as many taps in one run: the
    // program takes one change of a key a frame, so each tap holds the key
    // down for one frame, however fast the frames come, where a hold let go
    // at a status line could last the line's six steps at full speed. A
    // frame of a loaded machine runs several steps, so a tap can still set
    // off a stride: every status line until he stands is read, and once
    // tooClose() holds he is walking into the car, and S is held until he
    // stands SEAT_CLOSE out from the driver's seat again.
    auto nudge = [&](const char* key, long steps, const std::function<bool(const PlayerStatus&)>& tooClose) {
        Trace(std::string("nudge ") + key + " for " + std::to_string(steps) + " steps");
        FocusWindow(window, deadline);
        bool close = false;
        if (steps <= TAP_STEPS) {
            std::vector<std::string> taps = {"xdotool"};
            for (long k = 0; k < steps; k++)
                taps.insert(taps.end(), {"keydown", key, "keyup", key});
            RunCommand(taps, deadline.Cap(X11_COMMAND_MS));
        } else {
            RunCommand({"xdotool", "keydown", key}, deadline.Cap(X11_COMMAND_MS));
            awaitLines(steps, MAX_HOLD_MS, [&](const PlayerStatus& t) {
                close = tooClose(t);
                return close;
            });
            RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
        }
        PlayerStatus s = untilStill([&](const PlayerStatus& a, const PlayerStatus& b) {
            close = close || tooClose(b);
            return close || Across(b.x - a.x, b.z - a.z) < STILL;
        });
        if (close && !carried && !Exited()) {
            Trace("walking into the car's side (" + besideTheDoor(s) + "): S held until he stands clear of it");
            s = holdUntil("s", MAX_HOLD_MS, [&](const PlayerStatus& t) { return outOf(t, t.x, t.z) >= SEAT_CLOSE; });
        }
        return s;
    };
    // Up to the place out from the driver's door: the way there first to a
    // place STAGE_OUT out from the seat (round the car's nearer end when he
    // is off the door's side, where the straight way crosses the car), from
    // where he faces the seat and comes in with short taps of W and S
    // (toward the car and away) and A and D (along it) until he stands
    // within DOOR_OUT_CLOSE out and DOOR_ALONG_CLOSE along of the place.
    auto insideTheCar = [&](const PlayerStatus& s) {
        const float out = outOf(s, s.x, s.z), along = backOf(s, s.x, s.z);
        if (s.car == -1 || s.vehicle != -1 || out >= INSIDE_OUT_NEAR || out <= INSIDE_OUT_FAR ||
            std::fabs(along) >= INSIDE_ALONG)
            return false;
        carried = true;
        startAgainWhy = "he stands inside the practice car's body (" + std::to_string(out) + " out from the " +
                        "driver's seat, " + std::to_string(along) + " back), whose walls hold him";
        return true;
    };
    auto toTheDoor = [&](const PlayerStatus& from) {
        PlayerStatus s = from;
        if (insideTheCar(s))
            return s;
        // The car's back across the ground is a quarter turn from the way
        // out of its driver's door.
        const float backX = s.doorZ, backZ = -s.doorX;
        const float out = outOf(s, s.x, s.z), along = backOf(s, s.x, s.z);
        if (out < DOOR_SIDE) {
            const float end = along < 0.0f ? -CLEAR_END : CLEAR_END;
            Trace("off the door's side (" + std::to_string(out) + " out from the seat): round the car's " +
                  (end < 0.0f ? "front" : "back"));
            // On the far side (or on the car) he first steps well clear of
            // it, where he stands along it: a corner on his own line would
            // lead him along the car's side, which holds him.
            const float wayOut = out < 0.0f ? std::min(out, -STAGE_OUT) : out;
            if (wayOut != out)
                approach(s.seatX + backX * along + s.doorX * wayOut, s.seatZ + backZ * along + s.doorZ * wayOut,
                         CORNER_REACH);
            approach(s.seatX + backX * end + s.doorX * wayOut, s.seatZ + backZ * end + s.doorZ * wayOut,
                     CORNER_REACH);
            approach(s.seatX + backX * end + s.doorX * STAGE_OUT, s.seatZ + backZ * end + s.doorZ * STAGE_OUT,
                     CORNER_REACH);
        }
        s = approach(s.seatX + s.doorX * STAGE_OUT, s.seatZ + s.doorZ * STAGE_OUT, STAGE_REACH);
        if (carried || Exited() || insideTheCar(s))
            return s;
        // Facing the seat, W and S move him along the way out, A and D
        // along the car. Each nudge is a tap, and held for more steps while
        // taps move him too little; fewer again when one overshoots.
        s = aimAt(s.seatX, 0.0f, s.seatZ, false, TURN_TOLERANCE);
        // How far a step of each key's hold moved him, learnt as he goes:
        // a hold is as many steps as the way wants at that pace.
        const char* keys[4] = {"w", "s", "a", "d"};
        float paces[4] = {NUDGE_PACE_FORWARD, NUDGE_PACE_OTHER, NUDGE_PACE_OTHER, NUDGE_PACE_OTHER};
        for (int round = 0; round < NUDGE_ROUNDS && !deadline.Passed() && !Exited() && !carried; round++) {
            const float outError = outOf(s, s.x, s.z) - SEAT_CLOSE, alongError = backOf(s, s.x, s.z);
            if (std::fabs(outError) <= DOOR_OUT_CLOSE && std::fabs(alongError) <= DOOR_ALONG_CLOSE)
                break;
            if (insideTheCar(s))
                break;
            // Against the car's side, or pushed far off: walked in again.
            if (outError + SEAT_CLOSE < DOOR_SIDE || Across(outError, alongError) > STAGE_OUT) {
                Trace("nudged off the way in (" + std::to_string(outError) + " out, " +
                      std::to_string(alongError) + " back)");
                break;
            }
            if (std::fabs(Wrapped(std::atan2(s.seatX - s.x, -(s.seatZ - s.z)) - s.yaw)) > 2.0f * TURN_TOLERANCE)
                s = aimAt(s.seatX, 0.0f, s.seatZ, false, TURN_TOLERANCE);
            // The way to the place, on his forward and right axes.
            const float wantX = -outError * s.doorX - alongError * backX;
            const float wantZ = -outError * s.doorZ - alongError * backZ;
            const float forward = wantX * std::sin(s.yaw) - wantZ * std::cos(s.yaw);
            const float right = wantX * std::cos(s.yaw) + wantZ * std::sin(s.yaw);
            const bool ahead = std::fabs(forward) / DOOR_OUT_CLOSE >= std::fabs(right) / DOOR_ALONG_CLOSE;
            const int k = ahead ? (forward > 0.0f ? 0 : 1) : (right > 0.0f ? 3 : 2);
            const float want = ahead ? std::fabs(forward) : std::fabs(right);
            long steps = std::clamp((long)std::lround(want / paces[k]), 1L, MAX_NUDGE_STEPS);
            if (k == 0 && want < FAR_NUDGE)
                steps = std::min(steps, want < NEAR_NUDGE ? NEAR_NUDGE_STEPS : MID_NUDGE_STEPS);
            const PlayerStatus before = s;
            s = nudge(keys[k], steps, [&](const PlayerStatus& t) {
                return t.car != -1 && t.vehicle == -1 && outOf(t, t.x, t.z) < SIDE_GUARD;
            });
            const float moved = Across(s.x - before.x, s.z - before.z);
            Trace("  moved " + std::to_string(moved) + " of " + std::to_string(want));
            paces[k] = std::clamp((paces[k] + moved / (float)steps) / 2.0f, MIN_NUDGE_PACE, MAX_NUDGE_PACE);
        }
        return s;
    };
    // Up to the car's left side (the way there keeps clear of its front and
    // back), and E seats him at the wheel. E is pressed only from where it
    // seats him there: until he stands so, he steps back out from the car's
    // side and walks in again, which is steering, not a retry.
    auto carPart = [&]() {
        PlayerStatus looking;
        freeHands();
        if (carried || HasFatalFailure())
            return;
        auto atTheWheel = [](const PlayerStatus& s) { return s.vehicle != -1 && s.vehicle == s.car && s.seat == 0; };
        for (int attempt = 0; attempt < SEAT_ATTEMPTS && !atTheWheel(seated) && !deadline.Passed() && !carried;
             attempt++) {
            if (attempt > 0 && seated.vehicle == -1 &&
                !retry("E seated nobody (" + describe(seated) + ") from " + besideTheDoor(looking) +
                       ": up to the door, aimed and E again"))
                break;
            // E put him in another seat: E held gets him out again.
            if (seated.vehicle != -1) {
                if (!retry("E seated him in vehicle " + std::to_string(seated.vehicle) + " seat " +
                           std::to_string(seated.seat) + ", not at the practice car's wheel, from " +
                           besideTheDoor(looking) + ": E held gets him out"))
                    break;
                seated = holdUntil("e", STEP_MS * 3, [](const PlayerStatus& s) { return s.vehicle == -1; });
                if (seated.vehicle != -1)
                    break;
            }
            // Beside the driver's door, out from the seat, aimed at the
            // seat. The car is where the status says it is now.
            std::string notReady = "not tried";
            for (int steer = 0; steer < DOOR_STEERS && !deadline.Passed() && !Exited() && !carried; steer++) {
                const PlayerStatus before = observe(SETTLE_STEPS);
                ASSERT_NE(before.car, -1) << "no practice car on the status line";
                if (steer > 0)
                    Trace("E not pressed (" + notReady + ": " + besideTheDoor(looking) +
                          "): out from the car's side and in again");
                Trace("the practice car's seat at " + std::to_string(before.seatX) + " " +
                      std::to_string(before.seatY) + " " + std::to_string(before.seatZ) + ", door " +
                      std::to_string(before.doorX) + " " + std::to_string(before.doorZ));
                const PlayerStatus there = toTheDoor(before);
                if (carried || Exited())
                    break;
                looking = there;
                // (Aimed only from beside the door: from elsewhere he walks
                // in again first.)
                if (readyForE(there, &notReady) || notReady != "not beside the door")
                    looking = aimAt(there.seatX, there.seatY, there.seatZ, true, AIM_TOLERANCE);
                if (readyForE(looking, &notReady))
                    break;
            }
            if (carried)
                return;
            ASSERT_TRUE(notReady.empty()) << "he never stood where E seats him at the wheel (" << notReady
                                          << "): " << besideTheDoor(looking);
            Trace("E from " + besideTheDoor(looking));
            tap("e");
            seated = awaitAct([](const PlayerStatus& s) { return s.vehicle != -1; });
        }
        if (carried)
            return;
        ASSERT_NE(seated.vehicle, -1) << "E did not seat him: " << describe(looking);
        if (!atTheWheel(seated)) {
            carried = true;
            startAgainWhy = "E seated him in vehicle " + std::to_string(seated.vehicle) + " seat " +
                            std::to_string(seated.seat) + ", not at the practice car's wheel";
            return;
        }
    };
    // Shift+F5: the practice game starts again, the player at the practice
    // place with the practice kit, the car and the computer where they were
    // put.
    auto restart = [&]() {
        const int generated = Occurrences(logText(), "Generating game finished");
        EXPECT_EQ(PressKey(window, "shift+F5", deadline), KEY_FOCUS_KEPT);
        // The wait goes on while the copy generates (it uses processor
        // time), however slowly.
        ProgramProgress regenerating;
        while (Occurrences(logText(), "Generating game finished") <= generated && !deadline.Passed() && !Exited() &&
               ProgramProgressing(&regenerating, {log, out}, GENERATE_MS, "the game Shift+F5 starts again", pid))
            Pause(POLL_MS);
        ASSERT_GT(Occurrences(logText(), "Generating game finished"), generated) << "Shift+F5 did not restart the game";
        start = observe(LANDING_STEPS);
        ASSERT_TRUE(start.human);
        ASSERT_LT(Across(start.x - PRACTICE_X, start.z - PRACTICE_Z), 1.0f) << "not back at the practice place";
        groundY = start.y;
    };
    // The leg, begun again whenever something carried him off.
    while (!HasFatalFailure()) {
        carried = false;
        seated = PlayerStatus{};
        if (leg == CAR_LEG)
            carPart();
        else
            computerPart();
        if (HasFatalFailure() || !carried)
            break;
        ASSERT_TRUE(retry(startAgainWhy + " (" + describe(status()) + "): Shift+F5 restarts the practice game"));
        restart();
    }
    ASSERT_FALSE(HasFatalFailure());
    if (leg == COMPUTER_LEG) {
        EXPECT_FALSE(HasFailure()) << logText();
        return;
    }

    // W held drives the car forward some metres, and the city moves past.
    seated = tiltTo(DRIVING_PITCH, TURN_TOLERANCE);
    ASSERT_EQ(seated.vehicle, seated.car) << "tilting his view took him out of the car";
    WindowShot parked, driven;
    ASSERT_TRUE(shot(&parked, "car-parked.xwd"));
    const PlayerStatus arrived = holdUntil("w", DRIVE_MS, [&](const PlayerStatus& s) {
        return Across(s.x - seated.x, s.z - seated.z) >= DRIVE_DISTANCE;
    });
    ASSERT_TRUE(shot(&driven, "car-driven.xwd"));
    EXPECT_EQ(arrived.vehicle, seated.vehicle) << "he left the car";
    EXPECT_GE(Across(arrived.x - seated.x, arrived.z - seated.z), DRIVE_DISTANCE * 0.75f)
        << "the car did not drive: " << describe(seated) << " to " << describe(arrived);
    EXPECT_GT(ChangedPixels(parked, driven), parked.width * parked.height / 20) << "the view did not move";
    EXPECT_FALSE(HasFailure()) << logText();
}

// The world editor as its user meets it: the program started with -editor in
// a 320 x 180 window on its own copy of the data, a practice game (the game
// the editor can save: one this program hosts), the view tilted down with the
// right mouse button, T for the work plane, a click that places the first
// building, and F9. The city file of the copy changes (the build's own data
// folder is never written), the log says where it went, and the screen says
// "Saved data/sample/city2.wkc" under the editor's title. The weapon help
// lines of the practice human stay off while the editor has the view.
//
// Each key is a tap (press and release within one xdotool run) that may fall
// between two frames of a second or more: the program must still act on it.
TEST_F(ProgramTest, TheEditorPlacesABuildingAndF9SavesTheCityAndSaysSo)
{
    deadline = Deadline(EDITOR_DRIVE_MS);
    if (!display.Name().empty()) {
        displayScope = std::make_unique<DisplayScope>(display);
        ownDisplay = true;
    }
    REQUIRE_DISPLAY_TOOLS(true);
    ASSERT_TRUE(Prepare()) << "velmora not built beside the tests";
    // The editor writes data/<map>/city2.wkc under the data folder the
    // program enters: a copy of its own.
    const std::string shared = data;
    const std::string sharedCity = shared + "/data/sample/city2.wkc";
    const std::string sharedBytes = ReadWholeFile(sharedCity);
    ASSERT_FALSE(sharedBytes.empty()) << "no sample city at " << sharedCity;
    data = dir.file("data");
    std::error_code copyError;
    std::filesystem::copy(shared, data, std::filesystem::copy_options::recursive, copyError);
    ASSERT_FALSE(copyError) << copyError.message();
    const std::string city = data + "/data/sample/city2.wkc";
    ASSERT_EQ(ReadWholeFile(city), sharedBytes);
    dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
    args = {"-editor"};
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", STARTUP_MS)) << ReadWholeFile(out);
    ASSERT_TRUE(FindWindow());
    EXPECT_EQ(windowW, 320);
    EXPECT_EQ(windowH, 180);

    // A tap of a key; the program has to take it whenever its frame comes.
    auto tap = [&](const char* key) {
        Trace(std::string("tap ") + key);
        const int sent = PressKey(window, key, deadline);
        EXPECT_EQ(sent, KEY_FOCUS_KEPT) << key;
        return sent != KEY_NOT_SENT;
    };
    // Window dumps until one passes the check (each dump is the latest frame
    // on the test's own X server).
    auto shotUntil = [&](WindowShot* shot, const char* name, int ms, long frames, const ShotCheck& ready) {
        Deadline step(deadline.Cap(ms));
        long from = FramesDrawn();
        bool ok = false;
        while (!ok && !WaitOver(step, &from, frames) && !Exited()) {
            ok = DumpWindow(window, shot, deadline.Cap(X11_COMMAND_MS)) && ready(*shot);
            if (!ok)
                Pause(POLL_MS);
        }
        Trace(std::string(ok ? "shown: " : "NOT shown: ") + name);
        std::ofstream(dir.file(name), std::ios::binary) << shot->raw;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << shot->raw;
        return ok;
    };
    auto whiteIn = [&](const WindowShot& s, float x0, float y0, float x1, float y1) {
        int n = 0;
        for (int y = DrawnY(y0); y < DrawnY(y1) && y < s.height; y++)
            for (int x = DrawnX(x0); x < DrawnX(x1) && x < s.width; x++) {
                const uint8_t* p = s.At(x, y);
                if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200)
                    n++;
            }
        return n;
    };
    const float messageTop = EDITOR_MESSAGE_Y, messageBottom = EDITOR_MESSAGE_Y + EDITOR_MESSAGE_TEXT_SIZE;

    // Practice (D): the game is generated and the editor takes the view.
    ASSERT_TRUE(tap("d"));
    ASSERT_TRUE(WaitForLog("Practice selected", STEP_MS)) << ReadWholeFile(log);
    ASSERT_TRUE(WaitForLog("Generating game finished", deadline.Cap(STARTUP_MS * 3))) << ReadWholeFile(log);
    // The editor's title, with the sky behind the help lines' place: the
    // weapon hints of the practice human are not drawn over the editor.
    WindowShot first;
    // The first whole frame: the title and the ground (light) drawn.
    ASSERT_TRUE(shotUntil(&first, "editor.xwd", STEP_MS * 3, SCREEN_WAIT_FRAMES, [&](const WindowShot& s) {
        return whiteIn(s, 412, 4, 612, 28) > 10 && LightPixels(s, 0, DrawnY(480), DrawnX(1024), DrawnY(576)) > 100;
    })) << "no editor title";
    EXPECT_LE(LightPixels(first, DrawnX(4), DrawnY(96), DrawnX(400), DrawnY(160)), 2) << "help lines drawn";
    EXPECT_FALSE(Contains(ReadWholeFile(log), "editor: Saved"));

    // The view tilted down (right button held, the mouse moved down), so
    // that the pointer's ray meets the city close by. The button stays down
    // while the mouse moves in small steps, until a frame shows the tilt:
    // frames come a second or more apart, and the frame that takes a motion
    // must see the button held too. The horizon goes up: sky (blue over red)
    // in the band above it before, ground there after.
    auto skyIn = [&](const WindowShot& s) {
        int n = 0;
        for (int y = DrawnY(150); y < DrawnY(250); y++)
            for (int x = DrawnX(0); x < DrawnX(300); x++)
                if (s.At(x, y)[2] > s.At(x, y)[0] + 30)
                    n++;
        return n;
    };
    const int skyBefore = skyIn(first);
    EXPECT_GT(skyBefore, 100) << "no sky ahead at the start";
    ASSERT_TRUE(MovePointer(window, windowW / 2, windowH / 2, deadline.Cap(X11_COMMAND_MS)));
    Trace("right button down");
    RunCommand({"xdotool", "windowfocus", "--sync", window, "mousedown", "3"}, deadline.Cap(X11_COMMAND_MS));
    WindowShot tilted;
    bool isTilted = false;
    for (int step = 0; step < TILT_STEPS && !isTilted && !deadline.Passed() && !Exited(); step++) {
        Trace("mouse down by " + std::to_string(TILT_STEP_PIXELS));
        RunCommand({"xdotool", "mousemove_relative", "--", "0", std::to_string(TILT_STEP_PIXELS)},
                   deadline.Cap(X11_COMMAND_MS));
        isTilted = shotUntil(&tilted, "tilted.xwd", TILT_WAIT_MS, TILT_WAIT_FRAMES,
                             [&](const WindowShot& s) { return skyIn(s) * 4 < skyBefore; });
    }
    RunCommand({"xdotool", "mouseup", "3"}, X11_COMMAND_MS);
    ASSERT_TRUE(isTilted) << "the view did not tilt";
    // T sets the work plane where the ray meets the ground; the click places
    // the first building there.
    ASSERT_TRUE(tap("t"));
    Pause(POLL_MS);
    Trace("click");
    RunCommand({"xdotool", "windowfocus", "--sync", window, "click", "1"}, deadline.Cap(X11_COMMAND_MS));
    const bool placed = WaitForLog("editor: placed house01", STEP_MS * 2);
    ASSERT_TRUE(placed) << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(city), sharedBytes) << "written before F9";

    // F9: the city file of the copy is written, logged and shown.
    // The message is white text with a dark shadow: over the sky or the
    // ground behind it, it changes many pixels of its band, where nothing
    // else moves while the view stays still.
    WindowShot before;
    ASSERT_TRUE(DumpWindow(window, &before, deadline.Cap(X11_COMMAND_MS)));
    auto changedInMessageBand = [&](const WindowShot& s) {
        int n = 0;
        for (int y = DrawnY(messageTop); y < DrawnY(messageBottom) && y < s.height; y++)
            for (int x = DrawnX(312); x < DrawnX(712) && x < s.width; x++) {
                const uint8_t* a = s.At(x, y);
                const uint8_t* b = before.At(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 150)
                    n++;
            }
        return n;
    };
    ASSERT_TRUE(tap("F9"));
    ASSERT_TRUE(WaitForLog("editor: Saved data/sample/city2.wkc", STEP_MS * 2)) << ReadWholeFile(log);
    WindowShot saved;
    EXPECT_TRUE(shotUntil(&saved, "saved.xwd", STEP_MS * 2, SCREEN_WAIT_FRAMES, [&](const WindowShot& s) {
        return s.width == before.width && s.height == before.height && changedInMessageBand(s) >= 20;
    })) << "no message on screen";
    const std::string written = ReadWholeFile(city);
    EXPECT_FALSE(written.empty());
    EXPECT_NE(written, sharedBytes) << "the placed building is not in the city file";
    EXPECT_EQ(ReadWholeFile(sharedCity), sharedBytes) << "the build's own data folder was written";
    EXPECT_EQ(ReadWholeFile(log).find("editor: Saved"), ReadWholeFile(log).rfind("editor: Saved")) << "saved twice";
}
