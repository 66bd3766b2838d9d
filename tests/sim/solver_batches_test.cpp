// The joint solver's fast paths (packed body motion, bone joint and world
// contact rows four at a time, the pass end four bodies at a time, the
// rotation step four bodies at a time) against the plain one-row and
// one-body code, bit for bit, on scenes that take every branch of the rows:
// clamped and unclamped corrections, limits of zero and NaN, axis drives on
// with and without a direction, contacts that pull (and so do nothing),
// slide past their friction and past the slide cap, rows of other kinds
// between the batchable ones, a row on one body twice, resting bodies.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/vec3_ops.h"
#include "sim/bone_row_batch.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/lane_math.h"
#include "sim/physics_step.h"
#include "sim/rigid_body.h"
#include "sim/rotation_lanes.h"
#include "one_row.h"
#include "sim_fixture.h"

namespace {

// A small deterministic generator, so a failure can be replayed.
struct Lcg
{
    uint32_t state;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
    Vec3 NextVec(float size) { return Vec3{Next(-size, size), Next(-size, size), Next(-size, size)}; }
};

// A turned, unit-row orientation.
Mat3 Orientation(Lcg* random)
{
    Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Vec3 axis = VecNormalized(random->NextVec(1.0f));
    ZDRotateAndNormalizeMat3(&r, &axis, random->Next(-3.0f, 3.0f));
    return r;
}

// The solver as one row and one body at a time, each row on its bodies'
// records (one_row.h): the builds, 32 passes of cleared accumulators, every
// row in index order when its group is due, the pass end on each moving body.
void SolveOneRowAtATime()
{
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (!joints[j].inUse || joints[j].group > SOLVER_MAX_GROUP)
            continue;
        switch (joints[j].kind) {
        case JOINT_PIN: BuildPinRow(j); break;
        case JOINT_POINT: BuildPointJointRow(j); break;
        case JOINT_ROTATION_LINK: BuildRotationLinkRow(j); break;
        case JOINT_BONE: BuildBoneJointRow(j); break;
        default: break;
        }
    }
    for (int b = 0; b < MAX_RIGID_BODIES; b++)
        if (rigidBodies[b].inUse)
            rigidBodies[b].scrape = 0.0f;
    for (int pass = 0; pass < SOLVER_PASSES; pass++) {
        for (int b = 0; b < MAX_RIGID_BODIES; b++) {
            if (!rigidBodies[b].inUse)
                continue;
            rigidBodies[b].velocityChange = Vec3{0, 0, 0};
            rigidBodies[b].angularMomentumChange = Vec3{0, 0, 0};
        }
        for (int j = 0; j < MAX_JOINTS; j++) {
            const Joint& joint = joints[j];
            if (!joint.inUse || (pass & joint.group) != joint.group)
                continue;
            SolveOneRow(j);
        }
        for (int b = 0; b < MAX_RIGID_BODIES; b++) {
            RigidBody* body = &rigidBodies[b];
            if (!body->inUse || body->resting)
                continue;
            VecAddTo(&body->velocity, body->velocityChange);
            VecAddTo(&body->angularMomentum, body->angularMomentumChange);
            const float bound = 8.0f * body->minInertia;
            const float len = VecLength(body->angularMomentum);
            if (len > bound)
                body->angularMomentum = VecScale(body->angularMomentum, bound / len);
            ComputeAngularVelocity(&body->angularVelocity, &body->angularMomentum, &body->rotation,
                                   body->inverseInertia);
        }
    }
}

class SolverBatchTest : public SimTest
{
protected:
    int Body(Lcg* random, float spin)
    {
        const Vec3 position = random->NextVec(2.0f);
        const Mat3 rotation = Orientation(random);
        const Vec3 velocity = random->NextVec(0.05f);
        const float inertia[3] = {random->Next(0.5f, 60.0f), random->Next(0.5f, 60.0f), random->Next(0.5f, 60.0f)};
        const int b = CreateRigidBody(BODY_HUMAN_BONE, &position, &rotation, &velocity, random->Next(1.0f, 14.0f),
                                      inertia);
        rigidBodies[b].angularMomentum = random->NextVec(spin);
        ComputeAngularVelocity(&rigidBodies[b].angularVelocity, &rigidBodies[b].angularMomentum,
                               &rigidBodies[b].rotation, rigidBodies[b].inverseInertia);
        return b;
    }

    int BoneJoint(Lcg* random, int a, int b, float limit)
    {
        const int j = ClaimJoint(JOINT_BONE, LIFETIME_PERMANENT_JOINT, 0);
        joints[j].bodyA = a;
        joints[j].bodyB = b;
        joints[j].human = -1;
        joints[j].anchorA = random->NextVec(0.3f);
        joints[j].anchorB = random->NextVec(0.3f);
        joints[j].angularLimit = limit;
        jointRows[j].direction = random->NextVec(0.05f);
        return j;
    }

