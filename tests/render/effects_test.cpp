// The effects pass and the muzzle flashes: sort keys and order, the alpha
// formulas, quad corners and colours, glass staging (normals and the vertex
// limit), tracer lines, flash geometry, and both passes drawn for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "items/item.h"
#include "items/particles.h"
#include "models/sphere_meshes.h"
#include "models/world_assets.h"
#include "render/effects.h"
#include "render/light_state.h"
#include "render/muzzle_flash.h"
#include "render/procedural_textures.h"
#include "render/shader_programs.h"
#include "support/gl_context.h"

namespace {

Mat3 Identity()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

struct BatchVertex
{
    float x, y, z, u, v, r, g, b, a;
};

BatchVertex VertexAt(int i)
{
    const float* f = &batchState.vertices[i * BATCH_FLOATS_PER_VERTEX];
    return BatchVertex{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

int AddParticle(int kind, int life, Vec3 position, float size = 1.0f)
{
    const int i = particleCount++;
    Particle& p = particles[i];
    p = Particle{};
    p.kind = kind;
    p.life = life;
    p.position = position;
    p.size = size;
    p.basis = Identity();
    return i;
}

class Effects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetParticles();
        ResetItemTables();
        ResetLightState();
    }
    void TearDown() override
    {
        ResetParticles();
        ResetItemTables();
    }
};

// ---------------------------------------------------------------------------
// Order and alphas
// ---------------------------------------------------------------------------

TEST_F(Effects, SortKeysScaleViewDepthAndWrapBelowTheRange)
{
    const Vec3 back{0, 0, 1};
    const struct
    {
        float depth;
        uint32_t key;
    } cases[] = {
        {0.0f, 16777216u},     {1.0f, 16778240u},      {-1.0f, 16776192u},      {0.5f, 16777728u},
        {-16384.0f, 0u},       {-16385.0f, 0xFFFFFC00u}, {-0.0009765625f, 16777215u},
    };
    for (const auto& c : cases) {
        const Vec3 p{3.0f, -7.0f, c.depth};
        EXPECT_EQ(EffectSortKey(&p, &back), c.key) << c.depth;
    }
    // The key follows the back axis, not a fixed world axis.
    const Vec3 side{1, 0, 0}, p{2.0f, 0.0f, 100.0f};
    EXPECT_EQ(EffectSortKey(&p, &side), 16777216u + 2048u);
}

TEST_F(Effects, SortPutsTheFarthestFirstAndWrappedKeysLast)
{
    const Vec3 back{0, 0, 1};  // the view looks along -z: more negative z is farther
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, -5});
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, -100});
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, 3});
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, -20000});  // below -16384: wraps
    AddParticle(99, 60, Vec3{0, 0, -50});                 // unknown kinds take part in the sort
    SortEffects(&back);
    EXPECT_EQ(sortCount, 5);
    const int want[] = {1, 4, 0, 2, 3, -1};
    for (int j = 0; j < 6; j++)
        EXPECT_EQ(sortOrder[j], want[j]) << j;
}

TEST_F(Effects, QuadAndTracerAlphas)
{
    const struct
    {
        int life;
        float alpha;
    } quads[] = {{60, 1.0f}, {0xFFFF, 1.0f}, {32, 1.0f}, {31, 0.96875f}, {16, 0.5f}, {1, 0.03125f}, {0, 0.0f}};
    for (const auto& c : quads)
        EXPECT_FLOAT_EQ(EffectQuadAlpha(c.life), c.alpha) << c.life;
    const struct
    {
        int life;
        float tail, head;
    } tracers[] = {{3, 0.5f, 0.5f}, {2, 0.25f, 0.5f}, {1, 0.0f, 0.25f}, {0, 0.0f, 0.0f}, {10, 0.5f, 0.5f}};
    for (const auto& c : tracers) {
        float tail = -1, head = -1;
        TracerAlphas(c.life, &tail, &head);
        EXPECT_FLOAT_EQ(tail, c.tail) << c.life;
        EXPECT_FLOAT_EQ(head, c.head) << c.life;
    }
}

