/*
 * Turns item types, voice icon numbers and HUD texture names into what the loader stored, checking
 * each range first.
 */
#include "hud/hud_assets.h"

#include "gpu/texture_table.h"
#include "hud/hud_draw.h"
#include "models/startup_textures.h"
#include "world/world_memory.h"

int HudItemIcon(int itemType)
{
    if (itemType < 0 || itemType >= ITEM_ICON_COUNT)
        return -1;
    return itemIcons[itemType];
}

int HudVoiceIcon(int which)
{
    if (which < 0 || which >= VOICE_ICON_COUNT)
        return -1;
    return voiceIcons[which];
}

uint32_t HudTextureName(int texture)
{
    // Any other texture, white included, becomes slot -1 and so returns name 0.
    int slot = texture == HUD_TEXTURE_BOX ? boxTexture : texture == HUD_TEXTURE_MAP ? cityMapTexture : -1;
    if (slot < 0 || slot >= MAX_TEXTURE_SLOTS)
        return 0;
    return textureSlots[slot].glTexture;
}
