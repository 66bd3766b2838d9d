// Player menu choices on the host: moves between menu pages, purchases,
// sales, bank withdrawals and deposits, team choice and respawn.
#pragma once

#include <cstdint>

#include "rules/offices.h"

// Menu numbers (Player.menu; 0 none).
constexpr int32_t MENU_BASE = 1;
constexpr int32_t MENU_TEAM_CHOICE = 2;
constexpr int32_t MENU_BASE_COUNTER = 3;
constexpr int32_t MENU_BASE_WEAPONS = 4;
constexpr int32_t MENU_BASE_AMMO = 5;
constexpr int32_t MENU_BASE_SERVICES = 7;
constexpr int32_t MENU_STOCK_DESK = 8;
constexpr int32_t MENU_STORE_FRONT = 9;
constexpr int32_t MENU_SHOP_OFFERS = 10;
constexpr int32_t MENU_SELL_CAR = 11;
constexpr int32_t MENU_CORPORATION_BANK = 12;
constexpr int32_t MENU_BANK = 13;
constexpr int32_t MENU_ROUND_SHOP_FIRST = 14;
constexpr int32_t MENU_ROUND_SHOP_LAST = 19;
constexpr int32_t MENU_OFFICE_FIRST = MENU_OFFICE_JOIN;  // ..MENU_OFFICE_LAST
constexpr int32_t MENU_CHOICE_BACK = 16;

// Purchase limits of a counting period (the Round and World rules clear
// the counters as they run): items at the base, food and gun shops count in
// shopPurchases, $5 and $10 bills drawn from banks in phonePurchases.
constexpr int32_t BASE_PURCHASE_LIMIT = 10;
constexpr int32_t GUN_SHOP_PURCHASE_LIMIT = 20;
constexpr int32_t SMALL_BILL_LIMIT = 40;
constexpr int32_t WHITE_SUIT_PRICE = 1000;
constexpr int32_t TEAM_CHANGE_DELAY = 60;
constexpr int32_t TEAM_CHOICE_CLOSING_TICKS = 600;   // the last ticks of the wait take no team change
constexpr int32_t READY_LOCK_TICKS = 180;           // the last ticks keep a ready player ready
constexpr float CAR_RESALE_FACTOR = 0.75f;
constexpr float SHARE_SPLIT_PRICE = 500.0f;

// The menu rule of a menu-choice command: acts only when `menu` is the
// player's open menu.
void ApplyMenuChoice(int player, int menu, int choice);
// The gun-shop purchase of offer n (1-based) of the player's shop building.
int BuyGunShopItem(int player, int offer);
