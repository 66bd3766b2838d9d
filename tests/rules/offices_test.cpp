/*
 * Drives the office menu through HandleOfficeMenuChoice, which takes a player, a menu and a choice
 * code, and checks the effects on corporations, pools, items and players. The office is found from
 * where the player stands, so visitors are created inside a base. Most tests start with a visitor
 * taking over corporation 1's empty office, since hiring, firing and withdrawing need a manager.
 * The fixture sets up the item types first, because phones, cash and guns are created and their
 * prices read.
 */
#include <cstring>

#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/file_trades.h"
#include "rules/missions.h"
#include "rules/offices.h"
#include "rules_fixture.h"
#include "sim/game_events.h"
#include "sim/player.h"

namespace {

const Mat3 IDENTITY{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

class OfficesTest : public RulesTest
{
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        vl_SetupItemTypes();
        gameMode = GAME_MODE_WORLD;
        // Bases 1 and 3 overlap around x 45..50.
        corporations[1].baseBoxMin = Vec3{0, 0, 0};
        corporations[1].baseBoxMax = Vec3{50, 10, 50};
        corporations[3].baseBoxMin = Vec3{45, 0, 0};
        corporations[3].baseBoxMax = Vec3{100, 10, 50};
        corporations[1].respawnPoint = Vec3{10, 1, 10};
    }

    // The visitor starts without a corporation. His name matters: the take-over announcement is
    // compared word for word and begins with it.
    static int Visitor(const Vec3& at)
    {
        const int p = CreatePlayer();
        players[p].humanIndex = CreateHuman(&at, &IDENTITY, p);
        std::strcpy(players[p].name, "Jo");
        return p;
    }

    static int Phones(int32_t number)
    {
        // A removed item can still be marked inUse with its lifetime at 0, so both are tested;
        // otherwise a replaced phone would be counted beside the new one.
        int n = 0;
        for (const Item& it : items)
            n += it.inUse && it.type == ITEM_CELL_PHONE && it.phoneNumber == number && it.lifetime != 0;
        return n;
    }
};

} // namespace

TEST_F(OfficesTest, OverlappingBasesActOnTheHigherCorporation)
{
    // x = 47 lies in both bases and the higher index wins. x = 100 is the upper edge of base 3 and
    // already counts as outside.
    EXPECT_EQ(FindOfficeAt(47, 5), 3);
    EXPECT_EQ(FindOfficeAt(10, 5), 1);
    EXPECT_EQ(FindOfficeAt(100, 5), -1);
    const int p = Visitor(Vec3{47, 1, 5});
    // Choice 0 takes over an office that has no manager, and success moves the player on to the
    // supplies menu.
    HandleOfficeMenuChoice(p, MENU_OFFICE_JOIN, 0);
    EXPECT_EQ(players[p].corporation, 3);
    EXPECT_EQ(corporations[3].manager, p);
    EXPECT_EQ(corporations[1].manager, -1);
    EXPECT_EQ(players[p].menu, MENU_OFFICE_SUPPLIES);
}

TEST_F(OfficesTest, TakingOverMakesAManagerWithPhoneCreditAndAnnouncement)
{
    const int p = Visitor(Vec3{10, 1, 10});
    // The score at the moment of the take-over becomes the pool's credit limit.
    players[p].score = 2500;
    const int32_t first = gameEventWrite;
    HandleOfficeMenuChoice(p, MENU_OFFICE_JOIN, 0);
    EXPECT_EQ(corporations[1].manager, p);
    EXPECT_EQ(corporationPools[1].creditLimit, 2500);
    EXPECT_EQ(Phones(2222), 1);
    bool announced = false;
    // The events sit in a ring, so the walk masks the index and stops at the write position
    // instead of comparing with less-than. The take-over may post other events too, so one match
    // among them is enough.
    for (int32_t e = first; e != gameEventWrite; e = (e + 1) & GAME_EVENT_INDEX_MASK)
        announced |= gameEvents[e].type == EVENT_TEXT && std::strcmp(gameEvents[e].text, "Jo is now manager of Vezudad") == 0;
    EXPECT_TRUE(announced);
    // A second take-over of a managed office does nothing.
    const int q = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(q, MENU_OFFICE_JOIN, 0);
    EXPECT_EQ(corporations[1].manager, p);
    EXPECT_EQ(players[q].corporation, CORPORATION_NONE);
    // Calling the function directly is refused as well, with 0, both for a corporation that has a
    // manager and for no corporation.
    EXPECT_EQ(MakeCorporationManager(1, q), 0);
    EXPECT_EQ(MakeCorporationManager(CORPORATION_NONE, q), 0);
    EXPECT_EQ(corporations[1].manager, p);
}

