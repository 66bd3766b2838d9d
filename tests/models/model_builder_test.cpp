// FinishModel: normals, edge pairing with its tie-break, adjacency, corner
// vertices, texture markers, slot arrays and the upload through the seam.
#include <gtest/gtest.h>

#include <vector>

#include "draw/gl.h"
#include "models/gpu_upload.h"
#include "models/model_builder.h"
#include "models/model_slots.h"

namespace {

// Checks how FinishModel turns the triangles in modelBuilder into a slot: face and corner normals,
// edge neighbours, the adjacency list, texture markers and two buffer uploads. Each test fills the
// builder through Vertices and Triangle, finishes it into a slot, and then reads the builder, the
// slot or the recorded uploads. RecordUpload stands in for the graphics upload through
// gpuBufferUploadHook and appends to the shared uploads list, which the fixture empties before
// each test. The last test needs none of this and checks only the slot numbers.
struct RecordedUpload
{
    uint32_t target;
    uint32_t buffer;
    int64_t bytes;
    std::vector<uint8_t> data;
};

std::vector<RecordedUpload> uploads;

// Copies the bytes, so a test can look at them after the finish has returned and the source arrays
// have changed. An upload of 0 bytes is recorded with empty data.
void RecordUpload(uint32_t target, uint32_t buffer, int64_t bytes, const void* data)
{
    const uint8_t* p = (const uint8_t*)data;
    uploads.push_back({target, buffer, bytes, std::vector<uint8_t>(p, p + bytes)});
}

class ModelBuilderTest : public ::testing::Test
{
protected:
    // The hook is set last and the list emptied before it, so a test sees only its own uploads.
    void SetUp() override
    {
        ResetModelTables();
        uploads.clear();
        gpuBufferUploadHook = RecordUpload;
    }
    // The hook is taken out before the tables are reset, so nothing the reset does can reach the
    // recorder.
    void TearDown() override
    {
        gpuBufferUploadHook = nullptr;
        ResetModelTables();
    }

    // Replaces the positions but leaves the triangles alone. A test that fills the builder a
    // second time must set triangleCount to 0 itself.
    static void Vertices(std::initializer_list<Vec3> points)
    {
        modelBuilder.vertexCount = 0;
        for (const Vec3& p : points)
            modelBuilder.positions[modelBuilder.vertexCount++] = p;
    }
    // Appends one triangle and returns its index. The uv is zeroed because the slot in the table
    // may still hold values from an earlier triangle.
    static int Triangle(int a, int b, int c, int shading = SHADING_FLAT)
    {
        const int t = modelBuilder.triangleCount++;
        modelBuilder.triangles[t][0] = a;
        modelBuilder.triangles[t][1] = b;
        modelBuilder.triangles[t][2] = c;
        modelBuilder.shading[t] = shading;
        for (float& uv : modelBuilder.triangleUV[t])
            uv = 0.0f;
        return t;
    }
};

const Vec3 kUnitSquare[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

TEST_F(ModelBuilderTest, TwoTrianglesSharingAnEdgeGiveTheGoldenNeighboursAndAdjacency)
{
    Vertices({kUnitSquare[0], kUnitSquare[1], kUnitSquare[2], kUnitSquare[3]});
    // The first triangle walks the shared edge 1->2 and the second walks it 2->1. Opposite
    // directions are what lets the two pair up.
    Triangle(0, 1, 2);
    Triangle(2, 1, 3);
    FinishModel(7, 0);

    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(modelBuilder.faceNormals[t].x, 0.0f);
        EXPECT_EQ(modelBuilder.faceNormals[t].y, 0.0f);
        EXPECT_EQ(modelBuilder.faceNormals[t].z, -1.0f);
    }
    // Entry k belongs to the edge from corner k to corner k + 1, and -1 means no neighbour. The
    // shared edge is edge 1 of triangle 0 and edge 0 of triangle 1.
    const int32_t neighbours[2][3] = {{-1, 1, -1}, {0, -1, -1}};
    // Even words are the triangle's own corners, 3t + k. The odd word after each is the
    // neighbour's corner opposite that edge: for 1->2 it is 5, the third corner of triangle 1. An
    // edge without a neighbour repeats its own corner, as in 2, 2.
    const int32_t adjacency[2][6] = {{0, 0, 1, 5, 2, 2}, {3, 0, 4, 4, 5, 5}};
    const int32_t renumbered[2][3] = {{0, 1, 2}, {3, 4, 5}};
    const int32_t source[2][3] = {{0, 1, 2}, {2, 1, 3}};
    const ModelSlot& s = modelSlots[7];
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(modelBuilder.edgeNeighbours[t][k], neighbours[t][k]);
            EXPECT_EQ(s.edgeNeighbours[3 * t + k], neighbours[t][k]);
            // Finishing overwrites the builder's vertex numbers with corner numbers; the original
            // ones survive in sourceTriangles.
            EXPECT_EQ(modelBuilder.triangles[t][k], renumbered[t][k]);
            EXPECT_EQ(s.sourceTriangles[3 * t + k], source[t][k]);
            EXPECT_EQ(s.indices[3 * t + k], 3 * t + k);
        }
    for (int t = 0; t < 2; t++)
        for (int w = 0; w < 6; w++)
            EXPECT_EQ(s.adjacency[6 * t + w], adjacency[t][w]) << t << " " << w;
    EXPECT_EQ(s.triangleCount, 2);
    EXPECT_EQ(s.adjacencyCount, 2);
    EXPECT_EQ(s.floatsPerVertex, 8);
    // This counts the four shared vertices, not the six corners stored in the vertex array.
    EXPECT_EQ(s.vertexCount, 4);
}

