/*
 * Copies joint rows into lanes and solves them against the bodies' motion. A pass gathers the
 * motion by body index, computes the push of all lanes at once, then adds the results back lane by
 * lane. The solve reads only the batch, so a joint row changed after packing has no effect until
 * it is packed again.
 */
#include "sim/contact_row_batch.h"

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/lane_motion.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;
using namespace contact_rows;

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
        // With count 2 the lanes read rows 0, 1, 0, 0, so unused lanes still give the gather a
        // valid body index.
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
    Lanes3 v, w;
    GatherMotion(motion, batch.body, &v, &w);
    const ContactPush push = ComputeContactRows(batch, v, w);
    if (push.acting == 0)
        return;
    const PerLane velocity = Split(push.impulse);
    const PerLane momentum = Split(push.momentum);
    alignas(16) float slides[CONTACT_BATCH_LANES];
    _mm_store_ps(slides, push.slide);
    // Stops at count because a padded lane repeats lane 0's push, and adding it would apply that
    // row twice. Lanes sharing a body are summed here in turn, so none overwrites another.
    for (int lane = 0; lane < batch.count; lane++) {
        if (!(push.acting & (1 << lane)))
            continue;
        const int b = batch.body[lane];
        scrape[b] += slides[lane];
        AddMotion(&motion[b], velocity.lane[lane], momentum.lane[lane]);
    }
}
