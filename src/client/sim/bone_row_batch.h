// Bone joint rows solved four at a time: a human's fifteen bone joints lie
// next to each other in the joint table, and the plain ones (no debug pose
// clamp, no axis drive, solved in every pass) make most of the solver's
// work in a crowd. A batch does the arithmetic of four such rows side by
// side in the lanes of one register, each lane with exactly the operations
// and order of the one-row code, then adds the results into the bodies'
// accumulators row after row, as the one-row code would.
#pragma once

#include <cstdint>

#include "sim/contact_row_batch.h"
#include "sim/joint.h"
#include "sim/solver_rows.h"
#include "sim/support_row_batch.h"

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
    alignas(16) float minusShareA[BONE_BATCH_LANES];   // -shareA, what body a takes of the push
    alignas(16) float shareB[BONE_BATCH_LANES];
    alignas(16) float angularScale[BONE_BATCH_LANES];
    alignas(16) float blend[BONE_BATCH_LANES];
    alignas(16) float limit[BONE_BATCH_LANES];
    int32_t bodyA[BONE_BATCH_LANES];
    int32_t bodyB[BONE_BATCH_LANES];
    int32_t count;   // lanes in use, 1..4; the others repeat lane 0
    // Bit per lane (all four, the repeated ones too): the angular limit is
    // set, the axis drive is on. Where no lane or every lane has one, the
    // passes skip that part or its lane select.
    int32_t limitLanes;
    int32_t driveLanes;
};

// 1 when a built bone joint row can go into a batch.
bool FitsBoneRowBatch(const JointRow& row, int32_t group);

// Fills a batch from count (1..4) built bone joint rows.
void PackBoneRowBatch(BoneRowBatch* batch, const int32_t* rows, int count);

// One pass of the batch's rows in lane order, on the motion table indexed by
// body.
void SolveBoneRowBatch(const BoneRowBatch& batch, SolverMotion* motion);

// Four skeletons side by side, one per lane: the bone joint rows of four
// owners (four humans) whose rows pair the same bones in the same order.
// Row i of every skeleton goes into BoneRowBatch i of the skeleton batch,
// and each bone's motion is gathered once per pass into a slot of four
// lanes, so the rows read and add into registers instead of gathering and
// scattering four bodies per row. The skeletons share no body, so each body
// still receives its additions in the order of its rows.
constexpr int SKELETON_MAX_ROWS = 16;
constexpr int SKELETON_MAX_SLOTS = 32;

struct BoneSkeletonBatch
{
    int32_t firstBatch;                       // the first of rowCount bone row batches
    int32_t rowCount;                         // rows per skeleton
    int32_t slotCount;                        // bodies per skeleton
    int32_t startsClear;                      // 1: the bodies' accumulators are zero when the batch runs
    int32_t firstContact;                     // the world contacts solved after the rows
    int32_t contactCount;
    int32_t supportCount;                     // of those, the support joint batches
    int32_t firstSpin;                        // -1, or the first of slotCount lane motions (see SkeletonSpin)
    int32_t endsLater;                        // 1: some slot's pass end is made late (see SkeletonSpin)
    int8_t slotA[SKELETON_MAX_ROWS];          // row i's body a and body b, by slot
    int8_t slotB[SKELETON_MAX_ROWS];
    int32_t bodies[SKELETON_MAX_SLOTS][BONE_BATCH_LANES];   // slot k of skeleton s
    // The bodies' records in the motion table the batch is solved on (see
    // BindSkeletonMotion), so that a pass reads no index to find them.
    SolverMotion* motion[SKELETON_MAX_SLOTS][BONE_BATCH_LANES];
};

// How many rows per skeleton the first 4 x n of rows (available built bone
// joint rows that fit a batch, in pass order) make a skeleton batch of, with
// the batch's slots filled in; 0 when they make none. A skeleton is a run
// of rows whose bodies all have the same kind and owner; the four owners
// must differ and their runs pair the same slots in every row.
int FitBoneSkeletonBatch(BoneSkeletonBatch* skeleton, const int32_t* rows, int available);

// Points the batch's record addresses at the bodies' records in the motion
// table indexed by body; the passes must then solve it on that table.
void BindSkeletonMotion(BoneSkeletonBatch* skeleton, SolverMotion* motion);

