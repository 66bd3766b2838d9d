// The send step's one walk of a client's slots (relevance and choice
// together) against the two calls made one after the other: over steps in
// which humans and items come and go, items with data streams are queued
// in slot order whether their slots were kept or filled anew, and the
// relevance ring refuses changes, both leave the client's record, its
// choice and its stream queue byte for byte alike.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_test_support.h"
#include "items/item_data_streams.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"

namespace {

constexpr int SEPARATE = 0;   // UpdateClientRelevance, then ChooseSnapshotEntities
constexpr int WALKED = 1;     // UpdateAndChooseSnapshotEntities
constexpr int OWN = 2;
const Vec3 VIEWPOINT = {10.5f, 2.25f, -7.75f};

Vec3 Near(float dx, float dy, float dz)
{
    return Vec3{VIEWPOINT.x + dx, VIEWPOINT.y + dy, VIEWPOINT.z + dz};
}

void PlaceHuman(int h, Vec3 position, int vehicle)
{
    humans[h].inUse = 1;
    humans[h].health = 100;
    humans[h].playerIndex = -1;
    humans[h].vehicleIndex = vehicle;
    humans[h].position = position;
}

void PlaceItem(int n, Vec3 position, int type)
{
    items[n].inUse = 1;
    items[n].type = type;
    items[n].holderHuman = items[n].parentItem = items[n].slot = -1;
    items[n].position = position;
}

// The world of step `step`: what is where, and what came or went since.
void SetUpStep(int step)
{
    if (step == 0) {
        PlaceHuman(0, Near(31.0f, 0.5f, -12.0f), -1);
        PlaceHuman(OWN, Near(0.75f, 0, 0.25f), -1);
        PlaceHuman(3, Near(-47.0f, 1.0f, 90.0f), 1);      // seated: counts twice as far
        PlaceHuman(4, Near(120.0f, -3.0f, 7.0f), -1);
        // Items 0, 2 and 7 carry data streams; 0 and 2 start within 4 units.
        PlaceItem(0, Near(1.25f, 0.5f, -0.75f), 5);
        PlaceItem(1, Near(300.0f, 0, 40.0f), 6);           // out of range
        PlaceItem(2, Near(-2.5f, 0.25f, 1.5f), 7);
        PlaceItem(3, Near(60.0f, 2.0f, -33.0f), 8);
        PlaceItem(4, Near(0.5f, 0, 0.5f), 9);
        items[4].concealed = 1;                              // never shown
        PlaceItem(5, Near(-150.0f, 5.0f, 80.0f), 10);
        items[5].asleep = 1;
        PlaceItem(6, Near(20.0f, 0, 20.0f), 11);
        items[6].holderHuman = 3;                            // pocketed
        items[6].slot = 3;
        PlaceItem(7, Near(-280.0f, 0, 10.0f), 12);          // out of range
        PlaceItem(8, Near(3.0f, 1.0f, -2.0f), 13);
        items[8].holderHuman = OWN;                          // in the own human's hands
        items[8].slot = 0;
        for (int n = 9; n < 60; n++)
            PlaceItem(n, Near((float)(n * 37 % 200) - 97.5f, (float)(n % 5), (float)(n * 53 % 230) - 111.25f), 14);
        SetItemDataStream(0, 11, 2);
        SetItemDataStream(0, 12, 5);
        SetItemDataStream(2, 13, 0);
        SetItemDataStream(1, 14, 1);
        SetItemDataStream(7, 15, 3);
        itemChangeCounter[3] = 5;
        itemChangeCounter[11] = 2;
    }
    if (step == 2) {
        // Item 0 leaves range and frees a low slot, which item 1 takes with
        // its stream near the viewpoint; item 7 enters near it too and takes
        // a slot past item 2's, which is given a further stream.
        items[0].position = Near(290.0f, 0, 0);
        items[1].position = Near(-1.75f, 0.5f, 2.5f);
        items[7].position = Near(0.25f, -1.5f, 3.0f);
        SetItemDataStream(2, 16, 4);
    }
    if (step == 3) {
        humans[4].inUse = 0;
        PlaceHuman(1, Near(-5.0f, 0, 6.5f), -1);
        items[2].concealed = 1;
        itemChangeCounter[20] = 9;
    }
    // Humans and some items drift a little every step.
    for (int h = 0; h < 5; h++)
        humans[h].position.x += 0.375f * (float)(h + 1);
    for (int n = 9; n < 60; n += 3)
        items[n].position.z -= 7.5f;
}

struct RingCase
{
    const char* name;
    bool confirm;        // the client confirms every change at once
    int32_t room;        // else the changes the ring takes before it refuses
};

class SnapshotChoiceWalkTest : public ::testing::TestWithParam<RingCase>
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetClientRecord(SEPARATE);
        ResetClientRecord(WALKED);
        clientCount = 2;
        for (int c : {SEPARATE, WALKED}) {
            clientStates[c].viewpoint = VIEWPOINT;
            if (!GetParam().confirm)
                clientStates[c].relevanceAck = GetParam().room + 1;
        }
    }
};

TEST_P(SnapshotChoiceWalkTest, LeavesTheRecordAndChoiceOfTheTwoCalls)
{
    static SnapshotChoice separate, walked;
    int removals = 0, streamsQueued = 0;
    for (int step = 0; step < 6; step++) {
        SetUpStep(step);
        BeginSnapshotStep();
        UpdateClientRelevance(SEPARATE, &VIEWPOINT);
        ChooseSnapshotEntities(SEPARATE, OWN, &VIEWPOINT, &separate);
        UpdateAndChooseSnapshotEntities(WALKED, OWN, &VIEWPOINT, &walked);
        EndSnapshotStep();

        ASSERT_EQ(std::memcmp(&separate, &walked, sizeof separate), 0) << "step " << step;
        ASSERT_EQ(std::memcmp(&clientStates[SEPARATE], &clientStates[WALKED], sizeof(ClientState)), 0)
            << "step " << step;
        const ClientState& cs = clientStates[WALKED];
        for (int k = 0; k < cs.relevanceWrite; k++)
            removals += cs.relevance[k].op == RELEVANCE_REMOVE;
        streamsQueued = cs.streamWrite;
        if (GetParam().confirm)
            for (int c : {SEPARATE, WALKED})
                clientStates[c].relevanceAck = clientStates[c].relevanceWrite;
    }
    // The steps did what they are there for.
    if (GetParam().confirm) {
        EXPECT_GT(removals, 0);
        // The streams of items 0 and 2, then by slot those of item 1 (new,
        // in item 0's old slot), item 2 (kept) and item 7 (new, past it).
        const int32_t expected[] = {11, 12, 13, 14, 16, 15};
        ASSERT_EQ(streamsQueued, 6);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(clientStates[WALKED].streamQueue[k], expected[k]) << k;
    } else {
        EXPECT_EQ(clientStates[WALKED].relevanceWrite, GetParam().room);
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, SnapshotChoiceWalkTest,
                         ::testing::Values(RingCase{"Confirmed", true, 0}, RingCase{"RefusesAfter3", false, 3},
                                           RingCase{"RefusesAfter7", false, 7}, RingCase{"RefusesAfter13", false, 13}),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

}  // namespace
