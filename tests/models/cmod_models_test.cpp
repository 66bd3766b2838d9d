// CMod files: per-model corrections (worked values), triangles and texture
// coordinates by version, the unit-sphere rule, refusals, and round trips
// through the one stream function.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "models/cmod_models.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "records/item.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

namespace {

// Drives LoadCModModel with files made on the spot and checks the model slots, the item hulls and
// the problem count it leaves. A test describes a model as Vertex and Face lists, FillWorkspace
// copies them into the global cmodWorkspace, Save streams that to data/model, and the load brings
// the file back by name. The same workspace serves writing and reading, so it has to be filled
// again before each new Save. Damaged files are made by patching the bytes of a good one.
struct Vertex
{
    float x, y, z, u, v;
};

// The corner list may have any length, since the tests also need faces of 2, 5, 6 or 9 corners
// that make no triangles or are refused.
struct Face
{
    std::vector<int32_t> corners;
    int32_t quadFlag;
};

// Clears the workspace first, so nothing from an earlier model or load gets into the next file.
// Sizes are not checked here: the caller must stay within the workspace's arrays. The extras are
// simply 0, 1, 2 and so on.
void FillWorkspace(int version, const std::vector<Vertex>& vertices, const std::vector<Face>& faces, int extras = 0)
{
    ResetCModWorkspace();
    CModWorkspace* w = &cmodWorkspace;
    w->version = version;
    w->vertexCount = (int32_t)vertices.size();
    for (size_t i = 0; i < vertices.size(); i++) {
        w->positions[i] = {vertices[i].x, vertices[i].y, vertices[i].z};
        w->vertexUV[i][0] = vertices[i].u;
        w->vertexUV[i][1] = vertices[i].v;
        // An arbitrary marker; RoundTripKeepsEveryField looks for this 77, and for the 5 in
        // faceWord, after reading the file back.
        w->vertexWords[i] = 77;
    }
    w->faceCount = (int32_t)faces.size();
    for (size_t f = 0; f < faces.size(); f++) {
        w->faces[f].cornerCount = (int32_t)faces[f].corners.size();
        for (size_t c = 0; c < faces[f].corners.size(); c++)
            w->faces[f].corners[c] = faces[f].corners[c];
        w->faces[f].quadFlag = faces[f].quadFlag;
        w->faces[f].faceWord = 5;
    }
    w->extraCount = extras;
    for (int i = 0; i < extras; i++)
        w->extras[i] = i;
}

// Model tables, workspace and problem count are globals, so they are reset before each test. The
// member order matters: inDir is built from dir.path(), so dir has to come first.
class CModTest : public ::testing::Test
{
protected:
    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir

    void SetUp() override
    {
        ResetModelTables();
        ResetCModWorkspace();
        ResetWorldFileProblems();
        ASSERT_TRUE(inDir.ok());
        // Has to follow the check of inDir, because the folder is made relative to the working
        // folder.
        ASSERT_TRUE(MakeModelFolder());
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetCModWorkspace();
    }
    static bool MakeModelFolder() { return system("mkdir -p data/model") == 0; }

