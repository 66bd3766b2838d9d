// Moving spheres against vehicle models and the train; static spheres
// against a vehicle type's mesh.
#include <cmath>

#include "collision/sphere_contacts.h"
#include "collision/sphere_sweeps.h"
#include "sweeps_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

namespace {

// A square 2 x 2 at y = 0 in the model frame, facing up when listed
// (0, 1, 2, 3).
const Vec3 SQUARE[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};

}  // namespace

class VehicleSweepTest : public SweepsTest
{
protected:
    void SetUp() override
    {
        SweepsTest::SetUp();
        std::memset(&vehicleModels[TYPE], 0, sizeof(VehicleModel));
        std::memset(&vehicleModels[TRAIN], 0, sizeof(VehicleModel));
        std::memset(&vehicleTypes[TYPE], 0, sizeof(VehicleType));
    }
    void TearDown() override
    {
        std::memset(&vehicleModels[TYPE], 0, sizeof(VehicleModel));
        std::memset(&vehicleModels[TRAIN], 0, sizeof(VehicleModel));
        std::memset(&vehicleTypes[TYPE], 0, sizeof(VehicleType));
        SweepsTest::TearDown();
    }

    // Vehicle 5 of the type at (10, 0, 0), turned a quarter about y.
    Vehicle& PlaceVehicle(int type)
    {
        Vehicle& v = vehicles[5];
        v.inUse = 1;
        v.type = type;
        v.position = Vec3{10, 0, 0};
        v.rotation = Mat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
        const float box[6] = {8, -1, -2, 12, 1, 2};
        for (int i = 0; i < 6; ++i)
            v.bounds[i] = box[i];
        return v;
    }

    static constexpr int TYPE = 3;
    static constexpr int TRAIN = 13;
};

