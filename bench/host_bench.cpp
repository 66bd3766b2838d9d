// The host's SendSnapshots with 1, 16, 64 and 255 clients on loopback:
// time per tick and bytes per client per tick, with a world of 64 walking
// humans, 300 items, 40 vehicles and 200 traffic cars; every client
// confirms each snapshot at once, as a client on a fast network does.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "humans/human.h"
#include "items/item.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "net_bench_world.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

namespace {

const NetBenchWorld WORLD = {64, 300, 40, 200};
// Humans sway and vehicles drive; items and traffic stand still.
const NetBenchMotion MOTION = {false, Vec3{0.2f, 0, 0}, Vec3{0, 0, 0}};
constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;

void SetUpWorld()
{
    SetUpNetBenchWorld(WORLD);
    // A server that has run for a few seconds holds every entry of its
    // snapshot ring in memory; a fresh one would fault in the pages of each
    // new entry (about 180 KB a tick) during the first 256 ticks measured.
    std::memset(worldSnapshots, 0, sizeof worldSnapshots);
    isHost = 1;
    roundState = ROUND_STATE_RUNNING;
}

// A bound loopback socket that takes (and throws away) what the host sends.
int OpenSink(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, (sockaddr*)&a, &size);
    *port = ntohs(a.sin_port);
    return fd;
}

void Drain(int fd)
{
    static uint8_t buffer[65536];
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

void BM_SendSnapshots(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    SetUpWorld();
    OpenClientSocket(0);
    currentConnection = 0;
    uint16_t sinkPort = 0;
    const int sink = OpenSink(&sinkPort);
    clientCount = clients;
    for (int c = 0; c < clients; c++) {
        ResetClientRecord(c);
        ClientState* cs = &clientStates[c];
        cs->address = LOOPBACK_ADDRESS;
        cs->port = sinkPort;
        cs->ackedGameSerial = gameSerial;
        cs->cameraPosition = Vec3{(float)(c % 16) * 12.0f, 5, (float)(c / 16) * 12.0f};
        cs->playerIndex = CreatePlayer();
    }
    int64_t bytes = 0;
    int tick = 0;
    for (auto _ : state) {
        tick++;
        MoveNetBenchWorld(WORLD, MOTION, tick);
        gameTick = tick;
        for (int c = 0; c < clients; c++)
            clientStates[c].sendCredit = INT_MIN / 2;
        SendSnapshots();
        for (int c = 0; c < clients; c++) {
            ClientState* cs = &clientStates[c];
            bytes += (int64_t)cs->sendCredit - INT_MIN / 2;
            cs->snapshotAck = snapshotTick;
            ApplySnapshotAck(c);
            cs->relevanceAck = cs->relevanceWrite;
            cs->streamAck = cs->streamWrite;
        }
        Drain(sink);
    }
    state.counters["bytes_per_client_per_tick"] = (double)bytes / ((double)state.iterations() * clients);
    CloseClientSocket(0);
    close(sink);
}
BENCHMARK(BM_SendSnapshots)->ArgNames({"clients"})->Arg(1)->Arg(16)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

}  // namespace
