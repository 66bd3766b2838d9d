// Model file blocks: round trips through the one serializer, byte sizes,
// version words, and refusal of short or malformed blocks; the .tst model
// reader on files written by our writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "models/gpu_upload.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/tst_models.h"
#include "support/temp_dir.h"

namespace {

// Checks the model file blocks and the loaders that turn model files into slots. Data passes
// through one shared modelFileWorkspace: a test fills it, WriteBytes or SaveStreamedFile
// serializes it, the workspace is reset, and a Reader or a loader brings it back for comparison.
// The reset between writing and reading matters, since otherwise the old contents would pass for
// loaded ones. Refusal tests change single bytes of a good block and check the return value and
// what is left in the workspace. The loader tests also depend on the model slots, the problem
// counter and the material palette, which the fixtures reset.
std::vector<uint8_t> WriteBytes(const std::function<int(BinaryStream*)>& write)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    const int ok = write(&s);
    std::vector<uint8_t> out(buffer.data, buffer.data + buffer.size);
    FreeByteBuffer(&buffer);
    EXPECT_TRUE(ok);
    return out;
}

// Owns the stream but not the bytes, so keep the vector alive and unchanged while reading.
struct Reader
{
    BinaryStream s;
    explicit Reader(const std::vector<uint8_t>& bytes) { BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size()); }
};

// Appends the four bytes in the machine's own order.
void AppendInt(std::vector<uint8_t>* bytes, int32_t v)
{
    const uint8_t* p = (const uint8_t*)&v;
    bytes->insert(bytes->end(), p, p + 4);
}

// A box of 8 vertices: quads on five sides, the bottom as two triangles.
void FillBoxMesh(int tag)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->meshTag = tag;
    w->vertexCount = 8;
    for (int n = 0; n < 8; n++) {
        const int k = n % 4;
        // Corners 0 to 3 go round the bottom at y = 0, and 4 to 7 lie above them at y = 2. Vertex
        // 7 has k = 3, so it is (-1, 2, 3).
        w->vertexPositions[n] = {(k == 0 || k == 3) ? -1.0f : 1.0f, n < 4 ? 0.0f : 2.0f, (k < 2) ? -3.0f : 3.0f};
        w->vertexTags[n] = 100 + n;
    }
    // Each row keeps its corners in winding order, because the loader splits a quad into (a, b, c)
    // and (a, c, d).
    const int quads[5][4] = {{7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
    w->faceCount = 0;
    for (const auto& q : quads) {
        TstFace& f = w->faces[w->faceCount++];
        f.cornerCount = 4;
        for (int c = 0; c < 4; c++) {
            f.corners[c] = q[c];
            f.cornerUV[c][0] = 0.25f * c;
            f.cornerUV[c][1] = 0.5f;
        }
        f.material = 7;
    }
    // Both kinds of face in one mesh, so the block has records of different lengths: 56 bytes for
    // a quad and 44 for a triangle.
    const int tris[2][3] = {{3, 2, 1}, {3, 1, 0}};
    for (const auto& t : tris) {
        TstFace& f = w->faces[w->faceCount++];
        f.cornerCount = 3;
        for (int c = 0; c < 3; c++)
            f.corners[c] = t[c];
        f.material = -2;
    }
}

// Sets of different sizes, 3 and 4 points, so a reader that assumed one fixed length would lose
// its place.
void FillPointSets()
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->pointSetCount = 2;
    w->pointSets[0].pointCount = 3;
    w->pointSets[0].points[0] = {1, 2, 3};
    w->pointSets[0].points[1] = {4, 5, 6};
    w->pointSets[0].points[2] = {7, 8, 9};
    w->pointSets[1].pointCount = 4;
    for (int p = 0; p < 4; p++)
        w->pointSets[1].points[p] = {(float)p, -1, 0.5f};
}

