// The ray walk takes a segment that moves along neither of the map's level
// axes down its one column of cells. Vertical and near-vertical segments
// over a built map holding every kind of cell content and over the sample
// city, at general places and on the degenerate ones (cell borders and
// corners, one float step beside them, ends exactly at cell heights, no
// length, very long), give the general walk's hit bit for bit.
#include "collision_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/block_map_trace.h"
#include "game/level_generation.h"
#include "ray_world.h"
#include "rules/map_choice.h"
#include "world/generate_world.h"
#include "world/world_memory.h"

namespace {

struct Segment
{
    Vec3 p0, p1;
};

// The segment makers' draws: the next of a seeded sequence, in [0, 1).
float NextDraw(uint32_t* seed)
{
    *seed = *seed * 1664525u + 1013904223u;
    return (float)(*seed >> 8) / 16777216.0f;
}

// The segments of one map: columns at cells' borders, corners and insides
// (and a float step beside the borders), with ends at and between the
// heights of the lowest `levels` cells (all when 0), each also tilted by a
// float step or a little. Every other column is put into one of the given
// cells' columns.
std::vector<Segment> ColumnSegments(int map, uint32_t seed, int count, int levels,
                                    const std::vector<std::pair<int, int>>& cells)
{
    const BlockMap& m = blockMaps[map];
    const auto next = [&seed] { return NextDraw(&seed); };
    const float size = m.cellSize;
    const float spanX = m.boxMax.x - m.boxMin.x, spanZ = m.boxMax.z - m.boxMin.z;
    if (levels == 0)
        levels = (int)((m.boxMax.y - m.boxMin.y) / size);
    std::vector<Segment> out;
    for (int n = 0; n < count; n++) {
        // A general place, then pulled onto a border, a corner or a float
        // step beside one for some of the columns.
        float x = m.boxMin.x + next() * spanX, z = m.boxMin.z + next() * spanZ;
        if (!cells.empty() && n % 2 == 0) {
            const auto& c = cells[(size_t)(next() * (float)cells.size()) % cells.size()];
            x = m.boxMin.x + ((float)c.first + next()) * size;
            z = m.boxMin.z + ((float)c.second + next()) * size;
        }
        const float bx = m.boxMin.x + std::floor((x - m.boxMin.x) / size) * size;
        const float bz = m.boxMin.z + std::floor((z - m.boxMin.z) / size) * size;
        switch (n % 6) {
        case 1:
            x = bx;
            break;
        case 2:
            x = bx;
            z = bz;
            break;
        case 3:
            x = std::nextafter(bx, -1e9f);
            z = std::nextafter(bz, 1e9f);
            break;
        case 4:
            z = bz;
            break;
        default:
            break;
        }
        // Ends: a ground probe's reach about a cell height or a height
        // between, a long drop, no length at all, and a rise.
        const float level = m.boxMin.y + (float)(int)(next() * (float)levels) * size;
        const float y = (n / 6) % 2 ? level : level + next() * size;
        float y0 = y + 0.75f, y1 = y - 0.75f;
        switch ((n / 12) % 5) {
        case 1:
            y0 = y + 3.0f * size;
            y1 = y - 40.0f * size;
            break;
        case 2:
            y1 = y0;
            break;
        case 3:
            std::swap(y0, y1);
            break;
        case 4:
            y0 = y;
            y1 = y - 0.5f * size;
            break;
        default:
            break;
        }
        out.push_back({Vec3{x, y0, z}, Vec3{x, y1, z}});
        out.push_back({Vec3{x, y0, z}, Vec3{std::nextafter(x, 1e9f), y1, z}});
        out.push_back({Vec3{x, y0, std::nextafter(z, -1e9f)}, Vec3{x, y1, z}});
        out.push_back({Vec3{x, y0, z}, Vec3{x + 0.002f, y1, z - 0.001f}});
    }
    return out;
}

// Short segments about the given cells (any cell when none): starts at a
// general place in the cell, on its borders and corners along one, two or
// all three axes, or a float step to either side of them; ends at the start
// (no length), a float step away, a general short way within the cell, or a
// short way across a border, in general directions.
std::vector<Segment> ShortSegments(int map, uint32_t seed, int count, int levels,
                                   const std::vector<std::pair<int, int>>& cells)
{
    const BlockMap& m = blockMaps[map];
    const auto next = [&seed] { return NextDraw(&seed); };
    const float size = m.cellSize;
    const int sideX = (int)((m.boxMax.x - m.boxMin.x) / size), sideZ = (int)((m.boxMax.z - m.boxMin.z) / size);
    std::vector<Segment> out;
    for (int n = 0; n < count; n++) {
        int cx = (int)(next() * (float)sideX), cz = (int)(next() * (float)sideZ);
        if (!cells.empty() && n % 3 != 0) {
            const auto& c = cells[(size_t)(next() * (float)cells.size()) % cells.size()];
            cx = c.first;
            cz = c.second;
        }
        const int cy = (int)(next() * (float)levels);
        const float base[3] = {m.boxMin.x + (float)cx * size, m.boxMin.y + (float)cy * size,
                               m.boxMin.z + (float)cz * size};
        float p[3];
        for (int a = 0; a < 3; a++) {
            p[a] = base[a] + (0.05f + 0.9f * next()) * size;
            // Which axes sit on a border (or a float step beside it) cycles
            // through every combination.
            if ((n >> a) & 1) {
                const int side = (n >> 3) % 4;
                const float border = side >= 2 ? base[a] + size : base[a];
                p[a] = side % 2 ? std::nextafter(border, (n >> 5) & 1 ? 1e9f : -1e9f) : border;
            }
        }
        const float dir[3] = {next() - 0.37f, next() - 0.61f, next() - 0.52f};
        float q[3];
        const int kind = (n >> 6) % 4;
        for (int a = 0; a < 3; a++) {
            switch (kind) {
            case 0:
                q[a] = p[a];
                break;
            case 1:
                q[a] = dir[a] > 0.0f ? std::nextafter(p[a], 1e9f) : std::nextafter(p[a], -1e9f);
                break;
            case 2:
                q[a] = p[a] + dir[a] * 0.08f * size;
                break;
            default:
                q[a] = p[a] + dir[a] * 0.7f * size;
                break;
            }
        }
        out.push_back({Vec3{p[0], p[1], p[2]}, Vec3{q[0], q[1], q[2]}});
        out.push_back({Vec3{q[0], q[1], q[2]}, Vec3{p[0], p[1], p[2]}});
    }
    return out;
}

// Runs both walks over the segments, expecting the same hit bit for bit;
// gives each segment's result (1 when it hit).
std::vector<int> ExpectSameHits(int map, const std::vector<Segment>& segments)
{
    std::vector<int> results;
    results.reserve(segments.size());
    for (const Segment& s : segments) {
        Vec3 point{7, 7, 7}, normal{7, 7, 7}, generalPoint{7, 7, 7}, generalNormal{7, 7, 7};
        float fraction = 7, generalFraction = 7;
        BlockMapHit detail, general;
        std::memset(&detail, 0x5A, sizeof detail);
        std::memset(&general, 0x5A, sizeof general);
        const int got = TraceBlockMap(&point, &normal, &fraction, &detail, map, &s.p0, &s.p1);
        const int want =
            TraceBlockMapByGeneralWalk(&generalPoint, &generalNormal, &generalFraction, &general, map, &s.p0, &s.p1);
        results.push_back(got);
        EXPECT_EQ(got, want) << s.p0.x << "," << s.p0.y << "," << s.p0.z << " -> " << s.p1.x << "," << s.p1.y << ","
                             << s.p1.z;
        if (got != want)
            break;
        EXPECT_EQ(std::memcmp(&point, &generalPoint, sizeof point), 0) << s.p0.x << "," << s.p0.y << "," << s.p0.z;
        EXPECT_EQ(std::memcmp(&normal, &generalNormal, sizeof normal), 0);
        EXPECT_EQ(std::memcmp(&fraction, &generalFraction, sizeof fraction), 0);
        EXPECT_EQ(std::memcmp(&detail, &general, sizeof detail), 0);
    }
    return results;
}

// Both walks over segments along the vertical axis and beside it; counts
// the vertical ones and their hits.
void ExpectSameVerticalHits(int map, const std::vector<Segment>& segments, int* verticalHits, int* verticals)
{
    const std::vector<int> results = ExpectSameHits(map, segments);
    for (size_t i = 0; i < results.size(); i++) {
        const bool vertical = segments[i].p0.x == segments[i].p1.x && segments[i].p0.z == segments[i].p1.z;
        *verticals += vertical;
        *verticalHits += vertical && results[i];
    }
}

class ColumnWalkTest : public CollisionTest {
protected:
    void TearDown() override
    {
        ray_world::ForgetArrays();
        ResetTrackPieces();
        ResetWorldMemory();
        CollisionTest::TearDown();
    }
};

TEST_F(ColumnWalkTest, VerticalSegmentsOverABuiltMapHitAsTheGeneralWalk)
{
    ray_world::BuildWorld();
    // The cube columns, the block and its extensions, the prop, the door
    // and the item set.
    std::vector<std::pair<int, int>> cells = {{20, 20}, {21, 20}, {0, 1}, {30, 30}, {40, 40}, {50, 50}};
    for (int x = 0; x < 30; x += 3)
        for (int z = 0; z < 30; z += 5)
            cells.push_back({x, z});
    int hits = 0, verticals = 0;
    ExpectSameVerticalHits(0, ColumnSegments(0, 4242, 6000, 8, cells), &hits, &verticals);
    // The map is dense enough that many of the columns end on something,
    // and open enough that many do not.
    EXPECT_GT(hits, verticals / 10);
    EXPECT_LT(hits, verticals - verticals / 10);
}

// The generated city's block types own their arrays, which the reset frees;
// the built map's fixed arrays (ray_world) are not in use here, so nothing is
// forgotten before it.
class ColumnWalkCityTest : public CollisionTest {
protected:
    void TearDown() override
    {
        ResetTrackPieces();
        ResetWorldMemory();
        CollisionTest::TearDown();
    }

