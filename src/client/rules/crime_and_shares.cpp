// Crime points, share sales, team damage and corporation membership.
#include <cstring>

#include "humans/human.h"
#include "rules/corporation.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"

MoneySettings moneySettings;

const int32_t corporationUniformLooks[6] = {6, 10, 11, 2, 1, 2};
const int32_t corporationUniformColours[6] = {2, 9, 8, 3, 7, 1};

namespace {

// Filled by position, so the order must match the fields of MoneySettings.
constexpr MoneySettings DEFAULT_MONEY_SETTINGS = {100, 200, 50, 0, 100, 1000, 1, 1};
constexpr float ROUND_SALE_FACTOR = 0.98f;
constexpr float SALE_FACTOR = 0.95f;

bool IsPlayerIndex(int p)
{
    return p >= 0 && p < MAX_PLAYERS;
}

// Expects a valid player index; gives -1 when the player has no human in use.
int HumanOf(int player)
{
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse ? h : -1;
}

// The owner of the vehicle the human sits in or has just left; -1 none.
int RecentVehicleOwner(int human)
{
    const int v = humans[human].recentVehicle;
    if (v < 0 || v >= MAX_VEHICLES || !vehicles[v].inUse)
        return -1;
    return vehicles[v].ownerPlayer;
}

// Clothing-store suits that a uniform never replaces.
bool IsSuit(int32_t look)
{
    return look == 3 || look == 7 || look == 8;
}

// Gives the crime rate in percent. The first rule that matches wins, so the free cases for the
// attacker's own base and team vehicles come before the rates between teams.
int32_t CrimeRate(int attacker, int victim, int victimHuman)
{
    const int ac = players[attacker].corporation;
    const int vc = players[victim].corporation;
    // The victim's position decides whose base the attack counts in, not the attacker's.
    const Vec3 pelvis = humans[victimHuman].bones[BONE_PELVIS].position;
    const int owner = RecentVehicleOwner(victimHuman);
    if (ac == CORPORATION_NONE) {
        // A civilian pays nothing for hitting someone in, or just out of, the attacker's own
        // vehicle.
        if (owner == attacker)
            return 0;
        return vc == CORPORATION_NONE ? moneySettings.crimeCivCiv : moneySettings.crimeCivTeam;
    }
    if (!IsCorporationIndex(ac))
        return moneySettings.crimeCivCiv;
    if (IsInCorporationBase(&pelvis, ac, 0.0f))
        return 0;
    if (IsPlayerIndex(owner) && players[owner].inUse && players[owner].corporation == ac)
        return 0;
    if (vc == CORPORATION_NONE)
        return moneySettings.crimeTeamCiv;
    if (IsCorporationIndex(vc) && IsInCorporationBase(&pelvis, vc, 0.0f))
        return moneySettings.crimeTeamTeamInBase;
    return moneySettings.crimeTeamTeam;
}

} // namespace

// Scales the amount by the rate and by how clean the victim's record is. With amount 40, a rate of
// 50 and a victim at 25 points, the factor is 0.5 x 0.75 = 0.375 and 15 points are added.
void AddCrimePoints(int attacker, int victim, int amount)
{
    if (!IsPlayerIndex(attacker) || !IsPlayerIndex(victim) || attacker == victim || gameMode != GAME_MODE_WORLD)
        return;
    Player* a = &players[attacker];
    const Player* v = &players[victim];
    const int ah = HumanOf(attacker);
    const int vh = HumanOf(victim);
    if (ah < 0 || vh < 0 || a->isBot || v->isBot)
        return;
    float f = (float)CrimeRate(attacker, victim, vh) / 100.0f;
    // A victim with 100 points or more brings the factor to 0, so attacking one adds nothing.
    if (v->crimePoints > 0) {
        float share = (float)v->crimePoints / 100.0f;
        if (share > 1.0f)
            share = 1.0f;
        f *= 1.0f - share;
    }
    const int32_t added = (int32_t)((float)amount * f);
    if (added > 0) {
        a->crimePoints += added;
        if (a->crimePoints > CRIME_POINTS_MAX)
            a->crimePoints = CRIME_POINTS_MAX;
    }
    // Tested even when nothing was added, so an attacker already at the limit loses all health on
    // any call that gets this far.
    if (a->crimePoints >= moneySettings.crimeKick)
        humans[ah].health = 0;
}

