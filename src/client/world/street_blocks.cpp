// Streets and intersections as block-map cells.
#include "world/street_blocks.h"

#include <initializer_list>

#include "foundation/invariant.h"
#include "records/map_choice.h"
#include "world/block_map.h"
#include "world/block_type_setup.h"
#include "world/cell_edit.h"
#include "world/city_chunks.h"
#include "world/land.h"
#include "world/street_graph.h"

namespace {

constexpr int32_t CITY_MAP = 0;
constexpr float CELL_SIZE = 4.0f;
// Every street and intersection curb is the slab tile open on all four sides.
constexpr int SLAB_OPEN_ALL_SIDES = 15;
constexpr int SLAB_NONE_OPEN = 0;
constexpr int FACE_TOP = 5;
constexpr int FACE_BOTTOM = 0;
constexpr int16_t ROAD_TEXTURE = 1;

// Slope directions of the ramp tables: rising toward +x, +z, falling toward
// +x (rising toward -x), falling toward +z.
constexpr int SLOPE_RISE_X = 0;
constexpr int SLOPE_RISE_Z = 1;
constexpr int SLOPE_FALL_X = 2;
constexpr int SLOPE_FALL_Z = 3;

// Period of a flat street and of the round map's streets; the round map's
// gentle period, used when the street is long enough for it.
constexpr int32_t FLAT_PERIOD = 6;
constexpr int32_t ROUND_GENTLE_PERIOD = 10;

void FillFaces(int16_t faces[CELL_FACE_VALUES], int16_t value)
{
    for (int k = 0; k < CELL_FACE_VALUES; k++)
        faces[k] = value;
}

CellValue BlockCell(int32_t type)
{
    return CELL_KIND_BLOCK | ((CellValue)type & CELL_BLOCK_TYPE_MASK);
}

// The ramp piece of the road (surface) or curb (plate) table. Periods
// outside the built rows, and steps past the period, take block type 0
// rather than reading past the tables.
int32_t RampPiece(int curb, int32_t period, int direction, int32_t step)
{
    if (period < RAMP_MIN_PERIOD || period > RAMP_MAX_PERIOD || step < 0 || step >= period)
        return slabTileTypes[SLAB_NONE_OPEN];
    return curb ? slopePlateTypes[period][direction][step] : slopeSurfaceTypes[period][direction][step];
}

int32_t Abs(int32_t v)
{
    return v < 0 ? -v : v;
}

// The cell at (along, row, across) of a street along `axis`.
void StreetCell(int32_t axis, int32_t u, int32_t v, int32_t* x, int32_t* z)
{
    if (axis == STREET_AXIS_X)
    {
        *x = u;
        *z = v;
    }
    else
    {
        *x = v;
        *z = u;
    }
}

// Extents of an Intersection in the street's own directions.
struct StreetExtents
{
    int32_t forward, backward, left, right;  // +u, -u, +v, -v
};

StreetExtents ExtentsAlong(const Intersection& n, int32_t axis)
{
    if (axis == STREET_AXIS_X)
        return StreetExtents{n.extents[SIDE_POS_X], n.extents[SIDE_NEG_X], n.extents[SIDE_POS_Z],
                             n.extents[SIDE_NEG_Z]};
    return StreetExtents{n.extents[SIDE_POS_Z], n.extents[SIDE_NEG_Z], n.extents[SIDE_POS_X],
                         n.extents[SIDE_NEG_X]};
}

void PutCurb(int32_t x, int32_t y, int32_t z, int32_t type)
{
    int16_t faces[CELL_FACE_VALUES];
    FillFaces(faces, 0);
    SetCell(CITY_MAP, x, y, z, BlockCell(type), faces);
}

} // namespace

int16_t LaneMarking(int32_t axis, int32_t o, int32_t widthA, int32_t widthB)
{
    const bool x = axis == STREET_AXIS_X;
    if (o == -1)
        return x ? MARKING_X_CENTRE_A : MARKING_Z_CENTRE_A;
    if (o == 0)
        return x ? MARKING_X_CENTRE_B : MARKING_Z_CENTRE_B;
    if (o == -widthA || o == widthB - 1)
        return MARKING_PLAIN;  // the outermost lane of a side with two or more
    if (o < -1)
        return x ? MARKING_X_INNER_A : MARKING_Z_INNER_A;
    return x ? MARKING_X_INNER_B : MARKING_Z_INNER_B;
}

