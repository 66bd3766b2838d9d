// Textures drawn on the processor at start-up.
//
// [SECTION] Slots and the finishing step
// [SECTION] Road markings
// [SECTION] City texture placeholders
// [SECTION] Named small textures
// [SECTION] Glyph atlas
// [SECTION] Flat marker, random strip
// [SECTION] Start-up order
#include "render/procedural_textures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/texture.h"
#include "foundation/invariant.h"
#include "foundation/math.h"
#include "foundation/random.h"
#include "gpu/texture_table.h"
#include "render/entity_draw_list.h"
#include "render/level_textures.h"
#include "world/world_memory.h"

// Draws the game's small built-in textures on the processor and hands them to the texture table
// and to GL. A Fill function sets the size of the shared pixelScratch and writes its texels; then
// FinishTexture copies them into a slot, or UploadMarkingLayer sends them to one layer of an array
// texture. There is only one scratch, so a picture has to be finished before the next is begun.
// AssignProceduralTextureSlots must run before GenerateStartupTextures, because
// FillMaterialTexture picks the picture by comparing the slot number with the variables below.
int32_t roundMaskTexture;
int32_t particleTexture;
int32_t paletteTexture;
int32_t discTexture;
int32_t trafficLightTextures[TRAFFIC_LIGHT_TEXTURE_COUNT];
// These have no picture of their own: FillMaterialTexture finds no match for them and leaves the
// plain placeholder colour.
int32_t spareEffectTextures[SPARE_EFFECT_TEXTURE_COUNT];
int32_t panelTextures[PANEL_TEXTURE_COUNT];
int32_t amberTexture;
int32_t glyphAtlasTexture;
int32_t noiseStripTexture;

