// The texture stage of the start-up.
#include "models/startup_textures.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "draw/atlas.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "foundation/invariant.h"
#include "gpu/texture_table.h"
#include "models/world_assets.h"
#include "sim/sim_calls.h"
#include "world/world_memory.h"

// Hands out texture slot numbers and then fills those slots from image files and generated texels.
// AssignStartupTextureSlots has to run first: the loader uses the numbers as destinations, and the
// icon tables must hold -1 before entries are written over them. The terrain textures are loaded
// here too, but their slot numbers come from elsewhere. Icons go into atlas 0, and itemIcons and
// voiceIcons keep the entry numbers.
int32_t itemSkinTexture;
int32_t walkieTalkieTexture;
int32_t magentaTexture;
int32_t whiteTexture;
int32_t micTexture;
int32_t cashTextures[CASH_TEXTURE_COUNT];
int32_t modelTexture;
int32_t gunTexture;
int32_t modelTextureNearest;
int32_t titleTexture;
int32_t boxTexture;
int32_t itemMeshTextures[ITEM_MESH_TEXTURE_COUNT];
int32_t itemIcons[ITEM_ICON_COUNT];
int32_t voiceIcons[VOICE_ICON_COUNT];

void AssignStartupTextureSlots()
{
    // The level's named textures end below this block.
    VL_ASSERT(shadowMaskTexture < STARTUP_TEXTURE_BASE);
    int32_t next = STARTUP_TEXTURE_BASE;
    // Slots are dealt out in list order: itemSkinTexture gets the base, boxTexture base + 9 and
    // the first cash texture base + 10. Reordering the list renumbers them.
    for (int32_t* slot : {&itemSkinTexture, &walkieTalkieTexture, &magentaTexture, &whiteTexture, &micTexture,
                          &modelTexture, &gunTexture, &modelTextureNearest, &titleTexture, &boxTexture})
        *slot = next++;
    for (int32_t& slot : cashTextures)
        slot = next++;
    // A slot is reserved for each index so that the table can be read by item type, though only
    // three are filled at start-up.
    for (int32_t& slot : itemMeshTextures)
        slot = next++;
    // next is one past the last slot given out, so the highest slot in use is at most 2046.
    VL_ASSERT(next <= TEXTURE_SLOTS_WITH_GL - 1);  // 2047 is the composited frame
    // -1 means no icon. Types without a row in the icon table, such as 5, keep it.
    for (int32_t& icon : itemIcons)
        icon = -1;
    for (int32_t& icon : voiceIcons)
        icon = -1;
}

constexpr float STARTUP_ANISOTROPY = 8.0f;

// Works on whichever texture is bound, so it must directly follow the load it is meant for.
// Callers check that the load succeeded first, or the setting could land on another texture. A
// result of 1 or less leaves the texture as it is.
static void SetAnisotropyOfBound()
{
    const float anisotropy = ZDTextureAnisotropy(STARTUP_ANISOTROPY);
    if (anisotropy > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
}

// A generated texture filled from `texels`, clamped and nearest, uploaded and
// freed.
static void UploadGenerated(int slot, int width, int height, const uint32_t* texels)
{
    TextureSlot* t = &textureSlots[slot];
    t->width = width;
    t->height = height;
    t->levelCount = 1;
    t->format = t->internalFormat = GL_RGBA;
    t->wrapS = t->wrapT = GL_CLAMP_TO_EDGE;
    t->magFilter = t->minFilter = GL_NEAREST;
    // Frees the texels of an earlier fill first, so that filling a slot again does not leak them.
    std::free(t->levels[0]);
    t->levels[0] = (uint32_t*)std::malloc(sizeof(uint32_t) * (size_t)width * (size_t)height);
    VL_ASSERT(t->levels[0] != nullptr);
    // The slot gets its own heap copy, because the caller's texels may be a local array, as the
    // white ones are.
    std::memcpy(t->levels[0], texels, sizeof(uint32_t) * (size_t)width * (size_t)height);
    UploadTexture(slot, 1);
}

// Copying bytes keeps red, green, blue, alpha in that order in memory on any machine, where
// shifting them into an integer would depend on its byte order.
static uint32_t Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t texel;
    std::memcpy(&texel, bytes, 4);
    return texel;
}

// A row fills one of two tables: a non-negative itemType picks itemIcons, otherwise voiceIcon is
// the index into voiceIcons.
struct IconRow
{
    const char* path;
    int itemType;  // -1: a voice icon
    int voiceIcon;
};

