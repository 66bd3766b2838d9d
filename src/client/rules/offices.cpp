// Corporate membership and offices.
#include "rules/offices.h"

#include <cstdint>
#include <cstdio>

#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_types.h"
#include "items/telephones.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/file_trades.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/shops.h"
#include "sim/data_streams.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

// The low byte of a menu code is the action; hiring and firing also carry a player index in the
// upper 16 bits.
constexpr int32_t MENU_CODE_ACTION = 0xFF;
constexpr int32_t DISK_FILE_SYSTEM_SIZE = 360;
// Indexed by bill code, so code 3 is a 20 and code 6 is a 1000.
constexpr int32_t BILL_VALUES[7] = {1, 5, 10, 20, 50, 100, 1000};
constexpr float QUARTER_TURN = 1.570796326795f;
constexpr int MAX_HAND_SLOT = 6;
constexpr int HAND_0 = 0;
constexpr int HAND_1 = 1;
constexpr int MANAGER_BONUS_PROJECTS = 7;
constexpr int64_t MANAGER_OFFER_BONUS_MAX = 1000;  // percent

// What each supplies entry buys (-1: a cash entry, not a purchase).
constexpr int32_t SUPPLY_ITEMS[13] = {
    ITEM_BLACK_DISK, ITEM_BRIEFCASE, -1, -1, -1, -1, ITEM_WALKIE_TALKIE,
    ITEM_9MM, ITEM_9MM_MAGAZINE, ITEM_MP5, ITEM_MP5_MAGAZINE, ITEM_BANDAGE, ITEM_CELL_PHONE,
};
constexpr int32_t SUPPLY_DEPOSIT = 2;
constexpr int32_t SUPPLY_WITHDRAW_20 = 3;
constexpr int32_t SUPPLY_WITHDRAW_1000 = 5;

Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

bool IsPlayer(int p)
{
    return p >= 0 && p < MAX_PLAYERS && players[p].inUse;
}

// Does not check the player index itself; it has to be valid before the call.
int HumanOf(int player)
{
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse ? h : -1;
}

// The item in a human's hand, -1 none.
int HandItem(int human, int hand)
{
    const HumanSlot& s = humans[human].slots[hand];
    return s.count > 0 ? s.items[0] : -1;
}

bool IsCashStack(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse && items[item].type == ITEM_CASH_STACK;
}

void Announce(const char* text)
{
    if (isHost)
        PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
}

void PostMissionTexts(int corporation)
{
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++)
        if (CorporationMission(corporation, k)->inUse)
            PostCorporationTextEvents(corporation, k);
}

bool IsApplicant(int corporation, int player)
{
    const Corporation& c = corporations[corporation];
    // The second bound keeps the scan inside the array whatever the count says.
    for (int i = 0; i < c.applicantCount && i < CORPORATION_APPLICANTS; i++)
        if (c.applicants[i] == player)
            return true;
    return false;
}

void BuySupply(int player, int human, int office, int32_t type)
{
    Player* p = &players[player];
    // The limit is tested before anything is created, and the count rises only at the end, so a
    // purchase that yields no item uses up nothing.
    if (p->shopPurchases >= PURCHASES_PER_MINUTE)
        return;
    // Has to come before the creation: the removal matches phones by number and would take the new
    // one too.
    if (type == ITEM_CELL_PHONE)
        RemoveCorporationPhones(office);
    const Mat3 r = Identity();
    const int item = vl_CreateItem(type, &humans[human].bones[BONE_PELVIS].position, nullptr, &r);
    if (item < 0)
        return;
    if (type == ITEM_BLACK_DISK)
        items[item].fileSystem = CreateFileSystem(DISK_FILE_SYSTEM_SIZE);
    if (type == ITEM_WALKIE_TALKIE)
        items[item].channel = office;
    if (type == ITEM_CELL_PHONE) {
        items[item].phoneState = PHONE_IDLE;
        items[item].phoneNumber = CorporationPhoneNumber(office);
        // Posted after the state and number are written, so the event describes the finished
        // phone.
        PostItemStateEvent(item);
    }
    PutIntoFirstSlot(item, human, 0, MAX_HAND_SLOT);
    // The corporation phone has its own fixed price; everything else costs what its item type
    // says.
    corporationPools[office].budget -= type == ITEM_CELL_PHONE ? CORPORATION_PHONE_PRICE : itemTypes[type].price;
    p->shopPurchases++;
}

