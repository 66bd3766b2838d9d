// The street graph and the route planner on small hand-built cities.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "traffic_city.h"
#include "vehicles/vehicle.h"

namespace {

class NavGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }

    // The route of driver 0 as (street, side, turn) triples.
    static std::vector<std::array<int, 3>> Route()
    {
        std::vector<std::array<int, 3>> out;
        const AIDriver& d = aiDrivers[0];
        for (int k = 0; k < d.routeLength; k++)
            out.push_back({d.route[k].street, d.route[k].side, d.route[k].turn});
        return out;
    }
};

TEST_F(NavGraphTest, NodesPairPerStreetWithNeighboursBySlotAndADeadEndUTurn)
{
    GridCity city;
    city.Build();
    ASSERT_EQ(navNodeCount, 2 * streetCount);
    for (int s = 0; s < streetCount; s++) {
        EXPECT_EQ(streetNodes[s][0], 2 * s);
        EXPECT_EQ(streetNodes[s][1], 2 * s + 1);
        EXPECT_EQ(navNodes[2 * s].side, 0);
        EXPECT_EQ(navNodes[2 * s + 1].side, 1);
    }
    // Side 0 stands on the outermost positive lane, side 1 on lane 0.
    const Street& st = streets[city.alongX[0][0]];
    const NavNode& a = navNodes[streetNodes[city.alongX[0][0]][0]];
    EXPECT_FLOAT_EQ(a.position.z, 0.5f * (st.lanes[3].start.z + st.lanes[3].end.z));
    EXPECT_FLOAT_EQ(a.position.x, 0.5f * (st.lanes[3].start.x + st.lanes[3].end.x));
    const NavNode& b = navNodes[streetNodes[city.alongX[0][0]][1]];
    EXPECT_FLOAT_EQ(b.position.z, 0.5f * (st.lanes[0].start.z + st.lanes[0].end.z));

    // Driving +x on the first street leads to g[1][0]: slot 0 (+x, side 0),
    // slot 1 (+z, side 0); its own street in slot 2 is skipped; no slot 3.
    const NavNode& n = navNodes[streetNodes[city.alongX[0][0]][0]];
    ASSERT_EQ(n.neighbourCount, 2);
    EXPECT_EQ(n.neighbours[0], streetNodes[city.alongX[1][0]][0]);
    EXPECT_EQ(n.neighbours[1], streetNodes[city.alongZ[1][0]][0]);
    EXPECT_EQ(n.deadEnd, 0);
    // Driving -x on the second street leads back to g[1][0]: slot 1 (+z)
    // then slot 2 (-x, the street there is driven towards its end 0).
    const NavNode& w = navNodes[streetNodes[city.alongX[1][0]][1]];
    ASSERT_EQ(w.neighbourCount, 2);
    EXPECT_EQ(w.neighbours[0], streetNodes[city.alongZ[1][0]][0]);
    EXPECT_EQ(w.neighbours[1], streetNodes[city.alongX[0][0]][1]);

    const NavNode& dead = navNodes[streetNodes[city.deadEnd][0]];
    EXPECT_EQ(dead.deadEnd, 1);
    ASSERT_EQ(dead.neighbourCount, 1);
    EXPECT_EQ(dead.neighbours[0], streetNodes[city.deadEnd][1]);
    EXPECT_EQ(navNodes[streetNodes[city.deadEnd][1]].deadEnd, 0);
}

TEST_F(NavGraphTest, RoutesRecordTurnsFromTheSlotDifference)
{
    GridCity city;
    city.Build();
    struct Case {
        const char* what;
        int goal;
        int goalSide;
        int turn;
    };
    // Entering g[1][0] from its slot 2 (driving +x on alongX[0][0]).
    const Case cases[] = {
        {"straight on, slot 2 to 0", city.alongX[1][0], 0, 0},
        {"left into slot 1", city.alongZ[1][0], 0, 1},
    };
    for (const Case& c : cases) {
        PlanDriverRoute(0, city.alongX[0][0], 0, c.goal, c.goalSide);
        const auto route = Route();
        ASSERT_EQ(route.size(), 2u) << c.what;
        EXPECT_EQ(route[0], (std::array<int, 3>{city.alongX[0][0], 0, 0})) << c.what;
        EXPECT_EQ(route[1], (std::array<int, 3>{c.goal, c.goalSide, c.turn})) << c.what;
    }
    // Entering g[1][1] from slot 3 (driving +z on alongZ[1][0]) and leaving
    // by slot 0 (+x): d = 3 - 0 = 3, less 4 is -1.
    PlanDriverRoute(0, city.alongZ[1][0], 0, city.alongX[1][1], 0);
    const auto route = Route();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[1], (std::array<int, 3>{city.alongX[1][1], 0, -1}));
    EXPECT_EQ(aiDrivers[0].routePosition, 0);
}

