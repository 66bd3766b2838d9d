// The car gearbox: lever gates, the automatic's shift points and delay,
// the shift sounds, brakes, Ackermann steering and the engine sound value.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicle_physics_fixture.h"

namespace {

// Sets vehicle 0 up by hand, runs UpdateCarGearbox on it one tick at a time, and compares the
// gear, clutch, brake, steering and sound values left in the record. Most tests walk a table of
// cases, each starting from a new Car() so that nothing carries over, while the timing tests keep
// one car and depend on the order of their updates. Engine speeds are given in rpm and converted
// with RPM_TO_SPEED before they are stored. The sound test also reads the shared event counter, so
// it compares against a value taken before its first shift.
class CarGearboxTest : public VehiclePhysicsTest
{
protected:
    // Works on vehicle 0 on every call. With both spans at 1 the outer wheel's angle reduces to
    // atan(1 / (1 + cot a)), which keeps the steering numbers simple.
    Vehicle* Car(int type = 1)
    {
        Vehicle* v = Bare(0, type, 1);
        v->wheelCount = 4;
        v->wheelSpanX = 1.0f;
        v->wheelSpanZ = 1.0f;
        return v;
    }
};

TEST_F(CarGearboxTest, TheLeverAndGateSelectGearsAndTheMiddleIsNeutral)
{
    struct Case
    {
        float gate, lever;
        int startGear;
        int gear;
        float clutch;  // after one update from a clutch of 0.5
    };
    // The gate rounds to the nearest whole number, halves upward: 0.5 and 1.49 give 1, 1.5 gives
    // 2. On gates 0 and 1 the gear is twice the gate, plus 1 for a lever below -0.5 or plus 2
    // above 0.5, so {1.49, 1.0} gives 4. Only the automatic's forward position looks at the
    // starting gear. A gear engages the clutch by 0.125 per update (0.5 to 0.625), while neutral
    // drops it to 0 at once.
    const Case cases[] = {
        {0.0f, -1.0f, 0, 1, 0.625f},
        {0.0f, 1.0f, 0, 2, 0.625f},
        {0.5f, -1.0f, 0, 3, 0.625f},   // 0.5 is the second gate
        {1.49f, 1.0f, 0, 4, 0.625f},
        {1.5f, 1.0f, 3, -1, 0.625f},   // automatic gate, back: reverse
        {2.0f, -1.0f, 0, 1, 0.625f},   // automatic from neutral starts in first
        {2.0f, -1.0f, 3, 3, 0.625f},   // the automatic keeps its gear
        {0.0f, -0.5f, 2, 0, 0.0f},     // exactly -0.5 is neutral
        {0.0f, 0.5f, 2, 0, 0.0f},      // exactly 0.5 is neutral
        {2.0f, 0.0f, 4, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gate << " " << c.lever << " " << c.startGear);
        Vehicle* v = Car();
        v->shiftPlane = c.gate;
        v->shiftLever = c.lever;
        v->gear = c.startGear;
        v->previousGear = c.startGear;
        v->engineSpeed = 3000.0f * RPM_TO_SPEED;  // no automatic shift either way
        v->clutch = 0.5f;
        v->controlFlags = 0;
        UpdateCarGearbox(0);
        EXPECT_EQ(v->gear, c.gear);
        EXPECT_FLOAT_EQ(v->clutch, c.clutch);
        EXPECT_FLOAT_EQ(v->gearRatio, GearRatio(c.gear));
    }
}

TEST_F(CarGearboxTest, GearRatiosAndTheirInverse)
{
    // Indexed by gear + 1, because reverse is gear -1 and neutral sits at index 1.
    const float ratios[] = {-10.5f, 0.0f, 10.85f, 7.7f, 5.25f, 3.5f};
    for (int gear = -1; gear <= 4; gear++)
        EXPECT_FLOAT_EQ(GearRatio(gear), ratios[gear + 1]);
    // Gears outside -1 to 4 get the neutral ratio of 0 instead of reading past a table.
    EXPECT_EQ(GearRatio(5), 0.0f);
    EXPECT_EQ(GearRatio(-2), 0.0f);

    Vehicle* v = Car();
    v->shiftPlane = 1.0f;
    v->shiftLever = 1.0f;
    UpdateCarGearbox(0);
    EXPECT_FLOAT_EQ(v->inverseGearRatio, 1.0f / 3.5f);
    // Neutral has a ratio of 0, so its inverse must be set to 0 outright; dividing would give
    // infinity.
    v->shiftLever = 0.0f;
    UpdateCarGearbox(0);
    EXPECT_EQ(v->inverseGearRatio, 0.0f);
}

TEST_F(CarGearboxTest, TheAutomaticShiftsDownBelow2500AndWaits30Ticks)
{
    Vehicle* v = Car();
    v->shiftPlane = 2.0f;
    v->shiftLever = -1.0f;
    v->gear = 2;
    v->engineSpeed = 2400.0f * RPM_TO_SPEED;
    UpdateCarGearbox(0);
    EXPECT_EQ(v->gear, 1);
    EXPECT_EQ(v->shiftDelay, 30);
    // Far above the up-shift speed, the delay still holds the gear.
    for (int t = 0; t < 30; t++) {
        // Set again on each pass so that only the delay can be what holds first gear.
        v->engineSpeed = 6100.0f * RPM_TO_SPEED;
        UpdateCarGearbox(0);
        EXPECT_EQ(v->gear, 1);
    }
    EXPECT_EQ(v->shiftDelay, 0);
    // The update that brings the delay to 0 does not shift yet, so the up-shift comes on the 31st
    // update after the down-shift and starts a new delay of 30.
    UpdateCarGearbox(0);
    EXPECT_EQ(v->gear, 2);
    EXPECT_EQ(v->shiftDelay, 30);
}

TEST_F(CarGearboxTest, UpShiftSpeedsAndTheTopGear)
{
    struct Case
    {
        int type;
        int gear;
        float rpm;
        int expected;
    };
    // Type 1 shifts up at 6000 rpm and type 9 at 4500; each pair of cases sits 10 rpm either side
    // of its limit.
    const Case cases[] = {
        {1, 1, 5990.0f, 1}, {1, 1, 6010.0f, 2}, {9, 1, 4490.0f, 1}, {9, 1, 4510.0f, 2},
        {1, 4, 6100.0f, 4},  // top gear
        {1, 3, 2510.0f, 3},  // between the shift points
        {1, 1, 100.0f, 1},   // first gear is never left downward
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.gear << " " << c.rpm);
        Vehicle* v = Car(c.type);
        v->shiftPlane = 2.0f;
        v->shiftLever = -1.0f;
        v->gear = c.gear;
        v->engineSpeed = c.rpm * RPM_TO_SPEED;
        UpdateCarGearbox(0);
        EXPECT_EQ(v->gear, c.expected);
        // The third case expects 0 right after the second left 30 on the same vehicle, so the
        // table relies on Car() clearing the delay.
        EXPECT_EQ(v->shiftDelay, c.expected != c.gear ? 30 : 0);
    }
}

