// Player-rule tests: the rules fixture with the item types set up (from an
// empty working folder, so every value comes from code) and small helpers to
// make humans and items and put them into slots.
#pragma once

#include <unistd.h>

#include <string>

#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules_fixture.h"
#include "sim/player.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

class PlayerRulesTest : public RulesTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        RulesTest::SetUp();
        vl_SetupItemTypes();
    }

    void TearDown() override
    {
        RulesTest::TearDown();
    }

    static Mat3 Identity() { return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

    // Puts player p in use with a human at `at`; the human's index.
    static int MakePlayerHuman(int p, Vec3 at = {100.0f, 30.0f, 100.0f})
    {
        players[p].inUse = 1;
        const Mat3 r = Identity();
        players[p].humanIndex = CreateHuman(&at, &r, p);
        // The human step keeps the position at the pelvis; no step runs here.
        if (players[p].humanIndex != -1)
            humans[players[p].humanIndex].position = at;
        return players[p].humanIndex;
    }

    // Where CreateHuman puts the pelvis of a human made at `at` with rotation r.
    static Vec3 PelvisFor(Vec3 at, const Mat3& r)
    {
        const int h = CreateHuman(&at, &r, -1);
        EXPECT_NE(h, -1);
        const Vec3 pelvis = humans[h].bones[BONE_PELVIS].position;
        humans[h].inUse = 0;
        return pelvis;
    }

    static int MakeItem(int type, Vec3 at = {100.0f, 30.0f, 100.0f})
    {
        const Mat3 r = Identity();
        return vl_CreateItem(type, &at, nullptr, &r);
    }

    // An item of the type put into the human's slot; the item's index.
    static int GiveItem(int human, int type, int slot)
    {
        const int item = MakeItem(type, humans[human].position);
        EXPECT_NE(item, -1);
        EXPECT_EQ(PutItem(item, -1, human, slot), 1) << "type " << type << " slot " << slot;
        return item;
    }

    static int SlotItem(int human, int slot, int i = 0)
    {
        const HumanSlot* s = &humans[human].slots[slot];
        return i < s->count ? s->items[i] : -1;
    }

    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
};
