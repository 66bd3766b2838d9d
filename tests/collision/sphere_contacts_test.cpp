// Static spheres: the face, edge and point rules, the per-cell tests and the
// block-map query, placed shapes and vehicle faces.
#include "collision/sphere_contacts.h"

#include <cmath>

#include "models/item_sets.h"
#include "sim/physics_node.h"
#include "sweeps_fixture.h"
#include "vehicles/vehicle.h"
#include "world/hull_shape.h"

namespace {

const Vec3 A{-10, 0, -10}, B{10, 0, -10}, C{-10, 0, 10};  // y = 0, facing up; (B, C) is x + z = 0
const Vec3 UP{0, 1, 0};

struct StaticCase
{
    const char* name;
    Vec3 centre;
    float radius;
    int hit;
    Vec3 point;
    Vec3 normal;
    float distance;
};

}  // namespace

TEST(CollideSphereTriangle, RulesOfTheFaceAndTheEdges)
{
    const float h = 0.5f / std::sqrt(2.0f);
    const float s = std::sqrt(0.5f);
    const StaticCase cases[] = {
        {"0.5 in front over the interior", {-3, 0.5f, -3}, 1, 1, {-3, 0, -3}, UP, 0.5f},
        {"on the plane inside", {-3, 0, -3}, 1, 1, {-3, 0, -3}, UP, 0.0f},
        {"exactly the radius in front: the face still counts", {-3, 1, -3}, 1, 1, {-3, 0, -3}, UP, 1.0f},
        {"0.1 behind: nothing, edges not examined", {0.01f, -0.1f, 0.01f}, 1, 0, {}, {}, 0},
        {"in the plane 0.5 outside the middle of (B, C)", {h, 0, h}, 1, 1, {0, 0, 0}, {s, 0, s}, 0.5f},
        {"only a corner within reach", {10.5f, 0, -10.5f}, 1, 0, {}, {}, 0},
        {"radius 0 on the face", {-3, 0, -3}, 0, 0, {}, {}, 0},
    };
    for (const StaticCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 point{}, normal = UP;
        float distance = -1;
        ASSERT_EQ(CollideSphereTriangle(&point, &normal, &distance, &c.centre, c.radius, &A, &B, &C), c.hit);
        if (!c.hit) {
            EXPECT_EQ(distance, SWEEP_NO_CONTACT);
            continue;
        }
        ExpectVecNear(point, c.point.x, c.point.y, c.point.z);
        ExpectVecNear(normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_NEAR(distance, c.distance, 1e-6f);
    }
}

TEST(CollideSphereSegment, OnlyInteriorPointsStrictlyWithinTheRadius)
{
    const Vec3 a{0, 0, 0}, b{4, 0, 0};
    struct Case
    {
        Vec3 centre;
        int hit;
        float distance;
    } cases[] = {
        {{2, 0.5f, 0}, 1, 0.5f},
        {{2, 1, 0}, 0, 0},        // exactly the radius: no contact
        {{-0.5f, 0.1f, 0}, 0, 0},  // beyond the start, though a is inside the sphere
        {{4.5f, 0.1f, 0}, 0, 0},   // beyond the end
        {{0, 0.1f, 0}, 0, 0},      // t = 0 is an end
        {{2, 0, 0}, 1, 0.0f},      // on the edge: zero normal
    };
    for (const Case& c : cases) {
        Vec3 p, n{7, 7, 7};
        float d = -1;
        ASSERT_EQ(CollideSphereSegment(&p, &n, &d, &c.centre, 1.0f, &a, &b), c.hit) << c.centre.x << " " << c.centre.y;
        if (c.hit) {
            EXPECT_FLOAT_EQ(d, c.distance);
        }
    }
    Vec3 p, n;
    float d;
    const Vec3 on{2, 0, 0};
    ASSERT_EQ(CollideSphereSegment(&p, &n, &d, &on, 1.0f, &a, &b), 1);
    ExpectVecNear(n, 0, 0, 0);
    const Vec3 zeroLength{1, 0.1f, 0};
    EXPECT_EQ(CollideSphereSegment(&p, &n, &d, &zeroLength, 1.0f, &a, &a), 0);
}

TEST(CollideSpherePoint, ReportsThroughItsOutputsAndAlwaysReturnsZero)
{
    const Vec3 centre{0, 0, 0}, p{0.25f, 0, 0};
    Vec3 point{9, 9, 9}, normal;
    float penetration = 0;
    EXPECT_EQ(CollideSpherePoint(&point, &normal, &penetration, &centre, 1.0f, &p), 0);
    ExpectVecNear(point, 0, 0, 0);  // the centre, not p
    ExpectVecNear(normal, -1, 0, 0);
    EXPECT_FLOAT_EQ(penetration, 0.75f);

    const Vec3 far{2, 0, 0};
    penetration = -5;
    EXPECT_EQ(CollideSpherePoint(&point, &normal, &penetration, &centre, 1.0f, &far), 0);
    EXPECT_EQ(penetration, -5);
    EXPECT_EQ(CollideSpherePoint(&point, &normal, &penetration, &centre, 1.0f, &centre), 0);
    ExpectVecNear(normal, 0, 0, 0);
    EXPECT_FLOAT_EQ(penetration, 1.0f);
}

class SphereMapTest : public SweepsTest
{
};

TEST_F(SphereMapTest, BallRestingOnACubeTopAndNothingFromHiddenFaces)
{
    StoreCell(0, 1, 1, 1, CubeWord(0x3F));
    const Vec3 ball{6, 8.1f, 6};
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &ball, 0.11f), 1);
    ExpectVecNear(n, 0, 1, 0);
    EXPECT_NEAR(d, 0.1f, 1e-5f);
    ExpectVecNear(p, 6, 8, 6);

    // The top face visible but untextured, or textured but hidden: nothing.
    StoreCell(0, 1, 1, 1, CELL_KIND_CUBE | 0x1F | 0x7C0);  // top hidden
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &ball, 0.11f), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);
    StoreCell(0, 1, 1, 1, CELL_KIND_CUBE | 0x3F | 0x7C0);  // top untextured
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &ball, 0.11f), 0);

    // A centre inside the cube, behind every face, gets nothing from it.
    StoreCell(0, 1, 1, 1, CubeWord(0x3F));
    const Vec3 inside{6, 6, 6};
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &inside, 0.5f), 0);
}

