// The joint solver: row builds, the 32 passes and the rows of node links,
// pins, contacts and point joints. The steered rows (rotation links, bone
// joints, support joints) are in steered_rows.cpp.
#include "sim/joint_solver.h"

#include <cstddef>
#include <cstring>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle.h"
#include "sim/body_contact_batch.h"
#include "sim/bone_row_batch.h"
#include "sim/contact_row_batch.h"
#include "sim/joint.h"
#include "sim/lane_math.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"
#include "sim/solver_rows.h"
#include "sim/support_row_batch.h"

NodeScratch nodeScratch[MAX_PHYSICS_NODES];
int solverPass = -1;

namespace {

// Below this length a node link has no direction (2^-16, compared in
// double precision).
constexpr double NODE_LINK_MIN_LENGTH = 1.5258789e-05;
// Angular momentum is bounded by this many times the smallest inertia.
constexpr float MAX_MOMENTUM_PER_INERTIA = 8.0f;

bool IsNode(int n) { return n >= 0 && n < physicsNodeCount; }

// A joint in use names only records in use: a node link its two nodes below
// the count, a contact the bodies of its row, every other kind the bodies of
// its record. A joint naming a freed body or a removed node means a delete
// forgot it, and the passes would push whatever holds that record now.
void CheckJointReferences(int j)
{
    const Joint& joint = joints[j];
    const JointRow& row = jointRows[j];
    switch (joint.kind) {
    case JOINT_NODE_LINK:
        VL_ASSERT(IsNode(joint.nodes[0]) && IsNode(joint.nodes[1]));
        break;
    case JOINT_WORLD_CONTACT:
        VL_ASSERT(IsRigidBodyInUse(row.indexA));
        break;
    case JOINT_BODY_CONTACT:
        VL_ASSERT(IsRigidBodyInUse(row.indexA) && IsRigidBodyInUse(row.indexB));
        break;
    case JOINT_PIN:
    case JOINT_SUPPORT:
        VL_ASSERT(IsRigidBodyInUse(joint.bodyA));
        break;
    case JOINT_POINT:
    case JOINT_ROTATION_LINK:
    case JOINT_BONE:
        VL_ASSERT(IsRigidBodyInUse(joint.bodyA) && IsRigidBodyInUse(joint.bodyB));
        break;
    default:
        break;
    }
}

// Shares of a correction between two masses: a gets m_b / (m_a + m_b) and b
// gets m_a / (m_a + m_b), each formed as (1 / sum) x mass; a zero sum splits
// evenly.
void ComputeShares(float massA, float massB, float* shareA, float* shareB)
{
    const float sum = massA + massB;
    if (sum == 0.0f) {
        *shareA = 0.5f;
        *shareB = 0.5f;
        return;
    }
    const float s = 1.0f / sum;
    *shareA = massB * s;
    *shareB = massA * s;
}

// What a pass needs of one joint in use, gathered once per solve so that the
// 32 passes walk a packed list instead of the whole joint table. Nothing
// claims or frees a joint while the passes run, and nothing changes a
// joint's record, so its angular limit is read once here too.
struct ActiveRow
{
    int32_t joint;
    int32_t group;
    int32_t kind;          // the row's kind (a support joint's is its own)
    float limit;           // rotation links and bone joints: the angular limit
    // Body contact batches: the run of batches joint, joint + 1, ... (0 for
    // the other kinds). No default value: one would have the program start by
    // writing it into every row of the two tables.
    int32_t batches;
};

ActiveRow activeRows[MAX_JOINTS];
// The passes' list: the active rows with runs of plain bone joint rows and
// of world contact rows gathered into batches (kind BONE_BATCH or
// CONTACT_BATCH, joint = the batch).
constexpr int32_t BONE_BATCH = -1;
constexpr int32_t CONTACT_BATCH = -2;
// Four skeletons' bone joint rows side by side (joint = the skeleton batch).
constexpr int32_t SKELETON_BATCH = -3;
constexpr int MAX_BONE_BATCHES = MAX_JOINTS / BONE_BATCH_LANES;
constexpr int MAX_CONTACT_BATCHES = MAX_JOINTS / CONTACT_BATCH_LANES;
// A skeleton batch takes at least two rows per skeleton.
constexpr int MAX_SKELETON_BATCHES = MAX_JOINTS / (2 * BONE_BATCH_LANES);
// Up to four body contact rows one after another, of one group, side by
// side (joint = the batch).
constexpr int32_t BODY_CONTACT_BATCH = -4;
constexpr int MAX_BODY_CONTACT_BATCHES = MAX_JOINTS / BODY_CONTACT_BATCH_LANES;
ActiveRow passRows[MAX_JOINTS];
BodyContactBatch bodyContactBatches[MAX_BODY_CONTACT_BATCHES];
BoneRowBatch boneBatches[MAX_BONE_BATCHES];
ContactRowBatch contactBatches[MAX_CONTACT_BATCHES];
BoneSkeletonBatch skeletonBatches[MAX_SKELETON_BATCHES];

// The batch kind a row can go into, or 0.
int32_t BatchKindOf(const ActiveRow& active)
{
    if (active.kind == JOINT_BONE && FitsBoneRowBatch(jointRows[active.joint], active.group))
        return BONE_BATCH;
    if (active.kind == JOINT_WORLD_CONTACT && FitsContactRowBatch(active.group))
        return CONTACT_BATCH;
    return 0;
}

// The bodies the rows listed so far in this solve name: bodyTouched[b] ==
// touchStamp. A skeleton batch whose bodies no earlier row names finds
// their accumulators as the pass start cleared them.
int32_t touchStamp = 0;
int32_t bodyTouched[MAX_RIGID_BODIES];
// Per body, valid while bodyInSkeleton[b] == touchStamp: its skeleton batch,
// slot and lane, and the contacts taken in so far.
int32_t bodyInSkeleton[MAX_RIGID_BODIES];
int32_t bodySkeleton[MAX_RIGID_BODIES];
int8_t bodySlot[MAX_RIGID_BODIES];
int8_t bodyLane[MAX_RIGID_BODIES];
int32_t bodyLayers[MAX_RIGID_BODIES];
// == touchStamp: the body is in a skeleton batch that starts its sums from
// zero, so the first row to name it in a pass stores its sums over what the
// accumulators hold, and the pass end need not clear them.
int32_t bodySumsStored[MAX_RIGID_BODIES];

void MarkTouched(int b)
{
    if (b >= 0 && b < MAX_RIGID_BODIES) {
        bodyTouched[b] = touchStamp;
        bodyInSkeleton[b] = 0;
    }
}

void MarkRowsTouched(int first, int count)
{
    for (int r = first; r < first + count; r++) {
        const int j = activeRows[r].joint;
        const JointRow& row = jointRows[j];
        switch (activeRows[r].kind) {
        case JOINT_NODE_LINK:
            break;
        case JOINT_SUPPORT:
            MarkTouched(joints[j].bodyA);
            break;
        case JOINT_PIN:
        case JOINT_WORLD_CONTACT:
            MarkTouched(row.indexA);
            break;
        default:
            MarkTouched(row.indexA);
            MarkTouched(row.indexB);
            break;
        }
    }
}

// The motion and scrape sum of every body in use during the passes, by body
// index; the body records get them back once the passes are done.
SolverMotion solverMotion[MAX_RIGID_BODIES];
float solverScrape[MAX_RIGID_BODIES];

// 1 when the pass start leaves the body's accumulators zero for the rows:
// no row listed before names it and the vehicles' per-pass work leaves it
// alone.
bool StartsClear(int b)
{
    const int32_t kind = rigidBodies[b].kind;
    return bodyTouched[b] != touchStamp && kind != BODY_VEHICLE && kind != BODY_VEHICLE_PART;
}

// Packs the bone joint rows from activeRows[r] on into a skeleton batch
// when four skeletons start there; returns the rows taken (0 for none).
int ListSkeletonBatch(int r, int rowCount, int* boneBatchCount, int* skeletonBatchCount)
{
    if (*skeletonBatchCount == MAX_SKELETON_BATCHES)
        return 0;
    int32_t ahead[BONE_BATCH_LANES * (SKELETON_MAX_ROWS + 1)];
    int available = 0;
    while (available < BONE_BATCH_LANES * (SKELETON_MAX_ROWS + 1) && r + available < rowCount &&
           BatchKindOf(activeRows[r + available]) == BONE_BATCH) {
        ahead[available] = activeRows[r + available].joint;
        available++;
    }
    BoneSkeletonBatch* skeleton = &skeletonBatches[*skeletonBatchCount];
    const int length = available >= 2 * BONE_BATCH_LANES ? FitBoneSkeletonBatch(skeleton, ahead, available) : 0;
    if (length == 0 || *boneBatchCount + length > MAX_BONE_BATCHES)
        return 0;
    skeleton->firstBatch = *boneBatchCount;
    BindSkeletonMotion(skeleton, solverMotion);
    skeleton->startsClear = 1;
    for (int k = 0; k < skeleton->slotCount; k++)
        for (int lane = 0; lane < BONE_BATCH_LANES; lane++)
            if (!StartsClear(skeleton->bodies[k][lane]))
                skeleton->startsClear = 0;
    for (int i = 0; i < length; i++) {
        const int32_t lanes[BONE_BATCH_LANES] = {ahead[i], ahead[length + i], ahead[2 * length + i],
                                                 ahead[3 * length + i]};
        PackBoneRowBatch(&boneBatches[(*boneBatchCount)++], lanes, BONE_BATCH_LANES);
    }
    (*skeletonBatchCount)++;
    return BONE_BATCH_LANES * length;
}

// World contacts and support joints taken into a skeleton batch: such a row
// on a skeleton's body that no row listed after the batch has named yet is
// solved inside the batch, right after its rows, while the body's motion is
// in the lanes. Each body then still takes its additions (and its scrape)
// in row order. The rows of one kind on one slot, one per lane (the first,
// second, ... taken row of each body: its layer), make a batch with the
// lanes that have none masked.
struct AbsorbedContact
{
    int32_t skeleton;
    int32_t joint;
    int8_t layer;
    int8_t slot;
    int8_t lane;
    int8_t support;   // 1: a support joint, 0: a world contact
};
constexpr int MAX_SKELETON_CONTACTS = MAX_JOINTS / 4;
// A body's contacts past this many go the usual way.
constexpr int MAX_CONTACT_LAYERS = 4;
AbsorbedContact absorbedContacts[MAX_SKELETON_CONTACTS];
SkeletonContact skeletonContacts[MAX_SKELETON_CONTACTS];
// Entry c is filled in the one of the two its skeleton contact names.
ContactRowBatch skeletonContactBatches[MAX_SKELETON_CONTACTS];
SupportRowBatch skeletonSupportBatches[MAX_SKELETON_CONTACTS];
// The skeleton batches of the solve, and the lane motions of those that
// make their own bodies' pass end (each slot holds four bodies).
int listedSkeletonBatches = 0;
SkeletonSpin skeletonSpins[MAX_RIGID_BODIES / BONE_BATCH_LANES];
int32_t bodyInSpin[MAX_RIGID_BODIES];   // == touchStamp: the body's pass end is its skeleton batch's
// The skeleton batches that go through their passes alone, after the
// others' (see SolveJoints).
int32_t soloSkeletons[MAX_SKELETON_BATCHES];
int passOfSolve = 0;

// Takes contact row r into its body's skeleton batch when it can; 1 when
// taken.
bool AbsorbContact(int r, int* absorbedCount)
{
    const ActiveRow& active = activeRows[r];
    int b;
    int8_t support;
    if (active.kind == JOINT_WORLD_CONTACT && FitsContactRowBatch(active.group)) {
        b = jointRows[active.joint].indexA;
        support = 0;
    } else if (active.kind == JOINT_SUPPORT && FitsSupportRowBatch(active.group)) {
        b = joints[active.joint].bodyA;
        support = 1;
    } else {
        return false;
    }
    if (*absorbedCount == MAX_SKELETON_CONTACTS || (unsigned)b >= (unsigned)MAX_RIGID_BODIES ||
        bodyInSkeleton[b] != touchStamp || bodyLayers[b] == MAX_CONTACT_LAYERS)
        return false;
    absorbedContacts[(*absorbedCount)++] =
        AbsorbedContact{bodySkeleton[b], active.joint, (int8_t)bodyLayers[b]++, bodySlot[b], bodyLane[b], support};
    return true;
}

// A stable counting sort of the taken contacts by key(contact), 0..keys-1.
int32_t keyCounts[MAX_SKELETON_BATCHES + 1];
AbsorbedContact sortedContacts[MAX_SKELETON_CONTACTS];

template <typename Key>
void SortAbsorbedContacts(int count, int keys, Key key)
{
    for (int k = 0; k <= keys; k++)
        keyCounts[k] = 0;
    for (int i = 0; i < count; i++)
        keyCounts[key(absorbedContacts[i]) + 1]++;
    for (int k = 0; k < keys; k++)
        keyCounts[k + 1] += keyCounts[k];
    for (int i = 0; i < count; i++)
        sortedContacts[keyCounts[key(absorbedContacts[i])]++] = absorbedContacts[i];
    std::memcpy(absorbedContacts, sortedContacts, sizeof(AbsorbedContact) * (size_t)count);
}

// Orders the taken rows by skeleton batch, layer and slot, and packs each
// run of one kind among a slot's lanes of a layer into one batch (the lanes
// are different bodies, so their rows may go in any order).
void PackAbsorbedContacts(int absorbedCount, int skeletonBatchCount)
{
    // Three stable counting sorts, by slot, then layer, then batch.
    SortAbsorbedContacts(absorbedCount, SKELETON_MAX_SLOTS, [](const AbsorbedContact& c) { return c.slot; });
    SortAbsorbedContacts(absorbedCount, MAX_CONTACT_LAYERS, [](const AbsorbedContact& c) { return c.layer; });
    SortAbsorbedContacts(absorbedCount, skeletonBatchCount, [](const AbsorbedContact& c) { return c.skeleton; });
    for (int k = 0; k < skeletonBatchCount; k++) {
        skeletonBatches[k].firstContact = 0;
        skeletonBatches[k].contactCount = 0;
        skeletonBatches[k].supportCount = 0;
    }
    int count = 0;
    int i = 0;
    while (i < absorbedCount) {
        const AbsorbedContact& first = absorbedContacts[i];
        int32_t lanes[CONTACT_BATCH_LANES] = {first.joint, first.joint, first.joint, first.joint};
        int32_t mask = 0;
        while (i < absorbedCount && absorbedContacts[i].skeleton == first.skeleton &&
               absorbedContacts[i].layer == first.layer && absorbedContacts[i].slot == first.slot &&
               absorbedContacts[i].support == first.support) {
            lanes[absorbedContacts[i].lane] = absorbedContacts[i].joint;
            mask |= 1 << absorbedContacts[i].lane;
            i++;
        }
        if (first.support)
            PackSupportRowBatch(&skeletonSupportBatches[count], lanes);
        else
            PackContactRowBatch(&skeletonContactBatches[count], lanes, CONTACT_BATCH_LANES);
        BoneSkeletonBatch* skeleton = &skeletonBatches[first.skeleton];
        if (skeleton->contactCount == 0)
            skeleton->firstContact = count;
        skeleton->contactCount++;
        skeleton->supportCount += first.support;
        skeletonContacts[count++] = SkeletonContact{first.slot, first.support ? mask | SKELETON_SUPPORT : mask};
    }
}

// Lists the rows for the passes, in the same order; returns their count.
// A skeleton batch solves the rows of four skeletons row by row across the
// four: each skeleton's bodies are its own, so every body still takes its
// additions in the order of its rows.
int ListPassRows(int rowCount)
{
    int count = 0;
    int boneBatchCount = 0;
    int contactBatchCount = 0;
    int skeletonBatchCount = 0;
    int absorbedCount = 0;
    int bodyContactBatchCount = 0;
    touchStamp++;
    int r = 0;
    while (r < rowCount) {
        const int32_t kind = BatchKindOf(activeRows[r]);
        if (kind == BONE_BATCH) {
            const int taken = ListSkeletonBatch(r, rowCount, &boneBatchCount, &skeletonBatchCount);
            if (taken > 0) {
                passRows[count++] = ActiveRow{skeletonBatchCount - 1, 0, SKELETON_BATCH, 0.0f, 0};
                MarkRowsTouched(r, taken);
                const BoneSkeletonBatch& skeleton = skeletonBatches[skeletonBatchCount - 1];
                for (int k = 0; k < skeleton.slotCount; k++)
                    for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
                        const int b = skeleton.bodies[k][lane];
                        if (skeleton.startsClear)
                            bodySumsStored[b] = touchStamp;
                        bodyInSkeleton[b] = touchStamp;
                        bodySkeleton[b] = skeletonBatchCount - 1;
                        bodySlot[b] = (int8_t)k;
                        bodyLane[b] = (int8_t)lane;
                        bodyLayers[b] = 0;
                    }
                r += taken;
                continue;
            }
        }
        if (AbsorbContact(r, &absorbedCount)) {
            r++;
            continue;
        }
        if (activeRows[r].kind == JOINT_BODY_CONTACT && bodyContactBatchCount < MAX_BODY_CONTACT_BATCHES) {
            // The batch takes the body contact rows that follow, of one group.
            const int32_t group = activeRows[r].group;
            int32_t lanes[BODY_CONTACT_BATCH_LANES];
            int taken = 0;
            while (taken < BODY_CONTACT_BATCH_LANES && r < rowCount && activeRows[r].kind == JOINT_BODY_CONTACT &&
                   activeRows[r].group == group) {
                MarkRowsTouched(r, 1);
                lanes[taken++] = activeRows[r++].joint;
            }
            PackBodyContactBatch(&bodyContactBatches[bodyContactBatchCount], lanes, taken, solverMotion);
            // A batch right after one of the same group joins its run: the
            // passes then go through the run in one row.
            ActiveRow* last = count > 0 ? &passRows[count - 1] : nullptr;
            if (last != nullptr && last->kind == BODY_CONTACT_BATCH && last->group == group)
                last->batches++;
            else
                passRows[count++] = ActiveRow{bodyContactBatchCount, group, BODY_CONTACT_BATCH, 0.0f, 1};
            bodyContactBatchCount++;
            continue;
        }
        const bool room = kind == BONE_BATCH ? boneBatchCount < MAX_BONE_BATCHES
                                             : contactBatchCount < MAX_CONTACT_BATCHES;
        if (kind == 0 || !room) {
            MarkRowsTouched(r, 1);
            passRows[count++] = activeRows[r++];
            continue;
        }
        static_assert(BONE_BATCH_LANES == 4 && CONTACT_BATCH_LANES == 4, "one run size for both batch kinds");
        int32_t run[4];
        int lanes = 0;
        while (r < rowCount && lanes < 4 && BatchKindOf(activeRows[r]) == kind) {
            if (AbsorbContact(r, &absorbedCount)) {
                r++;
                continue;
            }
            run[lanes++] = activeRows[r].joint;
            MarkRowsTouched(r, 1);
            r++;
        }
        if (lanes == 0)
            continue;
        if (kind == BONE_BATCH) {
            PackBoneRowBatch(&boneBatches[boneBatchCount], run, lanes);
            passRows[count++] = ActiveRow{boneBatchCount++, 0, BONE_BATCH, 0.0f, 0};
        } else {
            PackContactRowBatch(&contactBatches[contactBatchCount], run, lanes);
            passRows[count++] = ActiveRow{contactBatchCount++, 0, CONTACT_BATCH, 0.0f, 0};
        }
    }
    PackAbsorbedContacts(absorbedCount, skeletonBatchCount);
    listedSkeletonBatches = skeletonBatchCount;
    return count;
}

