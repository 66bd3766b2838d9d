// Moving spheres against one triangle and against triangle containers.
#include "collision/sphere_sweeps.h"

#include <cmath>

#include "models/track_queries.h"
#include "sweeps_fixture.h"

namespace {

// A large triangle in the plane y = 0 facing up; (-3, y, -3) lies over its
// interior, and its edge (b, c) is the line x + z = 0.
const Vec3 A{-10, 0, -10}, B{10, 0, -10}, C{-10, 0, 10};

struct TriangleCase
{
    const char* name;
    Vec3 start, end;
    int hit;
    Vec3 point;
    Vec3 normal;
    float distance;
};

}  // namespace

TEST(SweepSphereTriangle, CasesOfRadiusOne)
{
    const float s = std::sqrt(0.5f);
    const TriangleCase cases[] = {
        {"parallel at 0.5: face, foot under the end", {-4, 0.5f, -3}, {-2, 0.5f, -3}, 1, {-2, 0, -3}, {0, 1, 0}, 0.5f},
        {"down from 3 to 0.25: foot of the end", {-4, 3, -3}, {-2, 0.25f, -3}, 1, {-2, 0, -3}, {0, 1, 0}, 0.25f},
        {"up from 0.25 to 3: foot of the start", {-2, 0.25f, -3}, {-4, 3, -3}, 1, {-2, 0, -3}, {0, 1, 0}, 0.25f},
        {"through from 2 to -2", {-3, 2, -3}, {-3, -2, -3}, 1, {-3, 0, -3}, {0, 1, 0}, 0.0f},
        {"through from -2 to 2", {-3, -2, -3}, {-3, 2, -3}, 1, {-3, 0, -3}, {0, 1, 0}, 0.0f},
        {"both ends behind", {-3, -0.5f, -3}, {-2, -0.25f, -3}, 0, {}, {}, 0},
        {"both ends at 1 or more", {-3, 1, -3}, {-2, 2, -3}, 0, {}, {}, 0},
        {"crossing just outside edge (b, c)", {0.3f, 0.5f, 0.3f}, {0.3f, -0.5f, 0.3f}, 1, {0, 0, 0}, {s, 0, s},
         std::sqrt(0.18f)},
        {"crossing exactly on edge (b, c)", {0, 1, 0}, {0, -1, 0}, 1, {0, 0, 0}, {0, 1, 0}, 0.0f},
        {"in the plane across edge (b, c): edge at 0, zero normal", {-1, 0, -1}, {1, 0, 1}, 1, {0, 0, 0}, {0, 0, 0},
         0.0f},
        {"outside, farther than the radius from every edge", {3, 0.5f, 3}, {3, -0.5f, 3}, 0, {}, {}, 0},
    };
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 point{99, 99, 99}, normal{99, 99, 99};
        float distance = -1;
        const int hit = SweepSphereTriangle(&point, &normal, &distance, &c.start, &c.end, 1.0f, &A, &B, &C);
        ASSERT_EQ(hit, c.hit);
        if (!hit)
            continue;
        ExpectVecNear(point, c.point.x, c.point.y, c.point.z);
        ExpectVecNear(normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_NEAR(distance, c.distance, 1e-6f);
    }
}

