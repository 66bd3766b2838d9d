// Item model files: .it3 mesh and hulls, .itm points and the unit-sphere
// rule, round trips through the one stream function, refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "items/item.h"
#include "models/item_model_files.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "support/temp_dir.h"

namespace {

// Writes .it3 and .itm files from hand-filled global workspaces and loads them back into item
// types, then checks the meshes, hulls and hold points that result. One stream function per format
// does the saving, and the same layout is read again by the loader, so the file on disk is the
// only link between the two halves once a test has cleared the workspace. Patched copies of a good
// file test refusal: the type must keep the mesh of its last good load. The last test carries
// loaded types on into model slots. The workspaces, item types and problem counter are globals, so
// the fixture resets the workspaces around each test and the counter before it.
class ItemModelFilesTest : public ::testing::Test
{
protected:
    TempDir dir;
    void SetUp() override
    {
        ResetItemModelFiles();
        ResetModelFileWorkspace();
        ResetWorldFileProblems();
    }
    void TearDown() override
    {
        ResetItemModelFiles();
        ResetModelFileWorkspace();
    }

    // A unit box of 8 vertices, one quad with distinct corner uv, one hull
    // of 8 points with a quad face and a collinear triangle face.
    static void FillIt3()
    {
        // The polygons are a quad and a triangle because the loader cuts polygons into fans: 2 + 1
        // = 3 triangles. Vertex 7 is (1, 1, 0.5), 1.5 from the origin, and the triangles still
        // load, so the distance rule seen with .itm files does not drop them here.
        It3MeshBlock& m = it3Workspace.meshes[0];
        m.vertexCount = 8;
        for (int n = 0; n < 8; n++)
            m.positions[n] = {(float)(n & 1), (float)((n >> 1) & 1), (float)(n >> 2) * 0.5f};
        m.polygonCount = 2;
        // Eight different uv values let a test tell which polygon corner each triangle corner was
        // taken from.
        m.polygons[0] = {4, {4, 5, 6, 7}, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}};
        m.polygons[1] = {3, {0, 1, 2, 0}, {{1, 0}, {1, 0}, {1, 0}, {0, 0}}};
        ModelFileWorkspace* w = &modelFileWorkspace;
        // The hull points are numbered by bits: bit 0 is x, bit 1 is y, bit 2 is z. Point 6 is
        // therefore (0, 1, 1), and points 0 to 3 lie on z = 0.
        w->hullPointCount = 8;
        for (int n = 0; n < 8; n++)
            w->hullPoints[n] = {(float)(n & 1), (float)((n >> 1) & 1), (float)(n >> 2)};
        w->hullCount = 1;
        // The offset of 0.5 in y must come back as the centre of the hull part.
        w->hulls[0].position = {0, 0.5f, 0};
        w->hulls[0].indexCount = 8;
        for (int n = 0; n < 8; n++)
            w->hulls[0].indices[n] = n;
        w->hulls[0].faceCount = 2;
        w->hulls[0].faces[0] = {4, {0, 2, 3, 1}};
        w->hulls[0].faces[1] = {3, {0, 1, 1}};  // degenerate
    }

    // Writes whatever the global workspace holds at the time of the call, so a test must fill it
    // first. A failed save is reported with EXPECT, since ASSERT can't be used in a function that
    // returns a value.
    std::string Save(const char* name, int (*stream)(BinaryStream*))
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(SaveStreamedFile(path.c_str(), stream));
        return path;
    }
};

