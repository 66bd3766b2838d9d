// What the host sends, byte for byte: a scripted world with many clients
// (near and far viewpoints, own humans alive and dead, prompt, late, lapsed
// and missing confirmations, rejoins, send budgets, event backlogs, data
// streams, items crossing the relevance ranges, ties of priority at every
// cap) is stepped through SendSnapshots, and a hash of every datagram and of
// the replay recording is compared with the one the scheduler has always
// given. Any change in which entities a client gets, in which order, against
// which baseline, changes the hash.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec_test_support.h"
#include "items/item_data_streams.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/datagram_transport.h"
#include "net/listen_server.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"
#include "rules/rules_reset.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "world/world_memory.h"

namespace {

constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

uint64_t sentHash;
int64_t sentDatagrams;
int64_t sentBytes;

void Mix(uint64_t* h, const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++)
        *h = (*h ^ p[i]) * FNV_PRIME;
}

// Every datagram goes to a platform peer (address 0), so nothing leaves the
// process and nothing can be lost on the way. Once a message has gone whole,
// the buffer is filled with ones: no bit of the next datagram, padding
// included, may show what the buffer held before (another client's message).
void CaptureDatagram(uint64_t peer, const void* data, uint32_t size)
{
    Mix(&sentHash, &peer, sizeof peer);
    Mix(&sentHash, &size, sizeof size);
    Mix(&sentHash, data, size);
    sentDatagrams++;
    sentBytes += size;
    const uint8_t* d = (const uint8_t*)data;
    const bool fragment = size >= 8 && std::memcmp(d, "7DFF", 4) == 0;
    if (!fragment || d[6] + 1 == d[7])
        std::memset(sendStream.data, 0xFF, sizeof sendStream.data);
}

// A fixed generator, so the scene is the same on every library.
struct Lcg
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Unit() { return (float)(Next() & 0xFFFF) / 65536.0f; }   // 0..1
};

struct Scene
{
    int clients;
    int ticks;
    uint64_t datagramHash;
    uint64_t recordingHash;
    int64_t datagrams;
};

constexpr int HUMANS = 200;
constexpr int ITEMS = 900;
constexpr int VEHICLES = 150;   // past the 128 records that compete
constexpr int TRAFFIC = 300;

Mat3 Turn(float c, float s)
{
    return Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
}

void PlaceWorld(Lcg* rng)
{
    for (int h = 0; h < HUMANS; h++) {
        Human* hu = &humans[h];
        hu->inUse = 1;
        hu->health = 100;
        hu->playerIndex = -1;
        hu->vehicleIndex = h % 9 == 0 ? h % VEHICLES : -1;
        hu->position = Vec3{(float)(h % 20) * 30.0f, 2, (float)(h / 20) * 30.0f};
        for (HumanBone& b : hu->bones)
            b.rotation = Turn(1, 0);
    }
    for (int i = 0; i < ITEMS; i++) {
        Item* it = &items[i];
        it->inUse = 1;
        it->type = 1 + i % 7;
        it->holderHuman = it->parentItem = -1;
        it->slot = -1;
        it->asleep = i % 5 == 0;
        it->concealed = i % 31 == 0;
        // Rows spread over 900 x 450 units: some clients see all, some none.
        it->position = Vec3{(float)(i % 30) * 30.0f + rng->Unit(), 1, (float)(i / 30) * 15.0f};
        it->rotation = Turn(1, 0);
    }
    // Items held by humans, some in the hands (slots 0..2), some pocketed.
    for (int i = 0; i < ITEMS; i += 13) {
        items[i].holderHuman = (i / 13) % HUMANS;
        items[i].slot = (i / 13) % 6;
    }
    for (int v = 0; v < VEHICLES; v++) {
        Vehicle* ve = &vehicles[v];
        ve->inUse = 1;
        ve->vehicleClass = v % 17 == 0 ? 3 : 1;
        ve->type = v % 11 == 0 ? 13 : 2;
        ve->aiDriver = v % 6 == 0 ? v : -1;
        ve->wheelCount = 4;
        ve->position = Vec3{(float)(v % 15) * 40.0f, 2, (float)(v / 15) * 40.0f};
        ve->rotation = Turn(1, 0);
    }
    aiDriverCount = TRAFFIC;
    for (int t = 0; t < TRAFFIC; t++) {
        AIDriver* a = &aiDrivers[t];
        a->vehicleIndex = t % 6 == 0 && t < VEHICLES ? t : -1;
        a->vehicleType = t % 40;
        a->colour = t % 16;
        a->position = Vec3{(float)(t % 25) * 25.0f, 2, (float)(t / 25) * 33.0f};
    }
    // Data streams on some items, queued to clients standing beside them.
    for (int i = 0; i < 40; i++) {
        const int item = i * 20;
        const int record = i;
        DataStream* d = &dataStreams[record];
        d->inUse = 1;
        d->kind = i % 2 == 0 ? DATA_STREAM_ITEM_BLOCK : DATA_STREAM_SCREEN_LINE;
        d->sequence = 1;
        d->target = item;
        d->offset = i % 8;
        d->length = 10 + i;
        for (int b = 0; b < DATA_STREAM_BYTES; b++)
            d->data[b] = (uint8_t)(b * 7 + i);
        StoreItemDataStream(item, record, i % 3);
    }
}

