// Wheel mounts and the drive line, run by the joint solver on each of its
// iterations: every wheel is a body of its own held at its mount point by
// the joint below, and the engine drives the driven wheels through a clutch
// and a drive line of its own inertia. Everything acts through the bodies'
// solver accumulators, so the velocities read are those at the start of the
// iteration, and every constant is per iteration (a thirty-second of its
// effect per step).
#include <cmath>

#include "foundation/invariant.h"
#include "foundation/vec3_ops.h"
#include "records/vehicle_type_names.h"
#include "sim/joint_solver.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"

namespace {

constexpr float SPRING_VELOCITY_GAIN = 0.375f;
constexpr float SPRING_POSITION_GAIN = 0.09375f;
constexpr float AXLE_DAMPING = 0.5f;
constexpr float AXLE_ALIGN = 0.25f;
constexpr float FRONT_BRAKE_DIVISOR = 120.0f;
constexpr float REAR_BRAKE_DIVISOR = 60.0f;
constexpr float TWO_PI = 6.2831855f;
constexpr float TICKS_PER_MINUTE = 3600.0f;
constexpr float TOP_RPM = 7000.0f;
constexpr float TOP_RPM_MINIVAN = 5000.0f;
constexpr float ENGINE_FRICTION = 0.005859375f;
constexpr float ENGINE_FRICTION_CLOSED = 1.125f;
constexpr float CLUTCH_GEAR_DIVISOR = 28.0f;
constexpr float DIFFERENTIAL_DIVISOR = 1024.0f;
constexpr float DRIVE_LINE_TO_WHEELS = 0.109375f;
constexpr float DRIVE_GAIN = 0.4375f;
constexpr float SOLVER_ITERATIONS = 32.0f;

// Wheels 0 and 1 steer; the others keep the body's axle.
bool IsSteeredWheel(int w)
{
    return w == 0 || w == 1;
}

// The body's x axis turned about its up axis by the wheel's steering angle.
Vec3 WheelAxle(const Mat3& rotation, const VehicleWheel& wheel, int w)
{
    Vec3 axle = Mat3Row(rotation, 0);
    // A turn by 0 leaves the axle exactly as it is; most wheels run straight.
    if (IsSteeredWheel(w) && wheel.steer != 0.0f) {
        const Vec3 up = Mat3Row(rotation, 1);
        ZDRotateVec3(&axle, &up, wheel.steer);
    }
    return axle;
}

bool HasWheelsToSolve(const Vehicle& v)
{
    return v.inUse && v.type != VEHICLE_HELICOPTER && v.wheelCount > 0 && IsRigidBodyInUse(v.bodyIndex);
}

// What a wheel's mount and drive need that the passes of one solve do not
// change: the bodies' positions, rotations and masses, the wheel's tuning
// and steering stay as they are while the passes only add into the
// accumulators, so these are worked out once per solve (with the very
// expressions the per-pass code had) and read in every pass.
struct WheelConstants
{
    Vec3 up;              // the body's up axis
    Vec3 arm;             // the mount point from the body's position
    Vec3 error;           // the mount's position error, times tuneA
    Vec3 fromBody;        // the wheel's position from the body's
    Vec3 axle;            // the body's (steered) axle, for the mount
    Vec3 align;           // the turn toward that axle: (axle x wheel axle) AXLE_ALIGN
    Vec3 driveAxle;       // the (steered) axle of the vehicle's rotation, for the drive
    float shareW;         // the wheel's share of a correction
    float shareB;         // the body's (negative) share
    float springPosition; // SPRING_POSITION_GAIN (up . error)
    int32_t body;         // the wheel's body, or -1 when it has none in use
};

// The parts a caller needs: the mount's, the drive's or both.
constexpr int GATHER_MOUNT = 1;
constexpr int GATHER_DRIVE = 2;

// Fills in *out the parts asked for of wheel k (only its body when it has none
// in use; the fields of a part not asked for are left as they were).
void GatherWheelConstants(const Vehicle& v, const RigidBody& B, int k, int parts, WheelConstants* out)
{
    WheelConstants& c = *out;
    const VehicleWheel& wheel = v.wheels[k];
    c.body = IsRigidBodyInUse(wheel.bodyIndex) ? wheel.bodyIndex : -1;
    if (c.body < 0)
        return;
    if (parts & GATHER_DRIVE)
        c.driveAxle = WheelAxle(v.rotation, wheel, k);
    if (!(parts & GATHER_MOUNT))
        return;
    const RigidBody& W = rigidBodies[wheel.bodyIndex];
    const Vec3 r0 = Mat3Row(B.rotation, 0);
    const Vec3 u = Mat3Row(B.rotation, 1);
    const Vec3 r2 = Mat3Row(B.rotation, 2);
    const Vec3& m = wheel.restPosition;
    c.up = u;
    c.arm = VecAdd(VecAdd(VecScale(r0, m.x), VecScale(u, m.y + wheel.heightOffset)), VecScale(r2, m.z));
    c.error = VecScale(VecSub(VecAdd(B.position, c.arm), W.position), wheel.tuneA);
    const float sum = B.mass + W.mass;
    c.shareW = B.mass / sum;
    c.shareB = -W.mass / sum;
    c.fromBody = VecSub(W.position, B.position);
    c.springPosition = SPRING_POSITION_GAIN * VecDot(u, c.error);
    Vec3 x0 = r0;
    if (IsSteeredWheel(k) && wheel.steer != 0.0f)
        ZDRotateVec3(&x0, &u, wheel.steer);
    c.axle = x0;
    c.align = VecScale(VecCross(x0, Mat3Row(W.rotation, 0)), AXLE_ALIGN);
}

int WheelsOf(const Vehicle& v)
{
    return v.wheelCount < VEHICLE_MAX_WHEELS ? v.wheelCount : VEHICLE_MAX_WHEELS;
}

void GatherVehicleConstants(const Vehicle& v, WheelConstants* out, int parts)
{
    const RigidBody& B = rigidBodies[v.bodyIndex];
    const int count = WheelsOf(v);
    for (int k = 0; k < count; k++)
        GatherWheelConstants(v, B, k, parts, &out[k]);
}

void SolveMountsOf(Vehicle* v, const WheelConstants* constants)
{
    const int count = WheelsOf(*v);
    for (int k = 0; k < count; k++) {
        v->wheels[k].load = 0.0f;
        v->wheels[k].lastVelocity = v->wheels[k].velocity;
    }
    RigidBody* B = &rigidBodies[v->bodyIndex];
    for (int k = 0; k < count; k++) {
        const WheelConstants& c = constants[k];
        if (c.body < 0)
            continue;
        const VehicleWheel* wheel = &v->wheels[k];
        RigidBody* W = &rigidBodies[c.body];
        const Vec3& u = c.up;
        const Vec3& a = c.arm;
        const Vec3& e = c.error;
        const Vec3 q = VecSub(VecScale(VecAdd(B->velocity, VecCross(a, B->angularVelocity)), wheel->tuneB),
                              VecScale(W->velocity, wheel->tuneB));

        const Vec3 side = VecAdd(e, q);
        const Vec3 across = VecSub(side, VecScale(u, VecDot(u, side)));

        const float fW = c.shareW;
        const float fB = c.shareB;
        const Vec3& r = c.fromBody;

        VecAddTo(&W->velocityChange, VecScale(across, fW));
        VecAddTo(&B->velocityChange, VecScale(across, fB));
        VecAddTo(&B->angularMomentumChange, VecScale(VecCross(across, r), fB));

        // The spring acts only along the up axis.
        const float s = wheel->tuneC * (SPRING_VELOCITY_GAIN * VecDot(u, q) + c.springPosition);
        const Vec3 i = VecScale(u, s);
        VecAddTo(&W->velocityChange, VecScale(i, fW));
        VecAddTo(&B->velocityChange, VecScale(i, fB));
        VecAddTo(&B->angularMomentumChange, VecScale(VecCross(i, r), fB));

        // Damp every relative turn but the spin, and turn the wheel's axle
        // toward the body's (steered) one.
        const Vec3& x0 = c.axle;
        const Vec3 d = VecSub(B->angularVelocity, W->angularVelocity);
        const float t = -VecDot(x0, d);
        const Vec3 corr = VecScale(VecAdd(VecScale(VecAdd(VecScale(x0, t), d), AXLE_DAMPING), c.align), W->minInertia);
        VecAddTo(&W->angularMomentumChange, VecScale(corr, fW));
        VecAddTo(&B->angularMomentumChange, VecScale(corr, fB));
    }
}

void SnapToZero(float* value)
{
    const float a = std::fabs(*value);
    if (a > 0.0f && a < DRIVE_SNAP)
        *value = 0.0f;
}

void StepDriveOf(Vehicle* v, const WheelConstants* constants)
{
    const int count = WheelsOf(*v);

    // Spin and brakes. A brake above 1 (the hand brake) holds only the rear.
    for (int k = 0; k < count; k++) {
        VehicleWheel* wheel = &v->wheels[k];
        if (constants[k].body < 0)
            continue;
        RigidBody* W = &rigidBodies[constants[k].body];
        const Vec3& x0 = constants[k].driveAxle;
        wheel->spin = VecDot(W->angularVelocity, x0);
        float b;
        if (IsSteeredWheel(k))
            b = v->brake <= 1.0f ? v->brake / FRONT_BRAKE_DIVISOR : 0.0f;
        else
            b = v->brake / REAR_BRAKE_DIVISOR;
        float d = -wheel->spin;
        if (d < -b)
            d = -b;
        if (d > b)
            d = b;
        VecAddTo(&W->angularMomentumChange, VecScale(x0, W->inertia[0] * d));
    }

    // Engine: torque curve, friction, clutch.
    const float engineInertia = v->engineInertia;
    const float e = v->engineSpeed;
    const float g = v->throttleAmount;
    const float top = v->type == VEHICLE_MINIVAN ? TOP_RPM_MINIVAN : TOP_RPM;
    const float n = e * TICKS_PER_MINUTE / (TWO_PI * top);
    const float T = EngineTorqueFactor(v->type, n);
    v->driveMass = DRIVE_MASS;
    v->driveReaction = DRIVE_REACTION;
    const float P = g * T * (v->enginePower / TICKS_PER_MINUTE) / (v->torqueDivisor * engineInertia) /
                    SOLVER_ITERATIONS;
    float e2 = e + P - (ENGINE_FRICTION * e) * std::fabs(ENGINE_FRICTION * e) * (ENGINE_FRICTION_CLOSED - g);
    if (v->gearRatio != 0.0f) {
        const float gr = v->gearRatio / CLUTCH_GEAR_DIVISOR;
        const float wi = 1.0f / (engineInertia + DRIVE_MASS);
        const float h = (e2 / 8.0f - v->driveSpeed * gr) * v->clutch * 0.25f;
        e2 = e2 - h * wi * v->clutchEngineFactor;
        v->driveSpeed += wi * engineInertia * h * 64.0f * gr;
    }
    v->engineSpeed = e2;

    // Drive line against the driven wheels' mean spin.
    const int driven = v->drivenWheelCount < VEHICLE_MAX_DRIVEN_WHEELS ? v->drivenWheelCount : VEHICLE_MAX_DRIVEN_WHEELS;
    float spinSum = 0.0f;
    for (int j = 0; j < driven; j++) {
        const int k = v->drivenWheels[j];
        if (k >= 0 && k < count)
            spinSum += v->wheels[k].spin;
    }
    const float avg = 0.5f * spinSum;
    float R = 0.0f;
    for (int j = 0; j < driven; j++) {
        const int k = v->drivenWheels[j];
        if (k < 0 || k >= count || constants[k].body < 0)
            continue;
        VehicleWheel* wheel = &v->wheels[k];
        RigidBody* W = &rigidBodies[constants[k].body];
        const Vec3& x0 = constants[k].driveAxle;
        VecAddTo(&W->angularMomentumChange, VecScale(x0, (avg - wheel->spin) * W->inertia[0] / DIFFERENTIAL_DIVISOR));
        const float z = v->driveSpeed / 32.0f - DRIVE_LINE_TO_WHEELS * avg;
        const float f = v->driveMass / (v->driveMass + wheel->mass);
        R += v->driveReaction * (-0.125f) * (wheel->mass / (v->driveMass + wheel->mass)) * z;
        VecAddTo(&W->angularMomentumChange, VecScale(x0, DRIVE_GAIN * z * f));
    }
    v->driveSpeed += R;
    SnapToZero(&v->engineSpeed);
    SnapToZero(&v->driveSpeed);
}

} // namespace

