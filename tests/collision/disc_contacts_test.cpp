// Static discs (wheel rims) against triangles, cells, containers and the
// world.
#include "collision/disc_contacts.h"

#include <cmath>

#include "collision/block_map_sweeps.h"
#include "collision/sphere_sweeps.h"
#include "models/track_queries.h"
#include "sweeps_fixture.h"
#include "world/land.h"
#include "world/terrain.h"
#include "world/track_store.h"
#include "world/world_memory.h"

namespace {

const Vec3 A{0, 0, 0}, B{10, 0, 0}, C{0, 0, 10};  // u = (0, 1, 0) matches this winding

struct DiscCase
{
    const char* name;
    Vec3 centre;
    Vec3 axis;
    Vec3 u;
    float radius;
    int hit;
    Vec3 point;
    Vec3 normal;
    float distance;
};

}  // namespace

TEST(CollideDiscTriangle, TheDiscTable)
{
    const float e = std::sqrt(0.13f);
    const DiscCase cases[] = {
        {"face above", {2, 0.4f, 2}, {1, 0, 0}, {0, 1, 0}, 0.5f, 1, {2, 0, 2}, {0, 1, 0}, 0.4f},
        {"face below: two-sided, same normal", {2, -0.4f, 2}, {1, 0, 0}, {0, 1, 0}, 0.5f, 1, {2, 0, 2}, {0, 1, 0},
         0.4f},
        {"slice point outside: edge (A, B) crossing", {2, 0.3f, -0.2f}, {1, 0, 0}, {0, 1, 0}, 0.5f, 1, {2, 0, 0},
         {0, 0.3f / e, -0.2f / e}, e},
        {"too high", {2, 0.6f, 2}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0, {}, {}, 0},
        {"slice outside the triangle", {8, 0.4f, 8}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0, {}, {}, 0},
        {"axis along the normal: parallel planes", {2, 0.4f, 2}, {0, 1, 0}, {0, 1, 0}, 0.5f, 0, {}, {}, 0},
        {"normal given reversed: face refused", {2, 0.4f, 2}, {1, 0, 0}, {0, -1, 0}, 0.5f, 0, {}, {}, 0},
        {"distance equal to the radius", {2, 0.5f, 2}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0, {}, {}, 0},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 point{}, normal = c.u;
        float distance = -1;
        ASSERT_EQ(CollideDiscTriangle(&point, &normal, &distance, &c.centre, &c.axis, c.radius, &A, &B, &C), c.hit);
        if (!c.hit) {
            EXPECT_EQ(distance, c.radius);
            ExpectVecNear(normal, c.u.x, c.u.y, c.u.z);
            continue;
        }
        ExpectVecNear(point, c.point.x, c.point.y, c.point.z);
        ExpectVecNear(normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_NEAR(distance, c.distance, 1e-6f);
    }
}

class DiscWorldTest : public SweepsTest
{
};

TEST_F(DiscWorldTest, ContainersComputeTheirOwnNormals)
{
    static TrackTriangleList list;
    std::memset(&list, 0, sizeof list);
    TraceHit result{};
    const Vec3 centre{2, 0.4f, 2}, axis{1, 0, 0};
    EXPECT_EQ(CollideSphereTriangles(&result, &list, &centre, &axis, 0.5f), 0);
    EXPECT_EQ(result.distance, SWEEP_NO_CONTACT);
    // The normal is computed from the corners, whatever is stored: wound
    // the other way it points down, and the two-sided test reports it as it
    // is, the rim being above.
    list.triangles[0] = TrackTriangle{{A, C, B}, {0, 1, 0}};
    list.count = 1;
    ASSERT_EQ(CollideSphereTriangles(&result, &list, &centre, &axis, 0.5f), 1);
    ExpectVecNear(result.normal, 0, -1, 0);
    EXPECT_NEAR(result.distance, 0.4f, 1e-6f);
    // A second triangle at the same distance does not replace the first.
    list.triangles[1] = TrackTriangle{{A, B, C}, {0, -1, 0}};
    list.count = 2;
    ASSERT_EQ(CollideSphereTriangles(&result, &list, &centre, &axis, 0.5f), 1);
    ExpectVecNear(result.normal, 0, -1, 0);
    // Nearer, it does.
    list.triangles[1] = TrackTriangle{{{0, 0.1f, 0}, {10, 0.1f, 0}, {0, 0.1f, 10}}, {0, 0, 0}};
    ASSERT_EQ(CollideSphereTriangles(&result, &list, &centre, &axis, 0.5f), 1);
    ExpectVecNear(result.normal, 0, 1, 0);
    EXPECT_NEAR(result.distance, 0.3f, 1e-6f);
}

TEST_F(DiscWorldTest, CellLayerCubesAndBlocksButNoPropCubes)
{
    const Vec3 axis{1, 0, 0};
    const Vec3 rim{2, 4.45f, 2};  // 0.45 over the top of cell (0, 0, 0)
    StoreCell(0, 0, 0, 0, CubeWord(0x3F));
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideDiscBlockMap(&p, &n, &d, 0, &rim, &axis, 0.5f), 1);
    EXPECT_NEAR(d, 0.45f, 1e-5f);
    ExpectVecNear(n, 0, 1, 0);
    ExpectVecNear(p, 2, 4, 2, 1e-5f);

    // The same cube in the prop layer: a wheel rolls through it.
    StoreCell(0, 0, 0, 0, 0);
    GetOrAllocBrickIndex(0, 0, 0, 0);
    StorePropCell(0, 0, 0, 0, CubeWord(0x3F));
    EXPECT_EQ(CollideDiscBlockMap(&p, &n, &d, 0, &rim, &axis, 0.5f), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);

    // A prop block (mesh triangles tested first) and its extension cell.
    MakeBlockType(5, {{0, 1, 0}, {2, 1, 0}, {2, 1, 1}, {0, 1, 1}}, {}, {{0, 1, 2}, {0, 2, 3}}, {});
    StorePropCell(0, 0, 0, 0, CELL_KIND_BLOCK | 5);
    GetOrAllocBrickIndex(0, 1, 0, 0);
    StorePropCell(0, 1, 0, 0, MakeExtensionWord(1, 0, 0));
    const Vec3 rimOverSecond{6, 4.45f, 2};
    ASSERT_EQ(CollideDiscBlockMap(&p, &n, &d, 0, &rimOverSecond, &axis, 0.5f), 1);
    EXPECT_NEAR(d, 0.45f, 1e-5f);
    ExpectVecNear(n, 0, 1, 0);
}