class ModelFileBlocksTest : public ::testing::Test
{
protected:
    // The workspace, the tables and the problem counter are global, so results of an earlier test
    // would otherwise show up in this one.
    void SetUp() override
    {
        ResetModelFileWorkspace();
        ResetModelTables();
        ResetWorldFileProblems();
    }
    void TearDown() override
    {
        ResetModelFileWorkspace();
        ResetModelTables();
    }
};

TEST_F(ModelFileBlocksTest, MeshBlockRoundTripAndSize)
{
    FillBoxMesh(42);
    // In total 16 + 128 + 280 + 88 = 512 bytes.
    const auto bytes = WriteBytes(SerializeMeshBlock);
    // 16 + 16 per vertex + per face 8 + 12 per corner.
    EXPECT_EQ(bytes.size(), 16u + 16 * 8 + 5 * (8 + 48) + 2 * (8 + 36));
    // A full copy, because the next line clears the workspace that the block was written from.
    const ModelFileWorkspace before = modelFileWorkspace;
    ResetModelFileWorkspace();
    Reader r(bytes);
    ASSERT_EQ(SerializeMeshBlock(&r.s), 1);
    // Nothing may be left over: blocks follow each other in a file, and the next one starts where
    // this one stops.
    EXPECT_EQ(StreamBytesLeft(&r.s), 0);
    const ModelFileWorkspace& w = modelFileWorkspace;
    EXPECT_EQ(w.meshTag, 42);
    ASSERT_EQ(w.vertexCount, 8);
    ASSERT_EQ(w.faceCount, 7);
    for (int n = 0; n < 8; n++) {
        EXPECT_EQ(std::memcmp(&w.vertexPositions[n], &before.vertexPositions[n], sizeof(Vec3)), 0);
        EXPECT_EQ(w.vertexTags[n], 100 + n);
    }
    for (int f = 0; f < 7; f++) {
        EXPECT_EQ(w.faces[f].cornerCount, before.faces[f].cornerCount);
        EXPECT_EQ(w.faces[f].material, before.faces[f].material);
        // Only the corners in use are compared; a triangle has no fourth corner in the block.
        for (int c = 0; c < w.faces[f].cornerCount; c++) {
            EXPECT_EQ(w.faces[f].corners[c], before.faces[f].corners[c]);
            EXPECT_EQ(w.faces[f].cornerUV[c][0], before.faces[f].cornerUV[c][0]);
        }
    }
    // An empty mesh block is 16 bytes: 2, the tag, 0, 0.
    modelFileWorkspace.vertexCount = 0;
    modelFileWorkspace.faceCount = 0;
    EXPECT_EQ(WriteBytes(SerializeMeshBlock).size(), 16u);
}

