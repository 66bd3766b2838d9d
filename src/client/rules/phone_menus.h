// The menu chooser: which location menu a player's human stands in, and the
// entry lists of the pages whose contents change during play.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Entry codes of the World office tabs (bit 24 marks a tab).
constexpr int32_t OFFICE_TAB_HIRING = 0x1000001;
constexpr int32_t OFFICE_TAB_FIRING = 0x1000002;
constexpr int32_t OFFICE_TAB_TEAM = 0x1000003;
constexpr int32_t OFFICE_TAB_REQUISITION = 0x1000004;
constexpr int32_t MENU_ENTRY_SHOWN_TAB = -1;
constexpr int32_t MENU_ENTRY_HIRE = 3;
constexpr int32_t MENU_ENTRY_FIRE = 6;
constexpr int32_t ROUND_CAR_SOLD_CODE = 8;

// Office pages of the World mode.
constexpr int32_t MENU_OFFICE_DOOR = 20;
constexpr int32_t MENU_OFFICE_HIRING = 22;
constexpr int32_t MENU_OFFICE_FIRING = 23;
constexpr int32_t MENU_OFFICE_TEAM = 24;
constexpr int32_t MENU_OFFICE_REQUISITION = 25;
constexpr int32_t MENU_ROUND_CARS = 17;
constexpr int32_t MENU_ROUND_MANAGER = 19;

// Opens or closes the player's location menu and rebuilds his entry list.
int BuildPhoneMenu(int player);
// Point inside the building's box widened by margin (min inclusive, max exclusive).
int IsInPlacedBuilding(int building, const Vec3* point, float margin);
