// The stages of the physics step that the simulation core owns (the bodies'
// integration, the items' lifetimes) and the stage hook. The step itself,
// which orders these stages with the humans', items' and vehicles' steps,
// stands in game/entity_step.h.
#pragma once

#include "foundation/math.h"

// Gravity on rigid bodies, units per tick per tick; subtracted in double
// precision from the float velocity.
constexpr double BODY_GRAVITY = 0.0027222224;
// Angular speeds at or below this (2^-16) do not turn a body.
constexpr double MIN_TURN_ANGLE = 1.5258789e-05;

// The stages of StepPhysics, in order, as reported to the stage hook.
enum PhysicsStage
{
    PHYSICS_TICK_BEGIN,            // then the body check before the integration
    PHYSICS_CHECK_START,
    PHYSICS_INTEGRATE_BODIES,
    PHYSICS_CHECK_INTEGRATED,
    PHYSICS_VEHICLE_BOUNDS,
    PHYSICS_HUMAN_BOUNDS,
    PHYSICS_ITEM_BOUNDS,
    PHYSICS_ITEM_GRID,
    PHYSICS_NODES,
    PHYSICS_VEHICLES,
    PHYSICS_HUMANS,
    PHYSICS_CHECK_HUMANS,
    PHYSICS_ITEM_PHYSICS,
    PHYSICS_ITEM_LOGIC,
    PHYSICS_SOLVE,
    PHYSICS_CHECK_SOLVED,
    PHYSICS_ITEM_EXPIRY,
    PHYSICS_EXPIRE_VEHICLES,
    PHYSICS_EXPIRE_NODES,
    PHYSICS_EXPIRE_JOINTS,
    PHYSICS_TICK_END,
    PHYSICS_STAGE_COUNT
};

// Called with each stage just before the stage runs. The diagnostics
// console installs one to keep its stage label and to check the bodies (the
// PHYSICS_CHECK_* stages and the tick begin and end); tests record the
// order. The program's start-up installs the console's; before that (and
// after the folder's reset) IgnorePhysicsStage reports nothing.
extern void (*physicsStageHook)(PhysicsStage stage);
void IgnorePhysicsStage(PhysicsStage stage);

// A short label of a stage, for the diagnostics console.
const char* PhysicsStageLabel(PhysicsStage stage);

// Gravity and the velocity move every awake body, then its rotation turns
// by one tick.
void IntegrateBodies();
// Counts down each item's lifetime (a permanent item keeps its own) and
// deletes the items whose time is up.
void CountDownItemLifetimes();
// The bandage in progress of every human starts again each tick.
void ClearBandageProgress();

// One tick of rotation with the angular momentum held: fourth-order
// Runge-Kutta over the orientation, writing the angular velocity.
void IntegrateRotation(Mat3* rotation, const Vec3* angularMomentum, Vec3* angularVelocity,
                       const float inverseInertia[3]);
