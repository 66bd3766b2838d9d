// The cell-layer mesher on small fixtures, checked through the bytes it
// uploaded to the real geometry pools 1, 2 and 4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "mesh_test_util.h"
#include "world/brick_mesher.h"
#include "world/cell_edit.h"

namespace {

class BrickMesherTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        MakeMap(0, 2, 1, 2);
    }

    // Stores a raw cell word with eight equal face values.
    static int32_t PutCell(int32_t x, int32_t y, int32_t z, CellValue v, int16_t faceValue)
    {
        StoreCell(0, x, y, z, v);
        const int32_t b = GetBrickIndex(0, x, y, z);
        if (b >= 0)
            for (int i = 0; i < CELL_FACE_VALUES; ++i)
                bricks[b].faceData[BrickSlot(x, y, z)][i] = faceValue;
        return b;
    }

    static std::vector<DecodedVertex> Vertices(int32_t b)
    {
        return DecodeVertices(ReadPoolSlot(GEOMETRY_POOL_CELL_VERTICES, b));
    }
    static std::vector<uint32_t> Indices(int32_t b) { return DecodeWords(ReadPoolSlot(GEOMETRY_POOL_CELL_INDICES, b)); }
    static std::vector<uint32_t> Adjacency(int32_t b)
    {
        return DecodeWords(ReadPoolSlot(GEOMETRY_POOL_CELL_ADJACENCY, b));
    }
    static bool SlotEmpty(int32_t pool, int32_t b) { return geometryPools[pool].slots[b].chunk == -1; }
};

TEST_F(BrickMesherTest, FaceValuesDecodePerCellKind)
{
    struct Case {
        int32_t value;
        int isCube;
        int32_t texture, layer;
    };
    const Case cases[] = {
        {0x4A07, 1, 7, 10},  {0x4A07, 0, 7, 10},  {0x8005, 1, 3, 5},   {0x8005, 0, 5, 0},
        {0x0042, 1, 0x42, 0}, {0x0123, 0, 0x23, 0}, {0x0123, 1, 0, 0},  // cube texture 0x123: beyond the table
        {0x3FFF, 1, 0, 0},   {0x83FF, 1, 3, 0x3FF}, {0xFFFF, 1, 0xFF, 0x1F},
    };
    for (const Case& c : cases) {
        const FaceTexture ft = DecodeFaceValue(c.value, c.isCube);
        EXPECT_EQ(ft.texture, c.texture) << std::hex << c.value << " cube " << c.isCube;
        EXPECT_EQ(ft.layer, c.layer) << std::hex << c.value << " cube " << c.isCube;
    }
}

// One cube showing only its top face, in the Brick at brick coordinates
// (1, 0, 1): positions, normals, texture coordinates, indices and adjacency
// as uploaded.
TEST_F(BrickMesherTest, OneTopFaceUploadsFourVerticesAndTwoTriangles)
{
    const int32_t b = PutCell(9, 2, 11, CELL_KIND_CUBE | 0x20, 0x4205);  // texture 5, layer 2
    ASSERT_GE(b, 0);
    EXPECT_EQ(MeshBrick(b), 0);

    const auto v = Vertices(b);
    ASSERT_EQ(v.size(), 4u);
    // Brick origin (32, 0, 32); cell (1, 2, 3) inside it; corners 4, 5, 6, 7.
    const Vec3 expected[4] = {{36, 12, 44}, {40, 12, 44}, {40, 12, 48}, {36, 12, 48}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].position.x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(v[k].position.y, expected[k].y) << k;
        EXPECT_FLOAT_EQ(v[k].position.z, expected[k].z) << k;
        EXPECT_FLOAT_EQ(v[k].normal.y, 1.0f);
        EXPECT_FLOAT_EQ(v[k].layer, 2.0f);
        // u = local x / 4, v = -local z / 4 (Brick-local, scale 0.25).
        EXPECT_FLOAT_EQ(v[k].u, (expected[k].x - 32) * 0.25f) << k;
        EXPECT_FLOAT_EQ(v[k].v, -(expected[k].z - 32) * 0.25f) << k;
    }
    EXPECT_EQ(Indices(b), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Adjacency(b), (std::vector<uint32_t>{0, 0, 1, 1, 2, 3, 0, 1, 2, 2, 3, 3}));
    EXPECT_EQ(bricks[b].triangleCount, 2);
    ASSERT_EQ(bricks[b].groupCount, 1);
    EXPECT_EQ(bricks[b].groups[0].material, 5);
    EXPECT_EQ(bricks[b].groups[0].count, 2);
    EXPECT_EQ(bricks[b].groups[0].first, 0);
}

