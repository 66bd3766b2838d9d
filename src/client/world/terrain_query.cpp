// The terrain's box and ray queries.
#include "world/terrain_query.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/vec3_ops.h"
#include "sim/query_primitives.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/world_memory.h"

static constexpr int TILE_SHIFT = 11;
static constexpr int TILE_MASK = TERRAIN_TILE_SAMPLES - 1;
static constexpr double VERTEX_MATCH = 6.103515625e-05;  // 2^-14

// The four corners of sample cell (x, z), inside the terrain, in world units
// and their heights, read from the tile that holds the cell.
struct TerrainCell
{
    Vec3 v00, v10, v11, v01;
    float h00, h10, h11, h01;
};

static void ReadTerrainCell(TerrainCell* c, int x, int z)
{
    const int t = (z >> TILE_SHIFT) * TERRAIN_TILES_PER_SIDE + (x >> TILE_SHIFT);
    const TerrainTile* tile = &terrainTiles[t];
    const int lx = x & TILE_MASK, lz = z & TILE_MASK;
    GetTerrainTileSamplePair(t, lx, lz, &c->h00, &c->h10);
    GetTerrainTileSamplePair(t, lx, lz + 1, &c->h01, &c->h11);
    const float x0 = tile->originX + (float)lx, x1 = tile->originX + (float)(lx + 1);
    const float z0 = tile->originZ + (float)lz, z1 = tile->originZ + (float)(lz + 1);
    c->v00 = Vec3{x0, c->h00 + tile->originY, z0};
    c->v10 = Vec3{x1, c->h10 + tile->originY, z0};
    c->v11 = Vec3{x1, c->h11 + tile->originY, z1};
    c->v01 = Vec3{x0, c->h01 + tile->originY, z1};
}

static Vec3 NormalA(const TerrainCell& c)
{
    const Vec3 n = {c.h00 - c.h10, 1.0f, c.h10 - c.h11};
    return VecNormalized(n);
}

static Vec3 NormalB(const TerrainCell& c)
{
    const Vec3 n = {c.h01 - c.h11, 1.0f, c.h00 - c.h01};
    return VecNormalized(n);
}

// A sample-cell number from a terrain coordinate, truncated toward zero as
// the queries define it; coordinates beyond the terrain are pulled in to
// just outside it first, so nothing converts a value an int cannot hold.
static int CellOf(float terrainCoordinate, float low, float high)
{
    float v = terrainCoordinate;
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    return (int)v;
}

// ---------------------------------------------------------------------------
// Box query
// ---------------------------------------------------------------------------

// The query's own corners are distinct sample positions, so once the
// vertices the caller handed in have been searched, a sample's corner is
// found again by its position in a small hash table instead of by scanning
// the whole list. The table's entries carry the query's stamp, so nothing
// needs clearing between queries.
static constexpr int CORNER_TABLE_SIZE = 4096;  // twice the list's vertex room
struct CornerEntry
{
    uint32_t stamp;
    int32_t x, z;    // sample position
    int32_t vertex;  // index in the list
};
static CornerEntry cornerTable[CORNER_TABLE_SIZE];
static uint32_t cornerStamp;

struct CornerLookup
{
    int32_t callerVertices;  // vertices the list held before the query
};

static int FindCallerVertex(const CollisionPolygonList* list, int count, const Vec3& v)
{
    for (int i = 0; i < count; i++) {
        const CollisionVertex& w = list->vertices[i];
        if (std::fabs((double)w.x - (double)v.x) < VERTEX_MATCH && std::fabs((double)w.y - (double)v.y) < VERTEX_MATCH &&
            std::fabs((double)w.z - (double)v.z) < VERTEX_MATCH)
            return i;
    }
    return -1;
}

static int FindOrAddVertex(CollisionPolygonList* list, const CornerLookup& lookup, int x, int z, const Vec3& v)
{
    uint32_t h = ((uint32_t)x * 73856093u) ^ ((uint32_t)z * 19349663u);
    for (;; h++) {
        CornerEntry* e = &cornerTable[h & (CORNER_TABLE_SIZE - 1)];
        if (e->stamp != cornerStamp) {
            int index = FindCallerVertex(list, lookup.callerVertices, v);
            if (index < 0) {
                CollisionVertex* w = &list->vertices[list->vertexCount];
                w->spare = 0.0f;
                w->x = v.x;
                w->y = v.y;
                w->z = v.z;
                index = list->vertexCount++;
            }
            *e = CornerEntry{cornerStamp, x, z, index};
            return index;
        }
        if (e->x == x && e->z == z)
            return e->vertex;
    }
}

