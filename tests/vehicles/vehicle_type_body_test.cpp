// The body adders (edge dedupe, box bracing, wheel placement) and the
// lattice car bodies against their fixed counts and wheel places.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_body.h"

namespace {

// One body is shared by the whole suite, zeroed before each test, and again inside a test that
// builds a second one. The adders append to its lists and hand back indices, the builders fill it
// as a complete vehicle, and the mass model and finishing step then work on what has been filled
// in, so a test has to run them in that order.
VehicleTypeBody body;

class VehicleTypeBodyTest : public ::testing::Test {
protected:
    // Zero bytes mean empty lists here: with the counts at 0, the first node added gets index 0.
    // Without this, nodes and edges from the previous test would shift every expected index and
    // count.
    void SetUp() override { std::memset(&body, 0, sizeof(body)); }
};

TEST_F(VehicleTypeBodyTest, BoxesSharingAFaceAddTheirLinksOnceAndACentreLinkAddsEight)
{
    // Twelve nodes make two boxes sharing the face 4-7, and node 12 is the centre linked later.
    // They all lie on one line, since bracing depends on the indices and not on the positions.
    for (int i = 0; i < 13; i++)
        AddVehicleTypeNode(&body, {(float)i, 0.0f, 0.0f}, 1.0f);
    const int32_t first[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    const int32_t second[8] = {4, 5, 7, 6, 8, 9, 11, 10};
    // Bracing joins every pair of the eight corners: 8 * 7 / 2 = 28 edges.
    BraceVehicleTypeBox(&body, first);
    EXPECT_EQ(body.edgeCount, 28);
    BraceVehicleTypeBox(&body, second);
    EXPECT_EQ(body.edgeCount, 50);  // 22 new: the shared face's 6 links are known
    // The centre node has no edges yet, so none of its eight links to the corners is a duplicate:
    // 50 + 8 = 58.
    LinkVehicleTypeBoxCentre(&body, second, 12);
    EXPECT_EQ(body.edgeCount, 58);
    // A known pair in the other order gives the existing edge, unchanged.
    EXPECT_EQ(AddVehicleTypeEdge(&body, 0, 1, 0), 0);
    EXPECT_EQ(body.edges[0].nodeA, 0);
    EXPECT_EQ(body.edges[0].nodeB, 1);
    // Edges to nodes the body does not have are refused.
    EXPECT_EQ(AddVehicleTypeEdge(&body, 0, 0, 13), -1);
    EXPECT_EQ(AddVehicleTypeEdge(&body, 0, -1, 2), -1);
}

TEST_F(VehicleTypeBodyTest, ListsRefuseEntriesPastTheirCapacity)
{
    // The adder returns the index of the new node, so the results must count up from 0 until the
    // list is full.
    for (int i = 0; i < VEHICLE_TYPE_MAX_NODES; i++)
        ASSERT_EQ(AddVehicleTypeNode(&body, {(float)i, 0.0f, 0.0f}, 1.0f), i);
    EXPECT_EQ(AddVehicleTypeNode(&body, {0.0f, 0.0f, 0.0f}, 1.0f), -1);
    // Counts attempts, not accepted edges. Five more than the capacity are tried, and the edge
    // count must stop exactly at the limit.
    int added = 0;
    // Taking b above a makes every pair distinct, so no attempt is absorbed as a known edge. The
    // 64 nodes offer 64 * 63 / 2 = 2016 pairs.
    for (int a = 0; a < 64 && added < VEHICLE_TYPE_MAX_EDGES + 5; a++)
        for (int b = a + 1; b < 64 && added < VEHICLE_TYPE_MAX_EDGES + 5; b++, added++)
            AddVehicleTypeEdge(&body, 0, a, b);
    EXPECT_EQ(body.edgeCount, VEHICLE_TYPE_MAX_EDGES);
    for (int w = 0; w < VEHICLE_TYPE_MAX_WHEELS; w++)
        AddVehicleTypeConstraint(&body, 0, 0, 1, 0.5f, 0.5f, 0.375f, 12.0f, 1.0f, 0.0f, 0, 0, 0);
    EXPECT_EQ(AddVehicleTypeConstraint(&body, 0, 0, 1, 0.5f, 0.5f, 0.375f, 12.0f, 1.0f, 0.0f, 0, 0, 0), -1);
    // The assignment inside the argument empties the body before the call. The wheel list then has
    // room again, so the refusal has to come from nodes 0 and 1 not existing.
    EXPECT_EQ(AddVehicleTypeConstraint(&(body = VehicleTypeBody{}), 0, 0, 1, 0.5f, 0.5f, 0.375f, 12.0f, 1.0f, 0.0f, 0,
                                       0, 0),
              -1);  // no nodes
}

TEST_F(VehicleTypeBodyTest, LatticeBodiesHaveTheirCountsWheelPlacesAndSpans)
{
    // Expected values for one lattice type. Negative z is the front, and spanZ is rearZ - frontZ;
    // for type 1 that is 1.3671875 + 1.75 = 3.1171875. These are exact binary fractions, so they
    // can be compared without a tolerance.
    struct Case {
        int type;
        int nodes, edges, parts;
        float frontZ, rearZ, spanZ;
    };
    const Case cases[] = {{1, 21, 102, 20, -1.75f, 1.3671875f, 3.1171875f},
                          {2, 20, 94, 18, -1.5859375f, 0.984375f, 2.5703125f},
                          {3, 20, 94, 22, -2.625f, 2.0234375f, 4.6484375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::memset(&body, 0, sizeof(body));
        ASSERT_EQ(BuildCarLatticeBody(&body, c.type), 1);
        EXPECT_EQ(body.nodeCount, c.nodes);
        EXPECT_EQ(body.edgeCount, c.edges);
        EXPECT_EQ(body.partCount, c.parts);
        EXPECT_EQ(body.hullNodeCount, 16);
        // The left and right wheels stand 2 apart, at x = -1 and 1, so this span is not the
        // distance between them.
        EXPECT_EQ(body.wheelSpanX, 1.0f);
        EXPECT_EQ(body.wheelSpanZ, c.spanZ);
        // Fatal on a mismatch, because the loop below reads four wheels.
        ASSERT_EQ(body.wheelCount, 4);
        const float xs[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
        // Wheels come in pairs, left before right, with the front axle first.
        const float zs[4] = {c.frontZ, c.frontZ, c.rearZ, c.rearZ};
        for (int w = 0; w < 4; w++) {
            EXPECT_EQ(body.wheels[w].position.x, xs[w]);
            EXPECT_EQ(body.wheels[w].position.y, -0.5625f);
            EXPECT_EQ(body.wheels[w].position.z, zs[w]);
            EXPECT_EQ(body.wheels[w].mass, 12.0f);
            EXPECT_EQ(body.wheels[w].radius, 0.375f);
            // 14.222222 is 2 / 0.375², that is 2 / 0.140625.
            EXPECT_NEAR(body.wheels[w].inverseSpinInertia, 14.222222f, 1e-5f);
            // The two shares of a wheel between its nodes must add up to exactly 1.
            EXPECT_EQ(body.wheels[w].weightA + body.wheels[w].weightB, 1.0f);
        }
        // Node masses: 2 for the four floor-front nodes, 0.5 for the roof.
        EXPECT_EQ(body.nodes[3].mass, 2.0f);
        EXPECT_EQ(body.nodes[4].mass, 1.0f);
        // Index 19 exists in all three bodies: it is the last node of types 2 and 3, while type 1
        // has one more.
        EXPECT_EQ(body.nodes[19].mass, 0.5f);
        EXPECT_EQ(body.nodes[18].position.y, 1.09375f);
        // The roof is the last part and is not breakable; shell parts are not.
        EXPECT_EQ(body.parts[c.parts - 1].breakable, 0);
        EXPECT_EQ(body.parts[0].breakable, 0);
        // Parts 0 to 12 are the shell, so 13 is the first cabin part.
        EXPECT_EQ(body.parts[13].breakable, 1);
    }
    // 0 and 4 lie just outside the accepted types 1 to 3.
    EXPECT_EQ(BuildCarLatticeBody(&body, 0), 0);
    EXPECT_EQ(BuildCarLatticeBody(&body, 4), 0);
}

TEST_F(VehicleTypeBodyTest, WindowPanesCarryTheirCornerLinks)
{
    ASSERT_EQ(BuildCarLatticeBody(&body, 1), 1);
    const VehicleTypePart& front = body.parts[13];
    const int32_t corners[4] = {16, 18, 12, 10};
    // -1 marks a corner without a link. Corner 1, on node 18, is linked to node 16 with fraction
    // 0.5, and corner 2, on node 12, to node 10 with fraction 0.4375.
    const int32_t links[4] = {-1, 16, 10, -1};
    const float fractions[4] = {0.0f, 0.5f, 0.4375f, 0.0f};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(front.corners[c], corners[c]);
        EXPECT_EQ(front.cornerLinks[c], links[c]);
        // The fraction is compared for linked corners only; for a corner with link -1 the test
        // makes no demand on it.
        if (links[c] >= 0) {
            EXPECT_EQ(front.cornerFractions[c], fractions[c]);
        }
    }
    EXPECT_EQ(body.parts[15].toughness, 6.0f);  // the windscreen
    EXPECT_EQ(body.parts[15].cornerLinks[0], -1);
    // SetUp runs once per test, so the second build in the same test needs its own clearing.
    std::memset(&body, 0, sizeof(body));
    ASSERT_EQ(BuildCarLatticeBody(&body, 3), 1);
    const VehicleTypePart& middle = body.parts[14];  // inset on all four corners
    const int32_t middleLinks[4] = {18, 16, 10, 12};
    const float middleFractions[4] = {0.25f, 0.25f, 0.25f, 0.375f};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(middle.cornerLinks[c], middleLinks[c]);
        EXPECT_EQ(middle.cornerFractions[c], middleFractions[c]);
    }
    EXPECT_EQ(body.parts[7].corners[0], 13);  // the right side of the middle station
}

// The toughness and breakability of every part of the three lattice cars:
// the shell parts 1.0 and never broken, then each cabin part its own.
TEST_F(VehicleTypeBodyTest, EachCabinPartOfTheLatticeCarsHasItsToughness)
{
    // Both arrays hold cabin parts only and are indexed by part number minus 13. The largest body
    // has 22 - 13 = 9 of them; shorter rows are padded with zeros that the loop does not reach.
    struct Cabin
    {
        int type;
        int partCount;
        float toughness[9];
        int32_t breakable[9];
    };
    // In the type 1 row the 6 is the third entry, so it belongs to part 13 + 2 = 15, the
    // windscreen.
    const Cabin cabins[] = {
        {1, 20, {0, 0, 6, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 0}},
        {2, 18, {0, 4, 0, 0, 0}, {1, 1, 1, 1, 0}},
        // The Limo: front, middle and rear side panes, its middle ones as
        // tough as the windscreen.
        {3, 22, {0, 6, 0, 6, 0, 6, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Cabin& c : cabins) {
        SCOPED_TRACE(c.type);
        std::memset(&body, 0, sizeof(body));
        ASSERT_EQ(BuildCarLatticeBody(&body, c.type), 1);
        // Must stop the test on a mismatch, since the count sets how far the loop reads into the
        // parts and the table.
        ASSERT_EQ(body.partCount, c.partCount);
        for (int p = 0; p < c.partCount; p++) {
            const bool shell = p < 13;
            EXPECT_EQ(body.parts[p].toughness, shell ? 1.0f : c.toughness[p - 13]) << "part " << p;
            EXPECT_EQ(body.parts[p].breakable, shell ? 0 : c.breakable[p - 13]) << "part " << p;
            EXPECT_EQ(body.parts[p].param, 1.0f) << "part " << p;
        }
    }
}

TEST_F(VehicleTypeBodyTest, TruckAndTrailerHaveTheirCountsWheelsAndPanes)
{
    struct Wheel {
        float x, z;
    };
    ASSERT_EQ(BuildTruckBody(&body), 1);
    EXPECT_EQ(body.nodeCount, 21);
    EXPECT_EQ(body.edgeCount, 106);
    EXPECT_EQ(body.partCount, 22);
    EXPECT_EQ(body.hullNodeCount, 20);
    // After the front pair, the rearmost axle at z = 1.875 comes before the one at 1.25. Wheel
    // indices follow this order, not the order along the truck.
    const Wheel truck[6] = {{-1.125f, -1.5f}, {1.125f, -1.5f}, {-1.125f, 1.875f},
                            {1.125f, 1.875f}, {-1.125f, 1.25f}, {1.125f, 1.25f}};
    ASSERT_EQ(body.wheelCount, 6);
    for (int w = 0; w < 6; w++) {
        EXPECT_EQ(body.wheels[w].position.x, truck[w].x);
        EXPECT_EQ(body.wheels[w].position.y, -0.625f);
        EXPECT_EQ(body.wheels[w].position.z, truck[w].z);
        EXPECT_EQ(body.wheels[w].mass, 80.0f);
        EXPECT_EQ(body.wheels[w].tuneC, 0.5f);
        EXPECT_NEAR(body.wheels[w].inverseSpinInertia, 11.377778f, 1e-5f);
    }
    // Adding up the breakable flags, each 0 or 1, counts the panes: 22 parts less 8 panes leave
    // 14.
    int panes = 0;
    for (int p = 0; p < body.partCount; p++)
        panes += body.parts[p].breakable;
    EXPECT_EQ(body.partCount - panes, 14);  // the faces a body collides with
    EXPECT_EQ(body.parts[14].cornerFractions[2], 0.225f);
    EXPECT_EQ(body.parts[16].toughness, 6.0f);

    std::memset(&body, 0, sizeof(body));
    ASSERT_EQ(BuildTrailerBody(&body), 1);
    EXPECT_EQ(body.nodeCount, 17);
    EXPECT_EQ(body.edgeCount, 96);
    EXPECT_EQ(body.partCount, 10);
    EXPECT_EQ(body.hullNodeCount, 16);
    // Not the distance between the trailer's own axles, which are 1 apart at z = 6.5 and 7.5.
    EXPECT_EQ(body.wheelSpanZ, 11.4375f);
    const Wheel trailer[4] = {{-1.125f, 6.5f}, {1.125f, 6.5f}, {-1.125f, 7.5f}, {1.125f, 7.5f}};
    ASSERT_EQ(body.wheelCount, 4);
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(body.wheels[w].position.x, trailer[w].x);
        EXPECT_EQ(body.wheels[w].position.y, -0.625f);
        EXPECT_EQ(body.wheels[w].position.z, trailer[w].z);
    }
    for (int p = 0; p < body.partCount; p++)
        EXPECT_EQ(body.parts[p].breakable, 0);
}

TEST_F(VehicleTypeBodyTest, MassModelRaisesLowNodesAndGivesCentreOffsetAndInertia)
{
    // The bits of i choose the signs of x, y and z, giving the eight corners of a cube from -1 to
    // 1. Nodes without bit 1 (0, 1, 4 and 5) are the low ones.
    for (int i = 0; i < 8; i++)
        AddVehicleTypeNode(&body, {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f}, 1.0f);
    AddVehicleTypeConstraint(&body, 0, 0, 1, 0.25f, 0.75f, 0.375f, 12.0f, 1.0f, -0.5f, 0, 0, 0);
    // With 1 as the last argument, nodes below y = 0 get four times their weight. The total is 4 *
    // 4 + 4 * 1 = 20.
    ASSERT_EQ(ComputeVehicleTypeMassModel(&body, 1), 1);
    EXPECT_EQ(body.nodes[0].mass, 4.0f);
    EXPECT_EQ(body.nodes[2].mass, 1.0f);
    // (16 * -1 + 4 * 1) / 20 = -0.6.
    EXPECT_NEAR(body.massCentre.y, -0.6f, 1e-6f);
    EXPECT_NEAR(body.originOffset.y, 0.6f, 1e-6f);
    // Inertia is taken about the mass centre and divided by the total mass. The y part is (16 *
    // 0.4² + 4 * 1.6²) / 20 = 0.64, and z² adds 1. About the y axis, x² + z² gives 2.
    EXPECT_NEAR(body.inertia.x, 1.64f, 1e-5f);
    EXPECT_NEAR(body.inertia.y, 2.0f, 1e-5f);
    EXPECT_NEAR(body.inertia.z, 1.64f, 1e-5f);
    // The mount offset leaves out the height offset.
    EXPECT_NEAR(body.wheels[0].mountOffset.x, 0.5f, 1e-6f);
    EXPECT_NEAR(body.wheels[0].mountOffset.y, -0.4f, 1e-6f);

    // Nodes at y >= 0 keep their weights; an empty body stays zero.
    std::memset(&body, 0, sizeof(body));
    AddVehicleTypeNode(&body, {0.0f, 0.0f, 0.0f}, 1.0f);
    AddVehicleTypeNode(&body, {2.0f, 0.0f, 0.0f}, 3.0f);
    ASSERT_EQ(ComputeVehicleTypeMassModel(&body, 1), 1);
    // (1 * 0 + 3 * 2) / 4 = 1.5.
    EXPECT_EQ(body.massCentre.x, 1.5f);
    // The offset runs from the mass centre to the middle of the nodes, not to zero: 1 - 1.5 =
    // -0.5.
    EXPECT_EQ(body.originOffset.x, -0.5f);
    std::memset(&body, 0, sizeof(body));
    // Without nodes there is no mass to divide by, so the model reports 0 and leaves the inertia
    // at zero.
    EXPECT_EQ(ComputeVehicleTypeMassModel(&body, 1), 0);
    EXPECT_EQ(body.inertia.x, 0.0f);
}

TEST_F(VehicleTypeBodyTest, CodeBuiltBodiesGetANonZeroInertiaAndAHullFromTheirParts)
{
    ASSERT_EQ(BuildCarLatticeBody(&body, 1), 1);
    // With 0 as the last argument the masses set by the builder are used as they are.
    ASSERT_EQ(ComputeVehicleTypeMassModel(&body, 0), 1);
    EXPECT_EQ(body.nodes[4].mass, 1.0f);  // own masses kept
    EXPECT_GT(body.inertia.x, 0.0f);
    EXPECT_GT(body.inertia.y, 0.0f);
    EXPECT_GT(body.inertia.z, 0.0f);
    // Read before finishing, because that step moves the wheels.
    const float wheelZ = body.wheels[0].position.z;
    FinishVehicleTypeBody(&body, 1);
    float meanZ = 0.0f;
    for (int i = 0; i < body.nodeCount; i++)
        meanZ += body.nodes[i].position.z;
    meanZ /= (float)body.nodeCount;
    // The centroid is the plain mean of the node positions, without their masses. The nodes still
    // give this mean after finishing, while the wheels have been shifted by it.
    EXPECT_NEAR(body.centroid.z, meanZ, 1e-6f);
    EXPECT_NEAR(body.wheels[0].position.z, wheelZ - meanZ, 1e-6f);
    // All 21 nodes become hull vertices and each of the 20 parts becomes a face.
    EXPECT_EQ(body.hullVertexCount, 21);
    EXPECT_EQ(body.hullFaceCount, 20);
    // Frame mean over the 16 lattice nodes: x and y cancel.
    EXPECT_EQ(body.hullVertices[0].x, -1.0f);
    EXPECT_EQ(body.hullVertices[0].y, -0.4375f);
    // Face 13 takes its corners from part 13, whose second corner is node 18.
    EXPECT_EQ(body.hullFaces[13].corners[1], 18);

    std::memset(&body, 0, sizeof(body));
    ASSERT_EQ(BuildCarLatticeBody(&body, 1), 1);
    // The type given here is separate from the lattice type: the same type 1 body now gets 20 + 1
    // faces, the extra one last, at index 20.
    FinishVehicleTypeBody(&body, 0);  // type 0 adds its fixed face
    EXPECT_EQ(body.hullFaceCount, 21);
    EXPECT_EQ(body.hullFaces[20].corners[2], 13);
}

VehicleModel railModel;

// Replaces the shared model completely, so nothing remains from an earlier case. Both lists must
// fit the model's fixed arrays, as the copies do not check.
void SetRailModel(const std::vector<Vec3>& vertices, const std::vector<Vec3>& wheelPoints)
{
    std::memset(&railModel, 0, sizeof(railModel));
    railModel.vertexCount = (int32_t)vertices.size();
    for (size_t i = 0; i < vertices.size(); i++)
        railModel.vertices[i].position = vertices[i];
    railModel.wheelPointCount = (int32_t)wheelPoints.size();
    for (size_t i = 0; i < wheelPoints.size(); i++)
        railModel.wheelPoints[i].position = wheelPoints[i];
}

TEST_F(VehicleTypeBodyTest, RailGeometryHangsWheelsOnTheNearestVerticesAndWeightsLowNodes)
{
    // Vertex 1 at the wheel point's height and vertex 2 below it, both 1 away
    // from wheel point 0: height counts four times, so vertex 1 is nodeA.
    SetRailModel({{5, 5, 5}, {1, 0, 0}, {0, -1, 0}, {0, 0, 2}, {0, -0.001f, -3}, {-2, 0, 0}},
                 {{0, 0, 0}, {0, -1, 0}, {0, 0, 2}, {-2, 0, 0}});
    ASSERT_EQ(BuildVehicleTypeGeometry(&body, &railModel, 13, 0.375f, 12.0f, 0), 1);
    EXPECT_EQ(body.nodeCount, 6);
    // The hull count is 8 although there are just six nodes.
    EXPECT_EQ(body.hullNodeCount, 8);
    ASSERT_EQ(body.wheelCount, 4);
    EXPECT_EQ(body.wheels[0].nodeA, 1);
    // nodeB: of the vertices not pointing away from the point, z differences
    // count least: vertex 3 (2 along z) beats vertex 2 (1 below).
    EXPECT_EQ(body.wheels[0].nodeB, 3);
    // The nodes are 1 and 2 away from the point, and each gets the other's distance as its share:
    // 2 / (1 + 2) = 2/3 for nodeA.
    EXPECT_NEAR(body.wheels[0].weightA, 2.0f / 3.0f, 1e-6f);  // the nearer vertex has the larger share
    // Wheel point 1 lies on vertex 2: all of its weight.
    EXPECT_EQ(body.wheels[1].nodeA, 2);
    // At distance 0 the division still works, as the other node's distance is not zero, and the
    // share comes out as exactly 1.
    EXPECT_EQ(body.wheels[1].weightA, 1.0f);
    EXPECT_EQ(body.wheels[1].weightB, 0.0f);
    // Wheel point 3 lies on vertex 5.
    EXPECT_EQ(body.wheels[3].nodeA, 5);
    for (int w = 0; w < 4; w++) {
        // 11.377778 is 1 / (0.625 * 0.375²), where 0.625 is also the expected tuneC.
        EXPECT_NEAR(body.wheels[w].inverseSpinInertia, 11.377778f, 1e-5f);
        EXPECT_EQ(body.wheels[w].heightOffset, -0.03125f);
        EXPECT_EQ(body.wheels[w].tuneC, 0.625f);
        EXPECT_EQ(body.wheels[w].mass, 12.0f);
        EXPECT_EQ(body.wheels[w].position.y, railModel.wheelPoints[w].position.y - 0.125f);
        EXPECT_EQ(body.wheels[w].restPosition.z, railModel.wheelPoints[w].position.z);
    }
    // Wheel point 3 at x = -2 does not widen this span, so it is not the extent over all wheels.
    EXPECT_EQ(body.wheelSpanX, 0.0f);
    EXPECT_EQ(body.wheelSpanZ, 2.0f);
    // y = 0 keeps 1; y = -0.001 and -1 weigh 4.
    const float masses[6] = {1, 1, 4, 1, 4, 1};
    float total = 0.0f, momentX = 0.0f;
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(body.nodes[i].mass, masses[i]);
        const Vec3& q = body.nodes[i].position;
        total += masses[i];
        // The x inertia is the sum of mass * (y² + z²) over the total mass, about the origin: (50
        // + 4 + 4 + 36) / 12, or about 7.83.
        momentX += masses[i] * (q.y * q.y + q.z * q.z);
    }
    EXPECT_NEAR(body.inertia.x, momentX / total, 1e-5f);
}

TEST_F(VehicleTypeBodyTest, RailGeometryRefusesModelsItCannotHang)
{
    struct Case {
        const char* what;
        int vertices;
        int wheelPoints;
    };
    // Each case breaks one requirement and meets the other: 65 vertices is one more than the 64
    // nodes a body holds, and two wheel points are too few even with a usable vertex count.
    const Case cases[] = {{"no vertices", 0, 4}, {"more vertices than nodes", 65, 4}, {"two wheel points", 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&body, 0, sizeof(body));
        SetRailModel(std::vector<Vec3>((size_t)c.vertices, Vec3{1, 1, 1}),
                     std::vector<Vec3>((size_t)c.wheelPoints, Vec3{0, 0, 0}));
        EXPECT_EQ(BuildVehicleTypeGeometry(&body, &railModel, 13, 0.375f, 12.0f, 0), 0);
        // A refusal must leave the body empty, with no nodes from a half-finished build.
        EXPECT_EQ(body.nodeCount, 0);
        EXPECT_EQ(body.wheelCount, 0);
    }
}

}  // namespace
