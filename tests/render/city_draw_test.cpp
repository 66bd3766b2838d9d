// The city drawn for real on llvmpipe: cell meshes of two Bricks through the
// per-material multi-draws (one material a 2D texture, the other the layered
// material from texture arrays), the GL state the pass leaves, the failed
// pool, the quarter meshes of one Brick drawn group by group, and the water
// reflection (mirror, clip plane, depth clear of both conventions).
#include <gtest/gtest.h>

#include <vector>

#include "city_fixture.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/building_batches.h"
#include "render/city_draw.h"
#include "render/level_textures.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/water_reflection.h"
#include "render/world_frame.h"
#include "world/block_staging.h"
#include "world/world_memory.h"

namespace {

// Texture slots of the fixture (below the render targets' slots).
constexpr int RED_SLOT = 100, BLUE_SLOT = 101, MATERIAL_SLOT = 102, WHITE_SLOT = 103;
constexpr int CLEAR_ARRAY_SLOT = 104, GREEN_ARRAY_SLOT = 105, ARRAY_MATERIAL_SLOT = 106;
constexpr int RED_MATERIAL = 5, LAYERED = DEFAULT_TEXTURE_ARRAY_MATERIAL, FAR_ONLY = 9;

class CityDrawTest : public CityFixture {
protected:
    void SetUp() override
    {
        CityFixture::SetUp();
        renderWidth = renderHeight = 64;
        SetupShaderPrograms();
        ASSERT_TRUE(shaderPrograms[PROGRAM_WORLD].built && shaderPrograms[PROGRAM_WORLD_ARRAY].built);

        CreateSolidTexture(RED_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 255, 0, 0, 255);
        CreateSolidTexture(BLUE_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0, 0, 255, 255);
        CreateSolidTexture(MATERIAL_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0, 200, 0, 255);
        CreateSolidTexture(WHITE_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 255, 255, 255, 255);
        MakeArray(CLEAR_ARRAY_SLOT, 0, 0, 0, 0);
        MakeArray(GREEN_ARRAY_SLOT, 0, 255, 0, 0);  // alpha 0: not glossy
        MakeArray(ARRAY_MATERIAL_SLOT, 0, 200, 0, 255);
        for (int m : {RED_MATERIAL, FAR_ONLY}) {
            cityTextureSlots[m][CITY_TEXTURE_COLOUR] = RED_SLOT;
            cityTextureSlots[m][CITY_TEXTURE_MATERIAL] = MATERIAL_SLOT;
        }
        cityTextureSlots[LAYERED][CITY_TEXTURE_COLOUR] = GREEN_ARRAY_SLOT;
        cityTextureSlots[LAYERED][CITY_TEXTURE_MATERIAL] = ARRAY_MATERIAL_SLOT;
        cityTextureSlots[MARKING_CITY_TEXTURE][CITY_TEXTURE_MARKING_COLOUR_KIND] = CLEAR_ARRAY_SLOT;
        cityTextureSlots[MARKING_CITY_TEXTURE][CITY_TEXTURE_MARKING_MATERIAL_KIND] = CLEAR_ARRAY_SLOT;
        shadowMaskTexture = WHITE_SLOT;

        lightDirection = Vec3{0, 0, 1};
        lightAmbient = Vec3{1, 1, 1};
        lightDiffuse = Vec3{1, 1, 1};
        // Camera 10 units in front of the z = 0 plane, a 90 degree view:
        // x in [-10, 10] fills the 64 pixels.
        LookAlong(Vec3{0, 0, 10}, 0);
        ZDMakePerspectiveMatrix(&viewMatrices.projection, 0.0625f, 16384.0f, 1.0f, 64, 64, 0);
        ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
        // A clean state whatever the tests before left.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
    }
    void TearDown() override
    {
        for (int s = RED_SLOT; s <= ARRAY_MATERIAL_SLOT; ++s)
            if (zdTextures[s].glName) {
                glDeleteTextures(1, &zdTextures[s].glName);
                zdTextures[s].glName = 0;
            }
        CityFixture::TearDown();
    }