float EngineTorqueFactor(int type, float n)
{
    if (n > 1.0f)
        return 0.0f;
    const float s = n < 0.0f ? 0.0f : n;
    const float m = (1.875f * (1.0f - s) * (1.0f - s) + (2.625f * (1.0f - s) + s) * s) * s;
    const float o = 1.0f - m;
    if (type == VEHICLE_MINIVAN)
        return (0.25f * m + 2.0f * o) * m + 0.75f * o * o;
    if (type == VEHICLE_VAN)
        return (0.625f * m + 2.5f * o) * m + o * o;
    return (0.625f * m + 2.0f * o) * m + 0.75f * o * o;
}

namespace {

// The vehicles with wheels to solve, in table order, each with its wheels'
// constants from firstConstants[i] on.
int32_t wheeledVehicles[MAX_VEHICLES];
int32_t firstConstants[MAX_VEHICLES];
int wheeledVehicleCount = 0;
WheelConstants wheelConstants[MAX_VEHICLES * VEHICLE_MAX_WHEELS];

void ListWheeledVehicles()
{
    wheeledVehicleCount = 0;
    int next = 0;
    for (int n = 0; n < MAX_VEHICLES; n++) {
        if (!HasWheelsToSolve(vehicles[n]))
            continue;
        wheeledVehicles[wheeledVehicleCount] = n;
        firstConstants[wheeledVehicleCount++] = next;
        GatherVehicleConstants(vehicles[n], &wheelConstants[next], GATHER_MOUNT | GATHER_DRIVE);
        next += WheelsOf(vehicles[n]);
    }
}

void SolveListedMounts()
{
    for (int i = 0; i < wheeledVehicleCount; i++)
        SolveMountsOf(&vehicles[wheeledVehicles[i]], &wheelConstants[firstConstants[i]]);
}

void StepListedDrives()
{
    for (int i = 0; i < wheeledVehicleCount; i++)
        StepDriveOf(&vehicles[wheeledVehicles[i]], &wheelConstants[firstConstants[i]]);
}

} // namespace

