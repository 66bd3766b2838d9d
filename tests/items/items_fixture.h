// A clean world for item tests: every table at its start-up state, the item
// types set up from an empty folder (no model files: every value comes from
// code), and the working folder restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/reset_everything.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/game_state.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

class ItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
    }

    void TearDown() override
    {
        ResetEverything();
    }

    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
};

inline Mat3 Identity()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

// Creates an item of the type at p at rest with the identity rotation.
inline int MakeItem(int type, Vec3 p = {0, 0, 0})
{
    const Mat3 r = Identity();
    return vl_CreateItem(type, &p, nullptr, &r);
}

inline void ExpectNear(const Vec3& v, Vec3 want, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, want.x, tolerance);
    EXPECT_NEAR(v.y, want.y, tolerance);
    EXPECT_NEAR(v.z, want.z, tolerance);
}
