/*
 * Throws single debris pieces at flat ground and checks what one UpdateDebris step does with them:
 * bounce, come to rest, make a sound, or add their triangles to the settled lists. Falling undoes
 * the step's damping and gravity in advance, so a test can name the exact speed of the impact.
 * Sounds go to a recorder instead of the real output. The shapes, the settled lists and the random
 * counter are globals, so tests set what they depend on and take back shapes that point into their
 * own local arrays.
 */
#include <cmath>
#include <vector>

#include "foundation/random.h"
#include "items/debris.h"
#include "items/particles.h"
#include "items/positional_sound.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "weapons_fixture.h"

namespace {

// Keeps the arguments the tests compare; the position and the last argument of the sound call are
// dropped.
struct SoundCall {
    int slot;
    float volume;
    float pitch;
};
std::vector<SoundCall> soundCalls;

int RecordSound(int slot, const Vec3*, float volume, float pitch, int)
{
    soundCalls.push_back({slot, volume, pitch});
    return 0;
}
// Reports each slot as loaded, so a silent casing can only be the result of its speed.
int AllLoaded(int) { return 1; }

class DebrisTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        // The list is global and would otherwise still hold the calls of the test before.
        soundCalls.clear();
        soundOutput = RecordSound;
        soundSlotLoaded = AllLoaded;
        // A recognisable number that the clatter test expects back in the recorded call.
        casingSoundSlot = 7;
    }
    // A piece just above the ground that arrives with vertical speed `down`
    // after this step's damping and gravity (it starts with no spin).
    int Falling(int kind, float down, float sideways = 0)
    {
        const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        // Even the slowest impact used here, 0.004 per step, covers this 0.001 gap in a single
        // step.
        const Vec3 p{5, 0.001f, 5};
        const int i = CreateDebris(kind, &p, nullptr, &identity);
        // CreateDebris draws a random spin, which would turn the piece during the step and spoil
        // the expected rotations.
        debris[i].spin = Vec3{0, 0, 0};
        // Taking EFFECT_GRAVITY off y and then scaling by 0.9975 gives back exactly -down and
        // sideways. For down = 0.2 the stored y is -0.200501 plus the gravity.
        debris[i].velocity = Vec3{sideways / 0.9975f, -down / 0.9975f + EFFECT_GRAVITY, 0};
        return i;
    }
};

