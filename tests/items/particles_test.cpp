/*
 * Checks the particle table: how particles are created, moved, bounced and stopped, and what
 * impacts, explosions, broken blocks and vehicle faces add to it. Creation and the Emit functions
 * append at particleCount, UpdateParticles advances the table by one tick, and the tests read the
 * slots directly. Tests that move particles first call FlatGround, which puts the terrain at
 * height 0. Some fill slots by hand to reach a state directly, and then have to raise
 * particleCount themselves.
 */
#include <cmath>

#include "items/particles.h"
#include "weapons_fixture.h"
#include "world/block_map.h"
#include "world/block_types.h"

namespace {

using ParticlesTest = WeaponsTest;

TEST_F(ParticlesTest, BounceKeepsAnEighthOfTheNormalSpeedAndCutsTheSidewaysPart)
{
    struct Case {
        Vec3 in;
        Vec3 normal;
        float restitution;
        float factor;
        Vec3 out;
    };
    // The speed into the surface is turned round and multiplied by restitution and factor: 0.2 x
    // 0.125 x 0.9375 = 0.0234375. The sideways speed loses up to 0.7 times the speed into the
    // surface, and the rest is multiplied by factor: (0.3 - 0.14) x 0.9375 = 0.15.
    const Case cases[] = {
        // Sideways 0.1 is below 0.7 x 0.2 and goes whole.
        {{0.1f, -0.2f, 0}, {0, 1, 0}, 0.125f, 0.9375f, {0, 0.0234375f, 0}},
        // Sideways 0.3 loses 0.14.
        {{0.3f, -0.2f, 0}, {0, 1, 0}, 0.125f, 0.9375f, {0.15f, 0.0234375f, 0}},
        // A wall: the normal is x.
        {{-0.2f, 0, 0.3f}, {1, 0, 0}, 0.125f, 0.9375f, {0.0234375f, 0, 0.15f}},
        // The debris rule: restitution 0.25.
        {{0, -0.2f, 0}, {0, 1, 0}, 0.25f, 0.9375f, {0, 0.046875f, 0}},
    };
    for (const Case& c : cases)
        ExpectVecNear(BounceVelocity(c.in, c.normal, c.restitution, c.factor), c.out, 1e-6f);
}

TEST_F(ParticlesTest, ASparkLandingOnFlatGroundBouncesFromItsDampedVelocity)
{
    FlatGround();
    const float d = 0.975f;
    const Vec3 start{5, 0.05f, 5};
    // Works back from the wanted speed. The update takes off gravity and then multiplies by the
    // damping, so y becomes (-0.2 / d + g - g) x d = -0.2 and x becomes 0.1, the first case of the
    // bounce test above.
    const Vec3 v{0.1f / d, -0.2f / d + EFFECT_GRAVITY, 0};
    const int i = CreateParticle(PARTICLE_SPARK, &start, &v, 0.1f);
    ASSERT_EQ(i, 0);
    UpdateParticles();
    ExpectVecNear(particles[i].velocity, Vec3{0, 0.0234375f, 0}, 1e-6f);
    // The step of 0.2 down from 0.05 would end below the ground, so the particle is put back 1/64
    // above it.
    EXPECT_NEAR(particles[i].position.y, 1.0f / 64.0f, 1e-5f);
    EXPECT_EQ(particles[i].life, 60);
}

TEST_F(ParticlesTest, ADropStopsAtItsFirstHitAndAFragmentStopsOnTheFloor)
{
    FlatGround();
    const Vec3 start{5, 0.05f, 5};
    const Vec3 down{0, -0.2f, 0};
    CreateParticle(PARTICLE_DROP, &start, &down, 1.0f);
    // Copies the drop and changes only its kind and spin, so both particles meet the ground with
    // the same motion. The slot is written by hand, which is why the count has to be set too.
    particles[1] = particles[0];
    particles[1].kind = PARTICLE_FRAGMENT;
    particles[1].spinSpeed = 0;
    particleCount = 2;
    UpdateParticles();
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        // Life and damping drop to zero along with the velocity, so the particle has come to rest
        // for good and not only for this tick.
        EXPECT_EQ(particles[i].life, 0);
        EXPECT_EQ(particles[i].damping, 0.0f);
        ExpectVecNear(particles[i].velocity, Vec3{0, 0, 0}, 0);
        EXPECT_NEAR(particles[i].position.y, 1.0f / 64.0f, 1e-5f);
    }
}

