// Polygon merge passes over the staged quads of a block-world mesh: where
// two quads lie in one plane, share a whole edge, carry the same material
// and continue each other's outline, the first is stretched over the second
// (its texture coordinates extended at the same scale) and the second is
// removed. Direction 1 joins across edge c1-c2 (along c0 -> c1), direction 2
// across edge c2-c3 (along c0 -> c3).
//
// Two passes exist:
// - MergeBrickPolygons, for the cell layer of a Brick;
// - MergeBrickPolygonsByMaterial, for a quarter's props: it also compares
//   the polygon flags, never touches quads of the drawn texture array, and
//   lets each quad absorb others only during one scan per direction.
//
// Corners match when their weld keys are equal, each coordinate of position
// and vertex normal differs by less than MERGE_EPSILON, and their texture
// layers are equal. Two edges run on in one line when the cosine between
// their directions is at least MERGE_MIN_DOT; a zero-length edge never does,
// and a quad with a zero-length side never absorbs another (its texture
// extension would divide by zero).
#pragma once

#include <cstdint>

constexpr float MERGE_EPSILON = 0.0001f;
constexpr double MERGE_MIN_DOT = 0.99998748;

// Removes staged polygon i by moving the last polygon's corners, material,
// flags and normal into its slot; indices outside the list do nothing. The
// merge state is not moved.
void RemoveStagedPolygon(int32_t i);

// The cell-layer merge: direction 1 until a pass merges nothing, then
// direction 2 likewise.
void MergeBrickPolygons();

// The material-aware merge of a quarter's props. Returns 0.
int32_t MergeBrickPolygonsByMaterial();
