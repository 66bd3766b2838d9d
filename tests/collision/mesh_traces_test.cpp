#include "collision_fixture.h"

#include "collision/face_hits.h"
#include "collision/mesh_traces.h"
#include "models/item_meshes.h"
#include "models/track_queries.h"

namespace {

using MeshTraceTest = CollisionTest;

TEST_F(MeshTraceTest, TriangleListUsesItsOwnNormalsAndKeepsTheFirstOfEqualHits)
{
    TrackTriangleList list;
    list.count = 0;
    SegmentHit hit;
    const Vec3 p0{1, 5, 1}, p1{1, -5, 1};
    EXPECT_EQ(TraceTriangleList(&hit, &list, &p0, &p1), 0);
    EXPECT_EQ(hit.fraction, 1.0f);
    // Two triangles facing up at y = 0, the same place; then one at y = 1
    // facing down (hit only from below). Stored normals are all wrong.
    const Vec3 up[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    const Vec3 down[3] = {{0, 1, 0}, {0, 1, 4}, {4, 1, 0}};
    for (const Vec3* t : {up, up, down}) {
        TrackTriangle& tri = list.triangles[list.count++];
        for (int k = 0; k < 3; k++)
            tri.corners[k] = t[k];
        tri.normal = Vec3{0, 0, 1};
    }
    ASSERT_EQ(TraceTriangleList(&hit, &list, &p0, &p1), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 0.5f);
    ExpectVecNear(hit.normal, {0, 1, 0}, 0);
    ASSERT_EQ(TraceTriangleList(&hit, &list, &p1, &p0), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 0.6f);
    ExpectVecNear(hit.normal, {0, -1, 0}, 0);
}

TEST_F(MeshTraceTest, IndexedMeshQuadsTrianglesAndBackSides)
{
    TestBoxShape box;
    ItemMesh shape;
    box.Attach(&shape, 1.0f);  // -1..1
    // Face 5 (top) as a triangle only: its second half (0, 2, 3) is gone.
    box.faces[5].cornerCount = 3;
    struct Case {
        const char* name;
        Vec3 p0, p1;
        int hit;
        Vec3 normal;
        float fraction;
    };
    const Case cases[] = {
        {"first half of the +x quad", {5, 0.5f, -0.5f}, {-5, 0.5f, -0.5f}, 1, {1, 0, 0}, 0.4f},
        {"second half of the +x quad", {5, -0.5f, 0.5f}, {-5, -0.5f, 0.5f}, 1, {1, 0, 0}, 0.4f},
        // Top corners 4 (-1, 1, -1), 5 (1, 1, -1), 6 (1, 1, 1): the first
        // triangle holds x > z.
        {"top triangle", {0.5f, 5, -0.5f}, {0.5f, -5, -0.5f}, 1, {0, 1, 0}, 0.4f},
        // Outside that triangle the segment goes in through nothing and
        // meets the bottom from behind.
        {"where the top's missing half was", {-0.5f, 5, 0.5f}, {-0.5f, -5, 0.5f}, 0, {}, 0},
        {"from inside", {0, 0, 0}, {5, 0, 0}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SegmentHit hit;
        const int got = TraceIndexedMesh(&hit, &shape, box.points, &c.p0, &c.p1);
        ASSERT_EQ(got, c.hit) << c.name;
        if (!got) {
            EXPECT_EQ(hit.fraction, 1.0f);
            continue;
        }
        ExpectVecNear(hit.normal, c.normal);
        EXPECT_FLOAT_EQ(hit.fraction, c.fraction) << c.name;
    }
}

TEST_F(MeshTraceTest, TransformedMeshIsPlacedAndLargeOrBrokenShapesAreRefused)
{
    TestBoxShape box;
    ItemMesh shape;
    box.Attach(&shape, 1.0f);
    const Vec3 position{10, 0, 0};
    const Mat3 turned{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    const Vec3 p0{20, 0.25f, 0.25f}, p1{0, 0.25f, 0.25f};
    SegmentHit hit;
    ASSERT_EQ(TraceTransformedMesh(&hit, &shape, &position, &turned, &p0, &p1), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 0.45f);
    ExpectVecNear(hit.normal, {1, 0, 0});
    // A face naming a point the shape does not have is no surface: with
    // every +x-facing face broken the segment passes in and out unhit.
    for (ItemMeshFace& f : box.faces)
        f.corners[2] = 8;
    EXPECT_EQ(TraceTransformedMesh(&hit, &shape, &position, &turned, &p0, &p1), 0);
    // More points than a trace can place.
    shape.vertexCount = MAX_SHAPE_TRACE_POINTS + 1;
    EXPECT_EQ(TraceTransformedMesh(&hit, &shape, &position, &turned, &p0, &p1), 0);
    EXPECT_EQ(hit.fraction, 1.0f);
}

}  // namespace

namespace {

TEST_F(MeshTraceTest, ItemMeshIsPlacedAndAHitStopsTheVelocity)
{
    Vec3 positions[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    int32_t triangles[3] = {0, 2, 1};  // faces down
    ItemMeshFile& m = itemMeshes[5];
    m.vertexCount = 3;
    m.positions = positions;
    m.triangleCount = 1;
    m.triangles = triangles;
    const Vec3 position{0, 10, 0};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 below{1, 8, 1}, above{1, 12, 1};
    Vec3 point, normal;
    float fraction;
    EXPECT_EQ(TraceItemMesh(&point, &normal, &fraction, 5, &position, &identity, &above, &below), 0);
    EXPECT_EQ(fraction, 1.0f);
    ExpectVecNear(traceHit.velocity, {7, 7, 7}, 0);
    ASSERT_EQ(TraceItemMesh(&point, &normal, &fraction, 5, &position, &identity, &below, &above), 1);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    ExpectVecNear(normal, {0, -1, 0}, 0);
    ExpectVecNear(point, {1, 10, 1});
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
    m = ItemMeshFile{};
}

}  // namespace

namespace {

TEST_F(MeshTraceTest, ItemTypeModelHullIsPlacedAndSkipsBadFaces)
{
    ItemModelHull& h = itemTypes[7].modelHull;
    h = ItemModelHull{};
    const Vec3 position{0, 10, 0};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 below{1, 8, 1}, above{1, 12, 1};
    Vec3 point, normal;
    float fraction = 0.25f;
    // No faces: no hit and the fraction written.
    EXPECT_EQ(TraceItemTypeHull(&point, &normal, &fraction, 7, &position, &identity, &below, &above), 0);
    EXPECT_EQ(fraction, 1.0f);
    // A quad facing down at the hull's y = 0, placed 10 up.
    h.pointCount = 4;
    h.points[0] = {0, 0, 0};
    h.points[1] = {0, 0, 4};
    h.points[2] = {4, 0, 4};
    h.points[3] = {4, 0, 0};
    h.faceCount = 2;
    h.faces[0] = ItemModelHullFace{4, {0, 1, 2, 3}, 0};
    h.faces[1] = ItemModelHullFace{3, {0, 1, 99}, 0};  // names a point the hull lacks
    traceHit.velocity = Vec3{7, 7, 7};
    EXPECT_EQ(TraceItemTypeHull(&point, &normal, &fraction, 7, &position, &identity, &above, &below), 0);
    ExpectVecNear(traceHit.velocity, {7, 7, 7}, 0);
    ASSERT_EQ(TraceItemTypeHull(&point, &normal, &fraction, 7, &position, &identity, &below, &above), 1);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    ExpectVecNear(normal, {0, -1, 0}, 0);
    ExpectVecNear(point, {1, 10, 1});
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
    h = ItemModelHull{};
}

}  // namespace

// A face hit replaces the hit so far only when strictly nearer: a face met at
// the very same fraction leaves the earlier face's point and normal, in
// either half of a four-cornered face.
TEST(FaceHitTest, AFaceAtTheSameFractionKeepsTheEarlierHit)
{
    // Corners wound so that the face looks up, at the segments coming down.
    const Vec3 a{-1, 0, 1}, b{1, 0, 1}, c{1, 0, -1}, d{-1, 0, -1};
    struct Case {
        float x, z;      // where the vertical segment crosses the face
        float before;    // the fraction of the hit so far
        bool replaced;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, false},  {0.5f, 0.5f, 0.6f, true},    // the first half
        {-0.5f, -0.5f, 0.5f, false}, {-0.5f, -0.5f, 0.6f, true}, // the second half
    };
    for (int quad = 0; quad < 2; quad++)
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "quad " << quad << " at " << k.x << "," << k.z << " before " << k.before);
            const Vec3 p0{k.x, 1, k.z}, p1{k.x, -1, k.z};
            Vec3 point{9, 9, 9}, normal{0, 0, 1};
            float fraction = k.before;
            if (quad)
                KeepNearerQuadHit(&point, &normal, &fraction, &p0, &p1, a, d, c, b);
            else if (k.x > 0)
                KeepNearerTriangleHit(&point, &normal, &fraction, &p0, &p1, a, c, b);
            else
                KeepNearerTriangleHit(&point, &normal, &fraction, &p0, &p1, a, d, c);
            EXPECT_FLOAT_EQ(fraction, 0.5f);
            EXPECT_EQ(normal.y > 0.99f, k.replaced);
            EXPECT_EQ(point.x == k.x, k.replaced);
        }
}