    // A one-layer 1 x 1 texture array of one colour under a drawing-layer slot.
    static void MakeArray(int slot, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint8_t texel[4] = {r, g, b, a};
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D_ARRAY, name);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        zdTextures[slot].glName = name;
    }

    // A quad facing the camera (+z) spanning x0..x1, y0..y1 at z = 0: four
    // 64-byte vertices and two triangles.
    static void Quad(float x0, float x1, float y0, float y1, std::vector<BrickVertex>* v, std::vector<uint32_t>* idx)
    {
        const uint32_t base = (uint32_t)v->size();
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int k = 0; k < 4; ++k) {
            BrickVertex bv{};
            bv.position = Vec3{xs[k], ys[k], 0};
            bv.normal = Vec3{0, 0, 1};
            bv.tangent = Vec3{1, 0, 0};
            v->push_back(bv);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            idx->push_back(base + i);
    }

    // Uploads a Brick's cell mesh: quads in triangle order.
    static void UploadCellMesh(int32_t b, const std::vector<BrickVertex>& v, const std::vector<uint32_t>& idx)
    {
        ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, b, v.data(), (int32_t)(v.size() * 64)), 1);
        ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, b, idx.data(), (int32_t)(idx.size() * 4)), 1);
    }

    // Pixel at world (x, y) on the z = 0 plane (top-down rows).
    static TestPixel At(float x, float y)
    {
        return ReadTestPixel((int)((x / 10.0f + 1.0f) * 32.0f), (int)((1.0f - y / 10.0f) * 32.0f));
    }
};

