// The whole step of a full server: one call of the game tick on a host of
// the sample city in World mode (its traffic running, voice chat on), with
// 64, 128 and 255 joined clients, each with his own human. Every tick each
// client sends the input message a client on a fast network sends, from a
// loopback socket of his own, confirming the last snapshot; what he does
// follows his place in the roster, a quarter each: he walks (forward,
// drifting sideways by his own amount), shoots (a submachine gun he was
// given at the start, the trigger held half the time, a reload command now
// and then, aiming a little upward), jumps (space held, then let go, as he
// walks), or drives (he starts on a place of his own past the spawn area
// with a car beside him, enters it by the use key and its command, crouched
// and looking down at the seat, and then drives at full throttle through
// the automatic gear). Every third client speaks: each tick his message carries a new
// voice packet, at the range of his own (whisper, say, yell), and the host
// routes the voices to every listener in range. The commands and the voice
// travel as the client's writer puts them on the wire; the host takes them
// as it takes any client's. The host takes the messages, moves the players,
// steps the physics, runs the rules and traffic and sends every client his
// snapshot. The clients' side (building and sending their input, taking the
// snapshots off their sockets) is not timed. Every run measures the same
// ticks (a fixed count), so that two builds step the same game. Needs the
// sample data set (VELMORA_DATA_DIR, as the tests have it).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <valgrind/callgrind.h>

#include "app/menu_screens.h"
#include "app/reset_everything.h"
#include "foundation/clock.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "foundation/vec3_ops.h"
#include "game/game_tick.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/bullets.h"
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
#include "records/vehicle_model.h"
#include "records/voice.h"
#include "rules/game_reset.h"
#include "rules/inventory_save.h"
#include "rules/player_step.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_map.h"
#include "world/generate_world.h"
#include "world/world_memory.h"

#include "support/table_hash.h"

#include "run_length.h"

