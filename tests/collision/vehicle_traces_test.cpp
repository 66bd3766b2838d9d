#include "collision_fixture.h"

#include <limits>

#include "collision/vehicle_traces.h"
#include "sim/physics_node.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "world/track_store.h"

namespace {

constexpr int NODE_BUILT = 0;   // vehicle 0: node faces
constexpr int MODEL_BASED = 1;  // vehicle 1: type 3, traced on its model
constexpr int MODEL_TYPE = 3;

class VehicleTraceTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        std::memset(&vehicleTypes[MODEL_TYPE], 0, sizeof(VehicleType));
        std::memset(&vehicleModels[MODEL_TYPE], 0, sizeof(VehicleModel));
        // Vehicle 0: a square face in the plane z = 0 over x, y 0..4 on body
        // nodes 0..3 (physics nodes 100..103), node 4 (physics node 104) at
        // (8, 4, 0) as a partner.
        Vehicle& v = vehicles[NODE_BUILT];
        v.inUse = 1;
        v.type = 0;
        SetBox(&v, {-10, -10, -10}, {10, 10, 10});
        const Vec3 at[5] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {8, 4, 0}};
        const Vec3 velocity[5] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        for (int k = 0; k < 5; k++) {
            v.physicsNodes[k] = 100 + k;
            physicsNodes[100 + k].position = at[k];
            physicsNodes[100 + k].velocity = velocity[k];
        }
        v.physicsNodeCount = 5;
        v.partCount = 1;
        VehiclePart& f = v.parts[0];
        f.cornerCount = 4;
        for (int k = 0; k < 4; k++) {
            f.corners[k] = k;
            f.cornerLinks[k] = -1;
            f.cornerFractions[k] = 0;
        }
        f.hitPoints = 8;

        // Vehicle 1: a model box 0..2 on each axis placed at (100, 0, 0),
        // its six faces outward, and a panel at x = 103 facing +x.
        vehicleTypes[MODEL_TYPE].hasModelFile = 1;
        VehicleModel& m = vehicleModels[MODEL_TYPE];
        m.collisionVertexCount = 8;
        for (int k = 0; k < 8; k++)
            m.collisionVertices[k] = VecScale(CUBE_CORNERS[k], 2);
        m.collisionFaceCount = 6;
        for (int f6 = 0; f6 < 6; f6++) {
            m.collisionFaces[f6].cornerCount = 4;
            for (int k = 0; k < 4; k++)
                m.collisionFaces[f6].corners[k] = CUBE_FACE_CORNERS[f6][k];
        }
        m.panelCount = 1;
        m.panels[0] = VehiclePanel{{{3, -1, -1}, {3, 3, -1}, {3, 3, 3}, {3, -1, 3}}};
        Vehicle& w = vehicles[MODEL_BASED];
        w.inUse = 1;
        w.type = MODEL_TYPE;
        w.position = Vec3{100, 0, 0};
        w.rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        w.physicsNodes[0] = 200;
        SetBox(&w, {99, -2, -2}, {104, 4, 4});
    }

    static void SetBox(Vehicle* v, Vec3 lo, Vec3 hi)
    {
        const float b[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(v->bounds, b, sizeof b);
    }

    // A wheel of radius 1 whose body stands at `now`; the wheel record still
    // holds the spot it was created at.
    static void AddWheel(Vehicle* v, Vec3 now, Vec3 created)
    {
        VehicleWheel& wheel = v->wheels[v->wheelCount++];
        wheel.radius = 1;
        wheel.position = created;
        wheel.bodyIndex = 300 + v->wheelCount;
        rigidBodies[wheel.bodyIndex].inUse = 1;
        rigidBodies[wheel.bodyIndex].position = now;
    }
};

