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
