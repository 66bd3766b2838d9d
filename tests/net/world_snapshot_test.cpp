// World snapshots from host to client over many ticks with random motion
// and lost messages and acknowledgements: every entity a snapshot carries
// decodes to exactly the host's quantized values. Plus the traffic list
// layout and the refusal of bad fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "codec_test_support.h"
#include "foundation/vec3_ops.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "records/screen_slot.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

namespace {

Mat3 RandomRotation(std::mt19937* rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Quat q{u(*rng), u(*rng), u(*rng), u(*rng)};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = Quat{q.x / n, q.y / n, q.z / n, q.w / n};
    Mat3 m;
    ZDMakeMat3FromQuat(&m, &q);
    return m;
}

class WorldSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        intersectionCount = 0;
    }
    void TearDown() override { intersectionCount = 0; }

    static void SendOne(int client)
    {
        snapshotTick += 1;
        BuildWorldSnapshot();
        BeginMessage(5);
        WriteWorldSnapshot(client, -1);
    }
};

TEST_F(WorldSnapshotTest, ClientRingsMatchTheHostOverManyTicksWithLosses)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> percent(0, 99);
    const int humanCount = 14, itemCount = 45, vehicleCount = 6, trafficCount = 24;
    Vec3 humanPos[humanCount], itemPos[itemCount], vehiclePos[vehicleCount], trafficPos[trafficCount];
    float sentSpin[vehicleCount] = {};
    for (auto& p : humanPos)
        p = Vec3{u(rng) * 100, 5 + u(rng), u(rng) * 100};
    for (auto& p : itemPos)
        p = Vec3{u(rng) * 150, 5 + u(rng), u(rng) * 150};
    for (auto& p : vehiclePos)
        p = Vec3{u(rng) * 100, 5, u(rng) * 100};
    for (auto& p : trafficPos)
        p = Vec3{u(rng) * 300, 5, u(rng) * 300};
    aiDriverCount = trafficCount;
    intersectionCount = 3;
    for (int k = 0; k < 3; k++)
        intersections[k].lights[1] = k;

    long compared = 0;
    int ackOutage = 0;
    for (int tick = 0; tick < 400; tick++) {
        // The host world moves; descriptive fields are set again each tick.
        for (int h = 0; h < humanCount; h++) {
            Human* hu = &humans[h];
            hu->inUse = 1;
            hu->health = 100;
            hu->playerIndex = -1;
            hu->vehicleIndex = h == 2 ? 300 : -1;
            hu->seat = 0;
            hu->hairColor = h % 12;
            humanPos[h].x += u(rng) * 0.2f;
            hu->position = humanPos[h];
            for (int b = 0; b < SNAPSHOT_BONES; b++)
                if (percent(rng) < 30 || tick == 0)
                    hu->bones[b].rotation = RandomRotation(&rng);
        }
        for (int i = 0; i < itemCount; i++) {
            Item* it = &items[i];
            it->inUse = 1;
            it->type = i % 3 == 0 ? ITEM_WALKIE_TALKIE : ITEM_BRIEFCASE;
            it->holderHuman = -1;
            it->parentItem = -1;
            it->slot = -1;
            if (percent(rng) < 50)
                itemPos[i].z += u(rng) * 3.0f;
            it->position = itemPos[i];
            if (percent(rng) < 20 || tick == 0)
                it->rotation = RandomRotation(&rng);
        }
        if (tick == 150)
            itemChangeCounter[4] += 1;
        for (int v = 0; v < vehicleCount; v++) {
            Vehicle* ve = &vehicles[v];
            ve->inUse = 1;
            ve->vehicleClass = 1;
            ve->aiDriver = v == 1 ? 1023 : -1;
            vehiclePos[v].x += u(rng);
            ve->position = vehiclePos[v];
            ve->rotation = RandomRotation(&rng);
            ve->steerAngle = u(rng) * 0.5f;
            ve->engineRevs = 1000 + v;
            // Skids over the whole 0..1 range (the top half of the 8-bit
            // field too) and spins either way; every few ticks a jump that
            // needs the absolute form.
            ve->wheelCount = 4;
            for (int w = 0; w < 4; w++) {
                VehicleWheel* wheel = &ve->wheels[w];
                const bool jump = percent(rng) < 30;
                wheel->skid = jump ? 0.5f + 0.5f * u(rng) : wheel->skid + 0.01f * u(rng);
                wheel->skid = wheel->skid < 0 ? 0 : (wheel->skid > 1 ? 1 : wheel->skid);
                wheel->spin = jump ? u(rng) : wheel->spin + 0.01f * u(rng);
                wheel->previousSkid = jump ? 0.9f + 0.1f * u(rng) : wheel->previousSkid;
            }
            sentSpin[v] = ve->wheels[2].spin;
        }
        for (int t = 0; t < trafficCount; t++) {
            trafficPos[t].z += u(rng);
            aiDrivers[t].position = trafficPos[t];
            aiDrivers[t].heading = u(rng) * 3.0f;
            aiDrivers[t].vehicleIndex = -1;
            aiDrivers[t].vehicleType = t % 5;
            aiDrivers[t].colour = t % 7;
        }
        aiDriverCount = trafficCount;

        SendOne(0);
        const int current = snapshotTick & 255;
        const bool lost = percent(rng) < 15;
        if (!lost) {
            Deliver();
            WireCoder c = WireReader();
            ASSERT_EQ(ReadWorldSnapshot(&c), 1) << "tick " << tick;
            const SnapshotSentSet& sent = clientStates[0].sentSets[current];
            const WorldSnapshot& host = worldSnapshots[current];
            const WorldSnapshot& client = receivedSnapshots[current];
            for (int h = 0; h < humanCount; h++) {
                if (!SentBit(sent.humans, h))
                    continue;
                ASSERT_EQ(0, std::memcmp(client.humans[h].position, host.humans[h].position, 12)) << h;
                ASSERT_EQ(0, std::memcmp(&client.humans[h].root, &host.humans[h].root, sizeof(RotationRecord)));
                ASSERT_EQ(0, std::memcmp(&client.humans[h].bones[1], &host.humans[h].bones[1],
                                         15 * sizeof(RotationRecord)));
                EXPECT_EQ(humans[h].vehicleIndex, h == 2 ? 300 : -1);
                compared++;
            }
            for (int i = 0; i < itemCount; i++) {
                if (!SentBit(sent.items, i))
                    continue;
                ASSERT_EQ(0, std::memcmp(client.items[i].position, host.items[i].position, 12)) << i;
                ASSERT_EQ(0, std::memcmp(&client.items[i].rotation, &host.items[i].rotation, sizeof(RotationRecord)));
                compared++;
            }
            for (int v = 0; v < vehicleCount; v++) {
                if (!SentBit(sent.vehicles, v))
                    continue;
                ASSERT_EQ(0, std::memcmp(client.vehicles[v].position, host.vehicles[v].position, 12)) << v;
                ASSERT_EQ(0, std::memcmp(&client.vehicles[v].rotation, &host.vehicles[v].rotation, sizeof(RotationRecord)));
                ASSERT_EQ(client.vehicles[v].steering, host.vehicles[v].steering);
                ASSERT_EQ(0, std::memcmp(client.vehicles[v].wheels, host.vehicles[v].wheels,
                                         sizeof host.vehicles[v].wheels)) << v;
                if (std::fabs(sentSpin[v]) < 1.0f) {
                    ASSERT_EQ(host.vehicles[v].wheels[2][1], (int32_t)(sentSpin[v] * 255.0f));
                }
                // The client's wheels take the values back in steps of 1/255.
                for (int w = 0; w < 4; w++) {
                    ASSERT_FLOAT_EQ(vehicles[v].wheels[w].skid, (float)client.vehicles[v].wheels[w][0] * 0.0039215689f);
                    ASSERT_FLOAT_EQ(vehicles[v].wheels[w].spin, (float)client.vehicles[v].wheels[w][1] * 0.0039215689f);
                    ASSERT_FLOAT_EQ(vehicles[v].wheels[w].previousSkid,
                                    (float)client.vehicles[v].wheels[w][2] * 0.0039215689f);
                }
                EXPECT_EQ(vehicles[v].aiDriver, v == 1 ? 1023 : -1);
                compared++;
            }
            for (int t = 0; t < trafficCount; t++) {
                if (!SentBit(sent.traffic, t))
                    continue;
                ASSERT_EQ(0, std::memcmp(client.traffic[t].position, host.traffic[t].position, 12)) << t;
                ASSERT_EQ(client.traffic[t].heading, host.traffic[t].heading);
                EXPECT_EQ(aiDrivers[t].vehicleType, t % 5);
                compared++;
            }
        }
        // Acknowledgements: lost now and then, and once not at all for 200 ticks.
        if (tick == 200)
            ackOutage = 200;
        if (ackOutage > 0) {
            ackOutage--;
            continue;
        }
        if (!lost && percent(rng) >= 25) {
            clientStates[0].snapshotAck = snapshotReceiver.lastTick;
            ApplySnapshotAck(0);
            clientStates[0].relevanceAck = snapshotReceiver.relevanceApply;
            clientStates[0].streamAck = snapshotReceiver.streamWrite;
        }
    }
    EXPECT_GT(compared, 4000);
    EXPECT_EQ(aiDriverCount, trafficCount);
}

