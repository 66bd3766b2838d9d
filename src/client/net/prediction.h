// The local player's view, predicted one tick-state slot at a time: the head
// bone as the host last reported it, turned by the difference between this
// program's own control input and the human's copies of it, followed through
// a damped spin and, on foot, pulled toward the aim direction.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr float VIEW_EYE_FOLLOW = 0.5f;
constexpr float VIEW_SPIN_GAIN = 0.125f;
constexpr float VIEW_SPIN_DAMPING = 0.5f;
constexpr double VIEW_TURN_THRESHOLD = 1.0 / 65536.0;
constexpr double VIEW_AIM_STEP_LIMIT = 0.39269908169875;   // pi/8 a tick at full weight

extern int32_t viewHuman;   // the human the view was last computed for, -1 none

// Computes the TickView of slot s from slot (s - 1) & 63 and the local
// player's human in slot s. Returns 0.
int ExtrapolateTickState(int s);
// Axis (unit, or zero) and angle of the turn from current to target, on
// the shorter way round.
float ViewTurnBetween(const Mat3* target, const Mat3* current, Vec3* axis);

// No view computed (start-up and game-reset state).
void ResetPrediction();