TEST_F(DebrisTest, ACasingClattersOnlyAboveASixtiethWithVolumeFromItsSpeed)
{
    FlatGround();
    soundListenerPosition = Vec3{5, 1, 5};
    struct Case {
        float speed;
        int sounds;
        float volume;
    };
    // A sixtieth is about 0.0167, so 0.01 stays silent. Above it the volume is 3.75 x speed, at
    // most 1: 0.2 gives 0.75, 1 / 3.75 just reaches 1, and 0.5 would give 1.875 but is cut to 1.
    const Case cases[] = {
        {0.01f, 0, 0},
        {0.2f, 1, 0.75f},
        {1.0f / 3.75f, 1, 1.0f},
        {0.5f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        soundCalls.clear();
        // Drops the casing of the previous case, which may still be bouncing and could add a
        // second sound.
        debrisCount = 0;
        Falling(DEBRIS_CASING, c.speed);
        UpdateDebris();
        ASSERT_EQ((int)soundCalls.size(), c.sounds);
        if (c.sounds == 0)
            continue;
        EXPECT_EQ(soundCalls[0].slot, 7);
        EXPECT_NEAR(soundCalls[0].volume, c.volume, 1e-5f);
        // The pitch has a random part, so the test checks its range, 1 to about 1.124, and not a
        // value.
        EXPECT_GE(soundCalls[0].pitch, 1.0f);
        EXPECT_LE(soundCalls[0].pitch, 1.0f + 127.0f / 1024.0f);
    }
}

TEST_F(DebrisTest, APieceSettlesOnTheFloorAndBakesItsTrianglesTurned)
{
    FlatGround();
    // One triangle; vertex = position, uv, normal.
    const float vertices[3][8] = {
        {1, 0, 0, 0.5f, 0.25f, 0, 0, 1},
        {0, 1, 0, 0, 0, 0, 0, 1},
        {0, 0, 1, 1, 1, 0, 0, 1},
    };
    // The order differs from the vertex order on purpose: baked vertex 0 must be model vertex 2
    // and baked vertex 1 model vertex 0, which shows that the bake follows the indices.
    const int32_t indices[3] = {2, 0, 1};
    debrisShapes[DEBRIS_CHIP] = DebrisModel{3, &vertices[0][0], 1, indices};
    // At 0.004 the chip comes to rest on this hit, while 0.2 in the bounce test keeps it moving.
    const int i = Falling(DEBRIS_CHIP, 0.004f);
    // A quarter turn about y: model x goes to world -z.
    debris[i].rotation = Mat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    UpdateDebris();
    EXPECT_EQ(debris[i].active, 0);
    ASSERT_EQ(settledChipVertices.vertexCount, 3);
    // Read after the update, since the step has moved the piece from where Falling put it.
    const Vec3 at = debris[i].position;
    const float* v1 = settledChipVertices.vertices[1];   // model vertex 0
    EXPECT_NEAR(v1[0], at.x + 0, 1e-6f);
    // Model vertex 0 is (1, 0, 0), so it lands on the rotation's first row, (0, 0, -1), added to
    // the position.
    EXPECT_NEAR(v1[2], at.z - 1, 1e-6f);
    EXPECT_EQ(v1[3], 0.5f);
    EXPECT_EQ(v1[4], 0.25f);
    const float* v0 = settledChipVertices.vertices[0];   // model vertex 2, normal z -> world x
    // The normal (0, 0, 1) picks the third row, (1, 0, 0). Normals are turned but not moved, and
    // float 5 is the normal's x.
    EXPECT_NEAR(v0[5], 1.0f, 1e-6f);
    EXPECT_EQ(settledCasingVertices.vertexCount, 0);
    // The shape points at arrays on this test's stack, so it must be emptied before they go out of
    // scope.
    debrisShapes[DEBRIS_CHIP] = DebrisModel{};
}

TEST_F(DebrisTest, TheListsKeepTheirRoomForOneMoreModel)
{
    FlatGround();
    const float vertex[8] = {};
    const int32_t indices[3] = {0, 0, 0};
    // One shared vertex is enough: the bake adds a vertex per index, so this triangle adds three.
    debrisShapes[DEBRIS_CASING] = DebrisModel{1, vertex, 1, indices};
    struct Case {
        int32_t before;
        int32_t after;
    };
    // Room is judged by the count before adding. From 65023 the model still goes in and the list
    // ends at 65026, while from 65024 nothing is added.
    const Case cases[] = {{65020, 65023}, {65023, 65026}, {65024, 65024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        settledCasingVertices.vertexCount = c.before;
        const int i = Falling(DEBRIS_CASING, 0.004f);
        UpdateDebris();
        // The piece is retired even when the list has no room for its triangles.
        EXPECT_EQ(debris[i].active, 0);
        EXPECT_EQ(settledCasingVertices.vertexCount, c.after);
    }
    debrisShapes[DEBRIS_CASING] = DebrisModel{};
}

TEST_F(DebrisTest, AFastPieceBouncesOnAndACasingIsLaidFlatOnEveryHit)
{
    FlatGround();
    const int fast = Falling(DEBRIS_CHIP, 0.2f);
    UpdateDebris();
    EXPECT_EQ(debris[fast].active, 1);
    // A quarter of the impact speed comes back, scaled by 0.9375: 0.2 becomes 0.046875 upward.
    EXPECT_NEAR(debris[fast].velocity.y, 0.9375f * 0.25f * 0.2f, 1e-6f);
    // A casing is laid flat on a hit: its second axis points up.
    const int casing = Falling(DEBRIS_CASING, 0.2f, 0);
    // Tilted about z. Flattening the first row (0.6, 0.8, 0) leaves (0.6, 0, 0), which at unit
    // length is the (1, 0, 0) expected below.
    debris[casing].rotation = Mat3{{0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1}};
    UpdateDebris();
    ExpectVecNear(Mat3Row(debris[casing].rotation, 1), Vec3{0, 1, 0}, 0);
    ExpectVecNear(Mat3Row(debris[casing].rotation, 0), Vec3{1, 0, 0}, 1e-6f);
}

TEST_F(DebrisTest, TheTableFillsOnceAndTheSpinComesFromTheSharedCounter)
{
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 p{0, 0, 0};
    randomCounter = 10;
    const int i = CreateDebris(DEBRIS_CASING, &p, nullptr, &identity);
    // One creation draws twice from the shared counter, so it moves other users of that counter on
    // by two.
    EXPECT_EQ(randomCounter, 12);
    // spin = r1 row1 + r2 row0 with r1 in (2/15, 4/15], r2 in [-4/15, -2/15).
    EXPECT_GT(debris[i].spin.y, 2.0f / 15);
    EXPECT_LE(debris[i].spin.y, 4.0f / 15);
    EXPECT_LT(debris[i].spin.x, -2.0f / 15);
    EXPECT_GE(debris[i].spin.x, -4.0f / 15);
    // Same counter, same spin.
    randomCounter = 10;
    const int j = CreateDebris(DEBRIS_CHIP, &p, nullptr, &identity);
    ExpectVecNear(debris[j].spin, debris[i].spin, 0);
    // The count says full while four records are inactive. Creation still fails, so inactive
    // records are not reused here.
    debrisCount = MAX_DEBRIS;
    for (int k = 0; k < 4; k++)
        debris[k].active = 0;
    EXPECT_EQ(CreateDebris(DEBRIS_CASING, &p, nullptr, &identity), -1);
    EXPECT_EQ(CreateDebris(5, &p, nullptr, &identity), -1);
}

TEST_F(DebrisTest, EventRecipesMakeOneCasingPerShotAndThreeChipsPerHit)
{
    const Mat3 gun{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    const Vec3 at{1, 2, 3};
    // With the gun at rest, the casing's velocity is just the ejection and its random scatter.
    const Vec3 still{0, 0, 0};
    EmitShotCasing(&at, &gun, &still);
    ASSERT_EQ(debrisCount, 1);
    EXPECT_EQ(debris[0].kind, DEBRIS_CASING);
    // 0.025 x (row 0 + row 1) = (0, 0.025, 0.025), plus up to 1/60 at random.
    const Vec3 off = VecSub(debris[0].velocity, Vec3{0, 0.025f, 0.025f});
    EXPECT_LE(VecLength(off), 1.0f / 60 + 1e-6f);
    const Vec3 up{0, 1, 0};
    EmitImpactChips(&at, &up);
    // Three chips join the casing, which keeps record 0.
    EXPECT_EQ(debrisCount, 4);
    for (int k = 1; k < 4; k++)
        EXPECT_EQ(debris[k].kind, DEBRIS_CHIP);
}

} // namespace

// TakeDebrisShapes follows the slot numbers in casingModels[0] and debrisModels[1] into
// modelSlots. The test points both at slots it fills itself, then breaks each link in a different
// way.
TEST_F(DebrisTest, TheShapesAreTheBuiltCasingAndChipModels)
{
    float casing[3 * 8] = {};
    int32_t casingIndices[3] = {0, 1, 2};
    float chip[6 * 8] = {};
    int32_t chipIndices[6] = {0, 1, 2, 3, 4, 5};
    // These tables are shared by the whole program, so the old entries are kept and put back at
    // the end.
    const int32_t savedCasing = casingModels[0];
    const int32_t savedChip = debrisModels[1];
    const ModelSlot savedA = modelSlots[20];
    const ModelSlot savedB = modelSlots[21];
    casingModels[0] = 20;
    debrisModels[1] = 21;
    modelSlots[20].floatsPerVertex = 8;
    modelSlots[20].vertices = casing;
    modelSlots[20].triangleCount = 1;
    modelSlots[20].indices = casingIndices;
    modelSlots[21].floatsPerVertex = 8;
    modelSlots[21].vertices = chip;
    modelSlots[21].triangleCount = 2;
    modelSlots[21].indices = chipIndices;
    TakeDebrisShapes();
    // Comparing pointers shows that the shape borrows the slot's arrays and does not copy them, so
    // the arrays must outlive it.
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].vertices, casing);
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].indices, casingIndices);
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].triangleCount, 1);
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].vertexCount, 3);
    EXPECT_EQ(debrisShapes[DEBRIS_CHIP].vertices, chip);
    EXPECT_EQ(debrisShapes[DEBRIS_CHIP].triangleCount, 2);
    EXPECT_EQ(debrisShapes[DEBRIS_CHIP].vertexCount, 6);

    // A settling chip now bakes the model's six corners.
    FlatGround();
    Falling(DEBRIS_CHIP, 0.004f);
    UpdateDebris();
    EXPECT_EQ(settledChipVertices.vertexCount, 6);

    // A slot outside the table or not built gives the empty shape.
    casingModels[0] = -1;
    modelSlots[21].vertices = nullptr;
    // Taking the shapes again must replace the earlier good ones and not leave them standing.
    TakeDebrisShapes();
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].vertices, nullptr);
    EXPECT_EQ(debrisShapes[DEBRIS_CASING].triangleCount, 0);
    EXPECT_EQ(debrisShapes[DEBRIS_CHIP].vertices, nullptr);

    casingModels[0] = savedCasing;
    debrisModels[1] = savedChip;
    modelSlots[20] = savedA;
    modelSlots[21] = savedB;
    // Both shapes may not keep pointers into this test's local arrays.
    debrisShapes[DEBRIS_CASING] = DebrisModel{};
    debrisShapes[DEBRIS_CHIP] = DebrisModel{};
}
