// Vehicle models: the .tst replacement of a vehicle model's polygons, panels
// and collision mesh, the body-built vehicle and traffic models, the models
// of model-file types, and the start-up's vehicle step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "models/tst_models.h"
#include "models/vehicle_meshes.h"
#include "sim/convex_hulls.h"
#include "support/temp_dir.h"
#include "vehicles/vehicle_model.h"

namespace {

// Loaders and builders here work through global tables (the file workspace, model slots, vehicle
// types and models, the problem counter), so state would leak from one test into the next. The
// fixture clears them on both sides of a test, and its helpers read finished slots back by
// triangle and corner.
class VehicleModelsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    // Slot numbers are handed out last, and the tests reach modelSlots through them. Tests that
    // reset the tables again between cases do not call AssignModelSlotNumbers again, so they count
    // on the numbers outliving those resets.
    static void ResetAll()
    {
        ResetModelFileWorkspace();
        ResetModelTables();
        ResetVehicleTypeTables();
        ResetWorldFileProblems();
        AssignModelSlotNumbers();
    }

    // The u, v of corner m of triangle t of a finished slot.
    static std::pair<float, float> UV(int slot, int t, int m)
    {
        // Finished vertices are not shared between triangles: three in a row make one triangle, so
        // corner 1 of triangle 3 is vertex 10. Floats 0 to 2 are the position, 3 and 4 the u, v.
        const float* v = &modelSlots[slot].vertices[(3 * t + m) * MODEL_FLOATS_PER_VERTEX];
        return {v[3], v[4]};
    }
    // Body-built models store positions relative to the slot's centre, so the expected values must
    // have the centre taken off first.
    static Vec3 Corner(int slot, int t, int m)
    {
        const float* v = &modelSlots[slot].vertices[(3 * t + m) * MODEL_FLOATS_PER_VERTEX];
        return {v[0], v[1], v[2]};
    }
    // Gives the indices the triangle had before its vertices were written out singly. Their order
    // shows the winding, which is how a front triangle is told from its back.
    static std::vector<int> Triangle(int slot, int t)
    {
        const int32_t* s = &modelSlots[slot].sourceTriangles[3 * t];
        return {s[0], s[1], s[2]};
    }
};

// ---------------------------------------------------------------------------
// .tst into a vehicle model
// ---------------------------------------------------------------------------

// A mesh of five vertices: one quad and one triangle, and two point sets of
// three and four points.
void FillTstMesh(float base)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->vertexCount = 5;
    // Only x differs between the vertices, running from base to base + 4. Two meshes filled with
    // different bases can therefore be told apart by the x of vertex 0.
    for (int i = 0; i < 5; i++)
        w->vertexPositions[i] = {base + i, 2.0f, 3.0f};
    w->faceCount = 2;
    w->faces[0] = TstFace{4, {0, 1, 2, 3}, {}, 0};
    // The fourth index is 0 while the last real corner is 2. Passing the unused index through
    // unchanged would then show up as corners[3] being 0 instead of 2.
    w->faces[1] = TstFace{3, {4, 3, 2, 0}, {}, 0};
}

// The first set leaves its fourth point at zero, so a test can see that a three-point pane gets
// its third point twice rather than a corner at the origin.
void FillTstPointSets()
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->pointSetCount = 2;
    w->pointSets[0] = {3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {}}};
    w->pointSets[1] = {4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
}

// Writes whatever the workspace holds at the moment of the call, so it must be filled, and spoiled
// if wanted, beforehand. The workspace is left as it was. A second call with the same name
// overwrites the first file.
std::string SaveTstFile(const TempDir& dir, const char* name, int withCollision)
{
    const std::string path = dir.path() + "/" + name;
    // The lambdas capture nothing, so withCollision cannot be passed into them; each branch
    // carries its own constant for WriteTstFile.
    const int ok = withCollision ? SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 1); })
                                 : SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 0); });
    EXPECT_TRUE(ok);
    return path;
}

