// The vehicle model file: its layout per version, the files it refuses, and
// the centring, part binding and collision mesh made from what it accepts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_model_file.h"
#include "vehicles/vehicle_type_body.h"
#include "world/binary_io.h"

namespace {

// Writes a small model to bytes in a chosen version, loads those bytes into the vehicle model
// tables and compares the result with what was written. Tests edit fileModel, Bytes() turns it
// into a file image and Load() reads that into vehicleModels[0]. fileModel and the tables are
// shared, so the fixture renews both before each test, and loops that load repeatedly reset the
// tables themselves. The last three tests go through LoadVehicleModel() instead, with the current
// folder switched, because model names are looked up below it.
VehicleModel fileModel;  // what a test writes

// Four vertices of a tetrahedron, one link, a quad, four points, a bound
// four-corner part, a panel and a wheel point.
void FillSmallModel()
{
    // Clears what a larger model of an earlier test or case left behind, such as 200 vertices or
    // 100 polygons.
    std::memset(&fileModel, 0, sizeof(fileModel));
    VehicleModel* m = &fileModel;
    m->origin = {1.0f, 2.0f, 3.0f};
    // The mean of these vertices is (0.5, 0.5, 0.5), which the centring tests use. Vertices 0, 1
    // and 2 lie in the plane y = 0 and vertex 3 is 2 above it, far enough for the part binding to
    // accept the four.
    const Vec3 v[4] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, 2, 0}};
    m->vertexCount = 4;
    for (int i = 0; i < 4; i++)
        m->vertices[i] = ModelVertex{v[i], 10 + i};
    m->linkCount = 1;
    // Vertex 3 is the highest valid index here, so a test that lowers vertexCount must lower this
    // link as well or the file is refused.
    m->links[0] = ModelLink{5, 0, 3};
    m->polygonCount = 1;
    m->polygons[0].cornerCount = 4;
    for (int c = 0; c < 4; c++)
        m->polygons[0].corners[c] = c;
    m->pointCount = 4;
    const Vec3 p[4] = {{0.5f, 0, 0}, {1, 0, 0.5f}, {0, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}};
    for (int i = 0; i < 4; i++)
        m->points[i] = p[i];
    m->partCount = 1;
    VehicleModelPart* part = &m->parts[0];
    // Not zero, so that a version that does not store the kind can be told from one that does: the
    // former loads 0.
    part->kind = 7;
    part->cornerCount = 4;
    // The stored binding is one the search would not produce: the nodes run 3, 2, 1, 0 and the
    // weights of corner 0 add up to 0.75 instead of 1. A test can therefore see whether a loaded
    // binding was read or computed.
    for (int c = 0; c < 4; c++) {
        part->points[c] = c;
        part->nodes[c] = 3 - c;
        for (int k = 0; k < 4; k++)
            part->weights[c][k] = 0.125f * (float)(c + k);
    }
    m->panelCount = 1;
    m->panelCornerCounts[0] = 4;
    for (int c = 0; c < 4; c++)
        m->panels[0].corners[c] = {(float)c, 1.0f, -1.0f};
    m->wheelPointCount = 1;
    m->wheelPoints[0] = ModelWheelPoint{3, {0.5f, -0.5f, 1.5f}, 4};
}

// Returns fileModel as a file image of the given version. The version is a copy whose address goes
// to the stream function, so the caller's value stays as it is. A failed write is reported with
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Bytes(int32_t version)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    const int ok = StreamVehicleModelFile(&s, &fileModel, &version);
    EXPECT_EQ(ok, 1);
    // The bytes must be copied out before the buffer is freed.
    std::string bytes((const char*)buffer.data, (size_t)buffer.size);
    FreeByteBuffer(&buffer);
    return bytes;
}

// Copies the four bytes because an offset into a string need not be aligned for an int32_t. The
// caller must keep offset + 4 within the string; nothing here checks it.
int32_t WordAt(const std::string& bytes, size_t offset)
{
    int32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

void SetWord(std::string* bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes->data() + offset, &value, 4);
}

