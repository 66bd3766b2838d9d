// Mission results: completion by a delivered disk (winners paid, prices
// moved, the other participants' records closed) and the expiry rating.
#include <cstdio>

#include "items/item.h"
#include "rules/corporation_events.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

// Closes mission records and turns their outcome into money, share prices and ratings. There are
// two ways in. CompleteMission starts from one delivered record, walks the records of every
// corporation for the same serial, settles each one and then bounds the prices. CloseMission rates
// a single record on its own and leaves share prices alone. Both set done and write the result
// text into the record before posting it.
bool IsAcquisition(const Mission* m)
{
    return m->type == MISSION_ACQUISITION || m->type == MISSION_ACQUISITION_CAR;
}

void SetText(Mission* m, const char* text)
{
    std::snprintf(m->text, sizeof m->text, "%s", text);
}

// The deal money still owed to the corporation lowers its price per share.
void SettleFunds(Mission* m, int corporation, bool winner)
{
    int32_t n = m->funds;
    if (n <= 0)
        return;
    StockRecord* s = &stockRecords[corporation];
    // A winner's deal money counts only up to floorPrice. With funds 5000, floorPrice 4000,
    // pendingFunds 2000 and 1000 shares, d is 2000 and the price drops by 2; a loser with the same
    // numbers drops by 3.
    if (winner && m->floorPrice < n)
        n = m->floorPrice;
    int32_t d = n - s->pendingFunds;
    if (d < 0)
        d = 0;
    s->pendingFunds = 0;
    if (s->totalShares > 0)
        s->price -= (float)d / (float)s->totalShares;
    // Clearing funds means a second settlement of this record returns at the top and cannot lower
    // the price again.
    m->funds = 0;
}

} // namespace

// Prices below the floor are raised to it; above the split price the
// shares split five for one and the members' holdings grow to match.
void ApplyMissionPriceBounds()
{
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        StockRecord* s = &stockRecords[c];
        if (s->price < MISSION_PRICE_FLOOR) {
            s->price = MISSION_PRICE_FLOOR;
        } else if (s->price > STOCK_SPLIT_PRICE) {
            s->price *= 0.2f;
            for (int p = 0; p < MAX_PLAYERS; p++) {
                if (!players[p].inUse || players[p].corporation != c)
                    continue;
                // The total must grow before the holding is multiplied: 10 shares add 40 to the
                // total and then become 50. A call splits a corporation at most once, so a price
                // of 3000 ends at 600.
                s->totalShares += 4 * players[p].shares;
                players[p].shares *= STOCK_SPLIT_FACTOR;
                PostPlayerStateEvent(p);
            }
        }
    }
}

void CompleteMission(int corporation, int record)
{
    const Mission* won = CorporationMission(corporation, record);
    if (!won || !won->inUse)
        return;
    const int32_t serial = won->serial;
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
            Mission* m = CorporationMission(c, k);
            // Skipping done records keeps a repeated delivery from paying or moving prices twice.
            if (!m->inUse || m->done || m->serial != serial)
                continue;
            if (m->targetItem >= 0 && m->targetItem < MAX_ITEMS)
                items[m->targetItem].lifetime = 0;
            m->done = 1;
            StockRecord* s = &stockRecords[c];
            if (c == corporation) {
                s->price *= 1.0f + m->gainFactor;
                for (int p = 0; p < MAX_PLAYERS; p++) {
                    if (!players[p].inUse || players[p].corporation != c)
                        continue;
                    players[p].money += m->value;
                    if (gameMode == GAME_MODE_ROUND)
                        PostPlayerStateEvent(p);
                }
                SetText(m, IsAcquisition(m) ? "Acquisition:  Success" : "Transaction:  Success");
                PostCorporationTextEvents(c, k);
            } else if (m->value > 0) {
                s->price *= 1.0f + m->lossFactor;
                SetText(m, IsAcquisition(m)                          ? "Acquisition:  Failed"
                           : m->type == MISSION_TRANSACTION_SELLER ? "Transaction:  Success"
                                                                   : "Transaction:  Failed");
                PostCorporationTextEvents(c, k);
            }
            SettleFunds(m, c, c == corporation);
        }
    }
    // Runs after all settlements, since SettleFunds can push a price under the floor.
    ApplyMissionPriceBounds();
    PostStockPricesEvent();
}

int CloseMission(int corporation, int record, int success, int cash)
{
    Mission* m = CorporationMission(corporation, record);
    if (!m)
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, IsAcquisition(m) ? "Acquisition(%d)" : "Transaction(%d)", record + 1);

    int32_t r;
    if (IsAcquisition(m)) {
        // Ratings are in tens of money. Success with value 5000 and cash 300 gives 500 + 30 = 530;
        // failure without cash gives -10.
        r = (success ? m->value / 10 : -10) + cash / 10;
    } else if (m->type == MISSION_TRANSACTION_SELLER) {
        const int32_t t = cash / 10 - m->funds / 10;
        // A seller who got at least the agreed funds earns 50 extra. Cash 6000 against funds 5000
        // gives 100, then 150, and 160 on success; cash 4000 gives -100, which success softens to
        // -10.
        r = t >= 0 ? t + 50 : t;
        if (success)
            r = r < -10 ? -10 : r + 10;
    } else {
        const int32_t t = cash / 10 - m->funds / 10;
        r = success ? t + m->value / 10 : t;
    }

    for (int p = 0; p < MAX_PLAYERS; p++) {
        if (!players[p].inUse || players[p].corporation != corporation)
            continue;
        // Every member gets the full rating, not a share of it. A negative one lowers the score
        // but takes no money; 530 pays 5300.
        players[p].score += r;
        if (r > 0)
            players[p].money += 10 * r;
    }
    // The clock alone picks the word, so a successful record closed at or after its expiry still
    // reads Expired.
    std::snprintf(m->text, sizeof m->text,
                  worldClock >= m->expiry ? "%s: Expired    Rating:  %d" : "%s: Complete   Rating:  %d", name, r);
    m->done = 1;
    PostCorporationTextEvents(corporation, record);
    return 0;
}

void FinishCorporationMission(int corporation, int slot, int success, int bonus)
{
    CloseMission(corporation, slot, success, bonus);
}
