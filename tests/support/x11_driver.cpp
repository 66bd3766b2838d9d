#include "support/x11_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <chrono>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The time the key is held: long enough for the server to deliver the press
// and the program to take it in its own time.
const char* const KEY_HOLD_SECONDS = "0.1";

// Whether this process pressed the left button and has not let go yet.
int leftButtonHeld = 0;

uint32_t Be32(const std::string& d, size_t at)
{
    return ((uint32_t)(uint8_t)d[at] << 24) | ((uint32_t)(uint8_t)d[at + 1] << 16) |
           ((uint32_t)(uint8_t)d[at + 2] << 8) | (uint32_t)(uint8_t)d[at + 3];
}

int Shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// The value of "NAME=" in xdotool's --shell output, "" when absent.
std::string ShellValue(const std::string& text, const char* name)
{
    std::string key = std::string(name) + "=";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            size_t end = text.find('\n', at);
            return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
        }
        at += key.size();
    }
    return "";
}

std::string LastLine(const std::string& text)
{
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

// ---- Time ----------------------------------------------------------------------------

Deadline::Deadline(int ms) : end(Clock::now() + std::chrono::milliseconds(ms)) {}

int Deadline::RemainingMs() const
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? (int)left : 0;
}

bool Deadline::Passed() const
{
    return RemainingMs() == 0;
}

int Deadline::Cap(int ms) const
{
    return std::min(ms, RemainingMs());
}

// ---- Commands --------------------------------------------------------------------------

std::string RunCommand(const std::vector<std::string>& args, int timeoutMs, int* status)
{
    if (status)
        *status = -1;
    if (args.empty() || timeoutMs <= 0)
        return "";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc != 0) {
        close(fds[0]);
        return out;
    }

    Deadline limit(timeoutMs);
    int open = 1;
    int exited = 0;
    int st = 0;
    while (!limit.Passed()) {
        if (open) {
            pollfd p = {fds[0], POLLIN, 0};
            int r = poll(&p, 1, std::min(limit.RemainingMs(), 100));
            if (r < 0 && errno != EINTR)
                open = 0;
            if (r > 0) {
                char buf[65536];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n > 0)
                    out.append(buf, (size_t)n);
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    open = 0;
            }
            continue;
        }
        if (waitpid(pid, &st, WNOHANG) == pid) {
            exited = 1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exited && waitpid(pid, &st, WNOHANG) == pid)
        exited = 1;
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    if (exited && status)
        *status = st;
    return out;
}

bool HaveDisplayTools(std::string* why)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) {
        *why = "needs an X server (run under xvfb-run)";
        return false;
    }
    if (RunCommand({"sh", "-c", "command -v xdotool && command -v xwd"}, X11_COMMAND_MS).empty()) {
        *why = "needs xdotool and xwd";
        return false;
    }
    return true;
}

std::string MissingDisplayTools(bool ownServer)
{
    if (!ownServer)
        return "no X server of the test's own";
    std::string why;
    return HaveDisplayTools(&why) ? "" : why;
}

bool RunningUnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

// ---- Window dumps ----------------------------------------------------------------------