TEST_F(OfficesTest, ApplicationsHiringAndFiring)
{
    const int boss = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(boss, MENU_OFFICE_JOIN, 0);
    const int a = Visitor(Vec3{10, 1, 10});
    // Choice 1 applies for a job. Applying twice must leave one entry in the list.
    HandleOfficeMenuChoice(a, MENU_OFFICE_JOIN, 1);
    HandleOfficeMenuChoice(a, MENU_OFFICE_JOIN, 1);
    EXPECT_EQ(corporations[1].applicantCount, 1);
    const int stranger = Visitor(Vec3{500, 1, 500});

    // Only a listed applicant can be hired.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_HIRE, (stranger << 16) | 3);
    EXPECT_EQ(players[stranger].corporation, CORPORATION_NONE);
    // Action 2 does not hire, and the applicant stays listed, since the manager's later 3 still
    // succeeds.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_HIRE, (a << 16) | 2);
    EXPECT_EQ(players[a].corporation, CORPORATION_NONE);
    HandleOfficeMenuChoice(a, MENU_OFFICE_HIRE, (a << 16) | 3);  // not the manager
    EXPECT_EQ(players[a].corporation, CORPORATION_NONE);
    HandleOfficeMenuChoice(boss, MENU_OFFICE_HIRE, (a << 16) | 3);
    EXPECT_EQ(players[a].corporation, 1);
    EXPECT_EQ(corporations[1].applicantCount, 0);

    // A manager cannot fire himself; he has to use the quit menu.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_FIRE, (boss << 16) | 6);  // himself
    EXPECT_EQ(players[boss].corporation, 1);
    HandleOfficeMenuChoice(boss, MENU_OFFICE_FIRE, (a << 16) | 6);
    EXPECT_EQ(players[a].corporation, CORPORATION_NONE);
}

TEST_F(OfficesTest, ApplicantListHoldsThirtyTwo)
{
    // Sets a manager without a take-over, so that the visitors' choice 1 is handled as an
    // application.
    corporations[1].manager = 200;
    // One more than the list holds: the last application is dropped and the count stays at the
    // maximum.
    int players32[33];
    for (int& p : players32) {
        p = Visitor(Vec3{10, 1, 10});
        HandleOfficeMenuChoice(p, MENU_OFFICE_JOIN, 1);
    }
    EXPECT_EQ(corporations[1].applicantCount, APPLICANTS_MAX);
    // Removes the first entry and one from the middle, then checks that neither number is left
    // within the shortened count.
    RemoveFromApplicantLists(players32[0]);
    RemoveFromApplicantLists(players32[5]);
    EXPECT_EQ(corporations[1].applicantCount, APPLICANTS_MAX - 2);
    for (int i = 0; i < corporations[1].applicantCount; i++) {
        EXPECT_NE(corporations[1].applicants[i], players32[0]);
        EXPECT_NE(corporations[1].applicants[i], players32[5]);
    }
}

TEST_F(OfficesTest, NavigationAndQuit)
{
    const int boss = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(boss, MENU_OFFICE_JOIN, 0);
    // The navigation flag makes the code a page move rather than a choice: 3 leads from menu 23 to
    // 24, while 7 leaves menu 24 showing.
    HandleOfficeMenuChoice(boss, 23, MENU_CODE_NAVIGATION | 3);
    EXPECT_EQ(players[boss].menu, 24);
    HandleOfficeMenuChoice(boss, 24, MENU_CODE_NAVIGATION | 7);
    EXPECT_EQ(players[boss].menu, 24);
    // In the quit menu 1 means staying and 0 means leaving, which also frees the manager's post.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_QUIT, 1);
    EXPECT_EQ(players[boss].corporation, 1);
    HandleOfficeMenuChoice(boss, MENU_OFFICE_QUIT, 0);
    EXPECT_EQ(players[boss].corporation, CORPORATION_NONE);
    EXPECT_EQ(corporations[1].manager, -1);
}

TEST_F(OfficesTest, WithdrawalsRespectTheCreditLimitAndTheHands)
{
    const int boss = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(boss, MENU_OFFICE_JOIN, 0);
    corporationPools[1].budget = 0;
    // The budget may fall below zero, but not past minus this limit: 0 - 20 is within 50, while
    // -20 - 100 = -120 is refused and changes nothing.
    corporationPools[1].creditLimit = 50;
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 3);  // $20
    EXPECT_EQ(corporationPools[1].budget, -20);
    const int h = players[boss].humanIndex;
    // Must hold before the item is read from the slot. The later withdrawal adds to this same
    // stack, 20 + 100 = 120, instead of creating a second one.
    ASSERT_EQ(humans[h].slots[0].count, 1);
    const int stack = humans[h].slots[0].items[0];
    EXPECT_EQ(GetCashValue(stack), 20);
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 4);  // $100: past the credit limit
    EXPECT_EQ(corporationPools[1].budget, -20);
    corporationPools[1].budget = 500;
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 4);
    EXPECT_EQ(corporationPools[1].budget, 400);
    EXPECT_EQ(GetCashValue(stack), 120);

    // Deposit the stack back.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 2);
    EXPECT_EQ(corporationPools[1].budget, 520);
    EXPECT_EQ(items[stack].lifetime, 0);
}

