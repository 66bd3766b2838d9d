// The dedicated server: the host step without a player, window or sound,
// at a fixed 16 ms step timed by a monotonic millisecond clock, with at
// most five steps between two 1 ms sleeps (the backlog beyond three steps
// is dropped). Runs until a stop is requested (SIGINT or SIGTERM in the
// program), then saves the roster.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int DEDICATED_SOCKET_SLOT = 0;
constexpr int64_t DEDICATED_STEP_MS = 16;
constexpr int DEDICATED_BURST_LIMIT = 5;          // steps between two sleeps at most
constexpr int DEDICATED_BURST_CATCH_UP = 3;       // steps that keep the due time's backlog
constexpr int32_t DEDICATED_BAN_TICK_STEPS = 3600;
constexpr int32_t DEDICATED_WARMUP_TICKS = 3600;
constexpr int32_t DEDICATED_ROUND_END_TICKS = 1260;
constexpr int32_t DEDICATED_TICKS_PER_MINUTE = 3600;
constexpr int32_t DEDICATED_FIRST_PLAYER_ROUND = 5;
constexpr int DEDICATED_ROUND_TIME_MIN = 1;
constexpr int DEDICATED_ROUND_TIME_MAX = 30;
constexpr int DEDICATED_PLAYERS_MIN = 2;
constexpr int DEDICATED_PLAYERS_MAX = 128;
constexpr float DEDICATED_SHARE_PRICE = 100.0f;
constexpr int DEDICATED_PRICED_CORPORATIONS = 4;

// The loop's own state (one instance).
struct DedicatedLoop
{
    int64_t dueMs;             // when the next step is due
    int32_t banCountdown;      // steps to the next ban tick
    int32_t previousHumans;    // human players counted by the previous pass
    int64_t steps;             // host steps taken
};

// The server's clock, sleep, master look-up, world set-up and game reset: a
// test seam (tests script the clock, skip the master and the world's load and
// count the resets; the program's start-up puts in a master look-up with its
// fallback). The step itself is the game tick's (game/game_tick.h).
struct DedicatedCalls
{
    int64_t (*clockMs)();          // monotonic milliseconds
    void (*sleepMs)(int ms);
    int (*connectMaster)();        // 1 when the master server answered
    int (*initWorld)();            // world memory and type tables; 0 failed
    void (*resetGame)();
};

extern DedicatedCalls dedicatedCalls;
extern DedicatedLoop dedicatedLoop;
extern FILE* dedicatedOutput;                      // the start lines (stdout)
extern volatile std::sig_atomic_t dedicatedStopRequested;

// The start lines on standard output (and in the log). Each begins with the
// words it has always begun with ("connection failed", "port:N",
// "socketenabled:N"), which scripts look for, and says after them what they
// mean.
constexpr size_t DEDICATED_LINE_SIZE = 320;
// Whether a web host named the master server (named, webHost as
// VELMORA_MASTER_HOST gives it, null or empty when unset) and where this
// server announces itself (address host order, 0 none).
void FormatMasterLine(int named, const char* webHost, uint32_t address, uint16_t port, char* out, size_t size);
// The game port as config.txt asks for it.
void FormatPortLine(int port, char* out, size_t size);
// The socket of that port: open (error 0) or not, with the reason (errno).
void FormatSocketLine(int error, int port, char* out, size_t size);
// A setting of config.txt (key with its "=", read from line `line`, 0 when
// not known) outside low..high: the value within the range that the server
// uses, and the line that says so in out (empty when the value is within
// the range).
int FormatLimitLine(const char* key, int line, int value, int low, int high, char* out, size_t size);

// The start: the round length and player limit taken within the server's
// range (the settings keep their values, a line names each one changed), the
// socket bound to gamePort, the roster and the world loaded, the first game
// reset. 0 when the world could not be set up.
int StartDedicatedServer();
// The ban tick: on the first step and then every 3600 steps, each ban
// counts down one.
void CountDownBans();

// Every entry of dedicatedCalls at its real function.
void InstallDedicatedCalls();
// Calls back to the real functions, loop state and stop flag cleared.
void ResetDedicatedServer();