bool DecodeXwd(const std::string& d, WindowShot* shot)
{
    if (d.size() < 100)
        return false;
    uint32_t headerSize = Be32(d, 0), format = Be32(d, 8), width = Be32(d, 16), height = Be32(d, 20);
    uint32_t byteOrder = Be32(d, 28), bpp = Be32(d, 44), bytesPerLine = Be32(d, 48);
    uint32_t rMask = Be32(d, 56), gMask = Be32(d, 60), bMask = Be32(d, 64), colours = Be32(d, 76);
    if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return false;
    if (headerSize < 100 || headerSize > d.size() || colours > 65536 || bytesPerLine < width * (bpp / 8))
        return false;
    size_t pixels = headerSize + (size_t)colours * 12;
    if (d.size() < pixels + (size_t)bytesPerLine * height)
        return false;
    shot->width = (int)width;
    shot->height = (int)height;
    shot->rgb.assign((size_t)width * height * 3, 0);
    // The tests take hundreds of dumps of a 1280 x 720 window, each of
    // them decoded whole: the masks' shifts are worked out once, and the
    // usual layout (Xvfb's: 32 bits, least significant byte first, 8 bits a
    // colour) is read byte by byte. In the sanitizer build this code is
    // instrumented, and a shift found again for every colour of every pixel
    // cost more processor time than the dump itself.
    const int rShift = Shift(rMask), gShift = Shift(gMask), bShift = Shift(bMask);
    const uint32_t bytes = bpp / 8;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(d.data()) + pixels;
    uint8_t* out = shot->rgb.data();
    if (bpp == 32 && byteOrder == 0 && rMask == 0xff0000u && gMask == 0xff00u && bMask == 0xffu) {
        for (uint32_t y = 0; y < height; y++) {
            const uint8_t* p = in + (size_t)y * bytesPerLine;
            uint8_t* o = out + (size_t)y * width * 3;
            for (uint32_t x = 0; x < width; x++, p += 4, o += 3) {
                o[0] = p[2];
                o[1] = p[1];
                o[2] = p[0];
            }
        }
        return true;
    }
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = in + (size_t)y * bytesPerLine + (size_t)x * bytes;
            uint32_t v = 0;
            for (uint32_t b = 0; b < bytes; b++)
                v |= byteOrder == 0 ? (uint32_t)p[b] << (8 * b) : (uint32_t)p[b] << (8 * (bytes - 1 - b));
            uint8_t* o = out + ((size_t)y * width + x) * 3;
            o[0] = (uint8_t)((v & rMask) >> rShift);
            o[1] = (uint8_t)((v & gMask) >> gShift);
            o[2] = (uint8_t)((v & bMask) >> bShift);
        }
    }
    return true;
}

bool DumpWindow(const std::string& window, WindowShot* shot, int timeoutMs)
{
    int status = -1;
    shot->raw = RunCommand({"xwd", "-silent", "-id", window}, timeoutMs, &status);
    if (status != 0)
        return false;
    return DecodeXwd(shot->raw, shot);
}

// ---- Windows ---------------------------------------------------------------------------

