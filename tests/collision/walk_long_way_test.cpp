// The block-map ray walk against the long way, bit for bit: a walk written
// out plainly here (every cell looked up through the public accessors, the
// frame products as VecDot and VecFromFrame, the cube faces through the
// general triangle test) over maps of several chunks with a moved origin, an
// odd cell size and a turned frame, for general segments of every sort.
#include "collision_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "collision/block_map_trace.h"
#include "collision/cell_traces.h"
#include "sim/query_primitives.h"
#include "sim/unit_cube.h"

namespace {

struct LongWalk
{
    int map;
    Vec3 l0, l1;
    float cellSize;
    Vec3 point, normal;
    float fraction;
    BlockMapHit detail;
};

void LongWayKeep(LongWalk* w, const Vec3& point, const Vec3& normal, float t, const BlockMapHit& detail)
{
    if (!(t < w->fraction))
        return;
    w->point = point;
    w->normal = normal;
    w->fraction = t;
    w->detail = detail;
}

void LongWaySolid(LongWalk* w, const int32_t c[3], CellValue v, int prop)
{
    Vec3 point, normal;
    float t;
    int32_t part = -1;
    if (CellKind(v) == CELL_KIND_CUBE) {
        if (CubeCellByTriangles(&point, &normal, &t, w->l0, w->l1, c, v, w->cellSize))
            LongWayKeep(w, point, normal, t, BlockMapHit{{c[0], c[1], c[2]}, v, -1, -1, 0, 0, -1});
    } else if (CellKind(v) == CELL_KIND_BLOCK) {
        if (TraceBlockTypeCell(&point, &normal, &t, &part, &w->l0, &w->l1, c, v, w->cellSize))
            LongWayKeep(w, point, normal, t, BlockMapHit{{c[0], c[1], c[2]}, v, part, -1, 0, 0, -1});
    } else if (CellKind(v) == CELL_KIND_EXTENSION) {
        const int32_t o[3] = {c[0] - ExtensionDx(v), c[1] - ExtensionDy(v), c[2] - ExtensionDz(v)};
        const CellValue origin = prop ? GetPropCell(w->map, o[0], o[1], o[2]) : GetCell(w->map, o[0], o[1], o[2]);
        if (CellKind(origin) == CELL_KIND_BLOCK &&
            TraceBlockTypeCell(&point, &normal, &t, &part, &w->l0, &w->l1, o, origin, w->cellSize))
            LongWayKeep(w, point, normal, t, BlockMapHit{{o[0], o[1], o[2]}, origin, part, -1, 0, 0, -1});
    }
}

int32_t LongWayCellOf(double v)
{
    const double f = std::floor(v);
    return (int32_t)(f < -1073741824.0 ? -1073741824.0 : f > 1073741824.0 ? 1073741824.0 : f);
}

// The walk cell by cell in the order the segment enters them (ties: y, then
// z, then x), each cell's cell and prop layers (these maps hold no item sets
// or fixtures), the first cell with a hit giving its nearest.
int LongWayTrace(Vec3* point, Vec3* normal, float* fraction, BlockMapHit* detail, int map, const Vec3& p0,
                 const Vec3& p1)
{
    const BlockMap& m = blockMaps[map];
    if ((p0.x < m.boxMin.x && p1.x < m.boxMin.x) || (p0.y < m.boxMin.y && p1.y < m.boxMin.y) ||
        (p0.z < m.boxMin.z && p1.z < m.boxMin.z) || (p0.x > m.boxMax.x && p1.x > m.boxMax.x) ||
        (p0.y > m.boxMax.y && p1.y > m.boxMax.y) || (p0.z > m.boxMax.z && p1.z > m.boxMax.z))
        return 0;
    *fraction = TRACE_NO_HIT;
    if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p0.z) || !std::isfinite(p1.x) ||
        !std::isfinite(p1.y) || !std::isfinite(p1.z))
        return 0;
    LongWalk w;
    w.map = map;
    w.cellSize = m.cellSize;
    w.fraction = TRACE_NO_HIT;
    const Vec3 r0 = VecSub(p0, m.origin), r1 = VecSub(p1, m.origin);
    const Vec3 row0 = Mat3Row(m.rotation, 0), row1 = Mat3Row(m.rotation, 1), row2 = Mat3Row(m.rotation, 2);
    w.l0 = Vec3{VecDot(r0, row0), VecDot(r0, row1), VecDot(r0, row2)};
    w.l1 = Vec3{VecDot(r1, row0), VecDot(r1, row1), VecDot(r1, row2)};
    const float L0[3] = {w.l0.x * m.cellsPerUnit, w.l0.y * m.cellsPerUnit, w.l0.z * m.cellsPerUnit};
    const float L1[3] = {w.l1.x * m.cellsPerUnit, w.l1.y * m.cellsPerUnit, w.l1.z * m.cellsPerUnit};
    int32_t c[3], e[3], step[3];
    double next[3], delta[3];
    int64_t limit = 0;
    for (int a = 0; a < 3; a++) {
        c[a] = LongWayCellOf(L0[a]);
        e[a] = LongWayCellOf(L1[a]);
        const double d = (double)L1[a] - (double)L0[a];
        step[a] = d > 0.0 ? 1 : -1;
        limit += std::llabs((int64_t)e[a] - c[a]);
        if (d == 0.0) {
            next[a] = INFINITY;
            delta[a] = INFINITY;
        } else {
            const double boundary = step[a] > 0 ? std::floor((double)L0[a]) + 1.0 : std::floor((double)L0[a]);
            next[a] = (boundary - (double)L0[a]) / d;
            delta[a] = 1.0 / std::fabs(d);
        }
    }
    if (limit > BLOCK_MAP_TRACE_MAX_STEPS)
        limit = BLOCK_MAP_TRACE_MAX_STEPS;
    for (int64_t steps = 0;;) {
        EXPECT_EQ(GetItemSetCell(map, c[0], c[1], c[2]), 0);
        LongWaySolid(&w, c, GetCell(map, c[0], c[1], c[2]), 0);
        LongWaySolid(&w, c, GetPropCell(map, c[0], c[1], c[2]), 1);
        if (w.fraction < TRACE_NO_HIT)
            break;
        if (c[0] == e[0] && c[1] == e[1] && c[2] == e[2])
            return 0;
        int a;
        if (next[0] < next[1] && next[0] < next[2])
            a = 0;
        else if (next[2] < next[1])
            a = 2;
        else
            a = 1;
        if (next[a] == INFINITY)
            return 0;
        c[a] += step[a];
        next[a] += delta[a];
        if (++steps > limit)
            return 0;
    }
    *point = VecAdd(VecFromFrame(m.rotation, w.point), m.origin);
    *normal = VecFromFrame(m.rotation, w.normal);
    *fraction = w.fraction;
    *detail = w.detail;
    return 1;
}