// A car made after the client has joined (an admin's "/car"), which drops
// and turns as it settles and then rests for longer than a lap of the ring,
// reaches the client where the host has it and turned as the host has it:
// every record sent decodes to the host's values, and the client's car
// stands at the host's place at the end. A second client, written first in
// each step with baselines of its own, makes the records reused.
TEST_F(WorldSnapshotTest, ACarMadeAfterTheJoinReachesTheClientWhereItSettlesAndRests)
{
    std::mt19937 rng(61);
    std::uniform_int_distribution<int> percent(0, 99);
    constexpr int PARKED = 0, DRIVEN = 1, CAR = 2, OTHER = 1;
    constexpr int MADE = 100, SETTLED = 130, LAST = 700;
    for (int k = 0; k < 2; k++)
        clientStates[k].viewpoint = Vec3{0, 5, 0};
    const Mat3 still{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Vec3 carPos{6.5f, 9.0f, -4.25f};
    Mat3 carRot{{0.6f, 0, 0.8f, 0, 1, 0, -0.8f, 0, 0.6f}};
    int sentResting = 0, lastSeen = -1;
    Vec3 seenPos{};
    Mat3 seenRot{};
    for (int tick = 0; tick <= LAST; tick++) {
        // The host's world: a parked car, a driven one and, from MADE, the
        // new car, which falls half a unit and tips a little a step until
        // it has settled.
        Vehicle* parked = &vehicles[PARKED];
        parked->inUse = 1;
        parked->vehicleClass = 1;
        parked->aiDriver = -1;
        parked->wheelCount = 4;
        parked->position = Vec3{-20, 3, 12};
        parked->rotation = still;
        Vehicle* driven = &vehicles[DRIVEN];
        driven->inUse = 1;
        driven->vehicleClass = 1;
        driven->aiDriver = -1;
        driven->wheelCount = 4;
        driven->position = Vec3{30.0f - 0.25f * (float)tick, 3, 40};
        driven->rotation = still;
        if (tick == MADE) {
            std::memset(&vehicles[CAR], 0, sizeof vehicles[CAR]);
            RaiseNewVehiclePriority(CAR);
        }
        if (tick >= MADE) {
            Vehicle* car = &vehicles[CAR];
            if (tick > MADE && tick <= SETTLED) {
                carPos.y -= 0.2f;
                const float a = 0.01f * (float)(tick - MADE);
                carRot = Mat3{{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}};
            }
            car->inUse = 1;
            car->vehicleClass = 1;
            car->aiDriver = -1;
            car->wheelCount = 4;
            car->position = carPos;
            car->rotation = carRot;
        }
        snapshotTick += 1;
        BuildWorldSnapshot();
        const int current = snapshotTick & SNAPSHOT_RING_MASK;
        BeginSnapshotStep();
        BeginMessage(5);
        WriteWorldSnapshot(OTHER, -1);
        BeginMessage(5);
        WriteWorldSnapshot(0, -1);
        EndSnapshotStep();
        // The other client confirms every third snapshot as it is sent.
        if (tick % 3 == 0) {
            clientStates[OTHER].snapshotAck = snapshotTick;
            ApplySnapshotAck(OTHER);
            clientStates[OTHER].relevanceAck = clientStates[OTHER].relevanceWrite;
            clientStates[OTHER].streamAck = clientStates[OTHER].streamWrite;
        }
        const bool lost = percent(rng) < 15;
        if (!lost) {
            Deliver();
            WireCoder c = WireReader();
            ASSERT_EQ(ReadWorldSnapshot(&c), 1) << "tick " << tick;
            if (SentBit(clientStates[0].sentSets[current].vehicles, CAR)) {
                const VehicleSnapshot& host = worldSnapshots[current].vehicles[CAR];
                const VehicleSnapshot& client = receivedSnapshots[current].vehicles[CAR];
                ASSERT_EQ(0, std::memcmp(client.position, host.position, sizeof host.position)) << "tick " << tick;
                ASSERT_EQ(0, std::memcmp(&client.rotation, &host.rotation, sizeof host.rotation)) << "tick " << tick;
                // The client's car, read before the host's values are set again.
                seenPos = vehicles[CAR].position;
                seenRot = vehicles[CAR].rotation;
                lastSeen = tick;
                sentResting += tick > SETTLED + 256;
            }
        }
        if (!lost && percent(rng) >= 25) {
            clientStates[0].snapshotAck = snapshotReceiver.lastTick;
            ApplySnapshotAck(0);
            clientStates[0].relevanceAck = snapshotReceiver.relevanceApply;
            clientStates[0].streamAck = snapshotReceiver.streamWrite;
        }
    }
    EXPECT_GT(sentResting, 0) << "the resting car was never sent after a lap of the ring";
    ASSERT_GE(lastSeen, SETTLED);
    EXPECT_NEAR(seenPos.x, carPos.x, 0.01f);
    EXPECT_NEAR(seenPos.y, carPos.y, 0.01f);
    EXPECT_NEAR(seenPos.z, carPos.z, 0.01f);
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(seenRot.m[k], carRot.m[k], 0.02f) << k;
}

TEST_F(WorldSnapshotTest, EmptySnapshotLayout)
{
    aiDriverCount = 5;
    SendOne(0);
    Deliver();
    WireCoder c = WireReader();
    EXPECT_EQ(ReadWorldSnapshot(&c), 1);
    EXPECT_EQ(aiDriverCount, 5);
    // With nothing in the world: header 10 bits, 6 to the byte boundary, the
    // raw tick 32; relevance and stream counts and first positions 22 + 16;
    // vehicle count 8, reserved 8; traffic counts 11 + 8 and no run; the
    // traffic light 10 + 4 x 2.
    ResetCodecTables();
    SendOne(0);
    EXPECT_EQ(BitsWritten(), 10 + 6 + 32 + 22 + 16 + 8 + 8 + 11 + 8 + 10 + 8);
}

// An entry keeps the rest run of the entry one snapshot before while the
// values its state record is written from stay the same, and takes a new
// number when any of them changes: a record written against one baseline is
// reused for another only when both hold the same values.
TEST_F(WorldSnapshotTest, AnEntryKeepsItsRestRunWhileTheValuesItsRecordReadsStayTheSame)
{
    enum Kind { ITEM, VEHICLE, TRAFFIC };
    struct Case
    {
        const char* change;
        void (*apply)();
        bool itemNew, vehicleNew, trafficNew;
    };
    constexpr int I = 4, V = 2, T = 3;
    const Case cases[] = {
        {"nothing", [] {}, false, false, false},
        {"item moved a 4096th along z", [] { items[I].position.z += 1.0f / 4096.0f; }, true, false, false},
        {"item turned", [] { items[I].rotation = Mat3{{0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f}}; }, true, false, false},
        {"item described again", [] { itemChangeCounter[I]++; }, false, false, false},
        // Out of use, an entry keeps what its ring entry held a lap before
        // (here nothing), which differs from the entry before it.
        {"item out of use", [] { items[I].inUse = 0; }, true, false, false},
        {"vehicle steered", [] { vehicles[V].steerAngle = -0.21f; }, false, true, false},
        {"vehicle's last wheel's skid before", [] { vehicles[V].wheels[3].previousSkid = 0.37f; }, false, true, false},
        {"vehicle out of use", [] { vehicles[V].inUse = 0; }, false, true, false},
        {"car turned", [] { aiDrivers[T].heading = 1.3f; }, false, false, true},
        {"car repainted", [] { aiDrivers[T].colour = 9; }, false, false, false},
        {"car moved up", [] { aiDrivers[T].position.y += 0.5f; }, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ResetCodecTables();
        items[I].inUse = 1;
        items[I].type = ITEM_BRIEFCASE;
        items[I].position = Vec3{12.3f, 4.5f, -7.8f};
        items[I].rotation = Mat3{{0.6f, 0, 0.8f, 0, 1, 0, -0.8f, 0, 0.6f}};
        vehicles[V].inUse = 1;
        vehicles[V].wheelCount = 4;
        vehicles[V].position = Vec3{-31.0f, 2.5f, 17.25f};
        vehicles[V].rotation = Mat3{{0.28f, 0, -0.96f, 0, 1, 0, 0.96f, 0, 0.28f}};
        vehicles[V].steerAngle = 0.13f;
        vehicles[V].wheels[1].spin = -0.42f;
        vehicles[V].wheels[3].previousSkid = 0.11f;
        aiDriverCount = 6;
        aiDrivers[T].vehicleType = 5;
        aiDrivers[T].colour = 2;
        aiDrivers[T].position = Vec3{40.5f, 1.0f, -12.75f};
        aiDrivers[T].heading = 0.7f;
        snapshotTick = 300;
        for (int k = 0; k < 3; k++) {
            snapshotTick++;
            BuildWorldSnapshot();
        }
        const WorldSnapshot& before = worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK];
        const uint32_t runs[3] = {before.items[I].restRun, before.vehicles[V].restRun, before.traffic[T].restRun};
        // Three builds without a change keep one run, and a built entry
        // is never run 0.
        EXPECT_EQ(runs[ITEM], worldSnapshots[(snapshotTick - 2) & SNAPSHOT_RING_MASK].items[I].restRun);
        EXPECT_EQ(runs[VEHICLE], worldSnapshots[(snapshotTick - 2) & SNAPSHOT_RING_MASK].vehicles[V].restRun);
        EXPECT_EQ(runs[TRAFFIC], worldSnapshots[(snapshotTick - 2) & SNAPSHOT_RING_MASK].traffic[T].restRun);
        EXPECT_NE(runs[ITEM], 0u);
        EXPECT_NE(runs[VEHICLE], 0u);
        EXPECT_NE(runs[TRAFFIC], 0u);
        // Entries of other entities that were never in use stay the same too.
        const uint32_t otherItem = before.items[I + 1].restRun;

        c.apply();
        snapshotTick++;
        BuildWorldSnapshot();
        const WorldSnapshot& after = worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK];
        EXPECT_EQ(after.items[I].restRun != runs[ITEM], c.itemNew);
        EXPECT_EQ(after.vehicles[V].restRun != runs[VEHICLE], c.vehicleNew);
        EXPECT_EQ(after.traffic[T].restRun != runs[TRAFFIC], c.trafficNew);
        EXPECT_EQ(after.items[I + 1].restRun, otherItem);
        // A new run is a number no entry of the ring holds yet.
        for (int k = 1; k < 4 && c.itemNew; k++)
            EXPECT_NE(worldSnapshots[(snapshotTick - k) & SNAPSHOT_RING_MASK].items[I].restRun, after.items[I].restRun);
    }
}