    // Builds a scene, runs it both ways from the same start and compares
    // the body tables byte for byte.
    void ExpectSameAsOneRowAtATime(uint32_t seed, float speed)
    {
        Lcg random{seed};
        std::vector<int> bodies;
        for (int i = 0; i < 40; i++)
            bodies.push_back(Body(&random, speed * 40.0f));
        for (int i = 0; i < 40; i++)
            rigidBodies[bodies[i]].velocity = VecScale(rigidBodies[bodies[i]].velocity, speed * 20.0f);
        rigidBodies[bodies[5]].resting = 1;
        rigidBodies[bodies[17]].resting = 1;

        // Bone joints in runs that do not fill whole batches, with the
        // other kinds between them.
        const float limits[] = {0.05f, 0.0f, 0.002f, NAN, 0.3f, 0.05f, 0.0001f};
        for (int i = 0; i < 27; i++) {
            const int j = BoneJoint(&random, bodies[i], bodies[(i * 7 + 3) % 40], limits[i % 7]);
            if (i % 3 == 1) {
                jointRows[j].axisDriveOn = 1;
                jointRows[j].axisDrive = i % 9 == 4 ? Vec3{0, 0, 0} : random.NextVec(0.02f);
            }
            if (i % 5 == 2)
                jointRows[j].angularBlend = 0.5f;
            if (i == 11)
                joints[j].tag = JOINT_TAG_TIGHT_BONE;
            if (i == 13)
                jointRows[j].poseClamp = 0.01f;   // goes the one-row way, splitting the run
            if (i == 20)
                joints[j].bodyB = joints[j].bodyA;   // one body at both ends
            if (i == 8 || i == 19) {
                const Vec3 anchor = random.NextVec(0.2f);
                JoinBodies(bodies[i], bodies[i + 1], &anchor, &anchor);
                PinBodyToWorld(bodies[i + 2], &anchor, &anchor);
            }
            if (i == 15)
                LinkBodyRotations(bodies[i], bodies[i + 3]);
        }
        // Contacts: pushing, pulling, straight down, sliding hard.
        const Vec3 up{0, 1, 0};
        const Vec3 slanted = VecNormalized(Vec3{0.3f, 1.0f, -0.2f});
        for (int i = 0; i < 30; i++) {
            const int b = bodies[(i * 11) % 40];
            const Vec3 arm = random.NextVec(0.2f);
            const float depth = i % 6 == 5 ? -0.5f : random.Next(0.0f, 0.2f);
            const float friction = i % 4 == 0 ? 0.0f : (i % 4 == 1 ? 50.0f : random.Next(0.1f, 1.0f));
            AddWorldContact(b, &arm, i % 2 ? &up : &slanted, depth, friction, 0.0625f, 0.25f);
            if (i == 9) {
                const Vec3 armB = random.NextVec(0.2f);
                AddBodyContact(b, bodies[((i * 11) % 40 + 1) % 40], &arm, &armB, &up, 0.05f, 0.5f, 0.0625f, 0.25f);
            }
        }
        // A contact of a body moving straight along its normal: no tangent.
        const int straight = bodies[30];
        rigidBodies[straight].velocity = Vec3{0, -0.1f, 0};
        rigidBodies[straight].angularMomentum = Vec3{0, 0, 0};
        rigidBodies[straight].angularVelocity = Vec3{0, 0, 0};
        const Vec3 zero{0, 0, 0};
        AddWorldContact(straight, &zero, &up, 0.01f, 0.5f, 0.0625f, 0.25f);

        ExpectSolveMatchesOneRow(bodies, seed);
    }

    // Runs the scene both ways from the same start and compares the body
    // tables byte for byte.
    static void ExpectSolveMatchesOneRow(const std::vector<int>& bodies, uint32_t seed)
    {
        static RigidBody bodiesBefore[MAX_RIGID_BODIES];
        static Joint jointsBefore[MAX_JOINTS];
        static JointRow rowsBefore[MAX_JOINTS];
        std::memcpy(bodiesBefore, rigidBodies, sizeof rigidBodies);
        std::memcpy(jointsBefore, joints, sizeof joints);
        std::memcpy(rowsBefore, jointRows, sizeof jointRows);

        SolveOneRowAtATime();
        static RigidBody expected[MAX_RIGID_BODIES];
        std::memcpy(expected, rigidBodies, sizeof rigidBodies);

        std::memcpy(rigidBodies, bodiesBefore, sizeof rigidBodies);
        std::memcpy(joints, jointsBefore, sizeof joints);
        std::memcpy(jointRows, rowsBefore, sizeof jointRows);
        SolveJoints();

        for (int b : bodies)
            ASSERT_EQ(std::memcmp(&rigidBodies[b], &expected[b], sizeof(RigidBody)), 0)
                << "seed " << seed << ", body " << b << ": velocity " << rigidBodies[b].velocity.x << " vs "
                << expected[b].velocity.x << ", scrape " << rigidBodies[b].scrape << " vs " << expected[b].scrape;
        EXPECT_EQ(std::memcmp(rigidBodies, expected, sizeof rigidBodies), 0);
    }
};