TEST_F(CarGearboxTest, ManualShiftsSoundAndTheAutomaticIsSilent)
{
    Vehicle* v = Car();
    v->position = {1, 2, 3};
    v->shiftPlane = 0.0f;
    v->shiftLever = 1.0f;
    v->gear = 2;
    // Matches the current gear, so the first update sees no change and writes nothing.
    v->previousGear = 2;
    int32_t before = gameEventWrite;
    UpdateCarGearbox(0);
    EXPECT_EQ(gameEventWrite, before);  // no change, no sound

    v->shiftLever = 0.0f;  // 2 -> neutral
    UpdateCarGearbox(0);
    ASSERT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(LastEvent().type, EVENT_SOUND);
    EXPECT_EQ(LastEvent().args[0], vehicleSounds.gearShift);
    EXPECT_FLOAT_EQ(EventWordFloat(LastEvent().args[4]), 0.75f);
    EXPECT_FLOAT_EQ(EventWordFloat(LastEvent().args[5]), 1.0f);
    ExpectVecNear(LastEvent().pointA, {1, 2, 3}, 0.0f);

    v->shiftLever = -1.0f;  // neutral -> 1
    UpdateCarGearbox(0);
    ASSERT_EQ(gameEventWrite, before + 2);
    // The two values are swapped against the shift into neutral: 0.75 and 1.0 there, 1.0 and 0.75
    // when a gear engages.
    EXPECT_FLOAT_EQ(EventWordFloat(LastEvent().args[4]), 1.0f);
    EXPECT_FLOAT_EQ(EventWordFloat(LastEvent().args[5]), 0.75f);
    // The gear kept on the next tick: the shift is sounded once only.
    UpdateCarGearbox(0);
    EXPECT_EQ(gameEventWrite, before + 2);

    // The automatic's own shifts are silent.
    v->shiftPlane = 2.0f;
    v->engineSpeed = 7000.0f * RPM_TO_SPEED;
    UpdateCarGearbox(0);
    EXPECT_EQ(v->gear, 2);
    EXPECT_EQ(gameEventWrite, before + 2);

    // A client changes gear without writing events.
    isHost = 0;
    // Leaves gear 2 for neutral by hand, the same change that wrote an event on the host above.
    v->shiftPlane = 0.0f;
    v->shiftLever = 0.0f;
    UpdateCarGearbox(0);
    EXPECT_EQ(gameEventWrite, before + 2);
}