TEST_F(VehicleSweepTest, PolygonsAreOneSidedAndQuadsAreTwoTriangles)
{
    VehicleModel& m = vehicleModels[TYPE];
    for (int i = 0; i < 4; ++i)
        m.centredVertices[i] = SQUARE[i];
    m.centredVertexCount = 4;
    m.polygonCount = 1;
    m.polygons[0] = VehicleModelPolygon{4, {0, 1, 2, 3, 0}, 0};
    PlaceVehicle(TYPE);

    // Down onto the square's second triangle (model x < z there); the turn
    // carries model (-0.5, 0, 0.5) to world (10.5, 0, 0.5).
    const Vec3 start{10.5f, 0.9f, 0.5f}, end{10.5f, 0.3f, 0.5f};
    ASSERT_EQ(SweepSphereVehicle(5, &start, &end, 0.5f), 1);
    EXPECT_NEAR(traceHit.distance, 0.3f, 1e-6f);
    ExpectVecNear(traceHit.normal, 0, 1, 0);
    ExpectVecNear(traceHit.point, 10.5f, 0, 0.5f);
    // Through it: distance 0.
    const Vec3 below{10.5f, -0.5f, 0.5f};
    ASSERT_EQ(SweepSphereVehicle(5, &start, &below, 0.5f), 1);
    EXPECT_EQ(traceHit.distance, 0.0f);
    // Both ends behind it: nothing, however close.
    const Vec3 b0{10.5f, -0.1f, 0.5f}, b1{10.2f, -0.05f, 0.5f};
    EXPECT_EQ(SweepSphereVehicle(5, &b0, &b1, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, SWEEP_NO_CONTACT);
    // Five corners: only the first triangle, so the second half is open.
    m.polygons[0] = VehicleModelPolygon{5, {0, 1, 2, 3, 0}, 0};
    EXPECT_EQ(SweepSphereVehicle(5, &start, &end, 0.5f), 0);

    // Both ends beyond the box's low x by more than the radius: untouched.
    traceHit.distance = 0.125f;
    const Vec3 f0{7, 0.5f, 0}, f1{7.4f, 0.5f, 0};
    EXPECT_EQ(SweepSphereVehicle(5, &f0, &f1, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, 0.125f);
}

// Two squares on either side of a sphere's path, mirror images: their edges
// are met at the same distance, and the polygon listed first keeps the hit.
TEST_F(VehicleSweepTest, OnEqualDistancesTheFirstPolygonKeepsTheHit)
{
    VehicleModel& m = vehicleModels[TYPE];
    const Vec3 corners[8] = {{0.25f, 0, -1}, {2, 0, -1}, {2, 0, 1}, {0.25f, 0, 1},
                             {-2, 0, -1}, {-0.25f, 0, -1}, {-0.25f, 0, 1}, {-2, 0, 1}};
    for (int i = 0; i < 8; ++i)
        m.centredVertices[i] = corners[i];
    m.centredVertexCount = 8;
    m.polygonCount = 2;
    Vehicle& v = PlaceVehicle(TYPE);
    v.position = Vec3{0, 0, 0};
    v.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const float box[6] = {-2, -1, -1, 2, 1, 1};
    for (int i = 0; i < 6; ++i)
        v.bounds[i] = box[i];
    const Vec3 start{0, 0.9f, 0}, end{0, 0.3f, 0};
    for (const int rightFirst : {1, 0}) {
        const VehicleModelPolygon right{4, {0, 1, 2, 3, 0}, 0};
        const VehicleModelPolygon left{4, {4, 5, 6, 7, 0}, 0};
        m.polygons[0] = rightFirst ? right : left;
        m.polygons[1] = rightFirst ? left : right;
        ASSERT_EQ(SweepSphereVehicle(5, &start, &end, 0.5f), 1);
        EXPECT_NEAR(traceHit.point.x, rightFirst ? 0.25f : -0.25f, 1e-6f) << "right first " << rightFirst;
    }
}

TEST_F(VehicleSweepTest, TrainPanelsStopFromBothSidesUntilBroken)
{
    VehicleModel& m = vehicleModels[TRAIN];
    m.panelCount = 1;
    for (int i = 0; i < 4; ++i)
        m.panels[0].corners[i] = SQUARE[i];
    Vehicle& v = PlaceVehicle(TRAIN);
    const Vec3 above0{10, 0.9f, 0}, above1{10, 0.3f, 0};
    const Vec3 below0{10, -0.9f, 0}, below1{10, -0.3f, 0};
    ASSERT_EQ(SweepSphereVehicle(5, &above0, &above1, 0.5f), 1);
    ExpectVecNear(traceHit.normal, 0, 1, 0);
    ASSERT_EQ(SweepSphereVehicle(5, &below0, &below1, 0.5f), 1);
    ExpectVecNear(traceHit.normal, 0, -1, 0);
    EXPECT_NEAR(traceHit.distance, 0.3f, 1e-6f);
    v.partBroken[0] = 1;
    EXPECT_EQ(SweepSphereTrain(5, &below0, &below1, 0.5f), 0);

    // A collision face is one-sided.
    for (int i = 0; i < 4; ++i)
        m.collisionVertices[i] = SQUARE[i];
    m.collisionVertexCount = 4;
    m.collisionFaceCount = 1;
    m.collisionFaces[0] = VehicleMeshFace{4, {0, 1, 2, 3}};
    ASSERT_EQ(SweepSphereTrain(5, &above0, &above1, 0.5f), 1);
    EXPECT_EQ(SweepSphereTrain(5, &below0, &below1, 0.5f), 0);
    // A face naming a vertex the model does not have is passed over.
    m.collisionFaces[0].corners[2] = 4;
    EXPECT_EQ(SweepSphereTrain(5, &above0, &above1, 0.5f), 0);
}

TEST_F(VehicleSweepTest, TypeMeshUsesItsOwnCornerCountsAndTheVehiclesNodes)
{
    VehicleType& t = vehicleTypes[TYPE];
    for (int i = 0; i < 4; ++i)
        t.meshPoints[i] = SQUARE[i];
    t.meshPointCount = 4;
    t.meshFaceCount = 1;
    t.meshFaces[0] = VehicleMeshFace{4, {0, 1, 2, 3}};
    Vehicle& v = PlaceVehicle(TYPE);
    v.physicsNodeCount = 4;
    for (int i = 0; i < 4; ++i)
        v.physicsNodes[i] = 20 + i;
    v.partCount = 0;  // no node faces at all: the mesh face still has four corners

    const Vec3 centre{10.5f, 0.3f, 0.5f};  // over the second triangle (0, 2, 3)
    ASSERT_EQ(CollideSphereVehicleTypeMesh(5, &centre, 0.5f), 1);
    EXPECT_NEAR(traceHit.distance, 0.3f, 1e-6f);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_EQ(traceHit.nodes[0], 20);
    EXPECT_EQ(traceHit.nodes[1], 22);
    EXPECT_EQ(traceHit.nodes[2], 23);
    EXPECT_NEAR(traceHit.nodeWeights[0] + traceHit.nodeWeights[1] + traceHit.nodeWeights[2], 1.0f, 1e-5f);
}

// A face whose corners are scattered through the mesh: the contact's corners
// and nodes are the ones the face names, in the face's triangle order, and
// each node is the vehicle's node at that corner's own point index.
TEST_F(VehicleSweepTest, TypeMeshNodesAreTheVehiclesNodesAtTheFacesOwnCorners)
{
    VehicleType& t = vehicleTypes[TYPE];
    t.meshPointCount = 8;
    // Points the face does not name lie off the square, where a wrong
    // look-up would build another triangle.
    const Vec3 points[8] = {{0.5f, -3, 0.2f}, {1, 0, -1}, {-2, 1, 0.5f}, {-1, 0, 1},
                            {1, 0, 1},        {0, 4, 4},   {-1, 0, -1},   {3, -1, -2}};
    for (int i = 0; i < 8; ++i)
        t.meshPoints[i] = points[i];
    t.meshFaceCount = 1;
    t.meshFaces[0] = VehicleMeshFace{4, {6, 1, 4, 3}};
    Vehicle& v = PlaceVehicle(TYPE);
    v.physicsNodeCount = 8;
    for (int i = 0; i < 8; ++i)
        v.physicsNodes[i] = 40 + 3 * i;

    struct Case
    {
        const char* name;
        Vec3 centre;  // world: (10 + z, y, -x) of the model point
        int nodes[3];
        float weights[3];
    };
    const Case cases[] = {
        // model (0.6, 0.3, -0.2) over triangle (6, 1, 4)
        {"first triangle", {9.8f, 0.3f, -0.6f}, {58, 43, 52}, {0.2f, 0.4f, 0.4f}},
        // model (-0.5, 0.3, 0.5) over triangle (6, 4, 3)
        {"second triangle", {10.5f, 0.3f, 0.5f}, {58, 52, 49}, {0.25f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CollideSphereVehicleTypeMesh(5, &c.centre, 0.5f), 1);
        EXPECT_NEAR(traceHit.distance, 0.3f, 1e-6f);
        EXPECT_EQ(traceHit.vehicleFace, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(traceHit.nodes[i], c.nodes[i]) << i;
            EXPECT_NEAR(traceHit.nodeWeights[i], c.weights[i], 1e-5f) << i;
        }
    }
}
