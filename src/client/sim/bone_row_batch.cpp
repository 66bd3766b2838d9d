#include "sim/bone_row_batch.h"

#include <cstddef>

#include "foundation/invariant.h"
#include "sim/lane_math.h"
#include "sim/lane_motion.h"
#include "sim/rigid_body.h"

namespace {

using namespace lane_math;

void AddTo(Vec3* to, __m128 v)
{
    _mm_store_ps(&to->x, _mm_add_ps(_mm_load_ps(&to->x), v));
}

void SubFrom(Vec3* to, __m128 v)
{
    _mm_store_ps(&to->x, _mm_sub_ps(_mm_load_ps(&to->x), v));
}

const float POINT_CLAMP_COMPARE = FloatBelowOrAt(solver_rows::POINT_JOINT_MAX_CORRECTION);

const float POINT_CLAMP_SQUARE_COMPARE = SquareBelowOrAt(POINT_CLAMP_COMPARE);

void Store(float (&to)[3][BONE_BATCH_LANES], const Lanes3& v)
{
    _mm_store_ps(to[0], v.x);
    _mm_store_ps(to[1], v.y);
    _mm_store_ps(to[2], v.z);
}

} // namespace

bool FitsBoneRowBatch(const JointRow& row, int32_t group)
{
    return group == 0 && !(row.poseClamp > 0.0f);
}

namespace {

// A vector of each of four rows into the lanes: four floats from each (the
// vector and the float after it in the row, which the transpose leaves in
// the fourth row, unused).
void PutLanes(float (&to)[3][BONE_BATCH_LANES], const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& v3)
{
    __m128 r0 = _mm_loadu_ps(&v0.x), r1 = _mm_loadu_ps(&v1.x), r2 = _mm_loadu_ps(&v2.x), r3 = _mm_loadu_ps(&v3.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_store_ps(to[0], r0);
    _mm_store_ps(to[1], r1);
    _mm_store_ps(to[2], r2);
}

// The vectors PutLanes reads four floats of are not the row's last.
static_assert(offsetof(JointRow, armA) + 4 * sizeof(float) <= sizeof(JointRow) &&
                  offsetof(JointRow, armB) + 4 * sizeof(float) <= sizeof(JointRow) &&
                  offsetof(JointRow, boneBias) + 4 * sizeof(float) <= sizeof(JointRow) &&
                  offsetof(JointRow, carriedDrive) + 4 * sizeof(float) <= sizeof(JointRow) &&
                  offsetof(JointRow, axisDrive) + 4 * sizeof(float) <= sizeof(JointRow),
              "a vector read as four floats lies inside the row");

} // namespace

void PackBoneRowBatch(BoneRowBatch* batch, const int32_t* rows, int count)
{
    VL_ASSERT(count >= 1 && count <= BONE_BATCH_LANES);
    batch->count = count;
    int32_t j[BONE_BATCH_LANES];
    const JointRow* r[BONE_BATCH_LANES];
    for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
        j[lane] = rows[lane < count ? lane : 0];
        r[lane] = &jointRows[j[lane]];
        VL_ASSERT(r[lane]->indexA < MAX_RIGID_BODIES && r[lane]->indexB < MAX_RIGID_BODIES);
    }
    PutLanes(batch->armA, r[0]->armA, r[1]->armA, r[2]->armA, r[3]->armA);
    PutLanes(batch->armB, r[0]->armB, r[1]->armB, r[2]->armB, r[3]->armB);
    PutLanes(batch->bias, r[0]->boneBias, r[1]->boneBias, r[2]->boneBias, r[3]->boneBias);
    PutLanes(batch->carriedDrive, r[0]->carriedDrive, r[1]->carriedDrive, r[2]->carriedDrive, r[3]->carriedDrive);
    PutLanes(batch->axisDrive, r[0]->axisDrive, r[1]->axisDrive, r[2]->axisDrive, r[3]->axisDrive);
    int32_t limitLanes = 0;
    int32_t driveLanes = 0;
    for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
        const JointRow& row = *r[lane];
        const bool driven = row.axisDriveOn != 0;
        batch->axisDriveOn[lane] = driven ? -1 : 0;
        batch->gain[lane] = row.gain;
        batch->shareA[lane] = row.shareA;
        batch->minusShareA[lane] = -row.shareA;
        batch->shareB[lane] = row.shareB;
        batch->angularScale[lane] = row.angularScale;
        batch->blend[lane] = row.angularBlend != 0.0f ? row.angularBlend : solver_rows::BONE_DEFAULT_BLEND;
        batch->limit[lane] = joints[j[lane]].angularLimit;
        limitLanes |= solver_rows::HasLimit(batch->limit[lane]) ? 1 << lane : 0;
        driveLanes |= driven ? 1 << lane : 0;
        batch->bodyA[lane] = row.indexA;
        batch->bodyB[lane] = row.indexB;
    }
    batch->limitLanes = limitLanes;
    batch->driveLanes = driveLanes;

    // The drive where it is off is zero.
    const __m128 on = _mm_castsi128_ps(_mm_load_si128((const __m128i*)batch->axisDriveOn));
    const Lanes3 drive{_mm_and_ps(on, _mm_load_ps(batch->axisDrive[0])),
                       _mm_and_ps(on, _mm_load_ps(batch->axisDrive[1])),
                       _mm_and_ps(on, _mm_load_ps(batch->axisDrive[2]))};
    Store(batch->axisDrive, drive);

    // The same operations the passes made on these values, made once. With
    // no drive in any lane the axis is zero in every lane (the drive's
    // length is zero), without its root and divisions.
    Lanes3 axis = Zero3();
    if (driveLanes != 0) {
        const __m128 driveLen = _mm_sqrt_ps(Dot(drive, drive));
        axis = Select(_mm_cmpneq_ps(driveLen, _mm_setzero_ps()),
                      Lanes3{_mm_div_ps(drive.x, driveLen), _mm_div_ps(drive.y, driveLen),
                             _mm_div_ps(drive.z, driveLen)},
                      Zero3());
    }
    Store(batch->axis, axis);
    Store(batch->steeredDrive, Scale(drive, _mm_set1_ps(solver_rows::STEER_GAIN)));
    const __m128 angularScale = _mm_load_ps(batch->angularScale);
    _mm_store_ps(batch->turnScaleA, _mm_mul_ps(angularScale, _mm_load_ps(batch->shareA)));
    _mm_store_ps(batch->turnScaleB, _mm_mul_ps(angularScale, _mm_load_ps(batch->shareB)));
}

