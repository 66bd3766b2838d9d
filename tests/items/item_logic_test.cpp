/*
 * Runs the per-tick item logic on hand-filled records and checks lifetimes, grenades, food, keys,
 * bandages, cash, briefcases, walkie-talkies and worn items. Step plays one tick: the item logic
 * first, then the countdown that removes spent items. A press lasts a single step, so a test sets
 * useInput again before each tick it is held, and a Step without it counts as a release.
 */
#include "humans/human.h"
#include "items/item.h"
#include "items/item_logic.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"
#include "weapons_fixture.h"

namespace {

class ItemLogicTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        isHost = 1;
        roundState = ROUND_STATE_RUNNING;
        // World mode is the one in which loose items run out; the round modes keep them.
        gameMode = GAME_MODE_WORLD;
    }
    // Fills the record directly and creates no rigid body. The links need -1, since 0 would name
    // human 0, item 0 or player 0.
    int AddItem(int i, int type)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].holderHuman = -1;
        items[i].parentItem = -1;
        items[i].ownerPlayer = -1;
        items[i].lifetime = ITEM_LIFETIME_PERMANENT;
        return i;
    }
    // The physics step's own countdown after the item logic.
    void Step()
    {
        UpdateItemLogic();
        for (int i = 0; i < MAX_ITEMS; i++) {
            if (!items[i].inUse)
                continue;
            // This comes on top of the tick that KeepItemLifetime takes off a loose item, as in
            // its case of 500 becoming 499.
            if (items[i].lifetime < ITEM_LIFETIME_PERMANENT)
                items[i].lifetime -= 1;
            // Runs after the decrement, so an item that reaches 0 is gone within the same step.
            if (items[i].lifetime < 1)
                items[i].inUse = 0;
        }
        gameTick += 1;
    }
};

TEST_F(ItemLogicTest, LooseItemsExpireAfter9000TicksExceptTheKeptKinds)
{
    struct Case {
        int type;
        bool expires;
    };
    const Case cases[] = {
        {ITEM_BOX, true}, {ITEM_CASH, false}, {ITEM_CASH_STACK, false}, {ITEM_CELL_PHONE, false},
        {ITEM_ROPE, false}, {ITEM_BLACK_DISK, false}, {ITEM_RED_DISK, false}, {ITEM_PAY_PHONE, true},
    };
    for (int k = 0; k < 8; k++)
        AddItem(k, cases[k].type);
    // Stops one step early to pin the limit exactly: all eight must still be there now, and the
    // next step removes the box and the pay phone.
    for (int t = 0; t < 8999; t++)
        Step();
    for (int k = 0; k < 8; k++)
        EXPECT_TRUE(items[k].inUse) << cases[k].type;
    Step();
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(items[k].inUse != 0, !cases[k].expires) << cases[k].type;
}

TEST_F(ItemLogicTest, RoundGamesKeepLooseItemsAndAContainerWithChildrenStays)
{
    struct Case {
        int32_t mode;
        int32_t lifetime;
        int children;
        int32_t after;
    };
    // Round modes make any loose item permanent. In world mode a running lifetime loses one tick,
    // and a permanent one starts the countdown already one tick down. Children refill the lifetime
    // without a tick taken off, and 0x20000 is left as it is.
    const Case cases[] = {
        {GAME_MODE_ROUND, 500, 0, ITEM_LIFETIME_PERMANENT},
        {GAME_MODE_ELIMINATOR, 500, 0, ITEM_LIFETIME_PERMANENT},
        {GAME_MODE_WORLD, 500, 0, 499},
        {GAME_MODE_WORLD, ITEM_LIFETIME_PERMANENT, 0, LOOSE_ITEM_LIFETIME - 1},
        {GAME_MODE_WORLD, 500, 1, LOOSE_ITEM_LIFETIME},
        {GAME_MODE_WORLD, 0x20000, 0, 0x20000},
    };
    for (const Case& c : cases) {
        gameMode = c.mode;
        AddItem(0, ITEM_BOX);
        items[0].lifetime = c.lifetime;
        items[0].childCount = c.children;
        KeepItemLifetime(0);
        EXPECT_EQ(items[0].lifetime, c.after) << c.mode << " " << c.lifetime;
    }
    // Held: a positive lifetime becomes permanent.
    AddItem(0, ITEM_BOX);
    items[0].holderHuman = 0;
    // The same value that stays untouched on a loose item is brought back to permanent once the
    // item is held.
    items[0].lifetime = 0x20000;
    KeepItemLifetime(0);
    EXPECT_EQ(items[0].lifetime, ITEM_LIFETIME_PERMANENT);
}

