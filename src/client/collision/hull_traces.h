// Segment traces against hull shapes: the small convex solids of the
// fixtures (doors, traffic lights) placed anywhere, and the table of moving
// convex objects that the world ray trace can test on request.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_MOVING_HULLS = 128;

// A moving convex object: a hull shape placed by a position and rotation,
// moving with a velocity that a hit on it reports.
struct MovingHull
{
    int32_t inUse;     // non-zero while the record is in use
    int32_t shape;     // HullShape index
    Vec3 position;
    Vec3 velocity;     // units per tick
    Mat3 rotation;     // rows = the shape's axes
};

extern MovingHull movingHulls[MAX_MOVING_HULLS];
// One past the highest record ever put in use since the last reset: the
// world ray trace walks the records below it only. A record is put in use
// through UseMovingHull, which keeps the mark; taking it out of use is just
// clearing its word.
extern int32_t movingHullHighMark;

// Clears the in-use word of every moving hull (a game reset does this).
void ResetMovingHulls();

// Puts record `index` in use (its other fields are the caller's to fill).
void UseMovingHull(int index);

// 1 when p0->p1 hits hull shape `shape` placed at position + point . rotation.
// A segment whose box misses the shape's bound returns 0 with nothing
// written; otherwise the fraction output is written (1.0 for no hit).
int TraceHullShape(Vec3* point, Vec3* normal, float* fraction, int shape, const Vec3* position, const Mat3* rotation,
                   const Vec3* p0, const Vec3* p1);

// The same for moving hull `index` with its own shape, position and rotation.
int TraceMovingHull(Vec3* point, Vec3* normal, float* fraction, int index, const Vec3* p0, const Vec3* p1);