// A human's entry holds its root and every bone as each is packed alone,
// with the root's two records (its own and bone 0's) from the one
// rotation, for general turns of every bone, tick after tick.
TEST_F(WorldSnapshotTest, AHumansEntryHoldsEachBonePackedAlone)
{
    std::mt19937 rng(4242);
    constexpr int H = 7;
    humans[H].inUse = 1;
    snapshotTick = 500;
    for (int tick = 0; tick < 6; tick++) {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        humans[H].position = Vec3{-3.5f + 1.25f * tick, 0.75f, 19.0f - 0.5f * tick};
        for (int b = 0; b < SNAPSHOT_BONES; b++)
            humans[H].bones[b].rotation = RandomRotation(&rng);
        snapshotTick++;
        BuildWorldSnapshot();
        const HumanSnapshot& e = worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK].humans[H];
        RotationRecord want;
        PackRotation(&want, &humans[H].bones[0].rotation);
        EXPECT_EQ(std::memcmp(&e.root, &want, sizeof want), 0);
        for (int b = 0; b < SNAPSHOT_BONES; b++) {
            PackRotationBits(&want, &humans[H].bones[b].rotation, BONE_ROTATION_BITS);
            EXPECT_EQ(std::memcmp(&e.bones[b], &want, sizeof want), 0) << "bone " << b;
        }
        int32_t position[3];
        QuantizePosition(&humans[H].position, position);
        EXPECT_EQ(std::memcmp(e.position, position, sizeof position), 0);
    }
}

// A snapshot of a world with something in every part, cut short at every
// length: the reader refuses each cut whole (whichever part the cut falls
// in) and takes the whole snapshot.
TEST_F(WorldSnapshotTest, ASnapshotCutShortAnywhereIsRefused)
{
    for (int h = 0; h < 3; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].playerIndex = humans[h].vehicleIndex = -1;
        humans[h].position = Vec3{(float)h * 3, 5, 0};
    }
    for (int i = 0; i < 4; i++) {
        items[i].inUse = 1;
        items[i].type = ITEM_BRIEFCASE;
        items[i].holderHuman = items[i].parentItem = items[i].slot = -1;
        items[i].position = Vec3{0, 5, (float)i * 3};
    }
    for (int v = 0; v < 2; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].aiDriver = v == 1 ? 4 : -1;
        vehicles[v].position = Vec3{(float)v * 6, 5, 6};
        vehicles[v].engineRevs = 900;
    }
    aiDriverCount = 6;
    for (int t = 0; t < aiDriverCount; t++) {
        aiDrivers[t].vehicleIndex = t == 4 ? 1 : -1;
        aiDrivers[t].vehicleType = 1;
        aiDrivers[t].position = Vec3{(float)t * 4, 5, 0};
    }
    intersectionCount = 2;
    intersections[1].lights[2] = 3;
    SendOne(0);
    const int32_t size = SentMessageSize();
    std::vector<uint8_t> whole(sendStream.data, sendStream.data + size);

    for (int32_t cut = MESSAGE_HEADER_SIZE; cut < size; cut++) {
        ResetSnapshotReceiver();
        std::memcpy(receiveStream.data, whole.data(), (size_t)cut);
        BeginReading(cut);
        int32_t type;
        ReadBits(&type, 8);
        WireCoder c = WireReader();
        ASSERT_EQ(ReadWorldSnapshot(&c), 0) << "cut at " << cut << " of " << size;
        EXPECT_TRUE(WireFailed(&c));
    }
    ResetSnapshotReceiver();
    std::memcpy(receiveStream.data, whole.data(), (size_t)size);
    BeginReading(size);
    int32_t type;
    ReadBits(&type, 8);
    WireCoder c = WireReader();
    ASSERT_EQ(ReadWorldSnapshot(&c), 1);
    EXPECT_EQ(vehicles[1].engineRevs, 900);
    EXPECT_EQ(intersections[1].lights[2], 3);
}

