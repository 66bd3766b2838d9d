// The HUD's one door to the drawing layer. Every HUD layer draws through
// these calls, so a test can swap in a recorder and read back what a frame
// drew (texts after formatting, rectangles, icons, line and triangle
// batches) without a GL context. Texts reach the drawing layer raw: the HUD
// builds every line itself, so no name, chat line or speech from another
// player is ever expanded as a format.
#pragma once

#include <cstdint>

constexpr int HUD_TEXT_MAX = 256;           // a recorded text keeps this many bytes
constexpr int HUD_RECORD_CALLS = 8192;
constexpr int HUD_RECORD_VERTICES = 65536;

// Text and rectangle alignment flags (shared by the drawing layer).
constexpr int HUD_CENTER_X = 1;
constexpr int HUD_RIGHT = 2;
constexpr int HUD_CENTER_Y = 4;
constexpr int HUD_BOTTOM = 8;
constexpr int HUD_SHADOW = 0x20;
constexpr int HUD_FLIP = 0x80;

// Batch modes.
constexpr int HUD_TRIANGLES = 0;
constexpr int HUD_LINES = 2;

enum HudCallKind
{
    HUD_CALL_TEXT,       // text, x, y, size, flags, colour, font
    HUD_CALL_RECT,       // x, y, w, h, flags, colour, texture
    HUD_CALL_ATLAS,      // entry (value), x, y, w, h, flags, colour
    HUD_CALL_BATCH,      // mode (value), firstVertex, vertexCount
    HUD_CALL_VIEWPORT,   // x, y, w (the size) of a map viewport
    HUD_CALL_BEGIN_2D,   // the full-screen 2D state restored
    HUD_CALL_BIND_WHITE, // the white texture bound
};

// Which texture a recorded rectangle was drawn with.
enum HudTexture
{
    HUD_TEXTURE_WHITE,
    HUD_TEXTURE_BOX,
    HUD_TEXTURE_MAP,
};

struct HudCall
{
    int32_t kind;
    char text[HUD_TEXT_MAX];
    float x, y, w, h, size;
    int32_t flags;
    float r, g, b, a;
    int32_t font;
    int32_t value;
    int32_t firstVertex;
    int32_t vertexCount;
};

struct HudVertex
{
    float x, y;
    float r, g, b, a;
};

struct HudRecorder
{
    int32_t callCount;
    int32_t vertexCount;
    int32_t overflow;    // 1 once a call or vertex did not fit
    HudCall calls[HUD_RECORD_CALLS];
    HudVertex vertices[HUD_RECORD_VERTICES];
};

// While set, the HUD records into it instead of drawing (no GL is touched).
extern HudRecorder* hudRecorder;

// Empties a recorder.
void ClearHudRecorder(HudRecorder* recorder);

// The font slot texts are drawn in (the drawing layer's currentFont).
void HudSelectFont(int font);
// The font slot selected now.
int HudCurrentFont();

// Draws a finished text as it is (never expanded as a format).
void HudText(const char* text, float x, float y, float size, int flags, float r, float g, float b, float a);
// Builds a text with printf codes, then draws it as HudText does.
void HudTextf(float x, float y, float size, int flags, float r, float g, float b, float a, const char* format, ...)
    __attribute__((format(printf, 9, 10)));
// Width of a text in the current font at this size (0 when the font has no glyph data).
float HudTextWidth(const char* text, float size);

// A solid rectangle (binds the white texture first).
void HudRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a);
// A rectangle showing one of the HUD's textures (the box marker or the city map).
void HudTextureRect(int texture, float x, float y, float w, float h, int flags, float r, float g, float b, float a);
// One icon of atlas 0; -1 or an entry out of range draws nothing.
void HudAtlasEntry(int entry, float x, float y, float w, float h, int flags, float r, float g, float b, float a);
// Pixel size of an atlas-0 entry (without its border); 0 when it has none.
int HudAtlasEntrySize(int entry, float* w, float* h);

// Binds the drawing layer's white texture, so that a batch draws in its
// vertex colours alone.
void HudBindWhite();
// Starts a batch of the mode on the texture bound now (HudBindWhite first
// for plain colour).
void HudBeginBatch(int mode);
// The colour of the vertices pushed from now on.
void HudBatchColor(float r, float g, float b, float a);
// Pushes one vertex (z 0).
void HudVertex2(float x, float y);
// Draws the batch and empties it.
void HudFlushBatch();

// The map's viewport: a square of the virtual screen with an orthographic
// 256 x 256 view centred on the map point (cx, cy), v growing downward.
void HudMapView(float x, float size, float cx, float cy);
// Back to the full-screen 2D state.
void HudBegin2D();
// GL switches the map and the marker set around their drawing (no-ops while recording).
void HudDepthTest(int on);
void HudLineSmooth(int on);
void HudCullFace(int on);