// One tick of change: motion everywhere, humans leaving and coming back,
// items crossing the ranges and being hidden, new descriptions, streams
// stored again, bursts of events.
void MoveWorld(Lcg* rng, int tick)
{
    for (int h = 0; h < HUMANS; h++) {
        Human* hu = &humans[h];
        hu->position.x += rng->Unit() - 0.5f;
        hu->position.z += 0.3f * (float)((h % 5) - 2);
        const float c = 1.0f - 0.001f * (float)((tick + h) % 40);
        hu->bones[(tick + h) % HUMAN_BONE_COUNT].rotation = Turn(c, 0.04f * (float)(h % 7));
        if (h % 23 == tick % 23)
            hu->inUse = !hu->inUse;
        if (h % 37 == tick % 37)
            humanChangeCounter[h]++;
    }
    for (int i = 0; i < ITEMS; i++) {
        Item* it = &items[i];
        if (i % 3 == 0)
            it->position.x += 4.0f * (float)((i % 7) - 3);
        if (i % 97 == tick % 97)
            it->concealed = !it->concealed;
        if (i % 53 == tick % 53)
            itemChangeCounter[i]++;
        if (i % 41 == tick % 41)
            it->asleep = !it->asleep;
        if (i % 211 == tick % 211)
            it->inUse = !it->inUse;
    }
    for (int v = 0; v < VEHICLES; v++) {
        Vehicle* ve = &vehicles[v];
        ve->steer = 0.1f * (float)((v + tick) % 9 - 4);
        ve->velocity = Vec3{0.002f * (float)(v % 13), 0, 0.001f * (float)(tick % 11)};
        ve->position.x += ve->velocity.x * 60.0f;
        ve->position.z += ve->velocity.z * 60.0f;
        ve->engineRevs = (v * 97 + tick * 31) % 9000;
    }
    for (int t = 0; t < TRAFFIC; t++) {
        AIDriver* a = &aiDrivers[t];
        a->steer = 0.05f * (float)((t + tick) % 7 - 3);
        a->velocity = Vec3{0.003f * (float)(t % 9), 0, 0};
        a->position.x += a->velocity.x * 60.0f;
        a->heading = 0.01f * (float)(tick + t);
        if (t % 71 == tick % 71)
            a->colour = (a->colour + 1) % 16;
    }
    if (tick % 10 == 4) {
        const int item = (tick / 10 % 40) * 20;
        StoreItemDataStream(item, tick / 10 % 40, (tick / 10) % 3);
    }
    // A burst of events now and then leaves the clients a backlog.
    const int events = tick % 25 == 7 ? 30 : tick % 3;
    for (int e = 0; e < events; e++) {
        char line[32];
        std::snprintf(line, sizeof line, "t%d e%d", tick, e);
        PostTextEvent(TEXT_CHANNEL_NOTICE, line, -1, 0);
    }
}

