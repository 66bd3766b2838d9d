/*
 * Checks the purchases a player can make: at dealers, food counters and clothing stores in the
 * World buildings, and through the tabs of the Round shop, including selling shares and firing a
 * member. The fixture sets up four buildings and replaces car creation with RecordCar, so no real
 * vehicle is built and a test can make creation fail. A test creates customers, sends menu choices
 * to the shop functions and then reads money, carried items, offers and recorded cars. Refused
 * choices matter as much as accepted ones: they must leave all of that unchanged.
 */
#include <cstdlib>

#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "vehicles/vehicle_model.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/menu_choices.h"
#include "rules/money_rules.h"
#include "rules/round_shop.h"
#include "rules/shops.h"
#include "sim/game_events.h"
#include "rules_fixture.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

namespace {

const Mat3 IDENTITY{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Keeps what the shop asked for, so the tests can compare the type, place and colour of each car
// in the order of creation.
struct MadeCar
{
    int type;
    Vec3 position;
    int colour;
};
MadeCar madeCars[16];
// Both the number of recorded cars and the index of the next free entry; SetUp puts it back to 0
// for each test.
int madeCarCount;
bool carsFail;

// Answers with vehicle 10 for the first car, 11 for the second and so on, while the records start
// at 0. It returns -1, as a failed creation, when carsFail is set or the 16 records are full, and
// then records nothing.
int RecordCar(int type, const Vec3* position, const Vec3*, const Mat3*, int colour)
{
    if (carsFail || madeCarCount >= 16)
        return -1;
    madeCars[madeCarCount] = MadeCar{type, *position, colour};
    const int v = 10 + madeCarCount++;
    // Marked in use because the shop goes on to work with the returned vehicle, for example to set
    // its owner.
    vehicles[v].inUse = 1;
    return v;
}

class ShopsTest : public RulesTest
{
protected:
    // Building indexes are fixed for all tests: 0 is the dealer, 1 the gun shop, 2 the food
    // counter and 3 the clothing store. Customer takes such an index, or -1 for a player in no
    // shop.
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        madeCarCount = 0;
        carsFail = false;
        shopCreateVehicle = RecordCar;
        // Zeroed memory matters here: the dealer and the gun shop start with no offers, and the
        // first car goes to spawn slot 0.
        placedBuildings = (PlacedBuilding*)std::calloc(8, sizeof(PlacedBuilding));
        placedBuildingCount = 4;
        placedBuildings[0].kind = BUILDING_CAR_DEALER;
        placedBuildings[0].orientation = IDENTITY;
        placedBuildings[0].carSpawnPoint = Vec3{100, 2, 200};
        placedBuildings[1].kind = BUILDING_GUN_SHOP;
        placedBuildings[2].kind = 9;  // food counter
        placedBuildings[2].offerCount = 2;
        placedBuildings[2].offers[0] = ShopOffer{0, 20, 0};
        placedBuildings[2].offers[1] = ShopOffer{1, 35, 0};
        placedBuildings[3].kind = 5;  // clothing store
        // The five clothing offers cost 1000 to 5000, so choice n costs n x 1000.
        placedBuildings[3].offerCount = 5;
        for (int i = 0; i < 5; i++)
            placedBuildings[3].offers[i] = ShopOffer{i, 1000 * (i + 1), 0};
        gameMode = GAME_MODE_WORLD;
    }

    // The body stands at (0, 1, 0), which is inside the base boxes from -10 to 10 that the Round
    // tests set up. A test that needs the player elsewhere has to move the body.
    static int Customer(int32_t money, int building)
    {
        const int p = CreatePlayer();
        const Vec3 at{0, 1, 0};
        players[p].humanIndex = CreateHuman(&at, &IDENTITY, p);
        players[p].money = money;
        players[p].shopBuilding = building;
        return p;
    }

    // The types of the events posted since the write index was `from`.
    static std::vector<int> EventsSince(int from)
    {
        std::vector<int> types;
        // The events lie in a ring, so the index wraps with a mask, which needs a ring size that
        // is a power of two. The walk is right only while fewer events than the ring holds were
        // posted since `from`.
        for (int i = from; i != gameEventWrite; i = (i + 1) & (GAME_EVENT_RING_SIZE - 1))
            types.push_back(gameEvents[i].type);
        return types;
    }

    // Returns the lowest slot that has an item of the type, or -1 if the human carries none. Slots
    // 0 and 1 are the hands; the tests expect car keys from slot 2 on.
    static int SlotHolding(int human, int type)
    {
        for (int s = 0; s < HUMAN_SLOT_COUNT; s++)
            for (int i = 0; i < humans[human].slots[s].count; i++)
                if (items[humans[human].slots[s].items[i]].type == type)
                    return s;
        return -1;
    }
};

} // namespace

