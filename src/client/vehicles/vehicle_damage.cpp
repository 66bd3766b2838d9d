// Vehicle damage: health lost to crashes and bullets, and what a bullet
// does to the part or wheel it hits.
#include "vehicles/vehicle_damage.h"

#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_defs.h"

void DamageVehicle(int v, int damage)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends of the range.
    if ((unsigned)v >= (unsigned)MAX_VEHICLES)
        return;
    Vehicle* r = &vehicles[v];
    // Leaving at 0 health or below keeps the event to one per wreck: health 30 less 45 gives -15
    // and posts it, and the next hit returns here.
    if (r->type == VEHICLE_TRAIN || r->health <= 0)
        return;
    r->health -= damage;
    if (r->health > 0)
        return;
    PostVehicleEvent(v, VEHICLE_CHANGE_HEALTH, 0, &r->position, &r->velocity);
}

void HitVehicleWithBullet(int v, int part, int glass, int element, int damage, const Vec3* point, const Vec3* normal,
                          const Vec3* velocity)
{
    if ((unsigned)v >= (unsigned)MAX_VEHICLES || !vehicles[v].inUse)
        return;
    Vehicle* r = &vehicles[v];
    if (part == -1) {
        if (element < 0 || element >= r->wheelCount || element >= VEHICLE_MAX_WHEELS)
            return;
        VehicleWheel* wheel = &r->wheels[element];
        // A burst wheel takes no more hits, so its radius shrinks only once. From 8 hit points,
        // two hits of 5 give 3 and then -2; the second bursts it, and a radius of 0.5 becomes
        // 0.375.
        if (wheel->hitPoints <= 0)
            return;
        wheel->hitPoints -= damage;
        if (wheel->hitPoints < 1) {
            wheel->kind = 1;  // burst
            wheel->tag |= 1;
            wheel->radius *= 0.75f;
            PostVehicleEvent(v, VEHICLE_CHANGE_PART_DAMAGED, element, point, velocity);
        }
        return;
    }
    const int type = r->type;
    // A type whose body was built in code has no model file. Its hits skip the train and glass
    // cases and go to the impact event and DamageVehicle, which still spares a train.
    const int modelBody = type >= 0 && type < VEHICLE_TYPE_COUNT && vehicleTypes[type].hasModelFile;
    if (modelBody && type == VEHICLE_TRAIN)
        return;
    if (modelBody && glass == 1) {
        if (part < 0 || part >= VEHICLE_MAX_PARTS)
            return;
        PostVehicleEvent(v, VEHICLE_CHANGE_PART_BROKEN, part, point, velocity);
        r->partBroken[part] = 1;
        return;
    }
    PostImpactEvent(0, IMPACT_VEHICLE, point, normal);
    DamageVehicle(v, damage);
}

void InstallVehicleWeaponCalls()
{
    weaponRuleCalls.hitVehicle = HitVehicleWithBullet;
}
