// Contacts between convex hulls and between item shapes.
#include "collision/hull_contacts.h"

#include <cmath>

#include "collision/item_shape_contacts.h"
#include "sweeps_fixture.h"

namespace {

const float R2 = std::sqrt(0.5f);

// A box turned so that its corner (-1, -1, -1) points straight down.
Mat3 CornerDown()
{
    const float a = std::sqrt(2.0f / 3.0f), b = 1.0f / std::sqrt(6.0f), c = 1.0f / std::sqrt(3.0f);
    return Mat3{{a, c, 0, -b, c, -R2, -b, c, R2}};
}

}  // namespace

TEST(IntersectSegmentTriangle, EitherWindingBordersCountPlanesDoNot)
{
    const Vec3 t0{0, 0, 0}, t1{2, 0, 0}, t2{0, 0, 2};
    struct Case
    {
        const char* name;
        Vec3 p0, p1;
        int expected;
    } cases[] = {
        {"down through the interior", {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, 1},
        {"up through the interior", {0.5f, -1, 0.5f}, {0.5f, 1, 0.5f}, 1},
        {"starting in the plane inside", {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}, 1},
        {"exactly through the border", {1, 1, 1}, {1, -1, 1}, 1},
        {"lying in the plane", {0.2f, 0, 0.2f}, {0.6f, 0, 0.2f}, 0},
        {"beside the triangle", {1.5f, 1, 1.5f}, {1.5f, -1, 1.5f}, 0},
        {"stopping short of the plane", {0.5f, 1, 0.5f}, {0.5f, 0.1f, 0.5f}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntersectSegmentTriangle(&c.p0, &c.p1, &t0, &t1, &t2), c.expected) << c.name;
        EXPECT_EQ(IntersectSegmentTriangle(&c.p0, &c.p1, &t0, &t2, &t1), c.expected) << c.name << ", reversed";
    }
    const Vec3 flat{4, 0, 0};
    const Vec3 down0{1, 1, 0}, down1{1, -1, 0};
    EXPECT_EQ(IntersectSegmentTriangle(&down0, &down1, &t0, &t1, &flat), 0);  // zero area
}

class HullContactTest : public SweepsTest
{
};

TEST_F(HullContactTest, HullsApartMakeNothing)
{
    ConvexHull a, b;
    MakeBoxHull(&a, Vec3{1, 1, 1});
    MakeBoxHull(&b, Vec3{1, 1, 1});
    const int bodyA = MakeBody(Vec3{0, 0, 0}), bodyB = MakeBody(Vec3{5, 0, 0});
    const Mat3 I = Identity3();
    EXPECT_EQ(CollideHulls(bodyA, bodyB, &a, &b, &rigidBodies[bodyA].position, &I, &rigidBodies[bodyB].position, &I, 0),
              0);
    EXPECT_TRUE(RecordedContacts().empty());
    FreeHull(&a);
    FreeHull(&b);
}

TEST_F(HullContactTest, CornerPushedIntoAFaceGivesOneContactFromTheCornersBody)
{
    ConvexHull big, small;
    MakeBoxHull(&big, Vec3{1, 1, 1});
    MakeBoxHull(&small, Vec3{0.5f, 0.5f, 0.5f});
    // The small box's lowest corner lies sqrt(3)/2 below its centre; put it
    // 0.1 into the big box's top face near the face's middle.
    const Vec3 pBig{0, 0, 0}, pSmall{0.1f, 1.0f + std::sqrt(3.0f) / 2.0f - 0.1f, 0.05f};
    const int bodyBig = MakeBody(pBig), bodySmall = MakeBody(pSmall);
    const Mat3 I = Identity3(), turned = CornerDown();
    ASSERT_EQ(CollideHulls(bodyBig, bodySmall, &big, &small, &pBig, &I, &pSmall, &turned, 0), 1);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    const RecordedContact& c = contacts[0];
    EXPECT_EQ(c.kind, JOINT_BODY_CONTACT);
    EXPECT_EQ(c.bodyA, bodySmall);  // pass 2: the corner's own body first
    EXPECT_EQ(c.bodyB, bodyBig);
    ExpectVecNear(c.normal, 0, 1, 0);
    EXPECT_NEAR(c.bias, 0.1f * HULL_CONTACT_DEPTH_FACTOR, 1e-6f);
    EXPECT_FLOAT_EQ(c.friction, HULL_CONTACT_FRICTION);
    EXPECT_FLOAT_EQ(c.gain, HULL_CONTACT_VELOCITY_GAIN);
    // The entry point on the top face, as arms from each body.
    ExpectVecNear(VecAdd(c.armA, pSmall), 0.1f, 1.0f, 0.05f, 1e-5f);
    ExpectVecNear(VecAdd(c.armB, pBig), 0.1f, 1.0f, 0.05f, 1e-5f);

    // With the roles swapped the corner belongs to hull A: one-sided skips
    // its probe, and no edge pair interlocks.
    ResetJointTables();
    EXPECT_EQ(CollideHulls(bodySmall, bodyBig, &small, &big, &pSmall, &turned, &pBig, &I, 1), 0);
    EXPECT_TRUE(RecordedContacts().empty());
    ASSERT_EQ(CollideHulls(bodySmall, bodyBig, &small, &big, &pSmall, &turned, &pBig, &I, 0), 1);
    contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].bodyA, bodySmall);
    FreeHull(&big);
    FreeHull(&small);
}