int Bound(GLenum what)
{
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

// Brick a: a red quad left (material 5) and a far-only quad in the middle;
// Brick b: a quad of the layered material right (green from the array).
// After the pass: unit 0 active, no program, no buffers, attributes off,
// the last material's textures still bound.
TEST_F(CityDrawTest, CellMeshesDrawnPerMaterialWithTheirTextures)
{
    const int32_t a = AddBrick(0, 0, 0);
    const int32_t b = AddBrick(1, 0, 0);
    std::vector<BrickVertex> va, vb;
    std::vector<uint32_t> ia, ib;
    Quad(-8, -4, -2, 2, &va, &ia);
    Quad(-2, 2, -2, 2, &va, &ia);
    Quad(4, 8, -2, 2, &vb, &ib);
    UploadCellMesh(a, va, ia);
    UploadCellMesh(b, vb, ib);
    AddGroup(a, RED_MATERIAL, 2, 0);
    AddGroup(a, FAR_ONLY, 2, 2);
    AddGroup(b, LAYERED, 2, 0);
    cityTextures[FAR_ONLY].farOnly = 1;

    // Brick a near and detailed: its far-only quad is left out. Brick b lies
    // outside the view (its box is right of the 45 degree plane), so its
    // layered material, far-only too, is drawn.
    MarkQuartersEmpty(a);
    ASSERT_EQ(cityTextures[LAYERED].farOnly, 1);
    BuildVisibleChunkList();
    ASSERT_EQ(bricks[a].visible, 1);
    ASSERT_EQ(bricks[b].visible, 0);
    DrawCityChunks();
    EXPECT_EQ(cityDrawCounters.materialsDrawn, 2);

    const TestPixel red = At(-6, 0), middle = At(0, 0), green = At(6, 0), off = At(0, 6);
    EXPECT_GT(red.r, 100);
    EXPECT_LT(red.g, 40);
    EXPECT_LT(red.b, 40);
    EXPECT_GT(green.g, 100);
    EXPECT_LT(green.r, 40);
    EXPECT_EQ(middle.a, 0) << "far-only faces of a detailed chunk";
    EXPECT_EQ(off.a, 0);

    EXPECT_EQ(Bound(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(Bound(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    for (int i = 0; i < 3; ++i) {
        GLint on = 1;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        EXPECT_EQ(on, 0) << i;
    }
    EXPECT_EQ((uint32_t)Bound(GL_TEXTURE_BINDING_2D_ARRAY), zdTextures[GREEN_ARRAY_SLOT].glName);

    // Far again: the far-only quad is drawn with the rest.
    ClearTestFramebuffer(0, 0, 0, 0);
    LookAlong(Vec3{5000, 0, 5000}, 0);
    BuildVisibleChunkList();
    LookAlong(Vec3{0, 0, 10}, 0);
    DrawCityChunks();
    EXPECT_EQ(cityDrawCounters.materialsDrawn, 3);
    EXPECT_GT(At(0, 0).r, 100);
}

// With no draws the pass still leaves the state clean; a failed cell pool
// draws nothing at all.
TEST_F(CityDrawTest, EmptyListsAndAFailedPoolDrawNothing)
{
    const int32_t a = AddBrick(0, 0, 0);
    std::vector<BrickVertex> v;
    std::vector<uint32_t> idx;
    Quad(-8, 8, -8, 8, &v, &idx);
    UploadCellMesh(a, v, idx);

    ClearCityDrawLists();
    UseShaderProgram(PROGRAM_SIMPLE);
    DrawCityChunks();
    EXPECT_EQ(cityDrawCounters.materialsDrawn, 0);
    EXPECT_EQ(Bound(GL_CURRENT_PROGRAM), 0);

    AddGroup(a, RED_MATERIAL, 2, 0);
    BuildVisibleChunkList();
    geometryPools[GEOMETRY_POOL_CELL_INDICES].failed = 1;
    DrawCityChunks();
    geometryPools[GEOMETRY_POOL_CELL_INDICES].failed = 0;
    EXPECT_EQ(cityDrawCounters.materialsDrawn, 0);
    EXPECT_EQ(At(0, 0).a, 0);
}

// ---------------------------------------------------------------------------
// DrawBuilding
// ---------------------------------------------------------------------------

class DrawBuildingTest : public CityDrawTest {
protected:
    // Quarter q of Brick b gets BrickMesh record n with the given quads and
    // one group per quad.
    static int32_t GiveQuarterMesh(int32_t b, int32_t q, const std::vector<int32_t>& materials, float x0)
    {
        const int32_t n = ClaimBrickMesh(b, q);
        EXPECT_GE(n, 0);
        std::vector<BrickVertex> v;
        std::vector<uint32_t> idx;
        BrickMesh& m = brickMeshes[n];
        m.groupCount = 0;
        for (size_t i = 0; i < materials.size(); ++i) {
            Quad(x0 + 4.0f * (float)i, x0 + 4.0f * (float)i + 3.0f, -2, 2, &v, &idx);
            m.groups[m.groupCount++] = BrickMeshGroup{(uint8_t)materials[i], 2, 2 * (int32_t)i};
        }
        m.triangleCount = (int32_t)idx.size() / 3;
        EXPECT_EQ(UploadGeometrySlot(GEOMETRY_POOL_QUARTER_VERTICES, n, v.data(), (int32_t)(v.size() * 64)), 1);
        EXPECT_EQ(UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, n, idx.data(), (int32_t)(idx.size() * 4)), 1);
        return n;
    }

    static void Draw(int32_t b, int32_t mode)
    {
        ASSERT_TRUE(UseWorldProgram(PROGRAM_WORLD));
        glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_VERTICES].buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_INDICES].buffer);
        glEnableVertexAttribArray(0);
        if (mode == DRAW_BUILDING_FULL) {
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
        }
        BindCityTextureSlot(CITY_UNIT_SHADOW_MASK, GL_TEXTURE_2D, shadowMaskTexture);
        glActiveTexture(GL_TEXTURE0);
        DrawBuilding(b, mode);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }
};

// Quarter 0 (wanted): a red quad and a far-only one; quarter 1 (not wanted)
// and quarter 2 (wanted, its index block lost) draw nothing. Drawn at a
// second place in the pools (the second Brick's mesh first), so the base
// vertex and index offset are exercised.
TEST_F(DrawBuildingTest, WantedQuartersDrawnGroupByGroup)
{
    const int32_t other = AddBrick(1, 0, 0);
    const int32_t b = AddBrick(0, 0, 0);
    GiveQuarterMesh(other, 0, {RED_MATERIAL}, 20);
    cityTextures[FAR_ONLY].farOnly = 1;
    GiveQuarterMesh(b, 0, {RED_MATERIAL, FAR_ONLY}, -8);
    GiveQuarterMesh(b, 1, {RED_MATERIAL}, 0);
    const int32_t lost = GiveQuarterMesh(b, 2, {RED_MATERIAL}, 4);
    ReleaseGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, lost);
    bricks[b].quarterVisible[0] = 1;
    bricks[b].quarterVisible[2] = 1;

    buildingDrawCalls = 0;
    Draw(b, DRAW_BUILDING_FULL);
    EXPECT_EQ(buildingDrawCalls, 1);
    const TestPixel red = At(-6.5f, 0);
    EXPECT_GT(red.r, 100);
    EXPECT_LT(red.b, 40);
    EXPECT_EQ(At(-2.5f, 0).a, 0) << "far-only group";
    EXPECT_EQ(At(1.5f, 0).a, 0) << "quarter 1 not wanted";
    EXPECT_EQ(At(5.5f, 0).a, 0) << "quarter 2 lost its indices";

    // Positions only: the same quad, drawn without textures.
    ClearTestFramebuffer(0, 0, 0, 0);
    Draw(b, DRAW_BUILDING_POSITIONS);
    EXPECT_EQ(buildingDrawCalls, 2);
    EXPECT_GT(At(-6.5f, 0).a, 0);

    // A failed quarter index pool draws nothing.
    ClearTestFramebuffer(0, 0, 0, 0);
    geometryPools[GEOMETRY_POOL_QUARTER_INDICES].failed = 1;
    Draw(b, DRAW_BUILDING_FULL);
    geometryPools[GEOMETRY_POOL_QUARTER_INDICES].failed = 0;
    EXPECT_EQ(buildingDrawCalls, 2);
    EXPECT_EQ(At(-6.5f, 0).a, 0);
}

