// Ring-built models: cartridge, gun and wheel goldens.
#include <gtest/gtest.h>

#include <cmath>

#include "items/item.h"
#include "items/item_types.h"
#include "models/item_model_files.h"
#include "models/model_builder.h"
#include "models/ring_models.h"

namespace {

class RingModelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModelTables();
        SetupBulletKinds();
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetItemTypeTable();
    }
};

void ExpectVertex(int v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(modelBuilder.positions[v].x, x, tolerance) << "vertex " << v;
    EXPECT_NEAR(modelBuilder.positions[v].y, y, tolerance) << "vertex " << v;
    EXPECT_NEAR(modelBuilder.positions[v].z, z, tolerance) << "vertex " << v;
}

float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(RingModelsTest, BulletAndCasingDifferOnlyInTheBackPoint)
{
    BuildBulletModel(800, 0, 0);
    ASSERT_EQ(modelBuilder.vertexCount, 18);
    ASSERT_EQ(modelSlots[800].triangleCount, 32);
    ExpectVertex(0, 0.00762f, 0, 0.0195f);
    ExpectVertex(17, 0, 0, -0.02925f);
    ExpectVertex(2, 0, -0.00762f, 0.0195f, 1e-9f);  // a quarter turn: -sin
    ExpectVertex(12, -0.00762f, 0, -0.0195f, 1e-9f);
    for (int v = 0; v < 18; v++)
        EXPECT_NEAR(Length(modelBuilder.vertexNormals[v]), 1.0f, 1e-6f) << v;
    EXPECT_EQ(modelBuilder.vertexNormals[16].x, 0.0f);
    EXPECT_EQ(modelBuilder.vertexNormals[16].z, 1.0f);
    EXPECT_EQ(modelBuilder.shading[2], 2);
    EXPECT_EQ(modelBuilder.shading[3], SHADING_SMOOTH);
    // A front ring vertex's normal is the plain average of its five faces'
    // normals: two side triangles facing 22.5 degrees one way, one facing
    // 22.5 degrees the other way, and two of the front cap (+z).
    const float c = std::cos(3.14159265f / 8), s = std::sin(3.14159265f / 8);
    const float n = std::sqrt(9 * c * c + s * s + 4);
    EXPECT_NEAR(modelBuilder.vertexNormals[0].x, 3 * c / n, 1e-6f);
    EXPECT_NEAR(modelBuilder.vertexNormals[0].y, -s / n, 1e-6f);
    EXPECT_NEAR(modelBuilder.vertexNormals[0].z, 2 / n, 1e-6f);
    const Vec3 bulletNormal0 = modelBuilder.vertexNormals[0];
    const Vec3 bulletNose = modelBuilder.vertexNormals[8];

    BuildBulletModel(801, 0, 1);
    ExpectVertex(17, 0, 0, -0.00975f);
    EXPECT_EQ(modelBuilder.vertexNormals[0].x, bulletNormal0.x);  // front ring unchanged
    EXPECT_NE(modelBuilder.vertexNormals[8].z, bulletNose.z);      // the back ring's normals follow the mouth
    // The front cap corners carry vertex 16's normal.
    EXPECT_EQ(modelSlots[801].vertices[(3 * 2 + 0) * 8 + 7], 1.0f);
}

TEST_F(RingModelsTest, MagnumGunGoldens)
{
    vl_SetupItemTypes();
    BuildGunModel(197, ITEM_MAGNUM);
    ASSERT_EQ(modelBuilder.vertexCount, 50);
    ASSERT_EQ(modelSlots[197].triangleCount, 88);
    ExpectVertex(33, 0, 0, -0.046875f);
    ExpectVertex(0, 0.0159f, 0, 0, 1e-7f);
    ExpectVertex(16, 0.0159f, 0, -0.5112572f, 1e-7f);
    EXPECT_EQ(modelBuilder.sourceTriangles[2][0], 0);
    EXPECT_EQ(modelBuilder.sourceTriangles[2][1], 1);
    EXPECT_EQ(modelBuilder.sourceTriangles[2][2], 32);
    EXPECT_EQ(modelBuilder.shading[2], 2);
    // The barrel's two triangles of its sixth side.
    const int j = 5;
    const int barrel[2][3] = {{j, 16 + j, 16 + j + 1}, {j, 16 + j + 1, j + 1}};
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(modelBuilder.sourceTriangles[4 * j + k][c], barrel[k][c]) << k << " " << c;
    for (int t = 64; t < 88; t++)
        EXPECT_EQ(modelBuilder.shading[t], SHADING_FLAT);
    // Frame box from x -0.0625, y -0.078125, z -0.375 to x 0.0625, y 0.046875, z 0.125.
    ExpectVertex(34, -0.0625f, -0.078125f, -0.375f);
    ExpectVertex(40, 0.0625f, 0.046875f, 0.125f);
    ExpectVertex(42, -0.03125f, -0.25f, -0.03125f);
    // The breech cap and bore cone have defined normals whatever the builder held.
    const float* breechCorner = &modelSlots[197].vertices[(3 * 2 + 0) * 8];
    EXPECT_EQ(breechCorner[7], 1.0f);
    const float* boreCorner = &modelSlots[197].vertices[(3 * 3 + 0) * 8];
    EXPECT_EQ(boreCorner[7], -1.0f);
}

