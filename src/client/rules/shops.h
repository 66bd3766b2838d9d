// Shops: the car dealerships' and gun shops' offers and their restocking,
// the Round mode's list of cars for sale, and the purchases at dealerships,
// food counters and clothing stores. Host only.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int ROUND_CAR_OFFERS = 8;
constexpr int DEALER_OFFERS = 8;
constexpr int GUN_SHOP_OFFERS = 12;
constexpr int32_t DEALER_CARS_MAX = 3;      // cars a player may buy before the count drops
constexpr int32_t PURCHASES_PER_MINUTE = 10;
constexpr float DEALER_CAR_SPACING = 4.0f;

// One car of the Round mode's list.
struct RoundCarOffer
{
    int32_t inUse;
    int32_t type;    // VehicleType index
    int32_t colour;  // 0..5
    int32_t price;
};
extern RoundCarOffer roundCarOffers[ROUND_CAR_OFFERS];

// The vehicle creation the shops use (vl_CreateVehicle; a test may replace it).
extern int (*shopCreateVehicle)(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation,
                                int colour);

// A vehicle type drawn from the dealerships' car mix.
int DrawDealerCarType();
// The car-mix type that the draw r (taken modulo 16) picks; a Turbo asks
// for a further draw from `next` (called only then).
int32_t CarMixType(int r, int (*next)());
// Every dealership keeps each offer with chance 7/8 and is filled up to 8.
void RestockStores();
// Every gun shop offers the same 12 guns, magazines, bandage and grenade.
void StockGunShops();
// The World rules' name for the same.
void RestockGunShops();
// Drops each Round car with chance 1/8 and fills the free places (the
// Round set-up).
void RefreshRoundCarList();
// Buys offer choice (1-based) of the player's dealership: the car in the
// dealership's row of eight places, its key in a slot. Nothing is paid
// when no car could be made. Returns 0.
int BuyStoreCar(int player, int choice);
// A car of the type in the corporation's first free parking slot; -1 when
// none is free or no car could be made (the slot then stays free).
int SpawnCorporationCar(int type, int corporation, int colour);
// The same for the inventory restore, which names it so.
int ParkCorporationVehicle(int type, int corporation, int colour);
// 1 when Round car offer index (0..7) is for sale, with its type, colour
// and price; 0 for a sold offer or an index outside the list.
int RoundCarOfferInfo(int index, int* type, int* colour, int* price);
// A purchase at a food counter (offer 1 gives a Burger).
void BuyFood(int player, int choice);
// A purchase at a clothing store: offers 1..3 a suit, 4..5 an accessory;
// the look already worn costs nothing.
void BuyClothing(int player, int choice);
// The first of the human's slots first..last that takes the item; 1 put.
int PutIntoFirstSlot(int item, int human, int first, int last);

// Round list empty, vehicle creation back to vl_CreateVehicle.
void ResetShops();