// Each quarter turn of a cube moves its top face's (u, v) one corner on
// (corner 0 takes corner 3's, 3 takes 2's, ...): after r turns corner k shows
// the plain mapping of corner k - r. One and three turns tell the direction
// apart; two do not.
TEST_F(BrickMesherTest, ATurnedCubeMovesItsTopTextureOneCornerOnPerTurn)
{
    // Unturned top corners (4, 4)..: u = x / 4, v = -z / 4 at corners
    // (4,4), (8,4), (8,8), (4,8).
    const float plainU[4] = {1, 2, 2, 1};
    const float plainV[4] = {-1, -1, -2, -2};
    for (uint32_t r = 0; r < 4; ++r) {
        const int32_t b = PutCell(1, 0, 1, CELL_KIND_CUBE | 0x20 | 0x10 | (r << 24), 1);
        MeshBrick(b);
        const auto v = Vertices(b);
        ASSERT_EQ(v.size(), 8u) << r;
        int top = -1;
        for (size_t i = 0; i < v.size(); i += 4)
            if (v[i].normal.y == 1.0f)
                top = (int)i;
        ASSERT_GE(top, 0) << r;
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[(size_t)top + k].u, plainU[(k + 4 - r) % 4]) << r << " turns, corner " << k;
            EXPECT_FLOAT_EQ(v[(size_t)top + k].v, plainV[(k + 4 - r) % 4]) << r << " turns, corner " << k;
        }
        // The +x face keeps its plain mapping: u = -z / 4, v = y / 4.
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].normal.x == 1.0f) {
                EXPECT_FLOAT_EQ(v[i].u, -v[i].position.z * 0.25f) << r;
                EXPECT_FLOAT_EQ(v[i].v, v[i].position.y * 0.25f) << r;
            }
    }
}

TEST_F(BrickMesherTest, NeighbouringTopFacesMergeIntoOneQuad)
{
    // A 3 x 2 floor of cubes whose faces other than the top are hidden.
    int32_t b = -1;
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 3; ++x)
            b = PutCell(x, 0, z, CELL_KIND_CUBE | 0x20, 2);
    MeshBrick(b);
    const auto v = Vertices(b);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(bricks[b].triangleCount, 2);
    float maxX = 0, maxZ = 0, maxU = 0;
    for (const auto& d : v) {
        maxX = std::fmax(maxX, d.position.x);
        maxZ = std::fmax(maxZ, d.position.z);
        maxU = std::fmax(maxU, d.u);
    }
    EXPECT_FLOAT_EQ(maxX, 12.0f);
    EXPECT_FLOAT_EQ(maxZ, 8.0f);
    EXPECT_FLOAT_EQ(maxU, 3.0f);
}

TEST_F(BrickMesherTest, AnEmptyBrickUploadsNothing)
{
    const int32_t b = PutCell(0, 0, 0, CELL_KIND_CUBE | 0x20, 1);
    MeshBrick(b);
    ASSERT_FALSE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, b));
    // Extension cells and hidden cubes only.
    StoreCell(0, 0, 0, 0, MakeExtensionWord(1, 0, 0));
    StoreCell(0, 1, 0, 0, CELL_KIND_CUBE);
    MeshBrick(b);
    EXPECT_EQ(bricks[b].triangleCount, 0);
    EXPECT_EQ(bricks[b].groupCount, 0);
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_INDICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_ADJACENCY, b));
    EXPECT_EQ(MeshBrick(4096), 0);
    EXPECT_EQ(MeshBrick(-1), 0);
}