namespace {

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;
// Steps run before the measured ones: the humans are standing and walking,
// the traffic is moving and every client has had his first snapshots.
constexpr int SETTLE_STEPS = 30;

// The ticks each run of the host step measures, after the settling ones (a
// brief run, VELMORA_BENCH_BRIEF=1, measures a few).
constexpr int HOST_STEPS_MEASURED = 60;
constexpr int HOST_STEPS_BRIEF = 3;

int clientSocketsOfBench[MAX_CLIENTS];

// What a client does, by his index: c % CLIENT_ROLES.
enum ClientRole
{
    ROLE_WALK = 0,
    ROLE_SHOOT = 1,
    ROLE_JUMP = 2,
    ROLE_DRIVE = 3,
    CLIENT_ROLES = 4,
};
// Every SPEAKER_EVERY-th client speaks.
constexpr int SPEAKER_EVERY = 3;
// A voice packet of a fast talker: about what one 20 ms frame of speech
// comes to at the codec's voice rates.
constexpr int VOICE_PACKET_BYTES = 62;
constexpr int32_t GUN_TYPE = ITEM_MP5;
constexpr int GUN_MAGAZINES = 4;
// The trigger is held for the first half of each period of this many ticks.
constexpr int FIRE_PERIOD = 16;
// A reload command every this many ticks.
constexpr int RELOAD_PERIOD = 90;
// Space is held this many ticks of each period, then let go (the jump).
constexpr int JUMP_PERIOD = 40;
constexpr int JUMP_HOLD = 12;
// Key codes and hand selector of the hand-action command, as the client's
// keys make them: R released, E pressed; 3 is the right hand first.
constexpr int32_t ACTION_RELOAD_KEY = 1;
constexpr int32_t ACTION_USE_KEY = 8;
constexpr int32_t HAND_SELECTOR = 3;
// The car beside a driver: its driver's seat this far before his eyes.
constexpr float CAR_SEAT_AHEAD = 0.5f;
// A driver on foot looks this far down (radians) and presses the use key
// every USE_PERIOD ticks.
constexpr float DRIVER_LOOK_DOWN = 0.9f;
constexpr int USE_PERIOD = 20;
// The drivers' places: rows along the spawn area's x, past its end.
constexpr float DRIVER_PLACES_START = 20.0f;
constexpr float DRIVER_PLACE_SPACING = 12.0f;
constexpr int DRIVER_PLACE_ROWS = 8;
// No other human's pelvis nearer the car's middle than this (horizontally).
constexpr float CAR_CLEARANCE = 3.5f;
// The automatic gear: lever column and row.
constexpr float LEVER_AUTOMATIC_COLUMN = 2.0f;
constexpr float LEVER_DRIVE_ROW = -1.0f;
constexpr int COMMAND_RING_MASK = PLAYER_COMMAND_RING_SIZE - 1;

// The clients' own rings: the commands each has queued (the host's read
// index, which the state messages bring back, confirms them) and the
// lengths of the voice packets of his microphone ring.
struct BenchClient
{
    int32_t commandWrite;
    InputCommandRecord commands[PLAYER_COMMAND_RING_SIZE];
    int32_t voiceWrite;
    int16_t voiceLengths[VOICE_PACKETS];
};
BenchClient benchClients[MAX_CLIENTS];
// 0 while the replay's rate is measured: its clients only walk, silent.
bool clientsAct = true;
uint8_t voiceBytes[INPUT_VOICE_PACKET_SIZE];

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

// A car of the first type set beside the human h, turned so that its
// driver's seat is the part of it nearest him, that seat CAR_SEAT_AHEAD
// before the middle of his view (where his use key looks for a seat).
void PlaceCarBeside(int h)
{
    const HumanBone& head = humans[h].bones[BONE_HEAD];
    const HumanBone& pelvis = humans[h].bones[BONE_PELVIS];
    Vec3 forward = Mat3Row(head.rotation, 2);
    forward = Vec3{-forward.x, 0.0f, -forward.z};
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (!(length > 0.0f))
        return;
    forward = Vec3{forward.x / length, 0.0f, forward.z / length};
    const Vec3 seat = vehicleTypes[0].seats[0];
    const Vec3 up{0.0f, 1.0f, 0.0f};
    Mat3 best{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    float bestAlong = 1e9f;
    for (int k = 0; k < 16; k++) {
        Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ZDRotateAndNormalizeMat3(&r, &up, (float)k * 0.3926991f);
        const Vec3 w = VecFromFrame(r, seat);
        const float along = w.x * forward.x + w.z * forward.z;
        if (along < bestAlong) {
            bestAlong = along;
            best = r;
        }
    }
    const Vec3 w = VecFromFrame(best, seat);
    const float ahead = 0.75f + CAR_SEAT_AHEAD;
    const Vec3 at{head.position.x + forward.x * ahead - w.x, pelvis.position.y,
                  head.position.z + forward.z * ahead - w.z};
    // Only where the car stands clear of every other human and vehicle: a
    // car made inside a body throws it across the city.
    for (int o = 0; o < MAX_HUMANS; o++) {
        if (o == h || !humans[o].inUse)
            continue;
        const Vec3 d = VecSub(humans[o].bones[BONE_PELVIS].position, at);
        if (d.x * d.x + d.z * d.z < CAR_CLEARANCE * CAR_CLEARANCE)
            return;
    }
    for (int v = 0; v < MAX_VEHICLES; v++) {
        if (!vehicles[v].inUse)
            continue;
        const Vec3 d = VecSub(vehicles[v].position, at);
        if (d.x * d.x + d.z * d.z < 2.0f * CAR_CLEARANCE * CAR_CLEARANCE)
            return;
    }
    vl_CreateVehicle(0, &at, nullptr, &best, 1);
}

// Gives each client's human what his role needs.
void EquipClient(int c)
{
    const int p = clientStates[c].playerIndex;
    const int h = (unsigned)p < (unsigned)MAX_PLAYERS ? players[p].humanIndex : -1;
    if ((unsigned)h >= (unsigned)MAX_HUMANS || !humans[h].inUse)
        return;
    if (c % CLIENT_ROLES == ROLE_SHOOT)
        GiveWeaponWithMagazines(h, GUN_TYPE, GUN_MAGAZINES);
    else if (c % CLIENT_ROLES == ROLE_DRIVE)
        PlaceCarBeside(h);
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
    voiceChat = clientsAct ? 1 : 0;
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
        // A driver starts on a place of his own beside the spawn area, where
        // his car has room.
        const SpawnArea area = spawnArea;
        if (clientsAct && c % CLIENT_ROLES == ROLE_DRIVE) {
            const int k = c / CLIENT_ROLES;
            spawnArea.origin.x += DRIVER_PLACES_START + DRIVER_PLACE_SPACING * (float)(k / DRIVER_PLACE_ROWS);
            spawnArea.origin.z += DRIVER_PLACE_SPACING * (float)(k % DRIVER_PLACE_ROWS);
        }
        RespawnPlayer(cs->playerIndex);
        spawnArea = area;
        benchClients[c] = BenchClient{};
    }
    for (int c = 0; c < clients && clientsAct; c++)
        EquipClient(c);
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

// Queues a hand-action command on client c's own ring, as his keys do.
void QueueBenchAction(int c, int32_t key)
{
    BenchClient* b = &benchClients[c];
    InputCommandRecord* r = &b->commands[b->commandWrite & COMMAND_RING_MASK];
    *r = InputCommandRecord{};
    r->kind = INPUT_COMMAND_ACTION;
    r->arg0 = key;
    r->arg1 = HAND_SELECTOR;
    r->arg2 = HAND_SELECTOR ^ 1;
    b->commandWrite = (b->commandWrite + 1) & COMMAND_RING_MASK;
}

// Client c's controls of this tick, by his role.
void FillBenchControls(int c, int tick, ClientInputMessage* m)
{
    const int h = ClientHuman(c);
    const bool seated = h >= 0 && humans[h].vehicleIndex >= 0;
    m->controlMode = h < 0 ? 0 : seated ? 2 : 1;
    if (seated) {
        m->controlAxes[PLAYER_INPUT_THROTTLE] = 1.0f;
        m->controlAxes[PLAYER_INPUT_STEERING] = (float)((c * 29) % 7 - 3) * 0.05f;
        m->controlAxes[PLAYER_INPUT_LEVER_COLUMN] = LEVER_AUTOMATIC_COLUMN;
        m->controlAxes[PLAYER_INPUT_LEVER_ROW] = LEVER_DRIVE_ROW;
        return;
    }
    m->controlAxes[PLAYER_INPUT_FORWARD] = 1.0f;
    m->controlAxes[PLAYER_INPUT_STRAFE] = (float)((c * 37) % 11 - 5) * 0.1f;
    switch (clientsAct ? c % CLIENT_ROLES : ROLE_WALK) {
    case ROLE_SHOOT:
        m->controlAxes[PLAYER_INPUT_FORWARD] = 0.25f;
        m->controlAxes[PLAYER_INPUT_AIM_PITCH] = -0.2f - 0.01f * (float)(c % 5);
        if ((tick + c) % FIRE_PERIOD < FIRE_PERIOD / 2)
            m->controlFlags |= PLAYER_CONTROL_FIRE;
        if ((tick + c) % RELOAD_PERIOD == 0)
            QueueBenchAction(c, ACTION_RELOAD_KEY);
        break;
    case ROLE_JUMP:
        if ((tick + c) % JUMP_PERIOD < JUMP_HOLD)
            m->controlFlags |= PLAYER_CONTROL_SPACE;
        break;
    case ROLE_DRIVE:
        // Stands still, crouched and looking down at the seat, until he is
        // in; he presses the use key now and then.
        m->controlAxes[PLAYER_INPUT_FORWARD] = 0.0f;
        m->controlAxes[PLAYER_INPUT_STRAFE] = 0.0f;
        m->controlAxes[PLAYER_INPUT_AIM_PITCH] = DRIVER_LOOK_DOWN;
        m->controlFlags |= PLAYER_CONTROL_CROUCH;
        if (h >= 0 && (tick + c) % USE_PERIOD == USE_PERIOD - 1) {
            m->controlFlags |= PLAYER_CONTROL_USE;
            QueueBenchAction(c, ACTION_USE_KEY);
        }
        break;
    default:
        break;
    }
}

// Every command of client c the host has not taken yet (its read index is
// what the state messages confirm), from that index on.
void FillBenchCommands(int c, ClientInputMessage* m)
{
    const int p = clientStates[c].playerIndex;
    const BenchClient* b = &benchClients[c];
    const int32_t read = (unsigned)p < (unsigned)MAX_PLAYERS ? players[p].commandRead & COMMAND_RING_MASK : 0;
    m->commandCount = InputCommandCount(b->commandWrite, read);
    m->firstCommand = read;
    for (int i = 0; i < m->commandCount; i++)
        m->commands[i] = b->commands[(read + i) & COMMAND_RING_MASK];
}

// A speaker's microphone gives a new packet every tick; his message
// carries the six slots before his ring's write index.
void FillBenchVoice(int c, ClientInputMessage* m)
{
    BenchClient* b = &benchClients[c];
    const bool speaks = clientsAct && c % SPEAKER_EVERY == 0;
    if (speaks) {
        b->voiceLengths[b->voiceWrite] = (int16_t)(VOICE_PACKET_BYTES + c % 9);
        b->voiceWrite = (b->voiceWrite + 1) & (VOICE_PACKETS - 1);
    }
    for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
        InputVoiceRecord* r = &m->voice[k];
        r->slot = InputVoiceSlot(b->voiceWrite, k);
        r->length = b->voiceLengths[r->slot];
        r->range = clientsAct ? (c / SPEAKER_EVERY) % 3 : 0;   // 0 for the replay's silent walkers
        std::memcpy(r->packet, voiceBytes, (size_t)r->length);
    }
    m->silent = speaks ? 0 : 1;
}

// The link between the clients and the host: at once and whole (the
// default), or each client confirming what he heard some ticks late
// (LINK_LAG_LEAST to LINK_LAG_MOST, by his index) and each message either
// way lost at a seeded chance.
struct BenchLink
{
    bool late;
    int lossPercent;
    uint32_t random;
};
BenchLink benchLink;
constexpr int LINK_LAG_LEAST = 10;
constexpr int LINK_LAG_MOST = 30;
constexpr int LINK_HISTORY = 64;   // ticks a client remembers (> LINK_LAG_MOST)
constexpr uint32_t LINK_SEED = 0x2545F491u;

// What the host had sent by a tick, as a client heard it (heard 0: the
// tick's messages were lost on the way to him).
struct ClientHeard
{
    int32_t heard;
    int32_t snapshot;
    int32_t relevance;
    int32_t stream;
    int32_t events;
};
ClientHeard clientHistory[MAX_CLIENTS][LINK_HISTORY];
ClientHeard clientLastConfirmed[MAX_CLIENTS];

// A message lost, at the link's chance (xorshift, seeded per run).
bool LinkLoses()
{
    if (benchLink.lossPercent <= 0)
        return false;
    uint32_t x = benchLink.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    benchLink.random = x;
    return (int)(x % 100u) < benchLink.lossPercent;
}

void StartBenchLink(bool late, int lossPercent)
{
    benchLink = BenchLink{late, lossPercent, LINK_SEED};
    std::memset(clientHistory, 0, sizeof clientHistory);
    for (ClientHeard& h : clientLastConfirmed)
        h = ClientHeard{1, -1, 0, 0, 0};
}

// Client c hears, or not, what the host sent up to this tick.
void HearTick(int c, int tick)
{
    const ClientState* cs = &clientStates[c];
    ClientHeard* h = &clientHistory[c][tick % LINK_HISTORY];
    *h = ClientHeard{LinkLoses() ? 0 : 1, snapshotTick, cs->relevanceWrite, cs->streamWrite, gameEventWrite};
}

// What client c confirms this tick: the newest tick he heard, his lag back.
ClientHeard HeardOfClient(int c, int tick)
{
    const int lag = benchLink.late ? LINK_LAG_LEAST + (c * 7) % (LINK_LAG_MOST - LINK_LAG_LEAST + 1) : 0;
    for (int t = tick - lag; t >= 0 && t > tick - LINK_HISTORY; t--)
        if (clientHistory[c][t % LINK_HISTORY].heard) {
            clientLastConfirmed[c] = clientHistory[c][t % LINK_HISTORY];
            break;
        }
    return clientLastConfirmed[c];
}

// Client c's input message of this tick, sent from his own socket to the
// host: his role's controls, his commands and voice, and the confirmation
// of what the host sent him last.
void SendBenchClientInput(int c, int tick)
{
    static ClientInputMessage m;
    const ClientState* cs = &clientStates[c];
    std::memset(&m, 0, sizeof m);
    m.gameSerial = gameSerial;
    FillBenchControls(c, tick, &m);
    m.eventsPlayed = gameEventWrite & 0xFFFF;
    m.snapshotAck = snapshotTick;
    m.cameraPosition = ClientHumanPosition(c);
    FillBenchCommands(c, &m);
    FillBenchVoice(c, &m);
    m.followedHuman = -1;
    m.relevanceAck = cs->relevanceWrite;
    m.streamAck = cs->streamWrite;
    if (benchLink.late || benchLink.lossPercent > 0) {
        const ClientHeard heard = HeardOfClient(c, tick);
        m.eventsPlayed = heard.events & 0xFFFF;
        m.snapshotAck = heard.snapshot;
        m.relevanceAck = heard.relevance;
        m.streamAck = heard.stream;
    }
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

// A hash of every datagram the clients took, in client order: two builds
// that sent the same bytes show the same value.
uint64_t receivedHash = 0;

// Takes (and throws away) what the host sent the clients.
void DrainClients(int clients, int64_t* bytes)
{
    static uint8_t buffer[65536];
    for (int c = 0; c < clients; c++) {
        ssize_t n;
        while ((n = recv(clientSocketsOfBench[c], buffer, sizeof buffer, 0)) > 0) {
            *bytes += n;
            receivedHash = HashTableBytes(buffer, (size_t)n, receivedHash);
        }
    }
}

void ClientsSide(int clients, int tick, int64_t* bytes)
{
    DrainClients(clients, bytes);
    for (int c = 0; c < clients; c++) {
        if (benchLink.late || benchLink.lossPercent > 0) {
            HearTick(c, tick);
            if (LinkLoses())
                continue;
        }
        SendBenchClientInput(c, tick);
    }
}

// One step of the game as the server runs it, its clients' side first, on
// the scripted clock; returns the next step's number.
int PlayOneStep(int clients, int tick, int64_t* bytes)
{
    ClientsSide(clients, tick, bytes);
    vl_AdvanceScriptedClock(STEP_LENGTH_MS);
    RunGameTick(0);
    return tick + 1;
}

// The measured step alone, apart from the settling ones, so that a
// profiler can collect just it (valgrind --toggle-collect='*MeasuredHostStep*').
[[gnu::noinline]] void MeasuredHostStep() { RunGameTick(0); }

void BM_HostStep(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    clientsAct = true;
    if (!PrepareProcess() || !StartFullServer(clients)) {
        state.SkipWithError("no sample city (run with VELMORA_DATA_DIR naming the sample data set)");
        CloseFullServer(clients);
        return;
    }
    vl_UseScriptedClock(100000);
    int64_t bytes = 0;
    int tick = 0;
    receivedHash = HashTableBytes(nullptr, 0);
    while (tick < SETTLE_STEPS)
        tick = PlayOneStep(clients, tick, &bytes);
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
    int inCars = 0;
    int voiceSlots = 0;
    for (int c = 0; c < clientCount; c++) {
        const Vec3 end = ClientHumanPosition(c);
        const int h = ClientHuman(c);
        walking += h >= 0;
        inCars += h >= 0 && humans[h].vehicleIndex >= 0;
        walked += std::hypot((double)end.x - start[c].x, (double)end.z - start[c].z);
        for (const VoiceSlot& v : clientStates[c].voiceSlots)
            voiceSlots += v.active != 0;
    }
    state.counters["clients"] = (double)clientCount;
    state.counters["humans_of_clients"] = (double)walking;
    state.counters["walked_per_human"] = walking > 0 ? walked / walking : 0.0;
    state.counters["traffic_cars"] = (double)aiDriverCount;
    state.counters["clients_in_cars"] = (double)inCars;
    state.counters["voice_slots_open"] = (double)voiceSlots;
    // The body table after the steps: two builds that ran the same steps
    // (--benchmark_min_time=0 runs one) show the same value when their
    // physics is bit for bit the same.
    state.counters["body_table_hash"] = (double)(HashTableBytes(rigidBodies, sizeof rigidBodies) & 0xFFFFFFFFu);
    state.counters["bytes_per_client_per_tick"] =
        (double)bytes / ((double)(state.iterations() > 0 ? state.iterations() : 1) * clients);
    // The snapshots, voice and events the host sent, the last step's too.
    int64_t lastBytes = 0;
    DrainClients(clients, &lastBytes);
    state.counters["sent_bytes_hash"] = (double)(receivedHash & 0xFFFFFFFFu);
    CloseFullServer(clients);
}
BENCHMARK(BM_HostStep)
    ->ArgNames({"clients"})
    ->Arg(64)
    ->Arg(128)
    ->Arg(255)
    ->Iterations(BenchCount(HOST_STEPS_MEASURED, HOST_STEPS_BRIEF))
    ->Unit(benchmark::kMillisecond);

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
    // 20 s of play; a brief run (VELMORA_BENCH_BRIEF=1) one second.
    const int MEASURED_STEPS = BenchCount(1250, 60);
    constexpr double STEPS_PER_MINUTE = 60000.0 / STEP_LENGTH_MS;
    int32_t before = 0, after = 0;
    int32_t stopped = 0;
    clientsAct = false;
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
        while (tick < SETTLE_STEPS)
            tick = PlayOneStep(clients, tick, &bytes);
        before = replaySize;
        for (int k = 0; k < MEASURED_STEPS; k++)
            tick = PlayOneStep(clients, tick, &bytes);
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


// The program's resident memory in MiB (what the system counts against it).
double ResidentMegabytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f == nullptr)
        return 0.0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Removes the files of a folder made for a run, then the folder.
void RemoveRunFolder(const char* folder)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            unlinkat(dirfd(dir), entry->d_name, 0);
    closedir(dir);
    rmdir(folder);
}

