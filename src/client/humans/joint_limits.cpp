/*
 * Holds the angles between two linked bones inside the child template's range and keeps drive
 * targets near the bones' relative spin. Both angle limiters build the relative rotation, compare
 * three angles with angleMin and angleMax, and push along the parent's axes before going back to
 * world axes. LimitJointAngles bends the caller's vector, while LimitJointEulerAngles adds a
 * damped spring to a correction that ApplyJointEulerLimits has zeroed in the joint's row. The spin
 * clamps share one centre, the scaled difference of the two bones' angular velocities.
 */
#include "humans/joint_limits.h"

#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "sim/joint.h"

namespace {

constexpr float LIMIT_SPRING = 0.25f;
constexpr float LIMIT_DAMPING = 0.5f;
constexpr double KNEE_WRAP_ANGLE = 1.570796326795;
constexpr double WRAP_PI = 3.14159265359;

// parent x transpose(child): element (i, j) = row i of P . row j of C.
Mat3 JointRotation(const Mat3& parent, const Mat3& child)
{
    // The child goes in first; swapping the two would give the inverse rotation.
    Mat3 r;
    ZDMultiplyMat3Transpose(&r, &child, &parent);
    return r;
}

// The rows of p are the parent's axes in world space, so each dot product is one component.
// FromParentAxes undoes this as long as the rows stay unit length and square to each other.
Vec3 ToParentAxes(const Mat3& p, const Vec3& v)
{
    return Vec3{VecDot(Mat3Row(p, 0), v), VecDot(Mat3Row(p, 1), v), VecDot(Mat3Row(p, 2), v)};
}

Vec3 FromParentAxes(const Mat3& p, const float u[3])
{
    Vec3 out = VecScale(Mat3Row(p, 0), u[0]);
    VecAddTo(&out, VecScale(Mat3Row(p, 1), u[1]));
    VecAddTo(&out, VecScale(Mat3Row(p, 2), u[2]));
    return out;
}

float Component(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 SpinCentre(const Human& h, int boneA, int boneB, float scale)
{
    return VecScale(VecSub(h.bones[boneA].angularVelocity, h.bones[boneB].angularVelocity), scale);
}

} // namespace

int LimitJointAngles(int human, int boneA, int boneB, Vec3* v)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(boneA, HUMAN_BONE_COUNT);
    VL_ASSERT_INDEX(boneB, HUMAN_BONE_COUNT);
    const Human& h = humans[human];
    const Mat3& p = h.bones[boneA].rotation;
    const Mat3 r = JointRotation(p, h.bones[boneB].rotation);
    Quat q;
    ZDMakeQuatFromMat3(&q, &r);
    // q and -q are the same turn. With w at or above zero, twice the vector part is close to the
    // angle the short way round: 0.2 rad about x reads as 0.1997.
    if (q.w < 0.0f)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
    float a[3] = {2.0f * q.x, 2.0f * q.y, 2.0f * q.z};
    // Takes a full turn off the reading: 2.0 becomes about -4.28, so the knee is pushed through
    // the lower limit's branch instead of the upper one.
    if ((boneB == BONE_LEFT_SHIN || boneB == BONE_RIGHT_SHIN) && (double)a[0] > KNEE_WRAP_ANGLE)
        a[0] = (float)(-WRAP_PI - (WRAP_PI - (double)a[0]));

    float u[3] = {VecDot(Mat3Row(p, 0), *v), VecDot(Mat3Row(p, 1), *v), VecDot(Mat3Row(p, 2), *v)};
    const BoneTemplate& t = boneTemplates[boneB];
    for (int i = 0; i < 3; i++) {
        const float lo = Component(t.angleMin, i);
        const float hi = Component(t.angleMax, i);
        if (a[i] < lo) {
            // An angle 0.2 under its limit asks for 0.05. A component of -0.1 is raised to that,
            // while one of 0.3 already turns back faster and stays.
            const float push = -LIMIT_SPRING * (a[i] - lo);
            if (push > u[i])
                u[i] = push;
        }
        if (a[i] > hi) {
            const float push = -LIMIT_SPRING * (a[i] - hi);
            if (push < u[i])
                u[i] = push;
        }
    }
    *v = FromParentAxes(p, u);
    return 0;
}