// ---------------------------------------------------------------------------
// Quads
// ---------------------------------------------------------------------------

TEST_F(Effects, SparksFaceTheCameraMarksAndBloodLieOnTheirSurface)
{
    lightAmbient = Vec3{0.8f, 0.5f, 0.5f};
    // Camera right = (0, 0, -1), up = (0, 1, 0), back = (1, 0, 0).
    const Mat3 camera{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    const Vec3 back{1, 0, 0};
    AddParticle(PARTICLE_SPARK, 16, Vec3{-10, 2, 0}, 0.5f);  // nearest (largest x)
    const int mark = AddParticle(PARTICLE_DECAL, 0xFFFF, Vec3{-20, 0, 0}, 2.0f);
    particles[mark].basis = Mat3{{1, 0, 0, 0, 0, 1, 0, 1, 0}};  // lying on the floor
    const int blood = AddParticle(PARTICLE_DROP, 0xFFFF, Vec3{-30, 0, 0}, 1.0f);
    particles[blood].basis = Mat3{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    AddParticle(PARTICLE_FRAGMENT, 10, Vec3{-40, 0, 0});
    AddParticle(PARTICLE_STREAK, 3, Vec3{-50, 0, 0});
    AddParticle(-3, 3, Vec3{-60, 0, 0});
    SortEffects(&back);
    QueueEffectQuads(&camera);
    EXPECT_EQ(batchState.mode, BATCH_QUADS);
    ASSERT_EQ(batchState.vertexCount, 12);  // three quads, far to near: blood, mark, spark
    const struct
    {
        int vertex;
        BatchVertex want;
    } cases[] = {
        // Blood at x -30, half-axes (0, 1, 0) and (0, 0, 1): P - a + b first.
        {0, {-30, -1, 1, 0, 1, 0.2f, 0, 0, 1}},
        {1, {-30, 1, 1, 1, 1, 0.2f, 0, 0, 1}},
        {2, {-30, 1, -1, 1, 0, 0.2f, 0, 0, 1}},
        {3, {-30, -1, -1, 0, 0, 0.2f, 0, 0, 1}},
        // The mark, black, size 2 on (1, 0, 0) and (0, 0, 1).
        {4, {-22, 0, 2, 0, 1, 0, 0, 0, 1}},
        {6, {-18, 0, -2, 1, 0, 0, 0, 0, 1}},
        // The spark: right (0, 0, -1) and up (0, 1, 0) scaled by 0.5; alpha 0.5 at life 16.
        {8, {-10, 2.5f, 0.5f, 0, 1, 1, 1, 0.75f, 0.5f}},
        {9, {-10, 2.5f, -0.5f, 1, 1, 1, 1, 0.75f, 0.5f}},
        {11, {-10, 1.5f, 0.5f, 0, 0, 1, 1, 0.75f, 0.5f}},
    };
    for (const auto& c : cases) {
        const BatchVertex v = VertexAt(c.vertex);
        const float got[9] = {v.x, v.y, v.z, v.u, v.v, v.r, v.g, v.b, v.a};
        const float want[9] = {c.want.x, c.want.y, c.want.z, c.want.u, c.want.v,
                               c.want.r, c.want.g, c.want.b, c.want.a};
        for (int k = 0; k < 9; k++)
            EXPECT_FLOAT_EQ(got[k], want[k]) << "vertex " << c.vertex << " float " << k;
    }
}

// ---------------------------------------------------------------------------
// Glass
// ---------------------------------------------------------------------------

Vec3 StagedPosition(int i)
{
    const float* f = &batchState.vertices[i * GLASS_FLOATS_PER_VERTEX];
    return Vec3{f[0], f[1], f[2]};
}

Vec3 StagedNormal(int i)
{
    const float* f = &batchState.vertices[i * GLASS_FLOATS_PER_VERTEX + 3];
    return Vec3{f[0], f[1], f[2]};
}

void ExpectVec(Vec3 got, Vec3 want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST_F(Effects, GlassNormalsTurnAwayFromTheCamera)
{
    const Vec3 back{0, 0, 1}, camera{0, 0, 10};
    // A square facing the camera (+z normal, camera at +z): turned to -z.
    const int front = AddParticle(PARTICLE_FRAGMENT, 10, Vec3{0, 0, -1}, 0.5f);
    (void)front;
    // A triangle whose cross product (C - A) x (B - A) is +z, toward the camera.
    const int tri = AddParticle(PARTICLE_SHARD, 10, Vec3{0, 0, -2});
    particles[tri].shardPoints[0] = Vec3{0, 0, -2};
    particles[tri].shardPoints[1] = Vec3{0, 2, -2};
    particles[tri].shardPoints[2] = Vec3{2, 0, -2};
    // A triangle with collinear corners: zero normal.
    const int flat = AddParticle(PARTICLE_SHARD, 10, Vec3{0, 0, -3});
    particles[flat].shardPoints[0] = Vec3{0, 0, -3};
    particles[flat].shardPoints[1] = Vec3{1, 1, -3};
    particles[flat].shardPoints[2] = Vec3{2, 2, -3};
    SortEffects(&back);
    ASSERT_EQ(StageGlassShards(&camera), 12);
    EXPECT_EQ(batchState.floatsPerVertex, GLASS_FLOATS_PER_VERTEX);
    // Farthest first: the collinear triangle, the triangle, then the square.
    for (int i = 0; i < 3; i++)
        ExpectVec(StagedNormal(i), Vec3{0, 0, 0}, "collinear");
    ExpectVec(StagedPosition(3), Vec3{0, 0, -2}, "triangle A");
    ExpectVec(StagedPosition(4), Vec3{0, 2, -2}, "triangle B");
    ExpectVec(StagedPosition(5), Vec3{2, 0, -2}, "triangle C");
    for (int i = 3; i < 6; i++)
        ExpectVec(StagedNormal(i), Vec3{0, 0, -1}, "triangle normal");
    // The square: (c0, c1, c2), (c0, c2, c3) with its normal negated.
    const Vec3 want[6] = {{-0.5f, 0.5f, -1}, {0.5f, 0.5f, -1}, {0.5f, -0.5f, -1},
                          {-0.5f, 0.5f, -1}, {0.5f, -0.5f, -1}, {-0.5f, -0.5f, -1}};
    for (int i = 0; i < 6; i++) {
        ExpectVec(StagedPosition(6 + i), want[i], "square corner");
        ExpectVec(StagedNormal(6 + i), Vec3{0, 0, -1}, "square normal");
    }
    // Seen from the other side the same triangle keeps the normal pointing away: +z.
    const Vec3 behind{0, 0, -20};
    SortEffects(&back);
    StageGlassShards(&behind);
    ExpectVec(StagedNormal(3), Vec3{0, 0, 1}, "triangle from behind");
    ExpectVec(StagedNormal(6), Vec3{0, 0, 1}, "square from behind");
}

TEST_F(Effects, GlassStagingStopsBeforeTheLimitWithWholeShards)
{
    const Vec3 back{0, 0, 1}, camera{0, 0, 100};
    // 2731 squares, farthest (lowest z) first; then a triangle nearest of all.
    for (int i = 0; i < 2731; i++)
        AddParticle(PARTICLE_FRAGMENT, 10, Vec3{0, 0, -3000.0f + (float)i}, 0.25f);
    const int tri = AddParticle(PARTICLE_SHARD, 10, Vec3{0, 0, 50});
    particles[tri].shardPoints[1] = Vec3{1, 0, 0};
    particles[tri].shardPoints[2] = Vec3{0, 1, 0};
    SortEffects(&back);
    // 2729 squares give 16374 (< 16376): the 2730th is written whole (16380),
    // then nothing more, not even the 3-vertex triangle.
    EXPECT_EQ(StageGlassShards(&camera), 16380);
    EXPECT_FLOAT_EQ(StagedPosition(16379).z, -3000.0f + 2729.0f);
    EXPECT_LE(batchState.vertexCount, 16381);

    // A triangle right before the limit still fits: 16374 + 3 = 16377.
    ResetParticles();
    for (int i = 0; i < 2729; i++)
        AddParticle(PARTICLE_FRAGMENT, 10, Vec3{0, 0, -3000.0f + (float)i}, 0.25f);
    const int t2 = AddParticle(PARTICLE_SHARD, 10, Vec3{0, 0, 40});
    particles[t2].shardPoints[1] = Vec3{1, 0, 0};
    particles[t2].shardPoints[2] = Vec3{0, 1, 0};
    AddParticle(PARTICLE_FRAGMENT, 10, Vec3{0, 0, 50}, 0.25f);
    SortEffects(&back);
    EXPECT_EQ(StageGlassShards(&camera), 16377);
}

// ---------------------------------------------------------------------------
// Tracers
// ---------------------------------------------------------------------------

TEST_F(Effects, TracersRunFromTailToHeadWithTheirAlphas)
{
    const Vec3 back{0, 0, 1};
    const int a = AddParticle(PARTICLE_STREAK, 2, Vec3{1, 2, -10});
    particles[a].velocity = Vec3{4, 5, -12};
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, -11});
    SortEffects(&back);
    QueueTracers();
    EXPECT_EQ(batchState.mode, BATCH_LINES);
    ASSERT_EQ(batchState.vertexCount, 2);
    const BatchVertex tail = VertexAt(0), head = VertexAt(1);
    EXPECT_FLOAT_EQ(tail.x, 4);
    EXPECT_FLOAT_EQ(tail.z, -12);
    EXPECT_FLOAT_EQ(tail.a, 0.25f);
    EXPECT_FLOAT_EQ(head.x, 1);
    EXPECT_FLOAT_EQ(head.z, -10);
    EXPECT_FLOAT_EQ(head.a, 0.5f);
    EXPECT_FLOAT_EQ(head.r, 1.0f);
}

TEST_F(Effects, TheViewMatrixGivesBackTheCamera)
{
    ZDResetViewState();
    Mat3 basis = Identity();
    const Vec3 axis{0.267261f, 0.534522f, 0.801784f};
    ZDRotateAndNormalizeMat3(&basis, &axis, 0.7f);
    const Vec3 position{12.5f, -3.0f, 2048.25f};
    ZDSetCamera(&position, &basis);
    Vec3 p;
    Mat3 b;
    GetViewCamera(&p, &b);
    for (int k = 0; k < 9; k++)
        EXPECT_FLOAT_EQ(b.m[k], basis.m[k]) << k;
    EXPECT_NEAR(p.x, position.x, 1e-3);
    EXPECT_NEAR(p.y, position.y, 1e-3);
    EXPECT_NEAR(p.z, position.z, 1e-3);
    ZDResetViewState();
}

// ---------------------------------------------------------------------------
// Muzzle flashes
// ---------------------------------------------------------------------------

int AddGun(Vec3 position, Mat3 rotation, int ticks, int type = ITEM_AK47)
{
    for (int i = 0; i < MAX_ITEMS; i++)
        if (!items[i].inUse) {
            items[i].inUse = 1;
            items[i].type = type;
            items[i].position = position;
            items[i].rotation = rotation;
            items[i].flashTicks = ticks;
            return i;
        }
    return -1;
}

TEST_F(Effects, FlashSizeShrinksWithTheTicksLeft)
{
    EXPECT_FLOAT_EQ(MuzzleFlashSize(4), 0.1875f);
    EXPECT_FLOAT_EQ(MuzzleFlashSize(1), 0.140625f);
}

TEST_F(Effects, FlashSpansTheMuzzleAlongTheBarrelAxis)
{
    BuildSphereMeshGeometry();
    const Vec3 savedMuzzle = itemTypes[ITEM_AK47].muzzle;
    itemTypes[ITEM_AK47].muzzle = Vec3{0.1f, 0.2f, 0.5f};  // only the third component counts
    // Barrel axis (row 2) along world +x; row 0 along world +y, row 1 along world +z.
    const Mat3 turned{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
    AddGun(Vec3{10, 20, 30}, turned, 4);
    ASSERT_EQ(QueueMuzzleFlashes(), 24);
    EXPECT_EQ(batchState.mode, BATCH_TRIANGLES);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 24; i++) {
        const BatchVertex v = VertexAt(i);
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; k++) {
            lo[k] = std::fmin(lo[k], p[k]);
            hi[k] = std::fmax(hi[k], p[k]);
        }
        EXPECT_FLOAT_EQ(v.r, 1.0f);
        EXPECT_FLOAT_EQ(v.g, 0.75f);
        EXPECT_FLOAT_EQ(v.b, 0.125f);
        EXPECT_FLOAT_EQ(v.a, 0.25f);
    }
    // Along the barrel: from m - 4s = 0.5 - 0.75 to m + s/2 = 0.5 + 0.09375.
    EXPECT_FLOAT_EQ(lo[0], 10.0f - 0.25f);
    EXPECT_FLOAT_EQ(hi[0], 10.0f + 0.59375f);
    // Across: plus and minus s.
    EXPECT_FLOAT_EQ(lo[1], 20.0f - 0.1875f);
    EXPECT_FLOAT_EQ(hi[1], 20.0f + 0.1875f);
    EXPECT_FLOAT_EQ(lo[2], 30.0f - 0.1875f);
    EXPECT_FLOAT_EQ(hi[2], 30.0f + 0.1875f);
    // The first triangle (0, 1, 2): its second corner is vertex 1, the front tip.
    const BatchVertex tip = VertexAt(1);
    EXPECT_FLOAT_EQ(tip.x, 10.0f + 0.59375f);
    itemTypes[ITEM_AK47].muzzle = savedMuzzle;
    ResetSphereMeshes();
}

