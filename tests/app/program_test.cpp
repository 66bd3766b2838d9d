// The whole program as a player uses it: velmora starts under the X server
// of the test run (xvfb-run) with the sample data and a temporary profile,
// shows its main menu, is driven with xdotool (options, a setting changed,
// back, character creation, back, exit), and is then checked through its
// screenshots, its config.txt, its log and its exit status.
//
// The executable is copied into the temporary folder beside a window-mode
// file that asks for a window, so the test never writes into the build tree
// and the window's pixels map one to one.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/settings.h"
#include "draw/gui_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

// ---- Helpers ---------------------------------------------------------------------------

std::string SelfDir()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// Output of a shell-free command line (argv), with a time limit.
std::string RunCapture(const std::vector<std::string>& args, int* status = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, (size_t)n);
        int st = 0;
        waitpid(pid, &st, 0);
        if (status)
            *status = st;
    }
    close(fds[0]);
    return out;
}

void Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    RunCapture(all);
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// An XWD window dump (X11 "xwd -id") decoded to RGB rows from the top.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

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

bool DecodeXwd(const std::string& d, Shot* shot)
{
    if (d.size() < 100)
        return false;
    uint32_t headerSize = Be32(d, 0), format = Be32(d, 8), width = Be32(d, 16), height = Be32(d, 20);
    uint32_t byteOrder = Be32(d, 28), bpp = Be32(d, 44), bytesPerLine = Be32(d, 48);
    uint32_t rMask = Be32(d, 56), gMask = Be32(d, 60), bMask = Be32(d, 64), colours = Be32(d, 76);
    if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return false;
    size_t pixels = headerSize + (size_t)colours * 12;
    if (d.size() < pixels + (size_t)bytesPerLine * height)
        return false;
    shot->width = (int)width;
    shot->height = (int)height;
    shot->rgb.assign((size_t)width * height * 3, 0);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            size_t at = pixels + (size_t)y * bytesPerLine + (size_t)x * (bpp / 8);
            uint32_t v = 0;
            for (uint32_t b = 0; b < bpp / 8; b++) {
                uint32_t byte = (uint8_t)d[at + b];
                v |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (bpp / 8 - 1 - b));
            }
            uint8_t* o = &shot->rgb[((size_t)y * width + x) * 3];
            o[0] = (uint8_t)((v & rMask) >> Shift(rMask));
            o[1] = (uint8_t)((v & gMask) >> Shift(gMask));
            o[2] = (uint8_t)((v & bMask) >> Shift(bMask));
        }
    }
    return true;
}

// Light (text) pixels inside a rectangle of the window.
int LightPixels(const Shot& s, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < s.height; y++)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < s.width; x++) {
            const uint8_t* p = s.At(x, y);
            if (p[0] > 160 && p[1] > 160 && p[2] > 160)
                n++;
        }
    return n;
}

// Where the widgets of a screen are, in virtual units, from running the
// screen's code in this process.
class Layout : public GuiTest {
public:
    void TestBody() override {}
    bool Find(int screen, const char* label, float* x, float* y, float* w, float* h)
    {
        SetUp();
        ResetMenuState();
        ClearSettings();
        menuScreen = screen;
        Frame(0, 0, 0);
        DispatchFrontEnd();
        int i = Placed(label);
        bool found = i >= 0;
        if (found) {
            *x = guiWidgets[i].screenX;
            *y = guiWidgets[i].screenY;
            *w = guiWidgets[i].screenW;
            *h = guiWidgets[i].screenH;
        }
        ResetMenuState();
        TearDown();
        return found;
    }
};

class ProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string bin, profile, run, data, log, out;
    std::string window;
    pid_t pid = -1;
    int windowW = 0, windowH = 0, renderW = 0, renderH = 0, dx = 0, dy = 0;

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Prepare()
    {
        std::string self = SelfDir();
        std::string exe = self + "/../src/client/velmora";
        const char* env = std::getenv("VELMORA_DATA_DIR");
        data = env && *env ? env : self + "/../data";
        bin = dir.file("bin");
        profile = dir.file("profile");
        run = dir.file("run");
        mkdir(bin.c_str(), 0700);
        mkdir(profile.c_str(), 0700);
        mkdir(run.c_str(), 0700);
        std::ifstream src(exe, std::ios::binary);
        if (!src)
            return false;
        {
            std::ofstream dst(bin + "/velmora", std::ios::binary);
            dst << src.rdbuf();
        }
        chmod((bin + "/velmora").c_str(), 0755);
        dir.write("bin/tarvek-window.ini", "[Window]\r\nMode=0\r\nFullscreenMode=1\r\n");
        log = run + "/velmora-tarvek-debug.log";
        out = run + "/output.txt";
        return true;
    }

    bool Start()
    {
        std::vector<std::string> envs = {"VELMORA_PROFILE_DIR=" + profile, "VELMORA_DATA_DIR=" + data,
                                         "VELMORA_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy"};
        // In the sanitizer build the GL driver and the desktop bus leave
        // blocks behind that were allocated by libraries unloaded before exit,
        // which the leak checker cannot attribute or suppress; the program's
        // own code is leak-checked by the unit tests in this process.
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        for (char** e = environ; *e; e++) {
            std::string s(*e);
            if (s.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = s + ":detect_leaks=0";
            else if (s.rfind("VELMORA_", 0) != 0 && s.rfind("SDL_AUDIODRIVER=", 0) != 0)
                envs.push_back(s);
        }
        envs.push_back(asan);
        std::vector<char*> envp;
        for (std::string& s : envs)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string exe = bin + "/velmora";
        char* argv[] = {exe.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, run.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }

    bool WaitForLog(const std::string& text, int ms)
    {
        for (int t = 0; t < ms; t += 100) {
            if (Contains(ReadWholeFile(log), text))
                return true;
            Pause(100);
        }
        return false;
    }

    bool FindWindow()
    {
        for (int t = 0; t < 100 && window.empty(); t++) {
            // This process's window only: other tests may run their own.
            std::string ids =
                RunCapture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Velmora$"});
            if (!ids.empty())
                window = ids.substr(0, ids.find('\n'));
            else
                Pause(100);
        }
        if (window.empty())
            return false;
        std::string geometry = RunCapture({"xdotool", "getwindowgeometry", "--shell", window});
        size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
        if (w == std::string::npos || h == std::string::npos)
            return false;
        windowW = std::atoi(geometry.c_str() + w + 6);
        windowH = std::atoi(geometry.c_str() + h + 7);
        ComputeRenderSize(windowW, windowH, &renderW, &renderH);
        ComputePresentOffset(windowW, windowH, renderW, renderH, &dx, &dy);
        return windowW > 0 && windowH > 0;
    }

    bool Screenshot(Shot* shot, const char* name)
    {
        Pause(400);  // a few frames
        std::string dump = RunCapture({"xwd", "-silent", "-id", window});
        std::ofstream(dir.file(name), std::ios::binary) << dump;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << dump;
        return DecodeXwd(dump, shot);
    }

    // Light pixels around a label centred in a virtual rectangle.
    int LabelPixels(const Shot& s, float x, float y, float w, float h)
    {
        float sx = (float)renderW / 1024.0f, sy = (float)renderH / 576.0f;
        return LightPixels(s, dx + (int)((x + w / 2 - 40) * sx), dy + (int)((y + 2) * sy),
                           dx + (int)((x + w / 2 + 40) * sx), dy + (int)((y + h - 2) * sy));
    }

    void Key(const char* key)
    {
        Xdo({"windowfocus", "--sync", window});
        Xdo({"key", "--clearmodifiers", key});
        Pause(300);
    }

    // A click at a virtual point: the GUI maps the whole window onto the
    // 1024 x 576 screen.
    void ClickVirtual(float vx, float vy)
    {
        int px = (int)(vx * windowW / 1024.0f), py = (int)(vy * windowH / 576.0f);
        Xdo({"mousemove", "--window", window, std::to_string(px), std::to_string(py)});
        Pause(200);
        Xdo({"mousedown", "1"});
        Pause(200);
        Xdo({"mouseup", "1"});
        Pause(300);
    }
};

}  // namespace

