#include "sim/limb_ik.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "foundation/vec3_ops.h"
#include "records/human.h"
#include "records/item.h"
#include "records/sweep_hit.h"
#include "records/track_triangles.h"
#include "sim/float_order.h"
#include "sim/item_grid.h"
#include "sim/joint.h"
#include "sim/query_primitives.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"

namespace {

// ---- Quaternions (x, y, z, w) ----------------------------------------------

float QuatDot(const Quat& a, const Quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat QuatNegate(const Quat& q)
{
    return Quat{-q.x, -q.y, -q.z, -q.w};
}

Quat QuatConjugate(const Quat& q)
{
    return Quat{-q.x, -q.y, -q.z, q.w};
}

Quat QuatMultiply(const Quat& a, const Quat& b)
{
    Quat out;
    ZDMultiplyQuat(&out, &a, &b);
    return out;
}

Mat3 Transposed(const Mat3& m)
{
    Mat3 t;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            t.m[3 * i + j] = m.m[3 * j + i];
    return t;
}

Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// The frame turned about (0, 1, 0) by twist, then about (1, 0, 0) by
// -bend / 2, as a quaternion.
Quat TurnedFrameQuat(Mat3 frame, float twist, float bend)
{
    const Vec3 yAxis{0.0f, 1.0f, 0.0f};
    const Vec3 xAxis{1.0f, 0.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&frame, &yAxis, twist);
    ZDRotateAndNormalizeMat3(&frame, &xAxis, -bend / 2.0f);
    Quat q;
    ZDMakeQuatFromMat3(&q, &frame);
    return q;
}

Vec3 Normalized(const Vec3& v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}

bool JointValid(int joint)
{
    return (unsigned)joint < (unsigned)MAX_JOINTS;
}

bool BodyValid(int body)
{
    return (unsigned)body < (unsigned)MAX_RIGID_BODIES;
}

// ---- Bone contacts ---------------------------------------------------------

constexpr float BONE_CONTACT_FRICTION = 0.4f;
constexpr float WORLD_CONTACT_DEPTH_FACTOR = 0.03125f;
constexpr float WORLD_CONTACT_GAIN = 0.0625f;
constexpr float ITEM_CONTACT_DEPTH_FACTOR = 0.0625f;
constexpr float ITEM_CONTACT_GAIN = 0.125f;
constexpr float HUMAN_CONTACT_DEPTH_FACTOR = 0.03125f;
constexpr float HUMAN_CONTACT_GAIN = 0.0625f;
constexpr float NO_CONTACT_DISTANCE = 65536.0f;
constexpr int TRACK_GROUP_HUMANS = 4;
constexpr int HANGING_LEGS_MODE = 2;
constexpr int WEAK_BLOOD = 49;
// Points of one item shape put into world space (a larger shape is skipped).
constexpr int ITEM_SHAPE_SCRATCH_POINTS = 4096;

// Bones that touch items (never the forearms and hands), and bones that
// touch other humans (never the lower legs and feet).
constexpr int ITEM_CONTACT_BONES[] = {0, 1, 2, 3, 4, 7, 10, 11, 12, 13, 14, 15};
constexpr int HUMAN_CONTACT_BONES[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};

TrackTriangleList trackScratch;
Vec3 shapeScratch[ITEM_SHAPE_SCRATCH_POINTS];

Vec3 HumanBoxMin(const Human& h)
{
    return Vec3{h.bounds[0], h.bounds[1], h.bounds[2]};
}

Vec3 HumanBoxMax(const Human& h)
{
    return Vec3{h.bounds[3], h.bounds[4], h.bounds[5]};
}

bool BoxesOverlap(const Vec3& minA, const Vec3& maxA, const Vec3& minB, const Vec3& maxB)
{
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
           maxA.z >= minB.z;
}

bool BoneTouchesWorld(const Human& h, int bone)
{
    if (bone == BONE_LEFT_FOOT || bone == BONE_RIGHT_FOOT)
        return false;
    if (bone == BONE_LEFT_SHIN || bone == BONE_RIGHT_SHIN)
        return h.moveMode == HANGING_LEGS_MODE || h.health <= 0 || h.blood <= WEAK_BLOOD;
    return true;
}

void SweepWorld(const Human& h)
{
    const Vec3 boxMin = HumanBoxMin(h);
    const Vec3 boxMax = HumanBoxMax(h);
    trackScratch.count = 0;
    simCalls.collectTrackTriangles(&trackScratch, &boxMin, &boxMax, TRACK_GROUP_HUMANS);
    int triangles = trackScratch.count;
    if (triangles > TRACK_TRIANGLE_LIST_MAX)
        triangles = TRACK_TRIANGLE_LIST_MAX;
    if (triangles <= 0)
        return;
    for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
        if (!BoneTouchesWorld(h, k))
            continue;
        const HumanBone& bone = h.bones[k];
        if (!BodyValid(bone.bodyIndex))
            continue;
        const float r = boneTemplates[k].capsuleRadius;
        float best = NO_CONTACT_DISTANCE;
        Vec3 bestPoint{};
        Vec3 bestNormal{};
        for (int t = 0; t < triangles; t++) {
            const TrackTriangle& tri = trackScratch.triangles[t];
            Vec3 point;
            Vec3 normal;
            float distance = 0.0f;
            if (simCalls.sweepSphereTriangle(&point, &normal, &distance, &bone.capsuleA, &bone.capsuleB, r,
                                             &tri.corners[0], &tri.corners[1], &tri.corners[2]) &&
                distance < best) {
                best = distance;
                bestPoint = point;
                bestNormal = normal;
            }
        }
        if (best < NO_CONTACT_DISTANCE) {
            const Vec3 arm = VecSub(bestPoint, rigidBodies[bone.bodyIndex].position);
            AddWorldContact(bone.bodyIndex, &arm, &bestNormal, r - best, BONE_CONTACT_FRICTION,
                            WORLD_CONTACT_DEPTH_FACTOR, WORLD_CONTACT_GAIN);
        }
    }
}

void SweepItems(Human& h)
{
    ItemGridResult list;
    FindItemsInBox(&list, &h.boundsCells[0], &h.boundsCells[3]);
    const Vec3 humanMin = HumanBoxMin(h);
    const Vec3 humanMax = HumanBoxMax(h);
    for (int n = 0; n < list.count; n++) {
        const int i = list.entries[n].item;
        if ((unsigned)i >= (unsigned)MAX_ITEMS)
            continue;
        Item* item = &items[i];
        if (!item->inUse || (unsigned)item->type >= (unsigned)MAX_ITEM_TYPES || !BodyValid(item->bodyIndex))
            continue;
        if (!BoxesOverlap(item->boxMin, item->boxMax, humanMin, humanMax))
            continue;
        const ItemMesh& shape = itemTypes[item->type].collisionMesh;
        if (shape.vertexCount > ITEM_SHAPE_SCRATCH_POINTS || (shape.vertexCount > 0 && !shape.vertices))
            continue;
        // The shape's world points depend only on the item, so they are put
        // into world space once for all bones.
        const RigidBody& itemBody = rigidBodies[item->bodyIndex];
        const PointList points{shape.vertexCount, shape.vertices};
        ZDTransformPoints(shapeScratch, &points, &itemBody.position, &itemBody.rotation);
        for (int bone : ITEM_CONTACT_BONES) {
            const HumanBone& b = h.bones[bone];
            if (!BodyValid(b.bodyIndex))
                continue;
            const float r = boneTemplates[bone].capsuleRadius;
            SweepHit result{};
            if (!simCalls.sweepSphereMesh(&result, &shape, shapeScratch, &b.capsuleA, &b.capsuleB, r))
                continue;
            const Vec3 armA = VecSub(result.point, rigidBodies[b.bodyIndex].position);
            const Vec3 armB = VecSub(result.point, itemBody.position);
            AddBodyContact(b.bodyIndex, item->bodyIndex, &armA, &armB, &result.normal, r - result.distance,
                           BONE_CONTACT_FRICTION, ITEM_CONTACT_DEPTH_FACTOR, ITEM_CONTACT_GAIN);
            item->asleep = 0;
            item->stillTicks = 0;
        }
    }
}

void BoneSegment(const HumanBone& bone, int boneNumber, Vec3* start, Vec3* end)
{
    const BoneTemplate& t = boneTemplates[boneNumber];
    const int axis = (unsigned)t.capsuleAxis < 3u ? t.capsuleAxis : 0;
    const Vec3 half = VecScale(Mat3Row(bone.rotation, axis), t.capsuleLength / 2.0f);
    *start = VecSub(bone.position, half);
    *end = VecAdd(bone.position, half);
}

constexpr int HUMAN_CONTACT_BONE_COUNT = (int)(sizeof HUMAN_CONTACT_BONES / sizeof HUMAN_CONTACT_BONES[0]);

constexpr int CONTACT_BONE_GROUPS = (HUMAN_CONTACT_BONE_COUNT + 3) / 4;
static_assert(HUMAN_CONTACT_BONE_COUNT <= 32, "a bit per contact bone");

// A bone pair is surely apart when on some axis the gap between its two
// segments' boxes is wider than the reach (the sum of the capsule radii) by
// 1/256 and by several times the rounding of any closest-point distance
// between the segments (a few float steps of the largest coordinate, under
// 2^-21 of it; allowed for as 2^-20 of the four box coordinates' sizes), so
// that the closest-point test would find no contact either. Each segment's
// box is widened by its own share of that margin (its radius, half the
// 1/256 and 2^-20 of its own coordinates' sizes): a pair is surely apart
// when the two widened boxes do not meet. The few rounding steps of the
// widening are far inside the allowance. NaN never counts as apart.
constexpr float PAIR_SLACK_SHARE = 1.0f / 512.0f;
constexpr float ROUNDING_ALLOWANCE = 1.0f / 1048576.0f;

// The contact bones' segments of one human, with the widened box of each
// segment.
struct BoneSegments
{
    bool valid[HUMAN_CONTACT_BONE_COUNT];
    Vec3 start[HUMAN_CONTACT_BONE_COUNT];
    Vec3 end[HUMAN_CONTACT_BONE_COUNT];
    // Each segment's end - start and its squared length: the closest-point
    // test's set-up of the segment, the same for all its pairs.
    Vec3 direction[HUMAN_CONTACT_BONE_COUNT];
    float lengthSquared[HUMAN_CONTACT_BONE_COUNT];
    // The widened boxes, four contact bones to a group, one per lane (lane
    // l of group g is contact bone 4 g + l), so that one bone is tested
    // against four at once. Lanes of no valid segment hold zeros and are
    // off in validMask.
    alignas(16) float reachLow[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float reachHigh[CONTACT_BONE_GROUPS][3][4];
    // The box of every valid widened box: a box that misses it misses each.
    float allLow[3];
    float allHigh[3];
    uint32_t validMask;   // bit n: segment n is valid
    // What the segments were measured from: each contact bone's body index,
    // position and capsule axis row.
    int32_t bodyIndex[HUMAN_CONTACT_BONE_COUNT];
    Vec3 position[HUMAN_CONTACT_BONE_COUNT];
    Vec3 axisRow[HUMAN_CONTACT_BONE_COUNT];
};

int CapsuleAxisOf(int bone)
{
    const int axis = boneTemplates[bone].capsuleAxis;
    return (unsigned)axis < 3u ? axis : 0;
}

[[gnu::always_inline]] inline bool SameBits(const Vec3& a, const Vec3& b)
{
    uint32_t x[3];
    uint32_t y[3];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}

void MeasureBoneSegments(const Human& h, BoneSegments* out)
{
    for (int axis = 0; axis < 3; axis++) {
        out->allLow[axis] = NO_CONTACT_DISTANCE;
        out->allHigh[axis] = -NO_CONTACT_DISTANCE;
    }
    out->validMask = 0;
    std::memset(out->reachLow, 0, sizeof out->reachLow);
    std::memset(out->reachHigh, 0, sizeof out->reachHigh);
    bool any = false;
    for (int n = 0; n < HUMAN_CONTACT_BONE_COUNT; n++) {
        const int k = HUMAN_CONTACT_BONES[n];
        const HumanBone& bone = h.bones[k];
        out->bodyIndex[n] = bone.bodyIndex;
        out->position[n] = bone.position;
        out->axisRow[n] = Mat3Row(bone.rotation, CapsuleAxisOf(k));
        out->valid[n] = BodyValid(bone.bodyIndex);
        if (!out->valid[n])
            continue;
        BoneSegment(bone, k, &out->start[n], &out->end[n]);
        out->direction[n] = VecSub(out->end[n], out->start[n]);
        out->lengthSquared[n] = VecDot(out->direction[n], out->direction[n]);
        const float a[3] = {out->start[n].x, out->start[n].y, out->start[n].z};
        const float b[3] = {out->end[n].x, out->end[n].y, out->end[n].z};
        const float share = boneTemplates[k].capsuleRadius + PAIR_SLACK_SHARE;
        for (int axis = 0; axis < 3; axis++) {
            const float low = LesserOf(a[axis], b[axis]);
            const float high = GreaterOf(a[axis], b[axis]);
            const float widen = share + (std::fabs(low) + std::fabs(high)) * ROUNDING_ALLOWANCE;
            const float reachLow = low - widen;
            const float reachHigh = high + widen;
            out->reachLow[n / 4][axis][n % 4] = reachLow;
            out->reachHigh[n / 4][axis][n % 4] = reachHigh;
            out->allLow[axis] = any ? LesserOf(out->allLow[axis], reachLow) : reachLow;
            out->allHigh[axis] = any ? GreaterOf(out->allHigh[axis], reachHigh) : reachHigh;
        }
        out->validMask |= 1u << n;
        any = true;
    }
}

// True when every value the segments were measured from is still the
// human's, to the bit: the measure is a function of those values alone.
bool MeasuredFromTheseBones(const BoneSegments& segments, const Human& h)
{
    for (int n = 0; n < HUMAN_CONTACT_BONE_COUNT; n++) {
        const int k = HUMAN_CONTACT_BONES[n];
        const HumanBone& bone = h.bones[k];
        if (segments.bodyIndex[n] != bone.bodyIndex || !SameBits(segments.position[n], bone.position) ||
            !SameBits(segments.axisRow[n], Mat3Row(bone.rotation, CapsuleAxisOf(k))))
            return false;
    }
    return true;
}

// The valid segments n of a (bit n) whose widened boxes meet the box of
// all of b's, four segments of a at a time: the others are surely apart
// from every segment of b.
uint32_t SegmentsNearAll(const BoneSegments& a, const BoneSegments& b)
{
    uint32_t near = 0;
    for (int g = 0; g < CONTACT_BONE_GROUPS; g++) {
        __m128 apart = _mm_setzero_ps();
        for (int axis = 0; axis < 3; axis++) {
            const __m128 lowA = _mm_load_ps(a.reachLow[g][axis]);
            const __m128 highA = _mm_load_ps(a.reachHigh[g][axis]);
            apart = _mm_or_ps(apart, _mm_or_ps(_mm_cmplt_ps(highA, _mm_set1_ps(b.allLow[axis])),
                                               _mm_cmplt_ps(_mm_set1_ps(b.allHigh[axis]), lowA)));
        }
        near |= (uint32_t)(~_mm_movemask_ps(apart) & 0xF) << (4 * g);
    }
    return near & a.validMask;
}

// The valid segments q of b (bit q) that segment n of a is not surely apart
// from, four segments of b at a time.
uint32_t SegmentsNotSurelyApart(const BoneSegments& a, int n, const BoneSegments& b)
{
    __m128 lowA[3];
    __m128 highA[3];
    for (int axis = 0; axis < 3; axis++) {
        lowA[axis] = _mm_set1_ps(a.reachLow[n / 4][axis][n % 4]);
        highA[axis] = _mm_set1_ps(a.reachHigh[n / 4][axis][n % 4]);
    }
    uint32_t near = 0;
    for (int g = 0; g < CONTACT_BONE_GROUPS; g++) {
        __m128 apart = _mm_setzero_ps();
        for (int axis = 0; axis < 3; axis++) {
            apart = _mm_or_ps(apart, _mm_or_ps(_mm_cmplt_ps(highA[axis], _mm_load_ps(b.reachLow[g][axis])),
                                               _mm_cmplt_ps(_mm_load_ps(b.reachHigh[g][axis]), lowA[axis])));
        }
        near |= (uint32_t)(~_mm_movemask_ps(apart) & 0xF) << (4 * g);
    }
    return near & b.validMask;
}

// The scratch segments of the human being swept and of the other one
// outside a round.
BoneSegments ownScratchSegments;
BoneSegments freshSegments;
// Within a round of sweeps, the segments of each human measured as the
// other one: valid while segmentsRound[h] == sweepRound.
bool sweepRoundOpen = false;
uint32_t sweepRound = 0;
uint32_t segmentsRound[MAX_HUMANS];
BoneSegments segmentsOfHuman[MAX_HUMANS];

const BoneSegments& SegmentsOfOther(int human)
{
    if (!sweepRoundOpen) {
        MeasureBoneSegments(humans[human], &freshSegments);
        return freshSegments;
    }
    if (segmentsRound[human] != sweepRound) {
        MeasureBoneSegments(humans[human], &segmentsOfHuman[human]);
        segmentsRound[human] = sweepRound;
    }
    return segmentsOfHuman[human];
}

// The segments of the human being swept. A human measured earlier in the
// round as another's other has had his own step since, which may have
// moved his bones: those segments serve only when every bone they were
// measured from is still where it was, to the bit (the measure is a
// function of those values alone).
const BoneSegments& OwnSegments(int human)
{
    if (sweepRoundOpen && segmentsRound[human] == sweepRound &&
        MeasuredFromTheseBones(segmentsOfHuman[human], humans[human]))
        return segmentsOfHuman[human];
    MeasureBoneSegments(humans[human], &ownScratchSegments);
    return ownScratchSegments;
}

// Within a round: every human's box as the round opened, axis by axis, one
// human per lane; and, per group of four, the humans whose box may have
// changed since (bit h % 4 of group h / 4), whom the kept boxes do not
// speak for.
static_assert(MAX_HUMANS % 4 == 0, "whole groups of humans");
alignas(16) float roundBoxMin[3][MAX_HUMANS];
alignas(16) float roundBoxMax[3][MAX_HUMANS];
uint8_t roundBoxChanged[MAX_HUMANS / 4];

void KeepRoundBoxes()
{
    for (int i = 0; i < MAX_HUMANS; i++) {
        for (int axis = 0; axis < 3; axis++) {
            roundBoxMin[axis][i] = humans[i].bounds[axis];
            roundBoxMax[axis][i] = humans[i].bounds[3 + axis];
        }
    }
    std::memset(roundBoxChanged, 0, sizeof roundBoxChanged);
}

void SweepAgainstOther(int hIndex, int j, const BoneSegments** own);

void SweepOtherHumans(int hIndex)
{
    const Human& h = humans[hIndex];
    const BoneSegments* own = nullptr;
    if (!sweepRoundOpen) {
        for (int j = hIndex + 1; j < MAX_HUMANS; j++)
            SweepAgainstOther(hIndex, j, &own);
        return;
    }
    // Inside a round, four humans at a time: those whose kept box passes the
    // overlap test, with the very comparisons of BoxesOverlap (NaN never
    // overlaps), and those whose box may have changed, are tested one by
    // one; every human the test would pass is among them.
    const __m128 lowX = _mm_set1_ps(h.bounds[0]);
    const __m128 lowY = _mm_set1_ps(h.bounds[1]);
    const __m128 lowZ = _mm_set1_ps(h.bounds[2]);
    const __m128 highX = _mm_set1_ps(h.bounds[3]);
    const __m128 highY = _mm_set1_ps(h.bounds[4]);
    const __m128 highZ = _mm_set1_ps(h.bounds[5]);
    const int start = hIndex + 1;
    for (int first = start & ~3; first < MAX_HUMANS; first += 4) {
        const __m128 x = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(&roundBoxMin[0][first]), highX),
                                    _mm_cmpge_ps(_mm_load_ps(&roundBoxMax[0][first]), lowX));
        const __m128 y = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(&roundBoxMin[1][first]), highY),
                                    _mm_cmpge_ps(_mm_load_ps(&roundBoxMax[1][first]), lowY));
        const __m128 z = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(&roundBoxMin[2][first]), highZ),
                                    _mm_cmpge_ps(_mm_load_ps(&roundBoxMax[2][first]), lowZ));
        uint32_t maybe = (uint32_t)_mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), z)) | roundBoxChanged[first / 4];
        if (first < start)
            maybe &= ~((1u << (start - first)) - 1u);
        for (; maybe != 0; maybe &= maybe - 1)
            SweepAgainstOther(hIndex, first + __builtin_ctz(maybe), &own);
    }
}

