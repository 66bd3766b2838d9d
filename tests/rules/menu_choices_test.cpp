/*
 * Feeds menu choices to ApplyMenuChoice and checks what they do to a player's team, ready flag,
 * money, purchase counters, items and looks. Each test writes the global state directly, sets
 * players[p].menu to the menu being tested, applies a choice, and reads the same globals back. The
 * menu has to be set first, because a choice for a menu that is not open is ignored. Team menu
 * tests use players without a body, while buying, banking and selling work on a human from
 * MakePlayerHuman. Shops are rows of placedBuildings, reached through the player's shopBuilding.
 */
#include <cstdlib>
#include <cstring>

#include "foundation/kept_tables.h"
#include "items/item_data_streams.h"
#include "player_rules_fixture.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/menu_choices.h"
#include "rules/shops.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

namespace {

class MenuChoiceTest : public PlayerRulesTest
{
protected:
    void SetUp() override
    {
        PlayerRulesTest::SetUp();
        // Shop writes into this table, so it must exist before a test body runs. The assertion
        // below is fatal inside SetUp, which makes the framework skip the body instead of letting
        // it write through a null pointer.
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
        ASSERT_NE(placedBuildings, nullptr);
    }
    // A bodiless player waiting in the team menu of a Round game.
    static void Waiting(int p, int mode, int timer)
    {
        gameMode = mode;
        roundState = ROUND_STATE_WAITING;
        roundTimer = timer;
        // The flags role and ready and the teamChangeDelay are left as they were, so a test that
        // calls this again for the same player has to reset them itself if they matter.
        players[p].inUse = 1;
        players[p].humanIndex = -1;
        players[p].corporation = CORPORATION_NONE;
        players[p].menu = MENU_TEAM_CHOICE;
    }
    // A shop building (index b) of the kind with the offers (type, price).
    static void Shop(int b, int kind, std::initializer_list<ShopOffer> offers)
    {
        // Rows up to b count as placed. Calling this again with the same index replaces the shop,
        // since the offer count restarts at 0. A menu choice of n then buys offer n - 1.
        placedBuildingCount = b + 1;
        placedBuildings[b].kind = kind;
        placedBuildings[b].offerCount = 0;
        for (const ShopOffer& o : offers)
            placedBuildings[b].offers[placedBuildings[b].offerCount++] = o;
    }
    static int Events(int type, int from)
    {
        int n = 0;
        for (int i = from; i < gameEventWrite; i++)
            n += gameEvents[i].type == type;
        return n;
    }
};

} // namespace

TEST_F(MenuChoiceTest, TeamChoiceClosesSixHundredTicksBeforeTheStartExceptInVersus)
{
    // One tick below the limit of 600, so the choice is refused; the same choice at exactly 600 is
    // accepted below.
    Waiting(0, GAME_MODE_ROUND, 599);
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 2);
    EXPECT_EQ(players[0].corporation, CORPORATION_NONE);
    Waiting(0, GAME_MODE_ROUND, 600);
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 2);
    // Team choices count from 1, so choice 2 joins corporation 1.
    EXPECT_EQ(players[0].corporation, 1);
    EXPECT_EQ(players[0].teamChangeDelay, TEAM_CHANGE_DELAY);
    // With 10 ticks left a Round game would refuse, but Versus has no such closing time.
    Waiting(1, GAME_MODE_VERSUS, 10);
    ApplyMenuChoice(1, MENU_TEAM_CHOICE, 1);
    EXPECT_EQ(players[1].corporation, 0);
    // The delay holds the next change back.
    ApplyMenuChoice(1, MENU_TEAM_CHOICE, 2);
    // No tick has run since the join, so the delay it set is still in force and the player stays
    // in corporation 0.
    EXPECT_EQ(players[1].corporation, 0);
}

