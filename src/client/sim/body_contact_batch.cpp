/*
 * Solves contacts between pairs of bodies, up to four rows at once in SSE registers.
 * PackBodyContactBatch copies the rows' constants into lanes and keeps pointers to both bodies'
 * motion; SolveBodyContactBatch reads the current velocities through those pointers, works out the
 * impulses and adds them to the bodies. A batch can be solved repeatedly, but it must be packed
 * again when its rows change or the motion table moves.
 */
#include "sim/body_contact_batch.h"

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/lane_motion.h"
#include "sim/rigid_body.h"

using namespace lane_math;

void PackBodyContactBatch(BodyContactBatch* batch, const int32_t* rows, int count, SolverMotion* motion)
{
    VL_ASSERT(count >= 1 && count <= BODY_CONTACT_BATCH_LANES);
    batch->count = count;
    for (int lane = 0; lane < BODY_CONTACT_BATCH_LANES; lane++) {
        // Unused lanes repeat row 0, so a count of 2 packs rows 0, 1, 0, 0. Every lane then has
        // valid pointers to gather from.
        const JointRow& row = jointRows[rows[lane < count ? lane : 0]];
        VL_ASSERT(row.indexA < MAX_RIGID_BODIES && row.indexB < MAX_RIGID_BODIES);
        const Vec3* vectors[3] = {&row.direction, &row.armA, &row.armB};
        float(*to[3])[BODY_CONTACT_BATCH_LANES] = {batch->normal, batch->armA, batch->armB};
        for (int k = 0; k < 3; k++) {
            to[k][0][lane] = vectors[k]->x;
            to[k][1][lane] = vectors[k]->y;
            to[k][2][lane] = vectors[k]->z;
        }
        batch->bias[lane] = row.bias;
        batch->gain[lane] = row.gain;
        batch->friction[lane] = row.friction;
        batch->shareA[lane] = row.shareA;
        // With the sign turned here, the solver can add to both bodies alike and still push them
        // opposite ways.
        batch->shareB[lane] = -row.shareB;
        batch->bodyA[lane] = row.indexA;
        batch->bodyB[lane] = row.indexB;
        batch->motionA[lane] = &motion[row.indexA];
        batch->motionB[lane] = &motion[row.indexB];
    }
}

void SolveBodyContactBatch(const BodyContactBatch& batch, SolverMotion* motion)
{
    VL_ASSERT(batch.motionA[0] == &motion[batch.bodyA[0]] && batch.motionB[0] == &motion[batch.bodyB[0]]);
    Lanes3 va, wa, vb, wb;
    GatherMotionOf(batch.motionA, &va, &wa);
    GatherMotionOf(batch.motionB, &vb, &wb);
    const Lanes3 n = Load3(batch.normal);
    const Lanes3 ra = Load3(batch.armA);
    const Lanes3 rb = Load3(batch.armB);
    // Velocity of the contact point on b less that on a; scaled by the gain and added to the bias
    // along the normal, it gives the wanted correction q.
    const Lanes3 relative = Sub(Add(vb, Cross(rb, wb)), Add(va, Cross(ra, wa)));
    const Lanes3 q = Add(Scale(n, _mm_load_ps(batch.bias)), Scale(relative, _mm_load_ps(batch.gain)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 qn = Dot(q, n);
    // Only a push acts: a lane whose qn is at or below zero adds nothing (a
    // NaN qn still acts, as in the one-row code).
    const int acting = _mm_movemask_ps(_mm_cmpnle_ps(qn, zero));
    if (acting == 0)
        return;
    const Lanes3 normalPart = Scale(n, qn);
    // The friction limit is measured against the normal part of q, so sideways correction is
    // bounded by how hard the bodies press.
    const Lanes3 impulse = LimitToFrictionCone(q, normalPart, _mm_load_ps(batch.friction), normalPart);
    const __m128 shareA = _mm_load_ps(batch.shareA);
    const __m128 shareB = _mm_load_ps(batch.shareB);
    const PerLane velocityA = Split(Scale(impulse, shareA));
    const PerLane momentumA = Split(Scale(Cross(impulse, ra), shareA));
    const PerLane velocityB = Split(Scale(impulse, shareB));
    const PerLane momentumB = Split(Scale(Cross(impulse, rb), shareB));
    // Lane by lane in lane order, written out so that the lanes' values stay
    // in registers.
    const int live = acting & ((1 << batch.count) - 1);
    // The mask drops the repeated lanes: with a count of 2 it is 3, so row 0's copies in lanes 2
    // and 3 are not added again. Lanes go one at a time because a body in two lanes needs both
    // sums.
    const auto addLane = [&](int lane) {
        if (live & (1 << lane)) {
            AddMotion(batch.motionA[lane], velocityA.lane[lane], momentumA.lane[lane]);
            AddMotion(batch.motionB[lane], velocityB.lane[lane], momentumB.lane[lane]);
        }
    };
    addLane(0);
    addLane(1);
    addLane(2);
    addLane(3);
}
