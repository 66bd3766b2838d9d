// The sample data set's model files load into their slots: every CMod model
// of the start-up list and both vehicle mesh files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "models/cmod_models.h"
#include "models/item_model_files.h"
#include "models/item_set_files.h"
#include "items/item.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/tst_models.h"
#include "world/binary_io.h"

namespace {

// Loads the sample data set's item, head, hair, vehicle and traffic models, then its item sets and
// one mission, and compares the resulting counts with known values. The working directory is moved
// into the data directory first, because the loaders are given paths relative to it. The model and
// item tables are global, so each stage resets its tables and then reads its results straight from
// them. Load problems add up in one shared counter that is checked after the models and again at
// the end.
TEST(SampleModels, EveryStartupModelFileFillsItsSlot)
{
    const char* dataDir = std::getenv("VELMORA_DATA_DIR");
    ASSERT_NE(dataDir, nullptr) << "the tests run with VELMORA_DATA_DIR set to the sample data";
    char cwd[4096];
    // Kept so that the last step can go back; the working directory belongs to the whole process,
    // not to this test.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dataDir), 0);
    ResetModelTables();
    ResetWorldFileProblems();

    struct Load
    {
        const char* name;
        int slot;
    };
    const Load items[] = {
        {"ak47", itemModels[1]},         {"m16", itemModels[3]},           {"mp5", itemModels[7]},
        {"ak47_magazine", itemModels[2]}, {"m16_magazine", itemModels[4]}, {"mp5_magazine", itemModels[8]},
        {"9mm_magazine", itemModels[12]}, {"9mm", itemModels[11]},         {"cellphone", itemModels[25]},
        {"walkietalkie", itemModels[26]}, {"grenade", itemModels[13]},     {"soccerball", itemModels[35]},
    };
    for (const Load& l : items) {
        LoadCModModel(l.slot, -1, l.name);
        EXPECT_EQ(modelSlots[l.slot].triangleCount, 12) << l.name;
    }
    // File names count from 1 and table entries from 0: i = 0 loads fhead1 into headModels[0] and
    // mhead1 into headModels[16]. Heads stop after five files, hair goes on to nine.
    for (int i = 0; i < 9; i++) {
        const std::string n = std::to_string(i + 1);
        if (i < 5) {
            LoadCModModel(headModels[i], -1, ("fhead" + n).c_str());
            LoadCModModel(headModels[16 + i], -1, ("mhead" + n).c_str());
            EXPECT_EQ(modelSlots[headModels[i]].triangleCount, 12) << i;
            EXPECT_EQ(modelSlots[headModels[16 + i]].triangleCount, 12) << i;
        }
        LoadCModModel(hairModels[i], -1, ("fhair" + n).c_str());
        LoadCModModel(hairModels[16 + i], -1, ("mhair" + n).c_str());
        EXPECT_EQ(modelSlots[hairModels[i]].triangleCount, 12) << i;
        EXPECT_EQ(modelSlots[hairModels[16 + i]].triangleCount, 12) << i;
    }
    LoadTstModel(12, vehicleModelSlots[12], "data/helitest.tst");
    LoadTstModel(8, trafficModelSlots[8], "data/van.tst");
    EXPECT_EQ(modelSlots[vehicleModelSlots[12]].triangleCount, 12);
    EXPECT_EQ(modelSlots[trafficModelSlots[8]].triangleCount, 12);
    // The counter was last reset before the first load, so one failed file anywhere above shows
    // here, with the latest problem as the message.
    EXPECT_EQ(worldFileProblemCount, 0) << lastWorldFileProblem;

    const struct
    {
        int type;
        const char* path;
        int triangles;
    } itemFiles[] = {{ITEM_COMPUTER, "data/item/computer.it3", 10}, {ITEM_TABLETEST2, "data/item/tabletest2.it3", 10},
                     {ITEM_CUBEWALL, "data/item/cubewall.it3", 10},  {ITEM_UZI, "data/uzi.itm", 12},
                     {ITEM_UZI_MAGAZINE, "data/uzi_magazine.itm", 12}, {ITEM_WATERMELON, "data/watermelon.itm", 12}};
    for (const auto& f : itemFiles) {
        // The last character of the path picks the loader: computer.it3 ends in 3, uzi.itm does
        // not. A path in this table must not be empty.
        if (f.path[std::strlen(f.path) - 1] == '3')
            LoadItemModelIt3(f.type, f.path);
        else
            LoadItemTypeItm(f.type, f.path);
        EXPECT_EQ(itemTypes[f.type].renderMesh.faceCount, f.triangles) << f.path;
    }
    EXPECT_EQ(itemTypes[ITEM_CUBEWALL].collisionMesh.partCount, 1);
    ResetItemModelFiles();

    ResetItemSets();
    LoadItemSets();
    EXPECT_EQ(itemSetCount, 8);  // after the built-in sets, by name
    // Entries 0 to 3 are the built-in sets, so the four sets from files start at index 4 and
    // follow in alphabetical order.
    EXPECT_STREQ(itemSets[4].name, "desk");
    EXPECT_EQ(itemSets[4].entryCount, 2);
    EXPECT_STREQ(itemSets[5].name, "kitchen");
    EXPECT_EQ(itemSets[5].entryCount, 2);
    EXPECT_STREQ(itemSets[6].name, "office");
    EXPECT_EQ(itemSets[6].entryCount, 2);
    EXPECT_STREQ(itemSets[7].name, "shelf");
    EXPECT_EQ(itemSets[7].entryCount, 3);
    ResetMissionMaps();
    LoadMissionFile(0, "test.vlm");
    EXPECT_EQ(missionMaps[0].guardCount, 2);
    EXPECT_EQ(worldFileProblemCount, 0) << lastWorldFileProblem;
    ResetItemSets();
    ResetMissionMaps();

    ASSERT_EQ(chdir(cwd), 0);
    ResetModelTables();
}

}  // namespace
