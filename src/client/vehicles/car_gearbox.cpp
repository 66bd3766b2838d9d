// The car gearbox: a gated lever with two manual gates (gears 1-2 and 3-4)
// and an automatic gate (drive and reverse), turned each tick into the
// throttle, clutch, brake, gear ratio and front steering angles that the
// drive line uses during the solver iterations.
#include <cmath>

#include "foundation/invariant.h"
#include "records/vehicle_type_names.h"
#include "sim/game_events.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_physics.h"

namespace {

constexpr float PEDAL_STEP = 0.125f;          // throttle fall and clutch travel per tick
constexpr float LEVER_FORWARD = -0.5f;        // below: first position of the gate
constexpr float LEVER_BACK = 0.5f;            // above: second position
constexpr float GATE_LOW = 0.5f;              // below: gears 1 and 2
constexpr float GATE_HIGH = 1.5f;             // below: gears 3 and 4; else automatic
constexpr float ENGINE_STALL_FACTOR = 0.9375f;
constexpr float TICKS_PER_MINUTE = 3600.0f;
constexpr float INVERSE_TWO_PI = 0.15915494f;
constexpr float HALF_PI = 1.5707964f;

constexpr float GEAR_RATIOS[6] = {-10.5f, 0.0f, 10.85f, 7.7f, 5.25f, 3.5f};  // gears -1..4

} // namespace

float GearRatio(int gear)
{
    if (gear < -1 || gear > 4)
        return 0.0f;
    return GEAR_RATIOS[gear + 1];
}

void UpdateCarGearbox(int n)
{
    VL_ASSERT_INDEX(n, MAX_VEHICLES);
    Vehicle* v = &vehicles[n];

    // Throttle from the pedal's positive amount; it falls when released.
    if (v->throttle > 0.0f)
        v->throttleAmount = std::fabs(v->throttle);
    else
        v->throttleAmount = v->throttleAmount > PEDAL_STEP ? v->throttleAmount - PEDAL_STEP : 0.0f;

    // The clutch engages unless its pedal is held.
    if ((v->controlFlags & CONTROL_CLUTCH) == 0)
        v->clutch = v->clutch < 1.0f - PEDAL_STEP ? v->clutch + PEDAL_STEP : 1.0f;
    else
        v->clutch = v->clutch > PEDAL_STEP ? v->clutch - PEDAL_STEP : 0.0f;

    // Lever and gate.
    bool automatic = false;
    if (v->shiftLever < LEVER_FORWARD) {
        if (v->shiftPlane < GATE_LOW)
            v->gear = 1;
        else if (v->shiftPlane < GATE_HIGH)
            v->gear = 3;
        else
            automatic = true;
    } else if (v->shiftLever > LEVER_BACK) {
        if (v->shiftPlane < GATE_LOW)
            v->gear = 2;
        else if (v->shiftPlane < GATE_HIGH)
            v->gear = 4;
        else
            v->gear = -1;
    } else {
        v->clutch = 0.0f;
        v->gear = 0;
    }
    v->automaticShift = automatic ? 1 : 0;

    if (automatic) {
        if (v->gear < 1)
            v->gear = 1;
        if (v->shiftDelay >= 1) {
            v->shiftDelay -= 1;
        } else {
            if (v->gear > 1 && v->engineSpeed < GEAR_DOWN_SPEED) {
                v->gear -= 1;
                v->shiftDelay = GEAR_SHIFT_DELAY;
            }
            const float up = v->type == VEHICLE_MINIVAN ? GEAR_UP_SPEED_MINIVAN : GEAR_UP_SPEED;
            if (v->gear < 4 && v->engineSpeed > up) {
                v->gear += 1;
                v->shiftDelay = GEAR_SHIFT_DELAY;
            }
        }
    }
    if (v->gear < -1)
        v->gear = -1;
    if (v->gear > 4)
        v->gear = 4;

    // Every control bit set (a seat being left): neutral and a dying engine;
    // the hand-brake bit below then holds the car.
    v->brake = 0.0f;
    if (v->controlFlags == -1) {
        v->gear = 0;
        v->engineSpeed *= ENGINE_STALL_FACTOR;
    }

    if (!automatic && v->previousGear != v->gear) {
        const bool intoGear = v->gear != 0;
        PostSoundEvent(vehicleSounds.gearShift, &v->position, intoGear ? 1.0f : 0.75f, intoGear ? 0.75f : 1.0f);
    }

    v->gearRatio = GearRatio(v->gear);
    v->inverseGearRatio = v->gearRatio != 0.0f ? 1.0f / v->gearRatio : 0.0f;

    if (v->throttle < 0.0f)
        v->brake = -v->throttle;
    if (v->controlFlags & CONTROL_HAND_BRAKE)
        v->brake = HAND_BRAKE;

    // Ackermann steering: the inside wheel takes the full angle, the outer
    // one the angle that turns it about the same centre.
    const float s = v->steer;
    v->steerAngle = s;
    const float a = std::fabs(s);
    float outer = 0.0f;
    if (a > 0.0f)
        outer = HALF_PI - std::atan2(v->wheelSpanX + v->wheelSpanZ * std::tan(HALF_PI - a), v->wheelSpanZ);
    if (v->wheelCount >= 2) {
        if (s > 0.0f) {
            v->wheels[1].steer = a;
            v->wheels[0].steer = outer;
        } else {
            v->wheels[1].steer = -outer;
            v->wheels[0].steer = -a;
        }
    }

    if (v->health < 1 || v->keyLocked != 0)
        v->engineSpeed = 0.0f;

    int value = (int)(v->engineSpeed * TICKS_PER_MINUTE * INVERSE_TWO_PI);
    if (value < 0)
        value = 0;
    if (v->gear >= 1 && value == 0)
        v->engineRevs = 1;
    else
        v->engineRevs = value < ENGINE_SOUND_MAX ? value : ENGINE_SOUND_MAX;

    if (v->throttle > 0.0f)
        v->throttle = 0.0f;
    v->previousGear = v->gear;
}
