#include <cstring>
#include <filesystem>

#include "items/item_sets.h"
#include "items_fixture.h"
#include "models/item_set_files.h"
#include "models/item_sets.h"

class ItemSetsTest : public ItemsTest
{
protected:
    void SetUp() override
    {
        ItemsTest::SetUp();
        std::filesystem::create_directories("data/itemset");
    }

    // Writes a set of the named types to data/itemset/<file>.
    static void WriteSet(const char* file, std::initializer_list<const char*> typeNames)
    {
        ItemSet* scratch = &itemSets[MAX_ITEM_SETS - 1];
        std::memset(scratch, 0, sizeof *scratch);
        for (const char* name : typeNames) {
            ItemSetEntry* e = &scratch->entries[scratch->entryCount++];
            std::snprintf(e->typeName, sizeof e->typeName, "%s", name);
            e->orientation = Identity();
        }
        ASSERT_EQ(SaveItemSet(MAX_ITEM_SETS - 1, file, 1), 1);
        std::memset(scratch, 0, sizeof *scratch);
    }
};

TEST_F(ItemSetsTest, BuiltInSets)
{
    EXPECT_EQ(LoadItemSets(), 0);
    EXPECT_EQ(itemSetCount, 4);
    const int counts[4] = {0, 7, 10, 8};
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(itemSets[s].entryCount, counts[s]) << s;
        EXPECT_EQ(itemSets[s].name[0], 0);
    }
    EXPECT_EQ(itemSets[1].entries[0].typeIndex, ITEM_TABLE);
    const ItemSetEntry& lying = itemSets[2].entries[6];
    EXPECT_EQ(lying.typeIndex, ITEM_WATERMELON);
    ExpectNear(lying.position, {-0.625f, 1.15625f, 0});
    // R1 rows (1, 0, 0), (0, 0, -1), (0, 1, 0) up to float precision.
    const float r1[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(lying.orientation.m[k], r1[k], 1e-6f) << k;
    // R2 rows (0.8660254, 0.5, 0), (0, 0, -1), (-0.5, 0.8660254, 0).
    const float r2[9] = {0.8660254f, 0.5f, 0, 0, 0, -1, -0.5f, 0.8660254f, 0};
    const ItemSetEntry& tilted = itemSets[2].entries[7];
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(tilted.orientation.m[k], r2[k], 1e-6f) << k;
    ExpectNear(itemSets[3].entries[7].position, {0.25f, 2, 0});
}

TEST_F(ItemSetsTest, FilesFollowInByteOrderAndNamesResolveToTheLastMatch)
{
    WriteSet("Beta.wis", {"Cash", "Box"});
    WriteSet("alpha.wis", {"No Such Thing"});
    WriteSet("Delta.wis", {"Watermelon"});
    WriteSet("x.y.wis", {"Box"});
    // Whole names are compared: "x-z.wis" comes before "x.y.wis" ('-' < '.'),
    // though its cut name "x-z" would sort after "x".
    WriteSet("x-z.wis", {"Box"});
    EXPECT_EQ(LoadItemSets(), 5);
    EXPECT_EQ(itemSetCount, 9);
    const char* names[] = {"Beta", "Delta", "alpha", "x-z", "x"};
    for (int k = 0; k < 5; k++)
        EXPECT_STREQ(itemSets[4 + k].name, names[k]);
    EXPECT_EQ(itemSets[4].entries[0].typeIndex, ITEM_CASH_STACK);
    EXPECT_EQ(itemSets[4].entries[1].typeIndex, ITEM_BOX);
    EXPECT_EQ(itemSets[5].entries[0].typeIndex, ITEM_WATERMELON);
    // An unknown name spawns nothing rather than whatever type was there.
    EXPECT_EQ(itemSets[6].entries[0].typeIndex, -1);
    EXPECT_EQ(itemSets[7].entries[0].typeIndex, ITEM_BOX);
    // "x.y.wis" names the set x and loads x.wis, which does not exist.
    EXPECT_EQ(itemSets[8].entryCount, 0);
}
