/*
 * Sets off item 0 at the origin among humans placed at known distances and checks who dies, how
 * hard the bodies are pushed and who is charged. The two rule callbacks are replaced by recorders
 * that fill global lists, emptied before each test. As the item sits at the origin, a human's
 * coordinate is also the distance to the blast.
 */
#include <cmath>
#include <vector>

#include "humans/human.h"
#include "items/explosions.h"
#include "items/item.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "weapons_fixture.h"

namespace {

// One record serves both recorders. Team damage names no victim, so its entry holds -1 there.
struct Charge {
    int owner;
    int victim;
    int amount;
};
std::vector<Charge> crimes;
std::vector<Charge> teamDamage;
void RecordCrime(int owner, int victim, int points) { crimes.push_back({owner, victim, points}); }
void RecordTeamDamage(int owner, int damage) { teamDamage.push_back({owner, -1, damage}); }

class ExplosionTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        crimes.clear();
        teamDamage.clear();
        weaponRuleCalls.addCrimePoints = RecordCrime;
        weaponRuleCalls.applyTeamDamage = RecordTeamDamage;
        items[0].inUse = 1;
        items[0].position = Vec3{0, 0, 0};
        // No owner unless a test sets one; a zero here would credit player 0.
        items[0].ownerPlayer = -1;
    }
    // A human whose bones all sit at `at` on bodies of the given mass.
    int AddHuman(int h, const Vec3& at, int player, float mass = 4.0f)
    {
        humans[h].inUse = 1;
        humans[h].health = 100;
        humans[h].playerIndex = player;
        const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const float inertia[3] = {1, 1, 1};
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            // With all bones on one point, each bone is equally far from the blast, so the result
            // does not depend on which of them is measured.
            humans[h].bones[b].position = at;
            humans[h].bones[b].mass = mass;
            // The null velocity starts the body at rest, so any speed after the blast is the push
            // alone.
            humans[h].bones[b].bodyIndex = CreateRigidBody(0, &at, &identity, nullptr, mass, inertia);
        }
        return h;
    }
    float PushSpeed(int h, int bone = 0) { return VecLength(rigidBodies[humans[h].bones[bone].bodyIndex].velocity); }
};

TEST_F(ExplosionTest, KillsInsideFourPushesInsideEightAndLeavesTheRest)
{
    struct Case {
        float distance;
        int health;
        float push;   // 0.013183594 (8 - d)^2 x 8 / (4 + 8)
    };
    // At distance 3 the push is 0.013183594 x 25 x 8 / 12, about 0.22. The limits are strict:
    // exactly 4 survives and exactly 8 feels nothing.
    const Case cases[] = {
        {3.0f, 0, 0.013183594f * 25 * (8.0f / 12)},
        {4.0f, 100, 0.013183594f * 16 * (8.0f / 12)},   // d^2 = 16: pushed, alive
        {7.0f, 100, 0.013183594f * 1 * (8.0f / 12)},
        {8.0f, 100, 0},                                 // d^2 = 64: untouched
    };
    for (int k = 0; k < 4; k++)
        AddHuman(k, Vec3{cases[k].distance, 0, 0}, -1);
    ExplodeItem(0);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(cases[k].distance);
        EXPECT_EQ(humans[k].health, cases[k].health);
        EXPECT_NEAR(PushSpeed(k), cases[k].push, 1e-6f);
        if (cases[k].push > 0) {
            EXPECT_GT(rigidBodies[humans[k].bones[0].bodyIndex].velocity.x, 0.0f);   // outward
        }
    }
}

TEST_F(ExplosionTest, TheMassFactorHasAFloorOnlyAboveFiftySixAndTheCentreGetsNoPush)
{
    struct Case {
        float mass;
        float factor;
    };
    // The factor is 8 / (mass + 8), at least 0.125. Mass 8 gives 0.5 and mass 56 reaches the floor
    // exactly, while 120 would give 0.0625 and is raised to 0.125.
    const Case cases[] = {{8, 0.5f}, {56, 0.125f}, {120, 0.125f}};
    for (int k = 0; k < 3; k++)
        AddHuman(k, Vec3{0, 6, 0}, -1, cases[k].mass);
    // At the very centre there is no outward direction, so this human must die without being
    // pushed.
    AddHuman(3, Vec3{0, 0, 0}, -1);
    ExplodeItem(0);
    // All three stand at distance 6, so the squared term is (8 - 6)^2 = 4.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(PushSpeed(k), 0.013183594f * 4 * cases[k].factor, 1e-7f);
    EXPECT_EQ(PushSpeed(3), 0.0f);
    EXPECT_EQ(humans[3].health, 0);
}

TEST_F(ExplosionTest, TheOwnerIsChargedForOthersButNotForHimself)
{
    // Players 1 and 2 share a corporation, which is what makes human 1 a teammate of the thrower.
    players[1].corporation = 2;
    players[2].corporation = 2;
    players[3].corporation = 4;
    items[0].ownerPlayer = 1;
    AddHuman(0, Vec3{1, 0, 0}, 1);    // the thrower
    AddHuman(1, Vec3{0, 1, 0}, 2);    // a teammate
    AddHuman(2, Vec3{0, 0, 1}, 3);    // an enemy
    AddHuman(3, Vec3{0, 0, 2}, -1);   // nobody's
    ExplodeItem(0);
    // Four humans die but just two crimes are recorded. The sizes are asserted first because the
    // lines below index into the lists.
    ASSERT_EQ(crimes.size(), 2u);
    EXPECT_EQ(crimes[0].victim, 2);
    EXPECT_EQ(crimes[1].victim, 3);
    EXPECT_EQ(crimes[0].amount, 100);
    ASSERT_EQ(teamDamage.size(), 1u);
    EXPECT_EQ(teamDamage[0].owner, 1);
    // The charge equals the full health of 100 that the blast took.
    EXPECT_EQ(teamDamage[0].amount, 100);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(humans[k].health, 0);
}

TEST_F(ExplosionTest, WithoutAnOwnerNobodyIsCredited)
{
    // The item keeps the owner -1 from SetUp, so the death of a player's human must reach neither
    // list.
    AddHuman(0, Vec3{1, 0, 0}, 1);
    ExplodeItem(0);
    EXPECT_EQ(humans[0].health, 0);
    EXPECT_TRUE(crimes.empty());
    EXPECT_TRUE(teamDamage.empty());
}

} // namespace