TEST(SweepSphereTriangle, TiltedTriangleAwayFromTheOrigin)
{
    // A triangle in a plane of normal (2,3,6)/7 through (1,-2,0.5): its sides
    // from the first corner are 4(0,2,-1) and 4(3,0,-1), whose cross product
    // (third minus first, crossed with second minus first) points along the
    // normal. (4,0,-1.5) lies over its interior, a quarter along each side.
    const Vec3 a{1, -2, 0.5f}, b{1, 6, -3.5f}, c{13, -2, -3.5f};
    const Vec3 n{2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f};
    const Vec3 foot{4, 0, -1.5f};
    const Vec3 side{3, 0, -1};  // in the plane
    auto at = [&](float along, float height) {
        return Vec3{foot.x + along * side.x + height * n.x, foot.y + along * side.y + height * n.y,
                    foot.z + along * side.z + height * n.z};
    };
    struct Case
    {
        const char* name;
        Vec3 start, end;
        float radius;
        int hit;
        Vec3 point;
        float distance;
    };
    const Case cases[] = {
        {"down to 0.25 over the interior: foot of the end", at(-0.5f, 2), at(0, 0.25f), 1, 1, foot, 0.25f},
        {"up from 0.25: foot of the start", at(0, 0.25f), at(0.5f, 2), 1, 1, foot, 0.25f},
        {"through from 2 to -1", at(0, 2), at(0, -1), 1, 1, foot, 0.0f},
        {"both ends behind", at(0, -0.5f), at(0.5f, -0.25f), 1, 0, {}, 0},
        {"both ends at the radius or more", at(0, 1.5f), at(0.5f, 3), 1, 0, {}, 0},
        // The face probe reaches 1.125 radii, so a sphere of radius 2 finds
        // the face from 1.5 away (one of radius 1 could not).
        {"radius 2, down to 1.5", at(-0.5f, 4), at(0, 1.5f), 2, 1, foot, 1.5f},
        {"radius 0.5, down to 0.4", at(0.5f, 3), at(0, 0.4f), 0.5f, 1, foot, 0.4f},
        {"radius 0.5, both ends beyond it", at(0.5f, 3), at(0, 0.75f), 0.5f, 0, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vec3 point{99, 99, 99}, normal{99, 99, 99};
        float distance = -1;
        const int hit = SweepSphereTriangle(&point, &normal, &distance, &k.start, &k.end, k.radius, &a, &b, &c);
        ASSERT_EQ(hit, k.hit);
        if (!hit)
            continue;
        ExpectVecNear(point, k.point.x, k.point.y, k.point.z);
        ExpectVecNear(normal, n.x, n.y, n.z);
        EXPECT_NEAR(distance, k.distance, 1e-5f);
    }
}

TEST(SweepSphereTriangle, AReversedTriangleIsSolidFromBelowOnly)
{
    // The same triangle wound the other way faces down: a sphere resting
    // above it is behind it, one below is in front.
    Vec3 p, n;
    float d;
    const Vec3 above0{-4, 0.5f, -3}, above1{-2, 0.5f, -3};
    EXPECT_EQ(SweepSphereTriangle(&p, &n, &d, &above0, &above1, 1.0f, &A, &C, &B), 0);
    const Vec3 below0{-4, -0.5f, -3}, below1{-2, -0.5f, -3};
    ASSERT_EQ(SweepSphereTriangle(&p, &n, &d, &below0, &below1, 1.0f, &A, &C, &B), 1);
    ExpectVecNear(n, 0, -1, 0);
    EXPECT_FLOAT_EQ(d, 0.5f);
}

TEST(SweepSphereTriangle, ZeroAreaTriangleIsFoundOnlyByItsEdges)
{
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{2, 0, 0};
    const Vec3 start{1, 0.5f, -1}, end{1, 0.5f, 1};
    Vec3 p, n;
    float d;
    ASSERT_EQ(SweepSphereTriangle(&p, &n, &d, &start, &end, 1.0f, &a, &b, &c), 1);
    EXPECT_FLOAT_EQ(d, 0.5f);
    ExpectVecNear(n, 0, 1, 0);
}

class SweepContainerTest : public SweepsTest
{
};

TEST_F(SweepContainerTest, CollisionMeshKeepsTheNearestTriangleAndTheEarlierOnTies)
{
    static CollisionPolygonList mesh;
    std::memset(&mesh, 0, sizeof mesh);
    SweepHit hit;
    const Vec3 start{0.25f, 0.3f, 0.25f}, end{0.75f, 0.3f, 0.25f};
    EXPECT_EQ(SweepSphereCollisionMesh(&hit, &mesh, &start, &end, 1.0f), 0);
    EXPECT_EQ(hit.distance, SWEEP_NO_CONTACT);

    // A unit quad at y = 0 and a second at y = 0.1 under the same path,
    // both listed to face up. Normals stored in the mesh are junk and must
    // not be read.
    const Vec3 v[8] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0.1f, 0}, {0, 0.1f, 1}, {1, 0.1f, 1}, {1, 0.1f, 0}};
    for (int i = 0; i < 8; ++i)
        mesh.vertices[i] = CollisionVertex{0, v[i].x, v[i].y, v[i].z};
    mesh.vertexCount = 8;
    mesh.polygons[0] = CollisionPolygon{4, {0, 3, 2, 1}, 0, -1, 0};
    mesh.polygons[1] = CollisionPolygon{4, {4, 7, 6, 5}, 0, -1, 0};
    mesh.polygonCount = 2;
    ASSERT_EQ(SweepSphereCollisionMesh(&hit, &mesh, &start, &end, 1.0f), 1);
    EXPECT_NEAR(hit.distance, 0.2f, 1e-6f);
    ExpectVecNear(hit.normal, 0, 1, 0);
    ExpectVecNear(hit.point, 0.75f, 0.1f, 0.25f);

    // Quad turned around faces down: the sphere above is behind it.
    mesh.polygons[1] = CollisionPolygon{4, {4, 5, 6, 7}, 0, 1, 0};
    ASSERT_EQ(SweepSphereCollisionMesh(&hit, &mesh, &start, &end, 1.0f), 1);
    EXPECT_NEAR(hit.distance, 0.3f, 1e-6f);
}

