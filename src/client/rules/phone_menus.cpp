// The menu chooser runs after the commands of the tick: a shop wins over a
// bank, a bank over a base; a menu the player opened stays open while he
// stays where it belongs. Then the entry list is built from the tables.
#include "rules/phone_menus.h"

#include <cstdio>
#include <cstring>

#include "humans/human.h"
#include "rules/corporation.h"
#include "rules/menu_choices.h"
#include "rules/pending_calls.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/building_placement.h"

namespace {

// Appends one row to the player's list. A count outside 0 to PLAYER_PHONE_MENU_SIZE - 1 refuses
// the row without telling the caller, and a text longer than the field is cut with its terminator
// kept. The row's value is left as it was, so a page that shows prices has to write it afterwards.
void AddEntry(Player* p, int32_t code, const char* text)
{
    if (p->phoneMenuCount < 0 || p->phoneMenuCount >= PLAYER_PHONE_MENU_SIZE)
        return;
    PlayerPhoneMenuEntry* e = &p->phoneMenu[p->phoneMenuCount++];
    e->code = code;
    std::snprintf(e->text, sizeof e->text, "%s", text);
}

// The format must hold exactly one %s; the 16 bytes beyond the name leave room for the word before
// it, such as "Hire ".
void AddNamedEntry(Player* p, int32_t code, const char* format, const char* name)
{
    char text[PLAYER_NAME_SIZE + 16];
    std::snprintf(text, sizeof text, format, name);
    AddEntry(p, code, text);
}

// Tests x and z but not y, so height does not matter. The corporation must be a valid index; both
// callers make sure of that first.
bool InsideBase(int corporation, const Vec3& at)
{
    const Corporation* c = &corporations[corporation];
    return at.x >= c->baseBoxMin.x && at.x < c->baseBoxMax.x && at.z >= c->baseBoxMin.z && at.z < c->baseBoxMax.z;
}

bool IsApplicant(int corporation, int player)
{
    const Corporation* c = &corporations[corporation];
    const int count = c->applicantCount < 0                       ? 0
                      : c->applicantCount > CORPORATION_APPLICANTS ? CORPORATION_APPLICANTS
                                                                   : c->applicantCount;
    for (int i = 0; i < count; i++)
        if (c->applicants[i] == player)
            return true;
    return false;
}

// Gives 0 when there is no building table, so callers can loop and index placedBuildings without
// testing the pointer.
int BuildingCount()
{
    if (placedBuildings == nullptr)
        return 0;
    return placedBuildingCount < 0 ? 0 : placedBuildingCount > MAX_PLACED_BUILDINGS ? MAX_PLACED_BUILDINGS
                                                                                     : placedBuildingCount;
}

bool IsShopKind(int kind)
{
    return kind == BUILDING_CAR_DEALER || kind == BUILDING_SUIT_SHOP || kind == BUILDING_GUN_SHOP ||
           kind == BUILDING_BURGER_BAR;
}

// The first shop that holds the point into *shop and, when none does, the
// first bank that holds it into *bank; -1 for none. One walk over the
// buildings: a shop found ends it, the bank is then not asked for.
void FindShopOrBank(const Vec3& at, int* shop, int* bank)
{
    *shop = -1;
    *bank = -1;
    const int count = BuildingCount();
    for (int b = 0; b < count; b++) {
        const int kind = placedBuildings[b].kind;
        if (IsShopKind(kind)) {
            // A shop found after a bank drops the bank again, so where the two overlap the shop
            // wins whatever their order in the table.
            if (IsInPlacedBuilding(b, &at, 0.0f)) {
                *shop = b;
                *bank = -1;
                return;
            }
        } else if (kind == BUILDING_BANK && *bank == -1 && IsInPlacedBuilding(b, &at, 0.0f)) {
            *bank = b;
        }
    }
}

// m is the menu the tick began with, or 0 if ChooseMenu has just closed a shop page; p->menu is
// what is being decided. The lowest-numbered corporation whose base holds the point counts.
void WorldOfficeChooser(int player, const Vec3& at, int m)
{
    Player* p = &players[player];
    int k = -1;
    for (int c = 0; c < CORPORATION_COUNT && k == -1; c++)
        if (InsideBase(c, at))
            k = c;
    if (k == -1) {
        p->menu = 0;
        return;
    }
    const bool member = p->corporation == k;
    const bool managed = corporations[k].manager != -1;
    // The door page serves a player without a corporation and a member whose corporation has no
    // manager. With a manager in place, "Apply" is offered until the player is on the list; after
    // that the page stays open without entries.
    if (p->corporation == CORPORATION_NONE || (member && !managed)) {
        p->menu = MENU_OFFICE_DOOR;
        if (!managed) {
            AddEntry(p, 0, "Apply Manager");
        } else if (!IsApplicant(k, player)) {
            RemoveFromApplicantLists(player);
            AddEntry(p, 1, "Apply");
        }
    }
    // m still holds the page from before: someone who stood at the door and has since been taken
    // on, or whose corporation has gained a manager, moves on to the office pages.
    if (member && managed && m == MENU_OFFICE_DOOR)
        p->menu = MENU_OFFICE_REQUISITION;
    // A member of an unmanaged corporation already has the door page by now, so a menu of 0 here
    // means a managed one.
    if (member && p->menu == 0)
        p->menu = MENU_OFFICE_REQUISITION;
}

// Menu numbers are chosen; the entries follow from them.
void ChooseMenu(int player, const Vec3& at)
{
    Player* p = &players[player];
    int m = p->menu;
    if (roundState == ROUND_STATE_OVER) {
        p->menu = 0;
        return;
    }
    // These pages belong to one building. When he has left it, m is cleared along with the menu,
    // so that a bank, a base or another shop he now stands in can open its own page in the same
    // tick.
    if (m == MENU_STORE_FRONT || m == MENU_SHOP_OFFERS || m == MENU_SELL_CAR) {
        const int s = p->shopBuilding;
        if (s < 0 || s >= BuildingCount() || !IsInPlacedBuilding(s, &at, 0.0f)) {
            p->menu = 0;
            m = 0;
        }
    }
    int shop, bank;
    FindShopOrBank(at, &shop, &bank);
    if (shop != -1) {
        // Written on each tick spent in a shop, because the test above and the drawing code find
        // the building through it. The menu itself changes only from 0, so a page he has moved on
        // to stays.
        p->shopBuilding = shop;
        if (m == 0)
            p->menu = placedBuildings[shop].kind == BUILDING_CAR_DEALER ? MENU_STORE_FRONT : MENU_SHOP_OFFERS;
        return;
    }
    if (bank != -1) {
        if (m == 0)
            p->menu = MENU_BANK;
        return;
    }
    if (gameMode == GAME_MODE_WORLD) {
        WorldOfficeChooser(player, at, m);
        return;
    }
    if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_VERSUS) {
        if (IsCorporationIndex(p->corporation) && InsideBase(p->corporation, at)) {
            if (m == 0)
                p->menu = MENU_ROUND_SHOP_FIRST;
        } else {
            p->menu = 0;
        }
        return;
    }
    p->menu = 0;
}