// One call on its own gathers each vehicle's constants of its own part
// just before using them, as the per-pass code did, keeping no list.
void SolveWheelMounts()
{
    for (int n = 0; n < MAX_VEHICLES; n++) {
        if (!HasWheelsToSolve(vehicles[n]))
            continue;
        WheelConstants constants[VEHICLE_MAX_WHEELS];
        GatherVehicleConstants(vehicles[n], constants, GATHER_MOUNT);
        SolveMountsOf(&vehicles[n], constants);
    }
}

void StepWheelDrive()
{
    for (int n = 0; n < MAX_VEHICLES; n++) {
        if (!HasWheelsToSolve(vehicles[n]))
            continue;
        WheelConstants constants[VEHICLE_MAX_WHEELS];
        GatherVehicleConstants(vehicles[n], constants, GATHER_DRIVE);
        StepDriveOf(&vehicles[n], constants);
    }
}

// The joint solver's two hooks into the vehicles: the mounts before the
// joint rows of an iteration, the drive line after them.
//
// Which vehicles have wheels to solve, and their wheels' constants, do not
// change while the passes run (nothing in them makes, removes or re-types
// a vehicle, its wheels or its body, or moves or turns a body), so the
// first pass lists them and the other 31 walk the list instead of the
// whole vehicle table: most vehicles are traffic without bodies of their
// own, and the walk cost a cache miss per record twice a pass. Called
// outside the passes, each hook lists them anew.
void AdvanceVehiclePartStates()
{
    if (solverPass <= 0)
        ListWheeledVehicles();
    SolveListedMounts();
}

void PrepareVehiclePartContacts()
{
    if (solverPass < 0)
        ListWheeledVehicles();
    StepListedDrives();
}
