// The host's answer to a menu-choice command. A choice counts only for the
// menu the host has open for the player; every purchase checks money and
// limits first and charges only for an item that was made.
#include "rules/menu_choices.h"

#include <cstring>

#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/pending_calls.h"
#include "rules/player_step.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

namespace {

// "Ready" in the team menu is one flag under two names: the role word the
// round's pay goes by, and the ready word the modes' waits and the team
// screen read (and the state message carries to the clients). Setting only
// the first left every wait deaf to the button.
void SetPlayerReady(Player* p, int ready)
{
    p->role = ready;
    p->ready = ready;
}

constexpr int WEAPON_CHOICES = 4;
// Entry choice - 1 is what the player gets. baseWeapons and baseAmmo share one bound in
// BaseItemChoice, so both must keep WEAPON_CHOICES entries in menu order.
constexpr int32_t baseWeapons[WEAPON_CHOICES] = {ITEM_9MM, ITEM_MP5, ITEM_AK47, ITEM_M16};
constexpr int32_t baseAmmo[WEAPON_CHOICES] = {ITEM_9MM_MAGAZINE, ITEM_MP5_MAGAZINE, ITEM_AK47_MAGAZINE,
                                              ITEM_M16_MAGAZINE};
constexpr int CLOTHING_CHOICES = 5;
constexpr int32_t clothingValues[CLOTHING_CHOICES] = {3, 8, 7, 1, 2};  // outfits for 1..3, necklaces for 4..5
constexpr int32_t WHITE_SUIT_OUTFIT = 7;
constexpr int SHARE_CHOICES = 8;
constexpr int32_t shareAmounts[SHARE_CHOICES / 2] = {1, 10, 100, 5000};
constexpr int BILL_CHOICES = 6;   // withdrawals of bill codes 1..6
constexpr int32_t DEPOSIT_CHOICE = 7;
constexpr int SMALL_BILL_CODES = 2;   // $5 and $10 count against the small-bill limit
constexpr int FIRST_STORE_SLOT = 2;
constexpr int LAST_STORE_SLOT = 6;
constexpr float BANDAGE_REACH = 0.75f;
constexpr int TEAM_CHOICES = 3;
constexpr int32_t CHOICE_OBSERVER = 4;
constexpr int32_t CHOICE_READY = 5;
constexpr int32_t CHOICE_ENTER_CITY = 1;
constexpr int32_t CHOICE_RESPAWN_AT_BASE = 2;
constexpr int MISSION_WORD_TARGET_ITEM = 4;
// The price factor and the share factor must stay reciprocal (0.2 and 5), so that a split leaves
// the worth of a holding unchanged: 10 shares at 100 become 50 at 20.
constexpr float SPLIT_FACTOR = 0.2f;
constexpr int32_t SPLIT_SHARE_FACTOR = 5;

bool HumanValid(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool ItemValid(int i)
{
    return i >= 0 && i < MAX_ITEMS && items[i].inUse;
}

// Gives the first item in the slot, or -1 when the slot is empty or its index is stale. The caller
// must pass a valid human and slot, as neither is checked here.
int HandItem(int human, int hand)
{
    const HumanSlot* s = &humans[human].slots[hand];
    return s->count > 0 && ItemValid(s->items[0]) ? s->items[0] : -1;
}

// A type outside the table costs 0, which the buying code treats as free.
int TypePrice(int type)
{
    return type >= 0 && type < MAX_ITEM_TYPES ? itemTypes[type].price : 0;
}

Mat3 Identity()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// Creates an item at the human and offers it to his slots first..last; the
// item, or -1 when none could be made.
int CreateIntoSlot(int human, int type, int first, int last)
{
    const Mat3 r = Identity();
    const int item = vl_CreateItem(type, &humans[human].position, nullptr, &r);
    if (item == -1)
        return -1;
    // The first slot that accepts the item ends the search. If all are full, the item stays at the
    // human's position and its index is still returned, so the callers charge for it.
    for (int slot = first; slot <= last; slot++)
        if (PutItem(item, -1, human, slot))
            break;
    return item;
}

bool InBase(const Player* p, int human)
{
    // The index test must come first, because the base lookup is only meant for a real
    // corporation.
    return IsCorporationIndex(p->corporation) &&
           IsInCorporationBase(&humans[human].position, p->corporation, 0.0f) != 0;
}

bool IsFired(int corporation, int32_t identity)
{
    const Corporation* c = &corporations[corporation];
    const int count = c->firedAccountCount < 0                           ? 0
                      : c->firedAccountCount > CORPORATION_FIRED_ACCOUNTS ? CORPORATION_FIRED_ACCOUNTS
                                                                           : c->firedAccountCount;
    for (int i = 0; i < count; i++)
        if (c->firedAccounts[i] == identity)
            return true;
    return false;
}

// Handles the team screen while the round is waiting to start. Choices 1..3 join corporations
// 0..2, 4 leaves to observe and 5 toggles ready. Joining or leaving clears the ready flag and
// starts a delay that blocks the next change.
void TeamChoice(int player, int choice)
{
    Player* p = &players[player];
    if (roundState != ROUND_STATE_WAITING)
        return;
    // Teams close for the last part of the countdown, except in versus mode. Ready is handled
    // outside this test, so it still works after teams have closed.
    if ((roundTimer >= TEAM_CHOICE_CLOSING_TICKS || gameMode == GAME_MODE_VERSUS) && p->teamChangeDelay == 0) {
        if (choice >= 1 && choice <= TEAM_CHOICES) {
            const int corporation = choice - 1;
            // A fired account cannot rejoin that corporation; the choice is dropped without a
            // delay or an event.
            if (IsFired(corporation, p->accountIndex))
                return;
            const int before = p->corporation;
            p->corporation = corporation;
            LogTeamChange(player, before);
            p->teamChangeDelay = TEAM_CHANGE_DELAY;
            SetPlayerReady(p, 0);
        } else if (choice == CHOICE_OBSERVER) {
            // A manager who leaves frees the post, and the list of fired accounts is emptied with
            // it, so those players may join again.
            if (IsCorporationIndex(p->corporation) && corporations[p->corporation].manager == player) {
                corporations[p->corporation].manager = -1;
                corporations[p->corporation].firedAccountCount = 0;
            }
            // Shares are sold while p->corporation still names the corporation they belong to; the
            // next lines replace it.
            SellShares(player, p->shares);
            const int before = p->corporation;
            p->corporation = CORPORATION_NONE;
            LogTeamChange(player, before);
            p->isManager = 0;
            PostPlayerStateEvent(player);
            p->teamChangeDelay = TEAM_CHANGE_DELAY;
            SetPlayerReady(p, 0);
            PostPlayerInfoEvent(player);
            return;
        }
    }
    if (choice == CHOICE_READY) {
        if (p->role == 0) {
            SetPlayerReady(p, 1);
            PostPlayerInfoEvent(player);
            return;
        }
        // Taking ready back is possible only while more than READY_LOCK_TICKS remain; after that
        // the flag stays set.
        if (roundTimer > READY_LOCK_TICKS)
            SetPlayerReady(p, 0);
    }
    PostPlayerInfoEvent(player);
}

void BaseScreenChoice(int player, int choice)
{
    if (players[player].respawnDelay != 0)
        return;
    if (choice == CHOICE_ENTER_CITY) {
        // The corporation is dropped before the respawn, so RespawnPlayer already sees a player of
        // no corporation. The other choice keeps it.
        SetPlayerCorporation(player, CORPORATION_NONE);
        RespawnPlayer(player);
    } else if (choice == CHOICE_RESPAWN_AT_BASE) {
        RespawnPlayer(player);
    }
}

// Sells the car belonging to the key in the first hand. Only a car in use with health left pays,
// at CAR_RESALE_FACTOR of its list price, and an unknown vehicle type pays 0. The key is used up
// in either case.
void SellCar(int player, int human)
{
    const int key = HandItem(human, 0);
    if (key == -1 || items[key].type != ITEM_KEY)
        return;
    const int v = items[key].keyVehicle;
    const bool vehicleIndex = v >= 0 && v < MAX_VEHICLES;
    if (vehicleIndex && vehicles[v].inUse && vehicles[v].health > 0) {
        const BuiltInVehicleType* type = GetBuiltInVehicleType(vehicles[v].type);
        const float price = type != nullptr ? (float)type->price : 0.0f;
        players[player].money = (int32_t)((float)players[player].money + CAR_RESALE_FACTOR * price);
    }
    items[key].lifetime = 0;
    if (vehicleIndex)
        vehicles[v].lifetime = 0;
}

// Serves the building recorded in shopBuilding. Choice n means offer n - 1, and offerCount is
// clamped to the table, so a choice beyond the listed offers does nothing. What a purchase does
// depends on the kind of building.
void ShopChoice(int player, int human, int choice)
{
    Player* p = &players[player];
    if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_STORE_FRONT;
        return;
    }
    const int s = p->shopBuilding;
    if (placedBuildings == nullptr || s < 0 || s >= placedBuildingCount)
        return;
    const PlacedBuilding* b = &placedBuildings[s];
    const int offers = b->offerCount < 0 ? 0 : b->offerCount > MAX_SHOP_OFFERS ? MAX_SHOP_OFFERS : b->offerCount;
    if (choice < 1 || choice > offers)
        return;
    const ShopOffer* offer = &b->offers[choice - 1];
    if (b->kind == BUILDING_SUIT_SHOP) {
        if (p->money < offer->price)
            return;
        if (choice <= CLOTHING_CHOICES) {
            const int32_t value = clothingValues[choice - 1];
            // Choices 1..3 write the outfit word and 4..5 the necklace word. Choice 2, for
            // example, sets outfit 8.
            const bool outfit = choice <= 3;
            int32_t* word = &p->appearance[outfit ? PLAYER_LOOK_CLOTHING : PLAYER_LOOK_NECKLACE];
            // Picking what is already worn costs nothing. A real change goes to the player record,
            // for later bodies, and to the present human, with his change counter raised.
            if (*word != value) {
                humanChangeCounter[human] += 1;
                p->money -= offer->price;
                *word = value;
                if (outfit)
                    humans[human].outfit = value;
                else
                    humans[human].necklace = value;
            }
        }
        PostPlayerInfoEvent(player);
        if (gameMode == GAME_MODE_ROUND)
            PostPlayerStateEvent(player);
    } else if (b->kind == BUILDING_CAR_DEALER) {
        BuyStoreCar(player, choice);
        // The store front comes back whether or not the car was bought.
        p->menu = MENU_STORE_FRONT;
    } else if (b->kind == BUILDING_GUN_SHOP) {
        BuyGunShopItem(player, choice);
    } else if (b->kind == BUILDING_BURGER_BAR) {
        if (p->shopPurchases >= BASE_PURCHASE_LIMIT || offer->price > p->money)
            return;
        if (choice == 1 && CreateIntoSlot(human, ITEM_BURGER, 0, LAST_STORE_SLOT) == -1)
            return;
        p->money -= offer->price;
        p->shopPurchases += 1;
    }
}

// Shared by the weapon and ammunition menus, which differ only in the table passed in.
void BaseItemChoice(int player, int human, const int32_t* table, int choice)
{
    Player* p = &players[player];
    if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_BASE_COUNTER;
        return;
    }
    if (choice < 1 || choice > WEAPON_CHOICES)
        return;
    const int type = table[choice - 1];
    const int price = TypePrice(type);
    // An item priced 0 can be taken with no money, but it still counts toward the purchase limit.
    // A negative balance blocks everything.
    if (p->shopPurchases > BASE_PURCHASE_LIMIT - 1 || p->money < 0 || (p->money < price && price != 0))
        return;
    // The item is made before money is taken, so a failed creation costs nothing and uses up no
    // purchase.
    if (CreateIntoSlot(human, type, FIRST_STORE_SLOT, LAST_STORE_SLOT) == -1)
        return;
    p->money -= price;
    if (gameMode == GAME_MODE_ROUND)
        PostPlayerStateEvent(player);
    p->shopPurchases += 1;
}

