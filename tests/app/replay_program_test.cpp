// Replays through the whole program, as a player gets and watches one: a
// game hosted by "velmora -dedicated" is recorded while a player (this
// process, speaking the wire format) plays it; the player, logged in as an
// admin, asks with "/savereplay" for the game to be saved, and the file
// appears in the server's per-user folder when the game ends. Then
// "velmora -replay FILE" plays it in a 320 x 180 window on a private X
// server: the picture follows the player's human as he walks, and the end
// of the recorded round shows "Replay End". A replay file that cannot be
// played is named on the main menu with the reason.
//
// The game is a Versus game on the sample city (config_versus.txt names it
// first in its map list): the player joins a side, his human appears when
// the waiting time is over, walks, and "/kill" ends the round with nobody
// left standing. Every wait is bounded; the programs are killed when a test
// ends early.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/replays.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "support/child_process.h"
#include "support/server_program.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/x11_driver.h"
#include "world/world_memory.h"

#include "status_lines.h"

namespace {

// A wait goes on while the program makes progress; these are how long it
// may stand still: the server's start and first level, the recorded game
// to its save (the player's states stop coming), the viewer's start and
// level, a step of the viewer (a line, a window, a picture), the playback
// to "Replay End" (its picture stops changing).
constexpr int FIRST_STEP_MS = 240000;
constexpr int GAME_MS = 180000;
constexpr int VIEWER_START_MS = 240000;
constexpr int VIEWER_STEP_MS = 120000;
constexpr int PLAYBACK_MS = 120000;
// A stop asked for by a signal ends within this: a bound on the program,
// which must not hang on its way out (the load's own stop is checked below).
constexpr int STOP_MS = 60000;
constexpr int STATUS_MS = 200;  // the viewer's status line's period (with its frames)
// A key is held for this many of the viewer's frames, so that a frame sees it.
constexpr long KEY_HOLD_FRAMES = 2;
constexpr int POLL_MS = 100;
// Light pixels of the main menu's title ("Velmora" over the version) in a
// 320 x 180 window: 15 were counted.
constexpr int TITLE_PIXELS = 8;
// Versus: the side is chosen in the team menu (2); choice 1 is the first side.
constexpr int TEAM_MENU = 2;
constexpr int FIRST_SIDE = 1;
// The waiting time of a Versus game once a side has a player (1800 steps),
// and some seconds of walking after it, counted in the server's steps (its
// state messages say them): a busy server makes fewer steps a second.
constexpr int32_t WAIT_AND_WALK_STEPS = 1800 + 360;
// Each command goes with this many input messages before the next one.
constexpr int COMMAND_SENDS = 10;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Plays the recorded game: joins, chooses a side, logs in as an admin, asks
// for the replay to be saved, walks forward until the waiting time is over
// and some steps are made, then "/kill". Returns when the replay file is
// there (true) or the time is up.
bool PlayARecordedGame(ServerProgram* server, const std::string& replayFile)
{
    TestPlayer player;
    if (!OpenTestPlayer(&player, 1, "Walker"))
        return false;
    JoinServer(*server, player);
    static ClientInputMessage input;
    std::memset(&input, 0, sizeof input);
    input.followedHuman = 255;
    const std::vector<InputCommandRecord> script = {MenuCommand(TEAM_MENU, FIRST_SIDE),
                                                    ChatCommand("/admin opensesame"), ChatCommand("/savereplay")};
    const InputCommandRecord kill = ChatCommand("/kill");
    size_t next = 0;
    int sends = 0;
    bool killed = false;
    // The server's steps since the side was chosen, from the steps its state
    // messages name (a new game counts from its own first step).
    int32_t stepsSincePicked = 0, lastTick = -1;
    // The game goes on while the server's messages come.
    ProgramProgress progress;
    long long heard = 0;
    while (!server->Ended() && MarkProgressing(&progress, heard, GAME_MS, "the replay's save (the server's states)")) {
        heard += ReceiveForPlayer(&player);
        if (player.tick >= 0) {
            if (lastTick >= 0)
                stepsSincePicked += player.tick >= lastTick ? player.tick - lastTick : player.tick;
            lastTick = player.tick;
        }
        if (player.serial >= 0) {
            // Commands go once the game that the player's arrival started
            // runs (serial 2), its state flowing.
            const InputCommandRecord* command = nullptr;
            const bool playing = player.serial >= 2 && player.states > 30;
            if (playing && next < script.size())
                command = &script[next];
            else if (playing && !killed && next > 0 && stepsSincePicked > WAIT_AND_WALK_STEPS)
                command = &kill;
            if (command != nullptr && ++sends == COMMAND_SENDS) {
                sends = 0;
                player.commandWrite++;
                if (next < script.size() && next++ == 0)
                    stepsSincePicked = 0;
                else if (command == &kill)
                    killed = true;
            }
            // Forward and to the side: the human walks while he lives.
            input.controlAxes[0] = 1.0f;
            input.controlAxes[1] = 1.0f;
            SendPlayerInput(*server, &player, &input, command);
        }
        struct stat info;
        if (stat(replayFile.c_str(), &info) == 0 && info.st_size > 0)
            return true;
        Pause(16);
    }
    return false;
}

// The viewer: the program copied beside a window-mode file that asks for a
// window, a profile that asks for 320 x 180.
class Viewer {
public:
    Viewer()
    {
        copied = PrepareProgramCopy(&copy, dir.path(), ProgramPath());
        bin = copy.bin;
        profile = copy.profile;
        run = copy.run;
        out = copy.out;
    }
    ~Viewer()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool Start(const std::string& replay, const std::vector<std::string>& extraEnv = {})
    {
        if (!copied)
            return false;
        dir.write("profile/config.txt", "screenwidth=320\r\nscreenheight=180\r\n");
        const char* data = std::getenv("VELMORA_DATA_DIR");
        std::vector<std::string> env = {"VELMORA_STATUS_MS=" + std::to_string(STATUS_MS)};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        pid = StartProgramCopy(copy, {"-replay", replay}, data ? data : "", env);
        status = std::make_unique<StatusTail>(copy.log);
        return pid > 0;
    }