TEST_F(MenuChoiceTest, AFiredPlayerCannotRejoinAndNothingIsPosted)
{
    // With 5000 ticks left the menu is well within its open time, so a refusal can come only from
    // the fired list of corporation 1, which is what choice 2 asks for.
    Waiting(3, GAME_MODE_ROUND, 5000);
    players[3].accountIndex = 42;
    corporations[1].firedAccountCount = 1;
    corporations[1].firedAccounts[0] = 42;
    const int before = gameEventWrite;
    ApplyMenuChoice(3, MENU_TEAM_CHOICE, 2);
    EXPECT_EQ(players[3].corporation, CORPORATION_NONE);
    // An unchanged write position means the refusal posted no event of any type.
    EXPECT_EQ(gameEventWrite, before);
}

TEST_F(MenuChoiceTest, ReadyIsSetAnyTimeButClearedOnlyWithMoreThan180TicksLeft)
{
    Waiting(0, GAME_MODE_ROUND, 100);
    // Choice 5 toggles readiness. With 100 ticks left it can still switch it on, but the second
    // press cannot switch it off again.
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 5);
    EXPECT_EQ(players[0].role, 1);
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 5);
    EXPECT_EQ(players[0].role, 1);
    // 181 is the first value above the limit, so the same press now clears the flag.
    roundTimer = 181;
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 5);
    EXPECT_EQ(players[0].role, 0);
}

// What the modes' waits and the team screen read (ready) follows what the
// round's pay reads (role), whichever choice changes it.
TEST_F(MenuChoiceTest, ReadyIsTheFlagTheWaitsReadAsWellAsThePays)
{
    struct Case {
        const char* name;
        int mode, timer, readyBefore, choice;
        // The one value expected in both ready and role, since the two must agree after each
        // choice.
        int wantReady;
    } cases[] = {
        {"Ready in Round", GAME_MODE_ROUND, 5000, 0, 5, 1},
        {"Ready in Eliminator", GAME_MODE_ELIMINATOR, 1700, 0, 5, 1},
        {"Ready in Versus", GAME_MODE_VERSUS, 1700, 0, 5, 1},
        {"Ready again while the wait is long", GAME_MODE_ROUND, 4000, 1, 5, 0},
        {"Ready again in the last 180 ticks", GAME_MODE_ROUND, 180, 1, 5, 1},
        {"joining a team", GAME_MODE_ROUND, 4000, 1, 3, 0},
        {"becoming an observer", GAME_MODE_ROUND, 4000, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting(2, c.mode, c.timer);
        // The joining case sets this delay for the same player, so it is cleared before each case
        // to keep one row from blocking the next.
        players[2].teamChangeDelay = 0;
        // Waiting leaves the player without a team. The observer case needs one to leave, so it
        // starts in corporation 1.
        if (c.choice == 4)
            players[2].corporation = 1;
        // Both flags start out equal, so if they differ afterwards the choice itself changed one
        // without the other.
        players[2].role = c.readyBefore;
        players[2].ready = c.readyBefore;
        ApplyMenuChoice(2, MENU_TEAM_CHOICE, c.choice);
        EXPECT_EQ(players[2].ready, c.wantReady);
        EXPECT_EQ(players[2].role, c.wantReady);
    }
}

TEST_F(MenuChoiceTest, AChoiceCountsOnlyForTheOpenMenu)
{
    Waiting(0, GAME_MODE_ROUND, 5000);
    // All else would allow the join, so the closed menu alone has to stop it.
    players[0].menu = 0;
    ApplyMenuChoice(0, MENU_TEAM_CHOICE, 1);
    EXPECT_EQ(players[0].corporation, CORPORATION_NONE);
}

TEST_F(MenuChoiceTest, BaseMenusNeedACorporationOfTheSix)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = CORPORATION_NONE;
    // Plenty of money, so a refusal cannot be put down to the price.
    players[0].money = 100000;
    for (int menu : {MENU_BASE_COUNTER, MENU_BASE_SERVICES, MENU_CORPORATION_BANK, MENU_STOCK_DESK}) {
        players[0].menu = menu;
        ApplyMenuChoice(0, menu, menu == MENU_BASE_COUNTER ? 3 : 2);
        // The menu staying as it was shows that the choice neither opened another page nor went
        // back.
        EXPECT_EQ(players[0].menu, menu);
    }
    players[0].menu = MENU_BASE_WEAPONS;
    ApplyMenuChoice(0, MENU_BASE_WEAPONS, 1);
    EXPECT_EQ(players[0].money, 100000);
    // Slot 2 is where a weapon bought at the base ends up, as the test of base prices below shows,
    // so an empty slot means nothing was handed out.
    EXPECT_EQ(humans[h].slots[2].count, 0);
}

