// The corporations and their stock: mission records and share prices.
#pragma once

#include <cstdint>

// A mission record is MISSION_RECORD_WORDS int32 words with its text from
// word MISSION_TEXT_WORD (sim/event_packing.h); null when the rules hold no
// such record.
int32_t* CorporationMissionWords(int corporation, int slot);
// The corporation's share price, and where the price in tenths is kept.
float CorporationSharePrice(int corporation);
void SetCorporationPriceTenths(int corporation, int32_t tenths);