void AddFireList(int player, int corporation)
{
    Player* p = &players[player];
    for (int i = 0; i < MAX_PLAYERS; i++) {
        const Player* o = &players[i];
        if (i == player || !o->inUse || o->isBot || o->corporation != corporation)
            continue;
        // The player index sits from bit 16 up and the action in the low bits: player 5 gives
        // 0x50006. The shift is unsigned so it cannot overflow a signed value, and indices up to
        // 255 leave the tab bit 24 clear.
        AddNamedEntry(p, (int32_t)((uint32_t)i << 16) | MENU_ENTRY_FIRE, "Fire %s", o->name);
    }
}

void RoundEntries(int player)
{
    Player* p = &players[player];
    if (p->menu == MENU_ROUND_CARS) {
        for (int i = 0; i < ROUND_CAR_OFFERS; i++) {
            int type = 0;
            int colour = 0;
            int price = 0;
            // AddEntry reports nothing, so a grown count is the sign that the row exists; without
            // that test a full list would have its price written past the end.
            const int before = p->phoneMenuCount;
            if (RoundCarOfferInfo(i, &type, &colour, &price)) {
                const BuiltInVehicleType* t = GetBuiltInVehicleType(type);
                char text[64];
                std::snprintf(text, sizeof text, "%s %s",
                              colour >= 0 && colour < CORPORATION_COUNT ? corporationNames[colour] : "",
                              t != nullptr ? t->name : "");
                AddEntry(p, i, text);
                if (p->phoneMenuCount > before)
                    p->phoneMenu[before].value = price;
            } else {
                // A sold offer keeps its row, so the others stay in place: with offer 1 gone,
                // offer 3 is still the fourth row with code 3.
                AddEntry(p, ROUND_CAR_SOLD_CODE, "SOLD");
                if (p->phoneMenuCount > before)
                    p->phoneMenu[before].value = 0;
            }
        }
    } else if (p->menu == MENU_ROUND_MANAGER && p->isManager != 0) {
        AddFireList(player, p->corporation);
    }
}

