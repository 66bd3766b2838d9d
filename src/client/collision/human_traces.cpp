// The segment-with-radius trace against a human's bone capsules.
#include "collision/human_traces.h"

#include <xmmintrin.h>

#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/human.h"

namespace {

// Room the box test leaves for the rounding of the exact test: an absolute
// part and a part of the largest coordinate's size.
constexpr float BOX_SLACK = 0.05f;
constexpr float BOX_SLACK_SHARE = 1e-4f;
// Beyond every coordinate: the empty box's sides.
constexpr float BOX_EMPTY = 3.0e38f;

}  // namespace

void ShapeHumanForTrace(HumanTraceShape* shape, int human, float radius)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human& h = humans[human];
    // The capsules' axes, and the box that holds every capsule grown by the
    // trace's radius: a segment wholly to one side of that box (by more
    // than rounding can move the exact test) touches no capsule, and most
    // traces pass most humans far away. The exact test takes the same ends,
    // so its answers are those of testing every bone.
    // The box in lanes (x, y, z, unused). The end comes first in each
    // minimum and maximum, so that a NaN end (whose capsule touches
    // nothing) leaves the box as it was.
    __m128 low = _mm_set1_ps(BOX_EMPTY);
    __m128 high = _mm_set1_ps(-BOX_EMPTY);
    bool boxed = true;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const BoneTemplate& t = boneTemplates[b];
        const HumanBone& bone = h.bones[b];
        VL_ASSERT_INDEX(t.capsuleAxis, 3);
        const Vec3 u = Mat3Row(bone.rotation, t.capsuleAxis);
        const float half = 0.5f * t.capsuleLength;
        shape->ends[b][0] = VecSub(bone.position, VecScale(u, half));
        shape->ends[b][1] = VecAdd(bone.position, VecScale(u, half));
        const float reach = t.capsuleRadius + radius;
        // A reach that is not a plain non-negative number leaves the box out.
        if (!(reach >= 0.0f))
            boxed = false;
        const __m128 r = _mm_set1_ps(reach);
        const Vec3& a = shape->ends[b][0];
        const Vec3& e = shape->ends[b][1];
        const __m128 e0 = _mm_setr_ps(a.x, a.y, a.z, 0.0f);
        const __m128 e1 = _mm_setr_ps(e.x, e.y, e.z, 0.0f);
        low = _mm_min_ps(_mm_sub_ps(e0, r), low);
        low = _mm_min_ps(_mm_sub_ps(e1, r), low);
        high = _mm_max_ps(_mm_add_ps(e0, r), high);
        high = _mm_max_ps(_mm_add_ps(e1, r), high);
    }
    _mm_storeu_ps(shape->low, low);
    _mm_storeu_ps(shape->high, high);
    shape->boxed = boxed ? 1 : 0;
    shape->radius = radius;
}

int TraceHumanShape(const HumanTraceShape* shape, const Vec3* p0, const Vec3* p1)
{
    traceHit.fraction = TRACE_NO_HIT;
    float best = TRACE_NO_HIT;
    const Vec3 d = VecSub(*p1, *p0);
    const float length2 = VecDot(d, d);
    // A segment of no length has no fraction to report.
    if (!(length2 > 0.0f))
        return 0;
    if (shape->boxed) {
        const __m128 low = _mm_loadu_ps(shape->low);
        const __m128 high = _mm_loadu_ps(shape->high);
        const __m128 a = _mm_setr_ps(p0->x, p0->y, p0->z, 0.0f);
        const __m128 e = _mm_setr_ps(p1->x, p1->y, p1->z, 0.0f);
        const __m128 segmentLow = _mm_min_ps(a, e);
        const __m128 segmentHigh = _mm_max_ps(a, e);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 size = _mm_add_ps(_mm_add_ps(_mm_andnot_ps(sign, segmentLow), _mm_andnot_ps(sign, segmentHigh)),
                                       _mm_add_ps(_mm_andnot_ps(sign, low), _mm_andnot_ps(sign, high)));
        const __m128 slack = _mm_add_ps(_mm_set1_ps(BOX_SLACK), _mm_mul_ps(_mm_set1_ps(BOX_SLACK_SHARE), size));
        // Only a plain answer rejects: a NaN anywhere in a lane tests on.
        const __m128 apart = _mm_or_ps(_mm_cmplt_ps(_mm_add_ps(segmentHigh, slack), low),
                                       _mm_cmpgt_ps(_mm_sub_ps(segmentLow, slack), high));
        if ((_mm_movemask_ps(apart) & 7) != 0)
            return 0;
    }
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const BoneTemplate& t = boneTemplates[b];
        Vec3 onSegment, onAxis;
        float distance;
        if (!FindClosestSegmentPoints(&onSegment, &onAxis, &distance, p0, p1, &shape->ends[b][0], &shape->ends[b][1],
                                      t.capsuleRadius + shape->radius))
            continue;
        const float f = VecDot(VecSub(onSegment, *p0), d) / length2;
        if (!(f < best))
            continue;
        best = f;
        traceHit.point = onSegment;
        const Vec3 towards = VecSub(onAxis, onSegment);
        ZDNormalizeVec3(&traceHit.normal, &towards);
        traceHit.fraction = f;
        traceHit.nodes[0] = b;
    }
    return best < TRACE_NO_HIT ? 1 : 0;
}

int TraceHuman(int human, const Vec3* p0, const Vec3* p1, float radius)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    traceHit.fraction = TRACE_NO_HIT;
    // A segment of no length has no fraction to report (and needs no shape).
    const Vec3 d = VecSub(*p1, *p0);
    if (!(VecDot(d, d) > 0.0f))
        return 0;
    HumanTraceShape shape;
    ShapeHumanForTrace(&shape, human, radius);
    return TraceHumanShape(&shape, p0, p1);
}
