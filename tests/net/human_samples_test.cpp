// Each human a snapshot carries leaves its last two received positions and
// ticks in the Human record, for the client to carry it on between them.
#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "identity_rotation.h"
#include "net/client_state.h"
#include "net/world_snapshot.h"
#include "world/street_graph.h"

namespace {

class HumanSamplesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        intersectionCount = 0;
    }
    void TearDown() override
    {
        ResetCodecTables();
        intersectionCount = 0;
    }
    // One snapshot at tick, the human at x; true when it carried the human.
    static bool SendAt(int32_t tick, float x)
    {
        gameTick = tick;
        Human* h = &humans[0];
        h->position = Vec3{x, 5, 20};
        snapshotTick += 1;
        BuildWorldSnapshot();
        BeginMessage(5);
        WriteWorldSnapshot(0, -1);
        Deliver();
        WireCoder c = WireReader();
        EXPECT_EQ(ReadWorldSnapshot(&c), 1);
        return SentBit(clientStates[0].sentSets[snapshotTick & 255].humans, 0) != 0;
    }
};

TEST_F(HumanSamplesTest, TheSamplePairShiftsWithEachSnapshot)
{
    Human* h = &humans[0];
    h->inUse = 1;
    h->health = 100;
    h->playerIndex = -1;
    h->vehicleIndex = -1;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        h->bones[b].rotation = IDENTITY;
    // The first snapshot may only announce the human; send until it is carried.
    int32_t tick = 100;
    while (!SendAt(tick, 10.0f) && tick < 110)
        tick++;
    ASSERT_LT(tick, 110);
    EXPECT_EQ(h->netTick, tick);
    EXPECT_NEAR(h->netPosition.x, 10.0f, 1e-3f);
    ASSERT_TRUE(SendAt(tick + 3, 12.5f));
    EXPECT_EQ(h->netPreviousTick, tick);
    EXPECT_NEAR(h->netPreviousPosition.x, 10.0f, 1e-3f);
    EXPECT_EQ(h->netTick, tick + 3);
    EXPECT_NEAR(h->netPosition.x, 12.5f, 1e-3f);
    EXPECT_NEAR(h->netPosition.z, 20.0f, 1e-3f);
}

}  // namespace