static_assert(offsetof(RigidBody, angularMomentum) == offsetof(RigidBody, rotation) + 9 * sizeof(float),
              "the angular momentum follows the rotation");
static_assert(offsetof(RigidBody, minInertia) == offsetof(RigidBody, inverseInertia) + 3 * sizeof(float),
              "the least inertia follows the inverse inertia");
static_assert(offsetof(RigidBody, velocityChange) == offsetof(RigidBody, velocity) + sizeof(Vec3) &&
                  offsetof(RigidBody, angularMomentumChange) == offsetof(RigidBody, angularVelocity) + sizeof(Vec3),
              "a motion vector is followed by another");

// Gives lane motions to the skeleton batches whose bodies no row listed
// before the batch names and are no vehicle's (startsClear); those whose
// bodies rows after the batch name too make their pass end late. Returns
// the number of slots given.
int AssignSkeletonSpins()
{
    int count = 0;
    for (int x = 0; x < listedSkeletonBatches; x++) {
        BoneSkeletonBatch* skeleton = &skeletonBatches[x];
        skeleton->firstSpin = -1;
        skeleton->endsLater = 0;
        if (!skeleton->startsClear)
            continue;
        skeleton->firstSpin = count;
        for (int k = 0; k < skeleton->slotCount; k++) {
            // Six loads of four floats per body and six transposes: a
            // body record holds each motion vector before another vector,
            // the rotation's nine floats before the angular momentum and
            // the inverse inertia before the least inertia.
            __m128 block[6][4];
            alignas(16) int32_t moving[4];
            int32_t late = 0;
            int32_t allMoving = 1;
            for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
                const int b = skeleton->bodies[k][lane];
                const RigidBody& body = rigidBodies[b];
                bodyInSpin[b] = touchStamp;
                if (bodyInSkeleton[b] != touchStamp || bodySkeleton[b] != x)
                    late = 1;
                if (body.resting)
                    allMoving = 0;
                block[0][lane] = _mm_loadu_ps(&body.velocity.x);
                block[1][lane] = _mm_loadu_ps(&body.angularVelocity.x);
                block[2][lane] = _mm_loadu_ps(body.rotation.m);
                block[3][lane] = _mm_loadu_ps(body.rotation.m + 4);
                block[4][lane] = _mm_loadu_ps(body.rotation.m + 8);   // m[8] and the angular momentum
                block[5][lane] = _mm_loadu_ps(body.inverseInertia);    // and the least inertia
                moving[lane] = body.resting ? 0 : -1;
            }
            for (int i = 0; i < 6; i++)
                _MM_TRANSPOSE4_PS(block[i][0], block[i][1], block[i][2], block[i][3]);
            SkeletonSpin* spin = &skeletonSpins[count++];
            spin->velocity = lane_math::Lanes3{block[0][0], block[0][1], block[0][2]};
            spin->angularVelocity = lane_math::Lanes3{block[1][0], block[1][1], block[1][2]};
            spin->angularMomentum = lane_math::Lanes3{block[4][1], block[4][2], block[4][3]};
            spin->bound = _mm_mul_ps(_mm_set1_ps(MAX_MOMENTUM_PER_INERTIA), block[5][3]);
            for (int e = 0; e < 8; e++)
                spin->rotation.m[e] = block[2 + e / 4][e % 4];
            spin->rotation.m[8] = block[4][0];
            for (int i = 0; i < 3; i++)
                spin->inverseInertia[i] = block[5][i];
            spin->moving = _mm_castsi128_ps(_mm_load_si128((const __m128i*)moving));
            spin->allMoving = allMoving;
            spin->late = late;
            skeleton->endsLater |= late;
        }
    }
    return count;
}