TEST_F(BrickMesherTest, ABlockTypeCellSkipsThePolygonsItsMaskHides)
{
    BuildUnitCubeType(40);
    ASSERT_EQ(blockTypes[40].facePolygonCount, 6);
    const int32_t b = PutCell(2, 3, 4, CELL_KIND_BLOCK | 40, 0x4007);  // texture 7, layer 0
    SetCellFaceMask(0, 2, 3, 4, 0x05);
    MeshBrick(b);
    EXPECT_EQ(bricks[b].triangleCount, 8);  // 4 of 6 faces
    const auto v = Vertices(b);
    EXPECT_EQ(v.size(), 16u);  // the hidden faces' vertices are dropped
    // Faces 0 and 2 of the type (-x and -z) are missing.
    for (const auto& d : v)
        EXPECT_GE(d.position.x, 8.0f);
    bool sawMinusX = false, sawMinusZ = false;
    const auto idx = Indices(b);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vec3& p0 = v[idx[t]].position;
        const Vec3& p1 = v[idx[t + 1]].position;
        const Vec3& p2 = v[idx[t + 2]].position;
        if (p0.x == 8.0f && p1.x == 8.0f && p2.x == 8.0f)
            sawMinusX = true;
        if (p0.z == 16.0f && p1.z == 16.0f && p2.z == 16.0f)
            sawMinusZ = true;
    }
    EXPECT_FALSE(sawMinusX);
    EXPECT_FALSE(sawMinusZ);
    ASSERT_EQ(bricks[b].groupCount, 1);
    EXPECT_EQ(bricks[b].groups[0].material, 7);
}

// Planar mapping: one texture repeat per cell from the Brick's corner, turned
// by the cell's rotation plus the polygon's own quarter turns.
TEST_F(BrickMesherTest, PlanarPolygonsFollowTheWorld)
{
    BuildUnitCubeType(41);
    BlockType& bt = blockTypes[41];
    // Make the top polygon (face 4) planar-mapped.
    int top = -1;
    for (int k = 0; k < bt.facePolygonCount; ++k)
        if (bt.polygonFaces[k] == 4)
            top = k;
    ASSERT_GE(top, 0);
    bt.polygonFlags[top] |= POLYGON_FLAG_PLANAR;

    struct Case {
        uint32_t rotation;
        int32_t polygonTurns;
        int uAxis, vAxis;  // 0 x, 2 z; negative = minus
        float uSign, vSign;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 1, -1},  // U (1,0,0), V (0,0,-1)
        {1, 0, 2, 0, 1, 1},   // U (0,0,1), V (1,0,0)
        {1, 3, 0, 2, 1, -1},  // 1 + 3 = 4 -> no turn
        {2, 0, 0, 2, -1, 1},
        {3, 0, 2, 0, -1, -1},  // U (0,0,-1), V (-1,0,0)
        {2, 3, 2, 0, 1, 1},    // 2 + 3 = 5 -> one turn
    };
    for (const Case& c : cases) {
        bt.polygonMaterials[top] = c.polygonTurns << 12;
        const int32_t b = PutCell(3, 1, 2, CELL_KIND_BLOCK | 41 | (c.rotation << 24), 0x4001);
        MeshBrick(b);
        // The top polygon's triangles: all three corners at y = 8 (cell y 1).
        const auto v = Vertices(b);
        const auto idx = Indices(b);
        int checked = 0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            if (v[idx[t]].position.y != 8.0f || v[idx[t + 1]].position.y != 8.0f || v[idx[t + 2]].position.y != 8.0f)
                continue;
            for (int k = 0; k < 3; ++k) {
                const DecodedVertex& d = v[idx[t + k]];
                const float l[3] = {d.position.x, d.position.y, d.position.z};
                EXPECT_FLOAT_EQ(d.u, c.uSign * l[c.uAxis] * 0.25f) << c.rotation << "/" << c.polygonTurns;
                EXPECT_FLOAT_EQ(d.v, c.vSign * l[c.vAxis] * 0.25f) << c.rotation << "/" << c.polygonTurns;
                ++checked;
            }
        }
        EXPECT_EQ(checked, 6);
    }
}

// Builds type t from `quads` separate unit squares that share no edge, so
// that nothing merges: 4 vertices and one polygon each.
static void BuildScatteredType(int32_t t, int quads)
{
    ResetStaging();
    for (int i = 0; i < quads; ++i) {
        const float x = (float)(i % 64) / 64.0f;
        const float z = (float)(i / 64) / 64.0f;
        const float s = 1.0f / 256.0f;
        StageTestQuad({x, 0.5f, z}, {x + s, 0.5f, z}, {x + s, 0.5f, z + s}, {x, 0.5f, z + s}, 0);
    }
    SetBlockTypeSize(t, 1, 1, 1);
    FinishBlockType(t);
}

