// The entity step as the game tick runs it: its stages' work reaches the
// records the rest of the game reads.
#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "game/entity_step.h"
#include "humans/human.h"
#include "sim/physics_step.h"

namespace {

class EntityStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        SetupBoneTemplates();
    }
    void TearDown() override { ResetEverything(); }
};

}  // namespace

// A human high above the ground falls for one step: every bone takes its
// body's new place, and keeps the place it had as its previous one.
TEST_F(EntityStepTest, AFallingHumansBonesFollowTheirBodies)
{
    const Vec3 at{3, 40, -7};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int h = CreateHuman(&at, &identity, -1);
    ASSERT_GE(h, 0);
    Vec3 before[HUMAN_BONE_COUNT];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        before[b] = humans[h].bones[b].position;
    StepPhysics();
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        const HumanBone& bone = humans[h].bones[b];
        EXPECT_EQ(bone.previousPosition.y, before[b].y);
        EXPECT_LT(bone.position.y, before[b].y);
    }
}

// The bones' previous places and the human's box are taken at the start of
// each step, before the human's own update places the bones from their bodies
// again: a human created with its previous places equal to its places shows
// neither on a first step, so two steps are taken, far from the origin, with a
// turned body.
TEST_F(EntityStepTest, EachStepKeepsTheLastStepsPlacesAndBoxesTheBones)
{
    const Vec3 at{13.25f, 40.5f, -7.75f};
    const Mat3 turned{{0.6f, 0, -0.8f, 0, 1, 0, 0.8f, 0, 0.6f}};
    const int h = CreateHuman(&at, &turned, -1);
    ASSERT_GE(h, 0);
    StepPhysics();
    Vec3 afterFirst[HUMAN_BONE_COUNT];
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        afterFirst[b] = humans[h].bones[b].position;
    StepPhysics();
    const Human& human = humans[h];
    // A man-sized box, not one left at the origin.
    EXPECT_LT(human.bounds[3] - human.bounds[0], 3.0f);
    EXPECT_LT(human.bounds[4] - human.bounds[1], 3.0f);
    EXPECT_LT(human.bounds[5] - human.bounds[2], 3.0f);
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        SCOPED_TRACE(b);
        const HumanBone& bone = human.bones[b];
        EXPECT_EQ(bone.previousPosition.x, afterFirst[b].x);
        EXPECT_EQ(bone.previousPosition.y, afterFirst[b].y);
        EXPECT_EQ(bone.previousPosition.z, afterFirst[b].z);
        const float p[3] = {bone.position.x, bone.position.y, bone.position.z};
        for (int k = 0; k < 3; k++) {
            EXPECT_LE(human.bounds[k], p[k]) << "axis " << k;
            EXPECT_GE(human.bounds[3 + k], p[k]) << "axis " << k;
        }
    }
    // The same box in 4-unit cells, truncated toward zero.
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(human.boundsCells[k], (int32_t)(human.bounds[k] * 0.25f)) << "side " << k;
}