TEST_F(DiscWorldTest, WorldQueryOnTerrainAndMapsWithTheirTieRule)
{
    const Vec3 axis{1, 0, 0};
    // Far from everything: the reset values.
    traceHit.blockMap = 2;
    const Vec3 nowhere{1000, 1000, 1000};
    EXPECT_EQ(CollideSphereWorld(&nowhere, &axis, 0.5f), 0);
    EXPECT_EQ(traceHit.distance, SWEEP_NO_CONTACT);
    EXPECT_EQ(traceHit.fraction, 1.0f);
    EXPECT_EQ(traceHit.fixtureShape, -1);
    EXPECT_EQ(traceHit.itemSetEntry, -1);

    StoreCell(0, 0, 0, 0, CubeWord(0x3F));
    const Vec3 rim{2, 4.45f, 2};
    ASSERT_EQ(CollideSphereWorld(&rim, &axis, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    EXPECT_EQ(traceHit.fraction, 0.0f);
    EXPECT_NEAR(traceHit.distance, 0.45f, 1e-5f);

    // The same cube in map 1 (placed at the same spot) ties: map 0 stays.
    const Vec3 origin{0, 0, 0};
    InitBlockMap(1, &origin, 1, 1, 1, 4.0f);
    StoreCell(1, 0, 0, 0, CubeWord(0x3F));
    ASSERT_EQ(CollideSphereWorld(&rim, &axis, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 0);
    // A map not in use is never tested.
    blockMaps[0].inUse = 0;
    ASSERT_EQ(CollideSphereWorld(&rim, &axis, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
}

TEST_F(DiscWorldTest, RotatedMapCarriesTheDiscInAndTheContactOut)
{
    // Map 1 turned a quarter about y (its x axis is the world's -z) with its
    // origin at (100, 0, 100). Its cell (0, 0, 0) lies at world x 100..104,
    // z 96..100.
    const Vec3 origin{100, 0, 100};
    InitBlockMap(1, &origin, 1, 1, 1, 4.0f);
    BlockMap& bm = blockMaps[1];
    bm.rotation = Mat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    bm.boxMin = Vec3{100, 0, -156};
    bm.boxMax = Vec3{356, 256, 100};
    StoreCell(1, 0, 0, 0, CubeWord(0x3F));
    // A rim beside the cell's local +x face (world z = 96 - 0.3), axis along
    // world x (the local z): the contact normal comes out along world -z.
    const Vec3 rim{102, 2, 95.7f}, axis{1, 0, 0};
    Vec3 p, n;
    float d;
    ASSERT_EQ(CollideDiscBlockMap(&p, &n, &d, 1, &rim, &axis, 0.5f), 1);
    EXPECT_NEAR(d, 0.3f, 1e-4f);
    ExpectVecNear(n, 0, 0, -1, 1e-5f);
    ExpectVecNear(p, 102, 2, 96, 1e-4f);

    // A rim beside the cell's local +z face (world x = 104 + 0.3), its
    // centre already in the next cell along z: the cells on the low side of
    // the centre are searched too.
    const Vec3 beside{104.3f, 2.5f, 98.5f}, upright{0, 0, 1};
    ASSERT_EQ(CollideDiscBlockMap(&p, &n, &d, 1, &beside, &upright, 0.5f), 1);
    EXPECT_NEAR(d, 0.3f, 1e-4f);
    ExpectVecNear(n, 1, 0, 0, 1e-5f);
    ExpectVecNear(p, 104, 2.5f, 98.5f, 1e-4f);
}

// The terrain flat at height 0 everywhere (fresh world memory, every land
// square set).
class TerrainContactTest : public SweepsTest
{
protected:
    void SetUp() override
    {
        SweepsTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
    }
    void TearDown() override
    {
        ResetWorldMemory();
        SweepsTest::TearDown();
    }
};

TEST_F(TerrainContactTest, RimOnFlatTerrainNamesNoMap)
{
    traceHit.blockMap = 3;
    const Vec3 rim{-100, 0.45f, -100}, axle{1, 0, 0};
    ASSERT_EQ(CollideSphereWorld(&rim, &axle, 0.5f), 1);
    ExpectVecNear(traceHit.normal, 0, 1, 0);
    ExpectVecNear(traceHit.point, -100, 0, -100, 1e-5f);
    EXPECT_NEAR(traceHit.distance, 0.45f, 1e-6f);
    EXPECT_EQ(traceHit.fraction, 0.0f);
    EXPECT_EQ(traceHit.blockMap, -1);
    // Lying flat, parallel to the ground: no face, and no edge crosses it.
    const Vec3 up{0, 1, 0};
    EXPECT_EQ(CollideSphereWorld(&rim, &up, 0.5f), 0);
}

TEST_F(TerrainContactTest, SweepOnTerrainAndTerrainAgainstAMap)
{
    traceHit.blockMap = 3;
    // Heights and a radius whose face probe (1.125 r = 1) keeps every value
    // exact, so that equal distances really are equal.
    const float r = 0.8888889f;
    const Vec3 a{-100, 0.25f, -100}, b{-99, 0.25f, -100};
    ASSERT_EQ(SweepSphere(&a, &b, r), 1);
    EXPECT_EQ(traceHit.distance, 0.25f);
    EXPECT_EQ(traceHit.blockMap, -1);  // nothing to break
    EXPECT_EQ(traceHit.fraction, 1.0f);

    // Map 1's cube top at y = 0 under the same path: the terrain, earlier,
    // keeps the tie.
    const Vec3 origin{-102, -4, -102};
    InitBlockMap(1, &origin, 1, 1, 1, 4.0f);
    StoreCell(1, 0, 0, 0, CubeWord(0x3F));
    ASSERT_EQ(SweepSphere(&a, &b, r), 1);
    EXPECT_EQ(traceHit.distance, 0.25f);
    EXPECT_EQ(traceHit.blockMap, -1);
    const Vec3 rim{-100.5f, 0.375f, -100}, axle{1, 0, 0};
    ASSERT_EQ(CollideSphereWorld(&rim, &axle, 0.5f), 1);
    EXPECT_EQ(traceHit.distance, 0.375f);
    EXPECT_EQ(traceHit.blockMap, -1);
    // Raised by 0.125 the cube is nearer and wins with its details.
    blockMaps[1].origin.y = -3.875f;
    ASSERT_EQ(SweepSphere(&a, &b, r), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
    EXPECT_EQ(traceHit.distance, 0.125f);
    EXPECT_EQ(traceHit.cellValue, CubeWord(0x3F));
    ASSERT_EQ(CollideSphereWorld(&rim, &axle, 0.5f), 1);
    EXPECT_EQ(traceHit.blockMap, 1);
    EXPECT_EQ(traceHit.distance, 0.25f);
}

TEST_F(DiscWorldTest, TrackPieceGroupWithinReachOfItsCentreOnly)
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    trackPieceCount = 1;
    TrackPiece& piece = trackPieces[0];
    piece.centre = Vec3{0, 0, 0};
    piece.positions[0] = A;
    piece.positions[1] = B;
    piece.positions[2] = C;
    piece.vertexCount = 3;
    piece.triangles[0][0] = 0;
    piece.triangles[0][1] = 1;
    piece.triangles[0][2] = 2;
    piece.triangleCount = 1;
    piece.groupStart[1] = 0;
    piece.groupEnd[1] = 1;
    const Vec3 axis{1, 0, 0};
    Vec3 p, n;
    float d = -2;
    const Vec3 rim{2, 0.4f, 2};
    ASSERT_EQ(CollideDiscTrackPieceGroup(&p, &n, &d, &rim, &axis, 0.5f, 0, 1), 1);
    EXPECT_NEAR(d, 0.4f, 1e-6f);
    ExpectVecNear(n, 0, 1, 0);
    // Group 0 is empty (start == end): nothing, distance written.
    EXPECT_EQ(CollideDiscTrackPieceGroup(&p, &n, &d, &rim, &axis, 0.5f, 0, 0), 0);
    EXPECT_EQ(d, SWEEP_NO_CONTACT);
    // 64.5 from the piece's centre along z: the distance is left alone.
    piece.centre = Vec3{2, 0, 2 - 64.5f};
    d = -2;
    EXPECT_EQ(CollideDiscTrackPieceGroup(&p, &n, &d, &rim, &axis, 0.5f, 0, 1), 0);
    EXPECT_EQ(d, -2);
}

// A triangle on the slope u . p = 5 (u = (0, 0.8, 0.6)), away from the
// origin, and a rim whose axis (0.6, 0, 0.8) is neither along a world axis
// nor square to u. The face point is the point of the line where the two
// planes meet nearest to the centre: P - alpha u - beta v with
// alpha + 0.48 beta = u . P - 5 = 0.7 and 0.48 alpha + beta = 0.
TEST(CollideDiscTriangle, TiltedTriangleOffTheOriginAndATiltedAxis)
{
    const Vec3 a{-3, 2.2f, 5.4f}, b{0, 6.4f, -0.2f}, c{5, 2.8f, 4.6f};
    const Vec3 u{0, 0.8f, 0.6f}, axis{0.6f, 0, 0.8f};
    const float alpha = 0.7f / (1 - 0.48f * 0.48f), beta = -0.48f * alpha;
    struct Case
    {
        const char* name;
        Vec3 centre;
        float radius;
        int hit;
    } cases[] = {
        {"within the radius", {1, 4.5f, 3.5f}, 1.0f, 1},
        {"the face point 0.798 away, the radius 0.79", {1, 4.5f, 3.5f}, 0.79f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vec3 point{}, normal = u;
        float distance = -1;
        ASSERT_EQ(CollideDiscTriangle(&point, &normal, &distance, &k.centre, &axis, k.radius, &a, &b, &c), k.hit);
        ExpectVecNear(normal, u.x, u.y, u.z);
        if (!k.hit) {
            EXPECT_EQ(distance, k.radius);
            continue;
        }
        const Vec3 s{k.centre.x - beta * axis.x, k.centre.y - alpha * u.y, k.centre.z - alpha * u.z - beta * axis.z};
        ExpectVecNear(point, s.x, s.y, s.z);  // (1.26195, 3.77235, 3.30353)
        EXPECT_NEAR(distance, std::sqrt(0.7f * alpha), 1e-5f);  // 0.79793
    }
}