    std::string Log() const { return ReadWholeFile(run + "/velmora-tarvek-debug.log"); }

    // Waits until done() while the viewer runs and its log or output grew
    // or it used processor time within the last ms.
    bool WaitUntil(const std::string& awaited, int ms, const std::function<bool()>& done)
    {
        return WaitOnProgram(pid, {copy.log, out}, ms, awaited, done);
    }

    bool WaitForLog(const std::string& text, int ms)
    {
        return WaitUntil("\"" + text + "\"", ms, [&] { return Log().find(text) != std::string::npos; });
    }

    bool FindWindow(int ms)
    {
        window = FindProgramWindow(pid, "^Velmora$", {copy.log, out}, ms);
        return !window.empty() && GetWindowSize(window, &width, &height, X11_COMMAND_MS);
    }

    // A key held until the viewer has drawn KEY_HOLD_FRAMES frames: one of
    // them saw it down.
    void HoldKey(const char* key)
    {
        if (!FocusWindow(window, Deadline(X11_COMMAND_MS)))
            return;
        RunCommand({"xdotool", "keydown", key}, X11_COMMAND_MS);
        ProgramProgress progress;
        AwaitFrames(*status, KEY_HOLD_FRAMES, [&] {
            return ProcessEnded(pid) || !ProgramProgressing(&progress, {copy.log, out}, VIEWER_STEP_MS, "frames drawn", pid);
        });
        RunCommand({"xdotool", "keyup", key}, X11_COMMAND_MS);
    }

    TempDir dir;
    ProgramCopy copy;
    bool copied = false;
    std::string bin, profile, run, out, window;
    pid_t pid = -1;
    int width = 0, height = 0;
    std::unique_ptr<StatusTail> status;  // the log's status lines
};

bool IsLight(const uint8_t* p)
{
    return p[0] > 160 && p[1] > 160 && p[2] > 160;
}

// Light (text) pixels of a rectangle given in virtual units (1024 x 576,
// which fills a 320 x 180 window).
int LightPixels(const WindowShot& s, float x0, float y0, float x1, float y1)
{
    const float sx = (float)s.width / 1024.0f, sy = (float)s.height / 576.0f;
    int n = 0;
    for (int y = (int)(y0 * sy); y < (int)(y1 * sy) && y < s.height; y++)
        for (int x = (int)(x0 * sx); x < (int)(x1 * sx) && x < s.width; x++)
            if (IsLight(s.At(x, y)))
                n++;
    return n;
}

// Where "Replay End" is drawn: centred at (512, 240), 16 units high.
int EndTextPixels(const WindowShot& s)
{
    return LightPixels(s, 452, 236, 572, 260);
}

// The line is there, in a band of its own (not a light wall or ground
// that fills the view around it).
bool EndTextShown(const WindowShot& s)
{
    const int text = EndTextPixels(s);
    const int around = LightPixels(s, 452, 212, 572, 232) + LightPixels(s, 452, 264, 572, 284);
    return text >= 8 && around * 2 < text;
}

// The share of pixels that differ clearly between two shots of one size.
double ChangedShare(const WindowShot& a, const WindowShot& b)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 0;
    int changed = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60)
                changed++;
        }
    return (double)changed / (double)(a.width * a.height);
}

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

