// The host's per-step pass over the player records: each player's human is
// kept in step with his record (controls in; health and carried items out).
#include "rules/player_step.h"

#include "humans/human.h"
#include "items/item.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

constexpr int SUMMARY_SLOTS = PLAYER_HANDS_SUMMARY_SLOTS;  // human slots 0..6; slot 7 is not shown
constexpr int32_t MAX_HOLDING = 10000;

bool ItemValid(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse;
}

void CopyControls(Player* p, Human* h)
{
    if (h->vehicleIndex == -1) {
        if (p->controlMode == 1) {
            for (int k = 0; k < 4; k++)
                h->controlAxes[k] = p->inputs[k];
            h->lookYawInput = p->inputs[4];
            h->lookPitchInput = p->inputs[5];
        } else {
            // Without on-foot control the view follows the body.
            h->lookYawInput = h->yaw;
            h->lookPitchInput = h->pitch;
        }
    } else if (p->controlMode == 2 || p->controlMode == 3) {
        for (int k = 0; k < 4; k++)
            h->controlAxes[k] = p->inputs[k];
        h->lookYawInput = p->inputs[4];
        h->lookPitchInput = p->inputs[5];
    }
}

void SummariseSlots(Player* p, const Human* h)
{
    for (int k = 0; k < SUMMARY_SLOTS; k++) {
        const HumanSlot* s = &h->slots[k];
        PlayerHandsSummary* e = &p->handsSummary[k];
        const int count = s->count < 0 ? 0 : s->count > HUMAN_SLOT_ITEMS ? HUMAN_SLOT_ITEMS : s->count;
        e->count = count;
        for (int i = 0; i < count; i++) {
            const int item = s->items[i];
            if (!ItemValid(item)) {
                e->codes[i] = 0;
                continue;
            }
            e->codes[i] = k <= 1 ? HandSummaryWord(item) : (items[item].type & 0xff);
        }
    }
}

} // namespace

int32_t HandSummaryWord(int item)
{
    if (!ItemValid(item))
        return 0;
    const Item* it = &items[item];
    int32_t word = it->type & 0xff;
    const bool typeKnown = it->type >= 0 && it->type < MAX_ITEM_TYPES;
    const bool holds = it->childCount > 0;
    if (typeKnown && itemTypes[it->type].isGun && holds) {
        word |= SUMMARY_LOADED;
        const int magazine = it->children[0];
        if (ItemValid(magazine) && items[magazine].count == 0)
            word |= SUMMARY_EMPTY_MAGAZINE;
    }
    if (it->type == ITEM_OPEN_BRIEFCASE && holds)
        word |= SUMMARY_LOADED;
    if (typeKnown && itemTypes[it->type].capacity > 0)
        word |= it->count << 8;
    return word;
}

int32_t PlayerNetWorth(int player, double factor)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    const Player* p = &players[player];
    if (!IsCorporationIndex(p->corporation))
        return p->money;
    const float price = (float)((double)stockRecords[p->corporation].price * factor);
    return (int32_t)((float)p->money + price * (float)p->shares);
}

void BuyShares(int player, int n)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    if (!IsCorporationIndex(p->corporation) || n <= 0)
        return;
    if (p->shares > MAX_HOLDING - 1)
        n = 0;
    else if (p->shares + n > MAX_HOLDING - 1)
        n = MAX_HOLDING - p->shares;
    StockRecord* s = &stockRecords[p->corporation];
    const float cost = s->price * (float)n;
    if (!((float)p->money > cost))
        return;
    s->totalShares += n;
    p->money = (int32_t)((float)p->money - cost);
    p->shares += n;
}

void UpdatePlayers()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse)
            continue;
        if (p->respawnDelay > 0)
            p->respawnDelay -= 1;
        const int hi = p->humanIndex;
        if (hi >= 0 && hi < MAX_HUMANS && humans[hi].inUse) {
            Human* h = &humans[hi];
            CopyControls(p, h);
            h->controlFlags = p->controlFlags;
            p->healthShown = h->health > 0 ? h->health : 0;
            SummariseSlots(p, h);
        }
        if (gameMode == GAME_MODE_WORLD)
            p->budget = IsCorporationIndex(p->corporation) ? corporationPools[p->corporation].budget : 0;
        p->previousControlFlags = p->controlFlags;
    }
}
