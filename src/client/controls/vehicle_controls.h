// The control handlers of a player seated in a vehicle, and the held-door
// swing of the on-foot handler.
#pragma once

#include <cstdint>

constexpr float CAR_ZOOM_MAX = 0.625f;
constexpr float HELICOPTER_ZOOM_MAX = 0.875f;
constexpr float STEERING_LIMIT = 0.75f;

// Mode 2: any seat of a car, and every seat but the first of other
// vehicles: gear lever, throttle, steering, look, bits and the pad.
void ControlCar(int player);
// Mode 3: the first seat of a helicopter, train or towed vehicle: cyclic
// through the mouse with carry, collective, tail rotor, free look.
void ControlHelicopter(int player);
// Turns the held-door angle (inputs slot 0) by this frame's mouse motion,
// at most a quarter turn from the door's present yaw. Returns 0.
int SwingHeldDoor(int player);
