// The player menus through the GUI's own widget table: what is placed, where,
// with which label and whether it can be chosen.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/gui_fixture.h"
#include "foundation/kept_tables.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/player_menus.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "world/building_placement.h"

namespace {

// Gives each test player 0 in the round mode with his menu open. A test sets the menu number and
// whatever that page reads, calls Draw, then looks widgets up by label and checks their position,
// choice and disabled flag.
class PlayerMenuTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetPlayerTables();
        gameMode = GAME_MODE_ROUND;
        players[0].inUse = 1;
        // -1 means nothing chosen yet, so any choice a button or key makes can be seen against it.
        players[0].menuChoice = -1;
        players[0].shopBuilding = -1;
        // DrawPlayerMenu gets this flag by address and may change it, so tests read it back after
        // a draw as well as setting it.
        menuOpen = 1;
    }
    void TearDown() override
    {
        // Store() fills the global building table, so it is emptied here along with the players
        // and the mode, before the GUI goes down.
        ResetPlacedBuildings();
        ResetPlayerTables();
        gameMode = 0;
        GuiTest::TearDown();
    }
    // One frame with the menu drawn; the labels placed, in placement order.
    std::vector<std::string> Draw(std::initializer_list<Key> keys = {})
    {
        // Keys go in with the frame and the menu is drawn after it, so a press passed to Draw
        // takes effect within that same call.
        Frame(-10, -10, 0, keys);
        DrawPlayerMenu(0, &menuOpen);
        std::vector<std::string> labels;
        // Only widgets are collected. Plain text such as a price goes to guiLabels and is missing
        // from the result.
        for (int i = 0; i < GUI_WIDGETS; i++)
            if (guiWidgets[i].state == GUI_PLACED)
                labels.push_back(guiWidgets[i].label);
        return labels;
    }
    static bool Shown(const std::vector<std::string>& labels, const char* label)
    {
        for (const std::string& l : labels)
            if (l == label)
                return true;
        return false;
    }
    // Puts one building at index 0 and makes it the player's current shop on menu 10. The
    // building's kind then decides how that page looks. Offers are appended from offerCount as the
    // table comes, so that count has to start at zero.
    void Store(int kind, std::initializer_list<ShopOffer> offers)
    {
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
        placedBuildingCount = 1;
        placedBuildings[0].kind = kind;
        for (const ShopOffer& o : offers)
            placedBuildings[0].offers[placedBuildings[0].offerCount++] = o;
        players[0].shopBuilding = 0;
        players[0].menu = 10;
    }
    int32_t menuOpen = 0;
};

} // namespace

// The choice numbers do not follow the rows: Deposit is first but has 7, and the withdrawals have
// 1 to 6. Rows are 36 apart, so the last one is at 128 + 216 = 344 and Done at 128 + 252 + 32 =
// 412. Entries point at menuChoice, while Done points at menuOpen and so closes the menu without
// choosing.
TEST_F(PlayerMenuTest, TheBankListsItsEntriesInOrderAndEndsByKind)
{
    players[0].menu = 13;
    Draw();
    const char* labels[] = {"Deposit",       "Withdrawl $5",   "Withdrawl $10",  "Withdrawl $20",
                            "Withdrawl $50", "Withdrawl $100", "Withdrawl $1000"};
    const int values[] = {7, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 7; i++) {
        const int w = Placed(labels[i]);
        ASSERT_GE(w, 0) << labels[i];
        EXPECT_EQ(guiWidgets[w].x, 4.0f);
        EXPECT_EQ(guiWidgets[w].y, 128.0f + 36.0f * (float)i) << labels[i];
        EXPECT_EQ(guiWidgets[w].choice, values[i]);
        EXPECT_EQ(guiWidgets[w].intValue, &players[0].menuChoice);
    }
    const int done = Placed("Done");
    ASSERT_GE(done, 0);
    EXPECT_EQ(guiWidgets[done].y, 128.0f + 36.0f * 7.0f + 32.0f);
    EXPECT_EQ(guiWidgets[done].intValue, &menuOpen);
    EXPECT_EQ(Placed("Back"), -1);

    // Empties the widget table, so the Done button of menu 13 cannot be found as a leftover when
    // menu 12 is checked for having none.
    ZDResetGui();
    players[0].menu = 12;
    Draw();
    const int back = Placed("Back");
    ASSERT_GE(back, 0);
    EXPECT_EQ(guiWidgets[back].choice, 16);
    EXPECT_EQ(Placed("Done"), -1);
}