static void AddTriangle(CollisionPolygonList* list, int a, int b, int c, const Vec3& normal)
{
    CollisionPolygon* p = &list->polygons[list->polygonCount++];
    p->cornerCount = 3;
    p->corners[0] = a;
    p->corners[1] = b;
    p->corners[2] = c;
    p->normalX = normal.x;
    p->normalY = normal.y;
    p->normalZ = normal.z;
}

void CollectTerrainTriangles(CollisionPolygonList* list, const Vec3* boxMin, const Vec3* boxMax)
{
    if (!terrainTiles[0].heights || !landMask)
        return;
    if (!std::isfinite(boxMin->x) || !std::isfinite(boxMin->z) || !std::isfinite(boxMax->x) ||
        !std::isfinite(boxMax->z) || std::isnan(boxMin->y))
        return;
    // -1 and 16384 stand for everything beyond either side.
    const float low = -1.0f, high = (float)TERRAIN_SAMPLES;
    int x0 = CellOf(boxMin->x - terrainOrigin.x, low, high);
    int x1 = CellOf(boxMax->x - terrainOrigin.x, low, high);
    int z0 = CellOf(boxMin->z - terrainOrigin.z, low, high);
    int z1 = CellOf(boxMax->z - terrainOrigin.z, low, high);
    if (z0 > z1)
        return;
    // Cells outside the terrain are skipped; not visiting them at all is the
    // same answer.
    if (x0 < 0)
        x0 = 0;
    if (z0 < 0)
        z0 = 0;
    if (x1 > TERRAIN_SAMPLES - 1)
        x1 = TERRAIN_SAMPLES - 1;
    if (z1 > TERRAIN_SAMPLES - 1)
        z1 = TERRAIN_SAMPLES - 1;
    if (++cornerStamp == 0) {
        // The stamp wrapped: forget every entry once.
        std::memset(cornerTable, 0, sizeof(cornerTable));
        cornerStamp = 1;
    }
    const CornerLookup lookup{list->vertexCount};
    for (int z = z0; z <= z1; z++) {
        for (int x = x0; x <= x1; x++) {
            // Once the list is this full every further cell is skipped.
            if (list->polygonCount > TERRAIN_LIST_POLYGON_LIMIT)
                return;
            if (!IsLandSquareSet(x >> 2, z >> 2))
                continue;
            TerrainCell c;
            ReadTerrainCell(&c, x, z);
            if (boxMin->y >= c.h00 && boxMin->y >= c.h10 && boxMin->y >= c.h11 && boxMin->y >= c.h01)
                continue;
            // A list handed over part full could run out of vertex room
            // before its polygon room; such a cell is left out whole.
            if (list->vertexCount > COLLISION_LIST_MAX_VERTICES - 4)
                continue;
            const int i00 = FindOrAddVertex(list, lookup, x, z, c.v00);
            const int i10 = FindOrAddVertex(list, lookup, x + 1, z, c.v10);
            const int i11 = FindOrAddVertex(list, lookup, x + 1, z + 1, c.v11);
            const int i01 = FindOrAddVertex(list, lookup, x, z + 1, c.v01);
            AddTriangle(list, i00, i10, i11, NormalA(c));
            AddTriangle(list, i00, i11, i01, NormalB(c));
        }
    }
}

// ---------------------------------------------------------------------------
// Ray query
// ---------------------------------------------------------------------------

// The lesser and greater of two heights as fmin and fmax give them (a NaN
// gives way to the other), without the library call; which zero of two
// equal ones comes back does not matter to the comparisons they feed.
static inline float LesserHeight(float a, float b) { return (b < a || a != a) ? b : a; }
static inline float GreaterHeight(float a, float b) { return (b > a || a != a) ? b : a; }

// Whether land square (x >> 2, z >> 2) of a cell inside the terrain is set:
// IsLandSquareSet without its checks, which the callers have made.
static inline int CellLandSet(int x, int z)
{
    const uint16_t word = landMask[(size_t)(z >> 4) * LAND_MASK_SIZE + (size_t)(x >> 4)];
    return (word >> (4 * ((z >> 2) & 3) + ((x >> 2) & 3))) & 1;
}
static_assert(LAND_SIZE * 4 == TERRAIN_SAMPLES && LAND_MASK_SIZE * 4 == LAND_SIZE,
              "a cell's land square and mask word are its numbers shifted");