TEST_F(ItemModelFilesTest, It3MeshUvHullsEdgesAndNormals)
{
    FillIt3();
    const std::string path = Save("computer.it3", StreamIt3File);
    // Both workspaces are emptied after the save, so the values checked below can only have come
    // from the file.
    ResetModelFileWorkspace();
    std::memset(&it3Workspace, 0, sizeof it3Workspace);
    LoadItemModelIt3(ITEM_COMPUTER, path.c_str());
    const ItemType& t = itemTypes[ITEM_COMPUTER];
    ASSERT_EQ(t.renderMesh.vertexCount, 8);
    ASSERT_EQ(t.renderMesh.faceCount, 3);
    // Each polygon is cut as a fan from its first corner: (4, 5, 6, 7) gives (4, 5, 6) and (4, 6,
    // 7), and the triangle follows unchanged.
    const int faces[9] = {4, 5, 6, 4, 6, 7, 0, 1, 2};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(t.renderMesh.faces[i], faces[i]) << i;
    // Six floats per triangle, in fan order. Triangle 1 starts at index 6 and repeats corner 0
    // (0.1, 0.2), then has corners 2 and 3.
    const float* uv = itemModelTriangleUV[ITEM_COMPUTER];
    const float expected[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(uv[i], expected[i]) << i;
    // The uv of an .it3 mesh belongs to polygon corners, so the per-vertex uv stays zero.
    for (int v = 0; v < 8; v++)
        EXPECT_EQ(t.renderMesh.uvs[2 * v], 0.0f);
    ASSERT_EQ(t.collisionMesh.partCount, 1);
    const ItemMeshPart& hull = t.collisionMesh.parts[0];
    // The two faces use points 0 to 3 only, yet there are 12 edges and edge 4 reaches point 4. The
    // edges of this 8-point hull therefore do not come from its face list.
    EXPECT_EQ(hull.edgeCount, 12);
    EXPECT_EQ(hull.edges[4].a, 0);
    EXPECT_EQ(hull.edges[4].b, 4);
    EXPECT_EQ(hull.edges[11].a, 7);
    EXPECT_EQ(hull.edges[11].b, 4);
    // Face (0, 2, 3, 1) on z = 0: (p2 - p0) x (p1 - p0) is +z.
    EXPECT_EQ(hull.faces[0].normal.z, 1.0f);
    // Face (0, 1, 1) repeats a point, so its cross product is zero. The normal has to stay zero,
    // because dividing by that length would give NaN.
    EXPECT_EQ(hull.faces[1].normal.x, 0.0f);
    EXPECT_EQ(hull.faces[1].normal.y, 0.0f);
    EXPECT_EQ(hull.faces[1].normal.z, 0.0f);
    EXPECT_EQ(hull.centre.y, 0.5f);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(ItemModelFilesTest, It3RefusalsLeaveTheTypeAsItWas)
{
    FillIt3();
    const std::string good = ReadWholeFile(Save("good.it3", StreamIt3File));
    LoadItemModelIt3(ITEM_CUBEWALL, dir.file("good.it3").c_str());
    // The good load sets the state that each refusal below must leave in place, recognised by its
    // 3 triangles.
    ASSERT_EQ(itemTypes[ITEM_CUBEWALL].renderMesh.faceCount, 3);
    // Returns a copy of the good file with one 4-byte integer replaced at a byte offset. The good
    // bytes stay unchanged, so each case has a single difference.
    auto withInt = [&good](size_t at, int32_t v) {
        std::string b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // The sum follows the file in order: file version and tag, mesh version and vertex count, 8
    // positions, polygon count, then a quad and a triangle with 12 bytes per corner, then the
    // second tag. That makes 16 + 96 + 4 + 52 + 40 + 4 = 212, with the second tag at 208.
    const size_t hullStart = 8 + 8 + 8 * 12 + 4 + (4 + 4 * 12) + (4 + 3 * 12) + 4;  // hull version word
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"file version 2", withInt(0, 2)},
        {"first tag 1", withInt(4, 1)},
        {"mesh version 1", withInt(8, 1)},
        {"513 vertices", withInt(12, 513)},
        {"corner beyond the vertices", withInt(12 + 96 + 4 + 4, 8)},
        {"five corners", withInt(12 + 96 + 4, 5)},
        {"second tag 0", withInt(hullStart - 4, 0)},
        {"face of 5 indices", withInt(good.size() - 4 * 4, 5)},
        {"truncated", good.substr(0, good.size() - 2)},
    };
    for (const auto& c : cases) {
        dir.write("bad.it3", c.bytes);
        // The counter is cleared for each case, so exactly one problem per refused file can be
        // checked.
        ResetWorldFileProblems();
        LoadItemModelIt3(ITEM_CUBEWALL, dir.file("bad.it3").c_str());
        EXPECT_EQ(itemTypes[ITEM_CUBEWALL].renderMesh.faceCount, 3) << c.name;
        EXPECT_EQ(worldFileProblemCount, 1) << c.name;
    }
    LoadItemModelIt3(ITEM_CUBEWALL, dir.file("missing.it3").c_str());
    EXPECT_EQ(itemTypes[ITEM_CUBEWALL].renderMesh.faceCount, 3);
}

TEST_F(ItemModelFilesTest, ItmPointsOriginAndTheUnitSphere)
{
    ItmFile* f = &itmFile;
    // The origin is not zero, so the checks can see that it is subtracted: point (1, 1.5, 1) must
    // load as (0, 0.5, 0).
    f->origin = {1, 1, 1};
    f->inverseInertia = {2, 4, 8};
    f->pointCount = 4;
    f->points[0] = {1, {1, 1.5f, 1}};
    f->points[1] = {2, {0, 0, 0}};
    f->points[2] = {2, {1, 1, 2}};  // the later kind 2 wins
    f->points[3] = {3, {5, 5, 5}};  // kind 3 sets nothing
    f->vertexCount = 4;
    f->positions[0] = {1, 1, 1};
    f->positions[1] = {1.5f, 1, 1};
    f->positions[2] = {1.5f, 1.5f, 1};
    f->positions[3] = {1, 1.5f, 1};
    f->uvs[2][0] = 0.75f;
    f->polygonCount = 1;
    f->polygons[0][0] = 4;
    for (int c = 0; c < 4; c++)
        f->polygons[0][1 + c] = c;
    const std::string path = Save("uzi.itm", StreamItmFile);
    std::memset(&itmFile, 0, sizeof itmFile);
    // Kind 3 is present in the file, so a marker value in the muzzle shows that the loader doesn't
    // write it there.
    itemTypes[ITEM_UZI].muzzle = {9, 9, 9};
    LoadItemTypeItm(ITEM_UZI, path.c_str());
    const ItemType& t = itemTypes[ITEM_UZI];
    EXPECT_EQ(t.holdOffsets[0].y, 0.5f);
    EXPECT_EQ(t.holdOffsets[0].x, 0.0f);
    // The later kind 2 point gives 2 - 1 = 1 in z. The earlier one would have given 0 - 1 = -1.
    EXPECT_EQ(t.holdOffsets[1].z, 1.0f);
    EXPECT_EQ(t.muzzle.x, 9.0f);
    EXPECT_EQ(t.filePointCount, 4);
    // Point 3 sets no offset but is still kept in the type's own list, also relative to the
    // origin: 5 - 1 = 4.
    EXPECT_EQ(t.filePoints[3].point.x, 4.0f);
    EXPECT_EQ(t.fileInertia.z, 8.0f);
    ASSERT_EQ(t.renderMesh.faceCount, 2);
    // The quad becomes (0, 1, 2) and (0, 2, 3), so the last of the six indices is 3.
    EXPECT_EQ(t.renderMesh.faces[5], 3);
    EXPECT_EQ(t.renderMesh.positions[2].x, 0.5f);
    // An .itm file has uv per vertex, two floats each, so index 4 is the u of vertex 2.
    EXPECT_EQ(t.renderMesh.uvs[4], 0.75f);

    // A vertex 1.5 from the origin: the vertices stay, the triangles go.
    f->positions[3] = {1, 1, 2.5f};
    // Loading filled itmFile again after the memset, so the origin, counts and polygon are still
    // there for this second save and just the changed fields are set.
    f->points[0] = {1, {1, 1.5f, 1}};
    const std::string far = Save("melon.itm", StreamItmFile);
    LoadItemTypeItm(ITEM_WATERMELON, far.c_str());
    EXPECT_EQ(itemTypes[ITEM_WATERMELON].renderMesh.vertexCount, 4);
    EXPECT_EQ(itemTypes[ITEM_WATERMELON].renderMesh.faceCount, 0);
    EXPECT_EQ(itemTypes[ITEM_WATERMELON].renderMesh.positions[3].z, 1.5f);

    // A corner beyond the vertices is refused whole.
    std::string bad = ReadWholeFile(path);
    const int32_t index = 4;
    // The last four bytes of the file are the last corner index. With 4 vertices the valid indices
    // are 0 to 3, so 4 is the first value out of range.
    std::memcpy(&bad[bad.size() - 4], &index, 4);
    dir.write("bad.itm", bad);
    LoadItemTypeItm(ITEM_UZI, dir.file("bad.itm").c_str());
    EXPECT_EQ(itemTypes[ITEM_UZI].renderMesh.faceCount, 2);
    // The counter has not been reset since SetUp, so a total of one also shows that dropping the
    // triangles of the melon file was not counted as a problem.
    EXPECT_EQ(worldFileProblemCount, 1);
}

TEST_F(ItemModelFilesTest, ItemTypeModelsBySlot)
{
    // The fixture doesn't touch the model tables, so this test empties them itself, here and again
    // at its end.
    ResetModelTables();
    FillIt3();
    const std::string it3 = Save("computer.it3", StreamIt3File);
    LoadItemModelIt3(ITEM_COMPUTER, it3.c_str());
    LoadItemModelIt3(ITEM_TABLETEST2, it3.c_str());
    LoadItemModelIt3(ITEM_CUBEWALL, it3.c_str());
    BuildItemTypeModel(ITEM_COMPUTER, itemModels[ITEM_COMPUTER]);
    // The first argument picks the loaded mesh and the second the slot to fill, so the computer's
    // mesh can also be built into the arcade slot.
    BuildItemTypeModel(ITEM_COMPUTER, itemModels[ITEM_ARCADE]);
    BuildItemTypeModel(ITEM_TABLETEST2, itemModels[ITEM_TABLETEST2]);
    BuildItemTypeModel(ITEM_CUBEWALL, itemModels[ITEM_CUBEWALL]);
    // A slot holds three vertices per triangle with 8 floats each: the position at 0 to 2 and the
    // uv at 3 and 4. Triangle 1, corner 2 starts at float (3 + 2) * 8 = 40.
    auto corner = [](int slot, int t, int m) { return &modelSlots[slot].vertices[(3 * t + m) * 8]; };
    for (int slot : {itemModels[ITEM_COMPUTER], itemModels[ITEM_ARCADE]}) {
        ASSERT_EQ(modelSlots[slot].triangleCount, 3);
        EXPECT_EQ(corner(slot, 1, 2)[3], 0.7f);  // (c0, c2, c3): corner 2 is polygon corner 3
        EXPECT_EQ(corner(slot, 1, 2)[4], 0.8f);
    }
    EXPECT_EQ(corner(itemModels[ITEM_TABLETEST2], 1, 2)[3], 0.0f);  // vertex uv of an .it3 model
    for (int t = 0; t < 3; t++)
        for (int m = 0; m < 3; m++) {
            // This model ignores the uv of its file and has one fixed point of the texture at each
            // corner, which gives it a single colour.
            EXPECT_EQ(corner(itemModels[ITEM_CUBEWALL], t, m)[3], 0.09375f);
            EXPECT_EQ(corner(itemModels[ITEM_CUBEWALL], t, m)[4], 0.90625f);
        }

    ItmFile* f = &itmFile;
    *f = ItmFile{};
    f->vertexCount = 3;
    f->positions[0] = {0.1f, 0.2f, 0.3f};
    f->positions[1] = {0, 0, 0};
    f->positions[2] = {0, 0.1f, 0};
    f->polygonCount = 1;
    f->polygons[0][0] = 3;
    f->polygons[0][1] = 0;
    f->polygons[0][2] = 1;
    f->polygons[0][3] = 2;
    const std::string itm = Save("melon.itm", StreamItmFile);
    LoadItemTypeItm(ITEM_WATERMELON, itm.c_str());
    // Both types load the same file, so the different sizes checked below come from the model
    // build and not from the data.
    LoadItemTypeItm(ITEM_UZI, itm.c_str());
    BuildItemTypeModel(ITEM_WATERMELON, itemModels[ITEM_WATERMELON]);
    // The watermelon is built 1.5 times as large as its file: 0.1, 0.2, 0.3 become 0.15, 0.3,
    // 0.45. The product is rounded, hence the tolerant comparison, while the unscaled uzi is
    // compared exactly.
    EXPECT_FLOAT_EQ(corner(itemModels[ITEM_WATERMELON], 0, 0)[0], 0.15f);
    EXPECT_FLOAT_EQ(corner(itemModels[ITEM_WATERMELON], 0, 0)[1], 0.3f);
    EXPECT_FLOAT_EQ(corner(itemModels[ITEM_WATERMELON], 0, 0)[2], 0.45f);
    BuildItemTypeModel(ITEM_UZI, itemModels[ITEM_UZI]);
    EXPECT_EQ(corner(itemModels[ITEM_UZI], 0, 0)[0], 0.1f);
    ResetModelTables();
}

}  // namespace
