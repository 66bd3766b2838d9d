/*
 * Holds one shared call table; a reset nulls every entry until reinstalled.
 */
#include "sim/weapon_rules.h"

WeaponRuleCalls weaponRuleCalls;

void ResetWeaponRuleCalls()
{
    weaponRuleCalls = WeaponRuleCalls{};
}