namespace {

// Second index into cityTextureSlots, beside CITY_TEXTURE_COLOUR and CITY_TEXTURE_MATERIAL. The
// two marking slots hold array textures, with one layer per marking kind.
constexpr int CITY_TEXTURE_MARKING_COLOUR = 2;
constexpr int CITY_TEXTURE_MARKING_MATERIAL = 3;
constexpr int CONCRETE_CITY_TEXTURE = 0;  // value-noise placeholder
constexpr int DARK_CITY_TEXTURE = 2;      // flat dark placeholder
constexpr float MAX_ANISOTROPY_USED = 8.0f;

// Packs through memory rather than by shifts, so red is the first byte on any byte order, which is
// what GL_RGBA with GL_UNSIGNED_BYTE reads. Components are cut to 8 bits, not clamped: 256 would
// become 0.
uint32_t Texel(int r, int g, int b, int a)
{
    const uint8_t bytes[4] = {(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a};
    uint32_t texel;
    std::memcpy(&texel, bytes, 4);
    return texel;
}

// Texel is not constexpr, so this may be set only while static objects are initialised. A static
// initialiser in another source file must not rely on it.
const uint32_t PLACEHOLDER_TEXEL = Texel(PLACEHOLDER_RED, PLACEHOLDER_GREEN, PLACEHOLDER_BLUE, PLACEHOLDER_ALPHA);

// Starts a new picture and discards the one before. The size is not checked here: width * height
// texels must fit the scratch. FinishTexture later takes the texture's size from these two fields.
void BeginScratch(int width, int height, uint32_t fill)
{
    pixelScratch.width = width;
    pixelScratch.height = height;
    for (int i = 0; i < width * height; i++)
        pixelScratch.texels[i] = fill;
}

// No bounds check: x and y must lie inside the size given to the last BeginScratch, or the write
// lands in another row or past the picture.
void Put(int x, int y, uint32_t texel)
{
    pixelScratch.texels[y * pixelScratch.width + x] = texel;
}

// Truncation toward zero of a component that the formulas keep in 0..255.
int Trunc(float v)
{
    return (int)v;
}

// The scratch into the slot: size, one level, GL_RGBA, wrap and filters, a
// fresh level 0; mip chain when asked; upload (freeing the texels when
// freeLevels is set).
void FinishTexture(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter, int freeLevels)
{
    VL_ASSERT_INDEX(slot, MAX_TEXTURE_SLOTS);
    TextureSlot* t = &textureSlots[slot];
    t->width = pixelScratch.width;
    t->height = pixelScratch.height;
    t->levelCount = 1;
    t->format = t->internalFormat = GL_RGBA;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    // Old levels are freed first so that a slot can be generated again without leaking, and the
    // null pointers keep a smaller new chain from leaving stale levels behind.
    for (int l = 0; l < MAX_TEXTURE_LEVELS; l++) {
        std::free(t->levels[l]);
        t->levels[l] = nullptr;
    }
    // Widened to size_t before multiplying, so the byte count below is not computed in 32-bit int.
    const size_t count = (size_t)t->width * (size_t)t->height;
    t->levels[0] = (uint32_t*)std::malloc(count * sizeof(uint32_t));
    VL_ASSERT(t->levels[0] != nullptr);
    // The slot gets its own copy, since the scratch is overwritten by the next picture.
    std::memcpy(t->levels[0], pixelScratch.texels, count * sizeof(uint32_t));
    if (mipmaps)
        BuildTextureMipmaps(slot);
    // Comes after the mip chain is built: with freeLevels set the processor's texels are given up
    // here, and there would be nothing left to reduce.
    UploadTexture(slot, freeLevels);
}

// The range test stands first because it guards the array index after it. The answer is 0 as well
// when the GL functions are not loaded, which lets callers skip their GL work without a context.
int HasGL(int slot)
{
    return slot >= 0 && slot < MAX_TEXTURE_SLOTS && textureSlots[slot].glTexture != 0 &&
           glFunctions.p_glBindTexture != nullptr;
}

}  // namespace

// ===========================================================================
// [SECTION] Slots and the finishing step
// ===========================================================================

void AssignProceduralTextureSlots()
{
    // Slots are handed out as one consecutive run, so the order of these lines decides each
    // number. Inserting a texture in the middle shifts the ones after it.
    int32_t next = PROCEDURAL_TEXTURE_BASE;
    roundMaskTexture = next++;
    particleTexture = next++;
    paletteTexture = next++;
    discTexture = next++;
    for (int32_t& s : trafficLightTextures)
        s = next++;
    for (int32_t& s : spareEffectTextures)
        s = next++;
    for (int32_t& s : panelTextures)
        s = next++;
    amberTexture = next++;
    glyphAtlasTexture = next++;
    noiseStripTexture = next++;
    // At this point next is one past the last slot used. With next at 2047 the noise strip sits in
    // 2046 and the check still holds; one more texture would run into the reserved slot.
    VL_ASSERT(next <= TEXTURE_SLOTS_WITH_GL - 1);  // 2047 is the composited frame

    // The placed objects' textures by role: the palette for vehicle bodies,
    // the disc for wheels and rotor blades, the first panel for fixtures and
    // plain items, the six panels for the six disks, amber for bullets.
    entityTextures.vehicle = paletteTexture;
    entityTextures.wheel = discTexture;
    entityTextures.plain = panelTextures[0];
    entityTextures.bullet = amberTexture;
    for (int k = 0; k < TRAFFIC_LIGHT_TEXTURE_COUNT; k++)
        entityTextures.trafficLights[k] = trafficLightTextures[k];
    // Bounded by both arrays, so changing the length of either one cannot make the loop read or
    // write past the other.
    for (int k = 0; k < PANEL_TEXTURE_COUNT && k < (int)(sizeof entityTextures.disks / sizeof entityTextures.disks[0]); k++)
        entityTextures.disks[k] = panelTextures[k];
}

// Clears only the slot numbers. No texels are freed and no GL textures deleted, and the copies in
// entityTextures stay until the next assignment overwrites them.
void ResetProceduralTextures()
{
    roundMaskTexture = particleTexture = paletteTexture = discTexture = 0;
    std::memset(trafficLightTextures, 0, sizeof trafficLightTextures);
    std::memset(spareEffectTextures, 0, sizeof spareEffectTextures);
    std::memset(panelTextures, 0, sizeof panelTextures);
    amberTexture = glyphAtlasTexture = noiseStripTexture = 0;
}

// Acts on whichever texture is bound to target, so the caller must have bound its own. A value of
// 1 is GL's default, so nothing is sent in that case.
void SetTextureAnisotropy(unsigned target)
{
    if (glFunctions.p_glGetFloatv == nullptr)
        return;
    const float anisotropy = ZDTextureAnisotropy(MAX_ANISOTROPY_USED);
    if (anisotropy > 1.0f)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
}

// ===========================================================================
// [SECTION] Road markings
// ===========================================================================

namespace {

// Kinds 1..5 mark rows (and kinds 4, 5 only some columns); kinds 6..10 are
// the same turned a quarter: columns (and kinds 9, 10 only some rows).
bool InsideMarking(int kind, int x, int y)
{
    // Both ends count: 5..10 is a line six texels wide. Kind 2 mirrors kind 1 by 127 - y (5 gives
    // 122, 10 gives 117), and the two bands of kind 3 mirror each other the same way.
    auto in = [](int v, int first, int last) { return v >= first && v <= last; };
    switch (kind) {
    case 1: return in(y, 5, 10);
    case 2: return in(y, 117, 122);
    case 3: return in(y, 16, 31) || in(y, 96, 111);
    // Only the middle 64 columns are marked, so the tile repeated along x shows a dashed line
    // where kind 1 shows an unbroken one.
    case 4: return in(y, 5, 10) && in(x, 32, 95);
    case 5: return in(y, 117, 122) && in(x, 32, 95);
    case 6: return in(x, 5, 10);
    case 7: return in(x, 117, 122);
    case 8: return in(x, 16, 31) || in(x, 96, 111);
    case 9: return in(x, 5, 10) && in(y, 32, 95);
    case 10: return in(x, 117, 122) && in(y, 32, 95);
    default: return false;
    }
}

// Of the unbroken single lines, both the row and the column forms are yellow; the dashed lines and
// the wide double bands are white.
bool YellowMarking(int kind)
{
    return kind == 1 || kind == 2 || kind == 6 || kind == 7;
}

}  // namespace

// Leaves the picture in the scratch for the caller to upload. A non-zero material selects the
// material layer, which is the same for all marked kinds: there kind only decides whether the
// layer is blank.
void FillRoadMarkingLayer(int kind, int material)
{
    const int size = PROCEDURAL_TEXTURE_SIZE;
    BeginScratch(size, size, Texel(0, 0, 0, 0));
    // The scratch is already cleared to full size here, so returning early still leaves a valid
    // blank layer to upload.
    if (kind < 1 || kind >= ROAD_MARKING_LAYERS)
        return;  // kind 0: nothing marked, transparent black in both layers
    const int c = 255, d = YellowMarking(kind) ? 32 : 255;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            if (material) {
                const int g = Trunc(130.0f + 2.0f * ZDValueNoise2D((float)x, (float)y, 1023));
                Put(x, y, Texel(128, g, 0, 0));
            } else {
                // The line's colour is written outside the line too, and only alpha tells the two
                // apart. Filtering and mip levels then blend alpha alone, and the edges do not
                // darken towards black.
                Put(x, y, Texel(c, c, d, InsideMarking(kind, x, y) ? 255 : 0));
            }
        }
}