// The recipe reads the type's own fields: the 9mm's bore, barrel and frame
// differ from the Magnum's in every one.
TEST_F(RingModelsTest, GunModelFollowsItsItemType)
{
    vl_SetupItemTypes();
    ASSERT_EQ(itemTypes[ITEM_9MM].bulletKind, 2);
    BuildGunModel(198, ITEM_9MM);
    ASSERT_EQ(modelBuilder.vertexCount, 50);
    ExpectVertex(0, 0.014f, 0, 0, 1e-7f);            // 0.009 calibre + 0.005
    ExpectVertex(16, 0.014f, 0, -0.25f, 1e-7f);      // the muzzle's z
    ExpectVertex(33, 0, 0, -0.03125f);               // an eighth of the front length
    ExpectVertex(34, -0.03125f, -0.046875f, -0.25f);  // frame box corners
    ExpectVertex(40, 0.03125f, 0.015625f, 0.125f);

    // A change to the type's fields shows in the model.
    itemTypes[ITEM_9MM].muzzle.z = -0.3125f;
    itemTypes[ITEM_9MM].gunModelSizes[2] = 0.1875f;
    BuildGunModel(198, ITEM_9MM);
    ExpectVertex(16, 0.014f, 0, -0.3125f, 1e-7f);
    ExpectVertex(40, 0.03125f, 0.015625f, 0.1875f);
}

TEST_F(RingModelsTest, WheelGoldensForEveryKind)
{
    const float kinds[4][3] = {{0.25f, 0.375f, 0.28125f}, {0.25f, 0.28125f, 0.28125f}, {0.25f, 0.3125f, 0.234375f},
                               {0.25f, 0.234375f, 0.234375f}};
    for (int k = 0; k < 4; k++) {
        BuildWheelModel(448 + k, kinds[k][0], kinds[k][1], kinds[k][2]);
        EXPECT_EQ(modelBuilder.vertexCount, 82) << k;
        EXPECT_EQ(modelSlots[448 + k].triangleCount, 160) << k;
    }
    BuildWheelModel(448, 0.25f, 0.375f, 0.28125f);
    ExpectVertex(0, -0.125f, 0, 0);
    ExpectVertex(9, -0.125f, 0.28125f, 0);
    ExpectVertex(25, -0.125f, 0.375f, 0);
    ExpectVertex(41, 0.125f, 0, 0);
    ExpectVertex(42, 0.09375f, 0.24609375f, 0);
    // Left side z follows +sin, the mirrored right side -sin.
    ExpectVertex(29, -0.125f, 0, 0.375f, 1e-7f);
    ExpectVertex(70, 0.125f, 0, -0.375f, 1e-7f);
    EXPECT_EQ(modelBuilder.sourceTriangles[128][0], 25);
    EXPECT_EQ(modelBuilder.sourceTriangles[128][1], 66);
    EXPECT_EQ(modelBuilder.sourceTriangles[128][2], 81);
    EXPECT_EQ(modelBuilder.sourceTriangles[129][0], 25);
    EXPECT_EQ(modelBuilder.sourceTriangles[129][1], 81);
    EXPECT_EQ(modelBuilder.sourceTriangles[129][2], 26);
    EXPECT_EQ(modelBuilder.triangleUV[0][0], 0.5f);
    EXPECT_EQ(modelBuilder.triangleUV[40][0], 0.0f);
    // Both hub caps face outwards (the face normal points away from x = 0).
    EXPECT_LT(modelBuilder.faceNormals[0].x, 0.0f);
    EXPECT_GT(modelBuilder.faceNormals[64].x, 0.0f);
}

}  // namespace