// Body contacts as a crowd makes them: runs of one to nine, four to a
// batch, between other rows; pushing, pulling, straight along the normal,
// inside and outside their friction cone, a body in several lanes and at
// both ends of one row, and bodies of no other row.
TEST_F(SolverBatchTest, BodyContactBatchesGiveTheOneRowResultsBitForBit)
{
    const struct { uint32_t seed; float speed; } scenes[] = {{5, 0.01f}, {6, 0.3f}, {7, 2.0f}, {91, 0.8f}};
    for (const auto& scene : scenes) {
        ResetEverything();
        Lcg random{scene.seed};
        std::vector<int> bodies;
        for (int i = 0; i < 24; i++)
            bodies.push_back(Body(&random, scene.speed * 40.0f));
        for (int b : bodies)
            rigidBodies[b].velocity = VecScale(rigidBodies[b].velocity, scene.speed * 20.0f);
        rigidBodies[bodies[3]].resting = 1;
        const int runs[] = {1, 9, 4, 3, 6};
        int made = 0;
        for (int run = 0; run < 5; run++) {
            for (int k = 0; k < runs[run]; k++, made++) {
                const int a = bodies[(made * 5) % 24];
                int b = bodies[(made * 7 + 2) % 24];
                if (made == 6)
                    b = a;   // one body at both ends
                if (made == 7 || made == 8)
                    b = bodies[(6 * 7 + 2) % 24];   // the body of the row before, in the next lanes
                const Vec3 armA = random.NextVec(0.2f);
                const Vec3 armB = random.NextVec(0.2f);
                const Vec3 normal = VecNormalized(random.NextVec(1.0f));
                const float depth = made % 5 == 4 ? -0.3f : random.Next(0.0f, 0.1f);
                const float friction = made % 4 == 0 ? 0.0f : (made % 4 == 1 ? 40.0f : random.Next(0.1f, 1.0f));
                AddBodyContact(a, b, &armA, &armB, &normal, depth, friction, 0.0625f, random.Next(0.1f, 0.4f));
            }
            // Another kind between the runs.
            const Vec3 arm = random.NextVec(0.2f);
            const Vec3 up{0, 1, 0};
            AddWorldContact(bodies[(run * 3 + 1) % 24], &arm, &up, 0.02f, 0.5f, 0.0625f, 0.25f);
        }
        // Two still bodies pressed along the normal: no tangent.
        const int still[2] = {bodies[22], bodies[23]};
        for (int b : still) {
            rigidBodies[b].velocity = Vec3{0, 0, 0};
            rigidBodies[b].angularMomentum = Vec3{0, 0, 0};
            rigidBodies[b].angularVelocity = Vec3{0, 0, 0};
        }
        const Vec3 zero{0, 0, 0};
        const Vec3 side{1, 0, 0};
        AddBodyContact(still[0], still[1], &zero, &zero, &side, 0.05f, 0.5f, 0.0625f, 0.25f);
        ExpectSolveMatchesOneRow(bodies, scene.seed);
    }
}

TEST_F(SolverBatchTest, TheSolveGivesTheOneRowResultsBitForBit)
{
    // Slow scenes keep most corrections inside their clamps; fast ones push
    // them past.
    const struct { uint32_t seed; float speed; } scenes[] = {
        {1, 0.01f}, {2, 0.2f}, {3, 1.0f}, {4, 5.0f}, {77, 0.5f},
    };
    for (const auto& scene : scenes) {
        ResetEverything();
        ExpectSameAsOneRowAtATime(scene.seed, scene.speed);
    }
}

// Skeletons of six bodies and five bone joints each (an uneven tree), the
// bodies owned by one human per skeleton, for the skeleton batches that lay
// four of them side by side.
constexpr int SKELETON_BODIES = 6;
constexpr int SKELETON_ROWS = 5;
constexpr int SKELETON_PARENT[SKELETON_ROWS] = {0, 0, 2, 1, 2};   // row i joins body parent[i] to body i + 1

struct SkeletonScene
{
    int skeletons;
    int pinBefore;        // skeleton whose body 3 a pin made before the bone joints holds, or -1
    int otherPattern;     // skeleton whose last row pairs other bodies, or -1
    int sharedOwner;      // skeleton owned by skeleton 0's human, or -1
    int longChain;        // 1: skeleton 0 is a chain of 20 rows
    int contactsAfter;    // rounds of world contacts on every body after the bone joints
    int pinAfter;         // skeleton whose body 1 a pin made after the bone joints holds, or -1
    int mixedAfter;       // rounds of support joints and world contacts mixed, after the rest
    int rowWise = 0;      // 1: a row's limit and drive depend on the row only, so every lane of a
                          // batch row has a limit or none, a drive or none
    int selfRow = -1;     // a row that joins its body b to itself in every skeleton, or -1
    int bodyContactsAfter = 0;   // rounds of body contacts between neighbouring skeletons' bodies,
                                 // after the rest, on some of their bodies only (as a crowd makes them)
};