// The bone pairs of humans hIndex and j (j above hIndex); own is the
// sweeping human's segments once measured.
void SweepAgainstOther(int hIndex, int j, const BoneSegments** own)
{
    const Human& h = humans[hIndex];
    const Vec3 hMin = HumanBoxMin(h);
    const Vec3 hMax = HumanBoxMax(h);
    const Human& other = humans[j];
    if (!other.inUse || other.vehicleIndex != -1)
        return;
    if (!BoxesOverlap(HumanBoxMin(other), HumanBoxMax(other), hMin, hMax))
        return;
    // Each segment is measured once per pair of humans instead of once
    // per pair of bones, and bone pairs whose segments lie well apart
    // are passed over without the closest-point test.
    if (!*own)
        *own = &OwnSegments(hIndex);
    const BoneSegments& ownSegments = **own;
    const BoneSegments& otherSegments = SegmentsOfOther(j);
    // The program's closest-point test is run with the segments' set-up
    // kept; a test's stand-in is called as it is.
    const bool keptSetUp = simCalls.findClosestSegmentPoints == FindClosestSegmentPoints;
    for (uint32_t nearOwn = SegmentsNearAll(ownSegments, otherSegments); nearOwn != 0; nearOwn &= nearOwn - 1) {
        const int n = __builtin_ctz(nearOwn);
        const int k = HUMAN_CONTACT_BONES[n];
        const HumanBone& boneK = h.bones[k];
        // The pairs still in reach, in the order of the other's bones.
        uint32_t near = SegmentsNotSurelyApart(ownSegments, n, otherSegments);
        for (; near != 0; near &= near - 1) {
            const int q = __builtin_ctz(near);
            const int m = HUMAN_CONTACT_BONES[q];
            const HumanBone& boneM = other.bones[m];
            const float r = boneTemplates[k].capsuleRadius + boneTemplates[m].capsuleRadius;
            Vec3 pk;
            Vec3 pm;
            float dist = 0.0f;
            const int touching =
                keptSetUp ? ClosestPointsOfSetUpSegments(&pk, &pm, &dist, ownSegments.start[n], ownSegments.direction[n],
                                                          ownSegments.lengthSquared[n], otherSegments.start[q],
                                                          otherSegments.direction[q], otherSegments.lengthSquared[q], r)
                          : simCalls.findClosestSegmentPoints(&pk, &pm, &dist, &ownSegments.start[n],
                                                              &ownSegments.end[n], &otherSegments.start[q],
                                                              &otherSegments.end[q], r);
            if (!touching)
                continue;
            const Vec3 normal = Normalized(VecSub(pm, pk));
            const Vec3 mid = VecScale(VecAdd(pk, pm), 0.5f);
            const Vec3 armA = VecSub(mid, rigidBodies[boneM.bodyIndex].position);
            const Vec3 armB = VecSub(mid, rigidBodies[boneK.bodyIndex].position);
            AddBodyContact(boneM.bodyIndex, boneK.bodyIndex, &armA, &armB, &normal, r - dist,
                           BONE_CONTACT_FRICTION, HUMAN_CONTACT_DEPTH_FACTOR, HUMAN_CONTACT_GAIN);
        }
    }
}

} // namespace

