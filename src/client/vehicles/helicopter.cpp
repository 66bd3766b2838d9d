// The helicopter's flight model: a hull body and a rotor body tied by a link
// joint. The rotor spins up while a pilot sits in seat 0 and runs down
// otherwise; only a piloted helicopter gets hull drag, yaw and the lift and
// drag of a sixteen-element blade model, applied to the rotor body.
#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float ROTOR_ANGLE_UNIT = 0.0008726646f;  // pi / 3600
constexpr int32_t ROTOR_SPIN_UP_LAST = 1990;       // above it the rotor jumps to full speed
constexpr float HULL_DRAG[3] = {-0.00075f, -0.0015f, -0.0001875f};
constexpr float YAW_DIVISOR = 225.0f;
constexpr float PITCH_SCALE = PI_F / 128.0f;
constexpr float COLLECTIVE_SCALE = PI_F / 32.0f;
constexpr float ROLL_SCALE = PI_F / 64.0f;
constexpr float COLLECTIVE_REST = 0.14726216f;
constexpr int BLADE_ELEMENTS = 16;
constexpr float BLADE_SPACING = 0.39269909f;  // pi / 8
constexpr float BLADE_RADIUS = 4.0f;
constexpr float LIFT_FACTOR = -0.0024414062f;
constexpr float LIFT_INFLOW_WEIGHT = 1.0f / 32.0f;
constexpr float BLADE_DRAG_SIDE = -1.0f / 4096.0f;
constexpr float BLADE_DRAG_LENGTH = -0.75f / 4096.0f;

// The rotor model: point roles, integration, drive, lift and ties.
constexpr int ROTOR_TIP_A = 0;
constexpr int ROTOR_TIP_B = 1;
constexpr int ROTOR_HUB = 4;
constexpr int ROTOR_MAST_FOOT = 5;
constexpr int ROTOR_HUB_NODE = 20;
constexpr int ROTOR_MAST_NODE = 21;
constexpr float ROTOR_SUBSTEP = 1.0f / 32.0f;
constexpr float ROTOR_GRAVITY = 8.5069449e-05f;  // 9.8 / 3600 / 32
constexpr float ROTOR_DRIVE = 1.0f / 900.0f;
constexpr int ROTOR_SEGMENTS = 8;
constexpr float ROTOR_LIFT_PASSES[2] = {1.0f / 64.0f, 0.15625f};
constexpr float ROTOR_TIP_SHARE = 1.0f / 1024.0f;
constexpr float ROTOR_HUB_SHARE = 1.0f / 2048.0f;
constexpr float ROTOR_TIE_STIFFNESS = 1.0f / 32.0f;
constexpr float ROTOR_TIE_DAMPING = 1.0f / 8.0f;
constexpr float ROTOR_TIE_MASS = 64.0f;
constexpr float ROTOR_PAIR_GAIN = 1.0f / 8.0f;
constexpr float ROTOR_POINT_MASS[VEHICLE_ROTOR_POINTS] = {32.0f, 32.0f, 32.0f, 32.0f, 64.0f, 64.0f};

struct RotorPair
{
    int i, j;
    float rest;
};
constexpr RotorPair ROTOR_PAIRS[15] = {
    {0, 1, 8.0f},       {0, 4, 4.0f},       {1, 4, 4.0f},       {0, 2, 4.1231055f}, {0, 3, 4.1231055f},
    {0, 5, 4.1231055f}, {1, 2, 4.1231055f}, {1, 3, 4.1231055f}, {1, 5, 4.1231055f}, {2, 3, 2.0f},
    {2, 4, 1.0f},       {3, 4, 1.0f},       {4, 5, 1.0f},       {2, 5, 1.4142135f}, {3, 5, 1.4142135f},
};

bool IsPiloted(int n)
{
    const Vehicle& v = vehicles[n];
    if (v.health < 1 || v.keyLocked != 0)
        return false;
    for (int h = 0; h < MAX_HUMANS; h++)
        if (humans[h].inUse && humans[h].vehicleIndex == n && humans[h].seat == 0)
            return true;
    return false;
}

Vec3 UnitOrZero(const Vec3& v)
{
    const float length = VecLength(v);
    return length == 0.0f ? Vec3{0.0f, 0.0f, 0.0f} : VecScale(v, 1.0f / length);
}

