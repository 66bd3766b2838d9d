// The terrain heightfield: the fill from the coarse terrain, the writer that
// keeps shared tile edges equal, the street shaping of the city blocks and
// the coarse whole-tile meshes.
//
// Sections:
//   SAMPLES    SetTerrainHeight, GetTerrainHeight, clearing
//   FILL       FillTerrainFromCoarse
//   SHAPING    ShapeTerrainAlongStreets and its scratch
//   TILE MESH  BuildTerrainTileMesh
//   PASS       BuildTerrainHeightfield
#include "world/terrain.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "records/map_choice.h"
#include "records/terrain_staging.h"
#include "sim/sim_calls.h"
#include "world/land.h"
#include "world/street_graph.h"
#include "world/terrain_bounds.h"
#include "world/world_memory.h"

const int32_t terrainShapingList[TERRAIN_SHAPING_BLOCKS] = {
    2, 40, 32, 46, 45, 47, 28, 10, 33, 42, 35, 13, 59, 31, 52, 48, 50, 19, 22, 58, 62, 61, 41, 36, 43, 44, 38, 39,
};

static constexpr int TILE_MASK = TERRAIN_TILE_SAMPLES - 1;
static constexpr int TILE_SHIFT = 11;  // 2048 samples per tile
static_assert((1 << TILE_SHIFT) == TERRAIN_TILE_SAMPLES, "tile addressing uses shifts");

// ===========================================================================
// SAMPLES
// ===========================================================================

static constexpr int COARSE_SPAN = 8;  // samples per coarse cell

// 1 where a tile row is not held in the table but worked out from the coarse
// terrain when it is read: the fill marks every row it covers, and the first
// write into a marked row fills that row in the table. So a level commits
// only the rows its street shaping writes (a few megabytes under the city)
// rather than the whole gigabyte table, whose fresh pages the system makes
// slowly and at a cost that varies from one run to the next. 0 where the
// table holds the row (before the first fill, the last tiles' far row, rows
// written since the fill).
static uint8_t coarseRows[TERRAIN_TILE_COUNT][TERRAIN_TILE_STRIDE];

// The filled value of local (lx, lz) of tile (tx, tz): the coarse cell's
// corners blended along z, then along x, by the same expressions as
// FillTileRow, so a row read from the coarse terrain and a row filled in the
// table are the same bits. The last tiles' far column is never filled: 0.
// The coarse cell under local (lx, lz) of tile (tx, tz): its two rows of
// corners, the first corner's column and the blend weight along z.
struct CoarseCell {
    const float* c0;
    const float* c1;
    int i;
    float v;
};

static inline CoarseCell CoarseCellAt(int tx, int tz, int lx, int lz)
{
    const int z = TERRAIN_TILE_SAMPLES * tz + lz;
    CoarseCell c;
    c.c0 = coarseTerrainHeights + (size_t)(z / COARSE_SPAN) * COARSE_TERRAIN_SIZE;
    c.c1 = c.c0 + COARSE_TERRAIN_SIZE;
    c.i = tx * (TERRAIN_TILE_SAMPLES / COARSE_SPAN) + lx / COARSE_SPAN;
    c.v = 0.125f * (float)(z % COARSE_SPAN);
    return c;
}

// The blend along z of the cell's corner column k columns on.
static inline float BlendAlongZ(const CoarseCell& c, int k)
{
    return (1.0f - c.v) * c.c0[c.i + k] + c.v * c.c1[c.i + k];
}

static inline float CoarseTileSample(int tx, int tz, int lx, int lz)
{
    if (lx == TERRAIN_TILE_SAMPLES && tx + 1 == TERRAIN_TILES_PER_SIDE)
        return 0.0f;
    const CoarseCell c = CoarseCellAt(tx, tz, lx, lz);
    const float a = BlendAlongZ(c, 0);
    const float b = BlendAlongZ(c, 1);
    const float u = 0.125f * (float)(lx % COARSE_SPAN);
    return (1.0f - u) * a + u * b;
}

static void FillTileRow(float* row, int tx, int tz, int lz);

static inline float ReadTileSample(int tx, int tz, int lx, int lz)
{
    const int t = tz * TERRAIN_TILES_PER_SIDE + tx;
    if (coarseRows[t][lz])
        return CoarseTileSample(tx, tz, lx, lz);
    return terrainTiles[t].heights[(size_t)lz * TERRAIN_TILE_STRIDE + (size_t)lx];
}