// One pass of a skeleton batch whose rows are batches[0 .. rowCount - 1]
// and whose contacts are contacts[0 .. contactCount - 1], each with the
// contact batch of the same index.
// The caller sets startsClear where no earlier work of the pass adds into
// the batch's bodies; the batch then starts their sums from zero.
// After the rows, the batch solves contactCount world contact or support
// joint batches contacts[0 ..] (lanes = skeletons, on the body of one
// slot), in order.
struct SkeletonContact
{
    int32_t slot;
    int32_t mask;   // the lanes that have a contact, bit per lane, and SKELETON_SUPPORT for a support batch
};
// In a skeleton contact's mask: a batch of support joints, not of world
// contacts.
constexpr int32_t SKELETON_SUPPORT = 1 << 4;

// The motion of one slot's four bodies kept in lanes from pass to pass,
// for a skeleton batch whose bodies no row before it names. When no row
// after it names the slot's bodies either, the batch makes their pass end
// right after its rows (what the pass end does is each body's own), and
// the motion table gets their motion and sums only in the last pass.
// When rows after it do (late), those rows need the bodies' motion and
// sums in the table, and nothing between the batch's end and its next pass
// reads or adds to them: the batch then stores the slot's sums in every
// pass and makes the pass end of the pass before at its start, from the
// sums in the table, putting the new motion back for the rows after it;
// the last pass's end is FinishSkeletonSpins'.
struct SkeletonSpin
{
    lane_math::Lanes3 velocity;
    lane_math::Lanes3 angularVelocity;
    lane_math::Lanes3 angularMomentum;
    __m128 bound;                      // the angular momentum's bound
    // The largest square whose root is at most the bound (see
    // SquareBoundLanes), made by the batch's first pass: the pass end
    // holds the squared length against it and takes a root only where a
    // lane is over.
    __m128 boundSquare;
    lane_math::Lanes33 rotation;
    __m128 inverseInertia[3];
    __m128 moving;                     // all ones where the body is not resting
    // The bodies' scrape sums, kept here from pass to pass where the batch
    // solves every contact on them (no late slot, no support joint) and
    // put into the table by its last pass.
    __m128 scrape;
    int32_t allMoving;                 // 1: no lane's body is resting
    int32_t late;                      // 1: rows after the batch name a body of the slot
    // In the batch's first lane motion only: bit k for each late slot k,
    // made by the batch's first pass.
    uint32_t lateSlots;
};

// spins: null, or the batch's slotCount lane motions (then the bodies'
// sums start from zero; firstPass and lastPass say when the pass end of a
// pass before is due and when to put the motion and the sums into the
// table).
// WITH_SUPPORTS: some of the batch's contacts are support joint batches
// (contact c is then contactBatches[c] or, for a support, supportBatches[c]);
// false (supportCount 0) runs the contacts with no test of their kind.
template <bool WITH_SUPPORTS>
void SolveBoneSkeletonBatch(const BoneSkeletonBatch& skeleton, const BoneRowBatch* batches,
                            const SkeletonContact* contacts, const ContactRowBatch* contactBatches,
                            const SupportRowBatch* supportBatches, SolverMotion* motion, float* scrape,
                            SkeletonSpin* spins, bool firstPass, bool lastPass);
extern template void SolveBoneSkeletonBatch<false>(const BoneSkeletonBatch&, const BoneRowBatch*,
                                                   const SkeletonContact*, const ContactRowBatch*,
                                                   const SupportRowBatch*, SolverMotion*, float*, SkeletonSpin*, bool, bool);
extern template void SolveBoneSkeletonBatch<true>(const BoneSkeletonBatch&, const BoneRowBatch*,
                                                  const SkeletonContact*, const ContactRowBatch*,
                                                  const SupportRowBatch*, SolverMotion*, float*, SkeletonSpin*, bool, bool);

// Lane by lane, the threshold t for which x > t exactly when sqrt(x) >
// bound, for every square x (+0 to infinity, or NaN): the largest float
// whose square root is at most a bound of zero or more, infinity for a NaN
// bound (no length is over it) and minus infinity for a negative one (every
// length is).
__m128 SquareBoundLanes(__m128 bound);

// The pass end of the last pass for a batch whose bodies' pass end is its
// own and made late (the late slots of an endsLater batch): the sums the
// table holds added, the motion put into the table, the sums left there.
void FinishSkeletonSpins(const BoneSkeletonBatch& skeleton, SkeletonSpin* spins);