TEST_F(NavGraphTest, TurningBackAtADeadEndCosts256AndRecordsNoTurn)
{
    GridCity city;
    city.Build();
    PlanDriverRoute(0, city.alongX[1][0], 0, city.deadEnd, 1);
    const auto route = Route();
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[0], (std::array<int, 3>{city.alongX[1][0], 0, 0}));
    EXPECT_EQ(route[1], (std::array<int, 3>{city.deadEnd, 0, 0}));
    EXPECT_EQ(route[2], (std::array<int, 3>{city.deadEnd, 1, 0}));
    // Two streets driven, one of them into the dead end.
    EXPECT_FLOAT_EQ(navNodes[searchGoal].cost, 258.0f);
    EXPECT_EQ(pathLength, 3);
    EXPECT_EQ(pathNodes[0], searchGoal);
    EXPECT_EQ(pathNodes[2], searchStart);
}

TEST_F(NavGraphTest, SameStartAndGoalBadArgumentsAndNoPathGiveAnEmptyRoute)
{
    GridCity city;
    city.Build();
    // An island street that no other street reaches.
    const int p = AddIntersection(200, 0, 200);
    const int q = AddIntersection(220, 0, 200);
    const int island = CreateStreet(p, q, 1, 1);
    FinishCity();
    struct Case {
        const char* what;
        int start, startSide, goal, goalSide;
    };
    const Case cases[] = {
        {"same street and side", city.alongX[0][0], 0, city.alongX[0][0], 0},
        {"goal unreachable", city.alongX[0][0], 0, island, 0},
        {"goal beyond the streets", city.alongX[0][0], 0, streetCount, 0},
        {"negative start", -1, 0, city.alongX[0][0], 0},
        {"side 2", city.alongX[0][0], 2, city.alongX[1][0], 0},
    };
    for (const Case& c : cases) {
        aiDrivers[0].routeLength = 5;
        aiDrivers[0].routePosition = 3;
        PlanDriverRoute(0, c.start, c.startSide, c.goal, c.goalSide);
        EXPECT_EQ(aiDrivers[0].routeLength, 0) << c.what;
        EXPECT_EQ(aiDrivers[0].routePosition, 0) << c.what;
    }
    // The same plan twice gives the same route (stale parents never leak in).
    PlanDriverRoute(0, city.alongX[0][0], 0, city.alongZ[2][1], 0);
    const auto first = Route();
    PlanDriverRoute(1, city.alongZ[0][1], 1, city.deadEnd, 1);
    PlanDriverRoute(0, city.alongX[0][0], 0, city.alongZ[2][1], 0);
    EXPECT_EQ(Route(), first);
    EXPECT_GE(first.size(), 4u);
}

TEST_F(NavGraphTest, LongRoutesAreCutAtTheRouteTable)
{
    // 70 Intersections in a row: 69 streets.
    int last = AddIntersection(0, 0, 0);
    for (int k = 1; k < 70; k++) {
        const int next = AddIntersection(12 * k, 0, 0);
        ASSERT_NE(CreateStreet(last, next, 1, 1), -1);
        last = next;
    }
    FinishCity();
    PlanDriverRoute(0, 0, 0, 68, 0);
    EXPECT_EQ(pathLength, 69);
    const AIDriver& d = aiDrivers[0];
    ASSERT_EQ(d.routeLength, MAX_ROUTE_ENTRIES);
    for (int k = 0; k < MAX_ROUTE_ENTRIES; k++) {
        EXPECT_EQ(d.route[k].street, k);
        EXPECT_EQ(d.route[k].side, 0);
        EXPECT_EQ(d.route[k].turn, 0);
    }
}

// A graph written by hand: the search step alone.
class SearchStepTest : public NavGraphTest {
protected:
    void SetUp() override
    {
        NavGraphTest::SetUp();
        navNodeCount = 5;
        for (int i = 0; i < navNodeCount; i++) {
            navNodes[i] = NavNode{};
            navNodes[i].parent = -1;
        }
    }
    static void Link(int from, int to) { navNodes[from].neighbours[navNodes[from].neighbourCount++] = to; }
};