TEST_F(SphereMapTest, VerticalCubeEdgePushesHorizontally)
{
    StoreCell(0, 1, 0, 1, CubeWord(0x3F));
    const Vec3 centre{8.05f, 2, 8.05f};
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &centre, 0.11f), 1);
    const float s = std::sqrt(0.5f);
    ExpectVecNear(n, s, 0, s, 1e-4f);
    ExpectVecNear(p, 8, 2, 8, 1e-5f);
    EXPECT_NEAR(d, 0.05f * std::sqrt(2.0f), 1e-5f);
}

TEST_F(SphereMapTest, SphereOutsideTheMapBoxAndMapsNotInUse)
{
    StoreCell(0, 0, 0, 0, CubeWord(0x3F));
    Vec3 p, n;
    float d;
    const Vec3 away{-5, 2, 2};
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &away, 0.5f), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);
    // A centre at local x = -0.3 with radius 0.2 visits cell x = 0 and finds
    // its -x face 0.3 away only if the radius reached it (it does not).
    const Vec3 near0{-0.3f, 2, 2};
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &near0, 0.2f), 0);
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &near0, 0.4f), 1);
    ExpectVecNear(n, -1, 0, 0);

    const Vec3 top{2, 4.25f, 2};
    ASSERT_EQ(CollideSphereBlockMaps(&top, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_NEAR(traceHit.distance, 0.25f, 1e-6f);
    blockMaps[0].inUse = 0;
    traceHit.blockMap = 3;
    EXPECT_EQ(CollideSphereBlockMaps(&top, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, SWEEP_NO_CONTACT);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);
    EXPECT_EQ(traceHit.blockMap, 3);  // not part of the reset
}

TEST_F(SphereMapTest, ClosedDoorInALaterCellReplacesANearerCubeContact)
{
    BuildStartupHullShapes();
    // Cell (1, 0, 0) holds a cube whose +z face is z = 4; the door of cell
    // (1, 0, 1) (anchor (6, 0, 6)) is a panel spanning z 4.25 .. 4.5.
    StoreCell(0, 1, 0, 0, CubeWord(0x3F));
    SetFixtureCell(0, 1, 0, 1, HULL_SHAPE_DOOR);
    const Vec3 centre{6, 2, 4.1f};  // 0.1 from the cube, 0.15 from the door
    Vec3 p, n;
    float d;
    traceHit.cell[0] = 5;
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &centre, 0.2f), 1);
    ExpectVecNear(n, 0, 0, -1);
    EXPECT_NEAR(d, 0.15f, 1e-5f);
    EXPECT_EQ(traceHit.cell[0], -1);

    // One quarter turn puts the panel at the cell's +x side (x 7.5 .. 7.75,
    // facing -x there); the cube's face is all that is left at the centre.
    SetFixtureCell(0, 1, 0, 1, HULL_SHAPE_DOOR | 1 << 10);
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &centre, 0.2f), 1);
    EXPECT_NEAR(d, 0.1f, 1e-5f);
    ExpectVecNear(n, 0, 0, 1);
    const Vec3 beside{7.35f, 2, 6};
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &beside, 0.2f), 1);
    ExpectVecNear(n, -1, 0, 0, 1e-5f);
    EXPECT_NEAR(d, 0.15f, 1e-4f);

    // An open door (value 0) is not there.
    SetFixtureCell(0, 1, 0, 1, 0);
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &beside, 0.2f), 0);
}