TEST_F(ParticlesTest, ADropInTheAirFacesTheViewAndAFragmentTurnsOnlyWithAPositiveSpin)
{
    FlatGround();
    // A quarter turn about y, different from the identity, so that a drop which kept its own basis
    // would be noticed.
    effectsViewBasis = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    // Fifty units up, one tick of falling can't reach the ground, which would stop the particles.
    const Vec3 high{5, 50, 5};
    CreateParticle(PARTICLE_DROP, &high, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(particles[0].size, 0.25f);
    EXPECT_FLOAT_EQ(particles[0].size2, 0.5f);
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const float spins[] = {-0.1f, 0.0f, 0.004f, 0.1f};
    // The limit is 1/240, about 0.00417. The spin 0.004 lies just below it and -0.1 is large but
    // negative, so of the four only 0.1 may turn its fragment.
    for (float spin : spins) {
        Particle* f = &particles[particleCount++];
        *f = Particle{};
        f->kind = PARTICLE_FRAGMENT;
        f->position = high;
        f->damping = 0.9975f;
        f->life = PARTICLE_LIFE_PERMANENT;
        f->basis = identity;
        f->spinAxis = Vec3{0, 1, 0};
        f->spinSpeed = spin;
    }
    UpdateParticles();
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(particles[0].basis.m[k], effectsViewBasis.m[k]);
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(spins[s]);
        // For a turn about y the first basis entry is the cosine of the angle, so it stays exactly
        // 1 only when no turn was applied.
        const bool turned = particles[1 + s].basis.m[0] != 1.0f;
        EXPECT_EQ(turned, spins[s] > 1.0f / 240.0f);
    }
}

TEST_F(ParticlesTest, CreationSetsTheValuesOfEachKind)
{
    struct Case {
        int kind;
        int32_t life;
        float gravity;
        float damping;
        float size;
        float size2;
    };
    // Created with a size of 2: a drop takes a quarter and a half of it as its two sizes, while
    // sparks and streaks take it unchanged for both.
    const Case cases[] = {
        {PARTICLE_DROP, 0xFFFF, EFFECT_GRAVITY, 0.9975f, 0.5f, 1.0f},
        {PARTICLE_SPARK, 60, EFFECT_GRAVITY, 0.975f, 2.0f, 2.0f},
        {PARTICLE_STREAK, 3, 0, 0.875f, 2.0f, 2.0f},
    };
    const Vec3 p{1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int i = CreateParticle(c.kind, &p, nullptr, 2.0f);
        ASSERT_GE(i, 0);
        EXPECT_EQ(particles[i].life, c.life);
        EXPECT_FLOAT_EQ(particles[i].gravity, c.gravity);
        EXPECT_FLOAT_EQ(particles[i].damping, c.damping);
        EXPECT_FLOAT_EQ(particles[i].size, c.size);
        EXPECT_FLOAT_EQ(particles[i].size2, c.size2);
    }
}

TEST_F(ParticlesTest, ADecalTakesItsBasisFromTheNormalAndSitsAbove)
{
    struct Case {
        Vec3 normal;     // not unit on purpose
        Vec3 u;
    };
    // |n.y| >= 0.707 takes x as the helper, anything else y.
    const Case cases[] = {
        {{0, 2, 0}, {0, 0, 1}},
        {{3, 0, 0}, {0, 0, -1}},
        {{0, 0, -4}, {-1, 0, 0}},
    };
    const Vec3 p{0, 0, 0};
    // The first basis row is helper cross normal, brought to unit length. For the normal (0, 1, 0)
    // the helper is x and the row is (0, 0, 1); for (1, 0, 0) the helper is y and the row is (0,
    // 0, -1).
    for (const Case& c : cases) {
        // For a decal the third argument is the surface normal, not a velocity.
        const int i = CreateParticle(PARTICLE_DECAL, &p, &c.normal, 0.5f);
        const Vec3 n = VecNormalized(c.normal);
        // The offset is 1/64 along the unit normal, so the length of the normal passed in must not
        // change it.
        ExpectVecNear(particles[i].position, VecScale(n, 1.0f / 64.0f), 1e-7f);
        ExpectVecNear(Mat3Row(particles[i].basis, 0), c.u, 1e-6f);
        ExpectVecNear(Mat3Row(particles[i].basis, 2), n, 1e-6f);
        EXPECT_EQ(particles[i].life, PARTICLE_LIFE_PERMANENT);
    }
    // Exactly at the limit the helper is x.
    const Vec3 edge{0.70710677f, 0.70710677f, 0};
    const Mat3 b = BasisFromNormal(edge);
    EXPECT_NEAR(b.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(b.m[2]), 1.0f, 1e-6f);
}

TEST_F(ParticlesTest, TheTableFillsUpAndAnExplosionAddsOnlyWhatFits)
{
    // Leaves room for four particles, while an explosion asks for 128. The burst has to end at the
    // table's limit, and later requests must leave the count alone.
    particleCount = MAX_PARTICLES - 4;
    const Vec3 p{0, 0, 0};
    EmitExplosionSparks(&p);
    EXPECT_EQ(particleCount, MAX_PARTICLES);
    EXPECT_EQ(particles[MAX_PARTICLES - 1].kind, PARTICLE_SPARK);
    EXPECT_EQ(CreateParticle(PARTICLE_SPARK, &p, nullptr, 1.0f), -1);
    EmitImpactParticles(1, &p, &p);
    EXPECT_EQ(particleCount, MAX_PARTICLES);
}