// Refuses the whole sale when the player owns fewer than count shares; there is no partial sale.
void SellShares(int player, int count)
{
    if (!IsPlayerIndex(player))
        return;
    Player* p = &players[player];
    const int c = p->corporation;
    if (!IsCorporationIndex(c) || count < 1 || p->shares < count)
        return;
    StockRecord* s = &stockRecords[c];
    float price = s->price;
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        const Mission* m = CorporationMission(c, k);
        if (!m->inUse || m->funds <= 0 || s->totalShares <= 0)
            continue;
        // Mission funds not covered by pendingFunds lower the price per share: 4000 uncovered over
        // 200 shares takes 20 off, so 100 becomes 80.
        const int32_t uncovered = m->funds - s->pendingFunds;
        if (uncovered > 0)
            price -= (float)uncovered / (float)s->totalShares;
    }
    // Pending missions can outweigh the price; a seller never pays to sell.
    if (price < 0.0f)
        price = 0.0f;
    // Taken off only after the price is worked out, because the deduction above divides by the
    // total before the sale.
    s->totalShares -= count;
    p->shares -= count;
    const float factor = gameMode == GAME_MODE_ROUND ? ROUND_SALE_FACTOR : SALE_FACTOR;
    // The seller loses 2 percent in round mode and 5 percent otherwise: 10 shares at 80 pay 760
    // outside round mode. Fractions are cut off.
    p->money = (int32_t)((float)p->money + factor * price * (float)count);
}

// Hurts the given player's own human by teamDamagePercent of the damage, in whole numbers: 30 at
// 50 percent is 15. The two events are posted even without a human, and the result is 0 on every
// path.
int ApplyTeamDamage(int player, int damage)
{
    if (!IsPlayerIndex(player) || !players[player].inUse || players[player].godMode || damage < 1 ||
        gameMode == GAME_MODE_WORLD || gameMode == GAME_MODE_ELIMINATOR)
        return 0;
    const int h = HumanOf(player);
    if (h >= 0)
        DamageHuman(h, BONE_HEAD, damage * teamDamagePercent / 100);
    PostPlayerInfoEvent(player);
    PostPlayerStateEvent(player);
    return 0;
}

// Does nothing when the corporation stays the same, so repeated calls cause no second payout or
// log entry.
void SetPlayerCorporation(int player, int corporation)
{
    if (!IsPlayerIndex(player))
        return;
    Player* p = &players[player];
    if (p->corporation == corporation)
        return;
    const int old = p->corporation;
    if (IsCorporationIndex(old) && corporations[old].manager == player) {
        // The payout must come before the manager and corporation fields change, since it reads
        // both to find the members and to give the manager the larger part.
        if (gameMode == GAME_MODE_WORLD)
            PayOutCorporationPool(old);
        corporations[old].manager = -1;
    }
    p->corporation = corporation;
    LogTeamChange(player, old);
    int32_t* looks = p->appearance;
    if (IsCorporationIndex(corporation)) {
        looks[PLAYER_LOOK_UNIFORM_ON] = 1;
        // A suit stays on, but the uniform flag and colour are still set.
        if (!IsSuit(looks[PLAYER_LOOK_CLOTHING]))
            looks[PLAYER_LOOK_CLOTHING] = corporationUniformLooks[corporation];
        looks[PLAYER_LOOK_UNIFORM_COLOUR] = corporationUniformColours[corporation];
    } else if (corporation == CORPORATION_NONE) {
        looks[PLAYER_LOOK_UNIFORM_ON] = 0;
        if (!IsSuit(looks[PLAYER_LOOK_CLOTHING]))
            looks[PLAYER_LOOK_CLOTHING] = 0;
        looks[PLAYER_LOOK_UNIFORM_COLOUR] = 0;
    }
    // The human holds its own copy of the look, so a player who already has one needs the three
    // values copied over.
    const int h = HumanOf(player);
    if (h >= 0) {
        humanChangeCounter[h]++;
        humans[h].uniform = looks[PLAYER_LOOK_UNIFORM_ON];
        humans[h].outfit = looks[PLAYER_LOOK_CLOTHING];
        humans[h].outfitColor = looks[PLAYER_LOOK_UNIFORM_COLOUR];
    }
}

void InstallWeaponRuleCalls()
{
    weaponRuleCalls.addCrimePoints = AddCrimePoints;
    // The wrapper drops the int result of ApplyTeamDamage.
    weaponRuleCalls.applyTeamDamage = [](int owner, int damage) { ApplyTeamDamage(owner, damage); };
}

void ResetMoneyRules()
{
    // Replaces the whole record, so settings changed since the last reset are lost.
    moneySettings = DEFAULT_MONEY_SETTINGS;
}