TEST_F(ModelBuilderTest, EdgesWalkedTheSameWayDoNotPair)
{
    Vertices({kUnitSquare[0], kUnitSquare[1], kUnitSquare[2], kUnitSquare[3]});
    Triangle(0, 1, 2);
    // Both triangles walk 1->2 in the same direction, so they do not agree on a front side across
    // that edge.
    Triangle(1, 2, 3);
    FinishModel(3, 0);
    const ModelSlot& s = modelSlots[3];
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(s.edgeNeighbours[3 * t + k], -1);
            EXPECT_EQ(s.adjacency[6 * t + 2 * k + 1], 3 * t + k);
        }
}

TEST_F(ModelBuilderTest, ThreeTrianglesOnOneEdgeFirstInScanOrderWins)
{
    // Triangles 1 and 2 both walk the edge 1->0 the other way from triangle
    // 0; triangle 1 is first in scan order. Triangle 2's copy sits on
    // separate vertices at the same positions.
    Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 0}, {0, -2, 0}});
    Triangle(0, 1, 2);
    Triangle(1, 0, 3);
    Triangle(4, 5, 6);
    FinishModel(0, 0);
    EXPECT_EQ(modelBuilder.edgeNeighbours[0][0], 1);
    EXPECT_EQ(modelBuilder.edgeNeighbours[1][0], 0);
    // Triangle 0's edge is already taken by triangle 1, and a pairing is one to one, so the third
    // triangle is left with -1.
    EXPECT_EQ(modelBuilder.edgeNeighbours[2][0], -1);
    // Triangle 2 still pairs with nothing else, and its unpaired edge keeps
    // its own corner in the adjacency list.
    EXPECT_EQ(modelBuilder.adjacency[2][1], 6);
    // Swapping the order of triangles 1 and 2 moves the pairing to the
    // position-only match.
    Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 0}, {0, -2, 0}});
    // Vertices does not clear the triangles, so the three from the first half would otherwise stay
    // in front of the new ones.
    modelBuilder.triangleCount = 0;
    Triangle(0, 1, 2);
    Triangle(4, 5, 6);
    Triangle(1, 0, 3);
    FinishModel(0, 0);
    // Neighbour 1 is now (4, 5, 6), which shares no vertex number with triangle 0. The match can
    // only come from equal positions.
    EXPECT_EQ(modelBuilder.edgeNeighbours[0][0], 1);
    EXPECT_EQ(modelBuilder.edgeNeighbours[1][0], 0);
    EXPECT_EQ(modelBuilder.edgeNeighbours[2][0], -1);
    EXPECT_EQ(modelBuilder.adjacency[0][1], 3 * 1 + 2);
}