// Loads into slot 0, which is why the tests look at vehicleModels[0]. Gives 1 for an accepted file
// and 0 for a refused one.
int Load(const std::string& bytes)
{
    return LoadVehicleModelFromMemory(0, bytes.data(), (int64_t)bytes.size());
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

class VehicleModelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetVehicleTables();
        FillSmallModel();
    }
    void TearDown() override { ResetVehicleTables(); }
};

// Versions below 5 have no origin, so the vertex count follows the version word at byte 4 instead
// of 16. A four-corner part takes 20 bytes as corner count and point indices (4 + 16), 100 with
// nodes and weights added from version 2 (16 + 64), and 104 with the kind from version 3.
TEST_F(VehicleModelFileTest, VersionDecidesTheOriginTheVertexCountOffsetAndThePartSize)
{
    struct Case {
        int32_t version;
        size_t vertexCountAt;
        size_t partBytes;  // a four-corner part
        int32_t kindAfterLoad;
    };
    const Case cases[] = {{0, 4, 20, 0}, {1, 4, 20, 0}, {2, 4, 100, 0},
                          {3, 4, 104, 7}, {4, 4, 104, 7}, {5, 16, 104, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Needed in each round because the round before set partCount to 0.
        FillSmallModel();
        const std::string full = Bytes(c.version);
        EXPECT_EQ(WordAt(full, 0), c.version);
        EXPECT_EQ(WordAt(full, c.vertexCountAt), 4);
        fileModel.partCount = 0;
        // The part count word is written in both images, so the difference is the part alone. The
        // load below uses the image taken before the part was dropped.
        EXPECT_EQ(full.size() - Bytes(c.version).size(), c.partBytes);
        ResetVehicleTables();
        ASSERT_EQ(Load(full), 1);
        const VehicleModel& m = vehicleModels[0];
        EXPECT_EQ(m.parts[0].kind, c.kindAfterLoad);
        EXPECT_EQ(m.vertices[2].tag, 12);
        EXPECT_EQ(m.links[0].vertexB, 3);
        EXPECT_EQ(m.wheelPoints[0].tagB, 4);
        if (c.version < 5) {
            ExpectNear(m.origin, {0, 0, 0});
        } else {
            ExpectNear(m.origin, {1, 2, 3});
        }
    }
    // The whole version 5 layout, block by block.
    FillSmallModel();
    // Version and origin 16, vertices 4 + 64, links 4 + 12, polygons 4 + 20, points 4 + 48, parts
    // 4 + 104, panels 4 + 4 + 48, wheel points 4 + 20: 364 bytes. The offsets in the test of
    // malformed files rest on this layout, so a change to FillSmallModel() that adds or removes
    // elements moves them.
    EXPECT_EQ(Bytes(5).size(), 364u);
}

TEST_F(VehicleModelFileTest, AFileThatGoesOnAfterItsWheelPointsLoadsTheSame)
{
    ASSERT_EQ(Load(Bytes(5) + std::string("tail bytes")), 1);
    EXPECT_EQ(vehicleModels[0].wheelPointCount, 1);
}

TEST_F(VehicleModelFileTest, MalformedFilesAreRefusedWholeAndLeaveAnEmptyModel)
{
    struct Case {
        const char* what;
        size_t offset;  // word to change in the version 5 file, or the length to cut to
        int32_t value;
        bool cut;
    };
    // Offsets follow from the block sizes: the vertices start at 20, the link at 88 with vertexB
    // in its last word at 96, the polygon at 104, the point count at 124, the part at 180 and its
    // last node at 280, the panel corner count at 288 and the wheel point count at 340. An index
    // of 4 is the first one past the four vertices or points.
    const Case cases[] = {
        {"empty file", 0, 0, true},
        {"cut inside the origin", 10, 0, true},
        {"cut inside the vertices", 60, 0, true},
        {"cut before the last wheel point ends", 363, 0, true},
        {"unknown version", 0, 6, false},
        {"negative version", 0, -1, false},
        {"vertex count above 256", 16, 257, false},
        {"negative vertex count", 16, -1, false},
        {"link to a missing vertex", 96, 4, false},
        {"polygon of 5 corners", 104, 5, false},
        {"polygon of 2 corners", 104, 2, false},
        {"polygon corner outside the vertices", 120, 4, false},
        {"point count above 1024", 124, 1025, false},
        {"part of 5 corners", 184, 5, false},
        {"part corner outside the points", 188, 4, false},
        {"part node outside the vertices", 280, -1, false},
        {"panel of 5 corners", 288, 5, false},
        {"wheel point count above 16", 340, 17, false},
    };
    const std::string valid = Bytes(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetVehicleTables();
        // Each case damages a fresh copy, so a refusal comes from that one change.
        std::string bytes = valid;
        if (c.cut)
            bytes.resize(c.offset);
        else
            SetWord(&bytes, c.offset, c.value);
        EXPECT_EQ(Load(bytes), 0);
        const VehicleModel& m = vehicleModels[0];
        // The wheel point count is read after the vertices and parts, so a file refused there has
        // already delivered good blocks. Their counts must still be 0 afterwards, or other code
        // would use half a model.
        EXPECT_EQ(m.loaded, 0);
        EXPECT_EQ(m.vertexCount, 0);
        EXPECT_EQ(m.partCount, 0);
        EXPECT_EQ(m.centredVertexCount, 0);
        EXPECT_EQ(m.collisionFaceCount, 0);
        EXPECT_EQ(m.collisionEdgeCount, 0);
    }
}

// The origin is subtracted: vertex 1 at (2, 0, 0) with origin (1, 2, 3) loads as (1, -2, -3).
// Points, panel corners and wheel points move with it, and the centred vertices equal the moved
// ones, with no second centring on the mean.
TEST_F(VehicleModelFileTest, Version5MovesEveryPositionByTheOrigin)
{
    ASSERT_EQ(Load(Bytes(5)), 1);
    const VehicleModel& m = vehicleModels[0];
    const Vec3 o = fileModel.origin;
    ASSERT_EQ(m.centredVertexCount, 4);
    for (int i = 0; i < 4; i++) {
        ExpectNear(m.vertices[i].position, Minus(fileModel.vertices[i].position, o));
        ExpectNear(m.centredVertices[i], m.vertices[i].position);
        ExpectNear(m.points[i], Minus(fileModel.points[i], o));
        ExpectNear(m.panels[0].corners[i], Minus(fileModel.panels[0].corners[i], o));
    }
    ExpectNear(m.wheelPoints[0].position, Minus(fileModel.wheelPoints[0].position, o));
    // Stored bindings are kept as read.
    EXPECT_EQ(m.parts[0].nodes[0], 3);
    EXPECT_FLOAT_EQ(m.parts[0].weights[2][3], 0.625f);
}

// In these versions the vertices, points and panels keep their stored positions and only
// centredVertices is shifted. Vertex 1 at (2, 0, 0) becomes (1.5, -0.5, -0.5) there. The binding
// is read from the file, not searched.
TEST_F(VehicleModelFileTest, Versions2To4CentreOnlyTheCentredVerticesOnTheMean)
{
    const Vec3 mean = {0.5f, 0.5f, 0.5f};
    for (int32_t version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        ResetVehicleTables();
        ASSERT_EQ(Load(Bytes(version)), 1);
        const VehicleModel& m = vehicleModels[0];
        for (int i = 0; i < 4; i++) {
            ExpectNear(m.vertices[i].position, fileModel.vertices[i].position);
            ExpectNear(m.centredVertices[i], Minus(fileModel.vertices[i].position, mean));
            ExpectNear(m.points[i], fileModel.points[i]);
        }
        ExpectNear(m.panels[0].corners[1], fileModel.panels[0].corners[1]);
        EXPECT_EQ(m.parts[0].nodes[1], 2);
        EXPECT_FLOAT_EQ(m.parts[0].weights[1][1], 0.25f);
    }
}

// The points move by the mean while the vertices they are bound to stay, so a weight may lie far
// outside 0 to 1. Point 0 becomes (-4, -0.5, -0.5), and over vertices 0 to 3 at (4, 0, 0), (6, 0,
// 0), (4, 0, 2) and (4, 2, 0) its weights are 5.5, -4, -0.25 and -0.25. They add up to 1 and give
// the moved point back.
TEST_F(VehicleModelFileTest, Versions0And1MovePointsAndPanelsAndBindEachPartCorner)
{
    // Far from the mean on x so that a sign error in the centring shows.
    for (int i = 0; i < 4; i++)
        fileModel.vertices[i].position.x += 4.0f;
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        ResetVehicleTables();
        ASSERT_EQ(Load(Bytes(version)), 1);
        const VehicleModel& m = vehicleModels[0];
        const Vec3 mean = {4.5f, 0.5f, 0.5f};
        for (int i = 0; i < 4; i++) {
            ExpectNear(m.vertices[i].position, fileModel.vertices[i].position);
            ExpectNear(m.points[i], Minus(fileModel.points[i], mean));
            ExpectNear(m.centredVertices[i], Minus(fileModel.vertices[i].position, mean));
        }
        ExpectNear(m.panels[0].corners[2], Minus(fileModel.panels[0].corners[2], mean));
        ExpectNear(m.wheelPoints[0].position, fileModel.wheelPoints[0].position);
        // The only tetrahedron whose fourth vertex lies on the normal's side.
        const VehicleModelPart& part = m.parts[0];
        EXPECT_EQ(part.nodes[0], 0);
        EXPECT_EQ(part.nodes[3], 3);
        for (int c = 0; c < 4; c++) {
            // Rebuilds the corner from its four weighted nodes. The total must be 1 as well, since
            // otherwise the corner would not follow when the body is shifted as a whole.
            Vec3 sum = {0, 0, 0};
            float total = 0.0f;
            for (int k = 0; k < 4; k++) {
                const Vec3& p = m.vertices[part.nodes[k]].position;
                const float w = part.weights[c][k];
                sum = {sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z};
                total += w;
            }
            EXPECT_NEAR(total, 1.0f, 1e-5f);
            ExpectNear(sum, m.points[part.points[c]], 1e-4f);
        }
    }
}