TEST_F(MenuChoiceTest, TenPurchasesCloseTheBaseAndFoodButNotTheGunShop)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = 0;
    players[0].money = 1000000;
    // Ten is the limit of the base and food counters but half that of the gun shop, and all three
    // share this counter.
    players[0].shopPurchases = 10;
    players[0].menu = MENU_BASE_AMMO;
    ApplyMenuChoice(0, MENU_BASE_AMMO, 1);
    EXPECT_EQ(players[0].shopPurchases, 10);

    Shop(0, BUILDING_BURGER_BAR, {{0, 20, 0}});
    players[0].shopBuilding = 0;
    players[0].menu = MENU_SHOP_OFFERS;
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 1);
    EXPECT_EQ(players[0].shopPurchases, 10);

    // Takes the place of the burger bar in row 0; shopBuilding and the open menu still point at
    // it.
    Shop(0, BUILDING_GUN_SHOP, {{ITEM_9MM_MAGAZINE, 50, 0}});
    int bought = 0;
    // Starting from 10 with a limit of 20, the first ten of these twelve tries sell and the last
    // two are refused. A try counts as bought only if exactly the price of 50 left the account.
    for (int k = 0; k < 12; k++) {
        const int money = players[0].money;
        ApplyMenuChoice(0, MENU_SHOP_OFFERS, 1);
        bought += players[0].money == money - 50;
    }
    EXPECT_EQ(players[0].shopPurchases, GUN_SHOP_PURCHASE_LIMIT);
    EXPECT_EQ(bought, 10);
    (void)h;
}

TEST_F(MenuChoiceTest, BaseWeaponsAreChargedTheirPrice)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = 2;
    players[0].money = 100000;
    players[0].menu = MENU_BASE_WEAPONS;
    // Read from the type table, so the test still holds if the weapon's price is changed.
    const int price = itemTypes[ITEM_AK47].price;
    ApplyMenuChoice(0, MENU_BASE_WEAPONS, 3);
    EXPECT_EQ(players[0].money, 100000 - price);
    EXPECT_EQ(players[0].shopPurchases, 1);
    ASSERT_EQ(humans[h].slots[2].count, 1);
    EXPECT_EQ(items[humans[h].slots[2].items[0]].type, ITEM_AK47);
    // Leaving the weapons page leads back to the counter rather than closing the menus.
    ApplyMenuChoice(0, MENU_BASE_WEAPONS, MENU_CHOICE_BACK);
    EXPECT_EQ(players[0].menu, MENU_BASE_COUNTER);
}