// A vehicle's turn and a traffic car's heading come back as their step
// times the reciprocal of the 255 / pi scale, both in double precision and
// then rounded to single; in single precision all but the first of these
// steps land a unit in the last place away.
TEST_F(WorldSnapshotTest, TurnAndHeadingStepsComeBackInDoublePrecision)
{
    const int32_t steps[] = {-37, 203, -233, 150, -254};
    for (const int32_t step : steps) {
        ResetCodecTables();
        intersectionCount = 0;
        // Half a step past the step, so that truncation lands on it.
        const double half = step < 0 ? -0.5 : 0.5;
        const float angle = (float)(((double)step + half) * 3.141592653589793 / 255.0);
        Vehicle* ve = &vehicles[3];
        ve->inUse = 1;
        ve->vehicleClass = 1;
        ve->aiDriver = -1;
        ve->position = Vec3{12.5f, 4.0f, -30.25f};
        ve->rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ve->steerAngle = angle;
        aiDriverCount = 2;
        aiDrivers[1].position = Vec3{-40.75f, 4.0f, 18.0f};
        aiDrivers[1].heading = -angle;
        aiDrivers[1].vehicleIndex = -1;
        SendOne(0);
        ASSERT_EQ(worldSnapshots[snapshotTick & 255].vehicles[3].steering, step);
        ASSERT_EQ(worldSnapshots[snapshotTick & 255].traffic[1].heading, -step);
        ve->steerAngle = 0.0f;
        aiDrivers[1].heading = 0.0f;
        Deliver();
        WireCoder c = WireReader();
        ASSERT_EQ(ReadWorldSnapshot(&c), 1);
        EXPECT_EQ(vehicles[3].steerAngle, (float)((double)step * 0.01231997119054902)) << step;
        EXPECT_EQ(aiDrivers[1].heading, (float)((double)-step * 0.01231997119054902)) << step;
    }
}

// A human record carries only whether he is alive: the client shows a
// living human at full health (not at 1), a dead one at 0.
TEST_F(WorldSnapshotTest, AReceivedHumanIsAtFullHealthOrNone)
{
    const int32_t shown[] = {37, 0};
    for (const int32_t health : shown) {
        ResetCodecTables();
        Human* hu = &humans[6];
        hu->inUse = 1;
        hu->health = health;
        hu->playerIndex = -1;
        hu->vehicleIndex = -1;
        hu->position = Vec3{14.25f, 3.5f, -22.75f};
        SendOne(0);
        ASSERT_TRUE(SentBit(clientStates[0].sentSets[snapshotTick & 255].humans, 6));
        hu->health = 55;
        Deliver();
        WireCoder c = WireReader();
        ASSERT_EQ(ReadWorldSnapshot(&c), 1);
        EXPECT_EQ(humans[6].health, health > 0 ? 100 : 0) << health;
    }
}

// Writes a snapshot header for tick and a relevance section of the given
// changes {slot, op, kind, type, entity} from ring position first, with
// every later count 0.
void WriteRelevanceSnapshot(int32_t tick, int32_t first, const int32_t (*changes)[5], int32_t count)
{
    BeginMessage(5);
    int32_t header[][2] = {{4, 4}, {8, 4}, {0, 2}};
    for (auto& f : header)
        WriteBits(&f[0], f[1]);
    WriteBytes(&tick, 4, 1);
    WriteBits(&count, 11);
    WriteBits(&first, 11);
    const int widths[5] = {10, 2, 3, 10, 16};
    for (int k = 0; k < count; k++)
        for (int f = 0; f < 5; f++)
            WriteBits(&changes[k][f], widths[f]);
    // Streams, vehicles, the reserved list, traffic, the light.
    int32_t rest[][2] = {{0, 8}, {0, 8}, {0, 8}, {0, 8}, {0, 11}, {0, 8}, {0, 10}, {0, 8}};
    for (auto& f : rest)
        WriteBits(&f[0], f[1]);
}

// A leave frees the item's screen texture with the item; the two kinds
// above a leave are filed in the ring and change nothing.
TEST_F(WorldSnapshotTest, RelevanceChangesLeaveAndTheUnusedKinds)
{
    const int32_t enter[][5] = {{7, RELEVANCE_ADD, SLOT_KIND_ITEM, 29, 5}, {8, RELEVANCE_ADD, SLOT_KIND_HUMAN, 0, 3}};
    WriteRelevanceSnapshot(1, 0, enter, 2);
    Deliver();
    WireCoder c = WireReader();
    ASSERT_EQ(ReadWorldSnapshot(&c), 1);
    ASSERT_EQ(items[5].inUse, 1);
    ASSERT_EQ(items[5].type, 29);
    items[5].screenSlot = 9;
    screenSlots[9] = ScreenSlot{1, 5, 29};

    // Kinds 2 and 3 naming slot 8 (and an entity no table holds), then the
    // item leaves.
    const int32_t later[][5] = {{8, 2, 5, 1000, 60000}, {8, 3, SLOT_KIND_HUMAN, 0, 3}, {7, RELEVANCE_REMOVE, 0, 0, 0}};
    WriteRelevanceSnapshot(2, 2, later, 3);
    Deliver();
    c = WireReader();
    ASSERT_EQ(ReadWorldSnapshot(&c), 1);
    EXPECT_EQ(snapshotReceiver.relevanceWrite, 5);
    EXPECT_EQ(snapshotReceiver.relevanceApply, 5);
    EXPECT_EQ(snapshotReceiver.slots[8].inUse, 1);
    EXPECT_EQ(humans[3].inUse, 1);
    EXPECT_EQ(snapshotReceiver.slots[7].inUse, 0);
    EXPECT_EQ(items[5].inUse, 0);
    EXPECT_EQ(items[5].screenSlot, -1);
    EXPECT_EQ(screenSlots[9].inUse, 0);
}

TEST_F(WorldSnapshotTest, BadHeaderWidthsLeaveTheEncoderAlone)
{
    int32_t small = 0, medium = 8, zero = 0;
    WriteBits(&small, 4);
    WriteBits(&medium, 4);
    WriteBits(&zero, 2);
    int32_t tick = 9;
    WriteBytes(&tick, 4, 1);
    Deliver();
    WireCoder c = WireReader();
    EXPECT_EQ(ReadWorldSnapshot(&c), 0);
    EXPECT_EQ(deltaEncode.smallBits, DELTA_SMALL_BITS);
    EXPECT_EQ(deltaEncode.mediumBits, DELTA_MEDIUM_BITS);
}