TEST(ReplayProgramTest, AHostedGameIsRecordedSavedAndPlayedBack)
{
    PrivateDisplay display;
    DisplayScope use(display);
    REQUIRE_DISPLAY_TOOLS(true);

    // 1. The game, recorded and saved.
    ServerProgram server;
    std::ofstream(server.ProfileFile("config_versus.txt"), std::ios::binary)
        << "roundtime=1\r\nallowrespawn=0\r\nmap01=sample\r\n";
    ASSERT_TRUE(server.Start("adminpassword=opensesame\r\ngametype=7\r\n"));
    ASSERT_TRUE(server.WaitForHeartbeat(FIRST_STEP_MS)) << server.Log();
    const std::string replay = server.ProfileFile("replay001.vlp");
    ASSERT_TRUE(PlayARecordedGame(&server, replay)) << server.Log();
    EXPECT_TRUE(server.Stop(STOP_MS));
    const std::string serverLog = server.Log();
    EXPECT_EQ(serverLog.find("Replay recording stopped"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("] Replay saved: " + replay + "\r\n"), std::string::npos) << serverLog;
    // The whole game is in the file: many tick frames after the header.
    const std::string bytes = ReadWholeFile(replay);
    ASSERT_GT(bytes.size(), (size_t)(REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES + 20000));
    int32_t size = 0;
    std::memcpy(&size, bytes.data() + 8, 4);
    EXPECT_EQ((size_t)size + REPLAY_FILE_HEADER_BYTES, bytes.size());
    EXPECT_EQ((uint8_t)bytes[REPLAY_FILE_HEADER_BYTES], REPLAY_FRAME_HEADER);

    // 2. Watched: the picture follows the game (Space follows the walking
    // human), and the end of the round says so.
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(replay));
    ASSERT_TRUE(viewer.WaitForLog("Generating game finished", VIEWER_START_MS)) << viewer.Log();
    EXPECT_NE(viewer.Log().find("map=sample"), std::string::npos);
    ASSERT_TRUE(viewer.FindWindow(VIEWER_STEP_MS)) << viewer.Log();
    ASSERT_TRUE(FocusWindow(viewer.window, Deadline(X11_COMMAND_MS)));
    // G held plays the replay fast (the city's frames are slow on a
    // software renderer); Space, tapped, follows the living human.
    WindowShot first, shot, changedShot, endShot;
    RunCommand({"xdotool", "keydown", "g"}, X11_COMMAND_MS);
    double mostChanged = 0;
    bool ended = false;
    // The playback goes on while its picture changes (the clock at its foot
    // moves, the recorded game goes on) and the viewer runs.
    ProgramProgress playback;
    long long changes = 0;
    std::vector<uint8_t> last;
    while (!ended && !ProcessEnded(viewer.pid) &&
           MarkProgressing(&playback, changes, PLAYBACK_MS, "\"Replay End\" (the playback's picture changing)")) {
        viewer.HoldKey("space");
        if (!DumpWindow(viewer.window, &shot, X11_COMMAND_MS))
            continue;
        if (shot.rgb != last) {
            changes++;
            last = shot.rgb;
        }
        if (!ShowsTheWorld(shot))
            continue;
        if (first.width == 0) {
            first = shot;
            continue;
        }
        const double changed = ChangedShare(first, shot);
        if (changed > mostChanged) {
            mostChanged = changed;
            changedShot = shot;
        }
        if (EndTextShown(shot)) {
            ended = true;
            endShot = shot;
        }
    }
    RunCommand({"xdotool", "keyup", "g"}, X11_COMMAND_MS);
    if (const char* keep = std::getenv("VELMORA_KEEP_SHOTS")) {
        std::ofstream(std::string(keep) + "/replay-first.xwd", std::ios::binary) << first.raw;
        std::ofstream(std::string(keep) + "/replay-changed.xwd", std::ios::binary) << changedShot.raw;
        std::ofstream(std::string(keep) + "/replay-end.xwd", std::ios::binary) << endShot.raw;
    }
    ASSERT_GT(first.width, 0) << "the world was never shown";
    EXPECT_EQ(EndTextPixels(first), 0) << "the end is not shown at the start";
    EXPECT_GT(mostChanged, 0.05) << "the picture never changed as the replay played";
    EXPECT_TRUE(ended) << "\"Replay End\" was never shown\n" << viewer.Log();
}

