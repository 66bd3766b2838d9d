// The street graph of the generated city: Intersections (the nodes, one per
// CityNode of the city file) and Streets (the edges, one per valid CityEdge),
// rebuilt at every level generation, plus the small CityBlock table.
//
// Sides of an Intersection, wherever a side is stored or indexed: 0 = +x,
// 1 = +z, 2 = -x, 3 = -z. Cells are 4 world units; a Street along x has axis
// 0, one along z axis 1, and its intersectionA is the end with the lower
// coordinate along it.
//
// The traffic fields (greenSide, phaseTimer, phaseLength, lights,
// turnLights, driverCount, drivers) belong to the traffic update, which
// rewrites them every tick; the level generation clears them.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_INTERSECTIONS = 1024;
constexpr int MAX_STREETS = 512;
constexpr int MAX_STREET_LANES = 16;
constexpr int MAX_STREET_DRIVERS = 256;
constexpr int MAX_CITY_BLOCKS = 512;
constexpr int STREET_NAME_SIZE = 32;
constexpr int STREET_NAME_ROWS = 17;
constexpr int INTERSECTION_SIDES = 4;

// Intersection sides.
constexpr int SIDE_POS_X = 0;
constexpr int SIDE_POS_Z = 1;
constexpr int SIDE_NEG_X = 2;
constexpr int SIDE_NEG_Z = 3;

// Street axes.
constexpr int32_t STREET_AXIS_X = 0;
constexpr int32_t STREET_AXIS_Z = 1;

// Traffic-light states of Intersection.lights and turnLights.
constexpr int32_t LIGHT_STOP = 0;
constexpr int32_t LIGHT_CHANGING = 1;
constexpr int32_t LIGHT_GO = 2;

struct Intersection
{
    int32_t x, y, z;                          // cells; y is the row of the road surface cubes
    Vec3 position;                            // 4 x the CityNode's (x, y, z): top of the road at the node
    int32_t streets[INTERSECTION_SIDES];      // Street leaving on each side, -1 none
    int32_t extents[INTERSECTION_SIDES];      // half-size of the road area in cells toward +x, +z, -x, -z
    int32_t greenSide;                        // traffic: side whose approach has green
    int32_t phaseTimer;                       // traffic: ticks since greenSide changed
    int32_t phaseLength;                      // traffic: ticks per green phase
    int32_t lights[INTERSECTION_SIDES];       // traffic: signal of each side's approach (LIGHT_*)
    int32_t turnLights[INTERSECTION_SIDES];   // traffic: signal for turning drivers
    Vec3 boxMin, boxMax;                      // world box of the road area, y 0 on both
};

struct StreetLane
{
    int32_t side;  // 0 on the widthA side, 1 on the widthB side
    Vec3 start;    // at the edge of intersectionA's area, 0.125 above the road
    Vec3 end;      // at the edge of intersectionB's area
};

struct Street
{
    char name[STREET_NAME_SIZE];          // a row of streetNames, or empty
    int32_t nameNumber;                   // the streetNames row (0..16), 0 when unnamed
    int32_t intersectionA;                // end at the lower coordinate along the street
    int32_t intersectionB;                // end at the higher coordinate
    int32_t axis;                         // STREET_AXIS_X or STREET_AXIS_Z
    int32_t widthA;                       // lanes on the side opposite `normal`
    int32_t widthB;                       // lanes on the side of `normal`
    int32_t laneCount;
    StreetLane lanes[MAX_STREET_LANES];
    Vec3 direction;                       // unit vector from A toward B (y 0)
    Vec3 normal;                          // (-direction.z, 0, direction.x)
    Vec3 boxMin, boxMax;                  // world box between the two road areas
    int32_t driverCount;                  // traffic: entries of drivers
    int32_t drivers[MAX_STREET_DRIVERS];  // traffic: AI drivers on the street this tick
};

struct CityBlock
{
    int32_t valueA, valueB;  // two values given by the caller
    int32_t x, y, z;         // low corner, cells
    int32_t sizeX, sizeZ;    // cells
    int32_t flags;           // 0 when added
};

extern Intersection intersections[MAX_INTERSECTIONS];
extern int32_t intersectionCount;
extern Street streets[MAX_STREETS];
extern int32_t streetCount;
extern CityBlock cityBlocks[MAX_CITY_BLOCKS];
extern int32_t cityBlockCount;

// Street names: rows 0..8 name streets along x ("First Street" ..), rows
// 9..16 the avenues along z; the level generation also draws each row into
// one street-sign texture.
extern const char streetNames[STREET_NAME_ROWS][STREET_NAME_SIZE];

// Appends an Intersection at cell (x, y - 1, z) with world position
// 4 * (x, y, z) (y as the CityNode gives it), no streets, zero extents and
// cleared traffic fields. Returns its index, -1 when the table is full.
int32_t AddIntersection(int32_t x, int32_t y, int32_t z);

// Appends the Street from intersectionA to intersectionB with the lane
// counts of its two sides, links it into both ends, raises their extents,
// and names it by where A lies. Returns the new index, or -1 (with a log
// line) when the edge is unusable: an end out of range, both ends the same,
// ends sharing neither x nor z, A not the lower end, a negative width, more
// than MAX_STREET_LANES lanes, or a full table.
int32_t CreateStreet(int32_t intersectionA, int32_t intersectionB, int32_t widthA, int32_t widthB);

// Widens each extent of Intersection i that is above 0 by one cell and sets
// its world box from the widened extents.
void SetIntersectionBox(int32_t i);

// Sets the Street's direction, normal, box and traffic lanes from its ends'
// (widened) extents. Returns laneCount (0 for a street number out of range).
int32_t BuildStreetGeometry(int32_t street);

// Appends a CityBlock for the land between two Intersections. Returns its
// index, -1 when an Intersection is out of range or the table is full.
int32_t AddCityBlock(int32_t intersectionA, int32_t intersectionB, int32_t valueA, int32_t valueB);

// Empties the three tables: counts 0 and every record zeroed (so nothing of
// an earlier level survives in a record past the counts).
void ResetStreetGraph();
