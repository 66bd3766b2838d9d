// The shadow mask drawn for real: a box held above a plane under a slanted
// sun leaves its shadow on the plane (mask red 0) while the plane beside it
// and the box's own top stay lit (red 1, green 0.5); the distance target
// holds the code of each surface's distance and white where the sky is.
// Also the volume lengths of the Bricks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "gpu/gpu_buffers.h"
#include "models/model_builder.h"
#include "models/procedural_models.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/shadow_mask.h"
#include "render/shadow_volumes.h"
#include "render/static_instances.h"
#include "support/gl_context.h"
#include "world/world_memory.h"

namespace {

TEST(ShadowVolumeLength, BricksReachDownToTheGround)
{
    struct { int brickY; float cell, lightY, length; } cases[] = {
        {0, 4.0f, 1.0f, 32.0f},       // sun overhead, bottom Brick of the city
        {2, 4.0f, 0.5f, 192.0f},
        {0, 4.0f, 0.125f, 256.0f},    // the lowest sun that still counts
        {0, 4.0f, 0.01f, 256.0f},     // lower suns keep that length
        {1, 4.0f, -1.0f, 512.0f},     // below the horizon: still finite
    };
    for (auto c : cases)
        EXPECT_FLOAT_EQ(BrickShadowLength(c.brickY, c.cell, c.lightY), c.length) << c.brickY << " " << c.lightY;
}

constexpr int SIZE = 64;            // pixels; the view spans -16..16 units, 2 pixels per unit
constexpr int MASK_SLOT = 2040;     // drawing-layer texture slots used as the two targets
constexpr int DEPTH_SLOT = 2041;
constexpr int BOX_MODEL = 900;
constexpr int PLANE_MODEL = 901;

class ShadowMaskScene : public GLTestBase {
protected:
    uint32_t framebuffer = 0, depthStencil = 0;
    int savedMask = 0, savedDepth = -1;

    int FramebufferWidth() const override { return SIZE; }
    int FramebufferHeight() const override { return SIZE; }

    uint32_t MakeTarget(int slot)
    {
        ZDTexture* t = &zdTextures[slot];
        if (t->glName == 0)
            glGenTextures(1, &t->glName);
        glBindTexture(GL_TEXTURE_2D, t->glName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t->glName;
    }

    void MakeModel(int slot, float hx, float hy, float hz)
    {
        int pair = modelBufferIndex[slot];
        glGenBuffers(1, &gpuBufferPairs[pair].arrayBuffer);
        glGenBuffers(1, &gpuBufferPairs[pair].elementBuffer);
        BuildBoxModel(slot, hx, hy, hz);
    }

    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetRenderState();
        ResetModelTables();
        renderWidth = SIZE;
        renderHeight = SIZE;
        SetupShaderPrograms();
        ASSERT_TRUE(shaderPrograms[PROGRAM_SHADOW_VOLUME].built);
        ASSERT_TRUE(shaderPrograms[PROGRAM_LANDSCAPE_MASK].built);
        savedMask = shadowMaskTexture;
        savedDepth = distanceTexture;
        shadowMaskTexture = MASK_SLOT;
        distanceTexture = DEPTH_SLOT;
        MakeTarget(MASK_SLOT);
        MakeTarget(DEPTH_SLOT);
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, SIZE, SIZE);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, zdTextures[MASK_SLOT].glName, 0);

        // Looking straight down from y = 100: right is +x, up is -z.
        glViewport(0, 0, SIZE, SIZE);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -16, 16, -16, 16, 1, 200);
        Vec3 eye = {0, 100, 0};
        Mat3 basis = {{1, 0, 0, 0, 0, -1, 0, 1, 0}};
        ZDMakeCameraMatrix(&viewMatrices.view, &eye, &basis);
        ZDSetModelTransform(nullptr, nullptr);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);

        // A 64 x 1 x 64 slab with its top at y = 0 (drawn, casts nothing)
        // and an 8-unit box from y = 6 to 14 (casts).
        MakeModel(PLANE_MODEL, 32, 0.5f, 32);
        MakeModel(BOX_MODEL, 4, 4, 4);
        Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        Vec3 planeAt = {0, -0.5f, 0};
        Vec3 boxAt = {0, 10, 0};
        AddStaticInstance(PLANE_MODEL, 0, 0, &planeAt, &identity);
        AddStaticInstance(BOX_MODEL, 0, INSTANCE_CASTS_SHADOW, &boxAt, &identity);
        SortStaticInstances();
        // The sun 45 degrees up toward +x: the shadow falls toward -x.
        lightDirection = Vec3{0.70710678f, 0.70710678f, 0.0f};
    }

    void TearDown() override
    {
        // The pass leaves the frame's state (alpha writes off, culling on):
        // later tests in this process expect GL's defaults.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &depthStencil);
        shadowMaskTexture = savedMask;
        distanceTexture = savedDepth;
        ResetLightState();
        ResetModelTables();
        ResetGpuBufferPairs();
        ResetRenderState();
        ZDResetDrawLayer();
    }

    // The pixel of a target under world point (x, z).
    TestPixel Read(int slot, float x, float z)
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, zdTextures[slot].glName, 0);
        int column = (int)((x + 16.0f) * 2.0f);
        int row = (int)((16.0f - z) * 2.0f);  // GL rows count from the bottom, and up is -z
        TestPixel p;
        glReadPixels(column, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }
};

