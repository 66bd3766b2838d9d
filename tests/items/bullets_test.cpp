#include <cmath>

#include "items/bullets.h"
#include "items/particles.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "weapons_fixture.h"
#include "world/block_map.h"
#include "world/block_types.h"

namespace {

using BulletTest = WeaponsTest;

TEST_F(BulletTest, TheFrameTakesXAsHelperForSteepShotsAndYOtherwise)
{
    struct Case {
        Vec3 velocity;
        Vec3 first;
    };
    const Case cases[] = {
        {{0, 0, -10}, {1, 0, 0}},         // level, along -z: helper y
        {{0, -10, 0}, {0, 0, 1}},         // straight down: helper x
        {{0, 0.7071f, -0.7071f}, {0, -0.7071f, -0.7071f}},   // |y| at 0.7071: helper x
        {{0, 0, 0}, {0, 0, 0}},           // no velocity: zero axes
    };
    const Vec3 at{0, 0, 0};
    for (const Case& c : cases) {
        const int i = CreateBullet(0, &at, &c.velocity, -1);
        ASSERT_GE(i, 0);
        ExpectVecNear(bullets[i].basis[2], VecNormalized(VecScale(c.velocity, -1)), 1e-6f);
        ExpectVecNear(bullets[i].basis[0], c.first, 1e-4f);
        EXPECT_EQ(bullets[i].life, BULLET_LIFE);
    }
    EXPECT_EQ(shotCount, 4);
    EXPECT_FLOAT_EQ(bullets[0].mass, 0.01f);
}

TEST_F(BulletTest, HumanDamageFollowsTheSpeedAndMultipliesHeadHits)
{
    struct Case {
        float mass;
        float speed;
        int bone;
        int damage;
    };
    const Case cases[] = {
        {0.01f, 10.15f, 1, 31},    // an AK-47 torso hit on its first tick
        {0.01f, 10.15f, 3, 124},   // the same on the head: 31 x 4
        {0.01f, 0.5f, 1, 0},       // negative becomes 0
        {0.01f, 3.0f, 3, 14},      // 7 below 10: x 2
        {0.01f, 5.0f, 3, 42},      // 14 in 10..24: x 3
        {0.016f, 7.0f, 3, 136},    // 34 from 25: x 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(BulletHumanDamage(c.mass, c.speed, c.bone), c.damage) << c.speed << " bone " << c.bone;
}

TEST_F(BulletTest, AnAk47BulletSlowsToAbout10Point15InItsFirstTick)
{
    FlatGround();
    const Vec3 at{0, 50, 0};
    const Vec3 v{0, 0, -10.66667f};
    CreateBullet(0, &at, &v, -1);
    UpdateBullets();
    const float s = VecLength(bullets[0].velocity);
    EXPECT_NEAR(s, 10.15f, 0.01f);
    EXPECT_EQ(BulletHumanDamage(bullets[0].mass, s, 1), 31);
    // The tick's segment and the tracer streak it leaves.
    ExpectVecNear(bullets[0].previousPosition, at, 0);
    ASSERT_EQ(particleCount, 1);
    EXPECT_EQ(particles[0].kind, PARTICLE_STREAK);
    EXPECT_EQ(particles[0].life, 3);
    ExpectVecNear(particles[0].velocity, at, 0);
    EXPECT_FLOAT_EQ(particles[0].size, 0.00762f);
}

// Every kind of bullet loses its own share of a level shot's speed to the
// air in a tick (drag x speed squared) and starts to fall.
TEST_F(BulletTest, EachKindSlowsByItsOwnDragAndFalls)
{
    struct Case {
        int kind;
        float speed;  // after one tick from 10 units a tick
    };
    const Case cases[] = {{0, 9.544f}, {1, 9.608f}, {2, 9.205f}, {3, 9.417f}};
    FlatGround();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        bulletCount = 0;
        const Vec3 at{0, 50, 0};
        const Vec3 v{0, 0, -10.0f};
        const int i = CreateBullet(c.kind, &at, &v, -1);
        ASSERT_NE(i, -1);
        UpdateBullets();
        EXPECT_NEAR(VecLength(bullets[i].velocity), c.speed, 0.002f);
        EXPECT_NEAR(bullets[i].velocity.y, -EFFECT_GRAVITY, 0.0005f);
    }
}

TEST_F(BulletTest, ABulletStopsAtTheWorldAndOnlyTheHostPostsTheImpact)
{
    FlatGround();
    for (int host = 0; host < 2; host++) {
        SCOPED_TRACE(host);
        bulletCount = 0;
        isHost = host;
        const int32_t eventsBefore = gameEventWrite;
        const Vec3 at{3, 0.5f, 3};
        const Vec3 v{0, -2, 0};
        CreateBullet(2, &at, &v, -1);
        UpdateBullets();
        EXPECT_EQ(bullets[0].life, 0);
        EXPECT_NEAR(bullets[0].position.y, 0.0f, 1e-5f);
        EXPECT_EQ(gameEventWrite - eventsBefore, host);
        if (host) {
            const GameEvent& e = gameEvents[eventsBefore];
            EXPECT_EQ(e.type, EVENT_IMPACT);
            ExpectVecNear(e.pointB, Vec3{0, 1, 0}, 1e-5f);
        }
        ExpireBullets();
        EXPECT_EQ(bulletCount, 0);
    }
}

TEST_F(BulletTest, ExpiryAgesEveryBulletAndTheMovedOneInTheSamePass)
{
    const Vec3 at{0, 0, 0};
    const Vec3 v{1, 0, 0};
    const int32_t lives[] = {1, 5, 0x10000, 1, 2};
    for (int32_t life : lives)
        bullets[CreateBullet(0, &at, &v, -1)].life = life;
    ExpireBullets();
    // Bullet 0 (life 1) dies, the last (2 -> 1) takes its place and is aged;
    // bullet 3 dies as the last record and only lowers the count.
    ASSERT_EQ(bulletCount, 3);
    EXPECT_EQ(bullets[0].life, 1);
    EXPECT_EQ(bullets[1].life, 4);
    EXPECT_EQ(bullets[2].life, 0x10000);
    ExpireBullets();
    EXPECT_EQ(bulletCount, 2);
}

TEST_F(BulletTest, TheTableRefusesTheBulletPastItsCapacityAndUnknownKinds)
{
    const Vec3 at{0, 0, 0};
    bulletCount = MAX_BULLETS - 1;
    EXPECT_EQ(CreateBullet(0, &at, &at, -1), MAX_BULLETS - 1);
    EXPECT_EQ(CreateBullet(0, &at, &at, -1), -1);
    bulletCount = 0;
    EXPECT_EQ(CreateBullet(4, &at, &at, -1), -1);
    EXPECT_EQ(CreateBullet(-1, &at, &at, -1), -1);
}

// A prop block at cell (30, 2, 30) of a 4-unit map whose parts stand one
// behind the other across a bullet's path along -z: part p at depth
// 0.2 + 0.04 p of the cell, so the part with the highest number is met first.
// A part breaks into the prop's bit 16 + p; the bullet is stopped and the
// host posts the break. The word has room for parts 0..7 only: bits 24-25
// are the prop's quarter turns and the kind sits above, so a higher part
// leaves a plain mark and the word as it was, its turns untouched.
TEST_F(BulletTest, ABulletBreaksThePropPartItHitsButNeverWritesPastThePartBits)
{
    FlatGround();
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 2, 1, 2, 4.0f);
    static BlockTypePart parts[14];
    for (int p = 0; p < 14; p++) {
        const float z = 0.2f + 0.04f * (float)p;
        parts[p] = BlockTypePart{{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}};
    }
    BlockType& bt = blockTypes[9];
    const BlockType saved = bt;
    bt = BlockType{};
    bt.parts = parts;
    const CellValue plain = CELL_KIND_BLOCK | 9;
    // Two quarter turns: bit 25, which the trace reads as part 9's broken
    // bit, so no case below meets part 9 of this word.
    const CellValue turned = plain | 0x02000000u;
    isHost = 1;
    struct Case
    {
        CellValue prop;
        int part;  // the part met first: the last of the type's parts
        bool breaks;
    };
    const Case cases[] = {
        {plain, 0, true}, {plain, 4, true}, {turned, 5, true}, {plain, 7, true}, {turned, 7, true},
        {plain, 8, false}, {turned, 8, false}, {plain, 9, false}, {plain, 12, false}, {plain, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " prop " << std::hex << c.prop);
        bt.partCount = c.part + 1;
        SetPropCell(0, 30, 2, 30, c.prop);
        ASSERT_EQ(GetPropCell(0, 30, 2, 30), c.prop);
        bulletCount = 0;
        const int32_t before = gameEventWrite;
        const Vec3 at{122, 10, 130};
        const Vec3 v{0, 0, -10.66667f};
        CreateBullet(0, &at, &v, -1);
        UpdateBullets();
        EXPECT_EQ(bullets[0].life, 0);
        // Stopped on the first part in its way.
        const float partZ = (30.0f + 0.2f + 0.04f * (float)c.part) * 4.0f;
        EXPECT_NEAR(bullets[0].position.z, partZ, 1e-3f);
        ASSERT_EQ(gameEventWrite, before + 1);
        EXPECT_EQ(gameEvents[before].type, c.breaks ? EVENT_PROP_HIT : EVENT_IMPACT);
        if (c.breaks) {
            EXPECT_EQ(gameEvents[before].args[3], c.part);
        }
        const CellValue after = GetPropCell(0, 30, 2, 30);
        EXPECT_EQ(after, c.breaks ? c.prop | (0x10000u << c.part) : c.prop);
        EXPECT_EQ(after & 0xFF00FFFFu, c.prop & 0xFF00FFFFu);
    }
    bt = saved;
}

} // namespace