void ServicesChoice(int player, int human, int choice)
{
    Player* p = &players[player];
    if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_BASE_COUNTER;
        return;
    }
    // The player must be standing in his own base to buy; going back, handled above, works from
    // anywhere.
    if (!InBase(p, human))
        return;
    if (choice == 2) {
        if (p->money > WHITE_SUIT_PRICE - 1) {
            p->money -= WHITE_SUIT_PRICE;
            // Worn from his next body on: the one he has keeps its clothes.
            p->appearance[PLAYER_LOOK_CLOTHING] = WHITE_SUIT_OUTFIT;
            PostPlayerInfoEvent(player);
        }
    } else if (choice == 1) {
        const int price = TypePrice(ITEM_BANDAGE);
        if (p->shopPurchases > BASE_PURCHASE_LIMIT - 1 || p->money < 0 || p->money < price)
            return;
        const HumanBone* pelvis = &humans[human].bones[BONE_PELVIS];
        const Mat3& m = pelvis->rotation;
        // Steps from the pelvis along the second matrix row minus the third, 0.75 of each. With an
        // identity rotation the bandage appears at offset (0, 0.75, -0.75).
        const Vec3 at{pelvis->position.x + BANDAGE_REACH * (m.m[3] - m.m[6]),
                      pelvis->position.y + BANDAGE_REACH * (m.m[4] - m.m[7]),
                      pelvis->position.z + BANDAGE_REACH * (m.m[5] - m.m[8])};
        const int item = vl_CreateItem(ITEM_BANDAGE, &at, nullptr, &pelvis->rotation);
        if (item == -1)
            return;
        for (int slot = FIRST_STORE_SLOT; slot <= LAST_STORE_SLOT; slot++)
            if (PutItem(item, -1, human, slot))
                break;
        p->money -= price;
        if (gameMode == GAME_MODE_ROUND)
            PostPlayerStateEvent(player);
        p->shopPurchases += 1;
    }
}