TEST_F(VehicleTraceTest, NodeFacesAreHitFromEitherSideWithTheirOwnNodesAndVelocity)
{
    for (const float from : {5.0f, -5.0f}) {
        PoisonTraceHit();
        const Vec3 p0{1, 3, from}, p1{1, 3, -from};
        ASSERT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 1) << from;
        EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
        ExpectVecNear(traceHit.point, {1, 3, 0});
        // (1, 3) lies in the second triangle (c0, c2, c3), whose normal
        // (c2 - c0) x ... points to -z for this winding.
        ExpectVecNear(traceHit.normal, {0, 0, -1});
        EXPECT_EQ(traceHit.vehicleFace, 0);
        EXPECT_EQ(traceHit.vehicleFaceKind, 0);
        EXPECT_EQ(traceHit.nodes[0], 100);
        EXPECT_EQ(traceHit.nodes[1], 102);
        EXPECT_EQ(traceHit.nodes[2], 103);
        EXPECT_FLOAT_EQ(traceHit.nodeWeights[0], 0.25f);
        EXPECT_FLOAT_EQ(traceHit.nodeWeights[1], 0.25f);
        EXPECT_FLOAT_EQ(traceHit.nodeWeights[2], 0.5f);
        ExpectVecNear(traceHit.velocity, {0.25f, 0.25f, 0.5f});
        EXPECT_EQ(traceHit.distance, 7.0f);
    }
}

TEST_F(VehicleTraceTest, NodeFaceCornersBlendTowardsTheirPartner)
{
    // (4.5, 2.5) lies outside the square but inside the first triangle once
    // corner 2 sits halfway from node 2 to node 4, at (6, 4, 0).
    const Vec3 p0{4.5f, 2.5f, 5}, p1{4.5f, 2.5f, -5};
    EXPECT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 0);
    vehicles[NODE_BUILT].parts[0].cornerLinks[2] = 4;
    vehicles[NODE_BUILT].parts[0].cornerFractions[2] = 0.5f;
    ASSERT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.nodes[1], 101);
    EXPECT_EQ(traceHit.nodes[2], 102);  // the corner's own node, not its partner
}

TEST_F(VehicleTraceTest, WornFacesAndRejectedSegments)
{
    const Vec3 p0{1, 3, 5}, p1{1, 3, -5};
    vehicles[NODE_BUILT].parts[0].hitPoints = 0;
    EXPECT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    EXPECT_EQ(traceHit.vehicleFace, 77);
    // Wholly below the box on y: traceHit is not touched at all.
    PoisonTraceHit();
    const Vec3 q0{1, -20, 5}, q1{1, -11, -5};
    EXPECT_EQ(TraceVehicle(NODE_BUILT, &q0, &q1, 1), 0);
    EXPECT_EQ(traceHit.fraction, 0.3f);
    SegmentHit hit{{9, 9, 9}, {9, 9, 9}, 0.7f, 9};
    EXPECT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &q0, &q1, 1), 0);
    EXPECT_EQ(hit.fraction, 0.7f);
    EXPECT_EQ(hit.face, 9);
}

TEST_F(VehicleTraceTest, WheelsAreTracedWhereTheirBodiesAreNowAndOnlyOnRequest)
{
    Vehicle& v = vehicles[NODE_BUILT];
    AddWheel(&v, {5, 0, 8}, {-5, 0, 8});
    const Vec3 p0{5, 5, 8}, p1{5, -5, 8};
    EXPECT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 0);
    ASSERT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 1), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.4f);
    ExpectVecNear(traceHit.point, {5, 1, 8});
    ExpectVecNear(traceHit.normal, {0, 1, 0});
    EXPECT_EQ(traceHit.vehicleFace, -1);
    EXPECT_EQ(traceHit.nodes[0], 0);
    // Where the wheel was created there is nothing now.
    const Vec3 s0{-5, 5, 8}, s1{-5, -5, 8};
    EXPECT_EQ(TraceVehicle(NODE_BUILT, &s0, &s1, 1), 0);
    // The model trace and the caller-owned trace use the same wheels.
    AddWheel(&vehicles[MODEL_BASED], {101, 1, -1.5f}, {0, 0, 0});
    const Vec3 m0{101, 3, -1.5f}, m1{101, -1, -1.5f};
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &m0, &m1, 1), 1);
    EXPECT_EQ(traceHit.vehicleFace, -1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.25f);
    SegmentHit hit{};
    EXPECT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &m0, &m1, 0), 0);
    ASSERT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &m0, &m1, 1), 1);
    EXPECT_EQ(hit.face, -1);
    ExpectVecNear(hit.normal, {0, 1, 0});
}

