// The local player's in-game menu: drawn from the menu number, building and
// entry list the host sends; its only output is the chosen value.
#pragma once

#include <cstdint>

// Shortcut scancodes of the menus.
constexpr int MENU_KEY_R = 21;
constexpr int MENU_KEY_1 = 30;

// Colour words of the car offers, indices 0..5.
constexpr int CAR_COLOUR_COUNT = 6;
extern const char* const carColourNames[CAR_COLOUR_COUNT];

// Draws the player's open menu. *menuOpen is the shown flag the Tab key
// toggles: kinds 1 and 2 force it on, kind 0 off, "Done" clears it. A chosen
// value goes to Player.menuChoice.
void DrawPlayerMenu(int player, int32_t* menuOpen);

// The menus DrawPlayerMenu chooses between, by Player.menu.
void DrawTeamMenu(int player);
void DrawBuySellMenu(int player, int32_t* menuOpen);
void DrawStoreMenu(int player, int32_t* menuOpen);
void DrawBuildingMenu(int player, int32_t* menuOpen);
void DrawBankMenu(int player, int32_t* menuOpen);
void DrawShopMenu(int player, int32_t* menuOpen);
void DrawWorldShopMenu(int player, int32_t* menuOpen);
