// The vehicle type table as the start-up builds it: the code-built bodies'
// fixed counts, the model-based bodies from the sample models, the derived
// values (masses summing to 1, collision faces, bounding radius) and the
// fallback when a model is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

#include "vehicle_fixture.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Reads the finished vehicleTypes table in two setups: CodeBuiltTypes, where no type has a model
// and the model-based ones fall back to a 21-node body, and SampleTypes, where the same types take
// their shape from vehicleModels. Both start from the built-in definitions, so names, prices and
// seats do not depend on the setup. MassSum adds up a body's node weights, which are shares of the
// whole and not masses in the unit of VehicleType's mass. The train is the exception to watch:
// with a sample model it keeps unscaled weights and a bounding radius of 0, while without one it
// is treated like the rest.
float MassSum(const VehicleType& t)
{
    float sum = 0.0f;
    for (int i = 0; i < t.body.nodeCount; i++)
        sum += t.body.nodes[i].mass;
    return sum;
}

using CodeBuiltTypes = CodeBuiltVehicleTest;
using SampleTypes = SampleVehicleTest;

TEST_F(CodeBuiltTypes, BodiesBuiltInCodeHaveTheirNodeEdgePartWheelAndFaceCounts)
{
    struct Case {
        int type;
        int nodes, edges, parts, wheels, seats, collisionFaces, hullNodes;
        float spanX, spanZ;
    };
    // These five types have no model name in their definitions, so their bodies come from code in
    // either setup.
    const Case cases[] = {
        {1, 21, 102, 20, 4, 4, 14, 16, 1.0f, 3.1171875f},   {2, 20, 94, 18, 4, 2, 14, 16, 1.0f, 2.5703125f},
        {3, 20, 94, 22, 4, 4, 14, 16, 1.0f, 4.6484375f},    {10, 21, 106, 22, 6, 2, 14, 20, 1.125f, 3.375f},
        {11, 17, 96, 10, 4, 0, 10, 16, 1.125f, 11.4375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const VehicleType& t = vehicleTypes[c.type];
        EXPECT_EQ(t.hasModelFile, 0);
        EXPECT_EQ(t.body.nodeCount, c.nodes);
        EXPECT_EQ(t.body.edgeCount, c.edges);
        EXPECT_EQ(t.body.partCount, c.parts);
        EXPECT_EQ(t.body.wheelCount, c.wheels);
        EXPECT_EQ(t.seatCount, c.seats);
        EXPECT_EQ(t.collisionFaceCount, c.collisionFaces);
        EXPECT_EQ(t.body.hullNodeCount, c.hullNodes);
        EXPECT_EQ(t.body.wheelSpanX, c.spanX);
        EXPECT_FLOAT_EQ(t.body.wheelSpanZ, c.spanZ);
        EXPECT_TRUE(IsVehicleTypeUsable(c.type));
        // No window pane is a collision face.
        for (int f = 0; f < t.collisionFaceCount; f++) {
            // Parts with breakable set to 1 are the window panes. The corner arrays are compared
            // as raw bytes, so the face and part arrays must keep the same element type, and the
            // part's must be at least as long as the face's.
            for (int p = 0; p < t.body.partCount; p++) {
                if (t.body.parts[p].breakable != 1)
                    continue;
                EXPECT_NE(0, std::memcmp(t.collisionFaces[f].corners, t.body.parts[p].corners,
                                         sizeof(t.collisionFaces[f].corners)))
                    << "face " << f << " is pane " << p;
            }
        }
    }
    // Town Car 2's collision faces: parts 0-12, then the roof (part 19).
    const VehicleType& car = vehicleTypes[1];
    // Face 13 is the last of the 14. Parts 13 to 18 are the six panes, so the roof, part 19,
    // follows directly after part 12.
    EXPECT_EQ(car.collisionFaces[13].corners[0], 16);
    EXPECT_EQ(car.collisionFaces[13].corners[2], 19);
}

TEST_F(CodeBuiltTypes, ScalarsAndSeatsComeFromTheDefinitions)
{
    struct Case {
        int type;
        const char* name;
        int32_t vehicleClass, price;
        float mass, engineFactor;
    };
    // Types 0, 5, 9, 12, 13 and 15 name a model in their definitions; they are listed here to show
    // that these fields are filled even when that model is absent.
    const Case cases[] = {{0, "Town Car", 1, 1000, 1000.0f, 0.875f},   {5, "Turbo S", 1, 40000, 750.0f, 1.5f},
                          {9, "Minivan", 1, 100, 1200.0f, 1.0f},       {11, "Trailer", 0, 1000, 9000.0f, 0.0f},
                          {12, "Helicopter", 2, 1000000, 1000.0f, 0.0f}, {13, "Train", 0, 1000, 320000.0f, 0.0f},
                          {15, "Hatchback", 1, 2000, 800.0f, 0.875f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const VehicleType& t = vehicleTypes[c.type];
        EXPECT_STREQ(t.name, c.name);
        EXPECT_EQ(t.vehicleClass, c.vehicleClass);
        EXPECT_EQ(t.price, c.price);
        EXPECT_EQ(t.mass, c.mass);
        EXPECT_EQ(t.engineFactor, c.engineFactor);
    }
    EXPECT_EQ(vehicleTypes[7].seats[5].z, 1.875f);
    EXPECT_EQ(vehicleTypes[16].seats[1].z, 0.125f);  // the passenger sits a quarter further back
    EXPECT_EQ(vehicleTypes[13].seatCount, 0);
}

// Being usable goes with having a built body and not with having a definition: type 14 has a
// definition but no body, while the pickup has no built-in definition and still has nodes.
TEST_F(CodeBuiltTypes, TypeFourteenStaysEmptyAndCannotBeCreatedWhileThePickupCan)
{
    const VehicleType& t = vehicleTypes[14];
    EXPECT_STREQ(t.name, "");
    EXPECT_EQ(t.vehicleClass, 0);
    EXPECT_EQ(t.mass, 0.0f);
    EXPECT_EQ(t.price, 0);
    // One sum stands for four checks, as counts are not negative and the total is 0 only when each
    // of them is.
    EXPECT_EQ(t.body.nodeCount + t.body.partCount + t.body.wheelCount + t.seatCount, 0);
    // The values -1 and VEHICLE_TYPE_COUNT lie just outside the table on either side, so the
    // function has to check the range before it indexes.
    for (int type : {-1, 14, VEHICLE_TYPE_COUNT})
        EXPECT_FALSE(IsVehicleTypeUsable(type)) << type;
    EXPECT_TRUE(IsVehicleTypeUsable(VEHICLE_PICKUP));
    EXPECT_GT(vehicleTypes[VEHICLE_PICKUP].body.nodeCount, 0);
}

TEST_F(CodeBuiltTypes, EveryDefinedTypeHasMassesSummingToOneAWeightedCentreAndInertia)
{
    for (int type = 0; type < VEHICLE_TYPE_COUNT; type++) {
        // Type 14 has no nodes, so the assertion below would end the whole loop there.
        if (type == 14)
            continue;
        SCOPED_TRACE(type);
        const VehicleType& t = vehicleTypes[type];
        ASSERT_GT(t.body.nodeCount, 0);
        // The weights are rounded floats, so their sum is only near 1.
        EXPECT_NEAR(MassSum(t), 1.0f, 1e-5f);
        // Scaling the weights keeps the weighted centre where the mass model
        // put it.
        Vec3 centre = {0, 0, 0};
        // Because the weights sum to 1, adding up weight times position gives the centre directly,
        // with no division by a total.
        for (int i = 0; i < t.body.nodeCount; i++) {
            const VehicleTypeNode& n = t.body.nodes[i];
            centre = {centre.x + n.mass * n.position.x, centre.y + n.mass * n.position.y,
                      centre.z + n.mass * n.position.z};
        }
        EXPECT_NEAR(centre.x, t.body.massCentre.x, 1e-4f);
        EXPECT_NEAR(centre.y, t.body.massCentre.y, 1e-4f);
        EXPECT_NEAR(centre.z, t.body.massCentre.z, 1e-4f);
        EXPECT_GT(t.body.inertia.x, 0.0f);
        EXPECT_GT(t.body.inertia.y, 0.0f);
        EXPECT_GT(t.body.inertia.z, 0.0f);
        EXPECT_GT(t.boundingRadius, 0.0f);
        // An infinite radius would pass the check for being above 0, so finiteness is tested
        // separately.
        EXPECT_TRUE(std::isfinite(t.boundingRadius));
    }
}

TEST_F(CodeBuiltTypes, CodeBuiltWheelsRestAtTheirOwnPlacesFromTheMassCentre)
{
    // Town Car 2: nodes 0-3 weigh 2, 4-15 weigh 1, the roof 0.5, node 20 1.
    const VehicleTypeBody& body = vehicleTypes[1].body;
    // A set keeps equal positions once, so four entries at the end mean that no two wheels share a
    // rest place.
    std::set<std::tuple<float, float, float>> places;
    for (int w = 0; w < body.wheelCount; w++) {
        const Vec3& r = body.wheels[w].restPosition;
        places.insert({r.x, r.y, r.z});
        // The rest place is the wheel's point between its nodes (without the
        // height offset) less the mass centre.
        const Vec3& a = body.nodes[body.wheels[w].nodeA].position;
        const Vec3& b = body.nodes[body.wheels[w].nodeB].position;
        // weightB is the wheel's place along the line from node A to node B: 0 is at A, 1 at B,
        // and 0.5 halfway.
        const float t = body.wheels[w].weightB;
        EXPECT_FLOAT_EQ(r.z, a.z + (b.z - a.z) * t - body.massCentre.z);
        // Only node A's x enters here, so the wheel is expected to stay at that x whatever weightB
        // is.
        EXPECT_FLOAT_EQ(r.x, a.x - body.massCentre.x);
    }
    EXPECT_EQ(places.size(), 4u);
    // Total weight 23: y sums to 0.4375 (heavier floor against the roof),
    // z to -10.0625 (the heavy front pair and node 20 ahead).
    EXPECT_EQ(body.massCentre.x, 0.0f);
    // The total comes from 4 x 2 + 12 x 1 + 4 x 0.5 + 1 = 23. The centre is each weighted sum over
    // it: y is 0.4375 / 23, about 0.019, and z is -10.0625 / 23 = -0.4375.
    EXPECT_FLOAT_EQ(body.massCentre.y, 0.4375f / 23.0f);
    EXPECT_FLOAT_EQ(body.massCentre.z, -0.4375f);
}

TEST_F(CodeBuiltTypes, WithoutModelsTheModelTypesGetTheLatticeBodyAndTheHelicopterNoWheels)
{
    // These are the types whose definitions name a model. Their definitions have hasModelFile at
    // 1, but the table shows 0, so the field in the table tells whether a model was really used.
    for (int type : {0, 4, 5, 6, 7, 8, 9, 12, 13, 15, 16}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(vehicleTypes[type].hasModelFile, 0);
        EXPECT_EQ(vehicleTypes[type].body.nodeCount, 21);
        EXPECT_TRUE(IsVehicleTypeUsable(type));
    }
    // The helicopter loses its wheels on the fallback body too, not just when its model has no
    // wheel points.
    EXPECT_EQ(vehicleTypes[12].body.wheelCount, 0);
    EXPECT_EQ(vehicleTypes[0].body.wheelCount, 4);
}

TEST_F(SampleTypes, ModelTypesTakeTheirNodesEdgesAndWheelsFromTheModel)
{
    struct Case {
        int type;
        float radius, wheelMass;
        int32_t tag;
        float heightOffset, tuneC, inverseSpin;
    };
    // The last column equals 1.6 / radius squared: 1.6 / 0.140625 = 11.377778 and 1.6 / 0.09765625
    // = 16.384. Wheel mass plays no part, as types 0 and 7 weigh 12 and 20 and share one value.
    const Case cases[] = {
        {0, 0.375f, 12.0f, 0, -0.0625f, 0.5f, 11.377778f},   {4, 0.3125f, 12.0f, 2, 0.0f, 0.75f, 16.384f},
        {5, 0.3125f, 12.0f, 2, 0.0f, 0.75f, 16.384f},        {6, 0.3125f, 12.0f, 2, -0.03125f, 0.625f, 16.384f},
        {7, 0.375f, 20.0f, 0, -0.03125f, 0.625f, 11.377778f}, {15, 0.3125f, 10.0f, 2, -0.03125f, 0.625f, 16.384f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const VehicleType& t = vehicleTypes[c.type];
        const VehicleModel& m = vehicleModels[c.type];
        EXPECT_EQ(t.hasModelFile, 1);
        // Node i is made from vertex i, and the loop further down indexes the vertices by node
        // number, so a differing count ends the test.
        ASSERT_EQ(t.body.nodeCount, m.vertexCount);
        EXPECT_EQ(t.body.hullNodeCount, 8);
        EXPECT_EQ(t.body.edgeCount, 8);  // the sample's eight distinct links
        EXPECT_EQ(t.body.partCount, 0);
        ASSERT_EQ(t.body.wheelCount, 4);
        for (int w = 0; w < 4; w++) {
            const VehicleTypeWheel& wheel = t.body.wheels[w];
            EXPECT_EQ(wheel.radius, c.radius);
            EXPECT_EQ(wheel.mass, c.wheelMass);
            EXPECT_EQ(wheel.tag, c.tag);
            EXPECT_EQ(wheel.heightOffset, c.heightOffset);
            EXPECT_EQ(wheel.tuneC, c.tuneC);
            EXPECT_EQ(wheel.tuneA, 0.25f);
            EXPECT_EQ(wheel.tuneB, 0.5f);
            EXPECT_FLOAT_EQ(wheel.inverseSpinInertia, c.inverseSpin);
            // Only x and z are compared with the mount offset; y is left open.
            EXPECT_EQ(wheel.restPosition.x, wheel.mountOffset.x);
            EXPECT_EQ(wheel.restPosition.z, wheel.mountOffset.z);
        }
        // The spans rely on the order of the wheel points: 0 and 1 lie across the car from each
        // other, 0 and 2 along it. The absolute value makes the sign of either side irrelevant.
        EXPECT_EQ(t.body.wheelSpanX, std::fabs(m.wheelPoints[0].position.x - m.wheelPoints[1].position.x));
        EXPECT_EQ(t.body.wheelSpanZ, std::fabs(m.wheelPoints[0].position.z - m.wheelPoints[2].position.z));
        // Nodes below the origin weigh four times the others.
        float low = 0.0f, high = 0.0f;
        // The conditional picks which variable to assign, so each ends up with the weight of the
        // last node in its group; a node at exactly y 0 counts as high. Scaling the weights to sum
        // to 1 divides them all alike, so the ratio of 4 survives it.
        for (int i = 0; i < t.body.nodeCount; i++)
            (m.vertices[i].position.y < 0.0f ? low : high) = t.body.nodes[i].mass;
        EXPECT_FLOAT_EQ(low, 4.0f * high);
        EXPECT_NEAR(MassSum(t), 1.0f, 1e-5f);
        // A model type has no parts; type 0's fixed face names nodes 10-13,
        // which the twelve-vertex sample lacks, so it is left out.
        EXPECT_EQ(t.collisionFaceCount, 0);
    }
}

TEST_F(SampleTypes, HelicopterHasNoWheelsAndTrainKeepsItsBuilderValues)
{
    const VehicleType& heli = vehicleTypes[12];
    EXPECT_EQ(heli.hasModelFile, 1);
    EXPECT_EQ(heli.body.wheelCount, 0);
    EXPECT_EQ(vehicleModels[12].wheelPointCount, 0);
    EXPECT_EQ(heli.body.nodeCount, vehicleModels[12].vertexCount);
    EXPECT_EQ(heli.seatCount, 4);
    // Seats come from the definition even when the body comes from a model.
    EXPECT_EQ(heli.seats[0].z, -0.875f);

    const VehicleType& train = vehicleTypes[13];
    EXPECT_EQ(train.hasModelFile, 1);
    EXPECT_EQ(train.seatCount, 0);
    EXPECT_EQ(train.collisionFaceCount, 0);
    // The zero radius and the missing collision faces belong to the train built from its model,
    // and it still counts as usable below.
    EXPECT_EQ(train.boundingRadius, 0.0f);
    ASSERT_EQ(train.body.wheelCount, 4);
    EXPECT_EQ(train.body.wheelSpanX, 1.5f);
    EXPECT_EQ(train.body.wheelSpanZ, 12.0f);
    // The weights are the plain 1 and 4, not divided by their total as for the other model types.
    for (int i = 0; i < train.body.nodeCount; i++)
        EXPECT_TRUE(train.body.nodes[i].mass == 1.0f || train.body.nodes[i].mass == 4.0f) << i;
    EXPECT_TRUE(IsVehicleTypeUsable(13));
}

TEST_F(SampleTypes, VanTwoSharesTheVanModelAndAlsoReadsItsMeshFile)
{
    // Both types load van4, so the node counts agree although type 8 reads a second file; that
    // file changes the collision mesh and not the nodes.
    EXPECT_EQ(vehicleTypes[8].body.nodeCount, vehicleTypes[7].body.nodeCount);
    EXPECT_EQ(vehicleTypes[8].mass, vehicleTypes[7].mass);
    EXPECT_EQ(vehicleTypes[8].seatCount, 6);
    // Only the Van2's model took the mesh file's collision mesh.
    EXPECT_EQ(vehicleModels[8].collisionVertexCount, 8);
    EXPECT_NE(vehicleModels[7].collisionVertexCount, 8);
}

}  // namespace

namespace {

// The type's own arrays mirror its body: one node and one point per body node, one face per part,
// and the same edges. Face numbers therefore follow part numbers, which the pane checks below rely
// on.
TEST_F(CodeBuiltTypes, CodeBuiltBodiesAreHandedToTheMeshBuildersAsPointsFacesAndEdges)
{
    const VehicleType& t = vehicleTypes[1];
    EXPECT_EQ(t.nodeCount, 21);
    EXPECT_EQ(t.pointCount, 21);
    EXPECT_EQ(t.faceCount, 20);
    EXPECT_EQ(t.edgeCount, 102);
    EXPECT_EQ(t.nodes[20].position.z, -2.1875f);
    // A point is a weighted mix of nodes; here point 7 rests wholly on node 7.
    EXPECT_EQ(t.points[7].nodes[0], 7);
    EXPECT_EQ(t.points[7].weights[0], 1.0f);
    int panes = 0;
    // The comparison is evaluated before the addition and counts as 0 or 1, so this counts the
    // faces flagged as panes.
    for (int f = 0; f < t.faceCount; f++)
        panes += t.faces[f].partFlag == VEHICLE_FACE_PART;
    EXPECT_EQ(panes, 6);  // parts 13 to 18
    // The front pane of the left window: corner 1 drawn halfway to node 16.
    EXPECT_EQ(t.faces[13].kind, VEHICLE_FACE_QUAD);
    EXPECT_EQ(t.faces[13].lerpTargets[1], 16);
    EXPECT_EQ(t.faces[13].lerpFactors[1], 0.5f);
    // A target of -1 means that the corner is drawn at its own node, with no blending.
    EXPECT_EQ(t.faces[13].lerpTargets[0], -1);
    EXPECT_EQ(t.faces[0].partFlag, 0);
}

}  // namespace
