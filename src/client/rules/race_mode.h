// Race mode: a grid of Town Cars behind the first checkpoint, a countdown,
// checkpoints passed in order, and the best times of the roster.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int RACE_GRID_PLAYERS = 16;
constexpr int RACE_TRAFFIC = 256;
constexpr int32_t RACE_RUNNING_TICKS = 25200;
constexpr int32_t RACE_COUNTDOWN_END = 24599;  // the clock starts at or below this timer
constexpr int32_t RACE_FIRST_FINISH_CUT = 900;
constexpr int32_t RACE_ALL_FINISHED_CUT = 120;
constexpr int32_t RACE_READY_CUT = 60;
constexpr int32_t RACE_OVER_TICKS = 900;

extern int32_t raceClock;   // race time in ticks; 0 until the countdown ends

// One host tick of Race mode.
void UpdateRaceMode();
// Where the k-th racer (1, 2, ...) of the grid stands behind first checkpoint s.
Vec3 RaceGridPosition(const Vec3& s, int k);
// 1 when pelvis p passes checkpoint k of n at q: beyond x for the first and
// the last, else within 16 units in x and z and less than 2 in height.
int RaceCheckpointPassed(const Vec3& p, const Vec3& q, int k, int n);
// The rule that accepts checkpoints in any order within 4 units (kept
// beside the ordered rule; no mode calls it).
void CheckRaceCheckpointsAnyOrder();
// raceClock back to 0.
void ResetRaceMode();
