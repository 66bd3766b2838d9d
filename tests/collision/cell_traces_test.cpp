#include "collision_fixture.h"

#include "collision/cell_traces.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sim/query_primitives.h"
#include "sim/unit_cube.h"

namespace {

using CellTraceTest = CollisionTest;

TEST_F(CellTraceTest, CubeCellReportsTheEntryFaceOfVisibleTexturedFaces)
{
    // Cell (1, 2, 3) at cell size 4 spans x 4..8, y 8..12, z 12..16.
    const int32_t cell[3] = {1, 2, 3};
    struct Case {
        const char* name;
        CellValue value;
        Vec3 p0, p1;
        int hit;
        Vec3 normal;
        float fraction;
    };
    const CellValue noPlusX = SOLID_CUBE & ~((1u << 4) | (1u << 10));
    const Case cases[] = {
        {"from -x", SOLID_CUBE, {0, 10, 14}, {10, 10, 14}, 1, {-1, 0, 0}, 0.4f},
        {"from above", SOLID_CUBE, {6, 20, 14}, {6, 0, 14}, 1, {0, 1, 0}, 0.4f},
        {"from +z", SOLID_CUBE, {6, 10, 26}, {6, 10, 6}, 1, {0, 0, 1}, 0.5f},
        {"from below", SOLID_CUBE, {6, 0, 14}, {6, 20, 14}, 1, {0, -1, 0}, 0.4f},
        {"from -z", SOLID_CUBE, {6, 10, 2}, {6, 10, 22}, 1, {0, 0, -1}, 0.5f},
        {"from +x", SOLID_CUBE, {13, 10, 14}, {3, 10, 14}, 1, {1, 0, 0}, 0.5f},
        // Slanting rays: each enters through one face and crosses the
        // planes of others outside the cube.
        {"slanting from -x", SOLID_CUBE, {0, 9, 13}, {10, 11, 15.5f}, 1, {-1, 0, 0}, 0.4f},
        {"slanting from above", SOLID_CUBE, {5, 14, 13}, {7, 6, 15}, 1, {0, 1, 0}, 0.25f},
        {"slanting from +z", SOLID_CUBE, {7.5f, 9, 18}, {3.5f, 11, 10}, 1, {0, 0, 1}, 0.25f},
        // Ending short of the face, or starting past it, meets nothing.
        {"short of the top", SOLID_CUBE, {6, 20, 14}, {6, 12.5f, 14}, 0, {}, 0},
        {"beyond -z", SOLID_CUBE, {6, 10, 26}, {6, 10, 16.5f}, 0, {}, 0},
        {"visible but untextured", CELL_KIND_CUBE | 0x3Fu, {0, 10, 14}, {10, 10, 14}, 0, {}, 0},
        {"textured but hidden", CELL_KIND_CUBE | 0xFC0u, {0, 10, 14}, {10, 10, 14}, 0, {}, 0},
        // With the +x face hidden by a neighbour a ray from +x enters
        // nothing: the -x face is met from behind.
        {"+x hidden, from +x", noPlusX, {12, 10, 14}, {0, 10, 14}, 0, {}, 0},
        {"+x hidden, from -x", noPlusX, {0, 10, 14}, {12, 10, 14}, 1, {-1, 0, 0}, 1.0f / 3.0f},
        {"from inside", SOLID_CUBE, {6, 10, 14}, {20, 10, 14}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float fraction = -1;
        const int got = TraceCubeCell(&point, &normal, &fraction, &c.p0, &c.p1, cell, c.value, 4.0f);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got)
            continue;
        ExpectVecNear(normal, c.normal, 0);
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
        ExpectVecNear(point, VecAdd(c.p0, VecScale(VecSub(c.p1, c.p0), c.fraction)));
    }
}

// A unit block with the cube's six faces as collision faces.
struct UnitBlock
{
    Vec3 vertices[8];
    int32_t faces[6][4];

