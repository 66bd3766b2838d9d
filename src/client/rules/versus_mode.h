// Versus mode: corporations 0 and 1 carry the cash of a row of briefcases
// into their bases.
#pragma once

#include <cstdint>

constexpr int VERSUS_SIDES = 2;
constexpr int32_t VERSUS_READY_CUT = 60;
constexpr int32_t VERSUS_OVER_TICKS = 720;
constexpr int32_t VERSUS_CASH_PER_BRIEFCASE = 4;
constexpr int32_t VERSUS_MAX_BRIEFCASES = 12;
constexpr int32_t VERSUS_ROW_LIMIT = 18;
constexpr int32_t VERSUS_DOUBLE_ROUND = 5;
constexpr float VERSUS_BRIEFCASE_GAP = 0.625f;

// One host tick of Versus mode.
void UpdateVersusMode();
// The end of a round: for sides 0 and 1 the member with an account whose
// stored money is highest above 0 (the lower index wins a tie) is manager.
void ChooseVersusManagers();
// The number n of the briefcase row for this many side players and round
// (n + 1 briefcases are laid out).
int32_t VersusBriefcaseCount(int sidePlayers, int round);
