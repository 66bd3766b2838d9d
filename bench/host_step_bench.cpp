// The whole step of a full server: one call of the game tick on a host of
// the sample city in World mode (its traffic running), with 64, 128 and 255
// joined clients, each walking his own human. Every tick each client sends
// the input message a client on a fast network sends (walking forward,
// drifting sideways by his own amount, confirming the last snapshot) from a
// loopback socket of his own; the host takes the messages, moves the
// players, steps the physics, runs the rules and traffic and sends every
// client his snapshot. The clients' side (building and sending their input,
// taking the snapshots off their sockets) is not timed. Needs the sample
// data set (VELMORA_DATA_DIR, as the tests have it).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/menu_screens.h"
#include "app/reset_everything.h"
#include "foundation/clock.h"
#include "foundation/settings_values.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item_types.h"
#include "net/bit_stream.h"
#include "net/client_input_wire.h"
#include "net/client_state.h"
#include "net/datagram_transport.h"
#include "net/host_receive.h"
#include "net/replays.h"
#include "net/state_records.h"
#include "net/tick_rings.h"
#include "records/map_choice.h"
#include "rules/game_reset.h"
#include "rules/player_step.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/world_memory.h"

#include "support/table_hash.h"

namespace {

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;
// Steps run before the measured ones: the humans are standing and walking,
// the traffic is moving and every client has had his first snapshots.
constexpr int SETTLE_STEPS = 30;

int clientSocketsOfBench[MAX_CLIENTS];

// Enters the data folder and makes the world memory once per process.
bool PrepareProcess()
{
    static int state = 0;  // 0 not tried, 1 ready, -1 failed
    if (state != 0)
        return state == 1;
    state = -1;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr || chdir(data) != 0) {
        if (chdir("data") != 0 && chdir("build/data") != 0)
            return false;
    }
    if (InitBlockWorldMemory() != 1 || InitWorldMemory() != 1) {
        std::fprintf(stderr, "host step bench: no world memory\n");
        return false;
    }
    state = 1;
    return true;
}

