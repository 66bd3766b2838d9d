// Functions the player rules call that other parts of the program define:
// the traffic and bot targeting of the vehicles, the office, shop, share and
// mission rules, the chat commands of the listen server and the computer's
// keyboard. Declared here with the signatures the callers rely on; the
// stand-in bodies in pending_calls.cpp go as each real definition arrives.
#pragma once

#include <cstdint>

// [SECTION] Traffic and bots

// Places an AI traffic car on a street (side 0/1, lane, place 0..1 along the
// street); the driver's index, -1 when the driver table is full.
int SpawnTrafficCar(int type, int colour, int street, int side, int lane, float place);
// Refreshes the bot's target list (Player.botTargets) from what its human sees.
void UpdateBotTargets(int player, int human);
// One step of an AI driver: steering, target speed and stuck count.
void StepAIDriver(int driver);

// [SECTION] Offices, shops, shares and missions

// Sells n of the player's shares back to his corporation.
void SellShares(int player, int n);
// A choice on a World office page (menus 20..26).
void HandleOfficeMenuChoice(int player, int menu, int32_t code);
// A choice on a Round shop tab (menus 14..19).
int HandleRoundShopChoice(int player, int code);
// Buys the car offer n (1-based) of the player's car dealer.
int BuyStoreCar(int player, int offer);
// Settles the corporation's mission record as delivered.
void CompleteMission(int corporation, int record);
// Takes the player out of every corporation's applicant list.
void RemoveFromApplicantLists(int player);
// Appoints and announces the player as the corporation's manager.
int MakeCorporationManager(int corporation, int player);
// Creates a car of the type at the corporation's parking slot; -1 when the
// slot is taken or out of range.
int ParkCorporationVehicle(int type, int corporation, int slot);
// Moves the player into a corporation (uniform, membership, events).
void SetPlayerCorporation(int player, int corporation);

// [SECTION] Server and computer

// Runs a chat command of the player; non-zero when the text was a command.
int RunChatCommand(int player, const char* text);
// A key typed into a held computer.
void ComputerKeyInput(int item, int key);

// [SECTION] Sounds

// The sound slot of the keypad tone of each digit 0..9, -1 none loaded.
extern int32_t keypadToneSounds[10];

// [SECTION] Server roster

// Accounts in the listen server's roster.
int ServerAccountCount();
// The account's name ("" outside the roster).
const char* ServerAccountName(int account);
// Sets the account's ban count-down.
void SetServerAccountBan(int account, int countdown);
// Sets the account's rating.
void SetServerAccountRating(int account, int rating);

// [SECTION] Round car offers

// Offers of the Round car tab.
constexpr int ROUND_CAR_OFFERS = 8;
// 1 when Round car offer `index` is for sale, with its vehicle type, colour
// and price; 0 for a sold or empty offer.
int RoundCarOfferInfo(int index, int* type, int* colour, int* price);

// [SECTION] Shops at game start

// Keeps 7 in 8 of each car dealer's offers and fills them back to 8.
void RestockStores();
// Gives every gun shop its twelve fixed offers.
void StockGunShops();
