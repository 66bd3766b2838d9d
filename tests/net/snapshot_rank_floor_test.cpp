// A client's choice keeps, per kind, the highest ranks of its entities;
// what it kept from its earlier choices only saves work and never changes
// the choice. Over steps in which the entities it ranked highest leave
// (items hidden, humans and vehicles gone, traffic cars dropped) and come
// back, the record of a client that has chosen every step makes the same
// choice, byte for byte, as a copy of that record that never chose before,
// and each choice still takes the full count of every kind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "codec_test_support.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"

namespace rank_floor_test {

constexpr int CHOOSER = 0;
constexpr int STEPS = 12;
constexpr int HUMAN_COUNT = 30;
constexpr int ITEM_COUNT = 120;
constexpr int VEHICLE_COUNT = 30;
constexpr int TRAFFIC_COUNT = 60;
constexpr int LEAVE_STEP = 6;   // the nearest half of each kind leaves
constexpr int BACK_STEP = 9;    // the items come back
const Vec3 VIEWPOINT = {12.5f, 3.25f, -40.75f};

Vec3 Around(int n, float near, float spread)
{
    const float r = near + spread * (float)((n * 37) % 101) / 101.0f;
    const float a = 0.61f * (float)n;
    return Vec3{VIEWPOINT.x + r * std::cos(a), VIEWPOINT.y + (float)(n % 3), VIEWPOINT.z + r * std::sin(a)};
}

void SetUpWorld()
{
    for (int h = 0; h < HUMAN_COUNT; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].playerIndex = -1;
        humans[h].vehicleIndex = h % 7 == 3 ? 1 : -1;
        // The first half nearest.
        humans[h].position = h < HUMAN_COUNT / 2 ? Around(h, 2.0f, 30.0f) : Around(h, 90.0f, 120.0f);
    }
    for (int n = 0; n < ITEM_COUNT; n++) {
        items[n].inUse = 1;
        items[n].type = 5 + n % 9;
        items[n].holderHuman = items[n].parentItem = items[n].slot = -1;
        items[n].position = n < ITEM_COUNT / 2 ? Around(n, 1.5f, 40.0f) : Around(n, 100.0f, 140.0f);
    }
    for (int v = 0; v < VEHICLE_COUNT; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].aiDriver = -1;
        vehicles[v].position = v < VEHICLE_COUNT / 2 ? Around(v, 3.0f, 50.0f) : Around(v, 150.0f, 200.0f);
        vehicles[v].steer = 0.05f * (float)(v % 4);
        vehicles[v].velocity = Vec3{0.004f * (float)(v % 5), 0, -0.003f};
    }
    aiDriverCount = TRAFFIC_COUNT;
    for (int t = 0; t < TRAFFIC_COUNT; t++) {
        aiDrivers[t].vehicleIndex = -1;
        // The traffic cars left at the leave step are the far ones.
        aiDrivers[t].position = t < TRAFFIC_COUNT / 3 ? Around(t, 300.0f, 200.0f) : Around(t, 5.0f, 60.0f);
        aiDrivers[t].steer = -0.1f * (float)(t % 3);
    }
}

void StepWorld(int step)
{
    for (int h = 0; h < HUMAN_COUNT; h++)
        humans[h].position.x += 0.25f * (float)(h % 5) - 0.5f;
    if (step == LEAVE_STEP) {
        for (int n = 0; n < ITEM_COUNT / 2; n++)
            items[n].concealed = 1;
        for (int h = 0; h < HUMAN_COUNT / 2; h++)
            humans[h].inUse = 0;
        for (int v = 0; v < VEHICLE_COUNT / 2; v++)
            vehicles[v].inUse = 0;
        aiDriverCount = TRAFFIC_COUNT / 3;
    }
    if (step == BACK_STEP)
        for (int n = 0; n < ITEM_COUNT / 2; n++)
            items[n].concealed = 0;
}

int CountBits(const uint32_t* words, int count)
{
    int n = 0;
    for (int k = 0; k < count; k++)
        n += std::popcount(words[k]);
    return n;
}

// Chosen slots of one kind.
int ChosenOfKind(const ClientState& cs, const SnapshotChoice& choice, int32_t kind)
{
    int n = 0;
    for (int i = 0; i < REPLICATION_SLOT_COUNT; i++)
        n += choice.slotChosen[i] && cs.slots[i].inUse && cs.slots[i].kind == kind;
    return n;
}

class SnapshotRankFloorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        clientCount = STEPS + 1;
        for (int c = 0; c <= STEPS; c++)
            ResetClientRecord(c);
        clientStates[CHOOSER].viewpoint = VIEWPOINT;
        SetUpWorld();
    }
};

TEST_F(SnapshotRankFloorTest, AClientThatChoseBeforeChoosesAsAFreshCopyOfItsRecord)
{
    static SnapshotChoice chosen, fresh;
    for (int step = 0; step < STEPS; step++) {
        SCOPED_TRACE(step);
        StepWorld(step);
        // A record that has never chosen: each step takes a client of its own.
        const int copy = step + 1;
        clientStates[copy] = clientStates[CHOOSER];
        BeginSnapshotStep();
        UpdateAndChooseSnapshotEntities(CHOOSER, -1, &VIEWPOINT, &chosen);
        UpdateAndChooseSnapshotEntities(copy, -1, &VIEWPOINT, &fresh);
        EndSnapshotStep();

        ASSERT_EQ(std::memcmp(&chosen, &fresh, sizeof chosen), 0);
        ASSERT_EQ(std::memcmp(&clientStates[CHOOSER], &clientStates[copy], sizeof(ClientState)), 0);

        // The full count of every kind, also once the nearest have left.
        const bool left = step >= LEAVE_STEP;
        const ClientState& cs = clientStates[CHOOSER];
        EXPECT_EQ(ChosenOfKind(cs, chosen, SLOT_KIND_HUMAN), SNAPSHOT_MAX_HUMANS);
        EXPECT_EQ(ChosenOfKind(cs, chosen, SLOT_KIND_ITEM), SNAPSHOT_MAX_ITEMS);
        EXPECT_EQ(CountBits(chosen.slotChosenBits, REPLICATION_SLOT_COUNT / 32),
                  SNAPSHOT_MAX_HUMANS + SNAPSHOT_MAX_ITEMS);
        EXPECT_EQ(chosen.vehicleCount, left ? VEHICLE_COUNT / 2 : SNAPSHOT_MAX_VEHICLES);
        EXPECT_EQ(chosen.trafficCount, SNAPSHOT_MAX_TRAFFIC);
        EXPECT_EQ(CountBits(chosen.trafficChosen, ACK_TRAFFIC / 32), SNAPSHOT_MAX_TRAFFIC);
        for (int k = 0; k < chosen.vehicleCount; k++)
            EXPECT_TRUE(!left || chosen.vehicles[k] >= VEHICLE_COUNT / 2) << chosen.vehicles[k];
        for (int t = TRAFFIC_COUNT / 3; t < TRAFFIC_COUNT && left; t++)
            EXPECT_EQ(SentBit(chosen.trafficChosen, t), 0) << t;

        clientStates[CHOOSER].relevanceAck = clientStates[CHOOSER].relevanceWrite;
    }
}

}  // namespace rank_floor_test