void JoinClients(int clients, Lcg* rng)
{
    clientCount = clients;
    for (int k = 0; k < clients; k++) {
        ResetClientRecord(k);
        ClientState* cs = &clientStates[k];
        cs->address = 0;
        cs->peerId = 1000 + (uint64_t)k;
        // A few clients have not confirmed the game yet: they get its
        // information first.
        cs->ackedGameSerial = k % 19 == 5 ? -1 : gameSerial;
        cs->playerIndex = CreatePlayer();
        // Cameras near the world, some beside a streamed item, some far off.
        if (k % 11 == 3)
            cs->cameraPosition = Vec3{10000, 0, 10000};
        else if (k % 7 == 2)
            cs->cameraPosition = items[(k % 40) * 20].position;
        else
            cs->cameraPosition = Vec3{rng->Unit() * 900.0f, 2, rng->Unit() * 450.0f};
        // Half of the clients play a human of their own.
        if (k % 2 == 0 && k / 2 < HUMANS) {
            const int h = k / 2;
            players[cs->playerIndex].humanIndex = h;
            humans[h].playerIndex = cs->playerIndex;
            if (k % 8 == 6)
                humans[h].health = 0;   // dead: the camera is the viewpoint
        }
    }
}

// How each client confirms: at once, late (up to 204 snapshots), not at all, only
// for a while (its baselines then age out), and now and then a rejoin.
void Confirm(int clients, int tick)
{
    for (int k = 0; k < clients; k++) {
        ClientState* cs = &clientStates[k];
        switch (k % 5) {
        case 0:
        case 4:
            cs->snapshotAck = snapshotTick;
            break;
        case 1:
            // Confirmations that arrive late, some too late to count.
            if (tick % 3 != 0)
                continue;
            cs->snapshotAck = snapshotTick - (tick * 13) % 205;
            break;
        case 2:
            continue;
        case 3:
            if (tick > 20)
                continue;
            cs->snapshotAck = snapshotTick;
            break;
        }
        ApplySnapshotAck(k);
        cs->relevanceAck = cs->relevanceWrite;
        cs->streamAck = cs->streamWrite;
        if (cs->ackedGameSerial != gameSerial && tick == 3)
            cs->ackedGameSerial = gameSerial;
        if (k % 13 == 9 && tick % 60 == 30) {
            const int p = cs->playerIndex;
            const Vec3 camera = cs->cameraPosition;
            ResetClientRecord(k);
            cs->address = 0;
            cs->peerId = 1000 + (uint64_t)k;
            cs->ackedGameSerial = gameSerial;
            cs->playerIndex = p;
            cs->cameraPosition = camera;
        }
    }
}

Scene RunScene(int clients, int ticks)
{
    ResetCodecTables();
    ResetRulesState();
    std::vector<uint8_t> recording((size_t)REPLAY_BUFFER_BYTES, 0);
    uint8_t* savedBuffer = replayBuffer;
    const int32_t savedCapacity = replayCapacity;
    replayBuffer = recording.data();
    replayCapacity = REPLAY_BUFFER_BYTES;
    replayPosition = 0;
    replaySize = 0;
    const PeerPacketSendFunction savedSend = peerPacketSend;
    peerPacketSend = CaptureDatagram;
    sentHash = FNV_OFFSET;
    sentDatagrams = 0;
    sentBytes = 0;

    isHost = 1;
    roundState = ROUND_STATE_RUNNING;
    Lcg rng{12345};
    PlaceWorld(&rng);
    JoinClients(clients, &rng);
    for (int tick = 1; tick <= ticks; tick++) {
        MoveWorld(&rng, tick);
        gameTick = tick;
        for (int k = 0; k < clients; k++)
            clientStates[k].sendCredit = (k + tick) % 7 == 0 ? 1 : INT_MIN / 2;
        SendSnapshots();
        Confirm(clients, tick);
    }

    Scene s = {clients, ticks, sentHash, FNV_OFFSET, sentDatagrams};
    Mix(&s.recordingHash, recording.data(), (size_t)replaySize);
    peerPacketSend = savedSend;
    replayBuffer = savedBuffer;
    replayCapacity = savedCapacity;
    replayPosition = 0;
    replaySize = 0;
    ResetCodecTables();
    ResetRulesState();
    return s;
}

