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

// One pass of a batch whose bodies' motion is already in lanes (velocity v
// and angular velocity w, one body per lane): the lanes in mask (bit per
// lane) add into the sums dv and dl, and into the scrape of bodies[lane].
void SolveContactRowLanes(const ContactRowBatch& batch, int mask, const lane_math::Lanes3& v,
                          const lane_math::Lanes3& w, lane_math::Lanes3* dv, lane_math::Lanes3* dl, float* scrape,
                          const int32_t* bodies);
