// The Round shop menu's choices.
#include "rules/round_shop.h"

#include <cstdio>

#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/money_rules.h"
#include "rules/player_step.h"
#include "rules/shops.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

// The low byte of a choice code is the action. FireMember also reads a player index from the bits
// above bit 15, so one int32 carries both.
constexpr int32_t MENU_CODE_ACTION = 0xFF;
constexpr int SHOP_TABS = 6;
constexpr int SHOP_ENTRIES = 8;
constexpr int MAX_HAND_SLOT = 6;
// Item bought by each entry of the three item tabs; -1 none.
constexpr int32_t SHOP_ITEMS[3][SHOP_ENTRIES] = {
    {ITEM_9MM, ITEM_MP5, ITEM_AK47, ITEM_M16, ITEM_UZI, -1, -1, -1},
    {ITEM_9MM_MAGAZINE, ITEM_MP5_MAGAZINE, ITEM_AK47_MAGAZINE, ITEM_M16_MAGAZINE, ITEM_UZI_MAGAZINE, -1, -1, -1},
    {ITEM_BANDAGE, -1, -1, -1, -1, -1, ITEM_GRENADE, ITEM_BRIEFCASE},
};
// A purchase that changes how the player looks: word is the index into Player::appearance and look
// the value stored there.
struct ClothingEntry
{
    int32_t price;
    int word;
    int32_t look;
};
// Equipment codes 1 to 5 pick these rows as code - 1. The third row of SHOP_ITEMS holds -1 at
// those same codes, so the two tables must change together.
constexpr ClothingEntry CLOTHING[5] = {
    {5000, PLAYER_LOOK_CLOTHING, 3},    {20000, PLAYER_LOOK_CLOTHING, 8}, {100000, PLAYER_LOOK_CLOTHING, 7},
    {10000, PLAYER_LOOK_NECKLACE, 1}, {1000000, PLAYER_LOOK_NECKLACE, 2},
};
constexpr int32_t SHARE_LOTS[4] = {1, 10, 100, 1000};

// Indices 0, 4 and 8 are the diagonal of the nine-element matrix; bought items and keys are
// created with this unrotated orientation.
Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// Creates the item at the buyer's pelvis before taking any money, so a failed creation costs
// nothing and does not count as a purchase.
void BuyItem(int player, int human, int32_t type)
{
    Player* p = &players[player];
    const int32_t price = itemTypes[type].price;
    // The price test is skipped for free items, so a player with negative money can still take
    // one. Free items count towards the purchase limit like the others.
    if (p->shopPurchases >= PURCHASES_PER_MINUTE || (p->money < price && price != 0))
        return;
    const Mat3 r = Identity();
    const int item = vl_CreateItem(type, &humans[human].bones[BONE_PELVIS].position, nullptr, &r);
    if (item < 0)
        return;
    // A briefcase goes to the slots bounded by 0 and 1, anything else to those from 2 to
    // MAX_HAND_SLOT.
    if (type == ITEM_BRIEFCASE)
        PutIntoFirstSlot(item, human, 0, 1);
    else
        PutIntoFirstSlot(item, human, 2, MAX_HAND_SLOT);
    p->money -= price;
    if (gameMode == GAME_MODE_ROUND)
        PostPlayerStateEvent(player);
    p->shopPurchases++;
}

// The look is stored twice: in the player's appearance words and on the current human, as outfit
// or necklace. Both must be written, or the player record and the body would disagree.
void BuyLook(int player, int human, const ClothingEntry& e)
{
    Player* p = &players[player];
    if (p->money < e.price)
        return;
    humanChangeCounter[human]++;
    p->appearance[e.word] = e.look;
    if (e.word == PLAYER_LOOK_CLOTHING)
        humans[human].outfit = e.look;
    else
        humans[human].necklace = e.look;
    p->money -= e.price;
    PostPlayerInfoEvent(player);
}

// Sells one of the corporation car offers. The offer must be open and affordable, and the buyer
// must stand in the base of his own corporation. The car is spawned before the payment, so when no
// car can be placed the money and the offer stay as they were.
void BuyRoundCar(int player, int human, int entry)
{
    Player* p = &players[player];
    if (entry < 0 || entry >= ROUND_CAR_OFFERS)
        return;
    RoundCarOffer* offer = &roundCarOffers[entry];
    const Vec3 at = humans[human].bones[BONE_PELVIS].position;
    if (!offer->inUse || p->money < offer->price || !IsCorporationIndex(p->corporation) ||
        !IsInCorporationBase(&at, p->corporation, 0.0f))
        return;
    const int vehicle = SpawnCorporationCar(offer->type, p->corporation, offer->colour);
    if (vehicle < 0)
        return;
    const Mat3 r = Identity();
    const int key = vl_CreateItem(ITEM_KEY, &at, nullptr, &r);
    if (key >= 0) {
        // Ties the key to the car just spawned through its vehicle index.
        items[key].keyVehicle = vehicle;
        PutIntoFirstSlot(key, human, 2, MAX_HAND_SLOT);
    }
    p->money -= offer->price;
    PostPlayerStateEvent(player);
    // Each offer sells once: the inUse test above refuses this entry until the offer is filled
    // again.
    offer->inUse = 0;
}

// Decides what a fired member loses: guns, types with a capacity above 0, grenades, bandages and
// keys. Items that match none of these tests are passed over by FireMember.
bool IsConfiscated(int item)
{
    const ItemType& t = itemTypes[items[item].type];
    const int32_t type = items[item].type;
    return t.isGun || t.capacity > 0 || type == ITEM_GRENADE || type == ITEM_BANDAGE || type == ITEM_KEY;
}

