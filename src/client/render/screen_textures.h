// The item screens rendered into textures: readmes (newspapers), documents
// (memos), computer screens and the arcade's text mode. Each draws with the
// 2D layer into the texture slot through the texture framebuffer; the
// item's model then samples the slot. The screen's top lands at the
// texture's higher coordinate (v = 1), as every texture here is stored
// bottom row first.
//
// The same render-to-texture frame serves the street signs and the city
// map: the framebuffer, the viewport and the virtual screen that were
// current before a texture pass are current again after it.
#pragma once

#include <cstdint>

constexpr int SCREEN_TEXTURE_SIZE = 512;     // computer and arcade
constexpr int DOCUMENT_TEXTURE_SIZE = 1024;  // memo and newspaper
constexpr int SCREEN_VISIBLE_LINES = 23;     // of the computer's 32 ring lines
constexpr int SCREEN_LINE_HEIGHT = 16;
constexpr int DOCUMENT_LINE_HEIGHT = 32;
constexpr int DOCUMENT_TEXT_SIZE = 1024;     // the item's data area: at most 1023 characters and a NUL
constexpr int DOCUMENT_MAX_LINES = 1024;
constexpr int SCREEN_FONT = 3;               // computer, memo and arcade (fixed width)
constexpr int README_FONT = 2;               // the newspaper
constexpr int CURSOR_CHARACTER = 127;

// Each draws the item's screen into the texture slot.
void RenderReadmeTexture(int item, int textureSlot);          // a newspaper
void RenderDocumentTexture(int item, int textureSlot);        // a memo
void RenderComputerScreenTexture(int item, int textureSlot);  // a computer's text screen (-1: background only)
void RenderTextModeScreenTexture(int item, int textureSlot);  // the arcade's text mode

// ---- The render-to-texture frame (shared with signs and the city map) ------

// What a texture pass changes and gives back.
struct TexturePassState
{
    int32_t framebuffer;   // the draw framebuffer bound before
    int32_t viewport[4];
    float virtualWidth;
    float virtualHeight;
    int32_t font;
};

// The GL name of the framebuffer the texture passes draw through (made on
// first use; 0 without a GL context).
uint32_t TextureFramebuffer();

// Makes the game texture slot a width x height GL_RGBA texture without
// texels (one level, repeat or the given wrap, the filters given) and
// allocates its GL image.
void PrepareTargetTexture(int slot, int width, int height, int wrap, int magFilter, int minFilter);

// Binds the texture framebuffer with the slot's texture as colour attachment
// 0 and sets the 2D frame over width x height (origin top left, y down,
// virtual screen of that size); saves what it replaces.
void BeginTexturePass(int slot, int width, int height, TexturePassState* saved);

// Gives back the framebuffer, viewport, virtual screen and font; leaves
// blending on, depth test and writes on and alpha writes off.
void EndTexturePass(const TexturePassState* saved);

// The texture slots the 256 screen slots draw into (screenTextures,
// models/asset_loading.h): one block below the level's named textures.
constexpr int SCREEN_TEXTURE_BASE = 300;
void AssignScreenTextureSlots();

// Forgets the framebuffer's GL name (start-up state).
void ResetTextureFramebuffer();

// ---- Layout without GL (tests) ---------------------------------------------

// One printed line of a document: characters [start, start + length) of the
// text at height y.
struct DocumentLine
{
    int32_t start;
    int32_t length;
    int32_t y;
};

// The lines of a memo (firstY 16, empty lines printed) or of a newspaper's
// body (firstY 96, skipEmpty 1: an empty line only moves down). The text is
// read up to its NUL and never past index 1022. Returns the line count.
int LayoutDocument(const char* text, int firstY, int skipEmpty, DocumentLine* out, int maxLines);

// Where the computer's cursor stands: row and column on the screen from the
// cursor word and the top line; 0 when there is none to draw (-1 or a value
// outside the ring).
int ComputerCursorCell(int32_t cursor, int32_t topLine, int* row, int* column);

// Ring line shown on screen row k: (topLine + k) mod 32, never negative.
int ComputerRingLine(int32_t topLine, int k);