namespace {

// Whether the array bound to GL_TEXTURE_2D_ARRAY has storage (its first
// layer made it, and no later upload had to give it up).
bool BoundArrayHasStorage()
{
    // Starts at 0 so that a query which writes nothing counts as no storage. The array must be
    // bound before the call.
    GLint depth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
    return depth > 0;
}

// Sends the scratch to one layer of the slot's array texture. Layer 0 must come first, as it
// allocates the storage for all the layers; a later layer that finds no storage is dropped.
void UploadMarkingLayer(int slot, int layer, int wrapS, int wrapT, int magFilter, int minFilter)
{
    if (!HasGL(slot))
        return;
    glBindTexture(GL_TEXTURE_2D_ARRAY, textureSlots[slot].glTexture);
    if (layer != 0 && !BoundArrayHasStorage()) {
        // The driver could not make the array: it stays empty, nothing is
        // written into it.
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return;
    }
    if (layer == 0) {
        // Only the first layer sets the array up; the later ones write into it.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, wrapT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, minFilter);
        // Allocates all layers with undefined contents, so each of them has to be written
        // afterwards, the blank layer 0 included.
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, PROCEDURAL_TEXTURE_SIZE, PROCEDURAL_TEXTURE_SIZE,
                     ROAD_MARKING_LAYERS, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // Unpack alignment is state of the whole context and may have been changed by another upload.
    // Rows of 4-byte texels are tightly packed under an alignment of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, PROCEDURAL_TEXTURE_SIZE, PROCEDURAL_TEXTURE_SIZE, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixelScratch.texels);
    // Rebuilds the smaller levels of the whole array, so it is repeated after each layer: the
    // chain is right for all of them only once the last layer is in.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    // An array the driver could not make, or not mipmap, is left empty: it
    // samples as black, and the later layers are not written.
    if (!GpuStorageMade(GPU_STORAGE_TEXTURE_ARRAYS))
        BlankBoundTexture(GL_TEXTURE_2D_ARRAY, TextureArrayLevels(PROCEDURAL_TEXTURE_SIZE));
    SetTextureAnisotropy(GL_TEXTURE_2D_ARRAY);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

}  // namespace

// Colour and material go through the same scratch, so the first must be uploaded before the second
// is drawn. The colour array is magnified with GL_NEAREST whatever magFilter says; magFilter
// applies to the material array only.
void GeneratePatternTexture(int cityTexture, int layer, int wrapS, int wrapT, int magFilter, int minFilter)
{
    VL_ASSERT_INDEX(cityTexture, CITY_TEXTURE_SLOT_COUNT);
    VL_ASSERT_INDEX(layer, ROAD_MARKING_LAYERS);
    FillRoadMarkingLayer(layer, 0);
    UploadMarkingLayer(cityTextureSlots[cityTexture][CITY_TEXTURE_MARKING_COLOUR], layer, wrapS, wrapT, GL_NEAREST,
                       minFilter);
    FillRoadMarkingLayer(layer, 1);
    UploadMarkingLayer(cityTextureSlots[cityTexture][CITY_TEXTURE_MARKING_MATERIAL], layer, wrapS, wrapT, magFilter,
                       minFilter);
}

// ===========================================================================
// [SECTION] City texture placeholders
// ===========================================================================

void FillCityPlaceholder(int cityTexture)
{
    const int size = PROCEDURAL_TEXTURE_SIZE;
    if (cityTexture == DARK_CITY_TEXTURE) {
        BeginScratch(size, size, Texel(16, 16, 16, 32));
        return;
    }
    BeginScratch(size, size, PLACEHOLDER_TEXEL);
    if (cityTexture != CONCRETE_CITY_TEXTURE)
        return;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float fx = (float)x, fy = (float)y;
            // The four noise layers differ in scale, but in each of them y advances half as fast
            // as x, which stretches the grain along y.
            const float s1 = ZDValueNoise2D(0.5f * fx, 0.25f * fy, 31);
            const float s2 = ZDValueNoise2D(0.25f * fx, 0.125f * fy, 15);
            const float s3 = ZDValueNoise2D(fx, 0.5f * fy, 63);
            const float s4 = ZDValueNoise2D(2.0f * fx + 1235.0f, fy + 123.0f, 127);
            // With all four samples at 0.5, grey is 168 + 4 = 172 and blue is 167 + 3.5, cut to
            // 170. Blue stays a little under red and green, which gives a faintly warm grey.
            const int grey = Trunc(168.0f + 2.0f * s1 + 2.0f * s2 + 2.0f * s3 + 2.0f * s4);
            const int blue = Trunc(167.0f + 1.75f * (s1 + s2 + s3 + s4));
            Put(x, y, Texel(grey, grey, blue, 32));
        }
}

// Makes the colour texture of a city texture and, for the concrete and dark ones, a single-colour
// material texture too. Any other index gets the flat placeholder colour, and its material slot is
// left alone.
void GenerateNoiseTexture(int cityTexture, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    VL_ASSERT_INDEX(cityTexture, CITY_TEXTURE_SLOT_COUNT);
    FillCityPlaceholder(cityTexture);
    const int colour = cityTextureSlots[cityTexture][CITY_TEXTURE_COLOUR];
    FinishTexture(colour, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
    if (HasGL(colour))
        SetTextureAnisotropy(GL_TEXTURE_2D);
    const int material = cityTextureSlots[cityTexture][CITY_TEXTURE_MATERIAL];
    if (cityTexture == CONCRETE_CITY_TEXTURE)
        CreateSolidTexture(material, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 96, 192, 0, 0);
    else if (cityTexture == DARK_CITY_TEXTURE)
        CreateSolidTexture(material, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 224, 32, 0, 0);
}

// ===========================================================================
// [SECTION] Named small textures
// ===========================================================================

namespace {

// Gives the first match, or -1 when the slot is not in the table; callers test for >= 0 before
// using the result as an index.
int IndexIn(const int32_t* table, int count, int slot)
{
    for (int i = 0; i < count; i++)
        if (table[i] == slot)
            return i;
    return -1;
}

void FillTrafficLight(int k)
{
    // Rows are stored bottom first, so the red lamp at rows 84..107 is the top one, with yellow
    // below it and green lowest. Each lamp is 24 rows high, with 8 unlit rows between neighbours.
    static const struct
    {
        int firstRow, lastRow, r, g, b;
    } lamps[TRAFFIC_LIGHT_TEXTURE_COUNT] = {
        {84, 107, 255, 32, 32}, {52, 75, 255, 255, 32}, {20, 43, 32, 255, 32}};
    for (int y = 0; y < PROCEDURAL_TEXTURE_SIZE; y++)
        for (int x = 0; x < PROCEDURAL_TEXTURE_SIZE; x++) {
            // Only lamp k is lit in texture k. The other two are not drawn at all and stay in the
            // dark background.
            const bool lit = x >= 40 && x <= 87 && y >= lamps[k].firstRow && y <= lamps[k].lastRow;
            Put(x, y, lit ? Texel(lamps[k].r, lamps[k].g, lamps[k].b, 255) : Texel(32, 32, 32, 32));
        }
}

void FillPanel(int k)
{
    static const uint8_t base[PANEL_TEXTURE_COUNT][3] = {{32, 32, 32},    {32, 80, 32},    {32, 32, 128},
                                                         {192, 192, 192}, {247, 181, 25}, {64, 16, 16}};
    for (int y = 0; y < PROCEDURAL_TEXTURE_SIZE; y++)
        for (int x = 0; x < PROCEDURAL_TEXTURE_SIZE; x++) {
            // A grey plate from row 88 up, with a window cut into it through which the base colour
            // shows. At row 100, column 60 is plate and column 48 is window; at row 90, below the
            // window, column 48 is plate again.
            const bool plate = y >= 88 && x >= 32 && x <= 95 && !(y >= 92 && y <= 119 && x >= 40 && x <= 55);
            Put(x, y, plate ? Texel(96, 96, 96, 192) : Texel(base[k][0], base[k][1], base[k][2], 32));
        }
}

void FillDisc()
{
    for (int y = 0; y < PROCEDURAL_TEXTURE_SIZE; y++)
        for (int x = 0; x < PROCEDURAL_TEXTURE_SIZE; x++) {
            const int dx = x - 64, dy = y - 64;
            // 2304 is 48 squared and the test is strict, so along row 64 the disc covers columns
            // 17..111: at column 112 dx is 48 and the texel is already outside.
            Put(x, y, dx * dx + dy * dy < 2304 ? Texel(110, 110, 112, 192) : Texel(32, 32, 32, 4));
        }
    // A small bar 16 texels wide and 4 high. It lies at least 56 rows from the centre, clear of
    // the disc's radius of 48, and shares the background's alpha of 4.
    for (int y = 120; y <= 123; y++)
        for (int x = 56; x <= 71; x++)
            Put(x, y, Texel(64, 64, 64, 4));
}

void FillRoundMask()
{
    for (int y = 0; y < PROCEDURAL_TEXTURE_SIZE; y++)
        for (int x = 0; x < PROCEDURAL_TEXTURE_SIZE; x++) {
            const int dx = 64 - x, dy = 64 - y;
            // White inside and outside, with the shape held in alpha alone, so the mask can be
            // tinted without a dark fringe at its rim.
            Put(x, y, Texel(255, 255, 255, dx * dx + dy * dy < 2304 ? 192 : 0));
        }
}

// A disc of radius about 48 whose rim wobbles by the value noise.
void FillParticleMask()
{
    for (int y = 0; y < PROCEDURAL_TEXTURE_SIZE; y++)
        for (int x = 0; x < PROCEDURAL_TEXTURE_SIZE; x++) {
            const float dx = (float)(64 - x), dy = (float)(64 - y);
            // One noise step spans 16 texels, so the rim bends slowly instead of fraying texel by
            // texel. A sample of 0.5 puts the rim at 51 texels from the centre at that point.
            const float rim = 48.0f + 6.0f * ZDValueNoise2D((float)x / 16.0f, (float)y / 16.0f, -1);
            Put(x, y, Texel(255, 255, 255, std::sqrt(dx * dx + dy * dy) < rim ? 192 : 0));
        }
}

// Neighbouring texels hold unrelated colours, so this texture has to be sampled without blending.
// Rows 0, 1 and the last carry the colours; the rows between stay dark grey.
void FillPalette()
{
    const int size = PALETTE_TEXTURE_SIZE;
    BeginScratch(size, size, Texel(32, 32, 32, 32));
    static const uint8_t firstRow[7][3] = {{32, 32, 32},    {128, 16, 16},   {32, 32, 96}, {128, 128, 128},
                                           {224, 224, 224}, {219, 192, 89}, {0, 0, 0}};
    for (int x = 0; x < size; x++) {
        // The table has only seven entries, so columns from 7 on fall back to entry 0. Column 3
        // gives grey 128, while column 9 gives the same dark grey as column 0.
        const uint8_t* c = x >= 1 && x <= 6 ? firstRow[x] : firstRow[0];
        Put(x, 0, Texel(c[0], c[1], c[2], 192));
        Put(x, 1, x == 1 ? Texel(192, 16, 16, 192) : Texel(255, 255, 255, 32));
        Put(x, size - 1, x < 8 ? Texel(32, 32, 32, 32) : Texel(96, 96, 96, 32));
    }
}

}  // namespace

// Chooses the picture by slot number. A slot that matches none of the names keeps the placeholder
// fill. Before the slots are assigned all the names are 0, so slot 0 would be taken for the
// palette.
void FillMaterialTexture(int slot)
{
    // Handled before the common fill because the palette has a size of its own and begins the
    // scratch itself.
    if (slot == paletteTexture) {
        FillPalette();
        return;
    }
    BeginScratch(PROCEDURAL_TEXTURE_SIZE, PROCEDURAL_TEXTURE_SIZE, PLACEHOLDER_TEXEL);
    int k;
    // The assignments inside the conditions are intended: k holds the index only in the branch
    // whose test succeeded, and is -1 after a failed search.
    if ((k = IndexIn(trafficLightTextures, TRAFFIC_LIGHT_TEXTURE_COUNT, slot)) >= 0)
        FillTrafficLight(k);
    else if ((k = IndexIn(panelTextures, PANEL_TEXTURE_COUNT, slot)) >= 0)
        FillPanel(k);
    else if (slot == amberTexture)
        BeginScratch(PROCEDURAL_TEXTURE_SIZE, PROCEDURAL_TEXTURE_SIZE, Texel(160, 96, 32, 192));
    else if (slot == discTexture)
        FillDisc();
    else if (slot == roundMaskTexture)
        FillRoundMask();
    else if (slot == particleTexture)
        FillParticleMask();
}

void GenerateMaterialTexture(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    FillMaterialTexture(slot);
    FinishTexture(slot, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

// ===========================================================================
// [SECTION] Glyph atlas
// ===========================================================================

namespace {

// Glyphs drawn as 8 rows of 8 characters ('#' set); converted at compile time.
constexpr uint8_t Row(const char* row)
{
    uint8_t bits = 0;
    for (int k = 0; k < 8; k++)
        if (row[k] == '#')
            bits = (uint8_t)(bits | (0x80 >> k));
    return bits;
}

}  // namespace

// One glyph becomes eight consecutive bytes, top row first, which is why FillGlyphAtlas finds row
// r of a cell at GLYPH_CELL_SIZE * cell + r.
#define VL_GLYPH(r0, r1, r2, r3, r4, r5, r6, r7) \
    Row(r0), Row(r1), Row(r2), Row(r3), Row(r4), Row(r5), Row(r6), Row(r7)

// Cells 0..9 the digits, 10 '.', 11 ':', 12 '-', 13..38 A..Z, 39 blank.
const uint8_t glyphFontTable[GLYPH_FONT_GLYPHS * GLYPH_CELL_SIZE] = {
    VL_GLYPH(" ####   ", "##  ##  ", "## ###  ", "######  ", "### ##  ", "##  ##  ", " ####   ", "        "),
    VL_GLYPH("  ##    ", " ###    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "######  ", "        "),
    VL_GLYPH(" ####   ", "##  ##  ", "    ##  ", "  ###   ", " ##     ", "##      ", "######  ", "        "),
    VL_GLYPH(" ####   ", "##  ##  ", "    ##  ", "  ###   ", "    ##  ", "##  ##  ", " ####   ", "        "),
    VL_GLYPH("   ##   ", "  ###   ", " # ##   ", "#  ##   ", "######  ", "   ##   ", "   ##   ", "        "),
    VL_GLYPH("######  ", "##      ", "#####   ", "    ##  ", "    ##  ", "##  ##  ", " ####   ", "        "),
    VL_GLYPH("  ###   ", " ##     ", "##      ", "#####   ", "##  ##  ", "##  ##  ", " ####   ", "        "),
    VL_GLYPH("######  ", "    ##  ", "   ##   ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        "),
    VL_GLYPH(" ####   ", "##  ##  ", "##  ##  ", " ####   ", "##  ##  ", "##  ##  ", " ####   ", "        "),
    VL_GLYPH(" ####   ", "##  ##  ", "##  ##  ", " #####  ", "    ##  ", "   ##   ", " ###    ", "        "),
    VL_GLYPH("        ", "        ", "        ", "        ", "        ", "  ##    ", "  ##    ", "        "),
    VL_GLYPH("        ", "  ##    ", "  ##    ", "        ", "  ##    ", "  ##    ", "        ", "        "),
    VL_GLYPH("        ", "        ", "        ", "######  ", "        ", "        ", "        ", "        "),
    VL_GLYPH("  ##    ", " ####   ", "##  ##  ", "##  ##  ", "######  ", "##  ##  ", "##  ##  ", "        "),  // A
    VL_GLYPH("#####   ", "##  ##  ", "##  ##  ", "#####   ", "##  ##  ", "##  ##  ", "#####   ", "        "),  // B
    VL_GLYPH(" ####   ", "##  ##  ", "##      ", "##      ", "##      ", "##  ##  ", " ####   ", "        "),  // C
    VL_GLYPH("####    ", "## ##   ", "##  ##  ", "##  ##  ", "##  ##  ", "## ##   ", "####    ", "        "),  // D
    VL_GLYPH("######  ", "##      ", "##      ", "#####   ", "##      ", "##      ", "######  ", "        "),  // E
    VL_GLYPH("######  ", "##      ", "##      ", "#####   ", "##      ", "##      ", "##      ", "        "),  // F
    VL_GLYPH(" ####   ", "##  ##  ", "##      ", "## ###  ", "##  ##  ", "##  ##  ", " #####  ", "        "),  // G
    VL_GLYPH("##  ##  ", "##  ##  ", "##  ##  ", "######  ", "##  ##  ", "##  ##  ", "##  ##  ", "        "),  // H
    VL_GLYPH(" ####   ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", " ####   ", "        "),  // I
    VL_GLYPH("   ###  ", "    ##  ", "    ##  ", "    ##  ", "##  ##  ", "##  ##  ", " ####   ", "        "),  // J
    VL_GLYPH("##  ##  ", "## ##   ", "####    ", "###     ", "####    ", "## ##   ", "##  ##  ", "        "),  // K
    VL_GLYPH("##      ", "##      ", "##      ", "##      ", "##      ", "##      ", "######  ", "        "),  // L
    VL_GLYPH("##   ## ", "### ### ", "####### ", "## # ## ", "##   ## ", "##   ## ", "##   ## ", "        "),  // M
    VL_GLYPH("##  ##  ", "### ##  ", "######  ", "######  ", "## ###  ", "##  ##  ", "##  ##  ", "        "),  // N
    VL_GLYPH(" ####   ", "##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", " ####   ", "        "),  // O
    VL_GLYPH("#####   ", "##  ##  ", "##  ##  ", "#####   ", "##      ", "##      ", "##      ", "        "),  // P
    VL_GLYPH(" ####   ", "##  ##  ", "##  ##  ", "##  ##  ", "## ###  ", " ####   ", "    ##  ", "        "),  // Q
    VL_GLYPH("#####   ", "##  ##  ", "##  ##  ", "#####   ", "####    ", "## ##   ", "##  ##  ", "        "),  // R
    VL_GLYPH(" ####   ", "##  ##  ", "##      ", " ####   ", "    ##  ", "##  ##  ", " ####   ", "        "),  // S
    VL_GLYPH("######  ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        "),  // T
    VL_GLYPH("##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", " ####   ", "        "),  // U
    VL_GLYPH("##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", "##  ##  ", " ####   ", "  ##    ", "        "),  // V
    VL_GLYPH("##   ## ", "##   ## ", "##   ## ", "## # ## ", "####### ", "### ### ", "##   ## ", "        "),  // W
    VL_GLYPH("##  ##  ", "##  ##  ", " ####   ", "  ##    ", " ####   ", "##  ##  ", "##  ##  ", "        "),  // X
    VL_GLYPH("##  ##  ", "##  ##  ", "##  ##  ", " ####   ", "  ##    ", "  ##    ", "  ##    ", "        "),  // Y
    VL_GLYPH("######  ", "    ##  ", "   ##   ", "  ##    ", " ##     ", "##      ", "######  ", "        "),  // Z
    VL_GLYPH("        ", "        ", "        ", "        ", "        ", "        ", "        ", "        "),  // blank
};

#undef VL_GLYPH

// Tells whether a texel of a 16 x 16 sprite is set: a disc with a wedge cut out of its right side.
// FillGlyphAtlas splits the sprite over four cells.
int GlyphSpriteMask(int row, int column)
{
    const double di = row - 7.5, dj = column - 7.5;
    // The centre lies between texels 7 and 8, which keeps the disc symmetric. On row 7, column 13
    // gives 30.25 + 0.25 = 30.5 and is inside; column 14 gives 42.5 and is outside the limit of
    // 36.
    if (dj * dj + di * di > 36.0)
        return 0;
    // The mouth: a wedge of 3/8 of a half turn each side of the +column
    // direction, its apex 2.5 texels left of the centre.
    const double angle = std::atan2(row - 7.5, column - 5.0);
    // 33.75 degrees, so the opening is 67.5 degrees in all. At row 7, column 10 the angle is about
    // -5.7 degrees and the texel is cut out; at column 3 it points the other way and the texel
    // stays.
    const double half = 3.0 * M_PI / 16.0;
    return angle > -half && angle < half ? 0 : 1;
}

void FillGlyphAtlas()
{
    const uint32_t set = Texel(255, 255, 255, 255);
    BeginScratch(GLYPH_ATLAS_SIZE, GLYPH_ATLAS_SIZE, Texel(0, 0, 0, 0));
    for (int cell = 0; cell < GLYPH_SPRITE_FIRST_CELL + 4; cell++) {
        // Cells are numbered from left to right, then on to the next row of cells at a higher y.
        const int x0 = GLYPH_CELL_SIZE * (cell % GLYPH_ATLAS_CELLS_PER_ROW);
        const int y0 = GLYPH_CELL_SIZE * (cell / GLYPH_ATLAS_CELLS_PER_ROW);
        for (int r = 0; r < GLYPH_CELL_SIZE; r++)
            for (int k = 0; k < GLYPH_CELL_SIZE; k++) {
                int on;
                if (cell < GLYPH_FONT_GLYPHS) {
                    // Column k reads bit 7 - k, undoing the order Row packed them in. The top row
                    // of the digit 0 is 0x78: k = 0 gives 0 and k = 1 gives 1.
                    on = (glyphFontTable[GLYPH_CELL_SIZE * cell + r] >> (7 - k)) & 1;
                } else {
                    // Cells 40..43: upper left, upper right, lower left, lower right.
                    const int quarter = cell - GLYPH_SPRITE_FIRST_CELL;
                    // The quarter's low bit moves 8 columns right and its next bit 8 rows down.
                    // Quarter 2 therefore reads rows 8..15 and columns 0..7, the lower left.
                    on = GlyphSpriteMask(GLYPH_CELL_SIZE * ((quarter / 2) % 2) + r, GLYPH_CELL_SIZE * (quarter % 2) + k);
                }
                // The text-mode drawers put a cell's top at its higher texture
                // coordinate, as every texture of the drawing layer stores its
                // rows bottom first: glyph row r goes to the cell's row 7 - r.
                if (on)
                    Put(x0 + k, y0 + GLYPH_CELL_SIZE - 1 - r, set);
            }
    }
}

void GenerateGlyphAtlasTexture(int slot)
{
    FillGlyphAtlas();
    // No mip chain, and nearest filtering, because blending would mix texels of neighbouring
    // cells. Here freeLevels is 0, unlike for the other textures: the atlas asks to keep its
    // texels in memory after the upload.
    FinishTexture(slot, 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0);
}

// ===========================================================================
// [SECTION] Flat marker, random strip
// ===========================================================================

void FillFlatTexture()
{
    // Flat placeholder colour apart from two marked texels at the start of row 0.
    BeginScratch(PROCEDURAL_TEXTURE_SIZE, PROCEDURAL_TEXTURE_SIZE, PLACEHOLDER_TEXEL);
    Put(0, 0, Texel(96, 32, 40, 32));
    Put(1, 0, Texel(230, 159, 77, 32));
}

void GenerateFlatTexture(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter)
{
    FillFlatTexture();
    FinishTexture(slot, mipmaps, wrapS, wrapT, magFilter, minFilter, 1);
}

void FillNoiseStrip()
{
    BeginScratch(NOISE_STRIP_WIDTH, NOISE_STRIP_HEIGHT, 0);
    for (int y = 0; y < NOISE_STRIP_HEIGHT; y++)
        for (int x = 0; x < NOISE_STRIP_WIDTH; x++) {
            Vec3 v;
            ZDRandomVec3(&v, 1.0f, 0.0f);
            // Maps -1..1 to 1..255, with 0 at 128. A component much outside that range would wrap
            // in the 8-bit texel instead of clamping, so the vectors must stay within one unit per
            // axis.
            Put(x, y, Texel(Trunc(128.0f + 127.0f * v.x), Trunc(128.0f + 127.0f * v.y), Trunc(128.0f + 127.0f * v.z), 255));
        }
}

void GenerateNoiseStripTexture(int slot)
{
    FillNoiseStrip();
    // Nearest filtering without mip levels makes a lookup return one stored random vector;
    // blending several would pull the values towards the middle.
    FinishTexture(slot, 0, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST, 1);
}

// ===========================================================================
// [SECTION] Start-up order
// ===========================================================================

void GenerateStartupTextures()
{
    const int clamp = GL_CLAMP_TO_EDGE;
    // City texture 1 takes the road markings instead, and the wall array
    // texture is drawn by the level generation.
    for (int i : {CONCRETE_CITY_TEXTURE, DARK_CITY_TEXTURE})
        GenerateNoiseTexture(i, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
    // Must count up from 0, since layer 0 creates the array storage that the later layers write
    // into.
    for (int layer = 0; layer < ROAD_MARKING_LAYERS; layer++)
        GeneratePatternTexture(ROAD_MARKING_CITY_TEXTURE, layer, GL_REPEAT, GL_REPEAT, GL_LINEAR,
                               GL_LINEAR_MIPMAP_LINEAR);
    // Clamped at the edges so that a coordinate at the border does not wrap to the opposite side,
    // and nearest filtering so that the palette's single texels are not mixed.
    for (int slot : {roundMaskTexture, particleTexture, paletteTexture, discTexture})
        GenerateMaterialTexture(slot, 1, clamp, clamp, GL_NEAREST, GL_NEAREST);
    for (int slot : trafficLightTextures)
        GenerateMaterialTexture(slot, 1, clamp, clamp, GL_NEAREST, GL_NEAREST);
    for (int slot : spareEffectTextures)
        GenerateMaterialTexture(slot, 1, clamp, clamp, GL_NEAREST, GL_NEAREST);
    for (int slot : panelTextures)
        GenerateMaterialTexture(slot, 1, clamp, clamp, GL_NEAREST, GL_NEAREST);
    GenerateMaterialTexture(amberTexture, 1, clamp, clamp, GL_NEAREST, GL_NEAREST);
    GenerateNoiseStripTexture(noiseStripTexture);
    GenerateGlyphAtlasTexture(glyphAtlasTexture);
}