TEST_F(VehicleTraceTest, SegmentSphereEntry)
{
    const Vec3 centre{0, 0, 0};
    struct Case {
        const char* name;
        Vec3 p0, p1;
        int hit;
        float fraction;
    };
    const Case cases[] = {
        {"through the middle", {0, 4, 0}, {0, -4, 0}, 1, 0.25f},
        {"from the surface inwards", {0, 2, 0}, {0, -2, 0}, 1, 0.0f},
        {"from inside", {0, 1, 0}, {0, 5, 0}, 0, 0},
        {"pointing away", {0, 4, 0}, {0, 8, 0}, 0, 0},
        {"stopping short", {0, 8, 0}, {0, 3, 0}, 0, 0},
        {"passing beside", {3, 4, 0}, {3, -4, 0}, 0, 0},
        {"zero length on the surface", {0, 2, 0}, {0, 2, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        Vec3 point, normal;
        float fraction;
        const int got = IntersectSegmentSphere(&point, &normal, &fraction, &c.p0, &c.p1, &centre, 2.0f);
        EXPECT_EQ(got, c.hit) << c.name;
        if (got) {
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
            ExpectVecNear(normal, {0, 1, 0});
        }
    }
}

TEST_F(VehicleTraceTest, ModelFacesFromTheFrontAndPanelsFromEitherSide)
{
    const Vec3 east{120, 1, 1}, west{90, 1, 1};
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &east, &west, 0), 1);
    EXPECT_EQ(traceHit.vehicleFaceKind, 1);  // the panel at x = 103 comes first
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_FLOAT_EQ(traceHit.fraction, 17.0f / 30.0f);
    EXPECT_EQ(traceHit.nodes[0], 200);
    EXPECT_EQ(traceHit.nodes[2], 200);
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
    // A broken panel lets the segment through to the face behind it.
    vehicles[MODEL_BASED].partBroken[0] = 1;
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &east, &west, 0), 1);
    EXPECT_EQ(traceHit.vehicleFaceKind, 0);
    EXPECT_EQ(traceHit.vehicleFace, 4);  // +x
    ExpectVecNear(traceHit.normal, {1, 0, 0});
    EXPECT_FLOAT_EQ(traceHit.fraction, 18.0f / 30.0f);
    // From inside the box faces are not hit; a panel is hit from its back.
    vehicles[MODEL_BASED].partBroken[0] = 0;
    const Vec3 inside{101, 1, 1};
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &inside, &east, 0), 1);
    EXPECT_EQ(traceHit.vehicleFaceKind, 1);
    vehicles[MODEL_BASED].partBroken[0] = 1;
    EXPECT_EQ(TraceVehicle(MODEL_BASED, &inside, &east, 0), 0);
}

TEST_F(VehicleTraceTest, ModelFaceNamingAMissingVertexIsLeftOut)
{
    vehicleModels[MODEL_TYPE].collisionFaces[4].corners[1] = 1000;  // +x
    vehicles[MODEL_BASED].partBroken[0] = 1;
    const Vec3 east{120, 1, 1}, west{90, 1, 1};
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &east, &west, 0), 0);
}

