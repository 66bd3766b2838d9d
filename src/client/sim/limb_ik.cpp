#include "sim/limb_ik.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "foundation/rotation_steps.h"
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

[[gnu::always_inline]] inline Quat QuatMultiply(const Quat& a, const Quat& b)
{
    return rotation_steps::Multiply(a, b);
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
    return rotation_steps::QuatFromMat3(frame);
}

[[gnu::always_inline]] inline Vec3 Normalized(const Vec3& v)
{
    return rotation_steps::Normalize(v);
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

constexpr int HUMAN_CONTACT_BONE_COUNT = (int)(sizeof HUMAN_CONTACT_BONES / sizeof HUMAN_CONTACT_BONES[0]);

constexpr int CONTACT_BONE_GROUPS = HUMAN_CONTACT_BONE_COUNT / 4;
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

// The contact bones' segments of one human, four contact bones to a group,
// one per lane (lane l of group g is contact bone 4 g + l), so that they are
// measured four at a time and one bone is tested against four at once.
static_assert(HUMAN_CONTACT_BONE_COUNT % 4 == 0, "whole groups of contact bones");
struct BoneSegments
{
    // Each segment's start and end, its end - start and squared length (the
    // closest-point test's set-up of the segment, the same for all its
    // pairs) and its capsule radius, axis by axis.
    alignas(16) float start[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float end[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float direction[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float lengthSquared[CONTACT_BONE_GROUPS][4];
    alignas(16) float radius[CONTACT_BONE_GROUPS][4];
    // The widened boxes. Lanes of no valid segment hold zeros and are off
    // in validMask.
    alignas(16) float reachLow[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float reachHigh[CONTACT_BONE_GROUPS][3][4];
    // The box of every valid widened box: a box that misses it misses each.
    float allLow[3];
    float allHigh[3];
    uint32_t validMask;   // bit n: segment n is valid
    // What the segments were measured from: each contact bone's body index,
    // position and capsule axis row.
    alignas(16) int32_t bodyIndex[CONTACT_BONE_GROUPS][4];
    alignas(16) float position[CONTACT_BONE_GROUPS][3][4];
    alignas(16) float axisRow[CONTACT_BONE_GROUPS][3][4];
};

int CapsuleAxisOf(int bone)
{
    const int axis = boneTemplates[bone].capsuleAxis;
    return (unsigned)axis < 3u ? axis : 0;
}

// The values one group of contact bones is measured from, gathered into
// lanes.
struct BoneGroupInputs
{
    __m128i bodyIndex;
    __m128 position[3];
    __m128 axisRow[3];
};

[[gnu::always_inline]] inline void GatherBoneGroup(const Human& h, int g, BoneGroupInputs* in)
{
    const HumanBone* bone[4];
    const float* row[4];
    for (int l = 0; l < 4; l++) {
        const int k = HUMAN_CONTACT_BONES[4 * g + l];
        bone[l] = &h.bones[k];
        row[l] = &bone[l]->rotation.m[3 * CapsuleAxisOf(k)];
    }
    in->bodyIndex = _mm_setr_epi32(bone[0]->bodyIndex, bone[1]->bodyIndex, bone[2]->bodyIndex, bone[3]->bodyIndex);
    in->position[0] = _mm_setr_ps(bone[0]->position.x, bone[1]->position.x, bone[2]->position.x, bone[3]->position.x);
    in->position[1] = _mm_setr_ps(bone[0]->position.y, bone[1]->position.y, bone[2]->position.y, bone[3]->position.y);
    in->position[2] = _mm_setr_ps(bone[0]->position.z, bone[1]->position.z, bone[2]->position.z, bone[3]->position.z);
    for (int axis = 0; axis < 3; axis++)
        in->axisRow[axis] = _mm_setr_ps(row[0][axis], row[1][axis], row[2][axis], row[3][axis]);
}

// LesserOf and GreaterOf lane by lane: the minimum and maximum instructions
// give the plain comparison's select (the second value on a tie or a NaN),
// and a NaN second value then gives the first.
[[gnu::always_inline]] inline __m128 LesserOfLanes(__m128 a, __m128 b)
{
    const __m128 bIsNaN = _mm_cmpunord_ps(b, b);
    return _mm_or_ps(_mm_and_ps(bIsNaN, a), _mm_andnot_ps(bIsNaN, _mm_min_ps(a, b)));
}

[[gnu::always_inline]] inline __m128 GreaterOfLanes(__m128 a, __m128 b)
{
    const __m128 bIsNaN = _mm_cmpunord_ps(b, b);
    return _mm_or_ps(_mm_and_ps(bIsNaN, a), _mm_andnot_ps(bIsNaN, _mm_max_ps(a, b)));
}

// Each segment runs along its capsule axis row, half the capsule's length
// to either side of the bone's position; every lane is the scalar formula
// of one bone, operation for operation.
void MeasureBoneSegments(const Human& h, BoneSegments* out)
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 allowance = _mm_set1_ps(ROUNDING_ALLOWANCE);
    const __m128 slack = _mm_set1_ps(PAIR_SLACK_SHARE);
    const __m128i bodyCount = _mm_set1_epi32(MAX_RIGID_BODIES);
    const __m128 noValue = _mm_set1_ps(std::nanf(""));
    out->validMask = 0;
    // The box of all, folded lane by lane as LesserOf and GreaterOf fold:
    // a lane of no valid segment holds NaN, which the fold passes over.
    __m128 allLow[4] = {noValue, noValue, noValue, noValue};
    __m128 allHigh[4] = {noValue, noValue, noValue, noValue};
    for (int g = 0; g < CONTACT_BONE_GROUPS; g++) {
        BoneGroupInputs in;
        GatherBoneGroup(h, g, &in);
        float halfLength[4];
        float radius[4];
        for (int l = 0; l < 4; l++) {
            const BoneTemplate& t = boneTemplates[HUMAN_CONTACT_BONES[4 * g + l]];
            halfLength[l] = t.capsuleLength / 2.0f;
            radius[l] = t.capsuleRadius;
        }
        // 0 <= index < MAX_RIGID_BODIES as unsigned: a negative index is
        // below zero as a signed one.
        const __m128i valid = _mm_andnot_si128(_mm_cmplt_epi32(in.bodyIndex, _mm_setzero_si128()),
                                               _mm_cmplt_epi32(in.bodyIndex, bodyCount));
        const __m128 validLanes = _mm_castsi128_ps(valid);
        const __m128 half = _mm_loadu_ps(halfLength);
        const __m128 r = _mm_loadu_ps(radius);
        const __m128 share = _mm_add_ps(r, slack);
        _mm_store_si128((__m128i*)out->bodyIndex[g], in.bodyIndex);
        _mm_store_ps(out->radius[g], r);
        __m128 direction[3];
        for (int axis = 0; axis < 3; axis++) {
            _mm_store_ps(out->position[g][axis], in.position[axis]);
            _mm_store_ps(out->axisRow[g][axis], in.axisRow[axis]);
            const __m128 offset = _mm_mul_ps(in.axisRow[axis], half);
            const __m128 a = _mm_sub_ps(in.position[axis], offset);
            const __m128 b = _mm_add_ps(in.position[axis], offset);
            direction[axis] = _mm_sub_ps(b, a);
            _mm_store_ps(out->start[g][axis], a);
            _mm_store_ps(out->end[g][axis], b);
            _mm_store_ps(out->direction[g][axis], direction[axis]);
            const __m128 low = LesserOfLanes(a, b);
            const __m128 high = GreaterOfLanes(a, b);
            const __m128 size = _mm_add_ps(_mm_andnot_ps(signBit, low), _mm_andnot_ps(signBit, high));
            const __m128 widen = _mm_add_ps(share, _mm_mul_ps(size, allowance));
            const __m128 reachLow = _mm_sub_ps(low, widen);
            const __m128 reachHigh = _mm_add_ps(high, widen);
            _mm_store_ps(out->reachLow[g][axis], _mm_and_ps(validLanes, reachLow));
            _mm_store_ps(out->reachHigh[g][axis], _mm_and_ps(validLanes, reachHigh));
            allLow[axis] = LesserOfLanes(allLow[axis], _mm_or_ps(_mm_and_ps(validLanes, reachLow),
                                                                 _mm_andnot_ps(validLanes, noValue)));
            allHigh[axis] = GreaterOfLanes(allHigh[axis], _mm_or_ps(_mm_and_ps(validLanes, reachHigh),
                                                                    _mm_andnot_ps(validLanes, noValue)));
        }
        const __m128 lengthSquared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(direction[0], direction[0]), _mm_mul_ps(direction[1], direction[1])),
                       _mm_mul_ps(direction[2], direction[2]));
        _mm_store_ps(out->lengthSquared[g], lengthSquared);
        out->validMask |= (uint32_t)_mm_movemask_ps(validLanes) << (4 * g);
    }
    // Then across the lanes. Of the numbers the least (the greatest) comes
    // out whatever the order of the fold, all but the sign of a zero (the
    // boxes are only compared, where -0 and 0 are one); NaN only when every
    // valid value is NaN, as the fold in bone order gives it.
    _MM_TRANSPOSE4_PS(allLow[0], allLow[1], allLow[2], allLow[3]);
    _MM_TRANSPOSE4_PS(allHigh[0], allHigh[1], allHigh[2], allHigh[3]);
    const __m128 low = LesserOfLanes(LesserOfLanes(allLow[0], allLow[1]), LesserOfLanes(allLow[2], allLow[3]));
    const __m128 high = GreaterOfLanes(GreaterOfLanes(allHigh[0], allHigh[1]), GreaterOfLanes(allHigh[2], allHigh[3]));
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    for (int axis = 0; axis < 3; axis++) {
        out->allLow[axis] = out->validMask != 0 ? lows[axis] : NO_CONTACT_DISTANCE;
        out->allHigh[axis] = out->validMask != 0 ? highs[axis] : -NO_CONTACT_DISTANCE;
    }
}

// True when every value the segments were measured from is still the
// human's, to the bit: the measure is a function of those values alone.
bool MeasuredFromTheseBones(const BoneSegments& segments, const Human& h)
{
    __m128i same = _mm_set1_epi32(-1);
    for (int g = 0; g < CONTACT_BONE_GROUPS; g++) {
        BoneGroupInputs in;
        GatherBoneGroup(h, g, &in);
        same = _mm_and_si128(same, _mm_cmpeq_epi32(in.bodyIndex, _mm_load_si128((const __m128i*)segments.bodyIndex[g])));
        for (int axis = 0; axis < 3; axis++) {
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_castps_si128(in.position[axis]),
                                                       _mm_load_si128((const __m128i*)segments.position[g][axis])));
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_castps_si128(in.axisRow[axis]),
                                                       _mm_load_si128((const __m128i*)segments.axisRow[g][axis])));
        }
    }
    return _mm_movemask_epi8(same) == 0xFFFF;
}