// Many clients for a short while, and a few for longer than the snapshot
// ring, so baselines wrap and age out.
TEST(SnapshotSendTest, EveryDatagramAndTheRecordingMatchTheKnownBytes)
{
    const Scene expected[] = {
        {255, 40, 0xf638c3041c36c245ull, 0x92e99efc875742cbull, 29687},
        {12, 300, 0xa2b88bfcb4c7e9b5ull, 0x10c42557d135fac6ull, 9357},
    };
    for (const Scene& e : expected) {
        const Scene s = RunScene(e.clients, e.ticks);
        if (s.datagramHash != e.datagramHash || s.recordingHash != e.recordingHash || s.datagrams != e.datagrams)
            std::printf("now {%d, %d, 0x%016llxull, 0x%016llxull, %lld}\n", s.clients, s.ticks,
                        (unsigned long long)s.datagramHash, (unsigned long long)s.recordingHash,
                        (long long)s.datagrams);
        EXPECT_EQ(s.datagrams, e.datagrams) << e.clients;
        EXPECT_EQ(s.datagramHash, e.datagramHash) << e.clients;
        EXPECT_EQ(s.recordingHash, e.recordingHash) << e.clients;
    }
}

// A message in a buffer full of ones, which must not show in it.
void StartCleanMessage()
{
    std::memset(sendStream.data, 0xFF, sizeof sendStream.data);
    BeginMessage(MSG_TICK_STATE);
}

// Inside a send step every client reads the view gathered at its begin; a
// lone call gathers its own. Both must give every client the same section:
// each tick every client is written both ways from the same records.
TEST(SnapshotSendTest, ASectionWrittenInsideAStepEqualsOneWrittenAlone)
{
    ResetCodecTables();
    ResetRulesState();
    constexpr int CLIENTS = 16;
    Lcg rng{777};
    PlaceWorld(&rng);
    JoinClients(CLIENTS, &rng);
    for (int k = 0; k < CLIENTS; k++)
        clientStates[k].viewpoint = clientStates[k].cameraPosition;
    std::vector<ClientState> before((size_t)CLIENTS);
    std::vector<uint8_t> alone;
    int differing = 0;
    for (int tick = 1; tick <= 60; tick++) {
        MoveWorld(&rng, tick);
        snapshotTick += 1;
        BuildWorldSnapshot();
        std::memcpy(before.data(), clientStates, sizeof(ClientState) * CLIENTS);
        std::vector<std::vector<uint8_t>> alones((size_t)CLIENTS);
        for (int k = 0; k < CLIENTS; k++) {
            StartCleanMessage();
            WriteWorldSnapshot(k, clientStates[k].playerIndex);
            alones[(size_t)k].assign(sendStream.data, sendStream.data + SentMessageSize());
        }
        std::memcpy(clientStates, before.data(), sizeof(ClientState) * CLIENTS);
        BeginSnapshotStep();
        for (int k = 0; k < CLIENTS; k++) {
            StartCleanMessage();
            WriteWorldSnapshot(k, clientStates[k].playerIndex);
            const std::vector<uint8_t> inside(sendStream.data, sendStream.data + SentMessageSize());
            differing += inside != alones[(size_t)k];
        }
        EndSnapshotStep();
        Confirm(CLIENTS, tick);
    }
    EXPECT_EQ(differing, 0);
    ResetCodecTables();
    ResetRulesState();
}

}  // namespace
