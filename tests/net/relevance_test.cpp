// Client relevance at its edges: items enter strictly inside 256 units and
// leave strictly beyond 264, a concealed item is never shown, the replay
// recorder sees every item, an item shown again is described again, and a
// confirmation counts only within 191 snapshots and never from the future;
// and the quantized values of the host's snapshot ring.
#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"

namespace {

class RelevanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        items[0].inUse = 1;
        items[0].type = 3;
        items[0].holderHuman = items[0].parentItem = -1;
    }

    // 1 when client 0 (or the recorder) shows item 0 after one update.
    static int Shown(int client, float x)
    {
        items[0].position = {x, 0, 0};
        const Vec3 origin = {0, 0, 0};
        UpdateClientRelevance(client, &origin);
        // The client confirms at once, so the ring never fills.
        clientStates[client].relevanceAck = clientStates[client].relevanceWrite;
        for (const ReplicationSlot& s : clientStates[client].slots)
            if (s.inUse && s.kind == SLOT_KIND_ITEM && s.entity == 0)
                return 1;
        return 0;
    }
};

TEST_F(RelevanceTest, ItemsEnterInside256AndLeaveBeyond264)
{
    struct Step
    {
        float x;
        int shown;
    } steps[] = {
        {256.0f, 0},     // exactly 256 does not enter
        {260.0f, 0},     // never entered: stays out until below 256
        {255.99f, 1},
        {200.0f, 1},
        {260.0f, 1},     // inside the gap: stays
        {264.0f, 1},     // exactly 264 does not leave
        {264.01f, 0},
        {263.0f, 0},
    };
    for (const Step& s : steps)
        EXPECT_EQ(Shown(0, s.x), s.shown) << s.x;
}

TEST_F(RelevanceTest, AConcealedItemLeavesAtOnceAndNeverEnters)
{
    ASSERT_EQ(Shown(0, 10.0f), 1);
    items[0].concealed = 1;
    EXPECT_EQ(Shown(0, 10.0f), 0);
    EXPECT_EQ(Shown(0, 5.0f), 0);
    EXPECT_EQ(Shown(REPLAY_RECORDER_CLIENT, 5.0f), 0);
    items[0].concealed = 0;
    EXPECT_EQ(Shown(0, 5.0f), 1);
}

// A slot's narrow fields hold the last human and the last item of their
// tables, not a wrapped index.
TEST_F(RelevanceTest, ASlotHoldsTheLastHumanAndTheLastItem)
{
    const int item = MAX_ITEMS - 1, human = MAX_HUMANS - 1;
    items[item].inUse = 1;
    items[item].type = 201;
    items[item].holderHuman = items[item].parentItem = -1;
    items[item].position = {3.5f, 0, -7.25f};
    humans[human].inUse = 1;
    humans[human].vehicleIndex = -1;
    humans[human].position = {-2.0f, 0, 9.0f};
    const Vec3 origin = {0, 0, 0};
    UpdateClientRelevance(0, &origin);
    int humanSlots = 0, itemSlots = 0;
    for (const ReplicationSlot& s : clientStates[0].slots) {
        if (!s.inUse)
            continue;
        humanSlots += s.kind == SLOT_KIND_HUMAN && s.entity == human;
        itemSlots += s.kind == SLOT_KIND_ITEM && s.entity == item;
    }
    EXPECT_EQ(humanSlots, 1);
    EXPECT_EQ(itemSlots, 1);
}

TEST_F(RelevanceTest, TheRecorderSeesItemsAtAnyDistance)
{
    EXPECT_EQ(Shown(REPLAY_RECORDER_CLIENT, 10000.0f), 1);
    EXPECT_EQ(Shown(0, 10000.0f), 0);
}

TEST_F(RelevanceTest, AnItemShownAgainIsDescribedAgain)
{
    ASSERT_EQ(Shown(0, 10.0f), 1);
    clientStates[0].itemAcks[0].version = itemChangeCounter[0];
    ASSERT_EQ(Shown(0, 300.0f), 0);
    ASSERT_EQ(Shown(0, 10.0f), 1);
    EXPECT_EQ(clientStates[0].itemAcks[0].version, -1);
}

