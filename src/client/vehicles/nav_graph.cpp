// [SECTION] Graph build, [SECTION] Search, [SECTION] Route planning
#include "vehicles/nav_graph.h"

#include <cmath>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "vehicles/vehicle.h"

NavNode navNodes[MAX_NAV_NODES];
int32_t navNodeCount;
int32_t streetNodes[MAX_STREETS][2];
int32_t searchStart;
int32_t searchGoal;
int32_t pathLength;
int32_t pathNodes[MAX_PATH_NODES];

namespace {

// Set when the running search has no open node left; the later steps of a
// plan then stop early instead of spinning through the step budget.
bool searchExhausted;

Vec3 LaneMidpoint(const Street& st, int lane)
{
    if (lane < 0 || lane >= st.laneCount)
        return VecScale(VecAdd(st.boxMin, st.boxMax), 0.5f);  // a street without lanes
    return VecScale(VecAdd(st.lanes[lane].start, st.lanes[lane].end), 0.5f);
}

// The Intersection a node's direction of travel leads to.
int LeadsTo(const NavNode& n)
{
    const Street& st = streets[n.street];
    return n.side == 0 ? st.intersectionB : st.intersectionA;
}

} // namespace

// [SECTION] Graph build

int NavStreetSlot(int intersection, int street)
{
    if (intersection < 0 || intersection >= intersectionCount)
        return -1;
    for (int slot = INTERSECTION_SIDES - 1; slot >= 0; slot--)
        if (intersections[intersection].streets[slot] == street)
            return slot;
    return -1;
}

void BuildNavGraph()
{
    navNodeCount = 0;
    const int count = streetCount < MAX_STREETS ? streetCount : MAX_STREETS;
    for (int s = 0; s < count; s++) {
        const Street& st = streets[s];
        NavNode* a = &navNodes[navNodeCount];
        std::memset(a, 0, sizeof(*a));
        a->position = LaneMidpoint(st, st.laneCount - 1);
        a->street = s;
        a->side = 0;
        a->parent = -1;
        streetNodes[s][0] = navNodeCount++;
        NavNode* b = &navNodes[navNodeCount];
        std::memset(b, 0, sizeof(*b));
        b->position = LaneMidpoint(st, 0);
        b->street = s;
        b->side = 1;
        b->parent = -1;
        streetNodes[s][1] = navNodeCount++;
    }

    for (int i = 0; i < navNodeCount; i++) {
        NavNode* n = &navNodes[i];
        n->neighbourCount = 0;
        const int at = LeadsTo(*n);
        if (at < 0 || at >= intersectionCount)
            continue;
        for (int slot = 0; slot < INTERSECTION_SIDES; slot++) {
            const int t = intersections[at].streets[slot];
            if (t == -1 || t == n->street || t < 0 || t >= count)
                continue;
            // A street in slot 0 or 1 leaves the Intersection towards its end 1.
            const int side = slot <= SIDE_POS_Z ? 0 : 1;
            n->neighbours[n->neighbourCount++] = streetNodes[t][side];
        }
        if (n->neighbourCount == 0) {
            n->deadEnd = 1;
            n->neighbours[n->neighbourCount++] = streetNodes[n->street][1 - n->side];
        }
    }
}

// [SECTION] Search

void SearchNavPath()
{
    if (pathLength >= 1 || navNodeCount <= 0)
        return;
    const NavNode& goal = navNodes[searchGoal];
    int best = 0;
    float bestScore = NAV_NO_SCORE;
    for (int i = 0; i < navNodeCount; i++) {
        const NavNode& n = navNodes[i];
        if (n.searchState != NAV_OPEN)
            continue;
        const float score = n.cost + VecLength(VecSub(n.position, goal.position)) / NAV_DISTANCE_DIVISOR;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    NavNode* picked = &navNodes[best];
    if (picked->searchState != NAV_OPEN) {
        searchExhausted = true;
        return;
    }
    picked->searchState = NAV_CLOSED;
    for (int k = 0; k < picked->neighbourCount; k++) {
        const int j = picked->neighbours[k];
        VL_ASSERT_INDEX(j, navNodeCount);
        NavNode* next = &navNodes[j];
        if (next->searchState == NAV_CLOSED)
            continue;
        const float cost = picked->cost + NAV_STREET_COST + (next->deadEnd ? NAV_DEAD_END_COST : 0.0f);
        // An open node takes the new parent only when the whole new cost,
        // dead-end toll included, is lower: comparing without the toll
        // would hand a dead end ever worse parents as the search spreads.
        if (next->searchState == NAV_UNVISITED) {
            next->searchState = NAV_OPEN;
        } else if (!(next->cost > cost)) {
            continue;
        }
        next->parent = best;
        next->cost = cost;
        if (j != searchGoal)
            continue;
        // The goal has its parent: write the chain goal first. Every node on
        // it was given its parent in this search, so the chain ends at the
        // start; the length bound only guards against a broken table.
        int length = 0;
        int at = j;
        while (length < MAX_PATH_NODES) {
            pathNodes[length++] = at;
            if (at == searchStart)
                break;
            at = navNodes[at].parent;
            if (at < 0 || at >= navNodeCount)
                break;
        }
        if (pathNodes[length - 1] != searchStart) {
            searchExhausted = true;  // no usable chain: treat as no path
            return;
        }
        pathLength = length;
        return;
    }
}

// [SECTION] Route planning

void PlanDriverRoute(int driver, int startStreet, int startSide, int goalStreet, int goalSide)
{
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return;
    AIDriver* d = &aiDrivers[driver];
    d->routePosition = 0;
    d->routeLength = 0;
    d->route[0].turn = 0;
    const int count = streetCount < MAX_STREETS ? streetCount : MAX_STREETS;
    if (startStreet < 0 || startStreet >= count || goalStreet < 0 || goalStreet >= count ||
        (startSide & ~1) != 0 || (goalSide & ~1) != 0 || navNodeCount != 2 * count)
        return;

    searchStart = streetNodes[startStreet][startSide];
    searchGoal = streetNodes[goalStreet][goalSide];
    for (int i = 0; i < navNodeCount; i++) {
        navNodes[i].searchState = NAV_UNVISITED;
        navNodes[i].cost = 0.0f;
    }
    navNodes[searchStart].searchState = NAV_OPEN;
    pathLength = 0;
    searchExhausted = false;
    for (int step = 0; step < MAX_SEARCH_STEPS && pathLength == 0 && !searchExhausted; step++)
        SearchNavPath();

    for (int k = pathLength - 1; k >= 0 && d->routeLength < MAX_ROUTE_ENTRIES; k--) {
        const NavNode& n = navNodes[pathNodes[k]];
        RouteEntry* e = &d->route[d->routeLength++];
        e->street = n.street;
        e->side = n.side;
        if (k == 0 || d->routeLength >= MAX_ROUTE_ENTRIES)
            continue;
        const NavNode& following = navNodes[pathNodes[k - 1]];
        const int at = LeadsTo(n);
        int turn = NavStreetSlot(at, n.street) - NavStreetSlot(at, following.street);
        if (turn < -1)
            turn += 4;
        else if (turn > 1)
            turn -= 4;
        d->route[d->routeLength].turn = (turn == -1 || turn == 1) ? turn : 0;
    }
}

void ResetNavGraph()
{
    ZDClearTable(navNodes, sizeof navNodes);
    navNodeCount = 0;
    std::memset(streetNodes, 0, sizeof(streetNodes));
    searchStart = 0;
    searchGoal = 0;
    pathLength = 0;
    std::memset(pathNodes, 0, sizeof(pathNodes));
    searchExhausted = false;
}
