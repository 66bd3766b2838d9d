// Ground probes ahead of a human on the flat terrain at height 0.
#include <cmath>
#include <cstring>
#include <vector>

#include "humans/body_frames.h"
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
    SampleGroundAhead(h, PelvisGroundHeight(h), nullptr);
    EXPECT_FLOAT_EQ(humans[h].walkSpeed, 0.53125f);
    EXPECT_FLOAT_EQ(humans[h].groundRise, 0.06875f);
    // The world under the pelvis: no ground motion.
    ExpectVec3Near(humans[h].groundVelocity, 0, 0, 0);
    ExpectVec3Near(humans[h].groundSpin, 0, 0, 0);
    for (int t = 0; t < 40; t++)
        SampleGroundAhead(h, PelvisGroundHeight(h), nullptr);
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
    SampleGroundAhead(h, PelvisGroundHeight(h), nullptr);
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
    UpdateBalanceHeight(h, PelvisGroundHeight(h), nullptr);
    // stand = (1 + 1) x (0.34375 + 0.21875) = 1.125 over ground 0.
    const float e = 0.875f;
    EXPECT_FLOAT_EQ(hu->balancePoint.y, e + 0.25f * (1.125f - e));

    // Running stance and a full rise use the other heights.
    hu->speedMode = 1;
    hu->groundRise = 2.0f;
    hu->balancePoint.y = 1.0f;
    UpdateBalanceHeight(h, PelvisGroundHeight(h), nullptr);
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 1.0f + 0.25f * (1.25f - 1.0f));
}

TEST_F(GroundProbesTest, WithoutGroundTheBalanceHeightEasesToTheTorso)
{
    const int h = Make(10.0f);
    humans[h].torsoCentre = Vec3{20, 10.0f, 20};
    humans[h].balancePoint.y = 10.1f;
    UpdateBalanceHeight(h, PelvisGroundHeight(h), nullptr);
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

// A standing human, level, his torso's centre above (20, 20) at 1 and his
// balance point at 1.05: what the balance probes start from.
void StandForBalanceProbes(Human* hu)
{
    hu->stanceHeight = 1.0f;
    hu->speedMode = 0;
    hu->pitch = 0.0f;
    hu->groundRise = 0.0f;
    hu->torsoBasis = IdentityMat3();
    hu->torsoCentre = Vec3{20, 1.0f, 20};
    hu->balancePoint.y = 1.05f;
}

TEST_F(GroundProbesTest, TheBalanceProbesStartFromTheGivenPelvisGround)
{
    // Ground 0 lies under the pelvis, but the probes start 0.75 about the
    // height handed in: from 3 they find nothing and the balance point eases
    // to the torso; from 0.5 they find the ground as before.
    const int h = Make(1.0f);
    Human* hu = &humans[h];
    StandForBalanceProbes(hu);
    UpdateBalanceHeight(h, 3.0f, nullptr);
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 1.05f + 0.25f * (1.0f - 1.05f));
    hu->balancePoint.y = 0.9f;
    UpdateBalanceHeight(h, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(hu->balancePoint.y, 0.9f + 0.25f * (1.125f - 0.9f));
}

// The places the eight balance probes are made from, as the probes step
// them on flat ground at height 0 (each after the first starts from the
// ground the one before found): back by the spacing from the pelvis at the
// pelvis ground, then forward by it.
std::vector<Vec3> BalanceProbePlaces(const Human& h, float pelvisGround)
{
    const Vec3 heading = Mat3Row(HeadingFrame(h.yaw), 2);
    const Vec3 p = h.bones[BONE_PELVIS].position;
    const Vec3 step =
        VecScale(VecSub(Vec3{h.balanceVelocity.x, 0.0f, h.balanceVelocity.z}, VecScale(heading, 0.015625f)), 3.75f);
    Vec3 q{p.x - step.x, pelvisGround - step.y, p.z - step.z};
    std::vector<Vec3> places;
    for (int k = 0; k < 8; k++) {
        places.push_back(q);
        q.y = 0.0f;
        q = VecAdd(q, step);
    }
    return places;
}

TEST_F(GroundProbesTest, TheSecondBalanceProbeFromTheSharedProbesPlaceTakesItsResult)
{
    // A shared probe claims ground 0.4 high at the place of balance probe k
    // (the real ground is at 0). Made from the second probe's place, that
    // probe takes 0.4 and the later ones start from there and find 0 again,
    // so the mean is 0.4 / 8 above the ground. From a place one float step
    // aside, from another probe's place (where the second probe never
    // lands on a level walk), or with none shared, every probe traces and
    // finds 0.
    const struct
    {
        int k;
        bool aside;
        float mean;
    } cases[] = {{1, false, 0.05f}, {1, true, 0.0f}, {0, false, 0.0f}, {4, false, 0.0f}, {-1, false, 0.0f}};
    for (const auto& c : cases) {
        const int h = Make(1.0f);
        Human* hu = &humans[h];
        hu->yaw = 0.37f;
        hu->balanceVelocity = Vec3{0.021f, 0.0f, -0.013f};
        StandForBalanceProbes(hu);
        const std::vector<Vec3> places = BalanceProbePlaces(*hu, 0.0f);
        GroundProbe shared{};
        shared.hit = 1;
        shared.result.point = Vec3{-3.0f, 0.4f, 11.0f};
        shared.place = c.k >= 0 ? places[c.k] : Vec3{};
        if (c.aside)
            shared.place.x = std::nextafter(shared.place.x, 1e9f);
        UpdateBalanceHeight(h, 0.0f, c.k >= 0 ? &shared : nullptr);
        // stand = (1 + 1) x (0.34375 + 0.21875) = 1.125 over the mean.
        EXPECT_FLOAT_EQ(hu->balancePoint.y, 1.05f + 0.25f * (c.mean + 1.125f - 1.05f)) << c.k << " " << c.aside;
        DeleteHuman(h);
    }
}

TEST_F(GroundProbesTest, TheFirstProbeAheadIsKeptWithItsPlaceAndResult)
{
    // On flat ground at 0 the first probe ahead, from the pelvis's spot at
    // the pelvis ground, hits halfway down; above reach it misses.
    const struct
    {
        float pelvisY;
        int hit;
    } cases[] = {{1.3f, 1}, {10.0f, 0}};
    for (const auto& c : cases) {
        const int h = Make(c.pelvisY);
        const float g0 = PelvisGroundHeight(h);
        GroundProbe first{};
        SampleGroundAhead(h, g0, &first);
        const Vec3 p = humans[h].bones[BONE_PELVIS].position;
        ExpectVec3Near(first.place, p.x, g0, p.z);
        EXPECT_EQ(first.hit, c.hit) << c.pelvisY;
        if (c.hit) {
            EXPECT_EQ(first.result.point.y, 0.0f);
            EXPECT_EQ(first.result.fraction, 0.5f);
        }
        DeleteHuman(h);
    }
}

} // namespace
