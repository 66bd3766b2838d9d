// The atmosphere pass against a CPU reference of its scattering: sky pixels
// (up, at the horizon, and down past it onto the planet) and a surface at a
// known encoded distance, plus the state the pass leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "render/atmosphere.h"
#include "render/light_state.h"
#include "render/render_reset.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "render/gl_state_restore.h"
#include "support/gl_context.h"

namespace {

constexpr int W = 64;
constexpr int H = 36;
// This equals H / W (36 / 64), and ExpectPixel scales the vertical view component by it, so it has
// to change along with the size.
constexpr float ASPECT = 0.5625f;

struct V3 {
    double x, y, z;
};
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normal(V3 a) { return Scale(a, 1.0 / std::sqrt(Dot(a, a))); }

// Distance from p to where the ray leaves a sphere about the origin; dir must have unit length and
// p lie inside. With p = (0, 3, 0), r = 5 and dir straight up, s = 3 and b2 = 0, giving 5 - 3 = 2.
// The max keeps the root real when rounding or a miss makes r * r - b2 negative.
double ToOuter(V3 p, V3 dir, double r)
{
    const double s = Dot(p, dir);
    const double b2 = Dot(p, p) - s * s;
    return std::sqrt(std::max(r * r - b2, 0.0)) - s;
}

// Distance to the near hit on the sphere, where 0 means no hit: the ray points away (s < 0) or
// passes wide (b2 > r * r). From (0, 5, 0) straight down with r = 3 it gives 5 - 3 = 2.
double ToPlanet(V3 p, V3 dir, double r)
{
    const double s = -Dot(p, dir);
    if (s < 0)
        return 0;
    const double b2 = Dot(p, p) - s * s;
    if (b2 > r * r)
        return 0;
    return s - std::sqrt(r * r - b2);
}

double ToSrgb(double c) { return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// The pass's colour for one view vector and one distance code (r, g, b in
// 0..1), written from the description of the scattering.
void ReferenceColour(V3 view, V3 light, V3 eye, const float code[3], double out[3])
{
    const double k0 = atmosphereConstants[0], scale = atmosphereConstants[1], H_ = atmosphereConstants[2],
                 R = atmosphereConstants[3];
    const V3 v = Normal(view), l = Normal(light);
    // The channels are byte / 255, so the decoded value is slightly above the plain byte sum: (3,
    // 232, 0) gives 771.0 + 232.9 = 1003.9. All ones give 65793, which passes the 65536 limit
    // below and marks sky.
    double d = code[0] * 65536.0 + code[1] * 256.0 + code[2];
    if (d > 65536.0) {
        // Sky has no surface distance, so the path ends at the planet if the ray hits it and at
        // the outer shell otherwise.
        d = ToPlanet(eye, v, R);
        if (d <= 0)
            d = ToOuter(eye, v, R + H_);
    } else {
        d *= scale;
    }
    const int n = 4;
    const double vl = Dot(v, l);
    const double phase = 3.0 / (16.0 * 3.14159265359) * (1 + vl * vl);
    for (int c = 0; c < 3; c++) {
        const double k = atmosphereWavelength[c] * k0;
        const double outscatter = d / n * k, ext = k * 0.5;
        // A bright spot around the light direction, zero up to a cosine of 0.9998 and capped at
        // 16. It is the starting colour, so the steps below dim it like anything else behind the
        // air.
        double colour = d > 4.0 ? std::min(std::max(vl - 0.9998, 0.0) * 262144.0, 16.0) : 0.0;
        for (int i = 0; i < n; i++) {
            // Samples run from the far end towards the eye (f = 1, 0.75, 0.5, 0.25), because each
            // step dims what lies behind it before adding its own light.
            const double f = 1.0 - (double)i / n;
            const V3 q = Add(eye, Scale(v, d * f));
            const double sunPath = ToOuter(q, l, R + H_);
            // Height factor: 1 at radius R, 0 at R + H_. Squared and times 8, density is 8 at the
            // ground and 2 halfway up; the clamp holds samples rounded below the surface at 1.
            double h = std::clamp(1.0 - (std::sqrt(Dot(q, q)) - R) / H_, 0.0, 1.0);
            h *= h;
            const double density = 8 * h;
            const double rayleigh = 6 * std::exp(-sunPath * density * 0.25 * k);
            colour = colour * std::exp(-outscatter * density) +
                     (1 - std::exp(-d / n * ext * density)) * rayleigh * phase * k / ext;
        }
        out[c] = ToSrgb(colour);
    }
}

class AtmosphereTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetRenderState();
        renderWidth = W;
        renderHeight = H;
        CreateFramebuffers();
        SetupShaderPrograms();
        worldCameraPosition = {1000, 50, 1000};
        // The reference takes this as the eye position measured from the planet's centre; it does
        // not read worldCameraPosition.
        atmospherePosition = {0.1f, 637.1f + 0.005f, 0.1f};
        // ExpectPixel builds its view vectors along -z with no rotation and a horizontal tangent
        // of 1, so it relies on this identity basis and on the tangent below.
        worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        fieldOfViewTangent = 1.0f;
        lightDirection = {0.6f, 0.8f, 0.0f};
    }
    void TearDown() override
    {
        RestoreDefaultGLState();
        ResetRenderState();
        renderWidth = renderHeight = 0;
        BindTestFramebuffer();
    }

