#pragma once

// Item screen slots: the 256 textures that the pictures of items with a
// screen (newspapers, memos, computers, arcade machines) are rendered into,
// and the per-frame step that pairs items with slots and redraws them.
//
// A slot is taken in the frame its item is first seen and released in the
// first frame the item is gone, its record holds another type, or its record
// was freed and taken again by a new item of the same type (the new item then
// has no slot of its own: Item.screenSlot is -1 or another slot). Arcade
// machines redraw every frame, the others when their picture is out of date.

#include <cstdint>

#include "records/screen_slot.h"

// The lowest free slot, or -1 when all 256 are taken.
int FindFreeScreenSlot();

// 1 for the item types that have a screen (29, 34, 39, 40).
int ItemTypeHasScreen(int32_t type);

// Assign, then draw and release (once per in-game frame).
void UpdateScreenSlots();

// Frees every slot (the game reset does this with the items).
void ResetScreenSlots();