// A purchase is charged for an item that was made, and only then: with the
// item table full nothing is made, taken or counted; into an empty table the
// item takes row 0, an item like any other.
TEST_F(MenuChoiceTest, APurchaseIsChargedOnlyForAnItemThatWasMade)
{
    struct Case
    {
        const char* what;
        int menu;
        int building;  // the shop's kind for the shop menu, else -1
        int choice;
        int type;      // the item bought
        bool tableFull;
    };
    const Case cases[] = {
        {"base weapon", MENU_BASE_WEAPONS, -1, 3, ITEM_AK47, false},
        {"base weapon", MENU_BASE_WEAPONS, -1, 3, ITEM_AK47, true},
        {"gun shop", MENU_SHOP_OFFERS, BUILDING_GUN_SHOP, 1, ITEM_9MM_MAGAZINE, false},
        {"gun shop", MENU_SHOP_OFFERS, BUILDING_GUN_SHOP, 1, ITEM_9MM_MAGAZINE, true},
        {"food", MENU_SHOP_OFFERS, BUILDING_BURGER_BAR, 1, ITEM_BURGER, false},
        {"food", MENU_SHOP_OFFERS, BUILDING_BURGER_BAR, 1, ITEM_BURGER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.tableFull ? ", item table full" : ""));
        const int h = MakePlayerHuman(0);
        // The checks below expect the purchase in row 0, so each case has to begin with that row
        // free. The clean-up at the end of the loop sees to that for the next one.
        ASSERT_EQ(items[0].inUse, 0) << "item 0 is free";
        // Marking each row as used is enough to leave no room for a new item. The human is made
        // before this, while the table is still free.
        if (c.tableFull) {
            for (Item& it : items)
                it.inUse = 1;
        }
        Player& p = players[0];
        p.corporation = 2;
        p.money = 100000;
        p.shopPurchases = 0;
        if (c.building != -1) {
            Shop(0, c.building, {{c.type, 50, 0}});
            p.shopBuilding = 0;
        }
        p.menu = c.menu;
        ApplyMenuChoice(0, c.menu, c.choice);
        if (c.tableFull) {
            EXPECT_EQ(p.money, 100000);
            EXPECT_EQ(p.shopPurchases, 0);
            // These rows were only flagged and hold no real items, so clearing the flag undoes it
            // without going through DeleteItem.
            for (Item& it : items)
                it.inUse = 0;
        } else {
            // Compared as less than because the sums differ: the shops charge 50, the base the
            // weapon's own price.
            EXPECT_LT(p.money, 100000);
            EXPECT_EQ(p.shopPurchases, 1);
            // Row 0 matters because a purchase path that took item number 0 for a failure would
            // hand over the item without charging for it.
            ASSERT_EQ(items[0].inUse, 1);
            EXPECT_EQ(items[0].type, c.type);
            EXPECT_EQ(items[0].holderHuman, h);
            // The item goes before its holder, which leaves row 0 free and no body behind for the
            // next case.
            DeleteItem(0);
        }
        DeleteHuman(h);
        p.humanIndex = -1;
    }
}

