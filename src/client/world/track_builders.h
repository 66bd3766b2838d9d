// The two track-piece builders. Each takes the next record of the track
// table (world/track_store.h), fills its vertices, triangles and triangle
// groups, finishes it (box, normals, grid) and advances trackPieceCount.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int CURVE_PIECE_SAMPLES = 16;
constexpr int CURVE_PIECE_VERTICES = 128;
constexpr int CURVE_PIECE_TRIANGLES = 210;
constexpr int QUAD_PIECE_SIDE = 17;
constexpr int QUAD_PIECE_VERTICES = QUAD_PIECE_SIDE * QUAD_PIECE_SIDE;
constexpr int QUAD_PIECE_TRIANGLES = 512;
// The height given to the side columns of a quad piece (the water level).
constexpr float QUAD_PIECE_SIDE_HEIGHT = 23.0f;

// Sweeps the channel-on-embankment section along the cubic Bezier from p0 to
// p1 with tangents t0 and t1 (used as given: their length scales the bulge),
// walls `width` apart. Triangle groups: 0 the floor, 1 the walls, 2 the
// embankment. Returns the piece number, or -1 when the table is full.
int BuildCurveTrackPiece(int kind, const Vec3* p0, const Vec3* p1, const Vec3* t0, const Vec3* t1, float width);

// Fills the quadrilateral corners[0..3] (start edge 0-1, end edge 3-2) with a
// bicubic patch of 17 x 17 vertices whose two side columns lie at 23.0; all
// triangles in group 2. Does nothing when the table is full.
void BuildQuadTrackPiece(int kind, const Vec3 corners[4], float endSlope, float startSlope);
