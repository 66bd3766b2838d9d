// The water reflection: once per frame, before the main scene, the sky on
// the water surface and the city mirrored about the water level (clipped at
// the water plane) are drawn into the reflection target, which the water
// pass of the same frame samples.
//
// Main thread, GL context current.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Draws the reflection into the reflection framebuffer from the frame camera
// and the draw lists that QueueBuildingBatches filled: the target cleared
// (depth to the far value of the depth convention), the sky quad over the
// water area, then the city mirrored about the water level with clip distance
// 0 keeping what lies above the water. Leaves the reflection framebuffer
// bound, clip distance 0 disabled, depth writes on and the model matrix
// mirrored. Does nothing without a GL context or while the reflection
// framebuffer is missing or incomplete.
void RenderWaterReflection();

// The model matrix of the mirror about the plane y = level: rows (1, 0, 0),
// (0, -1, 0), (0, 0, 1), translation (0, 2 * level, 0).
Mat4 MakeWaterMirrorMatrix(float level);

// Reflections drawn since the reset (tests).
extern int32_t waterReflectionsDrawn;

// Forgets the sky quad's GL buffer (its context may be gone) and the count.
void ResetWaterReflection();