// Tests the two triangles of cell (x, z); keeps the nearer hit. yLow..yHigh
// bounds the segment's height while it crosses the cell's footprint: a cell
// whose corners all lie above or all below that span cannot be met there,
// and is passed over on its heights alone, before its corners and normals
// are worked out. The terrain and its land mask are there.
static void TestCell(TraceHit* hit, int x, int z, const Vec3* start, const Vec3* end, float yLow, float yHigh)
{
    if ((unsigned)x >= (unsigned)TERRAIN_SAMPLES || (unsigned)z >= (unsigned)TERRAIN_SAMPLES || !CellLandSet(x, z))
        return;
    const int t = (z >> TILE_SHIFT) * TERRAIN_TILES_PER_SIDE + (x >> TILE_SHIFT);
    // Above its block's ceiling the segment is above every corner of the
    // cell: the height test below would pass the cell over.
    if (terrainCeilingsKnown &&
        yLow > terrainCeilings[(z >> TERRAIN_CEILING_SHIFT) * TERRAIN_CEILING_BLOCKS + (x >> TERRAIN_CEILING_SHIFT)] +
                   terrainTiles[t].originY)
        return;
    // The heights as ReadTerrainCell reads them.
    const int lx = x & TILE_MASK, lz = z & TILE_MASK;
    float h00, h10, h01, h11;
    GetTerrainTileSamplePair(t, lx, lz, &h00, &h10);
    GetTerrainTileSamplePair(t, lx, lz + 1, &h01, &h11);
    const float originY = terrainTiles[t].originY;
    const float y00 = h00 + originY, y10 = h10 + originY, y11 = h11 + originY, y01 = h01 + originY;
    const float lowest = LesserHeight(LesserHeight(y00, y10), LesserHeight(y11, y01));
    const float highest = GreaterHeight(GreaterHeight(y00, y10), GreaterHeight(y11, y01));
    if (yHigh < lowest || yLow > highest)
        return;
    TerrainCell c;
    ReadTerrainCell(&c, x, z);
    const Vec3 normals[2] = {NormalA(c), NormalB(c)};
    const Vec3* corners[2][3] = {{&c.v00, &c.v10, &c.v11}, {&c.v00, &c.v11, &c.v01}};
    for (int k = 0; k < 2; k++) {
        Vec3 point;
        float fraction;
        if (SegmentHitsTriangle(&point, &normals[k], &fraction, start, end, corners[k][0], corners[k][1],
                                corners[k][2]) &&
            fraction < hit->fraction) {
            hit->point = point;
            hit->normal = normals[k];
            hit->fraction = fraction;
        }
    }
}

// The highest ceiling (with its tile's origin) over the blocks that hold
// cells x0..x1, z0..z1, clamped to the terrain; +infinity when the range
// spans more than TERRAIN_RAY_CEILING_BLOCKS blocks or a ceiling is not a
// number, so that a caller comparing against it passes nothing over.
static constexpr int TERRAIN_RAY_CEILING_BLOCKS = 64;
static_assert(TILE_SHIFT >= TERRAIN_CEILING_SHIFT, "a ceiling's block lies in one tile");
static float HighestCeilingOver(int x0, int z0, int x1, int z1)
{
    x0 = x0 < 0 ? 0 : x0;
    z0 = z0 < 0 ? 0 : z0;
    x1 = x1 >= TERRAIN_SAMPLES ? TERRAIN_SAMPLES - 1 : x1;
    z1 = z1 >= TERRAIN_SAMPLES ? TERRAIN_SAMPLES - 1 : z1;
    if (x0 > x1 || z0 > z1)
        return -HUGE_VALF;
    const int bx0 = x0 >> TERRAIN_CEILING_SHIFT, bx1 = x1 >> TERRAIN_CEILING_SHIFT;
    const int bz0 = z0 >> TERRAIN_CEILING_SHIFT, bz1 = z1 >> TERRAIN_CEILING_SHIFT;
    if ((int64_t)(bx1 - bx0 + 1) * (bz1 - bz0 + 1) > TERRAIN_RAY_CEILING_BLOCKS)
        return HUGE_VALF;
    float highest = -HUGE_VALF;
    for (int bz = bz0; bz <= bz1; bz++) {
        for (int bx = bx0; bx <= bx1; bx++) {
            const int t = ((bz << TERRAIN_CEILING_SHIFT) >> TILE_SHIFT) * TERRAIN_TILES_PER_SIDE +
                          ((bx << TERRAIN_CEILING_SHIFT) >> TILE_SHIFT);
            const float c = terrainCeilings[bz * TERRAIN_CEILING_BLOCKS + bx] + terrainTiles[t].originY;
            if (!(c <= highest))
                highest = c != c ? HUGE_VALF : c;
            if (highest == HUGE_VALF)
                return HUGE_VALF;
        }
    }
    return highest;
}

