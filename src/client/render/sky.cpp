// Sky colours: the ambient and diffuse light of the frame from the sun's
// direction.
#include "render/sky.h"

#include <cmath>

#include "render/light_state.h"

const float skyExtinction[3] = {0.5f, 0.625f, 1.0f};

// The sky light is sampled at the zenith and the four horizontal axes; the
// zenith counts 0.75, each horizontal sample 0.5.
static const Vec3 SKY_SAMPLES[5] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
static constexpr float ZENITH_WEIGHT = 0.75f;
static constexpr float HORIZON_WEIGHT = 0.5f;
static constexpr float AMBIENT_SCALE = 0.75f;
static constexpr float DIFFUSE_SCALE = 1.125f;

float AtmospherePathLength(Vec3 d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float r2 = ATMOSPHERE_RADIUS * ATMOSPHERE_RADIUS;
    const float p2 = PLANET_RADIUS * PLANET_RADIUS;
    return (std::sqrt(r2 - p2 + p2 * d.y * d.y) - PLANET_RADIUS * d.y) * length;
}

void ComputeSkyColors()
{
    const float sunDepth = AtmospherePathLength(lightDirection) * OPTICAL_DEPTH_SCALE;
    float skyDepth[5];
    for (int i = 0; i < 5; i++)
        skyDepth[i] = AtmospherePathLength(SKY_SAMPLES[i]) * HORIZON_PATH_SCALE * OPTICAL_DEPTH_SCALE;
    const float below = 1.0f - lightDirection.y;
    const float fade = 1.0f - below * below * below * below;
    float ambient[3], diffuse[3];
    for (int c = 0; c < 3; c++) {
        const float k = skyExtinction[c];
        float horizon = 0.0f;
        for (int i = 1; i < 5; i++)
            horizon += std::exp(-k * skyDepth[i]);
        ambient[c] = (ZENITH_WEIGHT * std::exp(-k * skyDepth[0]) + HORIZON_WEIGHT * horizon) * fade * AMBIENT_SCALE;
        diffuse[c] = std::exp(-k * sunDepth) * DIFFUSE_SCALE;
    }
    lightAmbient = {ambient[0], ambient[1], ambient[2]};
    lightDiffuse = {diffuse[0], diffuse[1], diffuse[2]};
}
