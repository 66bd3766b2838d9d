// Bound points: the update, and the contacts of the world and vehicle
// generators.
#include "collision/bound_points.h"

#include <cstring>

#include "sweeps_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

class BoundPointTest : public SweepsTest
{
protected:
    void SetUp() override
    {
        SweepsTest::SetUp();
        std::memset(&set, 0, sizeof set);
        std::memset(&mesh, 0, sizeof mesh);
    }

    // A 4 x 4 quad at y = 0 facing up, corners 0..3, with its four sides
    // as the edge list.
    void MakeFloor()
    {
        const Vec3 v[4] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
        for (int i = 0; i < 4; ++i)
            mesh.vertices[i] = CollisionVertex{0, v[i].x, v[i].y, v[i].z};
        mesh.vertexCount = 4;
        mesh.polygons[0] = CollisionPolygon{4, {0, 1, 2, 3}, 0, 1, 0};
        mesh.polygonCount = 1;
        for (int i = 0; i < 4; ++i) {
            edges[i][0] = i;
            edges[i][1] = (i + 1) % 4;
        }
    }

    // Point p bound to the given bodies at offset 0.
    void BindPoint(int p, std::initializer_list<int> bodies, const Vec3& previous, const Vec3& now)
    {
        BoundPoint& point = set.points[p];
        point.bindingCount = 0;
        for (int b : bodies)
            point.bindings[point.bindingCount++] = PointBinding{b, {0, 0, 0}};
        point.previousPosition = previous;
        point.position = now;
        if (set.pointCount <= p)
            set.pointCount = p + 1;
    }

    static BoundPointSet set;
    static CollisionPolygonList mesh;
    int32_t edges[4][2];
};

BoundPointSet BoundPointTest::set;
CollisionPolygonList BoundPointTest::mesh;

TEST_F(BoundPointTest, UpdateFollowsTheBodiesAndAgesTheEntries)
{
    const int a = MakeBody(Vec3{5, 0, 0}), b = MakeBody(Vec3{7, 2, 0});
    set.pointCount = 2;
    set.points[0].bindingCount = 1;
    set.points[0].bindings[0] = PointBinding{a, {0, 1, 0}};
    set.points[1].bindingCount = 2;
    set.points[1].bindings[0] = PointBinding{a, {0, 0, 0}};
    set.points[1].bindings[1] = PointBinding{b, {0, 0, 0}};
    set.contacts[3].state = 2;
    set.contacts[4].state = 0;
    // A turned body carries its offset along its own axes.
    rigidBodies[a].rotation = Mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(UpdateBoundPoints(&set), 0);
    ExpectVecNear(set.points[0].position, 4, 0, 0);
    ExpectVecNear(set.points[1].position, 6, 1, 0);
    EXPECT_EQ(set.contacts[3].state, 1);
    rigidBodies[a].rotation = Identity3();
    UpdateBoundPoints(&set);
    ExpectVecNear(set.points[0].previousPosition, 4, 0, 0);
    ExpectVecNear(set.points[0].position, 5, 1, 0);
    EXPECT_EQ(set.contacts[3].state, 0);
    EXPECT_EQ(set.contacts[4].state, 0);
    UpdateBoundPoints(&set);
    ExpectVecNear(set.points[0].previousPosition, 5, 1, 0);
    ExpectVecNear(set.points[0].position, 5, 1, 0);
    // A point without bindings stays where it is.
    set.points[0].bindingCount = 0;
    UpdateBoundPoints(&set);
    ExpectVecNear(set.points[0].position, 5, 1, 0);
}

