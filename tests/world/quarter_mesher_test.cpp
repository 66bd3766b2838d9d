// The quarter mesher on small fixtures: what props, fixtures and item sets
// emit, the records and uploaded bytes (pools 0, 3 and 5), the frame budget
// with a scripted clock, spawn masks, and the capacity guards.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_test_util.h"
#include "world/brick_mesher.h"
#include "world/cell_edit.h"

namespace {

class QuarterMesherTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        MakeMap(0, 2, 1, 2);
        BuildUnitCubeType(5);
    }

    static void PutProp(int32_t x, int32_t y, int32_t z, CellValue word, int16_t param0 = 9)
    {
        const int16_t params[PROP_PARAMS] = {param0, 1, 2, 44, 4, 5, 6, 7};
        SetPropBlock(0, x, y, z, word, params);
    }
    static const BrickMesh& Record(int32_t b, int32_t q) { return brickMeshes[bricks[b].meshSlots[q]]; }
    static bool SlotEmpty(int32_t pool, int32_t n) { return geometryPools[pool].slots[n].chunk == -1; }
};

// A kind-4 prop of type 5 in cell (3, 2, 6) of the Brick at brick
// coordinates (1, 0, 0): its vertices at ((p + cell) * 4) + B.
TEST_F(QuarterMesherTest, APropIsStagedAtItsCellAndUploaded)
{
    PutProp(11, 2, 6, CELL_KIND_BLOCK | 5);
    const int32_t b = GetBrickIndex(0, 11, 2, 6);
    ASSERT_GE(b, 0);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 1);
    ASSERT_EQ(bricks[b].meshSlots[1], 0);
    const BrickMesh& m = Record(b, 1);
    EXPECT_EQ(m.owner, b);
    EXPECT_EQ(m.quarter, 1);
    EXPECT_EQ(m.vertexCount, 24);
    EXPECT_EQ(m.triangleCount, 12);
    ASSERT_EQ(m.groupCount, 1);
    EXPECT_EQ(m.groups[0].material, 9);  // material code 0: parameter byte 0
    EXPECT_EQ(m.groups[0].count, 12);
    EXPECT_EQ(quartersMeshedThisFrame, 1);

    const auto v = DecodeVertices(ReadPoolSlot(GEOMETRY_POOL_QUARTER_VERTICES, 0));
    ASSERT_EQ(v.size(), 24u);
    for (const auto& d : v) {
        EXPECT_TRUE(d.position.x == 44.0f || d.position.x == 48.0f) << d.position.x;
        EXPECT_TRUE(d.position.y == 8.0f || d.position.y == 12.0f) << d.position.y;
        EXPECT_TRUE(d.position.z == 24.0f || d.position.z == 28.0f) << d.position.z;
        EXPECT_EQ(d.layer, 0.0f);
    }
    const auto idx = DecodeWords(ReadPoolSlot(GEOMETRY_POOL_QUARTER_INDICES, 0));
    ASSERT_EQ(idx.size(), 36u);
    for (uint32_t i : idx)
        EXPECT_LT(i, 24u);
    const auto adj = DecodeWords(ReadPoolSlot(GEOMETRY_POOL_QUARTER_ADJACENCY, 0));
    ASSERT_EQ(adj.size(), 72u);
    // Every edge of a closed cube has a neighbour: no adjacency entry
    // repeats its own edge's first corner.
    for (size_t t = 0; t < 12; ++t)
        for (int e = 0; e < 3; ++e)
            EXPECT_NE(adj[t * 6 + 2 * e + 1], adj[t * 6 + 2 * e]) << t << "/" << e;

    // Built: asking again changes nothing.
    const int32_t next = nextBrickMesh;
    MeshBrickQuarter(b, 1);
    EXPECT_EQ(nextBrickMesh, next);
}

