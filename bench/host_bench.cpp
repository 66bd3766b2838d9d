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
#include <cmath>

#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/net_reset.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "rules/rules_reset.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int HUMANS = 64;
constexpr int ITEMS = 300;
constexpr int VEHICLES = 40;
constexpr int TRAFFIC = 200;
constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;

void SetUpWorld()
{
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetGameEvents();
    ResetRulesState();
    ResetNetState();
    isHost = 1;
    roundState = ROUND_STATE_RUNNING;
    for (int h = 0; h < HUMANS; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = -1;
        humans[h].playerIndex = -1;
        humans[h].position = Vec3{(float)(h % 8) * 20.0f, 5, (float)(h / 8) * 20.0f};
        for (auto& b : humans[h].bones)
            b.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    for (int i = 0; i < ITEMS; i++) {
        items[i].inUse = 1;
        items[i].type = ITEM_BRIEFCASE;
        items[i].holderHuman = items[i].parentItem = items[i].slot = -1;
        items[i].position = Vec3{(float)(i % 20) * 10.0f, 5, (float)(i / 20) * 10.0f};
        items[i].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    for (int v = 0; v < VEHICLES; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].aiDriver = -1;
        vehicles[v].position = Vec3{(float)v * 7.0f, 5, 50};
        vehicles[v].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
    aiDriverCount = TRAFFIC;
    for (int t = 0; t < TRAFFIC; t++) {
        aiDrivers[t].vehicleIndex = -1;
        aiDrivers[t].position = Vec3{(float)t * 3.0f, 5, 120};
    }
}

void Move(int tick)
{
    for (int h = 0; h < HUMANS; h++) {
        const float a = std::sin(0.37f * (float)h + 0.05f * (float)tick);
        humans[h].position.x += 0.1f * a;
        const float c = std::cos(a), s = std::sin(a);
        for (int b = 0; b < HUMAN_BONE_COUNT; b += 3)
            humans[h].bones[b].rotation = Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    }
    for (int v = 0; v < VEHICLES; v++)
        vehicles[v].position.x += 0.2f;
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
        Move(tick);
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