TEST_F(Effects, OnlyItemsInUseWithTicksLeftFlash)
{
    BuildSphereMeshGeometry();
    const Mat3 id = Identity();
    const int gone = AddGun(Vec3{0, 0, 0}, id, 4);
    items[gone].inUse = 0;  // a record freed with its counter still set
    AddGun(Vec3{1, 0, 0}, id, 0);
    AddGun(Vec3{2, 0, 0}, id, -2);
    const int bad = AddGun(Vec3{3, 0, 0}, id, 2);
    items[bad].type = MAX_ITEM_TYPES + 5;
    EXPECT_EQ(QueueMuzzleFlashes(), 0);
    AddGun(Vec3{4, 0, 0}, id, 1);
    AddGun(Vec3{5, 0, 0}, id, 3);
    EXPECT_EQ(QueueMuzzleFlashes(), 48);
    // The flash reaches from m - 4s to m + s/2 along the item's third axis.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 24; i++) {
        lo = std::fmin(lo, VertexAt(i).z);
        hi = std::fmax(hi, VertexAt(i).z);
    }
    const float s = MuzzleFlashSize(1);
    EXPECT_FLOAT_EQ(lo, itemTypes[ITEM_AK47].muzzle.z - 4.0f * s);
    EXPECT_FLOAT_EQ(hi, itemTypes[ITEM_AK47].muzzle.z + 0.5f * s);
    ResetSphereMeshes();
}

