// The snapshot reader keeps the last two received positions of every
// human, item, vehicle and traffic car with their ticks, links a traffic car
// to the vehicle it has become, and at its end carries on what the snapshot
// did not bring. Host and client share the tables in these tests, so a
// field the client must produce itself is scribbled over between writing
// and reading.
#include <gtest/gtest.h>

#include <cmath>

#include "codec_test_support.h"
#include "identity_rotation.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"
#include "net/world_snapshot.h"
#include "sim/game_tick.h"
#include "vehicles/extrapolation.h"
#include "world/street_graph.h"

namespace {

// A quarter turn about the vertical: the rows are the turned axes.
constexpr Mat3 QUARTER_TURN = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
constexpr float QUANTUM = 2e-3f;
const Vec3 SCRIBBLE = {-7.0f, -7.0f, -7.0f};

class MovingSamplesTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetCodecTables();
        intersectionCount = 0;
        replayPlaying = 0;
        replaySeekTick = 0;
    }

    // Writes the host's snapshot for client 0 at tick; the caller may then
    // scribble over the shared tables before Read.
    static void Write(int32_t tick)
    {
        gameTick = tick;
        snapshotTick += 1;
        BuildWorldSnapshot();
        BeginMessage(5);
        WriteWorldSnapshot(0, -1);
        Deliver();
    }
    static void Read()
    {
        WireCoder c = WireReader();
        ASSERT_EQ(ReadWorldSnapshot(&c), 1);
    }
    static const SnapshotSentSet& Sent() { return clientStates[0].sentSets[snapshotTick & 255]; }

    static Vehicle* PlaceVehicle(int v, const Vec3& at, int vehicleClass)
    {
        Vehicle* ve = &vehicles[v];
        ve->inUse = 1;
        ve->vehicleClass = vehicleClass;
        ve->aiDriver = -1;
        ve->position = at;
        ve->rotation = IDENTITY;
        // As the creation leaves a vehicle on a client: no sample yet.
        ve->latestSample.tick = NO_SAMPLE_TICK;
        ve->previousSample.tick = NO_SAMPLE_TICK;
        return ve;
    }
    static Human* PlaceHuman(int h, const Vec3& at)
    {
        Human* hu = &humans[h];
        hu->inUse = 1;
        hu->health = 100;
        hu->playerIndex = -1;
        hu->vehicleIndex = -1;
        hu->position = at;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            hu->bones[b].rotation = QUARTER_TURN;
        return hu;
    }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(MovingSamplesTest, VehicleSamplesShiftAndTheFirstFillsBoth)
{
    Vehicle* ve = PlaceVehicle(0, Vec3{10, 5, 20}, 1);
    Write(100);
    ASSERT_TRUE(SentBit(Sent().vehicles, 0));
    Read();
    EXPECT_EQ(ve->latestSample.tick, 100);
    EXPECT_EQ(ve->previousSample.tick, 100);
    ExpectNear(ve->latestSample.position, Vec3{10, 5, 20}, QUANTUM);
    ExpectNear(ve->previousSample.position, Vec3{10, 5, 20}, QUANTUM);
    EXPECT_FLOAT_EQ(ve->velocity.x, 0.0f);

    ve->position = Vec3{14, 5, 18};
    Write(104);
    Read();
    EXPECT_EQ(ve->previousSample.tick, 100);
    ExpectNear(ve->previousSample.position, Vec3{10, 5, 20}, QUANTUM);
    EXPECT_EQ(ve->latestSample.tick, 104);
    ExpectNear(ve->latestSample.position, Vec3{14, 5, 18}, QUANTUM);
    // The carrying at the end of the read gives the sample velocity per tick
    // and leaves a vehicle this snapshot brought where it was received.
    ExpectNear(ve->velocity, Vec3{1.0f, 0.0f, -0.5f}, QUANTUM);
    ExpectNear(ve->position, Vec3{14, 5, 18}, QUANTUM);
}

