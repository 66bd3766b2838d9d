// World mode: one working day of the persistent city from 8:00 to 19:00 on
// the game clock, with the economy's schedule.
#pragma once

#include <cstdint>

constexpr int32_t WORLD_HOUR = 216000;
constexpr int32_t WORLD_DAY_START = 1728000;        // 8:00
constexpr int32_t WORLD_PROJECTS_TIME = 1728060;    // one game second after 8:00
constexpr int32_t WORLD_DAY_END = 4104000;          // 19:00
constexpr int32_t WORLD_LAST_INTEL_TIME = 3671999;  // offers and intel up to 16:45
constexpr int32_t WORLD_CLOCK_STEP = 10;
constexpr int32_t WORLD_UPKEEP_PERIOD = 18000;      // 5 game minutes
constexpr int32_t WORLD_COUNTER_PERIOD = 54000;     // 15 game minutes
constexpr int32_t WORLD_NEWSPAPERS = 8;
constexpr int32_t WORLD_BURGER_PRICE = 20;
constexpr int32_t WORLD_BARRED_SHOP_PURCHASES = 100;
constexpr int32_t WORLD_BARRED_CAR_PURCHASES = 4;
constexpr int32_t WORLD_BARRED_PHONE_PURCHASES = 40;
constexpr int32_t WORLD_ROSTER_CRIME_FADE = 16;
constexpr int32_t WORLD_PLAY_MINUTES = 5;

extern int32_t worldClockStep;   // clock units per tick in World mode

// One host tick of World mode.
void UpdateWorldMode();
// Sets the lifetime of the items of every open mission with this id to 0.
void DeleteMissionItems(int32_t missionId);
// worldClockStep back to 0.
void ResetWorldMode();
