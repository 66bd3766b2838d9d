#include "draw/gl.h"
#include "draw/view.h"

#include "draw_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// (x, y, z, 1) * m, returning x, y, z, w.
void TransformRow(const Mat4& m, float x, float y, float z, float out[4])
{
    for (int j = 0; j < 4; j++)
        out[j] = x * m.m[j] + y * m.m[4 + j] + z * m.m[8 + j] + m.m[12 + j];
}

Mat3 QuarterTurnAboutZ()
{
    // The identity turned a quarter turn about z: rows (0,-1,0), (1,0,0), (0,0,1).
    return Mat3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
}

}  // namespace

TEST(Letterbox, LargestCentred16by9Rectangle)
{
    struct Case {
        int w, h;
        LetterboxRect expected;
    };
    const Case cases[] = {
        {1280, 720, {1280, 720, 0, 0}},
        {1920, 1200, {1920, 1080, 0, 60}},
        {1000, 1000, {1000, 563, 0, 218}},
        {2000, 900, {1600, 900, 200, 0}},
        {2560, 1080, {1920, 1080, 320, 0}},
    };
    for (const Case& c : cases) {
        const LetterboxRect r = ZDLetterboxFor(c.w, c.h);
        EXPECT_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    }
    windowWidth = 1920;
    windowHeight = 1200;
    ZDComputeLetterbox();
    EXPECT_EQ(letterboxRect.height, 1080);
    EXPECT_EQ(letterboxRect.y, 60);
    ZDResetViewState();
}

TEST(VirtualRect, MapsThroughTheTargetWithGLOriginAtTheBottom)
{
    // The top-left quarter of the screen is the upper half of the target in GL rows.
    PixelRect p = ZDMapVirtualRect(0, 0, 512, 288, 1024, 576, 1024.0f, 576.0f);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 288);
    EXPECT_EQ(p.w, 512);
    EXPECT_EQ(p.h, 288);

    // A character preview rectangle on a 1280x720 window.
    p = ZDMapVirtualRect(100, 50, 200, 100, 1280, 720, 1024.0f, 576.0f);
    EXPECT_EQ(p.x, 125);
    EXPECT_EQ(p.w, 250);
    EXPECT_EQ(p.h, 125);
    EXPECT_EQ(p.y, 532);   // (576 - 150) * 720 / 576 = 532.5, truncated

    const PixelRect s = ZDMapVirtualRectF(0, 0, 1024, 576, 1024, 576, 1024.0f, 576.0f);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.w, 1024);
    EXPECT_EQ(s.h, 576);
}

TEST(Perspective, ReversedDepthPutsNearInElement14AndIgnoresFar)
{
    Mat4 a, b;
    ZDMakePerspectiveMatrix(&a, 0.5f, 1000.0f, 1.0f, 1024, 576, 1);
    ZDMakePerspectiveMatrix(&b, 0.5f, 5.0f, 1.0f, 1024, 576, 1);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    EXPECT_FLOAT_EQ(a.m[0], 1.0f);
    EXPECT_FLOAT_EQ(a.m[5], 1024.0f / 576.0f);
    EXPECT_EQ(a.m[10], 0.0f);
    EXPECT_EQ(a.m[11], -1.0f);
    EXPECT_EQ(a.m[14], 0.5f);
    EXPECT_EQ(a.m[15], 0.0f);

    // Depth after the divide is near / distance: 1 at the near plane.
    float clip[4];
    TransformRow(a, 0, 0, -0.5f, clip);
    EXPECT_FLOAT_EQ(clip[2] / clip[3], 1.0f);
    TransformRow(a, 0, 0, -50.0f, clip);
    EXPECT_FLOAT_EQ(clip[2] / clip[3], 0.01f);
}

