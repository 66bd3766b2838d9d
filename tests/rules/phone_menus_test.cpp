/*
 * Checks how BuildPhoneMenu picks a player's menu from the place where his human stands and fills
 * the phoneMenu entries that go with it. A test sets the game mode, makes the human, puts building
 * or base boxes around him, builds the menu and reads menu, shopBuilding and the entries back from
 * the player. All of this lives in global tables, so a test can change a kind, a manager or a
 * position between two calls and see what the next build makes of it. One test goes through
 * UpdateGameRules instead of calling the builder itself.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/kept_tables.h"
#include "player_rules_fixture.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/menu_choices.h"
#include "rules/phone_menus.h"
#include "world/building_placement.h"

namespace {

class PhoneMenuTest : public PlayerRulesTest
{
protected:
    void SetUp() override
    {
        PlayerRulesTest::SetUp();
        // Building() writes straight into this table, so it has to exist before a test places
        // anything.
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
        ASSERT_NE(placedBuildings, nullptr);
        // A running round is the starting point because a finished one closes the menus, as
        // AnEndedRoundClosesEveryMenu shows.
        roundState = ROUND_STATE_RUNNING;
    }
    static void Building(int b, int kind, Vec3 lo, Vec3 hi)
    {
        // The count only grows: placing index 3 first gives 4, and placing index 0 afterwards
        // leaves it at 4. Buildings can thus be placed in any order or replaced, as long as b
        // stays below MAX_PLACED_BUILDINGS.
        if (placedBuildingCount < b + 1)
            placedBuildingCount = b + 1;
        placedBuildings[b].kind = kind;
        placedBuildings[b].boxMin = lo;
        placedBuildings[b].boxMax = hi;
    }
    static void Base(int corporation, Vec3 lo, Vec3 hi)
    {
        corporations[corporation].baseBoxMin = lo;
        corporations[corporation].baseBoxMax = hi;
    }
    // Returns a std::string so that EXPECT_EQ compares the characters; with a plain char array and
    // a literal it would compare addresses.
    static std::string Text(int player, int i) { return players[player].phoneMenu[i].text; }
    static int Code(int player, int i) { return players[player].phoneMenu[i].code; }
};

} // namespace

// The human at 50, 10, 50 stands inside all three boxes at once, so only the order of precedence
// decides. The bank has the lower index and still loses to the dealer.
TEST_F(PhoneMenuTest, ShopsWinOverBanksAndBanksOverBases)
{
    gameMode = GAME_MODE_ROUND;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    players[0].corporation = 1;
    Base(1, {0, 0, 0}, {100, 20, 100});
    Building(0, BUILDING_BANK, {40, 0, 40}, {60, 20, 60});
    Building(1, BUILDING_CAR_DEALER, {45, 0, 45}, {55, 20, 55});
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, MENU_STORE_FRONT);
    EXPECT_EQ(players[0].shopBuilding, 1);
    // Changing the kind takes the dealer out of the choice without moving any box. The menu is
    // cleared as well, so the next result comes from the place and not from a page left open.
    placedBuildings[1].kind = BUILDING_OFFICE;
    players[0].menu = 0;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, MENU_BANK);
    placedBuildings[0].kind = BUILDING_OFFICE;
    players[0].menu = 0;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, MENU_ROUND_SHOP_FIRST);
    // An open page of the base stays open.
    players[0].menu = 15;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, 15);
}

TEST_F(PhoneMenuTest, LeavingTheShopClosesItsMenuTheSameTick)
{
    gameMode = GAME_MODE_PRACTICE;
    const int h = MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    Building(0, BUILDING_GUN_SHOP, {40, 0, 40}, {60, 20, 60});
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, MENU_SHOP_OFFERS);
    // The position is written directly and no tick runs in between, so the second call alone has
    // to notice that he left.
    humans[h].position = Vec3{60.0f, 10.0f, 50.0f};   // the maximum is outside
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, 0);
}

TEST_F(PhoneMenuTest, AnotherTeamsBaseClosesTheMenu)
{
    gameMode = GAME_MODE_VERSUS;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    players[0].corporation = 0;
    // A page is open beforehand; starting from 0, the test would pass even if the call did
    // nothing.
    players[0].menu = 16;
    Base(1, {0, 0, 0}, {100, 20, 100});
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, 0);
}

TEST_F(PhoneMenuTest, TheOfficeDoorOffersApplyManagerOrApply)
{
    gameMode = GAME_MODE_WORLD;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    players[0].corporation = CORPORATION_NONE;
    Base(2, {0, 0, 0}, {100, 20, 100});
    // A manager of -1 means the post is vacant, which turns the single entry into the manager's
    // application with code 0 instead of 1.
    corporations[2].manager = -1;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, MENU_OFFICE_DOOR);
    ASSERT_EQ(players[0].phoneMenuCount, 1);
    EXPECT_EQ(Text(0, 0), "Apply Manager");
    EXPECT_EQ(Code(0, 0), 0);

    corporations[2].manager = 7;
    BuildPhoneMenu(0);
    // Still one entry after a second build, so the list is made afresh each time and not added to.
    ASSERT_EQ(players[0].phoneMenuCount, 1);
    EXPECT_EQ(Text(0, 0), "Apply");
    EXPECT_EQ(Code(0, 0), 1);

    corporations[2].applicantCount = 1;
    // Applicants are stored as player numbers. Player 0 is now on the list, so he is offered
    // nothing more.
    corporations[2].applicants[0] = 0;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].phoneMenuCount, 0);
}

// Six entries are four tabs and two members. The manager himself (player 2) and the bot (player 9)
// are left out. A tab's code is 0x1000000 plus a small number, except that the open page's own tab
// has -1. A member's code has the player number above bit 16 and 6 below it, so player 5 gives
// 0x50006.
TEST_F(PhoneMenuTest, AManagersFiringPageListsTabsThenMembers)
{
    gameMode = GAME_MODE_WORLD;
    MakePlayerHuman(2, {50.0f, 10.0f, 50.0f});
    Base(4, {0, 0, 0}, {100, 20, 100});
    corporations[4].manager = 2;
    players[2].corporation = 4;
    players[2].menu = MENU_OFFICE_FIRING;
    for (int p : {0, 5, 9}) {
        players[p].inUse = 1;
        players[p].corporation = 4;
        std::snprintf(players[p].name, PLAYER_NAME_SIZE, "p%d", p);
    }
    players[9].isBot = 1;
    BuildPhoneMenu(2);
    ASSERT_EQ(players[2].phoneMenuCount, 6);
    const struct
    {
        const char* text;
        int32_t code;
    } expected[] = {
        {"Requisition", 0x1000004}, {"Hiring", 0x1000001}, {"Firing", -1},
        {"Team", 0x1000003},        {"Fire p0", (0 << 16) | 6}, {"Fire p5", (5 << 16) | 6},
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(Text(2, i), expected[i].text) << i;
        EXPECT_EQ(Code(2, i), expected[i].code) << i;
    }
}

TEST_F(PhoneMenuTest, AMembersRequisitionPageHasElevenEntries)
{
    gameMode = GAME_MODE_WORLD;
    MakePlayerHuman(1, {50.0f, 10.0f, 50.0f});
    Base(0, {0, 0, 0}, {100, 20, 100});
    corporations[0].manager = 3;
    players[1].corporation = 0;
    // With no page open, standing in his own base leads a member to the requisition page.
    players[1].menu = 0;
    BuildPhoneMenu(1);
    EXPECT_EQ(players[1].menu, MENU_OFFICE_REQUISITION);
    ASSERT_EQ(players[1].phoneMenuCount, 11);
    EXPECT_EQ(Text(1, 0), "Requisition");
    EXPECT_EQ(Code(1, 0), -1);
    EXPECT_EQ(Text(1, 1), "Team");
    EXPECT_EQ(Text(1, 2), "Buy Disk");
    EXPECT_EQ(Text(1, 4), "Buy Walkie-Talkie");
    EXPECT_EQ(Code(1, 4), 6);
    EXPECT_EQ(Text(1, 10), "Deposit");
    EXPECT_EQ(Code(1, 10), 2);
    // The manager also gets the withdrawals and the phone.
    corporations[0].manager = 1;
    BuildPhoneMenu(1);
    // The page is already open here, so the change of manager shows in the list without the menu
    // being closed first.
    ASSERT_EQ(players[1].phoneMenuCount, 17);
    EXPECT_EQ(Text(1, 13), "Withdrawl $20");
    EXPECT_EQ(Text(1, 16), "Replace Phone");
    EXPECT_EQ(Code(1, 16), 12);
}

// The test puts no car on offer, so all eight places are filled with the same SOLD entry, code 8
// and value 0, rather than being left out.
TEST_F(PhoneMenuTest, TheRoundCarTabAlwaysHasEightEntries)
{
    gameMode = GAME_MODE_ROUND;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    players[0].corporation = 0;
    players[0].menu = MENU_ROUND_CARS;
    Base(0, {0, 0, 0}, {100, 20, 100});
    BuildPhoneMenu(0);
    ASSERT_EQ(players[0].phoneMenuCount, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(Text(0, i), "SOLD");
        EXPECT_EQ(Code(0, i), 8);
        EXPECT_EQ(players[0].phoneMenu[i].value, 0);
    }
}

TEST_F(PhoneMenuTest, AFiringListStopsAtSixtyFourEntries)
{
    gameMode = GAME_MODE_WORLD;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    Base(5, {0, 0, 0}, {100, 20, 100});
    corporations[5].manager = 0;
    players[0].corporation = 5;
    players[0].menu = MENU_OFFICE_FIRING;
    for (int p = 1; p < 100; p++) {
        players[p].inUse = 1;
        players[p].corporation = 5;
    }
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].phoneMenuCount, PLAYER_PHONE_MENU_SIZE);
    // The four tabs take indices 0 to 3 and player 1 comes at 4, so index i holds player i - 3 and
    // the last one, 63, holds player 60. Players 61 to 99 no longer fit.
    EXPECT_EQ(Code(0, 63), (60 << 16) | 6);
}

TEST_F(PhoneMenuTest, AnEndedRoundClosesEveryMenu)
{
    gameMode = GAME_MODE_ROUND;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    players[0].corporation = 0;
    Base(0, {0, 0, 0}, {100, 20, 100});
    // Page 15 of his own base stays open while the round runs, as the first test shows, so only
    // the round state can have closed it.
    players[0].menu = 15;
    roundState = ROUND_STATE_OVER;
    BuildPhoneMenu(0);
    EXPECT_EQ(players[0].menu, 0);
}

TEST_F(PhoneMenuTest, TheRulesTickOpensTheLocationMenuAfterTheCommands)
{
    gameMode = GAME_MODE_PRACTICE;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    Building(0, BUILDING_BANK, {40, 0, 40}, {60, 20, 60});
    // Runs the whole rules tick, so this fails if the tick stops building the menu or clears it
    // again afterwards.
    UpdateGameRules();
    EXPECT_EQ(players[0].menu, MENU_BANK);
}

// The shop taken is the first in building order that holds him, past banks
// and shops that do not hold him; with no shop holding him, any bank that
// does opens the bank's menu, wherever it stands in the order.
TEST_F(PhoneMenuTest, TheFirstShopHoldingHimIsTakenPastBanksAndOtherShops)
{
    struct Case
    {
        int kinds[4];
        bool holds[4];
        int menu, shop;
    } cases[] = {
        {{BUILDING_BANK, BUILDING_GUN_SHOP, BUILDING_CAR_DEALER, BUILDING_BANK}, {true, false, true, true},
         MENU_STORE_FRONT, 2},
        {{BUILDING_SUIT_SHOP, BUILDING_BANK, BUILDING_BURGER_BAR, BUILDING_CAR_DEALER}, {false, true, true, true},
         MENU_SHOP_OFFERS, 2},
        {{BUILDING_GUN_SHOP, BUILDING_OFFICE, BUILDING_BANK, BUILDING_BANK}, {false, true, false, true}, MENU_BANK, -5},
        {{BUILDING_BANK, BUILDING_GUN_SHOP, BUILDING_OFFICE, BUILDING_CAR_DEALER}, {false, false, true, false}, 0, -5},
    };
    gameMode = GAME_MODE_WORLD;
    MakePlayerHuman(0, {50.0f, 10.0f, 50.0f});
    for (const Case& c : cases) {
        for (int b = 0; b < 4; b++) {
            // Boxes that hold him are shifted by b but keep 50, 50 inside: for b = 3 they span x
            // 43 to 63 and z 37 to 57. The others start at x = 70 or more, well past him.
            const Vec3 lo = c.holds[b] ? Vec3{40.0f + b, 0, 40.0f - b} : Vec3{70.0f + b, 0, 40.0f};
            Building(b, c.kinds[b], lo, Vec3{lo.x + 20.0f, 20, lo.z + 20.0f});
        }
        players[0].menu = 0;
        // No building has index -5, so finding it afterwards proves that shopBuilding was not
        // written when no shop was taken. A -1 could not be told from a reset to "none".
        players[0].shopBuilding = -5;
        BuildPhoneMenu(0);
        EXPECT_EQ(players[0].menu, c.menu) << c.kinds[0];
        EXPECT_EQ(players[0].shopBuilding, c.shop) << c.kinds[0];
    }
}