TEST_F(HullContactTest, CrossingEdgesGiveOneContactAtTheirMidpoint)
{
    ConvexHull a, b;
    MakeBoxHull(&a, Vec3{1, 1, 1});
    MakeBoxHull(&b, Vec3{1, 1, 1});
    // A turned about z so that an edge runs along z on top at y = sqrt 2; B
    // turned about x so that an edge runs along x at its bottom, 0.05 below
    // A's top edge: the two cross like a plus sign.
    const float s2 = std::sqrt(2.0f);
    const Mat3 turnA{{R2, R2, 0, -R2, R2, 0, 0, 0, 1}};
    const Mat3 turnB{{1, 0, 0, 0, R2, -R2, 0, R2, R2}};
    const Vec3 pA{0, 0, 0}, pB{0, 2 * s2 - 0.05f, 0};
    const int bodyA = MakeBody(pA), bodyB = MakeBody(pB);
    ASSERT_EQ(CollideHulls(bodyA, bodyB, &a, &b, &pA, &turnA, &pB, &turnB, 0), 1);
    const auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    const RecordedContact& c = contacts[0];
    EXPECT_EQ(c.bodyA, bodyA);
    ExpectVecNear(c.normal, 0, -1, 0, 1e-4f);  // from A's point towards B's
    EXPECT_NEAR(c.bias, 0.05f * HULL_CONTACT_DEPTH_FACTOR, 1e-6f);
    ExpectVecNear(VecAdd(c.armA, pA), 0, s2 - 0.025f, 0, 1e-4f);
    FreeHull(&a);
    FreeHull(&b);
}

TEST_F(HullContactTest, TraceHullEntersOnlyThroughTheFront)
{
    ConvexHull box;
    MakeBoxHull(&box, Vec3{1, 1, 1});
    const Vec3 position{0, 0, 0};
    const Mat3 I = Identity3();
    SegmentHit hit;
    hit.face = 42;
    const Vec3 above{0.25f, 3, 0.25f}, below{0.25f, -3, 0.25f};
    ASSERT_EQ(TraceHull(&hit, &box, &position, &I, &above, &below), 1);
    EXPECT_NEAR(hit.fraction, 1.0f / 3.0f, 1e-6f);
    ExpectVecNear(hit.normal, 0, 1, 0);
    EXPECT_EQ(hit.face, 42);
    const Vec3 inside{0.25f, 0, 0.25f};
    EXPECT_EQ(TraceHull(&hit, &box, &position, &I, &inside, &below), 0);  // leaving is no hit
    EXPECT_EQ(hit.fraction, 1.0f);
    FreeHull(&box);
}

