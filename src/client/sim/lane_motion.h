// The batched solver's bridge between the motion table and the lanes: the
// velocities of four bodies gathered into lanes, and one lane's changes
// added back into its body's accumulators.
#pragma once

#include <cstdint>

#include "sim/lane_math.h"
#include "sim/solver_rows.h"

namespace lane_math {

// The velocities (v, w) of the four lanes' bodies, one body per lane.
// The velocities (v, w) of four motion records, one per lane.
[[gnu::always_inline]] inline void GatherMotionOf(const SolverMotion* const* m, Lanes3* v, Lanes3* w)
{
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
    *v = Lanes3{v0, v1, v2};
    *w = Lanes3{w0, w1, w2};
}

[[gnu::always_inline]] inline void GatherMotion(const SolverMotion* motion, const int32_t* bodies, Lanes3* v,
                                                Lanes3* w)
{
    // Four named records, not an array filled in a loop: the compiler keeps
    // the addresses in registers instead of going through the stack.
    const SolverMotion* m[4] = {&motion[bodies[0]], &motion[bodies[1]], &motion[bodies[2]], &motion[bodies[3]]};
    GatherMotionOf(m, v, w);
}

// One lane's velocity and angular momentum changes (x, y, z, 0) added into
// its body's accumulators.
[[gnu::always_inline]] inline void AddMotion(SolverMotion* to, __m128 velocity, __m128 momentum)
{
    _mm_store_ps(&to->velocityChange.x, _mm_add_ps(_mm_load_ps(&to->velocityChange.x), velocity));
    _mm_store_ps(&to->angularMomentumChange.x, _mm_add_ps(_mm_load_ps(&to->angularMomentumChange.x), momentum));
}

} // namespace lane_math