class SkeletonBatchTest : public SolverBatchTest
{
protected:
    void BuildSkeletons(Lcg* random, const SkeletonScene& scene, std::vector<int>* all)
    {
        std::vector<std::vector<int>> bodies(scene.skeletons);
        for (int s = 0; s < scene.skeletons; s++) {
            const int count = scene.longChain && s == 0 ? 21 : SKELETON_BODIES;
            for (int k = 0; k < count; k++) {
                const int b = Body(random, 0.5f);
                rigidBodies[b].owner = scene.sharedOwner == s ? 100 : 100 + s;
                rigidBodies[b].ownerPart = k;
                // A resting body in one skeleton: its lane takes sums but
                // keeps its motion.
                rigidBodies[b].resting = s == 2 && k == 4;
                bodies[s].push_back(b);
                all->push_back(b);
            }
        }
        if (scene.pinBefore >= 0) {
            const Vec3 anchor = random->NextVec(0.2f);
            const Vec3 point = random->NextVec(1.0f);
            PinBodyToWorld(bodies[scene.pinBefore][3], &anchor, &point);
        }
        const float limits[] = {0.05f, 0.0f, 0.002f, NAN, 0.3f, 0.0007f};
        for (int s = 0; s < scene.skeletons; s++) {
            const int rows = scene.longChain && s == 0 ? 20 : SKELETON_ROWS;
            for (int i = 0; i < rows; i++) {
                int parent = rows == SKELETON_ROWS ? SKELETON_PARENT[i] : i;
                if (s == scene.otherPattern && i == rows - 1)
                    parent = 4;
                if (i == scene.selfRow)
                    parent = i + 1;
                const int pick = scene.rowWise ? i : s + i;
                const int j = BoneJoint(random, bodies[s][parent], bodies[s][i + 1], limits[pick % 6]);
                if (pick % 3 == 1) {
                    jointRows[j].axisDriveOn = 1;
                    jointRows[j].axisDrive = random->NextVec(0.02f);
                }
                if ((s + 2 * i) % 5 == 2)
                    jointRows[j].angularBlend = 0.375f;
            }
        }
        if (scene.pinAfter >= 0) {
            const Vec3 anchor = random->NextVec(0.2f);
            const Vec3 point = random->NextVec(1.0f);
            PinBodyToWorld(bodies[scene.pinAfter][1], &anchor, &point);
        }
        const Vec3 up{0, 1, 0};
        const Vec3 slanted = VecNormalized(Vec3{-0.4f, 1.0f, 0.7f});
        for (int round = 0; round < scene.contactsAfter; round++)
            for (int s = 0; s < scene.skeletons; s++)
                for (size_t k = 0; k < bodies[s].size(); k++) {
                    // Some bodies go without, so that lanes of a slot are
                    // missing; the second round pulls some away.
                    if ((s + (int)k + round) % 5 == 3)
                        continue;
                    const Vec3 arm = random->NextVec(0.2f);
                    const float depth = round == 1 && k % 2 ? -0.3f : random->Next(0.0f, 0.1f);
                    AddWorldContact(bodies[s][k], &arm, k % 3 == 1 ? &slanted : &up, depth,
                                    random->Next(0.05f, 1.0f), 0.0625f, 0.25f);
                }
        for (int round = 0; round < scene.bodyContactsAfter; round++)
            for (int s = 0; s + 1 < scene.skeletons; s++)
                for (int k = 0; k < SKELETON_BODIES; k++) {
                    // Bodies 0 and 5 of every skeleton are in no body
                    // contact, so that some of a batch's slots are named by
                    // no row after it.
                    if (k == 0 || k == 5 || (s + k + round) % 4 == 3)
                        continue;
                    const int other = bodies[s + 1][(2 * k + round) % 4 + 1];
                    const Vec3 armA = random->NextVec(0.2f);
                    const Vec3 armB = random->NextVec(0.2f);
                    const Vec3 normal = VecNormalized(random->NextVec(1.0f));
                    AddBodyContact(bodies[s][k], other, &armA, &armB, &normal, random->Next(0.0f, 0.1f),
                                   random->Next(0.05f, 1.0f), 0.0625f, 0.25f);
                }
        for (int round = 0; round < scene.mixedAfter; round++)
            for (int s = 0; s < scene.skeletons; s++)
                for (size_t k = 0; k < bodies[s].size(); k++) {
                    const int variant = (s + (int)k + round) % 6;
                    if (variant == 5)
                        continue;
                    if (((int)k + round) % 3 == 2) {
                        const Vec3 arm = random->NextVec(0.2f);
                        AddWorldContact(bodies[s][k], &arm, &slanted, random->Next(0.0f, 0.1f),
                                        random->Next(0.05f, 1.0f), 0.0625f, 0.25f);
                        continue;
                    }
                    Support(random, bodies[s][k], variant, k % 2 ? slanted : up);
                }
    }