TEST(ReplayProgramTest, AReplayThatCannotBePlayedIsNamedOnTheMenuWithTheReason)
{
    PrivateDisplay display;
    DisplayScope use(display);
    REQUIRE_DISPLAY_TOOLS(true);
    Viewer viewer;
    ASSERT_TRUE(viewer.Start(viewer.dir.file("missing-file.vlp")));
    ASSERT_TRUE(viewer.WaitForLog("Startup complete: menu ready", VIEWER_START_MS)) << viewer.Log();
    ASSERT_TRUE(viewer.WaitForLog("not loaded: cannot open it (No such file or directory)", VIEWER_STEP_MS))
        << viewer.Log();
    ASSERT_TRUE(viewer.FindWindow(VIEWER_STEP_MS)) << viewer.Log();
    // The two lines between the title and the buttons; the menu as always,
    // its title above them. (The title's two short lines of 16 units come
    // out 15 light pixels in this window: the wait asks no more of it than
    // the check below, or it would run to its end every time.)
    WindowShot shot;
    int lines = 0, title = 0;
    viewer.WaitUntil("the notice on the menu", VIEWER_STEP_MS, [&] {
        if (!DumpWindow(viewer.window, &shot, X11_COMMAND_MS))
            return false;
        lines = LightPixels(shot, 312, 228, 712, 272);
        title = LightPixels(shot, 452, 150, 572, 195);
        return lines > 20 && title > TITLE_PIXELS;
    });
    EXPECT_GT(lines, 20) << "no notice on the main menu";
    EXPECT_GT(title, TITLE_PIXELS) << "no title over the notice";
    // Each of the two lines has text.
    EXPECT_GT(LightPixels(shot, 312, 228, 712, 250), 10);
    EXPECT_GT(LightPixels(shot, 312, 250, 712, 272), 10);
}


// Joins the server as "Keeper", logs in as an admin and asks for the
// replay; true once the server's log holds the request.
bool AskForTheReplay(ServerProgram* server)
{
    TestPlayer player;
    if (!OpenTestPlayer(&player, 1, "Keeper"))
        return false;
    JoinServer(*server, player);
    static ClientInputMessage input;
    std::memset(&input, 0, sizeof input);
    input.followedHuman = 255;
    const InputCommandRecord script[] = {ChatCommand("/admin opensesame"), ChatCommand("/savereplay")};
    size_t next = 0;
    int sends = 0;
    ProgramProgress progress;
    long long heard = 0;
    while (!server->Ended() && MarkProgressing(&progress, heard, GAME_MS, "the replay's request (the server's states)")) {
        heard += ReceiveForPlayer(&player);
        if (server->Log().find(": /savereplay") != std::string::npos)
            return true;
        if (player.serial >= 0) {
            // Commands go once the game that the player's arrival started
            // runs (serial 2), its state flowing.
            const bool playing = player.serial >= 2 && player.states > 30;
            const InputCommandRecord* command = playing && next < std::size(script) ? &script[next] : nullptr;
            SendPlayerInput(*server, &player, &input, command);
            if (command != nullptr && ++sends == COMMAND_SENDS) {
                sends = 0;
                player.commandWrite++;
                next++;
            }
        }
        Pause(16);
    }
    return false;
}

