// Player menus on the 1024x576 virtual screen. Every entry points at
// Player.menuChoice (so it never shows as selected: the controls send the
// choice and reset it the same frame); "Done" points at the shown flag with
// the value 0, which closes the menu.
#include "rules/player_menus.h"

#include <cstdio>

#include "draw/gui.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

// Indexed by the extra value of a car dealer's offer, so the order is part of the data's meaning.
const char* const carColourNames[CAR_COLOUR_COUNT] = {"Black", "Red", "Blue", "Silver", "White", "Gold"};

namespace {

constexpr float PRICE_INSET = 2.0f;
constexpr float PRICE_TEXT_SIZE = 12.0f;
constexpr int PRICE_ALIGN = GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM;
// The same bit 24 that the OFFICE_TAB codes carry; the drawing code uses it to part the tabs from
// the rows of the page.
constexpr int32_t WORLD_TAB_BIT = 0x1000000;
constexpr int32_t WORLD_DISABLED_BIT = 0x100;
constexpr int WORLD_COLUMN_ENTRIES = 8;
// An entry's width of 252 plus a gap of 32, which puts the columns at x 16, 300, 584 and so on.
constexpr float WORLD_COLUMN_STEP = 284.0f;
constexpr int GAME_MODE_RACE_NUMBER = 2;
constexpr int CLOTHING_LABELS = 5;

// Indexed by the offer's slot in the suit shop, not by its type; the worn test in DrawStoreMenu
// relies on the same order.
const char* const clothingLabels[CLOTHING_LABELS] = {"Blue Suit", "Red Suit", "White Suit", "Necklace",
                                                     "Cash Necklace"};

void At(float x, float y)
{
    guiLayout.x = x;
    guiLayout.y = y;
}

// The value is what menuChoice receives when the entry is chosen. Values repeat between pages: 1
// is "Buy" on one and "Join Rireriz" on another, so they are read together with p->menu.
void Entry(Player* p, const char* label, int value)
{
    vl_DrawMenuButtonSelectable(label, &p->menuChoice, value);
}

void Done(int32_t* menuOpen)
{
    vl_DrawMenuButtonSelectable("Done", menuOpen, 0);
}

// The price label at the bottom-right corner of the entry about to be placed.
void PriceLabel(int price)
{
    // Has to come before the entry is drawn, while guiLayout still holds that entry's corner. For
    // a 252 by 28 entry at (4, 64) the text is anchored at (254, 90).
    char text[24];
    std::snprintf(text, sizeof text, "$%d", price);
    ZDLabel(text, guiLayout.x + guiLayout.itemWidth - PRICE_INSET, guiLayout.y + guiLayout.itemHeight - PRICE_INSET,
            PRICE_TEXT_SIZE, PRICE_ALIGN);
}

int ItemPrice(int type)
{
    return type >= 0 && type < MAX_ITEM_TYPES ? itemTypes[type].price : 0;
}

// The building the player's shop page refers to, or nullptr when the index or the table does not
// allow a lookup; the pages then draw nothing.
const PlacedBuilding* MenuBuilding(const Player* p)
{
    const int b = p->shopBuilding;
    if (placedBuildings == nullptr || b < 0 || b >= placedBuildingCount || b >= MAX_PLACED_BUILDINGS)
        return nullptr;
    return &placedBuildings[b];
}

// Bounds the count before it is used as a loop limit over phoneMenu.
int EntryCount(const Player* p)
{
    return p->phoneMenuCount < 0                        ? 0
           : p->phoneMenuCount > PLAYER_PHONE_MENU_SIZE ? PLAYER_PHONE_MENU_SIZE
                                                        : p->phoneMenuCount;
}

// The entry text is the host's: keep it inside its field.
void EntryText(const PlayerPhoneMenuEntry* e, char* out, size_t size)
{
    // The precision stops the read one byte short of the field's size, so a text without a
    // terminator is not read beyond its end; snprintf terminates the copy.
    std::snprintf(out, size, "%.*s", (int)sizeof e->text - 1, e->text);
}

// Shown for menu 1. These buttons report a press, and the choice is written here instead of
// through a pointer: 2 for the base, 1 for the city. Both are greyed while the respawn delay runs.
void BaseScreen(Player* p)
{
    ZDPushItemSize(240.0f, 32.0f);
    At(392.0f, 304.0f);
    const bool waiting = p->respawnDelay > 0;
    if (p->corporation >= 0 && p->corporation <= 5) {
        guiLayout.nextDisabled = waiting ? 1 : 0;
        if (vl_DrawMenuButton("Respawn at Base"))
            p->menuChoice = 2;
    }
    // Set again because the flag is meant for the next entry, and the button above is left out for
    // a player without a corporation from 0 to 5.
    guiLayout.nextDisabled = waiting ? 1 : 0;
    guiLayout.nextShortcut = MENU_KEY_1;
    if (vl_DrawMenuButton("Enter City"))
        p->menuChoice = 1;
    ZDPopItemSize();
}

// value is the choice sent, type the item whose price is shown. The two are unrelated numbers, and
// value starts again from 0 on each page.
struct ShopPageEntry
{
    const char* label;
    int32_t value;
    int32_t type;
};

const ShopPageEntry weaponsPage[] = {
    {"9mm", 0, ITEM_9MM}, {"MP5", 1, ITEM_MP5}, {"AK-47", 2, ITEM_AK47}, {"M-16", 3, ITEM_M16}, {"Uzi", 4, ITEM_UZI},
};
const ShopPageEntry ammoPage[] = {
    {"9mm Magazine", 0, ITEM_9MM_MAGAZINE},   {"MP5 Magazine", 1, ITEM_MP5_MAGAZINE},
    {"AK-47 Magazine", 2, ITEM_AK47_MAGAZINE}, {"M-16 Magazine", 3, ITEM_M16_MAGAZINE},
    {"Uzi Magazine", 4, ITEM_UZI_MAGAZINE},
};
// The values follow no row order here: "Briefcase" sends 7 and "Grenade" 6.
const ShopPageEntry equipmentPage[] = {
    {"Bandage", 0, ITEM_BANDAGE},
    {"Briefcase", 7, ITEM_BRIEFCASE},
    {"Grenade", 6, ITEM_GRENADE},
};

// Taking the table by reference lets its length be deduced, so a row added to a page needs no
// count changed.
template <size_t N>
void PricedPage(Player* p, const ShopPageEntry (&page)[N])
{
    for (const ShopPageEntry& e : page) {
        PriceLabel(ItemPrice(e.type));
        Entry(p, e.label, e.value);
    }
}

// Draws row i of the host's list; i must be below EntryCount. With priced set, a price above the
// player's money greys the entry, while money equal to the price leaves it usable. Without it
// nextDisabled is not touched, so a caller may set it beforehand.
void ListEntry(Player* p, int i, bool priced)
{
    const PlayerPhoneMenuEntry* e = &p->phoneMenu[i];
    char text[64];
    EntryText(e, text, sizeof text);
    if (priced) {
        PriceLabel(e->value);
        guiLayout.nextDisabled = p->money < e->value ? 1 : 0;
    }
    Entry(p, text, e->code);
}

} // namespace