bool SameFloatBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameVecBits(const Vec3& a, const Vec3& b)
{
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

class WalkLongWayTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        for (int k = 0; k < 8; k++)
            vertices[k] = CUBE_CORNERS[k];
        // A block of four faces (two left open) and one thin part across it.
        const int32_t faces[4] = {0, 1, 4, 5};
        for (int f = 0; f < 4; f++)
            for (int k = 0; k < 4; k++)
                faceCorners[f][k] = CUBE_FACE_CORNERS[faces[f]][k];
        part.corners[0] = Vec3{0.1f, 0.2f, 0.5f};
        part.corners[1] = Vec3{0.9f, 0.2f, 0.45f};
        part.corners[2] = Vec3{0.9f, 0.8f, 0.55f};
        part.corners[3] = Vec3{0.1f, 0.8f, 0.5f};
        SetTestBlockType(vertices, 8, faceCorners, 4, &part, 1);
    }

    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    }

    // Map `map` of 2 x 2 x 2 chunks with cubes of every face mask, blocks,
    // their extensions (some orphaned) and props scattered through it, one
    // chunk left without storage and one brick of it packed solid.
    void FillMap(int map, const Vec3& origin, float cellSize)
    {
        InitBlockMap(map, &origin, 2, 2, 2, cellSize);
        const int cells = 2 * CHUNK_CELLS_PER_AXIS;
        for (int n = 0; n < 80000; n++) {
            const int32_t x = (int32_t)(Next() * cells), y = (int32_t)(Next() * cells), z = (int32_t)(Next() * cells);
            if (x >= 64 && y < 64 && z >= 64)
                continue;  // that chunk keeps no storage
            const float kind = Next();
            if (kind < 0.6f) {
                StoreCell(map, x, y, z, CELL_KIND_CUBE | (CellValue)(Next() * 4096.0f));
            } else if (kind < 0.75f) {
                StoreCell(map, x, y, z, CELL_KIND_BLOCK | TEST_BLOCK_TYPE);
                if (x + 1 < cells)
                    StoreCell(map, x + 1, y, z, MakeExtensionWord(1, 0, 0));
            } else if (kind < 0.8f) {
                StoreCell(map, x, y, z, MakeExtensionWord(0, 1, 2));  // its origin may hold anything
            } else if (kind < 0.9f) {
                StorePropCell(map, x, y, z, CELL_KIND_BLOCK | TEST_BLOCK_TYPE | (1u << 16));
                if (y + 1 < cells)
                    StorePropCell(map, x, y + 1, z, MakeExtensionWord(0, 1, 0));
            } else {
                StorePropCell(map, x, y, z, CELL_KIND_CUBE | 0x1FEu);
            }
        }
        for (int32_t x = 16; x < 24; x++)
            for (int32_t y = 40; y < 48; y++)
                for (int32_t z = 8; z < 16; z++)
                    StoreCell(map, x, y, z, SOLID_CUBE);
    }

    // The segments: long and short, diagonal, along one axis (the walk's
    // column case among them), starting or ending on cell borders, within
    // one cell, within one brick, of no length, and leaving or passing
    // beside the map, in map-local cells turned into the world.
    std::vector<std::pair<Vec3, Vec3>> Segments(int map)
    {
        const BlockMap& m = blockMaps[map];
        const float s = m.cellSize;
        auto world = [&](float x, float y, float z) {
            const Vec3 local{x * s, y * s, z * s};
            return VecAdd(VecFromFrame(m.rotation, local), m.origin);
        };
        std::vector<std::pair<Vec3, Vec3>> out;
        for (int n = 0; n < 24000; n++) {
            const float x = Next() * 144 - 8, y = Next() * 144 - 8, z = Next() * 144 - 8;
            float ex = x, ey = y, ez = z;
            switch (n % 12) {
            case 0:  // anywhere to anywhere
                ex = Next() * 144 - 8, ey = Next() * 144 - 8, ez = Next() * 144 - 8;
                break;
            case 1:  // short, diagonal
            case 2:
                ex += Next() * 3 - 1.5f, ey += Next() * 3 - 1.5f, ez += Next() * 3 - 1.5f;
                break;
            case 3:  // straight down or up a column, a few cells
                ey += Next() * 12 - 6;
                break;
            case 4:  // within one cell
                ex = std::floor(x) + Next(), ey = std::floor(y) + Next(), ez = std::floor(z) + Next();
                break;
            case 5:  // within one brick
                ex = std::floor(x / 8) * 8 + Next() * 8, ey = std::floor(y / 8) * 8 + Next() * 8;
                ez = std::floor(z / 8) * 8 + Next() * 8;
                break;
            case 6:  // along x or z
                (n & 16 ? ex : ez) += Next() * 40 - 20;
                break;
            case 7:  // from a cell border, across brick and chunk borders
                ex = std::round(x), ey = std::round(y);
                ez += Next() * 70 - 35;
                out.push_back({world(std::round(x), std::round(y), z), world(ex, ey, ez)});
                continue;
            case 8:  // no length
                break;
            case 9:  // leaving the map, or from outside into it
                ex = x + (Next() - 0.5f) * 400, ey = y + (Next() - 0.5f) * 400, ez = z + (Next() - 0.5f) * 400;
                break;
            case 10:  // straight down onto a brick's floor from its middle
                ex = std::floor(x) + 0.5f, ez = std::floor(z) + 0.5f, ey = std::floor(y / 8) * 8;
                out.push_back({world(ex, y, ez), world(ex, ey, ez)});
                continue;
            default:  // a tilt of a float step off the vertical
                ey -= 5;
                out.push_back({world(x, y, z), world(std::nextafter(x, 1e9f), ey, z)});
                continue;
            }
            out.push_back({world(x, y, z), world(ex, ey, ez)});
        }
        return out;
    }

    void ExpectLongWay(int map) { ExpectLongWay(map, Segments(map), 3000); }

    void ExpectLongWay(int map, const std::vector<std::pair<Vec3, Vec3>>& segments, int least)
    {
        int hits = 0, misses = 0;
        for (const auto& seg : segments) {
            Vec3 point{9, 9, 9}, normal{9, 9, 9}, refPoint{9, 9, 9}, refNormal{9, 9, 9};
            float fraction = 9, refFraction = 9;
            BlockMapHit detail, refDetail;
            std::memset(&detail, 0x55, sizeof detail);
            std::memset(&refDetail, 0x55, sizeof refDetail);
            const int got = TraceBlockMap(&point, &normal, &fraction, &detail, map, &seg.first, &seg.second);
            const int want =
                LongWayTrace(&refPoint, &refNormal, &refFraction, &refDetail, map, seg.first, seg.second);
            ASSERT_EQ(got, want) << seg.first.x << "," << seg.first.y << "," << seg.first.z << " -> " << seg.second.x
                                 << "," << seg.second.y << "," << seg.second.z;
            ASSERT_TRUE(SameFloatBits(fraction, refFraction)) << fraction << " " << refFraction;
            if (!got) {
                misses++;
                continue;
            }
            hits++;
            ASSERT_TRUE(SameVecBits(point, refPoint))
                << seg.first.x << "," << seg.first.y << "," << seg.first.z << " -> " << seg.second.x << ","
                << seg.second.y << "," << seg.second.z;
            ASSERT_TRUE(SameVecBits(normal, refNormal));
            EXPECT_EQ(detail.cell[0], refDetail.cell[0]);
            EXPECT_EQ(detail.cell[1], refDetail.cell[1]);
            EXPECT_EQ(detail.cell[2], refDetail.cell[2]);
            EXPECT_EQ(detail.cellValue, refDetail.cellValue);
            EXPECT_EQ(detail.blockPart, refDetail.blockPart);
            EXPECT_EQ(detail.fixtureShape, refDetail.fixtureShape);
            EXPECT_EQ(detail.itemSet, refDetail.itemSet);
            EXPECT_EQ(detail.itemSetRotation, refDetail.itemSetRotation);
            EXPECT_EQ(detail.itemSetEntry, refDetail.itemSetEntry);
        }
        // Both outcomes were met often.
        EXPECT_GT(hits, least);
        EXPECT_GT(misses, least);
    }

    uint32_t seed = 4242;
    Vec3 vertices[8];
    int32_t faceCorners[4][4];
    BlockTypePart part;
};

