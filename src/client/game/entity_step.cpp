/*
 * Runs one physics tick as a flat sequence of calls that take no arguments and return nothing, so
 * results pass between them through shared simulation state and the call order is the only link.
 */
#include "game/entity_step.h"

#include "humans/human.h"
#include "items/item.h"
#include "sim/item_grid.h"
#include "sim/joint_solver.h"
#include "sim/physics_node.h"
#include "sim/physics_step.h"
#include "vehicles/vehicle.h"

void StepPhysics()
{
    physicsStageHook(PHYSICS_TICK_BEGIN);
    // The CHECK stages, like the tick's begin and end, are hook calls alone, with no work of their
    // own here.
    physicsStageHook(PHYSICS_CHECK_START);
    ClearBandageProgress();

    physicsStageHook(PHYSICS_INTEGRATE_BODIES);
    IntegrateBodies();
    physicsStageHook(PHYSICS_CHECK_INTEGRATED);

    // Bounds and the item grid are refreshed after integration and before the vehicle, human and
    // item steps.
    physicsStageHook(PHYSICS_VEHICLE_BOUNDS);
    UpdateVehicleBounds();
    physicsStageHook(PHYSICS_HUMAN_BOUNDS);
    UpdateHumanBounds();
    physicsStageHook(PHYSICS_ITEM_BOUNDS);
    SyncItemBodies();
    physicsStageHook(PHYSICS_ITEM_GRID);
    RebuildItemGrid();

    physicsStageHook(PHYSICS_NODES);
    IntegratePhysicsNodes();
    physicsStageHook(PHYSICS_VEHICLES);
    StepVehicles();

    physicsStageHook(PHYSICS_HUMANS);
    UpdateHumans();
    physicsStageHook(PHYSICS_CHECK_HUMANS);
    physicsStageHook(PHYSICS_ITEM_PHYSICS);
    StepItemPhysics();
    physicsStageHook(PHYSICS_ITEM_LOGIC);
    UpdateItemLogic();

    physicsStageHook(PHYSICS_SOLVE);
    SolveJoints();
    physicsStageHook(PHYSICS_CHECK_SOLVED);

    // Expiry follows the solver, so whatever runs out this tick is still present while joints are
    // solved.
    physicsStageHook(PHYSICS_ITEM_EXPIRY);
    CountDownItemLifetimes();
    physicsStageHook(PHYSICS_EXPIRE_VEHICLES);
    ExpireVehicles();
    physicsStageHook(PHYSICS_EXPIRE_NODES);
    ExpirePhysicsNodes();
    physicsStageHook(PHYSICS_EXPIRE_JOINTS);
    ExpireJoints();
    physicsStageHook(PHYSICS_TICK_END);
}