TEST_F(WorldSnapshotTest, RelevanceChangeNamingAMissingEntityIsRefused)
{
    struct Case
    {
        int32_t kind, type, entity;
    } cases[] = {{SLOT_KIND_HUMAN, 0, 256}, {SLOT_KIND_ITEM, 3, 1024}, {SLOT_KIND_ITEM, 300, 5}, {4, 0, 1}};
    for (const Case& k : cases) {
        ResetCodecTables();
        BeginMessage(5);
        int32_t header[][2] = {{4, 4}, {8, 4}, {0, 2}};
        for (auto& f : header)
            WriteBits(&f[0], f[1]);
        int32_t tick = 1;
        WriteBytes(&tick, 4, 1);
        int32_t fields[][2] = {{1, 11}, {0, 11}, {7, 10}, {RELEVANCE_ADD, 2}, {k.kind, 3}, {k.type, 10}, {k.entity, 16}};
        for (auto& f : fields)
            WriteBits(&f[0], f[1]);
        Deliver();
        WireCoder c = WireReader();
        EXPECT_EQ(ReadWorldSnapshot(&c), 0);
        EXPECT_EQ(snapshotReceiver.slots[7].inUse, 0);
    }
}

TEST_F(WorldSnapshotTest, StreamQueueStopsWhenFullAndRequeuesLater)
{
    items[0].inUse = 1;
    for (int s = 0; s < ITEM_STREAM_SLOTS; s++) {
        items[0].dataStreams[s] = s;
        SetSentBit(items[0].streamBits, s);
    }
    ClientState* cs = &clientStates[0];
    cs->streamWrite = 200;
    cs->streamAck = 0;
    cs->slots[0] = ReplicationSlot{1, SLOT_KIND_ITEM, 0, 0};
    SnapshotChoice choice;
    ChooseSnapshotEntities(0, -1, &cs->viewpoint, &choice);
    EXPECT_EQ(cs->streamWrite, 255);   // one short of the acknowledged index
    EXPECT_EQ(SentBit(cs->itemAcks[0].streamSent, 54), 1);
    EXPECT_EQ(SentBit(cs->itemAcks[0].streamSent, 55), 0);
    cs->streamAck = 255;
    ChooseSnapshotEntities(0, -1, &cs->viewpoint, &choice);
    EXPECT_EQ(SentBit(cs->itemAcks[0].streamSent, 63), 1);
}

} // namespace

namespace {

class ScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        intersectionCount = 0;
        snapshotTick = 500;
    }
    static void HumanInSlot(int slot, int h, Vec3 p)
    {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = -1;
        humans[h].position = p;
        clientStates[0].slots[slot] = ReplicationSlot{1, SLOT_KIND_HUMAN, (int16_t)h, 0};
    }
};

TEST_F(ScheduleTest, ElevenEqualHumansTenSentThenTheEleventhFirst)
{
    for (int h = 0; h < 11; h++)
        HumanInSlot(h, h, Vec3{10, 0, 0});
    SnapshotChoice choice;
    ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
    int sent = 0, left = -1;
    for (int s = 0; s < 11; s++) {
        sent += choice.slotChosen[s];
        if (!choice.slotChosen[s])
            left = s;
    }
    EXPECT_EQ(sent, 10);
    // Among equal priorities the higher slot goes first, so slot 0 waits.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(clientStates[0].slots[0].priority, 246);
    ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
    EXPECT_EQ(choice.slotChosen[0], 1);
}

// What one snapshot adds to a waiting human's priority: 256 less his
// distance, the distance doubled while he sits in a vehicle, at least 16.
// Ten humans at the viewpoint with a head start take the ten places.
TEST_F(ScheduleTest, AHumansPriorityGrowsByNearnessAndSeatedHumansCountTwiceAsFar)
{
    struct Case {
        float distance;
        int vehicle;
        int32_t increment;
    };
    const Case cases[] = {{100, -1, 156}, {100, 0, 56}, {50, 3, 156}, {200, -1, 56}, {200, 0, 16}, {300, -1, 16}};
    for (const Case& c : cases) {
        SetUp();
        for (int h = 0; h < SNAPSHOT_MAX_HUMANS; h++) {
            HumanInSlot(h, h, Vec3{0, 0, 0});
            clientStates[0].slots[h].priority = 100000;
        }
        HumanInSlot(20, 20, Vec3{0, 0, c.distance});
        humans[20].vehicleIndex = c.vehicle;
        SnapshotChoice choice;
        ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
        ASSERT_EQ(choice.slotChosen[20], 0);
        EXPECT_EQ(clientStates[0].slots[20].priority, c.increment) << c.distance << " vehicle " << c.vehicle;
    }
}

// A traffic car's share: 256 less half its distance, the distance shrunk by
// its steering (x 4 + 1) and by its speed (up to 1/60 a tick: 240 x + 1),
// at least 16. Sixteen cars at the viewpoint with a head start take the
// places.
TEST_F(ScheduleTest, ATrafficCarsPriorityGrowsByHalfItsNearness)
{
    struct Case {
        float distance;
        float steer;
        float speed;
        int32_t increment;
    };
    const Case cases[] = {
        {100, 0, 0, 206},          // 256 - 100 / 2
        {100, 0.25f, 0, 231},      // distance / 2
        {100, 0, 1.0f / 60, 246},  // distance / 5
        {100, 0, 1.0f, 246},       // speed capped at 1/60
        {1000, 0, 0, 16},
    };
    for (const Case& c : cases) {
        SetUp();
        aiDriverCount = SNAPSHOT_MAX_TRAFFIC + 1;
        for (int t = 0; t < aiDriverCount; t++) {
            aiDrivers[t] = AIDriver{};
            clientStates[0].trafficPriorities[t] = 100000;
        }
        const int subject = SNAPSHOT_MAX_TRAFFIC;
        clientStates[0].trafficPriorities[subject] = 0;
        aiDrivers[subject].position = Vec3{c.distance, 0, 0};
        aiDrivers[subject].steer = c.steer;
        aiDrivers[subject].velocity = Vec3{0, 0, c.speed};
        SnapshotChoice choice;
        ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
        EXPECT_EQ(clientStates[0].trafficPriorities[subject], c.increment)
            << c.distance << " steer " << c.steer << " speed " << c.speed;
    }
    aiDriverCount = 0;
}