TEST_F(BoundPointTest, PointSinkingThroughTheFloorKeepsItsContactFromTheAnchor)
{
    MakeFloor();
    const int body0 = MakeBody(Vec3{0.5f, -0.1f, 0.5f}), body1 = MakeBody(Vec3{0.5f, -0.1f, 0.5f});
    BindPoint(0, {body0, body1}, Vec3{0.5f, 0.5f, 0.5f}, Vec3{0.5f, -0.1f, 0.5f});
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 2u);  // one per binding
    EXPECT_EQ(contacts[0].kind, JOINT_WORLD_CONTACT);
    EXPECT_EQ(contacts[0].bodyA, body0);
    EXPECT_EQ(contacts[1].bodyA, body1);
    ExpectVecNear(contacts[0].normal, 0, 1, 0);
    EXPECT_NEAR(contacts[0].bias, 0.1f * CONTACT_DEPTH_FACTOR, 1e-6f);
    EXPECT_FLOAT_EQ(contacts[0].friction, CONTACT_FRICTION);
    EXPECT_FLOAT_EQ(contacts[0].gain, CONTACT_VELOCITY_GAIN);
    const PointContact& entry = set.contacts[0];
    EXPECT_EQ(entry.state, POINT_CONTACT_RENEWED);
    EXPECT_EQ(entry.point, 0);
    EXPECT_EQ(entry.source, 0);
    EXPECT_EQ(entry.vehicle, 0);
    ExpectVecNear(entry.anchor, 0.5f, 0.5f, 0.5f);

    // One update later the point is still below: its segment runs from the
    // anchor, the contact comes again and the entry is renewed.
    UpdateBoundPoints(&set);
    EXPECT_EQ(entry.state, 1);
    ResetJointTables();
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    EXPECT_EQ(RecordedContacts().size(), 2u);
    EXPECT_EQ(entry.state, POINT_CONTACT_RENEWED);
    ExpectVecNear(entry.anchor, 0.5f, 0.5f, 0.5f);

    // Not renewed for two updates: free, and the segment starts from the
    // previous position again (below the floor: no contact).
    UpdateBoundPoints(&set);
    UpdateBoundPoints(&set);
    EXPECT_EQ(entry.state, 0);
    ResetJointTables();
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    EXPECT_TRUE(RecordedContacts().empty());
}

TEST_F(BoundPointTest, ShallowContactsGetTheLeastDepthAndAFullListStillMakesThem)
{
    MakeFloor();
    const int body = MakeBody(Vec3{0, 0, 0});
    BindPoint(0, {body}, Vec3{0.5f, 0.5f, 0.5f}, Vec3{0.5f, -0.01f, 0.5f});
    for (PointContact& c : set.contacts)
        c = PointContact{1, 9, 0, 0, 0, {0, 0, 0}};  // every entry in use by another point
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    const auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].bias, CONTACT_RADIUS * CONTACT_DEPTH_FACTOR, 1e-7f);
    for (const PointContact& c : set.contacts)
        EXPECT_EQ(c.point, 9);
}

TEST_F(BoundPointTest, CapsulePassAgainstAFaceAndAnEdge)
{
    MakeFloor();
    const int body = MakeBody(Vec3{0, 0, 0});
    // An edge lying 0.03 above the middle of the floor: one face contact,
    // depth 0.0625 - 0.03.
    BindPoint(0, {body}, Vec3{-0.5f, 0.03f, 0}, Vec3{-0.5f, 0.03f, 0});
    BindPoint(1, {body}, Vec3{0.5f, 0.03f, 0}, Vec3{0.5f, 0.03f, 0});
    set.edgeCount = 1;
    set.edges[0] = BoundEdge{0, 1, body};
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    ExpectVecNear(contacts[0].normal, 0, 1, 0);
    EXPECT_NEAR(contacts[0].bias, 0.0325f * CONTACT_DEPTH_FACTOR, 1e-6f);
    ExpectVecNear(contacts[0].armA, 0, 0, 0);

    // With no faces, an edge passing 0.02 over the mesh edge (2, 3) (z = 2)
    // crosswise: depth 0.0425, offset = closest point - the edge's middle.
    ResetJointTables();
    mesh.polygonCount = 0;
    set.points[0].position = set.points[0].previousPosition = Vec3{1, 0.02f, 1.5f};
    set.points[1].position = set.points[1].previousPosition = Vec3{1, 0.02f, 3.5f};
    CollideBoundPointsWorld(&set, &mesh, edges, 4);
    contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0].bias, 0.0425f * CONTACT_DEPTH_FACTOR, 1e-6f);
    ExpectVecNear(contacts[0].normal, 0, 1, 0, 1e-5f);
    ExpectVecNear(contacts[0].armA, 0, 0, -0.5f, 1e-5f);
}

