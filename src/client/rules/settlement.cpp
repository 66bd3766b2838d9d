// Team settlement, payday and dividends.
#include <cstdio>

#include "humans/human.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "records/file_system.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/eliminator_mode.h"
#include "rules/game_rules.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"
#include "rules/settlement.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

// Turns what the teams own at a round's end into member money, share prices and scores. The Round
// and Versus settlements value a team, divide that value by a factor that can depend on the human
// head counts, and pay the members. Payday, dividends, mission estimates and death announcements
// are separate entry points. All of them work directly on shared arrays such as players,
// corporations and stockRecords. The rosterCalls pointers must be set before a settlement pays a
// player who has an account.
RosterCalls rosterCalls;

namespace {

constexpr int ROUND_TEAMS = 3;
constexpr int32_t NO_HUMAN_MEMBERS = 256;
constexpr int32_t MANAGER_WORTH_MIN = 1000;
constexpr int32_t DEATH_EXTENSION = 18000;
constexpr int32_t DEATH_EXTENSION_CAP = 50400;

bool OnTeam(const Player& p, int team)
{
    return p.inUse && p.corporation == team;
}

bool ControlsHuman(const Player& p)
{
    return p.humanIndex >= 0 && p.humanIndex < MAX_HUMANS && humans[p.humanIndex].inUse;
}

// Counts the team's players who are not bots. With withBody set, a player must also control a
// human in use, which is how the Versus settlement tells whether a side still has anybody
// standing.
int HumanMembers(int team, bool withBody)
{
    int n = 0;
    for (const Player& p : players)
        if (OnTeam(p, team) && !p.isBot && (!withBody || ControlsHuman(p)))
            n++;
    return n;
}

// An index outside the array, -1 included, or a free item slot counts as not in the base, so a
// mission's disk index can be passed as it is.
bool ItemInBase(int item, int team)
{
    if (item < 0 || item >= MAX_ITEMS || !items[item].inUse)
        return false;
    return IsInCorporationBase(&items[item].position, team, 0.0f) != 0;
}

// An accountIndex of -1 means the player has no roster account, and nothing is booked for him.
void AddRosterMoney(const Player& p, int32_t amount)
{
    if (p.accountIndex != -1)
        rosterCalls.addAccountMoney(p.accountIndex, amount);
}

void MultiplyTeamShares(int team)
{
    for (Player& p : players)
        if (OnTeam(p, team))
            p.shares *= STOCK_SPLIT_FACTOR;
}

// A team's round value: its mission balance, 250 a cash item in its base
// and the value of every mission whose disks lie in its base.
int32_t RoundTeamValue(int team)
{
    int32_t value = corporations[team].missionBalance;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_CASH && ItemInBase(i, team))
            value += CASH_ITEM_VALUE;
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        const Mission* m = CorporationMission(team, k);
        if (!m->inUse || m->targetItem == -1 || !ItemInBase(m->targetItem, team))
            continue;
        // A double-disk mission counts only when both disks lie in the base. A second index of -1
        // leaves the first disk to decide alone.
        const bool doubleDisk = m->type == MISSION_DOUBLE_DISK_HOLDER || m->type == MISSION_DOUBLE_DISK_SEEKER;
        if (doubleDisk && m->secondTargetItem != -1 && !ItemInBase(m->secondTargetItem, team))
            continue;
        value += m->value;
    }
    return value;
}

} // namespace

// Works out all three divisors before paying, then values, pays and reprices one team at a time.
// The events go out after the last team, so they are posted with every team settled.
int SettleRoundTeams()
{
    int32_t divisors[ROUND_TEAMS] = {1, 1, 1};
    if (moneySettings.roundBonusRatio != 0) {
        int32_t counts[ROUND_TEAMS];
        int32_t smallest = NO_HUMAN_MEMBERS;
        for (int k = 0; k < ROUND_TEAMS; k++) {
            counts[k] = HumanMembers(k, false);
            if (counts[k] > 0 && counts[k] < smallest)
                smallest = counts[k];
        }
        // The larger a team, the smaller the part each member gets, in whole steps: with 2, 5 and
        // 0 humans the smallest count is 2 and the divisors are 1, 5 / 2 = 2 and 1. Teams without
        // humans are left out of the smallest count, so the division never meets a zero.
        for (int k = 0; k < ROUND_TEAMS; k++)
            divisors[k] = counts[k] > 0 ? counts[k] / smallest : 1;
    }
    for (int k = 0; k < ROUND_TEAMS; k++) {
        const int32_t value = RoundTeamValue(k);
        const int32_t share = value / divisors[k];
        for (Player& p : players) {
            if (!OnTeam(p, k))
                continue;
            p.money += share + SETTLEMENT_BASE_PAY;
            // The account receives the share without the base pay, and only when weeklyRounds is
            // 1.
            if (weeklyRounds == 1)
                AddRosterMoney(p, share);
        }
        corporations[k].roundValue = value;
        StockRecord* s = &stockRecords[k];
        // Each 1000 of value lifts the price by 2 percent: a value of 5000 turns a price of 100
        // into 110.
        s->price = s->price * (1.0f + (float)(2.0000001e-05 * value));
        if (s->price < ROUND_PRICE_FLOOR)
            s->price = ROUND_PRICE_FLOOR;
        // The split has to follow the price move and precede priceTimesTen, which would otherwise
        // keep the price from before the split.
        if (weeklyRounds != 1 && s->price >= STOCK_SPLIT_PRICE) {
            s->price *= 0.2f;
            MultiplyTeamShares(k);
        }
        s->priceTimesTen = (int32_t)(s->price * 10.0f);
    }
    PostStockPricesEvent();
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse)
            PostPlayerStateEvent(i);
    return 0;
}

