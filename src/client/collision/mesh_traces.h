// Segment traces against explicit triangle geometry: triangle lists in
// world units, item collision shapes over placed points, and the stored
// item meshes. Each computes its own unit normals from the corners
// ((C - A) x (B - A)), hits only from the front and keeps the nearest hit.
#pragma once

#include <cstdint>

#include "collision/trace.h"
#include "foundation/math.h"

struct ItemMesh;
struct TrackTriangleList;

// Placed shape points a trace keeps on its stack; a shape with more points
// is refused (the item model reader allows no more).
constexpr int MAX_SHAPE_TRACE_POINTS = 512;

// 1 when p0->p1 hits a triangle of the list; the stored normals are not read.
int TraceTriangleList(SegmentHit* hit, const TrackTriangleList* list, const Vec3* p0, const Vec3* p1);

// 1 when p0->p1 hits a face of the shape, with its corners taken from
// points (one placed point per shape point, in order).
int TraceIndexedMesh(SegmentHit* hit, const ItemMesh* shape, const Vec3* points, const Vec3* p0, const Vec3* p1);

// Places the shape's points at position + point . rotation, then traces them
// as TraceIndexedMesh does.
int TraceTransformedMesh(SegmentHit* hit, const ItemMesh* shape, const Vec3* position, const Mat3* rotation,
                         const Vec3* p0, const Vec3* p1);

// 1 when p0->p1 hits the model hull of item type `itemType` placed by
// position and rotation (faces of 3 or 4 points; a face naming a point the
// hull lacks is skipped); on a hit the trace result's velocity becomes zero.
int TraceItemTypeHull(Vec3* point, Vec3* normal, float* fraction, int itemType, const Vec3* position,
                      const Mat3* rotation, const Vec3* p0, const Vec3* p1);

// 1 when p0->p1 hits stored item mesh `mesh` placed by position and
// rotation; on a hit the trace result's velocity becomes zero.
int TraceItemMesh(Vec3* point, Vec3* normal, float* fraction, int mesh, const Vec3* position, const Mat3* rotation,
                  const Vec3* p0, const Vec3* p1);
