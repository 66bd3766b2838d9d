#include "sim/contact_row_batch.h"

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/lane_motion.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;

const float SLIDE_CAP_COMPARE = FloatBelowOrAt(solver_rows::WORLD_CONTACT_SLIDE_CAP);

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

namespace {

// What a batch's contacts push with: the impulse and its turn at the arm,
// the slide to scrape, and the lanes that push (bit per lane).
struct ContactPush
{
    Lanes3 impulse;
    Lanes3 momentum;
    __m128 slide;
    int acting;
};

[[gnu::always_inline]] inline ContactPush ComputeContactRows(const ContactRowBatch& batch, const Lanes3& v,
                                                             const Lanes3& w)
{
    ContactPush push;
    const Lanes3 n = Load3(batch.normal);
    const Lanes3 r = Load3(batch.arm);
    const Lanes3 point = Add(v, Cross(r, w));
    const Lanes3 q = Sub(Scale(n, _mm_load_ps(batch.bias)), Scale(point, _mm_load_ps(batch.gain)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 qn = Dot(q, n);
    // Only a push acts: a lane whose qn is at or below zero adds nothing (a
    // NaN qn still acts, as in the one-row code).
    push.acting = _mm_movemask_ps(_mm_cmpnle_ps(qn, zero));
    if (push.acting == 0)
        return push;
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
    push.impulse = Select(sliding, kept, normalPart);
    push.momentum = Cross(push.impulse, r);
    push.slide = Select(sliding, slide, zero);
    return push;
}

} // namespace

void SolveContactRowBatch(const ContactRowBatch& batch, SolverMotion* motion, float* scrape)
{
    Lanes3 v, w;
    GatherMotion(motion, batch.body, &v, &w);
    const ContactPush push = ComputeContactRows(batch, v, w);
    if (push.acting == 0)
        return;
    const PerLane velocity = Split(push.impulse);
    const PerLane momentum = Split(push.momentum);
    alignas(16) float slides[CONTACT_BATCH_LANES];
    _mm_store_ps(slides, push.slide);
    for (int lane = 0; lane < batch.count; lane++) {
        if (!(push.acting & (1 << lane)))
            continue;
        const int b = batch.body[lane];
        scrape[b] += slides[lane];
        AddMotion(&motion[b], velocity.lane[lane], momentum.lane[lane]);
    }
}

void SolveContactRowLanes(const ContactRowBatch& batch, int mask, const Lanes3& v, const Lanes3& w, Lanes3* dv,
                          Lanes3* dl, float* scrape, const int32_t* bodies)
{
    const ContactPush push = ComputeContactRows(batch, v, w);
    const int acting = push.acting & mask;
    if (acting == 0)
        return;
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    const __m128 on = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(acting), bits), bits));
    *dv = Select(on, Add(*dv, push.impulse), *dv);
    *dl = Select(on, Add(*dl, push.momentum), *dl);
    alignas(16) float slides[CONTACT_BATCH_LANES];
    _mm_store_ps(slides, push.slide);
    for (int lane = 0; lane < CONTACT_BATCH_LANES; lane++)
        if (acting & (1 << lane))
            scrape[bodies[lane]] += slides[lane];
}