    void FillDistance(uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> texels(W * H * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = 255;
        }
        glBindTexture(GL_TEXTURE_2D, zdTextures[distanceTexture].glName);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Runs the pass over a black scene colour and returns its float pixels.
    std::vector<float> Render()
    {
        // The alpha of 1 cleared here is what ExpectPixel checks. A second call in one test may
        // clear with alpha writes still off, and then keeps the 1 from the first clear.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[sceneFramebuffer].framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderAtmosphere(ASPECT);
        std::vector<float> pixels(W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_FLOAT, pixels.data());
        return pixels;
    }

    void ExpectPixel(const std::vector<float>& pixels, int px, int py, const float code[3])
    {
        // Samples at pixel centres, with rows counted from the bottom as glReadPixels returns
        // them, so row H - 1 looks highest.
        const double x = (px + 0.5) / W, y = (py + 0.5) / H;
        const V3 view = {(2 * x - 1) * 1.0, (2 * y - 1) * ASPECT, -1.0};
        double expected[3];
        ReferenceColour(view, {lightDirection.x, lightDirection.y, lightDirection.z},
                        {atmospherePosition.x, atmospherePosition.y, atmospherePosition.z}, code, expected);
        const float* got = &pixels[(py * W + px) * 4];
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(got[c], expected[c], 0.01 + 0.01 * expected[c]) << "pixel " << px << "," << py << " channel " << c;
        EXPECT_FLOAT_EQ(got[3], 1.0f);  // alpha is not written
    }
};

TEST_F(AtmosphereTest, SkyPixelsMatchTheReference)
{
    FillDistance(255, 255, 255);
    const std::vector<float> pixels = Render();
    const float sky[3] = {1, 1, 1};
    // Top (up into the sky), middle (just below the horizon: the ray meets
    // the planet far away) and bottom (onto the ground nearby).
    for (int row : {H - 1, H / 2, 0})
        for (int column : {0, W / 2})
            ExpectPixel(pixels, column, row, sky);
    // Looking up is bluer than red; the sky is not black.
    const float* top = &pixels[((H - 1) * W + W / 2) * 4];
    EXPECT_GT(top[2], top[0]);
    EXPECT_GT(top[2], 0.05f);
}

TEST_F(AtmosphereTest, ASurfaceAddsTheScatteringOfItsDistance)
{
    // Bytes (3, 232, 0) decode to about 1004 world units.
    FillDistance(3, 232, 0);
    const std::vector<float> pixels = Render();
    const float code[3] = {3 / 255.0f, 232 / 255.0f, 0};
    for (int row : {0, H / 2, H - 1})
        ExpectPixel(pixels, W / 3, row, code);
    // Nearer surfaces get less haze than the sky behind them.
    FillDistance(0, 10, 0);
    const std::vector<float> near = Render();
    // Compares blue (+ 2) at one pixel: about 10 units of air against about 1004.
    EXPECT_LT(near[(H / 2 * W + W / 3) * 4 + 2], pixels[(H / 2 * W + W / 3) * 4 + 2]);
}

TEST_F(AtmosphereTest, LeavesTheFrameState)
{
    FillDistance(255, 255, 255);
    Render();
    // The starting values differ from the expected ones, so a query that writes nothing fails the
    // checks.
    GLint depthTest = 0, depthWrites = 0, cull = 0, blend = 0, program = -1, front = 0;
    GLboolean colourMask[4];
    glGetIntegerv(GL_DEPTH_TEST, &depthTest);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetIntegerv(GL_CULL_FACE, &cull);
    glGetIntegerv(GL_BLEND, &blend);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_FRONT_FACE, &front);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    EXPECT_EQ(depthTest, 1);
    EXPECT_EQ(depthWrites, 1);
    EXPECT_EQ(cull, 1);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(front, GL_CW);
    EXPECT_EQ(colourMask[3], GL_FALSE);
    // Undoes the state the pass leaves on; with alpha still masked, a later glClear would not
    // write alpha.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

}  // namespace
