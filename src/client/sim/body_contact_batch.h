// Body contact rows solved four at a time: the bone sweep makes them by the
// thousand each step when humans stand close, one after another in the joint
// table. A batch does the arithmetic of four rows side by side in the lanes
// of one register, each lane with exactly the operations and order of the
// one-row code, then adds the results into the two bodies' accumulators row
// after row, as the one-row code would (a body may stand in several lanes).
#pragma once

#include <cstdint>

#include "sim/joint.h"
#include "sim/solver_rows.h"

constexpr int BODY_CONTACT_BATCH_LANES = 4;

// What the passes read of up to four body contact rows, one lane each.
struct BodyContactBatch
{
    alignas(16) float normal[3][BODY_CONTACT_BATCH_LANES];
    alignas(16) float armA[3][BODY_CONTACT_BATCH_LANES];
    alignas(16) float armB[3][BODY_CONTACT_BATCH_LANES];
    alignas(16) float bias[BODY_CONTACT_BATCH_LANES];
    alignas(16) float gain[BODY_CONTACT_BATCH_LANES];
    alignas(16) float friction[BODY_CONTACT_BATCH_LANES];
    alignas(16) float shareA[BODY_CONTACT_BATCH_LANES];
    alignas(16) float shareB[BODY_CONTACT_BATCH_LANES];   // negated: body b takes -shareB
    int32_t bodyA[BODY_CONTACT_BATCH_LANES];
    int32_t bodyB[BODY_CONTACT_BATCH_LANES];
    // The bodies' records in the motion table the batch was packed for.
    SolverMotion* motionA[BODY_CONTACT_BATCH_LANES];
    SolverMotion* motionB[BODY_CONTACT_BATCH_LANES];
    int32_t count;   // lanes in use, 1..4; the others repeat lane 0
};

// Fills a batch from count (1..4) body contact rows, to be solved on the
// motion table indexed by body.
void PackBodyContactBatch(BodyContactBatch* batch, const int32_t* rows, int count, SolverMotion* motion);

// One pass of the batch's rows in lane order, on the motion table it was
// packed for.
void SolveBodyContactBatch(const BodyContactBatch& batch, SolverMotion* motion);
