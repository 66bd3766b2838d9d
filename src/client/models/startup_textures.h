// The texture stage of the start-up: the texture files of the models, the
// terrain, the cash bills and the front end, two generated textures, and the
// HUD icons packed into atlas 0.
#pragma once

#include <cstdint>

constexpr int ITEM_MESH_TEXTURE_COUNT = 128;
constexpr int CASH_TEXTURE_COUNT = 7;       // one, five, ten, twenty, fifty, hundred, thousand
constexpr int ITEM_ICON_COUNT = 256;        // one per item type
constexpr int VOICE_ICON_COUNT = 3;         // speaker, talking, muted
constexpr int ATLAS_SIZE = 2048;
// The stage's texture slots follow the level's named textures.
constexpr int STARTUP_TEXTURE_BASE = 1664;

extern int32_t itemSkinTexture;          // data/model/tex_2.png
extern int32_t walkieTalkieTexture;      // data/model/walkie-talkie1.png
extern int32_t magentaTexture;           // generated 128 x 128
extern int32_t whiteTexture;             // generated 16 x 16
extern int32_t micTexture;               // texture/mic.png
extern int32_t cashTextures[CASH_TEXTURE_COUNT];
extern int32_t modelTexture;             // data/model/tex_1.png, linear
extern int32_t gunTexture;               // data/model/gun_tex.png
extern int32_t modelTextureNearest;      // data/model/tex_1.png, nearest
extern int32_t titleTexture;             // texture/title.png
extern int32_t boxTexture;               // texture/box.png
extern int32_t itemMeshTextures[ITEM_MESH_TEXTURE_COUNT];  // per item mesh (and grenade, ball, melon)

// Atlas 0 entry of each item type's HUD icon, -1 for none (drawn as nothing).
extern int32_t itemIcons[ITEM_ICON_COUNT];
// Atlas 0 entries of the voice icons: speaker, talking, muted (-1 none).
extern int32_t voiceIcons[VOICE_ICON_COUNT];

// Hands out the stage's texture slot numbers (after the world memory set-up)
// and sets every icon entry to -1.
void AssignStartupTextureSlots();

// Loads the stage's files into their slots (GL context current), builds the
// magenta and white textures, sets up atlas 0 (2048 x 2048 white) and packs
// the 28 icon images. Missing files leave their slots and icons as they were.
void LoadStartupTextures();