// The code names the action and is independent of the row's place in the list. A manager gets all
// 13 rows, another member the 9 that are not managerOnly.
struct RequisitionEntry
{
    const char* text;
    int32_t code;
    bool managerOnly;
};

constexpr RequisitionEntry requisitionList[] = {
    {"Buy Disk", 0, false},
    {"Buy Briefcase", 1, false},
    {"Buy Walkie-Talkie", 6, false},
    {"Buy 9mm", 7, false},
    {"Buy 9mm Magazine", 8, false},
    {"Buy MP5", 9, false},
    {"Buy MP5 Magazine", 10, false},
    {"Buy Bandage", 11, false},
    {"Deposit", 2, false},
    {"Withdrawl $20", 3, true},
    {"Withdrawl $100", 4, true},
    {"Withdrawl $1000", 5, true},
    {"Replace Phone", 12, true},
};

void OfficeEntries(int player)
{
    Player* p = &players[player];
    const int k = p->corporation;
    const int menu = p->menu;
    const bool manager = corporations[k].manager == player;
    p->phoneMenuCount = 0;
    // The open page's tab carries -1 in place of its own code: on the Team page "Team" has -1 and
    // "Requisition" 0x1000004.
    auto tab = [&](const char* text, int32_t code, int32_t page) {
        AddEntry(p, menu == page ? MENU_ENTRY_SHOWN_TAB : code, text);
    };
    tab("Requisition", OFFICE_TAB_REQUISITION, MENU_OFFICE_REQUISITION);
    if (manager) {
        tab("Hiring", OFFICE_TAB_HIRING, MENU_OFFICE_HIRING);
        tab("Firing", OFFICE_TAB_FIRING, MENU_OFFICE_FIRING);
    }
    tab("Team", OFFICE_TAB_TEAM, MENU_OFFICE_TEAM);
    // The manager test is needed besides the page number: a member who is on this page without
    // being manager gets the tabs and no list.
    if (menu == MENU_OFFICE_HIRING && manager) {
        const Corporation* c = &corporations[k];
        const int count = c->applicantCount < 0                       ? 0
                          : c->applicantCount > CORPORATION_APPLICANTS ? CORPORATION_APPLICANTS
                                                                       : c->applicantCount;
        for (int i = 0; i < count; i++) {
            const int a = c->applicants[i];
            if (a < 0 || a >= MAX_PLAYERS)
                continue;
            AddNamedEntry(p, (int32_t)((uint32_t)a << 16) | MENU_ENTRY_HIRE, "Hire %s", players[a].name);
        }
    } else if (menu == MENU_OFFICE_FIRING && manager) {
        AddFireList(player, k);
    } else if (menu == MENU_OFFICE_REQUISITION) {
        for (const RequisitionEntry& e : requisitionList)
            if (!e.managerOnly || manager)
                AddEntry(p, e.code, e.text);
    } else if (menu == MENU_OFFICE_TEAM) {
        // Code 0 is also "Buy Disk" on the requisition page, so a code has meaning only together
        // with the page it was shown on.
        AddEntry(p, 0, "Quit Team");
    }
}

} // namespace

// Because the upper bound is exclusive, two boxes that share a face do not both hold a point on it
// at margin 0. For a box from 10 to 20, margin 0 takes 10 and refuses 20; margin 1 takes 9 and
// refuses 21.
int IsInPlacedBuilding(int building, const Vec3* point, float margin)
{
    if (placedBuildings == nullptr || building < 0 || building >= placedBuildingCount ||
        building >= MAX_PLACED_BUILDINGS)
        return 0;
    const PlacedBuilding* b = &placedBuildings[building];
    return point->x >= b->boxMin.x - margin && point->x < b->boxMax.x + margin && point->y >= b->boxMin.y - margin &&
           point->y < b->boxMax.y + margin && point->z >= b->boxMin.z - margin && point->z < b->boxMax.z + margin;
}

int BuildPhoneMenu(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return 0;
    Player* p = &players[player];
    p->phoneMenuCount = 0;
    const int h = p->humanIndex;
    // Without a human there is no place to judge by: the list stays empty and p->menu is not
    // touched.
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse)
        return 0;
    const Vec3 at = humans[h].position;
    ChooseMenu(player, at);
    // ChooseMenu has to run first, since the entries depend on the menu it settles. The door page
    // is kept out of OfficeEntries, which restarts the list and would wipe the "Apply" rows that
    // WorldOfficeChooser has just added.
    if (gameMode != GAME_MODE_WORLD) {
        RoundEntries(player);
    } else if (IsCorporationIndex(p->corporation) && p->menu > MENU_OFFICE_DOOR && p->menu <= MENU_OFFICE_LAST) {
        OfficeEntries(player);
    }
    return 0;
}