TEST_F(VehicleTraceTest, SecondHalfOfABentQuadReportsItsOwnNormal)
{
    // Lift corner 3 of the +y face (box corners 4, 5, 6, 7) so that its two
    // halves differ: a segment from above into the second half (c0, c2, c3)
    // reports that half's normal.
    VehicleModel& m = vehicleModels[MODEL_TYPE];
    m.collisionVertices[7].y = 3;
    const Vec3 p0{100.25f, 10, 1.5f}, p1{100.25f, -1, 1.5f};
    Vec3 expect;
    const Vec3 c0{100, 2, 0}, c2{102, 2, 2}, c3{100, 3, 2};
    ZDComputeTriangleNormal(&expect, &c0, &c2, &c3);
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.vehicleFace, 5);
    ExpectVecNear(traceHit.normal, expect);
    SegmentHit hit{};
    ASSERT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &p0, &p1, 0), 1);
    EXPECT_EQ(hit.face, 5);
    ExpectVecNear(hit.normal, expect);
    // The first half keeps the flat normal.
    const Vec3 q0{101.75f, 10, 0.5f}, q1{101.75f, -1, 0.5f};
    ASSERT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &q0, &q1, 0), 1);
    ExpectVecNear(hit.normal, {0, 1, 0});
}

TEST_F(VehicleTraceTest, ModelPolygonsPlacedByThePose)
{
    // The centred vertices and polygons of the model: the same box, turned
    // with the vehicle a quarter about y ((x, y, z) -> (-z, y, x)).
    VehicleModel& m = vehicleModels[MODEL_TYPE];
    m.centredVertexCount = 8;
    for (int k = 0; k < 8; k++)
        m.centredVertices[k] = VecScale(CUBE_CORNERS[k], 2);
    m.polygonCount = 6;
    for (int f = 0; f < 6; f++) {
        m.polygons[f].cornerCount = 4;
        for (int k = 0; k < 4; k++)
            m.polygons[f].corners[k] = CUBE_FACE_CORNERS[f][k];
    }
    Vehicle& v = vehicles[MODEL_BASED];
    v.rotation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};  // model x along world z, model z along world -x
    SetBox(&v, {97, -1, -1}, {101, 3, 3});
    // The box now spans world x 98..100, z 0..2; world +x is model -z, so
    // from +x the segment meets model face 3 (-z).
    const Vec3 east{110, 1, 1}, west{90, 1, 1};
    ASSERT_EQ(TraceVehicleParts(MODEL_BASED, &east, &west), 1);
    EXPECT_EQ(traceHit.vehicleFace, 3);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
    ExpectVecNear(traceHit.normal, {1, 0, 0});
    // From the back only: nothing.
    const Vec3 inside{99, 1, 1};
    EXPECT_EQ(TraceVehicleParts(MODEL_BASED, &inside, &east), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
}

TEST_F(VehicleTraceTest, SidedTriangleTest)
{
    const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4}, up{0, 1, 0};
    const Vec3 below{1, -1, 1}, above{1, 1, 1};
    Vec3 point;
    float fraction;
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &up, &fraction, &above, &below, &a, &b, &c, 0), 1);
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &up, &fraction, &below, &above, &a, &b, &c, 0), 0);
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &up, &fraction, &below, &above, &a, &b, &c, 1), 1);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
}

// One-sided, the test is the segment-triangle primitive itself, down to a
// corner that is not a number: that makes only the last edge product NaN,
// which refuses the crossing on either side.
TEST_F(VehicleTraceTest, SidedTriangleTestOneSidedIsTheTrianglePrimitive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 n{0.28f, 0.91f, -0.3f};
    const Vec3 a{0.5f, 0.2f, -0.7f}, b{3.9f, -0.6f, 0.4f}, c{0.3f, 1.1f, 3.6f}, broken{nan, 1.1f, 3.6f};
    struct Case
    {
        Vec3 p0, p1;
        const Vec3* c2;
    };
    const Case cases[] = {
        {{1.2f, 2.7f, 0.9f}, {1.0f, -1.9f, 0.6f}, &c},       // front to back, inside
        {{1.0f, -1.9f, 0.6f}, {1.2f, 2.7f, 0.9f}, &c},       // back to front
        {{7.5f, 2.7f, 6.1f}, {7.0f, -1.9f, 5.6f}, &c},       // outside the edges
        {{1.2f, 2.7f, 0.9f}, {1.0f, -1.9f, 0.6f}, &broken},  // a NaN corner
    };
    for (const Case& k : cases) {
        Vec3 pointA, pointB;
        float fractionA = -1.0f, fractionB = -1.0f;
        const int want = SegmentHitsTriangle(&pointA, &n, &fractionA, &k.p0, &k.p1, &a, &b, k.c2);
        EXPECT_EQ(IntersectSegmentTriangleSided(&pointB, &n, &fractionB, &k.p0, &k.p1, &a, &b, k.c2, 0), want);
        if (want) {
            EXPECT_EQ(fractionB, fractionA);
            ExpectVecNear(pointB, pointA, 0.0f);
        }
    }
    Vec3 point;
    float fraction;
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &n, &fraction, &cases[3].p0, &cases[3].p1, &a, &b, &broken, 0), 0);
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &n, &fraction, &cases[3].p0, &cases[3].p1, &a, &b, &broken, 1), 0);
    EXPECT_EQ(IntersectSegmentTriangleSided(&point, &n, &fraction, &cases[0].p0, &cases[0].p1, &a, &b, &c, 0), 1);
}

}  // namespace

