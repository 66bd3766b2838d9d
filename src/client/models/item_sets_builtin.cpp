// The four item sets that exist without any item-set file.

#include <cmath>
#include <cstring>

#include "models/item_sets.h"
#include "records/item.h"

namespace {

constexpr double SIXTH_TURN = 0.5235988;  // pi / 6

// One item of a set. rotation indexes FillSet's rotations array, so it must stay within 0 to 2.
struct BuiltInEntry
{
    int type;
    Vec3 position;
    int rotation;  // 0 identity, 1 lying, 2 lying and tilted
};

// Two stacks of three boxes at x = 0.5 and -0.5, each box 0.5 above the last, over the table.
const BuiltInEntry SET_1[] = {
    {ITEM_TABLE, {0, 0.75f, 0}, 0},  {ITEM_BOX, {0.5f, 1.5f, 0}, 0},  {ITEM_BOX, {0.5f, 2, 0}, 0},
    {ITEM_BOX, {0.5f, 2.5f, 0}, 0},  {ITEM_BOX, {-0.5f, 1.5f, 0}, 0}, {ITEM_BOX, {-0.5f, 2, 0}, 0},
    {ITEM_BOX, {-0.5f, 2.5f, 0}, 0},
};

// Four melons lie in a row 0.375 apart; the upper three are shifted by half a step, the first to
// 0.5 - 0.1875 = 0.3125, and so lie over the gaps between them.
const BuiltInEntry SET_2[] = {
    {ITEM_BIG_BOX, {0, 0.875f, 0}, 0},
    {ITEM_BOX, {-0.5f, 0.5f, 0}, 0},
    {ITEM_BOX, {0.5f, 0.5f, 0}, 0},
    {ITEM_WATERMELON, {0.5f, 1.15625f, 0}, 1},
    {ITEM_WATERMELON, {0.125f, 1.15625f, 0}, 1},
    {ITEM_WATERMELON, {-0.25f, 1.15625f, 0}, 1},
    {ITEM_WATERMELON, {-0.625f, 1.15625f, 0}, 1},
    {ITEM_WATERMELON, {0.3125f, 1.4375f, 0}, 2},
    {ITEM_WATERMELON, {-0.0625f, 1.4375f, 0}, 2},
    {ITEM_WATERMELON, {-0.4375f, 1.4375f, 0}, 2},
};

const BuiltInEntry SET_3[] = {
    {ITEM_BOX, {-0.25f, 0.5f, 0}, 0}, {ITEM_BOX, {0.25f, 0.5f, 0}, 0}, {ITEM_BOX, {-0.25f, 1, 0}, 0},
    {ITEM_BOX, {0.25f, 1, 0}, 0},     {ITEM_BOX, {-0.25f, 1.5f, 0}, 0}, {ITEM_BOX, {0.25f, 1.5f, 0}, 0},
    {ITEM_BOX, {-0.25f, 2, 0}, 0},    {ITEM_BOX, {0.25f, 2, 0}, 0},
};

// Clearing the record also blanks its name and the entries' type names; typeIndex is written
// directly instead of being looked up. A count of 0 never reads entries, which lets set 0 pass
// null. count must fit the set's entries array.
void FillSet(int n, const BuiltInEntry* entries, int count, const Mat3 rotations[3])
{
    ItemSet* set = &itemSets[n];
    std::memset(set, 0, sizeof *set);
    set->entryCount = count;
    for (int e = 0; e < count; e++) {
        set->entries[e].typeIndex = entries[e].type;
        set->entries[e].position = entries[e].position;
        set->entries[e].orientation = rotations[entries[e].rotation];
    }
}

} // namespace

void BuildBuiltInItemSets()
{
    // Lying: turned a quarter about its own first row; tilted: then a sixth
    // of a half turn about its own second row.
    Mat3 rotations[3];
    rotations[0] = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    rotations[1] = rotations[0];
    const Vec3 row0 = {1, 0, 0};
    ZDRotateAndNormalizeMat3(&rotations[1], &row0, (float)(M_PI / 2.0));
    rotations[2] = rotations[1];
    // Taken after the quarter turn, this row lies along the z axis; reading it before would tilt
    // about y instead.
    const Vec3 row1 = {rotations[1].m[3], rotations[1].m[4], rotations[1].m[5]};
    ZDRotateAndNormalizeMat3(&rotations[2], &row1, (float)SIXTH_TURN);
    FillSet(0, nullptr, 0, rotations);
    FillSet(1, SET_1, (int)(sizeof SET_1 / sizeof SET_1[0]), rotations);
    FillSet(2, SET_2, (int)(sizeof SET_2 / sizeof SET_2[0]), rotations);
    FillSet(3, SET_3, (int)(sizeof SET_3 / sizeof SET_3[0]), rotations);
    // Replaces the count, so sets loaded earlier drop out of use.
    itemSetCount = BUILT_IN_ITEM_SETS;
}