// More geometry than the staging holds: the Brick's mesh comes out empty,
// its old blocks are released and its counts agree.
TEST_F(BrickMesherTest, ABrickThatOverflowsTheStagingIsEmpty)
{
    const int32_t b = PutCell(0, 0, 0, CELL_KIND_CUBE | 0x3F, 1);
    MeshBrick(b);
    ASSERT_FALSE(SlotEmpty(GEOMETRY_POOL_CELL_INDICES, b));

    BuildScatteredType(50, 1024);  // 4096 vertices
    ASSERT_EQ(blockTypes[50].vertexCount, 4096);
    for (int x = 0; x < 5; ++x)
        PutCell(x, 1, 0, CELL_KIND_BLOCK | 50, 1);  // 20480 vertices
    MeshBrick(b);
    EXPECT_EQ(bricks[b].triangleCount, 0);
    EXPECT_EQ(bricks[b].groupCount, 0);
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_INDICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_ADJACENCY, b));

    // Back within bounds, the Brick meshes again.
    for (int x = 1; x < 5; ++x)
        ClearCell(0, x, 1, 0);
    MeshBrick(b);
    EXPECT_GT(bricks[b].triangleCount, 0);
}

// 8192 or more vertices cannot be one vertex block: the index and adjacency
// blocks must not outlive it, and no group may be drawn.
TEST_F(BrickMesherTest, AFailedVertexUploadLeavesNothingToDraw)
{
    const int32_t b = PutCell(0, 0, 0, CELL_KIND_CUBE | 0x3F, 1);
    MeshBrick(b);
    ASSERT_FALSE(SlotEmpty(GEOMETRY_POOL_CELL_INDICES, b));
    BuildScatteredType(51, 768);  // 3072 vertices each
    for (int x = 1; x < 4; ++x)
        PutCell(x, 0, 0, CELL_KIND_BLOCK | 51, 1);  // 9216 + 24 vertices
    MeshBrick(b);
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_INDICES, b));
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_ADJACENCY, b));
    EXPECT_EQ(bricks[b].groupCount, 0);
    EXPECT_EQ(bricks[b].triangleCount, 0);
}

TEST_F(BrickMesherTest, TheFrameWalkMeshesDirtyBricksAndDropsTheirQuarters)
{
    const int32_t b = PutCell(0, 0, 0, CELL_KIND_CUBE | 0x20, 1);
    const int32_t other = PutCell(12, 0, 0, CELL_KIND_CUBE | 0x20, 1);
    ASSERT_NE(b, other);
    bricks[other].dirty = 0;
    bricks[b].meshSlots[1] = BRICK_MESH_EMPTY;
    const int32_t n = ClaimBrickMesh(b, 2);
    ASSERT_GE(n, 0);
    EXPECT_EQ(MeshDirtyBricks(), 1);
    EXPECT_EQ(bricks[b].dirty, 0);
    EXPECT_EQ(bricks[b].triangleCount, 2);
    EXPECT_EQ(bricks[b].meshSlots[1], BRICK_MESH_NONE);
    EXPECT_EQ(bricks[b].meshSlots[2], BRICK_MESH_NONE);
    EXPECT_EQ(brickMeshes[n].owner, -1);
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, other));
    EXPECT_EQ(MeshDirtyBricks(), 0);

    // With the meshing flag cleared (F held) the walk leaves every flag for
    // later.
    bricks[other].dirty = 1;
    bricks[other].itemsChanged = 1;
    brickMeshingFlag = 0;
    EXPECT_EQ(MeshDirtyBricks(), 0);
    EXPECT_EQ(bricks[other].dirty, 1);
    EXPECT_EQ(bricks[other].itemsChanged, 1);
    EXPECT_TRUE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, other));
    brickMeshingFlag = 1;
    EXPECT_EQ(MeshDirtyBricks(), 1);
    EXPECT_EQ(bricks[other].dirty, 0);
    EXPECT_FALSE(SlotEmpty(GEOMETRY_POOL_CELL_VERTICES, other));

    // RebuildBrick does the same at once.
    bricks[b].dirty = 1;
    bricks[b].meshSlots[0] = BRICK_MESH_EMPTY;
    RebuildBrick(b);
    EXPECT_EQ(bricks[b].dirty, 0);
    EXPECT_EQ(bricks[b].meshSlots[0], BRICK_MESH_NONE);
}

}  // namespace