// ---------------------------------------------------------------------------
// Drawn for real
// ---------------------------------------------------------------------------

class EffectsGL : public GLTestBase
{
protected:
    int FramebufferWidth() const override { return 64; }
    int FramebufferHeight() const override { return 64; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetTextureSlots();
        AdoptLibraryTextureNames();
        ResetProceduralTextures();
        AssignProceduralTextureSlots();
        GenerateMaterialTexture(particleTexture, 1, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);
        ResetParticles();
        ResetItemTables();
        BindTestFramebuffer();
        glViewport(0, 0, 64, 64);
        // Camera at the origin looking down -z, 90 degrees across.
        Mat4 projection;
        ZDMakePerspectiveMatrix(&projection, 0.0625f, 1000.0f, 1.0f, 64, 64, 0);
        viewMatrices.projection = projection;
        const Vec3 origin{0, 0, 0};
        const Mat3 id = Identity();
        ZDSetCamera(&origin, &id);
        glDisable(GL_DEPTH_TEST);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The passes leave alpha writes off and their depth and cull state:
        // give the next test the context's defaults.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
        ResetParticles();
        ResetItemTables();
        ResetSphereMeshes();
        ResetTextureSlots();
        // The draw layer stays set up: later tests draw with its textures.
    }
};

TEST_F(EffectsGL, SparksAndTracersReachTheFramebufferAndTheStateIsLeftAsDocumented)
{
    AddParticle(PARTICLE_SPARK, 60, Vec3{0, 0, -10}, 3.0f);
    const int tracer = AddParticle(PARTICLE_STREAK, 3, Vec3{-8, -9, -10});
    particles[tracer].velocity = Vec3{8, -9, -10};
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    DrawEffects();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The spark's centre: the mask's alpha 192 weighs its colour (1, 1, 0.75).
    const TestPixel centre = ReadTestPixel(32, 32);
    EXPECT_NEAR(centre.r, 191, 3);
    EXPECT_NEAR(centre.b, 143, 3);
    EXPECT_EQ(ReadTestPixel(2, 2).r, 0);
    // The tracer crosses the lower part of the picture at half brightness.
    int lit = 0;
    for (int x = 8; x < 56; x++) {
        int brightest = 0;
        for (int y = 58; y <= 62; y++)
            brightest = std::max(brightest, (int)ReadTestPixel(x, y).r);
        lit += brightest > 40;
    }
    EXPECT_GT(lit, 30);
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_EQ(batchState.mode, BATCH_LINES);
}