TEST_F(ModelBuilderTest, CornerNormalsFollowTheShadingWordUnlessFlat)
{
    Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Three different normals, so that a corner reading the wrong vertex shows up.
    const Vec3 normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int v = 0; v < 3; v++)
        modelBuilder.vertexNormals[v] = normals[v];
    // Shading -2, -1, 0, 1, 2 on five copies of the same triangle.
    const int32_t words[5] = {-2, -1, 0, 1, 2};
    for (int32_t w : words)
        Triangle(0, 1, 2, w);
    FinishModel(1, 0);
    // The slot's array is replaced by each finish: read it afresh.
    auto normalOf = [](int t, int m) {
        const float* c = modelSlots[1].vertices;
        return Vec3{c[(3 * t + m) * 8 + 5], c[(3 * t + m) * 8 + 6], c[(3 * t + m) * 8 + 7]};
    };
    for (int m = 0; m < 3; m++) {
        EXPECT_EQ(normalOf(0, m).z, -1.0f);                   // face normal (0, 0, -1)
        EXPECT_EQ(normalOf(1, m).x, normals[m].x);            // own vertex
        EXPECT_EQ(normalOf(1, m).y, normals[m].y);
        EXPECT_EQ(normalOf(1, m).z, normals[m].z);
        // Triangle 2 + s carries word s, so all three of its corners must show the normal of
        // corner s. Triangle 3 has word 1 and gives (0, 1, 0) throughout.
        for (int s = 0; s < 3; s++) {
            EXPECT_EQ(normalOf(2 + s, m).x, normals[s].x);    // the chosen corner's vertex
            EXPECT_EQ(normalOf(2 + s, m).y, normals[s].y);
            EXPECT_EQ(normalOf(2 + s, m).z, normals[s].z);
        }
    }
    // flat = 1 overrides every word.
    Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    modelBuilder.triangleCount = 0;
    for (int32_t w : words)
        Triangle(0, 1, 2, w);
    FinishModel(1, 1);
    for (int t = 0; t < 5; t++)
        for (int m = 0; m < 3; m++) {
            EXPECT_EQ(normalOf(t, m).x, 0.0f);
            EXPECT_EQ(normalOf(t, m).z, -1.0f);
        }
}

TEST_F(ModelBuilderTest, DegenerateTriangleGetsAZeroNormal)
{
    Vertices({{2, 3, 4}});
    // All three corners are the same vertex, so both edges and their cross product are zero.
    // Dividing by its length would give NaN, which EXPECT_EQ would reject.
    Triangle(0, 0, 0);
    FinishModel(0, 1);
    EXPECT_EQ(modelBuilder.faceNormals[0].x, 0.0f);
    EXPECT_EQ(modelBuilder.faceNormals[0].y, 0.0f);
    EXPECT_EQ(modelBuilder.faceNormals[0].z, 0.0f);
    // The position is still written even though the triangle has no area.
    EXPECT_EQ(modelSlots[0].vertices[0], 2.0f);
    EXPECT_EQ(modelSlots[0].vertices[2], 4.0f);
}

// One input uv and the u expected in each kind of slot. The v is expected to come through
// unchanged.
struct MarkerCase
{
    float u, v;
    float headU;   // u after finishing into a head or hair slot
    float phoneU;  // u after finishing into the cell phone slot
};