TEST_F(SearchStepTest, EqualScoresExpandTheLowerIndexFirst)
{
    // Nodes 2 and 3 are open with the same cost and the same distance to the goal.
    navNodes[2].searchState = NAV_OPEN;
    navNodes[3].searchState = NAV_OPEN;
    navNodes[2].cost = navNodes[3].cost = 1.0f;
    navNodes[4].position = Vec3{10, 0, 0};
    searchGoal = 4;
    pathLength = 0;
    SearchNavPath();
    EXPECT_EQ(navNodes[2].searchState, NAV_CLOSED);
    EXPECT_EQ(navNodes[3].searchState, NAV_OPEN);
    // A strictly better score wins over the lower index.
    navNodes[3].cost = 0.5f;
    navNodes[1].searchState = NAV_OPEN;
    navNodes[1].cost = 0.75f;
    SearchNavPath();
    EXPECT_EQ(navNodes[3].searchState, NAV_CLOSED);
    EXPECT_EQ(navNodes[1].searchState, NAV_OPEN);
}

TEST_F(SearchStepTest, TheGoalEndsTheSearchWhenFirstReachedNotWhenCheapest)
{
    // 0 -> 1 -> 4 (goal), and 0 -> 2 -> 3 -> 4 would be no cheaper; node 1
    // is a dead end, so the path through it costs 258 yet is taken: the goal
    // is reached first through it.
    Link(0, 1);
    Link(0, 2);
    Link(1, 4);
    Link(2, 3);
    Link(3, 4);
    navNodes[1].deadEnd = 1;
    navNodes[0].searchState = NAV_OPEN;
    searchStart = 0;
    searchGoal = 4;
    pathLength = 0;
    SearchNavPath();  // closes 0, opens 1 (cost 257) and 2 (cost 1)
    EXPECT_FLOAT_EQ(navNodes[1].cost, 257.0f);
    EXPECT_FLOAT_EQ(navNodes[2].cost, 1.0f);
    SearchNavPath();  // closes 2, opens 3
    SearchNavPath();  // closes 3, reaches the goal through 3
    ASSERT_EQ(pathLength, 4);
    EXPECT_EQ(pathNodes[0], 4);
    EXPECT_EQ(pathNodes[1], 3);
    EXPECT_EQ(pathNodes[2], 2);
    EXPECT_EQ(pathNodes[3], 0);
    EXPECT_FLOAT_EQ(navNodes[4].cost, 3.0f);
    // A found path stops later steps.
    navNodes[1].searchState = NAV_OPEN;
    SearchNavPath();
    EXPECT_EQ(navNodes[1].searchState, NAV_OPEN);
}

TEST_F(SearchStepTest, AnOpenNodeTakesACheaperParentOnlyWhenStrictlyCheaper)
{
    Link(0, 2);
    Link(1, 2);
    navNodes[0].searchState = NAV_OPEN;
    navNodes[0].cost = 3.0f;
    navNodes[1].searchState = NAV_OPEN;
    navNodes[1].cost = 4.0f;
    navNodes[2].searchState = NAV_OPEN;
    navNodes[2].cost = 5.0f;
    navNodes[2].parent = 1;
    searchGoal = 3;
    navNodes[3].position = Vec3{0, 0, 0};
    pathLength = 0;
    SearchNavPath();  // expands 0 (cost 3): 5 is above 3 + 1
    EXPECT_EQ(navNodes[2].parent, 0);
    EXPECT_FLOAT_EQ(navNodes[2].cost, 4.0f);
    SearchNavPath();  // expands 1 (ties with 2 at 4, lower index): 4 is not above 4 + 1
    EXPECT_EQ(navNodes[2].parent, 0);
    EXPECT_FLOAT_EQ(navNodes[2].cost, 4.0f);
}

TEST_F(SearchStepTest, ADeadEndKeepsItsParentWhenTheTollMakesTheNewPathDearer)
{
    // Node 2 is a dead end already open at 300; node 0 (cost 50) would reach
    // it at 50 + 1 + 256 = 307, which is dearer: nothing changes. From node
    // 1 (cost 10) it costs 267, which is cheaper.
    Link(0, 2);
    Link(1, 2);
    navNodes[2].deadEnd = 1;
    navNodes[2].searchState = NAV_OPEN;
    navNodes[2].cost = 300.0f;
    navNodes[2].parent = 4;
    navNodes[0].searchState = NAV_OPEN;
    navNodes[0].cost = 50.0f;
    searchGoal = 3;
    pathLength = 0;
    SearchNavPath();
    EXPECT_EQ(navNodes[2].parent, 4);
    EXPECT_FLOAT_EQ(navNodes[2].cost, 300.0f);
    navNodes[1].searchState = NAV_OPEN;
    navNodes[1].cost = 10.0f;
    SearchNavPath();
    EXPECT_EQ(navNodes[2].parent, 1);
    EXPECT_FLOAT_EQ(navNodes[2].cost, 267.0f);
}

} // namespace