// ---------------------------------------------------------------------------
// Water reflection
// ---------------------------------------------------------------------------

// A wall at z = -20 facing the camera: red above the water (y 23..43), blue
// below it (y 3..23). The camera stands 10 units above the water looking
// along -z, so the horizon is the middle row. In the reflection the red part
// shows mirrored below the horizon; the blue part is cut by the clip plane,
// so neither it nor its mirror image appears.
class WaterReflectionTest : public CityDrawTest {
protected:
    void SetUp() override
    {
        CityDrawTest::SetUp();
        virtualScreenWidth = 1024;
        virtualScreenHeight = 576;
        ZDInitBatchRenderer();
        // The targets take their own slot for the shadow mask; the city is
        // then drawn fully lit from the white one.
        shadowMaskTexture = SHADOW_TARGET_SLOT;
        CreateFramebuffers();
        shadowMaskTexture = WHITE_SLOT;
        ASSERT_TRUE(framebuffers[reflectionFramebuffer].complete);
        for (int s : {BLUE_MATERIAL})
            cityTextureSlots[s][CITY_TEXTURE_MATERIAL] = MATERIAL_SLOT;
        cityTextureSlots[BLUE_MATERIAL][CITY_TEXTURE_COLOUR] = BLUE_SLOT;
        terrainOrigin = Vec3{-4096, 0, -4096};
        const int32_t b = AddBrick(0, 0, 0);
        std::vector<BrickVertex> v;
        std::vector<uint32_t> idx;
        Quad(-30, 30, 23, 43, &v, &idx);
        Quad(-30, 30, 3, 23, &v, &idx);
        for (BrickVertex& bv : v)
            bv.position.z = -20.0f;
        UploadCellMesh(b, v, idx);
        AddGroup(b, RED_MATERIAL, 2, 0);
        AddGroup(b, BLUE_MATERIAL, 2, 2);
        LookAlong(Vec3{0, 33, 10}, 0);
        fieldOfViewTangent = 1.0f;
        glEnable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        reverseDepth = 0;
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        CityDrawTest::TearDown();
    }

