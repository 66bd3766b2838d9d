// A clean world for every human test: every folder's tables at their
// start-up state and the bone templates filled, as world start-up leaves
// them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "app/reset_everything.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "sim/physics_step.h"

class HumansTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        SetupBoneTemplates();
    }

    void TearDown() override { physicsStageHook = IgnorePhysicsStage; }
};

inline Mat3 IdentityMat3()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// The heading frame of angle t: the identity turned about +y.
Mat3 HeadingMat3(float t);

// Rotation about a unit axis by angle t, built with the library's turn.
Mat3 AxisAngleMat3(Vec3 axis, float t);

inline void ExpectVec3Near(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

inline bool IsFiniteVec3(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
