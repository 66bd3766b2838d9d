/*
 * Brings a dedicated server from its settings to a first game ready to step, and words the lines
 * it prints on the way. StartDedicatedServer does the work in a fixed order: master look-up,
 * limits, socket, roster, world, game reset, and last the due time of the first step. It reaches
 * the clock, the look-up, the world and the reset through dedicatedCalls, so ResetDedicatedServer
 * or InstallDedicatedCalls has to run before it. The Format functions only fill a caller's buffer,
 * and PrintStartLine sends the result out. CountDownBans shares dedicatedLoop with the start,
 * which arms its first tick.
 */
#include "net/dedicated_server.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/clamp.h"
#include "foundation/debug_console.h"
#include "foundation/random.h"
#include "foundation/settings_values.h"
#include "items/bullets.h"
#include "net/account_roster.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/event_effects.h"
#include "net/host_receive.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/server_roster.h"
#include "net/session.h"
#include "net/tick_rings.h"
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/player_step.h"
#include "sim/game_state.h"
#include "sim/physics_step.h"
#include "sim/player.h"

DedicatedLoop dedicatedLoop;
FILE* dedicatedOutput;
// A signal handler may write this type while the main flow reads it.
volatile std::sig_atomic_t dedicatedStopRequested;
DedicatedCalls dedicatedCalls;

namespace {

// A 64-bit monotonic clock: no wrap in the life of any process.
int64_t MonotonicMs()
{
    timespec t;
    if (clock_gettime(CLOCK_MONOTONIC, &t) != 0)
        return 0;
    // Widened before the multiplication, so a 32-bit time_t cannot overflow: 12 s and 345678901 ns
    // give 12345.
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms)
{
    // tv_sec stays 0 and nanosleep refuses 1000000000 ns or more, so ms has to be within 0..999. A
    // signal ends the sleep early and the rest is not slept.
    timespec t = {0, (long)ms * 1000000L};
    nanosleep(&t, nullptr);
}

// One start line, on standard output and in the log.
void PrintStartLine(const char* line)
{
    vl_debug_log("Dedicated server: %s", line);
    if (dedicatedOutput == nullptr)
        return;
    std::fprintf(dedicatedOutput, "%s\n", line);
    // Output to a pipe or file is buffered in blocks; without the flush a script waiting for the
    // line would not see it yet.
    std::fflush(dedicatedOutput);
}

// The mask plus one is the heartbeat's period in steps. The division drops the fraction: a mask of
// 1023 would give 1024 * 16 / 1000 = 16 s.
int HeartbeatSeconds()
{
    return (int)((HEARTBEAT_TICK_MASK + 1) * DEDICATED_STEP_MS / 1000);
}

}  // namespace