// The correction axis of the rotor link: the relative turn of hull and
// rotor, carried into the world by the rotor's rotation.
void AimRotorLink(const Vehicle& v, const RigidBody& hull, const RigidBody& rotor)
{
    if (v.rotorLink < 0 || v.rotorLink >= MAX_JOINTS || !joints[v.rotorLink].inUse)
        return;
    Mat3 relative;
    ZDMultiplyMat3Transpose(&relative, &rotor.rotation, &hull.rotation);
    Quat q;
    ZDMakeQuatFromMat3(&q, &relative);
    if (q.w < 0.0f)
        q = Quat{-q.x, -q.y, -q.z, -q.w};
    const Vec3 axis = UnitOrZero(Vec3{-q.x, -q.y, -q.z});
    const float w = q.w < -1.0f ? -1.0f : (q.w > 1.0f ? 1.0f : q.w);
    const float angle = 2.0f * std::acos(w);
    Vec3 local = VecScale(axis, angle);
    Vec3 world;
    ZDMultiplyVec3Mat3(&world, &local, &rotor.rotation);
    jointRows[v.rotorLink].direction = world;
}

void ApplyHullDrag(const Vehicle& v, RigidBody* hull)
{
    const Vec3 d = UnitOrZero(hull->velocity);
    const float q2 = 2.0f * VecDot(hull->velocity, hull->velocity);
    for (int k = 0; k < 3; k++) {
        const float a = VecDot(Mat3Row(hull->rotation, k), d) * q2 * HULL_DRAG[k];
        VecAddTo(&hull->velocity, VecScale(Mat3Row(v.rotation, k), a));
    }
}

void ApplyForce(RigidBody* rotor, const Vec3& force, const Vec3& arm)
{
    VecAddTo(&rotor->velocity, force);
    VecAddTo(&rotor->angularMomentum, VecCross(force, arm));
}

void ApplyBlades(const Vehicle& v, RigidBody* rotor)
{
    const float pitch = v.shiftLever * PITCH_SCALE;
    const float collective = v.throttle * COLLECTIVE_SCALE + COLLECTIVE_REST;
    const float roll = v.shiftPlane * ROLL_SCALE;
    const Vec3 vr = rotor->velocity;
    const Vec3 w = rotor->angularVelocity;
    const Vec3 r0 = Mat3Row(rotor->rotation, 0);
    const Vec3 r1 = Mat3Row(rotor->rotation, 1);
    const Vec3 r2 = Mat3Row(rotor->rotation, 2);
    const Vec3 v0 = Mat3Row(v.rotation, 0);
    const Vec3 v2 = Mat3Row(v.rotation, 2);
    float phi = 0.0f;
    for (int k = 0; k < BLADE_ELEMENTS; k++, phi += BLADE_SPACING) {
        const float c = (float)std::cos((double)phi);
        const float s = (float)std::sin((double)phi);
        const Vec3 r = VecScale(VecAdd(VecScale(r0, c), VecScale(r2, s)), -BLADE_RADIUS);
        const Vec3 u = UnitOrZero(r);
        const Vec3 vp = VecAdd(vr, VecCross(r, w));
        const float theta = collective + c * pitch - s * roll;
        const Vec3 a = VecAdd(vp, VecScale(r1, -BLADE_RADIUS * (float)std::sin((double)theta)));
        const Vec3 ah = UnitOrZero(a);
        const float lift = VecDot(a, a) * (VecDot(r1, ah) - VecDot(vr, u) * LIFT_INFLOW_WEIGHT) * LIFT_FACTOR;
        ApplyForce(rotor, VecScale(r1, lift), r);
        const Vec3 ph = UnitOrZero(vp);
        const float p2 = VecDot(vp, vp);
        ApplyForce(rotor, VecScale(v0, VecDot(v0, ph) * p2 * BLADE_DRAG_SIDE), r);
        ApplyForce(rotor, VecScale(v2, VecDot(v2, ph) * p2 * BLADE_DRAG_LENGTH), r);
    }
}

// The blade's pitch at angle b around the rotor axis: collective from the
// pedal, cyclic from the gate (roll) and the lever (pitch).
float BladePitch(const Vehicle& v, float b)
{
    return v.throttle * (PI_F / 16.0f) + PI_F / 64.0f - std::atan(v.shiftPlane * std::sin(b)) / 4.0f +
           std::atan(v.shiftLever * std::cos(b)) / 4.0f;
}