    // Generates the sample data's city into map 0.
    static void GenerateSampleCity()
    {
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr);
        char start[4096] = {};
        ASSERT_NE(getcwd(start, sizeof start), nullptr);
        ASSERT_EQ(chdir(data), 0);
        ASSERT_EQ(InitWorldMemory(), 1);
        std::snprintf(mapName, sizeof(mapName), "sample");
        isRoundMap = 0;
        const int32_t generated = GenerateWorld();
        ASSERT_EQ(chdir(start), 0);
        ASSERT_EQ(generated, 0);
        ASSERT_TRUE(blockMaps[0].inUse);
    }

    // The city stands on part of its map: up to 2,000 columns drawn from
    // seed that hold something in their lowest cells.
    static std::vector<std::pair<int, int>> ColumnsHoldingSomething(uint32_t seed)
    {
        std::vector<std::pair<int, int>> cells;
        const int side = blockMaps[0].sizeX * CHUNK_CELLS_PER_AXIS;
        for (int n = 0; n < 200000 && cells.size() < 2000; n++) {
            seed = seed * 1664525u + 1013904223u;
            const int x = (int)(seed >> 8) % side;
            seed = seed * 1664525u + 1013904223u;
            const int z = (int)(seed >> 8) % side;
            for (int y = 0; y < 12; y++)
                if (GetCell(0, x, y, z) != 0 || GetPropCell(0, x, y, z) != 0) {
                    cells.push_back({x, z});
                    break;
                }
        }
        return cells;
    }
};