TEST_F(EffectsGL, AnEmptyTableDrawsNothing)
{
    DrawEffects();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));
}

TEST_F(EffectsGL, AFlashIsDrawnInFrontOfTheCameraAndDepthWritesComeBack)
{
    BuildSphereMeshGeometry();
    // A gun 2 units ahead, its barrel pointing at the camera (+z).
    AddGun(Vec3{0, 0, -2}, Identity(), 4);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    DrawItems();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const TestPixel centre = ReadTestPixel(32, 32);
    // Orange at a quarter weight, two layers of the closed shape over black.
    EXPECT_GT(centre.r, 60);
    EXPECT_GT(centre.r, centre.g);
    EXPECT_GT(centre.g, centre.b);
    EXPECT_EQ(ReadTestPixel(1, 1).r, 0);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
}

TEST_F(EffectsGL, GlassShardsDrawWithTheGlassProgramOnlyWhereTheyStand)
{
    renderWidth = 64;
    renderHeight = 64;
    SetupShaderPrograms();
    ASSERT_EQ(shaderPrograms[PROGRAM_SIMPLE].built, 1);
    ResetGpuBufferPairs();
    const int pair = CreateGpuBufferPair();
    ASSERT_GE(pair, 0);
    glBindBuffer(GL_ARRAY_BUFFER, gpuBufferPairs[pair].arrayBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)GLASS_VERTEX_CAPACITY * GLASS_FLOATS_PER_VERTEX * 4, nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const int savedPair = effectStreamBufferIndex;
    effectStreamBufferIndex = pair;
    lightAmbient = Vec3{1.0f, 1.0f, 1.0f};
    lightDiffuse = Vec3{1.0f, 1.0f, 1.0f};
    lightDirection = Vec3{0.0f, 1.0f, 0.0f};
    // A pane 100 units away (the distance term lets the ambient light in),
    // facing the camera, covering the left half of the view.
    const int pane = AddParticle(PARTICLE_FRAGMENT, 10, Vec3{-50.0f, 0.0f, -100.0f}, 40.0f);
    (void)pane;
    DrawEffects();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const TestPixel glass = ReadTestPixel(16, 32), empty = ReadTestPixel(56, 32);
    EXPECT_GT(glass.r + glass.g + glass.b, 30);
    EXPECT_EQ(empty.r + empty.g + empty.b, 0);
    effectStreamBufferIndex = savedPair;
    glDeleteBuffers(1, &gpuBufferPairs[pair].arrayBuffer);
    glDeleteBuffers(1, &gpuBufferPairs[pair].elementBuffer);
    ResetGpuBufferPairs();
    ResetShaderPrograms();
    ResetLightState();
}

}  // namespace