// The angular momentum of the bodies whose pass end their skeleton batch
// made, back into their records.
void PutSkeletonMomentum()
{
    for (int x = 0; x < listedSkeletonBatches; x++) {
        const BoneSkeletonBatch& skeleton = skeletonBatches[x];
        if (skeleton.firstSpin < 0)
            continue;
        for (int k = 0; k < skeleton.slotCount; k++) {
            const lane_math::PerLane l = lane_math::Split(skeletonSpins[skeleton.firstSpin + k].angularMomentum);
            for (int lane = 0; lane < BONE_BATCH_LANES; lane++) {
                alignas(16) float v[4];
                _mm_store_ps(v, l.lane[lane]);
                rigidBodies[skeleton.bodies[k][lane]].angularMomentum = Vec3{v[0], v[1], v[2]};
            }
        }
    }
}

// The bodies the passes move, four to a block, one per lane: what the pass
// end needs of each (the angular momentum, its bound, the rotation and the
// inverse inertia). Lanes past count repeat lane 0 and are never stored.
struct SpinBlock
{
    lane_math::Lanes3 angularMomentum;
    __m128 bound;
    lane_math::Lanes33 rotation;
    __m128 inverseInertia[3];
    int32_t bodies[4];
    SolverMotion* motion[4];   // the bodies' motion records, lane by lane
    int32_t count;
    int32_t clearSums;         // 0: every lane's sums are stored over before a row adds to them
};
constexpr int MAX_SPIN_BLOCKS = MAX_RIGID_BODIES / 4;
SpinBlock spinBlocks[MAX_SPIN_BLOCKS];
int32_t activeBodies[MAX_RIGID_BODIES];     // in use
int32_t movingBodies[MAX_RIGID_BODIES];     // in use and not resting
int32_t restingBodies[MAX_RIGID_BODIES];    // in use and resting
// The vehicles' per-pass work (wheel mounts, drive line) acts on the body
// records of vehicles and their parts, so those records are kept current
// around it.
int32_t vehicleBodies[MAX_RIGID_BODIES];