// Join buttons appear only for a player without a corporation, in the round and versus modes, and
// the third team only in the round mode. Observer appears only for a player already in a
// corporation in the round mode. Ready is there in every case.
TEST_F(PlayerMenuTest, TeamChoiceByCorporationAndMode)
{
    struct Case
    {
        int mode;
        int corporation;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {GAME_MODE_ROUND, CORPORATION_NONE, {"Join Rireriz", "Join Vezudad", "Join VIZ", "Ready"}, {"Observer"}},
        {GAME_MODE_VERSUS, CORPORATION_NONE, {"Join Rireriz", "Join Vezudad", "Ready"}, {"Join VIZ", "Observer"}},
        {GAME_MODE_ROUND, 1, {"Observer", "Ready"}, {"Join Rireriz"}},
        {2, CORPORATION_NONE, {"Ready"}, {"Join Rireriz", "Observer"}},
        {GAME_MODE_ELIMINATOR, 0, {"Ready"}, {"Observer"}},
    };
    for (const Case& c : cases) {
        ZDResetGui();
        gameMode = c.mode;
        players[0].corporation = c.corporation;
        players[0].menu = 2;
        // Closed before each draw, since otherwise the check below could not show that menu 2
        // opens itself.
        menuOpen = 0;   // the team menu opens by itself
        const std::vector<std::string> labels = Draw();
        EXPECT_EQ(menuOpen, 1);
        for (const char* s : c.shown)
            EXPECT_TRUE(Shown(labels, s)) << c.mode << " " << s;
        for (const char* s : c.hidden)
            EXPECT_FALSE(Shown(labels, s)) << c.mode << " " << s;
    }
    const int ready = Placed("Ready");
    EXPECT_EQ(guiWidgets[ready].x, 828.0f);
    EXPECT_EQ(guiWidgets[ready].y, 32.0f);
}

TEST_F(PlayerMenuTest, JoinButtonsShareARow)
{
    players[0].corporation = CORPORATION_NONE;
    players[0].menu = 2;
    Draw();
    const float xs[] = {4.0f, 256.0f, 508.0f};
    const char* names[] = {"Join Rireriz", "Join Vezudad", "Join VIZ"};
    for (int i = 0; i < 3; i++) {
        const int w = Placed(names[i]);
        ASSERT_GE(w, 0);
        EXPECT_EQ(guiWidgets[w].x, xs[i]);
        EXPECT_EQ(guiWidgets[w].y, 96.0f);
        EXPECT_EQ(guiWidgets[w].choice, i + 1);
    }
}

// The offers cost 100 and 500 against 100 in money: a price equal to the money can still be paid,
// and only a higher one is greyed. An offer's choice is its index plus one, so the second has 2,
// and its row is 64 + 32 = 96.
TEST_F(PlayerMenuTest, AGunShopGreysWhatThePlayerCannotAfford)
{
    Store(BUILDING_GUN_SHOP, {{ITEM_9MM, 100, 0}, {ITEM_AK47, 500, 0}});
    std::snprintf(itemTypes[ITEM_9MM].name, sizeof itemTypes[ITEM_9MM].name, "9mm");
    std::snprintf(itemTypes[ITEM_AK47].name, sizeof itemTypes[ITEM_AK47].name, "AK-47");
    players[0].money = 100;
    Draw();
    const int cheap = Placed("9mm");
    const int dear = Placed("AK-47");
    ASSERT_GE(cheap, 0);
    ASSERT_GE(dear, 0);
    EXPECT_EQ(guiWidgets[cheap].disabled, 0);
    EXPECT_EQ(guiWidgets[dear].disabled, 1);
    EXPECT_EQ(guiWidgets[dear].choice, 2);
    EXPECT_EQ(guiWidgets[dear].y, 64.0f + 32.0f);
    bool price = false;
    for (int i = 0; i < guiLabelCount; i++)
        if (std::strcmp(guiLabels[i].text, "$500") == 0) {
            price = true;
            EXPECT_EQ(guiLabels[i].size, 12.0f);
        }
    EXPECT_TRUE(price);
    // The type names are global and this fixture's TearDown does not reset them, so they are
    // blanked here for the tests that follow.
    std::memset(itemTypes[ITEM_9MM].name, 0, sizeof itemTypes[ITEM_9MM].name);
    std::memset(itemTypes[ITEM_AK47].name, 0, sizeof itemTypes[ITEM_AK47].name);
}

TEST_F(PlayerMenuTest, ACarDealerNamesColourAndTypeAndEndsWithBack)
{
    // The third number of an offer is the colour. Colour 1 is put before the type as "Red", while
    // 6 gives an empty colour name, which leaves the label starting with the space.
    Store(BUILDING_CAR_DEALER, {{0, 10, 1}, {0, 10, 6}});
    players[0].money = 1000;
    Draw();
    EXPECT_GE(Placed("Red Town Car"), 0);
    EXPECT_GE(Placed(" Town Car"), 0);
    EXPECT_GE(Placed("Back"), 0);
    EXPECT_EQ(Placed("Done"), -1);
}