static inline void WriteTileSample(int tx, int tz, int lx, int lz, float h)
{
    const int t = tz * TERRAIN_TILES_PER_SIDE + tx;
    float* row = terrainTiles[t].heights + (size_t)lz * TERRAIN_TILE_STRIDE;
    if (coarseRows[t][lz]) {
        FillTileRow(row, tx, tz, lz);
        coarseRows[t][lz] = 0;
    }
    row[lx] = h;
}

// Writes a sample known to lie inside the terrain, with the copies that the
// tiles on its -x, -z and diagonal sides keep of it.
static inline void StoreTerrainHeight(int x, int z, float h)
{
    const int tx = x >> TILE_SHIFT, tz = z >> TILE_SHIFT;
    const int lx = x & TILE_MASK, lz = z & TILE_MASK;
    WriteTileSample(tx, tz, lx, lz, h);
    if (lx == 0 && tx > 0)
        WriteTileSample(tx - 1, tz, TERRAIN_TILE_SAMPLES, lz, h);
    if (lz == 0 && tz > 0)
        WriteTileSample(tx, tz - 1, lx, TERRAIN_TILE_SAMPLES, h);
    if (lx == 0 && lz == 0 && tx > 0 && tz > 0)
        WriteTileSample(tx - 1, tz - 1, TERRAIN_TILE_SAMPLES, TERRAIN_TILE_SAMPLES, h);
}

void SetTerrainHeight(int x, int z, float h)
{
    if ((unsigned)x >= (unsigned)TERRAIN_SAMPLES || (unsigned)z >= (unsigned)TERRAIN_SAMPLES)
        return;
    if (!terrainTiles[0].heights)
        return;
    ForgetTerrainBounds();
    StoreTerrainHeight(x, z, h);
}

float GetTerrainHeight(int x, int z)
{
    if ((unsigned)x >= (unsigned)TERRAIN_SAMPLES || (unsigned)z >= (unsigned)TERRAIN_SAMPLES)
        return 0.0f;
    if (!terrainTiles[0].heights)
        return 0.0f;
    return ReadTileSample(x >> TILE_SHIFT, z >> TILE_SHIFT, x & TILE_MASK, z & TILE_MASK);
}

float GetTerrainTileSample(int tile, int lx, int lz)
{
    if ((unsigned)tile >= (unsigned)TERRAIN_TILE_COUNT || (unsigned)lx > (unsigned)TERRAIN_TILE_SAMPLES ||
        (unsigned)lz > (unsigned)TERRAIN_TILE_SAMPLES || !terrainTiles[tile].heights)
        return 0.0f;
    return ReadTileSample(tile % TERRAIN_TILES_PER_SIDE, tile / TERRAIN_TILES_PER_SIDE, lx, lz);
}

void GetTerrainTileSamplePair(int tile, int lx, int lz, float* h0, float* h1)
{
    if ((unsigned)tile >= (unsigned)TERRAIN_TILE_COUNT || (unsigned)lx >= (unsigned)TERRAIN_TILE_SAMPLES ||
        (unsigned)lz > (unsigned)TERRAIN_TILE_SAMPLES || !terrainTiles[tile].heights) {
        *h0 = *h1 = 0.0f;
        return;
    }
    const int tx = tile % TERRAIN_TILES_PER_SIDE, tz = tile / TERRAIN_TILES_PER_SIDE;
    if (!coarseRows[tile][lz]) {
        const float* row = terrainTiles[tile].heights + (size_t)lz * TERRAIN_TILE_STRIDE;
        *h0 = row[lx];
        *h1 = row[lx + 1];
        return;
    }
    // Both from one coarse cell when they share it (the blends along z of
    // its corners worked out once), else the second from the next cell,
    // whose first blend is this cell's second.
    const CoarseCell c = CoarseCellAt(tx, tz, lx, lz);
    const float a = BlendAlongZ(c, 0);
    const float b = BlendAlongZ(c, 1);
    const int dx = lx % COARSE_SPAN;
    const float u = 0.125f * (float)dx;
    *h0 = (1.0f - u) * a + u * b;
    if (dx + 1 < COARSE_SPAN) {
        const float u1 = 0.125f * (float)(dx + 1);
        *h1 = (1.0f - u1) * a + u1 * b;
    } else if (lx + 1 == TERRAIN_TILE_SAMPLES && tx + 1 == TERRAIN_TILES_PER_SIDE) {
        *h1 = 0.0f;
    } else {
        const float b1 = BlendAlongZ(c, 2);
        *h1 = (1.0f - 0.0f) * b + 0.0f * b1;
    }
}

