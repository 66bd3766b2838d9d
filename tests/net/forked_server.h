// A dedicated server in a forked child, for the tests that talk to a whole
// server over loopback: its world needs no city, it never looks up its
// master, a game reset only moves on to the next game, and SIGTERM asks its
// loop to stop as a real signal would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "game/dedicated_loop.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/dedicated_server.h"
#include "net/master_server.h"
#include "net_test_support.h"
#include "sim/game_tick.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

// What the child sets before it runs the server loop.
struct ForkedServer
{
    uint16_t port;                 // the game port
    const char* profile;           // the per-user folder (the roster file)
    uint32_t masterAddress;        // 0: the master settings stay as they are
    uint16_t masterPort;
    unsigned alarmSeconds;         // the child ends by itself after this long
    int (*initWorld)();            // nullptr: a world that is ready at once
    void (*prepare)();             // nullptr: nothing more
};

namespace forked_server {

inline int WorldReady()
{
    return 1;
}
inline int NoMasterLookUp()
{
    return 0;
}
inline void NextGame()
{
    gameSerial++;
}
inline void Stop(int)
{
    dedicatedStopRequested = 1;
}

}  // namespace forked_server

// A loopback UDP port nobody holds at the moment of the call.
inline uint16_t FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK);
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, (sockaddr*)&a, &size);
    close(fd);
    return ntohs(a.sin_port);
}

// Forks the server of a Round game for up to 8 players; the parent gets the
// child's pid (-1 when the fork failed).
inline pid_t ForkDedicatedServer(const ForkedServer& s)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    alarm(s.alarmSeconds);
    signal(SIGTERM, forked_server::Stop);
    // A real server starts with empty world tables; the tests that ran
    // before in this process may have left humans, items or vehicles in use
    // whose bodies they never made.
    ResetSimState();
    ResetHumanTables();
    ResetItemTables();
    ResetVehicleTables();
    std::snprintf(profileDir, sizeof profileDir, "%s", s.profile);
    dedicatedCalls.connectMaster = forked_server::NoMasterLookUp;
    dedicatedCalls.initWorld = s.initWorld ? s.initWorld : forked_server::WorldReady;
    dedicatedCalls.resetGame = forked_server::NextGame;
    dedicatedOutput = nullptr;
    gamePort = s.port;
    gameType = GAME_MODE_ROUND;
    maxNumOfPlayers = 8;
    serverMaxBytesPerSecond = 500000;
    if (s.masterAddress != 0) {
        masterAddress = s.masterAddress;
        masterPort = s.masterPort;
    }
    if (s.prepare)
        s.prepare();
    _exit(RunDedicatedServer());
}
