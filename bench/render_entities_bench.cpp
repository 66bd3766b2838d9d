// The entity draw list at full tables: 256 humans, 1024 computer drivers
// (half of them with no vehicle of their own), 512 vehicles with four
// wheels each and 1024 items (every tenth a cash stack), with no GL context
// (the skinning itself is skipped; its CPU pose is not). Reports the
// instances queued, which stop at the list's 4096.
#include <benchmark/benchmark.h>

#include "draw/view.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/asset_loading.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/startup_textures.h"
#include "records/render_interpolation.h"
#include "render/entity_draw_list.h"
#include "render/skinning.h"
#include "render/static_instances.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"

namespace {

// Fills the global tables the entity draw list is built from, once and untimed, then times
// rebuilding the list from that unchanged state. FillTables resets the tables first and derives
// each entry from its index, so each run starts from the same world. The objects refer to each
// other by table index, with -1 for no link, so the loops that fill drivers, vehicles and wheel
// bodies have to agree on their numbering.
Mat3 Identity()
{
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return m;
}

void FillTables()
{
    ResetEntityDrawList();
    ResetSkinning();
    ResetHumanTables();
    ResetItemTables();
    ResetVehicleTables();
    ResetPlayerTables();
    ResetRigidBodies();
    ResetModelTables();
    AssignModelSlotNumbers();
    AssignStartupTextureSlots();
    ResetScreenTextures();
    // Makes the skeleton one long chain: bone 3 hangs from bone 2, that from 1, and that from 0,
    // whose parent is left as the reset set it.
    for (int k = 1; k < HUMAN_BONE_COUNT; k++)
        boneTemplates[k].parent = k - 1;
    for (int h = 0; h < MAX_HUMANS; h++) {
        humans[h].inUse = 1;
        humans[h].health = 100;
        // The looks repeat only after 90 humans, the least common multiple of 5, 9, 2 and 3, so a
        // full table shows every mix this pattern gives.
        humans[h].head = h % 5;
        humans[h].hairStyle = h % 9;
        humans[h].gender = h & 1;
        humans[h].tieColor = h % 3;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            humans[h].bones[b].rotation = Identity();
    }
    aiDriverCount = MAX_AI_DRIVERS;
    for (int d = 0; d < MAX_AI_DRIVERS; d++) {
        aiDrivers[d].vehicleType = d % 12;
        // Odd drivers own a vehicle and even ones have none. This must mirror the aiDriver set
        // below: driver 5 has vehicle 2, and vehicle 2 has driver 2 * 2 + 1 = 5.
        aiDrivers[d].vehicleIndex = (d & 1) ? d / 2 : -1;
        aiDrivers[d].rotation = Identity();
    }
    // Runs on across vehicles, so wheel w of vehicle v gets body 4 * v + w: vehicle 3 has bodies
    // 12 to 15. No two wheels share a body.
    int body = 0;
    for (int v = 0; v < MAX_VEHICLES; v++) {
        vehicles[v].inUse = 1;
        vehicles[v].type = v % 12;
        vehicles[v].vehicleClass = 1;
        vehicles[v].health = 100;
        vehicles[v].aiDriver = 2 * v + 1;
        vehicles[v].rotation = Identity();
        vehicles[v].position = Vec3{(float)(v % 32) * 16.0f, 0, (float)(v / 32) * 16.0f};
        // No rotor; 0 would name a real body, the first wheel of vehicle 0.
        vehicles[v].rotorBody = -1;
        vehicles[v].wheelCount = 4;
        // The render copy is filled by hand, as no interpolation step runs here.
        renderState.vehicles[v].inUse = 1;
        renderState.vehicles[v].position = vehicles[v].position;
        renderState.vehicles[v].rotation = vehicles[v].rotation;
        for (int w = 0; w < 4; w++, body++) {
            rigidBodies[body].inUse = 1;
            rigidBodies[body].rotation = Identity();
            vehicles[v].wheels[w].bodyIndex = body;
        }
    }
    for (int i = 0; i < MAX_ITEMS; i++) {
        items[i].inUse = 1;
        items[i].type = (i % 10 == 0) ? ITEM_CASH_STACK : i % ITEM_TYPE_DEFINED_COUNT;
        items[i].holderHuman = -1;
        items[i].parentItem = -1;
        items[i].screenSlot = -1;
        items[i].cashTop = 4;
        items[i].rotation = Identity();
    }
}

void BM_BuildEntityDrawListFullTables(benchmark::State& state)
{
    FillTables();
    for (auto _ : state) {
        BuildEntityDrawList();
        benchmark::DoNotOptimize(staticInstanceCount);
    }
    // Taken from the last build, not averaged over the iterations.
    state.counters["instances"] = staticInstanceCount;
}
BENCHMARK(BM_BuildEntityDrawListFullTables)->Unit(benchmark::kMicrosecond);

}  // namespace
