// The debug view's queues and the item-corner layout it draws.
#include <gtest/gtest.h>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/sphere_meshes.h"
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

}  // namespace