TEST_F(SphereMapTest, BlockPartsBreakAndCollideFromBothSides)
{
    // Block type 1: one collision quad on the cell's floor facing up and one
    // part standing across the cell at z = 0.5.
    MakeBlockType(1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}, {},
                  {{{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}}});
    StoreCell(0, 0, 0, 0, CELL_KIND_BLOCK | 1);
    Vec3 p, n;
    float d;
    int32_t part = -7;
    const int32_t cell[3] = {0, 0, 0};
    const Vec3 front{2, 2, 2.1f}, back{2, 2, 1.9f};
    ASSERT_EQ(CollideSphereBlock(&p, &n, &d, &part, &front, 0.2f, cell, CELL_KIND_BLOCK | 1, 4.0f), 1);
    EXPECT_EQ(part, (int32_t)BLOCK_PART_FLAG);
    EXPECT_NEAR(d, 0.1f, 1e-5f);
    ASSERT_EQ(CollideSphereBlock(&p, &n, &d, &part, &back, 0.2f, cell, CELL_KIND_BLOCK | 1, 4.0f), 1);
    EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-6f);
    EXPECT_LT(n.z, 0.0f);
    // The block's part 0 broken (bit 16): gone from both sides.
    EXPECT_EQ(CollideSphereBlock(&p, &n, &d, &part, &back, 0.2f, cell, CELL_KIND_BLOCK | 1 | 1u << 16, 4.0f), 0);
    const Vec3 floor{2, 0.1f, 1};
    ASSERT_EQ(CollideSphereBlock(&p, &n, &d, &part, &floor, 0.2f, cell, CELL_KIND_BLOCK | 1, 4.0f), 1);
    EXPECT_EQ(part, 0);

}

TEST_F(SphereMapTest, ExtensionCellsTestTheirOriginsBlockOnly)
{
    // Type 2 has a floor two cells long; type 0 the same floor, so that a
    // missing origin read as type 0 would show.
    const std::vector<Vec3> floor = {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}};
    MakeBlockType(2, floor, {{0, 1, 2, 3}}, {}, {});
    MakeBlockType(0, floor, {{0, 1, 2, 3}}, {}, {});
    StoreCell(0, 0, 0, 0, CELL_KIND_BLOCK | 2);
    StoreCell(0, 1, 0, 0, MakeExtensionWord(1, 0, 0));
    const Vec3 overSecondCell{6, 0.1f, 2};  // only cell (1, 0, 0) is in reach
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &overSecondCell, 0.2f), 1);
    EXPECT_NEAR(d, 0.1f, 1e-5f);
    StoreCell(0, 0, 0, 0, 0);
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &overSecondCell, 0.2f), 0);
    StoreCell(0, 0, 0, 0, CubeWord(0x3F));  // a cube origin is no block of this extension
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &overSecondCell, 0.2f), 0);
}