namespace {

TEST_F(VehicleTraceTest, NodePolygonsRideOnTheNodesTheyName)
{
    // One polygon over body nodes 0, 1, 2, 3 of vehicle 0 (the square in
    // z = 0), read through the model of the vehicle's type.
    vehicles[NODE_BUILT].type = MODEL_TYPE;
    VehicleModel& m = vehicleModels[MODEL_TYPE];
    m.polygonCount = 1;
    m.polygons[0] = VehicleModelPolygon{4, {0, 1, 2, 3, 0}, 0};
    // The square faces -z, so only a segment coming from -z hits it.
    const Vec3 front{1, 3, -5}, back{1, 3, 5};
    EXPECT_EQ(TraceVehicleNodePolygons(NODE_BUILT, &back, &front), 0);
    ASSERT_EQ(TraceVehicleNodePolygons(NODE_BUILT, &front, &back), 1);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_EQ(traceHit.nodes[0], 100);
    EXPECT_EQ(traceHit.nodes[1], 102);
    EXPECT_EQ(traceHit.nodes[2], 103);
    ExpectVecNear(traceHit.velocity, {0.25f, 0.25f, 0.5f});
}

TEST_F(VehicleTraceTest, TypeMeshFacesAreQuadsByTheirOwnCornerCount)
{
    // The type's own mesh: one four-cornered face, the box's +x face. The
    // vehicle's node face 0 is a triangle, which must not make the mesh
    // face one.
    vehicles[MODEL_BASED].parts[0].cornerCount = 3;
    VehicleType& t = vehicleTypes[MODEL_TYPE];
    t.meshPointCount = 8;
    for (int k = 0; k < 8; k++)
        t.meshPoints[k] = VecScale(CUBE_CORNERS[k], 2);
    t.meshFaceCount = 1;
    t.meshFaces[0].cornerCount = 4;
    for (int k = 0; k < 4; k++)
        t.meshFaces[0].corners[k] = CUBE_FACE_CORNERS[4][k];
    // Corners 6, 5, 1, 2: the second half (6, 1, 2) holds low y, high z.
    const Vec3 p0{110, 0.25f, 1.75f}, p1{90, 0.25f, 1.75f};
    ASSERT_EQ(TraceVehicleTypeMesh(MODEL_BASED, &p0, &p1), 1);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_EQ(traceHit.nodes[0], 200);
    EXPECT_EQ(traceHit.nodes[2], 200);
    ExpectVecNear(traceHit.normal, {1, 0, 0});
    ExpectVecNear(traceHit.velocity, {0, 0, 0}, 0);
}

TEST_F(VehicleTraceTest, TrackPieceGroupTriangles)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    TrackPiece& p = trackPieces[2];
    p.vertexCount = 3;
    p.positions[0] = Vec3{0, 0, 0};
    p.positions[1] = Vec3{4, 0, 0};
    p.positions[2] = Vec3{0, 0, 4};
    p.triangleCount = 1;
    p.triangles[0][0] = 0;
    p.triangles[0][1] = 1;
    p.triangles[0][2] = 2;
    p.groupStart[1] = p.groupEnd[1] = 0;
    p.groupStart[3] = 0;
    p.groupEnd[3] = 1;
    const Vec3 p0{1, 2, 1}, p1{1, -2, 1};
    EXPECT_EQ(TraceTrackPieceGroup(&p0, &p1, 2, 1), 0);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    ASSERT_EQ(TraceTrackPieceGroup(&p0, &p1, 2, 3), 1);
    EXPECT_FLOAT_EQ(traceHit.fraction, 0.5f);
    ExpectVecNear(traceHit.normal, {0, 1, 0});
    ResetTrackPieces();
}

}  // namespace

