// The character model file: the reader's refusals, the skin influences,
// the rest pose, the corner list and its upload.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "humans/character_model.h"
#include "humans_fixture.h"
#include "models/gpu_upload.h"
#include "models/model_slots.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

namespace {

std::vector<int64_t> uploads;

void RecordUpload(uint32_t, uint32_t, int64_t bytes, const void*)
{
    uploads.push_back(bytes);
}

class CharacterModelTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        AssignModelSlotNumbers();
        uploads.clear();
        gpuBufferUploadHook = RecordUpload;
        file = &characterModelFile;
    }
    void TearDown() override
    {
        gpuBufferUploadHook = nullptr;
        HumansTest::TearDown();
    }

    // A small valid file: B bones, one triangle per vertex triple.
    void MakeFile(int bones, int vertices)
    {
        std::memset(file, 0, sizeof *file);
        std::memcpy(file->tag, "CMC ", 4);
        file->version = CMC_VERSION;
        file->boneCount = bones;
        for (int k = 0; k < bones; k++)
            file->boneOffsets[k] = Vec3{0, -0.5f, 0};
        file->vertexCount = vertices;
        for (int i = 0; i < vertices; i++) {
            file->vertices[i].position = Vec3{(float)i, 0, 0};
            file->vertices[i].weights[i % bones] = 1.0f;
            file->vertices[i].u = 0.1f;
            file->vertices[i].v = 0.1f;
        }
        file->triangleCount = vertices / 3;
        for (int t = 0; t < file->triangleCount; t++)
            for (int c = 0; c < 3; c++)
                file->triangles[t][c] = 3 * t + c;
    }

    std::vector<uint8_t> Write()
    {
        ByteBuffer buffer = {};
        BinaryStream s;
        BeginMemoryWriter(&s, &buffer);
        EXPECT_EQ(StreamCharacterModelFile(&s, file), 1);
        std::vector<uint8_t> bytes(buffer.data, buffer.data + buffer.size);
        FreeByteBuffer(&buffer);
        return bytes;
    }

    int Read(const std::vector<uint8_t>& bytes)
    {
        static CmcFile readBack;
        BinaryStream s;
        BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size());
        return StreamCharacterModelFile(&s, &readBack);
    }

    CmcFile* file = nullptr;
};

void PutInt(std::vector<uint8_t>* bytes, size_t at, int32_t value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}

TEST_F(CharacterModelTest, TheLayoutHasTheDocumentedSize)
{
    MakeFile(16, 6);
    const std::vector<uint8_t> bytes = Write();
    // tag, version, B; offsets; V; V records of 276 bytes; T; indices.
    EXPECT_EQ(bytes.size(), (size_t)(12 + 12 * 16 + 4 + 6 * 276 + 4 + 2 * 12));
    EXPECT_EQ(Read(bytes), 1);
}

struct BadCase
{
    const char* name;
    size_t at;       // byte offset to overwrite, or SIZE_MAX to cut the file
    int32_t value;   // the word written, or the bytes kept when cutting
};

TEST_F(CharacterModelTest, TheReaderRefusesBadFiles)
{
    MakeFile(2, 6);
    const std::vector<uint8_t> good = Write();
    const size_t vertexCountAt = 12 + 24;
    const size_t triangleCountAt = vertexCountAt + 4 + 6 * (20 + 32);
    const size_t firstIndexAt = triangleCountAt + 4;
    const BadCase cases[] = {
        {"version 1", 4, 1},
        {"version 3", 4, 3},
        {"17 bones", 8, 17},
        {"negative bones", 8, -1},
        {"more vertices than the limit", vertexCountAt, 8193},
        {"negative vertices", vertexCountAt, -5},
        {"more vertices than the file holds", vertexCountAt, 7},
        {"more triangles than the limit", triangleCountAt, 2731},
        {"more triangles than the file holds", triangleCountAt, 3},
        {"an index equal to the vertex count", firstIndexAt, 6},
        {"a negative index", firstIndexAt + 8, -1},
        {"cut inside the last index", SIZE_MAX, (int32_t)good.size() - 1},
        {"cut inside the vertices", SIZE_MAX, (int32_t)vertexCountAt + 30},
        {"only the tag", SIZE_MAX, 4},
        {"empty", SIZE_MAX, 0},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.at == SIZE_MAX)
            bytes.resize((size_t)c.value);
        else
            PutInt(&bytes, c.at, c.value);
        EXPECT_EQ(Read(bytes), 0);
    }
    EXPECT_EQ(Read(good), 1);
}

