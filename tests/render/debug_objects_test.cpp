// The debug view's queues and the item-corner layout it draws.
#include <gtest/gtest.h>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/sphere_meshes.h"
#include "records/corporation.h"
#include "records/vehicle_model.h"
#include "render/debug_objects.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "support/gl_context.h"
#include "vehicles/vehicle.h"
#include "world/street_graph.h"
#include "world/test_track.h"
#include "world/track_store.h"

namespace {

TEST(DebugQueues, FullQueuesDropNewEntries)
{
    ResetDebugObjects();
    Vec3 p = {1, 2, 3};
    for (int i = 0; i < DEBUG_LINE_QUEUE_SIZE; i++)
        ASSERT_EQ(QueueDebugLine(&p, &p, 1, 0, 0), 1);
    EXPECT_EQ(QueueDebugLine(&p, &p, 0, 1, 0), 0);
    EXPECT_EQ(debugLineQueue.count, DEBUG_LINE_QUEUE_SIZE);
    EXPECT_EQ(debugLineQueue.lines[DEBUG_LINE_QUEUE_SIZE - 1].colour[0], 1.0f);
    for (int i = 0; i < DEBUG_SPHERE_QUEUE_SIZE; i++)
        ASSERT_EQ(QueueDebugSphere(&debugSphereQueueB, &p, 0, 0, 1, 2.0f), 1);
    EXPECT_EQ(QueueDebugSphere(&debugSphereQueueB, &p, 0, 0, 1, 2.0f), 0);
    EXPECT_EQ(debugSphereQueueA.count, 0);
    // A count set out of range by its owner is refused, not written through.
    debugPointQueue.count = -5;
    EXPECT_EQ(QueueDebugPoint(&p), 0);
    ResetDebugObjects();
    EXPECT_EQ(debugLineQueue.count, 0);
    EXPECT_EQ(debugSphereQueueB.count, 0);
    EXPECT_EQ(debugPointQueue.count, 0);
}

TEST(DebugItemCorners, SignsByCornerNumberAlongTheRotationRows)
{
    Vec3 at = {10, 20, 30};
    Vec3 h = {1, 2, 3};
    // Rows: x axis along +z, y axis along +x, z axis along +y.
    Mat3 r = {{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    Vec3 c[8];
    DebugBoxCorners(c, &at, &r, &h);
    int signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                       {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
    for (int k = 0; k < 8; k++) {
        float sx = signs[k][0] * 1.0f, sy = signs[k][1] * 2.0f, sz = signs[k][2] * 3.0f;
        EXPECT_EQ(c[k].x, 10 + sy) << k;
        EXPECT_EQ(c[k].y, 20 + sz) << k;
        EXPECT_EQ(c[k].z, 30 + sx) << k;
    }
    // Zero half extents put all eight at the item's position.
    Vec3 zero = {0, 0, 0};
    DebugBoxCorners(c, &at, &r, &zero);
    for (const Vec3& v : c)
        EXPECT_TRUE(v.x == 10 && v.y == 20 && v.z == 30);
}

// The pass drawn for real over empty tables and with one queued point and
// one item placed by an item set (its eight corner markers in cyan).
class DebugView : public GLTestBase {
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
        ResetSphereMeshes();
        BuildSphereMeshes();
        ResetDebugObjects();
        ResetHumanTables();
        ResetItemTables();
        ResetVehicleTables();
        ResetRigidBodies();
        ResetJointTables();
        ResetStreetGraph();
        trackPieceCount = 0;
        trackCheckpointCount = 0;
        landmarkCount = 0;
        escortDriver = -1;
        BindTestFramebuffer();
        glViewport(0, 0, 64, 64);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -8, 8, -8, 8, -100, 100);
        Mat4 identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        viewMatrices.view = identity;
        viewMatrices.model = identity;
        ZDUpdateViewProducts();
        glUseProgram(batchProgram.program);
    }
    void TearDown() override
    {
        ResetDebugObjects();
        ResetItemTables();
        ResetSphereMeshes();
        ZDResetDrawLayer();
    }
};

TEST_F(DebugView, EmptyTablesDrawNothingAndAQueuedPointAndItemCornersShow)
{
    DrawObjectsDebug();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(CountTestPixels(0, 0, 64, 64, TestPixel{0, 0, 0, 0}, 0), 64 * 64);

    Vec3 point = {-4, 4, 0};
    QueueDebugPoint(&point);
    items[0].inUse = 1;
    items[0].type = 0;
    items[0].fromItemSet = 1;
    items[0].position = Vec3{4, -4, 0};
    items[0].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Vec3 saved = itemTypes[0].halfExtents;
    itemTypes[0].halfExtents = Vec3{1, 1, 1};
    DrawObjectsDebug();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The point's sphere (radius 4) covers its centre (rows count from the top).
    EXPECT_GT(ReadTestPixel(16, 16).r + ReadTestPixel(16, 16).b, 0);
    EXPECT_EQ(ReadTestPixel(48, 48).g, 0);  // nothing at the item's centre (4, -4)

    // Zoomed in on the corner (3, -3): its marker of radius 1/32 fills the
    // middle of the view in the item-set colour.
    ClearTestFramebuffer(0, 0, 0, 0);
    ZDMakeOrthoMatrix(&viewMatrices.projection, 3 - 0.0625f, 3 + 0.0625f, -3 - 0.0625f, -3 + 0.0625f, -100, 100);
    ZDUpdateViewProducts();
    DrawObjectsDebug();
    itemTypes[0].halfExtents = saved;
    TestPixel corner = ReadTestPixel(32, 32);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.g, 255);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(ReadTestPixel(1, 1).g, 0);  // outside the marker
}

// Pixels of a colour in a band of the 64 x 64 view (rows from the top); the
// view spans -8..8 on x and y, 4 pixels a unit.
int CountIn(int x0, int y0, int x1, int y1, TestPixel colour)
{
    return CountTestPixelsRgb(x0, y0, x1, y1, colour, 8);
}

TEST_F(DebugView, LandmarksTheEscortAndVehicleHullsAndBodiesShow)
{
    // A landmark: a sphere of radius 1 in (0.5, 0.5, 0).
    landmarkCount = 1;
    landmarks[0].position = Vec3{-4, 4, 0};
    DrawObjectsDebug();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(CountIn(14, 14, 18, 18, TestPixel{128, 128, 0, 255}), 0);
    landmarkCount = 0;

    // The escorted driver at (0, -4) heading 0: its box (1, 2, 2) in yellow
    // about (1.5, -4) reaches y -2, above the red one; its one route step,
    // a left turn, over its street from (-6, 0) to (6, 0) raised by 4.
    ClearTestFramebuffer(0, 0, 0, 0);
    aiDriverCount = 1;
    aiDrivers[0].position = Vec3{0, -4, 0};
    aiDrivers[0].heading = 0;
    aiDrivers[0].routeLength = 1;
    aiDrivers[0].route[0] = RouteEntry{0, 0, -1};
    escortDriver = 0;
    intersectionCount = 2;
    intersections[0].position = Vec3{-6, 0, 0};
    intersections[1].position = Vec3{6, 0, 0};
    streetCount = 1;
    streets[0].intersectionA = 0;
    streets[0].intersectionB = 1;
    streets[0].laneCount = 0;
    DrawObjectsDebug();
    EXPECT_GT(CountIn(32, 38, 44, 42, TestPixel{255, 255, 0, 255}), 0);
    EXPECT_GT(CountIn(12, 14, 52, 18, TestPixel{255, 128, 255, 255}), 0);
    escortDriver = -1;
    aiDriverCount = 0;
    streetCount = 0;

    // A vehicle of a model with one quad (x -1..1, y -0.5..0.5) and one
    // triangle reaching (-3, 0), (3, 0) and (0, 2): the quad's edges in red,
    // no line of the triangle; its body's box holds the model's vertices,
    // x to 3, in green.
    ClearTestFramebuffer(0, 0, 0, 0);
    VehicleModel& m = vehicleModels[3];
    const Vec3 points[7] = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}, {-3, 0, 0}, {3, 0, 0}, {0, 2, 0}};
    m.centredVertexCount = 7;
    for (int i = 0; i < 7; i++)
        m.centredVertices[i] = points[i];
    m.polygonCount = 2;
    m.polygons[0] = VehicleModelPolygon{4, {0, 1, 2, 3}, 0};
    m.polygons[1] = VehicleModelPolygon{3, {4, 5, 6}, 0};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    vehicles[0].inUse = 1;
    vehicles[0].type = 3;
    vehicles[0].position = Vec3{0, 0, 0};
    vehicles[0].rotation = identity;
    const float inertia[3] = {1, 1, 1};
    const Vec3 origin{0, 0, 0};
    const int body = CreateRigidBody(1, &origin, &identity, nullptr, 1.0f, inertia);
    ASSERT_NE(body, -1);
    vehicles[0].bodyIndex = body;
    DrawObjectsDebug();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_GT(CountIn(35, 31, 38, 34, TestPixel{255, 0, 0, 255}), 0);   // the quad's edge at x = 1
    EXPECT_EQ(CountIn(23, 25, 28, 30, TestPixel{255, 0, 0, 255}), 0);   // the triangle's edge through (-1.5, 1)
    EXPECT_GT(CountIn(43, 30, 46, 35, TestPixel{0, 255, 0, 255}), 0);   // the body box's edge at x = 3
    ResetVehicleTables();
}

}  // namespace