void LoadStartupTextures()
{
    const int clamp = GL_CLAMP_TO_EDGE, repeat = GL_REPEAT;
    NoteStartupStep("texture files and generated textures");
    LoadTextureFileAlpha(itemSkinTexture, "data/model/tex_2.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);
    LoadTextureFileAlpha(walkieTalkieTexture, "data/model/walkie-talkie1.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);

    // Called through simCalls, so that table must be set before this stage runs.
    simCalls.generateFlatTexture(magentaTexture, 0, clamp, clamp, GL_NEAREST, GL_NEAREST);
    // No result is taken from the call above, so the GL name shows whether there is a texture to
    // set.
    if (textureSlots[magentaTexture].glTexture != 0)
        SetAnisotropyOfBound();

    if (LoadTextureFileAlpha(terrainNormalTexture, "data/terrain_normal.png", 1, clamp, clamp, GL_LINEAR, GL_LINEAR, 0))
        SetAnisotropyOfBound();
    // The detail texture repeats every 32 units, so over ground seen almost
    // edge-on its coordinates change by thousands of repeats across a pixel;
    // anisotropic filtering there made the software GL driver spin for
    // minutes on one frame. Trilinear filtering averages it to the same
    // colour at a distance.
    LoadTextureFile(terrainDetailTexture, "data/terrain_detail.png", 1, repeat, repeat, GL_LINEAR,
                    GL_LINEAR_MIPMAP_LINEAR);
    if (LoadTextureFileAlpha(terrainColorTexture, "data/terrain.png", 1, repeat, repeat, GL_LINEAR,
                             GL_LINEAR_MIPMAP_LINEAR, 0))
        SetAnisotropyOfBound();
    LoadTextureFileAlpha(terrainReflectionTexture, "data/terrain_reflection.png", 1, repeat, repeat, GL_LINEAR,
                         GL_LINEAR_MIPMAP_LINEAR, 0);
    LoadTextureFile(micTexture, "texture/mic.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR);

    static const char* const cash[CASH_TEXTURE_COUNT] = {
        "texture/cash_one.png",   "texture/cash_five.png",    "texture/cash_ten.png",     "texture/cash_twenty.png",
        "texture/cash_fifty.png", "texture/cash_hundred.png", "texture/cash_thousand.png"};
    // The first five bills share one filter setting without mipmapped minification; the last two
    // are loaded separately because theirs differ.
    for (int i = 0; i < 5; i++)
        LoadTextureFileAlpha(cashTextures[i], cash[i], 0, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);
    // This bill is magnified with nearest filtering, while the next one is linear throughout.
    LoadTextureFileAlpha(cashTextures[5], cash[5], 1, clamp, clamp, GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR, 0);
    LoadTextureFileAlpha(cashTextures[6], cash[6], 1, clamp, clamp, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 0);

    LoadTextureFileAlpha(modelTexture, "data/model/tex_1.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);
    LoadTextureFileAlpha(gunTexture, "data/model/gun_tex.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);
    // The same image as modelTexture in a second slot, since the filter is set per texture: one
    // copy is drawn smooth, the other with hard texel edges.
    LoadTextureFileAlpha(modelTextureNearest, "data/model/tex_1.png", 0, clamp, clamp, GL_NEAREST, GL_NEAREST, 0);
    static const struct
    {
        int itemType;
        const char* path;
    } skins[] = {{13, "data/model/grenade.png"}, {35, "data/model/soccerball.png"}, {45, "data/model/watermelon.png"}};
    // The item type is the index, so the grenade's skin is in entry 13, the ball's in 35 and the
    // watermelon's in 45.
    for (const auto& s : skins)
        LoadTextureFileAlpha(itemMeshTextures[s.itemType], s.path, 1, clamp, clamp, GL_LINEAR, GL_LINEAR, 0);

    constexpr int WHITE_SIZE = 16;
    uint32_t white[WHITE_SIZE * WHITE_SIZE];
    // Fills all 256 texels with opaque white; the array lives on the stack only until
    // UploadGenerated has copied it.
    for (uint32_t& texel : white)
        texel = Texel(255, 255, 255, 255);
    UploadGenerated(whiteTexture, WHITE_SIZE, WHITE_SIZE, white);

    NoteStartupStep("title and box textures");
    LoadTextureFile(titleTexture, "texture/title.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR);
    LoadTextureFile(boxTexture, "texture/box.png", 0, clamp, clamp, GL_LINEAR, GL_LINEAR);

    NoteStartupStep("atlas icons");
    // Atlas 0 must be set up before the loop below adds images to it.
    ZDInitAtlas(0, ATLAS_SIZE, ATLAS_SIZE);
    // The rows may come in any order, as each names its own destination. The case icon has two
    // rows so that types 15 and 16 both get an entry.
    static const IconRow icons[] = {
        {"texture/icon-soccer_ball.png", 35, -1}, {"texture/icon-disk-white.png", 22, -1},
        {"texture/icon-disk-black.png", 19, -1},  {"texture/icon-disk-green.png", 20, -1},
        {"texture/icon-disk-blue.png", 21, -1},   {"texture/icon-disk-gold.png", 23, -1},
        {"texture/icon-disk-red.png", 24, -1},    {"texture/icon-keyboard.png", 39, -1},
        {"texture/icon-case-empty.png", 15, -1},  {"texture/icon-case-empty.png", 16, -1},
        {"texture/icon-stack.png", 17, -1},       {"texture/icon-bandage.png", 14, -1},
        {"texture/icon-pistol.png", 11, -1},      {"texture/icon-clip-pistol.png", 12, -1},
        {"texture/icon-phone.png", 25, -1},       {"texture/icon-ak47.png", 1, -1},
        {"texture/icon-clip-ak47.png", 2, -1},    {"texture/icon-m16.png", 3, -1},
        {"texture/icon-clip-m16.png", 4, -1},     {"texture/icon-mp5.png", 7, -1},
        {"texture/icon-clip-mp5.png", 8, -1},     {"texture/icon-uzi.png", 9, -1},
        {"texture/icon-clip-uzi.png", 10, -1},    {"texture/icon-key.png", 27, -1},
        {"texture/icon-grenade.png", 13, -1},     {"texture/icon_speaker.png", -1, 0},
        {"texture/icon_talking.png", -1, 1},      {"texture/icon_muted.png", -1, 2},
    };
    constexpr int ITEM_CASH = 17, ITEM_CASH_STACK = 18;
    for (const IconRow& row : icons) {
        // The entry number is what gets stored, not the path, so the tables are meaningful only
        // together with atlas 0.
        const int entry = ZDAddAtlasImage(0, row.path);
        if (row.itemType >= 0)
            itemIcons[row.itemType] = entry;
        else
            voiceIcons[row.voiceIcon] = entry;
        // Type 18 has no row of its own; without this step it would stay at -1.
        if (row.itemType == ITEM_CASH)
            itemIcons[ITEM_CASH_STACK] = entry;  // the stack shares the bill's icon
    }
}
