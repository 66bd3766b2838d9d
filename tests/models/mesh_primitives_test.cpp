// Mesh primitives, the tree and the box model: vertex and triangle goldens,
// orientation of the solids, and counts.
#include <gtest/gtest.h>

#include <cmath>

#include "models/gpu_upload.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "models/procedural_models.h"

namespace {

// Checks the mesh primitives, the tree and the box model by calling each builder and comparing the
// vertices, indices and counts it leaves behind. The primitives append to the shared modelBuilder,
// so vertex and triangle numbers continue from whatever was added before, and the fixture resets
// the tables around each test. ExpectTriangle and ExpectOutward take modelBuilder.triangles as
// vertex numbers, which holds only until a model is finished; after that the vertex numbers are in
// sourceTriangles and the corner data is in modelSlots.
class MeshPrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetModelTables(); }
    void TearDown() override { ResetModelTables(); }
};

// The default tolerance of 0 makes EXPECT_NEAR demand equality, though -0 still matches 0. Callers
// pass 1e-6 or 0.01 where the expected value is rounded.
void ExpectVec3(const Vec3& v, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectTriangle(int t, int a, int b, int c)
{
    EXPECT_EQ(modelBuilder.triangles[t][0], a) << "triangle " << t;
    EXPECT_EQ(modelBuilder.triangles[t][1], b) << "triangle " << t;
    EXPECT_EQ(modelBuilder.triangles[t][2], c) << "triangle " << t;
}

// Every outside triangle's face normal points away from the solid's centre.
void ExpectOutward(int firstTriangle, int lastTriangle, const Vec3& centre)
{
    // Both ends of the range are included. The sign of the scalar product tells on which side of
    // the triangle's plane the centre lies, so a plane that passes through the centre gives 0 and
    // fails.
    for (int t = firstTriangle; t <= lastTriangle; t++) {
        const Vec3& a = modelBuilder.positions[modelBuilder.triangles[t][0]];
        const Vec3& b = modelBuilder.positions[modelBuilder.triangles[t][1]];
        const Vec3& c = modelBuilder.positions[modelBuilder.triangles[t][2]];
        // The edge order sets the sign: (0,0,0), (1,0,0), (0,1,0) has e1 = (1,0,0) and e2 =
        // (0,1,0), which gives n = (0,0,-1).
        const Vec3 e1 = {b.x - a.x, b.y - a.y, b.z - a.z}, e2 = {c.x - a.x, c.y - a.y, c.z - a.z};
        // (c - a) x (b - a), the normal FinishModel computes.
        const Vec3 n = {e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x};
        const Vec3 mid = {(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y,
                          (a.z + b.z + c.z) / 3 - centre.z};
        EXPECT_GT(n.x * mid.x + n.y * mid.y + n.z * mid.z, 0.0f) << "triangle " << t;
    }
}

TEST_F(MeshPrimitivesTest, AddBoxCornersTrianglesAndSecondBoxIndices)
{
    const Vec3 origin = {0, 0, 0};
    AddBox(&origin, 1, 2, 3);
    EXPECT_EQ(modelBuilder.vertexCount, 8);
    EXPECT_EQ(modelBuilder.triangleCount, 12);
    // AddBox takes half sizes: 1, 2, 3 around the origin spans -1..1, -2..2 and -3..3.
    ExpectVec3(modelBuilder.positions[0], -1, -2, -3);
    ExpectVec3(modelBuilder.positions[2], 1, -2, 3);
    ExpectVec3(modelBuilder.positions[6], 1, 2, 3);
    ExpectTriangle(0, 3, 2, 1);
    ExpectTriangle(1, 3, 1, 0);
    ExpectTriangle(11, 4, 6, 7);
    for (int t = 0; t < 12; t++)
        EXPECT_EQ(modelBuilder.shading[t], SHADING_FLAT);
    ExpectOutward(0, 11, origin);

    const Vec3 moved = {5, 0, 0};
    AddBox(&moved, 1, 1, 1);
    EXPECT_EQ(modelBuilder.vertexCount, 16);
    // The second box repeats the pattern of the first with 8 added to each index: (3, 2, 1)
    // becomes (11, 10, 9).
    ExpectTriangle(12, 11, 10, 9);
    ExpectVec3(modelBuilder.positions[8], 4, -1, -1);
}

TEST_F(MeshPrimitivesTest, AddBoxQuadsTakesFullSizes)
{
    const Vec3 origin = {0, 0, 0};
    AddBoxQuads(&origin, 2, 4, 6);
    // Full sizes 2, 4, 6 give the same corners as AddBox with half sizes 1, 2, 3.
    ExpectVec3(modelBuilder.positions[0], -1, -2, -3);
    ExpectVec3(modelBuilder.positions[6], 1, 2, 3);
    EXPECT_EQ(modelBuilder.quadCount, 6);
    EXPECT_EQ(modelBuilder.triangleCount, 0);
    // The corner order carries the winding. Row 0 is the bottom, which AddBox splits along 3-1
    // into (3, 2, 1) and (3, 1, 0).
    const int expected[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    for (int q = 0; q < 6; q++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(modelBuilder.quads[q][k], expected[q][k]);
}

TEST_F(MeshPrimitivesTest, DoubleSidedBoxLeavesOutOneFace)
{
    const Vec3 origin = {0, 0, 0};
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const struct
    {
        // Six faces of two triangles, each with a mirror, make 24, and leaving out one face
        // removes 4. The values -1 and 6 lie outside faces 0 to 5, so nothing is left out.
        int omitted, triangles;
    } cases[] = {{5, 20}, {0, 20}, {-1, 24}, {6, 24}};
    for (const auto& c : cases) {
        // The primitives append, so without clearing each case would count the triangles of the
        // cases before it.
        ClearModelBuilder();
        AddDoubleSidedBox(&origin, &identity, 1, 1, 1, c.omitted);
        EXPECT_EQ(modelBuilder.triangleCount, c.triangles) << c.omitted;
    }
    // Each triangle is followed by its mirror; the frame carries the corners.
    ExpectTriangle(0, 3, 2, 1);
    // The mirror swaps the last two corners of (3, 2, 1), which turns the normal round.
    ExpectTriangle(1, 3, 1, 2);
    const Mat3 quarter = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};  // x goes to -z
    ClearModelBuilder();
    const Vec3 centre = {1, 0, 0};
    AddDoubleSidedBox(&centre, &quarter, 1, 1, 1, -1);
    // The centre is added before the frame is applied. Corner 1 is (1, -1, -1), moved to (2, -1,
    // -1); x then goes to -z and z to x, which gives (-1, -1, -2). Rotating first and adding the
    // centre afterwards would give (0, -1, -1).
    ExpectVec3(modelBuilder.positions[1], -1, -1, -2);
}

TEST_F(MeshPrimitivesTest, KeelBoxIsClosedAndFacesOut)
{
    const Vec3 origin = {0, 0, 0};
    AddKeelBox(&origin, 1, 1, 1);
    EXPECT_EQ(modelBuilder.vertexCount, 10);
    EXPECT_EQ(modelBuilder.quadCount, 5);
    // Eleven faces have 5 * 4 + 6 * 3 = 38 edge walks, so 19 edges, and 10 - 19 + 11 = 2 as for
    // any closed solid without holes.
    EXPECT_EQ(modelBuilder.triangleCount, 6);
    ExpectVec3(modelBuilder.positions[8], 0, -1.25f, -1);
    ExpectVec3(modelBuilder.positions[9], 0, -1.25f, 1);
    ExpectOutward(0, 5, origin);
    // Every edge of the quads and triangles is walked once each way.
    int walked[10][10] = {};
    // The modulo closes the loop from the last corner back to the first. A quad that faced the
    // wrong way would walk its edges in the same direction as its neighbours.
    for (int q = 0; q < 5; q++)
        for (int k = 0; k < 4; k++)
            walked[modelBuilder.quads[q][k]][modelBuilder.quads[q][(k + 1) % 4]]++;
    for (int t = 0; t < 6; t++)
        for (int k = 0; k < 3; k++)
            walked[modelBuilder.triangles[t][k]][modelBuilder.triangles[t][(k + 1) % 3]]++;
    // Pairs of vertices without an edge compare 0 with 0. An edge on an open rim would have 1 one
    // way and 0 the other.
    for (int a = 0; a < 10; a++)
        for (int b = 0; b < 10; b++)
            EXPECT_EQ(walked[a][b], walked[b][a]) << a << "->" << b;
}

TEST_F(MeshPrimitivesTest, HexahedronInsetsAndCounts)
{
    const Vec3 origin = {0, 0, 0};
    AddBox(&origin, 1, 1, 1);
    const int32_t corners[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    AddHexahedron(corners);
    EXPECT_EQ(modelBuilder.vertexCount, 32);
    EXPECT_EQ(modelBuilder.triangleCount, 94);
    // Each face gets four new vertices, so corner k of face f is vertex 8 + 4f + k. Vertex 12 is
    // the first of face 1, box corner 7 at (-1, 1, 1), moved in by 1/16 within its face.
    ExpectVec3(modelBuilder.positions[12], -0.9375f, 0.9375f, 1);
    ExpectVec3(modelBuilder.positions[8], -0.9375f, -1.375f, 0.9375f);
    // Top inset drops by 1/16: face 5 corner 4 (-1, 1, -1).
    ExpectVec3(modelBuilder.positions[28], -0.9375f, 0.9375f, -0.9375f);
    // First border triangle of face 0 and its marker uv; the top's (0, 1).
    ExpectTriangle(12, 3, 2, 9);
    ExpectTriangle(13, 3, 9, 8);
    EXPECT_EQ(modelBuilder.triangleUV[12][0], 16.5f);
    EXPECT_EQ(modelBuilder.triangleUV[12][1], 0.0f);
    // Each face has eight border triangles, so face 5 starts 5 * 8 = 40 after triangle 12.
    EXPECT_EQ(modelBuilder.triangleUV[12 + 40][0], 0.0f);
    EXPECT_EQ(modelBuilder.triangleUV[12 + 40][1], 1.0f);
    // The first bevel strip runs along the bottom edge shared with face 1.
    ExpectTriangle(60, 8, 9, 14);
    // Vertices 8 and 9 are face 0's copies of corners 3 and 2, while 14 and 15 are face 1's copies
    // of 2 and 3. The strip closes the gap between the two faces.
    ExpectTriangle(61, 8, 14, 15);
    // The bottom cap closes the last two triangles.
    ExpectTriangle(92, 8, 10, 9);
    ExpectTriangle(93, 8, 11, 10);
    for (int t = 12; t < 94; t++)
        EXPECT_EQ(modelBuilder.shading[t], SHADING_SMOOTH);
    // Triangles 12 to 51 are the borders of faces 0 to 4. The top border starts at 52 and is not
    // part of this check.
    ExpectOutward(12, 51, origin);  // the side and bottom rings keep the box's orientation
}

TEST_F(MeshPrimitivesTest, CylinderRingsCapsAndShading)
{
    const Vec3 origin = {0, 0, 0};
    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    AddCylinder(&origin, &identity, 1, 2);
    // Vertices 0 to 15 are the ring at z = 0, 16 to 31 the ring at z = -2, and 32 and 33 the cap
    // centres. Vertex 4 is a quarter turn on, at -y.
    EXPECT_EQ(modelBuilder.vertexCount, 34);
    EXPECT_EQ(modelBuilder.triangleCount, 64);
    ExpectVec3(modelBuilder.positions[0], 1, 0, 0);
    ExpectVec3(modelBuilder.positions[4], 0, -1, 0, 1e-6f);
    ExpectVec3(modelBuilder.positions[20], 0, -1, -2, 1e-6f);
    ExpectVec3(modelBuilder.positions[33], 0, 0, -2);
    ExpectVec3(modelBuilder.vertexNormals[33], 0, 0, -1);
    ExpectVec3(modelBuilder.vertexNormals[32], 0, 0, 1);
    ExpectVec3(modelBuilder.vertexNormals[4], 0, -1, 0, 1e-6f);
    int capTriangles = 0;
    for (int t = 0; t < 64; t++)
        capTriangles += modelBuilder.shading[t] == 2;
    // Shading 2 takes the normal of a triangle's third corner for all three. In a cap triangle
    // that corner is the centre, so the caps look flat while the ring vertices keep their radial
    // normals.
    EXPECT_EQ(capTriangles, 32);
    // Four triangles per segment: two for the side, then one for each cap. Sixteen segments make
    // the 64.
    ExpectTriangle(0, 0, 16, 17);
    ExpectTriangle(1, 0, 17, 1);
    ExpectTriangle(2, 0, 1, 32);
    ExpectTriangle(3, 17, 16, 33);
    ExpectOutward(0, 63, {0, 0, -1});
}

TEST_F(MeshPrimitivesTest, TreeSegmentsAndBranchDirections)
{
    BuildTreeModel(997);
    EXPECT_EQ(modelSlots[997].triangleCount, 120);
    EXPECT_EQ(modelSlots[997].vertexCount, 70);
    // Even ring vertices are at the foot with radius 0.5, odd ones at y = 4 with radius 0.375. The
    // end points 12 and 13 stand one radius beyond each end: -0.5 and 4.375.
    ExpectVec3(modelBuilder.positions[0], 0.5f, 0, 0);
    ExpectVec3(modelBuilder.positions[1], 0.375f, 4, 0);
    ExpectVec3(modelBuilder.positions[2], 0.25f, 0, -0.4330127f, 1e-6f);
    ExpectVec3(modelBuilder.positions[12], 0, -0.5f, 0);
    ExpectVec3(modelBuilder.positions[13], 0, 4.375f, 0);
    // One side of the trunk takes two side triangles and one to each end point; six sides make 24.
    const int first[4][3] = {{0, 1, 3}, {0, 3, 2}, {0, 2, 12}, {3, 1, 13}};
    for (int t = 0; t < 4; t++)
        for (int m = 0; m < 3; m++)
            EXPECT_EQ(modelBuilder.sourceTriangles[t][m], first[t][m]);
    // Main branch (vertices 14..27): its top tip lies beyond its end at
    // about (0.363, 6.977, -0.091) along about (0.121, 0.992, -0.030).
    const Vec3 tip = modelBuilder.positions[27];
    // A branch is 3 long, and its tip stands another 0.25 beyond the end, so the tip's y is about
    // 4 + 0.992 * 3.25 = 7.22.
    const float along = 3.0f + 0.25f;
    ExpectVec3(tip, 0.121f * along, 4.0f + 0.992f * along, -0.030f * along, 0.01f);
    // Side branch (28..41) grows along about (-0.745, 0.641, 0.186).
    const Vec3 sideTip = modelBuilder.positions[41];
    const float sideAlong = 3.0f + 0.125f;
    ExpectVec3(sideTip, -0.745f * sideAlong, 4.0f + 0.641f * sideAlong, 0.186f * sideAlong, 0.01f);
    for (int t = 0; t < 120; t++)
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(modelBuilder.triangleUV[t][k], 0.375f);
    // Flat: every corner carries its face normal, and the trunk faces out.
    for (int t = 0; t < 24; t++) {
        // A corner is eight floats: position in 0 to 2, uv in 3 and 4, normal in 5 to 7.
        const float* c = &modelSlots[997].vertices[3 * t * 8];
        EXPECT_EQ(c[5], modelBuilder.faceNormals[t].x);
        EXPECT_EQ(c[7], modelBuilder.faceNormals[t].z);
    }
    // Finishing renumbers triangles to 3t + m, so the vertex numbers have to be put back before
    // ExpectOutward can look up positions.
    modelBuilder.triangleCount = 24;
    for (int t = 0; t < 24; t++)
        for (int m = 0; m < 3; m++)
            modelBuilder.triangles[t][m] = modelBuilder.sourceTriangles[t][m];
    ExpectOutward(0, 23, {0, 2, 0});
}

TEST_F(MeshPrimitivesTest, BoxModelTexturesBottomAndTopHalves)
{
    BuildBoxModel(300, 1, 2, 3);
    const ModelSlot& s = modelSlots[300];
    ASSERT_EQ(s.triangleCount, 12);
    auto corner = [&](int t, int m) { return &s.vertices[(3 * t + m) * 8]; };
    // Triangle 0, corner 1 is box corner 2 at (1, -2, 3) with uv (0, 0.5).
    EXPECT_EQ(corner(0, 1)[0], 1.0f);
    EXPECT_EQ(corner(0, 1)[1], -2.0f);
    EXPECT_EQ(corner(0, 1)[2], 3.0f);
    EXPECT_EQ(corner(0, 1)[3], 0.0f);
    EXPECT_EQ(corner(0, 1)[4], 0.5f);
    // The bottom triangles 0 and 1 use v from 0 to 0.5, the top triangles 10 and 11 use 0.5 to 1.
    // Each row lists u and v for the three corners in turn.
    const float uv[4][6] = {{0, 0, 0, 0.5f, 1, 0.5f}, {0, 0, 1, 0.5f, 1, 0}, {0, 0.5f, 0, 1, 1, 1}, {0, 0.5f, 1, 1, 1, 0.5f}};
    const int textured[4] = {0, 1, 10, 11};
    for (int i = 0; i < 4; i++)
        for (int m = 0; m < 3; m++) {
            EXPECT_EQ(corner(textured[i], m)[3], uv[i][2 * m]);
            EXPECT_EQ(corner(textured[i], m)[4], uv[i][2 * m + 1]);
        }
    for (int t = 2; t < 10; t++)
        for (int m = 0; m < 3; m++) {
            EXPECT_EQ(corner(t, m)[3], 0.0f);
            EXPECT_EQ(corner(t, m)[4], 0.0f);
        }
    // A closed box: every edge has its neighbour.
    for (int i = 0; i < 36; i++)
        EXPECT_NE(s.edgeNeighbours[i], -1);
}

}  // namespace
