// The water reflection.
#include "render/water_reflection.h"

void RenderWaterReflection()
{
    // Until the program table and the reflection target land.
}

void MakeWaterMirrorMatrix(float* out16, float level)
{
    for (int i = 0; i < 16; ++i)
        out16[i] = 0.0f;
    out16[0] = 1.0f;
    out16[5] = -1.0f;
    out16[10] = 1.0f;
    out16[13] = 2.0f * level;
    out16[15] = 1.0f;
}

void ResetWaterReflection() {}