void StockDeskChoice(int player, int choice)
{
    Player* p = &players[player];
    if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_BASE_COUNTER;
        return;
    }
    if (choice < 1 || choice > SHARE_CHOICES)
        return;
    // Choices come in pairs per amount, odd to buy and even to sell. Choice 5 gives index 2 and
    // buys 100 shares; choice 8 gives index 3 and sells 5000.
    const int amount = shareAmounts[(choice - 1) / 2];
    if (choice % 2 == 1)
        BuyShares(player, amount);
    else
        SellShares(player, amount);
    // Sent after every valid choice, whether or not the trade went through.
    PostPlayerStateEvent(player);
}

// One bill of `code` into hand 0 (a new stack, or on top of a held stack);
// 1 when it was given.
int GiveBill(int human, int code)
{
    const int held = HandItem(human, 0);
    // Tests the slot's count rather than held, because held is also -1 when the slot lists an item
    // that is no longer valid; no new stack is made in that case.
    if (humans[human].slots[0].count <= 0) {
        const Mat3 r = Identity();
        const int stack = vl_CreateItem(ITEM_CASH_STACK, &humans[human].position, nullptr, &r);
        if (stack == -1)
            return 0;
        items[stack].cashTop = 0;
        items[stack].cashBills = (uint32_t)code;
        items[stack].cashSelected = 0;
        PutItem(stack, -1, human, 0);
        return 1;
    }
    // Anything in the hand other than a cash stack refuses the bill. For a stack, the result of
    // InsertCashBill decides whether the account is charged.
    if (held != -1 && items[held].type == ITEM_CASH_STACK)
        return InsertCashBill(held, 0, code);
    return 0;
}

