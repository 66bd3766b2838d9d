// Sky colours: the ambient and diffuse light for the sun at the zenith, at
// 30 degrees, on the horizon and straight down, and the path lengths that
// drive them.
#include <gtest/gtest.h>

#include <cmath>

#include "render/light_state.h"
#include "render/sky.h"

namespace {

// Pins the sky's numbers at two levels: the path length as a plain function of direction, then the
// light colours, which pass through globals, with lightDirection set before ComputeSkyColors and
// lightAmbient and lightDiffuse read after it.
TEST(SkyColours, PathToTheEdgeOfTheAir)
{
    // The rows fit sqrt(16128 + (496 y)^2) - 496 y: straight up 512 - 496 = 16, straight down 512
    // + 496 = 1008. The last direction has length 2 and expects about 16.19, not 16, so the input
    // is not normalised.
    struct { Vec3 d; float path; } cases[] = {
        {{0, 1, 0}, 16.0f},
        {{1, 0, 0}, 126.99606f},   // sqrt(16128)
        {{0, -1, 0}, 1008.0f},
        {{0, 2, 0}, 2.0f * (std::sqrt(16128.0f + 4.0f * 246016.0f) - 992.0f)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AtmospherePathLength(c.d), c.path, 1e-3f) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(SkyColours, AmbientAndDiffuseBySunHeight)
{
    // Straight down, ambient goes negative rather than being clamped, while diffuse is zero; those
    // larger values get the wider tolerance.
    struct { Vec3 sun; float ambient[3]; float diffuse[3]; float tolerance; } cases[] = {
        {{0, 1, 0}, {1.3615f, 1.2386f, 0.9548f}, {0.8899f, 0.8393f, 0.7040f}, 1e-4f},
        {{0, 0.5f, 0.8660254f}, {1.2764f, 1.1611f, 0.8951f}, {0.7183f, 0.6421f, 0.4587f}, 1e-4f},
        {{0, 0, 1}, {0, 0, 0}, {0.1751f, 0.1100f, 0.0272f}, 1e-4f},
        {{0, -1, 0}, {-20.42f, -18.58f, -14.32f}, {0, 0, 0}, 1e-2f},
    };
    for (const auto& c : cases) {
        lightDirection = c.sun;
        ComputeSkyColors();
        const float ambient[3] = {lightAmbient.x, lightAmbient.y, lightAmbient.z};
        const float diffuse[3] = {lightDiffuse.x, lightDiffuse.y, lightDiffuse.z};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(ambient[k], c.ambient[k], c.tolerance) << "sun y " << c.sun.y << " channel " << k;
            EXPECT_NEAR(diffuse[k], c.diffuse[k], c.tolerance) << "sun y " << c.sun.y << " channel " << k;
        }
    }
    // The light state is global, so the last case's sun would otherwise carry over into later
    // tests.
    ResetLightState();
}

}  // namespace