TEST_F(BoundPointTest, VehicleContactsAreKeptPerSourceAndCarryTheirAnchors)
{
    const int type = 4;
    VehicleModel& m = vehicleModels[type];
    std::memset(&m, 0, sizeof m);
    const Vec3 v[4] = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    for (int i = 0; i < 4; ++i)
        m.collisionVertices[i] = v[i];
    m.collisionVertexCount = 4;
    m.collisionFaceCount = 1;
    m.collisionFaces[0] = VehicleMeshFace{4, {0, 3, 2, 1}};
    Vehicle& car = vehicles[7];
    car.inUse = 1;
    car.type = type;
    car.position = Vec3{10, 1, 0};
    car.rotation = Identity3();
    const float box[6] = {7, 0, -3, 13, 2, 3};
    for (int i = 0; i < 6; ++i)
        car.bounds[i] = box[i];
    const int human = MakeBody(Vec3{10, 1, 0}), carBody = MakeBody(car.position);

    // The point went from 0.5 above the car's top face to 0.1 below it.
    BindPoint(0, {human}, Vec3{10.5f, 1.5f, 0.5f}, Vec3{10.5f, 0.9f, 0.5f});
    const Mat3 I = Identity3();
    CollideBoundPointsVehicle(&set, 3, 7, carBody, &car.position, &I, &car.position, &I);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].kind, JOINT_BODY_CONTACT);
    EXPECT_EQ(contacts[0].bodyA, human);
    EXPECT_EQ(contacts[0].bodyB, carBody);
    ExpectVecNear(contacts[0].armA, 0, 0, 0);
    ExpectVecNear(contacts[0].armB, 0.5f, 0, 0.5f, 1e-5f);  // hit point less the car's position
    EXPECT_NEAR(contacts[0].bias, 0.1f * CONTACT_DEPTH_FACTOR, 1e-6f);
    EXPECT_EQ(set.contacts[0].source, 4);
    EXPECT_EQ(set.contacts[0].vehicle, 7);

    // Another source keeps its own entry for the same point.
    CollideBoundPointsVehicle(&set, 0, 7, carBody, &car.position, &I, &car.position, &I);
    EXPECT_EQ(set.contacts[1].source, 1);
    EXPECT_EQ(set.contacts[1].point, 0);

    // The car moved up by 0.2 this step: the anchor of source 3 rides with
    // it, the other source's entry stays where it was.
    const Vec3 before = car.position;
    car.position = Vec3{10, 1.2f, 0};
    CollideBoundPointsVehicle(&set, 3, 7, carBody, &car.position, &I, &before, &I);
    ExpectVecNear(set.contacts[0].anchor, 10.5f, 1.7f, 0.5f, 1e-5f);
    ExpectVecNear(set.contacts[1].anchor, 10.5f, 1.5f, 0.5f, 1e-5f);
    std::memset(&m, 0, sizeof m);
}

