// Support joint rows solved four at a time inside a skeleton batch: a
// walking human's planted foot gets one each step, and four humans side by
// side in a skeleton batch give four of them on the same bone. A batch does
// the arithmetic of four rows in the lanes of one register, each lane with
// exactly the operations and order of the one-row code, on the lanes' own
// motion and sums.
#pragma once

#include <cstdint>

#include "sim/joint.h"
#include "sim/lane_math.h"

constexpr int SUPPORT_BATCH_LANES = 4;

// What the passes read of up to four support joints, one lane each.
struct SupportRowBatch
{
    alignas(16) float normal[3][SUPPORT_BATCH_LANES];
    alignas(16) float surfaceVelocity[3][SUPPORT_BATCH_LANES];
    alignas(16) float anchor[3][SUPPORT_BATCH_LANES];
    alignas(16) float target[3][SUPPORT_BATCH_LANES];   // the angular target (the joint's world point)
    // The products the one-row code forms from the joint in every pass,
    // formed once: -g2, g1 x 1/8 and g1 x the ground depth.
    alignas(16) float minusVelocityGain[SUPPORT_BATCH_LANES];
    alignas(16) float anchorGain[SUPPORT_BATCH_LANES];
    alignas(16) float depthGain[SUPPORT_BATCH_LANES];
    alignas(16) float positionGain[SUPPORT_BATCH_LANES];   // g1
    alignas(16) float velocityGain[SUPPORT_BATCH_LANES];   // g2
    alignas(16) float friction[SUPPORT_BATCH_LANES];
    alignas(16) float verticalFactor[SUPPORT_BATCH_LANES];
    alignas(16) float angularFactor[SUPPORT_BATCH_LANES];
};

// 1 when a support joint of this group can go into a batch.
bool FitsSupportRowBatch(int32_t group);

// Fills a batch from four support joints (a lane that has none repeats
// another's joint and is masked off when solved).
void PackSupportRowBatch(SupportRowBatch* batch, const int32_t* joints);

// One pass of a batch whose bodies' motion is in lanes (velocity v and
// angular velocity w, one body per lane): the lanes in mask (bit per lane)
// whose support pushes add into the sums dv and dl.
void SolveSupportRowLanes(const SupportRowBatch& batch, int mask, const lane_math::Lanes3& v,
                          const lane_math::Lanes3& w, lane_math::Lanes3* dv, lane_math::Lanes3* dl);