TEST_F(HullContactTest, SmallBoxOnABigOneGivesFourCornerContactsEitherWayRound)
{
    ItemMesh big, small;
    MakeBoxShape(&big, Vec3{1, 1, 1});
    MakeBoxShape(&small, Vec3{0.25f, 0.25f, 0.25f});
    const Vec3 pBig{0, 0, 0}, pSmall{0, 1.2f, 0};  // bottom corners 0.05 below the top
    const int bodyBig = MakeBody(pBig), bodySmall = MakeBody(pSmall);
    const Mat3 I = Identity3();
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "small first" : "big first");
        ResetJointTables();
        const int made = order == 0 ? CollideMeshes(bodySmall, bodyBig, &small, &big, &pSmall, &I, &pBig, &I)
                                    : CollideMeshes(bodyBig, bodySmall, &big, &small, &pBig, &I, &pSmall, &I);
        ASSERT_EQ(made, 1);
        const auto contacts = RecordedContacts();
        ASSERT_EQ(contacts.size(), 4u);
        for (const RecordedContact& c : contacts) {
            EXPECT_EQ(c.bodyA, bodySmall);
            EXPECT_EQ(c.bodyB, bodyBig);
            ExpectVecNear(c.normal, 0, 1, 0);
            EXPECT_NEAR(c.bias, 0.05f * HULL_CONTACT_DEPTH_FACTOR, 1e-6f);
            const Vec3 point = VecAdd(c.armB, pBig);
            EXPECT_NEAR(point.y, 1.0f, 1e-6f);
            EXPECT_NEAR(std::fabs(point.x), 0.2f, 1e-6f);
            EXPECT_NEAR(std::fabs(point.z), 0.2f, 1e-6f);
        }
    }
    // Lifted clear: nothing.
    ResetJointTables();
    const Vec3 lifted{0, 1.3f, 0};
    EXPECT_EQ(CollideMeshes(bodySmall, bodyBig, &small, &big, &lifted, &I, &pBig, &I), 0);
    EXPECT_TRUE(RecordedContacts().empty());
    // A shape with no parts is never hit and probes nothing.
    ItemMesh empty{};
    EXPECT_EQ(CollideMeshes(bodySmall, bodyBig, &small, &empty, &pSmall, &I, &pBig, &I), 0);
    EXPECT_EQ(CollideMeshes(bodySmall, bodyBig, &empty, &big, &pSmall, &I, &pBig, &I), 0);
}

TEST_F(HullContactTest, ShapeEdgePairsNeedTheDirectionAndBothFans)
{
    // The crossing-edges layout of the hull test with item shapes: one edge
    // contact, normal from A towards B's side, A first.
    ItemMesh a, b;
    MakeBoxShape(&a, Vec3{1, 1, 1});
    MakeBoxShape(&b, Vec3{1, 1, 1});
    const float s2 = std::sqrt(2.0f);
    const Mat3 turnA{{R2, R2, 0, -R2, R2, 0, 0, 0, 1}};
    const Mat3 turnB{{1, 0, 0, 0, R2, -R2, 0, R2, R2}};
    const Vec3 pA{0, 0, 0}, pB{0, 2 * s2 - 0.05f, 0};
    const int bodyA = MakeBody(pA), bodyB = MakeBody(pB);
    ASSERT_EQ(CollideMeshes(bodyA, bodyB, &a, &b, &pA, &turnA, &pB, &turnB), 1);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    ExpectVecNear(contacts[0].normal, 0, -1, 0, 1e-4f);
    EXPECT_NEAR(contacts[0].bias, 0.05f * HULL_CONTACT_DEPTH_FACTOR, 1e-6f);

    // Pulled apart by 0.1 the same edges no longer interlock: Q - P points
    // from A towards B and the pair is skipped.
    ResetJointTables();
    const Vec3 apart{0, 2 * s2 + 0.05f, 0};
    EXPECT_EQ(CollideMeshes(bodyA, bodyB, &a, &b, &pA, &turnA, &apart, &turnB), 0);
    EXPECT_TRUE(RecordedContacts().empty());
}