TEST_F(SphereMapTest, ItemSetEntriesCollideUntilTakenOut)
{
    ItemMesh& shape = itemTypes[ITEM_BOX].collisionMesh;
    MakeBoxShape(&shape, Vec3{0.5f, 0.5f, 0.5f});
    ItemSet& set = itemSets[3];
    set.entryCount = 1;
    set.entries[0].typeIndex = ITEM_BOX;
    set.entries[0].position = Vec3{1, 0.5f, 0};
    set.entries[0].orientation = Identity3();
    // One quarter turn carries the entry's (1, 0.5, 0) to (0, 0.5, 1) from
    // the anchor (2, 0, 2): the box spans x 1.5 .. 2.5, z 2.5 .. 3.5.
    SetItemSetCell(0, 0, 0, 0, 3 | 1 << 24);
    const Vec3 above{2, 1.1f, 3};
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &above, 0.2f), 1);
    EXPECT_NEAR(d, 0.1f, 1e-5f);
    ExpectVecNear(n, 0, 1, 0, 1e-5f);
    EXPECT_EQ(traceHit.cell[0], -1);
    SetItemSetSpawnMask(0, 0, 0, 0, 1);
    EXPECT_EQ(CollideSphereBlockMap(&p, &n, &d, 0, &above, 0.2f), 0);
}

TEST_F(SphereMapTest, TransformedMeshReportsPenetrationOfItsFirstPartOnly)
{
    ItemMesh box;
    MakeBoxShape(&box, Vec3{1, 1, 1});
    const Vec3 position{0, 0, 0};
    const Mat3 rotation = Identity3();
    SweepHit hit;
    const Vec3 centre{0, 1.25f, 0};
    ASSERT_EQ(CollideSphereTransformedMesh(&hit, &box, &position, &rotation, &centre, 1.0f), 1);
    EXPECT_NEAR(hit.distance, 0.75f, 1e-6f);
    ExpectVecNear(hit.normal, 0, 1, 0);
    const Vec3 touching{0, 2, 0};
    EXPECT_EQ(CollideSphereTransformedMesh(&hit, &box, &position, &rotation, &touching, 1.0f), 0);

    // Faces only in a second part give nothing.
    box.parts[1] = box.parts[0];
    box.parts[0].faceCount = 0;
    box.partCount = 2;
    EXPECT_EQ(CollideSphereTransformedMesh(&hit, &box, &position, &rotation, &centre, 1.0f), 0);
    box.parts[0].faceCount = 6;
    box.parts[1] = ItemMeshPart{};
}