void ClearTerrainHeights()
{
    ForgetTerrainBounds();
    std::memset(coarseRows, 0, sizeof(coarseRows));
    if (!terrainTiles[0].heights)
        return;
    // The tiles are one mapping, tile 0 first.
    ZeroMappedMemory(terrainTiles[0].heights,
                     sizeof(float) * (size_t)TERRAIN_TILE_STRIDE * TERRAIN_TILE_STRIDE * TERRAIN_TILE_COUNT);
}

// ===========================================================================
// FILL
// ===========================================================================

// One row of tile (tx, tz) at local row lz, the shared column 2048 included
// when the tile has a +x neighbour (it repeats that neighbour's column 0, so
// it is worked out by the same expression).
static void FillTileRow(float* row, int tx, int tz, int lz)
{
    const int z = TERRAIN_TILE_SAMPLES * tz + lz;
    const int j = z / COARSE_SPAN;
    const float v = 0.125f * (float)(z % COARSE_SPAN);
    const float* c0 = coarseTerrainHeights + (size_t)j * COARSE_TERRAIN_SIZE;
    const float* c1 = c0 + COARSE_TERRAIN_SIZE;
    const int firstCell = tx * (TERRAIN_TILE_SAMPLES / COARSE_SPAN);
    for (int ci = 0; ci < TERRAIN_TILE_SAMPLES / COARSE_SPAN; ci++) {
        const int i = firstCell + ci;
        const float a = (1.0f - v) * c0[i] + v * c1[i];
        const float b = (1.0f - v) * c0[i + 1] + v * c1[i + 1];
        float* out = row + COARSE_SPAN * ci;
        for (int dx = 0; dx < COARSE_SPAN; dx++) {
            const float u = 0.125f * (float)dx;
            out[dx] = (1.0f - u) * a + u * b;
        }
    }
    if (tx + 1 < TERRAIN_TILES_PER_SIDE) {
        const int i = firstCell + TERRAIN_TILE_SAMPLES / COARSE_SPAN;
        const float a = (1.0f - v) * c0[i] + v * c1[i];
        const float b = (1.0f - v) * c0[i + 1] + v * c1[i + 1];
        row[TERRAIN_TILE_SAMPLES] = (1.0f - 0.0f) * a + 0.0f * b;
    }
}

void FillTerrainFromCoarse()
{
    ForgetTerrainBounds();
    if (!terrainTiles[0].heights || !coarseTerrainHeights)
        return;
    // Every sample takes the coarse terrain's bilinear value; the rows are
    // only marked, and each is written into the table when the shaping first
    // writes into it (WriteTileSample). A tile's shared last row and column
    // (its +x and +z neighbours' first ones) are worked out by the same
    // expressions as the neighbours' own samples, so they stay equal to them;
    // the terrain's far edges have no neighbour and stay 0.
    for (int tz = 0; tz < TERRAIN_TILES_PER_SIDE; tz++) {
        const int rows = tz + 1 < TERRAIN_TILES_PER_SIDE ? TERRAIN_TILE_STRIDE : TERRAIN_TILE_SAMPLES;
        for (int tx = 0; tx < TERRAIN_TILES_PER_SIDE; tx++)
            std::memset(coarseRows[tz * TERRAIN_TILES_PER_SIDE + tx], 1, (size_t)rows);
    }
}

// ===========================================================================
// SHAPING
// ===========================================================================

struct ShapeSource
{
    int32_t column;  // offset from the block's x0
    int32_t row;     // offset from the block's z0
    float weight;
};

struct ShapeSample
{
    int32_t count;  // 0..2
    ShapeSource sources[2];
};

static ShapeSample shapeGrid[SHAPE_GRID_SIZE][SHAPE_GRID_SIZE];

static constexpr int SHAPE_SPREAD_PASSES = 16;
static constexpr float SHAPE_SPREAD_FALLOFF = 0.0625f;  // weight lost per unit: 0 at 16 units
static constexpr float STREET_CORNER_LIFT = 4.25f;

// Intersection i of the walk, or null when i is not in the graph.
static const Intersection* WalkIntersection(int32_t i)
{
    if (i < 0 || i >= intersectionCount)
        return nullptr;
    return &intersections[i];
}

