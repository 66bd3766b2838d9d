// Segment traces against placed hull shapes and moving hulls.
#include "collision/hull_traces.h"

#include <cstring>

#include "collision/face_hits.h"
#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "world/hull_shape.h"

// The index is the record's identity. Clearing inUse leaves a gap, and the records after it are
// not moved.
MovingHull movingHulls[MAX_MOVING_HULLS];
int32_t movingHullHighMark = 0;

void ResetMovingHulls()
{
    // Zeroes whole records, not just the in-use word, so shape, position and velocity are lost
    // too.
    std::memset(movingHulls, 0, sizeof movingHulls);
    movingHullHighMark = 0;
}

void UseMovingHull(int index)
{
    VL_ASSERT_INDEX(index, MAX_MOVING_HULLS);
    movingHulls[index].inUse = 1;
    // The mark only rises here: using record 5 makes it at least 6, and using record 2 afterwards
    // leaves it alone.
    if (movingHullHighMark <= index)
        movingHullHighMark = index + 1;
}

// position + p . rotation.
static Vec3 Place(const Vec3* position, const Mat3* rotation, const Vec3& p)
{
    return VecAdd(*position, VecFromFrame(*rotation, p));
}

int TraceHullShape(Vec3* point, Vec3* normal, float* fraction, int shape, const Vec3* position, const Mat3* rotation,
                   const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(shape, MAX_HULL_SHAPES);
    const HullShape& h = hullShapes[shape];
    // The bound has to reach the farthest point of the shape at any rotation, since the cull below
    // ignores the rotation.
    const float r = h.bound;
    // Nearly every call ends here: the segment lies wholly to one side of
    // the cube of half-size r around the shape.
    if ((p0->x < position->x - r && p1->x < position->x - r) || (p0->y < position->y - r && p1->y < position->y - r) ||
        (p0->z < position->z - r && p1->z < position->z - r) || (p0->x > position->x + r && p1->x > position->x + r) ||
        (p0->y > position->y + r && p1->y > position->y + r) || (p0->z > position->z + r && p1->z > position->z + r))
        return 0;
    *fraction = TRACE_NO_HIT;
    // The fraction set above is the running best that the helpers compare against and lower, so it
    // must be set before the first face.
    for (int32_t f = 0; f < h.faceCount; f++) {
        const HullFace& face = h.faces[f];
        const int corners = face.cornerCount == 4 ? 4 : 3;
        // Corners are placed only now, after the cull, so a distant shape costs no transforms.
        // c[3] is set for quads only.
        Vec3 c[4];
        for (int k = 0; k < corners; k++) {
            VL_ASSERT_INDEX(face.corners[k], h.pointCount);
            c[k] = Place(position, rotation, h.points[face.corners[k]]);
        }
        if (corners == 4)
            KeepNearerQuadHit(point, normal, fraction, p0, p1, c[0], c[1], c[2], c[3]);
        else
            KeepNearerTriangleHit(point, normal, fraction, p0, p1, c[0], c[1], c[2]);
    }
    return *fraction < TRACE_NO_HIT ? 1 : 0;
}

// Does not look at inUse; skipping idle records is up to the caller.
int TraceMovingHull(Vec3* point, Vec3* normal, float* fraction, int index, const Vec3* p0, const Vec3* p1)
{
    VL_ASSERT_INDEX(index, MAX_MOVING_HULLS);
    const MovingHull& m = movingHulls[index];
    return TraceHullShape(point, normal, fraction, m.shape, &m.position, &m.rotation, p0, p1);
}