TEST_F(SphereMapTest, VehicleFacesUseTheirNodesPositionsAndWeights)
{
    // A quad face on four physics nodes at y = 0 (facing up), vehicle 2.
    Vehicle& v = vehicles[2];
    v.inUse = 1;
    v.type = 1;
    const Vec3 corners[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    v.physicsNodeCount = 4;
    for (int i = 0; i < 4; ++i) {
        v.physicsNodes[i] = 10 + i;
        physicsNodes[10 + i].position = corners[i];
    }
    v.partCount = 1;
    v.parts[0].cornerCount = 4;
    for (int i = 0; i < 4; ++i)
        v.parts[0].corners[i] = i;
    v.parts[0].hitPoints = 0;  // worn through: still solid for a non-train
    const float box[6] = {0, -1, 0, 2, 1, 2};
    for (int i = 0; i < 6; ++i)
        v.bounds[i] = box[i];

    // Over the second triangle (A, C, D) = nodes 10, 12, 13.
    const Vec3 centre{0.5f, 0.3f, 1.5f};
    ASSERT_EQ(CollideSphereVehicle(2, &centre, 0.5f), 1);
    EXPECT_NEAR(traceHit.distance, 0.3f, 1e-6f);
    ExpectVecNear(traceHit.normal, 0, 1, 0);
    EXPECT_EQ(traceHit.vehicleFace, 0);
    EXPECT_EQ(traceHit.nodes[0], 10);
    EXPECT_EQ(traceHit.nodes[1], 12);
    EXPECT_EQ(traceHit.nodes[2], 13);
    EXPECT_NEAR(traceHit.nodeWeights[0] + traceHit.nodeWeights[1] + traceHit.nodeWeights[2], 1.0f, 1e-5f);

    v.type = 13;  // the train skips worn-through faces
    EXPECT_EQ(CollideSphereVehicle(2, &centre, 0.5f), 0);

    // Outside the vehicle's box: traceHit untouched.
    traceHit.distance = 0.125f;
    const Vec3 away{5, 0.3f, 1.5f};
    EXPECT_EQ(CollideSphereVehicle(2, &away, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, 0.125f);
}

// A triangle on the slope u . p = 5 (u = (0, 0.8, 0.6)), off the origin, with
// corners o - 3 s - 2 t, o + 4 s - 2 t and o + 5 t about o = (0, 4, 3) along
// s = (1, 0, 0) and t = (0, 0.6, -0.8): the face rule measures the height
// above the plane through the corners, and the edge rule the distance to the
// edge o + k s - 2 t.
TEST(CollideSphereTriangle, ASlopeOffTheOrigin)
{
    const Vec3 a{-3, 2.8f, 4.6f}, b{0, 7, -1}, c{4, 2.8f, 4.6f};
    const Vec3 u{0, 0.8f, 0.6f};
    const StaticCase cases[] = {
        // o + 1.2 s - 0.4 t + 0.6 u.
        {"0.6 above the slope over the interior", {1.2f, 4.24f, 3.68f}, 1, 1, {1.2f, 3.76f, 3.32f}, u, 0.6f},
        {"the same 0.6 above, radius 0.5", {1.2f, 4.24f, 3.68f}, 0.5f, 0, {}, {}, 0},
        // o + s - 2.3 t + 0.4 u: 0.3 beyond the edge and 0.4 above the slope.
        {"beside the edge", {1, 2.94f, 5.08f}, 1, 1, {1, 2.8f, 4.6f}, {0, 0.28f, 0.96f}, 0.5f},
        // o + 1.2 s - 0.4 t - 0.2 u.
        {"0.2 behind the slope", {1.2f, 3.6f, 3.2f}, 1, 0, {}, {}, 0},
    };
    for (const StaticCase& k : cases) {
        SCOPED_TRACE(k.name);
        Vec3 point{}, normal = u;
        float distance = -1;
        ASSERT_EQ(CollideSphereTriangle(&point, &normal, &distance, &k.centre, k.radius, &a, &b, &c), k.hit);
        if (!k.hit) {
            EXPECT_EQ(distance, SWEEP_NO_CONTACT);
            continue;
        }
        ExpectVecNear(point, k.point.x, k.point.y, k.point.z);
        ExpectVecNear(normal, k.normal.x, k.normal.y, k.normal.z);
        EXPECT_NEAR(distance, k.distance, 1e-5f);
    }
}

// A segment off the origin along e = (2, -1, 2) / 3, from (1, -2, 3) to
// (5, -4, 7): the foot of the perpendicular is measured from its start, the
// normal along (2, 2, -1) / 3.
TEST(CollideSphereSegment, ASkewSegmentOffTheOrigin)
{
    const Vec3 a{1, -2, 3}, b{5, -4, 7};
    struct Case
    {
        const char* name;
        Vec3 centre;
        int hit;
        Vec3 point;
        float distance;
    } cases[] = {
        {"3 along, 0.6 aside", {3.4f, -2.6f, 4.8f}, 1, {3, -3, 5}, 0.6f},
        {"0.5 along, 0.3 aside", {1.53333333f, -1.96666667f, 3.23333333f}, 1, {1.33333333f, -2.16666667f, 3.33333333f},
         0.3f},
        {"beyond the end: 6.2 along", {5.33333333f, -3.86666667f, 7.03333333f}, 0, {}, 0},
        {"3 along, 1.2 aside", {3.8f, -2.2f, 4.6f}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 p{}, n{};
        float d = -1;
        ASSERT_EQ(CollideSphereSegment(&p, &n, &d, &c.centre, 1.0f, &a, &b), c.hit);
        if (!c.hit)
            continue;
        ExpectVecNear(p, c.point.x, c.point.y, c.point.z);
        ExpectVecNear(n, 2.0f / 3, 2.0f / 3, -1.0f / 3);
        EXPECT_NEAR(d, c.distance, 1e-5f);
    }
}
