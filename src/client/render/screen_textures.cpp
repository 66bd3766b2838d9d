// The item screens rendered into textures.
//
// [SECTION] The render-to-texture frame
// [SECTION] Layout
// [SECTION] The four screens
#include "render/screen_textures.h"

#include <cstdlib>
#include <cstring>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/glyph_grid.h"
#include "draw/text.h"
#include "draw/view.h"
#include "foundation/invariant.h"
#include "gpu/texture_table.h"
#include "models/asset_loading.h"
#include "records/item.h"
#include "render/procedural_textures.h"
#include "render/render_targets.h"
#include "sim/data_streams.h"

namespace {

// Made here only when the render targets have not made theirs (a test
// drawing a screen without the frame's targets).
uint32_t ownTextureFramebuffer;

constexpr int SCREEN_RING_LINES = ITEM_SCREEN_LINES;
constexpr int SCREEN_COLUMNS = ITEM_SCREEN_COLUMNS;
// Cursor words count cells line after line through the whole ring: 32 lines of 64 columns give
// 2048 cells.
constexpr int SCREEN_CURSOR_LIMIT = SCREEN_RING_LINES * SCREEN_COLUMNS;  // cursor words 0..2047

}  // namespace

// ===========================================================================
// [SECTION] The render-to-texture frame
// ===========================================================================

uint32_t TextureFramebuffer()
{
    // The framebuffer of the render targets comes first. The index is range-checked before it is
    // used, and a GL name of 0 means that entry has not been made yet, so the fallback below takes
    // over.
    if (textureFramebuffer >= 0 && textureFramebuffer < FRAMEBUFFER_COUNT &&
        framebuffers[textureFramebuffer].framebuffer != 0)
        return framebuffers[textureFramebuffer].framebuffer;
    // The function pointer is tested because without a GL context it is null; the name then stays
    // 0 and is returned as such. Once made, the same name serves later calls until
    // ResetTextureFramebuffer clears it.
    if (ownTextureFramebuffer == 0 && glFunctions.p_glGenFramebuffers != nullptr)
        glGenFramebuffers(1, &ownTextureFramebuffer);
    return ownTextureFramebuffer;
}

// Screen s draws into slot SCREEN_TEXTURE_BASE + s, so screen 0 gets slot 300 and screen 5 gets
// slot 305. The assertion stops the build if the block grows to reach slot 600.
void AssignScreenTextureSlots()
{
    static_assert(SCREEN_TEXTURE_BASE + SCREEN_TEXTURE_COUNT <= 600, "below the level's named textures");
    for (int s = 0; s < SCREEN_TEXTURE_COUNT; s++)
        screenTextures[s] = SCREEN_TEXTURE_BASE + s;
}

// Only the remembered name is cleared; no GL call is made, so this also works without a context.
// The next TextureFramebuffer call that needs its own framebuffer generates a new one.
void ResetTextureFramebuffer()
{
    ownTextureFramebuffer = 0;
}

void PrepareTargetTexture(int slot, int width, int height, int wrap, int magFilter, int minFilter)
{
    VL_ASSERT_INDEX(slot, MAX_TEXTURE_SLOTS);
    TextureSlot* t = &textureSlots[slot];
    // The levels are heap blocks owned by the slot. Each pointer is cleared after the free, so
    // that a second call does not free it again and the upload below finds no texels.
    for (int l = 0; l < MAX_TEXTURE_LEVELS; l++) {
        std::free(t->levels[l]);
        t->levels[l] = nullptr;
    }
    t->width = width;
    t->height = height;
    t->levelCount = 1;
    // Size, format, wrap and filters are all set before UploadTexture, which works from the slot
    // number and so has to find them in the record.
    t->format = t->internalFormat = GL_RGBA;
    t->wrapS = t->wrapT = wrap;
    t->magFilter = magFilter;
    t->minFilter = minFilter;
    UploadTexture(slot, 0);  // no texels: allocates the GL image only
}