TEST_F(WalkLongWayTest, MovedMapWithAnOddCellSizeWalksAsTheLongWay)
{
    FillMap(1, Vec3{-37.25f, 3.5f, 12.75f}, 1.5f);
    ExpectLongWay(1);
}

TEST_F(WalkLongWayTest, MapWithNegativeZerosInItsFrameWalksAsTheLongWay)
{
    // The unturned frame written with -0s: the zero signs of every frame
    // product follow them.
    FillMap(1, Vec3{-0.0f, 0.0f, -64.0f}, 1.0f);
    blockMaps[1].rotation = Mat3{{1.0f, -0.0f, 0.0f, -0.0f, 1.0f, -0.0f, 0.0f, -0.0f, 1.0f}};
    ExpectLongWay(1);
}

TEST_F(WalkLongWayTest, FarEndsWalkAsTheLongWay)
{
    // Ends far beyond the map, where cells are found past 2^24 (every float
    // a whole number), near and past the 2^30 the walk pulls cells in to,
    // and far past every step limit: down columns, along rows and slanting
    // in from outside.
    FillMap(1, Vec3{-37.25f, 3.5f, 12.75f}, 1.5f);
    const float fars[] = {3.0e7f, 1.6106127e9f, 1.0737418e9f, 1.0737419e9f, 5.0e9f, 1.0e12f, 3.0e38f};
    std::vector<std::pair<Vec3, Vec3>> segments;
    for (int n = 0; n < 400; n++) {
        const float x = -37.25f + Next() * 192, y = 3.5f + Next() * 192, z = 12.75f + Next() * 192;
        const float far = fars[n % 7] * (n & 8 ? 1.0f : 1.0f + Next());
        segments.push_back({Vec3{x, far, z}, Vec3{x, y, z}});
        segments.push_back({Vec3{x, y, z}, Vec3{x, -far, z}});
        segments.push_back({Vec3{-far, y, z}, Vec3{x, y, z}});
        segments.push_back({Vec3{x, y, far}, Vec3{x, y, z}});
        segments.push_back({Vec3{far, far * 0.5f, -far}, Vec3{x, y, z}});
        segments.push_back({Vec3{x, y, z}, Vec3{-far, -far * 0.25f, far * 0.75f}});
    }
    ExpectLongWay(1, segments, 200);
}

TEST_F(WalkLongWayTest, TurnedMapWalksAsTheLongWay)
{
    FillMap(2, Vec3{310.5f, -20.25f, -90.0f}, 2.0f);
    // A frame turned about a slanting axis, so that every product has three
    // non-zero terms.
    const float a = 0.7f, ca = std::cos(a), sa = std::sin(a);
    const Vec3 u = VecNormalized(Vec3{1, 2, 3});
    blockMaps[2].rotation = Mat3{{ca + u.x * u.x * (1 - ca), u.x * u.y * (1 - ca) - u.z * sa,
                                  u.x * u.z * (1 - ca) + u.y * sa, u.y * u.x * (1 - ca) + u.z * sa,
                                  ca + u.y * u.y * (1 - ca), u.y * u.z * (1 - ca) - u.x * sa,
                                  u.z * u.x * (1 - ca) - u.y * sa, u.z * u.y * (1 - ca) + u.x * sa,
                                  ca + u.z * u.z * (1 - ca)}};
    blockMaps[2].boxMin = Vec3{-1000, -1000, -1000};
    blockMaps[2].boxMax = Vec3{1000, 1000, 1000};
    ExpectLongWay(2);
}

}  // namespace