// The first draw, 0 to 15, picks the type: 0 and 1 give a van, 2 to 5 a town car, up to 15 for a
// turbo. Only then does the second draw matter, and a 0 makes it a Turbo S, about one car in 256.
// With 4000 seeds that is some 15 cars, enough for the check that each type turns up.
TEST_F(ShopsTest, CarMixFollowsTheTable)
{
    int seen[VEHICLE_TYPE_COUNT] = {};
    for (uint32_t seed = 0; seed < 4000; seed++) {
        vl_srand(seed);
        const int r = vl_rand() & 15;
        const int second = vl_rand() & 15;
        const int expected = r <= 1    ? VEHICLE_VAN
                             : r <= 5  ? VEHICLE_TOWN_CAR
                             : r <= 9  ? VEHICLE_HATCHBACK
                             : r <= 12 ? VEHICLE_MINIVAN
                             : r <= 14 ? VEHICLE_BEAMER
                             : second == 0 ? VEHICLE_TURBO_S
                                           : VEHICLE_TURBO;
        // The same seed again makes DrawDealerCarType see the very numbers the expected type was
        // worked out from. Any additional draw before its first one would break the match.
        vl_srand(seed);
        const int type = DrawDealerCarType();
        ASSERT_EQ(type, expected) << seed;
        seen[type]++;
    }
    for (int t : {VEHICLE_VAN, VEHICLE_TOWN_CAR, VEHICLE_HATCHBACK, VEHICLE_MINIVAN, VEHICLE_BEAMER, VEHICLE_TURBO,
                  VEHICLE_TURBO_S})
        EXPECT_GT(seen[t], 0) << t;
}

TEST_F(ShopsTest, RestockFillsDealersAndGunShopsGetTheFixedRange)
{
    // A wrong count left in the gun shop on purpose: stocking has to replace it with the full
    // range.
    placedBuildings[1].offerCount = 3;
    RestockStores();
    StockGunShops();
    const PlacedBuilding& dealer = placedBuildings[0];
    ASSERT_EQ(dealer.offerCount, DEALER_OFFERS);
    for (int i = 0; i < DEALER_OFFERS; i++) {
        EXPECT_EQ(dealer.offers[i].price, GetBuiltInVehicleType(dealer.offers[i].type)->price);
        // For a car offer `extra` is the colour, one of six.
        EXPECT_TRUE(dealer.offers[i].extra >= 0 && dealer.offers[i].extra < 6);
    }
    EXPECT_EQ(GetBuiltInVehicleType(VEHICLE_MINIVAN)->price, 100);
    // The order counts too, since a customer chooses by position. The list has to be as long as
    // GUN_SHOP_OFFERS, because the loop below runs to that number.
    const int32_t guns[] = {11, 12, 7, 8, 1, 2, 3, 4, 9, 10, 14, 13};
    const PlacedBuilding& shop = placedBuildings[1];
    ASSERT_EQ(shop.offerCount, GUN_SHOP_OFFERS);
    for (int i = 0; i < GUN_SHOP_OFFERS; i++) {
        EXPECT_EQ(shop.offers[i].type, guns[i]);
        EXPECT_EQ(shop.offers[i].price, itemTypes[guns[i]].price);
    }
    EXPECT_EQ(placedBuildings[2].offerCount, 2);  // other shops untouched

    // A second restock keeps a full dealership full.
    RestockStores();
    EXPECT_EQ(placedBuildings[0].offerCount, DEALER_OFFERS);
}