SolverMotion* MotionAt(int body)
{
    VL_ASSERT_INDEX(body, MAX_RIGID_BODIES);
    return &solverMotion[body];
}

// Passes first .. end - 1 of skeleton batch x, one after another.
void SolveSkeletonPasses(int x, int first, int end)
{
    const BoneSkeletonBatch& skeleton = skeletonBatches[x];
    SkeletonSpin* spins = skeleton.firstSpin >= 0 ? &skeletonSpins[skeleton.firstSpin] : nullptr;
    const BoneRowBatch* rows = &boneBatches[skeleton.firstBatch];
    const SkeletonContact* contacts = &skeletonContacts[skeleton.firstContact];
    const ContactRowBatch* contactBatches = &skeletonContactBatches[skeleton.firstContact];
    const SupportRowBatch* supportBatches = &skeletonSupportBatches[skeleton.firstContact];
    for (int pass = first; pass < end; pass++) {
        const bool firstPass = pass == 0;
        const bool lastPass = pass + 1 == SOLVER_PASSES;
        if (skeleton.supportCount == 0)
            SolveBoneSkeletonBatch<false>(skeleton, rows, contacts, contactBatches, supportBatches, solverMotion,
                                          solverScrape, spins, firstPass, lastPass);
        else
            SolveBoneSkeletonBatch<true>(skeleton, rows, contacts, contactBatches, supportBatches, solverMotion,
                                         solverScrape, spins, firstPass, lastPass);
    }
}