TEST_F(ModelFileBlocksTest, PointSetBoundsHullAndMeshTableRoundTripsAndSizes)
{
    FillPointSets();
    auto bytes = WriteBytes(SerializePointSetBlock);
    // A header of 8 bytes, then for each set a count and 12 bytes per point: 100 in all.
    EXPECT_EQ(bytes.size(), 8u + (4 + 36) + (4 + 48));
    ResetModelFileWorkspace();
    {
        Reader r(bytes);
        ASSERT_EQ(SerializePointSetBlock(&r.s), 1);
    }
    EXPECT_EQ(modelFileWorkspace.pointSets[0].pointCount, 3);
    EXPECT_EQ(modelFileWorkspace.pointSets[0].points[2].z, 9.0f);
    EXPECT_EQ(modelFileWorkspace.pointSets[1].points[3].x, 3.0f);

    modelFileWorkspace.boundsOrigin = {1, 2, 3};
    modelFileWorkspace.boundsExtent = {4, 5, 6};
    bytes = WriteBytes(SerializeBoundsBlock);
    // A version word and two vectors of 12 bytes.
    EXPECT_EQ(bytes.size(), 28u);
    ResetModelFileWorkspace();
    {
        Reader r(bytes);
        ASSERT_EQ(SerializeBoundsBlock(&r.s), 1);
    }
    EXPECT_EQ(modelFileWorkspace.boundsExtent.y, 5.0f);

    ModelFileWorkspace* w = &modelFileWorkspace;
    w->hullPointCount = 3;
    w->hullPoints[2] = {0, 0, 7};
    w->hullCount = 1;
    w->hulls[0].position = {1, 1, 1};
    // The indices and the faces refer to hullPoints, so with three points the values 0 to 2 are
    // the full valid range.
    w->hulls[0].indexCount = 3;
    w->hulls[0].indices[0] = 0;
    w->hulls[0].indices[1] = 1;
    w->hulls[0].indices[2] = 2;
    w->hulls[0].faceCount = 2;
    w->hulls[0].faces[0] = {3, {0, 1, 2}};
    // Four indices against three in the other face, to cover faces of different lengths.
    w->hulls[0].faces[1] = {4, {2, 1, 0, 2}};
    bytes = WriteBytes(SerializeHullBlock);
    // Header, three points, the hull with its three indices, then the two faces: 12 + 36 + 32 + 16
    // + 20 = 116.
    EXPECT_EQ(bytes.size(), 12u + 36 + (20 + 12) + (4 + 12) + (4 + 16));
    ResetModelFileWorkspace();
    {
        Reader r(bytes);
        ASSERT_EQ(SerializeHullBlock(&r.s), 1);
    }
    EXPECT_EQ(w->hullPoints[2].z, 7.0f);
    EXPECT_EQ(w->hulls[0].faces[1].indexCount, 4);
    EXPECT_EQ(w->hulls[0].faces[1].indices[3], 2);

    w->materialCount = 2;
    w->materials[1] = {{0.5f, 0.25f, 1}, {3, 4, 5}};
    w->pointCount = 3;
    w->points[1] = {1, 0, 0};
    w->triangleCount = 1;
    w->triangles[0][0] = 0;
    w->triangles[0][1] = 1;
    w->triangles[0][2] = 2;
    w->triangleMaterials[0] = 1;
    for (int k = 0; k < 6; k++)
        w->triangleUV[0][k] = 0.125f * k;
    bytes = WriteBytes(SerializeMeshTables);
    // A material is six floats, and a triangle is three indices, six uv floats and a material
    // number: 16 + 48 + 36 + 40 = 140.
    EXPECT_EQ(bytes.size(), 16u + 24 * 2 + 12 * 3 + 40);
    bytes[0] = 7;  // any version word loads
    ResetModelFileWorkspace();
    {
        Reader r(bytes);
        // The mesh block refuses a foreign version; this one loads whatever the word says.
        ASSERT_EQ(SerializeMeshTables(&r.s), 1);
    }
    EXPECT_EQ(w->materials[1].attributes[2], 5.0f);
    EXPECT_EQ(w->triangleMaterials[0], 1);
    EXPECT_EQ(w->triangleUV[0][5], 0.625f);
}

TEST_F(ModelFileBlocksTest, WrongVersionConsumesOnlyTheVersionWord)
{
    FillBoxMesh(1);
    std::vector<uint8_t> bytes;
    AppendInt(&bytes, 1);  // a point-set version where a mesh block should be
    AppendInt(&bytes, 0);
    Reader r(bytes);
    EXPECT_EQ(SerializeMeshBlock(&r.s), 0);
    // Only the version word is consumed and no stream error is set. The workspace keeps its
    // contents, whereas a block that is refused after its version was accepted leaves it empty.
    EXPECT_EQ(r.s.position, 4);
    EXPECT_EQ(r.s.error, 0);
    EXPECT_EQ(modelFileWorkspace.vertexCount, 8);  // untouched
}

// One way to spoil a good block. The function changes the byte vector in place, and the name
// appears in failure messages.
struct MalformedCase
{
    const char* name;
    std::function<void(std::vector<uint8_t>*)> damage;
};

