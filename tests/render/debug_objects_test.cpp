// The debug view's queues and the item-corner layout it draws.
#include <gtest/gtest.h>

#include "render/debug_objects.h"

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

}  // namespace