TEST_F(QuarterMesherTest, MaterialCodesReadParametersFaceValuesAndWallLayers)
{
    // One polygon per material code: 3 (parameter byte 3), 10 (face value
    // 2), 20 (names nothing: material 0). Each on its own plane.
    ResetStaging();
    StageTestQuad({0, 0.25f, 0}, {1, 0.25f, 0}, {1, 0.25f, 1}, {0, 0.25f, 1}, 3);
    StageTestQuad({0, 0.5f, 0}, {1, 0.5f, 0}, {1, 0.5f, 1}, {0, 0.5f, 1}, 10);
    StageTestQuad({0, 0.75f, 0}, {1, 0.75f, 0}, {1, 0.75f, 1}, {0, 0.75f, 1}, 20);
    SetBlockTypeSize(60, 1, 1, 1);
    FinishBlockType(60);
    wallTextureLayers[5].texture = 77;
    wallTextureLayerCount = 6;

    PutProp(0, 0, 0, CELL_KIND_BLOCK | 60);
    PutProp(4, 0, 0, CELL_KIND_BLOCK | 60);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    bricks[b].faceData[BrickSlot(0, 0, 0)][2] = 0x0123;
    bricks[b].faceData[BrickSlot(4, 0, 0)][2] = (int16_t)(-32768 + 5);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    const BrickMesh& m = Record(b, 0);
    struct G {
        int material, count, first;
    };
    const G expected[] = {{0, 4, 0}, {0x23, 2, 4}, {44, 4, 6}, {77, 2, 10}};
    ASSERT_EQ(m.groupCount, 4);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(m.groups[g].material, expected[g].material) << g;
        EXPECT_EQ(m.groups[g].count, expected[g].count) << g;
        EXPECT_EQ(m.groups[g].first, expected[g].first) << g;
    }
}

TEST_F(QuarterMesherTest, BrokenPartsAreLeftOutAndPartsCarryWorldCorners)
{
    ResetStaging();
    StageTestQuad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, 0);
    for (int k = 0; k < 10; ++k) {
        const float y = 0.05f * (float)k;
        const Vec3 c[4] = {{0, y, 0}, {0, y, 1}, {1, y, 1}, {1, y, 0}};
        StagePart(c);
    }
    SetBlockTypeSize(61, 1, 1, 1);
    FinishBlockType(61);
    ASSERT_EQ(blockTypes[61].partCount, 10);

    PutProp(2, 1, 3, CELL_KIND_BLOCK | 61 | (1u << 17));  // part 1 broken
    const int32_t b = GetBrickIndex(0, 2, 1, 3);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    const BrickMesh& m = Record(b, 0);
    ASSERT_EQ(m.partCount, 9);
    const int parts[9] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) {
        const BrickMeshPart& p = m.parts[i];
        EXPECT_EQ(p.part, parts[i]);
        EXPECT_EQ(p.shown, 1);
        EXPECT_EQ(p.cellX, 2);
        EXPECT_EQ(p.cellY, 1);
        EXPECT_EQ(p.cellZ, 3);
        // (a, b, c, d) = (k3, k2, k1, k0): a is the type's corner (1, y, 0).
        const float y = (0.05f * (float)parts[i] + 1.0f) * 4.0f;
        EXPECT_FLOAT_EQ(p.corners[0].x, 12.0f);
        EXPECT_FLOAT_EQ(p.corners[0].y, y);
        EXPECT_FLOAT_EQ(p.corners[0].z, 12.0f);
        EXPECT_FLOAT_EQ(p.corners[3].x, 8.0f);
        // Normal of (c - a) x (b - a), unit length.
        EXPECT_NEAR(std::fabs(p.normal.y), 1.0f, 1e-6f);
    }
    // A part switched off in the record stays off; the mesh is not rebuilt.
    HideBrickMeshPart(0, 2, 1, 3, 4);
    EXPECT_EQ(m.parts[3].shown, 0);
    EXPECT_EQ(m.parts[2].shown, 1);
}

