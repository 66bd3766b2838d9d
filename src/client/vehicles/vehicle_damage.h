// Vehicle damage from crashes and bullets.
#pragma once

#include "foundation/math.h"

// Lowers vehicle v's health by damage. A train, a vehicle at 0 health or
// below, or an index outside the table is left alone; the host posts the
// health event (value 0) when the health falls to 0 or below. Negative
// damage raises the health without a cap.
void DamageVehicle(int v, int damage);

// A bullet hit on vehicle v (the weapons' hitVehicle call): part -1 is a
// wheel (element names it; its hit points fall, and at below 1 it bursts:
// burst state, flag bit 0, radius x 0.75, part-damaged event); a glass part
// of a model body breaks (event, partBroken); any other part sparks and
// damages the vehicle; a train's model parts take nothing. Indices from the
// trace are checked.
void HitVehicleWithBullet(int v, int part, int glass, int element, int damage, const Vec3* point, const Vec3* normal,
                          const Vec3* velocity);

// Installs HitVehicleWithBullet as the weapons' vehicle hit call.
void InstallVehicleWeaponCalls();
