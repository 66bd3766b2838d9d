// Games over a LAN with the real program, as docs/hosting.md tells a player to
// play them: the stand-in master started with its own program, a dedicated
// server (velmora -dedicated), and windowed copies of the game on one
// private X server, each with its own profile and ports, driven with
// xdotool and judged by their window dumps, their logs and what their game
// ports answer.
//
// - A copy finds a dedicated server with the LAN query, lists it, joins it
//   with a click and then shows the game's view instead of the menus.
// - The same through the master's list, with the LAN query going nowhere.
// - With no master answering, the browser says so in a line (and the log).
// - Two copies host from the menu on two ports, and each answers on its
//   own; a third copy hosting on a port already taken says so on its
//   screen and in its log, and the port's owner still answers there.
//
// Every wait is bounded; the copies are ended by their pids at the end.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/free_ports.h"
#include "support/program_shots.h"
#include "support/sanitizer_build.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"

#include "status_lines.h"

namespace {

// Each test, from its start to its copies' end: inside the 900 s that CTest
// gives a slow test (1800 s in the sanitizer build), with room for the
// copies' end.
constexpr int SCENARIO_MS = ADDRESS_SANITIZER_BUILD ? 1650000 : 820000;
// A wait on a copy goes on while the copy runs and writes its log or its
// output (a busy machine slows every step, the sanitizer build more); these
// are how long both may stand still before the copy is taken for stuck.
constexpr int STARTUP_MS = 240000;   // a copy's start-up to its menu
constexpr int STEP_MS = 90000;       // a screen after a key or a click
constexpr int GAME_MS = 240000;      // a game generated and shown
constexpr int POLL_MS = 200;
// The longest a stopping copy may use no processor time before it is killed.
constexpr int STOP_STILL_MS = 10000;
// The copies write their status line (with the frames they drew) this often.
constexpr int STATUS_MS = 200;
// The frames a copy draws after a screen changed before the test looks at
// it or presses the next key: by then the screen is drawn as it stays, and
// the key before has been read in a frame of its own.
constexpr long SCREEN_FRAMES = 4;

// The ports of these tests (masters, game ports, and ports nothing listens
// on) come from the kernel: a master binds the port it is given or, given 0,
// one the kernel chooses and says which; the game copies get ports that were
// free a moment before they start.


void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// The browser: its column headers are drawn.
bool BrowserShown(const WindowShot& s)
{
    return s.width > 0 && CountShotPixels(s, 4, 22, 70, 44, IsLightPixel) > 3;
}

// The first row of the browser holds a server: the row is a dark box (black,
// or grey under the pointer) across the list, and its name is written in it.
bool FirstRowListed(const WindowShot& s)
{
    auto dark = [](const uint8_t* p) { return !IsMenuBackgroundPixel(p) && p[0] < 150 && p[1] < 150 && p[2] < 150; };
    const int box = CountShotPixels(s, 250, 62, 400, 78, +dark);
    return BrowserShown(s) && box * 10 >= ShotArea(250, 62, 400, 78) * 9 && CountShotPixels(s, 8, 60, 200, 80, IsLightPixel) > 3;
}

// A line of text where the rows would be, and no row.
bool LineWhereTheRowsWouldBe(const WindowShot& s)
{
    return BrowserShown(s) && !FirstRowListed(s) && CountShotPixels(s, 4, 58, 600, 80, IsLightPixel) > 20;
}

// The game's view: the menu's plain background is gone.
bool GameViewShown(const WindowShot& s)
{
    if (s.width <= 0)
        return false;
    const int background = CountShotPixels(s, 0, 0, 1024, 576, IsMenuBackgroundPixel);
    return background * 10 < ShotArea(0, 0, 1024, 576) && !BrowserShown(s);
}

// The port line: yellow text on a black band across the view.
bool PortLineShown(const WindowShot& s)
{
    auto black = [](const uint8_t* p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; };
    auto yellow = [](const uint8_t* p) { return p[0] > 150 && p[1] > 110 && p[2] < 90; };
    const int margins = CountShotPixels(s, 0, 262, 140, 286, +black) + CountShotPixels(s, 884, 262, 1024, 286, +black);
    return s.width > 0 && margins * 20 >= (ShotArea(0, 262, 140, 286) + ShotArea(884, 262, 1024, 286)) * 19 &&
           CountShotPixels(s, 200, 261, 824, 287, +yellow) > 10;
}

// A copy of the program (or the stand-in master) in a child process.
struct Copy {
    std::string name, profile, run, log, out, window;
    pid_t pid = -1;
    int port = 0;  // a master's port
    std::unique_ptr<StatusTail> status;  // a game copy's status lines
    // A windowed copy has an X server of its own: no other copy's window
    // covers it in a dump or takes its keys.
    std::unique_ptr<PrivateDisplay> display;
};

class LanGameTest : public ::testing::Test {
protected:
    // The copies point DISPLAY at their servers in turn; it names the run's
    // own display again once the test is over.
    DisplayScope restoreDisplay;
    Deadline deadline{SCENARIO_MS};
    TempDir dir;
    std::string bin;
    std::vector<std::unique_ptr<Copy>> copies;