// The Intersection at the far end of the Street leaving from on side, or
// null when there is no such Street (or its record is not usable).
static const Intersection* FarEnd(const Intersection* from, int side)
{
    const int32_t s = from->streets[side];
    if (s < 0 || s >= streetCount)
        return nullptr;
    return WalkIntersection(streets[s].intersectionB);
}

// One leg of the walk around a block: from `from` along leaveSide, needing a
// Street on needSide at the corner; one detour further along detourSide is
// allowed. Null when the block cannot be closed this way.
static const Intersection* WalkCorner(const Intersection* from, int leaveSide, int needSide, int detourSide)
{
    const Intersection* corner = FarEnd(from, leaveSide);
    if (!corner)
        return nullptr;
    if (corner->streets[needSide] != -1)
        return corner;
    corner = FarEnd(corner, detourSide);
    if (!corner || corner->streets[needSide] == -1)
        return nullptr;
    return corner;
}

// A land heightmap corner; 0 outside the map.
static float LandCorner(int cx, int cz)
{
    if ((unsigned)cx >= (unsigned)LAND_SIZE || (unsigned)cz >= (unsigned)LAND_SIZE || !landHeights)
        return 0.0f;
    return landHeights[(size_t)cz * LAND_SIZE + (size_t)cx];
}

static float SmoothStep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

static float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Offers a neighbour's source s (column sc, row sr) to the sample at (a, b).
static void OfferSource(ShapeSample* sample, int a, int b, const ShapeSource& s)
{
    const float dx = (float)(s.column - b);
    const float dz = (float)(s.row - a);
    const float dist = std::sqrt(dx * dx + dz * dz);
    const float w = 1.0f - dist * SHAPE_SPREAD_FALLOFF;
    if (w <= 0.0f)
        return;
    float dirX = 0.0f, dirZ = 0.0f;
    if (dist != 0.0f) {
        dirX = dx / dist;
        dirZ = dz / dist;
    }
    if (sample->count == 0) {
        sample->sources[0] = ShapeSource{s.column, s.row, w};
        sample->count = 1;
        return;
    }
    enum { ADD, DROP, REPLACE } verdict = ADD;
    int replace = -1;
    for (int k = 0; k < sample->count; k++) {
        const ShapeSource& kept = sample->sources[k];
        const float kx = (float)(kept.column - b);
        const float kz = (float)(kept.row - a);
        const float kl = std::sqrt(kx * kx + kz * kz);
        float kdx = 0.0f, kdz = 0.0f;
        if (kl != 0.0f) {
            kdx = kx / kl;
            kdz = kz / kl;
        }
        if (dirX * kdx + dirZ * kdz > 0.0f) {
            verdict = DROP;
            if (w > kept.weight) {
                verdict = REPLACE;
                replace = k;
            }
        }
    }
    if (verdict == REPLACE)
        sample->sources[replace] = ShapeSource{s.column, s.row, w};
    else if (verdict == ADD && sample->count < 2)
        sample->sources[sample->count++] = ShapeSource{s.column, s.row, w};
}