// Choices count from 1, so choice 1 buys offers[0]. A purchase takes the price, counts the car,
// makes the player its owner and gives him a key.
TEST_F(ShopsTest, BoughtCarsLineUpAndTheOfferGoes)
{
    PlacedBuilding& dealer = placedBuildings[0];
    dealer.offerCount = 3;
    dealer.offers[0] = ShopOffer{VEHICLE_VAN, 3000, 4};
    dealer.offers[1] = ShopOffer{VEHICLE_BEAMER, 10000, 1};
    dealer.offers[2] = ShopOffer{VEHICLE_MINIVAN, 100, 2};
    const int p = Customer(20000, 0);
    BuyStoreCar(p, 1);
    ASSERT_EQ(madeCarCount, 1);
    EXPECT_EQ(madeCars[0].type, VEHICLE_VAN);
    EXPECT_EQ(madeCars[0].colour, 4);
    EXPECT_FLOAT_EQ(madeCars[0].position.z, 200.0f);
    EXPECT_EQ(players[p].money, 17000);
    EXPECT_EQ(players[p].carPurchases, 1);
    EXPECT_EQ(vehicles[10].ownerPlayer, p);
    const int keySlot = SlotHolding(players[p].humanIndex, ITEM_KEY);
    EXPECT_TRUE(keySlot >= 2 && keySlot <= 6) << keySlot;
    EXPECT_EQ(dealer.offerCount, 2);
    EXPECT_EQ(dealer.offers[0].type, VEHICLE_MINIVAN);  // the last offer moved into the gap

    // The same choice now buys the minivan that moved into the gap, so a choice number does not
    // stay tied to one car. Each car stands one slot further than the last: 200 - 1 x 4 = 196.
    BuyStoreCar(p, 1);
    EXPECT_FLOAT_EQ(madeCars[1].position.z, 196.0f);  // 4 units on along the third row
    EXPECT_EQ(dealer.carSpawnSlot, 2);
}

// Each customer fails for one reason: a dollar short, at the car limit, in another building, or
// without a body. Choices 0 and 2 lie on either side of the single offer.
TEST_F(ShopsTest, DealerRefusalsChangeNothing)
{
    PlacedBuilding& dealer = placedBuildings[0];
    dealer.offerCount = 1;
    dealer.offers[0] = ShopOffer{VEHICLE_VAN, 3000, 0};
    const int poor = Customer(2999, 0);
    const int many = Customer(99999, 0);
    players[many].carPurchases = DEALER_CARS_MAX;
    const int elsewhere = Customer(99999, 1);
    const int bodiless = Customer(99999, 0);
    players[bodiless].humanIndex = -1;
    struct Case { int player, choice; } cases[] = {{poor, 1}, {many, 1}, {elsewhere, 1}, {bodiless, 1}, {many, 0}, {poor, 2}};
    for (const Case& c : cases)
        BuyStoreCar(c.player, c.choice);
    // With the limit lifted, the bad choice number is the only thing left that can refuse this
    // rich customer.
    players[many].carPurchases = 0;
    BuyStoreCar(many, 2);
    BuyStoreCar(many, 0);
    EXPECT_EQ(madeCarCount, 0);
    EXPECT_EQ(dealer.offerCount, 1);

    // No car made: no money taken, no key, the offer stays.
    carsFail = true;
    // The car has to exist before anything is paid or handed over; otherwise a failed creation
    // would cost the player his money or use up the offer and the spawn slot.
    BuyStoreCar(many, 1);
    EXPECT_EQ(players[many].money, 99999);
    EXPECT_EQ(players[many].carPurchases, 0);
    EXPECT_EQ(SlotHolding(players[many].humanIndex, ITEM_KEY), -1);
    EXPECT_EQ(dealer.offerCount, 1);
    EXPECT_EQ(dealer.carSpawnSlot, 0);
}

