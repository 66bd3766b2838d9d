// The records of the 256 item screen slots: which item's picture each of the
// screen textures holds. The program's frame step pairs items with slots and
// draws them (app/screen_slots.h); the game reset frees every slot with the
// items.
#pragma once

#include <cstdint>

constexpr int SCREEN_SLOT_COUNT = 256;

struct ScreenSlot {
    int32_t inUse;
    int32_t item;
    int32_t itemType;
};

extern ScreenSlot screenSlots[SCREEN_SLOT_COUNT];