    // A support joint on body b of the kind a foot gets, by variant: 0
    // pushing inside its friction cone, 1 sliding past it, 2 pulling (adds
    // nothing), 3 straight along an upright normal (no tangent), 4 a bare
    // touch (qn far under 1/1024, so the turn is scaled down).
    void Support(Lcg* random, int b, int variant, const Vec3& normal)
    {
        const int j = ClaimJoint(JOINT_SUPPORT, 0, 0);
        Joint* joint = &joints[j];
        joint->bodyA = b;
        joint->normal = variant == 3 ? Vec3{0, 1, 0} : normal;
        joint->gains[0] = random->Next(0.05f, 0.4f);
        joint->gains[1] = variant == 3 ? 0.0f : random->Next(0.05f, 0.4f);
        joint->anchorA = variant == 3 ? Vec3{0, random->Next(-0.02f, 0.02f), 0} : random->NextVec(0.02f);
        joint->restLength = variant == 2 ? -0.6f : variant == 4 ? 0.0002f : random->Next(0.01f, 0.1f);
        joint->friction = variant == 1 ? 0.02f : random->Next(0.6f, 1.2f);
        joint->surfaceVelocity = variant == 4 ? rigidBodies[b].velocity : random->NextVec(0.01f);
        if (variant == 4) {
            joint->gains[1] = 0.0f;
            joint->anchorA = Vec3{0, 0, 0};
        }
        joint->verticalFactor = random->Next(0.3f, 1.0f);
        joint->angularFactor = random->Next(0.2f, 1.0f);
        joint->worldPoint = random->NextVec(0.05f);
    }
};

TEST_F(SkeletonBatchTest, FourSkeletonsSideBySideGiveTheOneRowResultsBitForBit)
{
    const SkeletonScene scenes[] = {
        {4, -1, -1, -1, 0, 0, -1, 0},   // one batch, sums from zero
        {9, -1, -1, -1, 0, 1, -1, 0},   // two batches, one skeleton four rows at a time, contacts after
        {4, 2, -1, -1, 0, 1, -1, 0},    // a pin before: the batch starts from the sums so far
        {5, -1, 1, -1, 0, 0, -1, 0},    // a skeleton of another pattern
        {6, -1, -1, 2, 0, 0, -1, 0},    // one human's bones in two skeletons
        {5, -1, -1, -1, 1, 1, -1, 0},   // a skeleton too long for a batch
        {8, -1, -1, -1, 0, 2, -1, 0},   // two contacts on most bodies, in their order
        {4, -1, -1, -1, 0, 2, 1, 0},    // a pin between the bones and the contacts of one body
        {4, -1, -1, -1, 0, 6, -1, 0},   // more contacts on a body than a batch takes in
        {4, -1, -1, -1, 0, 0, -1, 1},   // support joints, a lane of each kind missing
        {8, -1, -1, -1, 0, 1, -1, 3},   // contacts, then supports and contacts mixed on one body
        {4, 2, -1, -1, 0, 0, 1, 2},     // supports with pins before and between
        {4, -1, -1, -1, 0, 2, -1, 3},   // more rows on a body than a batch takes in, of both kinds
        {8, -1, -1, -1, 0, 1, -1, 0, 1},   // rows whose lanes all have a limit or none, a drive or none
        {4, -1, -1, -1, 0, 1, -1, 0, 0, 3},   // a row that joins a body to itself
        {8, -1, -1, -1, 0, 0, -1, 0, 0, -1, 1},   // body contacts after, between the batches' bodies
        {9, -1, -1, -1, 0, 2, -1, 1, 0, -1, 2},   // contacts and supports in the batch, body contacts after
        {4, 2, -1, -1, 0, 1, 3, 0, 0, -1, 1},     // a pin before, a pin and body contacts after
        {8, -1, -1, -1, 0, 1, 5, 0},   // the first batch alone through the passes, the second's bodies pinned after
        {8, 6, -1, -1, 0, 1, -1, 0},   // the first batch alone, the second after a pin on its bodies
        {12, -1, -1, -1, 0, 0, 9, 2},  // two batches alone with supports, the third's bodies pinned after
    };
    for (uint32_t seed = 3; seed <= 4; seed++) {
        for (const SkeletonScene& scene : scenes) {
            ResetEverything();
            Lcg random{seed * 31 + (uint32_t)scene.skeletons};
            std::vector<int> bodies;
            BuildSkeletons(&random, scene, &bodies);
            for (int b : bodies)
                rigidBodies[b].velocity = VecScale(rigidBodies[b].velocity, seed == 3 ? 2.0f : 30.0f);

            static RigidBody bodiesBefore[MAX_RIGID_BODIES];
            static Joint jointsBefore[MAX_JOINTS];
            static JointRow rowsBefore[MAX_JOINTS];
            std::memcpy(bodiesBefore, rigidBodies, sizeof rigidBodies);
            std::memcpy(jointsBefore, joints, sizeof joints);
            std::memcpy(rowsBefore, jointRows, sizeof jointRows);
            SolveOneRowAtATime();
            static RigidBody expected[MAX_RIGID_BODIES];
            std::memcpy(expected, rigidBodies, sizeof rigidBodies);
            std::memcpy(rigidBodies, bodiesBefore, sizeof rigidBodies);
            std::memcpy(joints, jointsBefore, sizeof joints);
            std::memcpy(jointRows, rowsBefore, sizeof jointRows);
            SolveJoints();
            for (int b : bodies)
                ASSERT_EQ(std::memcmp(&rigidBodies[b], &expected[b], sizeof(RigidBody)), 0)
                    << "seed " << seed << ", " << scene.skeletons << " skeletons, body " << b << ": velocity "
                    << rigidBodies[b].velocity.x << " vs " << expected[b].velocity.x;
        }
    }
}

