// The model stage of the start-up: every model the game builds or reads once,
// in a fixed order, each into its numbered slot.
#pragma once

#include "records/vehicle_model.h"

// Item type numbers the stage names.
constexpr int ITEM_TYPE_AK47 = 1;
constexpr int ITEM_TYPE_AK47_MAGAZINE = 2;
constexpr int ITEM_TYPE_M16 = 3;
constexpr int ITEM_TYPE_M16_MAGAZINE = 4;
constexpr int ITEM_TYPE_MAGNUM = 5;
constexpr int ITEM_TYPE_45_BULLETS = 6;
constexpr int ITEM_TYPE_MP5 = 7;
constexpr int ITEM_TYPE_MP5_MAGAZINE = 8;
constexpr int ITEM_TYPE_9MM = 11;
constexpr int ITEM_TYPE_9MM_MAGAZINE = 12;
constexpr int ITEM_TYPE_GRENADE = 13;
constexpr int ITEM_TYPE_BANDAGE = 14;
constexpr int ITEM_TYPE_CASH = 17;
constexpr int ITEM_TYPE_CASH_STACK = 18;
constexpr int ITEM_TYPE_BLACK_DISK = 19;
constexpr int ITEM_TYPE_RED_DISK = 24;
constexpr int ITEM_TYPE_CELL_PHONE = 25;
constexpr int ITEM_TYPE_WALKIE_TALKIE = 26;
constexpr int ITEM_TYPE_KEY = 27;
constexpr int ITEM_TYPE_NEWSPAPER = 29;
constexpr int ITEM_TYPE_BURGER = 30;
constexpr int ITEM_TYPE_PAY_PHONE = 33;
constexpr int ITEM_TYPE_MEMO = 34;
constexpr int ITEM_TYPE_SOCCER_BALL = 35;
constexpr int ITEM_TYPE_ROPE = 36;
constexpr int ITEM_TYPE_TABLE = 41;
constexpr int ITEM_TYPE_BOTTLE = 44;

// Builds and reads every start-up model in its order. Models whose builders
// belong to subsystems not present yet (clothing) are left out; their slots
// stay empty, as are the body models of vehicle types whose definitions the
// vehicle type set-up has not filled.
void LoadStartupModels();
