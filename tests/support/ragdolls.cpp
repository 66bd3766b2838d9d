#include "support/ragdolls.h"

#include <cstdint>

#include "humans/human.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/rigid_body.h"

namespace {

struct BoneSetup
{
    int parent;
    Vec3 offset;
    Vec3 jointAnchor;
    float mass;
    Vec3 inertia;
};

// The skeleton of the human code: parent, offset from the parent, joint
// point in the parent's frame, mass and inertia per bone.
const BoneSetup BONES[HUMAN_BONE_COUNT] = {
    {0, {0, 0, 0}, {0, -0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {0, {0, 0.25f, 0}, {0, 0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {1, {0, 0.25f, 0}, {0, 0.125f, 0}, 14, {56.19512f, 23.752577f, 21.73585f}},
    {2, {0, 0.28125f, 0}, {0, 0.1875f, 0}, 8, {46.08f, 46.08f, 46.08f}},
    {2, {-0.1875f, -0.1015625f, 0}, {-0.1875f, 0.0625f, 0}, 3, {47.93758f, 128, 47.93758f}},
    {4, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f, {47.93758f, 128, 47.93758f}},
    {5, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f, {128, 128, 128}},
    {2, {0.1875f, -0.1015625f, 0}, {0.1875f, 0.0625f, 0}, 3, {47.93758f, 128, 47.93758f}},
    {7, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f, {47.93758f, 128, 47.93758f}},
    {8, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f, {128, 128, 128}},
    {0, {-0.09375f, -0.25f, 0}, {-0.09375f, 0, 0}, 12, {23.752577f, 72, 23.752577f}},
    {10, {0, -0.5f, 0}, {0, -0.25f, 0}, 7, {23.752577f, 72, 23.752577f}},
    {11, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3, {39.724136f, 35.446156f, 92.16f}},
    {0, {0.09375f, -0.25f, 0}, {0.09375f, 0, 0}, 12, {23.752577f, 72, 23.752577f}},
    {13, {0, -0.5f, 0}, {0, -0.25f, 0}, 7, {23.752577f, 72, 23.752577f}},
    {14, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3, {39.724136f, 35.446156f, 92.16f}},
};

constexpr float BONE_RADIUS = 0.125f;
// A body of nobody's is removed when its timer runs out; this one outlasts
// any run.
constexpr int32_t RAGDOLL_REMOVE_TICKS = 1 << 30;

}  // namespace

void BuildRagdolls(int count)
{
    isHost = 1;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        boneTemplates[b].offset = BONES[b].offset;
    const Mat3 lying{{1, 0, 0, 0, 0, -1, 0, 1, 0}};  // body y axis along world -z
    for (int h = 0; h < count; h++) {
        Human* human = &humans[h];
        human->inUse = 1;
        human->health = 0;
        human->playerIndex = -1;
        human->ownerAccount = -1;
        human->vehicleIndex = -1;
        human->removeTimer = RAGDOLL_REMOVE_TICKS;
        const Vec3 base{(float)(h % 16) * 4.0f, BONE_RADIUS, (float)(h / 16) * 4.0f};
        Vec3 local[HUMAN_BONE_COUNT];
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            const BoneSetup& s = BONES[b];
            local[b] = b == 0 ? Vec3{0, 0, 0}
                              : Vec3{local[s.parent].x + s.offset.x, local[s.parent].y + s.offset.y,
                                     local[s.parent].z + s.offset.z};
            // Lying on the back: local v goes to v*lying = (x, z, -y).
            Vec3 world{base.x + local[b].x, base.y + local[b].z, base.z - local[b].y};
            const float inertia[3] = {s.inertia.x, s.inertia.y, s.inertia.z};
            int body = CreateRigidBody(BODY_HUMAN_BONE, &world, &lying, nullptr, s.mass, inertia);
            rigidBodies[body].owner = h;
            rigidBodies[body].ownerPart = b;
            human->bones[b].bodyIndex = body;
        }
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
        const float depth = BONE_RADIUS - body.position.y;
        if (depth > -0.01f)
            AddWorldContact(b, &arm, &up, depth, 0.6f, 0.0625f, 0.25f);
    }
}