void StreetSlope(int32_t length, int32_t dy, int roundMap, int32_t* period, int32_t* halfRamp)
{
    const int32_t rise = Abs(dy);
    if (roundMap)
    {
        const int32_t p = (dy != 0 && rise <= length / 10) ? ROUND_GENTLE_PERIOD : FLAT_PERIOD;
        *period = p;
        *halfRamp = (p / 2) * rise;
        return;
    }
    // A street shorter than its climb gets period 0: no ramp cells, and the
    // road stays at the first end's height up to the second.
    const int32_t p = dy == 0 ? FLAT_PERIOD : length / rise;
    *period = p;
    *halfRamp = p > 0 ? (p * rise) / 2 : 0;
}

int32_t BuildStreetBlocks(int32_t street)
{
    VL_ASSERT_INDEX(street, streetCount);
    const Street& st = streets[street];
    const Intersection& a = intersections[st.intersectionA];
    const Intersection& b = intersections[st.intersectionB];
    const int32_t axis = st.axis;
    const int32_t wA = st.widthA;
    const int32_t wB = st.widthB;
    const StreetExtents ea = ExtentsAlong(a, axis);
    const StreetExtents eb = ExtentsAlong(b, axis);
    const int32_t aU = axis == STREET_AXIS_X ? a.x : a.z;
    const int32_t bU = axis == STREET_AXIS_X ? b.x : b.z;
    const int32_t vc = axis == STREET_AXIS_X ? a.z : a.x;

    const int32_t u0 = aU + ea.forward;
    const int32_t uEnd = bU - eb.backward;
    const int32_t length = uEnd - u0;
    int32_t h = a.y;
    const int32_t dy = b.y - a.y;
    int32_t period = 0;
    int32_t halfRamp = 0;
    StreetSlope(length, dy, isRoundMap, &period, &halfRamp);
    const int32_t rampStart = length / 2 - halfRamp;
    const int32_t rampEnd = length / 2 + halfRamp;
    const int rising = dy > 0;
    const int direction = axis == STREET_AXIS_X ? (rising ? SLOPE_RISE_X : SLOPE_FALL_X)
                                                : (rising ? SLOPE_RISE_Z : SLOPE_FALL_Z);

    int32_t k = 0;  // phase within one period
    for (int32_t i = 0; i < length; i++)
    {
        const int32_t u = u0 + i;
        const bool ramp = dy != 0 && period > 0 && i >= rampStart && i < rampEnd;
        if (ramp && rising && k % period == 0)
            h += 1;  // a rising street climbs before the ramp cell is written
        const int32_t piece = rising ? k : period - 1 - k;

        // Curbs, first on the widthA side, then on the widthB side.
        for (const int32_t v : {vc - wA - 1, vc + wB})
        {
            int32_t x, z;
            StreetCell(axis, u, v, &x, &z);
            if (i == 0 || i == length - 1 || !ramp)
                PutCurb(x, h + 1, z, slabTileTypes[SLAB_OPEN_ALL_SIDES]);
            else
                PutCurb(x, h, z, RampPiece(1, period, direction, piece));
        }

        for (int32_t o = -wA; o <= wB - 1; o++)
        {
            int32_t x, z;
            StreetCell(axis, u, vc + o, &x, &z);
            int16_t faces[CELL_FACE_VALUES];
            FillFaces(faces, ROAD_TEXTURE);
            const int16_t marking = LaneMarking(axis, o, wA, wB);
            faces[FACE_TOP] = marking;
            if (!ramp)
            {
                SetCell(CITY_MAP, x, h, z, CELL_KIND_CUBE, faces);
            }
            else
            {
                faces[FACE_BOTTOM] = marking;
                SetCell(CITY_MAP, x, h, z, BlockCell(RampPiece(0, period, direction, piece)), faces);
            }
        }

        for (int32_t o = -wA - 1; o <= wB; o++)
        {
            int32_t x, z;
            StreetCell(axis, u, vc + o, &x, &z);
            RaiseLand(x, z, CELL_SIZE * (float)h);
        }

        if (ramp)
        {
            if (dy < 0 && k == period - 1)
                h -= 1;  // a falling street drops after the last piece of a period
            k = (k + 1) % period;
        }
    }

    // Crossing cells where a street meets a real crossing (an area with
    // extent across the street), over the first and last lane cells.
    const int16_t crossing = axis == STREET_AXIS_X ? MARKING_X_CROSSING : MARKING_Z_CROSSING;
    const bool crossA = ea.forward > 0 && (ea.left > 0 || ea.right > 0);
    const bool crossB = eb.backward > 0 && (eb.left > 0 || eb.right > 0);
    for (int32_t o = -wA; o <= wB - 1; o++)
    {
        int16_t faces[CELL_FACE_VALUES];
        FillFaces(faces, ROAD_TEXTURE);
        faces[FACE_TOP] = crossing;
        int32_t x, z;
        if (crossA)
        {
            StreetCell(axis, u0, vc + o, &x, &z);
            SetCell(CITY_MAP, x, a.y, z, CELL_KIND_CUBE, faces);
        }
        if (crossB)
        {
            StreetCell(axis, uEnd - 1, vc + o, &x, &z);
            SetCell(CITY_MAP, x, b.y, z, CELL_KIND_CUBE, faces);
        }
    }
    return 0;
}