void SolveRow(const ActiveRow& active)
{
    using namespace solver_rows;
    const int j = active.joint;
    if (active.kind == BODY_CONTACT_BATCH) {
        for (int i = j; i < j + active.batches; i++)
            SolveBodyContactBatch(bodyContactBatches[i], solverMotion);
        return;
    }
    if (active.kind == BONE_BATCH) {
        SolveBoneRowBatch(boneBatches[j], solverMotion);
        return;
    }
    if (active.kind == CONTACT_BATCH) {
        SolveContactRowBatch(contactBatches[j], solverMotion, solverScrape);
        return;
    }
    if (active.kind == SKELETON_BATCH) {
        SolveSkeletonPasses(j, passOfSolve, passOfSolve + 1);
        return;
    }
    const JointRow& row = jointRows[j];
    switch (active.kind) {
    case JOINT_NODE_LINK:
        SolveNodeLink(j);
        break;
    case JOINT_PIN:
        SolvePinRow(row, MotionAt(row.indexA));
        break;
    case JOINT_WORLD_CONTACT:
        VL_ASSERT_INDEX(row.indexA, MAX_RIGID_BODIES);
        SolveWorldContactRow(row, &solverMotion[row.indexA], &solverScrape[row.indexA]);
        break;
    case JOINT_BODY_CONTACT:
        SolveBodyContactRow(row, MotionAt(row.indexA), MotionAt(row.indexB));
        break;
    case JOINT_POINT:
        SolveAnchorPairRow(row, row.direction, MotionAt(row.indexA), MotionAt(row.indexB));
        break;
    case JOINT_ROTATION_LINK:
        SolveRotationLinkRow(row, active.limit, MotionAt(row.indexA), MotionAt(row.indexB));
        break;
    case JOINT_BONE:
        SolveBoneJointRow(row, active.limit, MotionAt(row.indexA), MotionAt(row.indexB));
        break;
    case JOINT_SUPPORT:
        SolveSupportJointRow(joints[j], MotionAt(joints[j].bodyA));
        break;
    default:
        break;
    }
}

