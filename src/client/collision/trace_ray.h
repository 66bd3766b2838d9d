// The world ray trace: where the segment p0->p1 first touches the static
// world. Passes, in order: the terrain, block maps 0..3, on request the
// moving hulls, then the track pieces. A later pass replaces the result only
// when strictly nearer, so on a tie the earlier pass wins.
#pragma once

#include "foundation/math.h"

// The most track-grid piece entries one trace looks at; further entries
// under the segment are not traced.
constexpr int TRACE_RAY_MAX_TRACK_CANDIDATES = 64;

// Traces p0->p1 into traceHit (fraction, point, normal, velocity, blockMap
// and, for a block-map hit, its detail fields); withMovingHulls non-zero
// adds the moving hulls. 1 when something was hit.
int TraceRay(const Vec3* p0, const Vec3* p1, int withMovingHulls);

// TraceRay(p0, p1, 0)'s answer alone, found sooner: the passes stop at the
// first hit, whichever is nearest. traceHit is left as it was.
int SegmentBlocked(const Vec3* p0, const Vec3* p1);

// The reach of TraceWithinReach: a longer segment is not traced.
constexpr float TRACE_REACH = 128.0f;

// Runs TraceRay(a, b, 0) when |b - a| is at most TRACE_REACH; otherwise does
// nothing (traceHit keeps what it held).
void TraceWithinReach(const Vec3* a, const Vec3* b);
