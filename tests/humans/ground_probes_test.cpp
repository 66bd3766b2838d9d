// Ground probes ahead of a human on the flat terrain at height 0.
#include <cmath>

#include "humans/ground_probes.h"
#include "humans_fixture.h"
#include "sim/entity_delete.h"
#include "world/land.h"
#include "world/world_memory.h"

namespace {

class GroundProbesTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }

    void TearDown() override
    {
        ResetWorldMemory();
        HumansTest::TearDown();
    }

    int Make(float pelvisY)
    {
        const Mat3 identity = IdentityMat3();
        const Vec3 at{20, pelvisY, 20};
        const int h = CreateHuman(&at, &identity, -1);
        EXPECT_NE(h, -1);
        humans[h].nearVehicleCount = 0;
        return h;
    }
};

TEST_F(GroundProbesTest, FlatGroundSpeedsTheWalkUpAndHasNoRise)
{
    const int h = Make(1.0f);
    humans[h].walkSpeed = 0.5f;
    humans[h].groundRise = 0.1f;
    humans[h].groundVelocity = Vec3{1, 2, 3};
    humans[h].groundSpin = Vec3{4, 5, 6};
    SampleGroundAhead(h, PelvisGroundHeight(h));
    EXPECT_FLOAT_EQ(humans[h].walkSpeed, 0.53125f);
    EXPECT_FLOAT_EQ(humans[h].groundRise, 0.06875f);
    // The world under the pelvis: no ground motion.
    ExpectVec3Near(humans[h].groundVelocity, 0, 0, 0);
    ExpectVec3Near(humans[h].groundSpin, 0, 0, 0);
    for (int t = 0; t < 40; t++)
        SampleGroundAhead(h, PelvisGroundHeight(h));
    EXPECT_FLOAT_EQ(humans[h].walkSpeed, 1.0f);
    EXPECT_FLOAT_EQ(humans[h].groundRise, 0.0f);
}

TEST_F(GroundProbesTest, NoGroundInReachChangesNothing)
{
    // The pelvis probe misses: its own height stands in, and the four
    // probes 0.75 about it find nothing either.
    const int h = Make(10.0f);
    humans[h].walkSpeed = 0.5f;
    humans[h].groundVelocity = Vec3{1, 2, 3};
    SampleGroundAhead(h, PelvisGroundHeight(h));
    EXPECT_EQ(humans[h].walkSpeed, 0.5f);
    EXPECT_EQ(humans[h].groundVelocity.x, 1.0f);
}

TEST_F(GroundProbesTest, TheBalanceHeightEasesTowardTheStandingHeight)
{
    const int h = Make(1.0f);
    Human* hu = &humans[h];
    hu->stanceHeight = 1.0f;
    hu->speedMode = 0;
    hu->pitch = 0.0f;
    hu->groundRise = 0.0f;
    hu->torsoBasis = IdentityMat3();
    hu->torsoCentre = Vec3{20, 1.0f, 20};
    hu->balancePoint.y = 0.5f;  // kept within 1/8 of the torso centre first
    UpdateBalanceHeight(h, PelvisGroundHeight(h));
    // stand = (1 + 1) x (0.34375 + 0.21875) = 1.125 over ground 0.
    const float e = 0.875f;
    EXPECT_FLOAT_EQ(hu->balancePoint.y, e + 0.25f * (1.125f - e));

    // Running stance and a full rise use the other heights.
    hu->speedMode = 1;
    hu->groundRise = 2.0f;
    hu->balancePoint.y = 1.0f;
    UpdateBalanceHeight(h, PelvisGroundHeight(h));
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 1.0f + 0.25f * (1.25f - 1.0f));
}

TEST_F(GroundProbesTest, WithoutGroundTheBalanceHeightEasesToTheTorso)
{
    const int h = Make(10.0f);
    humans[h].torsoCentre = Vec3{20, 10.0f, 20};
    humans[h].balancePoint.y = 10.1f;
    UpdateBalanceHeight(h, PelvisGroundHeight(h));
    EXPECT_FLOAT_EQ(humans[h].balancePoint.y, 10.1f + 0.25f * (10.0f - 10.1f));
}

TEST_F(GroundProbesTest, ThePelvisGroundIsTheGroundWithinReachElseThePelvisHeight)
{
    // The probe reaches 1.75 below the pelvis: ground 0 is found from 1.3
    // and from 1.7, not from 1.8, where the pelvis height stands in.
    const struct
    {
        float pelvisY;
        float ground;
    } cases[] = {{1.3f, 0.0f}, {1.7f, 0.0f}, {1.8f, 1.8f}, {10.0f, 10.0f}};
    for (const auto& c : cases) {
        const int h = Make(c.pelvisY);
        EXPECT_EQ(PelvisGroundHeight(h), c.ground) << c.pelvisY;
        DeleteHuman(h);
    }
}

TEST_F(GroundProbesTest, TheBalanceProbesStartFromTheGivenPelvisGround)
{
    // Ground 0 lies under the pelvis, but the probes start 0.75 about the
    // height handed in: from 3 they find nothing and the balance point eases
    // to the torso; from 0.5 they find the ground as before.
    const int h = Make(1.0f);
    Human* hu = &humans[h];
    hu->stanceHeight = 1.0f;
    hu->speedMode = 0;
    hu->pitch = 0.0f;
    hu->groundRise = 0.0f;
    hu->torsoBasis = IdentityMat3();
    hu->torsoCentre = Vec3{20, 1.0f, 20};
    hu->balancePoint.y = 1.05f;
    UpdateBalanceHeight(h, 3.0f);
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 1.05f + 0.25f * (1.0f - 1.05f));
    hu->balancePoint.y = 0.9f;
    UpdateBalanceHeight(h, 0.5f);
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 0.9f + 0.25f * (1.125f - 0.9f));
}

} // namespace
