/*
 * Owns the global tables of corporations, stock, account pools and versus scores, and gives
 * index-checked access to them. Bad indices yield null or 0, or are ignored, so callers may pass a
 * player's corporation unchecked. ResetCorporations has to run before play, since zeroed tables
 * would name player 0 as manager.
 */
#include "rules/corporation.h"

#include <cstring>

Corporation corporations[CORPORATION_COUNT];
StockRecord stockRecords[CORPORATION_COUNT];
CorporationPool corporationPools[CORPORATION_COUNT];
int32_t versusScores[VERSUS_TEAMS];
const char* const corporationNames[CORPORATION_NAME_COUNT] = {
    "Rireriz Inc", "Vezudad", "VIZ International", "Razeru", "Radadari", "Vadudira", "team 7", "team 8",
};

int32_t* CorporationMissionWords(int corporation, int slot)
{
    if (!IsCorporationIndex(corporation) || slot < 0 || slot >= CORPORATION_MISSION_SLOTS)
        return nullptr;
    return corporations[corporation].missions[slot].words;
}

float CorporationSharePrice(int corporation)
{
    return IsCorporationIndex(corporation) ? stockRecords[corporation].price : 0.0f;
}

void RemoveCorporationShares(int corporation, int32_t count)
{
    if (IsCorporationIndex(corporation))
        stockRecords[corporation].totalShares -= count;
}

void SetCorporationPriceTenths(int corporation, int32_t tenths)
{
    if (!IsCorporationIndex(corporation))
        return;
    stockRecords[corporation].priceTimesTen = tenths;
    // Both forms of the price change together: 1005 tenths gives 100.5. The opening price stays.
    stockRecords[corporation].price = (float)tenths * 0.1f;
}

int IsInCorporationBase(const Vec3* point, int corporation, float margin)
{
    if (!IsCorporationIndex(corporation))
        return 0;
    const Corporation* c = &corporations[corporation];
    // With a box from 10 to 20 and margin 2, 8 is inside and 22 is not.
    return point->x >= c->baseBoxMin.x - margin && point->x < c->baseBoxMax.x + margin &&
           point->z >= c->baseBoxMin.z - margin && point->z < c->baseBoxMax.z + margin;
}

int IsInCorporationInnerBox(const Vec3* point, int corporation, float margin)
{
    if (!IsCorporationIndex(corporation))
        return 0;
    const Corporation* c = &corporations[corporation];
    return point->x >= c->safeBoxMin.x - margin && point->x < c->safeBoxMax.x + margin &&
           point->y >= c->safeBoxMin.y - margin && point->y < c->safeBoxMax.y + margin &&
           point->z >= c->safeBoxMin.z - margin && point->z < c->safeBoxMax.z + margin;
}

void ResetCorporations()
{
    std::memset(corporations, 0, sizeof(corporations));
    std::memset(corporationPools, 0, sizeof(corporationPools));
    versusScores[0] = versusScores[1] = 0;
    for (int i = 0; i < CORPORATION_COUNT; i++) {
        // 0 is a valid player index, so the cleared record needs -1 for no manager.
        corporations[i].manager = -1;
        StockRecord* s = &stockRecords[i];
        *s = StockRecord{};
        // The price is stored as tenths, float and whole number; the literals and
        // STOCK_START_PRICE_TENTHS must be changed together.
        s->totalShares = STOCK_BASE_SHARES;
        s->priceTimesTen = STOCK_START_PRICE_TENTHS;
        s->price = 100.0f;
        s->openingPrice = 100.0f;
        s->openingPriceWhole = STOCK_START_PRICE_TENTHS / 10;
    }
}