TEST_F(BoundPointTest, EdgeSweptAcrossAMeshEdgeGetsTheLeastDepth)
{
    // No faces; one mesh edge along z through the origin. The bound edge
    // swept down from y = 0.5 to y = -0.01 across it.
    const Vec3 ends[2] = {{0, 0, -2}, {0, 0, 2}};
    for (int i = 0; i < 2; ++i)
        mesh.vertices[i] = CollisionVertex{0, ends[i].x, ends[i].y, ends[i].z};
    mesh.vertexCount = 2;
    const int32_t line[1][2] = {{0, 1}};
    const int bodyA = MakeBody(Vec3{0, 0, 0}), bodyB = MakeBody(Vec3{0, 0, 0}), edgeBody = MakeBody(Vec3{0, 0, 0});
    BindPoint(0, {bodyA}, Vec3{-1, 0.5f, 0}, Vec3{-1, -0.01f, 0});
    BindPoint(1, {bodyB}, Vec3{1, 0.5f, 0}, Vec3{1, -0.01f, 0});
    set.edgeCount = 1;
    set.edges[0] = BoundEdge{0, 1, edgeBody};
    CollideBoundPointsWorld(&set, &mesh, line, 1);
    auto contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].bodyA, edgeBody);  // the world's contacts go on the edge's body
    ExpectVecNear(contacts[0].normal, 0, 1, 0, 1e-5f);
    EXPECT_NEAR(contacts[0].bias, CONTACT_RADIUS * CONTACT_DEPTH_FACTOR, 1e-7f);
    // Both ends got entries anchored where the step began.
    ExpectVecNear(set.contacts[0].anchor, -1, 0.5f, 0);
    ExpectVecNear(set.contacts[1].anchor, 1, 0.5f, 0);

    // Passing beside the mesh edge (it ends at z = 2) crosses nothing.
    ResetJointTables();
    std::memset(set.contacts, 0, sizeof set.contacts);
    for (int p = 0; p < 2; ++p) {
        set.points[p].previousPosition.z = 3;
        set.points[p].position.z = 3;
    }
    CollideBoundPointsWorld(&set, &mesh, line, 1);
    EXPECT_TRUE(RecordedContacts().empty());
}

TEST_F(BoundPointTest, VehicleSweptEdgeSplitsOverTwoBodies)
{
    const int type = 4;
    VehicleModel& m = vehicleModels[type];
    std::memset(&m, 0, sizeof m);
    const Vec3 v[4] = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    for (int i = 0; i < 4; ++i)
        m.collisionVertices[i] = v[i];
    m.collisionVertexCount = 4;
    m.collisionFaceCount = 1;
    m.collisionFaces[0] = VehicleMeshFace{4, {0, 3, 2, 1}};
    Vehicle& car = vehicles[7];
    car.inUse = 1;
    car.type = type;
    car.position = Vec3{10, 1, 0};
    car.rotation = Identity3();
    const float box[6] = {7, 0, -3, 13, 2, 3};
    for (int i = 0; i < 6; ++i)
        car.bounds[i] = box[i];
    const int bone1 = MakeBody(Vec3{0, 0, 0}), bone2 = MakeBody(Vec3{0, 0, 0}), carBody = MakeBody(car.position);
    const Mat3 I = Identity3();

    // An edge swept down across the face's side at x = 12 to 0.01 below the
    // top: point a (over the face) also goes through it, point b (beyond
    // the side) does not.
    BindPoint(0, {bone1}, Vec3{11.5f, 1.5f, 0}, Vec3{11.5f, 0.99f, 0});
    BindPoint(1, {bone2}, Vec3{12.5f, 1.5f, 0}, Vec3{12.5f, 0.99f, 0});
    set.edgeCount = 1;
    set.edges[0] = BoundEdge{0, 1, bone2};
    CollideBoundPointsVehicle(&set, 0, 7, carBody, &car.position, &I, &car.position, &I);
    auto contacts = RecordedContacts();
    int onBone1 = 0, onBone2 = 0;
    for (const RecordedContact& c : contacts) {
        EXPECT_EQ(c.bodyB, carBody);
        ExpectVecNear(c.normal, 0, 1, 0, 1e-4f);
        EXPECT_NEAR(c.bias, CONTACT_RADIUS * CONTACT_DEPTH_FACTOR, 1e-7f);
        onBone1 += c.bodyA == bone1;
        onBone2 += c.bodyA == bone2;
    }
    EXPECT_EQ(onBone1, 2);  // the point trace of a and the swept edge
    EXPECT_EQ(onBone2, 1);  // the swept edge
    ASSERT_EQ(contacts.size(), 3u);

    // Both ends bound first to one body: one swept-edge contact, on the
    // edge's body.
    ResetJointTables();
    std::memset(set.contacts, 0, sizeof set.contacts);
    set.points[1].bindings[0].body = bone1;
    CollideBoundPointsVehicle(&set, 0, 7, carBody, &car.position, &I, &car.position, &I);
    contacts = RecordedContacts();
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].bodyA, bone1);
    EXPECT_EQ(contacts[1].bodyA, bone2);
    std::memset(&m, 0, sizeof m);
}