TEST_F(ModelBuilderTest, TextureMarkersOnlyOnHeadHairAndPhoneSlots)
{
    // A changed u becomes 16.5, 17.5 or 18.5, far outside the 0 to 1 of the inputs, so it cannot
    // be mistaken for a coordinate. Only (0.03, 0.9) changes in the phone slot, and there to 16.5
    // where a head gets 18.5.
    const MarkerCase cases[] = {
        {0.25f, 0.96f, 16.5f, 0.25f},  {0.6f, 0.85f, 0.6f, 0.6f},     {0.6f, 0.78f, 17.5f, 0.6f},
        {0.3f, 0.9f, 18.5f, 0.3f},     {0.03f, 0.9f, 18.5f, 16.5f},   {0.05f, 0.95f, 16.5f, 0.05f},
        {0.2f, 0.8125f, 16.5f, 0.2f},  {0.7f, 1.0f, 0.7f, 0.7f},
    };
    // The first and last slots of the head and hair ranges, the phone, and two slots just outside:
    // the item before the phone and the slot before the first head. The last two must keep each u.
    const int slots[] = {headModels[0], headModels[31], hairModels[0], hairModels[31], itemModels[25], itemModels[24],
                         headModels[0] - 1};
    for (int slot : slots) {
        Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        modelBuilder.triangleCount = 0;
        for (const MarkerCase& mc : cases) {
            const int t = Triangle(0, 1, 2);
            for (int m = 0; m < 3; m++) {
                modelBuilder.triangleUV[t][2 * m] = mc.u;
                modelBuilder.triangleUV[t][2 * m + 1] = mc.v;
            }
        }
        FinishModel(slot, 1);
        // Heads and hair take adjoining slot numbers, 897 to 928 and 929 to 960, so one range test
        // covers both.
        const bool head = slot >= headModels[0] && slot <= hairModels[31];
        const bool phone = slot == itemModels[25];
        for (int t = 0; t < (int)(sizeof cases / sizeof cases[0]); t++)
            for (int m = 0; m < 3; m++) {
                const float* corner = &modelSlots[slot].vertices[(3 * t + m) * 8];
                const float expected = head ? cases[t].headU : phone ? cases[t].phoneU : cases[t].u;
                EXPECT_EQ(corner[3], expected) << "slot " << slot << " case " << t;
                EXPECT_EQ(corner[4], cases[t].v);
                // Markers go into the slot's corner data only, so the same builder contents can be
                // finished into another kind of slot.
                EXPECT_EQ(modelBuilder.triangleUV[t][2 * m], cases[t].u);  // the builder keeps its values
            }
    }
}

TEST_F(ModelBuilderTest, UploadsCornerVerticesAndAdjacencyToThePairOfTheSlot)
{
    Vertices({kUnitSquare[0], kUnitSquare[1], kUnitSquare[2], kUnitSquare[3]});
    Triangle(0, 1, 2);
    Triangle(2, 1, 3);
    modelBuilder.triangleUV[1][0] = 0.5f;
    FinishModel(10, 0);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].target, (uint32_t)GL_ARRAY_BUFFER);
    // Two triangles of three corners with eight floats of four bytes: 192.
    EXPECT_EQ(uploads[0].bytes, 2 * 3 * 8 * 4);
    EXPECT_EQ(uploads[1].target, (uint32_t)GL_ELEMENT_ARRAY_BUFFER);
    // Six 32-bit words for each triangle.
    EXPECT_EQ(uploads[1].bytes, 2 * 24);
    EXPECT_EQ(modelBufferIndex[10], 14);
    // A triangle takes 24 floats, so corner 0 of triangle 1 begins at float 24.
    const float* corners = (const float*)uploads[0].data.data();
    // Corner 0 of triangle 1 is vertex 2 at (0, 1, 0) with u 0.5.
    EXPECT_EQ(corners[24 + 0], 0.0f);
    EXPECT_EQ(corners[24 + 1], 1.0f);
    EXPECT_EQ(corners[24 + 3], 0.5f);
    const int32_t* adjacency = (const int32_t*)uploads[1].data.data();
    EXPECT_EQ(adjacency[3], 5);
    // Word 7 is the odd word for edge 0 of triangle 1, so it holds corner 0 of triangle 0,
    // opposite the shared edge.
    EXPECT_EQ(adjacency[7], 0);
}

TEST_F(ModelBuilderTest, EmptyBuilderGivesAnEmptySlotAndFinishingAgainReplaces)
{
    Vertices({kUnitSquare[0], kUnitSquare[1], kUnitSquare[2]});
    Triangle(0, 1, 2);
    // The edge list is filled by hand, since Triangle does not touch it. The slot stores it flat,
    // so edges[0][1] comes back as edges[1].
    modelBuilder.edgeCount = 1;
    modelBuilder.edges[0][0] = 0;
    modelBuilder.edges[0][1] = 2;
    FinishModel(5, 1);
    EXPECT_EQ(modelSlots[5].triangleCount, 1);
    EXPECT_EQ(modelSlots[5].edgeCount, 1);
    EXPECT_EQ(modelSlots[5].edges[1], 2);

    ClearModelBuilder();
    uploads.clear();
    FinishModel(5, 1);
    EXPECT_EQ(modelSlots[5].triangleCount, 0);
    EXPECT_EQ(modelSlots[5].adjacencyCount, 0);
    EXPECT_EQ(modelSlots[5].edgeCount, 0);
    // An empty model still sends both uploads, with 0 bytes each.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].bytes, 0);
    EXPECT_EQ(uploads[1].bytes, 0);
}

