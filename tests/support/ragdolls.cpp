/*
 * Fills the simulation's global human, body and joint tables with skeletons, then finds floor
 * contacts by scanning the body table. Everything refers to everything else by index, so a
 * skeleton's bodies are made before its joints.
 */
#include "support/ragdolls.h"

#include <cstdint>

#include "humans/human.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/rigid_body.h"
#include "support/ragdoll_skeleton.h"

namespace {

using ragdoll::BONE_RADIUS;
using ragdoll::BONES;

// A body of nobody's is removed when its timer runs out; this one outlasts
// any run.
constexpr int32_t RAGDOLL_REMOVE_TICKS = 1 << 30;

}  // namespace

void BuildRagdolls(int count)
{
    isHost = 1;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        boneTemplates[b].offset = BONES[b].offset;
    for (int h = 0; h < count; h++) {
        Human* human = &humans[h];
        human->inUse = 1;
        human->health = 0;
        human->playerIndex = -1;
        human->ownerAccount = -1;
        human->vehicleIndex = -1;
        human->removeTimer = RAGDOLL_REMOVE_TICKS;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const ragdoll::BoneSetup& s = BONES[b];
            const Vec3 world = ragdoll::BoneStartPosition(h, b);
            const float inertia[3] = {s.inertia.x, s.inertia.y, s.inertia.z};
            int body = CreateRigidBody(BODY_HUMAN_BONE, &world, &ragdoll::LYING, nullptr, s.mass, inertia);
            // The link back from body to human and bone; bones[b].bodyIndex below is the same link
            // the other way, and the two must agree.
            rigidBodies[body].owner = h;
            rigidBodies[body].ownerPart = b;
            human->bones[b].bodyIndex = body;
        }
        // Bone 0 is the root and gets no joint, so the loop starts at 1.
        for (int b = 1; b < HUMAN_BONE_COUNT; b++)
            human->bones[b].jointIndex = CreateBoneJoint(h, BONES[b].parent, b, &BONES[b].jointAnchor);
    }
}

void AddRagdollFloorContacts()
{
    const Vec3 up{0, 1, 0};
    const Vec3 arm{0, -BONE_RADIUS, 0};
    for (int b = 0; b < MAX_RIGID_BODIES; b++) {
        const RigidBody& body = rigidBodies[b];
        if (!body.inUse)
            continue;
        // Positive once the bone's radius reaches below y = 0. A bone up to 0.01 clear of the
        // floor (depth -0.005, say) still gets a contact.
        const float depth = BONE_RADIUS - body.position.y;
        if (depth > -0.01f)
            AddWorldContact(b, &arm, &up, depth, 0.6f, 0.0625f, 0.25f);
    }
}