    UnitBlock()
    {
        for (int k = 0; k < 8; k++)
            vertices[k] = CUBE_CORNERS[k];
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++)
                faces[f][k] = CUBE_FACE_CORNERS[f][k];
    }
};

TEST_F(CellTraceTest, BlockCollisionFacesAreSolidFromTheFrontOnly)
{
    UnitBlock b;
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    const int32_t cell[3] = {2, 0, 2};  // x 8..12, y 0..4, z 8..12
    const CellValue value = CELL_KIND_BLOCK | TEST_BLOCK_TYPE;
    struct Case {
        const char* name;
        Vec3 p0, p1;
        int hit;
        int32_t part;
        Vec3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"from above", {10, 10, 10}, {10, -10, 10}, 1, 5, {0, 1, 0}, 0.3f},
        {"from below", {10, -10, 10}, {10, 10, 10}, 1, 0, {0, -1, 0}, 0.5f},
        {"from +x", {20, 2, 10}, {0, 2, 10}, 1, 4, {1, 0, 0}, 0.4f},
        {"from inside", {10, 2, 10}, {10, 20, 10}, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float fraction;
        int32_t part = -5;
        const int got = TraceBlockTypeCell(&point, &normal, &fraction, &part, &c.p0, &c.p1, cell, value, 4.0f);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got) {
            EXPECT_EQ(fraction, 1.0f);
            EXPECT_EQ(part, -5);
            continue;
        }
        EXPECT_EQ(part, c.part) << c.name;
        ExpectVecNear(normal, c.normal);
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
    }
}

// Thirteen parts: part 3 a pane at z = 0.25 and part 12 a pane at z = 0.75,
// the others degenerate (never hit). The panes face -z.
struct PanedBlock
{
    BlockTypePart parts[13];

    PanedBlock()
    {
        std::memset(parts, 0, sizeof parts);
        const float zs[2] = {0.25f, 0.75f};
        const int ids[2] = {3, 12};
        for (int i = 0; i < 2; i++) {
            BlockTypePart& p = parts[ids[i]];
            p.corners[0] = Vec3{0, 0, zs[i]};
            p.corners[1] = Vec3{1, 0, zs[i]};
            p.corners[2] = Vec3{1, 1, zs[i]};
            p.corners[3] = Vec3{0, 1, zs[i]};
        }
    }
};

TEST_F(CellTraceTest, BlockPartsAreSolidFromBothSidesUntilBroken)
{
    PanedBlock b;
    SetTestBlockType(nullptr, 0, nullptr, 0, b.parts, 13);
    const int32_t cell[3] = {0, 0, 0};
    const CellValue whole = CELL_KIND_BLOCK | TEST_BLOCK_TYPE;
    const Vec3 south{2, 2, -4}, north{2, 2, 8};  // the panes lie at z 1 and 3
    struct Case {
        const char* name;
        CellValue value;
        Vec3 p0, p1;
        int32_t part;
        Vec3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"front of part 3", whole, south, north, 3, {0, 0, -1}, 5.0f / 12.0f},
        {"back of part 12", whole, north, south, 12, {0, 0, 1}, 5.0f / 12.0f},
        {"part 3 broken", whole | (1u << 19), south, north, 12, {0, 0, -1}, 7.0f / 12.0f},
        {"all ten breakable bits set", whole | (0x3FFu << 16), south, north, 12, {0, 0, -1}, 7.0f / 12.0f},
        {"from the north with part 3 broken", whole | (1u << 19), north, south, 12, {0, 0, 1}, 5.0f / 12.0f},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float fraction;
        int32_t part = -1;
        ASSERT_EQ(TraceBlockTypeCell(&point, &normal, &fraction, &part, &c.p0, &c.p1, cell, c.value, 4.0f), 1)
            << c.name;
        EXPECT_EQ(part, c.part | 0x10000) << c.name;
        ExpectVecNear(normal, c.normal);
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
    }
}

