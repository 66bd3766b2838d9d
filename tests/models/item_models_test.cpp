// Procedural item and prop models: box texture layouts by slot, briefcases,
// pay phone, burger, key, fixtures (with the single-box lamp rule), the quad
// operations and the uncalled recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "models/item_models.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "world/hull_shape.h"

namespace {

// Builds item, prop and fixture models from code and checks two places: the finished vertices in
// the model slot, and the positions and quads left in the global modelBuilder. The builder holds
// just the last model made, so its checks must come straight after the build they belong to.
// Positions and uv are compared exactly where the numbers are binary fractions, and with a
// tolerance where the build rounds. The quad operations are also tested alone on a unit square,
// since their corner order explains the quad tables expected of larger models.
class ItemModelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModelTables();
        ResetHullShapes();
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetHullShapes();
    }
};

// Returns the first of the 8 floats of corner m of triangle t: three for the position, then u and
// v at 3 and 4. Slots store triangles without shared vertices, so the vertex number is simply 3 *
// t + m.
const float* Corner(int slot, int t, int m)
{
    return &modelSlots[slot].vertices[(3 * t + m) * 8];
}

// Takes u and v in turn for corners 0, 1 and 2. Value 3, for example, is corner 3 / 2 = 1 and
// float 3 + 1 = 4, the v of the middle corner.
void ExpectUV(int slot, int t, std::initializer_list<float> uv)
{
    int i = 0;
    for (float value : uv) {
        EXPECT_EQ(Corner(slot, t, i / 2)[3 + i % 2], value) << "slot " << slot << " triangle " << t << " value " << i;
        i++;
    }
}

TEST_F(ItemModelsTest, ItemBoxTexturesBySlot)
{
    const int plain = itemModels[14];
    // The sizes are half extents, so 1, 2, 3 gives a box from (-1, -2, -3) to (1, 2, 3). Three
    // different sizes make a swapped axis show.
    BuildItemBoxModel(plain, 1, 2, 3);
    EXPECT_EQ(Corner(plain, 1, 2)[0], -1.0f);  // triangle 1 ends at corner 0 (-1, -2, -3)
    EXPECT_EQ(Corner(plain, 1, 2)[2], -3.0f);
    ExpectUV(plain, 10, {0, 1, 1, 1, 1, 0});
    ExpectUV(plain, 0, {0, 0, 1, 0, 1, 1});
    ExpectUV(plain, 6, {1, 1, 0, 1, 0, 1});
    for (int t : {2, 3, 4, 5, 8, 9})
        ExpectUV(plain, t, {0, 0, 0, 0, 0, 0});

    // A negative third size puts the box on one side of z = 0 instead of centring it: -0.5 gives z
    // from 2 * -0.5 = -1 to 0.
    BuildItemBoxModel(plain, 1, 1, -0.5f);
    float minZ = 1e9f, maxZ = -1e9f;
    // A box has 12 triangles with 3 corners each, so 36 vertices are scanned.
    for (int i = 0; i < 36; i++) {
        minZ = std::min(minZ, modelSlots[plain].vertices[i * 8 + 2]);
        maxZ = std::max(maxZ, modelSlots[plain].vertices[i * 8 + 2]);
    }
    EXPECT_EQ(minZ, -1.0f);
    EXPECT_EQ(maxZ, 0.0f);

    // These types have one uv at all 36 corners, so the whole box samples a single point of the
    // texture. The fractions are multiples of 1/32 and exact in a float, which allows EXPECT_EQ.
    const struct
    {
        int type;
        float u, v;
    } palette[] = {{ITEM_TYPE_BOX, 0.09375f, 0.90625f}, {ITEM_TYPE_BIG_BOX, 0.09375f, 0.96875f}, {ITEM_TYPE_DOOR, 0, 0}};
    for (const auto& p : palette) {
        BuildItemBoxModel(itemModels[p.type], 0.25f, 0.25f, 0.25f);
        for (int t = 0; t < 12; t++)
            ExpectUV(itemModels[p.type], t, {p.u, p.v, p.u, p.v, p.u, p.v});
    }
}

