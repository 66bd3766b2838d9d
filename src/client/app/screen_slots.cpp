#include "app/screen_slots.h"

#include <cstring>

#include "items/item.h"
#include "models/asset_loading.h"
#include "render/screen_textures.h"

ScreenSlot screenSlots[SCREEN_SLOT_COUNT];

int FindFreeScreenSlot()
{
    for (int s = 0; s < SCREEN_SLOT_COUNT; s++)
        if (screenSlots[s].inUse == 0)
            return s;
    return -1;
}

int ItemTypeHasScreen(int32_t type)
{
    return type == ITEM_NEWSPAPER || type == ITEM_MEMO || type == ITEM_COMPUTER || type == ITEM_ARCADE;
}

namespace {

void RenderItemScreen(int item, int32_t type, int textureSlot)
{
    switch (type) {
    case ITEM_NEWSPAPER:
        RenderReadmeTexture(item, textureSlot);
        break;
    case ITEM_MEMO:
        RenderDocumentTexture(item, textureSlot);
        break;
    case ITEM_COMPUTER:
        RenderComputerScreenTexture(item, textureSlot);
        break;
    case ITEM_ARCADE:
        RenderTextModeScreenTexture(item, textureSlot);
        break;
    default:
        break;
    }
}

}  // namespace

void UpdateScreenSlots()
{
    // 1. Assign a slot to every screen item that has none.
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse || !ItemTypeHasScreen(it->type) || it->screenSlot != -1)
            continue;
        int s = FindFreeScreenSlot();
        it->screenSlot = s;
        if (s == -1)
            continue;  // table full: tried again next frame
        it->screenUpToDate = 0;
        screenSlots[s].inUse = 1;
        screenSlots[s].item = i;
        screenSlots[s].itemType = it->type;
    }

    // 2. Draw, or release the slots whose item is gone. A record freed and
    // taken again by an item of the same type between two frames still looks
    // like the owner by type; its screenSlot (reset to -1 by the item's
    // creation, then given a new slot above) no longer names this slot, so
    // this slot is stale too and must not be drawn or kept.
    for (int s = 0; s < SCREEN_SLOT_COUNT; s++) {
        ScreenSlot* slot = &screenSlots[s];
        if (!slot->inUse)
            continue;
        int i = slot->item;
        if (i < 0 || i >= MAX_ITEMS) {
            slot->inUse = 0;
            continue;
        }
        Item* it = &items[i];
        if (!it->inUse || it->type != slot->itemType || it->screenSlot != s) {
            if (it->screenSlot == s)
                it->screenSlot = -1;
            slot->inUse = 0;
            continue;
        }
        if (it->screenUpToDate == 0 || it->type == ITEM_ARCADE) {
            RenderItemScreen(i, it->type, screenTextures[s]);
            it->screenUpToDate = 1;
        }
    }
}

void ResetScreenSlots()
{
    std::memset(screenSlots, 0, sizeof screenSlots);
}
