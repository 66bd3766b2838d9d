// The segment-with-radius trace against a human's bone capsules.
#include "collision/human_traces.h"

#include "collision/trace.h"
#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/human.h"

int TraceHuman(int human, const Vec3* p0, const Vec3* p1, float radius)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    const Human& h = humans[human];
    traceHit.fraction = TRACE_NO_HIT;
    float best = TRACE_NO_HIT;
    const Vec3 d = VecSub(*p1, *p0);
    const float length2 = VecDot(d, d);
    // A segment of no length has no fraction to report.
    if (!(length2 > 0.0f))
        return 0;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const BoneTemplate& t = boneTemplates[b];
        const HumanBone& bone = h.bones[b];
        VL_ASSERT_INDEX(t.capsuleAxis, 3);
        const Vec3 u = Mat3Row(bone.rotation, t.capsuleAxis);
        const float half = 0.5f * t.capsuleLength;
        const Vec3 a0 = VecSub(bone.position, VecScale(u, half));
        const Vec3 a1 = VecAdd(bone.position, VecScale(u, half));
        Vec3 onSegment, onAxis;
        float distance;
        if (!FindClosestSegmentPoints(&onSegment, &onAxis, &distance, p0, p1, &a0, &a1, t.capsuleRadius + radius))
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