namespace {

TEST_F(RingModelsTest, PrismProfilesPolygonsEdgesAndModel)
{
    BuildPrismMesh(44, 0.125f, 0.09375f, 0.5f);
    ASSERT_EQ(modelBuilder.vertexCount, PRISM_VERTICES);
    ExpectVertex(0, 0.125f, -0.25f, 0);
    ExpectVertex(6, 0.125f, 0.15625f, 0);
    ExpectVertex(12, 0.09375f, 0.1875f, 0);
    ExpectVertex(18, 0.09375f, 0.25f, 0);
    ExpectVertex(3, -0.125f, -0.25f, 0, 1e-7f);
    ASSERT_EQ(modelBuilder.polygonCount, PRISM_POLYGONS);
    const int first[5] = {4, 6, 7, 1, 0}, last[5] = {4, 19, 22, 21, 20}, lastSide[5] = {4, 23, 18, 12, 17};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(modelBuilder.polygons[0][i], first[i]);
        EXPECT_EQ(modelBuilder.polygons[17][i], lastSide[i]);
        EXPECT_EQ(modelBuilder.polygons[21][i], last[i]);
    }
    ASSERT_EQ(modelBuilder.edgeCount, PRISM_EDGES);
    EXPECT_EQ(modelBuilder.edges[0][0], 0);
    EXPECT_EQ(modelBuilder.edges[0][1], 6);
    EXPECT_EQ(modelBuilder.edges[18][0], 0);
    EXPECT_EQ(modelBuilder.edges[18][1], 1);
    EXPECT_EQ(modelBuilder.edges[41][0], 23);
    EXPECT_EQ(modelBuilder.edges[41][1], 18);

    BuildPrismMesh(ITEM_TYPE_WATERMELON, 0.1875f, 0.09375f, 0.6f);
    const float heights[4] = {-0.3f, -0.225f, 0.225f, 0.3f}, radii[4] = {0.09375f, 0.1875f, 0.1875f, 0.09375f};
    for (int ring = 0; ring < 4; ring++)
        ExpectVertex(6 * ring, radii[ring], heights[ring], 0, 1e-7f);

    BuildPrismModel(236, 44, 0.125f, 0.09375f, 0.5f);
    const ModelSlot& s = modelSlots[236];
    ASSERT_EQ(s.triangleCount, 44);
    EXPECT_EQ(s.edgeCount, 42);
    EXPECT_EQ(s.vertices[4], 1.0f);  // v of the first corner
    // A closed solid: every edge is shared, and the side faces point outward.
    for (int i = 0; i < 3 * 44; i++)
        EXPECT_NE(s.edgeNeighbours[i], -1) << i;
    EXPECT_GT(modelBuilder.faceNormals[0].x, 0.0f);
}

TEST_F(RingModelsTest, PrismHullsOfTheBottleAndTheWatermelon)
{
    // The profiles the item type set-up gives the two.
    BuildItemPrismMesh(ITEM_BOTTLE, 0.125f, 0.09375f, 0.5f);
    BuildItemPrismMesh(ITEM_WATERMELON, 0.1875f, 0.09375f, 0.6f);
    for (int type : {ITEM_BOTTLE, ITEM_WATERMELON}) {
        const ItemMesh& hull = itemTypes[type].collisionMesh;
        ASSERT_EQ(hull.partCount, 1);
        EXPECT_EQ(hull.vertexCount, 24);
        EXPECT_EQ(hull.parts[0].indexCount, 24);
        EXPECT_EQ(hull.parts[0].faceCount, 22);
        EXPECT_EQ(hull.parts[0].edgeCount, 42);
        EXPECT_EQ(hull.parts[0].edges[41].a, 23);
        for (int f = 0; f < 22; f++) {
            const Vec3& n = hull.parts[0].faces[f].normal;
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << f;
        }
    }
    EXPECT_NEAR(itemTypes[ITEM_WATERMELON].collisionMesh.vertices[0].y, -0.3f, 1e-7f);
    // The bottom cap faces down.
    EXPECT_LT(itemTypes[ITEM_BOTTLE].collisionMesh.parts[0].faces[18].normal.y, 0.0f);
    ResetItemModelFiles();
}

}  // namespace
