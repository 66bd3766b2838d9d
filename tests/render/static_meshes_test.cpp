// Sphere markers drawn for real: a level-2 sphere of scale 4 covers its
// disc in the caller's constant colour, at the origin when no position is
// given, and a level out of range draws nothing.
#include <gtest/gtest.h>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "models/sphere_meshes.h"
#include "render/static_meshes.h"
#include "support/gl_context.h"

namespace {

constexpr int SIZE = 64;  // pixels; the view spans -8..8 units, 4 pixels per unit

class SphereMarker : public GLTestBase {
protected:
    int FramebufferWidth() const override { return SIZE; }
    int FramebufferHeight() const override { return SIZE; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetSphereMeshes();
        BuildSphereMeshes();
        BindTestFramebuffer();
        glViewport(0, 0, SIZE, SIZE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -8, 8, -8, 8, -100, 100);
        Mat4 identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        viewMatrices.view = identity;
        viewMatrices.model = identity;
        ZDUpdateViewProducts();
        glUseProgram(batchProgram.program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, batchProgram.whiteTexture);
        glVertexAttrib4f(2, 1.0f, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        ResetSphereMeshes();
        ZDResetDrawLayer();
    }
};

TEST_F(SphereMarker, ScaleFourCoversItsDiscInTheConstantColour)
{
    DrawStaticMesh(nullptr, 4.0f, 2);
    const TestPixel red = {255, 0, 0, 255};
    // Row and column through the centre: 3.5 units out is inside, 4.5 outside.
    struct { int x, y; bool inside; } cases[] = {
        {32, 32, true}, {32 + 14, 32, true}, {32 - 14, 32, true}, {32, 32 - 14, true},
        {32 + 18, 32, false}, {32, 32 + 18, false}, {2, 2, false},
    };
    for (auto c : cases) {
        TestPixel p = ReadTestPixel(c.x, c.y);
        EXPECT_EQ(p.r == 255 && p.g == 0 && p.b == 0, c.inside) << c.x << "," << c.y;
    }
    // The disc's area is close to pi r^2 of 16 pixels (128 triangles).
    int covered = CountTestPixelsRgb(0, 0, SIZE, SIZE, red, 0);
    EXPECT_GT(covered, 700);
    EXPECT_LT(covered, 830);
    // The model matrix is the identity again.
    EXPECT_EQ(viewMatrices.model.m[0], 1.0f);
    EXPECT_EQ(viewMatrices.model.m[12], 0.0f);
}

TEST_F(SphereMarker, PositionMovesItAndABadLevelDrawsNothing)
{
    Vec3 at = {4.0f, 0.0f, 0.0f};
    DrawStaticMesh(&at, 1.0f, 1);
    EXPECT_EQ(ReadTestPixel(32 + 16, 32).r, 255);
    EXPECT_EQ(ReadTestPixel(32, 32).r, 0);
    ClearTestFramebuffer(0, 0, 0, 0);
    DrawStaticMesh(nullptr, 4.0f, SPHERE_MESH_LEVELS);
    DrawStaticMesh(nullptr, 4.0f, -1);
    EXPECT_EQ(CountTestPixels(0, 0, SIZE, SIZE, TestPixel{0, 0, 0, 0}, 0), SIZE * SIZE);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
