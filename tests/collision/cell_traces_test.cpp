#include "collision_fixture.h"

#include "collision/cell_traces.h"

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

}  // namespace