std::string FindProcessWindow(pid_t pid, const char* namePattern, const Deadline& deadline)
{
    while (!deadline.Passed()) {
        // This process's window only: other tests may show their own.
        std::string ids = RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                                      namePattern},
                                     deadline.Cap(X11_COMMAND_MS));
        if (!ids.empty() && ids[0] >= '0' && ids[0] <= '9')
            return ids.substr(0, ids.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

bool GetWindowSize(const std::string& window, int* width, int* height, int timeoutMs)
{
    std::string geometry = RunCommand({"xdotool", "getwindowgeometry", "--shell", window}, timeoutMs);
    std::string w = ShellValue(geometry, "WIDTH"), h = ShellValue(geometry, "HEIGHT");
    if (w.empty() || h.empty())
        return false;
    *width = std::atoi(w.c_str());
    *height = std::atoi(h.c_str());
    return *width > 0 && *height > 0;
}

void RaiseWindow(const std::string& window, int timeoutMs)
{
    RunCommand({"xdotool", "windowraise", window}, timeoutMs);
}

std::string FocusedWindow(int timeoutMs)
{
    return LastLine(RunCommand({"xdotool", "getwindowfocus", "-f"}, timeoutMs));
}

bool SameWindow(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    char* endA = nullptr;
    char* endB = nullptr;
    unsigned long idA = std::strtoul(a.c_str(), &endA, 0);
    unsigned long idB = std::strtoul(b.c_str(), &endB, 0);
    return endA != a.c_str() && endB != b.c_str() && idA == idB && idA != 0;
}

// ---- Input -----------------------------------------------------------------------------

bool FocusWindow(const std::string& window, const Deadline& deadline)
{
    // Until the server reports it: a window that another client keeps taking
    // the focus from is retried until the deadline.
    for (;;) {
        RunCommand({"xdotool", "windowfocus", window}, deadline.Cap(X11_COMMAND_MS));
        if (SameWindow(FocusedWindow(deadline.Cap(X11_COMMAND_MS)), window))
            return true;
        if (deadline.Passed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int JudgeKeyPress(const std::string& window, int status, const std::string& out, const std::string& focusAfter)
{
    // Killed: the press may or may not have gone out, and where to is not
    // known either.
    if (status == -1)
        return KEY_FOCUS_LOST;
    // What the run wrote: the window that had the focus before the press
    // (the geometry's WINDOW= line), and the focus after the release (a line
    // of its own). xdotool stops at the first step that fails.
    const std::string before = ShellValue(out, "WINDOW");
    std::string after;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        if (end > at && out[at] >= '0' && out[at] <= '9')
            after = out.substr(at, end - at);
        at = end + 1;
    }
    if (before.empty())
        return status == 0 ? KEY_FOCUS_LOST : KEY_NOT_SENT;  // the first read failed: nothing was pressed
    if (!SameWindow(before, window))
        return KEY_FOCUS_LOST;  // the press went to the window that had the focus
    // The read after the release failed: the press went out all the same,
    // and the focus read on its own says whether it stayed.
    if (after.empty())
        after = focusAfter;
    return SameWindow(after, window) ? KEY_FOCUS_KEPT : KEY_FOCUS_LOST;
}

int PressKey(const std::string& window, const char* key, const Deadline& deadline, std::string* why)
{
    // First the focus on its own.
    if (!FocusWindow(window, deadline)) {
        if (why)
            *why = "the window did not get the focus";
        return KEY_NOT_SENT;
    }

    // Then, in one run: the focus again (in case it was taken since), read
    // back, the press, the hold, the release, and the focus read back once
    // more. One connection keeps the order, so a focus ours before the press
    // and still ours at the end was ours for the whole press: only this test
    // gives the window the focus. (No waiting for the focus inside the run:
    // xdotool's own wait would outlast the run's limit, and the read before
    // the press says all the same whether the press went to this window.
    // xdotool writes a window it reads only at the end of the run, so the
    // first read is written by the geometry of the window it found, which
    // the press then goes to.)
    const auto began = std::chrono::steady_clock::now();
    const int limit = deadline.Cap(KEY_COMMAND_MS);
    int status = -1;
    std::string out = RunCommand({"xdotool", "windowfocus", window, "getwindowfocus", "-f", "getwindowgeometry",
                                  "--shell", "keydown", key, "sleep", KEY_HOLD_SECONDS, "keyup", key,
                                  "getwindowfocus", "-f"},
                                 limit, &status);
    const auto took = std::chrono::steady_clock::now() - began;
    if (status == -1) {
        // Killed, perhaps between the press and the release: let go of the
        // key so it does not stay down for the whole server.
        RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
    }
    std::string focusAfter;
    if (status != 0 && status != -1)
        focusAfter = FocusedWindow(X11_COMMAND_MS);
    const int outcome = JudgeKeyPress(window, status, out, focusAfter);
    if (why && outcome != KEY_FOCUS_KEPT) {
        std::string text = out;
        std::replace(text.begin(), text.end(), '\n', ' ');
        const std::string ended = status == -1             ? "killed"
                                  : WIFEXITED(status)      ? "exit " + std::to_string(WEXITSTATUS(status))
                                  : WIFSIGNALED(status)    ? "signal " + std::to_string(WTERMSIG(status))
                                                           : "status " + std::to_string(status);
        *why = "xdotool " + ended + " after " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms (limit " +
               std::to_string(limit) + " ms), wrote \"" + text + "\"" +
               (focusAfter.empty() ? "" : ", the focus then " + focusAfter);
    }
    return outcome;
}

std::string WindowUnderPointer(int timeoutMs)
{
    return ShellValue(RunCommand({"xdotool", "getmouselocation", "--shell"}, timeoutMs), "WINDOW");
}

bool MovePointer(const std::string& window, int x, int y, int timeoutMs)
{
    int status = -1;
    RunCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)}, timeoutMs,
               &status);
    return status == 0;
}

bool SetLeftButton(int down, std::string* under, int timeoutMs)
{
    int status = -1;
    std::string out = RunCommand({"xdotool", "getmouselocation", "--shell", down ? "mousedown" : "mouseup", "1"},
                                 timeoutMs, &status);
    if (under)
        *under = ShellValue(out, "WINDOW");
    if (down)
        leftButtonHeld = 1;  // even when killed: it may have gone down
    if (!down && status == 0)
        leftButtonHeld = 0;
    return status == 0;
}

void ReleaseLeftButton()
{
    if (leftButtonHeld)
        SetLeftButton(0, nullptr, X11_COMMAND_MS);
    leftButtonHeld = 0;
}

// ===========================================================================
// PRIVATE X SERVER
// ===========================================================================

namespace {

// Starts Xvfb with -displayfd and waits for the display number it writes
// once it accepts clients, for as long as it runs: a busy machine can take
// many seconds over its start (it runs xkbcomp and writes files), so only
// its end or the limit stops the wait. Returns the server's pid (-1 when
// it did not come up, *why says how it ended) and sets *name to ":N".
pid_t StartXvfb(std::string* name, std::string* why)
{
    char errors[] = "/tmp/velmora-xvfb-XXXXXX";
    const int errorFd = mkostemp(errors, O_CLOEXEC);
    if (errorFd >= 0)
        unlink(errors);  // still written through the descriptor, read below
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = "no pipe for -displayfd";
        if (errorFd >= 0)
            close(errorFd);
        return -1;
    }
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server == 0) {
        // The server ends with the test, even one killed by its time limit.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        if (errorFd >= 0)
            dup2(errorFd, 2);
        // The write end stays open across the exec, the read end does not.
        fcntl(fds[1], F_SETFD, 0);
        // Without auto-repeat a key held down stays one press, however long
        // a frame takes.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-r",
               (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (server < 0) {
        close(fds[0]);
        if (errorFd >= 0)
            close(errorFd);
        *why = "fork failed";
        return -1;
    }
    std::string number;
    bool written = false, ended = false, closed = false;
    int status = 0;
    Deadline limit(X_SERVER_START_LIMIT_MS);
    while (!written && !limit.Passed()) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char c;
            const ssize_t n = read(fds[0], &c, 1);
            if (n == 1 && c == '\n')
                written = true;
            else if (n == 1)
                number += c;
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closed = true;  // the write end is closed: the server is gone or going
                break;
            }
        }
        if (!written && waitpid(server, &status, WNOHANG) == server) {
            ended = true;
            break;
        }
    }
    close(fds[0]);
    if (written && !number.empty()) {
        if (errorFd >= 0)
            close(errorFd);
        *name = ":" + number;
        return server;
    }
    if (!ended) {
        // A server whose pipe closed is ending: its status says how.
        if (closed)
            for (int i = 0; i < 50 && !ended; i++) {
                ended = waitpid(server, &status, WNOHANG) == server;
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        if (!ended) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }
    std::string text;
    if (errorFd >= 0) {
        char buf[2048];
        const ssize_t n = pread(errorFd, buf, sizeof buf, 0);
        if (n > 0)
            text.assign(buf, (size_t)n);
        close(errorFd);
        std::replace(text.begin(), text.end(), '\n', ' ');
    }
    *why = !ended && closed ? "Xvfb closed its display pipe without a number"
           : !ended         ? "Xvfb wrote no display number in " + std::to_string(X_SERVER_START_LIMIT_MS / 1000) + " s"
           : WIFEXITED(status) ? "Xvfb ended with exit " + std::to_string(WEXITSTATUS(status))
           : WIFSIGNALED(status) ? "Xvfb ended by signal " + std::to_string(WTERMSIG(status))
                                 : "Xvfb ended";
    if (!text.empty())
        *why += ", saying: " + text;
    return -1;
}

}  // namespace

