// The shop menu of the modes other than World: tabs, items, clothing, Round
// cars for the team car park, shares and the Round manager's firing.
#pragma once

#include <cstdint>

constexpr int32_t MENU_SHOP_WEAPONS = 14;
constexpr int32_t MENU_SHOP_AMMO = 15;
constexpr int32_t MENU_SHOP_EQUIPMENT = 16;
constexpr int32_t MENU_SHOP_VEHICLES = 17;
constexpr int32_t MENU_SHOP_STOCKS = 18;
constexpr int32_t MENU_SHOP_MANAGER = 19;
constexpr int32_t SHOP_TAB_FIRST_CODE = 128;   // 128..133 open menus 14..19
constexpr int32_t SHOP_FIRE_CODE = 6;

// Applies the choice code of the player's open shop menu (14..19). Returns 0.
int HandleRoundShopChoice(int player, int32_t code);
