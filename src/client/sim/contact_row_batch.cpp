#include "sim/contact_row_batch.h"

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;

const float SLIDE_CAP_COMPARE = FloatBelowOrAt(solver_rows::WORLD_CONTACT_SLIDE_CAP);

Lanes3 Load(const float (&v)[3][CONTACT_BATCH_LANES])
{
    return Lanes3{_mm_load_ps(v[0]), _mm_load_ps(v[1]), _mm_load_ps(v[2])};
}

} // namespace

bool FitsContactRowBatch(int32_t group)
{
    return group == 0;
}

void PackContactRowBatch(ContactRowBatch* batch, const int32_t* rows, int count)
{
    VL_ASSERT(count >= 1 && count <= CONTACT_BATCH_LANES);
    batch->count = count;
    for (int lane = 0; lane < CONTACT_BATCH_LANES; lane++) {
        const JointRow& row = jointRows[rows[lane < count ? lane : 0]];
        VL_ASSERT(row.indexA < MAX_RIGID_BODIES);
        batch->normal[0][lane] = row.direction.x;
        batch->normal[1][lane] = row.direction.y;
        batch->normal[2][lane] = row.direction.z;
        batch->arm[0][lane] = row.armA.x;
        batch->arm[1][lane] = row.armA.y;
        batch->arm[2][lane] = row.armA.z;
        batch->bias[lane] = row.bias;
        batch->gain[lane] = row.gain;
        batch->friction[lane] = row.friction;
        batch->body[lane] = row.indexA;
    }
}

void SolveContactRowBatch(const ContactRowBatch& batch, SolverMotion* motion, float* scrape)
{
    const SolverMotion* m[CONTACT_BATCH_LANES];
    for (int lane = 0; lane < CONTACT_BATCH_LANES; lane++)
        m[lane] = &motion[batch.body[lane]];
    __m128 v0 = _mm_load_ps(&m[0]->velocity.x);
    __m128 v1 = _mm_load_ps(&m[1]->velocity.x);
    __m128 v2 = _mm_load_ps(&m[2]->velocity.x);
    __m128 v3 = _mm_load_ps(&m[3]->velocity.x);
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
    __m128 w0 = _mm_load_ps(&m[0]->angularVelocity.x);
    __m128 w1 = _mm_load_ps(&m[1]->angularVelocity.x);
    __m128 w2 = _mm_load_ps(&m[2]->angularVelocity.x);
    __m128 w3 = _mm_load_ps(&m[3]->angularVelocity.x);
    _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
    const Lanes3 n = Load(batch.normal);
    const Lanes3 r = Load(batch.arm);
    const Lanes3 point = Add(Lanes3{v0, v1, v2}, Cross(r, Lanes3{w0, w1, w2}));
    const Lanes3 q = Sub(Scale(n, _mm_load_ps(batch.bias)), Scale(point, _mm_load_ps(batch.gain)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 qn = Dot(q, n);
    // Only a push acts: a lane whose qn is at or below zero adds nothing (a
    // NaN qn still acts, as in the one-row code).
    const int acting = _mm_movemask_ps(_mm_cmpnle_ps(qn, zero));
    if (acting == 0)
        return;
    const Lanes3 normalPart = Scale(n, qn);
    const Lanes3 tangent = Sub(q, normalPart);
    const __m128 normalLen = _mm_sqrt_ps(Dot(normalPart, normalPart));
    const __m128 tangentLen = _mm_sqrt_ps(Dot(tangent, tangent));
    const __m128 scrapeFactor = _mm_set1_ps(solver_rows::SCRAPE_FACTOR);

    // Friction: the tangent kept is at most friction x |normal part|, and at
    // most the cap; what is cut off slides and scrapes.
    const __m128 allowed = _mm_mul_ps(_mm_load_ps(batch.friction), normalLen);
    const __m128 over = _mm_cmpgt_ps(tangentLen, allowed);
    __m128 keep = Select(over, allowed, tangentLen);
    __m128 slide = Select(over, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(tangentLen, allowed), normalLen), scrapeFactor), zero);
    const __m128 cap = _mm_set1_ps((float)solver_rows::WORLD_CONTACT_SLIDE_CAP);
    const __m128 capped = _mm_cmpgt_ps(keep, _mm_set1_ps(SLIDE_CAP_COMPARE));
    slide = Select(capped, _mm_add_ps(slide, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(keep, cap), normalLen), scrapeFactor)),
                   slide);
    keep = Select(capped, cap, keep);
    const __m128 sliding = _mm_cmpgt_ps(tangentLen, zero);
    const Lanes3 kept = Add(normalPart, Scale(tangent, _mm_div_ps(keep, tangentLen)));
    const Lanes3 impulse = Select(sliding, kept, normalPart);
    slide = Select(sliding, slide, zero);

    const PerLane velocity = Split(impulse);
    const PerLane momentum = Split(Cross(impulse, r));
    alignas(16) float slides[CONTACT_BATCH_LANES];
    _mm_store_ps(slides, slide);
    for (int lane = 0; lane < batch.count; lane++) {
        if (!(acting & (1 << lane)))
            continue;
        const int b = batch.body[lane];
        SolverMotion* to = &motion[b];
        scrape[b] += slides[lane];
        _mm_store_ps(&to->velocityChange.x, _mm_add_ps(_mm_load_ps(&to->velocityChange.x), velocity.lane[lane]));
        _mm_store_ps(&to->angularMomentumChange.x,
                     _mm_add_ps(_mm_load_ps(&to->angularMomentumChange.x), momentum.lane[lane]));
    }
}