void Deposit(int human, int office)
{
    const int item = HandItem(human, HAND_0);
    if (!IsCashStack(item))
        return;
    // The value is read while the stack is still intact; only then is the stack given up by
    // zeroing its lifetime.
    corporationPools[office].budget += GetCashValue(item);
    items[item].lifetime = 0;
}

void Withdraw(int human, int office, int32_t billCode)
{
    CorporationPool* pool = &corporationPools[office];
    // Computed in 64 bits so the subtraction cannot overflow. With a budget of -450 and a credit
    // limit of 500, a 20 leads to -470 and is allowed, while a 100 leads to -550 and is refused;
    // landing exactly on the limit is allowed.
    const int64_t next = (int64_t)pool->budget - BILL_VALUES[billCode];
    if (next < -(int64_t)pool->creditLimit)
        return;
    const int first = HandItem(human, HAND_0);
    // Hand 0 is used when it is empty or holds cash; hand 1 is tried only when hand 0 is busy with
    // something else.
    const int hand = first >= 0 && !IsCashStack(first) ? HAND_1 : HAND_0;
    const int held = HandItem(human, hand);
    if (IsCashStack(held)) {
        // The budget pays only when the bill really went onto the stack.
        if (InsertCashBill(held, 0, billCode))
            pool->budget = (int32_t)next;
        return;
    }
    // Reached with an item only when both hands hold something other than cash, so there is no
    // place for the bill.
    if (held >= 0)
        return;
    const Mat3 r = Identity();
    const int stack = vl_CreateItem(ITEM_CASH_STACK, &humans[human].bones[BONE_PELVIS].position, nullptr, &r);
    if (stack < 0)
        return;
    items[stack].cashTop = 0;
    items[stack].cashBills = (uint32_t)billCode;
    // A stack that cannot be put in the hand is given up before the budget is touched, so no money
    // leaves the pool for it.
    if (!PutItem(stack, -1, human, hand)) {
        items[stack].lifetime = 0;
        return;
    }
    pool->budget = (int32_t)next;
}

} // namespace

int32_t CorporationPhoneNumber(int corporation)
{
    // Corporation 0 gets 1111 and corporation 2 gets 3333. Numbers of different corporations lie
    // 1111 apart, so the number plus one, which RemoveCorporationPhones also matches, never
    // belongs to a neighbour.
    return (corporation + 1) * 1111;
}

int FindOfficeAt(float x, float z)
{
    const Vec3 point{x, 0.0f, z};
    for (int k = CORPORATION_COUNT - 1; k >= 0; k--)
        if (IsInCorporationBase(&point, k, 0.0f))
            return k;
    return -1;
}

