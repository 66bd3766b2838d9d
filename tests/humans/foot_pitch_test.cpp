// Foot pitch at a general heading: only the reach of each foot along the
// heading's back axis tips it, never the reach across it.
#include <cmath>

#include "humans/human_tick.h"
#include "humans_fixture.h"

namespace {

class FootPitchTest : public HumansTest
{
};

// A point at `back` along the heading's back axis and `side` across it
// from the pelvis, at heading yaw.
Vec3 AroundPelvis(Vec3 pelvis, float yaw, float back, float side, float up)
{
    const Vec3 backAxis{-std::sin(yaw), 0.0f, std::cos(yaw)};
    const Vec3 sideAxis{std::cos(yaw), 0.0f, std::sin(yaw)};
    return Vec3{pelvis.x + back * backAxis.x + side * sideAxis.x, pelvis.y + up,
                pelvis.z + back * backAxis.z + side * sideAxis.z};
}

TEST_F(FootPitchTest, EachFootTipsWithItsReachBehindThePelvisAtAnyHeading)
{
    struct Case
    {
        float yaw;
        float leftBack, leftSide;
        float rightBack, rightSide;
        float leftPitch, rightPitch;
    };
    // pitch = 3 (0.1875 - back) when back > 0.1875, at most -pi/2 down.
    const Case cases[] = {
        {0.7f, 0.5f, 0.3f, 0.25f, -0.4f, -0.9375f, -0.1875f},
        {-2.2f, 0.3125f, -0.35f, 0.6875f, 0.2f, -0.375f, -1.5f},
        {2.9f, 0.1f, 0.9f, 1.2f, -0.1f, 0.0f, -1.5707964f},
        {-0.45f, -0.6f, -0.8f, 0.4375f, 0.45f, 0.0f, -0.75f},
    };
    const Vec3 pelvis{12.5f, 1.1f, -7.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        humans[0].yaw = c.yaw;
        humans[0].feet[0].pitch = -0.2f;
        humans[0].feet[1].pitch = -0.6f;
        humans[0].bones[BONE_PELVIS].position = pelvis;
        humans[0].bones[BONE_LEFT_FOOT].position = AroundPelvis(pelvis, c.yaw, c.leftBack, c.leftSide, -0.9f);
        humans[0].bones[BONE_RIGHT_FOOT].position = AroundPelvis(pelvis, c.yaw, c.rightBack, c.rightSide, -0.85f);
        UpdateFootPitch(0);
        EXPECT_NEAR(humans[0].feet[0].pitch, c.leftPitch, 1e-5f);
        EXPECT_NEAR(humans[0].feet[1].pitch, c.rightPitch, 1e-5f);
        EXPECT_EQ(humans[0].feet[0].previousPitch, -0.2f);
        EXPECT_EQ(humans[0].feet[1].previousPitch, -0.6f);
    }
}

} // namespace
