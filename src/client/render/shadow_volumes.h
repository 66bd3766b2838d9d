// Stencil shadow volumes of the sun. The casters are drawn as triangles
// with adjacency through the shadow-volume program, whose geometry stage
// builds, from each triangle turned away from the light, its two caps and a
// side quad along every silhouette edge, extruded a finite length along the
// light. Front and back faces count the stencil up and down (with wrap), so
// a visible surface inside a volume ends with a non-zero count. Three kinds
// of caster, in order: the cell meshes of every Brick in use (no view test:
// what is off screen still shadows what is on it), the quarter meshes of
// the Bricks drawn in detail, and the frame's placed models flagged to cast
// (the humans' posed meshes first).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr float SHADOW_LENGTH_QUARTER = 32.0f;
constexpr float SHADOW_LENGTH_INSTANCE = 64.0f;
constexpr float SHADOW_MIN_SUN_HEIGHT = 0.125f;  // floor of lightDirection.y in a Brick's length
constexpr int BRICK_CELLS_HIGH = 8;

// The length of a Brick's cell-mesh volume: from the Brick's top down to
// height 0 along the sun, (brickY + 1) * cellSize * 8 / max(L.y, 0.125).
float BrickShadowLength(int brickY, float cellSize, float lightY);

// The four state presets of the stencil technique.
void SetShadowVolumeState();  // volumes: no colour, no depth writes, two-sided wrap counting
void SetLitPassState();       // draw where the stencil count is 0
void SetShadowedPassState();  // draw where it is not 0
void SetNormalPassState();    // back to ordinary drawing

// Draws every volume (volume state set, scene depth in the bound
// framebuffer). Leaves no program, no buffers bound, blending enabled.
void DrawShadowVolumes();
// 1 when the box lies wholly outside one of the four side planes of the
// clip space of mvp, so nothing drawn inside it reaches a pixel.
int BoxOutsideView(const Mat4* mvp, const Vec3* low, const Vec3* high);
// 1 (start-up): Brick volumes wholly outside the view are skipped; tests
// clear it to compare pictures.
extern int32_t shadowVolumeCulling;
// Brick volumes drawn since it was last set to 0 (tests and benchmarks).
extern int32_t brickVolumeDraws;
// The Brick cell-mesh volumes alone; volumes wholly outside the view are
// skipped.
void DrawChunkShadowVolumes();
// One placed model's volume: vertices of `model`, adjacency of `shadowModel`.
void DrawInstanceShadowVolume(int model, int shadowModel, const Vec3* position, const Mat3* orientation);
