// Item set and mission map files: round trips and sizes, the overwrite rule,
// type name resolution, the folder scan's order, and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "items/item.h"
#include "models/item_set_files.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

namespace {

// Saves item sets and mission maps to disk, loads them back, usually into another index, and
// compares the entries. File names are resolved under data/itemset and data/mission in the working
// folder, so the fixture runs each test inside its own temporary folder with those two made first.
// Type names are replaced by known ones for the test, because a loaded entry finds its type by
// name and not by a stored index. Refused files must leave the target's entries in place and add
// to the shared problem counter.
class ItemSetFilesTest : public ::testing::Test
{
protected:
    TempDir dir;
    // Must stay below dir: members are constructed in the order of declaration, and this one needs
    // dir.path(). They are destroyed in reverse, so this scope ends before the temporary folder
    // does.
    CwdScope inDir{dir.path()};  // the test runs in dir
    // The item types are global and other tests read them, so the real names are kept here and put
    // back in TearDown.
    char savedNames[ITEM_SET_NAMED_TYPES][64];

    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        ASSERT_EQ(system("mkdir -p data/itemset data/mission"), 0);
        ResetItemSets();
        ResetMissionMaps();
        ResetWorldFileProblems();
        for (int t = 0; t < ITEM_SET_NAMED_TYPES; t++) {
            std::memcpy(savedNames[t], itemTypes[t].name, 64);
            // Numbered names are all different, so no type left over from the real table can match
            // a name used in a test.
            std::snprintf(itemTypes[t].name, 64, "Type %d", t);
        }
        std::snprintf(itemTypes[6].name, 64, "Briefcase");
        std::snprintf(itemTypes[30].name, 64, "Cash");
        std::snprintf(itemTypes[31].name, 64, "Cash");  // shared: the higher type wins
    }
    void TearDown() override
    {
        for (int t = 0; t < ITEM_SET_NAMED_TYPES; t++)
            std::memcpy(itemTypes[t].name, savedNames[t], 64);
        ResetItemSets();
        ResetMissionMaps();
        // Every operation leaves the working folder where it was.
        char cwd[4096];
        // Save, load and scan work with relative paths, so a changed working folder would break
        // whatever runs next.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::string(cwd), dir.path());
    }

    static void FillSet(int n, std::initializer_list<const char*> names)
    {
        ItemSet* set = &itemSets[n];
        set->entryCount = 0;
        for (const char* name : names) {
            ItemSetEntry* e = &set->entries[set->entryCount];
            std::snprintf(e->typeName, sizeof e->typeName, "%s", name);
            // A deliberately wrong index. A test that later sees 6, 31 or -1 knows that the name
            // was looked up again.
            e->typeIndex = 99;
            // Position and orientation depend on the entry number, so entries that are swapped or
            // read at a wrong offset show up.
            e->position = {(float)set->entryCount, 2, 3};
            for (int k = 0; k < 9; k++)
                e->orientation.m[k] = (float)(k + set->entryCount);
            set->entryCount++;
        }
    }
};

