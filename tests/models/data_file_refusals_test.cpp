// Special files in place of model and item files: a folder, a FIFO or a file
// cut short is refused with one line naming the file and why, never read and
// never blocking; a file that two loaders take is told once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "items/item.h"
#include "models/cmod_models.h"
#include "models/item_meshes.h"
#include "models/item_model_files.h"
#include "models/mesh_table_models.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "models/tst_models.h"
#include "support/child_process.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"
#include "world/binary_io.h"

namespace {

class DataFileRefusalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetModelTables();
        ResetCModWorkspace();
        ResetItemModelFiles();
        ResetModelFileWorkspace();
        ResetWorldFileProblems();
        ASSERT_TRUE(inDir.ok());
        for (const char* folder : {"data", "data/model", "data/item"})
            ASSERT_EQ(mkdir(folder, 0700), 0);
    }
    void TearDown() override
    {
        ResetModelTables();
        ResetCModWorkspace();
        ResetItemModelFiles();
        ResetModelFileWorkspace();
        ResetWorldFileProblems();
    }
    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
};

enum class Kind { Folder, Fifo };

void Make(Kind kind, const char* path)
{
    if (kind == Kind::Folder)
        ASSERT_EQ(mkdir(path, 0700), 0) << path;
    else
        ASSERT_EQ(mkfifo(path, 0600), 0) << path;
}

TEST_F(DataFileRefusalsTest, AFolderOrAFifoInPlaceOfAModelOrItemFileIsToldWithItsReason)
{
    struct Case {
        const char* path;
        Kind kind;
        void (*load)();
        const char* line;
    } cases[] = {
        {"data/model/m.cmo", Kind::Folder, [] { LoadCModModel(5, -1, "m"); },
         "Model data/model/m.cmo refused: it is a folder"},
        {"data/t.tst", Kind::Fifo, [] { LoadTstModel(8, 8, "data/t.tst"); },
         "Model data/t.tst refused: it is not a regular file"},
        {"data/v.tst", Kind::Folder, [] { LoadVehicleModelTst(2, "data/v.tst"); },
         "Model data/v.tst refused: it is a folder"},
        {"data/h.tst", Kind::Fifo, [] { LoadVehicleModelTstWithHull(4, "data/h.tst"); },
         "Model data/h.tst refused: it is not a regular file"},
        {"data/m.msh", Kind::Folder, [] { LoadMeshTableModel(53, "data/m.msh"); },
         "Model data/m.msh refused: it is a folder"},
        {"data/c.it3", Kind::Fifo, [] { LoadItemModelIt3(ITEM_CUBEWALL, "data/c.it3"); },
         "Item model data/c.it3 refused: it is not a regular file"},
        {"data/u.itm", Kind::Folder, [] { LoadItemTypeItm(ITEM_UZI, "data/u.itm"); },
         "Item model data/u.itm refused: it is a folder"},
        {"data/item/i.imf", Kind::Fifo, [] { LoadItemMesh(7, "i.imf"); },
         "Item mesh data/item/i.imf refused: it is not a regular file"},
    };
    for (const Case& c : cases) {
        Make(c.kind, c.path);
        ResetWorldFileProblems();
        // A FIFO without a writer would block a plain open for ever.
        const int status = InChild([&] {
            c.load();
            return worldFileProblemCount == 1 && std::string(lastWorldFileProblem) == c.line ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.line;
        c.load();
        EXPECT_EQ(worldFileProblemCount, 1) << c.path;
        EXPECT_STREQ(lastWorldFileProblem, c.line);
    }
}

TEST_F(DataFileRefusalsTest, ARefusedFileTakenTwiceIsToldOnceWithItsReason)
{
    // The Uzi and the Auto-5 both take the Uzi's file.
    FILE* f = std::fopen("data/uzi.itm", "wb");
    ASSERT_NE(f, nullptr);
    const int32_t words[] = {1, 0, 0, 0, 0, 0, 0, 40};   // forty points, none there
    std::fwrite(words, sizeof words, 1, f);
    std::fclose(f);
    LoadItemTypeItm(ITEM_AUTO_5, "data/uzi.itm");
    LoadItemTypeItm(ITEM_UZI, "data/uzi.itm");
    EXPECT_EQ(worldFileProblemCount, 1);
    EXPECT_STREQ(lastWorldFileProblem, "Item model data/uzi.itm refused: it holds a count out of range");

    // A model cut inside its list: it ends early.
    f = std::fopen("data/model/cut.cmo", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("CMod", 4, 1, f);
    const int32_t header[] = {1, 2};   // version 1, two vertices that are not there
    std::fwrite(header, sizeof header, 1, f);
    std::fclose(f);
    LoadCModModel(5, -1, "cut");
    EXPECT_EQ(worldFileProblemCount, 2);
    EXPECT_STREQ(lastWorldFileProblem, "Model data/model/cut.cmo refused: it ends early");
}

}  // namespace