TEST_F(ShadowMaskScene, BoxOverAPlaneShadowsOnlyWhereItsVolumeMeetsThePlane)
{
    RenderShadowMask();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    struct { float x, z; bool lit; const char* what; } cases[] = {
        {-10.0f, 0.0f, false, "plane in the box's shadow"},
        {-12.0f, 2.0f, false, "plane in the box's shadow"},
        {10.0f, 0.0f, true, "plane beside the box, toward the sun"},
        {-10.0f, 10.0f, true, "plane beside the shadow"},
        {0.0f, 0.0f, true, "the box's own top"},
    };
    for (auto c : cases) {
        TestPixel p = Read(MASK_SLOT, c.x, c.z);
        if (c.lit) {
            EXPECT_EQ(p.r, 255) << c.what;
            EXPECT_NEAR(p.g, 128, 1) << c.what;
        } else {
            EXPECT_EQ(p.r, 0) << c.what;
            EXPECT_EQ(p.g, 0) << c.what;
        }
        EXPECT_EQ(p.b, 0) << c.what;
        EXPECT_EQ(p.a, 0) << c.what;
    }
}

TEST_F(ShadowMaskScene, ShadowOnlyCastersHideNothingAndTheDebugViewCastsNone)
{
    // Flagged shadow-only, the box is left out of the pre-pass: the plane
    // shows through where the box stood, and the shadow still falls.
    staticInstances[1].flags = INSTANCE_CASTS_SHADOW | INSTANCE_SHADOW_ONLY;
    RenderShadowMask();
    TestPixel where = Read(DEPTH_SLOT, 0.5f, 0.5f);
    EXPECT_EQ(where.g, 100);  // the plane's top, 100 units below the eye
    EXPECT_EQ(Read(MASK_SLOT, 0.5f, 0.5f).r, 255);
    EXPECT_EQ(Read(MASK_SLOT, -3.0f, 0.0f).r, 0);
    EXPECT_EQ(Read(MASK_SLOT, -10.0f, 0.0f).r, 0);
    // The debug view replaces the placed models: no instance casts.
    debugObjectPass = 1;
    RenderShadowMask();
    debugObjectPass = 0;
    EXPECT_EQ(Read(MASK_SLOT, -10.0f, 0.0f).r, 255);
}

TEST_F(ShadowMaskScene, AnEyeInsideAVolumeStillSeesTheShadow)
{
    // The eye 3 units above the plane, inside the box's volume, looking
    // down: the volume's near side is cut away by the near plane, so only
    // counting the faces behind the surface finds the shadow.
    ZDMakeOrthoMatrix(&viewMatrices.projection, -16, 16, -16, 16, 0.5f, 200);
    Vec3 eye = {0, 3, 0};
    Mat3 basis = {{1, 0, 0, 0, 0, -1, 0, 1, 0}};
    ZDMakeCameraMatrix(&viewMatrices.view, &eye, &basis);
    ZDSetModelTransform(nullptr, nullptr);
    RenderShadowMask();
    EXPECT_EQ(Read(MASK_SLOT, -8.0f, 0.0f).r, 0);   // under the eye, in the shadow
    EXPECT_EQ(Read(MASK_SLOT, 8.0f, 0.0f).r, 255);  // toward the sun, lit
}

TEST_F(ShadowMaskScene, WithoutTheBatchSetUpTheMaskReadsLit)
{
    // A frame drawn before the drawing layer's batch exists (as in a
    // start-up that failed half way) must not draw from unset buffers.
    ZDResetBatchState();
    RenderShadowMask();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(Read(MASK_SLOT, -10.0f, 0.0f).r, 255);
    EXPECT_EQ(Read(MASK_SLOT, 10.0f, 0.0f).r, 255);
}

TEST_F(ShadowMaskScene, DistanceTargetCodesTheSurfaceAndLeavesTheSkyWhite)
{
    // Without the slab only the box is drawn: the corners show sky.
    ClearStaticInstances();
    Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Vec3 boxAt = {0, 10, 0};
    AddStaticInstance(BOX_MODEL, 0, INSTANCE_CASTS_SHADOW, &boxAt, &identity);
    SortStaticInstances();
    RenderShadowMask();
    TestPixel sky = Read(DEPTH_SLOT, -14.0f, -14.0f);
    EXPECT_EQ(sky.r, 255);
    EXPECT_EQ(sky.g, 255);
    EXPECT_EQ(sky.b, 255);
    // The box's top is 86 units from the eye: code (0, 86, 0) / 255.
    TestPixel top = Read(DEPTH_SLOT, 0.5f, 0.5f);
    EXPECT_EQ(top.r, 0);
    EXPECT_EQ(top.g, 86);
    EXPECT_NEAR(top.b, 0, 2);
    // The sky pixel is lit in the mask (no volume lies behind it).
    EXPECT_EQ(Read(MASK_SLOT, -14.0f, -14.0f).r, 255);
}

}  // namespace
