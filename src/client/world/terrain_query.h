// The terrain's two collision queries, read straight from the heights of the
// terrain tiles. Both leave out every sample cell whose land-mask square is
// clear, where the city's own geometry stands in for the ground.
//
// Sample cell (x, z), 0..16383 each, spans samples (x, z) .. (x + 1, z + 1)
// and is split along the diagonal V00-V11 into triangle A = (V00, V10, V11)
// and B = (V00, V11, V01), both facing up.
//
// Coordinates that are not finite, or lie so far out that their cell number
// does not fit an int, find no terrain: the queries clamp cell ranges to the
// terrain before converting and looping.
#pragma once

#include "foundation/math.h"
#include "records/trace.h"

constexpr int TERRAIN_RAY_MAX_STEPS = 16384;
// A box query stops taking cells once the list holds more than this many
// polygons, so the two triangles of the last cell still fit.
constexpr int TERRAIN_LIST_POLYGON_LIMIT = COLLISION_LIST_MAX_POLYGONS - 2;

// Appends the terrain triangles of the cells under the box (those not wholly
// below boxMin.y) to the list, sharing corner vertices between cells. The
// caller clears the list first.
void CollectTerrainTriangles(CollisionPolygonList* list, const Vec3* boxMin, const Vec3* boxMax);

// Walks the segment across the terrain cell by cell (at most 16384 steps) and
// returns 1 with the first crossing from above in hit (point, normal,
// fraction); 0 with hit->fraction 1.0 when it meets nothing.
int RaycastTerrain(TraceHit* hit, const Vec3* start, const Vec3* end);
