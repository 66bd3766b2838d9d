// The arithmetic of one joint row in one pass, on the motion of its bodies.
// The solver's passes run it on a packed copy of the bodies' motion (the
// passes touch little else, and 4096 bodies of it stay in the second-level
// cache), and the batches of bone joint and world contact rows run the very
// same operations four rows at a time. Every function here evaluates its
// formula in one fixed order, so the two give the very same floats.
#pragma once

#include "foundation/vec3_ops.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"

// What a pass reads of a body (its velocities as the pass found them) and
// what it writes (the pass's accumulators).
// Each vector fills 16 bytes (the fourth float carries nothing), so the
// batched rows move each one with a single aligned load or store.
struct alignas(16) SolverMotion
{
    Vec3 velocity;
    float unused0;
    Vec3 angularVelocity;
    float unused1;
    Vec3 velocityChange;
    float unused2;
    Vec3 angularMomentumChange;
    float unused3;
};

namespace solver_rows {

// Tangential correction a world contact may keep per pass; the rest is
// scraped (about 49/7200).
constexpr double WORLD_CONTACT_SLIDE_CAP = 0.0068055559;
constexpr float SCRAPE_FACTOR = 480.0f;
// Largest linear correction of a point or bone joint per pass (one
// thirtieth).
constexpr double POINT_JOINT_MAX_CORRECTION = 0.033333335;
// The fade of a rotation link's drive at each build and the share of the
// relative angular velocity both steered kinds correct per pass.
constexpr float STEER_GAIN = 0.875f;
constexpr float ROTATION_LINK_BLEND = 0.125f;
constexpr float BONE_DEFAULT_BLEND = 0.125f;

inline Vec3 PointVelocity(const SolverMotion& m, const Vec3& arm)
{
    return VecAdd(m.velocity, VecCross(arm, m.angularVelocity));
}

// Applies q at arm r scaled by share into a body's pass accumulators.
inline void AddImpulse(SolverMotion* m, const Vec3& q, const Vec3& arm, float share)
{
    VecAddTo(&m->velocityChange, VecScale(q, share));
    VecAddTo(&m->angularMomentumChange, VecScale(VecCross(q, arm), share));
}

// Scales u to the limit when it is longer; a limit of 0 means none. A NaN
// limit counts as set (and then clamps nothing).
inline bool HasLimit(float limit) { return !(limit == 0.0f); }

inline Vec3 ClampTo(const Vec3& u, float limit)
{
    const float len = VecLength(u);
    if (len > limit)
        return VecScale(u, limit / len);
    return u;
}

// A contact impulse cut to its friction cone: the tangential part (of
// length tangentLen > 0) no longer than friction x the normal part's length.
inline Vec3 WithinFrictionCone(const Vec3& normalPart, const Vec3& tangent, float tangentLen, float friction)
{
    float keep = friction * VecLength(normalPart);
    if (tangentLen < keep)
        keep = tangentLen;
    return VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
}

// The unit axis n of an axis drive a (0 when a is zero) and the relative
// spin p = n . relative about it.
inline void AxisOfDrive(const Vec3& a, const Vec3& relative, Vec3* n, float* p)
{
    const float len = VecLength(a);
    *n = Vec3{0.0f, 0.0f, 0.0f};
    if (len != 0.0f)
        *n = Vec3{a.x / len, a.y / len, a.z / len};
    *p = VecDot(*n, relative);
}

inline void SolvePinRow(const JointRow& row, SolverMotion* body)
{
    const Vec3& r = row.armA;
    const Vec3 q = VecAdd(row.direction, VecScale(PointVelocity(*body, r), row.gain));
    VecSubFrom(&body->velocityChange, q);
    VecSubFrom(&body->angularMomentumChange, VecCross(q, r));
}

inline void SolveWorldContactRow(const JointRow& row, SolverMotion* body, float* scrape)
{
    const Vec3& n = row.direction;
    const Vec3& r = row.armA;
    Vec3 q = VecSub(VecScale(n, row.bias), VecScale(PointVelocity(*body, r), row.gain));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float normalLen = VecLength(normalPart);
    const float tangentLen = VecLength(tangent);
    float slide = 0.0f;
    if (tangentLen > 0.0f) {
        const float allowed = row.friction * normalLen;
        float keep;
        if (tangentLen > allowed) {
            keep = allowed;
            slide = (tangentLen - allowed) * normalLen * SCRAPE_FACTOR;
        } else {
            keep = tangentLen;
        }
        if ((double)keep > WORLD_CONTACT_SLIDE_CAP) {
            slide += (keep - (float)WORLD_CONTACT_SLIDE_CAP) * normalLen * SCRAPE_FACTOR;
            keep = (float)WORLD_CONTACT_SLIDE_CAP;
        }
        q = VecAdd(normalPart, VecScale(tangent, keep / tangentLen));
    } else {
        q = normalPart;
    }
    *scrape += slide;
    VecAddTo(&body->velocityChange, q);
    VecAddTo(&body->angularMomentumChange, VecCross(q, r));
}

inline void SolveBodyContactRow(const JointRow& row, SolverMotion* a, SolverMotion* b)
{
    const Vec3& n = row.direction;
    const Vec3 relative = VecSub(PointVelocity(*b, row.armB), PointVelocity(*a, row.armA));
    Vec3 q = VecAdd(VecScale(n, row.bias), VecScale(relative, row.gain));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float tangentLen = VecLength(tangent);
    q = tangentLen > 0.0f ? WithinFrictionCone(normalPart, tangent, tangentLen, row.friction) : normalPart;
    AddImpulse(a, q, row.armA, row.shareA);
    AddImpulse(b, q, row.armB, -row.shareB);
}

// q = bias + gain x ((v_a + armA x w_a) - (v_b + armB x w_b)), limited to a
// length of one thirtieth; body a takes -shareA x q at armA, body b
// +shareB x q at armB.
inline void SolveAnchorPairRow(const JointRow& row, const Vec3& bias, SolverMotion* a, SolverMotion* b)
{
    const Vec3 relative = VecSub(PointVelocity(*a, row.armA), PointVelocity(*b, row.armB));
    Vec3 q = VecAdd(bias, VecScale(relative, row.gain));
    q = VecClampLength(q, POINT_JOINT_MAX_CORRECTION);
    AddImpulse(a, q, row.armA, -row.shareA);
    AddImpulse(b, q, row.armB, row.shareB);
}

// limit is the joint's angular limit (0 = none).
inline void SolveRotationLinkRow(const JointRow& row, float limit, SolverMotion* a, SolverMotion* b)
{
    const Vec3 relative = VecSub(b->angularVelocity, a->angularVelocity);
    Vec3 u = VecAdd(VecScale(relative, row.gain), row.direction);
    if (row.planeOn)
        u = VecSub(u, VecScale(row.planeNormal, VecDot(u, row.planeNormal)));
    if (row.poseClamp > 0.0f) {
        // The debug pose replaces the link's own limit with its hard one,
        // on the drive and on the blend alike.
        u = ClampTo(u, row.poseClamp);
        u = VecAdd(u, ClampTo(VecScale(relative, ROTATION_LINK_BLEND), row.poseClamp));
    } else if (HasLimit(limit)) {
        u = ClampTo(u, limit);
        u = VecAdd(u, VecScale(relative, ROTATION_LINK_BLEND));
    }
    if (row.axisDriveOn) {
        Vec3 n;
        float p;
        AxisOfDrive(row.axisDrive, relative, &n, &p);
        u = VecAdd(u, VecScale(VecAdd(row.axisDrive, VecScale(n, p)), row.gain));
    }
    VecAddTo(&a->angularMomentumChange, VecScale(u, row.shareA));
    VecSubFrom(&b->angularMomentumChange, VecScale(u, row.shareB));
}

// limit is the joint's angular limit (0 = none).
inline void SolveBoneJointRow(const JointRow& row, float limit, SolverMotion* a, SolverMotion* b)
{
    // The angular part reads the angular velocities as the pass found them;
    // the linear part only adds into the accumulators, so the order of the
    // two parts does not matter.
    const Vec3 relative = VecSub(b->angularVelocity, a->angularVelocity);

    // Linear part: hold the two anchors together.
    SolveAnchorPairRow(row, row.boneBias, a, b);

    // Angular part: follow the owner's drive.
    Vec3 u = VecAdd(row.carriedDrive, VecScale(relative, STEER_GAIN));
    if (row.poseClamp > 0.0f) {
        // The debug pose replaces the link's own limit with its hard one,
        // on the drive and on the blend alike.
        u = ClampTo(u, row.poseClamp);
        u = VecAdd(u, ClampTo(VecScale(relative, ROTATION_LINK_BLEND), row.poseClamp));
    } else if (HasLimit(limit)) {
        u = ClampTo(u, limit);
        const float blend = row.angularBlend != 0.0f ? row.angularBlend : BONE_DEFAULT_BLEND;
        u = VecAdd(u, VecScale(relative, blend));
    }
    if (row.axisDriveOn) {
        Vec3 n;
        float p;
        AxisOfDrive(row.axisDrive, relative, &n, &p);
        u = VecAdd(u, VecAdd(VecScale(row.axisDrive, STEER_GAIN), VecScale(VecScale(n, p), STEER_GAIN)));
    }
    VecAddTo(&a->angularMomentumChange, VecScale(u, row.angularScale * row.shareA));
    VecSubFrom(&b->angularMomentumChange, VecScale(u, row.angularScale * row.shareB));
}

// A support joint keeps everything in its joint record; body is its bodyA.
inline void SolveSupportJointRow(const Joint& joint, SolverMotion* body)
{
    const float g1 = joint.gains[0];
    const float g2 = joint.gains[1];
    const Vec3& n = joint.normal;
    Vec3 q = VecScale(VecSub(body->velocity, joint.surfaceVelocity), -g2);
    q = VecAdd(q, VecScale(joint.anchorA, g1 * 0.125f));
    q = VecAdd(q, VecScale(n, g1 * joint.restLength));
    const float qn = VecDot(q, n);
    if (qn <= 0.0f)
        return;
    const Vec3 normalPart = VecScale(n, qn);
    const Vec3 tangent = VecSub(q, normalPart);
    const float tangentLen = VecLength(tangent);
    if (tangentLen > 0.0f)
        q = WithinFrictionCone(normalPart, tangent, tangentLen, joint.friction);
    VecAddTo(&body->velocityChange, Vec3{q.x, joint.verticalFactor * q.y, q.z});
    float k = qn * 1024.0f;
    if (k > 1.0f)
        k = 1.0f;
    const Vec3 steer = VecSub(VecScale(joint.worldPoint, g1), VecScale(body->angularVelocity, g2));
    VecAddTo(&body->angularMomentumChange, VecScale(steer, joint.angularFactor * k));
}

} // namespace solver_rows