void DrawPlayerMenu(int player, int32_t* menuOpen)
{
    if (player < 0 || player >= MAX_PLAYERS || menuOpen == nullptr)
        return;
    Player* p = &players[player];
    const int menu = p->menu;
    // The base screen and the team menu have no "Done" and are forced open each time, whatever the
    // shown flag was.
    if (menu == 1 || menu == 2)
        *menuOpen = 1;
    // Clearing the flag here keeps it in step with the menu: when the rules close a page, the
    // player's shown flag goes down too.
    if (menu == 0) {
        *menuOpen = 0;
        return;
    }
    if (!*menuOpen)
        return;
    switch (menu) {
    case 1:
        BaseScreen(p);
        break;
    case 2:
        DrawTeamMenu(player);
        break;
    case 9:
        DrawBuySellMenu(player, menuOpen);
        break;
    case 10:
        DrawStoreMenu(player, menuOpen);
        break;
    case 11:
        DrawBuildingMenu(player, menuOpen);
        break;
    case 12:
    case 13:
        DrawBankMenu(player, menuOpen);
        break;
    default:
        // The same page numbers serve two sets of pages: in World mode they are drawn from the
        // host's list, otherwise as the round shop with its fixed tabs.
        if (menu >= 14 && menu <= 26) {
            if (gameMode == GAME_MODE_WORLD)
                DrawWorldShopMenu(player, menuOpen);
            else
                DrawShopMenu(player, menuOpen);
        }
        break;
    }
}