// An admin's "/savereplay" is kept when the server is stopped before the
// next game: SIGTERM or SIGINT writes the recording, which the replay
// reader takes, with its line in the log.
TEST(ReplayProgramTest, AReplayAskedForIsWrittenWhenTheServerIsStopped)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        ServerProgram server;
        ASSERT_TRUE(server.Start("adminpassword=opensesame\r\ngametype=3\r\n"));
        ASSERT_TRUE(server.WaitForHeartbeat(FIRST_STEP_MS)) << server.Log();
        ASSERT_TRUE(AskForTheReplay(&server)) << server.Log();
        const std::string replay = server.ProfileFile("replay001.vlp");
        // No reset has written it: the stop is what keeps it.
        ASSERT_NE(access(replay.c_str(), F_OK), 0) << server.Log();
        kill(server.pid, sig);
        Deadline stopped(STOP_MS);
        while (!server.Ended() && !stopped.Passed())
            Pause(POLL_MS);
        ASSERT_TRUE(server.Ended()) << server.Log();
        EXPECT_TRUE(WIFEXITED(server.status) && WEXITSTATUS(server.status) == 0) << server.status;
        const std::string log = server.Log();
        EXPECT_NE(log.find("] Replay saved: " + replay + "\r\n"), std::string::npos) << log;

        uint8_t* const keptBuffer = replayBuffer;
        const int32_t keptCapacity = replayCapacity;
        replayBuffer = static_cast<uint8_t*>(std::calloc(REPLAY_BUFFER_BYTES, 1));
        ASSERT_NE(replayBuffer, nullptr);
        replayCapacity = REPLAY_BUFFER_BYTES;
        EXPECT_EQ(LoadReplay(replay.c_str()), 1) << replayRefusal;
        EXPECT_GT(replaySize, REPLAY_HEADER_FRAME_BYTES) << "tick frames after the header";
        std::free(replayBuffer);
        replayBuffer = keptBuffer;
        replayCapacity = keptCapacity;
        replaySize = 0;
    }
}

// SIGTERM while a long replay file loads ends the program at once: the load
// stops where it is (the line says how far it came), and the program goes
// through its normal end. The copy reads the file slowly, as from a slow
// disk, so that the signal comes during the load.
TEST(ReplayProgramTest, ASignalWhileAReplayLoadsEndsTheProgramThere)
{
    PrivateDisplay display;
    DisplayScope use(display);
    REQUIRE_DISPLAY_TOOLS(true);
    Viewer viewer;
    // A header and its frame (a Round on the sample city), then 64 MiB of
    // frame bytes.
    constexpr int32_t FRAME_BYTES = 64 << 20;
    std::string bytes(REPLAY_FILE_HEADER_BYTES + REPLAY_HEADER_FRAME_BYTES, '\0');
    const int32_t head[3] = {REPLAY_FILE_MAGIC, REPLAY_FILE_VERSION, REPLAY_HEADER_FRAME_BYTES + FRAME_BYTES};
    std::memcpy(bytes.data(), head, sizeof head);
    bytes[REPLAY_FILE_HEADER_BYTES] = (char)REPLAY_FRAME_HEADER;
    bytes[REPLAY_FILE_HEADER_BYTES + 1] = (char)GAME_MODE_ROUND;
    std::memcpy(bytes.data() + REPLAY_FILE_HEADER_BYTES + 2, "sample", 6);
    bytes.append((size_t)FRAME_BYTES, (char)0x5A);
    const std::string replay = viewer.dir.write("long.vlp", bytes);
    ASSERT_TRUE(viewer.Start(replay, {"VELMORA_LOAD_SLICE_DELAY_MS=250"}));
    // The load begins after this line; the signal is sent once it is seen.
    viewer.WaitForLog("Replay selected", VIEWER_START_MS);
    ASSERT_NE(viewer.Log().find("Replay selected"), std::string::npos) << viewer.Log();
    ASSERT_EQ(kill(viewer.pid, SIGTERM), 0);
    int status = -1;
    Deadline ended(STOP_MS);
    while (!ended.Passed() && waitpid(viewer.pid, &status, WNOHANG) == 0)
        Pause(POLL_MS);
    ASSERT_TRUE(WIFEXITED(status)) << viewer.Log();
    viewer.pid = -1;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = viewer.Log();
    const size_t stop = log.find("long.vlp not loaded: the program is stopping (");
    ASSERT_NE(stop, std::string::npos) << log;
    // Stopped within the file, not after reading it whole.
    long long read = 0, total = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find('(', stop), "(%lld of %lld bytes read)", &read, &total), 2);
    EXPECT_LT(read, total);
    EXPECT_EQ(total, (long long)bytes.size());
    EXPECT_NE(log.find("Shutting down", stop), std::string::npos) << log;
    EXPECT_EQ(log.find("Generating game"), std::string::npos) << "no game was started\n" << log;
}

}  // namespace
