// Textures the program draws itself instead of loading: the asphalt's road
// markings (two 11-layer texture arrays), placeholders for the city textures
// until their pictures are read, small named textures (traffic-light lamps,
// the effects mask, a colour palette, panels, a disc), the glyph atlas of the
// text-mode screen, a strip of random vectors and the flat
// marker texture.
//
// Each generator fills the shared pixel scratch (draw/texture.h) and then
// finishes the same way: the game's TextureSlot takes the scratch's size, one
// level, GL_RGBA, the given wrap and filters and a copy of the texels; the
// mip chain is built when asked (BuildTextureMipmaps, gpu/texture_table.h);
// UploadTexture sends it and frees the texels. A slot without a GL name (a
// test without a context) is filled the same way and never uploaded.
//
// Texels are four bytes R, G, B, A. "Row y" below is row y of the texel
// array as stored and uploaded (texture coordinate t = (y + 0.5) / height),
// "column x" the texel within the row. The Fill* functions only write the
// scratch, so the texels can be checked without GL.
//
// Main thread, with the GL context current for the upload; the scratch is
// shared with the image decoders, so nothing may decode in between.
#pragma once

#include <cstdint>

constexpr int PROCEDURAL_TEXTURE_SIZE = 128;   // side of every generated square texture
constexpr int PALETTE_TEXTURE_SIZE = 16;       // the palette's side
constexpr int ROAD_MARKING_LAYERS = 11;        // marking kinds 0..10, one array layer each
constexpr int ROAD_MARKING_CITY_TEXTURE = 1;   // the asphalt
constexpr int NOISE_STRIP_WIDTH = 64;
constexpr int NOISE_STRIP_HEIGHT = 8;
constexpr int GLYPH_ATLAS_SIZE = 128;
constexpr int GLYPH_ATLAS_CELLS_PER_ROW = 16;  // 16 x 16 cells of 8 x 8 texels
constexpr int GLYPH_CELL_SIZE = 8;
constexpr int GLYPH_FONT_GLYPHS = 40;          // cells 0..39 hold the font
constexpr int GLYPH_SPRITE_FIRST_CELL = 40;    // cells 40..43: the sprite's quarters
constexpr int GLYPH_SPRITE_SIZE = 16;
constexpr int TRAFFIC_LIGHT_TEXTURE_COUNT = 3; // red, yellow, green
constexpr int SPARE_EFFECT_TEXTURE_COUNT = 3;  // the slots after the lamps: placeholders
constexpr int PANEL_TEXTURE_COUNT = 6;
// The named textures take one block of the texture table, above the start-up
// stage's block and below the composited frame's slot.
constexpr int PROCEDURAL_TEXTURE_BASE = 2000;

// The texel of a texture without content of its own: (255, 0, 255, 32).
constexpr uint8_t PLACEHOLDER_RED = 255, PLACEHOLDER_GREEN = 0, PLACEHOLDER_BLUE = 255, PLACEHOLDER_ALPHA = 32;

// The glyph atlas's font: glyph g is bytes 8g..8g+7, one byte per glyph row
// from the top, bit 7 the leftmost pixel. Cells 13..38 hold the letters A..Z
// and cell 39 the blank that stands for every other character.
extern const uint8_t glyphFontTable[GLYPH_FONT_GLYPHS * GLYPH_CELL_SIZE];

// Texture slot numbers of the named textures (set by AssignProceduralTextureSlots).
extern int32_t roundMaskTexture;
extern int32_t particleTexture;                                    // the effects billboards' mask
extern int32_t paletteTexture;                                     // 16 x 16 colour columns
extern int32_t discTexture;
extern int32_t trafficLightTextures[TRAFFIC_LIGHT_TEXTURE_COUNT];  // by light state 0 red, 1 yellow, 2 green
extern int32_t spareEffectTextures[SPARE_EFFECT_TEXTURE_COUNT];    // placeholders
extern int32_t panelTextures[PANEL_TEXTURE_COUNT];
extern int32_t amberTexture;
extern int32_t glyphAtlasTexture;                                  // the text-mode screen's cells
extern int32_t noiseStripTexture;                                  // 64 x 8 random unit vectors

// Hands out the named textures' slot numbers (no GL).
void AssignProceduralTextureSlots();

// The slot numbers back to 0 (start-up state).
void ResetProceduralTextures();

// ---- Texel generators (scratch only, no GL) --------------------------------

// Layer `kind` (0..10) of the road markings into the scratch (128 x 128):
// material 0 the colour layer, material 1 the material layer.
void FillRoadMarkingLayer(int kind, int material);
// The placeholder of city texture `cityTexture` (128 x 128).
void FillCityPlaceholder(int cityTexture);
// The small named texture of `slot` (128 x 128; 16 x 16 for the palette);
// any slot that is not one of the named ones gets the placeholder colour.
void FillMaterialTexture(int slot);
// The glyph atlas (128 x 128): cell i at column 8 (i mod 16), row 8 (i div
// 16), each cell's glyph upright for the text-mode drawers (its top row in
// the cell's row 7, since they map a cell's top to its higher texture
// coordinate).
void FillGlyphAtlas();
// 1 where the 16 x 16 sprite (a disc with a mouth toward increasing columns)
// covers row i, column j.
int GlyphSpriteMask(int row, int column);
// The flat marker texture: placeholder, texel 0 (96, 32, 40, 32), texel 1
// (230, 159, 77, 32) (128 x 128).
void FillFlatTexture();
// The random-vector strip (64 x 8), drawing from the Twister.
void FillNoiseStrip();

// ---- Generators (fill, then the finishing step) -----------------------------

// One layer of the asphalt's two marking arrays (colour first, then
// material). Layer 0 must come first: it allocates both arrays. The colour
// array keeps GL_NEAREST magnification.
void GeneratePatternTexture(int cityTexture, int layer, int wrapS, int wrapT, int magFilter, int minFilter);
// City texture placeholders; city textures 0 and 2 also get a 1 x 1 material.
void GenerateNoiseTexture(int cityTexture, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);
// The small named textures.
void GenerateMaterialTexture(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);
// The glyph atlas; its texels stay in the slot after the upload.
void GenerateGlyphAtlasTexture(int slot);
// The flat marker texture.
void GenerateFlatTexture(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);
// The random-vector strip, repeat and nearest.
void GenerateNoiseStripTexture(int slot);

// The start-up's generated textures in their order: placeholders of city
// textures 0 and 2, the eleven marking layers, the named small textures, the
// random strip and the glyph atlas.
void GenerateStartupTextures();

// Sets the largest anisotropy (at most 8) on the texture bound to target,
// when the context offers anisotropic filtering.
void SetTextureAnisotropy(unsigned target);
