// Round mode: a timed game of corporations 0, 1 and 2 from the warm-up
// through the running round to the end with the next managers.
#pragma once

#include <cstdint>

constexpr int32_t ROUND_WAIT_FOR_PLAYERS = 6900;
constexpr int32_t ROUND_SETUP_TICK = 5400;
constexpr int32_t ROUND_TICKS_PER_MINUTE = 3600;
constexpr int32_t ROUND_LAST_SECOND = 60;
constexpr int32_t ROUND_FAST_FINISH_AFTER = 7200;
constexpr int32_t ROUND_TOP_TEN_HEADING_TICK = 1250;
constexpr int ROUND_TEAMS = 3;
constexpr int ROUND_SECOND_CAR_MEMBERS = 5;

// One host tick of Round mode.
void UpdateRoundMode();
// The uniform colour of teams 0..2.
int32_t RoundTeamColour(int team);
// The end of a round: for teams 0..2 the member in use with the highest
// worth above 0 (the first of a tie) becomes manager; a changed seat clears
// the fired list.
void ChooseRoundManagers();
// The two phone numbers of team t (0..2): 1111 (t + 1) and 1111 t + 1112.
int32_t RoundTeamPhoneNumber(int team, int line);
