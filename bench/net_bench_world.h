// The scripted world the network benches send and record: humans standing in
// rows of eight, briefcases on a grid, a line of parked vehicles and a line
// of traffic cars, and the motion that makes a tick of it change.
#pragma once

#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/net_reset.h"
#include "rules/rules_reset.h"
#include "sim/game_events.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"

// How many of each kind of object the world holds.
struct NetBenchWorld
{
    int humans;
    int items;
    int vehicles;
    int traffic;
};

// How one tick moves the world: every fourth item drifts when `items` is set;
// vehicles and traffic cars move by their steps.
struct NetBenchMotion
{
    bool items;
    Vec3 vehicleStep;
    Vec3 trafficStep;
};

inline float NetBenchWobble(int i, int tick)
{
    return std::sin(0.37f * (float)i + 0.05f * (float)tick);
}

// Clears every table the network code reads and places the objects.
inline void SetUpNetBenchWorld(const NetBenchWorld& w)
{
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetGameEvents();
    ResetRulesState();
    ResetNetState();
    for (int h = 0; h < w.humans; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].vehicleIndex = humans[h].playerIndex = -1;
        humans[h].position = Vec3{(float)(h % 8) * 20.0f, 5, (float)(h / 8) * 20.0f};
        for (auto& b : humans[h].bones)
            b.rotation = identity;
    }
    for (int i = 0; i < w.items; i++) {
        items[i].inUse = 1;
        items[i].type = ITEM_BRIEFCASE;
        items[i].holderHuman = items[i].parentItem = items[i].slot = -1;
        items[i].position = Vec3{(float)(i % 20) * 10.0f, 5, (float)(i / 20) * 10.0f};
        items[i].rotation = identity;
    }
    for (int v = 0; v < w.vehicles; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].vehicleClass = 1;
        vehicles[v].aiDriver = -1;
        vehicles[v].position = Vec3{(float)v * 7.0f, 5, 50};
        vehicles[v].rotation = identity;
    }
    aiDriverCount = w.traffic;
    for (int t = 0; t < w.traffic; t++) {
        aiDrivers[t].vehicleIndex = -1;
        aiDrivers[t].position = Vec3{(float)t * 3.0f, 5, 120};
    }
}

// One tick of motion: each human sways and turns every third bone.
inline void MoveNetBenchWorld(const NetBenchWorld& w, const NetBenchMotion& m, int tick)
{
    for (int h = 0; h < w.humans; h++) {
        const float a = NetBenchWobble(h, tick);
        humans[h].position.x += 0.1f * a;
        const float c = std::cos(a), s = std::sin(a);
        for (int b = 0; b < HUMAN_BONE_COUNT; b += 3)
            humans[h].bones[b].rotation = Mat3{{c, 0, s, 0, 1, 0, -s, 0, c}};
    }
    if (m.items)
        for (int i = 0; i < w.items; i += 4)
            items[i].position.z += 0.05f * NetBenchWobble(i, tick);
    for (int v = 0; v < w.vehicles; v++)
        vehicles[v].position = VecAdd(vehicles[v].position, m.vehicleStep);
    for (int t = 0; t < w.traffic; t++)
        aiDrivers[t].position = VecAdd(aiDrivers[t].position, m.trafficStep);
}