TEST_F(SweepContainerTest, QuadWhoseSecondTriangleIsNearerReportsIt)
{
    // A folded quad: (c0, c1, c2) flat at y = 0, (c0, c2, c3) rising to its
    // corner c3, so that its plane passes nearer to the path over it.
    static CollisionPolygonList mesh;
    std::memset(&mesh, 0, sizeof mesh);
    const Vec3 v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0.1f, 1}};
    for (int i = 0; i < 4; ++i)
        mesh.vertices[i] = CollisionVertex{0, v[i].x, v[i].y, v[i].z};
    mesh.vertexCount = 4;
    mesh.polygons[0] = CollisionPolygon{4, {0, 1, 2, 3}, 0, 0, 0};
    mesh.polygonCount = 1;
    SweepHit hit;
    const Vec3 start{0.1f, 0.3f, 0.9f}, end{0.2f, 0.3f, 0.9f};
    ASSERT_EQ(SweepSphereCollisionMesh(&hit, &mesh, &start, &end, 1.0f), 1);
    // The start is the end nearer to the tilted plane 0.1 x + y - 0.1 z = 0.
    EXPECT_NEAR(hit.distance, 0.22f / std::sqrt(1.02f), 1e-5f);
    EXPECT_NEAR(hit.normal.x, 0.1f / std::sqrt(1.02f), 1e-5f);
}

TEST_F(SweepContainerTest, MeshSweepUsesThePlacedPointsAndSkipsBadIndices)
{
    ItemMesh box;
    MakeBoxShape(&box, Vec3{1, 1, 1});
    const Vec3 position{10, 0, 0};
    const Mat3 rotation = Identity3();
    // Moving down onto the top face at x = 10, ending 0.25 above it.
    const Vec3 start{10, 3, 0}, end{10, 1.25f, 0};
    SweepHit hit;
    ASSERT_EQ(SweepSphereTransformedMesh(&hit, &box, &position, &rotation, &start, &end, 0.5f), 1);
    EXPECT_NEAR(hit.distance, 0.25f, 1e-6f);
    ExpectVecNear(hit.normal, 0, 1, 0);
    ExpectVecNear(hit.point, 10, 1, 0);

    // The shape's own frame is not the sweep's: unplaced it is missed.
    EXPECT_EQ(SweepSphereMesh(&hit, &box, box.vertices, &start, &end, 0.5f), 0);

    // A face naming a point beyond the shape is passed over, not read.
    box.parts[0].faces[5].corners[2] = 8;
    EXPECT_EQ(SweepSphereTransformedMesh(&hit, &box, &position, &rotation, &start, &end, 0.5f), 0);

    // Also when the caller's point list runs on past the shape's points and
    // the extra point sits where the face's own corner is.
    Vec3 points[9];
    for (int i = 0; i < 8; ++i)
        points[i] = VecAdd(box.vertices[i], position);
    points[8] = points[6];
    EXPECT_EQ(SweepSphereMesh(&hit, &box, points, &start, &end, 0.5f), 0);

    // A part past the shape's part count is not the shape's: the top face
    // moved there is missed.
    box.parts[0].faces[5].corners[2] = 6;
    ASSERT_EQ(SweepSphereMesh(&hit, &box, points, &start, &end, 0.5f), 1);
    box.parts[1] = box.parts[0];
    box.parts[0].faceCount = 5;
    EXPECT_EQ(SweepSphereMesh(&hit, &box, points, &start, &end, 0.5f), 0);
    box.parts[1] = ItemMeshPart{};
}

// A collision mesh is built by the world's own query code: a polygon naming
// a vertex past the list is a broken invariant, not a face to skip.
TEST(SweepContainerDeathTest, CollisionMeshPolygonPastTheVerticesStops)
{
    static CollisionPolygonList mesh;
    std::memset(&mesh, 0, sizeof mesh);
    const Vec3 v[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 4; ++i)
        mesh.vertices[i] = CollisionVertex{0, v[i].x, v[i].y, v[i].z};
    mesh.vertices[4] = mesh.vertices[3];
    mesh.vertexCount = 4;
    mesh.polygons[0] = CollisionPolygon{4, {0, 4, 2, 1}, 0, 1, 0};
    mesh.polygonCount = 1;
    SweepHit hit;
    const Vec3 start{0.25f, 0.3f, 0.25f}, end{0.75f, 0.3f, 0.25f};
    EXPECT_DEATH(SweepSphereCollisionMesh(&hit, &mesh, &start, &end, 1.0f), "Invariant failed");
}

TEST_F(SweepContainerTest, TriangleListIgnoresStoredNormals)
{
    static TrackTriangleList list;
    std::memset(&list, 0, sizeof list);
    SweepHit hit;
    const Vec3 start{-3, 0.5f, -3}, end{-2, 0.5f, -3};
    EXPECT_EQ(SweepSphereTriangleList(&hit, &list, &start, &end, 1.0f), 0);
    list.triangles[0] = TrackTriangle{{A, B, C}, {0, -1, 0}};
    list.triangles[1] = TrackTriangle{{A, C, B}, {0, 1, 0}};  // faces down
    list.count = 2;
    ASSERT_EQ(SweepSphereTriangleList(&hit, &list, &start, &end, 1.0f), 1);
    ExpectVecNear(hit.normal, 0, 1, 0);
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
}