// Which runs of rows make a skeleton batch, and its slots.
TEST_F(SkeletonBatchTest, FourRunsOfOnePatternAndFourOwnersMakeABatch)
{
    const struct { SkeletonScene scene; int rowsPerSkeleton; } cases[] = {
        {{4, -1, -1, -1, 0, 0, -1, 0}, SKELETON_ROWS},
        {{3, -1, -1, -1, 0, 0, -1, 0}, 0},   // too few skeletons
        {{4, -1, 3, -1, 0, 0, -1, 0}, 0},    // the last skeleton pairs other bodies
        {{4, -1, -1, 2, 0, 0, -1, 0}, 0},    // two skeletons of one owner
        {{5, -1, -1, -1, 1, 0, -1, 0}, 0},   // the first run is longer than a batch takes
        {{4, -1, -1, -1, 0, 0, -1, 0, 0, 3}, 0},   // a row joins a body to itself
    };
    for (const auto& c : cases) {
        ResetEverything();
        Lcg random{21};
        std::vector<int> bodies;
        BuildSkeletons(&random, c.scene, &bodies);
        std::vector<int32_t> rows;
        for (int j = 0; j < MAX_JOINTS; j++)
            if (joints[j].inUse && joints[j].kind == JOINT_BONE) {
                BuildBoneJointRow(j);
                rows.push_back(j);
            }
        BoneSkeletonBatch skeleton{};
        EXPECT_EQ(FitBoneSkeletonBatch(&skeleton, rows.data(), (int)rows.size()), c.rowsPerSkeleton)
            << c.scene.skeletons << " skeletons";
        if (c.rowsPerSkeleton == 0)
            continue;
        EXPECT_EQ(skeleton.rowCount, SKELETON_ROWS);
        ASSERT_EQ(skeleton.slotCount, SKELETON_BODIES);
        // Slots by first appearance: body 0, 1, then 2 (row 1), 3, 4, 5.
        const int8_t slotA[SKELETON_ROWS] = {0, 0, 2, 1, 2};
        const int8_t slotB[SKELETON_ROWS] = {1, 2, 3, 4, 5};
        for (int i = 0; i < SKELETON_ROWS; i++) {
            EXPECT_EQ(skeleton.slotA[i], slotA[i]) << "row " << i;
            EXPECT_EQ(skeleton.slotB[i], slotB[i]) << "row " << i;
        }
        for (int s = 0; s < 4; s++)
            for (int k = 0; k < SKELETON_BODIES; k++)
                EXPECT_EQ(skeleton.bodies[k][s], bodies[s * SKELETON_BODIES + k]) << "skeleton " << s << ", slot " << k;
        // The same rows fitted again (as every step fits them) find their
        // bodies anew, not in the slots the last fit gave them.
        BoneSkeletonBatch again{};
        ASSERT_EQ(FitBoneSkeletonBatch(&again, rows.data(), (int)rows.size()), c.rowsPerSkeleton);
        EXPECT_EQ(again.slotCount, skeleton.slotCount);
        EXPECT_EQ(std::memcmp(again.slotA, skeleton.slotA, sizeof again.slotA), 0);
        EXPECT_EQ(std::memcmp(again.slotB, skeleton.slotB, sizeof again.slotB), 0);
        EXPECT_EQ(std::memcmp(again.bodies, skeleton.bodies, sizeof(int32_t) * BONE_BATCH_LANES * SKELETON_BODIES), 0);
    }
}