TEST_F(CarGearboxTest, BrakeFromThePedalTheHandBrakeAndEveryControlBit)
{
    struct Case
    {
        int32_t flags;
        float pedal;
        float brake;
    };
    // A negative pedal brakes by its size and a positive one not at all. The hand brake, bit 4,
    // gives 2.0 in place of the pedal's amount rather than adding to it. Flags of -1 set all the
    // bits, the hand brake's among them.
    const Case cases[] = {{0, -0.5f, 0.5f}, {4, -0.5f, 2.0f}, {0, 0.7f, 0.0f}, {4, 0.0f, 2.0f}, {-1, 0.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Vehicle* v = Car();
        v->controlFlags = c.flags;
        v->throttle = c.pedal;
        v->shiftPlane = 0.0f;
        v->shiftLever = -1.0f;
        v->engineSpeed = 4.0f;
        UpdateCarGearbox(0);
        EXPECT_FLOAT_EQ(v->brake, c.brake);
        if (c.flags == -1) {
            // With all bits set the car drops to neutral although the lever asks for first, and
            // the engine loses a sixteenth of its speed: 4.0 becomes 3.75.
            EXPECT_EQ(v->gear, 0);
            EXPECT_FLOAT_EQ(v->engineSpeed, 4.0f * 0.9375f);
        } else {
            EXPECT_EQ(v->gear, 1);
            EXPECT_FLOAT_EQ(v->engineSpeed, 4.0f);
        }
    }
}

TEST_F(CarGearboxTest, ThrottleIsUsedOnceAndFallsAndTheClutchTravels)
{
    Vehicle* v = Car();
    v->controlFlags = 0;
    v->throttle = 0.8f;
    UpdateCarGearbox(0);
    EXPECT_FLOAT_EQ(v->throttleAmount, 0.8f);
    EXPECT_EQ(v->throttle, 0.0f);  // consumed
    UpdateCarGearbox(0);
    // With no new pedal input the amount falls by 0.125 per update, 0.8 to 0.675. Five more
    // updates leave 0.05, and the sixth stops at 0 instead of going negative.
    EXPECT_FLOAT_EQ(v->throttleAmount, 0.675f);
    for (int t = 0; t < 6; t++)
        UpdateCarGearbox(0);
    EXPECT_EQ(v->throttleAmount, 0.0f);
    v->throttle = -0.3f;  // a brake amount is not consumed
    UpdateCarGearbox(0);
    EXPECT_EQ(v->throttle, -0.3f);

    v->shiftPlane = 0.0f;
    v->shiftLever = -1.0f;
    v->clutch = 0.0f;
    for (int t = 1; t <= 8; t++) {
        UpdateCarGearbox(0);
        EXPECT_FLOAT_EQ(v->clutch, 0.125f * (float)t);
    }
    // Holding the clutch control works against the travel at the same rate, 1.0 to 0.875, even
    // with a gear selected.
    v->controlFlags = CONTROL_CLUTCH;
    UpdateCarGearbox(0);
    EXPECT_FLOAT_EQ(v->clutch, 0.875f);
}

TEST_F(CarGearboxTest, AckermannGivesTheInnerWheelTheFullAngle)
{
    Vehicle* v = Car();
    v->steer = 0.3f;
    UpdateCarGearbox(0);
    EXPECT_FLOAT_EQ(v->wheels[1].steer, 0.3f);
    // Steering to the positive side puts wheel 1 inside. Wheel 0 gets atan(1 / (1 + cot 0.3)),
    // where cot 0.3 is about 3.233, so about 0.232.
    EXPECT_NEAR(v->wheels[0].steer, 0.2321f, 0.0005f);
    EXPECT_FLOAT_EQ(v->steerAngle, 0.3f);
    v->steer = -0.3f;
    UpdateCarGearbox(0);
    EXPECT_FLOAT_EQ(v->wheels[0].steer, -0.3f);
    EXPECT_NEAR(v->wheels[1].steer, -0.2321f, 0.0005f);
    // Straight ahead is an edge case of its own, since the cotangent of 0 is infinite; both front
    // wheels must come out at exactly 0.
    v->steer = 0.0f;
    UpdateCarGearbox(0);
    EXPECT_EQ(v->wheels[0].steer, 0.0f);
    EXPECT_EQ(v->wheels[1].steer, 0.0f);
    EXPECT_EQ(v->wheels[2].steer, 0.0f);
}

TEST_F(CarGearboxTest, EngineSoundAndTheStoppedEngine)
{
    struct Case
    {
        float lever;
        float rpm;
        int health;
        int keyLocked;
        int sound;
    };
    const Case cases[] = {
        {-1.0f, 0.0f, 100, 0, 1},      // in gear at 0 rpm
        {0.0f, 0.0f, 100, 0, 0},       // neutral at 0 rpm
        {0.0f, 9000.0f, 100, 0, 8191}, // capped
        {0.0f, 3000.0f, 100, 0, 3000},
        {0.0f, 3000.0f, 0, 0, 0},      // dead: engine stopped
        {0.0f, 3000.0f, 100, 1, 0},    // locked key
        {0.0f, -500.0f, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        Vehicle* v = Car();
        v->shiftPlane = 0.0f;
        v->shiftLever = c.lever;
        v->health = c.health;
        v->keyLocked = c.keyLocked;
        v->engineSpeed = c.rpm * RPM_TO_SPEED;
        UpdateCarGearbox(0);
        // The tolerance of 1 leaves room for rounding on the way from rpm to stored speed and back
        // to a whole number.
        EXPECT_NEAR(v->engineRevs, c.sound, 1);
        // A dead car or a locked key clears the engine speed itself, not just the sound value.
        if (c.health < 1 || c.keyLocked) {
            EXPECT_EQ(v->engineSpeed, 0.0f);
        }
    }
}

// A track of 1.5 and a wheel base of 2.75: the outer wheel turns about the
// same centre as the inner one, atan(2.75 / (1.5 + 2.75 cot a)): 0.2587444
// at a = 0.3 and 0.3651725 at a = 0.45. Steering left (negative) puts wheel 0
// inside.
TEST_F(CarGearboxTest, AckermannOnATrackNarrowerThanTheWheelBase)
{
    struct Case
    {
        float steer;
        float wheel0, wheel1;
    };
    const Case cases[] = {{0.3f, 0.2587444f, 0.3f}, {-0.45f, -0.45f, -0.3651725f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        Vehicle* v = Car();
        // With equal spans, swapping track and wheel base would go unnoticed. Here a swap would
        // turn wheel 0 to about 0.195 instead of 0.2587 in the first case.
        v->wheelSpanX = 1.5f;
        v->wheelSpanZ = 2.75f;
        v->steer = c.steer;
        UpdateCarGearbox(0);
        EXPECT_NEAR(v->wheels[0].steer, c.wheel0, 2e-6f);
        EXPECT_NEAR(v->wheels[1].steer, c.wheel1, 2e-6f);
        EXPECT_EQ(v->wheels[2].steer, 0.0f);
    }
}

} // namespace