TEST_F(CellTraceTest, BlockFacesNamingMissingVerticesAreLeftOut)
{
    UnitBlock b;
    b.faces[5][2] = 8;  // the top face names a vertex the type lacks
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    const int32_t cell[3] = {0, 0, 0};
    const Vec3 p0{2, 10, 2}, p1{2, -10, 2};
    Vec3 point, normal;
    float fraction;
    int32_t part;
    EXPECT_EQ(TraceBlockTypeCell(&point, &normal, &fraction, &part, &p0, &p1, cell, CELL_KIND_BLOCK | TEST_BLOCK_TYPE,
                                 4.0f),
              0);
}

TEST_F(CellTraceTest, EmptyBlockTypeIsTransparent)
{
    const int32_t cell[3] = {0, 0, 0};
    const Vec3 p0{2, 10, 2}, p1{2, -10, 2};
    Vec3 point, normal;
    float fraction = 0.25f;
    int32_t part;
    EXPECT_EQ(TraceBlockTypeCell(&point, &normal, &fraction, &part, &p0, &p1, cell, CELL_KIND_BLOCK | TEST_BLOCK_TYPE,
                                 4.0f),
              0);
    EXPECT_EQ(fraction, 1.0f);
}


// Oblique rays entering a face near each of its four corners: the two
// triangles a face is split into each take their share, whichever way the
// diagonal runs. Every ray enters at q after three quarters of its length,
// moving (4, -0.8, 1.2) or (1.2, -4, 0.8) per length.
TEST_F(CellTraceTest, ObliqueRaysNearEveryCornerOfAFaceEnterThroughIt)
{
    struct Case {
        const char* name;
        Vec3 q;
        Vec3 move;  // p1 - p0
        Vec3 normal;
    };
    const Vec3 east{4, -0.8f, 1.2f}, down{1.2f, -4, 0.8f};
    // Cube cell (1, 2, 3) at size 4 spans x 4..8, y 8..12, z 12..16; block
    // cell (2, 0, 2) spans x 8..12, y 0..4, z 8..12.
    const Case cubeCases[] = {
        {"-x low y low z", {4, 8.5f, 12.5f}, east, {-1, 0, 0}},
        {"-x high y low z", {4, 11.5f, 12.5f}, east, {-1, 0, 0}},
        {"-x high y high z", {4, 11.5f, 15.5f}, east, {-1, 0, 0}},
        {"-x low y high z", {4, 8.5f, 15.5f}, east, {-1, 0, 0}},
        {"+y low x low z", {4.5f, 12, 12.5f}, down, {0, 1, 0}},
        {"+y high x low z", {7.5f, 12, 12.5f}, down, {0, 1, 0}},
        {"+y high x high z", {7.5f, 12, 15.5f}, down, {0, 1, 0}},
        {"+y low x high z", {4.5f, 12, 15.5f}, down, {0, 1, 0}},
    };
    const int32_t cubeCell[3] = {1, 2, 3};
    for (const Case& c : cubeCases) {
        const Vec3 p0 = VecSub(c.q, VecScale(c.move, 0.75f));
        const Vec3 p1 = VecAdd(c.q, VecScale(c.move, 0.25f));
        Vec3 point, normal;
        float fraction = -1;
        ASSERT_EQ(TraceCubeCell(&point, &normal, &fraction, &p0, &p1, cubeCell, SOLID_CUBE, 4.0f), 1) << c.name;
        ExpectVecNear(normal, c.normal, 0);
        EXPECT_NEAR(fraction, 0.75f, 1e-5f) << c.name;
        ExpectVecNear(point, c.q, 1e-4f);
    }

    UnitBlock b;
    SetTestBlockType(b.vertices, 8, b.faces, 6, nullptr, 0);
    const int32_t blockCell[3] = {2, 0, 2};
    const Case blockCases[] = {
        {"-x low y low z", {8, 0.5f, 8.5f}, east, {-1, 0, 0}},
        {"-x high y low z", {8, 3.5f, 8.5f}, east, {-1, 0, 0}},
        {"-x high y high z", {8, 3.5f, 11.5f}, east, {-1, 0, 0}},
        {"-x low y high z", {8, 0.5f, 11.5f}, east, {-1, 0, 0}},
        {"+y low x low z", {8.5f, 4, 8.5f}, down, {0, 1, 0}},
        {"+y high x low z", {11.5f, 4, 8.5f}, down, {0, 1, 0}},
        {"+y high x high z", {11.5f, 4, 11.5f}, down, {0, 1, 0}},
        {"+y low x high z", {8.5f, 4, 11.5f}, down, {0, 1, 0}},
    };
    const int32_t faceOf[2] = {2, 5};  // -x, +y
    int k = 0;
    for (const Case& c : blockCases) {
        const Vec3 p0 = VecSub(c.q, VecScale(c.move, 0.75f));
        const Vec3 p1 = VecAdd(c.q, VecScale(c.move, 0.25f));
        Vec3 point, normal;
        float fraction = -1;
        int32_t part = -5;
        ASSERT_EQ(TraceBlockTypeCell(&point, &normal, &fraction, &part, &p0, &p1, blockCell,
                                     CELL_KIND_BLOCK | TEST_BLOCK_TYPE, 4.0f),
                  1)
            << c.name;
        EXPECT_EQ(part, faceOf[k++ / 4]) << c.name;
        ExpectVecNear(normal, c.normal);
        EXPECT_NEAR(fraction, 0.75f, 1e-5f) << c.name;
        ExpectVecNear(point, c.q, 1e-4f);
    }
}