// The manager's firing: the fired member loses his weapons, keys and body,
// his shares are sold and he leaves the team for good.
void FireMember(int manager, int32_t code)
{
    const Player* m = &players[manager];
    const int k = m->corporation;
    // Only the current manager of the corporation gets further. The index check comes first
    // because k is then used to read corporations.
    if (!IsCorporationIndex(k) || corporations[k].manager != manager || (code & MENU_CODE_ACTION) != SHOP_FIRE_CODE)
        return;
    // HandleRoundShopChoice has already checked the manager's human index; a new caller must do
    // the same before humans[mh] is read.
    const int mh = m->humanIndex;
    if (!IsInCorporationBase(&humans[mh].bones[BONE_PELVIS].position, k, 0.0f))
        return;
    Corporation* c = &corporations[k];
    // The member's player index sits in the upper 16 bits: code 0x00050006 has action 6, the
    // firing, and names player 5. The unsigned shift keeps the result within 0 to 65535, so only
    // the upper bound needs a test.
    const int member = (int)((uint32_t)code >> 16);
    // A full fired list refuses the firing, which keeps the append below inside the array. A
    // manager cannot fire himself, and the range test must stay ahead of the reads of
    // players[member].
    if (c->firedAccountCount >= CORPORATION_FIRED_ACCOUNTS || member == manager || member >= MAX_PLAYERS ||
        !players[member].inUse || players[member].corporation != k)
        return;
    Player* f = &players[member];
    // A player without a roster record has nothing to bar from the team.
    if (f->accountIndex >= 0)
        c->firedAccounts[c->firedAccountCount++] = f->accountIndex;
    const int h = f->humanIndex;
    if (h >= 0 && h < MAX_HUMANS && humans[h].inUse) {
        for (const HumanSlot& slot : humans[h].slots) {
            for (int i = 0; i < slot.count && i < HUMAN_SLOT_ITEMS; i++) {
                const int item = slot.items[i];
                if (item < 0 || item >= MAX_ITEMS || !items[item].inUse || !IsConfiscated(item))
                    continue;
                items[item].lifetime = 0;
                if (items[item].childCount > 0) {
                    const int child = items[item].children[0];
                    items[child].lifetime = 0;
                    TakeItemFromContainer(child, item);
                }
            }
        }
        // The body goes only after the loop, which still reads its slots.
        DeleteHuman(h);
    }
    // The shares are sold while the member still belongs to the corporation; the stocks menu
    // likewise calls SellShares only for a player who has one.
    SellShares(member, f->shares);
    f->corporation = CORPORATION_NONE;
    f->isManager = 0;
    PostPlayerInfoEvent(member);
    PostPlayerStateEvent(member);
    char text[128];
    std::snprintf(text, sizeof text, "%s has been fired from %s", f->name, corporationNames[k]);
    if (isHost)
        PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
}

} // namespace

// Tab codes are handled first and only switch the menu; any other code is read according to the
// menu that is open. The player and human checks here are what the buying and firing helpers rely
// on when they index the tables.
int HandleRoundShopChoice(int player, int32_t code)
{
    if (player < 0 || player >= MAX_PLAYERS || !players[player].inUse)
        return 0;
    Player* p = &players[player];
    const int human = p->humanIndex;
    if (human < 0 || human >= MAX_HUMANS || !humans[human].inUse)
        return 0;
    const int32_t action = code & MENU_CODE_ACTION;
    // Code 130, for example, gives 14 + (130 - 128) = 16, the equipment menu.
    if (action >= SHOP_TAB_FIRST_CODE && action < SHOP_TAB_FIRST_CODE + SHOP_TABS) {
        p->menu = MENU_SHOP_WEAPONS + (action - SHOP_TAB_FIRST_CODE);
        return 0;
    }
    switch (p->menu) {
    case MENU_SHOP_WEAPONS:
    case MENU_SHOP_AMMO:
    case MENU_SHOP_EQUIPMENT:
        // Clothing is tried before the item table. Codes 0, 6 and 7 of the equipment menu fall
        // through to SHOP_ITEMS and buy a bandage, a grenade or a briefcase.
        if (p->menu == MENU_SHOP_EQUIPMENT && code >= 1 && code <= 5) {
            BuyLook(player, human, CLOTHING[code - 1]);
        } else if (code >= 0 && code < SHOP_ENTRIES && SHOP_ITEMS[p->menu - MENU_SHOP_WEAPONS][code] >= 0) {
            BuyItem(player, human, SHOP_ITEMS[p->menu - MENU_SHOP_WEAPONS][code]);
        }
        break;
    case MENU_SHOP_VEHICLES:
        BuyRoundCar(player, human, code);
        break;
    case MENU_SHOP_STOCKS:
        if (!IsCorporationIndex(p->corporation))
            break;
        // Codes 0 to 3 buy and 4 to 7 sell the same lots: code 2 buys 100 shares and code 6 sells
        // 100.
        if (code >= 0 && code < 4)
            BuyShares(player, SHARE_LOTS[code]);
        else if (code >= 4 && code < 8)
            SellShares(player, SHARE_LOTS[code - 4]);
        PostPlayerStateEvent(player);
        break;
    case MENU_SHOP_MANAGER:
        // The whole code is passed on, because the member's index lies above the action byte.
        FireMember(player, code);
        break;
    default:
        break;
    }
    return 0;
}