TEST_F(ItemModelsTest, ClosedAndOpenBriefcase)
{
    BuildBriefcaseModel(itemModels[ITEM_TYPE_BRIEFCASE], 0.3125f, 0.09375f, 0.25f);
    // The closed case is one plain box of 12 triangles. The open one has a tray and a lid, built
    // from the same three sizes.
    EXPECT_EQ(modelSlots[itemModels[ITEM_TYPE_BRIEFCASE]].triangleCount, 12);
    BuildBriefcaseModel(itemModels[ITEM_TYPE_OPEN_BRIEFCASE], 0.3125f, 0.09375f, 0.25f);
    EXPECT_EQ(modelSlots[itemModels[ITEM_TYPE_OPEN_BRIEFCASE]].triangleCount, 40);
    Vec3 lid = {0, 0, 0};
    // Vertices 0 to 7 belong to the tray and 8 to 15 to the lid. Adding an eighth of each lid
    // corner gives the lid's centre.
    for (int v = 8; v < 16; v++) {
        lid.x += modelBuilder.positions[v].x / 8;
        lid.y += modelBuilder.positions[v].y / 8;
        lid.z += modelBuilder.positions[v].z / 8;
    }
    EXPECT_NEAR(lid.x, 0.0f, 1e-6f);
    // The lid's centre is as high as the third size, 0.25, and lies half the second size behind
    // zero: -0.09375 / 2 = -0.046875.
    EXPECT_NEAR(lid.y, 0.25f, 1e-6f);
    EXPECT_NEAR(lid.z, -0.046875f, 1e-6f);
    // The tray has no top: its highest point is y = 0.
    for (int v = 0; v < 8; v++)
        EXPECT_LE(modelBuilder.positions[v].y, 0.0f);
}

TEST_F(ItemModelsTest, PayPhoneBurgerAndKey)
{
    const int phone = itemModels[33];
    BuildPayPhoneModel(phone, 0.0625f, 0.1875f, 0.0625f);
    EXPECT_EQ(modelBuilder.vertexCount, 20);
    // The ten quads checked below give 20 triangles, and 12 more make the 32.
    EXPECT_EQ(modelSlots[phone].triangleCount, 32);
    // The part made of vertices 8 to 11 is not centred: it reaches -0.09375 on one side in x but
    // just 0.0625 on the other.
    const Vec3 v8 = modelBuilder.positions[8], v9 = modelBuilder.positions[9];
    EXPECT_EQ(v8.x, -0.09375f);
    EXPECT_EQ(v8.y, -0.1875f);
    EXPECT_EQ(v8.z, 0.0625f);
    EXPECT_EQ(v9.x, 0.0625f);
    EXPECT_EQ(v9.y, -0.1875f);
    // Rows 1 to 4 are the walls between corners 0..3 and 4..7, and row 5 is their cap. Rows 6 to 9
    // are the walls between corners 0..3 and 8..11, with their cap in row 0. The second group
    // takes corners 0..3 in reverse order, so its walls face the other way.
    const int quads[10][4] = {{8, 9, 10, 11}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2},
                              {4, 5, 6, 7},   {11, 10, 1, 0}, {8, 11, 0, 3}, {9, 8, 3, 2}, {10, 9, 2, 1}};
    for (int q = 0; q < 10; q++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(modelBuilder.quads[q][k], quads[q][k]) << q;
    // The uv is set by position in the triangle list: the first 12 triangles get (1, 0) and the
    // remaining 20 stay at zero, so a change of build order would move the texture.
    for (int t = 0; t < 32; t++)
        ExpectUV(phone, t, t < 12 ? std::initializer_list<float>{1, 0, 1, 0, 1, 0}
                                  : std::initializer_list<float>{0, 0, 0, 0, 0, 0});

    BuildBurgerModel(itemModels[30]);
    // Three round parts of 34 vertices and 64 triangles each make 102 and 192.
    EXPECT_EQ(modelBuilder.vertexCount, 102);
    EXPECT_EQ(modelSlots[itemModels[30]].triangleCount, 192);
    // Patty from y -0.03125 to 0; top bun 0.0078125..0.0390625; bottom -0.0703125..-0.0390625.
    const float ranges[3][2] = {{-0.03125f, 0}, {0.0078125f, 0.0390625f}, {-0.0703125f, -0.0390625f}};
    // Part c owns vertices 34 * c to 34 * c + 33, in the order patty, top bun, bottom bun.
    for (int c = 0; c < 3; c++) {
        float lo = 1e9f, hi = -1e9f;
        for (int v = 34 * c; v < 34 * c + 34; v++) {
            lo = std::min(lo, modelBuilder.positions[v].y);
            hi = std::max(hi, modelBuilder.positions[v].y);
        }
        EXPECT_NEAR(lo, ranges[c][0], 1e-6f) << c;
        EXPECT_NEAR(hi, ranges[c][1], 1e-6f) << c;
    }
    ExpectUV(itemModels[30], 0, {0.00390625f, 0.00390625f, 0.00390625f, 0.00390625f, 0.00390625f, 0.00390625f});
    // Triangle 64 is the first of the second part. Its u is 3/256 where the first part has 1/256,
    // so the parts take their colours from different points of the texture.
    ExpectUV(itemModels[30], 64, {0.01171875f, 0.00390625f, 0.01171875f, 0.00390625f, 0.01171875f, 0.00390625f});

    BuildKeyModel(itemModels[27]);
    EXPECT_EQ(modelBuilder.vertexCount, 42);
    ASSERT_EQ(modelSlots[itemModels[27]].triangleCount, 76);
    // The key has a round part of 64 triangles and then a box of 12, so 64 to 75 are the box,
    // which has its own uv.
    for (int t = 64; t < 76; t++)
        ExpectUV(itemModels[27], t, {0.5f, 0, 0.5f, 0, 0.5f, 0});
    ExpectUV(itemModels[27], 0, {0, 0, 0, 0, 0, 0});
}