TEST_F(QuarterMesherTest, AFixtureOnlyQuarterHasARecordWithoutGeometry)
{
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 0x3F);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    bricks[b].meshSlots[3] = BRICK_MESH_NONE;
    // Kind 1 (traffic light), rotation 3, intersection 7 in cell (2, 6, 5).
    SetFixtureCell(0, 2, 6, 5, 7 << 12 | 0xC01);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 3);
    ASSERT_GE(bricks[b].meshSlots[3], 0);
    const BrickMesh& m = Record(b, 3);
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.triangleCount, 0);
    EXPECT_EQ(m.groupCount, 0);
    ASSERT_EQ(m.fixtureCount, 1);
    const BrickMeshFixture& f = m.fixtures[0];
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.intersection, 7);
    EXPECT_EQ(f.side, 1);
    // Anchor (0, 3.25, -1) turned three quarter turns: (oz, oy, -ox).
    EXPECT_NEAR(f.position.x, 2.5f * 4.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(f.position.y, 6.0f * 4.0f + 3.25f, 1e-5f);
    EXPECT_NEAR(f.position.z, 5.5f * 4.0f, 1e-5f);
    EXPECT_NEAR(f.orientation.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(f.orientation.m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(f.orientation.m[2], -1.0f, 1e-6f);
    for (int pool : {GEOMETRY_POOL_QUARTER_VERTICES, GEOMETRY_POOL_QUARTER_INDICES, GEOMETRY_POOL_QUARTER_ADJACENCY})
        EXPECT_TRUE(SlotEmpty(pool, bricks[b].meshSlots[3]));
}

TEST_F(QuarterMesherTest, OneQuarterTurnOfAFixture)
{
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 0x3F);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    SetFixtureCell(0, 1, 0, 1, 0x401);  // kind 1, rotation 1
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    const BrickMeshFixture& f = Record(b, 0).fixtures[0];
    EXPECT_EQ(f.side, 3);
    const float rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(f.orientation.m[i], rows[i], 1e-6f) << i;
    // (x, y, z) -> (-z, y, x): anchor (0, 3.25, -1) -> (1, 3.25, 0).
    EXPECT_NEAR(f.position.x, 1.5f * 4.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(f.position.z, 1.5f * 4.0f, 1e-5f);
}

// The fixture word 7 << 12 | 0xC01: kind 1, rotation 3, intersection 7. Three
// quarter turns give side 1, the first orientation row (0, 0, -1), and put
// the anchor (ox, oy, oz) at (oz, oy, -ox) from the centre of the cell's
// floor.
TEST_F(QuarterMesherTest, ThreeQuarterTurnsOfATrafficLight)
{
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 0x3F);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    fixtureAnchorOffsets[1] = Vec3{0.5f, 3.25f, -1.0f};
    SetFixtureCell(0, 2, 1, 5, 7 << 12 | 0xC01);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    ASSERT_GE(bricks[b].meshSlots[0], 0);
    const BrickMesh& m = Record(b, 0);
    ASSERT_EQ(m.fixtureCount, 1);
    const BrickMeshFixture& f = m.fixtures[0];
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.intersection, 7);
    EXPECT_EQ(f.side, 1);
    const float rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(f.orientation.m[i], rows[i], 1e-6f) << i;
    // Floor centre (2.5, 1, 5.5) cells = (10, 4, 22); anchor turned to
    // (oz, oy, -ox) = (-1, 3.25, -0.5).
    EXPECT_NEAR(f.position.x, 10.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(f.position.y, 4.0f + 3.25f, 1e-5f);
    EXPECT_NEAR(f.position.z, 22.0f - 0.5f, 1e-5f);
}

// Resetting the block world also returns the meshers' tables and the frame
// budget to their start-up state, so that a test or a new world never sees
// what an earlier one left there.
TEST_F(QuarterMesherTest, ResetBlockWorldClearsTheMeshersTablesAndBudget)
{
    cityTextures[7].scaleU = 2.0f;
    cityTextures[7].arrayEntry = 1;
    textureArrayMaterial = 9;
    wallTextureLayers[5].texture = 77;
    wallTextureLayerCount = 6;
    fixtureAnchorOffsets[1] = Vec3{9, 9, 9};
    quartersMeshedThisFrame = 3;
    meshBudgetStart = 1234;

    ResetBlockWorld();

    EXPECT_EQ(cityTextures[7].scaleU, 0.25f);
    EXPECT_EQ(cityTextures[7].arrayEntry, 0);
    EXPECT_EQ(textureArrayMaterial, 3);
    EXPECT_EQ(cityTextures[3].arrayEntry, 1);
    EXPECT_EQ(wallTextureLayers[5].texture, 0);
    EXPECT_EQ(wallTextureLayerCount, 0);
    EXPECT_EQ(fixtureAnchorOffsets[1].y, 3.25f);
    EXPECT_EQ(fixtureAnchorOffsets[1].z, -1.0f);
    EXPECT_EQ(quartersMeshedThisFrame, 0);
    EXPECT_EQ(meshBudgetStart, 0u);
}

// Writing a fixture or an item set into a quarter already meshed as empty
// makes it mesh again, so that what was written is drawn.
TEST_F(QuarterMesherTest, FixturesAndItemSetsWrittenIntoAnEmptyQuarterBecomeVisible)
{
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 0x3F);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 1);
    MeshBrickQuarter(b, 2);
    ASSERT_EQ(bricks[b].meshSlots[1], BRICK_MESH_EMPTY);
    ASSERT_EQ(bricks[b].meshSlots[2], BRICK_MESH_EMPTY);

    SetFixtureCell(0, 3, 2, 3, 6 + 1024);  // a closed door
    SetItemSetCell(0, 4, 5, 4, 12 | 2 << 24);
    EXPECT_EQ(bricks[b].meshSlots[1], BRICK_MESH_NONE);
    EXPECT_EQ(bricks[b].meshSlots[2], BRICK_MESH_NONE);

    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 1);
    MeshBrickQuarter(b, 2);
    ASSERT_GE(bricks[b].meshSlots[1], 0);
    ASSERT_GE(bricks[b].meshSlots[2], 0);
    EXPECT_EQ(Record(b, 1).fixtureCount, 1);
    EXPECT_EQ(Record(b, 1).fixtures[0].kind, 6);
    ASSERT_EQ(Record(b, 2).itemCount, 1);
    const BrickMeshItem& it = Record(b, 2).items[0];
    EXPECT_EQ(it.itemSet, 12);
    EXPECT_EQ(it.rotation, 2);
    EXPECT_EQ(it.slot, BrickSlot(4, 5, 4));
    EXPECT_FLOAT_EQ(it.position.x, 18.0f);
    EXPECT_FLOAT_EQ(it.position.y, 20.0f);
    EXPECT_FLOAT_EQ(it.position.z, 18.0f);
}

