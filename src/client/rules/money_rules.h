// The host's money rules around players and corporations: crime points for
// hurting other players in World mode, share sales, team damage, moving a
// player between corporations (uniforms, the manager's seat) and the
// corporation pool's payout.
#pragma once

#include <cstdint>

constexpr int32_t CRIME_POINTS_MAX = 1023;

// The rule settings the host plays with; the program copies them from the
// mode settings files, tests set them directly.
struct MoneySettings
{
    int32_t crimeCivCiv;          // civilian hurts civilian
    int32_t crimeCivTeam;         // civilian hurts member
    int32_t crimeTeamCiv;         // member hurts civilian
    int32_t crimeTeamTeam;        // member hurts member
    int32_t crimeTeamTeamInBase;  // member hurts member inside the victim's base
    int32_t crimeKick;            // crime points at which the attacker's human dies
    int32_t roundBonusRatio;      // non-zero: Round pay is divided by team size
    int32_t versusBonusRatio;     // the same for Versus
};
extern MoneySettings moneySettings;

extern const int32_t corporationUniformLooks[6];
extern const int32_t corporationUniformColours[6];

// Charges the attacker crime points for damage n to the victim (World mode
// only; players with humans, no bots); capped at 1023; at the kick level the
// attacker's human dies.
void AddCrimePoints(int attacker, int victim, int amount);
// Sells count of the player's shares of his corporation at the price less
// the uncovered pending mission money per share (never below 0), for 98 %
// in Round mode and 95 % otherwise. Refused for no corporation, a count
// below 1 or more than the holding.
void SellShares(int player, int count);
// Hurts the head of a player who harmed a team mate by damage x team damage
// percent; not in World or Eliminator mode, not for god mode. Returns 0.
int ApplyTeamDamage(int player, int damage);
// Moves the player to corporation 0..5 or 17 with its uniform (suits of the
// clothing store stay); a manager leaving gives up his seat (in World mode
// after the pool's payout).
void SetPlayerCorporation(int player, int corporation);
// Pays a tenth of the corporation's pool into its members' scores (doubled
// when the pool is below -9; the manager takes half when there are others)
// and empties the pool; nothing when no player is a member.
void PayOutCorporationPool(int corporation);

// Puts AddCrimePoints and ApplyTeamDamage into the weapons' rule calls.
void InstallWeaponRuleCalls();
// Default settings and the weapons' rule calls installed.
void ResetMoneyRules();