// A server's memory over a long game: the World game on the sample city with
// 128 walking clients, recorded from its reset as a host records it, its
// recording written out to a file in a per-user folder (file 1) or, as a
// host without one does, held in memory (file 0). The resident memory is
// taken after the settling steps, at each whole minute and at the end; the
// game lasts VELMORA_BENCH_GAME_MINUTES minutes of steps (3 unless set; a
// brief run a second). Run the two in processes of their own (--benchmark_filter), so
// that what the one run left in the allocator does not count in the other.
void BM_RecordingMemoryOverAGame(benchmark::State& state)
{
    const int toFile = (int)state.range(0);
    const int clients = (int)state.range(1);
    constexpr double STEPS_PER_MINUTE = 60000.0 / STEP_LENGTH_MS;
    const char* minutesText = std::getenv("VELMORA_BENCH_GAME_MINUTES");
    const double minutes = minutesText != nullptr && std::atof(minutesText) > 0 ? std::atof(minutesText) : 3.0;
    const int MEASURED_STEPS = BenchCount((int)(minutes * STEPS_PER_MINUTE), 60);
    char folder[] = "/tmp/velmora-recording-bench-XXXXXX";
    if (toFile && mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    char savedProfile[PATH_TEXT_SIZE];
    std::snprintf(savedProfile, sizeof savedProfile, "%s", profileDir);
    std::snprintf(profileDir, sizeof profileDir, "%s", toFile ? folder : "");
    double startMb = 0.0, endMb = 0.0, firstMinuteMb = 0.0, lastMinuteMb = 0.0;
    int32_t recorded = 0, inBuffer = 0, stopped = 0;
    clientsAct = false;
    for (auto _ : state) {
        if (!PrepareProcess() || !StartFullServer(clients, GAME_MODE_WORLD, "sample")) {
            state.SkipWithError("no sample map (run with VELMORA_DATA_DIR naming the sample data set)");
            CloseFullServer(clients);
            break;
        }
        vl_UseScriptedClock(100000);
        int64_t bytes = 0;
        int tick = 0;
        while (tick < SETTLE_STEPS)
            tick = PlayOneStep(clients, tick, &bytes);
        startMb = ResidentMegabytes();
        std::printf("file %d, after the settling steps: resident %.1f MB\n", toFile, startMb);
        double minuteStartMb = startMb;
        for (int k = 0; k < MEASURED_STEPS; k++) {
            tick = PlayOneStep(clients, tick, &bytes);
            if ((k + 1) % (int)STEPS_PER_MINUTE == 0) {
                const double now = ResidentMegabytes();
                std::printf("file %d, game minute %d: resident %.1f MB, recorded %.1f MB, in the buffer %.1f MB\n",
                            toFile, (k + 1) / (int)STEPS_PER_MINUTE, now, replaySize / (1024.0 * 1024.0),
                            (replaySize - replaySpooledBytes) / (1024.0 * 1024.0));
                std::fflush(stdout);
                lastMinuteMb = now - minuteStartMb;
                if (k + 1 == (int)STEPS_PER_MINUTE)
                    firstMinuteMb = lastMinuteMb;
                minuteStartMb = now;
            }
        }
        endMb = ResidentMegabytes();
        recorded = replaySize;
        inBuffer = replaySize - replaySpooledBytes;
        stopped = replayRecordingStopped;
        CloseFullServer(clients);
    }
    clientsAct = true;
    std::snprintf(profileDir, sizeof profileDir, "%s", savedProfile);
    if (toFile)
        RemoveRunFolder(folder);
    state.counters["rss_start_mb"] = startMb;
    state.counters["rss_end_mb"] = endMb;
    state.counters["rss_mb_per_minute"] = (endMb - startMb) / ((double)MEASURED_STEPS / STEPS_PER_MINUTE);
    // What the first and the last whole minute added: a warm-up or a growth.
    state.counters["rss_first_minute_mb"] = firstMinuteMb;
    state.counters["rss_last_minute_mb"] = lastMinuteMb;
    state.counters["recorded_mb"] = (double)recorded / (1024.0 * 1024.0);
    state.counters["in_buffer_mb"] = (double)inBuffer / (1024.0 * 1024.0);
    state.counters["recording_stopped"] = stopped;
}
BENCHMARK(BM_RecordingMemoryOverAGame)
    ->ArgNames({"file", "clients"})
    ->Args({1, 128})
    ->Args({0, 128})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The step over a whole game: a dedicated server's step (RunDedicatedStep)
// on the World game of the sample city with 128 walking clients, silent, for
// VELMORA_BENCH_GAME_SECONDS seconds of game time (600 when unset, 2 in a
// brief run), 62.5 steps a second on the scripted clock. Prints, per minute
// of game, the processor time a step took (this thread's), the stages'
// shares of it and the process's resident memory, so that what grows over a
// long game shows. The counters hold the second minute's and the last
// minute's step and their ratio; the whole run is one iteration.
constexpr int GAME_CLIENTS = 128;
constexpr int STEPS_PER_GAME_MINUTE = (int)(60000 / STEP_LENGTH_MS);

int GameSecondsOfBench()
{
    if (BenchRunsBrief())
        return 2;
    const char* text = std::getenv("VELMORA_BENCH_GAME_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 600;
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The stages timed apart: each entry of the tick's stage table is wrapped
// by one that adds its processor time to its own sum.
enum TimedStage
{
    TIMED_RECEIVE,
    TIMED_PLAYERS,
    TIMED_PHYSICS,
    TIMED_RULES,
    TIMED_SNAPSHOTS,
    TIMED_BULLETS,
    TIMED_EFFECTS,
    TIMED_EXPIRE,
    TIMED_STAGES,
};
const char* const TIMED_STAGE_NAMES[TIMED_STAGES] = {"receive", "players", "physics", "rules",
                                                     "snapshots", "bullets", "effects", "expire"};
void (*timedStageCalls[TIMED_STAGES])();
double timedStageSeconds[TIMED_STAGES];

template <int K>
void TimedStageCall()
{
    const double t0 = ThreadCpuSeconds();
    timedStageCalls[K]();
    timedStageSeconds[K] += ThreadCpuSeconds() - t0;
}

void WrapTimedStages()
{
    void (**entries[TIMED_STAGES])() = {
        &gameTickStages.receiveClientMessages, &gameTickStages.updatePlayers, &gameTickStages.stepPhysics,
        &gameTickStages.updateGameRules,       &gameTickStages.sendSnapshots, &gameTickStages.updateBullets,
        &gameTickStages.playEventEffects,      &gameTickStages.expireBullets};
    void (*wrappers[TIMED_STAGES])() = {TimedStageCall<0>, TimedStageCall<1>, TimedStageCall<2>, TimedStageCall<3>,
                                        TimedStageCall<4>, TimedStageCall<5>, TimedStageCall<6>, TimedStageCall<7>};
    for (int k = 0; k < TIMED_STAGES; k++) {
        timedStageCalls[k] = *entries[k];
        timedStageSeconds[k] = 0.0;
        *entries[k] = wrappers[k];
    }
}

// The entries in use of the tables a long game could fill: vehicles,
// humans, items, bodies, joints, physics nodes, bullets.
void PrintTablesInUse()
{
    int v = 0, h = 0, i = 0, b = 0, j = 0;
    for (const Vehicle& r : vehicles)
        v += r.inUse != 0;
    for (const Human& r : humans)
        h += r.inUse != 0;
    for (const Item& r : items)
        i += r.inUse != 0;
    for (const RigidBody& r : rigidBodies)
        b += r.inUse != 0;
    for (const Joint& r : joints)
        j += r.inUse != 0;
    std::printf(", vehicles %d humans %d items %d bodies %d joints %d nodes %d bullets %d", v, h, i, b, j,
                physicsNodeCount, bulletCount);
}

// The measured step alone (valgrind --toggle-collect='*MeasuredDedicatedStep*').
[[gnu::noinline]] void MeasuredDedicatedStep() { RunDedicatedStep(); }

// Instruction counts over windows of the game, without the machine's noise:
// under callgrind (--instr-atstart=no --collect-atstart=no
// --toggle-collect='*MeasuredDedicatedStep*'), VELMORA_BENCH_CALLGRIND_MINUTES
// names the game minutes ("2,6,10") whose last VELMORA_BENCH_CALLGRIND_STEPS
// steps (600 unless set) are instrumented, each dumped as "minute N". Outside
// callgrind the requests do nothing; unset, the whole game runs uninstrumented.
constexpr int CALLGRIND_MINUTES_MAX = 16;
struct CallgrindWindows
{
    int count;
    int minutes[CALLGRIND_MINUTES_MAX];
    int steps;
};

CallgrindWindows CallgrindWindowsOfBench()
{
    CallgrindWindows w{};
    const char* text = std::getenv("VELMORA_BENCH_CALLGRIND_MINUTES");
    while (text != nullptr && *text != '\0' && w.count < CALLGRIND_MINUTES_MAX) {
        char* end = nullptr;
        const long minute = std::strtol(text, &end, 10);
        if (end == text)
            break;
        if (minute > 0)
            w.minutes[w.count++] = (int)minute;
        text = *end == ',' ? end + 1 : end;
    }
    const char* stepsText = std::getenv("VELMORA_BENCH_CALLGRIND_STEPS");
    w.steps = stepsText != nullptr && std::atoi(stepsText) > 0 ? std::atoi(stepsText) : 600;
    if (w.steps > STEPS_PER_GAME_MINUTE)
        w.steps = STEPS_PER_GAME_MINUTE;
    return w;
}

// The window step `tick` opens (its minute), or -1; a window is the last
// w.steps steps of its minute.
int CallgrindWindowOpenedAt(const CallgrindWindows& w, int tick)
{
    for (int k = 0; k < w.count; k++)
        if (tick == w.minutes[k] * STEPS_PER_GAME_MINUTE - w.steps)
            return w.minutes[k];
    return -1;
}

// True when step `tick` is the last of a window.
bool CallgrindWindowClosedAt(const CallgrindWindows& w, int tick)
{
    for (int k = 0; k < w.count; k++)
        if (tick + 1 == w.minutes[k] * STEPS_PER_GAME_MINUTE)
            return true;
    return false;
}

void BM_HostStepOverGame(benchmark::State& state)
{
    const int seconds = GameSecondsOfBench();
    const int steps = (int)((int64_t)seconds * 1000 / STEP_LENGTH_MS);
    const int minutes = (steps + STEPS_PER_GAME_MINUTE - 1) / STEPS_PER_GAME_MINUTE;
    double secondMinute = 0.0, lastMinute = 0.0;
    clientsAct = false;
    for (auto _ : state) {
        if (!PrepareProcess() || !StartFullServer(GAME_CLIENTS)) {
            state.SkipWithError("no sample city (run with VELMORA_DATA_DIR naming the sample data set)");
            CloseFullServer(GAME_CLIENTS);
            return;
        }
        vl_UseScriptedClock(100000);
        WrapTimedStages();
        int64_t bytes = 0;
        double minuteSeconds = 0.0;
        int minuteSteps = 0;
        std::printf("game minute, ms a step, stages (ms a step), tables in use, resident memory\n");
        const CallgrindWindows windows = CallgrindWindowsOfBench();
        for (int tick = 0; tick < steps; tick++) {
            const int windowMinute = CallgrindWindowOpenedAt(windows, tick);
            if (windowMinute > 0) {
                CALLGRIND_START_INSTRUMENTATION;
                CALLGRIND_ZERO_STATS;
            }
            ClientsSide(GAME_CLIENTS, tick, &bytes);
            vl_AdvanceScriptedClock(STEP_LENGTH_MS);
            const double t0 = ThreadCpuSeconds();
            MeasuredDedicatedStep();
            minuteSeconds += ThreadCpuSeconds() - t0;
            if (CallgrindWindowClosedAt(windows, tick)) {
                char name[32];
                std::snprintf(name, sizeof name, "minute %d", tick / STEPS_PER_GAME_MINUTE + 1);
                CALLGRIND_DUMP_STATS_AT(name);
                CALLGRIND_STOP_INSTRUMENTATION;
            }
            minuteSteps++;
            if (minuteSteps < STEPS_PER_GAME_MINUTE && tick + 1 < steps)
                continue;
            const int minute = tick / STEPS_PER_GAME_MINUTE + 1;
            const double ms = minuteSeconds * 1000.0 / minuteSteps;
            std::printf("%d, %.3f,", minute, ms);
            for (int k = 0; k < TIMED_STAGES; k++) {
                std::printf(" %s %.3f", TIMED_STAGE_NAMES[k], timedStageSeconds[k] * 1000.0 / minuteSteps);
                timedStageSeconds[k] = 0.0;
            }
            PrintTablesInUse();
            std::printf(", %.0f MB\n", ResidentMegabytes());
            std::fflush(stdout);
            if (minute == 2 || (minute == 1 && minutes == 1))
                secondMinute = ms;
            lastMinute = ms;
            minuteSeconds = 0.0;
            minuteSteps = 0;
        }
        ResetGameTickStages();
        CloseFullServer(GAME_CLIENTS);
    }
    state.counters["game_seconds"] = seconds;
    state.counters["ms_step_minute_2"] = secondMinute;
    state.counters["ms_step_last_minute"] = lastMinute;
    state.counters["last_over_second"] = secondMinute > 0.0 ? lastMinute / secondMinute : 0.0;
}
BENCHMARK(BM_HostStepOverGame)->Iterations(1)->Unit(benchmark::kSecond);

// The dedicated server's loop (RunDedicatedStep, what the dedicated program
// runs each step) with 128 acting clients as BM_HostStep has them, over
// links of four kinds: confirming at once, and confirming 10 to 30 ticks late
// (each client his own lag) with 0%, 5% and 20% of the messages lost each way
// (seeded, the same losses every run). A late client's snapshots are built
// against older baselines. Under callgrind collect *MeasuredDedicatedStep*.
constexpr int LINK_STEPS_MEASURED = 120;
constexpr int LINK_STEPS_BRIEF = 3;

void BM_DedicatedStepOverLinks(benchmark::State& state)
{
    const bool late = state.range(0) != 0;
    const int lossPercent = (int)state.range(1);
    const int clients = GAME_CLIENTS;
    clientsAct = true;
    if (!PrepareProcess() || !StartFullServer(clients)) {
        state.SkipWithError("no sample city (run with VELMORA_DATA_DIR naming the sample data set)");
        CloseFullServer(clients);
        return;
    }
    StartBenchLink(late, lossPercent);
    vl_UseScriptedClock(100000);
    int64_t bytes = 0;
    int tick = 0;
    // Settled past the longest lag, so every client confirms snapshots.
    while (tick < SETTLE_STEPS + LINK_LAG_MOST) {
        ClientsSide(clients, tick++, &bytes);
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        RunDedicatedStep();
    }
    bytes = 0;
    // Under callgrind (--instr-atstart=no) only the measured steps are
    // instrumented, each case dumped apart.
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    for (auto _ : state) {
        state.PauseTiming();
        ClientsSide(clients, tick++, &bytes);
        vl_AdvanceScriptedClock(STEP_LENGTH_MS);
        state.ResumeTiming();
        MeasuredDedicatedStep();
    }
    char dumpName[48];
    std::snprintf(dumpName, sizeof dumpName, "late %d loss %d", late ? 1 : 0, lossPercent);
    CALLGRIND_DUMP_STATS_AT(dumpName);
    CALLGRIND_STOP_INSTRUMENTATION;
    int64_t lastBytes = 0;
    DrainClients(clients, &lastBytes);
    int humansOfClients = 0;
    for (int c = 0; c < clients; c++)
        humansOfClients += ClientHuman(c) >= 0;
    state.counters["humans_of_clients"] = humansOfClients;
    state.counters["bytes_per_client_per_tick"] =
        (double)bytes / ((double)(state.iterations() > 0 ? state.iterations() : 1) * clients);
    state.counters["body_table_hash"] = (double)(HashTableBytes(rigidBodies, sizeof rigidBodies) & 0xFFFFFFFFu);
    StartBenchLink(false, 0);
    CloseFullServer(clients);
}
BENCHMARK(BM_DedicatedStepOverLinks)
    ->ArgNames({"late", "loss_percent"})
    ->Args({0, 0})
    ->Args({0, 20})
    ->Args({1, 0})
    ->Args({1, 5})
    ->Args({1, 20})
    ->Iterations(BenchCount(LINK_STEPS_MEASURED, LINK_STEPS_BRIEF))
    ->Unit(benchmark::kMillisecond);

}  // namespace