TEST_F(QuarterMesherTest, AnEmptyQuarterChangesNoRecord)
{
    StoreCell(0, 0, 0, 0, CELL_KIND_CUBE | 0x3F);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    SetFixtureCell(0, 0, 0, 0, -5);  // negative: no fixture
    BeginQuarterMeshFrame();
    const int32_t next = nextBrickMesh;
    MeshBrickQuarter(b, 0);
    EXPECT_EQ(bricks[b].meshSlots[0], BRICK_MESH_EMPTY);
    EXPECT_EQ(nextBrickMesh, next);
    EXPECT_EQ(quartersMeshedThisFrame, 0);
    // Out-of-range numbers do nothing.
    MeshBrickQuarter(4096, 0);
    MeshBrickQuarter(-1, 0);
    MeshBrickQuarter(b, 4);
    RemeshBrick(4096);
    RemeshBrick(-1);
}

// The budget: until one non-empty quarter is built in a frame, quarters are
// processed whatever the time; after that only within 15 ms of the frame's
// start (unsigned 32-bit, so the clock may wrap).
TEST_F(QuarterMesherTest, TheFrameBudgetWithAScriptedClock)
{
    for (int q = 0; q < 4; ++q)
        if (q != 2)
            PutProp(1, 2 * q, 1, CELL_KIND_BLOCK | 5);
    const int32_t b = GetBrickIndex(0, 1, 0, 1);
    int32_t* slots = bricks[b].meshSlots;

    vl_SetScriptedClock(1000);
    BeginQuarterMeshFrame();
    vl_AdvanceScriptedClock(20);
    MeshBrickQuarter(b, 2);  // empty, before anything was built: processed
    EXPECT_EQ(slots[2], BRICK_MESH_EMPTY);
    MeshBrickQuarter(b, 0);  // first non-empty: built however late
    EXPECT_GE(slots[0], 0);
    MeshBrickQuarter(b, 1);  // 20 ms > 15 ms: left for later
    EXPECT_EQ(slots[1], BRICK_MESH_NONE);

    // A quarter that was released while the budget is spent stays unbuilt,
    // empty or not.
    ReleaseBrickMesh(b, 2);
    MeshBrickQuarter(b, 2);
    EXPECT_EQ(slots[2], BRICK_MESH_NONE);

    // Next frame: 15 ms is still within the budget, 16 is not.
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 1);
    EXPECT_GE(slots[1], 0);
    vl_AdvanceScriptedClock(15);
    MeshBrickQuarter(b, 2);
    EXPECT_EQ(slots[2], BRICK_MESH_EMPTY);
    vl_AdvanceScriptedClock(1);
    MeshBrickQuarter(b, 3);
    EXPECT_EQ(slots[3], BRICK_MESH_NONE);

    // Across the wrap of the millisecond clock.
    vl_SetScriptedClock(0xFFFFFFF8u);
    BeginQuarterMeshFrame();
    quartersMeshedThisFrame = 1;
    vl_SetScriptedClock(8);  // 16 ms later
    MeshBrickQuarter(b, 3);
    EXPECT_EQ(slots[3], BRICK_MESH_NONE);
    vl_SetScriptedClock(7);  // 15 ms later
    MeshBrickQuarter(b, 3);
    EXPECT_GE(slots[3], 0);
}

