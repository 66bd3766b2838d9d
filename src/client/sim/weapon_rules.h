// The calls that weapons and vehicle kills make into the game rules and the
// vehicle code, which sit above the items and the humans in the folder
// order. The program's start-up points every entry at the rules' and the
// vehicle code's functions (app/call_tables.cpp); a test installs recorders.
#pragma once

#include "foundation/math.h"

struct WeaponRuleCalls
{
    // Crime points of a hit or kill by owner on victim (both players).
    void (*addCrimePoints)(int owner, int victim, int points);
    // Team damage charged to a player who hurt a teammate.
    void (*applyTeamDamage)(int owner, int damage);
    // A bullet hit on a vehicle: the part hit (-1 a wheel, then element is
    // the wheel), whether it was glass, the damage, the hit point, normal
    // and the bullet's velocity.
    void (*hitVehicle)(int vehicle, int part, int glass, int element, int damage, const Vec3* point,
                       const Vec3* normal, const Vec3* velocity);
};

extern WeaponRuleCalls weaponRuleCalls;

// Every entry empty.
void ResetWeaponRuleCalls();