// The increments at general offsets from a general viewpoint, for humans
// and cars at every place of a group of four and a car count that leaves a
// group part full, inside a snapshot step and outside one: each coordinate
// counts, the truncation is towards zero, and no human or car takes
// another's.
TEST_F(ScheduleTest, IncrementsOfHumansAndCarsAtGeneralOffsets)
{
    const Vec3 at = {310.5f, 12.25f, -140.75f};
    struct HumanCase
    {
        Vec3 offset;
        int vehicle;
        int32_t increment;
    };
    const HumanCase humanCases[] = {
        {{-60, 25, 80}, -1, 152},     // 103.08 away
        {{12, 9, -20}, -1, 231},      // 25
        {{12, 9, -20}, 2, 206},       // twice 25 in a vehicle
        {{7, -24, 0.5f}, -1, 230},    // 25.005: truncated
        {{150, -30, 170}, -1, 27},    // 228.69
        {{150, -30, 170}, 0, 16},
    };
    struct CarCase
    {
        Vec3 offset;
        float steer;
        Vec3 velocity;
        int32_t increment;
    };
    const CarCase carCases[] = {
        {{-60, 25, 80}, 0, {0, 0, 0}, 204},                    // half of 103.08
        {{12, 9, -20}, -0.25f, {0.006f, 0, -0.008f}, 254},     // 25 / 2 / 3.4 / 2
        {{150, -30, 170}, 0.1f, {0, 0, 0}, 174},               // 228.69 / 1.4 / 2
        {{900, 40, -700}, 0, {0, 0, 0}, 16},
    };
    for (const bool inStep : {false, true}) {
        for (int k = 0; k < (int)std::size(humanCases); k++) {
            const HumanCase& c = humanCases[k];
            SCOPED_TRACE(testing::Message() << "human case " << k << (inStep ? " in a step" : ""));
            SetUp();
            clientStates[0].viewpoint = at;
            for (int h = 0; h < SNAPSHOT_MAX_HUMANS; h++) {
                HumanInSlot(h, h, at);
                clientStates[0].slots[h].priority = 100000;
            }
            // The subject in each place of its group of four in turn, its
            // neighbours at the viewpoint.
            const int subject = 20 + 1 + k % 3;
            for (int h = 20; h < 24; h++)
                HumanInSlot(h, h, at);
            HumanInSlot(subject, subject, VecAdd(at, c.offset));
            humans[subject].vehicleIndex = c.vehicle;
            for (int slot = 0; slot < 24; slot++)
                if (clientStates[0].slots[slot].inUse)
                    clientStates[0].slotsInUse[slot >> 5] |= 1u << (slot & 31);
            SnapshotChoice choice;
            if (inStep) {
                BeginSnapshotStep();
                UpdateAndChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
                EndSnapshotStep();
            } else {
                ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
            }
            ASSERT_EQ(choice.slotChosen[subject], 0);
            EXPECT_EQ(clientStates[0].slots[subject].priority, c.increment);
            for (int h = 20; h < 24; h++) {
                if (h != subject) {
                    EXPECT_EQ(clientStates[0].slots[h].priority, 256) << "neighbour " << h;
                }
            }
        }
        for (int k = 0; k < (int)std::size(carCases); k++) {
            const CarCase& c = carCases[k];
            SCOPED_TRACE(testing::Message() << "car case " << k << (inStep ? " in a step" : ""));
            SetUp();
            clientStates[0].viewpoint = at;
            // Cars 0-16 at the viewpoint with a head start take the places;
            // the subject is car 17, 18 or 19 and the last one.
            const int subject = SNAPSHOT_MAX_TRAFFIC + 1 + k % 3;
            aiDriverCount = subject + 1;
            for (int t = 0; t < aiDriverCount; t++) {
                aiDrivers[t] = AIDriver{};
                aiDrivers[t].position = at;
                clientStates[0].trafficPriorities[t] = t <= SNAPSHOT_MAX_TRAFFIC ? 100000 : 0;
            }
            aiDrivers[subject].position = VecAdd(at, c.offset);
            aiDrivers[subject].steer = c.steer;
            aiDrivers[subject].velocity = c.velocity;
            SnapshotChoice choice;
            if (inStep) {
                BeginSnapshotStep();
                UpdateAndChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
                EndSnapshotStep();
            } else {
                ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
            }
            EXPECT_EQ(clientStates[0].trafficPriorities[subject], c.increment);
            for (int t = SNAPSHOT_MAX_TRAFFIC + 1; t < subject; t++)
                EXPECT_EQ(clientStates[0].trafficPriorities[t], 256) << "car " << t;
        }
    }
    aiDriverCount = 0;
}

TEST_F(ScheduleTest, OwnHumanAndItsHandItemsAlwaysWin)
{
    for (int h = 0; h < 12; h++)
        HumanInSlot(h, h, Vec3{1, 0, 0});
    HumanInSlot(12, 12, Vec3{250, 0, 0});
    items[0].inUse = 1;
    items[0].position = Vec3{250, 0, 0};
    items[0].holderHuman = 12;
    items[0].slot = 0;
    clientStates[0].slots[20] = ReplicationSlot{1, SLOT_KIND_ITEM, 0, 0};
    items[1] = items[0];
    items[1].slot = 3;
    clientStates[0].slots[21] = ReplicationSlot{1, SLOT_KIND_ITEM, 1, 0};
    SnapshotChoice choice;
    for (int k = 0; k < 3; k++) {
        ChooseSnapshotEntities(0, 12, &clientStates[0].viewpoint, &choice);
        EXPECT_EQ(choice.slotChosen[12], 1);
        EXPECT_EQ(choice.slotChosen[20], 1);
    }
    // The item in slot 3 grows by 16, plus 256 while its change is unconfirmed.
    itemChangeCounter[1] = 1;
    clientStates[0].slots[21].priority = 0;
    std::memset(&choice, 0, sizeof choice);
    for (int i = 2; i < 40; i++) {   // 38 nearer items take the 32 places
        items[i].inUse = 1;
        items[i].position = Vec3{1, 0, 0};
        clientStates[0].slots[100 + i] = ReplicationSlot{1, SLOT_KIND_ITEM, (int16_t)i, 1000};
    }
    ChooseSnapshotEntities(0, 12, &clientStates[0].viewpoint, &choice);
    EXPECT_EQ(choice.slotChosen[21], 0);
    EXPECT_EQ(clientStates[0].slots[21].priority, 272);
}

TEST_F(ScheduleTest, VehicleLevelsBacklogAndTheFirst128Records)
{
    for (int v = 0; v < 20; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].position = Vec3{(float)(10 + v * 5), 0, 0};
    }
    vehicles[200] = vehicles[0];   // beyond record 127: never a candidate
    SnapshotChoice choice;
    ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
    ASSERT_EQ(choice.vehicleCount, 16);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(choice.vehicles[k], k) << "nearest first";
        EXPECT_EQ(choice.vehicleLevels[k], k < 2 ? 0 : (k < 8 ? 1 : 2));
        EXPECT_EQ(clientStates[0].vehiclePriorities[k] == 0, k < 8);
        EXPECT_NE(choice.vehicles[k], 200);
    }
    // More than 22 unconfirmed events: two vehicles, yet ranks 3 to 8 are reset.
    gameEventWrite = 23;
    clientStates[0].eventAck = 0;
    ChooseSnapshotEntities(0, -1, &clientStates[0].viewpoint, &choice);
    EXPECT_EQ(choice.vehicleCount, 2);
    // The recorder takes every vehicle at level 0.
    ChooseSnapshotEntities(REPLAY_RECORDER_CLIENT, -1, &clientStates[REPLAY_RECORDER_CLIENT].viewpoint, &choice);
    EXPECT_EQ(choice.vehicleCount, 20);
    EXPECT_EQ(choice.vehicleLevels[19], 0);
}

// A vehicle the host has just created is sent first to every client, however
// far away it is, and then competes like the others; a client's own
// creations (it has none to announce) change nothing.
TEST_F(ScheduleTest, ANewVehicleLeadsEveryClientsNextSnapshot)
{
    // The hook the program's start-up fills (app/call_tables.cpp).
    vehicleCreationHook = RaiseNewVehiclePriority;
    for (int v = 0; v < 20; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].position = Vec3{(float)(10 + v * 5), 0, 0};
    }
    vehicles[40] = vehicles[0];
    vehicles[40].position = Vec3{5000, 0, 0};
    for (int host = 0; host <= 1; host++) {
        SCOPED_TRACE(host ? "host" : "client");
        isHost = host;
        for (int client : {0, 7, REPLAY_RECORDER_CLIENT})
            clientStates[client].vehiclePriorities[40] = 0;
        vehicleCreationHook(40);
        for (int client : {0, 7}) {
            SnapshotChoice choice;
            ChooseSnapshotEntities(client, -1, &clientStates[client].viewpoint, &choice);
            ASSERT_GE(choice.vehicleCount, 2);
            if (host) {
                EXPECT_EQ(choice.vehicles[0], 40);
                EXPECT_EQ(choice.vehicleLevels[0], 0);
            } else {
                for (int k = 0; k < choice.vehicleCount; k++)
                    EXPECT_NE(choice.vehicles[k], 40);
            }
        }
        EXPECT_EQ(clientStates[REPLAY_RECORDER_CLIENT].vehiclePriorities[40], host ? NEW_SLOT_PRIORITY : 0);
    }
    isHost = 0;
}