TEST_F(QuarterMesherTest, SpawnMasksReachTheRecordWithoutMeshingAgain)
{
    SetItemSetCell(0, 5, 3, 2, 7);
    const int32_t b = GetBrickIndex(0, 5, 3, 2);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 1);
    const int32_t n = bricks[b].meshSlots[1];
    ASSERT_GE(n, 0);
    EXPECT_EQ(brickMeshes[n].items[0].spawnMask, 0);
    const int32_t next = nextBrickMesh;

    SetItemSetSpawnMask(0, 5, 3, 2, 0b101);
    ASSERT_EQ(bricks[b].itemsChanged, 1);
    MeshDirtyBricks();
    EXPECT_EQ(bricks[b].itemsChanged, 0);
    EXPECT_EQ(bricks[b].meshSlots[1], n);
    EXPECT_EQ(brickMeshes[n].items[0].spawnMask, 0b101);
    EXPECT_EQ(nextBrickMesh, next);
}

// Builds type t from `quads` separate small squares (4 vertices and one
// polygon each, nothing to merge).
static void BuildScatteredPropType(int32_t t, int quads)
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

TEST_F(QuarterMesherTest, AQuarterBeyondTheStagingKeepsItsEntriesButNoGeometry)
{
    BuildScatteredPropType(62, 1024);  // 4096 vertices each
    for (int x = 0; x < 5; ++x)
        PutProp(x, 0, 0, CELL_KIND_BLOCK | 62);
    SetFixtureCell(0, 6, 1, 6, 0x401);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    ASSERT_GE(bricks[b].meshSlots[0], 0);
    const int32_t n = bricks[b].meshSlots[0];
    const BrickMesh& m = brickMeshes[n];
    EXPECT_EQ(m.owner, b);
    EXPECT_EQ(m.fixtureCount, 1);
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.triangleCount, 0);
    EXPECT_EQ(m.groupCount, 0);
    EXPECT_EQ(m.partCount, 0);
    for (int pool : {GEOMETRY_POOL_QUARTER_VERTICES, GEOMETRY_POOL_QUARTER_INDICES, GEOMETRY_POOL_QUARTER_ADJACENCY})
        EXPECT_TRUE(SlotEmpty(pool, n));
}

TEST_F(QuarterMesherTest, AFailedVertexUploadEmptiesTheIndexSlots)
{
    BuildScatteredPropType(63, 768);  // 3072 vertices each, 9216 in all
    for (int x = 0; x < 3; ++x)
        PutProp(x, 0, 0, CELL_KIND_BLOCK | 63);
    const int32_t b = GetBrickIndex(0, 0, 0, 0);
    BeginQuarterMeshFrame();
    MeshBrickQuarter(b, 0);
    const int32_t n = bricks[b].meshSlots[0];
    ASSERT_GE(n, 0);
    EXPECT_EQ(brickMeshes[n].groupCount, 0);
    EXPECT_EQ(brickMeshes[n].triangleCount, 0);
    for (int pool : {GEOMETRY_POOL_QUARTER_VERTICES, GEOMETRY_POOL_QUARTER_INDICES, GEOMETRY_POOL_QUARTER_ADJACENCY})
        EXPECT_TRUE(SlotEmpty(pool, n));
}

// A claim evicts the ring's oldest record: its quarter goes back to -1, and
// the new uploads replace the evicted record's blocks.
TEST_F(QuarterMesherTest, TheRingEvictsTheOldestRecord)
{
    PutProp(0, 0, 0, CELL_KIND_BLOCK | 5);
    PutProp(8, 0, 0, CELL_KIND_BLOCK | 5);
    const int32_t first = GetBrickIndex(0, 0, 0, 0);
    const int32_t second = GetBrickIndex(0, 8, 0, 0);
    nextBrickMesh = MAX_BRICK_MESHES - 1;
    BeginQuarterMeshFrame();
    MeshBrickQuarter(first, 0);
    ASSERT_EQ(bricks[first].meshSlots[0], MAX_BRICK_MESHES - 1);
    EXPECT_EQ(nextBrickMesh, 0);
    for (int32_t n = 0; n < MAX_BRICK_MESHES - 1; ++n)
        ClaimBrickMesh(second, 1);
    EXPECT_EQ(nextBrickMesh, MAX_BRICK_MESHES - 1);
    quartersMeshedThisFrame = 0;
    MeshBrickQuarter(second, 0);
    EXPECT_EQ(bricks[second].meshSlots[0], MAX_BRICK_MESHES - 1);
    EXPECT_EQ(bricks[first].meshSlots[0], BRICK_MESH_NONE);
    EXPECT_EQ(GetGeometrySlotSize(GEOMETRY_POOL_QUARTER_VERTICES, MAX_BRICK_MESHES - 1), 24 * 64);
}

}  // namespace