TEST_F(ItemLogicTest, AGrenadeArmedAndDroppedExplodes238TicksLaterCreditingWhoArmedIt)
{
    humans[0].inUse = 1;
    humans[0].playerIndex = 6;
    AddItem(0, ITEM_GRENADE);
    items[0].count = 1;
    items[0].holderHuman = 0;
    items[0].useInput = 2;   // secondary press arms
    Step();
    // A count of 0 marks the grenade as armed; disarming sets it back to 1.
    EXPECT_EQ(items[0].count, 0);
    EXPECT_EQ(items[0].cooldown, GRENADE_FUSE);
    // The credit is taken from the holder's player at the moment of arming.
    EXPECT_EQ(items[0].ownerPlayer, 6);
    Step();   // still held: the fuse waits
    EXPECT_EQ(items[0].cooldown, GRENADE_FUSE);
    items[0].holderHuman = 1;   // passed on: still credited to the armer
    Step();
    EXPECT_EQ(items[0].ownerPlayer, 6);
    items[0].holderHuman = -1;
    int ticks = 0;
    const int32_t eventsBefore = gameEventWrite;
    // The limit of 1000 ends the loop if the grenade never goes off.
    while (items[0].inUse && ticks < 1000) {
        Step();
        ticks++;
    }
    EXPECT_EQ(ticks, 239);   // the first holderless tick plus 238
    // The explosion is the last event posted, so it sits just before the write index.
    EXPECT_EQ(gameEvents[gameEventWrite - 1].type, EVENT_EXPLOSION);
    EXPECT_GT(gameEventWrite, eventsBefore);
}

TEST_F(ItemLogicTest, AGrenadeDisarmedInTheHandNeverExplodes)
{
    AddItem(0, ITEM_GRENADE);
    items[0].count = 1;
    items[0].holderHuman = 0;
    humans[0].inUse = 1;
    items[0].useInput = 2;
    Step();
    // A step without input releases the button. Without it the second press would count as the
    // first one still held.
    Step();
    items[0].useInput = 2;
    Step();
    EXPECT_EQ(items[0].count, 1);
    // Disarming also withdraws the credit given on arming.
    EXPECT_EQ(items[0].ownerPlayer, -1);
    items[0].holderHuman = -1;
    // Well past the 239 steps an armed grenade needs after being dropped.
    for (int t = 0; t < 400; t++)
        Step();
    EXPECT_EQ(items[0].cooldown, GRENADE_FUSE);
    // The fuse never started, and no event of any kind was posted.
    EXPECT_EQ(gameEventWrite, 0);
}

TEST_F(ItemLogicTest, ABurgerIsBittenOnReleaseOnlyAndNotAgainWithin300Ticks)
{
    humans[0].inUse = 1;
    // Close to the ceiling of 255 seen below, so the bite shows that energy is capped.
    humans[0].energy = 250;
    humans[0].foodReserve = 100;
    AddItem(0, ITEM_BURGER);
    items[0].count = 8;
    items[0].holderHuman = 0;
    items[0].useInput = 1;
    Step();
    items[0].useInput = 1;
    Step();
    EXPECT_EQ(items[0].count, 8);   // held: no bite yet
    Step();                         // released
    EXPECT_EQ(items[0].count, 7);
    EXPECT_EQ(humans[0].energy, 255);
    EXPECT_EQ(humans[0].foodReserve, 105);  // 100 + 8, at most 105
    EXPECT_EQ(humans[0].eatTicks, BURGER_EAT_LOCK);
    // A full press and release while the lock still runs, which must not cost a bite.
    items[0].useInput = 1;
    Step();
    Step();
    EXPECT_EQ(items[0].count, 7);   // the eating lock refuses
    // The next bite after the lock adds its full 8 below the ceiling.
    humans[0].eatTicks = 0;
    humans[0].foodReserve = 50;
    items[0].useInput = 1;
    Step();
    Step();
    EXPECT_EQ(items[0].count, 6);
    EXPECT_EQ(humans[0].foodReserve, 58);
}