// The anchor arms are worked out three components to a register: each must
// have the bits of the component-by-component arms and distance, on turned
// bodies away from the origin with anchors of every size and sign.
TEST_F(SolverBatchTest, TheAnchorArmsAreTheComponentArms)
{
    Lcg random{23};
    for (int trial = 0; trial < 64; trial++) {
        ResetEverything();
        const float inertia[3] = {2.0f, 3.0f, 5.0f};
        const Vec3 positionA = random.NextVec(trial < 32 ? 3.0f : 900.0f);
        const Vec3 positionB = VecAdd(positionA, random.NextVec(1.5f));
        const Mat3 rotationA = Orientation(&random);
        const Mat3 rotationB = Orientation(&random);
        const int a = CreateRigidBody(BODY_ITEM, &positionA, &rotationA, nullptr, 1.0f, inertia);
        const int b = CreateRigidBody(BODY_ITEM, &positionB, &rotationB, nullptr, 2.0f, inertia);
        const Vec3 anchorA = random.NextVec(trial % 2 == 0 ? 0.5f : 40.0f);
        const Vec3 anchorB = random.NextVec(trial % 3 == 0 ? 0.25f : 7.0f);
        const int j = JoinBodies(a, b, &anchorA, &anchorB);
        ASSERT_GE(j, 0);
        Vec3 d;
        BuildAnchorArms(j, &d);
        const Vec3 armA = VecFromFrame(rigidBodies[a].rotation, anchorA);
        const Vec3 armB = VecFromFrame(rigidBodies[b].rotation, anchorB);
        const Vec3 expected = VecSub(VecAdd(rigidBodies[a].position, armA), VecAdd(rigidBodies[b].position, armB));
        EXPECT_EQ(std::memcmp(&jointRows[j].armA, &armA, sizeof(Vec3)), 0) << trial;
        EXPECT_EQ(std::memcmp(&jointRows[j].armB, &armB, sizeof(Vec3)), 0) << trial;
        EXPECT_EQ(std::memcmp(&d, &expected, sizeof(Vec3)), 0) << trial;
        EXPECT_EQ(jointRows[j].indexA, a);
        EXPECT_EQ(jointRows[j].indexB, b);
    }
}

TEST_F(SolverBatchTest, TheRotationStepOfFourBodiesIsTheOneBodyStep)
{
    // Lanes past the count, turns below the threshold, zero inertia axes
    // and fast spins; in the second round body 2's middle axis is zero (it
    // stays zero, while the other lanes' axes are rescaled). In the third
    // every body spins too slowly for any stage to turn it (body 0 not at
    // all), so that no lane of the step turns.
    Lcg random{9};
    for (int trial = 0; trial < 3 * ROTATION_LANES; trial++) {
        const int round = trial / ROTATION_LANES;
        const int count = trial % ROTATION_LANES + 1;
        ResetEverything();
        int32_t bodies[ROTATION_LANES];
        Mat3 rotation[ROTATION_LANES];
        Vec3 spin[ROTATION_LANES];
        for (int i = 0; i < count; i++) {
            const Vec3 position{0, 0, 0};
            const Mat3 r = Orientation(&random);
            float inertia[3] = {random.Next(0.5f, 60.0f), random.Next(0.5f, 60.0f), random.Next(0.5f, 60.0f)};
            if (i == 2)
                inertia[1] = 0.0f;
            bodies[i] = CreateRigidBody(BODY_ITEM, &position, &r, nullptr, 1.0f, inertia);
            RigidBody* body = &rigidBodies[bodies[i]];
            if (round == 1 && i == 2)
                body->rotation.m[3] = body->rotation.m[4] = body->rotation.m[5] = 0.0f;
            // Body 1 spins too slowly to turn, which must still leave its
            // orientation alone in the stages that see the others turn.
            body->angularMomentum = i == 1 ? random.NextVec(1e-5f) : random.NextVec(i == 3 ? 400.0f : 5.0f);
            if (round == 2)
                body->angularMomentum = i == 0 ? Vec3{0.0f, 0.0f, 0.0f} : random.NextVec(2e-6f);
            rotation[i] = body->rotation;
            IntegrateRotation(&rotation[i], &body->angularMomentum, &spin[i], body->inverseInertia);
        }
        // A body the step leaves out, and every other field of the bodies
        // it takes (the angular momentum beside the rotation above all),
        // stay as they were.
        const Vec3 position{0.5f, -1.0f, 2.0f};
        const Mat3 otherRotation = Orientation(&random);
        const float otherInertia[3] = {3.0f, 7.0f, 11.0f};
        const int other = CreateRigidBody(BODY_ITEM, &position, &otherRotation, nullptr, 2.0f, otherInertia);
        rigidBodies[other].angularMomentum = random.NextVec(5.0f);
        static RigidBody before[MAX_RIGID_BODIES];
        std::memcpy(before, rigidBodies, sizeof rigidBodies);
        IntegrateRotationLanes(bodies, count);
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(std::memcmp(&rigidBodies[bodies[i]].rotation, &rotation[i], sizeof(Mat3)), 0)
                << "round " << round << ", " << count << " bodies, body " << i;
            EXPECT_EQ(std::memcmp(&rigidBodies[bodies[i]].angularVelocity, &spin[i], sizeof(Vec3)), 0)
                << "round " << round << ", " << count << " bodies, body " << i;
            // The third round's premise: no stage turned the body.
            if (round == 2) {
                EXPECT_EQ(std::memcmp(&before[bodies[i]].rotation, &rotation[i], sizeof(Mat3)), 0) << i;
            }
            RigidBody expected = before[bodies[i]];
            expected.rotation = rotation[i];
            expected.angularVelocity = spin[i];
            EXPECT_EQ(std::memcmp(&rigidBodies[bodies[i]], &expected, sizeof(RigidBody)), 0)
                << "round " << round << ", " << count << " bodies, body " << i;
        }
        EXPECT_EQ(std::memcmp(&rigidBodies[other], &before[other], sizeof(RigidBody)), 0) << count << " bodies";
    }
}

