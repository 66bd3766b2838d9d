// The city inside the whole world frame: a Brick in front of the camera is
// listed near, its cell mesh shows in the output texture, and its part quad
// reaches the frame's transparent faces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "city_fixture.h"
#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/city_draw.h"
#include "render/level_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/transparent_faces.h"
#include "render/world_frame.h"
#include "support/world_frame_setup.h"
#include "world/block_staging.h"
#include "world/world_memory.h"

namespace {

constexpr int W = 128, H = 72;
constexpr int RED_SLOT = 100, MATERIAL_SLOT = 102;
constexpr int RED_MATERIAL = 5;

class CityFrameTest : public CityFixture {
protected:
    int FramebufferWidth() const override { return W; }
    int FramebufferHeight() const override { return H; }
    void SetUp() override
    {
        CityFixture::SetUp();
        if (batchProgram.program == 0)
            ZDInitBatchRenderer();
        StartRenderer(W, H);
        CreateSolidTexture(RED_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 255, 0, 0, 255);
        CreateSolidTexture(MATERIAL_SLOT, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0, 200, 0, 255);
        cityTextureSlots[RED_MATERIAL][CITY_TEXTURE_COLOUR] = RED_SLOT;
        cityTextureSlots[RED_MATERIAL][CITY_TEXTURE_MATERIAL] = MATERIAL_SLOT;
        LookAlong(Vec3{16, 16, 60}, 0);
        worldCameraTangent = 1.0f;
    }
    void TearDown() override
    {
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int s : {RED_SLOT, MATERIAL_SLOT})
            if (zdTextures[s].glName) {
                glDeleteTextures(1, &zdTextures[s].glName);
                zdTextures[s].glName = 0;
            }
        CityFixture::TearDown();
        renderWidth = renderHeight = 0;
        BindTestFramebuffer();
    }

    // The output texture's pixel at the centre.
    static std::vector<uint8_t> CentrePixel()
    {
        std::vector<uint8_t> pixels(W * H * 4);
        glBindTexture(GL_TEXTURE_2D, zdTextures[outputTexture].glName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const uint8_t* p = &pixels[((H / 2) * W + W / 2) * 4];
        return std::vector<uint8_t>(p, p + 4);
    }
};

TEST_F(CityFrameTest, ABrickInFrontIsDrawnAndItsPartsReachTheGlass)
{
    RenderWorldFrame();
    const std::vector<uint8_t> sky = CentrePixel();

    // A wall at z = 0 facing the camera, clockwise seen from the front.
    const int32_t b = AddBrick(0, 0, 0);
    BrickVertex v[4]{};
    const float xs[4] = {-16, -16, 48, 48}, ys[4] = {0, 32, 32, 0};
    for (int k = 0; k < 4; ++k) {
        v[k].position = Vec3{xs[k], ys[k], 0};
        v[k].normal = Vec3{0, 0, 1};
    }
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_VERTICES, b, v, sizeof(v)), 1);
    ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_CELL_INDICES, b, idx, sizeof(idx)), 1);
    AddGroup(b, RED_MATERIAL, 2, 0);
    MarkQuartersEmpty(b);
    const int32_t n = ClaimBrickMesh(b, 0);
    ASSERT_GE(n, 0);
    BrickMeshPart& part = brickMeshes[n].parts[0];
    brickMeshes[n].partCount = 1;
    part.shown = 1;
    part.corners[0] = Vec3{10, 10, 4};
    part.corners[1] = Vec3{10, 14, 4};
    part.corners[2] = Vec3{14, 14, 4};
    part.corners[3] = Vec3{14, 10, 4};

    RenderWorldFrame();
    EXPECT_EQ(visibleChunkList.count, 1);
    EXPECT_EQ(visibleChunkList.order[0], b);
    EXPECT_EQ(transparentFaceCount, 1);
    const std::vector<uint8_t> wall = CentrePixel();
    // The atmosphere pass still adds the haze of an all-sky distance target
    // (the shadow-mask pre-pass is not in this frame yet), so the wall shows
    // as a change of the centre pixel rather than a pure colour.
    int change = 0;
    for (int c = 0; c < 3; ++c)
        change += std::abs((int)wall[c] - (int)sky[c]);
    EXPECT_GT(change, 60) << "the wall in front of the sky";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
