// 2D value noise over an integer lattice with cosine interpolation, and the
// integer hash that gives each lattice point (and each step of the random
// counter) its value.

#include "foundation/random.h"

#include <cmath>

namespace {

// Pi as the interpolation has always used it; the golden values of the
// procedural textures depend on this exact constant.
constexpr double NOISE_PI = 3.14159265359;
constexpr int32_t LATTICE_ROW_STRIDE = 57;

// Cosine weight 0.5*(1 - cos(t*pi)), evaluated in double and kept as float.
float CosineWeight(float t)
{
    return (float)(0.5 * (1.0 - cos((double)t * NOISE_PI)));
}

// Lattice number of (ix, iy) in 32-bit wrap-around arithmetic, so that huge
// coordinates give a defined value instead of a signed overflow.
int32_t LatticeNumber(uint32_t ix, uint32_t iy)
{
    return (int32_t)(ix + (uint32_t)LATTICE_ROW_STRIDE * iy);
}

} // namespace

float ZDLatticeValue(int32_t n)
{
    uint32_t u = (uint32_t)n;
    u ^= u << 13;
    const uint32_t m = u * u * 15731u + 789221u;
    const uint32_t h = (m * m + 1376312589u) & 0x7FFFFFFFu;
    return (float)(1.0 - (double)h / 1073741824.0);
}

float ZDValueNoise2D(float x, float y, int mask)
{
    const int32_t ix = (int32_t)x;      // toward zero
    const int32_t iy = (int32_t)y;
    const float fx = x - (float)ix;     // negative for negative x
    const float fy = y - (float)iy;

    // Only the "+1" corners are masked, so with mask = size - 1 the last
    // column and row take their values from column and row 0.
    const uint32_t x0 = (uint32_t)ix;
    const uint32_t y0 = (uint32_t)iy;
    const uint32_t x1 = (x0 + 1u) & (uint32_t)mask;
    const uint32_t y1 = (y0 + 1u) & (uint32_t)mask;

    const float v00 = ZDLatticeValue(LatticeNumber(x0, y0));
    const float v10 = ZDLatticeValue(LatticeNumber(x1, y0));
    const float v01 = ZDLatticeValue(LatticeNumber(x0, y1));
    const float v11 = ZDLatticeValue(LatticeNumber(x1, y1));

    const float tx = CosineWeight(fx);
    const float ty = CosineWeight(fy);
    return (v11 * tx + v01 * (1.0f - tx)) * ty + (v10 * tx + v00 * (1.0f - tx)) * (1.0f - ty);
}

float ZDCosineInterpolate(float a, float b, float t)
{
    const float s = CosineWeight(t);
    return b * s + (1.0f - s) * a;
}
