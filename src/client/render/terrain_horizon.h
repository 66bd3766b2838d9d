// How high the drawn terrain can rise in the camera's view: a bound on the
// elevation (radians above the horizontal) of every point of the coarse tile
// meshes, as the environment map draws them, seen from a point. Directions
// above it see no terrain.
#pragma once

#include "foundation/math.h"

// Below every direction: no tile is drawn.
constexpr float HORIZON_NO_TERRAIN = -2.0f;
// Terrain straight above the point (or no bound known): every direction.
constexpr float HORIZON_OVERHEAD = 1.5707964f;

// The bound for the coarse tile meshes that are drawable now (uploaded,
// with the coarse index list), from a copy of the meshes read back from
// their buffers whenever a tile was uploaded again.
float TerrainHorizonElevation(const Vec3* eye);

// A bound, at least the highest elevation of any point of triangle abc seen
// from eye (HORIZON_OVERHEAD when the triangle lies straight above it).
double TriangleHighestElevation(const float a[3], const float b[3], const float c[3], const Vec3* eye);

// Forgets the copied meshes (start-up state).
void ResetTerrainHorizon();