// Withdraws one bill of code 1..6 from *account.
void Withdraw(Player* p, int human, int code, int32_t* account)
{
    // Funds and the small-bill limit are checked first, then the bill is handed over, and only
    // then is the account reduced, so a hand that cannot take the bill costs nothing. The pointer
    // lets the same steps serve the player's money and the corporation's funds.
    const int value = CashBillValue(code);
    if (*account < value)
        return;
    // phonePurchases is the counter for $5 and $10 bills here. It belongs to the player, so
    // withdrawals from both banks add to the same limit.
    if (code <= SMALL_BILL_CODES && p->phonePurchases >= SMALL_BILL_LIMIT)
        return;
    if (!GiveBill(human, code))
        return;
    *account -= value;
    if (code <= SMALL_BILL_CODES)
        p->phonePurchases += 1;
}

void BankChoice(int player, int human, int choice)
{
    Player* p = &players[player];
    if (choice >= 1 && choice <= BILL_CHOICES) {
        Withdraw(p, human, choice, &p->money);
    } else if (choice == DEPOSIT_CHOICE) {
        const int stack = HandItem(human, 0);
        if (stack != -1 && items[stack].type == ITEM_CASH_STACK) {
            // The stack's whole value is credited at once; setting its lifetime to 0 then retires
            // the item.
            p->money += GetCashValue(stack);
            items[stack].lifetime = 0;
        }
    } else if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_BASE_COUNTER;
    }
}