// The helicopter's vertices and panes both gain 0.625 on y and z. The sums are exact in binary
// floating point, so plain equality is enough. Words that the load does not take from the file,
// such as a polygon's kind and fifth corner, must survive it.
TEST_F(VehicleModelsTest, TstReplacesTheFaceMeshAndPanesOfTheHelicopter)
{
    TempDir dir;
    FillTstMesh(1.0f);
    FillTstPointSets();
    const std::string path = SaveTstFile(dir, "helitest.tst", 0);
    // With the workspace cleared, the values checked below can have come only from the file on
    // disk.
    ResetModelFileWorkspace();

    VehicleModel& m = vehicleModels[VEHICLE_HELICOPTER];
    m.polygons[0].kind = 7;  // the model loader's own words stay
    m.polygons[0].corners[4] = 66;
    m.panelCount = 9;
    m.collisionVertexCount = 3;
    m.collisionVertices[0] = {5, 5, 5};
    LoadVehicleModelTst(VEHICLE_HELICOPTER, path.c_str());

    ASSERT_EQ(m.centredVertexCount, 5);
    EXPECT_EQ(m.centredVertices[0].x, 1.0f);  // (1, 2, 3) raised on y and z
    EXPECT_EQ(m.centredVertices[0].y, 2.625f);
    EXPECT_EQ(m.centredVertices[0].z, 3.625f);
    ASSERT_EQ(m.polygonCount, 2);
    EXPECT_EQ(m.polygons[0].kind, 7);
    EXPECT_EQ(m.polygons[0].corners[4], 66);
    EXPECT_EQ(m.polygons[0].cornerCount, 4);
    EXPECT_EQ(m.polygons[0].corners[3], 3);
    EXPECT_EQ(m.polygons[1].cornerCount, 3);
    EXPECT_EQ(m.polygons[1].corners[3], 2);  // a triangle's spare slot repeats its last corner
    // Panel count follows the file, whatever the model held: p, q, r, r.
    ASSERT_EQ(m.panelCount, 2);
    const Vec3 expected[4] = {{1, 2.625f, 3.625f}, {4, 5.625f, 6.625f}, {7, 8.625f, 9.625f}, {7, 8.625f, 9.625f}};
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(m.panels[0].corners[p].x, expected[p].x) << p;
        EXPECT_EQ(m.panels[0].corners[p].y, expected[p].y) << p;
        EXPECT_EQ(m.panels[0].corners[p].z, expected[p].z) << p;
    }
    // Pane 1 has four real points, so its corner 2 is (1, 1, 0) as stored and no corner is
    // repeated; 1 + 0.625 gives the 1.625.
    EXPECT_EQ(m.panels[1].corners[2].y, 1.625f);
    // Only two blocks are read for the helicopter: its collision mesh stays.
    EXPECT_EQ(m.collisionVertexCount, 3);
    EXPECT_EQ(m.collisionVertices[0].x, 5.0f);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(VehicleModelsTest, TstOfTheVanIsUsedAsStoredAndReplacesTheCollisionMesh)
{
    TempDir dir;
    FillTstMesh(1.0f);
    FillTstPointSets();
    // The third block is the collision mesh: write it from a second mesh.
    const std::string path = dir.path() + "/van.tst";
    // The blocks share one workspace, and a block is written from its contents at that moment. The
    // face mesh and the panes therefore have to go out before the workspace is refilled for the
    // collision mesh.
    ASSERT_TRUE(SaveStreamedFile(path.c_str(), [](BinaryStream* s) -> int {
        int ok = SerializeMeshBlock(s) && SerializePointSetBlock(s);
        // Base 10 marks the collision mesh: its vertex 0 has x = 10 where the drawn mesh has 1.
        // The face count is cut after the fill because FillTstMesh sets it to 2.
        FillTstMesh(10.0f);
        modelFileWorkspace.faceCount = 1;
        return ok && SerializeMeshBlock(s);
    }));
    ResetModelFileWorkspace();

    VehicleModel& m = vehicleModels[VEHICLE_VAN2];
    LoadVehicleModelTst(VEHICLE_VAN2, path.c_str());
    // The stored y of 2 comes back unraised, unlike the helicopter's 2.625.
    EXPECT_EQ(m.centredVertices[0].y, 2.0f);
    // Pane 0 has three points, so corner 3 repeats (7, 8, 9), here without any raise on z.
    EXPECT_EQ(m.panels[0].corners[3].z, 9.0f);
    ASSERT_EQ(m.collisionVertexCount, 5);
    EXPECT_EQ(m.collisionVertices[0].x, 10.0f);
    EXPECT_EQ(m.collisionVertices[0].y, 2.0f);
    ASSERT_EQ(m.collisionFaceCount, 1);
    EXPECT_EQ(m.collisionFaces[0].cornerCount, 4);
    EXPECT_EQ(m.collisionFaces[0].corners[3], 3);
}

// A load is all or nothing: a fault in a late block must not leave the earlier blocks in the
// model. A refused file adds exactly one problem, while a file that is not there adds none.
TEST_F(VehicleModelsTest, RefusedTstFilesChangeNothing)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        int vehicleType;
        void (*spoil)();  // changes the workspace before it is written
        int withCollision;
    };
    const Case cases[] = {
        {"a pane of two points", VEHICLE_HELICOPTER, [] { modelFileWorkspace.pointSets[1].pointCount = 2; }, 0},
        {"a van without its collision mesh", VEHICLE_VAN2, [] {}, 0},
        {"more vertices than a model holds", VEHICLE_HELICOPTER,
         [] {
             // One above the limit is the smallest count that has to be refused. The file must
             // still be written without error, because SaveTstFile expects that, so the refusal
             // falls to the load.
             modelFileWorkspace.vertexCount = VEHICLE_MODEL_MAX_VERTICES + 1;
         },
         0},
    };
    for (const Case& c : cases) {
        // Both resets belong inside the loop: the collision count is expected to be 0 and the
        // problem count exactly 1 for each case, whatever the case before it did.
        ResetVehicleTypeTables();
        ResetWorldFileProblems();
        FillTstMesh(1.0f);
        FillTstPointSets();
        // The spoiling has to follow both fills, which would otherwise put the good counts back.
        c.spoil();
        const std::string path = SaveTstFile(dir, "bad.tst", c.withCollision);
        VehicleModel& m = vehicleModels[c.vehicleType];
        // Counts of 1 match nothing in the file, which has five vertices and two panes, so a
        // partial load would change them.
        m.centredVertexCount = 1;
        m.panelCount = 1;
        LoadVehicleModelTst(c.vehicleType, path.c_str());
        EXPECT_EQ(m.centredVertexCount, 1) << c.name;
        EXPECT_EQ(m.panelCount, 1) << c.name;
        EXPECT_EQ(m.collisionVertexCount, 0) << c.name;
        EXPECT_EQ(worldFileProblemCount, 1) << c.name;
    }
    // A missing file changes nothing and says nothing.
    ResetWorldFileProblems();
    LoadVehicleModelTst(VEHICLE_HELICOPTER, (dir.path() + "/missing.tst").c_str());
    // This 1 is left over from the last case, which also used the helicopter. Resetting the
    // vehicle tables before this point would break the check.
    EXPECT_EQ(vehicleModels[VEHICLE_HELICOPTER].centredVertexCount, 1);
    EXPECT_EQ(worldFileProblemCount, 0);
}

// ---------------------------------------------------------------------------
// Body-built models
// ---------------------------------------------------------------------------

// A body of n nodes spread on a line, each its own point.
VehicleType& MakeBody(int type, int nodes)
{
    // The face count is not touched, so a body gets a clean face list only if the type tables were
    // reset before.
    VehicleType& t = vehicleTypes[type];
    t.nodeCount = nodes;
    t.pointCount = nodes;
    // The remainders and the division spread the nodes over three axes: node 2 is at (2, 0, 2) and
    // node 7 at (2, 1, 1).
    for (int k = 0; k < nodes; k++)
        t.nodes[k].position = {(float)(k % 5), (float)(k / 5), (float)(k % 3)};
    return t;
}