TEST_F(ParticlesTest, EventRecipesMakeTheirCountsWithSpeedsInRange)
{
    struct Case {
        int impact;
        int count;
        int kind;
        float minSpeed;
        float maxSpeed;
    };
    const Case cases[] = {
        {0, 1, PARTICLE_DECAL, 1.0f, 1.0f},   // the velocity is the given normal
        {1, 16, PARTICLE_DROP, 1.0f / 120, 1.0f / 120 + 1.0f / 30},
        {2, 8, PARTICLE_SPARK, 1.0f / 120, 1.0f / 120 + 1.0f / 30},
        {3, 4, PARTICLE_DROP, 1.0f / 120, 1.0f / 120 + 1.0f / 30},
        {7, 0, 0, 0, 0},
    };
    const Vec3 p{0, 1, 0};
    const Vec3 normal{0, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.impact);
        // Starts each recipe at slot 0, so the loop over c.count reads only the particles of this
        // case.
        particleCount = 0;
        EmitImpactParticles(c.impact, &p, &normal);
        ASSERT_EQ(particleCount, c.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(particles[i].kind, c.kind);
            // The decal row passes the same check because its velocity field holds the normal,
            // whose length is 1.
            const float s = VecLength(particles[i].velocity);
            EXPECT_GE(s, c.minSpeed - 1e-6f);
            EXPECT_LE(s, c.maxSpeed + 1e-6f);
        }
    }
    particleCount = 0;
    EmitExplosionSparks(&p);
    ASSERT_EQ(particleCount, 128);
    for (int i = 0; i < 128; i++) {
        const float s = VecLength(particles[i].velocity);
        EXPECT_GE(s, 1.0f / 3 - 1e-6f);
        EXPECT_LE(s, 1.0f / 3 + 1.0f / 15 + 1e-6f);
        // Sizes run from 1/64 up to 31/4096 more, about 0.0156 to 0.0232.
        EXPECT_GE(particles[i].size, 1.0f / 64);
        EXPECT_LE(particles[i].size, 1.0f / 64 + 31.0f / 4096);
    }
}

// Adds a block type with two square faces, at z = 0 and z = 1 of a unit cell, and a map 0 at the
// origin with cells of size 4. The base SetUp must run first because it resets the state that
// these steps fill.
class BlockShardsTest : public WeaponsTest {
protected:
    // Below 65536, so combining it with a tag in the top bits of a block value leaves that tag
    // intact.
    static constexpr int TYPE = 61000;
    BlockTypePart parts[2] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    };
    void SetUp() override
    {
        WeaponsTest::SetUp();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        blockTypes[TYPE].parts = parts;
        blockTypes[TYPE].partCount = 2;
    }
    void TearDown() override
    {
        // blockTypes outlives the test while parts belongs to the fixture object, so the entry
        // must be cleared before that object is gone.
        blockTypes[TYPE] = BlockType{};
        WeaponsTest::TearDown();
    }
};

TEST_F(BlockShardsTest, FourShardsWalkTheFaceEdgesBackwardsAndTheThirdSitsLower)
{
    const uint32_t value = 0x80000000u | TYPE;
    // The centre of the face, which spans 4 to 8 in x and y at z = 8. The shards share this point
    // as their third corner.
    const Vec3 hit{6, 6, 8};
    const Vec3 dir{0, 0, 64};
    // The call returns 0 here as well as for the refused cases in the next test, so the particle
    // count shows whether shards were made.
    EXPECT_EQ(EmitBlockParticles(0, 1, 1, 2, value, 0, &hit, &dir), 0);
    ASSERT_EQ(particleCount, 4);
    // Corners (corner + cell) x 4: c0 (4,4,8) c1 (8,4,8) c2 (8,8,8) c3 (4,8,8).
    const Vec3 c[4] = {{4, 4, 8}, {8, 4, 8}, {8, 8, 8}, {4, 8, 8}};
    // Each pair gives the two face corners of one shard, running against the corner order: 3 to 2,
    // 2 to 1, 1 to 0, then 0 to 3.
    const int order[4][2] = {{3, 2}, {2, 1}, {1, 0}, {0, 3}};
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(s);
        const Particle& p = particles[s];
        EXPECT_EQ(p.kind, PARTICLE_SHARD);
        EXPECT_EQ(p.life, SHARD_LIFE);
        ExpectVecNear(p.shardPoints[0], c[order[s][0]], 0);
        ExpectVecNear(p.shardPoints[1], c[order[s][1]], 0);
        ExpectVecNear(p.shardPoints[2], Vec3{6, s == 2 ? 6 - 0.0625f : 6, 8}, 0);
        // The direction of 64 arrives as a speed of 1, so it is scaled by 1/64.
        ExpectVecNear(p.shardVelocities[2], Vec3{0, 0, 1}, 0);
        EXPECT_FLOAT_EQ(p.shardRestLengths[0], 4.0f);
    }
}

