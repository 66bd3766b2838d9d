// A clean simulation world for every test: every folder's tables at their
// start-up state (ResetEverything: the game LCG at its start state, no stage
// hook, the game tick's globals cleared).
#pragma once

#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "foundation/game_random.h"
#include "humans/human.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "sim/physics_step.h"
#include "vehicles/vehicle.h"

class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
    }

    void TearDown() override { physicsStageHook = IgnorePhysicsStage; }
};

inline Mat3 IdentityMat3()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

inline void ExpectVec3Near(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}