void DrawTeamMenu(int player)
{
    Player* p = &players[player];
    // These two modes offer no corporation to join; "Ready" is drawn in every mode.
    if (gameMode != GAME_MODE_RACE_NUMBER && gameMode != GAME_MODE_ELIMINATOR) {
        ZDPushItemSize(248.0f, 32.0f);
        guiLayout.rowMode = 0;
        if (p->corporation == CORPORATION_NONE) {
            At(4.0f, 96.0f);
            guiLayout.nextShortcut = MENU_KEY_1;
            Entry(p, "Join Rireriz", 1);
            guiLayout.nextShortcut = MENU_KEY_1 + 1;
            Entry(p, "Join Vezudad", 2);
            if (gameMode != GAME_MODE_VERSUS) {
                guiLayout.nextShortcut = MENU_KEY_1 + 2;
                Entry(p, "Join VIZ", 3);
            }
        } else {
            // Three entries of 248 from x 4 end at 748, so "Observer" takes the fourth place, as
            // it takes the fourth number key.
            At(748.0f, 96.0f);
            guiLayout.nextShortcut = MENU_KEY_1 + 3;
            Entry(p, "Observer", 4);
        }
        ZDEndLayoutRow();
        ZDPopItemSize();
    }
    ZDPushItemSize(192.0f, 32.0f);
    // 828 plus the width of 192 ends at 1020, leaving the same margin of 4 on the right of the
    // screen that the first entry has on the left.
    At(828.0f, 32.0f);
    guiLayout.nextShortcut = MENU_KEY_R;
    Entry(p, "Ready", 5);
    ZDPopItemSize();
}

void DrawBuySellMenu(int player, int32_t* menuOpen)
{
    Player* p = &players[player];
    ZDPushItemSize(252.0f, 32.0f);
    At(4.0f, 128.0f);
    Entry(p, "Buy", 1);
    Entry(p, "Sell", 2);
    // Moves the position down by one entry's height, which sets "Done" apart from the choices.
    guiLayout.y += 32.0f;
    Done(menuOpen);
    ZDPopItemSize();
}

void DrawBuildingMenu(int player, int32_t* menuOpen)
{
    Player* p = &players[player];
    const PlacedBuilding* b = MenuBuilding(p);
    // Leaves before ZDPushItemSize, so that each push keeps its matching pop.
    if (b == nullptr)
        return;
    ZDPushItemSize(252.0f, 32.0f);
    At(4.0f, 128.0f);
    // A car dealer's page leads back to the page before it with choice 16; any other building has
    // nothing but "Done" here.
    if (b->kind == BUILDING_CAR_DEALER) {
        Entry(p, "Sell Car", 1);
        guiLayout.y += 32.0f;
        Entry(p, "Back", 16);
    } else {
        guiLayout.y += 32.0f;
        Done(menuOpen);
    }
    ZDPopItemSize();
}