namespace {

// What the rows of a batch add into their bodies' accumulators, in the
// order of the one-row code: velocity and momentum of a, of b, then the
// turn of a (added) and of b (taken off). Each part is always inlined: a
// call would pass its sums through memory.

// The linear part of a batch's rows: q = bias + gain x (point velocity a -
// point velocity b), clamped to a thirtieth, and what it adds to a and b.
struct BoneRowPush
{
    Lanes3 velocityA, momentumA, velocityB, momentumB;
};

[[gnu::always_inline]] inline BoneRowPush ComputeBonePush(const BoneRowBatch& batch, const Lanes3& va,
                                                         const Lanes3& wa, const Lanes3& vb, const Lanes3& wb)
{
    const Lanes3 armA = Load3(batch.armA);
    const Lanes3 armB = Load3(batch.armB);
    const Lanes3 pointA = Add(va, Cross(armA, wa));
    const Lanes3 pointB = Add(vb, Cross(armB, wb));
    Lanes3 q = Add(Load3(batch.bias), Scale(Sub(pointA, pointB), _mm_load_ps(batch.gain)));
    // Few corrections reach the clamp: its square root and division are
    // made only when one lane needs them.
    const __m128 qSquare = Dot(q, q);
    if (_mm_movemask_ps(_mm_cmpgt_ps(qSquare, _mm_set1_ps(POINT_CLAMP_SQUARE_COMPARE))) != 0) {
        const __m128 qLen = _mm_sqrt_ps(qSquare);
        const __m128 qLong = _mm_cmpgt_ps(qLen, _mm_set1_ps(POINT_CLAMP_COMPARE));
        q = Select(qLong, Scale(q, _mm_div_ps(_mm_set1_ps((float)solver_rows::POINT_JOINT_MAX_CORRECTION), qLen)),
                   q);
    }
    const __m128 minusShareA = _mm_load_ps(batch.minusShareA);
    const __m128 shareB = _mm_load_ps(batch.shareB);
    BoneRowPush push;
    push.velocityA = Scale(q, minusShareA);
    push.momentumA = Scale(Cross(q, armA), minusShareA);
    push.velocityB = Scale(q, shareB);
    push.momentumB = Scale(Cross(q, armB), shareB);
    return push;
}

// The angular part: the carried drive and the relative spin, clamped to
// the limit (when there is one) before the blend, then the axis drive; the
// turn of a (added) and of b (taken off).
struct BoneRowTurn
{
    Lanes3 turnA, turnB;
};

[[gnu::always_inline]] inline BoneRowTurn ComputeBoneTurn(const BoneRowBatch& batch, const Lanes3& wa,
                                                         const Lanes3& wb)
{
    // A lane select whose mask is the same in every lane is its one side.
    constexpr int ALL_LANES = (1 << BONE_BATCH_LANES) - 1;
    const Lanes3 relative = Sub(wb, wa);
    Lanes3 u = Add(Load3(batch.carriedDrive), Scale(relative, _mm_set1_ps(solver_rows::STEER_GAIN)));
    if (batch.limitLanes != 0) {
        const __m128 limit = _mm_load_ps(batch.limit);
        const __m128 uLen = _mm_sqrt_ps(Dot(u, u));
        const __m128 over = _mm_cmpgt_ps(uLen, limit);
        // Mostly every lane or none is over its limit: the lane select only
        // for a mix.
        const int overLanes = _mm_movemask_ps(over);
        Lanes3 clamped = u;
        if (overLanes == ALL_LANES)
            clamped = Scale(u, _mm_div_ps(limit, uLen));
        else if (overLanes != 0)
            clamped = Select(over, Scale(u, _mm_div_ps(limit, uLen)), u);
        const Lanes3 blended = Add(clamped, Scale(relative, _mm_load_ps(batch.blend)));
        u = batch.limitLanes == ALL_LANES ? blended : Select(_mm_cmpneq_ps(limit, _mm_setzero_ps()), blended, u);
    }

    // The axis drive and the relative spin about its axis.
    if (batch.driveLanes != 0) {
        const Lanes3 axis = Load3(batch.axis);
        const __m128 spin = Dot(axis, relative);
        const __m128 steer = _mm_set1_ps(solver_rows::STEER_GAIN);
        const Lanes3 driven = Add(u, Add(Load3(batch.steeredDrive), Scale(Scale(axis, spin), steer)));
        u = batch.driveLanes == ALL_LANES
                ? driven
                : Select(_mm_castsi128_ps(_mm_load_si128((const __m128i*)batch.axisDriveOn)), driven, u);
    }
    return BoneRowTurn{Scale(u, _mm_load_ps(batch.turnScaleA)), Scale(u, _mm_load_ps(batch.turnScaleB))};
}

// Two vectors of four bodies each into lanes: the x, y and z of the body of
// lane s in lane s.
inline void GatherPair(const Vec3& a0, const Vec3& a1, const Vec3& a2, const Vec3& a3, Lanes3* a)
{
    __m128 r0 = _mm_load_ps(&a0.x), r1 = _mm_load_ps(&a1.x), r2 = _mm_load_ps(&a2.x), r3 = _mm_load_ps(&a3.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    *a = Lanes3{r0, r1, r2};
}

// The fourth float of every motion vector is zero: the rows and the pass
// end only ever add zero to it.
inline void StoreLanes(const Lanes3& v, Vec3* a0, Vec3* a1, Vec3* a2, Vec3* a3)
{
    const PerLane split = Split(v);
    _mm_store_ps(&a0->x, split.lane[0]);
    _mm_store_ps(&a1->x, split.lane[1]);
    _mm_store_ps(&a2->x, split.lane[2]);
    _mm_store_ps(&a3->x, split.lane[3]);
}

} // namespace

void SolveBoneRowBatch(const BoneRowBatch& batch, SolverMotion* motion)
{
    Lanes3 va, wa, vb, wb;
    GatherMotion(motion, batch.bodyA, &va, &wa);
    GatherMotion(motion, batch.bodyB, &vb, &wb);
    const BoneRowPush push = ComputeBonePush(batch, va, wa, vb, wb);
    const BoneRowTurn turn = ComputeBoneTurn(batch, wa, wb);
    const PerLane velocityA = Split(push.velocityA);
    const PerLane momentumA = Split(push.momentumA);
    const PerLane velocityB = Split(push.velocityB);
    const PerLane momentumB = Split(push.momentumB);
    const PerLane turnA = Split(turn.turnA);
    const PerLane turnB = Split(turn.turnB);

    for (int lane = 0; lane < batch.count; lane++) {
        SolverMotion* a = &motion[batch.bodyA[lane]];
        SolverMotion* b = &motion[batch.bodyB[lane]];
        AddTo(&a->velocityChange, velocityA.lane[lane]);
        AddTo(&a->angularMomentumChange, momentumA.lane[lane]);
        AddTo(&b->velocityChange, velocityB.lane[lane]);
        AddTo(&b->angularMomentumChange, momentumB.lane[lane]);
        AddTo(&a->angularMomentumChange, turnA.lane[lane]);
        SubFrom(&b->angularMomentumChange, turnB.lane[lane]);
    }
}

namespace {

// The slot list being built: a body's slot in it is valid while its
// stamp is the list's, so that a body is found without walking the list.
uint32_t slotListStamp = 0;
uint32_t bodySlotStamp[MAX_RIGID_BODIES];
int8_t bodySlotInList[MAX_RIGID_BODIES];

// Starts a new, empty slot list.
void BeginSlotList()
{
    if (++slotListStamp == 0) {
        // Past the last stamp: no body may keep one that the count meets again.
        for (int b = 0; b < MAX_RIGID_BODIES; b++)
            bodySlotStamp[b] = 0;
        slotListStamp = 1;
    }
}

// The slot of body b in the slot list begun last, added at the end when
// new; -1 when the list is full.
int SlotOf(int32_t* slots, int* slotCount, int32_t b)
{
    VL_ASSERT_INDEX(b, MAX_RIGID_BODIES);
    if (bodySlotStamp[b] == slotListStamp)
        return bodySlotInList[b];
    if (*slotCount == SKELETON_MAX_SLOTS)
        return -1;
    slots[*slotCount] = b;
    bodySlotStamp[b] = slotListStamp;
    bodySlotInList[b] = (int8_t)*slotCount;
    return (*slotCount)++;
}

struct BodyOwner
{
    int32_t kind;
    int32_t owner;
};

BodyOwner OwnerOf(int32_t b) { return BodyOwner{rigidBodies[b].kind, rigidBodies[b].owner}; }

bool SameOwner(BodyOwner a, BodyOwner b) { return a.kind == b.kind && a.owner == b.owner; }

} // namespace

int FitBoneSkeletonBatch(BoneSkeletonBatch* skeleton, const int32_t* rows, int available)
{
    // The first skeleton's run sets the length and the slots.
    const BodyOwner first = OwnerOf(jointRows[rows[0]].indexA);
    int length = 0;
    while (length < available && length <= SKELETON_MAX_ROWS) {
        const JointRow& row = jointRows[rows[length]];
        if (!SameOwner(OwnerOf(row.indexA), first) || !SameOwner(OwnerOf(row.indexB), first))
            break;
        length++;
    }
    if (length < 2 || length > SKELETON_MAX_ROWS || 4 * length > available)
        return 0;
    BodyOwner owners[BONE_BATCH_LANES];
    int32_t slots[BONE_BATCH_LANES][SKELETON_MAX_SLOTS];
    int slotCounts[BONE_BATCH_LANES] = {0, 0, 0, 0};
    for (int s = 0; s < BONE_BATCH_LANES; s++) {
        BeginSlotList();
        owners[s] = OwnerOf(jointRows[rows[s * length]].indexA);
        for (int t = 0; t < s; t++)
            if (SameOwner(owners[t], owners[s]))
                return 0;
        for (int i = 0; i < length; i++) {
            const JointRow& row = jointRows[rows[s * length + i]];
            if (!SameOwner(OwnerOf(row.indexA), owners[s]) || !SameOwner(OwnerOf(row.indexB), owners[s]))
                return 0;
            const int a = SlotOf(slots[s], &slotCounts[s], row.indexA);
            const int b = SlotOf(slots[s], &slotCounts[s], row.indexB);
            if (a < 0 || b < 0 || a == b)
                return 0;
            if (s == 0) {
                skeleton->slotA[i] = (int8_t)a;
                skeleton->slotB[i] = (int8_t)b;
            } else if (skeleton->slotA[i] != a || skeleton->slotB[i] != b) {
                return 0;
            }
        }
        // The next skeleton's first row must start a new owner's run.
        if (s + 1 < BONE_BATCH_LANES && SameOwner(OwnerOf(jointRows[rows[(s + 1) * length]].indexA), owners[s]))
            return 0;
    }
    skeleton->rowCount = length;
    skeleton->slotCount = slotCounts[0];
    for (int k = 0; k < slotCounts[0]; k++)
        for (int s = 0; s < BONE_BATCH_LANES; s++)
            skeleton->bodies[k][s] = slots[s][k];
    return length;
}

void BindSkeletonMotion(BoneSkeletonBatch* skeleton, SolverMotion* motion)
{
    for (int k = 0; k < skeleton->slotCount; k++)
        for (int s = 0; s < BONE_BATCH_LANES; s++)
            skeleton->motion[k][s] = &motion[skeleton->bodies[k][s]];
}

namespace {

// The contacts of a skeleton batch that has support joints among them, in
// their order. Kept out of the batch's own code, which most batches run
// without any.
[[gnu::noinline]] void SolveMixedSkeletonContacts(const BoneSkeletonBatch& skeleton, const SkeletonContact* contacts,
                                                  const ContactRowBatch* contactBatches,
                                                  const SupportRowBatch* supportBatches,
                                                  const Lanes3* const* velocity, const Lanes3* const* angularVelocity, Lanes3* velocityChange,
                                                  Lanes3* momentumChange, float* scrape)
{
    for (int c = 0; c < skeleton.contactCount; c++) {
        const int k = contacts[c].slot;
        VL_ASSERT(k >= 0 && k < skeleton.slotCount);
        if (contacts[c].mask & SKELETON_SUPPORT)
            SolveSupportRowLanes(supportBatches[c], contacts[c].mask & ~SKELETON_SUPPORT, *velocity[k],
                                 *angularVelocity[k], &velocityChange[k], &momentumChange[k]);
        else
            SolveContactRowLanes(contactBatches[c], contacts[c].mask, *velocity[k], *angularVelocity[k],
                                 &velocityChange[k], &momentumChange[k], scrape, skeleton.bodies[k]);
    }
}

// lane_math::AngularVelocity with its three axes written out (the same
// sums in the same order, from zero): as a loop its counter and addresses
// cost a fifth of its work.
[[gnu::always_inline]] inline Lanes3 AngularVelocityOfAxes(const Lanes3& momentum, const Lanes33& r,
                                                           const __m128* inverseInertia)
{
    Lanes3 sum = Zero3();
    sum = Add(sum, Scale(Row(r, 0), _mm_mul_ps(inverseInertia[0], Dot(momentum, Row(r, 0)))));
    sum = Add(sum, Scale(Row(r, 1), _mm_mul_ps(inverseInertia[1], Dot(momentum, Row(r, 1)))));
    sum = Add(sum, Scale(Row(r, 2), _mm_mul_ps(inverseInertia[2], Dot(momentum, Row(r, 2)))));
    return sum;
}

// The pass end of one slot's four bodies, as the solver's pass end makes
// it for each moving body: the sums added, the angular momentum bounded,
// the angular velocity taken from it; a resting body keeps its motion.
[[gnu::always_inline]] inline void EndSpinPass(SkeletonSpin* spin, const Lanes3& velocityChange,
                                               const Lanes3& momentumChange)
{
    Lanes3 l = Add(spin->angularMomentum, momentumChange);
    // The square held against the squared bound is the length against the
    // bound; the root only where a lane is over.
    const __m128 square = Dot(l, l);
    const __m128 over = _mm_cmpgt_ps(square, spin->boundSquare);
    if (_mm_movemask_ps(over) != 0) {
        const __m128 len = _mm_sqrt_ps(square);
        l = Select(over, Scale(l, _mm_div_ps(spin->bound, len)), l);
    }
    const Lanes3 w = AngularVelocityOfAxes(l, spin->rotation, spin->inverseInertia);
    // Mostly every body of a slot moves: the lane selects only where one
    // rests.
    if (spin->allMoving) {
        spin->velocity = Add(spin->velocity, velocityChange);
        spin->angularMomentum = l;
        spin->angularVelocity = w;
        return;
    }
    const __m128 moving = spin->moving;
    spin->velocity = Select(moving, Add(spin->velocity, velocityChange), spin->velocity);
    spin->angularMomentum = Select(moving, l, spin->angularMomentum);
    spin->angularVelocity = Select(moving, w, spin->angularVelocity);
}

// The pass end of the pass before for slot k of a batch that makes it late:
// its sums from the table, its new motion back into the table.
[[gnu::always_inline]] inline void EndSlotPassLate(const BoneSkeletonBatch& skeleton, int k, SkeletonSpin* spin)
{
    SolverMotion& m0 = *skeleton.motion[k][0];
    SolverMotion& m1 = *skeleton.motion[k][1];
    SolverMotion& m2 = *skeleton.motion[k][2];
    SolverMotion& m3 = *skeleton.motion[k][3];
    Lanes3 velocityChange, momentumChange;
    GatherPair(m0.velocityChange, m1.velocityChange, m2.velocityChange, m3.velocityChange, &velocityChange);
    GatherPair(m0.angularMomentumChange, m1.angularMomentumChange, m2.angularMomentumChange,
               m3.angularMomentumChange, &momentumChange);
    EndSpinPass(spin, velocityChange, momentumChange);
    StoreLanes(spin->velocity, &m0.velocity, &m1.velocity, &m2.velocity, &m3.velocity);
    StoreLanes(spin->angularVelocity, &m0.angularVelocity, &m1.angularVelocity, &m2.angularVelocity,
               &m3.angularVelocity);
}

// One pass of a skeleton batch; WITH_SUPPORTS: some of its contacts are
// support joint batches. Made twice, so that the batches without (most of
// them) run the contact loop with no test of the kind.
} // namespace

template <bool WITH_SUPPORTS>
void SolveBoneSkeletonBatch(const BoneSkeletonBatch& skeleton, const BoneRowBatch* batches,
                            const SkeletonContact* contacts, const ContactRowBatch* contactBatches,
                            const SupportRowBatch* supportBatches, SolverMotion* motion, float* scrape,
                            SkeletonSpin* spins, bool firstPass, bool lastPass)
{
    VL_ASSERT(skeleton.slotCount >= 1 && skeleton.slotCount <= SKELETON_MAX_SLOTS);
    VL_ASSERT(skeleton.rowCount >= 1 && skeleton.rowCount <= SKELETON_MAX_ROWS);
    VL_ASSERT(skeleton.motion[0][0] == &motion[skeleton.bodies[0][0]]);
    // Each slot's motion: in the lane motions when the batch keeps them,
    // else gathered here.
    Lanes3 gathered[2][SKELETON_MAX_SLOTS];
    const Lanes3* velocity[SKELETON_MAX_SLOTS];
    const Lanes3* angularVelocity[SKELETON_MAX_SLOTS];
    Lanes3 velocityChange[SKELETON_MAX_SLOTS];
    Lanes3 momentumChange[SKELETON_MAX_SLOTS];
    // The slots as bits, for loops over the late slots or the others alone
    // (each slot's bodies are their own, so the slots' order is free).
    const uint32_t allSlots = skeleton.slotCount == 32 ? ~0u : (1u << skeleton.slotCount) - 1u;
    uint32_t lateSlots = 0;
    if (spins != nullptr) {
        if (firstPass) {
            for (int k = 0; k < skeleton.slotCount; k++) {
                spins[k].boundSquare = SquareBoundLanes(spins[k].bound);
                spins[k].scrape = _mm_setzero_ps();
                lateSlots |= spins[k].late ? 1u << k : 0u;
            }
            spins[0].lateSlots = lateSlots;
        } else {
            lateSlots = spins[0].lateSlots;
            for (uint32_t m = lateSlots; m != 0; m &= m - 1) {
                const int k = __builtin_ctz(m);
                EndSlotPassLate(skeleton, k, &spins[k]);
            }
        }
        for (int k = 0; k < skeleton.slotCount; k++) {
            velocity[k] = &spins[k].velocity;
            angularVelocity[k] = &spins[k].angularVelocity;
            velocityChange[k] = Zero3();
            momentumChange[k] = Zero3();
        }
    } else {
        for (int k = 0; k < skeleton.slotCount; k++) {
            SolverMotion& m0 = *skeleton.motion[k][0];
            SolverMotion& m1 = *skeleton.motion[k][1];
            SolverMotion& m2 = *skeleton.motion[k][2];
            SolverMotion& m3 = *skeleton.motion[k][3];
            GatherPair(m0.velocity, m1.velocity, m2.velocity, m3.velocity, &gathered[0][k]);
            GatherPair(m0.angularVelocity, m1.angularVelocity, m2.angularVelocity, m3.angularVelocity,
                       &gathered[1][k]);
            velocity[k] = &gathered[0][k];
            angularVelocity[k] = &gathered[1][k];
            if (skeleton.startsClear) {
                velocityChange[k] = Zero3();
                momentumChange[k] = Zero3();
            } else {
                GatherPair(m0.velocityChange, m1.velocityChange, m2.velocityChange, m3.velocityChange,
                           &velocityChange[k]);
                GatherPair(m0.angularMomentumChange, m1.angularMomentumChange, m2.angularMomentumChange,
                           m3.angularMomentumChange, &momentumChange[k]);
            }
        }
    }
    // Every slot's pass end is the batch's own and its contacts are all
    // world contacts: nothing else adds to the bodies' scrape sums in the
    // passes (no row before the batch names them, none after), so the sums
    // stay in lanes until the last pass. The choice is the same in every
    // pass of a solve.
    const bool scrapeInLanes = !WITH_SUPPORTS && spins != nullptr && lateSlots == 0;
    for (int i = 0; i < skeleton.rowCount; i++) {
        const int a = skeleton.slotA[i];
        const int b = skeleton.slotB[i];
        // The one-row code's order of additions: each momentum sum takes the
        // push, then the turn. A row's two slots differ (FitBoneSkeletonBatch
        // makes sure), so both momentum sums stay in registers from the
        // push's addition to the turn's instead of being stored and loaded
        // again in between.
        const BoneRowPush push =
            ComputeBonePush(batches[i], *velocity[a], *angularVelocity[a], *velocity[b], *angularVelocity[b]);
        velocityChange[a] = Add(velocityChange[a], push.velocityA);
        velocityChange[b] = Add(velocityChange[b], push.velocityB);
        const Lanes3 momentumA = Add(momentumChange[a], push.momentumA);
        const Lanes3 momentumB = Add(momentumChange[b], push.momentumB);
        const BoneRowTurn turn = ComputeBoneTurn(batches[i], *angularVelocity[a], *angularVelocity[b]);
        momentumChange[a] = Add(momentumA, turn.turnA);
        momentumChange[b] = Sub(momentumB, turn.turnB);
    }
    if (WITH_SUPPORTS) {
        SolveMixedSkeletonContacts(skeleton, contacts, contactBatches, supportBatches, velocity, angularVelocity,
                                   velocityChange, momentumChange, scrape);
    } else if (scrapeInLanes) {
        for (int c = 0; c < skeleton.contactCount; c++) {
            const int k = contacts[c].slot;
            VL_ASSERT(k >= 0 && k < skeleton.slotCount);
            SolveContactRowLanesInLanes(contactBatches[c], contacts[c].mask, *velocity[k], *angularVelocity[k],
                                        &velocityChange[k], &momentumChange[k], &spins[k].scrape);
        }
    } else {
        for (int c = 0; c < skeleton.contactCount; c++) {
            const int k = contacts[c].slot;
            VL_ASSERT(k >= 0 && k < skeleton.slotCount);
            SolveContactRowLanes(contactBatches[c], contacts[c].mask, *velocity[k], *angularVelocity[k],
                                 &velocityChange[k], &momentumChange[k], scrape, skeleton.bodies[k]);
        }
    }
    // A slot's sums into the table.
    const auto storeSums = [&](int k) {
        StoreLanes(velocityChange[k], &skeleton.motion[k][0]->velocityChange, &skeleton.motion[k][1]->velocityChange,
                   &skeleton.motion[k][2]->velocityChange, &skeleton.motion[k][3]->velocityChange);
        StoreLanes(momentumChange[k], &skeleton.motion[k][0]->angularMomentumChange,
                   &skeleton.motion[k][1]->angularMomentumChange, &skeleton.motion[k][2]->angularMomentumChange,
                   &skeleton.motion[k][3]->angularMomentumChange);
    };
    if (spins == nullptr) {
        for (int k = 0; k < skeleton.slotCount; k++)
            storeSums(k);
        return;
    }
    // The pass end of the slots whose bodies no row after the batch names,
    // made here; they need the table only after the last pass.
    const uint32_t ownSlots = allSlots & ~lateSlots;
    for (uint32_t m = ownSlots; m != 0; m &= m - 1) {
        const int k = __builtin_ctz(m);
        EndSpinPass(&spins[k], velocityChange[k], momentumChange[k]);
    }
    if (lastPass) {
        for (uint32_t m = ownSlots; m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            StoreLanes(spins[k].velocity, &skeleton.motion[k][0]->velocity, &skeleton.motion[k][1]->velocity,
                       &skeleton.motion[k][2]->velocity, &skeleton.motion[k][3]->velocity);
            StoreLanes(spins[k].angularVelocity, &skeleton.motion[k][0]->angularVelocity,
                       &skeleton.motion[k][1]->angularVelocity, &skeleton.motion[k][2]->angularVelocity,
                       &skeleton.motion[k][3]->angularVelocity);
            storeSums(k);
        }
        if (scrapeInLanes) {
            for (int k = 0; k < skeleton.slotCount; k++) {
                alignas(16) float sums[BONE_BATCH_LANES];
                _mm_store_ps(sums, spins[k].scrape);
                for (int lane = 0; lane < BONE_BATCH_LANES; lane++)
                    scrape[skeleton.bodies[k][lane]] = sums[lane];
            }
        }
    }
    for (uint32_t m = lateSlots; m != 0; m &= m - 1)
        storeSums(__builtin_ctz(m));
}

template void SolveBoneSkeletonBatch<false>(const BoneSkeletonBatch&, const BoneRowBatch*, const SkeletonContact*,
                                            const ContactRowBatch*, const SupportRowBatch*, SolverMotion*, float*,
                                            SkeletonSpin*, bool, bool);
template void SolveBoneSkeletonBatch<true>(const BoneSkeletonBatch&, const BoneRowBatch*, const SkeletonContact*,
                                           const ContactRowBatch*, const SupportRowBatch*, SolverMotion*, float*,
                                           SkeletonSpin*, bool, bool);

__m128 SquareBoundLanes(__m128 bound)
{
    // Floats of zero or more are in the order of their bits, so a step of
    // one in the bits is the next float up or down. bound x bound is within
    // a step or two of the threshold; the steps go down while its root is
    // over the bound, then up while the next one's root is not.
    const __m128 counted = _mm_cmpge_ps(bound, _mm_setzero_ps());   // not NaN, not below zero
    const __m128i one = _mm_set1_epi32(1);
    __m128 t = _mm_and_ps(counted, _mm_mul_ps(bound, bound));
    for (;;) {
        const __m128 down = _mm_and_ps(counted, _mm_cmpgt_ps(_mm_sqrt_ps(t), bound));
        if (_mm_movemask_ps(down) == 0)
            break;
        t = _mm_castsi128_ps(_mm_sub_epi32(_mm_castps_si128(t), _mm_and_si128(_mm_castps_si128(down), one)));
    }
    for (;;) {
        // Past infinity the bits are a NaN, whose root is at most nothing.
        const __m128 next = _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(t), one));
        const __m128 up = _mm_and_ps(counted, _mm_cmple_ps(_mm_sqrt_ps(next), bound));
        if (_mm_movemask_ps(up) == 0)
            break;
        t = Select(up, next, t);
    }
    const __m128 negative = _mm_cmplt_ps(bound, _mm_setzero_ps());
    const __m128 uncounted = Select(negative, _mm_set1_ps(-INFINITY), _mm_set1_ps(INFINITY));
    return Select(counted, t, uncounted);
}

void FinishSkeletonSpins(const BoneSkeletonBatch& skeleton, SkeletonSpin* spins)
{
    VL_ASSERT(skeleton.endsLater && skeleton.slotCount >= 1 && skeleton.slotCount <= SKELETON_MAX_SLOTS);
    for (uint32_t m = spins[0].lateSlots; m != 0; m &= m - 1) {
        const int k = __builtin_ctz(m);
        EndSlotPassLate(skeleton, k, &spins[k]);
    }
}