int SettleVersusTeams()
{
    const int32_t s0 = HumanMembers(0, false), s1 = HumanMembers(1, false);
    int32_t divisors[VERSUS_TEAMS] = {2, 2};
    // Only the larger side's divisor grows: 3 humans against 1 give 2 * 3 / 1 = 6 for the three,
    // while the single player's side keeps 2. Equal sides take the second branch and get 2 again.
    // Both counts must be above zero, as either may be divided by.
    if (moneySettings.versusBonusRatio != 0 && s0 > 0 && s1 > 0) {
        if (s1 > s0)
            divisors[1] = 2 * s1 / s0;
        else
            divisors[0] = 2 * s0 / s1;
    }
    // A side whose human players control no body gets the value 0, though its members still
    // receive the base pay.
    const int32_t bodies[VERSUS_TEAMS] = {HumanMembers(0, true), HumanMembers(1, true)};
    for (int k = 0; k < VERSUS_TEAMS; k++) {
        int32_t value = 0;
        if (bodies[k] > 0) {
            // With nobody left on the other side, every cash item counts.
            const bool everywhere = bodies[1 - k] == 0;
            for (const Item& it : items)
                if (it.inUse && it.type == ITEM_CASH && (everywhere || IsInCorporationInnerBox(&it.position, k, 0.0f)))
                    value += CASH_ITEM_VALUE;
        }
        const int32_t share = value / divisors[k];
        for (Player& p : players) {
            if (!OnTeam(p, k))
                continue;
            p.money += share + SETTLEMENT_BASE_PAY;
            AddRosterMoney(p, share);
        }
        // roundValue holds this round alone, while versusScores keeps adding up.
        corporations[k].roundValue = value;
        versusScores[k] += value;
    }
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse)
            PostPlayerStateEvent(i);
    return 0;
}

// The order matters: pay at the old price with the old managers, move the price, clear the manager
// flags, choose new managers at the new price, then save the inventories. Clearing the flags
// earlier would cost the managers their bonus.
void RunPayday()
{
    for (int k = 0; k < ROUND_TEAMS; k++) {
        const int32_t v = corporations[k].payValue;
        // b is zero at a payValue of about 50, and below that the price falls. With v = 1000, b is
        // 9.5: a member with a role gets 500 plus the base pay, a manager also gets 0.95 percent
        // of his holding's worth, and the price rises by 4.75 percent. The manager's part starts
        // at b = 1, a payValue of about 150.
        const float b = (float)(0.0099999998 * v) - 0.5f;
        StockRecord* s = &stockRecords[k];
        for (Player& p : players) {
            if (!OnTeam(p, k) || p.role <= 0)
                continue;
            int32_t pay = v / 2;
            if (b >= 1.0f && p.isManager)
                pay = (int32_t)((float)(v / 2) + (float)p.shares * s->price * (float)(0.001 * b));
            p.money += pay + PAYDAY_BASE_PAY;
        }
        const float next = s->price * ((float)(0.0049999999 * b) + 1.0f);
        if (next < MISSION_PRICE_FLOOR) {
            s->price = MISSION_PRICE_FLOOR;
        } else {
            s->price = next;
            if (next >= STOCK_SPLIT_PRICE) {
                s->price = next * 0.2f;
                MultiplyTeamShares(k);
            }
        }
    }
    for (Player& p : players)
        if (p.inUse)
            p.isManager = 0;
    for (int k = 0; k < ROUND_TEAMS; k++) {
        int best = -1;
        // Worth must exceed this start value, so a team can end up without a manager. The strict
        // comparison leaves a tie with the lower player index.
        float bestWorth = (float)MANAGER_WORTH_MIN;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            const Player& p = players[i];
            if (!OnTeam(p, k) || p.role <= 0)
                continue;
            const float worth = (float)p.money + (float)p.shares * stockRecords[k].price;
            if (worth > bestWorth) {
                best = i;
                bestWorth = worth;
            }
        }
        if (best >= 0)
            players[best].isManager = 1;
    }
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && ControlsHuman(players[i]))
            SavePlayerInventory(i);
}

