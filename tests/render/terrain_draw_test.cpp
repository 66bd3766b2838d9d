// Terrain drawing: the level table and index lists, patch selection with its
// thresholds, per-level caps and slot recycling (on the CPU, without GPU
// buffers), and the terrain drawn for real into a framebuffer with the land
// mask cutting out the city's squares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "render/shadow_volumes.h"
#include "render/terrain_draw.h"
#include "render/terrain_shader.h"
#include "support/captured_log.h"
#include "support/gl_context.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/terrain_fixture.h"
#include "world/terrain_texture.h"

namespace {

// ---------------------------------------------------------------------------
// Level table and index lists
// ---------------------------------------------------------------------------

TEST(TerrainLevels, PoolConstantsAndIndexLists)
{
    ResetTerrainDrawing();
    struct { int slots, vertices, triangles, bytes; } table[7] = {
        {64, 17161, 33800, 411864}, {128, 4489, 8712, 107736}, {128, 1225, 2312, 29400}, {512, 361, 648, 8664},
        {1024, 121, 200, 2904},     {2048, 49, 72, 1176},      {4096, 25, 32, 600},
    };
    BuildTerrainLodIndices();
    for (int level = 0; level < 7; level++) {
        const TerrainLodPool& pool = terrainLodPools[level];
        EXPECT_EQ(pool.slotCount, table[level].slots) << level;
        EXPECT_EQ(pool.verticesPerSlot, table[level].vertices) << level;
        EXPECT_EQ(pool.bytesPerSlot, table[level].bytes) << level;
        EXPECT_EQ(pool.trianglesPerMesh, table[level].triangles) << level;
        BuildTerrainLevelIndices(level);
        ASSERT_EQ(terrainIndexStaging.triangleCount, table[level].triangles);
        // Every index names a vertex of the grid, and every vertex is used.
        std::vector<int> used(table[level].vertices, 0);
        for (int i = 0; i < 3 * terrainIndexStaging.triangleCount; i++) {
            ASSERT_LT(terrainIndexStaging.indices[i], (uint32_t)table[level].vertices);
            used[terrainIndexStaging.indices[i]] = 1;
        }
        for (int v = 0; v < table[level].vertices; v++)
            EXPECT_EQ(used[v], 1) << "level " << level << " vertex " << v;
    }
    BuildTerrainLevelIndices(6);
    const uint32_t first[6] = {0, 1, 6, 0, 6, 5};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(terrainIndexStaging.indices[i], first[i]);
    // The last quad of level 6: row 4, column 3.
    const uint32_t* last = &terrainIndexStaging.indices[3 * 30];
    EXPECT_EQ(last[0], 18u);
    EXPECT_EQ(last[1], 19u);
    EXPECT_EQ(last[2], 24u);
}

// ---------------------------------------------------------------------------
// Selection and slots (no GPU buffers)
// ---------------------------------------------------------------------------

class TerrainSelectionTest : public TerrainTest {
protected:
    static Vec3 TileCentre(int tx, int tz) { return Vec3{2048.0f * tx - 3072.0f, 0.0f, 2048.0f * tz - 3072.0f}; }
    static int NearTiles()
    {
        int n = 0;
        for (const TerrainTileSelection& s : terrainSelection)
            n += s.nearFlag;
        return n;
    }
    static int Selected()
    {
        int n = 0;
        for (int c : terrainLevelCounts)
            n += c;
        return n;
    }
    // A viewer far above everything: every tile far, nothing selected; the
    // slots only age.
    static void EmptyFrame()
    {
        const Vec3 far{0.0f, 1.0e6f, 0.0f};
        SelectTerrainPatches(&far);
    }
};

TEST_F(TerrainSelectionTest, ViewerAtATileCentreHasNineNearTiles)
{
    const Vec3 viewer = TileCentre(3, 3);
    SelectTerrainPatches(&viewer);
    EXPECT_EQ(NearTiles(), 9);
    for (int tz = 2; tz <= 4; tz++)
        for (int tx = 2; tx <= 4; tx++)
            EXPECT_EQ(terrainSelection[tz * 8 + tx].nearFlag, 1);
    // Two steps away along x or z the centre is exactly 4096 away: far.
    EXPECT_EQ(terrainSelection[3 * 8 + 1].nearFlag, 0);
    EXPECT_EQ(terrainSelection[3 * 8 + 5].nearFlag, 0);
    EXPECT_EQ(terrainSelection[1 * 8 + 3].nearFlag, 0);
    EXPECT_EQ(Selected(), 9 * 256);
    // The patches at the centre are level 0; the tile corners farther out.
    EXPECT_EQ(terrainSelection[27].levels[7 * 16 + 7], 0);
    EXPECT_EQ(terrainSelection[27].levels[0], 3);
}

TEST_F(TerrainSelectionTest, LevelThresholdsAreStrict)
{
    // Patch 0 of tile 0 has its centre at (-4032, 0, -4032).
    struct { float dx, dy; int level; } cases[] = {
        {511.0f, 0.0f, 0}, {512.0f, 0.0f, 1}, {0.0f, 512.0f, 1}, {767.0f, 0.0f, 1}, {768.0f, 0.0f, 2},
        {1535.0f, 0.0f, 3}, {3072.0f, 0.0f, 6},
    };
    for (const auto& c : cases) {
        const Vec3 viewer{-4032.0f + c.dx, c.dy, -4032.0f};
        SelectTerrainPatches(&viewer);
        EXPECT_EQ(terrainSelection[0].levels[0], c.level) << c.dx << ", " << c.dy;
        EXPECT_NE(terrainTiles[0].patches[0].slots[c.level], -1);
    }
}

TEST_F(TerrainSelectionTest, RepeatedFrameUploadsNothingAndInvalidationRebuildsOnce)
{
    const Vec3 viewer = TileCentre(1, 6);
    ResetTerrainDrawCounters();
    SelectTerrainPatches(&viewer);
    const int first = terrainDrawCounters.patchUploads;
    EXPECT_EQ(first, Selected());
    ResetTerrainDrawCounters();
    SelectTerrainPatches(&viewer);
    EXPECT_EQ(terrainDrawCounters.patchUploads, 0);
    InvalidateTerrainPatches();
    SelectTerrainPatches(&viewer);
    EXPECT_EQ(terrainDrawCounters.patchUploads, first);
}

TEST_F(TerrainSelectionTest, FullLevelPassesLaterPatchesToTheNextCoarser)
{
    terrainLodPools[0].slotCount = 4;
    const Vec3 viewer = TileCentre(4, 4);
    SelectTerrainPatches(&viewer);
    EXPECT_EQ(terrainLevelCounts[0], 4);
    // In visiting order (tile, then patch), the first four patches within
    // 512 units keep level 0; the others within 512 get level 1.
    int zero = 0, moved = 0;
    for (int t = 0; t < 64; t++) {
        if (!terrainSelection[t].nearFlag)
            continue;
        const TerrainTile& tile = terrainTiles[t];
        for (int p = 0; p < 256; p++) {
            const float cx = 128.0f * tile.patches[p].column + tile.originX + 64.0f - viewer.x;
            const float cz = 128.0f * tile.patches[p].row + tile.originZ + 64.0f - viewer.z;
            if (cx * cx + cz * cz >= 262144.0f)
                continue;
            if (zero < 4) {
                EXPECT_EQ(terrainSelection[t].levels[p], 0);
                zero++;
            } else {
                EXPECT_EQ(terrainSelection[t].levels[p], 1);
                moved++;
            }
        }
    }
    EXPECT_GT(moved, 20);
}

TEST_F(TerrainSelectionTest, SlotsAreRecycledAfterFourUnusedFrames)
{
    TerrainLodPool& pool = terrainLodPools[6];
    pool.slotCount = 2;
    BuildTerrainPatchMesh(0, 0, 6);
    BuildTerrainPatchMesh(0, 1, 6);
    EXPECT_EQ(terrainTiles[0].patches[0].slots[6], 1);
    EXPECT_EQ(terrainTiles[0].patches[1].slots[6], 0);
    // Asked again: no new mesh, the life is refreshed.
    ResetTerrainDrawCounters();
    BuildTerrainPatchMesh(0, 0, 6);
    EXPECT_EQ(terrainDrawCounters.patchUploads, 0);
    // Three unused frames: both slots still live, so a new patch takes the
    // first candidate anyway and its owner loses the mesh.
    for (int f = 0; f < 3; f++)
        EmptyFrame();
    EXPECT_EQ(pool.slots[0].life, 1);
    BuildTerrainPatchMesh(0, 2, 6);
    EXPECT_EQ(terrainTiles[0].patches[2].slots[6], 1);
    EXPECT_EQ(terrainTiles[0].patches[0].slots[6], -1);
    // The fourth unused frame frees slot 0; the next request takes it.
    EmptyFrame();
    EXPECT_EQ(pool.slots[0].life, 0);
    BuildTerrainPatchMesh(3, 9, 6);
    EXPECT_EQ(terrainTiles[3].patches[9].slots[6], 0);
    EXPECT_EQ(terrainTiles[0].patches[1].slots[6], -1);
    EXPECT_EQ(pool.slots[0].tile, 3);
    EXPECT_EQ(pool.slots[0].patch, 9);
}

TEST_F(TerrainSelectionTest, PatchMeshSkirtsAndBorderNormals)
{
    // Tile 0, patch 0 (the terrain's corner) at level 5: 7 x 7 vertices.
    SetTerrainHeight(32, 0, 8.0f);
    const int count = BuildTerrainPatchVertices(0, 0, 5);
    ASSERT_EQ(count, 49);
    const float* v = terrainVertexStaging;
    auto vertex = [&](int r, int c) { return v + 6 * (7 * r + c); };
    // Row 1, column 2 is sample (32, 0).
    EXPECT_EQ(vertex(1, 2)[0], -4096.0f + 32.0f);
    EXPECT_EQ(vertex(1, 2)[1], 8.0f);
    EXPECT_EQ(vertex(0, 2)[1], 8.0f - 16.0f);  // its skirt
    EXPECT_EQ(vertex(0, 2)[2], vertex(1, 2)[2]);
    // Sample (0, 0) lies on the terrain's edge: the missing neighbours at
    // (-32, 0) and (0, -32) read 0, so gx = (0 - 8) / 32 and gz = 0.
    const float gx = 8.0f / 32.0f;
    const float length = std::sqrt(gx * gx + 1.0f);
    EXPECT_NEAR(vertex(1, 1)[3], -gx / length, 1e-6f);
    EXPECT_NEAR(vertex(1, 1)[4], 1.0f / length, 1e-6f);
    EXPECT_EQ(vertex(1, 1)[5], 0.0f);
    // Sample (64, 0): height 8 at 32 behind it, 0 ahead.
    EXPECT_NEAR(vertex(1, 3)[3], gx / length, 1e-6f);
    // The skirt of the terrain corner hangs from it with its normal.
    EXPECT_EQ(vertex(0, 0)[3], vertex(1, 1)[3]);
    EXPECT_EQ(vertex(0, 0)[1], -16.0f);
}

// A block's box must hold every quad the block draws, its far row and
// column of vertices included: a block the view meets only by the quads next
// to its far edge would otherwise be culled, a gap along the view's border.
// The box is also tight (no more than those quads), and the blocks past the
// last quad are empty. The ground is uneven, so the heights matter too.
TEST_F(TerrainSelectionTest, BlockBoxesHoldEveryQuadTheBlockDraws)
{
    const int patch = 3 * TERRAIN_PATCHES_PER_SIDE + 5;  // column 5, row 3 of tile 0
    const int px = 5 * TERRAIN_PATCH_SAMPLES, pz = 3 * TERRAIN_PATCH_SAMPLES;
    for (int z = pz - 2; z <= pz + TERRAIN_PATCH_SAMPLES + 2; z++)
        for (int x = px - 2; x <= px + TERRAIN_PATCH_SAMPLES + 2; x++)
            SetTerrainHeight(x, z, (float)((x * 37 + z * 101 + x * z) % 53) - 19.0f);
    for (int level = 0; level < TERRAIN_BLOCK_LEVELS; level++) {
        const int rowVertices = terrainLevels[level].rowVertices;
        const int quads = rowVertices - 1;
        const int side = (quads + TERRAIN_BLOCKS_PER_SIDE - 1) / TERRAIN_BLOCKS_PER_SIDE;
        ASSERT_EQ(BuildTerrainPatchVertices(0, patch, level), rowVertices * rowVertices);
        const int slot = 5 + level;
        SetTerrainBlockBounds(level, slot);
        const TerrainBlockBounds& bounds = terrainBlockBounds[level][slot];
        // The box each block should have, from the corners of its quads.
        Vec3 low[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
        Vec3 high[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE];
        int seen[TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE] = {};
        for (int r = 0; r < quads; r++)
            for (int c = 0; c < quads; c++) {
                const int block = (r / side) * TERRAIN_BLOCKS_PER_SIDE + c / side;
                for (int corner = 0; corner < 4; corner++) {
                    const float* v =
                        terrainVertexStaging + 6 * ((r + (corner >> 1)) * rowVertices + c + (corner & 1));
                    const Vec3 p{v[0], v[1], v[2]};
                    if (!seen[block]) {
                        low[block] = high[block] = p;
                        seen[block] = 1;
                    }
                    low[block] = Vec3{std::fmin(low[block].x, p.x), std::fmin(low[block].y, p.y),
                                      std::fmin(low[block].z, p.z)};
                    high[block] = Vec3{std::fmax(high[block].x, p.x), std::fmax(high[block].y, p.y),
                                       std::fmax(high[block].z, p.z)};
                }
            }
        for (int block = 0; block < TERRAIN_BLOCKS_PER_SIDE * TERRAIN_BLOCKS_PER_SIDE; block++) {
            const Vec3& l = bounds.low[block];
            const Vec3& h = bounds.high[block];
            if (!seen[block]) {
                EXPECT_TRUE(l.x > h.x && l.y > h.y && l.z > h.z) << "level " << level << " block " << block;
                continue;
            }
            EXPECT_TRUE(l.x == low[block].x && l.y == low[block].y && l.z == low[block].z &&
                        h.x == high[block].x && h.y == high[block].y && h.z == high[block].z)
                << "level " << level << " block " << block << ": box " << l.x << " " << l.y << " " << l.z
                << " .. " << h.x << " " << h.y << " " << h.z << ", quads " << low[block].x << " "
                << low[block].y << " " << low[block].z << " .. " << high[block].x << " " << high[block].y
                << " " << high[block].z;
        }
        // Level 2 has 34 quads a side in blocks of 5: the seventh block of a
        // row holds the last four, and the eighth none.
        if (level == 2) {
            EXPECT_EQ(side, 5);
            EXPECT_TRUE(seen[6] && !seen[7]);
        }
    }

    // The view of the first level's block (2, 3) only by its far row: a
    // strip looking straight down on z between its last two vertex rows
    // (rows 50 and 51, the skirt row counted), across its middle columns.
    BuildTerrainPatchVertices(0, patch, 0);
    SetTerrainBlockBounds(0, 1);
    const int rowVertices = terrainLevels[0].rowVertices;
    const float stripZ = terrainVertexStaging[6 * (50 * rowVertices) + 2] + 0.5f;
    const float blockX = terrainVertexStaging[6 * (3 * 17 + 8) + 0];
    Mat4 strip{};
    strip.m[0] = 1.0f / 4.0f;    // x within 4 of the block's middle column
    strip.m[9] = 1.0f / 0.25f;   // z within a quarter of the strip's middle
    strip.m[12] = -blockX / 4.0f;
    strip.m[13] = -stripZ / 0.25f;
    strip.m[15] = 1.0f;
    const TerrainBlockBounds& first = terrainBlockBounds[0][1];
    EXPECT_FALSE(BoxOutsideView(&strip, &first.low[2 * TERRAIN_BLOCKS_PER_SIDE + 3],
                                &first.high[2 * TERRAIN_BLOCKS_PER_SIDE + 3]));
    EXPECT_TRUE(BoxOutsideView(&strip, &first.low[3 * TERRAIN_BLOCKS_PER_SIDE + 3],
                               &first.high[3 * TERRAIN_BLOCKS_PER_SIDE + 3]));
    EXPECT_TRUE(BoxOutsideView(&strip, &first.low[2 * TERRAIN_BLOCKS_PER_SIDE + 4],
                               &first.high[2 * TERRAIN_BLOCKS_PER_SIDE + 4]));
}

// ---------------------------------------------------------------------------
// Drawing on a real context
// ---------------------------------------------------------------------------

class TerrainDrawTest : public GLTestBase {
protected:
    int FramebufferWidth() const override { return 256; }
    int FramebufferHeight() const override { return 256; }

    void SetUp() override
    {
        GLTestBase::SetUp();
        TerrainTest::ResetAll();
        ResetGpuBufferPairs();
        ASSERT_EQ(InitWorldMemory(), 1);
        // Flat ground at 0 with the squares of city cells 0..7 x 0..7
        // (world 0..32 in x and z) cleared.
        SetWholeLandMask();
        cityExtents = CityExtents{0, 0, 100, 100};
        for (int z = 0; z < 8; z++)
            for (int x = 0; x < 8; x++)
                RaiseLand(x, z, 0.0f);
        GenerateTerrainTexture(terrainColorTexture, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        GenerateTerrainTexture(terrainDetailTexture, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        MakeWhiteTexture(shadowMaskTexture);
        UploadLandMaskTexture();
        ASSERT_EQ(InitTerrainDrawing(), 1);
        for (int t = 0; t < TERRAIN_TILE_COUNT; t++)
            BuildTerrainTileMesh(t);
        InvalidateTerrainPatches();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // Looking straight down on world (16, 16): 64 units to each side.
        std::memset(&viewMatrices.mvp, 0, sizeof(Mat4));
        float* m = viewMatrices.mvp.m;
        m[0] = 1.0f / 64.0f;   // x -> clip x
        m[6] = -0.001f;        // y -> clip z
        m[9] = 1.0f / 64.0f;   // z -> clip y
        m[12] = -0.25f;
        m[13] = -0.25f;
        m[15] = 1.0f;
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        for (int i = 0; i < gpuBufferPairCount; i++) {
            glDeleteBuffers(1, &gpuBufferPairs[i].arrayBuffer);
            glDeleteBuffers(1, &gpuBufferPairs[i].elementBuffer);
        }
        if (terrainProgram.program)
            glDeleteProgram(terrainProgram.program);
        ResetGpuBufferPairs();
        TerrainTest::ResetAll();
    }

    static void MakeWhiteTexture(int slot)
    {
        ZDTexture* t = &zdTextures[slot];
        if (t->glName == 0)
            glGenTextures(1, &t->glName);
        static const uint8_t WHITE[4] = {255, 255, 255, 255};
        glBindTexture(GL_TEXTURE_2D, t->glName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, WHITE);
    }
};

// The process starts with the slots as zero bytes (tile 0, not free): the
// drawing's start frees every one, whatever it held.
TEST_F(TerrainDrawTest, StartingTheDrawingFreesEverySlot)
{
    ResetTerrainDrawing();
    for (TerrainLodPool& pool : terrainLodPools)
        std::memset(pool.slots, 0, sizeof pool.slots);
    terrainLodPools[3].slots[5] = TerrainLodSlot{2, 7, 3, 1.5f, 2.5f};
    terrainLodPools[6].cursor = 9;
    ASSERT_EQ(InitTerrainDrawing(), 1);
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        const TerrainLodPool& pool = terrainLodPools[level];
        EXPECT_EQ(pool.cursor, 0) << level;
        for (int s = 0; s < pool.slotCount; s++) {
            const TerrainLodSlot& slot = pool.slots[s];
            ASSERT_TRUE(slot.tile == -1 && slot.patch == 0 && slot.life == 0 && slot.low == 0.0f &&
                        slot.high == 0.0f)
                << level << " " << s;
        }
    }
}

TEST_F(TerrainDrawTest, ColourPassDrawsTheTerrainAndDiscardsMaskedSquares)
{
    const TestPixel clear{0, 0, 255, 255};
    ClearTestFramebuffer(0.0f, 0.0f, 1.0f, 1.0f);
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    ResetTerrainDrawCounters();
    SelectTerrainPatches(&viewer);
    DrawTerrain(0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(terrainDrawCounters.slotDraws, 0);
    // The far tiles' coarse meshes lie wholly outside this 128-unit view.
    EXPECT_EQ(terrainDrawCounters.tileDraws, 0);
    // World x and z 0..32 map to pixels 96..160: masked, so the clear colour
    // shows; around it the terrain is drawn (brown: more red than blue).
    EXPECT_EQ(CountTestPixels(98, 98, 158, 158, clear, 0), 60 * 60);
    const int ring[][4] = {{70, 70, 94, 186}, {162, 70, 186, 186}, {70, 70, 186, 94}, {70, 162, 186, 186}};
    for (const auto& r : ring)
        EXPECT_EQ(CountTestPixels(r[0], r[1], r[2], r[3], clear, 0), 0);
    const TestPixel ground = ReadTestPixel(30, 30);
    EXPECT_GT(ground.r, ground.b);
    EXPECT_GT(ground.r, 40);
    // The program is unbound and the mask switched off again.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    GLint useMask = -1;
    glGetUniformiv(terrainProgram.program, terrainProgram.landUseMask, &useMask);
    EXPECT_EQ(useMask, 0);
}

// A near patch reaching out of the view draws only its blocks inside it,
// and none of the blocks the land mask hides whole, in the mesh's own
// order: the same pixels as the whole patch, from fewer triangles. The
// ground is lit unevenly (a light from the side over a tilted normal map
// would do; here the mask's edge and the patch's border do the telling).
TEST_F(TerrainDrawTest, BlocksOutsideTheViewOrUnderTheMaskAreLeftOutWithTheSamePixels)
{
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    // The view moved off the diagonal (centred on world x 44.8, z 16), so a
    // block taken for its mirror image across it shows.
    viewMatrices.mvp.m[12] = -0.7f;
    auto draw = [&](int culling, int* triangles) {
        ClearTestFramebuffer(0.0f, 0.0f, 1.0f, 1.0f);
        terrainViewCulling = culling;
        ResetTerrainDrawCounters();
        SelectTerrainPatches(&viewer);
        DrawTerrain(0);
        *triangles = terrainDrawCounters.patchTriangles;
        terrainViewCulling = 1;
        return ReadTestPixels();
    };
    int smallMask = 0, whole = 0, bigMask = 0, bigWhole = 0;
    const std::vector<uint8_t> culled = draw(1, &smallMask);
    const std::vector<uint8_t> unculled = draw(0, &whole);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(culled, unculled);
    EXPECT_GT(smallMask, 0);
    EXPECT_LT(smallMask, whole);

    // Hide city cells 0..19 by 0..13 (world x 0..80, z 0..56): whole blocks
    // of the patch at the origin now lie under hidden squares.
    for (int z = 0; z < 14; z++)
        for (int x = 0; x < 20; x++)
            RaiseLand(x, z, 0.0f);
    UploadLandMaskTexture();
    const std::vector<uint8_t> maskedCulled = draw(1, &bigMask);
    const std::vector<uint8_t> maskedUnculled = draw(0, &bigWhole);
    EXPECT_EQ(maskedCulled, maskedUnculled);
    EXPECT_NE(maskedCulled, culled);
    EXPECT_EQ(bigWhole, whole);
    EXPECT_LT(bigMask, smallMask);
}

// Views across the borders of patches draw the visible blocks of each from
// its own slot's vertices: the same pixels as the whole meshes. A patch's
// first range often shows nothing (its skirt, or a block's rows above the
// view's edge); across a patch's whole width its visible rows join into
// one range, the first, which must come from the patch's own slot too.
TEST_F(TerrainDrawTest, EachPatchInTheViewDrawsItsBlocksFromItsOwnSlot)
{
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    auto draw = [&](int culling) {
        ClearTestFramebuffer(0.0f, 0.0f, 1.0f, 1.0f);
        terrainViewCulling = culling;
        ResetTerrainDrawCounters();
        SelectTerrainPatches(&viewer);
        DrawTerrain(0);
        terrainViewCulling = 1;
        return ReadTestPixels();
    };
    // Centre x and z, and the half-width across x: a view across the whole
    // width of a patch joins its visible rows into one range.
    const float views[][3] = {{128.0f, 16.0f, 64.0f}, {128.0f, 128.0f, 64.0f}, {128.0f, 200.0f, 160.0f},
                              {200.0f, 96.0f, 160.0f}};
    for (const auto& v : views) {
        viewMatrices.mvp.m[0] = 1.0f / v[2];
        viewMatrices.mvp.m[12] = -v[0] / v[2];
        viewMatrices.mvp.m[13] = -v[1] / 64.0f;
        const std::vector<uint8_t> culled = draw(1);
        EXPECT_GE(terrainDrawCounters.slotDraws, 2) << v[0] << " " << v[1];
        EXPECT_EQ(culled, draw(0)) << v[0] << " " << v[1];
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A view off every near patch draws none of them, whichever slot holds it:
// the pools' cursors stand one before the wrap, so each level's first
// patch takes slot 0.
TEST_F(TerrainDrawTest, APatchOutsideTheViewIsNotDrawnWhicheverSlotHoldsIt)
{
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    viewMatrices.mvp.m[12] = -100000.0f / 64.0f;
    for (int culling : {1, 0}) {
        InvalidateTerrainPatches();
        for (TerrainLodPool& pool : terrainLodPools)
            pool.cursor = pool.slotCount - 1;
        terrainViewCulling = culling;
        ResetTerrainDrawCounters();
        SelectTerrainPatches(&viewer);
        DrawTerrain(0);
        terrainViewCulling = 1;
        for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
            if (terrainLevelCounts[level] > 0) {
                EXPECT_EQ(terrainLodPools[level].slots[0].life, TERRAIN_SLOT_LIFE) << level;
            }
        }
        if (culling) {
            EXPECT_EQ(terrainDrawCounters.slotDraws, 0);
            EXPECT_EQ(terrainDrawCounters.patchTriangles, 0);
        } else {
            EXPECT_GT(terrainDrawCounters.slotDraws, 0);
        }
    }
}

// What the drawing may leave out is what the mask as uploaded hides: every
// word the box touches, widened by a unit for the GPU's rounding, must be
// all hidden, and a change not yet uploaded counts for nothing.
TEST_F(TerrainDrawTest, TheMaskHidesABoxOnlyWhereEveryTouchedWordWasUploadedHidden)
{
    // The fixture hides world 0..32 in x and z (two words a side).
    struct Case
    {
        float lowX, lowZ, highX, highZ;
        int hidden;
    } cases[] = {
        {3.5f, 2.25f, 29.0f, 30.75f, 1},    // inside, a unit from each edge or more
        {1.0f, 1.0f, 30.5f, 30.5f, 1},      // exactly a unit in from x and z 0
        {0.5f, 4.0f, 20.0f, 12.0f, 0},      // within a unit of the set words at x < 0
        {4.0f, 3.0f, 31.5f, 20.0f, 0},      // within a unit of x 32
        {4.0f, 3.0f, 20.0f, 40.0f, 0},      // reaching into the set word at z 32..48
        {-5000.0f, 3.0f, 20.0f, 20.0f, 0},  // past the mask's edge
        {20.0f, 20.0f, 4.0f, 4.0f, 0},      // an empty box
    };
    for (const Case& c : cases)
        EXPECT_EQ(LandMaskHidesBox(c.lowX, c.lowZ, c.highX, c.highZ), c.hidden)
            << c.lowX << " " << c.lowZ << " " << c.highX << " " << c.highZ;

    // Hidden on the CPU only: the GPU still draws there until the upload.
    for (int z = 8; z < 12; z++)
        for (int x = 0; x < 8; x++)
            RaiseLand(x, z, 0.0f);
    EXPECT_EQ(LandMaskHidesBox(4.0f, 3.0f, 20.0f, 40.0f), 0);
    UploadLandMaskTexture();
    EXPECT_EQ(LandMaskHidesBox(4.0f, 3.0f, 20.0f, 40.0f), 1);
    FreeLandTables();
    EXPECT_EQ(LandMaskHidesBox(4.0f, 3.0f, 20.0f, 40.0f), 0);
}

// A land mask the driver could not make is left empty and not sampled:
// the ground is drawn whole (the cleared squares too), no box counts as
// hidden, the log says so once; the next upload that succeeds masks again.
TEST_F(TerrainDrawTest, ALandMaskTheDriverCouldNotMakeIsNotSampled)
{
    const TestPixel clear{0, 0, 255, 255};
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    auto maskedPixels = [&]() {
        ClearTestFramebuffer(0.0f, 0.0f, 1.0f, 1.0f);
        SelectTerrainPatches(&viewer);
        DrawTerrain(0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        return CountTestPixels(98, 98, 158, 158, clear, 0);
    };
    ResetGpuStorageChecks();
    CapturedLog log;
    for (int attempt = 0; attempt < 2; attempt++) {
        FailNextGpuStorage();
        UploadLandMaskTexture();
        EXPECT_EQ(landMaskStored, 0);
        GLint width = -1;
        glBindTexture(GL_TEXTURE_2D, zdTextures[landMaskTexture].glName);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(LandMaskHidesBox(3.5f, 2.25f, 29.0f, 30.75f), 0);
        EXPECT_EQ(maskedPixels(), 0);
    }
    UploadLandMaskTexture();
    EXPECT_EQ(landMaskStored, 1);
    EXPECT_EQ(LandMaskHidesBox(3.5f, 2.25f, 29.0f, 30.75f), 1);
    EXPECT_EQ(maskedPixels(), 60 * 60);
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the land mask"), 1);
}

TEST_F(TerrainDrawTest, DepthPassLeavesProgramUniformsAndActiveUnit)
{
    // A stand-in for the depth pass's own program.
    const char* vs = "#version 330 core\nlayout(location=0) in vec3 p;\nvoid main(){gl_Position=vec4(p*0.001,1.0);}";
    const char* fs = "#version 330 core\nuniform float tint;\nout vec4 c;\nvoid main(){c=vec4(tint);}";
    const GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glUseProgram(p);
    glUniform1f(glGetUniformLocation(p, "tint"), 0.5f);
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    SelectTerrainPatches(&viewer);
    DrawTerrain(1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint current = 0, active = 0, maskBound = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLuint)current, p);
    float tint = 0.0f;
    glGetUniformfv(p, glGetUniformLocation(p, "tint"), &tint);
    EXPECT_EQ(tint, 0.5f);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &maskBound);
    EXPECT_EQ((GLuint)maskBound, zdTextures[landMaskTexture].glName);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glDeleteProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
}

TEST_F(TerrainDrawTest, LandMaskTextureHoldsTheMaskWords)
{
    glBindTexture(GL_TEXTURE_2D, zdTextures[landMaskTexture].glName);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_R16UI);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    std::vector<uint16_t> words(LAND_MASK_SIZE * LAND_MASK_SIZE);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, words.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(std::memcmp(words.data(), landMask, words.size() * 2), 0);
    EXPECT_EQ(words[256 * LAND_MASK_SIZE + 256], 0);  // cells 0..3 x 0..3: a whole word cleared
    EXPECT_EQ(words[0], 0xFFFF);
}

TEST_F(TerrainDrawTest, NormalMapReplacesALevelBufferOfAnotherSize)
{
    // A 4 x 4 picture left in the slot: the 2048 x 2048 map must not be
    // written into its buffer.
    ZDTexture* t = &zdTextures[terrainNormalTexture];
    std::free(t->pixels[0]);
    t->pixels[0] = static_cast<uint32_t*>(std::calloc(16, 4));
    t->width = t->height = 4;
    for (int i = 0; i < COARSE_TERRAIN_SIZE * COARSE_TERRAIN_SIZE; i++)
        coarseTerrainHeights[i] = 3.0f;
    GenerateTerrainNormalMap();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(t->width, 2048);
    EXPECT_EQ(t->height, 2048);
    const uint8_t* last = reinterpret_cast<const uint8_t*>(&t->pixels[0][2048 * 2048 - 1]);
    EXPECT_EQ(last[0], 128);
    EXPECT_EQ(last[1], 255);
    // The GPU built the mip chain: level 11 is 1 x 1.
    glBindTexture(GL_TEXTURE_2D, t->glName);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 11, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1);
    std::free(t->pixels[0]);
    t->pixels[0] = nullptr;
}

// The level buffers get their storage with their first patch, once: the
// first patch's vertices are still there after a second patch of the level.
TEST_F(TerrainDrawTest, EachLevelBufferGetsItsStorageWithItsFirstPatchOnly)
{
    auto levelBuffer = [](int level) { return gpuBufferPairs[terrainLevelBuffers[level]].arrayBuffer; };
    auto bufferBytes = [&](int level) {
        GLint size = 0;
        glBindBuffer(GL_ARRAY_BUFFER, levelBuffer(level));
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return (int64_t)size;
    };
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        ASSERT_GE(terrainLevelBuffers[level], 0) << level;
        ASSERT_NE(levelBuffer(level), 0u) << level;
        EXPECT_EQ(bufferBytes(level), 0) << level;
    }
    for (int level = 0; level < TERRAIN_LEVEL_COUNT; level++) {
        const TerrainLodPool& pool = terrainLodPools[level];
        BuildTerrainPatchMesh(0, 0, level);
        const int first = terrainTiles[0].patches[0].slots[level];
        ASSERT_GE(first, 0) << level;
        EXPECT_EQ(bufferBytes(level), (int64_t)pool.slotCount * pool.bytesPerSlot) << level;
        const std::vector<float> placed(terrainVertexStaging, terrainVertexStaging + 6);
        BuildTerrainPatchMesh(0, 1, level);
        EXPECT_EQ(bufferBytes(level), (int64_t)pool.slotCount * pool.bytesPerSlot) << level;
        std::vector<float> kept(6);
        glBindBuffer(GL_ARRAY_BUFFER, levelBuffer(level));
        glGetBufferSubData(GL_ARRAY_BUFFER, (GLintptr)first * pool.bytesPerSlot, 6 * sizeof(float), kept.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(kept, placed) << level;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A level buffer, a patch upload or a coarse tile mesh the driver could not
// make (GL_OUT_OF_MEMORY) is never drawn from: the frame is drawn without
// it, the failure is said once in the log however many frames follow, and
// the next level generation asks for the level's storage again.
TEST_F(TerrainDrawTest, StorageTheDriverCouldNotMakeIsNotDrawnAndSaidOnce)
{
    const TestPixel clear{0, 0, 255, 255};
    const Vec3 viewer{16.0f, 50.0f, 16.0f};
    auto drawFrame = [&]() {
        ClearTestFramebuffer(0.0f, 0.0f, 1.0f, 1.0f);
        ResetTerrainDrawCounters();
        SelectTerrainPatches(&viewer);
        DrawTerrain(0);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    };
    ResetGpuStorageChecks();
    CapturedLog log;
    struct Case {
        const char* name;
        bool patchUpload;  // the first patch's upload fails, not the level's storage
    };
    for (const Case& c : {Case{"storage", false}, Case{"upload", true}}) {
        SCOPED_TRACE(c.name);
        // Every patch in this view is of level 0.
        InvalidateTerrainPatches();
        if (c.patchUpload)
            BuildTerrainPatchMesh(0, 1, 0);
        FailNextGpuStorage();
        BuildTerrainPatchMesh(0, 0, 0);
        for (int frame = 0; frame < 3; frame++) {
            drawFrame();
            EXPECT_EQ(terrainDrawCounters.slotDraws, 0);
            EXPECT_EQ(CountTestPixels(0, 0, 256, 256, clear, 0), 256 * 256);
        }
        // The next generation asks again, and the ground is drawn.
        InvalidateTerrainPatches();
        drawFrame();
        EXPECT_GT(terrainDrawCounters.slotDraws, 0);
        EXPECT_EQ(CountTestPixels(70, 70, 94, 186, clear, 0), 0);
    }
    // A coarse tile mesh: that tile is not drawn, the others are.
    FailNextGpuStorage();
    BuildTerrainTileMesh(0);
    EXPECT_FALSE(CoarseTileDrawable(0));
    EXPECT_TRUE(CoarseTileDrawable(1));
    ResetTerrainDrawCounters();
    DrawTerrainPatch(0);
    DrawTerrainPatch(1);
    EXPECT_EQ(terrainDrawCounters.tileDraws, 1);
    BuildTerrainTileMesh(0);
    EXPECT_TRUE(CoarseTileDrawable(0));
    EXPECT_EQ(CountInLog(log.Text(), "out of GPU memory for the terrain buffers"), 1);
}

}  // namespace