// Each purchase path against the counter that limits it: one short of the
// limit it sells and raises that counter alone; at the limit it refuses and
// takes nothing. Bills of $20 and up are not counted.
TEST_F(MenuChoiceTest, EachPurchaseStopsAtItsOwnCounterAndRaisesOnlyThatOne)
{
    int (*const savedCars)(int, const Vec3*, const Vec3*, const Mat3*, int) = shopCreateVehicle;
    // Stands in for the real vehicle creation, so a dealer sale always gets vehicle 10 and needs
    // no simulated world. The hook is global and is put back at the end of the test for those that
    // follow.
    shopCreateVehicle = [](int, const Vec3*, const Vec3*, const Mat3*, int) {
        vehicles[10].inUse = 1;
        return 10;
    };
    using Counter = int32_t Player::*;
    // Pointers to members let a table row name the counter it is about. Small bills are counted in
    // phonePurchases.
    const Counter shop = &Player::shopPurchases, car = &Player::carPurchases, bills = &Player::phonePurchases;
    struct Case
    {
        const char* what;
        int menu;
        int building;  // the shop's kind for the shop menu, else -1
        int choice;
        Counter counter;
        // Value of the row's counter before the choice; after is what it must be afterwards. A $20
        // bill sells at 40 and leaves 40, because it is not counted.
        int32_t before;
        bool sells;
        int32_t after;
    };
    const Case cases[] = {
        {"base weapon", MENU_BASE_WEAPONS, -1, 1, shop, 9, true, 10},
        {"base weapon", MENU_BASE_WEAPONS, -1, 1, shop, 10, false, 10},
        {"food", MENU_SHOP_OFFERS, BUILDING_BURGER_BAR, 1, shop, 9, true, 10},
        {"food", MENU_SHOP_OFFERS, BUILDING_BURGER_BAR, 1, shop, 10, false, 10},
        {"gun shop", MENU_SHOP_OFFERS, BUILDING_GUN_SHOP, 1, shop, 19, true, 20},
        {"gun shop", MENU_SHOP_OFFERS, BUILDING_GUN_SHOP, 1, shop, 20, false, 20},
        {"dealer car", MENU_SHOP_OFFERS, BUILDING_CAR_DEALER, 1, car, 2, true, 3},
        {"dealer car", MENU_SHOP_OFFERS, BUILDING_CAR_DEALER, 1, car, 3, false, 3},
        {"$5 from the bank", MENU_BANK, -1, 1, bills, 39, true, 40},
        {"$5 from the bank", MENU_BANK, -1, 1, bills, 40, false, 40},
        {"$10 from the bank", MENU_BANK, -1, 2, bills, 40, false, 40},
        {"$20 from the bank", MENU_BANK, -1, 3, bills, 40, true, 40},
        {"$10 from the team's bank", MENU_CORPORATION_BANK, -1, 2, bills, 39, true, 40},
        {"$10 from the team's bank", MENU_CORPORATION_BANK, -1, 2, bills, 40, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << c.before);
        const int h = MakePlayerHuman(0);
        Player& p = players[0];
        p.corporation = 0;
        p.money = 100000;
        // The team's bank pays out of these funds and not out of the player's money, so both start
        // with enough for any row.
        stockRecords[0].pendingFunds = 100000;
        // The counters start at 1 rather than 0, so a path that cleared a wrong counter would show
        // up as well as one that raised it. The line below must come after this, or the row's
        // starting value would be lost.
        p.shopPurchases = p.carPurchases = p.phonePurchases = 1;
        p.*c.counter = c.before;
        if (c.building != -1) {
            // The dealer needs a vehicle type in its offer. The other shops get a magazine, even
            // the burger bar, since this test is about the counter and not the goods.
            Shop(0, c.building, {{c.building == BUILDING_CAR_DEALER ? VEHICLE_VAN : ITEM_9MM_MAGAZINE, 50, 0}});
            p.shopBuilding = 0;
        }
        p.menu = c.menu;
        const int32_t* paidFrom = c.menu == MENU_CORPORATION_BANK ? &stockRecords[0].pendingFunds : &p.money;
        const int32_t funds = *paidFrom;
        ApplyMenuChoice(0, c.menu, c.choice);
        // Money must leave the paying account exactly when the row says the purchase sells.
        EXPECT_EQ(*paidFrom < funds, c.sells);
        EXPECT_EQ(p.*c.counter, c.after);
        for (Counter other : {shop, car, bills}) {
            if (other != c.counter) {
                EXPECT_EQ(p.*other, 1);
            }
        }
        DeleteHuman(h);
        p.humanIndex = -1;
    }
    shopCreateVehicle = savedCars;
}

TEST_F(MenuChoiceTest, SmallBillsStopAtForty)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = CORPORATION_NONE;   // the city bank serves everyone
    players[0].money = 100000;
    players[0].menu = MENU_BANK;
    // At 40 the $5 and $10 choices are refused, while the $20 choice goes through below without
    // touching the counter.
    players[0].phonePurchases = 40;
    ApplyMenuChoice(0, MENU_BANK, 1);
    ApplyMenuChoice(0, MENU_BANK, 2);
    EXPECT_EQ(humans[h].slots[0].count, 0);
    EXPECT_EQ(players[0].money, 100000);
    ApplyMenuChoice(0, MENU_BANK, 3);
    ASSERT_EQ(humans[h].slots[0].count, 1);
    const int stack = humans[h].slots[0].items[0];
    EXPECT_EQ(GetCashValue(stack), 20);
    EXPECT_EQ(players[0].money, 100000 - 20);
    players[0].phonePurchases = 39;
    ApplyMenuChoice(0, MENU_BANK, 1);
    EXPECT_EQ(players[0].phonePurchases, 40);
    // The $5 bill joined the stack already in the first hand: 20 + 5 = 25.
    EXPECT_EQ(GetCashValue(stack), 25);
}