TEST_F(CharacterModelTest, InfluencesKeepFourPositiveWeightsRenormalised)
{
    MakeFile(16, 3);
    struct WeightCase
    {
        float weights[6];
        int wantIds[4];
        float wantWeights[4];
    };
    const WeightCase cases[3] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},                        // none: the pelvis fully
        {{0.5f, 0.5f, 0.5f, 0, 0, 0}, {0, 1, 2, 0}, {1 / 3.f, 1 / 3.f, 1 / 3.f, 0}},
        {{0, 1, -1, 1, 1, 1}, {1, 3, 4, 5}, {0.25f, 0.25f, 0.25f, 0.25f}},       // negative skipped
    };
    for (int i = 0; i < 3; i++)
        std::memcpy(file->vertices[i].weights, cases[i].weights, sizeof cases[i].weights);
    // Five positive weights: the fifth is dropped.
    BuildCharacterModel(0, file);
    const CharacterModel& m = characterModelRecords[0];
    ASSERT_EQ(m.vertexCount, 3);
    EXPECT_EQ(m.floatsPerVertex, 16);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(m.vertices[i].boneIds[k], cases[i].wantIds[k]);
            EXPECT_FLOAT_EQ(m.vertices[i].weights[k], cases[i].wantWeights[k]);
        }
    }
    // No influences: the skin position is the origin.
    ExpectVec3Near(m.vertices[0].position, 0, 0, 0, 0);
    // The static model's buffers go first; the corners last, 64 bytes each.
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.back(), 3 * 64);
}

TEST_F(CharacterModelTest, RestPoseIgnoresThePelvisOffsetAndFixesTheArmSegments)
{
    MakeFile(16, 3);
    file->boneOffsets[0] = Vec3{5, 5, 5};
    file->boneOffsets[4] = Vec3{-0.2f, -0.1f, 0};
    file->boneOffsets[5] = Vec3{0, -2, 0};
    BuildCharacterModel(1, file);
    const CharacterModel& m = characterModelRecords[1];
    ExpectVec3Near(m.bones[0].restPosition, 0, -0.1875f, 0.0625f, 0);
    // Bone 4 hangs from bone 2 (the skeleton's parent), whose chain from the
    // pelvis is two offsets of -0.5 x 1.125.
    ExpectVec3Near(m.bones[2].restPosition, 0, -0.1875f - 1.125f, 0.0625f, 1e-6f);
    const Vec3 b4 = m.bones[4].restPosition;
    ExpectVec3Near(b4, -0.225f, -0.1875f - 1.125f - 0.1125f, 0.0625f, 1e-6f);
    ExpectVec3Near(m.bones[5].restPosition, b4.x, b4.y - 0.328125f, b4.z, 1e-6f);
    ExpectVec3Near(m.bones[5].parentOffset, 0, -2.25f, 0, 0);
    ExpectVec3Near(m.bones[0].parentOffset, 5.625f, 5.625f, 5.625f, 0);
}

