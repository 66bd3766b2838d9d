#include <vector>

#include "humans/human.h"
#include "items/bullets.h"
#include "items/guns.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "weapons_fixture.h"

namespace {

struct GunValues {
    int type;
    int bulletKind;
    int fireInterval;
    float muzzleSpeed;
    float spread;
    float mass;
};
const GunValues GUNS[] = {
    {ITEM_AK47, 0, 8, 10.66667f, 1.0f / 12, 5},
    {ITEM_MAGNUM, 3, 30, 7.666667f, 1.0f / 30, 1.25f},
    {ITEM_9MM, 2, 30, 6.666667f, 1.0f / 30, 1},
};

class GunTest : public WeaponsTest {
protected:
    static constexpr int GUN = 0;
    static constexpr int MAGAZINE = 1;
    void SetUp() override
    {
        WeaponsTest::SetUp();
        for (const GunValues& g : GUNS) {
            ItemType* t = &itemTypes[g.type];
            t->isGun = 1;
            t->bulletKind = g.bulletKind;
            t->fireInterval = g.fireInterval;
            t->muzzleSpeed = g.muzzleSpeed;
            t->spread = g.spread;
            t->mass = g.mass;
        }
        isHost = 1;
        roundState = ROUND_STATE_RUNNING;
        humans[0].inUse = 1;
        humans[0].playerIndex = 4;
    }
    // A held gun of the given type with a magazine of `cartridges`, its
    // body at rest pointing along -z (third row +z).
    void Gun(int type, int cartridges)
    {
        Item* gun = &items[GUN];
        gun->inUse = 1;
        gun->type = type;
        gun->mass = itemTypes[type].mass;
        gun->holderHuman = 0;
        gun->childCount = 1;
        gun->children[0] = MAGAZINE;
        items[MAGAZINE].inUse = 1;
        items[MAGAZINE].count = cartridges;
        const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const Vec3 at{0, 10, 0};
        const float inertia[3] = {1, 1, 1};
        gun->bodyIndex = CreateRigidBody(3, &at, &identity, nullptr, gun->mass, inertia);
    }
    // Runs ticks 1..n with the trigger pattern; the ticks a shot left.
    std::vector<int> Run(int n, bool (*held)(int tick))
    {
        std::vector<int> shots;
        for (int tick = 1; tick <= n; tick++) {
            const int before = shotCount;
            items[GUN].useInput = held(tick) ? 1u : 0u;
            FireGun(GUN);
            items[GUN].previousUseInput = items[GUN].useInput;
            if (shotCount != before)
                shots.push_back(tick);
        }
        return shots;
    }
};

TEST_F(GunTest, AnAutomaticGunFiresOnTheSecondTickAndThenEveryInterval)
{
    Gun(ITEM_AK47, 30);
    EXPECT_EQ(Run(26, [](int) { return true; }), (std::vector<int>{2, 10, 18, 26}));
}

TEST_F(GunTest, AMagazineOfThirtyGivesExactlyThirtyShots)
{
    Gun(ITEM_AK47, 30);
    const std::vector<int> shots = Run(400, [](int) { return true; });
    EXPECT_EQ(shots.size(), 30u);
    EXPECT_EQ(items[GUN].count, 0);
    EXPECT_EQ(items[MAGAZINE].count, 0);
    EXPECT_EQ(bulletCount, 30);
}

TEST_F(GunTest, OnePerPressGunsFireAtTheirThresholdOfEachPress)
{
    struct Case {
        int type;
        bool (*pattern)(int);
        std::vector<int> shots;
    };
    const Case cases[] = {
        // Press 1..4, release 5, press 6..9: the 9mm fires at 2 and 7 despite
        // its 30-tick interval.
        {ITEM_9MM, [](int t) { return t != 5; }, {2, 7}},
        // Held for good: one shot only.
        {ITEM_9MM, [](int) { return true; }, {2}},
        // The Magnum needs six ticks: 1..5 gives nothing, then 7..14 fires at 12.
        {ITEM_MAGNUM, [](int t) { return t <= 5 || t >= 7; }, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ResetEverything();
        SetUp();
        Gun(c.type, 10);
        EXPECT_EQ(Run(14, c.pattern), c.shots);
    }
}

TEST_F(GunTest, NoShotWithoutAHolderARunningRoundOrACartridgeButTheCooldownRuns)
{
    Gun(ITEM_AK47, 0);
    items[GUN].cooldown = 5;
    EXPECT_TRUE(Run(4, [](int) { return true; }).empty());
    EXPECT_EQ(items[GUN].cooldown, 1);
    items[MAGAZINE].count = 3;
    items[GUN].holderHuman = -1;
    items[GUN].cooldown = 5;
    EXPECT_TRUE(Run(3, [](int) { return true; }).empty());
    EXPECT_EQ(items[GUN].cooldown, 2);
    items[GUN].holderHuman = 0;
    roundState = ROUND_STATE_OVER;
    EXPECT_TRUE(Run(5, [](int) { return true; }).empty());
}

TEST_F(GunTest, AShotCarriesTheGunsVelocityPostsItsEventAndKicksTheGunBack)
{
    Gun(ITEM_AK47, 1);
    RigidBody* body = &rigidBodies[items[GUN].bodyIndex];
    body->velocity = Vec3{1, 0, 0};
    const int32_t eventsBefore = gameEventWrite;
    const std::vector<int> shots = Run(2, [](int) { return true; });
    ASSERT_EQ(shots.size(), 1u);
    const Bullet& b = bullets[0];
    // W = R - 10.66667 z + V with |R| <= 1/12 and z = (0, 0, 1).
    EXPECT_NEAR(b.velocity.x, 1.0f, 1.0f / 12 + 1e-5f);
    EXPECT_NEAR(b.velocity.z, -10.66667f, 1.0f / 12 + 1e-5f);
    EXPECT_EQ(b.ownerPlayer, 4);
    EXPECT_EQ(gameEventWrite, eventsBefore + 1);
    const GameEvent& e = gameEvents[eventsBefore];
    EXPECT_EQ(e.type, EVENT_SHOT);
    ExpectVecNear(e.pointA, Vec3{-1, 10, 0}, 0);   // one tick back
    EXPECT_EQ(e.args[1], GUN);
    // Recoil: 2 x 0.01 / 5 of the shot's direction taken off (+z back).
    EXPECT_GT(body->velocity.z, 0.03f);
    EXPECT_LT(body->velocity.x, 1.0f);
    EXPECT_EQ(items[GUN].cooldown, 8);
}

// The recoil's spin: the shot's direction d (no spread here) pushed through
// the lever 0.03125 along the gun's second row and 0.625 back along its
// third, times 2 x bullet mass / gun mass, on a turned gun.
TEST_F(GunTest, TheRecoilSpinsTheGunAboutItsLever)
{
    itemTypes[ITEM_MAGNUM].spread = 0.0f;
    Gun(ITEM_MAGNUM, 1);
    RigidBody* body = &rigidBodies[items[GUN].bodyIndex];
    const Quat q = {0.2f, -0.5f, 0.3f, 0.787401f};
    ZDMakeMat3FromQuat(&body->rotation, &q);
    const Vec3 v{1.0f, -0.5f, 2.0f};
    body->velocity = v;
    body->angularMomentum = Vec3{0, 0, 0};
    ASSERT_EQ(Run(40, [](int) { return true; }).size(), 1u);

    const float* m = body->rotation.m;
    const Vec3 row1{m[3], m[4], m[5]}, row2{m[6], m[7], m[8]};
    const float speed = 7.666667f;
    const Vec3 d{v.x - speed * row2.x, v.y - speed * row2.y, v.z - speed * row2.z};
    const Vec3 lever{0.03125f * row1.x - 0.625f * row2.x, 0.03125f * row1.y - 0.625f * row2.y,
                     0.03125f * row1.z - 0.625f * row2.z};
    const float f = 2.0f * 0.016f / 1.25f;
    const Vec3 spin{f * (lever.y * d.z - lever.z * d.y), f * (lever.z * d.x - lever.x * d.z),
                    f * (lever.x * d.y - lever.y * d.x)};
    ExpectVecNear(body->angularMomentum, spin, 1e-5f);
    ExpectVecNear(body->velocity, Vec3{v.x - f * d.x, v.y - f * d.y, v.z - f * d.z}, 1e-5f);
}

} // namespace

namespace {

class MadeGunTest : public WeaponsTest {};

// Guns and magazines as the item code makes them: an AK-47 with a full
// magazine fires exactly 30 shots, the Auto 5 its own 300 without one.
TEST_F(MadeGunTest, MagazinesAsCreatedHoldTheirCartridges)
{
    vl_SetupItemTypes();
    isHost = 1;
    roundState = ROUND_STATE_RUNNING;
    humans[0].inUse = 1;
    humans[0].playerIndex = 0;
    struct Case {
        int gun;
        int magazine;   // -1 none
        int shots;
    };
    const Case cases[] = {{ITEM_AK47, ITEM_AK47_MAGAZINE, 30}, {ITEM_AUTO_5, -1, 300}};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        const Vec3 at{0, 10, 0};
        const int gun = vl_CreateItem(c.gun, &at, nullptr, &identity);
        ASSERT_GE(gun, 0);
        if (c.magazine >= 0) {
            const int magazine = vl_CreateItem(c.magazine, &at, nullptr, &identity);
            ASSERT_GE(magazine, 0);
            items[gun].children[items[gun].childCount++] = magazine;
            items[magazine].parentItem = gun;
        }
        items[gun].holderHuman = 0;
        const int before = shotCount;
        for (int tick = 0; tick < 3000; tick++) {
            items[gun].useInput = 1;
            FireGun(gun);
        }
        EXPECT_EQ(shotCount - before, c.shots);
        bulletCount = 0;
    }
}

} // namespace