void LimitJointEulerAngles(int human, int boneA, int boneB, Vec3* correction)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(boneA, HUMAN_BONE_COUNT);
    VL_ASSERT_INDEX(boneB, HUMAN_BONE_COUNT);
    Human* h = &humans[human];
    const Mat3& p = h->bones[boneA].rotation;
    const Mat3 r = JointRotation(p, h->bones[boneB].rotation);
    const float* m = r.m;
    // x comes first because z is read with the x turn undone. At a y angle of a quarter turn m[7]
    // and m[8] vanish, x falls to 0 and z still has a value.
    const float ax = std::atan2(m[7], m[8]);
    const float ay = std::atan2(-m[6], std::sqrt(m[0] * m[0] + m[3] * m[3]));
    const float sx = std::sin(ax);
    const float cx = std::cos(ax);
    const float az = std::atan2(sx * m[2] - cx * m[1], cx * m[4] - sx * m[5]);
    const float angles[3] = {ax, ay, az};

    const Vec3 spin = ToParentAxes(p, VecSub(h->bones[boneA].angularVelocity, h->bones[boneB].angularVelocity));
    const BoneTemplate& t = boneTemplates[boneB];
    float k[3] = {0.0f, 0.0f, 0.0f};
    float clamped[3];
    for (int i = 0; i < 3; i++) {
        const float a = angles[i];
        const float lo = Component(t.angleMin, i);
        const float hi = Component(t.angleMax, i);
        const float damping = LIMIT_DAMPING * Component(spin, i);
        if (a < lo) {
            // Damping may weaken the spring but not reverse it. At 0.2 under the limit with a spin
            // of 0.04 the push is 0.05 - 0.02 = 0.03; with a spin of 0.12 it would be -0.01 and is
            // dropped.
            const float push = -LIMIT_SPRING * (a - lo) - damping;
            if (push > 0.0f)
                k[i] = push;
        }
        if (a > hi) {
            const float push = -LIMIT_SPRING * (a - hi) - damping;
            if (push < 0.0f)
                k[i] += push;
        }
        clamped[i] = std::fmin(hi, std::fmax(lo, a));
    }
    // Recorded on each call, also when no limit is passed.
    h->bones[boneB].jointAngles = Vec3{clamped[0], clamped[1], clamped[2]};
    VecAddTo(correction, FromParentAxes(p, k));
}

int ClampJointSpinTarget(int human, int boneA, int boneB, Vec3* target, float radius, float scale)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(boneA, HUMAN_BONE_COUNT);
    VL_ASSERT_INDEX(boneB, HUMAN_BONE_COUNT);
    const Vec3 o = SpinCentre(humans[human], boneA, boneB, scale);
    const Vec3 d = VecSub(*target, o);
    const float n = VecLength(d);
    if (n > radius) {
        // With n above radius, n can be zero only for a negative radius; the target then lands on
        // the centre.
        const Vec3 unit = n != 0.0f ? VecScale(d, 1.0f / n) : Vec3{0.0f, 0.0f, 0.0f};
        *target = VecAdd(o, VecScale(unit, radius));
    }
    return boneA;
}

int SoftClampJointSpinTarget(int human, int boneA, int boneB, Vec3* target, float radius, float scale)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    VL_ASSERT_INDEX(boneA, HUMAN_BONE_COUNT);
    VL_ASSERT_INDEX(boneB, HUMAN_BONE_COUNT);
    const Vec3 o = SpinCentre(humans[human], boneA, boneB, scale);
    const Vec3 d = VecSub(*target, o);
    const float n = VecLength(d);
    if (n > radius) {
        // With radius 1, a distance of 1.5 ends at 1.25, and 2 or more ends at 1.5, the farthest a
        // target can stay.
        const float e = std::fmin(radius, n - radius);
        const Vec3 unit = n != 0.0f ? VecScale(d, 1.0f / n) : Vec3{0.0f, 0.0f, 0.0f};
        *target = VecAdd(o, VecScale(unit, radius + 0.5f * e));
    }
    return boneA;
}

void ClampReachTarget(int human, int boneA, int boneB, Vec3* v, float radius, float scale)
{
    // The core's call table reaches the clamp for any human it is handed.
    if ((unsigned)human >= (unsigned)MAX_HUMANS || (unsigned)boneA >= (unsigned)HUMAN_BONE_COUNT ||
        (unsigned)boneB >= (unsigned)HUMAN_BONE_COUNT)
        return;
    ClampJointSpinTarget(human, boneA, boneB, v, radius, scale);
}

void ApplyJointEulerLimits(int human, int bone)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    // Bone 0 is refused because the limit needs a parent bone.
    VL_ASSERT(bone > 0 && bone < HUMAN_BONE_COUNT);
    const int j = humans[human].bones[bone].jointIndex;
    if ((unsigned)j >= (unsigned)MAX_JOINTS)
        return;
    JointRow* row = &jointRows[j];
    // Must be cleared first, since LimitJointEulerAngles adds to what it finds. A bone without a
    // valid joint has already left, so its jointAngles stay as they were.
    row->axisDrive = Vec3{0.0f, 0.0f, 0.0f};
    row->axisDriveOn = 0;
    LimitJointEulerAngles(human, boneTemplates[bone].parent, bone, &row->axisDrive);
    if (row->axisDrive.x != 0.0f || row->axisDrive.y != 0.0f || row->axisDrive.z != 0.0f)
        row->axisDriveOn = 1;
}
