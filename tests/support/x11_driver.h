#pragma once

// Drives the window of another process on the test run's X server
// (xvfb-run): keys and the pointer through xdotool (XTEST), window dumps
// through xwd. Every helper run is bounded in time and killed when it does
// not finish, so a hung X server or helper cannot hold a test past its limit.
//
// Other tests may share the X server: their windows can cover this window or
// take the input focus when they are shown (without a window manager SDL
// gives a newly shown window the focus). The key and button helpers
// therefore report where their events went, so a caller can tell an event
// the program lost from one that never reached it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A point in time after which a scenario gives up.
struct Deadline {
    std::chrono::steady_clock::time_point end;

    explicit Deadline(int ms);
    int RemainingMs() const;  // 0 once passed
    bool Passed() const;
    int Cap(int ms) const;    // ms, or what is left if that is less
};

// The longest a single xdotool or xwd run may take.
constexpr int X11_COMMAND_MS = 10000;

// The standard output of a command (argv[0] looked up in PATH, no shell;
// standard input is /dev/null). A command still running after timeoutMs is
// killed. *status gets the wait status, or -1 when the command could not be
// started or had to be killed.
std::string RunCommand(const std::vector<std::string>& args, int timeoutMs, int* status = nullptr);

// True when DISPLAY is set and xdotool and xwd are installed.
bool HaveDisplayTools(std::string* why);

// True under continuous integration (CI set, and not empty, "0" or
// "false"): a test that would skip for want of a tool fails there instead.
bool RunningUnderCi();

// What a whole-program test lacks to drive the program here, "" when
// nothing: an X server of its own (when ownServer is false, the test could
// not start one), DISPLAY, xdotool and xwd.
std::string MissingDisplayTools(bool ownServer);

// Opens a whole-program test: without its display tools it skips, except
// under CI, where it must run and so fails.
#define REQUIRE_DISPLAY_TOOLS(ownServer)                                                      \
    do {                                                                                      \
        const std::string missingTools_ = MissingDisplayTools(ownServer);                     \
        if (!missingTools_.empty()) {                                                         \
            if (RunningUnderCi())                                                             \
                FAIL() << missingTools_ << " (CI is set: the whole-program test must run there)"; \
            GTEST_SKIP() << missingTools_;                                                    \
        }                                                                                     \
    } while (0)

// An XWD window dump decoded to RGB rows from the top.
struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::string raw;  // the dump as xwd wrote it

    const uint8_t* At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Decodes a ZPixmap dump of 24 or 32 bits per pixel (what Xvfb writes).
bool DecodeXwd(const std::string& data, WindowShot* shot);

// Dumps a window ("xwd -id"). False when xwd fails or the dump cannot be
// decoded.
bool DumpWindow(const std::string& window, WindowShot* shot, int timeoutMs);

// The first visible window of a process whose name matches the pattern
// (xdotool's regular expression), "" when none shows up in time.
std::string FindProcessWindow(pid_t pid, const char* namePattern, const Deadline& deadline);

bool GetWindowSize(const std::string& window, int* width, int* height, int timeoutMs);

// Puts the window on top of its siblings, so that the pointer's events and
// the window dump are its own rather than those of a window that covers it.
void RaiseWindow(const std::string& window, int timeoutMs);

// The window that has the keyboard focus ("" when xdotool fails).
std::string FocusedWindow(int timeoutMs);

// Gives the window the keyboard focus and waits until the server reports
// it there. False when that did not happen before the deadline.
bool FocusWindow(const std::string& window, const Deadline& deadline);

// Outcome of a key press.
constexpr int KEY_NOT_SENT = 0;     // the window could not be given the focus
constexpr int KEY_FOCUS_KEPT = 1;   // the window had the focus from before the
                                    // press until after the release
constexpr int KEY_FOCUS_LOST = 2;   // sent, but another window took the focus
                                    // meanwhile: the key may have gone there

// The longest the one xdotool run of a key press may take: it is killed only
// when the X server is hung, since a press killed half way cannot be told
// from one delivered (the server is fast, but its start-up and its turn on a
// loaded machine can take seconds).
constexpr int KEY_COMMAND_MS = 60000;

// Gives the window the focus, then presses and releases one key (an X key
// name such as "o" or "Escape") with a pause between, all in one xdotool run
// so that nothing runs between the focus check and the press. When the
// outcome is not KEY_FOCUS_KEPT, *why (if given) says what the run did: its
// exit status, how long it took and what it wrote.
int PressKey(const std::string& window, const char* key, const Deadline& deadline, std::string* why = nullptr);

// The outcome of a press from its xdotool run (the focus read and the
// geometry of that window written, the press, the release, the focus read
// and written again): status as RunCommand gives it (-1 killed), out what
// it wrote; focusAfter is the focus read once more on its own, used only
// when the run's last read failed.
int JudgeKeyPress(const std::string& window, int status, const std::string& out, const std::string& focusAfter);

// The top-level window under the pointer ("" when unknown).
std::string WindowUnderPointer(int timeoutMs);

// Moves the pointer to a point of the window (pixels from its top left).
bool MovePointer(const std::string& window, int x, int y, int timeoutMs);

// Presses or releases the left button. *under gets the window the pointer
// was over just before ("" when unknown): X sends the button's events there.
bool SetLeftButton(int down, std::string* under, int timeoutMs);

// Lets go of the left button if a test left it pressed (X would otherwise
// keep it down for every other client of the server).
void ReleaseLeftButton();

// True when two xdotool window ids name the same window.
bool SameWindow(const std::string& a, const std::string& b);

// The longest a private X server's start may take: it is waited for while
// it runs, so only a hung server meets this (a busy machine has taken more
// than 20 s), well inside CTest's limit of a whole-program test.
constexpr int X_SERVER_START_LIMIT_MS = 300000;

// A private X server (Xvfb) started for one test, so that the program's
// window never meets the windows of other tests that share the test run's
// display. Falls back to the current display when Xvfb cannot be started.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N" of the private server; empty when it could not be started.
    const std::string& Name() const { return name; }
    // "DISPLAY=..." for a child: the private server, or the current display.
    std::string Env() const;
    bool Usable() const;
    // Why no private server could be had ("" when one runs).
    const std::string& Failure() const { return failure; }

private:
    pid_t server = -1;
    std::string name;
    std::string failure;
};

// Points DISPLAY at a private server (for xdotool, xwd and the program) and
// back at the run's own display when it ends: a later test of the same
// process that opens a window must not meet a server that is gone.
class DisplayScope {
public:
    explicit DisplayScope(const PrivateDisplay& display);
    // Only puts DISPLAY back at its end, for a test that points it at
    // several servers in turn.
    DisplayScope();
    ~DisplayScope();
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    bool hadOld = false;
    std::string previous;
};