// Packs the moving bodies into spin blocks; returns the block count.
int PackSpinBlocks(int movingCount)
{
    int blockCount = 0;
    for (int first = 0; first < movingCount; first += 4) {
        SpinBlock* block = &spinBlocks[blockCount++];
        block->count = movingCount - first < 4 ? movingCount - first : 4;
        block->clearSums = 0;
        alignas(16) float values[17][4];
        for (int lane = 0; lane < 4; lane++) {
            const int b = movingBodies[first + (lane < block->count ? lane : 0)];
            const RigidBody& body = rigidBodies[b];
            block->bodies[lane] = b;
            block->motion[lane] = &solverMotion[b];
            if (bodySumsStored[b] != touchStamp)
                block->clearSums = 1;
            values[0][lane] = body.angularMomentum.x;
            values[1][lane] = body.angularMomentum.y;
            values[2][lane] = body.angularMomentum.z;
            values[3][lane] = MAX_MOMENTUM_PER_INERTIA * body.minInertia;
            for (int e = 0; e < 9; e++)
                values[4 + e][lane] = body.rotation.m[e];
            for (int k = 0; k < 3; k++)
                values[13 + k][lane] = body.inverseInertia[k];
        }
        block->angularMomentum = lane_math::Lanes3{_mm_load_ps(values[0]), _mm_load_ps(values[1]),
                                                   _mm_load_ps(values[2])};
        block->bound = _mm_load_ps(values[3]);
        for (int e = 0; e < 9; e++)
            block->rotation.m[e] = _mm_load_ps(values[4 + e]);
        for (int k = 0; k < 3; k++)
            block->inverseInertia[k] = _mm_load_ps(values[13 + k]);
    }
    return blockCount;
}

// The pass end of one block of count moving bodies. Always inlined, so that
// the full blocks get their lane loops unrolled.
[[gnu::always_inline]] inline void ApplyBlockChanges(SpinBlock* block, int count, bool clear)
{
    using namespace lane_math;
    SolverMotion* const* m = block->motion;
#pragma GCC unroll 4
    for (int lane = 0; lane < count; lane++)
        _mm_store_ps(&m[lane]->velocity.x,
                     _mm_add_ps(_mm_load_ps(&m[lane]->velocity.x), _mm_load_ps(&m[lane]->velocityChange.x)));
    __m128 c0 = _mm_load_ps(&m[0]->angularMomentumChange.x);
    __m128 c1 = _mm_load_ps(&m[1]->angularMomentumChange.x);
    __m128 c2 = _mm_load_ps(&m[2]->angularMomentumChange.x);
    __m128 c3 = _mm_load_ps(&m[3]->angularMomentumChange.x);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    if (clear && block->clearSums) {
#pragma GCC unroll 4
        for (int lane = 0; lane < count; lane++) {
            _mm_store_ps(&m[lane]->velocityChange.x, _mm_setzero_ps());
            _mm_store_ps(&m[lane]->angularMomentumChange.x, _mm_setzero_ps());
        }
    }
    Lanes3 l = Add(block->angularMomentum, Lanes3{c0, c1, c2});
    const __m128 len = _mm_sqrt_ps(Dot(l, l));
    // The division only where a lane is over its bound, which is rare.
    const __m128 over = _mm_cmpgt_ps(len, block->bound);
    if (_mm_movemask_ps(over) != 0)
        l = Select(over, Scale(l, _mm_div_ps(block->bound, len)), l);
    block->angularMomentum = l;
    const PerLane w = Split(AngularVelocity(l, block->rotation, block->inverseInertia));
#pragma GCC unroll 4
    for (int lane = 0; lane < count; lane++)
        _mm_store_ps(&m[lane]->angularVelocity.x, w.lane[lane]);
}

// The pass end of the moving bodies: the summed changes added, the angular
// momentum bounded, the angular velocity taken from it.
void ApplyBodyChanges(int blockCount, bool clear)
{
    for (int i = 0; i < blockCount; i++) {
        SpinBlock* block = &spinBlocks[i];
        if (block->count == 4)
            ApplyBlockChanges(block, 4, clear);
        else
            ApplyBlockChanges(block, block->count, clear);
    }
}

// The records of the vehicles' bodies before their per-pass work: the
// motion as the pass found it and the accumulators so far (cleared before
// the rows, the rows' sums after them); their additions are taken back
// after it.
void PutVehicleMotion(int count)
{
    for (int i = 0; i < count; i++) {
        const int b = vehicleBodies[i];
        RigidBody* body = &rigidBodies[b];
        body->velocity = solverMotion[b].velocity;
        body->angularVelocity = solverMotion[b].angularVelocity;
        body->velocityChange = solverMotion[b].velocityChange;
        body->angularMomentumChange = solverMotion[b].angularMomentumChange;
    }
}

void TakeVehicleChanges(int count)
{
    for (int i = 0; i < count; i++) {
        const int b = vehicleBodies[i];
        solverMotion[b].velocityChange = rigidBodies[b].velocityChange;
        solverMotion[b].angularMomentumChange = rigidBodies[b].angularMomentumChange;
    }
}

// Frees a joint with the list upkeep of DeleteJoint. For contacts and
// support joints, which are on no list, this is just the free.
void RemoveJoint(int j) { DeleteJoint(j); }

} // namespace

// ---------------------------------------------------------------------------
// Row builds
// ---------------------------------------------------------------------------

void BuildNodeLinkRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    const int a = joint.nodes[0];
    const int b = joint.nodes[1];
    VL_ASSERT(IsNode(a) && IsNode(b));
    const PhysicsNode& na = physicsNodes[a];
    const PhysicsNode& nb = physicsNodes[b];
    const Vec3 d = VecSub(nb.position, na.position);
    const float len = VecLength(d);
    if ((double)len > NODE_LINK_MIN_LENGTH)
        row->direction = Vec3{d.x / len, d.y / len, d.z / len};
    else
        row->direction = Vec3{0.0f, 0.0f, 0.0f};
    row->bias = joint.gains[0] * (len - joint.restLength);
    row->gain = joint.gains[1];
    row->indexA = (uint16_t)a;
    row->indexB = (uint16_t)b;
    ComputeShares(na.mass, nb.mass, &row->shareA, &row->shareB);
}

void BuildPinRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA));
    row->indexA = (uint16_t)joint.bodyA;
    const RigidBody& body = rigidBodies[joint.bodyA];
    const Vec3 r = VecFromFrame(body.rotation, joint.anchorA);
    row->armA = r;
    row->direction = VecScale(VecSub(VecAdd(body.position, r), joint.worldPoint), joint.gains[0]);
    row->gain = joint.gains[1];
}