TEST_F(ModelBuilderTest, StoreModelSlotCopiesTheFinishedBuilderIntoASecondSlot)
{
    Vertices({kUnitSquare[0], kUnitSquare[1], kUnitSquare[2], kUnitSquare[3]});
    Triangle(0, 1, 2);
    Triangle(2, 1, 3);
    FinishModel(20, 0);
    // Must follow the finish, because it takes what FinishModel left in the builder.
    StoreModelSlot(21);
    const ModelSlot& a = modelSlots[20];
    const ModelSlot& b = modelSlots[21];
    ASSERT_EQ(b.triangleCount, 2);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b.indices[i], a.indices[i]);
    for (int i = 0; i < 48; i++)
        EXPECT_EQ(b.vertices[i], a.vertices[i]);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(b.adjacency[i], a.adjacency[i]);
    // Two uploads for each slot; index 2 is the corner vertices of the second slot.
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_EQ(uploads[2].bytes, uploads[0].bytes);
}

TEST_F(ModelBuilderTest, ModelsAboveTheOldCornerLimitFinish)
{
    // 6145 triangles used to overrun a corner area sized for 6144.
    constexpr int COUNT = 6145;
    modelBuilder.vertexCount = 0;
    modelBuilder.triangleCount = 0;
    for (int t = 0; t < COUNT; t++) {
        const int v = modelBuilder.vertexCount;
        modelBuilder.positions[v] = {(float)t, 0, 0};
        modelBuilder.positions[v + 1] = {(float)t, 1, 0};
        modelBuilder.vertexCount += 2;
        // Each triangle adds two vertices of its own and borrows vertex 0 or 1 as its third
        // corner, which makes 12290 vertices in all.
        Triangle(v, v + 1, t % 2);
    }
    FinishModel(2, 1);
    EXPECT_EQ(modelSlots[2].triangleCount, COUNT);
    EXPECT_EQ(uploads[0].bytes, (int64_t)COUNT * 96);
    // Corner 1 of the last triangle, whose x equals its triangle number, 6144. It shows that the
    // data is right up to the end of the array.
    EXPECT_EQ(modelSlots[2].vertices[(3 * (COUNT - 1) + 1) * 8], (float)(COUNT - 1));
}

TEST(ModelSlots, NumbersAreHandedOutInTheFixedOrder)
{
    AssignModelSlotNumbers();
    struct Row
    {
        const char* name;
        int32_t first, last, expectedFirst, expectedLast;
    };
    // Bullets and casings alternate, which is why their ranges overlap: bullets take the even
    // numbers from 800 to 862, casings the odd ones from 801 to 863.
    const Row rows[] = {
        {"vehicle", vehicleModelSlots[0], vehicleModelSlots[31], 0, 31},
        {"traffic", trafficModelSlots[0], trafficModelSlots[31], 32, 63},
        {"vehicle parts", vehiclePartModels[0][0], vehiclePartModels[31][3], 64, 191},
        {"items", itemModels[0], itemModels[255], 192, 447},
        {"wheels", wheelModels[0], wheelModels[31], 448, 479},
        {"poses", humanPoseModels[0], humanPoseModels[255], 480, 735},
        {"characters", characterModels[0], characterModels[63], 736, 799},
        {"bullets", bulletModels[0], bulletModels[31], 800, 862},
        {"casings", casingModels[0], casingModels[31], 801, 863},
        {"fixtures", fixtureModels[0], fixtureModels[31], 864, 895},
        {"heads", headModels[0], headModels[31], 897, 928},
        {"hair", hairModels[0], hairModels[31], 929, 960},
        {"debris", debrisModels[0], debrisModels[31], 963, 994},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.first, r.expectedFirst) << r.name;
        EXPECT_EQ(r.last, r.expectedLast) << r.name;
    }
    // Four parts for each vehicle: 64 + 17 * 4 = 132.
    EXPECT_EQ(vehiclePartModels[17][0], 132);
    EXPECT_EQ(bulletModels[1], 802);
    EXPECT_EQ(casingModels[1], 803);
    EXPECT_EQ(spareModelSlot, 896);
    EXPECT_EQ(rotorModel, 995);
    EXPECT_EQ(treeModel, 997);
}

}  // namespace