// Slot 0 is taken, so the car has to appear at slot 1, x = 2. A failed creation must leave that
// slot free, or the car park would fill up with cars that do not exist.
TEST_F(ShopsTest, CorporationCarsTakeTheFirstFreeSlot)
{
    Corporation& c = corporations[2];
    c.parkingSlotCount = 2;
    c.parkingSlots[0].position = Vec3{1, 0, 0};
    c.parkingSlots[1].position = Vec3{2, 0, 0};
    c.parkingSlots[0].inUse = 1;
    carsFail = true;
    EXPECT_EQ(SpawnCorporationCar(VEHICLE_VAN, 2, 0), -1);
    EXPECT_EQ(c.parkingSlots[1].inUse, 0);
    carsFail = false;
    EXPECT_EQ(SpawnCorporationCar(VEHICLE_VAN, 2, 3), 10);
    EXPECT_FLOAT_EQ(madeCars[0].position.x, 2.0f);
    EXPECT_EQ(c.parkingSlots[1].inUse, 1);
    // Both slots are taken now, so the call is refused, as it is for a corporation index that
    // names no team.
    EXPECT_EQ(SpawnCorporationCar(VEHICLE_VAN, 2, 3), -1);
    EXPECT_EQ(SpawnCorporationCar(VEHICLE_VAN, -1, 3), -1);
    EXPECT_EQ(SpawnCorporationCar(VEHICLE_VAN, CORPORATION_NONE, 3), -1);
    // Clearing the flag is enough to free the slot, even though vehicle 10 is still in use.
    c.parkingSlots[1].inUse = 0;
    EXPECT_EQ(ParkCorporationVehicle(VEHICLE_BEAMER, 2, 5), 11);
    EXPECT_EQ(madeCars[1].colour, 5);
}

// Choice 2 at the food counter costs 35 and is no burger; choice 1 costs 20 and is one: 100 - 35 -
// 20 = 45. At the purchase limit a player who could pay gets nothing and keeps his money.
TEST_F(ShopsTest, FoodAndClothing)
{
    const int p = Customer(100, 2);
    BuyFood(p, 2);
    EXPECT_EQ(players[p].money, 65);
    EXPECT_EQ(SlotHolding(players[p].humanIndex, ITEM_BURGER), -1);
    BuyFood(p, 1);
    EXPECT_EQ(players[p].money, 45);
    EXPECT_GE(SlotHolding(players[p].humanIndex, ITEM_BURGER), 0);
    players[p].shopPurchases = PURCHASES_PER_MINUTE;
    BuyFood(p, 1);
    EXPECT_EQ(players[p].money, 45);

    const int q = Customer(10000, 3);
    const int h = players[q].humanIndex;
    BuyClothing(q, 2);  // suit 8 for 2000
    EXPECT_EQ(players[q].money, 8000);
    EXPECT_EQ(players[q].appearance[PLAYER_LOOK_CLOTHING], 8);
    // The look is stored twice, with the player and on his present body, and a purchase has to
    // change both.
    EXPECT_EQ(humans[h].outfit, 8);
    BuyClothing(q, 2);  // already worn: free
    EXPECT_EQ(players[q].money, 8000);
    BuyClothing(q, 5);  // accessory 2 for 5000
    EXPECT_EQ(players[q].appearance[PLAYER_LOOK_NECKLACE], 2);
    EXPECT_EQ(humans[h].necklace, 2);
    EXPECT_EQ(players[q].money, 3000);
    // After 2000 and 5000 only 3000 is left, so the accessory already worn has to stay.
    BuyClothing(q, 4);  // 4000: too dear
    EXPECT_EQ(players[q].appearance[PLAYER_LOOK_NECKLACE], 2);
}