// Serves menus 12 and 13, which differ in the last entry: 12 was reached from another page and has
// "Back", 13 closes with "Done". Withdrawals send 1 to 6 in rising order of amount, and "Deposit",
// though listed first, sends 7.
void DrawBankMenu(int player, int32_t* menuOpen)
{
    static const struct
    {
        const char* label;
        int value;
    } bankEntries[] = {
        {"Deposit", 7},        {"Withdrawl $5", 1},   {"Withdrawl $10", 2},   {"Withdrawl $20", 3},
        {"Withdrawl $50", 4}, {"Withdrawl $100", 5}, {"Withdrawl $1000", 6},
    };
    Player* p = &players[player];
    ZDPushItemSize(252.0f, 32.0f);
    At(4.0f, 128.0f);
    for (const auto& e : bankEntries)
        Entry(p, e.label, e.value);
    guiLayout.y += 32.0f;
    if (p->menu == 12)
        Entry(p, "Back", 16);
    else
        Done(menuOpen);
    ZDPopItemSize();
}

void DrawStoreMenu(int player, int32_t* menuOpen)
{
    Player* p = &players[player];
    const PlacedBuilding* b = MenuBuilding(p);
    if (b == nullptr)
        return;
    ZDPushItemSize(252.0f, 28.0f);
    At(4.0f, 64.0f);
    // Bounds the loop to the offers array whatever count the building holds.
    const int slots = b->offerCount < 0 ? 0 : b->offerCount > MAX_SHOP_OFFERS ? MAX_SHOP_OFFERS : b->offerCount;
    for (int k = 0; k < slots; k++) {
        const ShopOffer* o = &b->offers[k];
        char label[96];
        int disabled = p->money < o->price ? 1 : 0;
        if (b->kind == BUILDING_CAR_DEALER) {
            const BuiltInVehicleType* t = GetBuiltInVehicleType(o->type);
            const char* colour = o->extra >= 0 && o->extra < CAR_COLOUR_COUNT ? carColourNames[o->extra] : "";
            std::snprintf(label, sizeof label, "%s %s", colour, t != nullptr ? t->name : "");
        } else if (b->kind == BUILDING_SUIT_SHOP) {
            // Slots past the five known offers keep the last label.
            std::snprintf(label, sizeof label, "%s", clothingLabels[k < CLOTHING_LABELS ? k : CLOTHING_LABELS - 1]);
            const int32_t suit = p->appearance[PLAYER_LOOK_CLOTHING];
            const int32_t necklace = p->appearance[PLAYER_LOOK_NECKLACE];
            // Each slot is matched with the appearance number its clothing gives: slot 0, "Blue
            // Suit", counts as worn when the clothing value is 3. A worn piece is greyed even when
            // the player has the money for it.
            const bool worn = (k == 0 && suit == 3) || (k == 1 && suit == 8) || (k == 2 && suit == 7) ||
                              (k == 3 && necklace == 1) || (k == 4 && necklace == 2);
            if (worn)
                disabled = 1;
        } else if (b->kind == BUILDING_GUN_SHOP) {
            const int t = o->type;
            std::snprintf(label, sizeof label, "%s", t >= 0 && t < MAX_ITEM_TYPES ? itemTypes[t].name : "");
        } else if (b->kind == BUILDING_BURGER_BAR) {
            std::snprintf(label, sizeof label, "Burger");
        } else {
            // Other kinds of building have no label for an offer, so the slot is passed over
            // before anything is drawn.
            continue;
        }
        PriceLabel(o->price);
        guiLayout.nextDisabled = disabled;
        // The choice is the slot plus one: the first offer sends 1, the third 3.
        Entry(p, label, k + 1);
    }
    guiLayout.y += 28.0f;
    if (b->kind == BUILDING_CAR_DEALER)
        Entry(p, "Back", 16);
    else
        Done(menuOpen);
    ZDPopItemSize();
}