// The limit itself counts as enough: 0.25 binds and 0.2499 does not. A vertex below the plane does
// not qualify either, however far away it is. With four vertices there is only one combination to
// try, so a rejected one leaves the nodes at 0; the file still loads.
TEST_F(VehicleModelFileTest, BindingNeedsTheFourthVertexAQuarterAboveThePlane)
{
    struct Case {
        float height;
        int32_t lastNode;
    };
    // The plane of vertices 0, 1, 2 has its normal along +y.
    const Case cases[] = {{0.25f, 3}, {0.2499f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        FillSmallModel();
        fileModel.vertices[3].position = {0.0f, c.height, 0.0f};
        ResetVehicleTables();
        ASSERT_EQ(Load(Bytes(1)), 1);
        const VehicleModelPart& part = vehicleModels[0].parts[0];
        EXPECT_EQ(part.nodes[3], c.lastNode);
        // Without a usable tetrahedron there is nothing to solve the weights from, and they must
        // still be numbers.
        for (int q = 0; q < 4; q++)
            for (int k = 0; k < 4; k++)
                EXPECT_FALSE(std::isnan(part.weights[q][k]));
    }
}

TEST_F(VehicleModelFileTest, PartsOfTwoCornersAndModelsOfFewVerticesStayUnbound)
{
    fileModel.parts[0].cornerCount = 2;
    ASSERT_EQ(Load(Bytes(1)), 1);
    EXPECT_EQ(vehicleModels[0].parts[0].nodes[0], 0);  // version 1 stores none
    EXPECT_EQ(vehicleModels[0].parts[0].weights[0][0], 0.0f);

    FillSmallModel();
    // With vertex 3 gone, the quad and the link that name it have to shrink too, or the load would
    // fail on an index instead of reaching the binding. The part's nodes need no change because
    // version 1 does not write them.
    fileModel.vertexCount = 3;
    fileModel.polygons[0].cornerCount = 3;
    fileModel.links[0].vertexB = 2;
    ResetVehicleTables();
    ASSERT_EQ(Load(Bytes(1)), 1);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(vehicleModels[0].parts[0].nodes[k], 0);
        EXPECT_EQ(vehicleModels[0].parts[0].weights[1][k], 0.0f);
    }
}