void BeginTexturePass(int slot, int width, int height, TexturePassState* saved)
{
    // The state is read from GL and from the globals before anything below changes it. The caller
    // owns the saved record and must hand the same one to EndTexturePass.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    saved->framebuffer = previous;
    glGetIntegerv(GL_VIEWPORT, saved->viewport);
    saved->virtualWidth = virtualScreenWidth;
    saved->virtualHeight = virtualScreenHeight;
    saved->font = currentFont;

    glBindFramebuffer(GL_FRAMEBUFFER, TextureFramebuffer());
    // The attachment goes to the framebuffer bound just above, so the bind must come first. The
    // slot needs its GL image by now, which is why BeginScreen calls PrepareTargetTexture before
    // this.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureSlots[slot].glTexture, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The virtual screen takes the size of the texture, so one layout unit is one texel: an x of
    // 16 is 16 texels from the left edge.
    virtualScreenWidth = (float)width;
    virtualScreenHeight = (float)height;
    glViewport(0, 0, width, height);
    // Height is passed as the bottom and 0 as the top, which turns the y axis downwards for the 2D
    // layer.
    ZDMakeOrthoMatrix(&viewMatrices.projection, 0.0f, (float)width, (float)height, 0.0f, -1.0f, 1.0f);
    ZDMakeCameraMatrix(&viewMatrices.view, nullptr, nullptr);
    ZDMakeModelMatrix(&viewMatrices.model, nullptr, nullptr);
    // The products are derived from the three matrices above, so they are updated after the last
    // of them is set.
    ZDUpdateViewProducts();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
}

// Must follow a BeginTexturePass that filled the record. Blending, the colour mask and the depth
// state are set to fixed values, not to what they were before the pass; the matrices and face
// culling stay as the pass set them.
void EndTexturePass(const TexturePassState* saved)
{
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)saved->framebuffer);
    currentFont = saved->font;
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    virtualScreenWidth = saved->virtualWidth;
    virtualScreenHeight = saved->virtualHeight;
    glViewport(saved->viewport[0], saved->viewport[1], saved->viewport[2], saved->viewport[3]);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

