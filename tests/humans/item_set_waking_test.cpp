// A human's box wakes the placed items of the cells it covers: each entry
// appears once, at rest.
#include "humans/human_tick.h"
#include "humans_fixture.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "items/item_types.h"
#include "models/item_sets.h"
#include "sim/game_state.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"

namespace {

class ItemSetWakingTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        vl_SetupItemTypes();
        isHost = 1;
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        itemSetCount = 2;
        ItemSet* set = &itemSets[1];
        set->entryCount = 2;
        for (int e = 0; e < 2; e++) {
            set->entries[e].typeIndex = ITEM_BOX;
            set->entries[e].position = Vec3{0.0f, (float)e, 0.0f};
            set->entries[e].orientation = IdentityMat3();
        }
    }

    static int CountItems()
    {
        int n = 0;
        for (int i = 0; i < MAX_ITEMS; i++)
            n += items[i].inUse ? 1 : 0;
        return n;
    }
};

TEST_F(ItemSetWakingTest, CellsOfTheBoxSpawnTheirEntriesOnceAtRest)
{
    SetItemSetCell(0, 11, 10, 11, 1);   // inside the box
    SetItemSetCell(0, 12, 10, 11, 1);   // one cell past it
    const int32_t cells[6] = {10, 10, 10, 11, 11, 11};
    WakeItemSetItems(cells);
    ASSERT_EQ(CountItems(), 2);
    EXPECT_EQ(GetItemSetSpawnMask(0, 11, 10, 11), 3);
    EXPECT_EQ(GetItemSetSpawnMask(0, 12, 10, 11), 0);
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (!items[i].inUse)
            continue;
        EXPECT_EQ(items[i].asleep, 1);
        EXPECT_EQ(rigidBodies[items[i].bodyIndex].resting, 1);
    }
    // A fully spawned cell creates nothing more.
    WakeItemSetItems(cells);
    EXPECT_EQ(CountItems(), 2);

    // Negative cells are nothing, not the cells of another row.
    const int32_t negative[6] = {-1, -1, -1, 0, 0, 0};
    WakeItemSetItems(negative);
    EXPECT_EQ(CountItems(), 2);
}

} // namespace