TEST_F(ProgramTest, StartsShowsMenusSavesASettingAndExits)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    if (RunCapture({"sh", "-c", "command -v xdotool && command -v xwd"}).empty())
        GTEST_SKIP() << "needs xdotool and xwd";

    // Where the widgets are, from the screens' own code.
    Layout layout;
    float px = 0, py = 0, pw = 0, ph = 0, ox = 0, oy = 0, ow = 0, oh = 0, ex = 0, ey = 0, ew = 0, eh = 0;
    float ix = 0, iy = 0, iw = 0, ih = 0, fx = 0, fy = 0, fw = 0, fh = 0, bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Practice", &px, &py, &pw, &ph));
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Options", &ox, &oy, &ow, &oh));
    ASSERT_TRUE(layout.Find(MENU_MAIN, "Exit", &ex, &ey, &ew, &eh));
    ASSERT_TRUE(layout.Find(MENU_OPTIONS, "Invert Mouse", &ix, &iy, &iw, &ih));
    ASSERT_TRUE(layout.Find(MENU_OPTIONS, "Back", &bx, &by, &bw, &bh));
    ASSERT_TRUE(layout.Find(MENU_CHARACTER, "Female", &fx, &fy, &fw, &fh));

    ASSERT_TRUE(Prepare()) << "velmora not built beside the tests";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Startup complete: menu ready", 30000)) << ReadWholeFile(out);
    ASSERT_TRUE(FindWindow());

    // Main menu: button labels are drawn, the background between is plain.
    Shot mainShot;
    ASSERT_TRUE(Screenshot(&mainShot, "main.xwd"));
    EXPECT_GT(LabelPixels(mainShot, px, py, pw, ph), 20);
    EXPECT_GT(LabelPixels(mainShot, ox, oy, ow, oh), 20);
    EXPECT_EQ(LabelPixels(mainShot, 700, 40, 200, 60), 0);
    const uint8_t* bg = mainShot.At(dx + 50, dy + 100);
    EXPECT_NEAR(bg[0], 9, 2);
    EXPECT_NEAR(bg[1], 16, 2);
    EXPECT_NEAR(bg[2], 21, 2);

    // Options (O), Invert Mouse clicked, a screenshot, then Back (Escape).
    Key("o");
    Shot optionsShot;
    ASSERT_TRUE(Screenshot(&optionsShot, "options.xwd"));
    EXPECT_GT(LabelPixels(optionsShot, ix, iy, iw, ih), 20);
    EXPECT_GT(LabelPixels(optionsShot, bx, by, bw, bh), 10);
    EXPECT_GT(LabelPixels(mainShot, ex, ey, ew, eh), 10);
    EXPECT_EQ(LabelPixels(optionsShot, ex, ey, ew, eh), 0) << "the main menu is gone";
    ClickVirtual(ix + iw / 2, iy + ih / 2);
    Key("Escape");

    // Character creation (C), then back to the main menu.
    Key("c");
    Shot characterShot;
    ASSERT_TRUE(Screenshot(&characterShot, "character.xwd"));
    EXPECT_GT(LabelPixels(characterShot, fx, fy, fw, fh), 20);
    Key("Escape");
    Shot backShot;
    ASSERT_TRUE(Screenshot(&backShot, "back.xwd"));
    EXPECT_GT(LabelPixels(backShot, px, py, pw, ph), 20);

    // Exit (Escape on the main menu).
    Key("Escape");
    int status = -1;
    for (int t = 0; t < 200; t++) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        Pause(100);
    }
    ASSERT_EQ(pid, -1) << "the program did not exit";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(out);

    std::string config = ReadWholeFile(profile + "/config.txt");
    EXPECT_TRUE(Contains(config, "invertmouse=1\r\n")) << config;
    std::string logText = ReadWholeFile(log);
    for (const char* stage : {"Startup: load world assets, entity types and audio (0x139E90)",
                              "Startup: prepare client world (0x13CDF0)", "Startup: connect to master server",
                              "Startup complete: menu ready", "returned with exit code 0"})
        EXPECT_TRUE(Contains(logText, stage)) << stage;
}