void ShapeTerrainAlongStreets(int intersection)
{
    const Intersection* i0 = WalkIntersection(intersection);
    if (!i0 || !terrainTiles[0].heights)
        return;
    const Intersection* i1 = WalkCorner(i0, SIDE_POS_X, SIDE_POS_Z, SIDE_POS_X);
    if (!i1)
        return;
    const Intersection* i2 = WalkCorner(i0, SIDE_POS_Z, SIDE_POS_X, SIDE_POS_Z);
    if (!i2)
        return;
    const Intersection* i3 = WalkCorner(i2, SIDE_POS_X, SIDE_NEG_Z, SIDE_POS_X);
    if (!i3)
        return;

    // The far sides use I1's and I2's +x and +z extents as well. Worked out
    // wide: cell numbers from the city file can be anything, and a block
    // whose corners lie beyond any terrain sample has nothing to shape.
    const int64_t wideX0 = 4 * ((int64_t)i0->x + i0->extents[SIDE_POS_X] + LAND_CELL_OFFSET);
    const int64_t wideX1 = 4 * ((int64_t)i1->x - i1->extents[SIDE_POS_X] + LAND_CELL_OFFSET);
    const int64_t wideZ0 = 4 * ((int64_t)i0->z + i0->extents[SIDE_POS_Z] + LAND_CELL_OFFSET);
    const int64_t wideZ1 = 4 * ((int64_t)i2->z - i2->extents[SIDE_POS_Z] + LAND_CELL_OFFSET);
    for (int64_t c : {wideX0, wideX1, wideZ0, wideZ1})
        if (c < -SHAPE_GRID_SIZE || c > TERRAIN_SAMPLES + SHAPE_GRID_SIZE)
            return;
    const int x0 = (int)wideX0, x1 = (int)wideX1, z0 = (int)wideZ0, z1 = (int)wideZ1;
    const int cellX0 = x0 / 4 - LAND_CELL_OFFSET;
    const int cellZ0 = z0 / 4 - LAND_CELL_OFFSET;
    const int W = x1 - x0;
    const int H = z1 - z0;
    // The scratch holds the block and the 4-sample margin its clear reaches.
    if (W >= SHAPE_BLOCK_MAX || H >= SHAPE_BLOCK_MAX)
        return;

    const float h0 = 4.0f * (float)i0->y + STREET_CORNER_LIFT;
    const float h1 = 4.0f * (float)i1->y + STREET_CORNER_LIFT;
    const float h2 = 4.0f * (float)i2->y + STREET_CORNER_LIFT;
    const float h3 = 4.0f * (float)i3->y + STREET_CORNER_LIFT;

    // The block surface: a bilinear plane through the four street corners,
    // with running parameter sums.
    const float du = 1.0f / (float)W;
    const float dv = 1.0f / (float)H;
    float v = 0.0f;
    for (int z = z0; z <= z1; z++, v += dv) {
        float u = 0.0f;
        for (int x = x0; x <= x1; x++, u += du)
            SetTerrainHeight(x, z, (1.0f - u) * ((1.0f - v) * h0 + v * h2) + u * ((1.0f - v) * h1 + v * h3));
    }

    // Clear the scratch over the block's cells and four samples beyond.
    const int nz = H >= 0 ? H / 4 : -1;
    const int nx = W >= 0 ? W / 4 : -1;
    for (int r = 0; r <= nz; r++)
        for (int c = 0; c <= nx; c++)
            for (int q = 0; q <= 4; q++)
                for (int p = 0; p <= 4; p++)
                    shapeGrid[4 * r + q][4 * c + p].count = 0;

    // Structures: the samples of every land cell raised on all four corners
    // take the land heights and become sources.
    for (int j = 0; j < nz; j++) {
        for (int i = 0; i < nx; i++) {
            const int cx = cellX0 + i, cz = cellZ0 + j;
            const float l00 = LandCorner(cx, cz);
            const float l01 = LandCorner(cx + 1, cz);
            const float l10 = LandCorner(cx, cz + 1);
            const float l11 = LandCorner(cx + 1, cz + 1);
            if (!(l00 > 0.0f && l01 > 0.0f && l10 > 0.0f && l11 > 0.0f))
                continue;
            for (int q = 0; q <= 4; q++) {
                for (int p = 0; p <= 4; p++) {
                    ShapeSample* s = &shapeGrid[4 * j + q][4 * i + p];
                    if (s->count != 0)
                        continue;
                    s->sources[0] = ShapeSource{4 * i + p, 4 * j + q, 1.0f};
                    s->count = 1;
                    const float fp = (float)p / 4.0f, fq = (float)q / 4.0f;
                    SetTerrainHeight(x0 + 4 * i + p, z0 + 4 * j + q,
                                     (1.0f - fp) * ((1.0f - fq) * l00 + fq * l10) + fp * ((1.0f - fq) * l01 + fq * l11));
                }
            }
        }
    }

    // Spreading: each inner sample keeps the nearest structure sample in up
    // to two different directions within 16 units.
    for (int pass = 0; pass < SHAPE_SPREAD_PASSES; pass++) {
        for (int a = 1; a <= H - 1; a++) {
            for (int b = 1; b <= W - 1; b++) {
                ShapeSample* sample = &shapeGrid[a][b];
                if (sample->count != 0 && sample->sources[0].weight == 1.0f)
                    continue;
                for (int dr = -1; dr <= 1; dr++) {
                    for (int dc = -1; dc <= 1; dc++) {
                        if (dr == 0 && dc == 0)
                            continue;
                        const ShapeSample* n = &shapeGrid[a + dr][b + dc];
                        for (int k = 0; k < n->count; k++) {
                            const ShapeSource s = n->sources[k];
                            OfferSource(sample, a, b, s);
                        }
                    }
                }
            }
        }
    }

    // Blending onto the sources' heights along the smooth step.
    for (int a = 1; a <= H - 1; a++) {
        for (int b = 1; b <= W - 1; b++) {
            const ShapeSample* sample = &shapeGrid[a][b];
            if (sample->count <= 0)
                continue;
            const float current = GetTerrainHeight(x0 + b, z0 + a);
            const ShapeSource& s0 = sample->sources[0];
            const float t0 = GetTerrainHeight(x0 + s0.column, z0 + s0.row);
            float target = t0;
            float m = 0.0f;
            if (s0.weight > m)
                m = s0.weight;
            if (sample->count == 2) {
                const ShapeSource& s1 = sample->sources[1];
                const float t = Clamp01(s0.weight / std::fmin(s0.weight + s1.weight, 1.0f));
                const float st = SmoothStep(t);
                target = st * t0 + (1.0f - st) * GetTerrainHeight(x0 + s1.column, z0 + s1.row);
                if (s1.weight > m)
                    m = s1.weight;
            }
            const float sm = SmoothStep(Clamp01(m));
            SetTerrainHeight(x0 + b, z0 + a, (1.0f - sm) * current + sm * target);
        }
    }
}

