/*
 * Runs the simulation parts' own resets one after another.
 */
#include "sim/sim_reset.h"

#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/item_grid.h"
#include "sim/physics_step.h"
#include "sim/solo_rebuild.h"

void ResetSimState()
{
    ResetSimTables();
    ResetGameEvents();
    ResetGameTick();
    ResetItemGrid();
    ResetSoloRebuild();
    // Assigned here directly, since a hook set earlier would otherwise outlive the reset.
    physicsStageHook = IgnorePhysicsStage;
}
