// The frame's instance list: capacity, the stable sort by texture, palette
// columns and the fields of a fresh record; and the list drawn with the
// object program (palette markers, shadow-only records, the debug switch).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/model_builder.h"
#include "render/chunk_visibility.h"
#include "render/light_state.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

#include "render/entity_draw_list.h"
#include "render/static_instances.h"

namespace {

Mat3 Turned()
{
    Mat3 m = {{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    return m;
}

class StaticInstanceList : public ::testing::Test {
protected:
    void SetUp() override { ResetEntityDrawList(); }
};

TEST_F(StaticInstanceList, FreshRecordCopiesPlacementAndStartsWithoutPalette)
{
    Vec3 p = {1.5f, -2.0f, 3.25f};
    Mat3 r = Turned();
    staticInstances[0].texcoordOffset[1] = 9.0f;  // left over from an earlier frame
    ASSERT_EQ(AddStaticInstance(17, 5, INSTANCE_CASTS_SHADOW | INSTANCE_SHADOW_ONLY, &p, &r), 0);
    const StaticInstance& s = staticInstances[0];
    EXPECT_EQ(s.model, 17);
    EXPECT_EQ(s.shadowModel, 17);
    EXPECT_EQ(s.flags, 3);
    EXPECT_EQ(s.texture, 5);
    EXPECT_EQ(s.position.x, 1.5f);
    EXPECT_EQ(s.position.z, 3.25f);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(s.orientation.m[i], r.m[i]) << i;
    for (float t : s.texcoordOffset)
        EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(staticInstanceCount, 1);
}

TEST_F(StaticInstanceList, FullListRefusesTheNextInstanceAndKeepsTheFirst)
{
    Vec3 p = {0, 0, 0};
    Mat3 r = Turned();
    for (int i = 0; i < MAX_STATIC_INSTANCES; i++)
        ASSERT_EQ(AddStaticInstance(i % 50, i % 7, 1, &p, &r), i);
    Vec3 q = {5, 5, 5};
    EXPECT_EQ(AddStaticInstance(999, 1, 1, &q, &r), MAX_STATIC_INSTANCES);
    EXPECT_EQ(staticInstanceCount, MAX_STATIC_INSTANCES);
    EXPECT_EQ(staticInstances[MAX_STATIC_INSTANCES - 1].model, (MAX_STATIC_INSTANCES - 1) % 50);
    SortStaticInstances();
    // Every record appears once in the order, textures ascending.
    std::vector<int> seen(MAX_STATIC_INSTANCES, 0);
    for (int n = 0; n < MAX_STATIC_INSTANCES; n++) {
        seen[staticInstanceOrder[n]]++;
        if (n > 0) {
            EXPECT_LE(staticInstances[staticInstanceOrder[n - 1]].texture,
                      staticInstances[staticInstanceOrder[n]].texture);
        }
    }
    for (int c : seen)
        ASSERT_EQ(c, 1);
}

TEST_F(StaticInstanceList, SortIsByTextureAndStable)
{
    struct Case {
        std::vector<int> textures;
        std::vector<int> order;
    } cases[] = {
        {{}, {}},
        {{7, 3}, {1, 0}},
        {{7, 3, 7, 3, 0}, {4, 1, 3, 0, 2}},
        {{2, 2, 2}, {0, 1, 2}},
        // Texture numbers compare as unsigned: a large slot sorts last.
        {{70000, 1, 256}, {1, 2, 0}},
    };
    Vec3 p = {0, 0, 0};
    Mat3 r = Turned();
    for (const Case& c : cases) {
        ClearStaticInstances();
        for (int t : c.textures)
            AddStaticInstance(1, t, 0, &p, &r);
        SortStaticInstances();
        for (size_t n = 0; n < c.order.size(); n++)
            EXPECT_EQ(staticInstanceOrder[n], c.order[n]) << "case of " << c.textures.size() << " at " << n;
    }
}

TEST(PaletteColumns, ColumnCentresOfASixteenColumnTexture)
{
    struct { int k; float u; } cases[] = {{0, 0.03125f}, {3, 0.21875f}, {6, 0.40625f}, {15, 0.96875f}};
    for (auto c : cases)
        EXPECT_EQ(PaletteColumn(c.k), c.u) << c.k;
}

// ---------------------------------------------------------------------------
// Drawn with the object program: palette markers and shadow-only records
// ---------------------------------------------------------------------------

constexpr int GL_SIZE = 32;
constexpr int QUAD_MODEL = 910;
constexpr int PALETTE_SLOT = 2030;   // drawing-layer slot of the 16 x 1 palette
constexpr int LIT_MASK_SLOT = 2031;  // a white shadow mask: everything lit

class InstancesDrawn : public GLTestBase {
protected:
    int savedMask = 0;
    int FramebufferWidth() const override { return GL_SIZE; }
    int FramebufferHeight() const override { return GL_SIZE; }

    void Texture(int slot, int width, const std::vector<uint32_t>& texels)
    {
        ZDTexture* t = &zdTextures[slot];
        if (t->glName == 0)
            glGenTextures(1, &t->glName);
        textureSlots[slot].glTexture = t->glName;
        glBindTexture(GL_TEXTURE_2D, t->glName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // A square of side 2 facing the camera (+z), every corner with texture
    // coordinate (u, 0.5).
    void QuadModel(float u)
    {
        ModelSlot* m = &modelSlots[QUAD_MODEL];
        std::free(m->vertices);
        m->vertices = (float*)std::calloc(6 * 8, sizeof(float));
        m->triangleCount = 2;
        m->floatsPerVertex = 8;
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        for (int c = 0; c < 6; c++) {
            float* v = m->vertices + c * 8;
            v[0] = corners[c][0];
            v[1] = corners[c][1];
            v[3] = u;
            v[4] = 0.5f;
            v[7] = 1.0f;
        }
        int pair = modelBufferIndex[QUAD_MODEL];
        if (gpuBufferPairs[pair].arrayBuffer == 0)
            glGenBuffers(1, &gpuBufferPairs[pair].arrayBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
        glBufferData(GL_ARRAY_BUFFER, 6 * 32, m->vertices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetModelTables();
        ResetGpuBufferPairs();
        renderWidth = renderHeight = GL_SIZE;
        SetupShaderPrograms();
        ASSERT_TRUE(shaderPrograms[PROGRAM_OBJECT].built);
        // Even palette columns black, odd ones white.
        std::vector<uint32_t> palette(16);
        for (int k = 0; k < 16; k++)
            palette[k] = (k & 1) ? 0x00FFFFFFu : 0x00000000u;  // alpha 0: no shine
        Texture(PALETTE_SLOT, 16, palette);
        Texture(LIT_MASK_SLOT, 1, {0xFFFFFFFFu});
        savedMask = shadowMaskTexture;
        shadowMaskTexture = LIT_MASK_SLOT;
        BindTestFramebuffer();
        glViewport(0, 0, GL_SIZE, GL_SIZE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -1, 1, -1, 1, -10, 10);
        Vec3 eye = {0, 0, 5};
        Mat3 basis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ZDMakeCameraMatrix(&viewMatrices.view, &eye, &basis);
        ZDSetModelTransform(nullptr, nullptr);
        worldCameraPosition = eye;
        worldCameraBasis = basis;
        lightDirection = Vec3{0, 0, 1};
        ResetEntityDrawList();
    }
    void TearDown() override
    {
        shadowMaskTexture = savedMask;
        ResetLightState();
        ResetEntityDrawList();
        ResetModelTables();
        ResetGpuBufferPairs();
        ZDResetDrawLayer();
    }

    // Brightness of the centre pixel after drawing one instance of the quad.
    int DrawnBrightness(float u, int column, int flags)
    {
        QuadModel(u);
        ClearTestFramebuffer(0, 0, 0, 0);
        ClearStaticInstances();
        Vec3 at = {0, 0, 0};
        Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        int r = AddStaticInstance(QUAD_MODEL, PALETTE_SLOT, flags, &at, &identity);
        staticInstances[r].texcoordOffset[1] = PaletteColumn(column);
        SortStaticInstances();
        glUseProgram(shaderPrograms[PROGRAM_OBJECT].program);
        DrawStaticInstances(DRAW_PASS_COLOR);
        glUseProgram(0);
        TestPixel p = ReadTestPixel(GL_SIZE / 2, GL_SIZE / 2);
        return p.r + p.g + p.b;
    }
};

TEST_F(InstancesDrawn, SecondPaletteMarkerTakesTheInstancesSecondColumn)
{
    int white = DrawnBrightness(17.5f, 1, INSTANCE_CASTS_SHADOW);
    int black = DrawnBrightness(17.5f, 2, INSTANCE_CASTS_SHADOW);
    EXPECT_GT(white, black + 60);
    // u = 20 is no marker: it keeps its own u (column 0 after wrapping,
    // black) whatever the instance's columns say.
    int own = DrawnBrightness(20.0f, 1, INSTANCE_CASTS_SHADOW);
    EXPECT_LT(own, white - 60);
    // A shadow-only record is not drawn at all.
    EXPECT_EQ(DrawnBrightness(17.5f, 1, INSTANCE_CASTS_SHADOW | INSTANCE_SHADOW_ONLY), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(viewMatrices.model.m[12], 0.0f);
}

TEST_F(InstancesDrawn, DebugObjectPassLeavesTheInstancePassEmpty)
{
    debugObjectPass = 1;
    EXPECT_EQ(DrawnBrightness(17.5f, 1, INSTANCE_CASTS_SHADOW), 0);
    debugObjectPass = 0;
}

// One model drawn at its place with the first texture of its pair (the
// flying debris): a white first texture shows, a black one does not, and any
// mode but the colour pass draws nothing. The model matrix is back at the
// identity afterwards.
TEST_F(InstancesDrawn, AModelSlotIsDrawnAtItsPlaceWithTheFirstTextureOfItsPair)
{
    constexpr int WHITE_SLOT = 2032, BLACK_SLOT = 2033;
    Texture(WHITE_SLOT, 1, {0x00FFFFFFu});
    Texture(BLACK_SLOT, 1, {0x00000000u});
    QuadModel(0.5f);
    const Vec3 at = {0.5f, -0.25f, 0};
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const float noOffset[4] = {0, 0, 0, 0};
    // The brightness inside the quad, and whether anything was drawn where
    // the quad is not (it spans x -0.5 .. 1.5 and y -1.25 .. 0.75 of the
    // -1 .. 1 view).
    auto draw = [&](int mode, int first, int second, bool* outside) {
        const int pair[2] = {first, second};
        ClearTestFramebuffer(0, 0, 0, 0);
        glUseProgram(shaderPrograms[PROGRAM_OBJECT].program);
        // The frame's instance pass has bound the shadow mask before the
        // debris are drawn; this one lights everything.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, zdTextures[LIT_MASK_SLOT].glName);
        glActiveTexture(GL_TEXTURE0);
        DrawModelSlot(QUAD_MODEL, &at, &identity, mode, pair, noOffset);
        glUseProgram(0);
        EXPECT_EQ(viewMatrices.model.m[12], 0.0f);
        EXPECT_EQ(viewMatrices.model.m[13], 0.0f);
        const TestPixel inside = ReadTestPixel(GL_SIZE * 3 / 4, GL_SIZE / 4);
        const TestPixel left = ReadTestPixel(GL_SIZE / 10, GL_SIZE / 2);
        const TestPixel top = ReadTestPixel(GL_SIZE / 2, GL_SIZE / 20);
        *outside = left.r + left.g + left.b + top.r + top.g + top.b > 0;
        return inside.r + inside.g + inside.b;
    };
    bool outside = false;
    const int white = draw(DRAW_PASS_COLOR, WHITE_SLOT, BLACK_SLOT, &outside);
    EXPECT_FALSE(outside);
    const int black = draw(DRAW_PASS_COLOR, BLACK_SLOT, WHITE_SLOT, &outside);
    EXPECT_FALSE(outside);
    EXPECT_GT(white, black + 100);
    EXPECT_EQ(draw(DRAW_PASS_DEPTH, WHITE_SLOT, WHITE_SLOT, &outside), 0);
    EXPECT_FALSE(outside);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