namespace {

TEST_F(VehicleTraceTest, OfTwoFacesAtTheSameFractionTheLowerIndexStays)
{
    Vehicle& v = vehicles[NODE_BUILT];
    v.parts[1] = v.parts[0];
    v.partCount = 2;
    const Vec3 p0{1, 3, 5}, p1{1, 3, -5};
    ASSERT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    v.parts[0].hitPoints = 0;
    ASSERT_EQ(TraceVehicle(NODE_BUILT, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.vehicleFace, 1);
}

TEST_F(VehicleTraceTest, ModelFacesAndPanelsOfAVehicleTurnedOffEveryAxis)
{
    // Rows (model x, y, z in the world) (2, -1, 2) / 3, (2, 2, -1) / 3 and
    // (-1, 2, 2) / 3. In the model the segment runs from (5, -0.4, 2.1) to
    // (1, 0.8, 1.3): through the panel at x = 3 at half its length, at
    // (3, 0.2, 1.7), then into the +x face at three quarters, at
    // (2, 0.5, 1.5). The same points placed by hand about (100, 0, 0):
    Vehicle& v = vehicles[MODEL_BASED];
    v.rotation = Mat3{{2.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f / 3, -1.0f / 3, 2.0f / 3, 2.0f / 3}};
    SetBox(&v, {90, -10, -10}, {110, 10, 10});
    const Vec3 p0{100 + 7.1f / 3, -1.6f / 3, 14.6f / 3}, p1{100 + 2.3f / 3, 3.2f / 3, 3.8f / 3};
    const Vec3 atPanel{100 + 4.7f / 3, 0.8f / 3, 9.2f / 3}, atFace{100 + 3.5f / 3, 2.0f / 3, 6.5f / 3};
    const Vec3 modelX{2.0f / 3, -1.0f / 3, 2.0f / 3};

    ASSERT_EQ(TraceVehicle(MODEL_BASED, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.vehicleFaceKind, 1);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_NEAR(traceHit.fraction, 0.5f, 1e-5f);
    ExpectVecNear(traceHit.point, atPanel, 1e-4f);
    // The panel's own normal, (c - a) x (b - a) of its corners: model -x,
    // whichever side the segment comes from.
    ExpectVecNear(traceHit.normal, VecScale(modelX, -1.0f), 1e-5f);

    v.partBroken[0] = 1;
    ASSERT_EQ(TraceVehicle(MODEL_BASED, &p0, &p1, 0), 1);
    EXPECT_EQ(traceHit.vehicleFaceKind, 0);
    EXPECT_EQ(traceHit.vehicleFace, 4);  // +x
    EXPECT_NEAR(traceHit.fraction, 0.75f, 1e-5f);
    ExpectVecNear(traceHit.point, atFace, 1e-4f);
    ExpectVecNear(traceHit.normal, modelX, 1e-5f);

    SegmentHit hit{};
    ASSERT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &p0, &p1, 0), 1);
    EXPECT_EQ(hit.face, 4);
    EXPECT_NEAR(hit.fraction, 0.75f, 1e-5f);
    ExpectVecNear(hit.point, atFace, 1e-4f);
    ExpectVecNear(hit.normal, modelX, 1e-5f);
    // Back the other way the segment leaves from inside: no face meets it.
    EXPECT_EQ(SegmentHitsVehicleModel(&hit, MODEL_BASED, &p1, &p0, 0), 0);
}

}  // namespace