// Appends at the end, so the order of calls decides the face index, which the part list later
// reports. A lerp target of -1 leaves that corner at its own point; a test that wants a corner
// pulled sets the target and factor afterwards.
void AddQuad(VehicleType& t, int a, int b, int c, int d, int partFlag)
{
    VehicleBodyFace& f = t.faces[t.faceCount++];
    f = VehicleBodyFace{VEHICLE_FACE_QUAD, {a, b, c, d}, {-1, -1, -1, -1}, {}, {}, partFlag};
}

// The centre is the mean of the nodes, not of the points. Here x is (0 + 2 + 0 + 0) / 4 = 0.5;
// counting the fifth point, at x = 1, would make it 0.6.
TEST_F(VehicleModelsTest, BodyVerticesAreCentredOnTheNodesAndWeightedPointsBlend)
{
    VehicleType& t = vehicleTypes[11];  // no shell
    t.nodeCount = 4;
    t.nodes[0].position = {0, 0, 0};
    t.nodes[1].position = {2, 0, 0};
    t.nodes[2].position = {0, 2, 0};
    t.nodes[3].position = {0, 0, 2};
    t.pointCount = 5;
    // Points below nodeCount are the nodes themselves, so the first blended point is number 4. It
    // mixes nodes 1 and 2 by halves into (1, 1, 0), and the zero weights make the two spare
    // entries harmless.
    t.points[4] = {{1, 2, 0, 0}, {0.5f, 0.5f, 0, 0}};
    t.faces[t.faceCount++] = VehicleBodyFace{VEHICLE_FACE_TRIANGLE, {1, 4, 3, 0}, {-1, -1, -1, -1}, {}, {}, 0};
    const int slot = vehicleModelSlots[11];
    BuildVehicleBodyModel(slot, 11);
    const ModelSlot& s = modelSlots[slot];
    EXPECT_EQ(s.centre.x, 0.5f);
    EXPECT_EQ(s.centre.y, 0.5f);
    EXPECT_EQ(s.centre.z, 0.5f);
    ASSERT_EQ(s.triangleCount, 1);
    // Node 1 is at (2, 0, 0), and taking off the centre (0.5, 0.5, 0.5) leaves (1.5, -0.5, -0.5).
    const Vec3 node1 = Corner(slot, 0, 0);
    EXPECT_EQ(node1.x, 1.5f);
    EXPECT_EQ(node1.y, -0.5f);
    EXPECT_EQ(node1.z, -0.5f);
    const Vec3 mid = Corner(slot, 0, 1);  // midway between (2, 0, 0) and (0, 2, 0)
    EXPECT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 0.5f);
    EXPECT_EQ(mid.z, -0.5f);
    EXPECT_EQ(UV(slot, 0, 2), std::make_pair(16.5f, 0.0f));
}

// With a single quad in the body, that quad is also the last. Where the back is shown, two
// triangles of reversed winding follow the front pair, and these have their own u, v.
TEST_F(VehicleModelsTest, LastQuadShowsItsBackOnlyForCarsVansAndTheHelicopter)
{
    // The four types separate two independent rules: 3 and 12 have back and shell, 10 has the
    // shell without the back, and 11 has neither.
    const struct
    {
        int type;
        int triangles;  // of the quad faces, the shell left aside
    } cases[] = {{3, 4}, {12, 4}, {10, 2}, {11, 2}};
    for (const auto& c : cases) {
        ResetVehicleTypeTables();
        // Twenty nodes are enough for the shell to find the ones it names; a body of type 3 with
        // 12 nodes is refused in a later test.
        VehicleType& t = MakeBody(c.type, 20);
        AddQuad(t, 0, 1, 2, 3, 0);
        const int slot = vehicleModelSlots[c.type];
        BuildVehicleBodyModel(slot, c.type);
        // Fatal on failure, because the checks below index straight into the slot's triangle
        // arrays.
        ASSERT_GE(modelSlots[slot].triangleCount, c.triangles) << c.type;
        EXPECT_EQ(Triangle(slot, 0), (std::vector<int>{0, 1, 2})) << c.type;
        EXPECT_EQ(Triangle(slot, 1), (std::vector<int>{0, 2, 3})) << c.type;
        if (c.triangles == 4) {
            EXPECT_EQ(Triangle(slot, 2), (std::vector<int>{0, 2, 1})) << c.type;
            EXPECT_EQ(Triangle(slot, 3), (std::vector<int>{0, 3, 2})) << c.type;
            EXPECT_EQ(UV(slot, 3, 1), std::make_pair(0.0f, 1.0f)) << c.type;
        }
        // The shell of 82 triangles follows for the types that have one.
        const int shell = (c.type == 11) ? 0 : 82;
        // That makes 86 triangles for types 3 and 12, 84 for type 10 and 2 for type 11.
        EXPECT_EQ(modelSlots[slot].triangleCount, c.triangles + shell) << c.type;
        // The traffic model never shows the back.
        BuildTrafficBodyModel(trafficModelSlots[c.type], c.type);
        // The shell is missing here as well, so the count is 2 even for the types whose vehicle
        // model has 86.
        EXPECT_EQ(modelSlots[trafficModelSlots[c.type]].triangleCount, 2) << c.type;
    }
}