TEST_F(MovingSamplesTest, AnItemShownAgainStartsFromItsNewSampleOnly)
{
    Item* it = &items[5];
    it->inUse = 1;
    it->type = ITEM_BRIEFCASE;
    it->holderHuman = -1;
    it->parentItem = -1;
    it->slot = -1;
    it->rotation = IDENTITY;
    it->position = Vec3{10, 5, 0};
    // Shown at once; carried when not crowded out.
    for (int32_t tick = 100; tick < 103; tick++) {
        Write(tick);
        Read();
    }
    EXPECT_EQ(it->sampleTick, 102);
    ExpectNear(it->samplePosition, Vec3{10, 5, 0}, QUANTUM);

    // Out of range: the client is told it left.
    it->position = Vec3{400, 5, 0};
    Write(110);
    Read();
    EXPECT_EQ(it->inUse, 0);
    // Back in range 40 ticks later: its old samples must not give it a
    // velocity from where it was then.
    it->inUse = 1;
    it->position = Vec3{30, 5, 0};
    Write(150);
    Read();
    ASSERT_EQ(it->inUse, 1);
    ASSERT_TRUE(SentBit(Sent().items, 5));
    EXPECT_EQ(it->sampleTick, 150);
    EXPECT_EQ(it->previousSampleTick, 150);
    ExpectNear(it->previousSamplePosition, Vec3{30, 5, 0}, QUANTUM);
}

// Driver 0 far away competes with sixteen near ones for the sixteen traffic
// places, so most snapshots leave it out; the client carries it on.
TEST_F(MovingSamplesTest, ATrafficCarLeftOutIsCarriedFromItsLastTwoSamples)
{
    aiDriverCount = 17;
    for (int t = 0; t < 17; t++) {
        aiDrivers[t].vehicleIndex = -1;
        aiDrivers[t].vehicleType = 2;
        aiDrivers[t].heading = 0.5f;
        aiDrivers[t].position = Vec3{(float)t, 5, 3};
    }
    auto at = [](int32_t tick) { return Vec3{1000.0f + 0.5f * (float)tick, 5.0f, 300.0f - 0.25f * (float)tick}; };
    int carried = 0, checked = 0;
    int32_t lastTick = -1, previousTick = -1;
    for (int32_t tick = 100; tick < 180 && checked < 3; tick++) {
        aiDrivers[0].position = at(tick);
        Write(tick);
        const bool sent = SentBit(Sent().traffic, 0) != 0;
        aiDrivers[0].position = SCRIBBLE;
        Read();
        const AIDriver* d = &aiDrivers[0];
        if (sent) {
            previousTick = carried == 0 ? tick : lastTick;
            lastTick = tick;
            carried++;
            EXPECT_EQ(d->sampleTick, tick);
            EXPECT_EQ(d->previousSampleTick, previousTick);
            ExpectNear(d->samplePosition, at(tick), QUANTUM);
            ExpectNear(d->previousSamplePosition, at(previousTick), QUANTUM);
            ExpectNear(d->position, at(tick), QUANTUM);
        } else if (carried >= 2) {
            // Carried along the line through its two samples.
            EXPECT_EQ(d->sampleTick, lastTick);
            ExpectNear(d->position, at(tick), QUANTUM);
            checked++;
        } else if (carried == 1) {
            // One sample: at rest where it was received.
            ExpectNear(d->position, at(lastTick), QUANTUM);
        }
    }
    EXPECT_EQ(checked, 3);
}

// Human 0 far away competes with ten near ones for the ten human places.
TEST_F(MovingSamplesTest, AHumanLeftOutIsCarriedWithItsBonesHungFromThePelvis)
{
    SetupBoneTemplates();
    PlaceHuman(0, Vec3{900, 5, 0});
    for (int h = 1; h <= 10; h++)
        PlaceHuman(h, Vec3{(float)h, 5, 0});
    auto at = [](int32_t tick) { return Vec3{900.0f - 0.5f * (float)tick, 5.0f, 0.125f * (float)tick}; };
    Human* hu = &humans[0];
    int carried = 0, checked = 0;
    int32_t lastTick = -1;
    for (int32_t tick = 100; tick < 200 && checked < 2; tick++) {
        hu->position = at(tick);
        Write(tick);
        const bool sent = SentBit(Sent().humans, 0) != 0;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            hu->bones[b].position = SCRIBBLE;
        Read();
        if (sent) {
            if (carried == 0) {
                // The first sample since the human was shown fills both.
                EXPECT_EQ(hu->netPreviousTick, tick);
                ExpectNear(hu->netPreviousPosition, at(tick), QUANTUM);
            } else {
                EXPECT_EQ(hu->netPreviousTick, lastTick);
            }
            EXPECT_EQ(hu->netTick, tick);
            lastTick = tick;
            carried++;
        } else if (carried >= 2) {
            checked++;
        } else {
            continue;
        }
        // Received or carried, the skeleton stands whole at the pelvis with
        // the received rotations.
        const Vec3 pelvis = at(tick);
        ExpectNear(hu->bones[0].position, pelvis, QUANTUM);
        for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
            SCOPED_TRACE(b);
            Vec3 offset;
            const Vec3 rest = BoneRestOffset(b);
            ZDMultiplyVec3Mat3(&offset, &rest, &QUARTER_TURN);
            ExpectNear(hu->bones[b].position, Vec3{pelvis.x + offset.x, pelvis.y + offset.y, pelvis.z + offset.z},
                       QUANTUM);
            for (int k = 0; k < 9; k++)
                EXPECT_NEAR(hu->bones[b].rotation.m[k], QUARTER_TURN.m[k], QUANTUM);
        }
    }
    EXPECT_EQ(checked, 2);
}

