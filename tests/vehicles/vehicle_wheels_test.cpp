// Wheel mounts and the drive line over one solver iteration: what each
// operation adds to the bodies' accumulators, the brake limits, the torque
// curve, engine friction, the clutch coupling, the differential and the
// snapping of tiny speeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sim/joint_solver.h"
#include "vehicle_physics_fixture.h"

namespace {

class WheelDriveTest : public VehiclePhysicsTest
{
protected:
    static RigidBody& WheelBody(const Vehicle& v, int w) { return rigidBodies[v.wheels[w].bodyIndex]; }
    static void Spin(const Vehicle& v, int w, float spin)
    {
        WheelBody(v, w).angularVelocity = {spin, 0.0f, 0.0f};
    }
};

TEST_F(WheelDriveTest, TorqueCurveEnds)
{
    struct Case
    {
        int type;
        float n;
        float torque;
    };
    const Case cases[] = {{1, 0.0f, 0.75f}, {7, 0.0f, 1.0f},  {9, 0.0f, 0.75f}, {1, 1.0f, 0.625f},
                          {7, 1.0f, 0.625f}, {9, 1.0f, 0.25f}, {1, 1.01f, 0.0f}, {1, -0.5f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.n);
        EXPECT_FLOAT_EQ(EngineTorqueFactor(c.type, c.n), c.torque);
    }
    // Midway the curve rises above both ends for a car.
    EXPECT_GT(EngineTorqueFactor(1, 0.5f), 0.75f);
}

TEST_F(WheelDriveTest, BrakesLimitTheSpinChangePerIteration)
{
    struct Case
    {
        float brake;
        float spin;
        float front;  // spin change asked of wheels 0 and 1
        float rear;   // of wheels 2 and 3
    };
    const Case cases[] = {
        {1.0f, 1.0f, -1.0f / 120.0f, -1.0f / 60.0f},
        {1.0f, -1.0f, 1.0f / 120.0f, 1.0f / 60.0f},
        {1.0f, 0.005f, -0.005f, -0.005f},  // slower than the limit: stopped exactly
        {2.0f, 1.0f, 0.0f, -2.0f / 60.0f}, // the hand brake holds only the rear
        {0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brake << " " << c.spin);
        ResetSimState();
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        v->drivenWheelCount = 0;
        v->brake = c.brake;
        for (int w = 0; w < 4; w++)
            Spin(*v, w, c.spin);
        StepWheelDrive();
        for (int w = 0; w < 4; w++) {
            SCOPED_TRACE(w);
            const RigidBody& W = WheelBody(*v, w);
            EXPECT_FLOAT_EQ(v->wheels[w].spin, c.spin);
            const float expected = (w < 2 ? c.front : c.rear) * W.inertia[0];
            EXPECT_NEAR(W.angularMomentumChange.x, expected, 1e-9f);
            EXPECT_EQ(W.angularMomentumChange.y, 0.0f);
        }
    }
}

TEST_F(WheelDriveTest, SteeredFrontWheelsMeasureSpinAboutTheirTurnedAxle)
{
    Vehicle* v = WithWheels(0, 1, 4);
    v->drivenWheelCount = 0;
    const float steer = 0.5f;
    v->wheels[0].steer = steer;
    v->wheels[2].steer = steer;  // only wheels 0 and 1 steer
    Spin(*v, 0, 1.0f);
    Spin(*v, 2, 1.0f);
    StepWheelDrive();
    EXPECT_NEAR(v->wheels[0].spin, std::cos(steer), 1e-6f);
    EXPECT_FLOAT_EQ(v->wheels[2].spin, 1.0f);
}

TEST_F(WheelDriveTest, EngineTorqueAndFrictionInNeutral)
{
    struct Case
    {
        float engine;
        float throttle;
        float expected;
    };
    const float P = 0.75f * (213.0f / 3600.0f) / (0.005f * 12.0f) / 32.0f;  // standstill, full throttle
    const float over = 7100.0f * RPM_TO_SPEED;
    const auto friction = [](float e, float g) { return (0.005859375f * e) * std::fabs(0.005859375f * e) * (1.125f - g); };
    const Case cases[] = {
        {0.0f, 1.0f, P},
        {10.0f, 0.0f, 10.0f - friction(10.0f, 0.0f)},  // closed throttle: factor 1.125
        {over, 1.0f, over - friction(over, 1.0f)},     // over the top speed: no torque, factor 0.125
        {-3.0f, 0.0f, -3.0f - friction(-3.0f, 0.0f)},  // friction works against the turning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        ResetSimState();
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        v->engineSpeed = c.engine;
        v->throttleAmount = c.throttle;
        v->driveSpeed = 0.5f;
        v->clutch = 1.0f;
        StepWheelDrive();
        EXPECT_FLOAT_EQ(v->engineSpeed, c.expected);
        EXPECT_EQ(v->driveMass, 8.0f);
        EXPECT_EQ(v->driveReaction, 64.0f);
    }
    EXPECT_NEAR(P, 0.023111979f, 1e-8f);
    EXPECT_NEAR(friction(10.0f, 0.0f), 0.0038623810f, 1e-8f);
}

TEST_F(WheelDriveTest, TheClutchCouplesEngineAndDriveLineBothWays)
{
    for (const int gear : {1, -1}) {
        SCOPED_TRACE(gear);
        ResetSimState();
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        v->drivenWheelCount = 0;
        v->engineSpeed = 5.0f;
        v->gearRatio = GearRatio(gear);
        v->clutch = 1.0f;
        StepWheelDrive();
        const float e1 = 5.0f - (0.005859375f * 5.0f) * (0.005859375f * 5.0f) * 1.125f;
        const float gr = GearRatio(gear) / 28.0f;
        const float h = (e1 / 8.0f) * 0.25f;
        EXPECT_FLOAT_EQ(v->engineSpeed, e1 - h * (1.0f / 20.0f) * 200.0f);
        EXPECT_FLOAT_EQ(v->driveSpeed, (1.0f / 20.0f) * 12.0f * h * 64.0f * gr);
        // Reverse turns the drive line the other way.
        EXPECT_EQ(v->driveSpeed > 0.0f, gear > 0);
    }
}

TEST_F(WheelDriveTest, TheDriveLinePullsTheDrivenWheelsToTheirMeanAndDrivesThem)
{
    Vehicle* v = WithWheels(0, 1, 4);
    Spin(*v, 2, 1.0f);
    Spin(*v, 3, 0.0f);
    v->driveSpeed = 3.2f;
    StepWheelDrive();
    const float avg = 0.5f;
    const float z = 3.2f / 32.0f - 0.109375f * avg;
    const float f = 8.0f / (8.0f + 12.0f);
    const float I = WheelBody(*v, 2).inertia[0];
    EXPECT_FLOAT_EQ(WheelBody(*v, 2).angularMomentumChange.x, (avg - 1.0f) * I / 1024.0f + 0.4375f * z * f);
    EXPECT_FLOAT_EQ(WheelBody(*v, 3).angularMomentumChange.x, (avg - 0.0f) * I / 1024.0f + 0.4375f * z * f);
    EXPECT_EQ(WheelBody(*v, 0).angularMomentumChange.x, 0.0f);  // not driven, not braked
    const float reaction = 2.0f * 64.0f * (-0.125f) * (12.0f / 20.0f) * z;
    EXPECT_FLOAT_EQ(v->driveSpeed, 3.2f + reaction);
}

TEST_F(WheelDriveTest, TinySpeedsSnapToZeroAndOthersStay)
{
    const float cases[][2] = {{1.0e-5f, 0.0f}, {-1.0e-5f, 0.0f}, {2.0e-5f, 2.0e-5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        ResetSimState();
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        v->drivenWheelCount = 0;
        v->engineSpeed = c[0];
        v->driveSpeed = c[0];
        StepWheelDrive();
        EXPECT_NEAR(v->engineSpeed, c[1], 1e-9f);
        EXPECT_EQ(v->driveSpeed, c[1]);
    }
}

TEST_F(WheelDriveTest, HelicoptersAndWheellessVehiclesAreSkipped)
{
    Vehicle* heli = WithWheels(0, 12, 4);
    heli->brake = 1.0f;
    heli->engineSpeed = 5.0f;
    Spin(*heli, 2, 1.0f);
    Vehicle* none = WithWheels(1, 1, 0);
    none->engineSpeed = 5.0f;
    SolveWheelMounts();
    StepWheelDrive();
    EXPECT_EQ(heli->engineSpeed, 5.0f);
    EXPECT_EQ(none->engineSpeed, 5.0f);
    for (int w = 0; w < 4; w++)
        ExpectVecNear(WheelBody(*heli, w).angularMomentumChange, {0, 0, 0}, 0.0f);
}

TEST_F(WheelDriveTest, TheMountCorrectsSidewaysDirectlyAndAlongUpOnlyBySpring)
{
    Vehicle* v = WithWheels(0, 1, 4);
    RigidBody& B = rigidBodies[v->bodyIndex];
    const float fW = 1000.0f / 1012.0f;
    const float fB = -12.0f / 1012.0f;

    // Wheel 2 pushed 0.1 outward along x: pulled back by the side gain.
    WheelBody(*v, 2).position.x += 0.1f;
    // Wheel 3 pushed 0.1 down along the up axis: only the spring acts.
    WheelBody(*v, 3).position.y -= 0.1f;
    v->wheels[0].load = 5.0f;
    v->wheels[0].velocity = {1, 2, 3};
    SolveWheelMounts();

    const Vec3 side = {-0.1f * 0.25f, 0.0f, 0.0f};
    ExpectVecNear(WheelBody(*v, 2).velocityChange, VecScale(side, fW), 1e-7f);
    const float spring = 0.25f * (0.09375f * (0.1f * 0.25f));
    ExpectVecNear(WheelBody(*v, 3).velocityChange, {0.0f, spring * fW, 0.0f}, 1e-7f);
    // The body gets the opposite shares of both.
    ExpectVecNear(B.velocityChange, {side.x * fB, spring * fB, 0.0f}, 1e-7f);
    // Wheels at their mounts get nothing; the scratch values are refreshed.
    ExpectVecNear(WheelBody(*v, 0).velocityChange, {0, 0, 0}, 1e-7f);
    EXPECT_EQ(v->wheels[0].load, 0.0f);
    ExpectVecNear(v->wheels[0].lastVelocity, {1, 2, 3}, 0.0f);
}

TEST_F(WheelDriveTest, TheAxleJointDampsRelativeTurnsButNotTheSpin)
{
    Vehicle* v = WithWheels(0, 1, 4);
    // Spin about the axle: untouched.
    WheelBody(*v, 2).angularVelocity = {2.0f, 0.0f, 0.0f};
    // A wobble about the up axis: damped by half, against its sense.
    WheelBody(*v, 3).angularVelocity = {0.0f, 0.4f, 0.0f};
    SolveWheelMounts();
    const float fW = 1000.0f / 1012.0f;
    ExpectVecNear(WheelBody(*v, 2).angularMomentumChange, {0, 0, 0}, 1e-7f);
    const float I = WheelBody(*v, 3).minInertia;
    ExpectVecNear(WheelBody(*v, 3).angularMomentumChange, {0.0f, -0.5f * 0.4f * I * fW, 0.0f}, 1e-7f);
}

// One wheel of a body turned off every axis (rows (0.36, 0.48, -0.8),
// (-0.8, 0.6, 0), (0.48, 0.64, 0.6)), away from the origin, moving and
// turning, with the wheel out of place in every direction, moving and
// wobbling. Worked from the mount's definition: the mount point
// a = m.x row0 + (m.y + heightOffset) row1 + m.z row2 = (0.45, 0.35, 1.35),
// the error e = tuneA (B + a - W), the relative velocity
// q = tuneB (vB + a x wB - vW), the sideways part of e + q and the spring
// along row1 shared 1000 : 12, the body's turn from (impulse x (W - B)) and
// the axle joint damping wB - wW but the spin about row0, and turning the
// wheel's x axis toward row0.
TEST_F(WheelDriveTest, TheMountOfATurnedMovingBodyWorksInItsOwnAxes)
{
    Vehicle* v = WithWheels(0, 1, 4);
    for (int w : {0, 1, 3})
        v->wheels[w].bodyIndex = -1;
    v->wheels[2].heightOffset = 0.1f;
    RigidBody& B = rigidBodies[v->bodyIndex];
    B.rotation = Mat3{{0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0, 0.48f, 0.64f, 0.6f}};
    B.position = {10, 2, -3};
    B.velocity = {0.2f, -0.1f, 0.3f};
    B.angularVelocity = {0.05f, -0.02f, 0.04f};
    RigidBody& W = WheelBody(*v, 2);
    W.position = {10.48f, 2.3f, -1.63f};  // B + a + (0.03, -0.05, 0.02)
    W.velocity = {0.25f, -0.05f, 0.2f};
    W.angularVelocity = {1.5f, 0.1f, -0.2f};
    SolveWheelMounts();
    ExpectVecNear(W.velocityChange, {0.00103569664f, 0.00243468997f, 0.0313735178f}, 2e-7f);
    ExpectVecNear(B.velocityChange, {-1.24283597e-05f, -2.92162796e-05f, -0.000376482213f}, 1e-8f);
    ExpectVecNear(W.angularMomentumChange, {-0.023377635f, -0.00298410738f, -0.0123104002f}, 2e-7f);
    ExpectVecNear(B.angularMomentumChange, {0.000353449981f, -0.000127875321f, 0.000158020109f}, 1e-8f);
}

// A car turned off every axis (rows x (2, -1, 2) / 3, up (2, 2, -1) / 3,
// z (-1, 2, 2) / 3): a steered wheel's axle is the car's x turned about the
// car's up by the steering angle, x cos a + (x cross up) sin a = x cos a +
// z sin a. A wheel turning at x + 0.4 z + 0.7 up = (1, 0.4, 0.7) spins at
// cos a + 0.4 sin a about it: 1.0693528 at a = 0.5 and 0.6858124 at
// a = -0.5; an unsteered wheel at 1.
TEST_F(WheelDriveTest, ASteeredWheelOfATurnedCarSpinsAboutItsAxleTurnedAboutTheCarsUp)
{
    struct Case
    {
        float steer;
        float spin;
    };
    const Case cases[] = {{0.5f, 1.0693528f}, {-0.5f, 0.6858124f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        v->drivenWheelCount = 0;
        v->rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
        for (int w : {1, 3}) {
            v->wheels[w].steer = c.steer;
            WheelBody(*v, w).angularVelocity = {1.0f, 0.4f, 0.7f};
        }
        StepWheelDrive();
        EXPECT_NEAR(v->wheels[1].spin, c.spin, 1e-5f);
        EXPECT_NEAR(v->wheels[3].spin, 1.0f, 1e-5f);  // a rear wheel keeps the car's axle
    }
}

// The axle joint of a steered front wheel of a car turned off every axis
// (rows x (2, -1, 2) / 3, up (2, 2, -1) / 3, z (-1, 2, 2) / 3): the wheel
// sits at its mount (the body's point (-0.75, -0.25, -1.25) from (4, 1, -2)
// is (3.75, 0.25, -3.25)) and neither body moves, so only the axle joint
// acts. Its axle is the car's x turned about the car's up by the steering
// angle a, x0 = x cos a + z sin a. With the wheel turning at
// w = (0.9, -0.3, 0.5) and its own x still along the car's x, the joint
// damps half of -w less its part along x0 (the spin stays) and turns the
// wheel's x toward x0 by a quarter of x0 cross x = sin a up; worked by hand
// for a = 0.4 and -0.4, in units of the wheel's smallest inertia.
TEST_F(WheelDriveTest, TheAxleJointOfASteeredWheelHoldsItToTheSteeredAxleOfATurnedCar)
{
    struct Case
    {
        float steer;
        Vec3 change;   // the wheel's turn change over its smallest inertia, before the 1000 : 12 share
    };
    const Case cases[] = {{0.4f, {-0.1703728f, 0.1938809f, 0.1049524f}},
                          {-0.4f, {-0.1367812f, -0.2029411f, -0.0373808f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        ResetVehicleTables();
        Vehicle* v = WithWheels(0, 1, 4);
        for (int w : {1, 2, 3})
            v->wheels[w].bodyIndex = -1;
        v->wheels[0].steer = c.steer;
        RigidBody& B = rigidBodies[v->bodyIndex];
        B.rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
        B.position = {4.0f, 1.0f, -2.0f};
        RigidBody& W = WheelBody(*v, 0);
        W.position = {3.75f, 0.25f, -3.25f};
        W.rotation = B.rotation;
        W.angularVelocity = {0.9f, -0.3f, 0.5f};
        SolveWheelMounts();
        const float I = W.minInertia;
        ExpectVecNear(W.velocityChange, {0, 0, 0}, 1e-6f);
        ExpectVecNear(W.angularMomentumChange, VecScale(c.change, I * 1000.0f / 1012.0f), 2e-6f * I);
        ExpectVecNear(B.angularMomentumChange, VecScale(c.change, -I * 12.0f / 1012.0f), 1e-7f * I);
    }
}

// The mounts and the drive line as worked out before their constants were
// kept through a solve: every value from the records in every iteration.
// The solver's hooks must give these bits.
namespace long_way {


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

void SolveMountsOf(Vehicle* v)
{
    const int count = v->wheelCount < VEHICLE_MAX_WHEELS ? v->wheelCount : VEHICLE_MAX_WHEELS;
    for (int k = 0; k < count; k++) {
        v->wheels[k].load = 0.0f;
        v->wheels[k].lastVelocity = v->wheels[k].velocity;
    }
    RigidBody* B = &rigidBodies[v->bodyIndex];
    for (int k = 0; k < count; k++) {
        VehicleWheel* wheel = &v->wheels[k];
        if (!IsRigidBodyInUse(wheel->bodyIndex))
            continue;
        RigidBody* W = &rigidBodies[wheel->bodyIndex];
        const Vec3 r0 = Mat3Row(B->rotation, 0);
        const Vec3 u = Mat3Row(B->rotation, 1);
        const Vec3 r2 = Mat3Row(B->rotation, 2);
        const Vec3& m = wheel->restPosition;
        const Vec3 a = VecAdd(VecAdd(VecScale(r0, m.x), VecScale(u, m.y + wheel->heightOffset)), VecScale(r2, m.z));

        const Vec3 e = VecScale(VecSub(VecAdd(B->position, a), W->position), wheel->tuneA);
        const Vec3 q = VecSub(VecScale(VecAdd(B->velocity, VecCross(a, B->angularVelocity)), wheel->tuneB),
                              VecScale(W->velocity, wheel->tuneB));

        const Vec3 side = VecAdd(e, q);
        const Vec3 across = VecSub(side, VecScale(u, VecDot(u, side)));

        const float sum = B->mass + W->mass;
        const float fW = B->mass / sum;
        const float fB = -W->mass / sum;
        const Vec3 r = VecSub(W->position, B->position);

        VecAddTo(&W->velocityChange, VecScale(across, fW));
        VecAddTo(&B->velocityChange, VecScale(across, fB));
        VecAddTo(&B->angularMomentumChange, VecScale(VecCross(across, r), fB));

        // The spring acts only along the up axis.
        const float s = wheel->tuneC * (SPRING_VELOCITY_GAIN * VecDot(u, q) + SPRING_POSITION_GAIN * VecDot(u, e));
        const Vec3 i = VecScale(u, s);
        VecAddTo(&W->velocityChange, VecScale(i, fW));
        VecAddTo(&B->velocityChange, VecScale(i, fB));
        VecAddTo(&B->angularMomentumChange, VecScale(VecCross(i, r), fB));

        // Damp every relative turn but the spin, and turn the wheel's axle
        // toward the body's (steered) one.
        Vec3 x0 = r0;
        if (IsSteeredWheel(k) && wheel->steer != 0.0f)
            ZDRotateVec3(&x0, &u, wheel->steer);
        const Vec3 d = VecSub(B->angularVelocity, W->angularVelocity);
        const float t = -VecDot(x0, d);
        const Vec3 w0 = Mat3Row(W->rotation, 0);
        const Vec3 corr = VecScale(
            VecAdd(VecScale(VecAdd(VecScale(x0, t), d), AXLE_DAMPING), VecScale(VecCross(x0, w0), AXLE_ALIGN)),
            W->minInertia);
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

void StepDriveOf(Vehicle* v)
{
    const int count = v->wheelCount < VEHICLE_MAX_WHEELS ? v->wheelCount : VEHICLE_MAX_WHEELS;

    // Spin and brakes. A brake above 1 (the hand brake) holds only the rear.
    for (int k = 0; k < count; k++) {
        VehicleWheel* wheel = &v->wheels[k];
        if (!IsRigidBodyInUse(wheel->bodyIndex))
            continue;
        RigidBody* W = &rigidBodies[wheel->bodyIndex];
        const Vec3 x0 = WheelAxle(v->rotation, *wheel, k);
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
        if (k < 0 || k >= count || !IsRigidBodyInUse(v->wheels[k].bodyIndex))
            continue;
        VehicleWheel* wheel = &v->wheels[k];
        RigidBody* W = &rigidBodies[wheel->bodyIndex];
        const Vec3 x0 = WheelAxle(v->rotation, *wheel, k);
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


void SolveWheelMounts()
{
    for (int n = 0; n < MAX_VEHICLES; n++)
        if (HasWheelsToSolve(vehicles[n]))
            SolveMountsOf(&vehicles[n]);
}

void StepWheelDrive()
{
    for (int n = 0; n < MAX_VEHICLES; n++)
        if (HasWheelsToSolve(vehicles[n]))
            StepDriveOf(&vehicles[n]);
}

} // namespace long_way

// The solver's hooks list the vehicles with wheels and their wheels'
// constants in the first pass and use them in the passes after; outside
// the passes they list them on every call, as the public calls do. Every
// way each pass must leave every body and vehicle with the bits of the
// long way, with the motion changing from pass to pass as the solver
// changes it.
void NudgeMotion(RigidBody* body, int pass)
{
    const float f = 1.0f + 0.0625f * (float)(pass + 1);
    body->velocity = Vec3{body->velocity.x * f - 0.01f, body->velocity.y * 0.75f + 0.02f, body->velocity.z * f};
    body->angularVelocity =
        Vec3{body->angularVelocity.z * 0.5f + 0.03f, body->angularVelocity.x * f, body->angularVelocity.y - 0.04f};
}

TEST_F(WheelDriveTest, TheSolverHooksGiveWhatTheTableWalkGives)
{
    auto makeTable = [this]() {
        ResetSimState();
        ResetVehicleTables();
        WithWheels(0, 12, 4);            // a helicopter: skipped
        Bare(1, 1, 1);                   // no body: skipped
        Vehicle* a = WithWheels(3, 1, 4);
        WithWheels(4, 1, 0);             // no wheels: skipped
        Vehicle* b = WithWheels(6, 7, 3);
        RigidBody& B = rigidBodies[a->bodyIndex];
        B.rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
        a->rotation = B.rotation;
        B.position = {4.0f, 1.0f, -2.0f};
        B.velocity = {0.3f, -0.1f, 0.7f};
        B.angularVelocity = {0.05f, 0.2f, -0.15f};
        a->wheels[0].steer = 0.35f;
        a->wheels[1].steer = -0.2f;
        a->throttleAmount = 0.8f;
        a->engineSpeed = 30.0f;
        a->gearRatio = 3.5f;
        a->clutch = 0.75f;
        a->brake = 0.25f;
        for (int w = 0; w < 4; w++) {
            RigidBody& W = WheelBody(*a, w);
            W.position = VecAdd(W.position, Vec3{0.1f * w - 0.13f, 0.07f * w, -0.05f * w + 0.02f});
            W.angularVelocity = {1.5f - 0.25f * w, 0.1f * w, -0.03f};
        }
        b->engineSpeed = 12.0f;
        b->throttleAmount = 0.3f;
        b->wheels[2].steer = 0.5f;   // wheels past 1 do not steer
        rigidBodies[b->bodyIndex].velocity = {-0.2f, 0.05f, 0.4f};
        WheelBody(*b, 1).angularVelocity = {-0.6f, 0.02f, 0.3f};
    };
    static RigidBody bodiesByWalk[MAX_RIGID_BODIES];
    static Vehicle vehiclesByWalk[MAX_VEHICLES];
    constexpr int PASSES = 3;

    makeTable();
    for (int pass = 0; pass < PASSES; pass++) {
        long_way::SolveWheelMounts();
        long_way::StepWheelDrive();
        // Between the passes the solver puts new motion into the records.
        for (int b = 0; b < MAX_RIGID_BODIES; b++)
            if (rigidBodies[b].inUse)
                NudgeMotion(&rigidBodies[b], pass);
    }
    std::memcpy(bodiesByWalk, rigidBodies, sizeof(rigidBodies));
    std::memcpy(vehiclesByWalk, vehicles, sizeof(vehicles));

    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        makeTable();
        for (int pass = 0; pass < PASSES; pass++) {
            if (way == 2) {
                SolveWheelMounts();
                StepWheelDrive();
            } else {
                solverPass = way == 0 ? pass : -1;
                AdvanceVehiclePartStates();
                PrepareVehiclePartContacts();
            }
            for (int b = 0; b < MAX_RIGID_BODIES; b++)
                if (rigidBodies[b].inUse)
                    NudgeMotion(&rigidBodies[b], pass);
        }
        solverPass = -1;
        EXPECT_EQ(std::memcmp(bodiesByWalk, rigidBodies, sizeof(rigidBodies)), 0);
        EXPECT_EQ(std::memcmp(vehiclesByWalk, vehicles, sizeof(vehicles)), 0);
        // The work did something to compare.
        EXPECT_NE(vehicles[3].engineSpeed, 30.0f);
        EXPECT_NE(rigidBodies[vehicles[6].wheels[1].bodyIndex].angularMomentumChange.z, 0.0f);
        EXPECT_NE(vehicles[6].engineSpeed, 12.0f);
    }
}

// Outside the passes a vehicle given wheels after one call is solved by the
// next: the hooks keep no list from one call to another.
TEST_F(WheelDriveTest, OutsideThePassesTheHooksSeeANewVehicle)
{
    Vehicle* first = WithWheels(0, 1, 4);
    first->engineSpeed = 5.0f;
    AdvanceVehiclePartStates();
    PrepareVehiclePartContacts();
    Vehicle* later = WithWheels(2, 1, 4);
    later->engineSpeed = 5.0f;
    later->throttleAmount = 1.0f;
    WheelBody(*later, 2).angularVelocity = {0.5f, 0.1f, 0.0f};
    AdvanceVehiclePartStates();
    EXPECT_NE(WheelBody(*later, 2).angularMomentumChange.y, 0.0f);
    PrepareVehiclePartContacts();
    EXPECT_NE(later->engineSpeed, 5.0f);
}

} // namespace
