// Shops and store purchases.
#include "rules/shops.h"

#include <cstring>

#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

// Keeps the stock of the placed shops and the Round car list, and carries out purchases from the
// shops. Restocking fills a building's offers array or roundCarOffers. A purchase finds the shop
// the player stands in, looks up the 1-based choice there and checks the money before it changes
// anything. Players, buildings, vehicles and items are shared global state, and cars are made
// through the shopCreateVehicle pointer.
RoundCarOffer roundCarOffers[ROUND_CAR_OFFERS];
int (*shopCreateVehicle)(int, const Vec3*, const Vec3*, const Mat3*, int) = vl_CreateVehicle;

namespace {

constexpr int32_t GUN_SHOP_ITEMS[GUN_SHOP_OFFERS] = {
    ITEM_9MM, ITEM_9MM_MAGAZINE, ITEM_MP5, ITEM_MP5_MAGAZINE, ITEM_AK47, ITEM_AK47_MAGAZINE,
    ITEM_M16, ITEM_M16_MAGAZINE, ITEM_UZI, ITEM_UZI_MAGAZINE, ITEM_BANDAGE, ITEM_GRENADE,
};
constexpr int32_t BUILDING_FOOD_COUNTER = 9;
constexpr int32_t BUILDING_CLOTHING_STORE = 5;
constexpr int32_t CAR_COLOURS = 6;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr int MAX_HAND_SLOT = 6;

// A type without a built-in definition is priced at 0.
int32_t VehiclePrice(int type)
{
    const BuiltInVehicleType* t = GetBuiltInVehicleType(type);
    return t ? t->price : 0;
}

// Gives -1 for a player index out of range and for a player whose human is missing or not in use,
// so one test covers both.
int HumanOf(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return -1;
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse ? h : -1;
}

// The shop building the player stands in when it is of the kind, else null.
PlacedBuilding* PlayerShop(int player, int32_t kind)
{
    // The player index is not tested here, so callers must have checked it first.
    const int b = players[player].shopBuilding;
    if (!placedBuildings || b < 0 || b >= placedBuildingCount || placedBuildings[b].kind != kind)
        return nullptr;
    return &placedBuildings[b];
}

// Turns the 1-based choice into an offer. A null building is accepted, so the result of PlayerShop
// can be passed straight in, and one null test then covers a wrong shop and a wrong choice.
const ShopOffer* Offer(const PlacedBuilding* b, int choice)
{
    if (!b || choice < 1 || choice > b->offerCount || choice > MAX_SHOP_OFFERS)
        return nullptr;
    return &b->offers[choice - 1];
}

Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// A negative count is treated as empty, and an offer that no longer fits is dropped without
// notice.
void AppendOffer(PlacedBuilding* b, int32_t type, int32_t price, int32_t colour)
{
    if (b->offerCount < 0)
        b->offerCount = 0;
    if (b->offerCount >= MAX_SHOP_OFFERS)
        return;
    b->offers[b->offerCount++] = ShopOffer{type, price, colour};
}

} // namespace

// Tries the slots in rising order and stops at the first that PutItem accepts. The purchases
// ignore a 0, so a full set of slots does not undo a sale.
int PutIntoFirstSlot(int item, int human, int first, int last)
{
    for (int s = first; s <= last; s++)
        if (PutItem(item, -1, human, s))
            return 1;
    return 0;
}

int32_t CarMixType(int r, int (*next)())
{
    // Out of 16 equal draws, 2 give a van, 4 a town car, 4 a hatchback, 3 a minivan, 2 a Beamer
    // and 1 a Turbo. For example 37 & 15 is 5, a town car. One Turbo draw in 16 becomes a Turbo S.
    const int v = r & 15;
    if (v <= 1)
        return VEHICLE_VAN;
    if (v <= 5)
        return VEHICLE_TOWN_CAR;
    if (v <= 9)
        return VEHICLE_HATCHBACK;
    if (v <= 12)
        return VEHICLE_MINIVAN;
    if (v <= 14)
        return VEHICLE_BEAMER;
    return (next() & 15) == 0 ? VEHICLE_TURBO_S : VEHICLE_TURBO;
}

