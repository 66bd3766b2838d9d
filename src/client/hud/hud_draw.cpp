/*
 * Passes each HUD drawing call either to the drawing layer or, while hudRecorder is set, into that
 * recorder as a HudCall. Batches take several calls: HudBeginBatch, then HudBatchColor and
 * HudVertex2 as often as needed, then HudFlushBatch. While recording, the mode, colour and first
 * vertex of the open batch live in this file's own variables; otherwise they live in the drawing
 * layer. Set or clear the recorder between batches, because the two sides do not share that state.
 */
#include "hud/hud_draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw/atlas.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/view.h"
#include "hud/hud_assets.h"

HudRecorder* hudRecorder = nullptr;

namespace {

// State of the batch being recorded: the colour given to coming vertices, the mode, and where the
// batch starts in the recorder's vertex array.
float recordColor[4];
int recordMode;
int recordFirstVertex;

// Takes the next free record, or sets overflow and returns null when all are used, so callers test
// the result before filling it. Needs hudRecorder to be set.
HudCall* NewCall(int kind)
{
    HudRecorder* rec = hudRecorder;
    if (rec->callCount >= HUD_RECORD_CALLS) {
        rec->overflow = 1;
        return nullptr;
    }
    HudCall* c = &rec->calls[rec->callCount++];
    // Records are reused after a clear, so fields that this kind of call does not set must not
    // keep old values.
    std::memset(c, 0, sizeof *c);
    c->kind = kind;
    c->font = currentFont;
    return c;
}

void SetCallColor(HudCall* c, float r, float g, float b, float a)
{
    c->r = r;
    c->g = g;
    c->b = b;
    c->a = a;
}

}  // namespace

// Resetting the counts is enough: old calls and vertices stay in memory but are no longer counted.
void ClearHudRecorder(HudRecorder* recorder)
{
    recorder->callCount = 0;
    recorder->vertexCount = 0;
    recorder->overflow = 0;
}

void HudSelectFont(int font)
{
    currentFont = font;
}

int HudCurrentFont()
{
    return currentFont;
}

void HudText(const char* text, float x, float y, float size, int flags, float r, float g, float b, float a)
{
    if (hudRecorder) {
        HudCall* c = NewCall(HUD_CALL_TEXT);
        if (!c)
            return;
        // Cuts longer texts to 255 bytes plus the terminator; only the recorded copy is shortened.
        std::snprintf(c->text, sizeof c->text, "%s", text);
        c->x = x;
        c->y = y;
        c->size = size;
        c->flags = flags;
        SetCallColor(c, r, g, b, a);
        return;
    }
    // The vertical alignment flags are honoured too (y as the middle or bottom).
    ZDDrawTextV(text, x, y, size, (unsigned)flags | TEXT_RAW, r, g, b, a, nullptr);
}

void HudTextf(float x, float y, float size, int flags, float r, float g, float b, float a, const char* format, ...)
{
    // Text beyond 1023 bytes is cut off here, before HudText sees it.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    HudText(line, x, y, size, flags, r, g, b, a);
}

// Adds up the advances, which are stored per unit of size: two characters of advance 0.5 at size
// 20 measure 20.
float HudTextWidth(const char* text, float size)
{
    if (currentFont < 0 || currentFont >= FONT_SLOTS)
        return 0;
    const FontRecord& font = fontRecords[currentFont];
    float width = 0;
    // Bytes above 127 are characters of their own, never negative indices.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        width += font.advance[*p] * size;
    return width;
}

void HudRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a)
{
    HudTextureRect(HUD_TEXTURE_WHITE, x, y, w, h, flags, r, g, b, a);
}

void HudTextureRect(int texture, float x, float y, float w, float h, int flags, float r, float g, float b, float a)
{
    if (hudRecorder) {
        HudCall* c = NewCall(HUD_CALL_RECT);
        if (!c)
            return;
        c->x = x;
        c->y = y;
        c->w = w;
        c->h = h;
        c->flags = flags;
        c->value = texture;
        SetCallColor(c, r, g, b, a);
        return;
    }
    uint32_t name = texture == HUD_TEXTURE_WHITE ? batchWhiteTexture : HudTextureName(texture);
    glBindTexture(GL_TEXTURE_2D, name);
    ZDDrawTextureRect(x, y, w, h, flags, r, g, b, a);
}

