// The six corporations and their stock. The level generation fills each
// office's places (base and safe boxes, office and respawn points, garage
// doors, parking slots); the game rules keep the people, missions and money
// in the same record; the stock records and the pools hold the share price,
// the shares in circulation and the corporation's account.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/corporation.h"
#include "records/mission_record.h"
#include "sim/event_packing.h"


// The corporation's mission record (words), null outside 0..5 and 0..15.
int32_t* CorporationMissionWords(int corporation, int slot);
// The corporation's share price; 0 outside 0..5.
float CorporationSharePrice(int corporation);
// Takes count shares out of the corporation's total (a death's share
// penalty); ignored outside 0..5.
void RemoveCorporationShares(int corporation, int32_t count);
// Sets the price from tenths (price and priceTimesTen); ignored outside 0..5.
void SetCorporationPriceTenths(int corporation, int32_t tenths);

// Point inside the base box in x and z (min inclusive, max exclusive),
// widened by margin; 0 for a corporation outside 0..5.
int IsInCorporationBase(const Vec3* point, int corporation, float margin);
// Point inside the inner box on all three axes, widened by margin.
int IsInCorporationInnerBox(const Vec3* point, int corporation, float margin);

// At level start, after the level is generated: numbers the labs and gives
// office and lab computers their file systems, as the game mode asks.
void SetupCorporationOffices();

// Start-up state: records zeroed, no managers, price 100.0, 100 shares.
void ResetCorporations();