// Codes from SHOP_TAB_FIRST_CODE on switch tabs; smaller codes buy from the tab that is open,
// counted from 0, unlike the choices in the World shops.
TEST_F(ShopsTest, RoundShopTabsItemsAndLimits)
{
    gameMode = GAME_MODE_ROUND;
    const int p = Customer(1000000, -1);
    HandleRoundShopChoice(p, SHOP_TAB_FIRST_CODE + 1);
    EXPECT_EQ(players[p].menu, MENU_SHOP_AMMO);
    HandleRoundShopChoice(p, SHOP_TAB_FIRST_CODE + 5);
    EXPECT_EQ(players[p].menu, MENU_SHOP_MANAGER);
    HandleRoundShopChoice(p, SHOP_TAB_FIRST_CODE);
    ASSERT_EQ(players[p].menu, MENU_SHOP_WEAPONS);
    // Eleven tries, ten purchases: the last one meets the limit. The three tab switches before
    // must not count, or fewer than ten would go through.
    for (int i = 0; i < 11; i++)
        HandleRoundShopChoice(p, 0);  // 9mm
    EXPECT_EQ(players[p].shopPurchases, PURCHASES_PER_MINUTE);
    EXPECT_EQ(players[p].money, 1000000 - 10 * itemTypes[ITEM_9MM].price);

    const int q = Customer(0, -1);
    players[q].menu = MENU_SHOP_EQUIPMENT;
    HandleRoundShopChoice(q, 7);  // briefcase
    // Written for either price: a free briefcase goes to slot 0 even without money, any other is
    // refused.
    EXPECT_EQ(SlotHolding(players[q].humanIndex, ITEM_BRIEFCASE), itemTypes[ITEM_BRIEFCASE].price == 0 ? 0 : -1);
    HandleRoundShopChoice(q, 5);  // accessory for 1000000: refused
    EXPECT_EQ(players[q].appearance[PLAYER_LOOK_NECKLACE], 0);
    // Paid for, a briefcase goes into the first free hand, the first one
    // when both are free.
    const int rich = Customer(1000000, -1);
    players[rich].menu = MENU_SHOP_EQUIPMENT;
    HandleRoundShopChoice(rich, 7);
    EXPECT_EQ(SlotHolding(players[rich].humanIndex, ITEM_BRIEFCASE), 0);
    EXPECT_EQ(players[rich].money, 1000000 - itemTypes[ITEM_BRIEFCASE].price);
    // A code past a tab's eight entries (a peer's choice) buys nothing.
    const int late = Customer(1000000, -1);
    for (int menu : {MENU_SHOP_WEAPONS, MENU_SHOP_AMMO}) {
        players[late].menu = menu;
        HandleRoundShopChoice(late, 8);
    }
    EXPECT_EQ(players[late].money, 1000000);
    EXPECT_EQ(players[late].shopPurchases, 0);

    const int r = Customer(30000, -1);
    players[r].menu = MENU_SHOP_EQUIPMENT;
    HandleRoundShopChoice(r, 1);
    // Two suits at 5000 each take 30000 down to 20000, whereas BuyClothing charges nothing for a
    // suit already worn.
    HandleRoundShopChoice(r, 1);  // the same suit is paid again here
    EXPECT_EQ(players[r].money, 20000);
    EXPECT_EQ(players[r].appearance[PLAYER_LOOK_CLOTHING], 3);
}

// The stock tab's last four entries sell lots of 1, 10, 100 and 1000 of
// the buyer's own corporation's shares.
TEST_F(ShopsTest, TheStockTabSellsItsLotsInOrder)
{
    gameMode = GAME_MODE_ROUND;
    const int p = Customer(0, -1);
    players[p].corporation = 2;
    players[p].shares = 1234;
    // 100 shares more than the player holds, so the total has to stay exactly 100 above his
    // remaining count after each sale.
    stockRecords[2].totalShares = 1334;
    players[p].menu = MENU_SHOP_STOCKS;
    struct Case {
        int code;
        int32_t left;
    };
    // Code 4 sells 1 share, 5 sells 10, 6 sells 100 and 7 sells 1000: 1234 - 10 - 1 - 100 - 1000 =
    // 123.
    const Case cases[] = {{5, 1224}, {4, 1223}, {6, 1123}, {7, 123}};
    for (const Case& c : cases) {
        HandleRoundShopChoice(p, c.code);
        EXPECT_EQ(players[p].shares, c.left) << "code " << c.code;
        EXPECT_EQ(stockRecords[2].totalShares, c.left + 100) << "code " << c.code;
    }
}

