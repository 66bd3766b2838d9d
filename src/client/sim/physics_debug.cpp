// The diagnostics console's view of the physics step: the step's stages
// become log lines and stage texts, and the rigid-body table is scanned for
// NaN or infinite values during the first ticks.

#include "sim/physics_debug.h"

#include "foundation/debug_console.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"

#include <cstddef>

// The word ranges above are those of the RigidBody record.
static_assert(offsetof(RigidBody, position) == 6 * 4, "body check expects the position at word 6");
static_assert(offsetof(RigidBody, rotation) == 15 * 4, "body check expects the rotation at word 15");
static_assert(offsetof(RigidBody, angularMomentum) == 24 * 4, "body check skips the angular momentum at 24..26");
static_assert(offsetof(RigidBody, angularVelocity) == 27 * 4, "body check expects the angular velocity at word 27");
static_assert(sizeof(RigidBody) % 4 == 0, "bodies are whole words");

void vl_debug_check_bodies(const RigidBody* bodies, uint32_t count, const char* where)
{
    vl_debug_check_body_words(bodies, (int)(sizeof(RigidBody) / 4), count, where);
}

namespace {

void DebugPhysicsStage(PhysicsStage stage)
{
    switch (stage) {
    case PHYSICS_TICK_BEGIN:
        vl_debug_tick_begin();
        break;
    case PHYSICS_CHECK_START:
        vl_debug_check_bodies(rigidBodies, MAX_RIGID_BODIES, "before body integration");
        break;
    case PHYSICS_CHECK_INTEGRATED:
        vl_debug_check_bodies(rigidBodies, MAX_RIGID_BODIES, "after body integration");
        break;
    case PHYSICS_CHECK_HUMANS:
        vl_debug_check_bodies(rigidBodies, MAX_RIGID_BODIES, "after human update");
        break;
    case PHYSICS_CHECK_SOLVED:
        vl_debug_check_bodies(rigidBodies, MAX_RIGID_BODIES, "after constraint solving");
        break;
    case PHYSICS_TICK_END:
        vl_debug_tick_end();
        break;
    default:
        vl_debug_tick_stage(PhysicsStageLabel(stage));
        break;
    }
}

} // namespace

void vl_debug_attach_physics() { physicsStageHook = DebugPhysicsStage; }