// Inside a send step the slots in use are walked by their bits, which the
// relevance changes keep: after every update, whatever entered, left or
// was refused by a full ring, each slot's bit is its inUse, and the slots
// fill from the lowest free one as entities come and go.
TEST_F(RelevanceTest, TheBitsOfTheSlotsInUseFollowEveryChangeInsideAStep)
{
    constexpr int COUNT = 70;
    for (int n = 0; n < COUNT; n++) {
        items[n] = items[0];
        items[n].position = {(float)(n * 7 % 61) * 4.5f - 20.0f, 0, (float)(n % 5) * 3.0f};
    }
    humans[3].inUse = 1;
    humans[40].inUse = 1;
    const Vec3 origin = {0, 0, 0};
    ClientState* cs = &clientStates[0];
    for (int step = 0; step < 12; step++) {
        // Items cross the ranges both ways, some are hidden, a human leaves.
        for (int n = 0; n < COUNT; n++) {
            if ((n + step) % 9 == 0)
                items[n].position.x += step % 2 ? 180.0f : -180.0f;
            items[n].concealed = (n * 3 + step) % 13 == 0;
        }
        humans[40].inUse = step % 4 != 3;
        // From the sixth step on the client stops confirming, so its ring
        // fills and changes are refused.
        if (step < 6)
            cs->relevanceAck = cs->relevanceWrite;
        else
            cs->relevanceAck = (cs->relevanceWrite + 3) & RELEVANCE_RING_MASK;
        BeginSnapshotStep();
        UpdateClientRelevance(0, &origin);
        EndSnapshotStep();
        int inUse = 0;
        for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
            ASSERT_EQ(SentBit(cs->slotsInUse, i), cs->slots[i].inUse) << "step " << step << " slot " << i;
            inUse += cs->slots[i].inUse;
        }
        EXPECT_GT(inUse, 2) << step;
    }
    // Slot 0 went to the first live human at the first update.
    EXPECT_EQ(cs->slots[0].kind, SLOT_KIND_HUMAN);
    EXPECT_EQ(cs->slots[0].entity, 3);
}

TEST_F(RelevanceTest, AConfirmationCountsWithin191SnapshotsAndNotFromTheFuture)
{
    struct Case
    {
        int32_t confirmed;
        int moved;
    } cases[] = {{809, 1}, {808, 0}, {1000, 1}, {1001, 0}};
    for (const Case& c : cases) {
        ResetClientRecord(0);
        snapshotTick = 1000;
        SetSentBit(clientStates[0].sentSets[c.confirmed & SNAPSHOT_RING_MASK].humans, 5);
        worldSnapshots[c.confirmed & SNAPSHOT_RING_MASK].humans[5].version = 42;
        clientStates[0].snapshotAck = c.confirmed;
        ApplySnapshotAck(0);
        EXPECT_EQ(clientStates[0].humanAcks[5].tick == c.confirmed, c.moved == 1) << c.confirmed;
        EXPECT_EQ(clientStates[0].humanAcks[5].version == 42, c.moved == 1) << c.confirmed;
    }
}

}  // namespace

// [SECTION] The host's snapshot ring

namespace {

class SnapshotRingTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetCodecTables(); }
};

TEST_F(SnapshotRingTest, TheRingEntryHoldsTheQuantizedValues)
{
    humans[0].inUse = 1;
    humans[0].position = {0, 2.5f, -4096};
    for (auto& b : humans[0].bones)
        b.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    vehicles[0].inUse = 1;
    vehicles[0].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    vehicles[0].wheelCount = 4;
    struct Case
    {
        float steer, skid, spin;
        int32_t wantSteer, wantSkid, wantSpin;
    } cases[] = {
        {2.0f, 1.5f, -0.5f, 162, 255, -127},
        {4.0f, -0.5f, 2.0f, 255, 0, 255},
        {-4.0f, 0.5f, -2.0f, -255, 127, -255},
        // The turn scale is taken in double precision: in single precision
        // this one truncates a step further out, to -253.
        {-3.11695266f, 0.25f, 0.75f, -252, 63, 191},
    };
    for (const Case& c : cases) {
        vehicles[0].steerAngle = c.steer;
        vehicles[0].wheels[0].skid = c.skid;
        vehicles[0].wheels[0].spin = c.spin;
        snapshotTick++;
        BuildWorldSnapshot();
        const WorldSnapshot& e = worldSnapshots[snapshotTick & SNAPSHOT_RING_MASK];
        EXPECT_EQ(e.vehicles[0].steering, c.wantSteer) << c.steer;
        EXPECT_EQ(e.vehicles[0].wheels[0][0], c.wantSkid) << c.skid;
        EXPECT_EQ(e.vehicles[0].wheels[0][1], c.wantSpin) << c.spin;
        EXPECT_EQ(e.humans[0].position[0], 16777216);
        EXPECT_EQ(e.humans[0].position[1], 10240);
        EXPECT_EQ(e.humans[0].position[2], 0);
    }
    // The entry of snapshot 256 is the one of snapshot 0.
    snapshotTick = 256;
    humans[0].position.x = 1.0f;
    BuildWorldSnapshot();
    EXPECT_EQ(worldSnapshots[0].tick, 256);
    EXPECT_EQ(worldSnapshots[0].humans[0].position[0], 16777216 + 4096);
}

}  // namespace