// Turns a cash stack into a higher share price and a payout to the corporation's members, then
// splits the shares if the price has passed SHARE_SPLIT_PRICE. k must be a valid corporation,
// which ApplyMenuChoice has checked.
void PayDividend(int k, int stack)
{
    StockRecord* s = &stockRecords[k];
    int value = GetCashValue(stack);
    int32_t total = s->totalShares;
    // The price rises by the full value per share, before the value is divided among members: 1000
    // paid in over 100 shares adds 10.
    if (total > 0)
        s->price += (float)value / (float)total;
    if (corporations[k].memberCount > 0)
        value /= corporations[k].memberCount;
    // With no shares issued there is nothing to divide the payout by: it is
    // kept by the corporation's price alone (which did not move either).
    if (total > 0) {
        for (int i = 0; i < MAX_PLAYERS; i++) {
            Player* m = &players[i];
            if (!m->inUse || m->corporation != k)
                continue;
            // A member's part shrinks as his holding grows. With 1000 paid in, 4 members and 100
            // shares, each part is 250, and a member holding 25 shares gets 0.75 * 250 = 187 after
            // truncation.
            float f = 1.0f - (float)m->shares / (float)total;
            f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
            m->money += (int32_t)(f * (float)value);
            PostPlayerStateEvent(i);
        }
    }
    if (s->price > SHARE_SPLIT_PRICE) {
        s->price *= SPLIT_FACTOR;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            Player* m = &players[i];
            if (!m->inUse || m->corporation != k)
                continue;
            // The total grows by the four new shares per old one, so it must be updated before the
            // holding is multiplied. A member with 25 shares adds 100 to the total and ends with
            // 125.
            total += (SPLIT_SHARE_FACTOR - 1) * m->shares;
            m->shares *= SPLIT_SHARE_FACTOR;
            s->totalShares = total;
            PostPlayerStateEvent(i);
        }
    }
    PostStockPricesEvent();
    items[stack].lifetime = 0;
}

void CorporationBankChoice(int player, int human, int choice)
{
    Player* p = &players[player];
    const int k = p->corporation;
    if (choice >= 1 && choice <= BILL_CHOICES) {
        // The corporation's bank pays out of pendingFunds in its stock record, not out of the
        // player's own money.
        Withdraw(p, human, choice, &stockRecords[k].pendingFunds);
    } else if (choice == DEPOSIT_CHOICE) {
        const int held = HandItem(human, 0);
        if (held == -1)
            return;
        // Cash in hand is paid out as a dividend; any other item is compared with the
        // corporation's missions below.
        if (items[held].type == ITEM_CASH_STACK) {
            PayDividend(k, held);
            return;
        }
        for (int r = 0; r < CORPORATION_MISSION_SLOTS; r++) {
            const int32_t* words = CorporationMissionWords(k, r);
            // A mission slot counts only if its first word is nonzero and its target word is the
            // held item's index. The loop goes on after a match, so each matching mission is
            // completed.
            if (words != nullptr && words[0] != 0 && words[MISSION_WORD_TARGET_ITEM] == held)
                CompleteMission(k, r);
        }
    } else if (choice == MENU_CHOICE_BACK) {
        p->menu = MENU_BASE_COUNTER;
    }
}

// Opens one of the five base submenus; their back choice returns here.
void BaseCounterChoice(Player* p, int choice)
{
    switch (choice) {
    case 1:
        p->menu = MENU_BASE_WEAPONS;
        break;
    case 2:
        p->menu = MENU_BASE_AMMO;
        break;
    case 3:
        p->menu = MENU_BASE_SERVICES;
        break;
    case 4:
        p->menu = MENU_CORPORATION_BANK;
        break;
    case 5:
        p->menu = MENU_STOCK_DESK;
        break;
    default:
        break;
    }
}

} // namespace