TEST_F(CharacterModelTest, CornersCarrySkinPositionsNormalsAndColourMarkers)
{
    MakeFile(16, 6);
    // Vertex offsets from their bone, in file units.
    for (int i = 0; i < 6; i++)
        file->vertices[i].offsets[i % 16] = Vec3{0, 0, 0};
    file->vertices[0].offsets[0] = Vec3{0, 0, 0};
    file->vertices[1].offsets[1] = Vec3{0, 0, 0};
    file->vertices[2].offsets[2] = Vec3{8 / 9.f, 0, 0};
    // Second triangle: all corners at one place (degenerate normal).
    for (int i = 3; i < 6; i++) {
        std::memset(file->vertices[i].weights, 0, sizeof file->vertices[i].weights);
        file->vertices[i].weights[0] = 1;
    }
    struct MarkerCase
    {
        float u, v, wantU;
    };
    const MarkerCase markers[6] = {{0.2f, 1.0f, 0.2f},   {0.2f, 0.9375f, 16.5f}, {0.3f, 0.4f, 17.5f},
                                   {0.3125f, 0.4f, 0.3125f}, {0.2f, 0.65f, 17.5f}, {0.7f, 0.55f, 18.5f}};
    for (int i = 0; i < 6; i++) {
        file->vertices[i].u = markers[i].u;
        file->vertices[i].v = markers[i].v;
    }
    BuildCharacterModel(2, file);
    const CharacterModel& m = characterModelRecords[2];
    ASSERT_EQ(m.vertexCount, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(m.vertices[i].u, markers[i].wantU) << i;
        EXPECT_EQ(m.vertices[i].v, markers[i].v) << i;
    }
    // Corners 0 and 1 at the pelvis and waist rest places, corner 2 one
    // unit along x from the chest: normal = (P3 - P1) x (P2 - P1).
    const Vec3 p1 = m.bones[0].restPosition;
    const Vec3 p2 = m.bones[1].restPosition;
    const Vec3 p3 = Vec3{m.bones[2].restPosition.x + 1, m.bones[2].restPosition.y, m.bones[2].restPosition.z};
    ExpectVec3Near(m.vertices[2].position, p3.x, p3.y, p3.z, 1e-6f);
    const Vec3 a{p3.x - p1.x, p3.y - p1.y, p3.z - p1.z};
    const Vec3 b{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    ExpectVec3Near(m.vertices[0].normal, n.x / len, n.y / len, n.z / len, 1e-6f);
    ExpectVec3Near(m.vertices[4].normal, 0, 0, 0, 0);
}

TEST_F(CharacterModelTest, MaleNecklacesShiftEachVertexOnce)
{
    MakeFile(16, 6);
    // Vertex 0 is shared by both triangles.
    file->triangles[1][0] = 0;
    BuildCharacterModel(22, file);
    BuildCharacterModel(20, file);
    const CharacterModel& shifted = characterModelRecords[22];
    const CharacterModel& plain = characterModelRecords[20];
    for (int c = 0; c < 6; c++)
        EXPECT_FLOAT_EQ(shifted.vertices[c].position.z, plain.vertices[c].position.z - 0.015625f) << c;
}

TEST_F(CharacterModelTest, MissingAndRefusedFilesGiveEmptyModels)
{
    MakeFile(16, 6);
    BuildCharacterModel(3, file);
    ASSERT_EQ(characterModelRecords[3].vertexCount, 6);
    // The working file still holds that model; a missing file must not
    // build it again under another number.
    LoadCharacterModel(4, "no_such_model");
    EXPECT_EQ(characterModelRecords[4].vertexCount, 0);
    LoadCharacterModel(5, "../../etc/far_too_long_a_name_for_any_model_file");
    EXPECT_EQ(characterModelRecords[5].vertexCount, 0);
}

// Like every other model, a character model that is refused says why, and a
// file larger than the layout holds (a sparse one costs nothing on the disk)
// or one that is no plain file is refused before a byte of it is read.
TEST_F(CharacterModelTest, ARefusedFileSaysWhy)
{
    MakeFile(2, 6);
    const std::vector<uint8_t> good = Write();
    const size_t firstIndexAt = 12 + 24 + 4 + 6 * (20 + 32) + 4;
    TempDir dir;
    CwdScope inDir(dir.path());
    ASSERT_EQ(mkdir("data", 0700), 0);
    ASSERT_EQ(mkdir("data/model", 0700), 0);
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string why;
    };
    auto bytesWith = [&good](size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        PutInt(&b, at, value);
        return std::string(b.begin(), b.end());
    };
    const int64_t largest = 12 + 12 * 16 + 4 + 8192LL * (20 + 16 * 16) + 4 + 2730LL * 12;
    const Case cases[] = {
        {"version 3", [&](const std::string& p) { dir.write(p, bytesWith(4, 3)); },
         "it is not a character model of version 2"},
        {"17 bones", [&](const std::string& p) { dir.write(p, bytesWith(8, 17)); }, "its bone count is outside 0..16"},
        {"a bad index", [&](const std::string& p) { dir.write(p, bytesWith(firstIndexAt, 6)); },
         "a triangle names a vertex the model does not have"},
        {"cut short", [&](const std::string& p) { dir.write(p, std::string(good.begin(), good.end() - 3)); },
         "it ends early"},
        {"a folder", [&](const std::string& p) { ASSERT_EQ(mkdir(dir.file(p).c_str(), 0700), 0); },
         "it is a folder"},
        {"a FIFO", [&](const std::string& p) { ASSERT_EQ(mkfifo(dir.file(p).c_str(), 0600), 0); },
         "it is not a regular file"},
        {"one byte beyond the layout",
         [&](const std::string& p) {
             dir.write(p, std::string(good.begin(), good.end()));
             ASSERT_EQ(truncate(dir.file(p).c_str(), (off_t)(largest + 1)), 0);
         },
         "it has " + std::to_string(largest + 1) + " bytes, more than its format holds"},
        {"2 GB",
         [&](const std::string& p) {
             dir.write(p, std::string(good.begin(), good.end()));
             ASSERT_EQ(truncate(dir.file(p).c_str(), (off_t)2147483648LL), 0);
         },
         "it has 2147483648 bytes, more than its format holds"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "bad" + std::to_string(n++);
        const std::string path = "data/model/" + name + ".cmc";
        c.make(path);
        ResetWorldFileProblems();
        LoadCharacterModel(4, name.c_str());
        EXPECT_EQ(characterModelRecords[4].vertexCount, 0);
        EXPECT_EQ(worldFileProblemCount, 1);
        EXPECT_EQ(std::string(lastWorldFileProblem), "Character model " + path + " refused: " + c.why);
    }
    // A file of exactly the largest size is read (and refused only for what
    // it holds: here it runs on past its triangles, which is allowed).
    dir.write("data/model/edge.cmc", std::string(good.begin(), good.end()));
    ASSERT_EQ(truncate(dir.file("data/model/edge.cmc").c_str(), (off_t)largest), 0);
    ResetWorldFileProblems();
    LoadCharacterModel(4, "edge");
    EXPECT_EQ(worldFileProblemCount, 0) << lastWorldFileProblem;
    EXPECT_EQ(characterModelRecords[4].vertexCount, 6);
}

TEST_F(CharacterModelTest, TheSampleModelsLoad)
{
    // The sample data set has all twelve files; the program runs in the
    // data folder, so the test does too.
    const char* data = std::getenv("VELMORA_DATA_DIR");
    if (data == nullptr)
        GTEST_SKIP() << "VELMORA_DATA_DIR is not set";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(data), 0);
    LoadCharacterModels();
    ASSERT_EQ(chdir(previous), 0);
    for (const CharacterModelName& c : characterModelNames) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(characterModelRecords[c.number].vertexCount, 0);
        EXPECT_EQ(characterModelRecords[c.number].vertexCount % 3, 0);
    }
}

} // namespace