// Each bone turned its own way: a received bone hangs at its joint, which
// turns with the parent, and its centre lies from the joint along its own
// rotation.
TEST_F(MovingSamplesTest, AReceivedBoneHangsFromItsParentsTurnedJoint)
{
    SetupBoneTemplates();
    Human* hu = PlaceHuman(0, Vec3{12, 5, -3});
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const float t = 0.15f + 0.2f * (float)b;
        const float axisLength = std::sqrt(1.0f + 0.25f * b * b + 0.09f);
        const float s = std::sin(t / 2) / axisLength;
        const Quat q = {s * 1.0f, s * 0.5f * (float)b, s * -0.3f, std::cos(t / 2)};
        ZDMakeMat3FromQuat(&hu->bones[b].rotation, &q);
    }
    Write(100);
    ASSERT_TRUE(SentBit(Sent().humans, 0));
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        hu->bones[b].position = SCRIBBLE;
    Read();
    ExpectNear(hu->bones[0].position, Vec3{12, 5, -3}, QUANTUM);
    for (int b = 1; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        const BoneTemplate& tpl = boneTemplates[b];
        const HumanBone& parent = hu->bones[tpl.parent];
        const HumanBone& bone = hu->bones[b];
        Vec3 toJoint, fromJoint;
        ZDMultiplyVec3Mat3(&toJoint, &tpl.jointAnchor, &parent.rotation);
        const Vec3 rest{tpl.offset.x - tpl.jointAnchor.x, tpl.offset.y - tpl.jointAnchor.y,
                        tpl.offset.z - tpl.jointAnchor.z};
        ZDMultiplyVec3Mat3(&fromJoint, &rest, &bone.rotation);
        ExpectNear(bone.position,
                   Vec3{parent.position.x + toJoint.x + fromJoint.x, parent.position.y + toJoint.y + fromJoint.y,
                        parent.position.z + toJoint.z + fromJoint.z},
                   1e-4f);
    }
}

TEST_F(MovingSamplesTest, ATrafficCarBecomingAVehicleLendsItItsTypeAndPaint)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleType = 3;
    d->colour = 5;
    d->position = Vec3{50, 5, 50};
    Vehicle* ve = PlaceVehicle(9, Vec3{60, 5, 50}, 1);
    ve->type = 3;
    ve->spawnKind = 5;
    ve->aiDriver = 0;
    d->vehicleIndex = 9;
    Write(200);
    ASSERT_TRUE(SentBit(Sent().vehicles, 9));
    ASSERT_TRUE(SentBit(Sent().traffic, 0));
    // The client has not linked them yet and holds other values.
    d->vehicleIndex = -1;
    ve->type = 1;
    ve->spawnKind = 0;
    ve->previousSample = VehicleSample{150, Vec3{0, 0, 0}};
    ve->latestSample = VehicleSample{190, Vec3{0, 0, 0}};
    Read();
    EXPECT_EQ(d->vehicleIndex, 9);
    EXPECT_EQ(ve->type, 3);
    EXPECT_EQ(ve->spawnKind, 5);
    // It starts at rest, not with the speed from the old samples.
    EXPECT_EQ(ve->latestSample.tick, 200);
    ExpectNear(ve->previousSample.position, Vec3{60, 5, 50}, QUANTUM);
    ExpectNear(ve->velocity, Vec3{0, 0, 0}, QUANTUM);

    // A later snapshot without the vehicle: the car's description still
    // reaches the vehicle that names it.
    ve->vehicleClass = 3;   // no longer a candidate
    Write(201);
    ASSERT_FALSE(SentBit(Sent().vehicles, 9));
    ve->type = 1;
    ve->spawnKind = 0;
    Read();
    EXPECT_EQ(ve->type, 3);
    EXPECT_EQ(ve->spawnKind, 5);

    // Once the host says the car has no vehicle, the link is dropped.
    d->vehicleIndex = -1;
    Write(202);
    d->vehicleIndex = 9;
    Read();
    EXPECT_EQ(d->vehicleIndex, -1);
}