TEST_F(BlockShardsTest, NoShardsWithoutThePropTagOrForAFaceOutsideTheType)
{
    const Vec3 hit{0, 0, 0};
    struct Case {
        int map;
        uint32_t value;
        int face;
    };
    // The top three bits of the value are the tag: 0x8 gives 100, which the shard test above uses,
    // 0x4 gives 010 and 0xA gives 101. The type has two faces, so 2 is the first index past them.
    const Case cases[] = {
        {0, 0x40000000u | TYPE, 0},   // not a prop
        {0, 0xA0000000u | TYPE, 0},   // tag 101
        {0, 0x80000000u | TYPE, 2},   // past the faces
        {0, 0x80000000u | TYPE, -2},  // negative face from a datagram
        {4, 0x80000000u | TYPE, 0},   // no such map
        {-1, 0x80000000u | TYPE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmitBlockParticles(c.map, 0, 0, 0, c.value, c.face, &hit, &hit), 0);
    EXPECT_EQ(particleCount, 0);
}

TEST_F(ParticlesTest, AShardFallsForItsFirst600TicksOnly)
{
    FlatGround();
    Particle* p = &particles[particleCount++];
    p->kind = PARTICLE_SHARD;
    p->gravity = EFFECT_GRAVITY;
    p->shardPoints[0] = Vec3{0, 50, 0};
    p->shardPoints[1] = Vec3{1, 50, 0};
    p->shardPoints[2] = Vec3{0, 50, 1};
    // Rest length k belongs to the edge from point k to the next one: 1, the square root of 2, and
    // 1. They match the placed points, so the springs start without tension.
    p->shardRestLengths[0] = 1;
    p->shardRestLengths[1] = std::sqrt(2.0f);
    p->shardRestLengths[2] = 1;
    // Life counts down, so this value puts the shard in the last tick in which it still moves.
    p->life = SHARD_LIFE - SHARD_MOVING_TICKS + 1;
    UpdateParticles();
    EXPECT_LT(p->shardPoints[0].y, 50.0f);
    // At rest lengths, falling together: the springs add nothing.
    EXPECT_FLOAT_EQ(p->shardVelocities[0].y, -EFFECT_GRAVITY);
    EXPECT_FLOAT_EQ(p->shardVelocities[1].y, -EFFECT_GRAVITY);
    const float y = p->shardPoints[0].y;
    // One lower than before, the shard has used up its moving ticks: it remains in the table but
    // its points must stay exactly where they are.
    p->life = SHARD_LIFE - SHARD_MOVING_TICKS;
    UpdateParticles();
    EXPECT_EQ(p->shardPoints[0].y, y);
}

TEST_F(ParticlesTest, VehiclePartFragmentsCoverTheFaceOnANineByNineGrid)
{
    const Vec3 corners[4] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
    const Vec3 still{0, 0, 0};
    const Vec3 hit{100, 100, 100};
    // The face is 8 by 8 and is sampled at 9 points each way, one unit apart, giving 81. The
    // particle at row a and column b has index 9a + b, so index 9 starts the second row at (0, 1,
    // 0).
    EmitQuadFragments(corners, &still, &hit, &still);
    ASSERT_EQ(particleCount, 81);
    // Row a runs from c0 towards c3, column b from the row start towards c1..c2.
    ExpectVecNear(particles[0].position, Vec3{0, 0, 0}, 0);
    ExpectVecNear(particles[8].position, Vec3{8, 0, 0}, 0);
    ExpectVecNear(particles[9].position, Vec3{0, 1, 0}, 0);
    ExpectVecNear(particles[80].position, Vec3{8, 8, 0}, 0);
    for (int i = 0; i < 81; i++) {
        EXPECT_EQ(particles[i].kind, PARTICLE_FRAGMENT);
        EXPECT_GE(particles[i].spinSpeed, -0.125f);
        EXPECT_LT(particles[i].spinSpeed, 0.125f);
    }
    // Only ten slots are left for 81 fragments; the surplus is dropped and the count ends at the
    // limit.
    particleCount = MAX_PARTICLES - 10;
    EmitQuadFragments(corners, &still, &hit, &still);
    EXPECT_EQ(particleCount, MAX_PARTICLES);
}

} // namespace
