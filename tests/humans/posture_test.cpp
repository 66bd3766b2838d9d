// A human on flat ground with the real physics step: it stands, walks and
// runs on its own legs.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "humans/posture.h"
#include "humans_fixture.h"
#include "models/world_memory.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "world/land.h"

namespace {

class PostureTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        isHost = 1;
        float lowest = 1e9f;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            lowest = std::fmin(lowest, BoneRestOffset(b).y);
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, -lowest + 0.02f, 20};
        h = CreateHuman(&at, &identity, -1);
        ASSERT_NE(h, -1);
        humans[h].stanceHeight = 1.0f;
        humans[h].walkSpeed = 1.0f;
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    void Run(int ticks)
    {
        for (int t = 0; t < ticks; t++) {
            StepPhysics();
            gameTick++;
            for (int b = 0; b < HUMAN_BONE_COUNT; b++)
                ASSERT_TRUE(IsFiniteVec3(rigidBodies[humans[h].bones[b].bodyIndex].position)) << t << " " << b;
        }
    }

    float PelvisUp() const { return humans[h].bones[BONE_PELVIS].rotation.m[4]; }

    int h = -1;
};

TEST_F(PostureTest, AHumanStandsStillOnFlatGround)
{
    const float startY = humans[h].bones[BONE_PELVIS].position.y;
    Run(200);
    EXPECT_GT(PelvisUp(), 0.875f) << "upright";
    EXPECT_GT(humans[h].bones[BONE_PELVIS].position.y, startY - 0.3f) << "not sunk to the ground";
    EXPECT_EQ(humans[h].moveMode, MOVE_SUPPORTED);
    EXPECT_NE(humans[h].feet[0].state, FOOT_FREE);
}

} // namespace