// Car offers are shared and vanish once sold, so each refusal must leave the offer in place. Offer
// 2 was never filled in and index 8 is past the list; both report 0.
TEST_F(ShopsTest, RoundCarNeedsABaseAndAFreeParkingSlot)
{
    gameMode = GAME_MODE_ROUND;
    corporations[1].baseBoxMin = Vec3{-10, 0, -10};
    corporations[1].baseBoxMax = Vec3{10, 10, 10};
    corporations[1].parkingSlotCount = 1;
    roundCarOffers[3] = RoundCarOffer{1, VEHICLE_BEAMER, 2, 10000};
    const int p = Customer(15000, -1);
    players[p].menu = MENU_SHOP_VEHICLES;
    int type = -1, colour = -1, price = -1;
    EXPECT_EQ(RoundCarOfferInfo(3, &type, &colour, &price), 1);
    EXPECT_EQ(type, VEHICLE_BEAMER);
    EXPECT_EQ(colour, 2);
    EXPECT_EQ(price, 10000);
    EXPECT_EQ(RoundCarOfferInfo(2, &type, &colour, &price), 0);
    EXPECT_EQ(RoundCarOfferInfo(8, &type, &colour, &price), 0);
    // The player has the money and stands within the box, but belongs to no team and so has no car
    // park to receive the car.
    HandleRoundShopChoice(p, 3);  // no corporation
    EXPECT_EQ(madeCarCount, 0);
    players[p].corporation = 1;
    corporations[1].parkingSlots[0].inUse = 1;
    HandleRoundShopChoice(p, 3);  // car park full: nothing paid, the offer stays
    EXPECT_EQ(players[p].money, 15000);
    EXPECT_EQ(roundCarOffers[3].inUse, 1);
    corporations[1].parkingSlots[0].inUse = 0;
    HandleRoundShopChoice(p, 3);
    EXPECT_EQ(madeCarCount, 1);
    EXPECT_EQ(players[p].money, 5000);
    EXPECT_EQ(roundCarOffers[3].inUse, 0);
    EXPECT_GE(SlotHolding(players[p].humanIndex, ITEM_KEY), 2);
}