namespace {

// The common start of the four screens: a fresh N x N image, the pass begun
// and the page cleared. The clear writes alpha too, so a page never keeps
// an undefined alpha from its new image.
void BeginScreen(int slot, int size, float r, float g, float b, float a, TexturePassState* saved)
{
    PrepareTargetTexture(slot, size, size, GL_REPEAT, GL_LINEAR, GL_LINEAR);
    BeginTexturePass(slot, size, size, saved);
    // EndTexturePass leaves alpha writes off and glClear obeys the colour mask, so the mask is
    // opened first; otherwise the clear would not reach the alpha channel.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // With blending off, the background quads that follow replace the texels, alpha included,
    // instead of mixing with them.
    glDisable(GL_BLEND);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Closes what BeginScreen opened. The texture is bound after the pass because texture parameters
// apply to the bound texture, and it stays bound on return.
void EndScreen(int slot, const TexturePassState* saved)
{
    EndTexturePass(saved);
    glBindTexture(GL_TEXTURE_2D, textureSlots[slot].glTexture);
    SetTextureAnisotropy(GL_TEXTURE_2D);
}

// A flat quad of the white texture; the caller set the batch colour.
void FlatQuad(float x0, float y0, float x1, float y1)
{
    // Starts an empty batch by hand and flushes it at once, so nothing may be pending in
    // batchState. The single texture coordinate at the centre gives the four corners the same
    // texel; the caller binds batchWhiteTexture first.
    batchState.mode = BATCH_QUADS;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    SetBatchTexCoord(0.5f, 0.5f);
    ZDVertex2f(x0, y0);
    ZDVertex2f(x1, y0);
    ZDVertex2f(x1, y1);
    ZDVertex2f(x0, y1);
    ZDFlushBatch();
}

// Guards the index into the item table. An item of -1 fails here, and the screens then draw only
// what does not depend on an item.
bool ValidItem(int item)
{
    return item >= 0 && item < MAX_ITEMS;
}

// currentFont changes even when the font is not loaded, but then no texture is bound. The range
// test protects the index into fontRecords. EndTexturePass puts the former font number back.
void SelectFont(int font)
{
    currentFont = font;
    if (font >= 0 && font < FONT_SLOTS && fontRecords[font].loaded)
        glBindTexture(GL_TEXTURE_2D, fontRecords[font].texture);
}

}  // namespace

// ===========================================================================
// [SECTION] Layout
// ===========================================================================

int LayoutDocument(const char* text, int firstY, int skipEmpty, DocumentLine* out, int maxLines)
{
    // Index 1023 always counts as the end: a text that fills the whole data
    // area without a NUL is cut there instead of read past it.
    constexpr int LAST = DOCUMENT_TEXT_SIZE - 1;
    int count = 0, p = 0, y = firstY;
    while (p < LAST && text[p] != '\0') {
        // With skipEmpty, a newline met at the start of a line moves y down without using an
        // entry. For "a\n\nb" from y 16 the result is a at 16 and b at 80; without skipEmpty an
        // empty line at 48 comes between them.
        if (skipEmpty && text[p] == '\n') {
            y += DOCUMENT_LINE_HEIGHT;
            p++;
            continue;
        }
        int end = p;
        while (end < LAST && text[end] != '\0' && text[end] != '\n')
            end++;
        // Lines beyond maxLines are dropped while the scan runs on to the end, so out is never
        // overrun and the count never exceeds maxLines.
        if (count < maxLines)
            out[count++] = DocumentLine{p, end - p, y};
        p = end;
        // The newline ends the line before it and does not open a new one at the end of the text:
        // "a\n" gives one line, and an empty text gives none.
        if (p < LAST && text[p] != '\0') {
            y += DOCUMENT_LINE_HEIGHT;
            if (text[p] == '\n')
                p++;
        }
    }
    return count;
}

int ComputerRingLine(int32_t topLine, int k)
{
    // The sum is made in 64 bits so that a top line near the int32 limit cannot overflow. C++
    // remainders keep the sign, so topLine -1 with k 0 gives -1, which the next line turns into
    // 31.
    const int r = (int)(((int64_t)topLine + k) % SCREEN_RING_LINES);
    return r < 0 ? r + SCREEN_RING_LINES : r;
}

int ComputerCursorCell(int32_t cursor, int32_t topLine, int* row, int* column)
{
    if (cursor < 0 || cursor >= SCREEN_CURSOR_LIMIT)
        return 0;
    *row = ComputerRingLine(cursor / SCREEN_COLUMNS, (int)(-(int64_t)(topLine % SCREEN_RING_LINES)));
    *column = cursor % SCREEN_COLUMNS;
    return 1;
}

// ===========================================================================
// [SECTION] The four screens
// ===========================================================================

void RenderTextModeScreenTexture(int item, int textureSlot)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    TexturePassState saved;
    BeginScreen(textureSlot, SCREEN_TEXTURE_SIZE, 0, 0, 0, 0, &saved);
    // Transparent black over the whole target, alpha included.
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    SetBatchColor(0, 0, 0, 0);
    FlatQuad(0, 0, SCREEN_TEXTURE_SIZE, SCREEN_TEXTURE_SIZE);
    // From here on only colour is written, so the alpha of the page stays 0 under the text and the
    // sprites.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);

    glBindTexture(GL_TEXTURE_2D, textureSlots[glyphAtlasTexture].glTexture);
    DrawTextModeLine("HELLO WORLD", 16, 16, 16);
    // Two sprites of 32 x 32: one fixed, one that moves with the machine's
    // counter.
    DrawGlyphGrid(GLYPH_SPRITE_FIRST_CELL, 16, 64, 16);
    // The remainder can be negative for a negative counter, so 448 is added: -1 becomes 447. The
    // step thus runs from 0 to 447, and the 32 wide sprite ends at 495 at most, inside the 512
    // texels.
    int step = ValidItem(item) ? items[item].count % 448 : 0;
    if (step < 0)
        step += 448;
    DrawGlyphGrid(GLYPH_SPRITE_FIRST_CELL, 16.0f + (float)step, 128, 16);
    EndScreen(textureSlot, &saved);
}