    void SetUp() override
    {
        // The tools are looked for with an X server as a copy will have
        // (a private one, else the test run's), which goes again after.
        const char* runDisplay = std::getenv("DISPLAY");
        const std::string before = runDisplay ? runDisplay : "";
        PrivateDisplay display;
        if (!display.Name().empty())
            setenv("DISPLAY", display.Name().c_str(), 1);
        std::string why;
        const bool tools = HaveDisplayTools(&why);
        if (runDisplay)
            setenv("DISPLAY", before.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (!tools) {
            if (RunningUnderCi())
                FAIL() << why << " (CI is set: the whole-program test must run there)";
            GTEST_SKIP() << why;
        }
        // One folder holds the program and the window-mode file that asks
        // for a window, for every copy.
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
        // SIGTERM is a quit request to the program; whatever still runs
        // after that is killed.
        // A copy that uses no processor time for STOP_STILL_MS is not
        // stopping.
        std::vector<pid_t> running;
        for (auto& c : copies) {
            running.push_back(c->pid);
            c->pid = -1;
        }
        StopPrograms(running, STOP_STILL_MS);
        if (HasFailure())
            for (auto& c : copies)
                std::fprintf(stderr, "[ lan game ] %s's output (last part):\n%s\n", c->name.c_str(),
                             Tail(ReadWholeFile(c->out) + ReadWholeFile(c->log)).c_str());
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            for (auto& c : copies) {
                std::ofstream(std::string(keep) + "/" + c->name + "-output.txt") << ReadWholeFile(c->out);
                std::ofstream(std::string(keep) + "/" + c->name + "-debug.log") << ReadWholeFile(c->log);
            }
    }

    static std::string Tail(const std::string& text)
    {
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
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

    // The stand-in master as docs/hosting.md starts it, on the port given or,
    // with 0, on one the kernel chooses; its port is the one it says it
    // listens on.
    Copy* StartMaster(int port)
    {
        Copy* c = NewCopy("master-" + std::to_string(copies.size()));
        c->pid = SpawnProgram(TestBinaryDir() + "/../tools/stand_in_master/stand_in_master", {std::to_string(port)}, c->run,
                              c->out, {});
        EXPECT_GT(c->pid, 0);
        const std::string said = "listening on 127.0.0.1, port ";
        EXPECT_TRUE(WaitForText(c, c->out, said + (port != 0 ? std::to_string(port) + "\n" : ""), STARTUP_MS))
            << ReadWholeFile(c->out);
        const std::string out = ReadWholeFile(c->out);
        const size_t at = out.find(said);
        c->port = at == std::string::npos ? 0 : std::atoi(out.c_str() + at + said.size());
        EXPECT_GT(c->port, 0) << out;
        return c;
    }

    // A copy of the game with its own profile: the game port, the master's
    // port, its names; windowed copies wait for their menu and window.
    Copy* StartGame(const std::string& name, int gamePort, int masterPort, const std::vector<std::string>& args)
    {
        Copy* c = NewCopy(name);
        if (args.empty())
            c->display = std::make_unique<PrivateDisplay>();
        const std::string displayWord = c->display ? c->display->Env() : "DISPLAY=";
        dir.write(name + "-profile/config.txt", "port=" + std::to_string(gamePort) +
                                                    "\r\nscreenwidth=320\r\nscreenheight=180\r\nname=" + name +
                                                    "\r\nservername=" + name + "\r\n");
        c->pid = SpawnProgram(bin + "/velmora", args, c->run, c->out,
                              {displayWord, "VELMORA_PROFILE_DIR=" + c->profile, "VELMORA_DATA_DIR=" + DataDir(),
                               "VELMORA_NO_DIALOGS=1", "SDL_AUDIODRIVER=dummy", "VELMORA_LAN_TARGETS=127.0.0.1",
                               "VELMORA_MASTER_ADDRESS=127.0.0.1:" + std::to_string(masterPort),
                               "VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)});
        c->status = std::make_unique<StatusTail>(c->log);
        EXPECT_GT(c->pid, 0);
        return c;
    }

    // The X helpers below talk to the copy's own server.
    static void Use(Copy* c)
    {
        if (c->display && !c->display->Name().empty())
            setenv("DISPLAY", c->display->Name().c_str(), 1);
    }

    bool WaitForWindow(Copy* c)
    {
        Use(c);
        if (!WaitForText(c, c->log, "Startup complete: menu ready", STARTUP_MS))
            return false;
        c->window = FindProgramWindow(c->pid, "^Velmora$", {c->log, c->out}, STEP_MS, [&] { return deadline.Passed(); });
        return !c->window.empty();
    }

    static std::string DataDir()
    {
        return SampleDataPath();
    }

    bool Running(Copy* c) { return c->pid > 0 && waitpid(c->pid, nullptr, WNOHANG) == 0; }

    // Whether a wait on the copy goes on: it runs, the scenario is not
    // over, and its log or output grew within the last ms. A wait that ends
    // so says why in the test's output.
    bool GoingOn(Copy* c, ProgramProgress* p, int ms)
    {
        const char* why = !Running(c) ? "it ended" : deadline.Passed() ? "the scenario's time is up" : nullptr;
        if (why != nullptr) {
            std::fprintf(stderr, "[ lan game ] stopped waiting on %s: %s\n", c->name.c_str(), why);
            return false;
        }
        return ProgramProgressing(p, {c->log, c->out}, ms, c->name);
    }

    bool WaitForText(Copy* c, const std::string& file, const std::string& text, int ms)
    {
        ProgramProgress progress;
        for (;;) {
            if (Contains(ReadWholeFile(file), text))
                return true;
            if (!GoingOn(c, &progress, ms))
                return false;
            Pause(POLL_MS);
        }
    }

    // Dumps the copy's window until the check passes or the time is up;
    // the last dump is kept under the name (and in $VELMORA_KEEP_SHOTS).
    bool WaitForScreen(Copy* c, const char* name, int ms, const std::function<bool(const WindowShot&)>& check,
                       WindowShot* shot)
    {
        Use(c);
        ProgramProgress progress;
        bool ok = false;
        for (;;) {
            *shot = WindowShot{};
            ok = DumpWindow(c->window, shot, deadline.Cap(X11_COMMAND_MS)) && check(*shot);
            if (ok || !GoingOn(c, &progress, ms))
                break;
            Pause(POLL_MS);
        }
        std::ofstream(dir.file(c->name + "-" + name), std::ios::binary) << shot->raw;
        if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS"))
            std::ofstream(std::string(keep) + "/" + c->name + "-" + name, std::ios::binary) << shot->raw;
        return ok;
    }

    bool Key(Copy* c, const char* key)
    {
        Use(c);
        return PressKey(c->window, key, deadline) == KEY_FOCUS_KEPT;
    }

    // Clicks a point of the window (virtual units), holding the button long
    // enough for a frame of the program to see it down; a click the
    // program missed (done() still false) is made again.
    bool ClickUntil(Copy* c, float x, float y, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 5 && !deadline.Passed(); attempt++) {
            Use(c);
            MovePointer(c->window, ShotPx(x), ShotPx(y), deadline.Cap(X11_COMMAND_MS));
            Pause(1000);
            SetLeftButton(1, nullptr, deadline.Cap(X11_COMMAND_MS));
            Pause(1000);
            SetLeftButton(0, nullptr, deadline.Cap(X11_COMMAND_MS));
            if (done())
                return true;
        }
        return false;
    }

    // The name in a game port's answer to a server query sent from this
    // process, asked while the copy that holds the port runs and makes
    // progress ("" when nothing answered by then).
    std::string QueryName(Copy* owner, int port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return "";
        // One query a second: a host answers one address only so often.
        timeval wait{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons((uint16_t)port);
        // "7DFP", type 0, the protocol version, the time.
        const uint8_t query[10] = {'7', 'D', 'F', 'P', 0, 38, 1, 2, 3, 4};
        std::string name;
        ProgramProgress progress;
        while (name.empty() && GoingOn(owner, &progress, STEP_MS)) {
            sendto(fd, query, sizeof query, 0, (const sockaddr*)&to, sizeof to);
            uint8_t answer[512];
            const ssize_t n = recv(fd, answer, sizeof answer, 0);
            // The name is 32 bytes from byte 13: after the type, the
            // version, the time (bytes 6-9) and 20 bits of game type and
            // player counts.
            if (n >= 45 && std::memcmp(answer, "7DFP", 4) == 0 && answer[4] == 1)
                name = std::string((const char*)answer + 13, strnlen((const char*)answer + 13, 32));
        }
        close(fd);
        return name;
    }

    // Waits until the copy has drawn SCREEN_FRAMES frames (true), while it
    // runs and makes progress.
    bool DrawScreen(Copy* c)
    {
        ProgramProgress progress;
        return AwaitFrames(*c->status, SCREEN_FRAMES, [&] { return !GoingOn(c, &progress, STEP_MS); });
    }

    // Start Game, then Start, each once the screen before it is shown. The
    // main menu is taken once the copy has drawn frames after its start-up
    // (the frame on the screen when it says the menu is ready was drawn
    // before its start-up ended, and the next one differs from it), and the
    // second key goes once the host screen has been drawn for frames: two
    // keys read in one frame would both go to the main menu's screen.
    void HostFromTheMenu(Copy* c)
    {
        ASSERT_TRUE(WaitForWindow(c)) << c->name;
        ASSERT_TRUE(DrawScreen(c)) << c->name;
        WindowShot menu, host;
        ASSERT_TRUE(WaitForScreen(c, "main.xwd", STEP_MS, [](const WindowShot& s) { return s.width > 0; }, &menu));
        ASSERT_TRUE(Key(c, "s")) << c->name;
        ASSERT_TRUE(WaitForScreen(c, "host-menu.xwd", STEP_MS,
                                  [&](const WindowShot& s) { return Differ(s, menu); }, &host))
            << c->name << ": the host screen never followed the main menu";
        ASSERT_TRUE(DrawScreen(c)) << c->name;
        ASSERT_TRUE(Key(c, "s")) << c->name;
    }

    // True when more than 1% of the pixels of two dumps differ.
    static bool Differ(const WindowShot& a, const WindowShot& b)
    {
        if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
            return a.width > 0;
        size_t n = 0;
        for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
            if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0)
                n++;
        return n * 100 > a.rgb.size() / 3;
    }

    // The count of the master's server list, asked as a browser asks it
    // (-1 when it does not answer).
    static int MasterListCount(int port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons((uint16_t)port);
        sendto(fd, "7DFPJ", 5, 0, (const sockaddr*)&to, sizeof to);
        uint8_t answer[2048];
        const ssize_t n = recv(fd, answer, sizeof answer, 0);
        close(fd);
        int32_t count = -1;
        if (n >= 13 && std::memcmp(answer, "7DFPJ", 5) == 0)
            std::memcpy(&count, answer + 5, 4);
        return count;
    }

    // Join Game on the main menu, then the dedicated server listed in the
    // first row, clicked: the game's view follows.
    // listed >= 0: the number of servers the master's list must hold when
    // the row is shown.
    void JoinFromTheBrowser(Copy* client, const char* what, int master, int listed)
    {
        WindowShot shot;
        ASSERT_TRUE(Key(client, "j"));
        ASSERT_TRUE(WaitForScreen(client, (std::string(what) + "-browser.xwd").c_str(), STEP_MS, FirstRowListed, &shot))
            << "the browser never listed the server (" << what << ")";
        if (listed >= 0) {
            EXPECT_EQ(MasterListCount(master), listed) << "servers on the master's list when the browser showed the row";
        }
        ASSERT_TRUE(ClickUntil(client, 444, 70, [&] {
            WindowShot s;
            return DumpWindow(client->window, &s, X11_COMMAND_MS) && !FirstRowListed(s);
        })) << "the row never took the click";
        EXPECT_TRUE(WaitForScreen(client, (std::string(what) + "-joined.xwd").c_str(), GAME_MS, GameViewShown, &shot))
            << "after the join the game's view never replaced the menus (" << what << ")";
    }
};

// The LAN query finds a dedicated server the master does not list: the
// server's first heartbeat goes out before the master runs, and the next
// one is 1024 ticks away, long after the browser has listed it. The join
// goes through the master, which hands the joiner a token and tells the
// server.
TEST_F(LanGameTest, ADedicatedServerFoundByTheLanQueryIsJoinedFromTheBrowser)
{
    // The master starts last, on a port named to the copies before.
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int masterPort = ports[0], serverPort = ports[1];
    Copy* client = StartGame("joiner", serverPort, masterPort, {});
    ASSERT_TRUE(WaitForWindow(client));
    Copy* server = StartGame("dedicated", serverPort, masterPort, {"-dedicated"});
    ASSERT_TRUE(WaitForText(server, server->out, "socketenabled:1", STARTUP_MS)) << ReadWholeFile(server->out);
    ASSERT_TRUE(WaitForText(server, server->log, "Simulation tick 2 beginning", STARTUP_MS));
    StartMaster(masterPort);
    JoinFromTheBrowser(client, "lan", masterPort, 0);
    EXPECT_EQ(QueryName(server, serverPort), "dedicated");
}

// The master's list finds the dedicated server, whose heartbeat reached the
// master; the LAN query goes to a port where nothing is.
TEST_F(LanGameTest, ADedicatedServerOnTheMastersListIsJoinedFromTheBrowser)
{
    const int masterPort = StartMaster(0)->port;
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int serverPort = ports[0], clientPort = ports[1];
    Copy* server = StartGame("dedicated", serverPort, masterPort, {"-dedicated"});
    ASSERT_TRUE(WaitForText(server, server->out, "socketenabled:1", STARTUP_MS)) << ReadWholeFile(server->out);
    // The server is on the master's list before the joiner asks for it: on a
    // loaded machine its first heartbeat can come after the socket opens,
    // and the browser keeps the first list the master gives it.
    ProgramProgress listed;
    while (MasterListCount(masterPort) < 1 && GoingOn(server, &listed, STARTUP_MS))
        Pause(POLL_MS);
    ASSERT_EQ(MasterListCount(masterPort), 1) << "the dedicated server never reached the master's list";
    Copy* client = StartGame("joiner", clientPort, masterPort, {});
    ASSERT_TRUE(WaitForWindow(client));
    JoinFromTheBrowser(client, "list", masterPort, 1);
}

// With no master answering, the browser says so where the list would be,
// and the log says it too.
TEST_F(LanGameTest, WithNoMasterTheBrowserSaysSo)
{
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int silentMaster = ports[0], clientPort = ports[1];
    Copy* client = StartGame("alone", clientPort, silentMaster, {});
    ASSERT_TRUE(WaitForWindow(client));
    ASSERT_TRUE(Key(client, "j"));
    EXPECT_TRUE(WaitForText(client, client->log,
                            "master: no answer from 127.0.0.1:" + std::to_string(silentMaster) + " to 3 login requests",
                            STEP_MS));
    WindowShot shot;
    EXPECT_TRUE(WaitForScreen(client, "no-master.xwd", STEP_MS, LineWhereTheRowsWouldBe, &shot))
        << "the browser showed no line on the missing master";
}

// Two copies host from the menu, each on its own game port, and each
// answers the query there with its own name. A third copy, set to a port
// the first one has, says on its screen and in its log that its port is
// taken; the first copy still answers on that port.
TEST_F(LanGameTest, CopiesHostOnTheirPortsAndATakenPortIsSaid)
{
    const int masterPort = StartMaster(0)->port;
    const std::vector<uint16_t> ports = FreeUdpPorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int portA = ports[0], portB = ports[1];
    Copy* a = StartGame("host-a", portA, masterPort, {});
    Copy* b = StartGame("host-b", portB, masterPort, {});
    for (Copy* c : {a, b})
        HostFromTheMenu(c);
    for (Copy* c : {a, b}) {
        const int port = c == a ? portA : portB;
        EXPECT_TRUE(WaitForText(c, c->log, "Hosting on UDP port " + std::to_string(port), GAME_MS)) << c->name;
        EXPECT_EQ(QueryName(c, port), c->name);
    }

    Copy* late = StartGame("host-late", portA, masterPort, {});
    HostFromTheMenu(late);
    const std::string said = "Port " + std::to_string(portA) + " is taken: other players cannot join this game";
    EXPECT_TRUE(WaitForText(late, late->log, said, GAME_MS));
    WindowShot shot;
    EXPECT_TRUE(WaitForScreen(late, "port-taken.xwd", GAME_MS, PortLineShown, &shot))
        << "the copy whose port is taken never said so on its screen";
    EXPECT_EQ(QueryName(a, portA), "host-a");
    // The first two say nothing of the kind.
    for (Copy* c : {a, b}) {
        EXPECT_FALSE(Contains(ReadWholeFile(c->log), "is taken")) << c->name;
        EXPECT_TRUE(WaitForScreen(c, "hosting.xwd", STEP_MS, [](const WindowShot& s) { return !PortLineShown(s); },
                                  &shot))
            << c->name;
    }
}

}  // namespace