// The choice carries two numbers, the member's player index in the upper 16 bits and the menu
// entry in the lower 16. The manager must name somebody else, use the right entry and stand in his
// base.
TEST_F(ShopsTest, RoundManagerFiresAMember)
{
    gameMode = GAME_MODE_ROUND;
    corporations[0].baseBoxMin = Vec3{-10, 0, -10};
    corporations[0].baseBoxMax = Vec3{10, 10, 10};
    const int boss = Customer(0, -1);
    const int member = Customer(0, -1);
    players[boss].corporation = players[member].corporation = 0;
    players[boss].menu = MENU_SHOP_MANAGER;
    corporations[0].manager = boss;
    players[member].accountIndex = 42;
    players[member].shares = 10;
    players[member].money = 0;
    stockRecords[0].totalShares = 110;
    const int h = players[member].humanIndex;
    const Vec3 at{0, 1, 0};
    const int gun = vl_CreateItem(ITEM_AK47, &at, nullptr, &IDENTITY);
    const int briefcase = vl_CreateItem(ITEM_BRIEFCASE, &at, nullptr, &IDENTITY);
    ASSERT_TRUE(PutItem(gun, -1, h, 0));
    ASSERT_TRUE(PutItem(briefcase, -1, h, 1));

    HandleRoundShopChoice(boss, (boss << 16) | SHOP_FIRE_CODE);  // himself: nothing
    HandleRoundShopChoice(boss, (member << 16) | 5);              // wrong entry
    EXPECT_EQ(players[member].corporation, 0);
    HandleRoundShopChoice(boss, (member << 16) | SHOP_FIRE_CODE);
    EXPECT_EQ(players[member].corporation, CORPORATION_NONE);
    EXPECT_EQ(players[member].shares, 0);
    // The dismissed member is paid for his shares at 98 percent of the price: 0.98 x 100 x 10 =
    // 980.
    EXPECT_EQ(players[member].money, (int32_t)(0.98f * 100.0f * 10.0f));
    // Of the two items in his hands only the gun has its lifetime set to 0; the briefcase keeps
    // one.
    EXPECT_EQ(items[gun].lifetime, 0);
    EXPECT_NE(items[briefcase].lifetime, 0);
    EXPECT_FALSE(humans[h].inUse);
    ASSERT_EQ(corporations[0].firedAccountCount, 1);
    EXPECT_EQ(corporations[0].firedAccounts[0], 42);
    // Bodiless now, he cannot choose that team again in the next wait.
    roundState = ROUND_STATE_WAITING;
    roundTimer = 5000;
    players[member].humanIndex = -1;
    players[member].teamChangeDelay = 0;
    players[member].menu = MENU_TEAM_CHOICE;
    ApplyMenuChoice(member, MENU_TEAM_CHOICE, 1);
    EXPECT_EQ(players[member].corporation, CORPORATION_NONE);
    ApplyMenuChoice(member, MENU_TEAM_CHOICE, 2);
    EXPECT_EQ(players[member].corporation, 1);
    players[member].corporation = CORPORATION_NONE;

    // A member without a roster record is fired without barring account -1.
    const int other = Customer(0, -1);
    players[other].corporation = 0;
    HandleRoundShopChoice(boss, (other << 16) | SHOP_FIRE_CODE);
    EXPECT_EQ(players[other].corporation, CORPORATION_NONE);
    EXPECT_EQ(corporations[0].firedAccountCount, 1);

    // Outside his base the manager fires nobody.
    const int third = Customer(0, -1);
    players[third].corporation = 0;
    // The base check goes by the pelvis bone, so moving that bone alone takes the manager out of
    // his base.
    humans[players[boss].humanIndex].bones[BONE_PELVIS].position = Vec3{50, 1, 50};
    HandleRoundShopChoice(boss, (third << 16) | SHOP_FIRE_CODE);
    EXPECT_EQ(players[third].corporation, 0);
}

// A car bought at a dealership or from the Round list is announced by the
// player events of the purchase alone: the sale record, which no receiver
// plays, is not posted.
TEST_F(ShopsTest, ACarPurchaseAnnouncesThePlayerAndPostsNoSale)
{
    gameMode = GAME_MODE_ROUND;
    PlacedBuilding& dealer = placedBuildings[0];
    dealer.offerCount = 2;
    dealer.offers[0] = ShopOffer{VEHICLE_HATCHBACK, 2000, 3};
    dealer.offers[1] = ShopOffer{VEHICLE_VAN, 3000, 5};
    const int p = Customer(9000, 0);
    // Read after the customer exists, so that events from creating him are not counted. Comparing
    // whole lists also checks the order and that nothing else was posted.
    int from = gameEventWrite;
    BuyStoreCar(p, 2);
    ASSERT_EQ(madeCarCount, 1);
    EXPECT_EQ(EventsSince(from), (std::vector<int>{EVENT_PLAYER_INFO, EVENT_PLAYER_STATE}));

    corporations[1].baseBoxMin = Vec3{-10, 0, -10};
    corporations[1].baseBoxMax = Vec3{10, 10, 10};
    corporations[1].parkingSlotCount = 1;
    roundCarOffers[6] = RoundCarOffer{1, VEHICLE_TOWN_CAR, 1, 1000};
    players[p].corporation = 1;
    players[p].menu = MENU_SHOP_VEHICLES;
    // Taken again so the dealer's events drop out. The 6000 left after the van covers this car,
    // and the free parking slot lets the purchase go through.
    from = gameEventWrite;
    HandleRoundShopChoice(p, 6);
    ASSERT_EQ(madeCarCount, 2);
    EXPECT_EQ(EventsSince(from), (std::vector<int>{EVENT_PLAYER_STATE}));
}