// Type 11 and the train differ in one thing here: the part corners of type 11 are drawn towards
// the centre by a factor of 0.975, those of the train are not. Neither type has a shell or shows a
// back, so the triangle counts come from the quads alone.
TEST_F(VehicleModelsTest, PartQuadsGoToThePartListOfTheVehicleModelOnly)
{
    for (int type : {11, VEHICLE_TRAIN}) {
        ResetVehicleTypeTables();
        ResetModelTables();
        VehicleType& t = MakeBody(type, 10);
        AddQuad(t, 0, 1, 2, 3, 0);
        AddQuad(t, 1, 2, 3, 4, VEHICLE_FACE_PART);
        AddQuad(t, 5, 6, 7, 8, VEHICLE_FACE_PART);
        AddQuad(t, 2, 3, 4, 5, VEHICLE_FACE_PART);
        // Corner 1 of face 1 is point 2, and it is to move a quarter of the way towards point 7.
        t.faces[1].lerpTargets[1] = 7;
        t.faces[1].lerpFactors[1] = 0.25f;
        const int slot = vehicleModelSlots[type];
        BuildVehicleBodyModel(slot, type);
        const ModelSlot& s = modelSlots[slot];
        // Face 0 is a plain quad, so the list starts at face 1: faceIndex is the place in the
        // type's face list, not among the parts.
        ASSERT_EQ(s.partCount, 3) << type;
        EXPECT_EQ(s.parts[0].faceIndex, 1);
        EXPECT_EQ(s.parts[1].faceIndex, 2);
        EXPECT_EQ(s.parts[2].faceIndex, 3);
        // The ten nodes have their centre at (2, 0.5, 0.9), so node 1 is at (-1, -0.5, 0.1) from
        // it. For type 11, corner 0 then has x = -0.975. For corner 1, z goes from 1.1 a quarter
        // of the way to 0.1, giving 0.85, and the factor makes it 0.82875.
        const float pull = type == VEHICLE_TRAIN ? 1.0f : 0.975f;
        const Vec3 g = s.centre;
        const Vec3 p1 = {t.nodes[1].position.x - g.x, t.nodes[1].position.y - g.y, t.nodes[1].position.z - g.z};
        const Vec3 p2 = {t.nodes[2].position.x - g.x, t.nodes[2].position.y - g.y, t.nodes[2].position.z - g.z};
        const Vec3 p7 = {t.nodes[7].position.x - g.x, t.nodes[7].position.y - g.y, t.nodes[7].position.z - g.z};
        EXPECT_FLOAT_EQ(s.parts[0].corners[0].x, pull * p1.x);
        EXPECT_FLOAT_EQ(s.parts[0].corners[0].y, pull * p1.y);
        EXPECT_FLOAT_EQ(s.parts[0].corners[1].x, pull * (p2.x + 0.25f * (p7.x - p2.x)));
        EXPECT_FLOAT_EQ(s.parts[0].corners[1].z, pull * (p2.z + 0.25f * (p7.z - p2.z)));
        // Part quads are not drawn in the vehicle model ...
        EXPECT_EQ(s.triangleCount, 2) << type;
        // ... while the traffic model draws them with (0.75, 1) and keeps no list.
        BuildTrafficBodyModel(trafficModelSlots[type], type);
        const int traffic = trafficModelSlots[type];
        // Four quads of two triangles each. They keep the face order, so triangles 0 and 1 are the
        // plain quad and 2 to 7 the three part quads.
        ASSERT_EQ(modelSlots[traffic].triangleCount, 8) << type;
        EXPECT_EQ(modelSlots[traffic].partCount, 0);
        EXPECT_EQ(UV(traffic, 1, 0), std::make_pair(16.5f, 0.0f));
        for (int tri = 2; tri < 8; tri++)
            EXPECT_EQ(UV(traffic, tri, 2), std::make_pair(0.75f, 1.0f)) << tri;
    }
}

TEST_F(VehicleModelsTest, TrainUpwardFacesAndTypeOneBoxesTakeTheirSpots)
{
    VehicleType& train = MakeBody(VEHICLE_TRAIN, 6);
    // The two nodes are moved so that, with node 0 at the origin, they span a flat triangle in y =
    // 0. Its normal is then exactly up or down, depending on the corner order.
    train.nodes[4].position = {0, 0, 1};
    train.nodes[5].position = {1, 0, 0};
    // (0, 5, 4) faces up, (0, 4, 5) down.
    train.faces[train.faceCount++] = VehicleBodyFace{VEHICLE_FACE_TRIANGLE, {0, 4, 5, 0}, {-1, -1, -1, -1}, {}, {}, 0};
    train.faces[train.faceCount++] = VehicleBodyFace{VEHICLE_FACE_TRIANGLE, {0, 5, 4, 0}, {-1, -1, -1, -1}, {}, {}, 0};
    const int slot = vehicleModelSlots[VEHICLE_TRAIN];
    BuildVehicleBodyModel(slot, VEHICLE_TRAIN);
    // There are three floats per triangle, so index 3 * 1 + 1 is the y of triangle 1. The normal
    // is (third - first) x (second - first): for (0, 5, 4) that is (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0).
    EXPECT_EQ(modelSlots[slot].faceNormals[3 * 1 + 1], 1.0f);
    EXPECT_EQ(UV(slot, 0, 0), std::make_pair(16.5f, 0.0f));
    EXPECT_EQ(UV(slot, 1, 0), std::make_pair(0.75f, 0.0f));
    BuildTrafficBodyModel(trafficModelSlots[VEHICLE_TRAIN], VEHICLE_TRAIN);
    // The same upward triangle keeps the ordinary (16.5, 0) in the traffic model; the special spot
    // belongs to the vehicle model.
    EXPECT_EQ(UV(trafficModelSlots[VEHICLE_TRAIN], 1, 0), std::make_pair(16.5f, 0.0f));

    VehicleType& car = MakeBody(1, 20);
    AddQuad(car, 0, 1, 2, 3, 0);
    BuildTrafficBodyModel(trafficModelSlots[1], 1);
    const int traffic = trafficModelSlots[1];
    // The quad's two front triangles come first, then the 24 of the boxes, so the boxes are
    // triangles 2 to 25.
    ASSERT_EQ(modelSlots[traffic].triangleCount, 2 + 24);
    for (int tri = 2; tri < 26; tri++)
        EXPECT_EQ(UV(traffic, tri, 1), std::make_pair(1.0f, 0.0f)) << tri;
    BuildVehicleBodyModel(vehicleModelSlots[1], 1);
    // Front and back of the quad, the shell and the boxes add up to 110 triangles. The boxes are
    // thus in both models, the shell only in the vehicle model.
    EXPECT_EQ(modelSlots[vehicleModelSlots[1]].triangleCount, 4 + 82 + 24);
}