// Draws the tab row, then the page p->menu names, then "Done" at a fixed height. Pages 17 and 19
// come from the list that RoundEntries builds; the others are fixed tables. Tab choices start at
// 128, clear of the small numbers the fixed pages send.
void DrawShopMenu(int player, int32_t* menuOpen)
{
    Player* p = &players[player];
    ZDPushItemSize(160.0f, 24.0f);
    At(4.0f, 64.0f);
    guiLayout.rowMode = 0;
    Entry(p, "Weapons", 128);
    Entry(p, "Ammo", 129);
    Entry(p, "Equipment", 130);
    if (gameMode != GAME_MODE_VERSUS) {
        Entry(p, "Vehicles", 131);
        Entry(p, "Stocks", 132);
    }
    if (p->isManager != 0)
        Entry(p, "Manager", 133);
    ZDEndLayoutRow();
    ZDPopItemSize();

    ZDPushItemSize(252.0f, 40.0f);
    At(32.0f, 128.0f);
    const int count = EntryCount(p);
    switch (p->menu) {
    case 14:
        PricedPage(p, weaponsPage);
        break;
    case 15:
        PricedPage(p, ammoPage);
        break;
    case 16:
        PricedPage(p, equipmentPage);
        break;
    case 17:
        // The first four rows are placed by hand at y 128, 172, 216 and 260, that is 40 high with
        // a gap of 4. The fifth opens a second column at x 512, and later ones follow on from it.
        for (int i = 0; i < count; i++) {
            if (i < 4)
                At(32.0f, 128.0f + 44.0f * (float)i);
            else if (i == 4)
                At(512.0f, 128.0f);
            ListEntry(p, i, true);
        }
        break;
    case 18: {
        static const char* const buys[] = {"Buy 1 Share", "Buy 10 Shares", "Buy 100 Shares", "Buy 1000 Shares"};
        static const char* const sells[] = {"Sell 1 Share", "Sell 10 Shares", "Sell 100 Shares", "Sell 1000 Shares"};
        for (int i = 0; i < 4; i++)
            Entry(p, buys[i], i);
        At(512.0f, 128.0f);
        // Sales continue the numbering after the four purchases: "Sell 100 Shares" is index 2 and
        // sends 6.
        for (int i = 0; i < 4; i++)
            Entry(p, sells[i], 4 + i);
        break;
    }
    case 19:
        // Lower rows let ten names fit in the first column; the eleventh starts the second. The
        // inner pop brings back the 252 by 40 size for "Done".
        ZDPushItemSize(252.0f, 22.0f);
        for (int i = 0; i < count; i++) {
            if (i == 10)
                At(512.0f, 128.0f);
            ListEntry(p, i, false);
        }
        ZDPopItemSize();
        break;
    default:
        break;
    }
    At(32.0f, 440.0f);
    Done(menuOpen);
    ZDPopItemSize();
}

// Walks the host's list twice: first the tabs as a row across the top, then the remaining entries
// in columns of eight.
void DrawWorldShopMenu(int player, int32_t* menuOpen)
{
    Player* p = &players[player];
    const int count = EntryCount(p);
    ZDPushItemSize(160.0f, 24.0f);
    At(16.0f, 64.0f);
    guiLayout.rowMode = 0;
    for (int i = 0; i < count; i++)
        if (p->phoneMenu[i].code & WORLD_TAB_BIT)  // the shown tab's -1 has the bit too
            ListEntry(p, i, false);
    ZDEndLayoutRow();
    ZDPopItemSize();

    ZDPushItemSize(252.0f, 36.0f);
    float x = 16.0f;
    At(x, 128.0f);
    // Counts the rows drawn, not the list index, so tabs use up no places. A manager's requisition
    // page has 4 tabs and 13 rows: eight rows stand at x 16, and the ninth, with placed at 8,
    // begins the column at x 300.
    int placed = 0;
    for (int i = 0; i < count; i++) {
        const int32_t code = p->phoneMenu[i].code;
        if (code & WORLD_TAB_BIT)
            continue;
        if (placed > 0 && placed % WORLD_COLUMN_ENTRIES == 0) {
            x += WORLD_COLUMN_STEP;
            At(x, 128.0f);
        }
        // Set for each row, to 0 as well as 1. The shown tab's -1 contains this bit too, but it
        // has been skipped above.
        guiLayout.nextDisabled = (code & WORLD_DISABLED_BIT) ? 1 : 0;
        ListEntry(p, i, false);
        placed++;
    }
    At(16.0f, 480.0f);
    Done(menuOpen);
    ZDPopItemSize();
}