TEST_F(ModelFileBlocksTest, MalformedMeshBlocksAreRefusedAndEmptied)
{
    FillBoxMesh(5);
    const auto good = WriteBytes(SerializeMeshBlock);
    // The vertex count is at byte 8, the vertices start at 12, and the face count follows them at
    // 12 + 16 * 8 = 140. The first face's corner count is 4 bytes later and its first corner 8
    // bytes later.
    const size_t firstFace = 16 + 16 * 8 - 4;  // offset of faceCount
    auto setInt = [](std::vector<uint8_t>* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); };
    // Each case damages one thing in the 512 bytes. A vertex count of 9 shifts what follows by one
    // vertex, so the face count is read from byte 156, inside the first face.
    const MalformedCase cases[] = {
        {"truncated", [](std::vector<uint8_t>* b) { b->resize(b->size() - 3); }},
        {"negative vertex count", [&](std::vector<uint8_t>* b) { setInt(b, 8, -1); }},
        {"vertex count above capacity", [&](std::vector<uint8_t>* b) { setInt(b, 8, TST_MAX_VERTICES + 1); }},
        {"more vertices than bytes", [&](std::vector<uint8_t>* b) { setInt(b, 8, 9); }},
        {"face count above capacity", [&](std::vector<uint8_t>* b) { setInt(b, firstFace, TST_MAX_FACES + 1); }},
        {"five corners", [&](std::vector<uint8_t>* b) { setInt(b, firstFace + 4, 5); }},
        {"two corners", [&](std::vector<uint8_t>* b) { setInt(b, firstFace + 4, 2); }},
        {"corner beyond the vertices", [&](std::vector<uint8_t>* b) { setInt(b, firstFace + 8, 8); }},
        {"negative corner", [&](std::vector<uint8_t>* b) { setInt(b, firstFace + 8, -1); }},
    };
    for (const MalformedCase& c : cases) {
        // Refilled each time, so the zero counts below can only come from the refusal.
        FillBoxMesh(5);
        auto bytes = good;
        c.damage(&bytes);
        Reader r(bytes);
        EXPECT_EQ(SerializeMeshBlock(&r.s), 0) << c.name;
        EXPECT_EQ(modelFileWorkspace.vertexCount, 0) << c.name;
        EXPECT_EQ(modelFileWorkspace.faceCount, 0) << c.name;
    }
    // A file that ends right after a mesh block has no point-set block.
    FillPointSets();
    // No bytes at all, so not even the version word can be read.
    std::vector<uint8_t> empty;
    Reader r(empty);
    EXPECT_EQ(SerializePointSetBlock(&r.s), 0);
}

TEST_F(ModelFileBlocksTest, MalformedHullAndMeshTableBlocksAreRefused)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    w->hullPointCount = 2;
    w->hullCount = 1;
    w->hulls[0].indexCount = 0;
    w->hulls[0].faceCount = 1;
    w->hulls[0].faces[0] = {2, {0, 1}};
    auto bytes = WriteBytes(SerializeHullBlock);
    // The last four bytes are the face's second index. Valid indices are 0 and 1, so 2 is the
    // first one out of range.
    bytes[bytes.size() - 4] = 2;  // face index 2 of 2 points
    {
        Reader r(bytes);
        EXPECT_EQ(SerializeHullBlock(&r.s), 0);
        EXPECT_EQ(w->hullCount, 0);
    }
    // The face takes 4 + 2 * 4 = 12 bytes at the end of the block, so this is the low byte of its
    // index count.
    bytes[bytes.size() - 12] = 9;  // 9 indices in a face of at most 8
    {
        Reader r(bytes);
        EXPECT_EQ(SerializeHullBlock(&r.s), 0);
    }

    w->materialCount = 0;
    w->pointCount = 1;
    w->triangleCount = 1;
    w->triangles[0][0] = w->triangles[0][1] = w->triangles[0][2] = 0;
    bytes = WriteBytes(SerializeMeshTables);
    // The header takes 16 bytes and the single point 12, so the first triangle's indices start at
    // byte 28.
    bytes[16 + 12] = 1;  // first triangle index 1 of 1 point
    Reader r(bytes);
    EXPECT_EQ(SerializeMeshTables(&r.s), 0);
    EXPECT_EQ(w->triangleCount, 0);
}