TEST_F(ItemModelsTest, FixturesAndTheLampFaces)
{
    // SetUp emptied the hull shapes, so the startup set is built again before the first fixture.
    BuildStartupHullShapes();
    BuildFixtureModel(fixtureModels[1], 1);
    const int light = fixtureModels[1];
    // Four boxes: 4 * 8 = 32 vertices and 4 * 12 = 48 triangles.
    EXPECT_EQ(modelBuilder.vertexCount, 32);
    ASSERT_EQ(modelSlots[light].triangleCount, 48);
    // Triangles 28 and 40 are number 4 within the third and the fourth box (24 + 4 and 36 + 4).
    // Each forms one face with the triangle after it, and the pair spreads the full texture over
    // that face.
    for (int t : {28, 40})
        ExpectUV(light, t, {0, 1, 1, 1, 1, 0});
    for (int t : {29, 41})
        ExpectUV(light, t, {0, 1, 1, 0, 0, 0});
    ExpectUV(light, 27, {0, 0, 0, 0, 0, 0});
    // One box: only the last pair exists, nothing is written before the
    // builder's triangle list.
    modelBuilder.triangleUV[MAX_BUILDER_TRIANGLES - 1][0] = 42.0f;
    BuildFixtureModel(fixtureModels[4], 4);
    ASSERT_EQ(modelSlots[fixtureModels[4]].triangleCount, 12);
    ExpectUV(fixtureModels[4], 4, {0, 1, 1, 1, 1, 0});
    ExpectUV(fixtureModels[4], 5, {0, 1, 1, 0, 0, 0});
    // Counted from the end of the list, the pairs start at 48 - 20 = 28 and 48 - 8 = 40 for four
    // boxes. For one box the last pair starts at 12 - 8 = 4, while the other would start at 12 -
    // 20 = -8. The marker value shows that this row was left untouched.
    EXPECT_EQ(modelBuilder.triangleUV[MAX_BUILDER_TRIANGLES - 1][0], 42.0f);
    BuildFixtureModel(fixtureModels[6], 6);
    EXPECT_EQ(modelSlots[fixtureModels[6]].triangleCount, 12);
    // These kinds can be built without error but give an empty model.
    for (int kind : {2, 3, 5}) {
        BuildFixtureModel(fixtureModels[kind], kind);
        EXPECT_EQ(modelSlots[fixtureModels[kind]].triangleCount, 0);
    }
}