TEST_F(MenuChoiceTest, AWithdrawalIntoAFullStackCostsNothing)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = 0;
    players[0].money = 5000;
    players[0].menu = MENU_BANK;
    const int full = GiveItem(h, ITEM_CASH_STACK, 0);
    // The top index is 9, so this is a stack of ten, the most it can hold. The ten octal digits of
    // 1 below give each bill code 1.
    items[full].cashTop = 9;
    items[full].cashBills = 01111111111u;
    // There is no room for another bill, so the withdrawal must fail before any money is taken.
    ApplyMenuChoice(0, MENU_BANK, 6);
    EXPECT_EQ(players[0].money, 5000);
    EXPECT_EQ(items[full].cashTop, 9);
    // A deposit takes the whole stack.
    ApplyMenuChoice(0, MENU_BANK, 7);
    EXPECT_EQ(players[0].money, 5000 + 10 * CashBillValue(1));
    // A spent stack ends with a lifetime of 0.
    EXPECT_EQ(items[full].lifetime, 0);
}

TEST_F(MenuChoiceTest, ADividendPastFiveHundredSplitsTheShares)
{
    const int h = MakePlayerHuman(0);
    MakePlayerHuman(1, {120.0f, 30.0f, 100.0f});
    for (int p : {0, 1}) {
        players[p].corporation = 3;
        players[p].money = 0;
    }
    // Player 0 holds 50 of the 150 shares and player 1 none, so the two show the reduced and the
    // full payout side by side.
    players[0].shares = 50;
    players[1].shares = 0;
    players[0].menu = MENU_CORPORATION_BANK;
    stockRecords[3].price = 480.0f;
    stockRecords[3].totalShares = 150;
    corporations[3].memberCount = 2;
    const int stack = GiveItem(h, ITEM_CASH_STACK, 0);
    // A top index of 5 means six bills, one for each octal 6 in the codes.
    items[stack].cashTop = 5;
    items[stack].cashBills = 0666666u;   // six $1000 bills
    ASSERT_EQ(GetCashValue(stack), 6000);
    ApplyMenuChoice(0, MENU_CORPORATION_BANK, 7);
    // 480 + 6000 / 150 = 520, split by five.
    EXPECT_FLOAT_EQ(stockRecords[3].price, 104.0f);
    // Each member's half of 6000, less his part of the shares.
    EXPECT_EQ(players[0].money, (int)((1.0f - 50.0f / 150.0f) * 3000.0f));
    EXPECT_EQ(players[1].money, 3000);
    EXPECT_EQ(players[0].shares, 250);
    EXPECT_EQ(players[1].shares, 0);
    // The split gives player 0 five times his 50 shares, 200 more, and the total rises by just
    // those: 150 + 200 = 350. The 100 shares that neither member holds are not multiplied.
    EXPECT_EQ(stockRecords[3].totalShares, 350);
    EXPECT_EQ(items[stack].lifetime, 0);
}

TEST_F(MenuChoiceTest, ADividendWithNoSharesPaysNothing)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = 4;
    players[0].money = 7;
    players[0].menu = MENU_CORPORATION_BANK;
    stockRecords[4].price = 100.0f;
    // The price rise is the dividend divided by the total shares, so a total of zero has to be
    // caught before that division. Price and money must then stay exactly as they were.
    stockRecords[4].totalShares = 0;
    corporations[4].memberCount = 1;
    const int stack = GiveItem(h, ITEM_CASH_STACK, 0);
    items[stack].cashTop = 0;
    items[stack].cashBills = 5u;
    ApplyMenuChoice(0, MENU_CORPORATION_BANK, 7);
    EXPECT_EQ(stockRecords[4].price, 100.0f);
    EXPECT_EQ(players[0].money, 7);
}

TEST_F(MenuChoiceTest, SellingAWreckPaysNothingButRemovesKeyAndCar)
{
    const int h = MakePlayerHuman(0);
    players[0].menu = MENU_SELL_CAR;
    players[0].money = 1000;
    struct Case
    {
        int health;
        // Three quarters of the type's list price, cut to a whole number. Health does not scale
        // it: 30 still earns the full share, and only the wreck with 0 earns nothing.
        int paid;
    } cases[] = {
        {0, 0},
        {30, (int)(0.75f * (float)GetBuiltInVehicleType(0)->price)},
    };
    for (const Case& c : cases) {
        vehicles[5].inUse = 1;
        vehicles[5].type = 0;
        vehicles[5].health = c.health;
        vehicles[5].lifetime = 1000;
        const int key = GiveItem(h, ITEM_KEY, 0);
        items[key].keyVehicle = 5;
        const int money = players[0].money;
        ApplyMenuChoice(0, MENU_SELL_CAR, 1);
        EXPECT_EQ(players[0].money, money + c.paid) << c.health;
        // Key and car both end with a lifetime of 0 in both cases, so a wreck can be got rid of
        // even though it brings no money.
        EXPECT_EQ(items[key].lifetime, 0);
        EXPECT_EQ(vehicles[5].lifetime, 0);
        PutItem(key, -1, -1, 0);   // out of the hand for the next case
    }
}