    // Writes whatever cmodWorkspace holds at this moment, through the same StreamCModFile that
    // reads files back.
    static void Save(const char* name)
    {
        const std::string path = std::string("data/model/") + name + ".cmo";
        ASSERT_TRUE(SaveStreamedFile(path.c_str(), StreamCModFile));
    }
    // Returns the position of corner m of triangle t. Each corner takes 8 floats, position first
    // and u, v at offsets 3 and 4, and corners are not shared between triangles: corner 2 of
    // triangle 1 starts at float (3 * 1 + 2) * 8 = 40.
    static Vec3 Position(int slot, int t, int m)
    {
        const float* c = &modelSlots[slot].vertices[(3 * t + m) * 8];
        return {c[0], c[1], c[2]};
    }
};

TEST_F(CModTest, CorrectionsGiveTheWorkedValues)
{
    struct Case
    {
        const char* name;
        int slot;
        Vec3 file, expected;
    };
    // Each row shows the half turn, which negates x and z, plus what its model adds. Female heads
    // and hair drop by 0.0546875 (0.5 to 0.4453125), male ones by 0.0234375 (0.5 to 0.4765625).
    // The walkie-talkie is scaled by 0.09375 (2 to 0.1875) and the cellphone by 0.125 (8 to -1).
    // The m16 moves by 0.03125 in z after the turn (-0.5 to -0.46875), and the ak47 only turns.
    const Case cases[] = {
        {"fhead1", headModels[0], {0, 0.5f, 0.2f}, {0, 0.4453125f, -0.2f}},
        {"mhead1", headModels[16], {0, 0.5f, 0.2f}, {0, 0.4765625f, -0.2f}},
        {"fhead5", headModels[15], {0, 0.5f, 0.2f}, {0, 0.4453125f, -0.2f}},  // the last female entry
        {"fhair1", hairModels[15], {0, 0.5f, 0.2f}, {0, 0.4453125f, -0.2f}},
        {"mhair1", hairModels[16], {0.3f, -0.25f, 0.7f}, {-0.3f, -0.2734375f, -0.7f}},  // the first male entry
        {"mhair9", hairModels[24], {0, 0.5f, 0.2f}, {0, 0.4765625f, -0.2f}},
        {"walkietalkie", itemModels[26], {1, 2, 3}, {-0.09375f, 0.1875f, -0.28125f}},
        {"m16", itemModels[3], {0.1f, 0, 0.5f}, {-0.1f, 0, -0.46875f}},
        {"cellphone", itemModels[25], {8, 0, 0}, {-1, 0, 0}},
        {"ak47", itemModels[1], {0.25f, 0.5f, -0.75f}, {-0.25f, 0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        // Only vertex 0 carries the tested point; the other two sit at the origin to complete a
        // triangle. The cellphone's 8 and the walkie-talkie's (1, 2, 3) lie outside the unit
        // sphere in the file, so their triangle survives only because the sphere is tested after
        // the scale.
        FillWorkspace(1, {{c.file.x, c.file.y, c.file.z, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {{{0, 1, 2}, 0}});
        Save(c.name);
        LoadCModModel(c.slot, -1, c.name);
        ASSERT_EQ(modelSlots[c.slot].triangleCount, 1) << c.name;
        const Vec3 p = Position(c.slot, 0, 0);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.name;
    }
}

TEST_F(CModTest, TrianglesAndTextureCoordinatesByVersion)
{
    const std::vector<Vertex> square = {{0, 0, 0, 0.1f, 0.2f}, {0.5f, 0, 0, 0.3f, 0.4f}, {0.5f, 0.5f, 0, 0.5f, 0.6f},
                                        {0, 0.5f, 0, 0.7f, 0.8f}};
    const int slot = itemModels[13];
    // Version 1: a quad gives (0, 1, 2), (0, 2, 3) with (0, 0); a triangle (1, 0).
    FillWorkspace(1, square, {{{0, 1, 2, 3}, 0}, {{3, 2, 1}, 0}, {{0, 1}, 0}, {{0, 1, 2, 3, 0}, 0}});
    Save("grenade");
    LoadCModModel(slot, -1, "grenade");
    const ModelSlot& s = modelSlots[slot];
    // Two triangles from the quad and one from the three-corner face; the faces of 2 and 5 corners
    // add none.
    ASSERT_EQ(s.triangleCount, 3);
    // Vertex numbers in the file's face order: the quad splits along its diagonal 0-2, and the
    // last face keeps its winding 3, 2, 1.
    const int32_t source[9] = {0, 1, 2, 0, 2, 3, 3, 2, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(s.sourceTriangles[i], source[i]);
    // Triangle 1 is the quad's second half and triangle 2 the three-corner face. The vertices' own
    // u, v, such as 0.5 and 0.6, must not show up in version 1.
    for (int m = 0; m < 3; m++) {
        EXPECT_EQ(s.vertices[(3 + m) * 8 + 3], 0.0f);
        EXPECT_EQ(s.vertices[(6 + m) * 8 + 3], 1.0f);
        EXPECT_EQ(s.vertices[(6 + m) * 8 + 4], 0.0f);
    }
    // Version 2 with quadFlag 1: the quad is dropped.
    FillWorkspace(2, square, {{{0, 1, 2, 3}, 1}, {{3, 2, 1}, 0}});
    Save("grenade");
    LoadCModModel(slot, -1, "grenade");
    // Only the three-corner face is left. s is a reference to the slot, so it shows the new load
    // without being fetched again.
    EXPECT_EQ(s.triangleCount, 1);
    // Version 3: every corner takes its vertex's u, v.
    FillWorkspace(3, square, {{{0, 1, 2, 3}, 0}});
    Save("grenade");
    LoadCModModel(slot, -1, "grenade");
    ASSERT_EQ(s.triangleCount, 2);
    EXPECT_EQ(s.vertices[2 * 8 + 3], 0.5f);  // corner 2 of triangle 0 is vertex 2
    EXPECT_EQ(s.vertices[2 * 8 + 4], 0.6f);
    EXPECT_EQ(s.vertices[5 * 8 + 3], 0.7f);  // corner 2 of triangle 1 is vertex 3
    // The builder keeps texture coordinates per file vertex, while the slot keeps them per corner.
    EXPECT_EQ(modelBuilder.vertexUV[3][1], 0.8f);
}

// The limit is inclusive: a vertex at distance 1 keeps the triangle, one at 1.01 loses it. This is
// not a refusal, as the slot is still replaced and reports the 3 vertices of the new model.
TEST_F(CModTest, ModelsBeyondTheUnitSphereKeepNoTriangles)
{
    const int slot = itemModels[35];
    FillWorkspace(1, {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}});
    Save("soccerball");
    LoadCModModel(slot, -1, "soccerball");
    EXPECT_EQ(modelSlots[slot].triangleCount, 1);
    FillWorkspace(1, {{0, 0, 1.01f, 0, 0}, {0, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}});
    Save("soccerball");
    LoadCModModel(slot, -1, "soccerball");
    EXPECT_EQ(modelSlots[slot].triangleCount, 0);
    EXPECT_EQ(modelSlots[slot].vertexCount, 3);
}

TEST_F(CModTest, RoundTripKeepsEveryField)
{
    // Version 3 is used because it also stores u, v. The face of five corners repeats vertices but
    // stays within the two that exist, and its flag of 9 shows that the value is kept as it is,
    // not reduced to 0 or 1.
    FillWorkspace(3, {{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 0, 1}}, {{{0, 1, 1, 0, 1}, 9}}, 3);
    Save("roundtrip");
    const CModWorkspace before = cmodWorkspace;
    // Without this reset the checks below would pass on the values FillWorkspace left behind, even
    // if nothing were read.
    ResetCModWorkspace();
    FILE* f = fopen("data/model/roundtrip.cmo", "rb");
    ASSERT_NE(f, nullptr);
    BinaryStream s;
    BeginFileReader(&s, f, -1);
    ASSERT_EQ(StreamCModFile(&s), 1);
    // No bytes left over means that reading consumed exactly what writing produced.
    EXPECT_EQ(StreamBytesLeft(&s), 0);
    fclose(f);
    const CModWorkspace& w = cmodWorkspace;
    EXPECT_EQ(w.version, 3);
    EXPECT_EQ(w.vertexCount, 2);
    EXPECT_EQ(w.positions[1].z, 6.0f);
    EXPECT_EQ(w.vertexUV[0][1], 0.75f);
    EXPECT_EQ(w.vertexWords[1], 77);
    EXPECT_EQ(w.faces[0].cornerCount, 5);
    EXPECT_EQ(std::memcmp(w.faces[0].corners, before.faces[0].corners, 5 * 4), 0);
    EXPECT_EQ(w.faces[0].quadFlag, 9);
    EXPECT_EQ(w.faces[0].faceWord, 5);
    EXPECT_EQ(w.extraCount, 3);
    EXPECT_EQ(w.extras[2], 2);
    // Size: 8 + 4 + 2 * 24 + 4 + (4 + 20 + 4 + 4) + 4 + 12.
    EXPECT_EQ(ReadWholeFile("data/model/roundtrip.cmo").size(), 8u + 4 + 48 + 4 + 32 + 4 + 12);
}

// Each damaged file must add exactly one problem line and leave the triangle from the good load in
// place, so nothing may reach the slot before the whole file has been accepted.
TEST_F(CModTest, BadFilesLeaveTheSlotAsItWas)
{
    const int slot = itemModels[11];
    FillWorkspace(2, {{0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}});
    Save("9mm");
    LoadCModModel(slot, -1, "9mm");
    ASSERT_EQ(modelSlots[slot].triangleCount, 1);
    const std::string good = ReadWholeFile("data/model/9mm.cmo");

    // Returns a patched copy, so every case differs from the good file in one value only.
    auto withInt = [&good](size_t at, int32_t v) {
        std::string b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // In version 2 a vertex takes 16 bytes, so the three end at 12 + 48 = 60, where the face count
    // stands. The first face's corner count follows at 64 and its first corner at 68. With no
    // extras, the extra count is the file's last 4 bytes.
    const size_t faceStart = 12 + 3 * 16;  // faceCount
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"magic case", std::string("CMOD") + good.substr(4)},
        {"version 0", withInt(4, 0)},
        {"version 4", withInt(4, 4)},
        {"truncated", good.substr(0, good.size() - 2)},
        {"negative vertex count", withInt(8, -3)},
        {"huge vertex count", withInt(8, 0x7FFFFFFF)},
        {"huge face count", withInt(faceStart, 40000)},
        {"nine corners", withInt(faceStart + 4, 9)},
        {"corner beyond the vertices", withInt(faceStart + 8, 3)},
        {"negative corner", withInt(faceStart + 8, -1)},
        {"huge extra count", withInt(good.size() - 4, 1000000)},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        dir.write("data/model/bad.cmo", c.bytes);
        // Cleared for every case, so that the count of 1 belongs to this load alone.
        ResetWorldFileProblems();
        LoadCModModel(slot, -1, "bad");
        EXPECT_EQ(modelSlots[slot].triangleCount, 1) << c.name;
        EXPECT_EQ(worldFileProblemCount, 1) << c.name;
    }
    // A missing file changes nothing and says nothing.
    ResetWorldFileProblems();
    LoadCModModel(slot, -1, "missing");
    EXPECT_EQ(modelSlots[slot].triangleCount, 1);
    EXPECT_EQ(worldFileProblemCount, 0);
    // A long extra list is read past without a change.
    FillWorkspace(2, {{0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}, {{2, 1, 0}, 0}});
    Save("9mm");
    // Turns the extra count from 0 into 2000 and appends the 8000 bytes it promises. The model has
    // two triangles this time, so a change from 1 to 2 proves that the load went through.
    std::string longExtras = ReadWholeFile("data/model/9mm.cmo");
    const int32_t count = 2000;
    std::memcpy(&longExtras[longExtras.size() - 4], &count, 4);
    longExtras += std::string(4 * 2000, '\x01');
    dir.write("data/model/9mm.cmo", longExtras);
    LoadCModModel(slot, -1, "9mm");
    EXPECT_EQ(modelSlots[slot].triangleCount, 2);
}

// Item mode scales every file position by 0.375 and nothing else (no slot
// correction, no half turn, even in the phone's slot), makes the triangles
// as a plain model does, and gives the item type's hull the scaled vertices
// and one face per file face, whatever its corner count or quad flag.
TEST_F(CModTest, ItemModeScalesForTheItemAndFillsTheTypesHull)
{
    // Unrelated to the slot used below, which shows that the hull is chosen by the type argument
    // and not by the model slot.
    const int type = 41;
    ItemModelHull* hull = &itemTypes[type].modelHull;
    *hull = ItemModelHull{};
    // Vertex 0 is about 2.47 from the origin and vertex 3 about 2.04. Scaled by 0.375 they come to
    // about 0.92 and 0.76, so the model passes the sphere test only after scaling.
    const std::vector<Vertex> file = {
        {0.8f, -1.2f, 2.0f, 0, 0}, {-0.4f, 0.6f, 0.2f, 0, 0}, {1.6f, 0.4f, -0.8f, 0, 0}, {0.0f, -2.0f, 0.4f, 0, 0}};
    FillWorkspace(2, file, {{{0, 1, 2}, 0}, {{0, 1, 2, 3}, 1}, {{3, 2, 1, 0, 2}, 0}, {{1, 2}, 0}});
    Save("cellphone");
    const int slot = itemModels[25];
    LoadCModModel(slot, type, "cellphone");

    ASSERT_EQ(modelSlots[slot].triangleCount, 1);   // only the triangle: the flagged quad is left out
    ASSERT_EQ(hull->pointCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(hull->points[i].x, 0.375f * file[i].x) << i;
        EXPECT_FLOAT_EQ(hull->points[i].y, 0.375f * file[i].y) << i;
        EXPECT_FLOAT_EQ(hull->points[i].z, 0.375f * file[i].z) << i;
        EXPECT_FLOAT_EQ(modelBuilder.positions[i].x, 0.375f * file[i].x) << i;
    }
    // 1.6, 0.4 and -0.8 times 0.375, with the signs of x and z kept because item mode does not
    // turn the model.
    const Vec3 corner = Position(slot, 0, 2);   // corner 2 of the triangle is vertex 2
    EXPECT_FLOAT_EQ(corner.x, 0.6f);
    EXPECT_FLOAT_EQ(corner.y, 0.15f);
    EXPECT_FLOAT_EQ(corner.z, -0.3f);
    ASSERT_EQ(hull->faceCount, 4);
    const std::vector<std::vector<int32_t>> faces = {{0, 1, 2}, {0, 1, 2, 3}, {3, 2, 1, 0, 2}, {1, 2}};
    for (int f = 0; f < 4; f++) {
        ASSERT_EQ(hull->faces[f].cornerCount, (int32_t)faces[f].size()) << f;
        for (size_t c = 0; c < faces[f].size(); c++)
            EXPECT_EQ(hull->faces[f].corners[c], faces[f][c]) << f << " " << c;
    }

    // The plain load of the same file into the same slot: the phone's scale
    // and the half turn, and no hull.
    *hull = ItemModelHull{};
    FillWorkspace(2, {{6, 0, 4, 0, 0}, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}, {{{0, 1, 2}, 0}});
    Save("cellphone");
    // A type of -1 selects the plain load. The phone's 0.125 gives 6 to 0.75 and 4 to 0.5, and the
    // half turn makes both negative.
    LoadCModModel(slot, -1, "cellphone");
    ASSERT_EQ(modelSlots[slot].triangleCount, 1);
    EXPECT_FLOAT_EQ(Position(slot, 0, 0).x, -0.75f);
    EXPECT_FLOAT_EQ(Position(slot, 0, 0).z, -0.5f);
    EXPECT_EQ(hull->pointCount, 0);
    EXPECT_EQ(hull->faceCount, 0);
}

// Item mode keeps the unit-sphere rule after its scale (2.6 units is 0.975,
// 2.7 units 1.0125: vertices kept, no triangles, no hull faces), and refuses
// a model that overfills the hull, with one line and the slot and the type
// as they were; a plain model of the same size loads.
TEST_F(CModTest, ItemModeKeepsTheSphereRuleAndRefusesWhatOverfillsTheHull)
{
    const int type = 8;
    ItemModelHull* hull = &itemTypes[type].modelHull;
    // Makes a model of any size from points close to (0, 0.5, 0), well inside the sphere, so that
    // only the counts matter. Face k begins at vertex k, and the modulo keeps corners valid when
    // there are more faces than vertices: with 3 vertices, face 64 uses 1, 2, 0.
    auto fan = [](int vertices, int faces, int corners) {
        std::vector<Vertex> v;
        for (int i = 0; i < vertices; i++)
            v.push_back({0.01f * (float)(i % 7), 0.5f, -0.02f * (float)(i % 5), 0, 0});
        std::vector<Face> f;
        for (int k = 0; k < faces; k++) {
            Face face{{}, 0};
            for (int c = 0; c < corners; c++)
                face.corners.push_back((k + c) % vertices);
            f.push_back(face);
        }
        return std::make_pair(v, f);
    };
    // The rows stand on both sides of each hull limit: 64 points, 64 faces and 5 corners fit,
    // while 65, 65 and 6 are refused. The five-corner row fills 64 hull faces yet gives no
    // triangles, since only faces of three or four corners are drawn.
    const struct {
        const char* what;
        int vertices, faces, corners, itemType;
        float farZ;
        bool refused;
        int triangles, hullFaces;
    } cases[] = {
        {"within the sphere", 3, 1, 3, type, 2.6f, false, 1, 1},
        {"beyond the sphere", 3, 1, 3, type, 2.7f, false, 0, 0},
        {"64 vertices, 64 faces of 5 corners", 64, 64, 5, type, 0.0f, false, 0, 64},
        {"65 vertices", 65, 1, 3, type, 0.0f, true, 0, 0},
        {"65 faces", 3, 65, 3, type, 0.0f, true, 0, 0},
        {"a face of 6 corners", 6, 1, 6, type, 0.0f, true, 0, 0},
        {"65 vertices as a plain model", 65, 65, 3, -1, 0.0f, false, 65, 0},
    };
    const int slot = itemModels[13];
    for (const auto& c : cases) {
        auto model = fan(c.vertices, c.faces, c.corners);
        if (c.farZ != 0.0f)
            model.first[0] = {0, 0, c.farZ, 0, 0};
        FillWorkspace(1, model.first, model.second);
        Save("grenade");
        *hull = ItemModelHull{};
        hull->pointCount = 7;   // what an earlier load left
        // Neither 99 nor the 7 above fits any model here, so finding both after a refusal proves
        // that slot and hull were left alone.
        modelSlots[slot].triangleCount = 99;
        ResetWorldFileProblems();
        LoadCModModel(slot, c.itemType, "grenade");
        EXPECT_EQ(worldFileProblemCount, c.refused ? 1 : 0) << c.what;
        if (c.refused) {
            EXPECT_EQ(modelSlots[slot].triangleCount, 99) << c.what;
            EXPECT_EQ(hull->pointCount, 7) << c.what;
            continue;
        }
        EXPECT_EQ(modelSlots[slot].triangleCount, c.triangles) << c.what;
        // A plain load must leave the hull's 7 as it was. Beyond the sphere the points are still
        // stored, and only the faces are dropped.
        EXPECT_EQ(hull->pointCount, c.itemType >= 0 ? c.vertices : 7) << c.what;
        EXPECT_EQ(hull->faceCount, c.hullFaces) << c.what;
    }
    *hull = ItemModelHull{};
}

}  // namespace

namespace {

// A file larger than the layout holds (a sparse one costs nothing on the
// disk, and its extras would be read past for gigabytes) is refused with its
// size before a byte of it is read; one of exactly the largest size is read.
TEST_F(CModTest, AFileLargerThanTheLayoutHoldsIsRefusedWithItsSize)
{
    const int slot = itemModels[11];
    FillWorkspace(2, {{0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}});
    Save("9mm");
    LoadCModModel(slot, -1, "9mm");
    ASSERT_EQ(modelSlots[slot].triangleCount, 1);

    // One byte over the limit, then 2 to the power 31, which no longer fits a signed 32-bit size,
    // then the limit itself, which must pass.
    const struct {
        int64_t size;
        int refused;
    } cases[] = {{CMOD_FILE_MAX_BYTES + 1, 1}, {2147483648LL, 1}, {CMOD_FILE_MAX_BYTES, 0}};
    for (const auto& c : cases) {
        FillWorkspace(2, {{0, 0, 0, 0, 0}, {0.5f, 0, 0, 0, 0}, {0, 0.5f, 0, 0, 0}}, {{{0, 1, 2}, 0}, {{2, 1, 0}, 0}});
        Save("big");
        // Extends the saved model with zero bytes up to the wanted size. The model at the front
        // stays whole, so the size is the only ground for refusing it.
        ASSERT_EQ(truncate("data/model/big.cmo", (off_t)c.size), 0);
        // Empties the slot left by the load before, so that two triangles in the accepted case can
        // come only from this file.
        ResetModelTables();
        ResetWorldFileProblems();
        LoadCModModel(slot, -1, "big");
        EXPECT_EQ(worldFileProblemCount, c.refused) << c.size;
        if (c.refused) {
            EXPECT_EQ(std::string(lastWorldFileProblem), "Model data/model/big.cmo refused: it has " +
                                                             std::to_string(c.size) +
                                                             " bytes, more than its format holds");
        } else {
            EXPECT_EQ(modelSlots[slot].triangleCount, 2);
        }
    }
}

}  // namespace