    struct Counts
    {
        int redAbove, redBelow, blue, drawnBelow;
    };

    // Red- and blue-dominant pixels of the reflection target, split at the
    // horizon (rows from the bottom as GL reads them).
    static Counts ReadReflection()
    {
        std::vector<uint8_t> px(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        Counts c{0, 0, 0, 0};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = &px[(size_t)(y * 64 + x) * 4];
                if (p[0] > 100 && p[0] > 2 * p[2])
                    (y >= 32 ? c.redAbove : c.redBelow)++;
                if (p[2] > 100 && p[2] > 2 * p[0])
                    c.blue++;
                if (p[3] > 0 && y < 32)
                    c.drawnBelow++;
            }
        return c;
    }

    static constexpr int BLUE_MATERIAL = 6;
    static constexpr int SHADOW_TARGET_SLOT = 107;
};

TEST_F(WaterReflectionTest, CityMirroredAboutTheWaterAndClippedAtIt)
{
    glDepthFunc(GL_LEQUAL);
    BuildBuildingBatches();
    EXPECT_EQ(waterReflectionsDrawn, 1);
    EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), (int)framebuffers[reflectionFramebuffer].framebuffer);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));
    const Counts c = ReadReflection();
    EXPECT_GT(c.redBelow, 200);
    EXPECT_EQ(c.redAbove, 0);
    EXPECT_EQ(c.blue, 0);
    // The model matrix is the mirror.
    EXPECT_EQ(viewMatrices.model.m[5], -1.0f);
    EXPECT_EQ(viewMatrices.model.m[13], 46.0f);

    // The main view drawn next is not clipped at the water: the blue part
    // below it shows.
    BindTestFramebuffer();
    ClearTestFramebuffer(0, 0, 0, 0);
    ZDSetSceneViewport(0, 0, 1024, 576, 0.0625f, 16384.0f, 1.0f);
    ZDSetCamera(&worldCameraPosition, &worldCameraBasis);
    DrawCityChunks();
    const Counts main = ReadReflection();
    EXPECT_GT(main.blue, 100);
    EXPECT_GT(main.redAbove, 100);
}

// With reversed depth the target's depth is cleared to 0.0, the far value,
// so GL_GEQUAL lets the city through; the clear value is 1.0 afterwards.
TEST_F(WaterReflectionTest, ReversedDepthClearsToZero)
{
    reverseDepth = 1;
    glDepthFunc(GL_GEQUAL);
    BuildBuildingBatches();
    const Counts c = ReadReflection();
    EXPECT_GT(c.redBelow, 200);
    EXPECT_EQ(c.blue, 0);
    GLfloat clear = -1.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear);
    EXPECT_EQ(clear, 1.0f);
}

// On the round map there are no batches: the reflection shows the sky only.
TEST_F(WaterReflectionTest, RoundMapReflectsTheSkyOnly)
{
    isRoundMap = 1;
    glDepthFunc(GL_LEQUAL);
    BuildBuildingBatches();
    EXPECT_EQ(waterReflectionsDrawn, 1);
    const Counts c = ReadReflection();
    EXPECT_EQ(c.redBelow + c.redAbove + c.blue, 0);
    EXPECT_GT(c.drawnBelow, 500) << "the sky quad covers the water below the horizon";
}

}  // namespace