// Segment n's entry of a per-axis, per-lane table as a Vec3.
[[gnu::always_inline]] inline Vec3 SegmentVec(const float (&table)[CONTACT_BONE_GROUPS][3][4], int n)
{
    return Vec3{table[n / 4][0][n % 4], table[n / 4][1][n % 4], table[n / 4][2][n % 4]};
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

// The contact of bone K of the human being swept with bone M of the other
// at their closest points pk and pm, dist apart, within reach r.
void AddHumanPairContact(const HumanBone& boneK, const HumanBone& boneM, const Vec3& pk, const Vec3& pm, float dist,
                         float r)
{
    const Vec3 normal = Normalized(VecSub(pm, pk));
    const Vec3 mid = VecScale(VecAdd(pk, pm), 0.5f);
    const Vec3 armA = VecSub(mid, rigidBodies[boneM.bodyIndex].position);
    const Vec3 armB = VecSub(mid, rigidBodies[boneK.bodyIndex].position);
    AddBodyContact(boneM.bodyIndex, boneK.bodyIndex, &armA, &armB, &normal, r - dist, BONE_CONTACT_FRICTION,
                   HUMAN_CONTACT_DEPTH_FACTOR, HUMAN_CONTACT_GAIN);
}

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
        const Vec3 startK = SegmentVec(ownSegments.start, n);
        const Vec3 directionK = SegmentVec(ownSegments.direction, n);
        const float lengthSquaredK = ownSegments.lengthSquared[n / 4][n % 4];
        const float radiusK = ownSegments.radius[n / 4][n % 4];
        // The pairs still in reach, in the order of the other's bones.
        uint32_t near = SegmentsNotSurelyApart(ownSegments, n, otherSegments);
        if (!keptSetUp) {
            for (; near != 0; near &= near - 1) {
                const int q = __builtin_ctz(near);
                const Vec3 endK = SegmentVec(ownSegments.end, n);
                const Vec3 startM = SegmentVec(otherSegments.start, q);
                const Vec3 endM = SegmentVec(otherSegments.end, q);
                const float r = radiusK + otherSegments.radius[q / 4][q % 4];
                Vec3 pk;
                Vec3 pm;
                float dist = 0.0f;
                if (simCalls.findClosestSegmentPoints(&pk, &pm, &dist, &startK, &endK, &startM, &endM, r))
                    AddHumanPairContact(boneK, other.bones[HUMAN_CONTACT_BONES[q]], pk, pm, dist, r);
            }
            continue;
        }
        // The program's test: the other's segments four at a time, each
        // group with a pair in reach tested whole; the contacts of the
        // pairs in reach that touch are made in the order of the other's
        // bones.
        const __m128 radiusOfK = _mm_set1_ps(radiusK);
        for (int g = 0; g < CONTACT_BONE_GROUPS; g++) {
            const uint32_t inReach = (near >> (4 * g)) & 0xFu;
            if (inReach == 0)
                continue;
            const SegmentLanes startM{_mm_load_ps(otherSegments.start[g][0]), _mm_load_ps(otherSegments.start[g][1]),
                                      _mm_load_ps(otherSegments.start[g][2])};
            const SegmentLanes directionM{_mm_load_ps(otherSegments.direction[g][0]),
                                          _mm_load_ps(otherSegments.direction[g][1]),
                                          _mm_load_ps(otherSegments.direction[g][2])};
            const __m128 r = _mm_add_ps(radiusOfK, _mm_load_ps(otherSegments.radius[g]));
            SegmentLanes onK;
            SegmentLanes onM;
            __m128 dist;
            uint32_t touching = inReach & (uint32_t)ClosestPointsOfSetUpSegmentLanes(
                                              &onK, &onM, &dist, startK, directionK, lengthSquaredK, startM,
                                              directionM, _mm_load_ps(otherSegments.lengthSquared[g]), r);
            if (touching == 0)
                continue;
            alignas(16) float lanes[8][4];
            _mm_store_ps(lanes[0], onK.x);
            _mm_store_ps(lanes[1], onK.y);
            _mm_store_ps(lanes[2], onK.z);
            _mm_store_ps(lanes[3], onM.x);
            _mm_store_ps(lanes[4], onM.y);
            _mm_store_ps(lanes[5], onM.z);
            _mm_store_ps(lanes[6], dist);
            _mm_store_ps(lanes[7], r);
            for (; touching != 0; touching &= touching - 1) {
                const int l = __builtin_ctz(touching);
                const Vec3 pk{lanes[0][l], lanes[1][l], lanes[2][l]};
                const Vec3 pm{lanes[3][l], lanes[4][l], lanes[5][l]};
                AddHumanPairContact(boneK, other.bones[HUMAN_CONTACT_BONES[4 * g + l]], pk, pm, lanes[6][l],
                                    lanes[7][l]);
            }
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

        const Mat3 relative = rotation_steps::MultiplyTranspose(h->bones[child].rotation, h->bones[parent].rotation);
        Quat q0 = rotation_steps::QuatFromMat3(relative);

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
                // The angle limits correct the joint's spare vector, which a
                // bone joint does not read; the drive stays as solved and
                // the joint's own angular limit bounds the turn.
                simCalls.limitJointAngles(human, rootBone, upperBone, &joints[j].normal);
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