float LimbBendAngle(float targetLength, float reach, int flags)
{
    if (reach == 0.0f)
        return 0.0f;
    const float d = std::fmin(targetLength, std::fabs(reach));
    float ratio = d / reach;
    if (ratio > 1.0f)
        ratio = 1.0f;
    if (ratio < -1.0f)
        ratio = -1.0f;
    const double angle = 2.0 * std::acos((double)ratio);
    return (flags & LIMB_FLAG_POSITIVE_BEND) ? (float)angle : (float)-angle;
}

void SolveLimbIK(int human, int rootBone, int upperBone, const Vec3* target, const Mat3* frame, const Vec3* spin,
                 float reach, float twist, Quat* endOrientation, const float reachRadius[3], const float /*spare*/[3],
                 const float limits[3], float maxAngle, int flags)
{
    if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)rootBone >= (unsigned)HUMAN_BONE_COUNT ||
        upperBone < 0 || upperBone + 2 >= HUMAN_BONE_COUNT)
        return;
    Human* h = &humans[human];

    // Set-up: the bend of the middle joint and the aim frame of the upper bone.
    const float bend = LimbBendAngle(VecLength(*target), reach, flags);
    Vec3 g{VecDot(Mat3Row(*frame, 0), *target), VecDot(Mat3Row(*frame, 1), *target), VecDot(Mat3Row(*frame, 2), *target)};
    if (!(flags & LIMB_FLAG_POSITIVE_BEND) && g.y > LIMB_MIN_GOAL_DEPTH)
        g.y = LIMB_MIN_GOAL_DEPTH;
    const Vec3 row1 = Normalized(VecScale(g, -1.0f));
    const Vec3 row2 = Normalized(VecCross(Vec3{1.0f, 0.0f, 0.0f}, row1));
    const Vec3 row0 = Normalized(VecCross(row1, row2));
    const Mat3 aim{{row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z}};
    const Quat qUpper = TurnedFrameQuat(Transposed(aim), twist, bend);
    const Quat qBase = (flags & LIMB_FLAG_UNDO_BEND) ? TurnedFrameQuat(Identity(), twist, bend) : qUpper;
    const float hs = std::sin(bend / 2.0f);
    const float hc = std::cos(bend / 2.0f);

    for (int k = 0; k < 3; k++) {
        const int child = upperBone + k;
        const int parent = k == 0 ? rootBone : child - 1;
        const int j = h->bones[child].jointIndex;
        if (!JointValid(j))
            continue;

        Mat3 relative;
        ZDMultiplyMat3Transpose(&relative, &h->bones[child].rotation, &h->bones[parent].rotation);
        Quat q0;
        ZDMakeQuatFromMat3(&q0, &relative);

        Quat goal;
        if (k == 0) {
            goal = qUpper;
            if (QuatDot(q0, goal) < 0.0f)
                q0 = QuatNegate(q0);
        } else if (k == 1) {
            goal = Quat{hs, 0.0f, 0.0f, hc};
            if (QuatDot(q0, goal) < 0.0f && q0.w * hc < 0.0f)
                q0 = QuatNegate(q0);
        } else {
            goal = Quat{0.0f, 0.0f, 0.0f, 1.0f};
            const Quat unbend = QuatMultiply(Quat{-hs, 0.0f, 0.0f, hc}, QuatConjugate(qBase));
            if (flags & LIMB_FLAG_END_ORIENTATION) {
                if (QuatDot(unbend, *endOrientation) < 0.0f)
                    *endOrientation = QuatNegate(*endOrientation);
                goal = QuatMultiply(unbend, *endOrientation);
            }
            if (flags & LIMB_FLAG_UNDO_BEND)
                goal = unbend;
            if (QuatDot(q0, goal) < 0.0f)
                q0 = QuatNegate(q0);
        }

        // The correction from the current relative rotation to the goal.
        const Quat e = QuatMultiply(QuatConjugate(q0), goal);
        const Vec3 axis = Normalized(Vec3{e.x, e.y, e.z});
        const float w = std::fmax(-1.0f, std::fmin(1.0f, e.w));
        float angle = (float)(2.0 * std::acos((double)w));
        if (angle > maxAngle)
            angle = maxAngle;
        if (angle < -maxAngle)
            angle = -maxAngle;
        Vec3 drive = VecFromFrame(h->bones[child].rotation, VecScale(axis, angle));
        drive = VecAdd(drive, VecScale(*spin, 0.5f));

        if (k == 0) {
            if (upperBone == BONE_LEFT_THIGH)
                drive = VecAdd(drive, h->hipDrive[0]);
            else if (upperBone == BONE_RIGHT_THIGH)
                drive = VecAdd(drive, h->hipDrive[1]);
            if (flags & LIMB_FLAG_CLAMP_SPIN) {
                simCalls.clampReachTarget(human, rootBone, upperBone, &drive, reachRadius[0], 1.0f);
                simCalls.limitJointAngles(human, rootBone, upperBone, &drive);
            }
        }
        jointRows[j].direction = drive;
        jointRows[j].axisDriveOn = 0;
        joints[j].angularLimit = limits[k];
    }
}

void BeginHumanBoneSweeps()
{
    // A new round number makes every kept segment stale; on the rare wrap
    // the records are cleared so that none can match by chance.
    sweepRound += 1;
    if (sweepRound == 0) {
        for (int h = 0; h < MAX_HUMANS; h++)
            segmentsRound[h] = 0;
        sweepRound = 1;
    }
    KeepRoundBoxes();
    sweepRoundOpen = true;
}

void EndHumanBoneSweeps() { sweepRoundOpen = false; }

void NoteHumanBoxChanged(int human)
{
    if ((unsigned)human < (unsigned)MAX_HUMANS)
        roundBoxChanged[human / 4] |= (uint8_t)(1u << (human % 4));
}

int SweepHumanBones(int human)
{
    if ((unsigned)human >= (unsigned)MAX_HUMANS || !humans[human].inUse)
        return 0;
    Human* h = &humans[human];
    SweepWorld(*h);
    SweepItems(*h);
    SweepOtherHumans(human);
    return 0;
}
