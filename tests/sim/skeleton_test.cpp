// A whole skeleton through the physics step: 16 bone bodies held by 15 bone
// joints, lying on a floor that makes a contact per bone each step. Checks
// that the integration, the bone joints and the contacts work together.
#include <cmath>

#include "game/entity_step.h"
#include "sim/joint.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "foundation/vec3_ops.h"
#include "sim_fixture.h"

namespace {

// Lays a 16-bone figure flat just above a floor at height zero and runs it through 200 physics
// steps to see that it holds together and settles. The table gives each bone its parent, offset
// and mass, and the builder turns that tree into rigid bodies and joins each bone but the root to
// its parent. The test then alternates floor contacts with physics steps, and reads the outcome
// from the shared global tables of humans, bodies and joints.
struct BoneSetup
{
    int parent;
    Vec3 offset;
    Vec3 jointAnchor;
    float mass;
};

// A parent has to come before its children, because the builder adds each offset to a parent
// position it has already worked out. Bone 0 names itself as parent and gets no joint, so its
// anchor goes unread.
const BoneSetup BONES[HUMAN_BONE_COUNT] = {
    {0, {0, 0, 0}, {0, -0.125f, 0}, 14},
    {0, {0, 0.25f, 0}, {0, 0.125f, 0}, 14},
    {1, {0, 0.25f, 0}, {0, 0.125f, 0}, 14},
    {2, {0, 0.28125f, 0}, {0, 0.1875f, 0}, 8},
    {2, {-0.1875f, -0.1015625f, 0}, {-0.1875f, 0.0625f, 0}, 3},
    {4, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f},
    {5, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f},
    {2, {0.1875f, -0.1015625f, 0}, {0.1875f, 0.0625f, 0}, 3},
    {7, {0, -0.328125f, 0}, {0, -0.1640625f, 0}, 2.5f},
    {8, {0, -0.2265625f, 0}, {0, -0.1640625f, 0}, 1.5f},
    {0, {-0.09375f, -0.25f, 0}, {-0.09375f, 0, 0}, 12},
    {10, {0, -0.5f, 0}, {0, -0.25f, 0}, 7},
    {11, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3},
    {0, {0.09375f, -0.25f, 0}, {0.09375f, 0, 0}, 12},
    {13, {0, -0.5f, 0}, {0, -0.25f, 0}, 7},
    {14, {0, -0.25f, -0.0625f}, {0, -0.25f, 0}, 3},
};

constexpr float RADIUS = 0.125f;

class SkeletonTest : public SimTest
{
protected:
    void BuildLyingSkeleton()
    {
        // The rows are the body's axes in the world: local y points along world -z and local z
        // points up. The position formula below must make the same turn, or the joints would start
        // open.
        const Mat3 lying{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
        const float inertia[3] = {40, 40, 40};
        humans[0].inUse = 1;
        // A living human without a player: the human step keeps its joints
        // driven and its body for the whole test.
        humans[0].health = 100;
        humans[0].blood = 100;
        humans[0].removeTimer = 3600;
        humans[0].playerIndex = -1;
        humans[0].vehicleIndex = -1;
        Vec3 local[HUMAN_BONE_COUNT];
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            boneTemplates[b].offset = BONES[b].offset;
            local[b] = b == 0 ? Vec3{0, 0, 0} : VecAdd(local[BONES[b].parent], BONES[b].offset);
            // Bone 12 sums to local (-0.09375, -1, -0.0625), so it starts at height 0.125 - 0.0625
            // = 0.0625 and 1 along z, already half a radius into the floor.
            Vec3 world{local[b].x, RADIUS + local[b].z, -local[b].y};
            humans[0].bones[b].bodyIndex =
                CreateRigidBody(BODY_HUMAN_BONE, &world, &lying, nullptr, BONES[b].mass, inertia);
        }
        for (int b = 1; b < HUMAN_BONE_COUNT; b++)
            ASSERT_GE(CreateBoneJoint(0, BONES[b].parent, b, &BONES[b].jointAnchor), 0);
    }

    static void AddFloorContacts()
    {
        const Vec3 up{0, 1, 0};
        const Vec3 arm{0, -RADIUS, 0};
        for (int b = 0; b < MAX_RIGID_BODIES; b++) {
            if (!rigidBodies[b].inUse)
                continue;
            // A centre at 0.125 gives depth 0. The slack below keeps a contact for a bone hovering
            // less than 0.01 above touching, where depth is slightly negative.
            const float depth = RADIUS - rigidBodies[b].position.y;
            if (depth > -0.01f)
                AddWorldContact(b, &arm, &up, depth, 0.6f, 0.0625f, 0.25f);
        }
    }

    // Carries both anchors of each joint into the world, where a closed joint has them at one
    // point, and returns the widest separation.
    static float LargestJointGap()
    {
        float largest = 0;
        for (int e = 0; e < humans[0].jointCount; e++) {
            const Joint& j = joints[humans[0].joints[e].joint];
            const RigidBody& a = rigidBodies[j.bodyA];
            const RigidBody& b = rigidBodies[j.bodyB];
            const Vec3 pa = VecAdd(a.position, VecFromFrame(a.rotation, j.anchorA));
            const Vec3 pb = VecAdd(b.position, VecFromFrame(b.rotation, j.anchorB));
            largest = std::fmax(largest, VecLength(VecSub(pa, pb)));
        }
        return largest;
    }
};

TEST_F(SkeletonTest, ALyingSkeletonStaysTogetherAndComesToRest)
{
    BuildLyingSkeleton();
    EXPECT_LT(LargestJointGap(), 1e-6f) << "built with every joint closed";
    for (int step = 0; step < 200; step++) {
        // Contacts last for one step only, so they are made again from the current heights before
        // each step.
        AddFloorContacts();
        StepPhysics();
    }
    EXPECT_LT(LargestJointGap(), 0.02f);
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        const RigidBody& body = rigidBodies[humans[0].bones[b].bodyIndex];
        EXPECT_TRUE(std::isfinite(body.position.x) && std::isfinite(body.position.y)) << "bone " << b;
        EXPECT_LT(VecLength(body.velocity), 0.01f) << "bone " << b;
        EXPECT_GT(body.position.y, 0.0f) << "bone " << b << " above the floor";
        EXPECT_LT(body.position.y, 0.3f) << "bone " << b << " still lying";
    }
    // Only the 15 permanent bone joints remain between steps.
    int inUse = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        inUse += joints[j].inUse ? 1 : 0;
    EXPECT_EQ(inUse, 15);
}

} // namespace