void HudAtlasEntry(int entry, float x, float y, float w, float h, int flags, float r, float g, float b, float a)
{
    // Checked ahead of the recorder, so an icon of -1 leaves no record either.
    if (entry < 0 || entry >= ATLAS_MAX_ENTRIES)
        return;
    if (hudRecorder) {
        HudCall* c = NewCall(HUD_CALL_ATLAS);
        if (!c)
            return;
        c->value = entry;
        c->x = x;
        c->y = y;
        c->w = w;
        c->h = h;
        c->flags = flags;
        SetCallColor(c, r, g, b, a);
        return;
    }
    vl_ZDDrawAtlasEntry(0, entry, x, y, w, h, flags, r, g, b, a);
}

int HudAtlasEntrySize(int entry, float* w, float* h)
{
    *w = 0;
    *h = 0;
    const TextureAtlas& atlas = textureAtlases[0];
    // Both limits matter: entryCount is how many entries are filled, ATLAS_MAX_ENTRIES the bound
    // used for entries in this file. On failure the sizes stay 0.
    if (entry < 0 || entry >= atlas.entryCount || entry >= ATLAS_MAX_ENTRIES)
        return 0;
    // The stored block carries a one-texel border on every side.
    *w = (float)(atlas.entries[entry].w - 2);
    *h = (float)(atlas.entries[entry].h - 2);
    return 1;
}

void HudBindWhite()
{
    if (hudRecorder) {
        NewCall(HUD_CALL_BIND_WHITE);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
}

void HudBeginBatch(int mode)
{
    if (hudRecorder) {
        recordMode = mode;
        // Vertices of all batches share one array, so a batch is known by its start and its
        // length.
        recordFirstVertex = hudRecorder->vertexCount;
        return;
    }
    batchState.mode = mode;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
}

void HudBatchColor(float r, float g, float b, float a)
{
    if (hudRecorder) {
        recordColor[0] = r;
        recordColor[1] = g;
        recordColor[2] = b;
        recordColor[3] = a;
        return;
    }
    SetBatchColor(r, g, b, a);
}

void HudVertex2(float x, float y)
{
    if (hudRecorder) {
        // A vertex that does not fit is dropped and flagged; the batch then records only those
        // that were stored.
        if (hudRecorder->vertexCount >= HUD_RECORD_VERTICES) {
            hudRecorder->overflow = 1;
            return;
        }
        HudVertex& v = hudRecorder->vertices[hudRecorder->vertexCount++];
        v.x = x;
        v.y = y;
        v.r = recordColor[0];
        v.g = recordColor[1];
        v.b = recordColor[2];
        v.a = recordColor[3];
        return;
    }
    ZDVertex3f(x, y, 0);
}

void HudFlushBatch()
{
    if (hudRecorder) {
        HudCall* c = NewCall(HUD_CALL_BATCH);
        if (!c)
            return;
        c->value = recordMode;
        c->firstVertex = recordFirstVertex;
        // A batch begun at vertex 6 and flushed at 12 records 6 vertices. Moving the start on
        // afterwards lets a further flush without a new begin cover only what was pushed since.
        c->vertexCount = hudRecorder->vertexCount - recordFirstVertex;
        recordFirstVertex = hudRecorder->vertexCount;
        return;
    }
    ZDFlushBatch();
    // Emptied here so that later vertices start a fresh batch even without another HudBeginBatch.
    batchState.vertexCount = 0;
}

// The recorder has no fields for the map centre, so cx and cy travel in r and g, and the size in
// both w and h.
void HudMapView(float x, float size, float cx, float cy)
{
    if (hudRecorder) {
        HudCall* c = NewCall(HUD_CALL_VIEWPORT);
        if (c) {
            c->x = x;
            c->w = size;
            c->h = size;
            c->r = cx;
            c->g = cy;
        }
        return;
    }
    // The two 128s are half extents, giving the view 256 map units across and down.
    ZDSetViewportOrtho((int32_t)x, 0, (int32_t)size, (int32_t)size, 128, 128, 512);
    // Rows right, up, back: map u goes right and map v goes down the
    // viewport, looking down on the map plane from above.
    Mat3 basis = {{1, 0, 0, 0, -1, 0, 0, 0, -1}};
    Vec3 position = {cx, cy, 0};
    // The viewport and camera stay in force until HudBegin2D restores the full-screen state.
    ZDSetCamera(&position, &basis);
}

void HudBegin2D()
{
    if (hudRecorder) {
        NewCall(HUD_CALL_BEGIN_2D);
        return;
    }
    ZDBegin2D();
}

void HudDepthTest(int on)
{
    if (hudRecorder)
        return;
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void HudLineSmooth(int on)
{
    if (hudRecorder)
        return;
    if (on)
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
}

void HudCullFace(int on)
{
    if (hudRecorder)
        return;
    if (on)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
}