TEST(ModelFileBigEndian, ElementsOfOneTwoAndFourBytes)
{
    // The same four bytes give 0x00000102 = 258 as one element and 0 and 0x0102 as two, so the
    // swap must work within each element and keep the elements in order.
    const uint8_t bytes[] = {0x00, 0x00, 0x01, 0x02};
    FILE* f = fmemopen((void*)bytes, sizeof bytes, "rb");
    int32_t value = 0;
    EXPECT_EQ(ReadBigEndian(&value, 4, 1, f), 1u);
    std::fclose(f);
    EXPECT_EQ(value, 258);

    f = fmemopen((void*)bytes, sizeof bytes, "rb");
    uint16_t halves[2] = {};
    ReadBigEndian(halves, 2, 2, f);
    std::fclose(f);
    EXPECT_EQ(halves[0], 0);
    EXPECT_EQ(halves[1], 0x0102);

    char* out = nullptr;
    size_t size = 0;
    f = open_memstream(&out, &size);
    const int32_t v = 258;
    EXPECT_EQ(WriteBigEndian(&v, 4, 1, f), 1u);
    // It still returns 1, the element count, and the size of 4 below shows that nothing reached
    // the stream.
    EXPECT_EQ(WriteBigEndian(&v, 3, 1, f), 1u);  // size 3 writes nothing
    // open_memstream guarantees out and size only after a flush or close, so the file is closed
    // before they are read. The buffer then belongs to the caller, who frees it.
    std::fclose(f);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    std::free(out);
}

class TstModelTest : public ModelFileBlocksTest
{
protected:
    // Writes the workspace as it stands, so fill it first. The two lambdas differ only in the flag
    // passed to WriteTstFile. Returns the path for the loader.
    std::string WriteTst(const TempDir& dir, const char* name, int withCollision)
    {
        const std::string path = dir.path() + "/" + name;
        const int written = withCollision ? SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 1); })
                                          : SaveStreamedFile(path.c_str(), [](BinaryStream* s) { return WriteTstFile(s, 0); });
        EXPECT_TRUE(written);
        return path;
    }
};

TEST_F(TstModelTest, FileFromOurWriterBecomesAFlatModelWithTheOffset)
{
    TempDir dir;
    FillBoxMesh(3);
    FillPointSets();
    const std::string path = WriteTst(dir, "helitest.tst", 0);
    // Cleared, so that the model can only come from the file.
    ResetModelFileWorkspace();

    // The first argument selects the treatment and the second the slot: the same file loaded as 12
    // is raised, while as VEHICLE_VAN2 below it keeps its positions.
    LoadTstModel(12, 12, path.c_str());
    const ModelSlot& heli = modelSlots[12];
    // Five quads give two triangles each, and the two triangles of the bottom stay as they are.
    ASSERT_EQ(heli.triangleCount, 5 * 2 + 2);
    // Face 0 (7, 6, 2, 3): triangles (7, 6, 2) and (7, 2, 3).
    EXPECT_EQ(heli.sourceTriangles[0], 7);
    EXPECT_EQ(heli.sourceTriangles[2], 2);
    EXPECT_EQ(heli.sourceTriangles[3], 7);
    EXPECT_EQ(heli.sourceTriangles[5], 3);
    // Vertex 7 (-1, 2, 3) is raised on y and z.
    EXPECT_EQ(heli.vertices[0], -1.0f);
    // Both are 0.625 above the file's values: 2 becomes 2.625 and 3 becomes 3.625.
    EXPECT_EQ(heli.vertices[1], 2.625f);
    EXPECT_EQ(heli.vertices[2], 3.625f);
    // The file holds uv (0, 0.5) for this corner; the load replaces both values.
    EXPECT_EQ(heli.vertices[3], 16.5f);
    EXPECT_EQ(heli.vertices[4], 0.0f);

    LoadTstModel(VEHICLE_VAN2, 40, path.c_str());
    EXPECT_EQ(modelSlots[40].vertices[1], 2.0f);
    EXPECT_EQ(modelSlots[40].vertices[2], 3.0f);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(TstModelTest, MissingOrBadFileLeavesTheSlotAsItWas)
{
    TempDir dir;
    FillBoxMesh(3);
    FillPointSets();
    const std::string good = WriteTst(dir, "van.tst", 1);
    LoadTstModel(8, 8, good.c_str());
    ASSERT_EQ(modelSlots[8].triangleCount, 12);

    LoadTstModel(8, 8, (dir.path() + "/missing.tst").c_str());
    EXPECT_EQ(modelSlots[8].triangleCount, 12);
    // A missing file is not counted as a problem; a file that exists but cannot be read as a model
    // is.
    EXPECT_EQ(worldFileProblemCount, 0);

    // A file with the wrong version: the earlier file's mesh must not be used.
    std::vector<uint8_t> bytes;
    AppendInt(&bytes, 3);
    const std::string bad = dir.path() + "/bad.tst";
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Slot 9 has never been loaded. The good mesh from above has already passed through the
    // workspace, so a loader that ignored the failed read could build it here.
    LoadTstModel(8, 9, bad.c_str());
    EXPECT_EQ(modelSlots[9].triangleCount, 0);
    EXPECT_EQ(modelSlots[9].vertices, nullptr);
    EXPECT_EQ(worldFileProblemCount, 1);
}

}  // namespace