// A small box whose part stands off its body's position, at local
// (0.5, 0, 0.25), on a body turned about the vertical (rows (0.6, 0, -0.8),
// (0, 1, 0), (0.8, 0, 0.6)) at (0.1, 1.15, -0.2): the part's centre is at
// (0.6, 1.15, -0.45) and its bottom corners, 0.2 out along both turned
// rows, lie 0.05 into the big box's top. Each corner is probed from the
// part's centre, so the probe crosses the top a quarter of the way back:
// at the centre plus 0.15 along each row.
TEST_F(HullContactTest, AnOffCentrePartOfATurnedShapeIsProbedFromItsOwnCentre)
{
    ItemMesh big, small;
    MakeBoxShape(&big, Vec3{1, 1, 1});
    MakeBoxShape(&small, Vec3{0.2f, 0.2f, 0.2f});
    const Vec3 offset{0.5f, 0, 0.25f};
    for (int i = 0; i < small.vertexCount; ++i)
        small.vertices[i] = VecAdd(small.vertices[i], offset);
    small.parts[0].centre = offset;
    const Mat3 turned{{0.6f, 0, -0.8f, 0, 1, 0, 0.8f, 0, 0.6f}};
    const Mat3 I = Identity3();
    const Vec3 pBig{0, 0, 0}, pSmall{0.1f, 1.15f, -0.2f};
    const int bodyBig = MakeBody(pBig), bodySmall = MakeBody(pSmall);
    ASSERT_EQ(CollideMeshes(bodySmall, bodyBig, &small, &big, &pSmall, &turned, &pBig, &I), 1);
    const auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 4u);
    const Vec3 expected[4] = {{0.81f, 1, -0.48f}, {0.57f, 1, -0.66f}, {0.63f, 1, -0.24f}, {0.39f, 1, -0.42f}};
    for (const Vec3& want : expected) {
        SCOPED_TRACE(want.x);
        int found = 0;
        for (const RecordedContact& c : contacts) {
            const Vec3 point = VecAdd(c.armA, pSmall);
            if (std::fabs(point.x - want.x) > 1e-4f || std::fabs(point.z - want.z) > 1e-4f)
                continue;
            found++;
            EXPECT_EQ(c.bodyA, bodySmall);
            EXPECT_EQ(c.bodyB, bodyBig);
            EXPECT_NEAR(point.y, 1.0f, 1e-5f);
            ExpectVecNear(VecAdd(c.armB, pBig), want.x, want.y, want.z, 1e-4f);
            ExpectVecNear(c.normal, 0, 1, 0);
            EXPECT_NEAR(c.bias, 0.05f * HULL_CONTACT_DEPTH_FACTOR, 1e-6f);
        }
        EXPECT_EQ(found, 1);
    }
}

// A box turned a quarter about z stands with its lowest edge (along z)
// 0.07 below the top of a cube, across the cube's top edge that runs
// along x at z = 4: that world edge pierces the fan of the box's centre
// and its lowest edge, so the box gets one world contact at the world
// edge, pushed up, with depth 0.07 and the shape-on-world numbers.
TEST_F(HullContactTest, ShapeEdgeAcrossABlockEdgeGivesOneWorldContact)
{
    StoreCell(0, 1, 0, 1, CubeWord(0x3F));  // x 4..8, y 0..4, z 4..8
    ItemMesh box;
    MakeBoxShape(&box, Vec3{0.5f, 0.5f, 0.5f});
    const Mat3 turn{{R2, R2, 0, -R2, R2, 0, 0, 0, 1}};
    const float drop = 0.07f;
    const Vec3 position{6.3f, 4.0f - drop + 0.5f * std::sqrt(2.0f), 4.2f};
    const int body = MakeBody(position);
    const Vec3 boxMin{5, 3, 3}, boxMax{8, 6, 6};
    CollideShapeEdgesWorld(body, &box, &position, &turn, &boxMin, &boxMax);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].kind, JOINT_WORLD_CONTACT);
    EXPECT_EQ(contacts[0].bodyA, body);
    ExpectVecNear(contacts[0].normal, 0, 1, 0, 1e-4f);
    // The arm reaches from the body to the world edge's closest point.
    ExpectVecNear(contacts[0].armA, 0, 4.0f - position.y, 4.0f - position.z, 1e-4f);
    EXPECT_NEAR(contacts[0].bias, drop * SHAPE_WORLD_CONTACT_DEPTH_FACTOR, 1e-6f);
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.6f);
    EXPECT_FLOAT_EQ(SHAPE_WORLD_CONTACT_DEPTH_FACTOR, 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(contacts[0].gain, 1.0f / 256.0f);

    // Lifted 0.1 the lowest edge passes over the world edge: nothing.
    ResetJointTables();
    const Vec3 lifted{position.x, position.y + 0.1f, position.z};
    CollideShapeEdgesWorld(body, &box, &lifted, &turn, &boxMin, &boxMax);
    EXPECT_TRUE(RecordedContacts().empty());
}