TEST_F(ColumnWalkCityTest, VerticalSegmentsOverTheSampleCityHitAsTheGeneralWalk)
{
    ASSERT_NO_FATAL_FAILURE(GenerateSampleCity());
    // Every other column is put into one holding something.
    const std::vector<std::pair<int, int>> cells = ColumnsHoldingSomething(31337u);
    ASSERT_GT(cells.size(), 50u);
    int hits = 0, verticals = 0;
    ExpectSameVerticalHits(0, ColumnSegments(0, 9001, 20000, 12, cells), &hits, &verticals);
    // Half the columns stand in the city, where a good share of the
    // segments end on its ground or its buildings.
    EXPECT_GT(hits, verticals / 40);
    EXPECT_LT(hits, verticals - verticals / 10);
}

}  // namespace

namespace {

// Both walks over short segments; counts those that start and end in one
// cell of the map and how many of them hit.
void ExpectSameShortHits(int map, const std::vector<Segment>& segments, int* oneCellHits, int* oneCell)
{
    const BlockMap& m = blockMaps[map];
    auto cellOf = [&m](const Vec3& p, int a) {
        const Vec3 r = VecSub(p, m.origin);
        const float l = VecDot(r, Mat3Row(m.rotation, a)) * m.cellsPerUnit;
        return (int)std::floor((double)l);
    };
    const std::vector<int> results = ExpectSameHits(map, segments);
    for (size_t i = 0; i < results.size(); i++) {
        const Segment& s = segments[i];
        if (cellOf(s.p0, 0) != cellOf(s.p1, 0) || cellOf(s.p0, 1) != cellOf(s.p1, 1) ||
            cellOf(s.p0, 2) != cellOf(s.p1, 2))
            continue;
        *oneCell += 1;
        *oneCellHits += results[i];
    }
}

// Most segments stay in their cell, many of which end on its contents and
// most of which do not.
void ExpectOneCellShare(int map, const std::vector<Segment>& segments)
{
    int hits = 0, oneCell = 0;
    ExpectSameShortHits(map, segments, &hits, &oneCell);
    EXPECT_GT(oneCell, (int)segments.size() / 2);
    EXPECT_GT(hits, 20);
    EXPECT_LT(hits, oneCell - oneCell / 10);
}

TEST_F(ColumnWalkTest, SegmentsWithinOneCellOfABuiltMapHitAsTheGeneralWalk)
{
    ray_world::BuildWorld();
    std::vector<std::pair<int, int>> cells = {{20, 20}, {21, 20}, {0, 1}, {30, 30}, {40, 40}, {50, 50}};
    for (int x = 0; x < 30; x += 3)
        for (int z = 0; z < 30; z += 5)
            cells.push_back({x, z});
    ExpectOneCellShare(0, ShortSegments(0, 777, 8000, 8, cells));
}

TEST_F(ColumnWalkCityTest, SegmentsWithinOneCellOfTheSampleCityHitAsTheGeneralWalk)
{
    ASSERT_NO_FATAL_FAILURE(GenerateSampleCity());
    const std::vector<std::pair<int, int>> cells = ColumnsHoldingSomething(4711u);
    ASSERT_GT(cells.size(), 50u);
    ExpectOneCellShare(0, ShortSegments(0, 2024, 30000, 12, cells));
}

}  // namespace