int DrawDealerCarType()
{
    return CarMixType(vl_rand(), vl_rand);
}

void RestockStores()
{
    for (int i = 0; i < placedBuildingCount; i++) {
        PlacedBuilding* b = &placedBuildings[i];
        if (b->kind != BUILDING_CAR_DEALER)
            continue;
        if (b->offerCount > MAX_SHOP_OFFERS)
            b->offerCount = MAX_SHOP_OFFERS;
        int k = 0;
        while (k < b->offerCount) {
            if ((vl_rand() & 7) != 0) {
                k++;
                continue;
            }
            // The last offer moves into the gap and k stays where it is, so the moved offer still
            // gets its own draw.
            b->offers[k] = b->offers[b->offerCount - 1];
            b->offerCount--;
        }
        // MAX_SHOP_OFFERS must be at least DEALER_OFFERS: AppendOffer adds nothing to a full list,
        // and this loop would then never end.
        while (b->offerCount < DEALER_OFFERS) {
            const int type = DrawDealerCarType();
            const int32_t price = VehiclePrice(type);
            AppendOffer(b, type, price, vl_rand() % CAR_COLOURS);
        }
    }
}

void StockGunShops()
{
    for (int i = 0; i < placedBuildingCount; i++) {
        PlacedBuilding* b = &placedBuildings[i];
        if (b->kind != BUILDING_GUN_SHOP)
            continue;
        // Starting from an empty list keeps repeated restocking from piling up offers, and picks
        // up the current item prices.
        b->offerCount = 0;
        for (int32_t type : GUN_SHOP_ITEMS)
            AppendOffer(b, type, itemTypes[type].price, 0);
    }
}

void RestockGunShops()
{
    StockGunShops();
}

// Dropping and filling are separate passes, so a dropped car is replaced in the same call and
// every place is in use afterwards.
void RefreshRoundCarList()
{
    for (RoundCarOffer& o : roundCarOffers)
        if (o.inUse && (vl_rand() & 7) == 0)
            o.inUse = 0;
    for (RoundCarOffer& o : roundCarOffers) {
        if (o.inUse)
            continue;
        o.inUse = 1;
        o.type = DrawDealerCarType();
        o.price = VehiclePrice(o.type);
        o.colour = vl_rand() % CAR_COLOURS;
    }
}

// The checks run first, then the car is made, paid for and given a key, and the offer is removed
// last. offer points into the building's own array, so removing it earlier would change the price
// being read.
int BuyStoreCar(int player, int choice)
{
    const int h = HumanOf(player);
    if (h < 0)
        return 0;
    Player* p = &players[player];
    PlacedBuilding* b = PlayerShop(player, BUILDING_CAR_DEALER);
    const ShopOffer* offer = Offer(b, choice);
    if (!offer || p->carPurchases >= DEALER_CARS_MAX || p->money < offer->price)
        return 0;

    // Places are used in turn: slot 3 lies 3 * 4 = 12 units back along the direction in m[6..8],
    // and after slot 7 the count returns to 0. A stored slot out of range starts again at 0.
    const int place = b->carSpawnSlot >= 0 && b->carSpawnSlot < DEALER_OFFERS ? b->carSpawnSlot : 0;
    const float d = -DEALER_CAR_SPACING * (float)place;
    const float* m = b->orientation.m;
    const Vec3 at{b->carSpawnPoint.x + d * m[6], b->carSpawnPoint.y + d * m[7], b->carSpawnPoint.z + d * m[8]};
    Mat3 rotation = b->orientation;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&rotation, &up, QUARTER_TURN);
    // The car is made before anything is paid: a failed creation is no sale.
    const int vehicle = shopCreateVehicle(offer->type, &at, nullptr, &rotation, offer->extra);
    if (vehicle < 0 || vehicle >= MAX_VEHICLES)
        return 0;
    b->carSpawnSlot = (place + 1) % DEALER_OFFERS;
    vehicles[vehicle].ownerPlayer = player;
    p->money -= offer->price;
    // The sale stands even when no key could be made. keyVehicle ties the key to this car, and
    // only slots 2 to 6 are tried for it.
    const int key = vl_CreateItem(ITEM_KEY, &at, nullptr, &rotation);
    if (key >= 0) {
        items[key].keyVehicle = vehicle;
        PutIntoFirstSlot(key, h, 2, MAX_HAND_SLOT);
    }
    p->carPurchases++;
    PostPlayerInfoEvent(player);
    if (gameMode == GAME_MODE_ROUND)
        PostPlayerStateEvent(player);
    // The last offer fills the sold one's place, so the choice numbers stay without gaps but the
    // last offer changes its number.
    b->offerCount--;
    b->offers[choice - 1] = b->offers[b->offerCount];
    return 0;
}