int32_t BuildIntersectionBlocks(int32_t intersection)
{
    VL_ASSERT_INDEX(intersection, intersectionCount);
    const Intersection& n = intersections[intersection];
    const int32_t* e = n.extents;

    int16_t road[CELL_FACE_VALUES];
    FillFaces(road, ROAD_TEXTURE);
    for (int32_t z = n.z - e[SIDE_NEG_Z]; z <= n.z + e[SIDE_POS_Z] - 1; z++)
    {
        for (int32_t x = n.x - e[SIDE_NEG_X]; x <= n.x + e[SIDE_POS_X] - 1; x++)
            SetCell(CITY_MAP, x, n.y, z, CELL_KIND_CUBE, road);
    }

    int streetSides = 0;
    for (int s = 0; s < INTERSECTION_SIDES; s++)
        streetSides += n.streets[s] >= 0 ? 1 : 0;

    // Curb rows close every side without a street; each row runs over the
    // corners. Each side is measured with its own extent (with the equal
    // extents the editor makes, the same cells as measuring -x with the +x
    // extent).
    const int32_t curb = slabTileTypes[SLAB_OPEN_ALL_SIDES];
    const int32_t row = n.y + 1;
    const int32_t east = n.x + e[SIDE_POS_X];
    const int32_t west = n.x - e[SIDE_NEG_X] - 1;
    const int32_t north = n.z + e[SIDE_POS_Z];
    const int32_t south = n.z - e[SIDE_NEG_Z] - 1;
    if (n.streets[SIDE_POS_X] < 0)
    {
        for (int32_t z = south; z <= north; z++)
            PutCurb(east, row, z, curb);
    }
    if (n.streets[SIDE_NEG_X] < 0)
    {
        for (int32_t z = south; z <= north; z++)
            PutCurb(west, row, z, curb);
    }
    if (n.streets[SIDE_POS_Z] < 0)
    {
        for (int32_t x = west; x <= east; x++)
            PutCurb(x, row, north, curb);
    }
    if (n.streets[SIDE_NEG_Z] < 0)
    {
        for (int32_t x = west; x <= east; x++)
            PutCurb(x, row, south, curb);
    }

    // A light for each street where three or four meet, at the corner to the
    // right of the street's approach.
    if (streetSides >= 3)
    {
        const int32_t base = intersection << LIGHT_FIXTURE_INTERSECTION_SHIFT;
        if (n.streets[SIDE_NEG_X] >= 0)
            SetFixtureCell(CITY_MAP, east, row, north, base | LIGHT_FIXTURE_SIDE_NEG_X);
        if (n.streets[SIDE_POS_X] >= 0)
            SetFixtureCell(CITY_MAP, west, row, south, base | LIGHT_FIXTURE_SIDE_POS_X);
        if (n.streets[SIDE_NEG_Z] >= 0)
            SetFixtureCell(CITY_MAP, west, row, north, base | LIGHT_FIXTURE_SIDE_NEG_Z);
        if (n.streets[SIDE_POS_Z] >= 0)
            SetFixtureCell(CITY_MAP, east, row, south, base | LIGHT_FIXTURE_SIDE_POS_Z);
    }
    return 0;
}

void PlaceCityStyleCells()
{
    if (!cityChunks)
        return;
    // PlaceCityStyleCell may append a chunk (a map-0 copy of a chunk of
    // another map), so the count is read again before each chunk.
    for (int32_t c = 0; c < cityChunkCount && c < MAX_CITY_CHUNKS; c++)
    {
        for (int32_t slot = 0; slot < CITY_CHUNK_CELLS; slot++)
        {
            const int32_t t = cityChunks[c].textureSetCells[slot];
            if (t == 0)
                continue;
            const int32_t x = 8 * cityChunks[c].chunkX + (slot & 7);
            const int32_t z = 8 * cityChunks[c].chunkZ + ((slot >> 3) & 7);
            const int32_t y = 8 * cityChunks[c].chunkY + (slot >> 6);
            PlaceCityStyleCell(CITY_MAP, x, y, z, t);
            RaiseLand(x, z, CELL_SIZE * (float)y);
        }
    }
}