// Lift and drag of one blade (tip t) over its segments. The blade's normal
// is the rotor axis turned back against the blade's motion by the pitch; a
// segment moving through still air along its motion then pushes along the
// axis for a positive pitch. Each pass reads the velocities the previous one
// left (the first reads the copies).
void ApplyRotorBladeLift(Vehicle* v, int t, const Vec3& axis)
{
    RotorPoint* tip = &v->rotorPoints[t];
    RotorPoint* hub = &v->rotorPoints[ROTOR_HUB];
    const Vec3 span = VecSub(tip->position, hub->position);
    const Vec3 motion = UnitOrZero(VecCross(span, axis));
    const float b = std::atan2(VecDot(span, Mat3Row(v->rotation, 0)), VecDot(span, Mat3Row(v->rotation, 2)));
    const float pitch = BladePitch(*v, b);
    const Vec3 normal = VecSub(VecScale(axis, std::cos(pitch)), VecScale(motion, std::sin(pitch)));
    for (int pass = 0; pass < 2; pass++) {
        const Vec3 hubVelocity = pass == 0 ? hub->velocityCopy : hub->velocity;
        const Vec3 tipVelocity = pass == 0 ? tip->velocityCopy : tip->velocity;
        for (int s = 0; s < ROTOR_SEGMENTS; s++) {
            const float fraction = 0.0625f + 0.125f * (float)s;
            const Vec3 air = VecAdd(hubVelocity, VecScale(VecSub(tipVelocity, hubVelocity), fraction));
            const float speed2 = VecDot(air, air);
            const float cosine = VecDot(UnitOrZero(air), normal);
            const Vec3 force = VecScale(normal, -2.0f * speed2 * cosine * ROTOR_LIFT_PASSES[pass]);
            VecAddTo(&tip->velocity, VecScale(force, fraction * ROTOR_TIP_SHARE));
            VecAddTo(&hub->velocity, VecScale(force, (1.0f - fraction) * ROTOR_HUB_SHARE));
        }
    }
}

// Pulls a rotor point and a body node together, shared by their masses.
void TieRotorPoint(RotorPoint* p, PhysicsNode* node)
{
    const Vec3 f = VecAdd(VecScale(VecSub(p->position, node->position), ROTOR_TIE_STIFFNESS),
                          VecScale(VecSub(p->velocityCopy, node->velocity), ROTOR_TIE_DAMPING));
    const float m = node->mass;
    const float total = m + ROTOR_TIE_MASS;
    if (!(total > 0.0f))
        return;
    VecAddTo(&node->velocity, VecScale(f, ROTOR_TIE_MASS / total));
    VecAddTo(&p->velocity, VecScale(f, -m / total));
}

} // namespace

void UpdateHelicopter(int n)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    Vehicle* v = &vehicles[n];
    const bool piloted = IsPiloted(n);

    if (piloted)
        v->engineRevs = v->engineRevs <= ROTOR_SPIN_UP_LAST ? v->engineRevs + ROTOR_SPEED_STEP : ROTOR_SPEED_MAX;
    else
        v->engineRevs = v->engineRevs - ROTOR_SPEED_STEP < ROTOR_SPEED_STEP ? 0 : v->engineRevs - ROTOR_SPEED_STEP;

    // The rotor parts' angles; wheel 1 trails wheel 0 and is not wrapped.
    // (The record keeps them in wheels 0 and 1 whatever the wheel count.)
    const float speed = (float)v->engineRevs;
    VehicleWheel* w0 = &v->wheels[0];
    w0->angle += 2.0f * speed * ROTOR_ANGLE_UNIT;
    v->wheels[1].angle = w0->angle - 0.25f * speed * ROTOR_ANGLE_UNIT;
    if (w0->angle > PI_F)
        w0->angle -= 2.0f * PI_F;
    else if (w0->angle < -PI_F)
        w0->angle += 2.0f * PI_F;

    if (!IsRigidBodyInUse(v->bodyIndex) || !IsRigidBodyInUse(v->rotorBody))
        return;
    RigidBody* hull = &rigidBodies[v->bodyIndex];
    RigidBody* rotor = &rigidBodies[v->rotorBody];
    AimRotorLink(*v, *hull, *rotor);
    if (!piloted)
        return;

    ApplyHullDrag(*v, hull);
    VecAddTo(&rotor->angularMomentum, VecScale(Mat3Row(hull->rotation, 1), v->steer / YAW_DIVISOR));
    ApplyBlades(*v, rotor);
}