TEST_F(ItemModelsTest, QuadOperations)
{
    ClearModelBuilder();
    const Vec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Each operation changes the quad and appends to the builder, so the square is rebuilt as
    // vertices 0..3 and quad 0 before each one.
    auto reset = [&square]() {
        ClearModelBuilder();
        for (const Vec3& p : square)
            modelBuilder.positions[modelBuilder.vertexCount++] = p;
        for (int k = 0; k < 4; k++)
            modelBuilder.quads[0][k] = k;
        modelBuilder.quadCount = 1;
    };
    reset();
    const Vec3 up = {0, 0, 1};
    // Quad 0 itself becomes the moved cap on four new vertices, and the four walls are appended as
    // quads 1 to 4. Code that holds the index of a quad therefore still has the outer face after
    // extruding it.
    ExtrudeQuad(0, &up);
    const int quads[5][4] = {{4, 5, 6, 7}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}};
    ASSERT_EQ(modelBuilder.quadCount, 5);
    for (int q = 0; q < 5; q++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(modelBuilder.quads[q][k], quads[q][k]);
    EXPECT_EQ(modelBuilder.positions[6].z, 1.0f);
    EXPECT_EQ(modelBuilder.positions[6].x, 1.0f);

    reset();
    InsetQuad(0);
    // The inset differs by axis: an eighth of the side in x and a quarter in y. New vertex 4 + k
    // belongs to old corner k.
    const Vec3 inset[4] = {{0.125f, 0.25f, 0}, {0.875f, 0.25f, 0}, {0.875f, 0.75f, 0}, {0.125f, 0.75f, 0}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(modelBuilder.positions[4 + k].x, inset[k].x) << k;
        EXPECT_EQ(modelBuilder.positions[4 + k].y, inset[k].y) << k;
    }

    reset();
    ExtrudeQuadScaled(0, &up, 0.5f, 0.5f, 1.0f);
    // The cap is scaled about the centre of the quad and then moved: 0.5 + (0 - 0.5) * 0.5 = 0.25
    // for corner 0, and 0.75 in y for corner 2.
    EXPECT_EQ(modelBuilder.positions[4].x, 0.25f);
    EXPECT_EQ(modelBuilder.positions[6].y, 0.75f);
    EXPECT_EQ(modelBuilder.positions[6].z, 1.0f);
}

TEST_F(ItemModelsTest, UncalledBoxRecipes)
{
    BuildTableModel(100, 1.0f, 0.5f, 0.5f);
    // Five boxes of 12 triangles. The first takes vertices 0 to 7, so vertex 8 is the first corner
    // of leg 0.
    EXPECT_EQ(modelSlots[100].triangleCount, 60);
    EXPECT_EQ(modelBuilder.positions[8].x, -1.0f);  // leg 0 at x 0.0625 - 1 - 0.0625
    BuildPlainBoxModel(101, 0.125f, 0.03125f, 2.5f);
    // The third size is again a half extent, but this box ends at z = 0 and reaches back to -2 *
    // 2.5 = -5.
    EXPECT_EQ(modelBuilder.positions[0].z, -5.0f);
    EXPECT_EQ(modelBuilder.positions[2].z, 0.0f);
    BuildSmallCubeModel(102, 1);
    EXPECT_EQ(modelSlots[102].triangleCount, 12);
    BuildSmallCubeModel(103, 2);
    // Kind 2 makes no triangles, unlike kind 1 above.
    EXPECT_EQ(modelSlots[103].triangleCount, 0);
    BuildOffsetBoxModel(104, 1, 1, 2);
    // A centred box of half sizes 1, 1, 2 would have its low corner at (-1, -1, -2). This one sits
    // lower by 0.03125 in y and by 1 in z.
    EXPECT_EQ(modelBuilder.positions[0].y, -1.03125f);
    EXPECT_EQ(modelBuilder.positions[0].z, -3.0f);
    BuildTwinPlateModel(105);
    // Each plate is narrower at the bottom, the two mirrored about x = 0.
    EXPECT_FLOAT_EQ(modelBuilder.positions[1].x, -(modelBuilder.positions[8].x));
    // Mirroring swaps the left and right corners, so vertex 0 pairs with 9 and vertex 1 with 8.
    EXPECT_FLOAT_EQ(modelBuilder.positions[0].x, -(modelBuilder.positions[9].x));
    EXPECT_LT(modelBuilder.positions[1].x - modelBuilder.positions[0].x,
              modelBuilder.positions[5].x - modelBuilder.positions[4].x);
}

}  // namespace
