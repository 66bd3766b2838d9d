// The mission generators: acquisitions (a disk in a town car or a lab),
// transactions (a seller's disk, buyers with cash, rivals) and double-disk
// deals (two holders and a seeker). Each puts its disks and cash at the
// participants' bases and writes one record per participant.
#include <cstdio>
#include <cstring>

#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "items/carrying.h"
#include "items/item_data_streams.h"
#include "items/item.h"
#include "items/item_documents.h"
#include "items/item_types.h"
#include "rules/corporation_events.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "rules/missions.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "world/building_placement.h"

namespace {

// Angles given to ZDRotateAndNormalizeMat3 are in radians, so half a turn is pi.
constexpr float HALF_TURN = 3.14159274f;
constexpr int32_t HOLDER_VALUE = 100;  // what a disk costs its holder's balance
// Caps the random search for a laboratory so that it ends even when no draw ever fits;
// CreateAcquisition and PickLeastUsedLab share it.
constexpr int LAB_REDRAWS = 1024;

// Where and how items are laid out at a base. row0 copies the first row of the finished rotation
// and is the direction in which rows of items grow; point is where the first one goes.
struct BaseFrame
{
    Mat3 rotation;
    Vec3 row0;
    Vec3 point;
};

// Moves p by s times d. d is not normalised here, so s counts in lengths of d, and a negative s
// goes backwards.
Vec3 Along(const Vec3& p, const Vec3& d, float s)
{
    return Vec3{p.x + d.x * s, p.y + d.y * s, p.z + d.z * s};
}

// Elements 0, 4 and 8 are the diagonal of a matrix stored as three rows of three; the frames below
// read row 0 from elements 0 to 2 and row 1 from 3 to 5.
Mat3 Identity()
{
    Mat3 m{};
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// The frame items are put in at a participant's base: turned about the up
// axis by the spawn heading and half a turn, half a unit out from the
// spawn point along the first row.
BaseFrame MakeBaseFrame(int corporation)
{
    const Corporation& c = corporations[corporation];
    BaseFrame f;
    f.rotation = Identity();
    const Vec3 up{0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&f.rotation, &up, c.baseHeading);
    // Read after the heading turn, so the half turn goes about the frame's own second row. row0
    // has to wait for both turns, because the half turn reverses it.
    const Vec3 row1{f.rotation.m[3], f.rotation.m[4], f.rotation.m[5]};
    ZDRotateAndNormalizeMat3(&f.rotation, &row1, HALF_TURN);
    f.row0 = Vec3{f.rotation.m[0], f.rotation.m[1], f.rotation.m[2]};
    f.point = Along(c.respawnPoint, f.row0, 0.5f);
    return f;
}

// Gives the new item's index; callers take a negative result to mean that no item was made.
int CreateAt(int type, const Vec3& position, const Mat3& rotation)
{
    return vl_CreateItem(type, &position, nullptr, &rotation);
}

// A row of cash items from the base point outwards, a closed briefcase
// before every fourth; each cash item is charged to the team's balance.
void PlaceCashRow(int corporation, const BaseFrame& f, int count)
{
    // With a count of 5, measured from f.point: a briefcase at 0.75, cash at 1.5, 2.0, 2.5 and
    // 3.0, then a briefcase at 4.25 and the fifth cash item at 5.0.
    Vec3 p = f.point;
    for (int j = 0; j < count; j++) {
        if (j % 4 == 0) {
            CreateAt(ITEM_BRIEFCASE, Along(p, f.row0, 0.75f), f.rotation);
            p = Along(p, f.row0, 1.5f);
        }
        CreateAt(ITEM_CASH, p, f.rotation);
        // The charge doubles as the record of what was provided: the transaction and double-disk
        // generators negate this balance to fill a record's funds, so the row has to be placed
        // before the records are written.
        corporations[corporation].missionBalance -= CASH_ITEM_VALUE;
        p = Along(p, f.row0, 0.5f);
    }
}

// A disk and a closed briefcase beside it at the holder's base.
int PlaceHeldDisk(int corporation, int kind)
{
    const BaseFrame f = MakeBaseFrame(corporation);
    const int disk = CreateAt(kind, f.point, f.rotation);
    corporations[corporation].missionBalance -= HOLDER_VALUE;
    CreateAt(ITEM_BRIEFCASE, Along(f.point, f.row0, 1.25f), f.rotation);
    return disk;
}

// The seller's disk inside a closed briefcase at a landmark.
int PlaceDiskAtLandmark(int corporation, int kind, const Vec3& at)
{
    // Just the turn comes from the seller's base; the position is the landmark's.
    const Mat3 r = MakeBaseFrame(corporation).rotation;
    const int disk = CreateAt(kind, at, r);
    const int briefcase = CreateAt(ITEM_BRIEFCASE, at, r);
    // Both indices are checked before either is used. If the briefcase could not be made, the disk
    // lies loose at the landmark and its index is still returned.
    if (disk >= 0 && briefcase >= 0) {
        // Only an open briefcase takes an item.
        items[briefcase].type = ITEM_OPEN_BRIEFCASE;
        PutItem(briefcase, disk, -1, 0);
        items[briefcase].type = ITEM_BRIEFCASE;
        if (isHost)
            itemChangeCounter[briefcase]++;
    }
    corporations[corporation].missionBalance -= HOLDER_VALUE;
    return disk;
}

// The range test comes first because it guards the array access. It also turns away the -1 that
// missionTargetItem is reset to and the negative result of a failed creation.
bool IsItem(int item)
{
    return item >= 0 && item < MAX_ITEMS && items[item].inUse;
}

int32_t DrawBonus()
{
    // The draw gives 4 to 8, so the bonus runs from 1000 to 2000 in steps of 250.
    return (vl_rand() % 5 + 4) * 250;
}

// Claims the corporation's first free mission record for the mission being
// made, in use and stamped with its serial; its index goes to *record. Null
// when all 16 are taken.
Mission* StartMissionRecord(int corporation, int* record)
{
    *record = ClaimMission(corporation);
    if (*record < 0)
        return nullptr;
    Mission* m = CorporationMission(corporation, *record);
    m->inUse = 1;
    // The generators raise missionSerial after their participant loops, so the records of one
    // mission share a serial. CreateThreeWayDeal raises it earlier and overwrites this field.
    m->serial = missionSerial;
    return m;
}

} // namespace

// [SECTION] Acquisitions

void CreateAcquisition(int mode, int count, const int32_t* participants)
{
    // One disk serves all participants: their records share target, expiry and serial, while each
    // value is drawn separately. The early returns leave missionSerial unchanged, so the next
    // mission takes the same number.
    if (count < 1)
        return;
    const int kind = NextMissionKind();
    const int32_t expiry = MissionExpiry(ACQUISITION_WINDOW);
    // A spawn that makes no disk must not leave the last mission's disk as
    // this one's target.
    missionTargetItem = -1;
    if (mode == MISSION_ACQUISITION_CAR) {
        // The spawn call hands its disk back through missionTargetItem, which is read once both
        // branches have joined.
        missionCalls.spawnMissionCar(kind, expiry);
    } else {
        // Also keeps the remainder below from dividing by zero.
        if (placedBuildingCount <= 0)
            return;
        int b = vl_rand() % placedBuildingCount;
        for (int d = 0; d < LAB_REDRAWS && placedBuildings[b].kind != BUILDING_LAB; d++)
            b = vl_rand() % placedBuildingCount;
        // The loop may have stopped at the redraw cap rather than on a laboratory, so the last
        // draw is tested again.
        if (placedBuildings[b].kind != BUILDING_LAB)
            return;
        missionCalls.spawnBuildingMission(b, kind);
    }
    const int disk = missionTargetItem;
    missionTargets[0] = disk;
    if (!IsItem(disk))
        return;

    for (int i = 0; i < count; i++) {
        const int c = participants[i];
        // Drawn before a record is claimed, so a corporation without a free record still uses up a
        // random number. The value is 1000 to 2000, or 4000 to 8000 for a gold disk.
        int32_t value = DrawBonus();
        if (kind == MISSION_GOLD_DISK)
            value *= 4;
        int k = -1;
        Mission* m = StartMissionRecord(c, &k);
        if (!m)
            continue;
        m->targetItem = disk;
        m->type = mode == MISSION_ACQUISITION_CAR ? MISSION_ACQUISITION_CAR : MISSION_ACQUISITION;
        m->targetItemType = items[disk].type;
        m->value = value;
        m->expiry = expiry;
        m->place = missionTargetBuilding;
        // The factor grows with the value: 2000 gives about 0.05 and 8000 about 0.2.
        m->gainFactor = (float)value * 2.4999999e-5f;
        // Posted last, when the record is completely filled in.
        PostCorporationSlotEvent(c, k);
    }
    missionSerial++;
}

// [SECTION] Transactions

void CreateTransaction(int, int count, const int32_t* participants)
{
    // Order in participants decides the role: the first is the seller, the next one or two are
    // buyers and the rest are rivals. A deal therefore needs at least two.
    if (count < 2)
        return;
    // One time in four there are two buyers. The cap leaves room for the seller: with two
    // participants a draw of 2 becomes 1.
    int buyers = (vl_rand() & 3) == 0 ? 2 : 1;
    if (buyers >= count)
        buyers = count - 1;
    const int32_t expiry = MissionExpiry(TRANSACTION_WINDOW);
    const int kind = NextMissionKind();
    // One time in four the disk stays at the seller's base (-1); otherwise one of landmarks 0 to 7
    // is tried.
    const int spot = (vl_rand() & 3) == 0 ? -1 : (vl_rand() & 7);

    int32_t values[MAX_ELIGIBLE_CORPS];
    // Bounds the loops that fill and read values; participants beyond the array's size get no
    // record.
    const int n = count < MAX_ELIGIBLE_CORPS ? count : MAX_ELIGIBLE_CORPS;
    for (int k = 0; k < n; k++) {
        if (k == 0) {
            values[k] = HOLDER_VALUE;
            continue;
        }
        int32_t v = DrawBonus();
        // A rival can be offered up to 1000 more than a buyer, so 1000 to 3000. The gold factor
        // comes afterwards and multiplies this extra as well, giving up to 12000.
        if (k > buyers)
            v += (vl_rand() % 5) * 250;
        if (kind == MISSION_GOLD_DISK)
            v *= 4;
        values[k] = v;
    }

    const int seller = participants[0];
    Vec3 landmark{};
    int place = -1;
    // place is set only when the landmark call succeeds; otherwise it stays -1 and the disk goes
    // to the seller's base.
    if (spot >= 0 && missionCalls.landmarkPosition(spot, &landmark))
        place = spot;
    const int disk = place >= 0 ? PlaceDiskAtLandmark(seller, kind, landmark) : PlaceHeldDisk(seller, kind);
    missionTargets[0] = disk;
    for (int k = 1; k <= buyers; k++) {
        // Two to four cash items for each buyer, or four to eight when the disk is gold.
        int cash = vl_rand() % 3 + 2;
        if (kind == MISSION_GOLD_DISK)
            cash += vl_rand() % 3 + 2;
        PlaceCashRow(participants[k], MakeBaseFrame(participants[k]), cash);
    }
    if (!IsItem(disk))
        return;

    for (int k = 0; k < n; k++) {
        const int c = participants[k];
        int r = -1;
        Mission* m = StartMissionRecord(c, &r);
        if (!m)
            continue;
        m->type = k == 0 ? MISSION_TRANSACTION_SELLER
                 : k <= buyers ? MISSION_TRANSACTION_BUYER
                               : MISSION_TRANSACTION_RIVAL;
        m->value = values[k];
        m->targetItem = disk;
        m->targetItemType = items[disk].type;
        m->expiry = expiry;
        m->partnerCorp = seller;
        // Only the seller's record names the landmark; the other participants get -1 for the
        // place.
        m->place = k == 0 ? place : -1;
        // PlaceCashRow took the cash from this balance, so negating it gives a positive sum: from
        // a balance of 0, three cash items yield three times CASH_ITEM_VALUE.
        if (m->type == MISSION_TRANSACTION_BUYER)
            m->funds = -corporations[c].missionBalance;
        PostCorporationSlotEvent(c, r);
    }
    missionSerial++;
}

// [SECTION] Briefed transactions

namespace {

// A quarter turn in radians, kept as a double so that the subtraction from the heading is done in
// double before it is narrowed to float.
constexpr double BRIEFED_TURN_BACK = 1.570796326795;
constexpr int BRIEFCASE_STACKS = 4;       // cash stacks handed out per open briefcase
constexpr int BILL_100 = 5;               // the bill code of a $100 bill
constexpr int32_t BILL_100_VALUE = 100;
constexpr int32_t BRIEFED_BASE_VALUE = 2000;
constexpr int32_t BRIEFED_LUCKY_VALUE = 2500;
constexpr int32_t BRIEFED_GOLD_FACTOR = 5;

// The order and types of the placeholders in these three texts must match the snprintf calls in
// CreateBriefedTransaction. Here they are record number, expected sum, disk name and bonus.
const char SELLER_BRIEFING[] =
    "Transaction(%d):\nWe have acquired a disk that has information that can be\n"
    "traded for money with another corporation.\nThe corporation expects at least $%d from this deal.\n\n"
    "%s value:               $%d Bonus";
const char RIVAL_BRIEFING[] =
    "Transaction(%d):\nWe have received reports that %s has acquired a disk\n"
    "containing information that will be beneficial to one of our\n"
    "subsidiaries.  Acquire the disk by any means neccessary.\n\n%s value:               $%d Bonus";
const char BUYER_BRIEFING[] =
    "Transaction(%d):\nWe have received reports that %s has acquired a disk\n"
    "containing information that will be beneficial to one of our\n"
    "subsidiaries.  Negotiate the best terms and execute the deal.\nYou have been provided with $%d.\n\n"
    "%s value:               $%d Bonus";

// The briefed generator's own frame: turned by the spawn heading less a
// quarter turn only, the base point one and a half units behind the spawn
// point.
BaseFrame MakeBriefedFrame(int corporation)
{
    const Corporation& c = corporations[corporation];
    BaseFrame f;
    f.rotation = Identity();
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // There is no second turn as in MakeBaseFrame, so row0 points another way here and the
    // negative distance below sets the point behind the spawn point along it.
    ZDRotateAndNormalizeMat3(&f.rotation, &up, (float)((double)c.baseHeading - BRIEFED_TURN_BACK));
    f.row0 = Vec3{f.rotation.m[0], f.rotation.m[1], f.rotation.m[2]};
    f.point = Along(c.respawnPoint, f.row0, -1.5f);
    return f;
}

// 2000 or 2500, plus 500 for each of three lucky draws; five times for gold.
int32_t DrawBriefedValue(int kind)
{
    int32_t v = (vl_rand() & 1) == 0 ? BRIEFED_LUCKY_VALUE : BRIEFED_BASE_VALUE;
    // Each draw succeeds one time in four, so the result lies between 2000 and 4000, or between
    // 10000 and 20000 for gold.
    for (int d = 0; d < 3; d++)
        if ((vl_rand() & 3) == 0)
            v += 500;
    return kind == MISSION_GOLD_DISK ? v * BRIEFED_GOLD_FACTOR : v;
}

// Hands the amount out in $100 bills: open briefcases along the first row,
// each holding up to four stacks of up to ten bills. Stops at the first
// briefcase or stack the item table cannot take (else the amount would never
// drop); returns what was actually handed out.
int32_t HandOutCash(const BaseFrame& f, int32_t amount)
{
    // 4500 fills one briefcase with four stacks of ten bills, 4000 in all, and puts a stack of
    // five bills in a second one. Amounts should be multiples of 100, as the last bill would
    // otherwise overshoot; the drawn ones are multiples of 500.
    int32_t left = amount;
    Vec3 p = f.point;
    while (left > 0) {
        const int bag = CreateAt(ITEM_OPEN_BRIEFCASE, p, f.rotation);
        if (bag < 0)
            break;
        // The break in the stack loop leaves just that loop, so this flag carries the stop to the
        // outer one.
        bool full = false;
        for (int s = 0; s < BRIEFCASE_STACKS && left > 0; s++) {
            const int stack = CreateAt(ITEM_CASH_STACK, p, f.rotation);
            if (stack < 0) {
                full = true;
                break;
            }
            // A new stack starts with one $100 bill at position 0, which is why 100 is taken off
            // before the loop adds more.
            items[stack].cashTop = 0;
            items[stack].cashBills = (uint32_t)BILL_100;
            items[stack].cashSelected = 0;
            left -= BILL_100_VALUE;
            // The remaining amount is tested first, so no bill is inserted once the sum is
            // reached; a refused insert means the stack is full and the next one is begun.
            while (left > 0 && InsertCashBill(stack, CASH_MAX_BILLS, BILL_100))
                left -= BILL_100_VALUE;
            // The stack goes in after it is filled, while the briefcase is still of the open type
            // that accepts items.
            PutItem(bag, stack, -1, 0);
        }
        if (full)
            break;
        p = Along(p, f.row0, 0.75f);
    }
    return amount - left;
}

} // namespace

// A step whose draw fails passes to the next smaller one.
int32_t DrawBriefedBuyerAmount(int32_t value)
{
    // The buyer gets at least 500 less than the deal's value. For a value of 4000, x starts at
    // 3500, may drop to 2500, then to 2000, then to 1500. The thresholds keep the result at 500 or
    // more for the values drawn here, the lowest being 2000.
    int32_t x = value - 500;
    if (x > 4999 && (vl_rand() & 1) == 0)
        x -= 2000;
    if (x > 2999 && (vl_rand() & 1) == 0)
        x -= 1000;
    if (x > 999) {
        if ((vl_rand() & 1) == 0)
            x -= 500;
        if (x > 999 && (vl_rand() & 3) == 0)
            x -= 500;
    }
    return x;
}

// The order of steps matters: the disk is made first, then the cash is handed out, and the records
// come last because their texts quote the sums that really went out. Roles follow the order of
// participants as in CreateTransaction.
void CreateBriefedTransaction(int, int count, const int32_t* participants)
{
    if (count < 2)
        return;
    // One or two buyers are equally likely, and with four or more participants a third may join.
    // Four participants can thus become a seller and three buyers with no rival.
    int buyers = (vl_rand() & 1) == 0 ? 2 : 1;
    if (count > 3 && (vl_rand() & 1) == 0)
        buyers++;
    if (buyers > count - 1)
        buyers = count - 1;
    const int32_t expiry = MissionExpiry(BRIEFED_TRANSACTION_WINDOW);
    const int kind = NextMissionKind();

    const int n = count < MAX_ELIGIBLE_CORPS ? count : MAX_ELIGIBLE_CORPS;
    int32_t values[MAX_ELIGIBLE_CORPS];
    for (int k = 0; k < n; k++) {
        // The numbers index the corporation tables further down, so they are checked before first
        // use.
        VL_ASSERT_INDEX(participants[k], CORPORATION_COUNT);
        values[k] = k == 0 ? 0 : DrawBriefedValue(kind);
    }

    const int seller = participants[0];
    const BaseFrame sellerFrame = MakeBriefedFrame(seller);
    const int disk = CreateAt(kind, sellerFrame.point, sellerFrame.rotation);
    missionTargets[0] = disk;
    // Without the disk there is nothing to trade: no cash goes out.
    if (!IsItem(disk))
        return;

    // The seller is promised nothing in particular: nothing gives it a
    // least price, so its briefing and funds say 0.
    int32_t amounts[MAX_ELIGIBLE_CORPS] = {};
    for (int k = 1; k <= buyers; k++)
        amounts[k] = HandOutCash(MakeBriefedFrame(participants[k]), DrawBriefedBuyerAmount(values[k]));

    const int t = items[disk].type;
    // The type is range-checked before it indexes the table; a type outside it gives an empty name
    // in the text.
    const char* diskName = t >= 0 && t < MAX_ITEM_TYPES ? itemTypes[t].name : "";
    const char* sellerName = corporationNames[seller];
    for (int k = 0; k < n; k++) {
        const int c = participants[k];
        int r = -1;
        Mission* m = StartMissionRecord(c, &r);
        if (!m)
            continue;
        if (k == 0) {
            m->type = MISSION_TRANSACTION_SELLER;
            // Record indices count from 0, while the text shows them from 1.
            std::snprintf(m->text, sizeof m->text, SELLER_BRIEFING, r + 1, (int)amounts[k], diskName,
                          (int)values[k]);
        } else if (k <= buyers) {
            m->type = MISSION_TRANSACTION_BUYER;
            std::snprintf(m->text, sizeof m->text, BUYER_BRIEFING, r + 1, sellerName, (int)amounts[k], diskName,
                          (int)values[k]);
        } else {
            m->type = MISSION_TRANSACTION_RIVAL;
            std::snprintf(m->text, sizeof m->text, RIVAL_BRIEFING, r + 1, sellerName, diskName, (int)values[k]);
        }
        // Must follow the role's snprintf, which writes the buffer from its start and would
        // overwrite anything put there earlier.
        FormatExpiryLine(expiry, m->text, (int)sizeof m->text);
        m->targetItem = disk;
        m->place = -1;
        m->targetItemType = t;
        m->value = values[k];
        // The seller's value is 0, so its factors are left alone. For the others, a value of 4000
        // gives a gain of about 0.1 and a loss half as large, about -0.05.
        if (k > 0) {
            m->gainFactor = (float)values[k] * 2.4999999e-5f;
            m->lossFactor = (float)values[k] * -1.25e-5f;
        }
        m->expiry = expiry;
        m->partnerCorp = seller;
        m->funds = amounts[k];
        PostCorporationTextEvents(c, r);
    }
    missionSerial++;
}

// [SECTION] Double-disk deals

void CreateDoubleDiskDeal(int, int count, const int32_t* participants)
{
    // The first two participants hold a disk each and the third is the seeker with the cash, so
    // fewer than three cannot make a deal.
    if (count < 3)
        return;
    const int32_t expiry = MissionExpiry(TRANSACTION_WINDOW);
    const int kind = NextMissionKind();
    int32_t values[MAX_ELIGIBLE_CORPS];
    const int n = count < MAX_ELIGIBLE_CORPS ? count : MAX_ELIGIBLE_CORPS;
    for (int k = 0; k < n; k++) {
        if (k < 2) {
            values[k] = HOLDER_VALUE;
            continue;
        }
        int32_t v = DrawBonus();
        v += (vl_rand() % 5) * 250;
        if (kind == MISSION_GOLD_DISK)
            v *= 4;
        // Doubled because two disks are wanted: 2000 to 6000, or 8000 to 24000 for gold.
        values[k] = 2 * v;
    }

    // A braced list is evaluated from left to right, so disks[0] belongs to the first participant
    // and disks[1] to the second; the partner fields below rely on this pairing.
    const int disks[2] = {PlaceHeldDisk(participants[0], kind), PlaceHeldDisk(participants[1], kind)};
    missionTargets[0] = disks[0];
    missionTargets[1] = disks[1];
    // Four to eight cash items, or six to twelve for gold.
    int cash = vl_rand() % 5 + 4;
    if (kind == MISSION_GOLD_DISK)
        cash += vl_rand() % 3 + 2;
    PlaceCashRow(participants[2], MakeBaseFrame(participants[2]), cash);
    // The records point at both disks, so one missing disk is enough to drop the deal before any
    // record is claimed.
    if (!IsItem(disks[0]) || !IsItem(disks[1]))
        return;

    for (int k = 0; k < n; k++) {
        const int c = participants[k];
        int r = -1;
        Mission* m = StartMissionRecord(c, &r);
        if (!m)
            continue;
        // Participants after the third take the seeker's part without cash.
        m->type = k < 2 ? MISSION_DOUBLE_DISK_HOLDER : MISSION_DOUBLE_DISK_SEEKER;
        m->targetItemType = items[disks[0]].type;
        m->value = values[k];
        m->expiry = expiry;
        m->targetItem = disks[0];
        m->secondTargetItem = disks[1];
        // Holders are pointed at the seeker as partner, and seekers at both holders. Only the
        // third participant had cash placed, so only its record gets funds.
        if (k < 2) {
            m->partnerCorp = participants[2];
        } else {
            m->partnerCorp = participants[0];
            m->secondPartnerCorp = participants[1];
            if (k == 2)
                m->funds = -corporations[c].missionBalance;
        }
        PostCorporationSlotEvent(c, r);
    }
    missionSerial++;
}

// [SECTION] Briefed acquisitions

namespace {

constexpr int32_t SECRET_CONTENT_BASE = 100;
constexpr int SECRET_NAME_SIZE = 32;
constexpr float QUARTER_TURN = 1.5707964f;

const char ACQUISITION_BRIEFING[] =
    "Acquisition(%d):\nWe have received reports that Zozevaza has disks containing\n"
    "information that will be beneficial to one of our subsidiaries.\n"
    "The %s is in a town car driving around the city.\n\nValue:               $%d Bonus\n";

// The least used laboratory, drawn at random among those of that use
// (after 1024 redraws the last draw stands).
int PickLeastUsedLab()
{
    // Needs at least one laboratory, because the remainder below divides by the count; the caller
    // checks this first. With use counts 2, 0 and 0 the lowest is 0, and drawing goes on until the
    // second or third laboratory comes up.
    int32_t lowest = 65536;
    for (int i = 0; i < laboratoryCount; i++)
        if (laboratories[i].useCount < lowest)
            lowest = laboratories[i].useCount;
    int r = vl_rand() % laboratoryCount;
    for (int d = 0; d < LAB_REDRAWS && laboratories[r].useCount > lowest; d++)
        r = vl_rand() % laboratoryCount;
    return r;
}

} // namespace

// Works like CreateAcquisition, but prefers little-used laboratories, leaves a file on a
// laboratory computer and gives participants a written briefing. The result is 0 on every path, so
// it does not tell whether a mission was made.
int CreateBriefedAcquisition(int mode, int count, const int32_t* participants)
{
    if (count < 1)
        return 0;
    const int kind = NextMissionKind();
    const int32_t expiry = MissionExpiry(BRIEFED_ACQUISITION_WINDOW);
    missionTargetItem = -1;
    if (mode == MISSION_ACQUISITION_CAR) {
        missionCalls.spawnMissionCar(kind, expiry);
    } else {
        const int labs = laboratoryCount < MAX_LABORATORIES ? laboratoryCount : MAX_LABORATORIES;
        if (placedBuildingCount <= 0 || labs <= 0)
            return 0;
        const int r = PickLeastUsedLab();
        // Counting the use at once steers the next mission towards laboratories with a lower
        // count.
        laboratories[r].useCount++;
        const int b = laboratories[r].building;
        // Content number and file name both come from the serial: serial 7 gives content 107 and
        // SECRET07.TXT. They are built before missionSerial is raised at the end.
        missionContentId = missionSerial + SECRET_CONTENT_BASE;
        char name[SECRET_NAME_SIZE];
        std::snprintf(name, sizeof name, "SECRET%02d.TXT", (int)missionSerial);
        // The file goes on the lab's own first computer; a full drive gets none.
        if (laboratories[r].officeCount > 0)
            AddDriveFile(laboratories[r].offices[0], missionContentId, name, 0);
        // The laboratory's stored building number is checked against the placed buildings before
        // it is used as an index.
        if (b < 0 || b >= placedBuildingCount || placedBuildings[b].kind != BUILDING_LAB)
            return 0;
        missionCalls.spawnBuildingMission(b, kind);
    }
    const int disk = missionTargetItem;
    missionTargets[0] = disk;
    if (!IsItem(disk))
        return 0;

    for (int i = 0; i < count; i++) {
        const int c = participants[i];
        int32_t value = DrawBonus();
        if (kind == MISSION_GOLD_DISK)
            value *= 4;
        int k = -1;
        Mission* m = StartMissionRecord(c, &k);
        if (!m)
            continue;
        m->type = mode == MISSION_ACQUISITION_CAR ? MISSION_ACQUISITION_CAR : MISSION_ACQUISITION;
        m->targetItem = disk;
        m->contentId = missionContentId;
        m->targetItemType = items[disk].type;
        m->value = value;
        m->place = missionTargetBuilding;
        m->expiry = expiry;
        m->gainFactor = (float)value * 2.4999999e-5f;
        const int t = items[disk].type;
        const char* diskName = t >= 0 && t < MAX_ITEM_TYPES ? itemTypes[t].name : "";
        std::snprintf(m->text, sizeof m->text, ACQUISITION_BRIEFING, k + 1, diskName, (int)value);
        FormatExpiryLine(expiry, m->text, (int)sizeof m->text);
        PostCorporationTextEvents(c, k);

        Mat3 r = Identity();
        const Vec3 up{0.0f, 1.0f, 0.0f};
        ZDRotateAndNormalizeMat3(&r, &up, corporations[c].baseHeading - QUARTER_TURN);
        // The memo carries the same text as the record, so it is made after the expiry line has
        // been handled. If the item cannot be made, the record and its events still stand.
        const int memo = CreateAt(ITEM_MEMO, corporations[c].respawnPoint, r);
        if (memo >= 0)
            SetDiskText(memo, m->text);
    }
    missionSerial++;
    return 0;
}

// [SECTION] Banked double-disk and three-way deals

namespace {

// 1000 or 1500, plus 500 for each of three lucky draws; five times for gold.
int32_t DrawDealValue(int kind)
{
    int32_t v = (vl_rand() & 1) == 0 ? 1500 : 1000;
    // Each draw succeeds one time in four, so the value is 1000 to 3000, or 5000 to 15000 for
    // gold.
    for (int d = 0; d < 3; d++)
        if ((vl_rand() & 3) == 0)
            v += 500;
    return kind == MISSION_GOLD_DISK ? v * 5 : v;
}

// The midpoint of the corporation's safe box on all three axes.
Vec3 InnerRoomCentre(int corporation)
{
    const Corporation& c = corporations[corporation];
    return Vec3{(c.safeBoxMin.x + c.safeBoxMax.x) * 0.5f, (c.safeBoxMin.y + c.safeBoxMax.y) * 0.5f,
                (c.safeBoxMin.z + c.safeBoxMax.z) * 0.5f};
}

// Sets the value and both factors together so that they stay in step; the loss is half the size of
// the gain and negative.
void SetValueFactors(Mission* m, int32_t value)
{
    m->value = value;
    m->gainFactor = (float)value * 2.4999999e-5f;
    m->lossFactor = (float)value * -1.25e-5f;
}

} // namespace

// Scales the amount by the company's total share value and rounds to the nearest 50. An amount of
// 2000 with 1000 shares at a price of 10 gives an effect of about -500 and a floor of 500; an
// effect of -530 gives 550.
int32_t BankedDealFloor(int32_t amount, int corporation)
{
    const StockRecord& s = stockRecords[corporation];
    if (s.totalShares <= 0)
        return 0;
    const float effect = -2.4999999e-5f * (float)amount * (float)s.totalShares * s.price;
    return ((25 - (int32_t)effect) / 50) * 50;
}

// A single disk is placed in the first participant's inner room and is the target of all records.
// The third participant's money is booked as pending funds on its stock record instead of being
// laid out as cash items.
void CreateBankedDoubleDiskDeal(int, int count, const int32_t* participants)
{
    if (count < 3)
        return;
    const int32_t expiry = MissionExpiry(TRANSACTION_WINDOW);
    const int kind = NextMissionKind();
    int32_t values[MAX_ELIGIBLE_CORPS];
    const int n = count < MAX_ELIGIBLE_CORPS ? count : MAX_ELIGIBLE_CORPS;
    for (int k = 0; k < n; k++)
        values[k] = k < 2 ? 0 : 2 * DrawDealValue(kind);

    const int holder = participants[0];
    Vec3 at = InnerRoomCentre(holder);
    // Shifts the disk by the serial so that successive deals use different spots: serial 10 gives
    // 2 steps, or 1.5 units. The pattern repeats after eight serials.
    at.x += (float)(missionSerial & 7) * 0.75f;
    at.z -= 1.0f;
    const int disk = CreateAt(kind, at, Identity());
    missionTargets[0] = disk;
    if (!IsItem(disk))
        return;

    for (int k = 0; k < n; k++) {
        const int c = participants[k];
        int r = -1;
        Mission* m = StartMissionRecord(c, &r);
        if (!m)
            continue;
        m->targetItem = disk;
        m->targetItemType = items[disk].type;
        m->expiry = expiry;
        m->partnerCorp = holder;
        if (k < 2) {
            m->type = MISSION_DOUBLE_DISK_HOLDER;
        } else if (k == 2) {
            m->type = MISSION_DOUBLE_DISK_SEEKER;
            // The seeker's record gets twice the drawn value, whereas the funds below are worked
            // out from the value before this doubling.
            SetValueFactors(m, 2 * values[k]);
            const int32_t w = values[k];
            // With w at 4000 the draw is 0 to 5 plus 4, so q is 4 to 9 and the amount 2000 to
            // 4500.
            int32_t q = vl_rand() % (w / 750 + 1) + w / 1000;
            if (q < 1)
                q = 1;
            int32_t amount = 500 * q;
            const int32_t floor = BankedDealFloor(amount, c);
            // The seeker is given at least the floor, so funds are not below floorPrice.
            if (floor > amount)
                amount = floor;
            m->floorPrice = floor;
            m->funds = amount;
            // Added to what is already pending, and only once a record was claimed, so no money is
            // booked for a corporation whose records are full.
            stockRecords[c].pendingFunds += amount;
        } else {
            SetValueFactors(m, values[k]);
        }
        PostCorporationSlotEvent(c, r);
    }
    missionSerial++;
}

// Each of the first three participants has a disk of its own and wants the next one's: 0 wants 1,
// 1 wants 2 and 2 wants 0. Later participants join in as extra seekers.
void CreateThreeWayDeal(int, int count, const int32_t* participants)
{
    if (count < 3)
        return;
    const int32_t expiry = MissionExpiry(TRANSACTION_WINDOW);
    int kinds[3];
    int32_t values[3];
    for (int d = 0; d < 3; d++) {
        kinds[d] = NextMissionKind();
        // Each disk has its own kind and value, from 1000 to 3500, or 5000 to 17500 for gold.
        int32_t v = (vl_rand() & 1) == 0 ? 1500 : 1000;
        if ((vl_rand() & 1) == 0)
            v += 500;
        if ((vl_rand() & 3) == 0)
            v += 500;
        if ((vl_rand() & 3) == 0)
            v += 1000;
        values[d] = kinds[d] == MISSION_GOLD_DISK ? v * 5 : v;
    }
    int disks[3];
    int32_t serials[3];
    for (int d = 0; d < 3; d++) {
        disks[d] = CreateAt(kinds[d], InnerRoomCentre(participants[d]), Identity());
        missionTargets[d] = disks[d];
        // Each disk takes its own serial, so the records that want the same disk belong together.
        serials[d] = missionSerial++;
    }

    // A record for participant k that wants disk d; none when that disk is missing.
    auto claim = [&](int k, int d, int type) {
        const int c = participants[k];
        // Only this disk's records are skipped; the other parts of the deal go ahead.
        if (!IsItem(disks[d]))
            return;
        int r = -1;
        Mission* m = StartMissionRecord(c, &r);
        if (!m)
            return;
        // Replaces the stamp from StartMissionRecord, since missionSerial has already moved past
        // all three disks by now.
        m->serial = serials[d];
        m->type = type;
        m->targetItem = disks[d];
        m->place = -1;
        m->targetItemType = items[disks[d]].type;
        SetValueFactors(m, values[d]);
        m->expiry = expiry;
        m->partnerCorp = participants[d];
        PostCorporationSlotEvent(c, r);
    };
    const int n = count < MAX_ELIGIBLE_CORPS ? count : MAX_ELIGIBLE_CORPS;
    // The remainder closes the ring and spreads the extras: participant 3 wants disk 1 and
    // participant 4 wants disk 2.
    for (int k = 0; k < n; k++)
        claim(k, (k + 1) % 3, k < 3 ? MISSION_THREE_WAY : MISSION_THREE_WAY_EXTRA);
    // One time in eight the first participant gets a second record, for disk 2, and so is after
    // both of the other disks.
    if ((vl_rand() & 7) == 0)
        claim(0, 2, MISSION_THREE_WAY_EXTRA);
}