TEST(Perspective, StandardFormMapsNearAndFarToMinusOneAndOne)
{
    Mat4 m;
    ZDMakePerspectiveMatrix(&m, 0.125f, 1024.0f, 1.0f, 1024, 640, 0);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[5], 1.6f);
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_FLOAT_EQ(m.m[10], -(1024.125f / 1023.875f));
    float clip[4];
    TransformRow(m, 0, 0, -0.125f, clip);
    EXPECT_NEAR(clip[2] / clip[3], -1.0f, 1e-5);
    TransformRow(m, 0, 0, -1024.0f, clip);
    EXPECT_NEAR(clip[2] / clip[3], 1.0f, 1e-5);
    // The tangent is x / distance at the right edge.
    TransformRow(m, 10.0f, 0, -10.0f, clip);
    EXPECT_FLOAT_EQ(clip[0] / clip[3], 1.0f);
}

TEST(Perspective, WideViewportWithANarrowTangentMapsTheFrustumEdges)
{
    // 1280 x 720 with tangent 0.75: at 8 in front the right edge lies at
    // x = 6 and the top edge at y = 6 x 720 / 1280 = 3.375.
    struct Case
    {
        int reversed;
        float x, y, z;
        float wantX, wantY, wantDepth;
    };
    const Case cases[] = {
        {0, 6.0f, 3.375f, -8.0f, 1.0f, 1.0f, 0.9391159f}, // (8 x 300.25 - 150) / 299.75 / 8
        {0, -3.0f, 1.6875f, -8.0f, -0.5f, 0.5f, 0.9391159f},
        {0, 0.0f, 0.0f, -0.25f, 0.0f, 0.0f, -1.0f},
        {0, 0.0f, 0.0f, -300.0f, 0.0f, 0.0f, 1.0f},
        {1, 6.0f, -3.375f, -8.0f, 1.0f, -1.0f, 0.03125f},
        {1, -1.5f, 0.84375f, -2.0f, -1.0f, 1.0f, 0.125f},
    };
    for (const Case& c : cases)
    {
        Mat4 m;
        ZDMakePerspectiveMatrix(&m, 0.25f, 300.0f, 0.75f, 1280, 720, c.reversed);
        float clip[4];
        TransformRow(m, c.x, c.y, c.z, clip);
        EXPECT_NEAR(clip[0] / clip[3], c.wantX, 1e-5f) << c.reversed << " " << c.z;
        EXPECT_NEAR(clip[1] / clip[3], c.wantY, 1e-5f) << c.reversed << " " << c.z;
        EXPECT_NEAR(clip[2] / clip[3], c.wantDepth, 1e-5f) << c.reversed << " " << c.z;
    }
}

// Every element of a camera matrix, for a frame of nine unequal numbers held
// in a record whose next fields are not zero: the columns past the frame's
// three stay 0 and nothing is read from beyond the frame.
TEST(Transforms, CameraMatrixOfAnUnequalFrameInAllSixteenElements)
{
    struct CameraRecord
    {
        Mat3 orientation;
        float after[12];
    };
    CameraRecord camera = {{{0.6f, -0.2f, 0.7f, 0.3f, 0.9f, -0.1f, -0.8f, 0.4f, 0.5f}},
                           {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}};
    const Vec3 p{1.5f, -2.0f, 4.0f};
    Mat4 view;
    ZDMakeCameraMatrix(&view, &p, &camera.orientation);
    const float* r = camera.orientation.m;
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++)
            EXPECT_FLOAT_EQ(view.m[row * 4 + col], r[col * 3 + row]) << row << " " << col;
        EXPECT_EQ(view.m[row * 4 + 3], 0.0f) << row;
        // The last row moves the camera's position to the origin.
        EXPECT_NEAR(view.m[12 + row], -(p.x * r[row * 3] + p.y * r[row * 3 + 1] + p.z * r[row * 3 + 2]), 1e-5f) << row;
    }
    EXPECT_EQ(view.m[15], 1.0f);
}