// The clamps test a squared length against a threshold in place of the
// length against the bound: the two must agree on every float, at the
// threshold and on both sides of it.
TEST(LaneMathTest, ASquareOverTheThresholdIsExactlyALengthOverTheBound)
{
    struct Case { float bound; float threshold; } cases[] = {
        {1.0f, std::nextafter(1.0f, 2.0f)},   // sqrt(1 + 2^-23) still rounds to 1
        {lane_math::FloatBelowOrAt(0.033333335), 0.0f},
        {0.0068055559f, 0.0f},
        {0.000244140625f, 0.0f},
        {3.7f, 0.0f},
        {123.456f, 0.0f},
    };
    for (const Case& c : cases) {
        const float t = lane_math::SquareBelowOrAt(c.bound);
        if (c.threshold != 0.0f) {
            EXPECT_EQ(t, c.threshold) << c.bound;
        }
        EXPECT_LE(std::sqrt(t), c.bound) << c.bound;
        EXPECT_GT(std::sqrt(std::nextafter(t, INFINITY)), c.bound) << c.bound;
        float below = t;
        float above = t;
        for (int i = 0; i < 300; i++) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, INFINITY);
            for (float x : {below, above}) {
                ASSERT_EQ(std::sqrt(x) > c.bound, x > t) << c.bound << " at " << x;
            }
        }
    }
}

// The skeleton batches' pass end holds the squared angular momentum against
// a threshold made from each lane's bound: for every square it must say
// over exactly where the root is over the bound, at the threshold and
// around it, for bounds whose square rounds either way, for bounds too
// small or too large to square in a float, and for zero, infinite, negative
// and NaN bounds.
TEST(LaneMathTest, TheSquaredBoundOfFourLanesIsExactlyTheLengthOverTheBound)
{
    std::vector<float> bounds = {1.0f,     8.0f * 0.37f, 123.456f, 1e-20f, 0.0f,         -0.0f,
                                 NAN,      INFINITY,     -2.0f,    3e19f,  3.4028235e38f, 1e-40f,
                                 -INFINITY, 2.0f,        0.5f,     7.9999995f};
    Lcg random{77};
    for (int i = 0; i < 400; i++)
        bounds.push_back(std::ldexp(random.Next(1.0f, 2.0f), (int)random.Next(-30.0f, 30.0f)));
    const float specials[] = {0.0f, 1e-45f, 1e-38f, 1.0f, 3.4028235e38f, INFINITY, NAN};
    for (size_t first = 0; first < bounds.size(); first += 4) {
        alignas(16) float in[4];
        alignas(16) float out[4];
        for (int lane = 0; lane < 4; lane++)
            in[lane] = bounds[first + lane];
        _mm_store_ps(out, SquareBoundLanes(_mm_load_ps(in)));
        for (int lane = 0; lane < 4; lane++) {
            const float bound = in[lane];
            const float t = out[lane];
            if (std::isfinite(bound) && bound >= 0.0f) {
                EXPECT_EQ(t, lane_math::SquareBelowOrAt(bound)) << bound;
            }
            for (float x : specials)
                EXPECT_EQ(x > t, std::sqrt(x) > bound) << bound << " at " << x;
            if (!(t >= 0.0f) || std::isinf(t))
                continue;
            float below = t;
            float above = t;
            for (int step = 0; step < 100; step++) {
                for (float x : {below, above})
                    ASSERT_EQ(x > t, std::sqrt(x) > bound) << bound << " at " << x;
                below = std::nextafter(below, 0.0f);
                above = std::nextafter(above, INFINITY);
            }
        }
    }
}

} // namespace
