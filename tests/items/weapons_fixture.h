// Shared fixture of the weapon and effect tests: every test starts from the
// start-up state; a test that needs ground calls FlatGround() (terrain at
// height 0 over the whole land), taken back in TearDown.
#pragma once

#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "foundation/vec3_ops.h"
#include "world/land.h"
#include "world/world_memory.h"

class WeaponsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override
    {
        if (groundMade)
            ResetWorldMemory();
        ResetEverything();
    }
    void FlatGround()
    {
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        groundMade = true;
    }
    bool groundMade = false;
};

inline void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