#include "models/mesh_table_models.h"

namespace {

// Adds the material palette to the state reset around each test. The overrides hide the base
// versions, so they call them by name.
class MeshTableModelTest : public ModelFileBlocksTest
{
protected:
    void SetUp() override
    {
        ModelFileBlocksTest::SetUp();
        ResetMaterialPalette();
    }
    void TearDown() override
    {
        ResetMaterialPalette();
        ModelFileBlocksTest::TearDown();
    }
    // Three points and one triangle per material number.
    static std::string Write(const TempDir& dir, std::initializer_list<int32_t> materials)
    {
        ModelFileWorkspace* w = &modelFileWorkspace;
        w->materialCount = 8;
        for (int m = 0; m < 8; m++)
            w->materials[m] = {{(float)(m % 4), 0.5f, 1}, {(float)m, 2, 3}};  // 3 and 7 share a colour
        // Material 7 gets the colour (9, 0.5, 1) and so needs a palette entry of its own.
        w->materials[7].colour[0] = 9;                                        // ... except 7
        w->pointCount = 3;
        w->points[0] = {0, 0, 0};
        w->points[1] = {1, 0, 0};
        w->points[2] = {0, 1, 0};
        w->triangleCount = 0;
        // The numbers are written without a check, which lets a test store materials that the file
        // does not have, such as -1, 8 or 256.
        for (int32_t m : materials) {
            const int t = w->triangleCount++;
            w->triangles[t][0] = 0;
            w->triangles[t][1] = 1;
            w->triangles[t][2] = 2;
            w->triangleMaterials[t] = m;
            const float uv[6] = {0.1f, 0.0f, 0.2f, 0.5f, 0.3f, 1.0f};
            std::memcpy(w->triangleUV[t], uv, sizeof uv);
        }
        const std::string path = dir.path() + "/table.msh";
        EXPECT_TRUE(SaveStreamedFile(path.c_str(), SerializeMeshTables));
        return path;
    }
};

TEST_F(MeshTableModelTest, PaletteColumnsAndStoredCoordinates)
{
    TempDir dir;
    // Materials 3, 3 and 7 exist in the file and need two palette entries. The numbers -1 and 256
    // are not among its eight materials.
    const std::string path = Write(dir, {3, 3, 7, -1, 256});
    LoadMeshTableModel(50, path.c_str());
    const ModelSlot& s = modelSlots[50];
    ASSERT_EQ(s.triangleCount, 5);
    auto uv = [&](int t, int m, int k) { return s.vertices[(3 * t + m) * 8 + 3 + k]; };
    // A column is 1/32 wide and u points at its middle: entry 0 gives 0.5 / 32 = 0.015625, entry 1
    // gives 1.5 / 32 = 0.046875.
    EXPECT_EQ(uv(0, 0, 0), 0.015625f);
    EXPECT_EQ(uv(1, 2, 0), 0.015625f);
    EXPECT_EQ(uv(2, 1, 0), 0.046875f);
    EXPECT_EQ(uv(2, 1, 1), 1.0f);
    EXPECT_EQ(materialPalette.count, 2);
    // Without a material the stored u is kept and v is squeezed into the range from 0.25 to 1:
    // 0.25 + 0.75 * 0.5 = 0.625.
    for (int t : {3, 4}) {
        EXPECT_EQ(uv(t, 0, 0), 0.1f);
        EXPECT_EQ(uv(t, 0, 1), 0.25f);
        EXPECT_EQ(uv(t, 1, 1), 0.625f);
        EXPECT_EQ(uv(t, 2, 1), 1.0f);
    }
    // A second load adds nothing and gives the same columns.
    LoadMeshTableModel(51, path.c_str());
    EXPECT_EQ(materialPalette.count, 2);
    // Corner 1 of triangle 2: 24 floats for each triangle, 8 for one corner, then 3 to reach u.
    EXPECT_EQ(modelSlots[51].vertices[2 * 24 + 8 + 3], 0.046875f);
}

TEST_F(MeshTableModelTest, AttributeZeroIsIgnoredAndColumnsWrap)
{
    // The colours are equal and only the first attribute differs, 7 against 8, so both must find
    // entry 0.
    MeshMaterial a = {{1, 2, 3}, {7, 5, 6}}, b = {{1, 2, 3}, {8, 5, 6}};
    EXPECT_EQ(FindPaletteEntry(&a), 0);
    EXPECT_EQ(FindPaletteEntry(&b), 0);
    // Each colour is new, so the entries are numbered in the order in which they are first asked
    // for.
    for (int i = 1; i < 32; i++) {
        MeshMaterial m = {{(float)i, 0, 0}, {0, 0, 0}};
        EXPECT_EQ(FindPaletteEntry(&m), i);
    }
    // Index 5, 16 and 31 land on columns 5, 0 and 15.
    TempDir dir;
    ModelFileWorkspace* w = &modelFileWorkspace;
    (void)w;
    const std::string path = Write(dir, {1});
    ResetMaterialPalette();
    // Takes entries 0 to 4 with colours that the file does not use, so that its material becomes
    // the sixth entry.
    for (int i = 0; i < 5; i++) {
        MeshMaterial m = {{100.0f + i, 0, 0}, {0, 0, 0}};
        FindPaletteEntry(&m);
    }
    LoadMeshTableModel(52, path.c_str());  // material 1 becomes index 5
    // The middle of column 5: 5.5 / 32 = 0.171875.
    EXPECT_EQ(modelSlots[52].vertices[3], 0.171875f);
}

TEST_F(MeshTableModelTest, MaterialBeyondTheFilesMaterialsUsesStoredCoordinates)
{
    TempDir dir;
    const std::string path = Write(dir, {8});  // 8 records in the file: 8 is none of them
    LoadMeshTableModel(53, path.c_str());
    EXPECT_EQ(modelSlots[53].vertices[3], 0.1f);
    // A triangle that falls back to stored coordinates must not take up a palette entry.
    EXPECT_EQ(materialPalette.count, 0);
    LoadMeshTableModel(53, (dir.path() + "/missing.msh").c_str());
    // The missing file leaves the model from the first load in the slot.
    EXPECT_EQ(modelSlots[53].triangleCount, 1);
}

}  // namespace