void FormatMasterLine(int named, const char* webHost, uint32_t address, uint16_t port, char* out, size_t size)
{
    if (size == 0)
        return;
    char master[32];
    std::snprintf(master, sizeof master, "%u.%u.%u.%u:%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF, (unsigned)port);
    const bool hostSet = webHost != nullptr && webHost[0] != 0;
    // Handled first because each of the lines below prints an address.
    if (address == 0) {
        std::snprintf(out, size, "connection %s: no master server address%s%.64s; this server is not announced",
                      named ? "successful" : "failed", hostSet ? " from the web host " : "", hostSet ? webHost : "");
        return;
    }
    if (named)
        std::snprintf(out, size,
                      "connection successful: the web host %.64s named the master server %s; this server "
                      "announces itself there every %d s",
                      hostSet ? webHost : "", master, HeartbeatSeconds());
    else if (hostSet)
        std::snprintf(out, size,
                      "connection failed: the web host %.64s named no master server; this server announces "
                      "itself to the master server at %s (%s or the default) every %d s",
                      webHost, master, MASTER_ADDRESS_ENV, HeartbeatSeconds());
    else   // nothing was asked, so nothing failed: the address is the one set or the default
        std::snprintf(out, size,
                      "connection skipped: no web host to ask for the master server (%s is not set); this "
                      "server announces itself to the master server at %s (%s or the default) every %d s",
                      MASTER_HOST_ENV, master, MASTER_ADDRESS_ENV, HeartbeatSeconds());
}

void FormatPortLine(int port, char* out, size_t size)
{
    if (size == 0)
        return;
    std::snprintf(out, size, "port:%d (the game port, port= of config.txt: players join on this UDP port)", port);
}

// Only a positive error is an errno that strerror can word; a negative one reads "no socket".
void FormatSocketLine(int error, int port, char* out, size_t size)
{
    if (size == 0)
        return;
    if (error == 0)
        std::snprintf(out, size, "socketenabled:1 (UDP port %d is open: players can join)", port);
    else
        std::snprintf(out, size,
                      "socketenabled:0 (UDP port %d could not be opened: %s; nobody can join this server and it "
                      "is not announced)",
                      port, error > 0 ? std::strerror(error) : "no socket");
}

// The return value is the clamped one even when size is 0 and no line can be written. With
// roundtime= at 45 and a range of 1..30, it returns 30 and the line says 45 is more than admitted.
int FormatLimitLine(const char* key, int line, int value, int low, int high, char* out, size_t size)
{
    const int used = Clamp(value, low, high);
    if (size == 0)
        return used;
    // Callers test the first character to learn whether there is a line to print.
    out[0] = 0;
    if (used == value)
        return used;
    char where[32] = "";
    if (line > 0)
        std::snprintf(where, sizeof where, " line %d", line);
    std::snprintf(out, size,
                  "config.txt%s: %s%d is %s than a dedicated server admits (%d..%d); %d is used, the file keeps %d",
                  where, key, value, value < low ? "less" : "more", low, high, used, value);
    return used;
}

void CountDownBans()
{
    // The start leaves the countdown at 0, so the first call goes to -1 and ticks at once. Set to
    // 3600, it next reaches 0 on call 3601, which is 57.6 s later at 16 ms a step.
    if (--dedicatedLoop.banCountdown > 0)
        return;
    dedicatedLoop.banCountdown = DEDICATED_BAN_TICK_STEPS;
    for (int32_t a = 0; a < serverAccountCount && a < MAX_SERVER_ACCOUNTS; a++)
        if (serverAccounts[a].banCountdown > 0)
            serverAccounts[a].banCountdown--;
}

int StartDedicatedServer()
{
    // A null entry counts as not named. The look-up runs before masterAddress and masterPort are
    // read, so the line shows what it left there.
    const int named = dedicatedCalls.connectMaster != nullptr && dedicatedCalls.connectMaster() != 0 ? 1 : 0;
    char line[DEDICATED_LINE_SIZE];
    FormatMasterLine(named, std::getenv(MASTER_HOST_ENV), masterAddress, masterPort, line, sizeof line);
    PrintStartLine(line);

    // The server runs with its own range; config.txt keeps what its owner
    // wrote, so a listen server started later from it sees the same value.
    const int minutes =
        FormatLimitLine("roundtime=", roundTimeLine, roundTime, DEDICATED_ROUND_TIME_MIN, DEDICATED_ROUND_TIME_MAX, line, sizeof line);
    if (line[0])
        PrintStartLine(line);
    const int playerLimit = FormatLimitLine("maxnumofplayers=", maxNumOfPlayersLine, maxNumOfPlayers,
                                            DEDICATED_PLAYERS_MIN, DEDICATED_PLAYERS_MAX, line, sizeof line);
    if (line[0])
        PrintStartLine(line);
    std::memset(listenServerName, 0, sizeof listenServerName);
    // At most LISTEN_SERVER_NAME_SIZE - 1 bytes are copied over the zeroed buffer, so a longer
    // name is cut and still ends in a zero.
    std::memcpy(listenServerName, serverName, strnlen(serverName, LISTEN_SERVER_NAME_SIZE - 1));
    maxPlayers = playerLimit;
    warmupPreset = DEDICATED_WARMUP_TICKS;
    roundEndTime = DEDICATED_ROUND_END_TICKS;
    // Uses the clamped minutes: a setting of 45 becomes 30, which is 108000 ticks.
    roundLength = minutes * DEDICATED_TICKS_PER_MINUTE;
    hostTakesPlayers = 1;
    hostListed = 1;

    currentConnection = DEDICATED_SOCKET_SLOT;
    // A failed open does not end the start; the error only changes the socket line.
    const int socketError = OpenServerSocket(DEDICATED_SOCKET_SLOT);
    isHost = 1;
    FormatPortLine(gamePort, line, sizeof line);
    PrintStartLine(line);
    // With gamePort 0 the system picks the port, and only socketPort knows which. After a failure
    // the port asked for is shown instead.
    FormatSocketLine(socketError, socketError == 0 ? socketPort : gamePort, line, sizeof line);
    PrintStartLine(line);

    ZDRandomSeed((uint32_t)std::time(nullptr));
    LoadServerDatabase();
    // A null initWorld is passed over as success. A result of 0 ends the start before the game
    // reset and before the due time is set.
    if (dedicatedCalls.initWorld != nullptr && dedicatedCalls.initWorld() == 0)
        return 0;
    for (int c = 0; c < DEDICATED_PRICED_CORPORATIONS; c++)
        stockRecords[c].price = DEDICATED_SHARE_PRICE;
    // Frees each slot ahead of resetGame, so the reset begins with no player in use.
    for (Player& p : players)
        p.inUse = 0;
    // A gameType other than these four runs as GAME_MODE_ROUND, while the setting itself is left
    // as it was.
    gameMode = (gameType == GAME_MODE_ROUND || gameType == GAME_MODE_WORLD || gameType == GAME_MODE_ELIMINATOR
                || gameType == GAME_MODE_VERSUS)
                   ? gameType
                   : GAME_MODE_ROUND;
    PrepareSnapshotRing();   // the ticks' ring takes its pages now, not in the first ticks
    dedicatedCalls.resetGame();
    // Read after the slow loading, so that time is not counted as backlog: 2 s of it would be 125
    // steps due at once.
    dedicatedLoop.dueMs = dedicatedCalls.clockMs();
    dedicatedLoop.previousHumans = 0;
    dedicatedLoop.banCountdown = 0;
    return 1;
}

// This clears initWorld, so the program's own world set-up has to be put in after this call, and
// again after each ResetDedicatedServer.
void InstallDedicatedCalls()
{
    dedicatedCalls.clockMs = MonotonicMs;
    dedicatedCalls.sleepMs = SleepMs;
    dedicatedCalls.connectMaster = vl_ConnectMasterServer;
    // The world set-up is the start-up loader's (game/startup_loader.h), above
    // this folder: the program's start-up puts it in.
    dedicatedCalls.initWorld = nullptr;
    dedicatedCalls.resetGame = vl_ResetGame;
}

void ResetDedicatedServer()
{
    InstallDedicatedCalls();
    std::memset(&dedicatedLoop, 0, sizeof dedicatedLoop);
    // Until this is set the pointer is null, and PrintStartLine writes to the log alone.
    dedicatedOutput = stdout;
    dedicatedStopRequested = 0;
}
