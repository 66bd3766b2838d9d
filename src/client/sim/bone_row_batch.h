// Bone joint rows solved four at a time: a human's fifteen bone joints lie
// next to each other in the joint table, and the plain ones (no debug pose
// clamp, no axis drive, solved in every pass) make most of the solver's
// work in a crowd. A batch does the arithmetic of four such rows side by
// side in the lanes of one register, each lane with exactly the operations
// and order of the one-row code, then adds the results into the bodies'
// accumulators row after row, as the one-row code would.
#pragma once

#include <cstdint>

#include "sim/joint.h"
#include "sim/solver_rows.h"

constexpr int BONE_BATCH_LANES = 4;

// What the passes read of up to four bone joint rows, one lane each.
struct BoneRowBatch
{
    alignas(16) float armA[3][BONE_BATCH_LANES];
    alignas(16) float armB[3][BONE_BATCH_LANES];
    alignas(16) float bias[3][BONE_BATCH_LANES];
    alignas(16) float carriedDrive[3][BONE_BATCH_LANES];
    alignas(16) float axisDrive[3][BONE_BATCH_LANES];   // 0 where the drive is off
    // What the passes would otherwise work out again from the row in every
    // pass: the drive's unit axis (0 for a zero drive), the drive times the
    // steer gain and the turn's scale per body (angular scale x share).
    alignas(16) float axis[3][BONE_BATCH_LANES];
    alignas(16) float steeredDrive[3][BONE_BATCH_LANES];
    alignas(16) float turnScaleA[BONE_BATCH_LANES];
    alignas(16) float turnScaleB[BONE_BATCH_LANES];
    alignas(16) int32_t axisDriveOn[BONE_BATCH_LANES];  // all ones where on, else 0
    alignas(16) float gain[BONE_BATCH_LANES];
    alignas(16) float shareA[BONE_BATCH_LANES];
    alignas(16) float shareB[BONE_BATCH_LANES];
    alignas(16) float angularScale[BONE_BATCH_LANES];
    alignas(16) float blend[BONE_BATCH_LANES];
    alignas(16) float limit[BONE_BATCH_LANES];
    int32_t bodyA[BONE_BATCH_LANES];
    int32_t bodyB[BONE_BATCH_LANES];
    int32_t count;   // lanes in use, 1..4; the others repeat lane 0
};

// 1 when a built bone joint row can go into a batch.
bool FitsBoneRowBatch(const JointRow& row, int32_t group);

// Fills a batch from count (1..4) built bone joint rows.
void PackBoneRowBatch(BoneRowBatch* batch, const int32_t* rows, int count);

// One pass of the batch's rows in lane order, on the motion table indexed by
// body.
void SolveBoneRowBatch(const BoneRowBatch& batch, SolverMotion* motion);
