// The street navigation graph that AI drivers and path search use: one node
// per Street and direction of travel, linked to the streets that can be
// driven next at the Intersection the node leads to.
//
// Direction of travel (side): 0 drives a street from end 0 (intersectionA)
// to end 1 (intersectionB) on its positive-side lanes widthA .. laneCount-1,
// 1 drives it from end 1 to end 0 on the negative-side lanes 0 .. widthA-1.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/street_graph.h"

constexpr int MAX_NAV_NODES = 32768;
constexpr int MAX_NAV_NEIGHBOURS = 8;
constexpr int MAX_PATH_NODES = 1024;
constexpr int MAX_SEARCH_STEPS = 4096;

// Cost of a street on a path, and the extra cost of turning back at a dead end.
constexpr float NAV_STREET_COST = 1.0f;
constexpr float NAV_DEAD_END_COST = 256.0f;
// The straight-line distance to the goal is divided by this to break ties.
constexpr float NAV_DISTANCE_DIVISOR = 128.0f;
// Score above every real one: the pick of a search step starts from it.
constexpr float NAV_NO_SCORE = 65536.0f;

// NavNode.searchState values.
constexpr int32_t NAV_UNVISITED = 0;
constexpr int32_t NAV_OPEN = 1;
constexpr int32_t NAV_CLOSED = 2;

struct NavNode
{
    Vec3 position;                            // midpoint of the outermost lane of the node's side
    int32_t neighbourCount;
    int32_t neighbours[MAX_NAV_NEIGHBOURS];   // nodes that can be driven next
    int32_t searchState;                      // NAV_UNVISITED, NAV_OPEN, NAV_CLOSED
    float cost;                               // from the start of the running search
    int32_t parent;                           // predecessor on the best known path
    int32_t street;
    int32_t side;                             // direction of travel, 0 or 1
    int32_t deadEnd;                          // 1 when the only way on is back along the same street
};

extern NavNode navNodes[MAX_NAV_NODES];
extern int32_t navNodeCount;
extern int32_t streetNodes[MAX_STREETS][2];   // node of each street's side 0 and side 1
extern int32_t searchStart;
extern int32_t searchGoal;
extern int32_t pathLength;                    // 0 while no path has been found
extern int32_t pathNodes[MAX_PATH_NODES];     // goal first, start last

// Builds the navigation graph from the Streets and Intersections of the
// generated city (two nodes per Street, one per side; street s owns nodes 2s
// and 2s+1). The level generation calls it once every Street's geometry is
// set and before any hand-built cell is written.
void BuildNavGraph();

// One expansion step of the search set up in searchStart, searchGoal and the
// node states; on reaching the goal it fills pathLength and pathNodes.
void SearchNavPath();

// Replaces the route of the AI driver with a route from the start street
// driven in the start side to the goal street driven in the goal side. An
// empty route (length 0) means no path was found (or a street or side was
// out of range). Routes longer than the driver's route table are cut; the
// driver plans again when it reaches the end.
void PlanDriverRoute(int driver, int startStreet, int startSide, int goalStreet, int goalSide);

// The slot (0..3) of the Intersection that holds the street, the highest when
// several do; -1 when none does or the Intersection is out of range.
int NavStreetSlot(int intersection, int street);

// Clears the graph and the search state (no nodes).
void ResetNavGraph();