namespace {

// VecFromFrame with the three components side by side in the lanes of one
// register (the fourth lane idles): row 0 times p.x, plus row 1 times p.y,
// plus row 2 times p.z, each lane the scalar operations in their order. A
// row's four-float load takes one float past it, which a body record holds
// (the rotation's last row is followed by the angular momentum).
inline __m128 FrameArm(const Mat3& m, const Vec3& p)
{
    __m128 r = _mm_mul_ps(_mm_loadu_ps(m.m), _mm_set1_ps(p.x));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_loadu_ps(m.m + 3), _mm_set1_ps(p.y)));
    return _mm_add_ps(r, _mm_mul_ps(_mm_loadu_ps(m.m + 6), _mm_set1_ps(p.z)));
}

inline Vec3 StoreVec3(__m128 v)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return Vec3{f[0], f[1], f[2]};
}

static_assert(offsetof(RigidBody, angularMomentum) == offsetof(RigidBody, rotation) + 9 * sizeof(float),
              "a float follows the rotation's last row");
static_assert(offsetof(RigidBody, position) + 4 * sizeof(float) <= sizeof(RigidBody),
              "a float follows the position");

} // namespace

void BuildAnchorArms(int j, Vec3* d)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    VL_ASSERT(IsRigidBodyInUse(joint.bodyA) && IsRigidBodyInUse(joint.bodyB));
    row->indexA = (uint16_t)joint.bodyA;
    row->indexB = (uint16_t)joint.bodyB;
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    const __m128 armA = FrameArm(a.rotation, joint.anchorA);
    const __m128 armB = FrameArm(b.rotation, joint.anchorB);
    row->armA = StoreVec3(armA);
    row->armB = StoreVec3(armB);
    *d = StoreVec3(_mm_sub_ps(_mm_add_ps(_mm_loadu_ps(&a.position.x), armA),
                              _mm_add_ps(_mm_loadu_ps(&b.position.x), armB)));
}

void BuildPointJointRow(int j)
{
    const Joint& joint = joints[j];
    JointRow* row = &jointRows[j];
    Vec3 d;
    BuildAnchorArms(j, &d);
    const RigidBody& a = rigidBodies[joint.bodyA];
    const RigidBody& b = rigidBodies[joint.bodyB];
    const float len = VecLength(d);
    Vec3 n{0.0f, 0.0f, 0.0f};
    if (len != 0.0f)
        n = Vec3{d.x / len, d.y / len, d.z / len};
    Vec3 error = VecSub(d, VecScale(n, joint.restLength));
    float scale = 0.1875f;
    row->gain = 0.1875f;
    if (a.kind == BODY_VEHICLE && b.kind == BODY_VEHICLE) {
        scale = 0.00390625f;
        row->gain = 0.125f;
    }
    if (b.kind == BODY_ITEM)
        error = VecClampLength(error, 0.125);
    row->direction = VecScale(error, scale);
    ComputeShares(a.mass, b.mass, &row->shareA, &row->shareB);
}

// ---------------------------------------------------------------------------
// Passes
// ---------------------------------------------------------------------------

void SolveNodeLink(int j)
{
    const JointRow& row = jointRows[j];
    const int a = row.indexA;
    const int b = row.indexB;
    VL_ASSERT(IsNode(a) && IsNode(b));
    const Vec3& n = row.direction;
    const Vec3 relative = VecSub(nodeScratch[b].velocity, nodeScratch[a].velocity);
    const float lambda = row.bias + row.gain * VecDot(relative, n);
    VecAddTo(&nodeScratch[a].change, VecScale(n, row.shareA * lambda));
    VecSubFrom(&nodeScratch[b].change, VecScale(n, row.shareB * lambda));
}

// ---------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------