// The key locks its car unless its holder sits in it; that holder's player
// becomes the car's owner.
TEST_F(ItemLogicTest, AKeyLocksItsCarUntilItsHolderSitsInIt)
{
    constexpr int CAR = 3;
    vehicles[CAR].inUse = 1;
    vehicles[CAR].ownerPlayer = -1;
    humans[0].inUse = 1;
    humans[0].playerIndex = 9;
    humans[0].vehicleIndex = -1;
    AddItem(0, ITEM_KEY);
    items[0].keyVehicle = CAR;
    items[0].holderHuman = 0;
    UpdateItemLogic();
    EXPECT_EQ(vehicles[CAR].keyLocked, 1);
    // Holding the key outside the car locks it but does not claim it.
    EXPECT_EQ(vehicles[CAR].ownerPlayer, -1);
    humans[0].vehicleIndex = CAR;
    UpdateItemLogic();
    EXPECT_EQ(vehicles[CAR].keyLocked, 0);
    EXPECT_EQ(vehicles[CAR].ownerPlayer, 9);
    // Seated in another car the key locks its own again.
    humans[0].vehicleIndex = CAR + 1;
    UpdateItemLogic();
    EXPECT_EQ(vehicles[CAR].keyLocked, 1);
    // Ownership outlasts the ride: leaving the car locks it again but keeps the owner.
    EXPECT_EQ(vehicles[CAR].ownerPlayer, 9);
    // A key naming no vehicle changes nothing.
    items[0].keyVehicle = 512;
    // Cleared by hand, so that any lock the logic still applied would show up.
    vehicles[CAR].keyLocked = 0;
    UpdateItemLogic();
    EXPECT_EQ(vehicles[CAR].keyLocked, 0);
}

// The countdown on its own: permanent items never count, others lose one
// tick and go when below 1.
TEST_F(ItemLogicTest, ExpireItemsCountsLifetimesDownAndDeletesTheSpent)
{
    AddItem(0, ITEM_BURGER);
    AddItem(1, ITEM_BURGER);
    AddItem(2, ITEM_BURGER);
    // One item for each outcome: permanent never counts, 2 drops to 1 and survives the first call,
    // and 1 drops to 0 and is deleted at once.
    items[0].lifetime = ITEM_LIFETIME_PERMANENT;
    items[1].lifetime = 2;
    items[2].lifetime = 1;
    // AddItem leaves bodyIndex alone, and a zero there would name body 0 when the item is deleted.
    for (int i = 0; i < 3; i++)
        items[i].bodyIndex = -1;
    ExpireItems();
    EXPECT_EQ(items[0].lifetime, ITEM_LIFETIME_PERMANENT);
    EXPECT_EQ(items[0].inUse, 1);
    EXPECT_EQ(items[1].lifetime, 1);
    EXPECT_EQ(items[1].inUse, 1);
    EXPECT_EQ(items[2].inUse, 0);
    ExpireItems();
    EXPECT_EQ(items[1].inUse, 0);
    EXPECT_EQ(items[0].inUse, 1);
}

TEST_F(ItemLogicTest, ABandageHeldFor256TicksStopsTheBleedingAndUsesOneUse)
{
    humans[0].inUse = 1;
    humans[0].health = 50;
    humans[0].bleeding = 1;
    humans[0].position = Vec3{0, 0, 1};
    AddItem(0, ITEM_BANDAGE);
    items[0].count = 2;
    items[0].holderHuman = 0;
    // One tick short of enough. The input is set again each time, since a step without it would
    // count as letting go.
    for (int t = 1; t <= 255; t++) {
        items[0].useInput = 1;
        Step();
    }
    EXPECT_EQ(humans[0].bleeding, 1);
    EXPECT_EQ(humans[0].bandageProgress, 255);
    items[0].useInput = 1;
    Step();
    EXPECT_EQ(humans[0].bleeding, 0);
    // The use is taken when the bandage is finished, not when it is begun.
    EXPECT_EQ(items[0].count, 1);
    EXPECT_EQ(items[0].cooldown, 0);
}