TEST_F(VehicleModelFileTest, CollisionMeshHasOneEdgePerSharedQuadSideAndFaceNormals)
{
    VehicleModel* m = &fileModel;
    m->vertexCount = 6;
    m->vertices[0].position = {0, 0, 0};
    m->vertices[1].position = {1, 0, 0};
    m->vertices[2].position = {1, 0, 1};
    m->vertices[3].position = {0, 0, 1};
    m->vertices[4].position = {2, 0, 0};
    m->vertices[5].position = {3, 0, 0};  // on the line of 0, 1 and 4
    m->partCount = 0;
    m->polygonCount = 4;
    // Triangles have an unused fourth entry of 0. Polygon 2 has its corners on one line, and
    // polygon 3 would add the new side (1, 3) if triangles gave edges.
    const int32_t polys[4][4] = {{0, 1, 2, 3}, {2, 1, 4, 5}, {0, 4, 5, 0}, {3, 0, 1, 0}};
    const int32_t corners[4] = {4, 4, 3, 3};
    for (int p = 0; p < 4; p++) {
        m->polygons[p].cornerCount = corners[p];
        for (int c = 0; c < corners[p]; c++)
            m->polygons[p].corners[c] = polys[p][c];
    }
    ASSERT_EQ(Load(Bytes(5)), 1);
    const VehicleModel& r = vehicleModels[0];
    // Quad 2 offers (2, 1), the reverse of quad 1's (1, 2): kept once, as first
    // offered; triangles offer nothing.
    const int32_t edges[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
    ASSERT_EQ(r.collisionEdgeCount, 7);
    for (int e = 0; e < 7; e++) {
        EXPECT_EQ(r.collisionEdges[e][0], edges[e][0]);
        EXPECT_EQ(r.collisionEdges[e][1], edges[e][1]);
    }
    ASSERT_EQ(r.collisionFaceCount, 4);
    EXPECT_EQ(r.collisionVertexCount, 6);
    // (P2 - P0) x (P1 - P0) for the first quad: (1,0,1) x (1,0,0) = (0,1,0).
    ExpectNear(r.collisionNormals[0], {0, 1, 0});
    // Corners on one line give no normal.
    ExpectNear(r.collisionNormals[2], {0, 0, 0});
    EXPECT_EQ(r.collisionFaces[3].cornerCount, 3);
    EXPECT_EQ(r.collisionFaces[3].corners[2], 1);
}

// The 100 quads offer 400 sides. Their corners are 1, 2, 4 and 7 apart and no index reaches 200,
// so no side occurs twice and the first 256 are exactly those of quads 0 to 63. The load succeeds
// and drops the sides beyond the limit.
TEST_F(VehicleModelFileTest, CollisionEdgesStopAt256)
{
    VehicleModel* m = &fileModel;
    m->vertexCount = 200;
    for (int i = 0; i < 200; i++)
        m->vertices[i] = ModelVertex{{(float)i, (float)(i % 7), (float)(i % 5)}, 0};
    m->partCount = 0;
    m->polygonCount = 100;
    std::vector<std::pair<int, int>> offered;
    for (int p = 0; p < 100; p++) {
        const int32_t q[4] = {p, (p + 1) % 200, (p + 3) % 200, (p + 7) % 200};
        m->polygons[p].cornerCount = 4;
        for (int c = 0; c < 4; c++) {
            m->polygons[p].corners[c] = q[c];
            offered.push_back({q[c], q[(c + 1) % 4]});
        }
    }
    std::vector<std::pair<int, int>> expected;
    std::set<std::pair<int, int>> seen;
    for (const auto& e : offered) {
        // The lower index goes first, so a side and its reverse share one key, while the expected
        // list keeps the direction first offered.
        const auto key = std::make_pair(std::min(e.first, e.second), std::max(e.first, e.second));
        if (seen.count(key) || expected.size() == 256)
            continue;
        seen.insert(key);
        expected.push_back(e);
    }
    ASSERT_EQ(expected.size(), 256u);
    ASSERT_EQ(Load(Bytes(5)), 1);
    ASSERT_EQ(vehicleModels[0].collisionEdgeCount, 256);
    for (int e = 0; e < 256; e++) {
        EXPECT_EQ(vehicleModels[0].collisionEdges[e][0], expected[e].first);
        EXPECT_EQ(vehicleModels[0].collisionEdges[e][1], expected[e].second);
    }
}

TEST_F(VehicleModelFileTest, OldFilesWhosePartBindingWouldTakeTooLongAreRefused)
{
    // 64 vertices give 635376 four-vertex combinations per bound part; up to
    // six bound parts stay within the search budget, seven do not. Parts of
    // two corners are not searched, and newer files store the binding.
    struct Case {
        int32_t version;
        int32_t boundParts;
        int32_t parts;
        int accepted;
    };
    // Six bound parts mean 3812256 combinations and seven mean 4447632, so the limit lies between
    // them. The first case shows that 199 two-corner parts cost nothing, and the version 2 case
    // that stored bindings are not counted.
    const Case cases[] = {{1, 1, 200, 1}, {1, 7, 7, 0}, {0, 7, 7, 0}, {2, 7, 7, 1}, {1, 200, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 1000 + c.boundParts);
        FillSmallModel();
        // The link and the quad use only vertices 0 to 3, so they stay valid with 64 vertices.
        fileModel.vertexCount = 64;
        for (int i = 0; i < 64; i++)
            fileModel.vertices[i].position = {(float)(i % 4), (float)(i / 16), (float)((i / 4) % 4)};
        fileModel.partCount = c.parts;
        for (int p = 0; p < c.parts; p++) {
            fileModel.parts[p] = fileModel.parts[0];
            fileModel.parts[p].cornerCount = p < c.boundParts ? 4 : 2;
        }
        ResetVehicleTables();
        EXPECT_EQ(Load(Bytes(c.version)), c.accepted);
        EXPECT_EQ(vehicleModels[0].partCount, c.accepted ? c.parts : 0);
    }
}

// Runs body with the current folder set to dir.
template <typename Body>
void InFolder(const std::string& dir, Body body)
{
    // The old folder is kept as an absolute path, so the way back does not depend on dir. A failed
    // ASSERT inside a lambda passed as body leaves only that lambda, so the folder is still
    // restored.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body();
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(VehicleModelFileTest, LoadsByNameFromTheDataFolderAndRefusesMissingOrUnsafeNames)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/data");
    dir.write("data/small.wkv", Bytes(5));
    InFolder(dir.path(), [] {
        EXPECT_EQ(LoadVehicleModel(4, "small"), 1);
        EXPECT_EQ(vehicleModels[4].vertexCount, 4);
        EXPECT_EQ(LoadVehicleModel(5, "missing"), 0);
        EXPECT_EQ(vehicleModels[5].vertexCount, 0);
        EXPECT_EQ(vehicleModels[5].collisionVertexCount, 0);
        // This path would lead back to the existing small.wkv, so the refusal comes from the name
        // and not from a missing file.
        EXPECT_EQ(LoadVehicleModel(6, "../data/small"), 0);
        EXPECT_EQ(vehicleModels[6].loaded, 0);
    });
}

TEST_F(VehicleModelFileTest, AFolderOrAFifoInPlaceOfAModelIsToldOnceWithItsReason)
{
    TempDir dir;
    // Makes the data folder too, so it has to come before the fifo and the cut file are placed in
    // it.
    std::filesystem::create_directories(dir.path() + "/data/folder.wkv");
    ASSERT_EQ(mkfifo((dir.path() + "/data/fifo.wkv").c_str(), 0600), 0);
    // Thirty bytes end inside the first vertex, which starts at byte 20.
    dir.write("data/cut.wkv", Bytes(5).substr(0, 30));
    InFolder(dir.path(), [] {
        // The problem count is shared, so it is cleared here to make the counts below exact, and
        // again at the end for later tests.
        ResetWorldFileProblems();
        EXPECT_EQ(LoadVehicleModel(4, "folder"), 0);
        EXPECT_EQ(worldFileProblemCount, 1);
        EXPECT_STREQ(lastWorldFileProblem, "Vehicle model data/folder.wkv refused: it is a folder");
        EXPECT_EQ(LoadVehicleModel(5, "fifo"), 0);   // never waits for a writer
        EXPECT_STREQ(lastWorldFileProblem, "Vehicle model data/fifo.wkv refused: it is not a regular file");
        EXPECT_EQ(LoadVehicleModel(6, "cut"), 0);
        EXPECT_STREQ(lastWorldFileProblem, "Vehicle model data/cut.wkv refused: it ends early");
        // Two vehicle types on one refused model: one line.
        EXPECT_EQ(LoadVehicleModel(7, "cut"), 0);
        // One problem each for the folder, the fifo and the cut file. The second load of the cut
        // file is refused again but adds nothing to the count.
        EXPECT_EQ(worldFileProblemCount, 3);
        ResetWorldFileProblems();
    });
}

TEST_F(VehicleModelFileTest, TheSampleCarAndTrainLoadWithFourWheelPointsAndAFullBody)
{
    const char* dataDir = std::getenv("VELMORA_DATA_DIR");
    ASSERT_NE(dataDir, nullptr);
    // The program runs in the data folder and reads data/<name>.wkv there.
    InFolder(dataDir, [] {
        // train04 must stay last: each round loads into slot 0, and the body built after the loop
        // uses the model left there.
        for (const char* name : {"park5", "turbo5", "beamer2", "van4", "minivan2", "golf5", "train04"}) {
            SCOPED_TRACE(name);
            ResetVehicleTables();
            ASSERT_EQ(LoadVehicleModel(0, name), 1);
            const VehicleModel& m = vehicleModels[0];
            EXPECT_GE(m.vertexCount, 8);
            EXPECT_LE(m.vertexCount, VEHICLE_BODY_MAX_NODES);
            ASSERT_EQ(m.wheelPointCount, 4);
            EXPECT_NE(m.wheelPoints[0].position.x, m.wheelPoints[1].position.x);
            EXPECT_NE(m.wheelPoints[0].position.z, m.wheelPoints[2].position.z);
            // After loading, the height 0 must run through the body, with vertices on both sides
            // of it.
            bool below = false, above = false;
            for (int i = 0; i < m.vertexCount; i++) {
                below |= m.vertices[i].position.y < 0.0f;
                above |= m.vertices[i].position.y > 0.0f;
            }
            EXPECT_TRUE(below && above);
            EXPECT_GT(m.collisionEdgeCount, 0);
            for (int f = 0; f < m.collisionFaceCount; f++) {
                const Vec3& n = m.collisionNormals[f];
                // A face with its corners on one line would have a zero normal and fail here, so
                // this also shows that the sample models have none.
                EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
            }
        }
        // The train's body hangs its four wheels from the sample model.
        static VehicleTypeBody train;
        std::memset(&train, 0, sizeof(train));
        ASSERT_EQ(BuildVehicleTypeGeometry(&train, &vehicleModels[0], 13, 0.375f, 12.0f, 0), 1);
        EXPECT_EQ(train.wheelCount, 4);
        EXPECT_EQ(train.wheelSpanX, 1.5f);
        EXPECT_EQ(train.wheelSpanZ, 12.0f);
        EXPECT_GT(train.inertia.x, 0.0f);
    });
}

}  // namespace