TEST_F(MovingSamplesTest, ARecordOfAnotherDriverIsNotPaintedByThisOne)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleType = 4;
    d->colour = 2;
    d->position = Vec3{50, 5, 50};
    d->vehicleIndex = 0;   // as a cleared table leaves it on a client
    // Vehicle 0 is a stranger: it drives under no traffic car.
    Vehicle* ve = PlaceVehicle(0, Vec3{60, 5, 50}, 3);
    ve->type = 1;
    ve->spawnKind = 0;
    Write(300);
    d->vehicleIndex = 0;
    Read();
    EXPECT_EQ(ve->type, 1);
    EXPECT_EQ(ve->spawnKind, 0);
}

TEST_F(MovingSamplesTest, ATrafficRecordHoldingAnotherCarIsDescribedAgainAndStartsAfresh)
{
    aiDriverCount = 1;
    AIDriver* d = &aiDrivers[0];
    d->vehicleIndex = -1;
    d->vehicleType = 3;
    d->colour = 5;
    d->position = Vec3{50, 5, 50};
    // Between writing and reading, the client's copy of the description is
    // spoiled; only a description in the snapshot mends it.
    auto step = [d](int32_t tick) {
        Write(tick);
        const AIDriver host = *d;
        d->vehicleType = 0;
        d->colour = 0;
        Read();
        const bool described = d->vehicleType == host.vehicleType && d->colour == host.colour;
        d->vehicleType = host.vehicleType;
        d->colour = host.colour;
        return described;
    };
    EXPECT_TRUE(step(100));
    clientStates[0].snapshotAck = snapshotReceiver.lastTick;
    ApplySnapshotAck(0);
    EXPECT_FALSE(step(101));

    // Another car in the record, far off: described again, and its first
    // sample fills both.
    d->colour = 7;
    d->position = Vec3{900, 5, 50};
    EXPECT_TRUE(step(140));
    EXPECT_EQ(d->sampleTick, 140);
    EXPECT_EQ(d->previousSampleTick, 140);
    ExpectNear(d->previousSamplePosition, Vec3{900, 5, 50}, QUANTUM);
}

// A vehicle that no snapshot carries (class 3 never competes) with two
// samples 4 ticks apart, 1 unit per tick along x; the snapshot at tick 104
// carries it on 4 ticks unless a replay is running ahead to a later tick.
TEST_F(MovingSamplesTest, CarryingWaitsWhileAReplayRunsAheadToItsSeekTick)
{
    struct Case
    {
        const char* name;
        int32_t playing;
        int32_t seekTick;
        bool carried;
    } cases[] = {
        {"joined client", 0, 150, true},
        {"replay running ahead", 1, 150, false},
        {"replay at its seek tick", 1, 104, true},
        {"replay without a seek", 1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Clear();
        Vehicle* ve = PlaceVehicle(3, SCRIBBLE, 3);
        ve->previousSample = VehicleSample{96, Vec3{6, 5, 0}};
        ve->latestSample = VehicleSample{100, Vec3{10, 5, 0}};
        replayPlaying = k.playing;
        replaySeekTick = k.seekTick;
        Write(104);
        Read();
        if (k.carried)
            ExpectNear(ve->position, Vec3{14, 5, 0}, 1e-5f);
        else
            ExpectNear(ve->position, SCRIBBLE, 0.0f);
    }
}

}  // namespace