void RenderComputerScreenTexture(int item, int textureSlot)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    TexturePassState saved;
    BeginScreen(textureSlot, SCREEN_TEXTURE_SIZE, 0.0f, 0.0f, 0.0f, 1.0f, &saved);
    // The background: a dark bezel, the screen glass and a status strip.
    static const struct
    {
        float x0, y0, x1, y1, r, g, b;
    } background[] = {
        {0, 0, 512, 512, 0.10f, 0.11f, 0.12f},
        {4, 12, 508, 396, 0.0f, 0.02f, 0.05f},
        {4, 404, 508, 508, 0.16f, 0.17f, 0.18f},
    };
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    // Drawn in table order with blending off, so the glass and the strip cover the bezel painted
    // before them.
    for (const auto& q : background) {
        SetBatchColor(q.r, q.g, q.b, 1.0f);
        FlatQuad(q.x0, q.y0, q.x1, q.y1);
    }
    SetBatchColor(0.05f, 0.3f, 0.1f, 1.0f);  // the power lamp
    FlatQuad(488, 480, 500, 492);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);

    if (ValidItem(item)) {
        const Item& it = items[item];
        SelectFont(SCREEN_FONT);
        for (int k = 0; k < SCREEN_VISIBLE_LINES; k++) {
            const int r = ComputerRingLine(it.topLine, k);
            char line[SCREEN_COLUMNS + 1];
            // A ring line fills its columns without room for a NUL, so it is copied to a buffer
            // one longer and ended there.
            std::memcpy(line, it.screenText[r], SCREEN_COLUMNS);
            line[SCREEN_COLUMNS] = '\0';
            DrawAttributedText(line, it.screenAttributes[r], 8.0f, (float)(16 + SCREEN_LINE_HEIGHT * k),
                               (float)SCREEN_LINE_HEIGHT);
        }
        int row, column;
        if (ComputerCursorCell(it.cursor, it.topLine, &row, &column)) {
            const char cursor[2] = {(char)CURSOR_CHARACTER, '\0'};
            // The offsets match the text lines above: row 1, column 2 lands at x 24, y 32, the
            // same place as the third character of the second line.
            vl_ZDDrawText(cursor, (float)(8 * (column + 1)), (float)(16 * (row + 1)), 16.0f, TEXT_RAW, 1.0f, 1.0f,
                          1.0f, 1.0);
        }
    }
    EndScreen(textureSlot, &saved);
}

namespace {

void DrawDocumentLines(const char* text, int firstY, int skipEmpty)
{
    // One static table serves both documents, so this must not run on two threads at once. At most
    // 1023 characters are read, so even a text of newlines alone fits its 1024 entries.
    static DocumentLine lines[DOCUMENT_MAX_LINES];
    const int count = LayoutDocument(text, firstY, skipEmpty, lines, DOCUMENT_MAX_LINES);
    char buffer[DOCUMENT_TEXT_SIZE];
    for (int i = 0; i < count; i++) {
        // A line is at most 1023 characters long, so the copy and its NUL fit the buffer.
        std::memcpy(buffer, text + lines[i].start, (size_t)lines[i].length);
        buffer[lines[i].length] = '\0';
        vl_ZDDrawText(buffer, 8.0f, (float)lines[i].y, (float)DOCUMENT_LINE_HEIGHT, TEXT_RAW, 0.0f, 0.0f, 0.0f, 1.0);
    }
}

const float PAPER[4] = {0.94f, 0.93f, 0.88f, 1.0f};

}  // namespace

void RenderDocumentTexture(int item, int textureSlot)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    TexturePassState saved;
    BeginScreen(textureSlot, DOCUMENT_TEXTURE_SIZE, PAPER[0], PAPER[1], PAPER[2], PAPER[3], &saved);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    if (ValidItem(item)) {
        SelectFont(SCREEN_FONT);
        // Empty lines are printed as entries of length 0 here, starting at y 16.
        DrawDocumentLines((const char*)ItemDataArea(item), 16, 0);
    }
    EndScreen(textureSlot, &saved);
}

void RenderReadmeTexture(int item, int textureSlot)
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    TexturePassState saved;
    BeginScreen(textureSlot, DOCUMENT_TEXTURE_SIZE, PAPER[0], PAPER[1], PAPER[2], PAPER[3], &saved);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    SelectFont(README_FONT);
    vl_ZDDrawText("The Readme", 512.0f, 16.0f, 48.0f, TEXT_CENTER_X | TEXT_RAW, 0.0f, 0.0f, 0.0f, 1.0);
    // The body starts at y 96, below the heading, which covers y 16 to 64, and keeps the font
    // chosen for it.
    if (ValidItem(item))
        DrawDocumentLines((const char*)ItemDataArea(item), 96, 1);
    EndScreen(textureSlot, &saved);
}
