// The street graph: Intersections from the city file's nodes, Streets from
// its edges, their names, boxes and traffic lanes.
#include "world/street_graph.h"

#include <cstring>
#include <initializer_list>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"

Intersection intersections[MAX_INTERSECTIONS];
int32_t intersectionCount;
Street streets[MAX_STREETS];
int32_t streetCount;
CityBlock cityBlocks[MAX_CITY_BLOCKS];
int32_t cityBlockCount;

const char streetNames[STREET_NAME_ROWS][STREET_NAME_SIZE] = {
    "First Street", "Second Street", "Third Street", "Fourth Street", "Fifth Street",
    "Sixth Street", "Seventh Street", "Eighth Street", "Ninth Street",
    "Alder Ave",    "Birch Ave",     "Cedar Ave",    "Dogwood Ave",   "Elm Ave",
    "Fir Ave",      "Gum Ave",       "Hazel Ave",
};

namespace {

constexpr float CELL_SIZE = 4.0f;
// Lanes run this far above the road surface.
constexpr float LANE_HEIGHT = 0.125f;

// Naming: streets along x are named by the row band of their first end, 32
// cells per band from z 256 (rows 0..8); avenues by the column band, 56
// cells per band from x 256 (rows 9..16).
constexpr int32_t STREET_NAMING_ORIGIN = 256;
constexpr int32_t STREET_NAMING_BAND = 32;
constexpr int32_t STREET_NAMING_LAST = 8;
constexpr int32_t AVENUE_NAMING_ORIGIN = 256;
constexpr int32_t AVENUE_NAMING_BAND = 56;
constexpr int32_t AVENUE_NAMING_LAST = 7;
constexpr int32_t AVENUE_FIRST_ROW = 9;

Vec3 StreetDirection(const Intersection& a, const Intersection& b)
{
    return VecNormalized(VecMake((float)(b.x - a.x), 0.0f, (float)(b.z - a.z)));
}

Vec3 NormalOf(const Vec3& direction)
{
    return VecMake(-direction.z, 0.0f, direction.x);
}

void NameStreet(Street* s, const Intersection& a)
{
    int32_t row = -1;
    if (s->axis == STREET_AXIS_X)
    {
        // Integer division truncates toward zero, so z 225..255 still counts
        // as the first band.
        const int32_t t = (a.z - STREET_NAMING_ORIGIN) / STREET_NAMING_BAND;
        if (t >= 0 && t <= STREET_NAMING_LAST)
            row = t;
    }
    else
    {
        const int32_t n = (a.x - AVENUE_NAMING_ORIGIN) / AVENUE_NAMING_BAND;
        if (n >= 0 && n <= AVENUE_NAMING_LAST)
            row = AVENUE_FIRST_ROW + n;
    }
    // An unnamed street gets an empty name rather than keeping the name of
    // whatever street held the record in an earlier level.
    if (row < 0)
    {
        s->name[0] = '\0';
        s->nameNumber = 0;
        return;
    }
    std::memcpy(s->name, streetNames[row], STREET_NAME_SIZE);
    s->nameNumber = row;
}

int32_t Max(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

int32_t Min(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

} // namespace

int32_t AddIntersection(int32_t x, int32_t y, int32_t z)
{
    if (intersectionCount >= MAX_INTERSECTIONS)
        return -1;
    const int32_t i = intersectionCount;
    Intersection* n = &intersections[i];
    std::memset(n, 0, sizeof(*n));
    n->x = x;
    n->y = y - 1;
    n->z = z;
    // The world height takes the node's y: the top of the road surface
    // cubes, which lie in row y - 1.
    n->position = VecMake(CELL_SIZE * (float)x, CELL_SIZE * (float)y, CELL_SIZE * (float)z);
    for (int k = 0; k < INTERSECTION_SIDES; k++)
        n->streets[k] = -1;
    intersectionCount++;
    return i;
}

int32_t CreateStreet(int32_t intersectionA, int32_t intersectionB, int32_t widthA, int32_t widthB)
{
    if (intersectionA < 0 || intersectionA >= intersectionCount || intersectionB < 0 ||
        intersectionB >= intersectionCount || intersectionA == intersectionB)
    {
        vl_debug_log("street graph: edge %d-%d names no pair of intersections", intersectionA, intersectionB);
        return -1;
    }
    if (widthA < 0 || widthB < 0 || widthA + widthB > MAX_STREET_LANES)
    {
        vl_debug_log("street graph: edge %d-%d has widths %d and %d", intersectionA, intersectionB, widthA, widthB);
        return -1;
    }
    if (streetCount >= MAX_STREETS)
    {
        vl_debug_log("street graph: more than %d streets", MAX_STREETS);
        return -1;
    }
    const Intersection* ia = &intersections[intersectionA];
    const Intersection* ib = &intersections[intersectionB];
    const bool alongX = ia->z == ib->z && ia->x != ib->x;
    const bool alongZ = ia->x == ib->x && ia->z != ib->z;
    if (!alongX && !alongZ)
    {
        vl_debug_log("street graph: edge %d-%d is not straight along x or z", intersectionA, intersectionB);
        return -1;
    }
    // An edge given upper end first is turned round: the street keeps its
    // lanes where they were, so the two widths change sides with the ends.
    if ((alongX && ib->x < ia->x) || (alongZ && ib->z < ia->z))
    {
        const int32_t t = intersectionA;
        intersectionA = intersectionB;
        intersectionB = t;
        const int32_t w = widthA;
        widthA = widthB;
        widthB = w;
    }
    Intersection* a = &intersections[intersectionA];
    Intersection* b = &intersections[intersectionB];

    const int32_t s = streetCount;
    Street* st = &streets[s];
    std::memset(st, 0, sizeof(*st));
    st->axis = (b->x - a->x > b->z - a->z) ? STREET_AXIS_X : STREET_AXIS_Z;
    if (st->axis == STREET_AXIS_X)
    {
        a->streets[SIDE_POS_X] = s;
        b->streets[SIDE_NEG_X] = s;
        for (Intersection* e : {a, b})
        {
            e->extents[SIDE_POS_Z] = Max(e->extents[SIDE_POS_Z], widthB);
            e->extents[SIDE_NEG_Z] = Max(e->extents[SIDE_NEG_Z], widthA);
        }
    }
    else
    {
        a->streets[SIDE_POS_Z] = s;
        b->streets[SIDE_NEG_Z] = s;
        for (Intersection* e : {a, b})
        {
            e->extents[SIDE_POS_X] = Max(e->extents[SIDE_POS_X], widthA);
            e->extents[SIDE_NEG_X] = Max(e->extents[SIDE_NEG_X], widthB);
        }
    }
    st->direction = StreetDirection(*a, *b);
    st->normal = NormalOf(st->direction);
    st->intersectionA = intersectionA;
    st->intersectionB = intersectionB;
    st->widthA = widthA;
    st->widthB = widthB;
    NameStreet(st, *a);
    streetCount++;
    return s;
}

void SetIntersectionBox(int32_t i)
{
    VL_ASSERT_INDEX(i, intersectionCount);
    Intersection* n = &intersections[i];
    for (int k = 0; k < INTERSECTION_SIDES; k++)
    {
        if (n->extents[k] > 0)
            n->extents[k] += 1;
    }
    n->boxMin = VecMake(CELL_SIZE * (float)(n->x - n->extents[SIDE_NEG_X]), 0.0f,
                        CELL_SIZE * (float)(n->z - n->extents[SIDE_NEG_Z]));
    n->boxMax = VecMake(CELL_SIZE * (float)(n->x + n->extents[SIDE_POS_X]), 0.0f,
                        CELL_SIZE * (float)(n->z + n->extents[SIDE_POS_Z]));
}

int32_t BuildStreetGeometry(int32_t street)
{
    if (street < 0 || street >= streetCount)
        return 0;
    Street* st = &streets[street];
    const Intersection& a = intersections[st->intersectionA];
    const Intersection& b = intersections[st->intersectionB];
    const bool alongX = st->axis == STREET_AXIS_X;
    const int32_t wA = st->widthA;
    const int32_t wB = st->widthB;

    const int32_t length = alongX ? (b.x - b.extents[SIDE_NEG_X]) - (a.x + a.extents[SIDE_POS_X])
                                  : (b.z - b.extents[SIDE_NEG_Z]) - (a.z + a.extents[SIDE_POS_Z]);
    st->direction = StreetDirection(a, b);
    st->normal = NormalOf(st->direction);

    const float startX = CELL_SIZE * (float)(alongX ? a.x + a.extents[SIDE_POS_X] : a.x);
    const float startZ = CELL_SIZE * (float)(alongX ? a.z : a.z + a.extents[SIDE_POS_Z]);
    const float endX = CELL_SIZE * (float)(alongX ? b.x - b.extents[SIDE_NEG_X] : b.x);
    const float endZ = CELL_SIZE * (float)(alongX ? b.z : b.z - b.extents[SIDE_NEG_Z]);
    // The box spans both widths across the street: along x the widthA side
    // lies opposite the normal (lower z), along z the widthB side lies on the
    // normal's side (lower x).
    const float lowAcross = (float)(alongX ? -4 * wA : 4 * wB);
    const float highAcross = (float)(alongX ? 4 * wB : -4 * wA);
    st->boxMin = VecAdd(VecMake(startX, CELL_SIZE * (float)(Min(a.y, b.y) + 1), startZ),
                        VecScale(st->normal, lowAcross));
    st->boxMax = VecAdd(VecMake(endX, CELL_SIZE * (float)Max(a.y, b.y) + 8.0f, endZ),
                        VecScale(st->normal, highAcross));

    const Vec3 base = VecMake(startX, CELL_SIZE * (float)(a.y + 1) + LANE_HEIGHT, startZ);
    const Vec3 run = VecScale(st->direction, CELL_SIZE * (float)length);
    st->laneCount = 0;
    // The outermost widthA lane first, ending next to the centre line; then
    // the widthB lanes outward.
    for (int32_t i = wA; i >= 1; i--)
    {
        StreetLane* lane = &st->lanes[st->laneCount++];
        lane->side = 0;
        lane->start = VecAdd(base, VecScale(st->normal, (float)(2 - 4 * i)));
        lane->end = VecAdd(lane->start, run);
    }
    for (int32_t j = 1; j <= wB; j++)
    {
        StreetLane* lane = &st->lanes[st->laneCount++];
        lane->side = 1;
        lane->start = VecAdd(base, VecScale(st->normal, (float)(4 * j - 2)));
        lane->end = VecAdd(lane->start, run);
    }
    return st->laneCount;
}

int32_t AddCityBlock(int32_t intersectionA, int32_t intersectionB, int32_t valueA, int32_t valueB)
{
    if (intersectionA < 0 || intersectionA >= intersectionCount || intersectionB < 0 ||
        intersectionB >= intersectionCount || cityBlockCount >= MAX_CITY_BLOCKS)
        return -1;
    const Intersection& a = intersections[intersectionA];
    const Intersection& b = intersections[intersectionB];
    CityBlock* c = &cityBlocks[cityBlockCount];
    c->valueA = valueA;
    c->valueB = valueB;
    c->x = a.x + a.extents[SIDE_POS_X];
    c->z = a.z + a.extents[SIDE_POS_Z];
    c->y = Min(a.y, b.y);
    c->sizeX = (b.x - b.extents[SIDE_NEG_X]) - c->x;
    c->sizeZ = (b.z - b.extents[SIDE_NEG_Z]) - c->z;
    c->flags = 0;
    return cityBlockCount++;
}

void ResetStreetGraph()
{
    std::memset(intersections, 0, sizeof(intersections));
    ZDClearTable(streets, sizeof streets);
    std::memset(cityBlocks, 0, sizeof(cityBlocks));
    intersectionCount = 0;
    streetCount = 0;
    cityBlockCount = 0;
}