void AnnounceDeath(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "%s has died", players[player].name);
    if (isHost)
        PostTextEvent(TEXT_CHANNEL_DEATH, text, -1, 0);
    // A timer already above the cap stays as it is; without this return the clamp at the end would
    // shorten it.
    if (roundTimer > DEATH_EXTENSION_CAP)
        return;
    // With 12 players t is 4 and a death adds 18000 / 4 = 4500 ticks. Fewer than three players
    // make t zero, and then nothing is added.
    const int32_t t = eliminatorPlayerCount / 3;
    if (t > 0)
        roundTimer += DEATH_EXTENSION / t;
    if (roundTimer > DEATH_EXTENSION_CAP)
        roundTimer = DEATH_EXTENSION_CAP;
}

void PayCorporationDividend(int corporation, int32_t amount)
{
    if (!IsCorporationIndex(corporation))
        return;
    StockRecord* s = &stockRecords[corporation];
    int32_t total = s->totalShares;
    // Without shares there is nobody to pay a dividend to, and the share of
    // each holding would divide by zero.
    if (total > 0) {
        s->price += (float)amount / (float)total;
        const int32_t members = corporations[corporation].memberCount;
        const int32_t per = members > 0 ? amount / members : amount;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            Player& p = players[i];
            if (!OnTeam(p, corporation))
                continue;
            // With an amount of 500, 5 members and 1000 shares in all, per is 100: a member
            // holding 200 shares gets 0.8 of it, 80, and one without shares gets the full 100. The
            // clamp keeps a holding larger than the total from making the payment negative.
            float f = 1.0f - (float)p.shares / (float)total;
            f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
            p.money += (int32_t)(f * (float)per);
            PostPlayerStateEvent(i);
        }
    }
    if (s->price > STOCK_SPLIT_PRICE) {
        s->price *= 0.2f;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            Player& p = players[i];
            if (!OnTeam(p, corporation))
                continue;
            // The four extra parts must be counted from the holding before it is multiplied.
            total += 4 * p.shares;
            s->totalShares = total;
            p.shares *= STOCK_SPLIT_FACTOR;
            PostPlayerStateEvent(i);
        }
    }
    PostStockPricesEvent();
}

void SettleRoundScores()
{
    SettleRoundTeams();
}

void ScoreVersusRound()
{
    SettleVersusTeams();
}

// Whether one of the corporation's office drives holds a file of this
// content (a secret file uploaded or copied there). Content 0 names the
// program files and no secret.
static bool OfficeDrivesHoldContent(int corporation, int32_t content)
{
    if (content <= 0 || !IsCorporationIndex(corporation))
        return false;
    const Corporation* c = &corporations[corporation];
    // This count and the file count below are cut to their array sizes, so a larger stored count
    // cannot lead past the end.
    const int drives = c->officeFileSystemCount < CORPORATION_OFFICE_FILE_SYSTEMS ? c->officeFileSystemCount
                                                                                 : CORPORATION_OFFICE_FILE_SYSTEMS;
    for (int k = 0; k < drives; k++) {
        const int f = c->officeFileSystems[k];
        if (f < 0 || f >= MAX_FILE_SYSTEMS || !fileSystems[f].inUse)
            continue;
        const FileSystem* fs = &fileSystems[f];
        const int files = fs->fileCount < FILE_SYSTEM_MAX_FILES ? fs->fileCount : FILE_SYSTEM_MAX_FILES;
        for (int i = 0; i < files; i++)
            if (fs->files[i].contentId == content)
                return true;
    }
    return false;
}

// Adds up the cash stacks, looks for the delivery, then scores by mission type. A found delivery
// returns at once; everything else reaches the deadline check at the end.
int32_t EstimateMissionValue(int corporation, int record)
{
    const Mission* m = CorporationMission(corporation, record);
    if (!m)
        return 0;
    int32_t cash = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_CASH_STACK &&
            IsInCorporationInnerBox(&items[i].position, corporation, 0.0f))
            cash += GetCashValue(i);
    const int t = m->targetItem;
    // For MISSION_ACQUISITION the target item is ignored and only a file on an office drive
    // counts. For the other types either one will do.
    const bool found = (m->type != MISSION_ACQUISITION && t >= 0 && t < MAX_ITEMS && items[t].inUse &&
                        items[t].type != ITEM_CASH_STACK &&
                        IsInCorporationInnerBox(&items[t].position, corporation, 0.0f)) ||
                       OfficeDrivesHoldContent(corporation, m->contentId);
    int32_t result;
    if (m->type == MISSION_ACQUISITION || m->type == MISSION_ACQUISITION_CAR) {
        result = cash / 10 + (found ? m->value / 10 : -10);
        if (found)
            return result;
    } else {
        // Cash 2000 against funds 1500 gives 200 - 150 = 50. For a seller that becomes 100, and
        // 110 once the delivery is found.
        const int32_t base = cash / 10 - m->funds / 10;
        if (m->type == MISSION_TRANSACTION_SELLER) {
            result = base >= 0 ? base + 50 : base;
            if (found)
                return result < -10 ? -10 : result + 10;
        } else {
            result = base;
            if (found)
                return base + m->value / 10;
        }
    }
    // Any cash skips the deadline. Without cash the score is -10000 up to and including the expiry
    // tick, and afterwards the plain result, such as -10 for an acquisition.
    if (cash > 0)
        return result;
    return worldClock <= m->expiry ? -10000 : result;
}