TEST(Transforms, CameraModelAndScale)
{
    ZDResetViewState();
    // Camera with both pointers null: view stays identity.
    ASSERT_EQ(ZDSetCamera(nullptr, nullptr), 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(viewMatrices.view.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    // A world point goes to (v - p) * transpose(M): its coordinates along the
    // camera's axes.
    const Vec3 p = {1, 2, 3};
    const Mat3 m = QuarterTurnAboutZ();
    ZDSetCamera(&p, &m);
    float out[4];
    TransformRow(viewMatrices.view, 1 + 1.0f, 2, 3, out);   // p + (1, 0, 0)
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    TransformRow(viewMatrices.view, 1, 2, 3 + 4.0f, out);
    EXPECT_FLOAT_EQ(out[2], 4.0f);

    // A model point goes to v * M + p.
    const Vec3 q = {10, 20, 30};
    ZDSetModelTransform(&q, &m);
    TransformRow(viewMatrices.model, 1, 0, 0, out);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 19.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);

    // The scale acts in the model's own frame, before placement.
    ZDSetModelTransform(&q, nullptr);
    ZDScaleModel(2, 2, 2);
    TransformRow(viewMatrices.model, 1, 0, 0, out);
    EXPECT_FLOAT_EQ(out[0], 12.0f);
    EXPECT_FLOAT_EQ(out[1], 20.0f);
    EXPECT_FLOAT_EQ(out[2], 30.0f);

    // An unequal scale under a turn: (1,1,1) scales to (2,3,5) first, whose
    // turn is 2 x (0,-1,0) + 3 x (1,0,0) + 5 x (0,0,1) = (3,-2,5).
    ZDSetModelTransform(&q, &m);
    ZDScaleModel(2, 3, 5);
    TransformRow(viewMatrices.model, 1, 1, 1, out);
    EXPECT_FLOAT_EQ(out[0], 13.0f);
    EXPECT_FLOAT_EQ(out[1], 18.0f);
    EXPECT_FLOAT_EQ(out[2], 35.0f);

    // Products: modelView = model * view, mvp = modelView * projection.
    Mat4 expected;
    ZDMultiplyMat4(&expected, &viewMatrices.model, &viewMatrices.view);
    EXPECT_EQ(0, std::memcmp(&expected, &viewMatrices.modelView, sizeof(expected)));
    ZDMultiplyMat4(&expected, &viewMatrices.modelView, &viewMatrices.projection);
    EXPECT_EQ(0, std::memcmp(&expected, &viewMatrices.mvp, sizeof(expected)));
    ZDResetViewState();
}

using ViewGLTest = DrawGLTest;

TEST_F(ViewGLTest, Begin2DMapsTheVirtualScreenWithTheOriginTopLeft)
{
    float out[4];
    TransformRow(viewMatrices.mvp, 0, 0, 0, out);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    TransformRow(viewMatrices.mvp, 1024, 576, 0, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 576);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ViewGLTest, ViewportCallsSetTheMappedRectangles)
{
    GLint r[4];
    ZDSetViewportOrtho(0, 0, 512, 288, 512, 512, 512);
    glGetIntegerv(GL_VIEWPORT, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 288);
    EXPECT_EQ(r[2], 512);
    EXPECT_EQ(r[3], 288);

    renderWidth = 2048;
    renderHeight = 1152;
    reverseDepth = 1;
    ZDSetSceneViewport(0, 0, 1024, 576, 0.25f, 4096.0f, 1.0f);
    glGetIntegerv(GL_VIEWPORT, r);
    EXPECT_EQ(r[2], 2048);
    EXPECT_EQ(r[3], 1152);
    glGetIntegerv(GL_SCISSOR_BOX, r);
    EXPECT_EQ(r[2], 2048);
    EXPECT_EQ(r[3], 1152);
    EXPECT_EQ(viewMatrices.projection.m[14], 0.25f);
    EXPECT_EQ(viewMatrices.projection.m[10], 0.0f);

    ZDSetScissor(0, 0, 1024, 576);
    glGetIntegerv(GL_SCISSOR_BOX, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 1024);
    EXPECT_EQ(r[3], 576);
}
