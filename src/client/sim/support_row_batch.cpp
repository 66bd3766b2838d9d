/*
 * Copies what four joints contribute into per-lane arrays once, so that repeated passes need not
 * read the joints again. A solve builds a correction from relative velocity, anchor and normal,
 * drops the lanes that do not push, limits the rest to the friction cone and adds linear and
 * angular changes to the caller's sums. Packed values are copies, so a joint changed later must be
 * packed again.
 */
#include "sim/support_row_batch.h"

#include "foundation/invariant.h"

using namespace lane_math;

bool FitsSupportRowBatch(int32_t group)
{
    return group == 0;
}

void PackSupportRowBatch(SupportRowBatch* batch, const int32_t* rows)
{
    // All four entries of rows must be valid indices, even for lanes masked off later, because
    // each one is read.
    for (int lane = 0; lane < SUPPORT_BATCH_LANES; lane++) {
        VL_ASSERT_INDEX(rows[lane], MAX_JOINTS);
        const Joint& joint = joints[rows[lane]];
        const Vec3* vectors[4] = {&joint.normal, &joint.surfaceVelocity, &joint.anchorA, &joint.worldPoint};
        float(*to[4])[SUPPORT_BATCH_LANES] = {batch->normal, batch->surfaceVelocity, batch->anchor, batch->target};
        for (int k = 0; k < 4; k++) {
            to[k][0][lane] = vectors[k]->x;
            to[k][1][lane] = vectors[k]->y;
            to[k][2][lane] = vectors[k]->z;
        }
        const float g1 = joint.gains[0];
        const float g2 = joint.gains[1];
        batch->minusVelocityGain[lane] = -g2;
        batch->anchorGain[lane] = g1 * 0.125f;
        batch->depthGain[lane] = g1 * joint.restLength;
        batch->positionGain[lane] = g1;
        batch->velocityGain[lane] = g2;
        batch->friction[lane] = joint.friction;
        batch->verticalFactor[lane] = joint.verticalFactor;
        batch->angularFactor[lane] = joint.angularFactor;
    }
}

void SolveSupportRowLanes(const SupportRowBatch& batch, int mask, const Lanes3& v, const Lanes3& w, Lanes3* dv,
                          Lanes3* dl)
{
    const Lanes3 n = Load3(batch.normal);
    Lanes3 q = Scale(Sub(v, Load3(batch.surfaceVelocity)), _mm_load_ps(batch.minusVelocityGain));
    q = Add(q, Scale(Load3(batch.anchor), _mm_load_ps(batch.anchorGain)));
    q = Add(q, Scale(n, _mm_load_ps(batch.depthGain)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 qn = Dot(q, n);
    // Only a push acts: a lane whose qn is at or below zero adds nothing (a
    // NaN qn still acts, as in the one-row code).
    const int acting = _mm_movemask_ps(_mm_cmpnle_ps(qn, zero)) & mask;
    // With mask 7 and qn positive in lanes 0 and 3, acting is 1; at 0 both sums stay untouched.
    if (acting == 0)
        return;
    // Without a tangent q stays as it is.
    q = LimitToFrictionCone(q, Scale(n, qn), _mm_load_ps(batch.friction), q);
    // The factor scales y after the cone limit, so x and z keep their limited values.
    const Lanes3 push{q.x, _mm_mul_ps(_mm_load_ps(batch.verticalFactor), q.y), q.z};
    // The turn fades in with the push: qn of 1/2048 gives k = 0.5, and from 1/1024 up k stays 1.
    __m128 k = _mm_mul_ps(qn, _mm_set1_ps(1024.0f));
    const __m128 one = _mm_set1_ps(1.0f);
    k = Select(_mm_cmpgt_ps(k, one), one, k);
    const Lanes3 steer =
        Sub(Scale(Load3(batch.target), _mm_load_ps(batch.positionGain)), Scale(w, _mm_load_ps(batch.velocityGain)));
    const Lanes3 turn = Scale(steer, _mm_mul_ps(_mm_load_ps(batch.angularFactor), k));
    // The arguments run from the highest lane down, so lane 0 tests bit 1 and lane 3 bit 8, as in
    // acting.
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    const __m128 on = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(acting), bits), bits));
    *dv = Select(on, Add(*dv, push), *dv);
    *dl = Select(on, Add(*dl, turn), *dl);
}
