/*
 * Checks how random traffic picks each car's street, side, lane, type, place and colour, and how a
 * quiet street is drawn. The fixture puts a recorder in the spawner hook, so SpawnRandomTraffic
 * runs its real rules while its choices land in a shared list instead of making cars. Tests lay
 * out identical streets, seed the generator, spawn, then read that list. Several seed again and
 * repeat the draws by hand, so the number and order of draws are part of what is pinned.
 */
#include <cstdio>
#include <vector>

#include "foundation/game_random.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/random_traffic.h"
#include "rules_fixture.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"

namespace {

// The fields stand in the order of the spawner's parameters, because RecordCall fills them by
// position.
struct TrafficCall
{
    int type, colour, street, side, lane;
    float place;
};

std::vector<TrafficCall> calls;

int RecordCall(int type, int colour, int street, int side, int lane, float place)
{
    calls.push_back({type, colour, street, side, lane, place});
    return (int)calls.size() - 1;
}

class TrafficTest : public RulesTest
{
protected:
    void SetUp() override
    {
        // The list is global and outlives each test, so it is emptied here; otherwise counts and
        // indices would include an earlier test's cars.
        RulesTest::SetUp();
        calls.clear();
        trafficCarSpawner = RecordCall;
    }
    // n streets with the given widths between intersections at one height.
    static void MakeStreets(int n, int widthA, int widthB)
    {
        intersectionCount = 2;
        intersections[0].y = 5;
        intersections[1].y = 5;
        streetCount = n;
        for (int s = 0; s < n; s++) {
            streets[s].widthA = widthA;
            streets[s].widthB = widthB;
            streets[s].intersectionA = 0;
            streets[s].intersectionB = 1;
        }
    }
};

} // namespace

TEST_F(TrafficTest, TheTypeMixFollowsTheSixteenDraws)
{
    // Indexed by the draw: type 0 comes up on six of the sixteen values, 7 and 9 on four each, and
    // 15 on two. The 7 at index 13 stands apart from the others.
    const int expected[16] = {7, 7, 7, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 7, 15, 15};
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(TrafficVehicleType(r), expected[r]) << r;
}

TEST_F(TrafficTest, EachCarTakesItsDrawsInOrder)
{
    MakeStreets(40, 2, 2);
    gameMode = GAME_MODE_PRACTICE;
    vl_srand(777);
    SpawnRandomTraffic(3);
    ASSERT_EQ(calls.size(), 3u);
    // The same seed replays the same stream. Each draw has its own statement because one more, one
    // fewer or a swapped pair would shift every later value.
    vl_srand(777);
    for (int car = 0; car < 3; car++) {
        const int side = vl_rand() & 1;
        const int street = vl_rand() % 40;
        const int lane = vl_rand() & 1;
        const int type = TrafficVehicleType(vl_rand() & 15);
        // Steps of 1/256 from 0 up to 255/256, so never 1; a low byte of 64 gives 0.25. The
        // division is exact in a float, which allows the exact comparison below.
        const float place = (float)(vl_rand() & 255) / 256.0f;
        const int colour = vl_rand() % 6;
        EXPECT_EQ(calls[car].side, side);
        EXPECT_EQ(calls[car].street, street);
        EXPECT_EQ(calls[car].lane, lane);
        EXPECT_EQ(calls[car].type, type);
        EXPECT_EQ(calls[car].place, place);
        EXPECT_EQ(calls[car].colour, colour);
    }
}

TEST_F(TrafficTest, TheRoundMapKeepsCarsOffItsClosedStreets)
{
    MakeStreets(80, 2, 2);
    std::snprintf(mapName, MAP_NAME_SIZE, "round");
    isRoundMap = 1;
    vl_srand(1);
    SpawnRandomTraffic(2000);
    // A car that draws a closed street must still be spawned elsewhere, not dropped, so the full
    // count is expected.
    ASSERT_EQ(calls.size(), 2000u);
    for (const TrafficCall& c : calls) {
        EXPECT_NE(c.street, ROUND_MAP_CLOSED_STREET_A);
        EXPECT_NE(c.street, ROUND_MAP_CLOSED_STREET_B);
    }
}