TEST_F(OfficesTest, WithdrawalIntoAFullStackBesideAGunGivesNothing)
{
    const int boss = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(boss, MENU_OFFICE_JOIN, 0);
    // More than enough money, so a refusal can only come from the hands.
    corporationPools[1].budget = 5000;
    const int h = players[boss].humanIndex;
    const Vec3 at{10, 1, 10};
    const int gun = vl_CreateItem(ITEM_9MM, &at, nullptr, &IDENTITY);
    const int stack = vl_CreateItem(ITEM_CASH_STACK, &at, nullptr, &IDENTITY);
    items[stack].cashBills = 5;
    items[stack].cashTop = 0;
    // Adds bills until the stack accepts no more; the call itself does the work.
    while (InsertCashBill(stack, 0, 5)) {
    }
    ASSERT_TRUE(PutItem(gun, -1, h, 0));
    ASSERT_TRUE(PutItem(stack, -1, h, 1));
    const int before = GetCashValue(stack);
    // With a gun in one hand and a full stack in the other there is no room for the cash, so the
    // budget must not be charged either.
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 5);
    EXPECT_EQ(corporationPools[1].budget, 5000);
    EXPECT_EQ(GetCashValue(stack), before);
}

TEST_F(OfficesTest, SuppliesAndTheReplacedPhone)
{
    const int boss = Visitor(Vec3{10, 1, 10});
    HandleOfficeMenuChoice(boss, MENU_OFFICE_JOIN, 0);
    const int member = Visitor(Vec3{10, 1, 10});
    players[member].corporation = 1;
    corporationPools[1].budget = 0;
    // The purchase drives the budget below zero although a manager with no score brings a credit
    // limit of 0: unlike withdrawals, supplies are not held to that limit.
    HandleOfficeMenuChoice(member, MENU_OFFICE_SUPPLIES, 9);  // MP5
    EXPECT_EQ(corporationPools[1].budget, -itemTypes[ITEM_MP5].price);
    EXPECT_EQ(players[member].shopPurchases, 1);
    HandleOfficeMenuChoice(member, MENU_OFFICE_SUPPLIES, 3);  // members cannot withdraw
    EXPECT_EQ(corporationPools[1].budget, -itemTypes[ITEM_MP5].price);

    // A call on the old phone is hung up when the phone is replaced.
    int oldPhone = -1;
    // This search has to run before the caller's phone is created, or it would pick that one as
    // the last phone in the list.
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_CELL_PHONE)
            oldPhone = i;
    ASSERT_GE(oldPhone, 0);
    const Vec3 at{0, 1, 0};
    const int caller = vl_CreateItem(ITEM_CELL_PHONE, &at, nullptr, &IDENTITY);
    // The call is linked in both directions, so replacing one phone must also clear the other end,
    // or it would go on pointing at a removed item.
    items[caller].linkedPhone = oldPhone;
    items[caller].phoneState = 3;
    items[oldPhone].linkedPhone = caller;
    HandleOfficeMenuChoice(boss, MENU_OFFICE_SUPPLIES, 12);
    EXPECT_EQ(items[oldPhone].lifetime, 0);
    EXPECT_EQ(items[caller].linkedPhone, -1);
    EXPECT_EQ(items[caller].phoneState, 0);
    EXPECT_EQ(Phones(2222), 1);
    EXPECT_EQ(corporationPools[1].budget, -itemTypes[ITEM_MP5].price - CORPORATION_PHONE_PRICE);

    // With ten purchases already counted, another is refused; the counter would read 11 had it
    // gone through.
    players[member].shopPurchases = 10;
    HandleOfficeMenuChoice(member, MENU_OFFICE_SUPPLIES, 11);
    EXPECT_EQ(players[member].shopPurchases, 10);
}

TEST_F(OfficesTest, TheNewManagersRatingRaisesOpenProjectOffers)
{
    // Scores of 950 and -40 only lift the offer to the base value, 2500 raises it by another 1500,
    // and 200000 gives 110000, eleven times the base.
    struct Case { int32_t score; int32_t offer; } cases[] = {
        {950, 10000}, {2500, 11500}, {200000, 110000}, {-40, 10000},
    };
    for (const Case& c : cases) {
        ResetEverything();
        SetUp();
        fileTradeProjects[0].state = PROJECT_OPEN;
        fileTradeProjects[0].baseValue = 10000;
        // Starts below the base value, so that even a low score shows a change.
        fileTradeProjects[0].corporations[1].offer = 9000;
        fileTradeProjects[1].state = PROJECT_CLOSED;
        fileTradeProjects[1].baseValue = 10000;
        fileTradeProjects[1].corporations[1].offer = 9000;
        fileTradeProjects[2].baseValue = 10000;
        fileTradeProjects[2].corporations[1].offer = 0;  // not interested
        const int p = Visitor(Vec3{10, 1, 10});
        players[p].score = c.score;
        MakeCorporationManager(1, p);
        EXPECT_EQ(fileTradeProjects[0].corporations[1].offer, c.offer) << c.score;
        EXPECT_EQ(fileTradeProjects[1].corporations[1].offer, 9000);
        EXPECT_EQ(fileTradeProjects[2].corporations[1].offer, 0);
        // A negative score gives a credit limit of 0, never a negative one.
        EXPECT_EQ(corporationPools[1].creditLimit, c.score < 1 ? 0 : c.score);
    }
}