// ===========================================================================
// TILE MESH
// ===========================================================================

static constexpr int TILE_MESH_STEP = 128;
static constexpr float TILE_NORMAL_SPAN = 128.0f;

// The row (or column) sequence -1, 0, 128, ..., 2048, 2049.
static int NextTileMeshLine(int i)
{
    return (i == -1 || i >= TERRAIN_TILE_SAMPLES) ? i + 1 : i + TILE_MESH_STEP;
}

static int ClampTileLocal(int i)
{
    return i < 0 ? 0 : (i > TERRAIN_TILE_SAMPLES ? TERRAIN_TILE_SAMPLES : i);
}

void BuildTerrainTileMesh(int tile)
{
    if (tile < 0 || tile >= TERRAIN_TILE_COUNT || !terrainTiles[tile].heights)
        return;
    const TerrainTile* t = &terrainTiles[tile];
    float* out = terrainVertexStaging;
    int count = 0;
    for (int i = -1; i <= TERRAIN_TILE_SAMPLES + 1; i = NextTileMeshLine(i)) {
        for (int j = -1; j <= TERRAIN_TILE_SAMPLES + 1; j = NextTileMeshLine(j)) {
            const int d = ClampTileLocal(i);
            const int f = ClampTileLocal(j);
            float h = ReadTileSample(t->column, t->row, f, d);
            if (i != d || j != f)
                h -= (float)TERRAIN_SKIRT_DEPTH;
            const int X = TERRAIN_TILE_SAMPLES * t->column + f;
            const int Z = TERRAIN_TILE_SAMPLES * t->row + d;
            const float gx = GetTerrainHeight(X - TILE_MESH_STEP, Z) - GetTerrainHeight(X + TILE_MESH_STEP, Z);
            const float gz = GetTerrainHeight(X, Z - TILE_MESH_STEP) - GetTerrainHeight(X, Z + TILE_MESH_STEP);
            const float length = std::sqrt((gx * gx + gz * gz) / (TILE_NORMAL_SPAN * TILE_NORMAL_SPAN) + 1.0f);
            out[0] = (float)f + t->originX;
            out[1] = h + t->originY;
            out[2] = (float)d + t->originZ;
            out[3] = gx / TILE_NORMAL_SPAN / length;
            out[4] = 1.0f / length;
            out[5] = gz / TILE_NORMAL_SPAN / length;
            out += TERRAIN_VERTEX_FLOATS;
            count++;
        }
    }
    simCalls.uploadTerrainTileMesh(tile, terrainVertexStaging, count);
}

// ===========================================================================
// PASS
// ===========================================================================

void BuildTerrainHeightfield()
{
    if (!terrainTiles[0].heights)
        return;
    FillTerrainFromCoarse();
    if (!isRoundMap) {
        for (int k = 0; k < TERRAIN_SHAPING_BLOCKS; k++) {
            // An index past this city's Intersections names no block of it.
            if (terrainShapingList[k] < intersectionCount)
                ShapeTerrainAlongStreets(terrainShapingList[k]);
        }
    }
    for (int tile = 0; tile < TERRAIN_TILE_COUNT; tile++)
        BuildTerrainTileMesh(tile);
    simCalls.invalidateTerrainPatches();
}
