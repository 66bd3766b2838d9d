// What the HUD draws with that the asset loader made: the item and voice
// icons of atlas 0, the box marker texture and the city map texture. Kept
// apart so that no HUD file mixes the loader's texture names with the
// drawing layer's.
#pragma once

#include <cstdint>

constexpr int HUD_VOICE_SPEAKER = 0;
constexpr int HUD_VOICE_TALKING = 1;
constexpr int HUD_VOICE_MUTED = 2;

// Atlas-0 entry of an item type's icon; -1 for none or a type outside 0..255.
int HudItemIcon(int itemType);
// Atlas-0 entry of a voice icon (speaker, talking, muted); -1 for none.
int HudVoiceIcon(int which);
// GL name of a HudTexture other than white (0 when not loaded).
uint32_t HudTextureName(int texture);