TEST_F(TrafficTest, OnlyEliminatorUsesTheMiddleLaneOfFlatThreeLaneStreets)
{
    MakeStreets(10, 3, 3);
    for (int mode : {GAME_MODE_PRACTICE, GAME_MODE_WORLD, GAME_MODE_ELIMINATOR}) {
        calls.clear();
        gameMode = mode;
        vl_srand(99);
        SpawnRandomTraffic(500);
        int middle = 0;
        for (const TrafficCall& c : calls) {
            EXPECT_GE(c.lane, 0);
            EXPECT_LE(c.lane, 2);
            middle += c.lane == 2;
        }
        if (mode == GAME_MODE_ELIMINATOR)
            EXPECT_GT(middle, 0);
        else
            EXPECT_EQ(middle, 0) << mode;
    }
    // A street that climbs keeps two lanes even in Eliminator.
    calls.clear();
    // One end now stands at 6 and the other at 5, so the streets are no longer flat though still
    // three wide.
    intersections[1].y = 6;
    gameMode = GAME_MODE_ELIMINATOR;
    SpawnRandomTraffic(300);
    for (const TrafficCall& c : calls)
        EXPECT_LE(c.lane, 1);
}

// The middle lane is the one of a street three lanes wide on its A side,
// whatever its B side: width A decides.
TEST_F(TrafficTest, TheEliminatorsMiddleLaneFollowsWidthA)
{
    gameMode = GAME_MODE_ELIMINATOR;
    struct Case
    {
        int widthA, widthB;
        bool middle;
    } cases[] = {{3, 2, true}, {3, 1, true}, {2, 3, false}, {1, 3, false}};
    for (const Case& c : cases) {
        MakeStreets(10, c.widthA, c.widthB);
        calls.clear();
        vl_srand(4321);
        SpawnRandomTraffic(300);
        int middle = 0;
        for (const TrafficCall& call : calls)
            middle += call.lane == 2;
        if (c.middle)
            EXPECT_GT(middle, 0) << c.widthA << " " << c.widthB;
        else
            EXPECT_EQ(middle, 0) << c.widthA << " " << c.widthB;
    }
}

TEST_F(TrafficTest, NoStreetsOrNoCarsDrawNothing)
{
    streetCount = 0;
    vl_srand(5);
    SpawnRandomTraffic(10);
    MakeStreets(4, 1, 1);
    SpawnRandomTraffic(0);
    SpawnRandomTraffic(-3);
    EXPECT_TRUE(calls.empty());
    // If the calls above had used up a draw, this value would not be the first one after seed 5.
    const int next = vl_rand();
    vl_srand(5);
    EXPECT_EQ(vl_rand(), next);
    streetCount = 0;
    EXPECT_EQ(PickRandomStreet(), 0);
}

TEST_F(TrafficTest, PickRandomStreetTakesOnlyQuietStreets)
{
    // Both kinds of street have widths adding up to 6, so the sum cannot be what singles out
    // street 17.
    MakeStreets(50, 4, 2);
    streets[17].widthA = 3;
    streets[17].widthB = 3;
    vl_srand(3);
    for (int k = 0; k < 20; k++)
        EXPECT_EQ(PickRandomStreet(), 17);
}

TEST_F(TrafficTest, PickRandomStreetKeepsTheLastOfTheRedraws)
{
    MakeStreets(37, 5, 1);
    vl_srand(11);
    const int picked = PickRandomStreet();
    vl_srand(11);
    int last = 0;
    // One first draw plus PICK_STREET_REDRAWS more: no 5 and 1 street is accepted, so the draws
    // run out and the last one stands.
    for (int k = 0; k <= PICK_STREET_REDRAWS; k++)
        last = vl_rand() % 37;
    EXPECT_EQ(picked, last);
    EXPECT_GE(picked, 0);
    EXPECT_LT(picked, 37);
}

namespace {

// Claims a driver record the way the real spawner does (flag set) so the
// rules' treatment of the flag shows.
int ClaimDriver(int type, int colour, int street, int side, int lane, float place)
{
    // Recorded before the limit check; with both lists starting empty, calls[i] and aiDrivers[i]
    // describe the same car.
    RecordCall(type, colour, street, side, lane, place);
    if (aiDriverCount >= MAX_AI_DRIVERS)
        return -1;
    const int i = aiDriverCount++;
    aiDrivers[i] = AIDriver{};
    aiDrivers[i].trafficFlag = 1;
    return i;
}

} // namespace

TEST_F(TrafficTest, OnlyMiddleLaneCarsLeaveTheLightControlledFlow)
{
    MakeStreets(10, 3, 3);
    trafficCarSpawner = ClaimDriver;
    aiDriverCount = 0;
    gameMode = GAME_MODE_ELIMINATOR;
    vl_srand(4242);
    SpawnRandomTraffic(200);
    ASSERT_EQ(aiDriverCount, 200);
    int middle = 0;
    for (int i = 0; i < 200; i++) {
        EXPECT_EQ(aiDrivers[i].trafficFlag, calls[i].lane == 2 ? 0 : 1) << i;
        middle += calls[i].lane == 2;
    }
    // Both kinds of car must occur, or the loop would have tested only one value of the flag.
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 200);
}