TEST_F(ItemLogicTest, FiveCashBundlesLieSideBySideInAnOpenBriefcase)
{
    AddItem(0, ITEM_OPEN_BRIEFCASE);
    items[0].position = Vec3{1, 2, 3};
    // The first row is (0, 0, 1), so bundles laid out along the briefcase's first axis spread
    // along world z.
    items[0].rotation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    for (int k = 0; k < 5; k++) {
        AddItem(1 + k, ITEM_CASH);
        items[1 + k].parentItem = 0;
        items[1 + k].slot = k;
    }
    UpdateItemLogic();
    // Each offset is (slot - 2) x 0.10546875, which centres slot 2 and puts slot 4 at 0.2109375.
    const float expected[5] = {-0.2109375f, -0.10546875f, 0, 0.10546875f, 0.2109375f};
    for (int k = 0; k < 5; k++) {
        ExpectVecNear(items[1 + k].position, Vec3{1, 2, 3 + expected[k]}, 1e-6f);
        // The previous position follows along, so a placed bundle shows no movement of its own.
        ExpectVecNear(items[1 + k].previousPosition, items[1 + k].position, 0);
    }
}

TEST_F(ItemLogicTest, ABriefcaseOpensAndClosesOnEachPrimaryPress)
{
    AddItem(0, ITEM_BRIEFCASE);
    items[0].holderHuman = 0;
    humans[0].inUse = 1;
    // The expected type after each of the three checks; the second repeats the first because the
    // button is still down.
    const int types[] = {ITEM_OPEN_BRIEFCASE, ITEM_OPEN_BRIEFCASE, ITEM_BRIEFCASE};
    const uint32_t inputs[] = {1, 1, 1};
    items[0].useInput = inputs[0];
    Step();
    EXPECT_EQ(items[0].type, types[0]);
    items[0].useInput = inputs[1];
    Step();   // still held: no second toggle
    EXPECT_EQ(items[0].type, types[1]);
    Step();   // released
    items[0].useInput = inputs[2];
    Step();
    EXPECT_EQ(items[0].type, types[2]);
    // Two toggles, two changes: the held tick and the release must not count.
    EXPECT_EQ(itemChangeCounter[0], 2);
}

TEST_F(ItemLogicTest, WalkieTalkiesAreListedByChannelAndTransmitWhileHeldDown)
{
    AddItem(0, ITEM_WALKIE_TALKIE);
    AddItem(1, ITEM_WALKIE_TALKIE);
    AddItem(2, ITEM_WALKIE_TALKIE);
    items[0].channel = 5;
    // 133 with the top bit removed is 5, so this one joins the first on channel 5.
    items[1].channel = 5 + 128;   // the low seven bits name the channel
    items[2].channel = 9;
    items[2].useInput = 1;
    UpdateItemLogic();
    EXPECT_EQ(walkieChannels[5].count, 2);
    EXPECT_EQ(walkieChannels[9].count, 1);
    EXPECT_EQ(items[2].transmitting, 1);
    EXPECT_EQ(items[0].transmitting, 0);
}

// A hand's item stays where the hand put it; an item in a worn slot is
// placed on the chest (0.25 out along the chest's third axis, 0.125 along the
// first), each tick of the item logic.
TEST_F(ItemLogicTest, OnlyItemsOfTheWornSlotsArePlacedOnTheChest)
{
    Human* h = &humans[4];
    h->inUse = 1;
    h->vehicleIndex = -1;
    h->bones[BONE_CHEST].position = {1.5f, 2.25f, -3.0f};
    h->bones[BONE_CHEST].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    struct Case {
        int slot;
        bool worn;
    };
    // Slots 0 and 1 are the hands and keep their position; 2 and 5 are worn.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    for (const Case& c : cases) {
        const int it = AddItem(10 + c.slot, ITEM_KEY);
        items[it].holderHuman = 4;
        items[it].slot = c.slot;
        // Far from the chest, so an item that was moved and one that was left alone cannot be
        // confused.
        items[it].position = {9, 8, 7};
        PlaceWornItem(it, 4);
        SCOPED_TRACE(c.slot);
        // With an unturned chest the offsets add directly: 1.5 + 0.125 = 1.625 in x and -3 + 0.25
        // = -2.75 in z.
        const Vec3 want = c.worn ? Vec3{1.625f, 2.25f, -2.75f} : Vec3{9, 8, 7};
        EXPECT_FLOAT_EQ(items[it].position.x, want.x);
        EXPECT_FLOAT_EQ(items[it].position.y, want.y);
        EXPECT_FLOAT_EQ(items[it].position.z, want.z);
    }
}

} // namespace