// The white suit of the base services and the clothes of a store are the
// player's looks: his next body wears them (the white suit only from then
// on), and his looks are what the player-info event tells the clients.
TEST_F(MenuChoiceTest, BoughtClothesAreWornByTheNextBody)
{
    const int h = MakePlayerHuman(0);
    players[0].corporation = 1;
    corporations[1].baseBoxMin = Vec3{90.0f, 0.0f, 90.0f};
    corporations[1].baseBoxMax = Vec3{110.0f, 50.0f, 110.0f};
    players[0].money = 4321;
    const int32_t wornBefore = humans[h].outfit;
    players[0].menu = MENU_BASE_SERVICES;
    ApplyMenuChoice(0, MENU_BASE_SERVICES, 2);
    // The white suit costs 1000: 4321 - 1000 = 3321.
    EXPECT_EQ(players[0].money, 3321);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_CLOTHING], 7);
    // The purchase changed the player's stored looks but not the body he is in.
    EXPECT_EQ(humans[h].outfit, wornBefore);

    Shop(0, BUILDING_SUIT_SHOP, {{0, 1000, 0}, {1, 5000, 0}, {2, 10000, 0}, {3, 10000, 0}, {4, 300, 0}});
    players[0].shopBuilding = 0;
    players[0].menu = MENU_SHOP_OFFERS;
    // Choice 5 is the last offer, a necklace for 300: 3321 - 300 = 3021. Unlike the white suit, it
    // shows on the present body at once.
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 5);
    EXPECT_EQ(players[0].money, 3021);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_NECKLACE], 2);
    EXPECT_EQ(humans[h].necklace, 2);

    // Frees the old body's row directly, without a death. The next body has to take its outfit and
    // necklace from the player's appearance.
    humans[h].inUse = 0;
    const int next = MakePlayerHuman(0, {104.0f, 30.0f, 97.0f});
    ASSERT_GE(next, 0);
    EXPECT_EQ(humans[next].outfit, 7);
    EXPECT_EQ(humans[next].necklace, 2);
}

TEST_F(MenuChoiceTest, ClothesChangeOnlyWhatIsNotWorn)
{
    const int h = MakePlayerHuman(0);
    // The last necklace costs far more than the player has, for the refusal further down.
    Shop(0, BUILDING_SUIT_SHOP, {{0, 1000, 0}, {1, 5000, 0}, {2, 10000, 0}, {3, 10000, 0}, {4, 100000, 0}});
    players[0].shopBuilding = 0;
    players[0].menu = MENU_SHOP_OFFERS;
    players[0].money = 20000;
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 2);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_CLOTHING], 8);
    EXPECT_EQ(humans[h].outfit, 8);
    EXPECT_EQ(players[0].money, 15000);
    // The same suit again: it is already worn, so the money stays at 15000.
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 2);
    EXPECT_EQ(players[0].money, 15000);
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 4);
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_NECKLACE], 1);
    EXPECT_EQ(players[0].money, 5000);
    // The player has 5000 left and the offer costs 100000, so the necklace from choice 4 stays.
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, 5);   // too dear
    EXPECT_EQ(players[0].appearance[PLAYER_LOOK_NECKLACE], 1);
    ApplyMenuChoice(0, MENU_SHOP_OFFERS, MENU_CHOICE_BACK);
    // Backing out of the offers leads to the store front, not out of the shop altogether.
    EXPECT_EQ(players[0].menu, MENU_STORE_FRONT);
}
