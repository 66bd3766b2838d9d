// The water reflection: once per frame, before the main scene, the sky on
// the water surface and the city mirrored about the water level (clipped at
// the water plane) are drawn into the reflection target, which the water
// pass of the same frame samples.
//
// Main thread, GL context current.
#pragma once

#include <cstdint>

// Draws the reflection into the reflection framebuffer from the camera and
// the draw lists that QueueBuildingBatches filled. Leaves the reflection
// framebuffer bound and clip distance 0 disabled. Does nothing without a GL
// context or before the reflection framebuffer exists.
void RenderWaterReflection();

// The mirror about the plane y = level: y becomes 2 * level - y.
void MakeWaterMirrorMatrix(float* out16, float level);

// Counters back to zero.
void ResetWaterReflection();