// A bad body must leave both slots without vertices and the part list empty, not half built. The
// indices are chosen just past the end where possible: a body of four points has no point 4.
TEST_F(VehicleModelsTest, BodiesWithoutNodesOrWithBadIndicesBuildNothing)
{
    const struct
    {
        const char* name;
        // The function is handed type 11, but the shell case fills type 3 instead, because type 11
        // has no shell that could miss its nodes.
        void (*make)(VehicleType&);
    } cases[] = {
        {"no nodes", [](VehicleType&) {}},
        {"a face past the points", [](VehicleType& t) { AddQuad(MakeBody(11, 4), 0, 1, 2, 4, 0); (void)t; }},
        {"a weighted point of a missing node",
         [](VehicleType& t) {
             MakeBody(11, 4);
             t.pointCount = 5;
             // Node 9 is beyond the body's four nodes. No face uses this point, so it is bad by
             // itself.
             t.points[4] = {{0, 1, 2, 9}, {0.25f, 0.25f, 0.25f, 0.25f}};
         }},
        {"a shell over missing nodes", [](VehicleType& t) { MakeBody(3, 12); (void)t; }},
        {"65 part quads",
         [](VehicleType& t) {
             MakeBody(11, 4);
             // Too many part quads stop the traffic model too, although that model keeps no part
             // list.
             for (int k = 0; k < 65; k++)
                 AddQuad(t, 0, 1, 2, 3, VEHICLE_FACE_PART);
         }},
    };
    for (const auto& c : cases) {
        ResetVehicleTypeTables();
        ResetModelTables();
        c.make(vehicleTypes[11]);
        // Tells which type the case filled. This works because the reset above sets the node count
        // of type 3 back to zero, so it is non-zero only after the shell case.
        const int type = vehicleTypes[3].nodeCount ? 3 : 11;
        BuildVehicleBodyModel(vehicleModelSlots[type], type);
        BuildTrafficBodyModel(trafficModelSlots[type], type);
        EXPECT_EQ(modelSlots[vehicleModelSlots[type]].vertices, nullptr) << c.name;
        EXPECT_EQ(modelSlots[trafficModelSlots[type]].vertices, nullptr) << c.name;
        EXPECT_EQ(modelSlots[vehicleModelSlots[type]].partCount, 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Models of model-file types
// ---------------------------------------------------------------------------

TEST_F(VehicleModelsTest, ModelMeshTakesSpotsByKindAndTrafficSlotsAddThePanes)
{
    const int type = 4;
    VehicleModel& m = vehicleModels[type];
    m.centredVertexCount = 4;
    // Integer division puts vertices 0 and 1 at z = 0 and vertices 2 and 3 at z = 1.
    for (int i = 0; i < 4; i++)
        m.centredVertices[i] = {(float)i, 0, (float)(i / 2)};
    m.polygonCount = 3;
    // The last number is the kind, which picks the u, v for the whole polygon: 2 gives (0.09375,
    // 0.09375), 1 gives (0, 1) and 5 gives (16.5, 0). A quad of kind 2 has the same spot on both
    // its triangles.
    m.polygons[0] = {4, {0, 1, 2, 3, 0}, 2};
    m.polygons[1] = {3, {0, 1, 2, 0, 0}, 1};
    m.polygons[2] = {3, {1, 2, 3, 0, 0}, 5};
    m.panelCount = 5;
    for (int h = 0; h < 5; h++)
        m.panels[h] = VehiclePanel{{{0, (float)h, 0}, {1, (float)h, 0}, {1, (float)h, 1}, {0, (float)h, 1}}};

    // The same call builds both models, and the slot number decides whether the panes are added.
    // The vehicle slot has none: 2 triangles from the quad and 1 from each triangle make 4.
    BuildVehicleModelMesh(vehicleModelSlots[type], type);
    const int v = vehicleModelSlots[type];
    ASSERT_EQ(modelSlots[v].triangleCount, 4);
    EXPECT_EQ(Triangle(v, 1), (std::vector<int>{0, 2, 3}));
    for (int tri = 0; tri < 2; tri++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(UV(v, tri, c), std::make_pair(0.09375f, 0.09375f));
    EXPECT_EQ(UV(v, 2, 0), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(UV(v, 3, 0), std::make_pair(16.5f, 0.0f));

    BuildVehicleModelMesh(trafficModelSlots[type], type);
    const int tr = trafficModelSlots[type];
    EXPECT_EQ(modelSlots[tr].vertexCount, 4 + 20);
    ASSERT_EQ(modelSlots[tr].triangleCount, 4 + 10);
    // Pane vertices are appended behind the mesh's four, so pane 0 owns vertices 4 to 7 and is
    // split from its first corner.
    EXPECT_EQ(Triangle(tr, 4), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(Triangle(tr, 5), (std::vector<int>{4, 6, 7}));  // all four points, whatever the count
    // Triangle 13 is the second half of the fifth and last pane: 4 mesh triangles, then two for
    // each pane.
    EXPECT_EQ(UV(tr, 13, 2), std::make_pair(0.75f, 1.0f));

    // A face naming a vertex the model does not have builds nothing.
    m.polygons[2].corners[2] = 4;
    // The earlier build has to be cleared away first, or its vertices would still be in the slot
    // and hide the refusal.
    ResetModelTables();
    BuildVehicleModelMesh(vehicleModelSlots[type], type);
    EXPECT_EQ(modelSlots[vehicleModelSlots[type]].vertices, nullptr);
}

TEST_F(VehicleModelsTest, RecordCopySplitsQuadsOnTheColourMarker)
{
    VehicleModel& m = vehicleModels[VEHICLE_PICKUP];
    m.centredVertexCount = 4;
    for (int i = 0; i < 4; i++)
        m.centredVertices[i] = {(float)(i & 1), (float)(i >> 1), 0};
    m.polygonCount = 1;
    // Kind 2 would give (0.09375, 0.09375) in BuildVehicleModelMesh. This copy ignores the kind
    // and gives each corner (16.5, 0).
    m.polygons[0] = {4, {0, 1, 2, 3, 0}, 2};
    modelBuilder.edgeCount = 5;  // an earlier model's edges are not carried over
    BuildMeshModelFromVehicleModel(VEHICLE_PICKUP, 40);
    ASSERT_EQ(modelSlots[40].triangleCount, 2);
    EXPECT_EQ(Triangle(40, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Triangle(40, 1), (std::vector<int>{0, 2, 3}));
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(UV(40, 1, c), std::make_pair(16.5f, 0.0f));
    EXPECT_EQ(modelSlots[40].edgeCount, 0);
}

TEST_F(VehicleModelsTest, HullCopySplitsQuadsOnTheColourMarker)
{
    // Five vertices, one quad (3, 1, 4, 0) and one triangle (2, 4, 1); the
    // fourth vertex word is not a position and must not be read as one.
    HullVertex vertices[5] = {
        {0.5f, -1.25f, 2.0f, 7}, {1.5f, 0.25f, -0.75f, 7}, {-2.0f, 1.0f, 0.125f, 7},
        {3.0f, 2.5f, -1.5f, 7}, {-0.625f, -3.0f, 1.75f, 7}};
    // The triangle's fourth index is a real vertex, 3, that must not be used: reading it would
    // turn the face into a quad and give four triangles instead of three.
    ConvexHullFace faces[2] = {{4, {3, 1, 4, 0}, {}}, {3, {2, 4, 1, 3}, {}}};
    // The hull merely points at the two local arrays, so they must stay alive until BuildHullModel
    // has run.
    ConvexHull hull = {};
    hull.vertexCount = 5;
    hull.vertices = vertices;
    hull.faceCount = 2;
    hull.faces = faces;
    modelBuilder.edgeCount = 5;  // an earlier model's edges are not carried over
    BuildHullModel(&hull, 41);
    ASSERT_EQ(modelSlots[41].triangleCount, 3);
    EXPECT_EQ(Triangle(41, 0), (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(Triangle(41, 1), (std::vector<int>{3, 4, 0}));
    EXPECT_EQ(Triangle(41, 2), (std::vector<int>{2, 4, 1}));
    for (int t = 0; t < 3; t++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(UV(41, t, c), std::make_pair(16.5f, 0.0f)) << t << " " << c;
            // The source index leads back to the hull vertex behind this corner. Positions must
            // match it unchanged; the vertices do not average to zero, so taking off a centre
            // would be noticed.
            const HullVertex& v = vertices[Triangle(41, t)[c]];
            const Vec3 p = Corner(41, t, c);
            EXPECT_EQ(p.x, v.x);
            EXPECT_EQ(p.y, v.y);
            EXPECT_EQ(p.z, v.z);
        }
    EXPECT_EQ(modelSlots[41].edgeCount, 0);
}

TEST_F(VehicleModelsTest, VehicleStepWithEmptyTablesLeavesBodiesEmptyAndRecordSeventeenEmpty)
{
    TempDir empty;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // An empty working directory means that files the step opens by relative path are not found,
    // whatever directory the tests were started from.
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    // Types built from model files with no mesh still finish empty models;
    // body-built types without nodes and the file types without their files
    // stay untouched.
    vehicleTypes[4].hasModelFile = 1;
    BuildVehicleTypeModels();
    // Go back before the first check, so that a failure below cannot leave later tests in the
    // wrong directory.
    ASSERT_EQ(chdir(cwd), 0);
    // A finished empty model and an untouched slot both have zero triangles. The floats per
    // vertex, set when a model is finished, tell them apart.
    auto finished = [](int slot) { return modelSlots[slot].floatsPerVertex == MODEL_FLOATS_PER_VERTEX; };
    EXPECT_TRUE(finished(vehicleModelSlots[4]));
    EXPECT_TRUE(finished(trafficModelSlots[4]));
    EXPECT_EQ(modelSlots[vehicleModelSlots[4]].triangleCount, 0);
    EXPECT_FALSE(finished(vehicleModelSlots[3]));
    EXPECT_FALSE(finished(vehicleModelSlots[VEHICLE_HELICOPTER]));
    EXPECT_FALSE(finished(trafficModelSlots[VEHICLE_VAN2]));
    EXPECT_TRUE(finished(vehicleModelSlots[17]));
    EXPECT_TRUE(finished(trafficModelSlots[17]));
    EXPECT_EQ(modelSlots[vehicleModelSlots[17]].triangleCount, 0);
    EXPECT_FALSE(finished(vehicleModelSlots[18]));  // no record 18
}

// ---------------------------------------------------------------------------
// The .tst variant with bounds and a sub-body hull
// ---------------------------------------------------------------------------

// A cube of half size 1 around centre (8 vertices, 6 quads facing out), plus
// `extra` further vertices on the cube's first corner.
void FillCubeMesh(Vec3 centre, int extra)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->vertexCount = 8 + extra;
    // k walks once round a square in x and z: (-1, -1), (1, -1), (1, 1), (-1, 1). The first four
    // corners are the bottom and the next four the top, so corner 6 is centre + (1, 1, 1).
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        w->vertexPositions[n] = {centre.x + ((k == 0 || k == 3) ? -1.0f : 1.0f), centre.y + (n < 4 ? -1.0f : 1.0f),
                                 centre.z + (k < 2 ? -1.0f : 1.0f)};
    }
    // Repeating corner 0 raises the vertex count without changing the cube's shape, and no face
    // names the added vertices unless a test asks for it.
    for (int n = 8; n < 8 + extra; n++)
        w->vertexPositions[n] = w->vertexPositions[0];
    // The corners are ordered so that (third - first) x (second - first) points outwards, the same
    // rule as for the train's normals. For {3, 2, 1, 0} it gives -y, the bottom.
    static const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    w->faceCount = 6;
    for (int f = 0; f < 6; f++)
        w->faces[f] = TstFace{4, {faces[f][0], faces[f][1], faces[f][2], faces[f][3]}, {}, 0};
}

// The defaults describe a file that loads: a header word of 2, then bounds, collision mesh, drawn
// mesh, second bounds and hull mesh. A test assigns a fresh BoundsFile and alters just the fields
// it is about.
struct BoundsFile
{
    int32_t header = 2;
    Vec3 origin1 = {1, 2, 3}, extent1 = {4, 5, 6};
    Vec3 origin2 = {1, 5, 1}, extent2 = {7, 8, 9};
    int hullExtra = 0;      // vertices past the hull cube's 8
    int hullFaces = 6;      // faces of the hull mesh kept (more repeat the last)
    int lastBlocks = 5;     // blocks written after the header
    int namePastHull = 0;   // hull face 0 names the mesh's last vertex
};

// WriteBoundsFile is passed as a plain function that receives only the stream, so its settings
// reach it through this global. Set it before calling SaveBoundsFile; it keeps its values until
// the next assignment.
BoundsFile boundsFile;

int WriteBoundsFile(BinaryStream* s)
{
    const BoundsFile& b = boundsFile;
    ModelFileWorkspace* w = &modelFileWorkspace;
    // A copy, because StreamInt32 takes a pointer to a word it may change, while b is const.
    int32_t header = b.header;
    StreamInt32(s, &header);
    int blocks = 0;
    w->boundsOrigin = b.origin1;
    w->boundsExtent = b.extent1;
    // The counter goes up whether or not the block is written, so lastBlocks cuts the file off at
    // one point: 4 drops just the hull mesh and 0 leaves the header alone.
    if (blocks++ < b.lastBlocks)
        SerializeBoundsBlock(s);
    FillCubeMesh(b.origin1, 0);  // collision mesh
    if (blocks++ < b.lastBlocks)
        SerializeMeshBlock(s);
    // Placed one above the first origin, so after that origin is taken off the cube is still off
    // centre and cannot be mistaken for the collision cube.
    FillCubeMesh({b.origin1.x, b.origin1.y + 1, b.origin1.z}, 0);  // drawn mesh
    // Two faces against the collision mesh's six tell the two apart. The count has to be set after
    // the fill, which puts it at 6.
    w->faceCount = 2;
    if (blocks++ < b.lastBlocks)
        SerializeMeshBlock(s);
    w->boundsOrigin = b.origin2;
    w->boundsExtent = b.extent2;
    if (blocks++ < b.lastBlocks)
        SerializeBoundsBlock(s);
    FillCubeMesh(b.origin2, b.hullExtra);  // the sub-body's hull
    // With hullFaces at 10, faces 6 to 9 become copies of faces 0 to 3.
    for (int f = 6; f < b.hullFaces; f++)
        w->faces[f] = w->faces[f % 6];
    if (b.hullFaces > 6)
        w->faceCount = b.hullFaces;
    if (b.namePastHull)
        w->faces[0].corners[3] = 8 + b.hullExtra - 1;
    if (blocks++ < b.lastBlocks)
        SerializeMeshBlock(s);
    // The results of the single calls are not looked at; a failure is reported through the
    // stream's error flag at the end.
    return !s->error;
}

// Writes the file as boundsFile describes it, then clears the workspace so that a load cannot find
// the last mesh still there. The name is fixed, so a second call in the same directory replaces
// the first file.
std::string SaveBoundsFile(const TempDir& dir)
{
    const std::string path = dir.path() + "/sub.tst";
    EXPECT_TRUE(SaveStreamedFile(path.c_str(), WriteBoundsFile));
    ResetModelFileWorkspace();
    return path;
}

TEST_F(VehicleModelsTest, BoundsVariantCentresTheMeshesAndBuildsTheSubBodyHull)
{
    TempDir dir;
    boundsFile = BoundsFile{};
    const std::string path = SaveBoundsFile(dir);
    const int type = 5;
    VehicleType& t = vehicleTypes[type];
    VehicleModel& m = vehicleModels[type];
    // These counts are set so that the load has something to overwrite: the panes must drop to 0
    // and the sub-bodies to 1.
    m.panelCount = 4;
    t.subBodyCount = 3;
    t.subBodies[1].mass = 55.0f;
    LoadVehicleModelTstWithHull(type, path.c_str());
    EXPECT_EQ(worldFileProblemCount, 0);

    // The collision cube around the first origin becomes the unit cube.
    ASSERT_EQ(m.collisionVertexCount, 8);
    // Corner 0 was written at (0, 1, 2), and less the origin (1, 2, 3) it is (-1, -1, -1).
    EXPECT_EQ(m.collisionVertices[0].x, -1.0f);
    EXPECT_EQ(m.collisionVertices[6].y, 1.0f);
    EXPECT_EQ(m.collisionFaceCount, 6);
    EXPECT_EQ(m.collisionFaces[1].corners[0], 7);
    // The extent of the first bounds, (4, 5, 6), goes into the inertia unchanged.
    EXPECT_EQ(t.inertia.x, 4.0f);
    EXPECT_EQ(t.inertia.z, 6.0f);
    // The drawn mesh is reduced by the first origin too, though the second
    // bounds follow it in the file.
    ASSERT_EQ(m.centredVertexCount, 8);
    // Corner 0 of the drawn cube was written with y = 3 - 1 = 2, and the first origin's 2 brings
    // it to 0. The second origin's 5 would have made it -3.
    EXPECT_EQ(m.centredVertices[0].y, 0.0f);
    EXPECT_EQ(m.centredVertices[4].y, 2.0f);
    EXPECT_EQ(m.polygonCount, 2);
    EXPECT_EQ(m.panelCount, 0);
    // Sub-body 0: offset (0, 3, -2), mass 100, inertia of the second extent.
    EXPECT_EQ(t.subBodyCount, 1);
    // The offset is the second origin less the first: (1 - 1, 5 - 2, 1 - 3).
    EXPECT_EQ(t.subBodies[0].offset.x, 0.0f);
    EXPECT_EQ(t.subBodies[0].offset.y, 3.0f);
    EXPECT_EQ(t.subBodies[0].offset.z, -2.0f);
    EXPECT_EQ(t.subBodies[0].mass, 100.0f);
    EXPECT_EQ(t.subBodies[0].inertia.y, 8.0f);
    EXPECT_EQ(t.subBodies[1].mass, 55.0f);  // only entry 0 is written
    // The hull cube around the second origin: 8 vertices, 6 faces, 12 edges.
    const ConvexHull& hull = m.subBodyHull;
    ASSERT_EQ(hull.vertexCount, 8);
    EXPECT_EQ(hull.vertices[0].x, -1.0f);
    EXPECT_EQ(hull.vertices[0].y, -1.0f);
    EXPECT_EQ(hull.vertices[6].z, 1.0f);
    EXPECT_EQ(hull.faceCount, 6);
    // Six faces of four edges give 24, and each edge of a cube is shared by two faces, which
    // leaves 12.
    EXPECT_EQ(hull.edgeCount, 12);
    EXPECT_EQ(hull.faces[0].normal.y, -1.0f);  // the bottom faces down

    // The settings from the first half stay in force, so the file differs from the good one just
    // in these two: 600 vertices, and a face that names the last of them.
    boundsFile.hullExtra = 600 - 8;
    boundsFile.namePastHull = 1;
    ResetModelFileWorkspace();
    const std::string big = SaveBoundsFile(dir);
    // A face naming vertex 599, past the 512 the hull keeps: refused whole.
    LoadVehicleModelTstWithHull(type, big.c_str());
    EXPECT_EQ(worldFileProblemCount, 1);
    // Eight is the count from the first load, so the refusal left the earlier hull in place.
    EXPECT_EQ(m.subBodyHull.vertexCount, 8);
}

// Having more than 512 vertices is no fault in itself. The surplus is dropped without a problem
// being counted, as long as no face needs a dropped vertex; here the faces name 0 to 7.
TEST_F(VehicleModelsTest, BoundsVariantKeepsTheFirst512HullVertices)
{
    TempDir dir;
    boundsFile = BoundsFile{};
    boundsFile.hullExtra = 600 - 8;
    boundsFile.hullFaces = 10;
    const std::string path = SaveBoundsFile(dir);
    LoadVehicleModelTstWithHull(6, path.c_str());
    EXPECT_EQ(worldFileProblemCount, 0);
    // A reference into the table, not a copy, so the checks after the second load see the new
    // hull.
    const ConvexHull& hull = vehicleModels[6].subBodyHull;
    EXPECT_EQ(hull.vertexCount, 512);
    EXPECT_EQ(hull.faceCount, 10);
    // The four repeated faces count as faces but bring no new edges, so the cube's 12 remain.
    EXPECT_EQ(hull.edgeCount, 12);
    // A second load replaces the hull whole.
    boundsFile = BoundsFile{};
    LoadVehicleModelTstWithHull(6, SaveBoundsFile(dir).c_str());
    EXPECT_EQ(hull.vertexCount, 8);
    EXPECT_EQ(hull.faceCount, 6);
}

// Without its hull mesh, the file still has four good blocks in front. Nothing of them may reach
// the model or the type, so the load must have read everything before it stores anything.
TEST_F(VehicleModelsTest, RefusedBoundsFilesChangeNothing)
{
    TempDir dir;
    const struct
    {
        const char* name;
        void (*change)(BoundsFile*);
        int problems;
    } cases[] = {
        {"a header word of 3", [](BoundsFile* b) { b->header = 3; }, 1},
        {"no hull mesh", [](BoundsFile* b) { b->lastBlocks = 4; }, 1},
        {"only the header", [](BoundsFile* b) { b->lastBlocks = 0; }, 1},
    };
    for (const auto& c : cases) {
        ResetVehicleTypeTables();
        ResetWorldFileProblems();
        boundsFile = BoundsFile{};
        c.change(&boundsFile);
        const std::string path = SaveBoundsFile(dir);
        // A good load would set the panes to 0 and the sub-bodies to 1, so 2 and 0 show that
        // neither was written.
        vehicleModels[4].panelCount = 2;
        vehicleTypes[4].subBodyCount = 0;
        LoadVehicleModelTstWithHull(4, path.c_str());
        EXPECT_EQ(vehicleModels[4].panelCount, 2) << c.name;
        EXPECT_EQ(vehicleModels[4].collisionVertexCount, 0) << c.name;
        EXPECT_EQ(vehicleTypes[4].subBodyCount, 0) << c.name;
        EXPECT_EQ(vehicleModels[4].subBodyHull.vertexCount, 0) << c.name;
        EXPECT_EQ(worldFileProblemCount, c.problems) << c.name;
    }
    ResetWorldFileProblems();
    LoadVehicleModelTstWithHull(4, (dir.path() + "/missing.tst").c_str());
    // The 2 is still the one set in the last case; the vehicle tables are not reset in between.
    EXPECT_EQ(vehicleModels[4].panelCount, 2);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(VehicleModelsTest, HullModelSplitsQuadsAndRecordSeventeenDrawsItsSubBodyHull)
{
    // The hull builder is shared state, so it is emptied first; the vertices added next then get
    // the indices 0 to 3 that the face uses.
    EmptyHullBuilder();
    for (int n = 0; n < 4; n++) {
        const Vec3 p = {(float)(n & 1), 0, (float)(n >> 1)};
        AddHullVertex(&p);
    }
    // The vertices lie in rows, (0, 0), (1, 0), (0, 1), (1, 1) in x and z, so going round the
    // square means 0, 1, 3, 2. The plain order 0 to 3 would cross over itself.
    const int32_t quad[4] = {0, 1, 3, 2};
    AddHullFace(4, quad);
    ASSERT_EQ(FinishHull(&vehicleModels[VEHICLE_PICKUP].subBodyHull), 1);

    TempDir empty;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // As in the empty-table test, the empty directory keeps files in the starting directory from
    // taking part, so the hull made above is the one drawn.
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    BuildVehicleTypeModels();
    ASSERT_EQ(chdir(cwd), 0);
    const int slot = vehiclePartModels[VEHICLE_PICKUP][0];
    EXPECT_EQ(slot, 132);
    // The quad is split from its first corner: 0, 1, 3, 2 becomes (0, 1, 3) and (0, 3, 2), two
    // triangles with the winding of the face.
    ASSERT_EQ(modelSlots[slot].triangleCount, 2);
    EXPECT_EQ(Triangle(slot, 0), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Triangle(slot, 1), (std::vector<int>{0, 3, 2}));
    for (int c = 0; c < 3; c++)
        EXPECT_EQ(UV(slot, 1, c), std::make_pair(16.5f, 0.0f));
}

}  // namespace