// The distance from c to the first cell boundary in the step direction.
static double FirstBoundary(float c, int step)
{
    const double offset = (double)c - (std::floor((double)c) + 0.5);  // from the middle of its unit
    return step > 0 ? 0.5 - offset : 0.5 + offset;
}

int RaycastTerrain(TraceHit* hit, const Vec3* start, const Vec3* end)
{
    hit->fraction = 1.0f;
    if (!terrainTiles[0].heights || !landMask)
        return 0;
    if (!std::isfinite(start->x) || !std::isfinite(start->y) || !std::isfinite(start->z) ||
        !std::isfinite(end->x) || !std::isfinite(end->y) || !std::isfinite(end->z))
        return 0;
    const float sxf = start->x - terrainOrigin.x, szf = start->z - terrainOrigin.z;
    const float exf = end->x - terrainOrigin.x, ezf = end->z - terrainOrigin.z;
    // A footprint wholly beside the terrain crosses no terrain cell.
    const float t = (float)TERRAIN_SAMPLES;
    if ((sxf >= t && exf >= t) || (szf >= t && ezf >= t) || (sxf <= -1.0f && exf <= -1.0f) ||
        (szf <= -1.0f && ezf <= -1.0f))
        return 0;
    // Far coordinates are pulled in to where an int holds every cell number
    // and every step count of the walk.
    const float reach = 1073741824.0f;
    int x = CellOf(sxf, -reach, reach), z = CellOf(szf, -reach, reach);
    const int ex = CellOf(exf, -reach, reach), ez = CellOf(ezf, -reach, reach);
    const double margin = 0.01 + 1e-6 * (std::fabs((double)start->y) + std::fabs((double)end->y));
    // A segment above the ceilings of every block its walk could visit
    // meets no cell: each would be passed over by its ceiling. The walk keeps
    // to the box of its first and last cells (a cell further at a rounded
    // corner); twice the cell margin covers the rounding of each cell's
    // height span. Most rays (a head's line to another, a probe down to a
    // street) end here, so the walk's set-up comes after. The ends are
    // finite: the lesser height by comparison is fmin's.
    if (terrainCeilingsKnown) {
        const int boxX0 = x < ex ? x : ex, boxX1 = x < ex ? ex : x;
        const int boxZ0 = z < ez ? z : ez, boxZ1 = z < ez ? ez : z;
        const double lower = (double)start->y < (double)end->y ? (double)start->y : (double)end->y;
        if (lower - 2.0 * margin > (double)HighestCeilingOver(boxX0 - 2, boxZ0 - 2, boxX1 + 2, boxZ1 + 2))
            return 0;
    }
    int64_t budget = std::llabs((int64_t)ex - x) + std::llabs((int64_t)ez - z);
    if (budget > TERRAIN_RAY_MAX_STEPS)
        budget = TERRAIN_RAY_MAX_STEPS;

    const float dx = end->x - start->x;
    const float dz = end->z - start->z;
    const int stepX = dx > 0.0f ? 1 : -1;
    const int stepZ = dz > 0.0f ? 1 : -1;
    const double adx = std::fabs((double)dx), adz = std::fabs((double)dz);
    const double firstX = FirstBoundary(sxf, stepX), firstZ = FirstBoundary(szf, stepZ);
    double p = firstX * adz;
    double q = firstZ * adx;
    // The segment's parameter where it leaves the current cell along each
    // axis; they only bound the heights tested per cell, the walk itself
    // follows p and q.
    const double inf = HUGE_VAL;
    double leaveX = adx > 0.0 ? firstX / adx : inf;
    double leaveZ = adz > 0.0 ? firstZ / adz : inf;
    double enter = 0.0;
    const double dy = (double)end->y - (double)start->y;
    for (int64_t k = 0; k <= budget; k++) {
        double leave = leaveX < leaveZ ? leaveX : leaveZ;
        if (leave > 1.0)
            leave = 1.0;
        const double ya = (double)start->y + (enter < 1.0 ? enter : 1.0) * dy;
        const double yb = (double)start->y + leave * dy;
        // ya and yb are finite: the lesser and greater by comparison are fmin's and fmax's.
        TestCell(hit, x, z, start, end, (float)((ya < yb ? ya : yb) - margin), (float)((ya < yb ? yb : ya) + margin));
        if (hit->fraction < 1.0f || (x == ex && z == ez))
            break;
        // Through a corner the z step comes first.
        if (p < q) {
            x += stepX;
            p += adz;
            enter = leaveX;
            leaveX += 1.0 / adx;
        } else {
            z += stepZ;
            q += adx;
            enter = leaveZ;
            leaveZ += adz > 0.0 ? 1.0 / adz : 0.0;
        }
    }
    return hit->fraction < 1.0f;
}
