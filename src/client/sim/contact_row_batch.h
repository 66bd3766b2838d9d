// World contact rows solved four at a time: the collision code makes them
// by the thousand each step, one after another in the joint table. A batch
// does the arithmetic of four rows side by side in the lanes of one
// register, each lane with exactly the operations and order of the one-row
// code, then adds the results into the bodies' accumulators and scrape sums
// row after row, as the one-row code would.
#pragma once

#include <cstdint>

#include "sim/joint.h"
#include "sim/lane_math.h"
#include "sim/solver_rows.h"

constexpr int CONTACT_BATCH_LANES = 4;

// What the passes read of up to four world contact rows, one lane each.
struct ContactRowBatch
{
    alignas(16) float normal[3][CONTACT_BATCH_LANES];
    alignas(16) float arm[3][CONTACT_BATCH_LANES];
    alignas(16) float bias[CONTACT_BATCH_LANES];
    alignas(16) float gain[CONTACT_BATCH_LANES];
    alignas(16) float friction[CONTACT_BATCH_LANES];
    int32_t body[CONTACT_BATCH_LANES];
    int32_t count;   // lanes in use, 1..4; the others repeat lane 0
};

// 1 when a world contact row can go into a batch.
bool FitsContactRowBatch(int32_t group);

// Fills a batch from count (1..4) world contact rows.
void PackContactRowBatch(ContactRowBatch* batch, const int32_t* rows, int count);

// One pass of the batch's rows in lane order, on the motion and scrape
// tables indexed by body.
void SolveContactRowBatch(const ContactRowBatch& batch, SolverMotion* motion, float* scrape);

namespace contact_rows {

using namespace lane_math;

// The largest float whose double is at most the slide cap.
inline const float SLIDE_CAP_COMPARE = FloatBelowOrAt(solver_rows::WORLD_CONTACT_SLIDE_CAP);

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

// Adds the push's impulse and momentum into dv and dl in the lanes of acting
// (not 0) and returns those lanes as a mask. Mostly every lane pushes: then
// the sums go in without the lane select.
[[gnu::always_inline]] inline __m128 AddPushInLanes(const ContactPush& push, int acting, lane_math::Lanes3* dv,
                                                    lane_math::Lanes3* dl)
{
    using namespace lane_math;
    constexpr int ALL_LANES = (1 << CONTACT_BATCH_LANES) - 1;
    if (acting == ALL_LANES) {
        *dv = Add(*dv, push.impulse);
        *dl = Add(*dl, push.momentum);
        return _mm_castsi128_ps(_mm_set1_epi32(-1));
    }
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    const __m128 on = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(acting), bits), bits));
    *dv = Select(on, Add(*dv, push.impulse), *dv);
    *dl = Select(on, Add(*dl, push.momentum), *dl);
    return on;
}

} // namespace contact_rows

// One pass of a batch whose bodies' motion is already in lanes (velocity v
// and angular velocity w, one body per lane): the lanes in mask (bit per
// lane) add into the sums dv and dl, and into the scrape of bodies[lane].
// Inline: the skeleton batches call it for every contact in every pass,
// and a call would pass the sums through memory.
[[gnu::always_inline]] inline void SolveContactRowLanes(const ContactRowBatch& batch, int mask,
                                                       const lane_math::Lanes3& v, const lane_math::Lanes3& w,
                                                       lane_math::Lanes3* dv, lane_math::Lanes3* dl, float* scrape,
                                                       const int32_t* bodies)
{
    using namespace lane_math;
    const contact_rows::ContactPush push = contact_rows::ComputeContactRows(batch, v, w);
    const int acting = push.acting & mask;
    if (acting == 0)
        return;
    contact_rows::AddPushInLanes(push, acting, dv, dl);
    alignas(16) float slides[CONTACT_BATCH_LANES];
    _mm_store_ps(slides, push.slide);
    for (int lane = 0; lane < CONTACT_BATCH_LANES; lane++)
        if (acting & (1 << lane))
            scrape[bodies[lane]] += slides[lane];
}

// SolveContactRowLanes with each lane's scrape sum kept in a lane of
// *scrape instead of the table, for bodies whose sums nothing else adds to
// while the passes run. The sums must start from +0: a sum that does never
// becomes -0, so adding +0 in the lanes that do not push leaves it as it is.
[[gnu::always_inline]] inline void SolveContactRowLanesInLanes(const ContactRowBatch& batch, int mask,
                                                              const lane_math::Lanes3& v, const lane_math::Lanes3& w,
                                                              lane_math::Lanes3* dv, lane_math::Lanes3* dl,
                                                              __m128* scrape)
{
    using namespace lane_math;
    const contact_rows::ContactPush push = contact_rows::ComputeContactRows(batch, v, w);
    const int acting = push.acting & mask;
    if (acting == 0)
        return;
    const __m128 on = contact_rows::AddPushInLanes(push, acting, dv, dl);
    *scrape = _mm_add_ps(*scrape, _mm_and_ps(on, push.slide));
}