// Only the first free slot is tried: if the car cannot be made there, the result is -1 even when
// further slots are free.
int SpawnCorporationCar(int type, int corporation, int colour)
{
    if (!IsCorporationIndex(corporation))
        return -1;
    Corporation* c = &corporations[corporation];
    const int count = c->parkingSlotCount < MAX_PARKING_SLOTS ? c->parkingSlotCount : MAX_PARKING_SLOTS;
    for (int s = 0; s < count; s++) {
        ParkingSlot* slot = &c->parkingSlots[s];
        if (slot->inUse)
            continue;
        const int v = shopCreateVehicle(type, &slot->position, nullptr, &slot->orientation, colour);
        if (v >= 0)
            slot->inUse = 1;
        return v < 0 ? -1 : v;
    }
    return -1;
}

int ParkCorporationVehicle(int type, int corporation, int colour)
{
    return SpawnCorporationCar(type, corporation, colour);
}

// The three outputs are written only when the result is 1.
int RoundCarOfferInfo(int index, int* type, int* colour, int* price)
{
    if (index < 0 || index >= ROUND_CAR_OFFERS || !roundCarOffers[index].inUse)
        return 0;
    *type = roundCarOffers[index].type;
    *colour = roundCarOffers[index].colour;
    *price = roundCarOffers[index].price;
    return 1;
}

void BuyFood(int player, int choice)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    const ShopOffer* offer = Offer(PlayerShop(player, BUILDING_FOOD_COUNTER), choice);
    if (!offer || p->shopPurchases >= PURCHASES_PER_MINUTE || p->money < offer->price)
        return;
    p->money -= offer->price;
    p->shopPurchases++;
    const int h = HumanOf(player);
    // Any choice other than 1 ends here, with the payment and the purchase count as its only
    // effects.
    if (choice != 1 || h < 0)
        return;
    const Mat3 r = Identity();
    const int burger = vl_CreateItem(ITEM_BURGER, &humans[h].bones[BONE_PELVIS].position, nullptr, &r);
    if (burger >= 0)
        PutIntoFirstSlot(burger, h, 0, MAX_HAND_SLOT);
}

void BuyClothing(int player, int choice)
{
    const int h = HumanOf(player);
    if (h < 0)
        return;
    Player* p = &players[player];
    const ShopOffer* offer = Offer(PlayerShop(player, BUILDING_CLOTHING_STORE), choice);
    if (!offer || p->money < offer->price)
        return;
    // Offers 1 to 3 set the clothing look to 3, 8 or 7, and offers 4 and 5 set the necklace look
    // to 1 or 2. A higher choice changes and costs nothing, but the events are still posted.
    static const int32_t LOOKS[5] = {3, 8, 7, 1, 2};
    if (choice <= 5) {
        const bool suit = choice <= 3;
        int32_t* word = &p->appearance[suit ? PLAYER_LOOK_CLOTHING : PLAYER_LOOK_NECKLACE];
        const int32_t look = LOOKS[choice - 1];
        if (*word != look) {
            humanChangeCounter[h]++;
            *word = look;
            // The look is kept both in the player's appearance and on his human, and the two must
            // change together.
            if (suit)
                humans[h].outfit = look;
            else
                humans[h].necklace = look;
            p->money -= offer->price;
        }
    }
    PostPlayerInfoEvent(player);
    if (gameMode == GAME_MODE_ROUND)
        PostPlayerStateEvent(player);
}

void ResetShops()
{
    // Zero bytes leave inUse at 0 in each place, which is what marks it as empty.
    std::memset(roundCarOffers, 0, sizeof roundCarOffers);
    shopCreateVehicle = vl_CreateVehicle;
}