// A bound non-blocking loopback socket; its port in *port.
int OpenLoopbackSocket(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    socklen_t size = sizeof a;
    if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || getsockname(fd, (sockaddr*)&a, &size) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// The World game on the sample city, hosted on a loopback socket, with
// `clients` joined clients whose players each have a human. False when a
// part is missing.
bool StartFullServer(int clients, int mode = GAME_MODE_WORLD, const char* map = "sample")
{
    ResetEverything();
    // The reset gave back the world memory; the program holds it (and the
    // replay buffer the host records into) from its start.
    if (InitWorldMemory() != 1)
        return false;
    SetupBoneTemplates();
    isHost = 1;
    resetSeedSource = [] { return 12345u; };
    vl_SetupItemTypes();
    vl_SetupVehicleTypes();
    gameMode = mode;
    std::snprintf(mapName, sizeof mapName, "%s", map);
    // As a session's start does: the rings the ticks write take their pages.
    PrepareTickRings();
    vl_ResetGame();
    if (worldReady != 1) {
        std::fprintf(stderr, "host step bench: the game of mode %d on %s was not generated\n", mode, map);
        return false;
    }
    // The host listens on a port the kernel picks, and its upload is the
    // most the settings allow: every client gets every tick's snapshot.
    gamePort = 0;
    serverMaxBytesPerSecond = BANDWIDTH_HIGH;
    if (OpenServerSocket(0) != 0) {
        std::fprintf(stderr, "host step bench: the host's socket did not open\n");
        return false;
    }
    currentConnection = 0;
    for (int c = 0; c < clients; c++) {
        uint16_t port = 0;
        clientSocketsOfBench[c] = OpenLoopbackSocket(&port);
        if (clientSocketsOfBench[c] < 0)
            return false;
        ResetClientRecord(c);
        ClientState* cs = &clientStates[c];
        cs->address = LOOPBACK_ADDRESS;
        cs->port = port;
        cs->ackedGameSerial = gameSerial;
        cs->playerIndex = CreatePlayer();
        if (cs->playerIndex < 0)
            return false;
        clientCount = c + 1;
        RespawnPlayer(cs->playerIndex);
    }
    return true;
}

void CloseFullServer(int clients)
{
    for (int c = 0; c < clients; c++)
        if (clientSocketsOfBench[c] >= 0)
            close(clientSocketsOfBench[c]);
    CloseClientSocket(0);
    ResetEverything();
}

// Client c's human, -1 none.
int ClientHuman(int c)
{
    const int p = clientStates[c].playerIndex;
    const int h = (unsigned)p < (unsigned)MAX_PLAYERS ? players[p].humanIndex : -1;
    return (unsigned)h < (unsigned)MAX_HUMANS && humans[h].inUse ? h : -1;
}

// Where client c's human stands; the origin without one.
Vec3 ClientHumanPosition(int c)
{
    const int h = ClientHuman(c);
    return h >= 0 ? humans[h].position : Vec3{0, 0, 0};
}

// Client c's input message of this tick, sent from his own socket to the
// host: forward, a sideways drift of his own, and the confirmation of what
// the host sent him last.
void SendBenchClientInput(int c, int tick)
{
    static ClientInputMessage m;
    const ClientState* cs = &clientStates[c];
    std::memset(&m, 0, sizeof m);
    m.gameSerial = gameSerial;
    m.controlMode = 1;  // on foot
    m.controlAxes[PLAYER_INPUT_FORWARD] = 1.0f;
    m.controlAxes[PLAYER_INPUT_STRAFE] = (float)((c * 37) % 11 - 5) * 0.1f;
    m.eventsPlayed = gameEventWrite & 0xFFFF;
    m.snapshotAck = snapshotTick;
    m.cameraPosition = ClientHumanPosition(c);
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++)
        m.voice[k].slot = InputVoiceSlot(0, k);
    m.silent = 1;
    m.followedHuman = -1;
    m.relevanceAck = cs->relevanceWrite;
    m.streamAck = cs->streamWrite;
    m.pingSequence = tick;
    m.pingStamp = (int32_t)vl_GetTicks();
    BeginMessage(MSG_CLIENT_INPUT);
    WireCoder coder = WireWriter();
    CodeClientInput(&coder, &m);
    if (sendStream.writeBit > 0) {
        sendStream.size += 1;
        sendStream.writeBit = 0;
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    to.sin_port = htons(socketPort);
    sendto(clientSocketsOfBench[c], sendStream.data, (size_t)sendStream.size, 0, (sockaddr*)&to, sizeof to);
}

// Takes (and throws away) what the host sent the clients.
void DrainClients(int clients, int64_t* bytes)
{
    static uint8_t buffer[65536];
    for (int c = 0; c < clients; c++) {
        ssize_t n;
        while ((n = recv(clientSocketsOfBench[c], buffer, sizeof buffer, 0)) > 0)
            *bytes += n;
    }
}

void ClientsSide(int clients, int tick, int64_t* bytes)
{
    DrainClients(clients, bytes);
    for (int c = 0; c < clients; c++)
        SendBenchClientInput(c, tick);
}

// The measured step alone, apart from the settling ones, so that a
// profiler can collect just it (valgrind --toggle-collect='*MeasuredHostStep*').
[[gnu::noinline]] void MeasuredHostStep() { RunGameTick(0); }

void BM_HostStep(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    if (!PrepareProcess() || !StartFullServer(clients)) {
        state.SkipWithError("no sample city (run with VELMORA_DATA_DIR naming the sample data set)");
        CloseFullServer(clients);
        return;
    }
    vl_UseScriptedClock(100000);
    int64_t bytes = 0;
    int tick = 0;
    for (; tick < SETTLE_STEPS; tick++) {
        ClientsSide(clients, tick, &bytes);
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunGameTick(0);
    }
    bytes = 0;
    static Vec3 start[MAX_CLIENTS];
    for (int c = 0; c < clients; c++)
        start[c] = ClientHumanPosition(c);
    for (auto _ : state) {
        state.PauseTiming();
        ClientsSide(clients, tick++, &bytes);
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        state.ResumeTiming();
        MeasuredHostStep();
    }
    int walking = 0;
    double walked = 0.0;
    for (int c = 0; c < clientCount; c++) {
        const Vec3 end = ClientHumanPosition(c);
        walking += ClientHuman(c) >= 0;
        walked += std::hypot((double)end.x - start[c].x, (double)end.z - start[c].z);
    }
    state.counters["clients"] = (double)clientCount;
    state.counters["humans_of_clients"] = (double)walking;
    state.counters["walked_per_human"] = walking > 0 ? walked / walking : 0.0;
    state.counters["traffic_cars"] = (double)aiDriverCount;
    // The body table after the steps: two builds that ran the same steps
    // (--benchmark_min_time=0 runs one) show the same value when their
    // physics is bit for bit the same.
    state.counters["body_table_hash"] = (double)(HashTableBytes(rigidBodies, sizeof rigidBodies) & 0xFFFFFFFFu);
    state.counters["bytes_per_client_per_tick"] =
        (double)bytes / ((double)(state.iterations() > 0 ? state.iterations() : 1) * clients);
    CloseFullServer(clients);
}
BENCHMARK(BM_HostStep)->ArgNames({"clients"})->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

// The bytes a minute of play adds to the replay recording: a game of mode
// `mode` (3 Round on the round map, 4 World on the sample city) with
// `clients` walking clients, recorded from its reset as a host records it.
// The rate is taken over the steps after the settling ones, so the first
// frame (which describes everything) does not count; the time is that of
// the whole run, recording included.
void BM_ReplayBytesPerMinute(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    const int clients = (int)state.range(1);
    constexpr int MEASURED_STEPS = 1250;   // 20 s of play
    constexpr double STEPS_PER_MINUTE = 60000.0 / STEP_LENGTH_MS;
    int32_t before = 0, after = 0;
    int32_t stopped = 0;
    for (auto _ : state) {
        if (!PrepareProcess() ||
            !StartFullServer(clients, mode, mode == GAME_MODE_ROUND ? "round" : "sample")) {
            state.SkipWithError("no sample map (run with VELMORA_DATA_DIR naming the sample data set)");
            CloseFullServer(clients);
            return;
        }
        vl_UseScriptedClock(100000);
        int64_t bytes = 0;
        int tick = 0;
        for (; tick < SETTLE_STEPS; tick++) {
            ClientsSide(clients, tick, &bytes);
            vl_AdvanceScriptedClock(STEP_LENGTH_MS);
            RunGameTick(0);
        }
        before = replaySize;
        for (int k = 0; k < MEASURED_STEPS; k++, tick++) {
            ClientsSide(clients, tick, &bytes);
            vl_AdvanceScriptedClock(STEP_LENGTH_MS);
            RunGameTick(0);
        }
        after = replaySize;
        stopped = replayRecordingStopped;
        CloseFullServer(clients);
    }
    state.counters["clients"] = clients;
    state.counters["bytes_per_frame"] = (double)(after - before) / MEASURED_STEPS;
    state.counters["bytes_per_minute"] = (double)(after - before) / MEASURED_STEPS * STEPS_PER_MINUTE;
    state.counters["recording_stopped"] = stopped;
}
BENCHMARK(BM_ReplayBytesPerMinute)
    ->ArgNames({"mode", "clients"})
    ->Args({GAME_MODE_ROUND, 1})
    ->Args({GAME_MODE_WORLD, 1})
    ->Args({GAME_MODE_WORLD, 16})
    ->Args({GAME_MODE_WORLD, 128})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
