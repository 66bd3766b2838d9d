// World-mode corporate offices: joining, applying, quitting, the manager's
// hiring and firing, supplies bought from the corporate budget, cash moved
// between the hands and the budget, and the corporation phone that goes
// with the manager's post. Host only.
#pragma once

#include <cstdint>

constexpr int32_t MENU_OFFICE_JOIN = 20;
constexpr int32_t MENU_OFFICE_FIRST_PAGE = 21;
constexpr int32_t MENU_OFFICE_HIRE = 22;
constexpr int32_t MENU_OFFICE_FIRE = 23;
constexpr int32_t MENU_OFFICE_QUIT = 24;
constexpr int32_t MENU_OFFICE_SUPPLIES = 25;
constexpr int32_t MENU_OFFICE_LAST = 26;
constexpr int32_t MENU_CODE_NAVIGATION = 1 << 24;
constexpr int32_t APPLICANTS_MAX = 32;
constexpr int32_t CORPORATION_PHONE_PRICE = 100;

// The corporation phone's number: (corporation + 1) x 1111.
int32_t CorporationPhoneNumber(int corporation);
// The office a point stands in: the highest corporation whose base holds
// it (x and z); -1 none. The menus and the choices both use this rule.
int FindOfficeAt(float x, float z);
// Applies a choice of the office menus 20..26 for a player with a human.
// Returns 0.
int HandleOfficeMenuChoice(int player, int menu, int code);
// Takes the player off every corporation's applicant list.
void RemoveFromApplicantLists(int player);
// Makes the player manager of a corporation without one (credit limit from
// his rating in World mode, a new corporation phone, an announcement).
// Returns 0.
int MakeCorporationManager(int corporation, int player);
// Deletes the corporation's phones, hanging up their calls.
void RemoveCorporationPhones(int corporation);
