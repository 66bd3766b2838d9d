// Item meshes: round trip and size, the overwrite rule, refusals (version,
// picture names, indices), the picture load and the model.
#include <gtest/gtest.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include "stb_image_write.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/texture_table.h"
#include "models/item_meshes.h"
#include "models/model_builder.h"
#include "models/startup_textures.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

namespace {

// Saves an item mesh built in memory, loads it into another entry, and follows it to its texture
// slot and its model. FillMesh supplies the mesh in entry 0, SaveItemMesh writes it, LoadItemMesh
// reads it along with the picture it names, and BuildItemMeshModel turns the loaded entry into a
// model slot. The refusal test patches bytes of a good file and expects the target entry to stay
// empty. Meshes, models and texture slots are global tables, so they are reset before and after
// each test.
class ItemMeshesTest : public ::testing::Test
{
protected:
    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        ASSERT_EQ(system("mkdir -p data/item"), 0);
        ResetItemMeshes();
        ResetModelTables();
        ResetTextureSlots();
        ResetWorldFileProblems();
        // Has to come after ResetTextureSlots, which would otherwise undo the assignment.
        AssignStartupTextureSlots();
    }
    void TearDown() override
    {
        ResetItemMeshes();
        ResetModelTables();
        ResetTextureSlots();
    }
    // Mesh 0: a quad of two triangles with the picture "skin.png".
    static void FillMesh()
    {
        ItemMeshFile* m = &itemMeshes[0];
        std::snprintf(m->textureName, sizeof m->textureName, "skin.png");
        m->vertexCount = 4;
        m->positions = (Vec3*)std::calloc(4, sizeof(Vec3));
        m->uvs = (float*)std::calloc(8, sizeof(float));
        for (int v = 0; v < 4; v++) {
            // The low bit of v gives x and the next bit y, so vertices 0 to 3 are (0,0), (1,0),
            // (0,1) and (1,1).
            m->positions[v] = {(float)(v & 1), (float)(v >> 1), 0};
            // Only u is set: 0, 0.25, 0.5, 0.75. The other coordinate stays 0 from calloc.
            m->uvs[2 * v] = 0.25f * v;
        }
        m->triangleCount = 2;
        m->triangles = (int32_t*)std::calloc(6, sizeof(int32_t));
        const int32_t tris[6] = {0, 1, 3, 0, 3, 2};
        std::memcpy(m->triangles, tris, sizeof tris);
    }
};

TEST_F(ItemMeshesTest, RoundTripPictureAndModel)
{
    FillMesh();
    ASSERT_EQ(SaveItemMesh(0, "plate.imf", 1), 1);
    // 76 bytes of header, 20 per vertex (three position floats and two texture floats) and 12 per
    // triangle: 76 + 80 + 24 = 180.
    EXPECT_EQ(ReadWholeFile("data/item/plate.imf").size(), 76u + 20 * 4 + 12 * 2);
    const uint8_t px[4 * 4 * 4] = {};
    // The picture must be on disk before the load, which looks for it in data/item by the name in
    // the mesh. The 16 is the row length: 4 pixels of 4 bytes.
    ASSERT_NE(stbi_write_png("data/item/skin.png", 4, 4, 4, px, 16), 0);
    LoadItemMesh(5, "plate.imf");
    const ItemMeshFile& m = itemMeshes[5];
    ASSERT_EQ(m.vertexCount, 4);
    EXPECT_STREQ(m.textureName, "skin.png");
    EXPECT_EQ(m.uvs[6], 0.75f);
    EXPECT_EQ(m.triangles[5], 2);
    EXPECT_EQ(textureSlots[itemMeshTextures[5]].width, 4);
    BuildItemMeshModel(5, 300);
    ASSERT_EQ(modelSlots[300].triangleCount, 2);
    EXPECT_EQ(modelSlots[300].vertices[2 * 8 + 3], 0.75f);  // corner 2 of triangle 0 is vertex 3
    EXPECT_EQ(worldFileProblemCount, 0);
    // overwrite 0 keeps the file byte for byte.
    const std::string before = ReadWholeFile("data/item/plate.imf");
    // Makes the mesh in memory differ from the file; a save that went ahead would come out 12
    // bytes shorter.
    itemMeshes[0].triangleCount = 1;
    EXPECT_EQ(SaveItemMesh(0, "plate.imf", 0), 0);
    EXPECT_EQ(ReadWholeFile("data/item/plate.imf"), before);
}

TEST_F(ItemMeshesTest, RefusedFilesChangeNothingAndLoadNoPicture)
{
    FillMesh();
    ASSERT_EQ(SaveItemMesh(0, "good.imf", 1), 1);
    const std::string good = ReadWholeFile("data/item/good.imf");
    // Clears the whole 64-byte name field, which starts after the 4-byte version, so that no end
    // of "skin.png" remains behind a shorter name.
    auto named = [&good](const char* name) {
        std::string b = good;
        std::memset(&b[4], 0, 64);
        std::memcpy(&b[4], name, std::strlen(name));
        return b;
    };
    std::string version = good;
    version[0] = 3;
    std::string index = good;
    const int32_t four = 4;
    // The last 4 bytes are the final triangle index. It changes from 2 to 4, one past the highest
    // vertex, 3.
    std::memcpy(&index[index.size() - 4], &four, 4);
    const struct
    {
        const char* name;
        std::string bytes;
        int logged;
    } cases[] = {
        {"version 3", version, 1},
        {"picture outside the folder", named("../x.png"), 1},
        {"picture of another kind", named("skin.txt"), 1},
        {"index beyond the vertices", index, 1},
        {"truncated", good.substr(0, good.size() - 1), 1},
    };
    for (const auto& c : cases) {
        dir.write("data/item/bad.imf", c.bytes);
        ResetWorldFileProblems();
        LoadItemMesh(7, "bad.imf");
        EXPECT_EQ(itemMeshes[7].vertexCount, 0) << c.name;
        EXPECT_EQ(worldFileProblemCount, c.logged) << c.name;
    }
    // Entry 7 has taken none of the refused files, and a file that does not exist leaves it empty
    // as well.
    LoadItemMesh(7, "missing.imf");
    EXPECT_EQ(itemMeshes[7].vertexCount, 0);
    EXPECT_EQ(textureSlots[itemMeshTextures[7]].width, 0);
}

}  // namespace