TEST_F(PlayerMenuTest, ClothesAlreadyWornAreGreyed)
{
    Store(BUILDING_SUIT_SHOP, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}});
    // Far more than the price of 1, so a greyed entry can only come from what he wears: clothing 8
    // matches the Red Suit and necklace 2 the Cash Necklace.
    players[0].money = 1000;
    players[0].appearance[PLAYER_LOOK_CLOTHING] = 8;
    players[0].appearance[PLAYER_LOOK_NECKLACE] = 2;
    Draw();
    const struct
    {
        const char* label;
        int disabled;
    } expected[] = {{"Blue Suit", 0}, {"Red Suit", 1}, {"White Suit", 0}, {"Necklace", 0}, {"Cash Necklace", 1}};
    for (const auto& e : expected) {
        const int w = Placed(e.label);
        ASSERT_GE(w, 0) << e.label;
        EXPECT_EQ(guiWidgets[w].disabled, e.disabled) << e.label;
    }
}

TEST_F(PlayerMenuTest, WorldShopPutsTabsInARowAndEightEntriesAColumn)
{
    gameMode = GAME_MODE_WORLD;
    players[0].menu = 25;
    Player* p = &players[0];
    // Appends to the player's entry list by hand, so the page is tested without the rules that
    // normally fill it.
    auto add = [&](int32_t code, const char* text) {
        PlayerPhoneMenuEntry* e = &p->phoneMenu[p->phoneMenuCount++];
        e->code = code;
        std::snprintf(e->text, sizeof e->text, "%s", text);
    };
    add(-1, "Requisition");
    add(0x1000003, "Team");
    for (int i = 0; i < 20; i++) {
        char text[16];
        std::snprintf(text, sizeof text, "item %d", i);
        // Bit 0x100 in a code greys the entry, so item 5 gets 0x105 and is the only one expected
        // to be disabled.
        add(i == 5 ? 0x100 | 5 : i, text);
    }
    Draw();
    EXPECT_EQ(guiWidgets[Placed("Requisition")].y, 64.0f);
    EXPECT_EQ(guiWidgets[Placed("Team")].y, 64.0f);
    EXPECT_EQ(guiWidgets[Placed("Team")].x, 16.0f + 164.0f);
    const float columns[] = {16.0f, 300.0f, 584.0f};
    for (int i = 0; i < 20; i++) {
        char text[16];
        std::snprintf(text, sizeof text, "item %d", i);
        const int w = Placed(text);
        ASSERT_GE(w, 0) << text;
        // Entries fill a column of eight before the next begins, and the tabs are not counted.
        // Item 13 has column 1 and row 5, so x is 300 and y is 128 + 200 = 328.
        EXPECT_EQ(guiWidgets[w].x, columns[i / 8]) << text;
        EXPECT_EQ(guiWidgets[w].y, 128.0f + 40.0f * (float)(i % 8)) << text;
        EXPECT_EQ(guiWidgets[w].disabled, i == 5 ? 1 : 0) << text;
    }
    EXPECT_EQ(guiWidgets[Placed("Done")].y, 480.0f);
}

TEST_F(PlayerMenuTest, TheBaseScreenOpensByItselfAndKeyOneEntersTheCity)
{
    players[0].menu = 1;
    players[0].corporation = 2;
    menuOpen = 0;
    Draw();
    EXPECT_EQ(menuOpen, 1);
    EXPECT_GE(Placed("Respawn at Base"), 0);
    Draw({Down(SC_1), Up(SC_1)});
    EXPECT_EQ(players[0].menuChoice, 1);

    players[0].menuChoice = -1;
    // While the delay runs, Enter City is greyed and key 1 must not get round that. The choice was
    // set back to -1 just before, so a press that got through would show.
    players[0].respawnDelay = 30;
    Draw();
    Draw({Down(SC_1), Up(SC_1)});
    EXPECT_EQ(players[0].menuChoice, -1);
    EXPECT_EQ(guiWidgets[Placed("Enter City")].disabled, 1);

    ZDResetGui();
    players[0].corporation = CORPORATION_NONE;
    Draw();
    EXPECT_EQ(Placed("Respawn at Base"), -1);
}

TEST_F(PlayerMenuTest, AClosedMenuDrawsNothing)
{
    players[0].menu = 0;
    menuOpen = 1;
    EXPECT_TRUE(Draw().empty());
    // Menu 0 clears the flag itself. The next check relies on this: menu 13 is set with the flag
    // still 0 and, unlike menus 1 and 2, does not open by itself.
    EXPECT_EQ(menuOpen, 0);
    players[0].menu = 13;
    EXPECT_TRUE(Draw().empty());   // Tab has not opened it
}
