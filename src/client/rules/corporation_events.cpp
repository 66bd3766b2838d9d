// The corporation events the host posts from the rules' own records: a
// mission record's state and texts and the share prices, each packed by the
// event ring's From functions (sim/game_events.h).
#include "rules/corporation_events.h"

#include <cstdint>

#include "rules/corporation.h"
#include "sim/game_events.h"
#include "sim/game_state.h"

int PostCorporationSlotEvent(int corporation, int slot)
{
    if (!isHost)
        return 0;
    return PostCorporationSlotEventFrom(corporation, slot, CorporationMissionWords(corporation, slot));
}

int PostStockPricesEvent()
{
    if (!isHost)
        return 0;
    float prices[CORPORATION_COUNT];
    int32_t tenths[CORPORATION_COUNT];
    for (int k = 0; k < CORPORATION_COUNT; k++)
        prices[k] = CorporationSharePrice(k);
    PostStockPricesEventFrom(prices, tenths);
    for (int k = 0; k < CORPORATION_COUNT; k++)
        SetCorporationPriceTenths(k, tenths[k]);
    return 1;
}

int PostCorporationTextEvent(int corporation, int slot, int chunk, int count)
{
    if (!isHost)
        return 0;
    return PostCorporationTextEventFrom(corporation, slot, chunk, count,
                                        CorporationMissionWords(corporation, slot));
}

int PostCorporationTextEvents(int corporation, int slot)
{
    if (!isHost)
        return 0;
    return PostCorporationTextEventsFrom(corporation, slot, CorporationMissionWords(corporation, slot));
}