TEST_F(ScheduleTest, AcknowledgementsOlderThan191TicksAreIgnored)
{
    SetSentBit(clientStates[0].sentSets[(500 - 191) & 255].humans, 7);
    SetSentBit(clientStates[0].sentSets[(500 - 192) & 255].humans, 8);
    worldSnapshots[(500 - 191) & 255].humans[7].version = 3;
    clientStates[0].snapshotAck = 500 - 192;
    ApplySnapshotAck(0);
    EXPECT_EQ(clientStates[0].humanAcks[8].tick, NO_BASELINE);
    clientStates[0].snapshotAck = 500 - 191;
    ApplySnapshotAck(0);
    EXPECT_EQ(clientStates[0].humanAcks[7].tick, 500 - 191);
    EXPECT_EQ(clientStates[0].humanAcks[7].version, 3);
}

TEST_F(ScheduleTest, TrafficRunsAroundTheSentRecords)
{
    aiDriverCount = 20;
    SnapshotChoice choice;
    std::memset(&choice, 0, sizeof choice);
    SetSentBit(choice.trafficChosen, 3);
    SetSentBit(choice.trafficChosen, 17);
    choice.trafficCount = 2;
    BeginMessage(5);
    WriteTrafficCars(0, &choice);
    Deliver();
    int32_t v = 0;
    auto next = [&](int n) {
        ReadBits(&v, n);
        return v;
    };
    EXPECT_EQ(next(11), 20);
    EXPECT_EQ(next(8), 2);
    // A never-confirmed record: baseline 8, flags 2, three absolute
    // positions of 30 and an absolute heading of 11 bits.
    const int recordBits = 8 + 2 + 90 + 11;
    const int expected[][2] = {{0, 3}, {1, 0}, {0, 13}, {1, 0}, {0, 2}};
    for (const auto& e : expected) {
        EXPECT_EQ(next(1), e[0]);
        if (e[0] == 0) {
            EXPECT_EQ(next(TRAFFIC_RUN_BITS), e[1]);
        } else {
            for (int k = 0; k < recordBits; k++)
                next(1);
        }
    }
    EXPECT_FALSE(MessageReadFailed());
    EXPECT_EQ(receiveStream.readPos * 8 + receiveStream.readBit, sendStream.size * 8 + sendStream.writeBit);
}

TEST_F(ScheduleTest, DescriptionIsResentUntilConfirmed)
{
    humans[5].inUse = 1;
    humans[5].health = 100;
    humans[5].vehicleIndex = -1;
    humanChangeCounter[5] = 2;
    snapshotTick = 0;
    // Each step: the host writes, the client's copy of the player index is
    // spoiled, and a description in the snapshot mends it.
    auto step = [](bool acknowledge) {
        humans[5].playerIndex = -1;
        snapshotTick += 1;
        BuildWorldSnapshot();
        BeginMessage(5);
        WriteWorldSnapshot(0, -1);
        Deliver();
        humans[5].playerIndex = 77;
        WireCoder c = WireReader();
        EXPECT_EQ(ReadWorldSnapshot(&c), 1);
        if (acknowledge) {
            clientStates[0].snapshotAck = snapshotReceiver.lastTick;
            ApplySnapshotAck(0);
            clientStates[0].relevanceAck = snapshotReceiver.relevanceApply;
        }
        return humans[5].playerIndex == -1;
    };
    EXPECT_TRUE(step(false));   // not confirmed: sent again
    EXPECT_TRUE(step(true));
    EXPECT_EQ(clientStates[0].humanAcks[5].version, 2);
    EXPECT_FALSE(step(false));
    humanChangeCounter[5] = 3;
    EXPECT_TRUE(step(false));
}

TEST_F(ScheduleTest, ANewRecordInASlotIsQueuedAgainToEveryClient)
{
    items[3].inUse = 1;
    clientCount = 10;
    StoreItemDataStream(3, 40, 5);
    for (int c : {0, 9})
        SetSentBit(clientStates[c].itemAcks[3].streamSent, 5);
    SetSentBit(clientStates[0].itemAcks[3].streamSent, 6);
    StoreItemDataStream(3, 41, 5);
    EXPECT_EQ(items[3].dataStreams[5], 41);
    EXPECT_EQ(SentBit(clientStates[0].itemAcks[3].streamSent, 5), 0);
    EXPECT_EQ(SentBit(clientStates[9].itemAcks[3].streamSent, 5), 0);
    EXPECT_EQ(SentBit(clientStates[0].itemAcks[3].streamSent, 6), 1);
    StoreItemDataStream(3, 42, -1);   // the first free slot, 0
    EXPECT_EQ(items[3].dataStreams[0], 42);
}

// A record stored in the first free slot clears that slot's sent bits, even
// when an earlier slot holds the same record, and only for the connected
// clients and the replay recorder.
TEST_F(ScheduleTest, TheFirstFreeSlotIsQueuedAgainToTheConnectedClientsAndTheRecorder)
{
    constexpr int ITEM = 617;
    constexpr int RECORD = 4141;
    constexpr int EARLIER_SLOT = 5;   // holds RECORD already
    constexpr int FREE_SLOT = 36;     // the first free one, in the second word
    items[ITEM].inUse = 1;
    for (int k = 0; k < FREE_SLOT; k++)
        StoreItemDataStream(ITEM, k == EARLIER_SLOT ? RECORD : 100 + k, k);
    clientCount = 6;
    const int everyClient[] = {0, 1, 4, 5, 6, 7, 200, 254, REPLAY_RECORDER_CLIENT};
    for (int c : everyClient)
        for (int slot : {EARLIER_SLOT, FREE_SLOT - 1, FREE_SLOT, FREE_SLOT + 1})
            SetSentBit(clientStates[c].itemAcks[ITEM].streamSent, slot);

    StoreItemDataStream(ITEM, RECORD, -1);
    EXPECT_EQ(items[ITEM].dataStreams[FREE_SLOT], RECORD);
    EXPECT_EQ(items[ITEM].dataStreams[EARLIER_SLOT], RECORD);

    struct Case { int client; int freeSlotSent; } const cases[] = {
        {0, 0}, {1, 0}, {4, 0}, {5, 0},          // connected: sent again
        {6, 1}, {7, 1}, {200, 1}, {254, 1},      // records no client holds
        {REPLAY_RECORDER_CLIENT, 0},             // the recorder records it again
    };
    for (const Case& c : cases) {
        const uint32_t* sent = clientStates[c.client].itemAcks[ITEM].streamSent;
        EXPECT_EQ(SentBit(sent, FREE_SLOT), c.freeSlotSent) << c.client;
        EXPECT_EQ(SentBit(sent, EARLIER_SLOT), 1) << c.client;
        EXPECT_EQ(SentBit(sent, FREE_SLOT - 1), 1) << c.client;
        EXPECT_EQ(SentBit(sent, FREE_SLOT + 1), 1) << c.client;
    }

    // With no client connected only the recorder's bit is cleared.
    clientCount = 0;
    for (int c : everyClient)
        SetSentBit(clientStates[c].itemAcks[ITEM].streamSent, FREE_SLOT + 1);
    StoreItemDataStream(ITEM, RECORD + 1, -1);
    EXPECT_EQ(items[ITEM].dataStreams[FREE_SLOT + 1], RECORD + 1);
    for (int c : everyClient)
        EXPECT_EQ(SentBit(clientStates[c].itemAcks[ITEM].streamSent, FREE_SLOT + 1),
                  c == REPLAY_RECORDER_CLIENT ? 0 : 1)
            << c;

    // Every slot in use: the request is dropped and no bit changes.
    for (int k = FREE_SLOT + 2; k < ITEM_STREAM_SLOTS; k++)
        StoreItemDataStream(ITEM, 300 + k, k);
    clientCount = 6;
    for (int c : everyClient)
        for (int k = 0; k < ITEM_STREAM_SLOTS; k++)
            SetSentBit(clientStates[c].itemAcks[ITEM].streamSent, k);
    StoreItemDataStream(ITEM, RECORD + 2, -1);
    for (int c : everyClient)
        for (int word = 0; word < 2; word++)
            EXPECT_EQ(clientStates[c].itemAcks[ITEM].streamSent[word], 0xFFFFFFFFu) << c << " " << word;
}