PrivateDisplay::PrivateDisplay()
{
    // One more start when the first server ends before it takes clients
    // (a display number taken between its check and its lock, say), its
    // cause written to the test's output; a second failure stands.
    std::string why;
    server = StartXvfb(&name, &why);
    if (server > 0)
        return;
    std::fprintf(stderr, "[ x server ] a private X server did not start (%s); starting another\n", why.c_str());
    server = StartXvfb(&name, &failure);
    if (server <= 0) {
        failure = "first: " + why + "; then: " + failure;
        std::fprintf(stderr, "[ x server ] no private X server: %s\n", failure.c_str());
    }
}

PrivateDisplay::~PrivateDisplay()
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

// "DISPLAY=..." for the child: the private server, or the current display.
std::string PrivateDisplay::Env() const
{
    if (!name.empty())
        return "DISPLAY=" + name;
    const char* d = std::getenv("DISPLAY");
    return std::string("DISPLAY=") + (d ? d : "");
}

bool PrivateDisplay::Usable() const
{
    const char* d = std::getenv("DISPLAY");
    return !name.empty() || (d && d[0]);
}

DisplayScope::DisplayScope(const PrivateDisplay& display)
{
    const char* old = std::getenv("DISPLAY");
    hadOld = old != nullptr;
    if (hadOld)
        previous = old;
    if (!display.Name().empty())
        setenv("DISPLAY", display.Name().c_str(), 1);
}

DisplayScope::DisplayScope()
{
    const char* old = std::getenv("DISPLAY");
    hadOld = old != nullptr;
    if (hadOld)
        previous = old;
}

DisplayScope::~DisplayScope()
{
    if (hadOld)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
