// The item sets loaded at start-up from data/itemset/*.wis, in name order:
// named groups of items placed in a building cell (a desk with its computer,
// a shop shelf). The level generation maps the city file's item-set names to
// these records and finds the computers among their entries.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/item_sets.h"

// No item sets (start-up state).
void ResetItemSets();

// The built-in item sets 0..3 (none; a table with two stacks of boxes; a big
// box on two boxes under seven watermelons; a stack of eight boxes); sets
// itemSetCount to 4. The item-set files follow them.
constexpr int BUILT_IN_ITEM_SETS = 4;
void BuildBuiltInItemSets();