void SolveJoints()
{
    // 1. Row build, row group and kind. Each joint's build reads the bodies
    // and nodes and writes only its own row, so one walk over the table does
    // both; the joints in use are listed in index order for the passes.
    int rowCount = 0;
    const int jointMark = jointHighMark;
    for (int j = 0; j < jointMark; j++) {
        const Joint& joint = joints[j];
        if (!joint.inUse)
            continue;
        CheckJointReferences(j);
        if (joint.group <= SOLVER_MAX_GROUP) {
            switch (joint.kind) {
            case JOINT_NODE_LINK:
                BuildNodeLinkRow(j);
                break;
            case JOINT_PIN:
                BuildPinRow(j);
                break;
            case JOINT_POINT:
                BuildPointJointRow(j);
                break;
            case JOINT_ROTATION_LINK:
                BuildRotationLinkRow(j);
                break;
            case JOINT_BONE:
                BuildBoneJointRow(j);
                break;
            default:
                break;
            }
        }
        JointRow* row = &jointRows[j];
        row->group = joint.group;
        row->kind = joint.kind;
        activeRows[rowCount++] = ActiveRow{j, row->group, row->kind, joint.angularLimit, 0};
    }

    // 2. Node velocities into the scratch.
    for (int n = 0; n < physicsNodeCount; n++)
        nodeScratch[n].velocity = physicsNodes[n].velocity;

    // 3. Scrape amounts; the bodies in use are listed for the passes, their
    // motion copied out with the accumulators cleared for the first pass.
    int bodyCount = 0;
    int movingCount = 0;
    int restingCount = 0;
    int vehicleCount = 0;
    const int bodyMark = rigidBodyHighMark;
    for (int b = 0; b < bodyMark; b++) {
        const RigidBody& body = rigidBodies[b];
        if (!body.inUse)
            continue;
        activeBodies[bodyCount++] = b;
        solverMotion[b] = SolverMotion{body.velocity, 0.0f, body.angularVelocity, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f,
                                       {0.0f, 0.0f, 0.0f}, 0.0f};
        solverScrape[b] = 0.0f;
        if (body.resting)
            restingBodies[restingCount++] = b;
        else
            movingBodies[movingCount++] = b;
        if (body.kind == BODY_VEHICLE || body.kind == BODY_VEHICLE_PART)
            vehicleBodies[vehicleCount++] = b;
    }

    // The vehicles' per-pass work does nothing without a vehicle, and no
    // vehicle is made or removed while the passes run.
    bool anyVehicle = false;
    for (int v = 0; v < MAX_VEHICLES && !anyVehicle; v++)
        anyVehicle = vehicles[v].inUse != 0;

    int passRowCount = ListPassRows(rowCount);
    AssignSkeletonSpins();
    // A skeleton batch that keeps its bodies' motion in lanes and makes
    // their pass end itself (firstSpin set, not endsLater) is alone with its
    // bodies: no other row names them, the vehicles' per-pass work holds
    // none of them, the pass end and the resting bodies' clearing leave
    // them to the batch, and the batch puts their motion, sums and scrape
    // into the tables only in its last pass, which nothing in the passes
    // reads. Each of those bodies then takes exactly the same operations in
    // the same order whether the batch's 32 passes are spread over the
    // crowd's or made one after another after them. After them, each pass
    // finds the batch's rows, contacts and lane motions still in the
    // first-level cache, instead of every pass of the crowd reading them
    // all anew from farther away.
    int soloCount = 0;
    int kept = 0;
    for (int r = 0; r < passRowCount; r++) {
        const ActiveRow& active = passRows[r];
        if (active.kind == SKELETON_BATCH && skeletonBatches[active.joint].firstSpin >= 0 &&
            !skeletonBatches[active.joint].endsLater) {
            soloSkeletons[soloCount++] = active.joint;
            continue;
        }
        passRows[kept++] = active;
    }
    passRowCount = kept;
    kept = 0;
    for (int i = 0; i < movingCount; i++)
        if (bodyInSpin[movingBodies[i]] != touchStamp)
            movingBodies[kept++] = movingBodies[i];
    movingCount = kept;
    const int spinBlockCount = PackSpinBlocks(movingCount);
    kept = 0;
    for (int i = 0; i < restingCount; i++)
        if (bodySumsStored[restingBodies[i]] != touchStamp)
            restingBodies[kept++] = restingBodies[i];
    restingCount = kept;

    // 4. The passes. Each pass starts with cleared accumulators: the pass end
    // clears the moving bodies' as it reads them (but keeps the last pass's
    // for the body records), the resting bodies' are cleared here; a skeleton
    // batch that starts from zero stores its bodies' sums over theirs.
    for (int pass = 0; pass < SOLVER_PASSES; pass++) {
        passOfSolve = pass;
        solverPass = pass;
        for (int n = 0; n < physicsNodeCount; n++)
            nodeScratch[n].change = Vec3{0.0f, 0.0f, 0.0f};
        for (int i = 0; i < restingCount; i++) {
            SolverMotion* m = &solverMotion[restingBodies[i]];
            m->velocityChange = Vec3{0.0f, 0.0f, 0.0f};
            m->angularMomentumChange = Vec3{0.0f, 0.0f, 0.0f};
        }
        if (anyVehicle) {
            PutVehicleMotion(vehicleCount);
            simCalls.advanceVehiclePartStates();
            TakeVehicleChanges(vehicleCount);
        }
        for (int r = 0; r < passRowCount; r++) {
            const ActiveRow& active = passRows[r];
            if ((pass & active.group) == active.group)
                SolveRow(active);
        }
        if (anyVehicle) {
            PutVehicleMotion(vehicleCount);
            simCalls.prepareVehiclePartContacts();
            TakeVehicleChanges(vehicleCount);
        }
        for (int n = 0; n < physicsNodeCount; n++)
            VecAddTo(&nodeScratch[n].velocity, nodeScratch[n].change);
        ApplyBodyChanges(spinBlockCount, pass + 1 < SOLVER_PASSES);
    }
    solverPass = -1;
    for (int i = 0; i < soloCount; i++)
        SolveSkeletonPasses(soloSkeletons[i], 0, SOLVER_PASSES);

    for (int x = 0; x < listedSkeletonBatches; x++)
        if (skeletonBatches[x].endsLater)
            FinishSkeletonSpins(skeletonBatches[x], &skeletonSpins[skeletonBatches[x].firstSpin]);

    // 5. Node velocities and body motion back.
    for (int n = 0; n < physicsNodeCount; n++)
        physicsNodes[n].velocity = nodeScratch[n].velocity;
    for (int i = 0; i < bodyCount; i++) {
        const int b = activeBodies[i];
        RigidBody* body = &rigidBodies[b];
        const SolverMotion& m = solverMotion[b];
        body->velocity = m.velocity;
        body->angularVelocity = m.angularVelocity;
        body->velocityChange = m.velocityChange;
        body->angularMomentumChange = m.angularMomentumChange;
        body->scrape = solverScrape[b];
    }
    PutSkeletonMomentum();
    for (int i = 0; i < spinBlockCount; i++) {
        const SpinBlock& block = spinBlocks[i];
        const lane_math::PerLane l = lane_math::Split(block.angularMomentum);
        for (int lane = 0; lane < block.count; lane++) {
            alignas(16) float v[4];
            _mm_store_ps(v, l.lane[lane]);
            rigidBodies[block.bodies[lane]].angularMomentum = Vec3{v[0], v[1], v[2]};
        }
    }

    // 6. Contacts and support joints live for this one step.
    for (int r = 0; r < rowCount; r++) {
        const int j = activeRows[r].joint;
        if (joints[j].inUse && joints[j].lifetime == 0)
            RemoveJoint(j);
    }
}

void ExpireJoints()
{
    // RemoveJoint lowers the mark as the top joints go, which only ends the
    // walk where no joint above is in use.
    for (int j = 0; j < jointHighMark; j++) {
        Joint* joint = &joints[j];
        if (!joint->inUse)
            continue;
        if (joint->lifetime <= 0xFFFF)
            joint->lifetime -= 1;
        if (joint->lifetime > 0)
            continue;
        RemoveJoint(j);
    }
    RescanFreeJoints();
}