void ComputeQuadWeights(float weights[4], const Vec3& x, const Vec3 p[4])
{
    const Vec3 n = UnitOrZero(VecCross(VecSub(p[2], p[0]), VecSub(p[1], p[0])));
    for (int i = 0; i < 4; i++) {
        int others[3];
        int count = 0;
        for (int k = 0; k < 4; k++)
            if (k != i)
                others[count++] = k;
        float sum = 0.0f;
        for (int a = 0; a < 3; a++)
            for (int b = a + 1; b < 3; b++) {
                const Vec3& pj = p[others[a]];
                Vec3 m = UnitOrZero(VecCross(VecSub(p[others[b]], pj), n));
                float across = VecDot(VecSub(p[i], pj), m);
                if (across < 0.0f) {
                    m = VecScale(m, -1.0f);
                    across = -across;
                }
                // A corner on the line through the other two has no share
                // to measure; it adds nothing rather than dividing by zero.
                if (across > 0.0f)
                    sum += VecDot(VecSub(x, pj), m) / across;
            }
        weights[i] = 0.25f * sum;
    }
}

void StepRotorModel(int n)
{
    if (n < 0 || n >= MAX_VEHICLES || !vehicles[n].inUse)
        return;
    Vehicle* v = &vehicles[n];
    // The hub and mast foot hang on body nodes 20 and 21: a smaller body has
    // nothing to hold the rotor.
    if (v->physicsNodeCount <= ROTOR_MAST_NODE || v->physicsNodeCount > VEHICLE_MAX_NODES)
        return;
    const int hubNode = v->physicsNodes[ROTOR_HUB_NODE];
    const int mastNode = v->physicsNodes[ROTOR_MAST_NODE];
    if (hubNode < 0 || hubNode >= physicsNodeCount || mastNode < 0 || mastNode >= physicsNodeCount)
        return;
    RotorPoint* p = v->rotorPoints;

    for (int k = 0; k < VEHICLE_ROTOR_POINTS; k++) {
        VecAddTo(&p[k].position, VecScale(p[k].velocity, ROTOR_SUBSTEP));
        p[k].velocity.y -= ROTOR_GRAVITY;
        p[k].velocityCopy = p[k].velocity;
    }

    const Vec3 axis = UnitOrZero(VecSub(p[ROTOR_HUB].position, p[ROTOR_MAST_FOOT].position));
    for (int t = ROTOR_TIP_A; t <= ROTOR_TIP_B; t++) {
        const Vec3 drive = VecCross(VecSub(p[t].position, p[ROTOR_HUB].position),
                                    VecSub(p[ROTOR_HUB].position, p[ROTOR_MAST_FOOT].position));
        VecAddTo(&p[t].velocity, VecScale(UnitOrZero(drive), ROTOR_DRIVE));
        ApplyRotorBladeLift(v, t, axis);
    }

    TieRotorPoint(&p[ROTOR_HUB], &physicsNodes[hubNode]);
    TieRotorPoint(&p[ROTOR_MAST_FOOT], &physicsNodes[mastNode]);

    for (const RotorPair& pair : ROTOR_PAIRS) {
        RotorPoint* a = &p[pair.i];
        RotorPoint* b = &p[pair.j];
        const Vec3 between = VecSub(b->position, a->position);
        const float distance = VecLength(between);
        const Vec3 d = UnitOrZero(between);
        const float s = (distance - pair.rest) * ROTOR_PAIR_GAIN + VecDot(b->velocityCopy, d) * ROTOR_PAIR_GAIN -
                        VecDot(a->velocityCopy, d) * ROTOR_PAIR_GAIN;
        const float mi = ROTOR_POINT_MASS[pair.i];
        const float mj = ROTOR_POINT_MASS[pair.j];
        VecAddTo(&a->velocity, VecScale(d, s * mj / (mi + mj)));
        VecAddTo(&b->velocity, VecScale(d, -s * mi / (mi + mj)));
    }
}