TEST_F(ScheduleTest, RecorderGetsEverythingAndConfirmsItsChanges)
{
    for (int h = 0; h < 12; h++) {
        humans[h].inUse = 1;
        humans[h].position = Vec3{(float)h, 0, 0};
    }
    for (int i = 0; i < 40; i++) {
        items[i].inUse = 1;
        items[i].position = Vec3{5000, 0, 0};   // far away: the recorder sees it anyway
    }
    aiDriverCount = 40;
    snapshotTick = 1;
    BuildWorldSnapshot();
    BeginMessage(5);
    WriteWorldSnapshot(REPLAY_RECORDER_CLIENT, -1);
    AcknowledgeReplayRecorder();
    const ClientState& cs = clientStates[REPLAY_RECORDER_CLIENT];
    int humansSent = 0, itemsSent = 0, trafficSent = 0;
    for (int h = 0; h < 12; h++)
        humansSent += SentBit(cs.sentSets[1].humans, h);
    for (int i = 0; i < 40; i++)
        itemsSent += SentBit(cs.sentSets[1].items, i);
    for (int t = 0; t < 40; t++)
        trafficSent += SentBit(cs.sentSets[1].traffic, t);
    EXPECT_EQ(humansSent, 12);
    EXPECT_EQ(itemsSent, 40);
    EXPECT_EQ(trafficSent, RECORDER_MAX_TRAFFIC);
    EXPECT_EQ(cs.relevanceAck, 52);
    EXPECT_EQ(cs.humanAcks[11].tick, 1);
    // The next frame carries no relevance change again.
    snapshotTick = 2;
    BuildWorldSnapshot();
    BeginMessage(5);
    WriteWorldSnapshot(REPLAY_RECORDER_CLIENT, -1);
    Deliver();
    int32_t skip = 0, count = -1;
    ReadBits(&skip, 10);
    ReadBytes(&skip, 4, 1);
    ReadBits(&count, RELEVANCE_COUNT_BITS);
    EXPECT_EQ(count, 0);
}

TEST_F(ScheduleTest, BacklogsStayUnderTheTransportLimit)
{
    // A client that confirmed nothing: 2047 relevance changes and 255 screen
    // lines of 63 characters pending would need about 45 KB.
    ClientState* cs = &clientStates[0];
    for (int k = 0; k < RELEVANCE_RING_SIZE - 1; k++)
        cs->relevance[k] = RelevanceChange{k % 1024, RELEVANCE_REMOVE, 0, 0, 0};
    cs->relevanceWrite = cs->relevanceApply = RELEVANCE_RING_SIZE - 1;
    for (int k = 0; k < STREAM_QUEUE_SIZE - 1; k++) {
        DataStream* d = &dataStreams[k];
        d->inUse = 1;
        d->kind = DATA_STREAM_SCREEN_LINE;
        d->length = 63;
        cs->streamQueue[k] = k;
    }
    cs->streamWrite = STREAM_QUEUE_SIZE - 1;
    snapshotTick = 1;
    BuildWorldSnapshot();
    BeginMessage(5);
    WriteWorldSnapshot(0, -1);
    EXPECT_LT(SentMessageSize(), 12 * 1024);
    Deliver();
    WireCoder c = WireReader();
    EXPECT_EQ(ReadWorldSnapshot(&c), 1);
    EXPECT_EQ(snapshotReceiver.relevanceWrite, SNAPSHOT_MAX_RELEVANCE_CHANGES);
    EXPECT_GT(snapshotReceiver.streamWrite, 20);
    EXPECT_LT(snapshotReceiver.streamWrite, STREAM_QUEUE_SIZE - 1);
    // Confirmed, the next snapshot goes on from there.
    cs->relevanceAck = snapshotReceiver.relevanceApply;
    cs->streamAck = snapshotReceiver.streamWrite;
    snapshotTick = 2;
    BuildWorldSnapshot();
    BeginMessage(5);
    WriteWorldSnapshot(0, -1);
    Deliver();
    c = WireReader();
    EXPECT_EQ(ReadWorldSnapshot(&c), 1);
    EXPECT_EQ(snapshotReceiver.relevanceWrite, 2 * SNAPSHOT_MAX_RELEVANCE_CHANGES);
}

TEST_F(ScheduleTest, SnapshotFieldsOutsideTheirTablesAreRefused)
{
    // Each case: the fields after an empty header, relevance and stream
    // section (no slots in use), as (value, bits) pairs.
    struct Case
    {
        const char* name;
        int intersections;
        std::vector<std::pair<int32_t, int>> fields;
    } cases[] = {
        {"vehicle 600", 0, {{1, 8}, {600, 10}}},
        {"driver 1500", 0, {{1, 8}, {3, 10}, {0, 2}, {1500, 11}, {0, 8}}},
        {"traffic count 1500", 0, {{0, 8}, {0, 8}, {1500, 11}, {0, 8}}},
        {"traffic run past the table", 0, {{0, 8}, {0, 8}, {5, 11}, {0, 8}, {0, 1}, {9, 11}}},
        {"empty traffic run", 0, {{0, 8}, {0, 8}, {5, 11}, {0, 8}, {0, 1}, {0, 11}}},
        {"traffic car of type 40", 0, {{0, 8}, {0, 8}, {1, 11}, {1, 8}, {1, 1}, {0, 8}, {0, 1}, {1, 1}, {40, 6}, {0, 4}}},
        {"light of intersection 5 of 2", 2, {{0, 8}, {0, 8}, {0, 11}, {0, 8}, {5, 10}, {0, 8}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResetCodecTables();
        intersectionCount = k.intersections;
        BeginMessage(5);
        int32_t header[][2] = {{4, 4}, {8, 4}, {0, 2}};
        for (auto& f : header)
            WriteBits(&f[0], f[1]);
        int32_t tick = 1;
        WriteBytes(&tick, 4, 1);
        int32_t empty[][2] = {{0, 11}, {0, 11}, {0, 8}, {0, 8}};
        for (auto& f : empty)
            WriteBits(&f[0], f[1]);
        for (auto f : k.fields)
            WriteBits(&f.first, f.second);
        // Enough zero bits that no case is refused for running short.
        int32_t zero = 0;
        for (int n = 0; n < 40; n++)
            WriteBits(&zero, 31);
        Deliver();
        WireCoder c = WireReader();
        EXPECT_EQ(ReadWorldSnapshot(&c), 0);
        EXPECT_FALSE(MessageReadFailed());
    }
    intersectionCount = 0;
}

} // namespace