TEST_F(ItemSetFilesTest, RoundTripSizeAndNameResolution)
{
    FillSet(0, {"Briefcase", "Cash", "briefcase"});
    ASSERT_EQ(SaveItemSet(0, "desk.wis", 1), 1);
    // The header is 8 bytes, version and count. An entry is 64 for the name, 12 for the position
    // and 36 for the orientation, 112 together, so the type index is not in the file.
    EXPECT_EQ(ReadWholeFile("data/itemset/desk.wis").size(), 8u + 112 * 3);
    ResetItemSets();
    // Loaded into set 4 after a reset, so nothing of set 0 can pass for loaded data.
    LoadItemSet(4, "desk.wis");
    const ItemSet& set = itemSets[4];
    ASSERT_EQ(set.entryCount, 3);
    EXPECT_STREQ(set.entries[0].typeName, "Briefcase");
    EXPECT_EQ(set.entries[0].typeIndex, 6);
    EXPECT_EQ(set.entries[1].typeIndex, 31);
    EXPECT_EQ(set.entries[2].typeIndex, -1);  // case matters; unknown names get no type
    EXPECT_EQ(set.entries[2].position.x, 2.0f);
    // Element 8 of entry 2 was filled with 8 + 2 = 10.
    EXPECT_EQ(set.entries[2].orientation.m[8], 10.0f);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(ItemSetFilesTest, OverwriteZeroKeepsAnExistingFile)
{
    FillSet(0, {"Briefcase"});
    ASSERT_EQ(SaveItemSet(0, "keep.wis", 1), 1);
    const std::string before = ReadWholeFile("data/itemset/keep.wis");
    FillSet(0, {"Cash", "Cash"});
    // With overwrite 0 an existing file makes the save return 0, and the bytes on disk stay as
    // they were even though the set in memory is different.
    EXPECT_EQ(SaveItemSet(0, "keep.wis", 0), 0);
    EXPECT_EQ(ReadWholeFile("data/itemset/keep.wis"), before);
    EXPECT_EQ(SaveItemSet(0, "keep.wis", 1), 1);
    EXPECT_EQ(ReadWholeFile("data/itemset/keep.wis").size(), 8u + 224);
}

TEST_F(ItemSetFilesTest, BadFilesAndNamesChangeNoEntry)
{
    FillSet(0, {"Briefcase", "Cash"});
    ASSERT_EQ(SaveItemSet(0, "good.wis", 1), 1);
    const std::string good = ReadWholeFile("data/itemset/good.wis");
    // The entry count is the second 4-byte word of the file, after the version.
    auto withCount = [&good](int32_t count) {
        std::string b = good;
        std::memcpy(&b[4], &count, 4);
        return b;
    };
    const struct
    {
        const char* name;
        // The good file has 8 + 2 * 112 = 232 bytes. A count of 3 would need 344, so the count has
        // to be checked against the size as well as against its range.
        std::string bytes;
    } cases[] = {
        {"33 entries", withCount(33)},
        {"negative count", withCount(-1)},
        {"more entries than bytes", withCount(3)},
        {"truncated", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases) {
        FillSet(1, {"Cash"});
        dir.write("data/itemset/bad.wis", c.bytes);
        ResetWorldFileProblems();
        LoadItemSet(1, "bad.wis");
        EXPECT_EQ(itemSets[1].entryCount, 1) << c.name;
        // FillSet stored 99 here. Finding 31 means that names are looked up even after the file
        // was refused.
        EXPECT_EQ(itemSets[1].entries[0].typeIndex, 31) << c.name;  // names still resolved
        EXPECT_EQ(worldFileProblemCount, 1) << c.name;
    }
    // A name without its NUL inside 64 bytes is cut at byte 63.
    std::string unterminated = good;
    // The first entry's name takes bytes 8 to 71, and filling them leaves no terminator. The load
    // has to put one in itself, which leaves 63 characters.
    std::memset(&unterminated[8], 'A', 64);
    dir.write("data/itemset/long.wis", unterminated);
    LoadItemSet(2, "long.wis");
    EXPECT_EQ(std::strlen(itemSets[2].entries[0].typeName), 63u);
    // Names that would leave the folder are refused before any file is opened.
    ResetWorldFileProblems();
    EXPECT_EQ(SaveItemSet(0, "../escape.wis", 1), 0);
    LoadItemSet(3, "../good.wis");
    EXPECT_EQ(itemSets[3].entryCount, 0);
    // One problem for the refused save and one for the refused load.
    EXPECT_EQ(worldFileProblemCount, 2);
}

TEST_F(ItemSetFilesTest, ScanLoadsSetsInByteOrderWithNamesCutAtTheFirstDot)
{
    FillSet(0, {"Briefcase"});
    for (const char* name : {"b.c.wis", "alpha.wis", "Zeta.wis"})
        ASSERT_EQ(SaveItemSet(0, name, 1), 1);
    // Files without the .wis ending are not counted by the scan.
    dir.write("data/itemset/notes.txt", "x");
    ResetItemSets();
    // The files follow the four built-in sets.
    EXPECT_EQ(LoadItemSets(), 3);
    // Four built-in sets plus the three files found.
    ASSERT_EQ(itemSetCount, 7);
    // In byte order capitals come before small letters, so Zeta is ahead of alpha.
    EXPECT_STREQ(itemSets[4].name, "Zeta");
    EXPECT_STREQ(itemSets[5].name, "alpha");
    EXPECT_STREQ(itemSets[6].name, "b");
    EXPECT_EQ(itemSets[4].entries[0].typeIndex, 6);
    // "b.c.wis" was cut to "b", and "b.wis" does not exist.
    EXPECT_EQ(itemSets[6].entryCount, 0);
}

TEST_F(ItemSetFilesTest, MissionMapsRoundTripAndRefuseOtherVersions)
{
    MissionMap* map = &missionMaps[0];
    map->guardCount = 2;
    map->guards[0] = {{2, 0, 6}, 1.5707964f};
    map->guards[1] = {{10, 4, -2}, 0};
    ASSERT_EQ(SaveMissionFile(0, "test.vlm"), 1);
    // A guard takes 16 bytes: 12 for the position and 4 for the heading.
    EXPECT_EQ(ReadWholeFile("data/mission/test.vlm").size(), 8u + 16 * 2);
    LoadMissionFile(3, "test.vlm");
    ASSERT_EQ(missionMaps[3].guardCount, 2);
    EXPECT_EQ(missionMaps[3].guards[0].heading, 1.5707964f);
    EXPECT_EQ(missionMaps[3].guards[1].position.z, -2.0f);

    std::string other = ReadWholeFile("data/mission/test.vlm");
    // Changes the first byte of the version word and leaves the rest valid, so the version alone
    // causes the refusal.
    other[0] = 2;
    dir.write("data/mission/v2.vlm", other);
    LoadMissionFile(5, "v2.vlm");
    EXPECT_EQ(missionMaps[5].guardCount, 0);
    std::string many = ReadWholeFile("data/mission/test.vlm");
    const int32_t count = 257;
    std::memcpy(&many[4], &count, 4);
    dir.write("data/mission/many.vlm", many);
    LoadMissionFile(3, "many.vlm");
    // Map 3 still holds the two guards loaded earlier. A refused count and a missing file must
    // both leave them there.
    EXPECT_EQ(missionMaps[3].guardCount, 2);
    LoadMissionFile(3, "missing.vlm");
    EXPECT_EQ(missionMaps[3].guardCount, 2);
}

}  // namespace