int HandleOfficeMenuChoice(int player, int menu, int code)
{
    if (!IsPlayer(player))
        return 0;
    const int human = HumanOf(player);
    if (human < 0)
        return 0;
    Player* p = &players[player];
    // The office is worked out from where the human stands, not taken from the menu code, so a
    // choice acts only on the office he is in.
    const Vec3 at = humans[human].bones[BONE_PELVIS].position;
    const int office = FindOfficeAt(at.x, at.z);
    if (office < 0)
        return 0;
    const int32_t action = code & MENU_CODE_ACTION;
    Corporation* c = &corporations[office];

    // Page buttons carry the navigation bit. Actions 0 to 4 open menus 21 to 25; larger ones are
    // ignored.
    if (menu >= MENU_OFFICE_FIRST_PAGE && menu <= MENU_OFFICE_LAST && (code & MENU_CODE_NAVIGATION)) {
        if (action <= MENU_OFFICE_SUPPLIES - MENU_OFFICE_FIRST_PAGE)
            p->menu = MENU_OFFICE_FIRST_PAGE + action;
        return 0;
    }
    if (menu == MENU_OFFICE_QUIT && p->corporation == office && code == 0) {
        SetPlayerCorporation(player, CORPORATION_NONE);
        PostPlayerInfoEvent(player);
    }
    // Read after the quit above, so a player who has just left no longer counts as a member or
    // manager below.
    const bool member = p->corporation == office;
    if (member && c->manager == player) {
        if (menu == MENU_OFFICE_HIRE) {
            // Hiring player 5 arrives as 0x00050003: index 5 above, action 3 in the low byte. The
            // unsigned cast keeps the shift from spreading a sign bit.
            const int applicant = (int)((uint32_t)code >> 16);
            // Only a player who applied to this office can be hired.
            if (action == 3 && IsPlayer(applicant) && !players[applicant].isBot && IsApplicant(office, applicant)) {
                SetPlayerCorporation(applicant, office);
                PostPlayerInfoEvent(applicant);
                // Clears him from the lists of all corporations, so no other manager can still
                // hire him on an old application.
                RemoveFromApplicantLists(applicant);
                PostMissionTexts(office);
            }
            return 0;
        }
        if (menu == MENU_OFFICE_FIRE) {
            const int fired = (int)((uint32_t)code >> 16);
            // The manager cannot fire himself, and only members of this very office can be fired.
            if (fired != player && IsPlayer(fired) && players[fired].corporation == office) {
                SetPlayerCorporation(fired, CORPORATION_NONE);
                PostPlayerInfoEvent(fired);
            }
            return 0;
        }
    }
    // The range test on code also protects the index into SUPPLY_ITEMS. An office without a
    // manager sells nothing.
    if (menu == MENU_OFFICE_SUPPLIES && member && c->manager != -1 && code >= 0 && code < 13) {
        if (SUPPLY_ITEMS[code] >= 0)
            BuySupply(player, human, office, SUPPLY_ITEMS[code]);
        else if (code == SUPPLY_DEPOSIT)
            Deposit(human, office);
        else if (c->manager == player && code >= SUPPLY_WITHDRAW_20 && code <= SUPPLY_WITHDRAW_1000)
            Withdraw(human, office, code == SUPPLY_WITHDRAW_20 ? 3 : code == SUPPLY_WITHDRAW_1000 ? 6 : 5);
        return 0;
    }
    // Code 0 takes the vacant manager's seat at once; code 1 applies to an office that has a
    // manager. Each is ignored in the other situation.
    if (menu == MENU_OFFICE_JOIN) {
        if (code == 0 && c->manager == -1) {
            RemoveFromApplicantLists(player);
            SetPlayerCorporation(player, office);
            MakeCorporationManager(office, player);
            p->menu = MENU_OFFICE_SUPPLIES;
            PostPlayerInfoEvent(player);
            PostMissionTexts(office);
            // The new manager starts with an empty list, so earlier applicants have to apply
            // again.
            c->applicantCount = 0;
        } else if (code == 1 && c->manager != -1) {
            // Refusing a repeated application keeps a player on a list at most once.
            if (IsApplicant(office, player) || c->applicantCount >= APPLICANTS_MAX)
                return 0;
            c->applicants[c->applicantCount++] = player;
        }
    }
    return 0;
}

void RemoveFromApplicantLists(int player)
{
    for (Corporation& c : corporations) {
        // The count is clamped first, because the removal below reads the last entry through it.
        if (c.applicantCount > CORPORATION_APPLICANTS)
            c.applicantCount = CORPORATION_APPLICANTS;
        int i = 0;
        while (i < c.applicantCount) {
            if (c.applicants[i] == player) {
                // The last entry fills the gap and i stays put, so the moved entry is tested next.
                // The order of the applicants is not kept.
                c.applicants[i] = c.applicants[c.applicantCount - 1];
                c.applicantCount--;
            } else {
                i++;
            }
        }
    }
}