// Routes a choice to its handler. The order of the tests matters: they run from menus that need no
// human, through shops open to any player, to the bank and then the corporation menus, and the
// handlers rely on the checks already made.
void ApplyMenuChoice(int player, int menu, int choice)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    // An answer to a menu that has since been closed or replaced is ignored.
    if (menu != p->menu)
        return;
    // The team screen and the base screen are answered only for a player without a body.
    if (p->humanIndex == -1) {
        if (menu == MENU_TEAM_CHOICE)
            TeamChoice(player, choice);
        else if (menu == MENU_BASE)
            BaseScreenChoice(player, choice);
    }
    // Read again after the branch above, since a respawn there may have changed it. The handlers
    // below use the human as an array index without checking it.
    const int human = p->humanIndex;
    if (!HumanValid(human))
        return;
    // The office and round-shop ranges are tested before the switch, each only in its own modes,
    // so a menu number inside the active range does not reach the cases below.
    if (gameMode == GAME_MODE_WORLD && menu >= MENU_OFFICE_FIRST && menu <= MENU_OFFICE_LAST) {
        HandleOfficeMenuChoice(player, menu, choice);
        return;
    }
    if (gameMode != GAME_MODE_WORLD && menu >= MENU_ROUND_SHOP_FIRST && menu <= MENU_ROUND_SHOP_LAST) {
        HandleRoundShopChoice(player, choice);
        return;
    }
    switch (menu) {
    case MENU_SELL_CAR:
        if (choice == 1)
            SellCar(player, human);
        else if (choice == MENU_CHOICE_BACK)
            p->menu = MENU_STORE_FRONT;
        return;
    case MENU_STORE_FRONT:
        if (choice == 1)
            p->menu = MENU_SHOP_OFFERS;
        else if (choice == 2)
            p->menu = MENU_SELL_CAR;
        return;
    case MENU_SHOP_OFFERS:
        ShopChoice(player, human, choice);
        return;
    default:
        break;
    }
    if (p->corporation == -1)
        return;
    // The bank comes before the corporation test because it works on the player's own money; a
    // player of corporation 17 can use it too.
    if (menu == MENU_BANK) {
        BankChoice(player, human, choice);
        return;
    }
    // The base menus belong to a corporation: a player of none (17) or a bot
    // (7) has no base, corporation bank or stock to use.
    if (!IsCorporationIndex(p->corporation))
        return;
    switch (menu) {
    case MENU_BASE_COUNTER:
        BaseCounterChoice(p, choice);
        break;
    case MENU_BASE_WEAPONS:
        BaseItemChoice(player, human, baseWeapons, choice);
        break;
    case MENU_BASE_AMMO:
        BaseItemChoice(player, human, baseAmmo, choice);
        break;
    case MENU_BASE_SERVICES:
        ServicesChoice(player, human, choice);
        break;
    case MENU_STOCK_DESK:
        StockDeskChoice(player, choice);
        break;
    case MENU_CORPORATION_BANK:
        CorporationBankChoice(player, human, choice);
        break;
    default:
        break;
    }
}

// Sells one offer of the player's current shop. The caller must already have matched the building
// kind and the offer count, as ShopChoice does; here the offer is only held to the table size. The
// result is 0 on every path, a sale included, so it does not tell whether anything was bought.
int BuyGunShopItem(int player, int offer)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    Player* p = &players[player];
    const int human = p->humanIndex;
    const int s = p->shopBuilding;
    if (!HumanValid(human) || placedBuildings == nullptr || s < 0 || s >= placedBuildingCount)
        return 0;
    const PlacedBuilding* b = &placedBuildings[s];
    if (offer < 1 || offer > MAX_SHOP_OFFERS)
        return 0;
    const ShopOffer* o = &b->offers[offer - 1];
    if (p->shopPurchases >= GUN_SHOP_PURCHASE_LIMIT || p->money < o->price)
        return 0;
    if (CreateIntoSlot(human, o->type, FIRST_STORE_SLOT, LAST_STORE_SLOT) == -1)
        return 0;
    p->money -= o->price;
    p->shopPurchases += 1;
    PostPlayerInfoEvent(player);
    return 0;
}