bool SameBits(const Vec3& a, const Vec3& b)
{
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// Vertical and near-vertical segments through a cell's top and bottom (on
// its borders, corners and the diagonal its faces are split along, starting
// or ending exactly on a face's plane), slanting ones through every face,
// and segments too long for the short face test, against the general
// triangle test, bit for bit.
TEST_F(CellTraceTest, CubeCellGivesTheGeneralTriangleTestsHitsBitForBit)
{
    struct CellCase {
        int32_t cell[3];
        float size;
    };
    const CellCase cells[] = {
        {{1, 2, 3}, 4.0f}, {{-3, 0, 5}, 4.0f}, {{7, 1, -2}, 0.75f}, {{1000, 3, 2047}, 4.0f}, {{0, 0, 0}, 1.3f},
    };
    const CellValue values[] = {SOLID_CUBE, CELL_KIND_CUBE | 0x821u, CELL_KIND_CUBE | 0x79Eu,
                                CELL_KIND_CUBE | (0xFFFu & ~(1u << 5))};
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    int compared = 0, hits = 0, secondHalf = 0;
    for (const CellCase& cc : cells) {
        const float s = cc.size;
        const float x0 = (float)cc.cell[0] * s, x1 = ((float)cc.cell[0] + 1.0f) * s;
        const float y0 = (float)cc.cell[1] * s, y1 = ((float)cc.cell[1] + 1.0f) * s;
        const float z0 = (float)cc.cell[2] * s, z1 = ((float)cc.cell[2] + 1.0f) * s;
        std::vector<std::pair<Vec3, Vec3>> segments;
        // Columns: inside, on each border, at each corner, on the diagonal,
        // one float step inside or outside a border.
        const float xs[] = {x0, x1, x0 + 0.3f * s, x0 + 0.71f * s, std::nextafter(x0, x1), std::nextafter(x1, x0),
                            std::nextafter(x0, -1e9f), std::nextafter(x1, 1e9f)};
        const float zs[] = {z0, z1, z0 + 0.3f * s, z0 + 0.45f * s, std::nextafter(z0, z1), std::nextafter(z1, z0),
                            std::nextafter(z0, -1e9f), std::nextafter(z1, 1e9f)};
        // Ends: across the top, across the bottom, starting or ending on a
        // plane, through the whole cell, inside it.
        const float ends[][2] = {{y1 + 0.75f, y1 - 0.75f}, {y1, y1 - 1.5f}, {y1 + 1.5f, y1}, {y0 - 0.6f, y0 + 0.2f},
                                 {y0, y1}, {y1 + 3.1f, y0 - 2.2f}, {y0 + 0.1f * s, y0 + 0.9f * s}};
        for (float x : xs)
            for (float z : zs)
                for (const auto& e : ends) {
                    segments.push_back({Vec3{x, e[0], z}, Vec3{x, e[1], z}});
                    segments.push_back({Vec3{x, e[1], z}, Vec3{x, e[0], z}});
                    // Near-vertical: a tilt of a few float steps, or a little.
                    segments.push_back({Vec3{x, e[0], z}, Vec3{std::nextafter(x, 1e9f), e[1], z}});
                    segments.push_back({Vec3{x, e[0], std::nextafter(z, -1e9f)}, Vec3{x, e[1], z}});
                    segments.push_back({Vec3{x - 0.01f, e[0], z + 0.003f}, Vec3{x + 0.013f, e[1], z - 0.002f}});
                }
        // On the diagonal each face is split along.
        for (int k = 0; k <= 16; k++) {
            const float a = (float)k / 16.0f;
            segments.push_back({Vec3{x0 + a * s, y1 + 0.75f, z0 + a * s}, Vec3{x0 + a * s, y1 - 0.75f, z0 + a * s}});
            segments.push_back({Vec3{x0 + a * s, y0 - 0.75f, z1 - a * s}, Vec3{x0 + a * s, y0 + 0.75f, z1 - a * s}});
        }
        // Slanting segments between points around the cell.
        for (int k = 0; k < 3000; k++) {
            const Vec3 a{x0 + (next() * 3 - 1) * s, y0 + (next() * 3 - 1) * s, z0 + (next() * 3 - 1) * s};
            const Vec3 b{x0 + (next() * 3 - 1) * s, y0 + (next() * 3 - 1) * s, z0 + (next() * 3 - 1) * s};
            segments.push_back({a, b});
        }
        // Too long for the short face test: the general test answers.
        segments.push_back({Vec3{x0 + 0.5f * s, 3e12f, z0 + 0.25f * s}, Vec3{x0 + 0.5f * s, -3e12f, z0 + 0.25f * s}});
        segments.push_back({Vec3{-2e13f, y0 + 0.5f * s, z0 + 0.5f * s}, Vec3{2e13f, y0 + 0.5f * s, z0 + 0.5f * s}});
        for (CellValue v : values) {
            for (const auto& seg : segments) {
                Vec3 point{9, 9, 9}, normal{9, 9, 9}, refPoint{9, 9, 9}, refNormal{9, 9, 9};
                float fraction = 9, refFraction = 9;
                const int got = TraceCubeCell(&point, &normal, &fraction, &seg.first, &seg.second, cc.cell, v, s);
                const int want =
                    CubeCellByTriangles(&refPoint, &refNormal, &refFraction, seg.first, seg.second, cc.cell, v, s);
                compared++;
                ASSERT_EQ(got, want) << seg.first.x << "," << seg.first.y << "," << seg.first.z << " -> "
                                     << seg.second.x << "," << seg.second.y << "," << seg.second.z << " value "
                                     << v;
                if (!got)
                    continue;
                hits++;
                // Where the crossing lies past the diagonal, the second
                // triangle gave it.
                const float along[3] = {point.x - x0, point.y - y0, point.z - z0};
                secondHalf += along[0] > along[2];
                EXPECT_TRUE(SameBits(point, refPoint)) << seg.first.x << "," << seg.first.y << "," << seg.first.z;
                EXPECT_TRUE(SameBits(normal, refNormal));
                EXPECT_EQ(std::memcmp(&fraction, &refFraction, sizeof(float)), 0);
            }
        }
    }
    // Both outcomes and both halves of the faces were exercised.
    EXPECT_GT(hits, compared / 10);
    EXPECT_LT(hits, compared - compared / 10);
    EXPECT_GT(secondHalf, hits / 5);
}

}  // namespace