int MakeCorporationManager(int corporation, int player)
{
    // The seat must be vacant: a sitting manager is never replaced here, and the call then changes
    // nothing.
    if (!IsCorporationIndex(corporation) || corporations[corporation].manager != -1 || !IsPlayer(player))
        return 0;
    Corporation* c = &corporations[corporation];
    if (gameMode == GAME_MODE_WORLD) {
        // A negative score counts as 0, so the credit limit set here cannot be negative.
        const int32_t rating = players[player].score < 1 ? 0 : players[player].score;
        corporationPools[corporation].creditLimit = rating;
        // A well-rated manager raises what the day's open projects pay his
        // corporation: one percent per 100 rating points above 1000.
        int64_t bonus = rating >= 1000 ? (rating - 1000) / 100 : 0;
        // The cap is reached at a rating of 101000, where an offer is eleven times the base value.
        if (bonus > MANAGER_OFFER_BONUS_MAX)
            bonus = MANAGER_OFFER_BONUS_MAX;
        for (int j = 0; j < MANAGER_BONUS_PROJECTS && j < MAX_FILE_TRADE_PROJECTS; j++) {
            FileTradeProject& t = fileTradeProjects[j];
            ProjectDesk& desk = t.corporations[corporation];
            if (t.state != PROJECT_OPEN || desk.offer <= 0)
                continue;
            // Worked out from the base value, not the current offer, so successive managers do not
            // compound their bonuses. A rating of 1500 gives 5 percent: a base value of 5000
            // becomes an offer of 5250.
            const int64_t offer = (int64_t)t.baseValue + (int64_t)t.baseValue * bonus / 100;
            desk.offer = offer > INT32_MAX ? INT32_MAX : (int32_t)offer;
        }
    }
    // Old phones go first; run later, this would delete the new phone, which has the same number.
    RemoveCorporationPhones(corporation);
    Mat3 r = Identity();
    const Vec3 up{0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&r, &up, c->baseHeading - QUARTER_TURN);
    const int phone = vl_CreateItem(ITEM_CELL_PHONE, &c->respawnPoint, nullptr, &r);
    if (phone >= 0) {
        items[phone].phoneState = PHONE_IDLE;
        items[phone].phoneNumber = CorporationPhoneNumber(corporation);
        PostItemStateEvent(phone);
    }
    // The appointment stands even when no phone could be created.
    c->manager = player;
    char text[128];
    std::snprintf(text, sizeof text, "%s is now manager of %s", players[player].name, corporationNames[corporation]);
    Announce(text);
    return 0;
}

void RemoveCorporationPhones(int corporation)
{
    if (!IsCorporationIndex(corporation))
        return;
    const int32_t number = CorporationPhoneNumber(corporation);
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* phone = &items[i];
        // Matches the corporation's number and the one after it, so 1111 and 1112 for corporation
        // 0.
        if (!phone->inUse || phone->type != ITEM_CELL_PHONE ||
            (phone->phoneNumber != number && phone->phoneNumber != number + 1))
            continue;
        const int partner = phone->linkedPhone;
        // The other end of a call is set idle and announced, so it does not stay linked to a phone
        // that is going away. A phone linked to itself needs no such step.
        if (partner >= 0 && partner < MAX_ITEMS && partner != i) {
            items[partner].phoneState = PHONE_IDLE;
            items[partner].shownNumber = 0;
            items[partner].linkedPhone = -1;
            PostItemStateEvent(partner);
        }
        phone->phoneState = PHONE_IDLE;
        phone->linkedPhone = -1;
        phone->lifetime = 0;
    }
}
