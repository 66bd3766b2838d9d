#include "collision_fixture.h"

#include "collision/capsule_tests.h"

#include <memory>

namespace {

// A large triangle in the plane y = 0 facing up: (C - A) x (B - A) = +y.
const Vec3 P{-10, 0, -10}, Q{10, 0, -10}, R{-10, 0, 10};

TEST(CapsuleTriangle, ContactsOverTheInteriorFromTheFront)
{
    struct Case {
        const char* name;
        Vec3 a, b;
        int hit;
        float distance;
        Vec3 point;
    };
    const float r = 0.0625f;
    const Case cases[] = {
        {"parallel at 0.03", {-2, 0.03f, -2}, {1, 0.03f, -2}, 1, 0.03f, {1, 0, -2}},
        {"nearer end probes", {-2, 0.05f, -2}, {1, 0.03f, -2}, 1, 0.03f, {1, 0, -2}},
        {"parallel at the radius", {-2, r, -2}, {2, r, -2}, 0, 0, {}},
        {"crossing downwards", {0, 0.5f, -2}, {0, -0.5f, -2}, 1, 0, {0, 0, -2}},
        {"crossing upwards", {0, -0.5f, -2}, {0, 0.5f, -2}, 1, 0, {0, 0, -2}},
        {"end A on the plane", {1, 0, -2}, {1, 0.5f, -2}, 1, 0, {1, 0, -2}},
        {"both ends behind", {-2, -0.01f, -2}, {2, -0.01f, -2}, 0, 0, {}},
        // Within the radius of the hypotenuse, but the probe misses the
        // interior: edges are not this test's.
        {"beside an edge", {1, 0.03f, -0.97f}, {2, 0.03f, -1.97f}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float distance = -1;
        const int got = CollideCapsuleTriangle(&point, &normal, &distance, &c.a, &c.b, r, &P, &Q, &R);
        EXPECT_EQ(got, c.hit) << c.name;
        ExpectVecNear(normal, {0, 1, 0}, 0);  // always written
        if (got) {
            EXPECT_NEAR(distance, c.distance, 1e-6f) << c.name;
            ExpectVecNear(point, c.point, 1e-5f);
        }
    }
}

TEST(CapsuleQuad, SecondTriangleUsesTheFirstTrianglesNormal)
{
    // A quad whose second half (P, R, S) alone lies under the capsule.
    const Vec3 p{0, 0, 0}, q{4, 0, 0}, r{4, 0, 4}, s{0, 0, 4};
    const Vec3 a{0.5f, 0.03f, 3}, b{1, 0.03f, 3};
    Vec3 point, normal;
    float distance;
    ASSERT_EQ(CollideCapsuleQuad(&point, &normal, &distance, &a, &b, 0.0625f, &p, &q, &r, &s), 1);
    ExpectVecNear(normal, {0, 1, 0}, 0);
    EXPECT_NEAR(distance, 0.03f, 1e-6f);
    ExpectVecNear(point, {1, 0, 3}, 1e-5f);
    // Through the second half from below.
    const Vec3 c{0.5f, -1, 3}, d{0.5f, 1, 3};
    ASSERT_EQ(CollideCapsuleQuad(&point, &normal, &distance, &c, &d, 0.0625f, &p, &q, &r, &s), 1);
    EXPECT_EQ(distance, 0.0f);
}

TEST(SegmentTetrahedron, PiercingOneFaceAndLyingInside)
{
    const Vec3 t0{0, 0, 0}, t1{4, 0, 0}, t2{0, 4, 0}, t3{0, 0, 4};
    Vec3 point;
    // Into the face x = 0 from outside, ending inside.
    const Vec3 s0{-1, 1, 1}, s1{0.5f, 1, 1};
    ASSERT_EQ(IntersectSegmentTetrahedron(&point, &t0, &t1, &t2, &t3, &s0, &s1), 1);
    ExpectVecNear(point, {0, 1, 1});
    // Wholly inside: no face crossed.
    const Vec3 i0{0.5f, 0.5f, 0.5f}, i1{1, 1, 0.5f};
    EXPECT_EQ(IntersectSegmentTetrahedron(&point, &t0, &t1, &t2, &t3, &i0, &i1), 0);
    // The face order decides: through the bottom (t0, t1, t2) and out.
    const Vec3 d0{0.5f, 0.5f, -1}, d1{0.5f, 0.5f, 10};
    ASSERT_EQ(IntersectSegmentTetrahedron(&point, &t0, &t1, &t2, &t3, &d0, &d1), 1);
    ExpectVecNear(point, {0.5f, 0.5f, 0});
}

TEST(TraceCollisionMesh, NearestFrontCrossingOfTheFaces)
{
    auto mesh = std::make_unique<CollisionPolygonList>();
    mesh->vertexCount = 0;
    mesh->polygonCount = 0;
    SegmentHit empty{};
    const Vec3 down0{1, 1, 1}, down1{1, -1, 1};
    EXPECT_EQ(TraceCollisionMesh(&empty, mesh.get(), &down0, &down1), 0);
    EXPECT_EQ(empty.fraction, 1.0f);
    // Two squares facing up at heights 1 and 2 (stored normals wrong on
    // purpose: the trace works its own out).
    for (int level = 0; level < 2; level++) {
        const float y = 1.0f + level;
        const Vec3 corners[4] = {{0, y, 0}, {4, y, 0}, {4, y, 4}, {0, y, 4}};
        for (int k = 0; k < 4; k++) {
            CollisionVertex& v = mesh->vertices[mesh->vertexCount + k];
            v.x = corners[k].x;
            v.y = corners[k].y;
            v.z = corners[k].z;
        }
        CollisionPolygon& f = mesh->polygons[mesh->polygonCount++];
        f.cornerCount = 4;
        for (int k = 0; k < 4; k++)
            f.corners[k] = mesh->vertexCount + k;
        f.normalX = 1;
        f.normalY = f.normalZ = 0;
        mesh->vertexCount += 4;
    }
    SegmentHit hit;
    const Vec3 top{1, 5, 3}, bottom{1, -1, 3};
    ASSERT_EQ(TraceCollisionMesh(&hit, mesh.get(), &top, &bottom), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 0.5f);
    ExpectVecNear(hit.normal, {0, 1, 0}, 0);
    EXPECT_EQ(TraceCollisionMesh(&hit, mesh.get(), &bottom, &top), 0);
    EXPECT_EQ(hit.fraction, 1.0f);
    // A face naming a vertex the mesh does not have is passed over.
    mesh->polygons[1].corners[2] = 999;
    ASSERT_EQ(TraceCollisionMesh(&hit, mesh.get(), &top, &bottom), 1);
    EXPECT_FLOAT_EQ(hit.fraction, 4.0f / 6.0f);
}

}  // namespace
