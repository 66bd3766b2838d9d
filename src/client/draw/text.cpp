// Text drawing and measuring in the current font.

#include "draw/text.h"

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/view.h"

#include <cstdarg>
#include <cstring>

// Each drawing call formats into this buffer; the formatter may run past
// TEXT_FORMAT_LIMIT by one expansion, and the buffer has room for that.
static char textBufferDraw[TEXT_BUFFER_SIZE];
// Stops the build if either limit is changed so that the formatter's overrun no longer fits the
// buffer.
static_assert(TEXT_BUFFER_SIZE >= ZDFormatBufferSize(TEXT_FORMAT_LIMIT));

// The range is tested before the record is read, so any int may be passed. Null stands for both a
// bad slot and one not loaded, and the callers below then measure 0 or draw nothing.
static const FontRecord* LoadedFont(int font)
{
    if (font < 0 || font >= FONT_SLOTS || !fontRecords[font].loaded)
        return nullptr;
    return &fontRecords[font];
}

// Adds up advances, which are stored per unit of size: 0.5 and 0.25 at size 16 give 8 + 4 = 12.
// Text beyond TEXT_MEASURE_MAX bytes does not count.
float ZDMeasureText(int font, const char* text, float size)
{
    const FontRecord* f = LoadedFont(font);
    if (!f || !text)
        return 0.0f;
    float width = 0.0f;
    // Without the cast, a byte above 127 could be a negative index where char is signed.
    for (int i = 0; i < TEXT_MEASURE_MAX && text[i]; i++)
        width += f->advance[(unsigned char)text[i]] * size;
    return width;
}

// Centre wins over right and bottom. The text's height is taken to be size: y = 100 at size 16
// becomes 92 for centre and 84 for bottom. With vertical 0, y stays as it is whatever the flags
// say.
void ZDAlignText(unsigned flags, float width, float size, int vertical, float* x, float* y)
{
    if (flags & TEXT_CENTER_X)
        *x = *x - width / 2.0f;
    else if (flags & TEXT_RIGHT)
        *x = *x - width;
    if (!vertical)
        return;
    if (flags & TEXT_CENTER_Y)
        *y = *y - size / 2.0f;
    else if (flags & TEXT_BOTTOM)
        *y = *y - size;
}

// out needs room for 20 floats a glyph, maxGlyphs x 20 in all. The result counts vertices, not
// glyphs: three characters return 12.
int ZDBuildGlyphVertices(int font, const char* text, float x, float y, float size, int flip, float* out,
                         int maxGlyphs)
{
    const FontRecord* f = LoadedFont(font);
    if (!f || !text || !out)
        return 0;
    float pen = 0.0f;
    int count = 0;
    for (int i = 0; i < maxGlyphs && text[i]; i++) {
        const unsigned char ch = (unsigned char)text[i];
        const float* box = f->glyphBox[ch];
        const float* tc = f->texCoords[ch];
        // The box holds width, height, left offset and top offset, all per unit of size. With x =
        // 100, pen = 0, size 20, a width of 0.5 and a left offset of 0.1, the quad runs from 102
        // to 112.
        const float left = x + pen + box[2] * size;
        const float right = left + box[0] * size;
        float top = y + box[3] * size;
        float bottom = y + (box[3] + box[1]) * size;
        // Swaps the edges but not the texture coordinates, so each glyph is mirrored within its
        // own box and the line stays in place.
        if (flip) {
            const float swap = top;
            top = bottom;
            bottom = swap;
        }
        // Goes round the quad from the top left corner; the index list used by ZDDrawGlyphs must
        // expect this order.
        const float quad[4][5] = {
            {left, top, 0.0f, tc[0], tc[1]},
            {right, top, 0.0f, tc[2], tc[3]},
            {right, bottom, 0.0f, tc[4], tc[5]},
            {left, bottom, 0.0f, tc[6], tc[7]},
        };
        std::memcpy(out + (size_t)count * 5, quad, sizeof(quad));
        count += 4;
        // The pen moves by the advance, not by the box width, so the positions agree with the
        // widths from ZDMeasureText.
        pen = pen + f->advance[ch] * size;
    }
    return count;
}

void ZDDrawGlyphs(const char* text, float x, float y, float size, float r, float g, float b, float a, int flip)
{
    const FontRecord* f = LoadedFont(currentFont);
    if (!f)
        return;
    // Overwrites the scratch array that the rectangles also use, so its contents last only until
    // the next draw of either kind.
    rectScratch.floatsPerVertex = 5;
    rectScratch.vertexCount =
        ZDBuildGlyphVertices(currentFont, text, x, y, size, flip, rectScratch.vertices, TEXT_MAX_GLYPHS);

    // No quads without the index list (the driver could not make it).
    if (quadIndexBuffer == 0)
        return;
    const float color[4] = {r, g, b, a};
    glBindBuffer(GL_ARRAY_BUFFER, batchProgram.rectBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)rectScratch.vertexCount * 5 * 4, rectScratch.vertices,
                 GL_STREAM_DRAW);
    glUseProgram(batchProgram.program);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    glBindTexture(GL_TEXTURE_2D, f->texture);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, (const void*)12);
    glVertexAttrib4fv(2, color);
    // Six indices for four vertices: 12 vertices give 18. The cap keeps the draw within the index
    // list.
    int indices = (rectScratch.vertexCount / 4) * 6;
    if (indices > BATCH_MAX_QUAD_INDICES)
        indices = BATCH_MAX_QUAD_INDICES;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, (const void*)0);
    // While an index buffer is bound, GL takes the pointer given to glDrawElements as an offset
    // into it, so it must not stay bound for draws that pass their own index array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Formats (or copies) text into the draw buffer.
static void PrepareText(const char* text, unsigned flags, const ZDFormatSlot* args, int argCount)
{
    // Null becomes an empty string, which also keeps the previous call's text from being drawn
    // again.
    if (!text) {
        textBufferDraw[0] = 0;
        return;
    }
    if (flags & TEXT_RAW) {
        size_t n = std::strlen(text);
        // Raw text is cut to leave a byte for the terminator. Percent signs in it are copied as
        // they are.
        if (n > TEXT_BUFFER_SIZE - 1)
            n = TEXT_BUFFER_SIZE - 1;
        std::memcpy(textBufferDraw, text, n);
        textBufferDraw[n] = 0;
    } else if (argCount >= 0) {
        ZDFormatTextCounted(textBufferDraw, text, TEXT_FORMAT_LIMIT, args, argCount);
    } else {
        ZDFormatText(textBufferDraw, text, TEXT_FORMAT_LIMIT, args);
    }
}

static void DrawPrepared(float x, float y, float size, unsigned flags, float r, float g, float b, float a,
                         int vertical)
{
    // Measures the prepared text, not the format string, and does so only when a horizontal flag
    // needs the width. The 0 passed for vertical leaves y to the step below.
    if (flags & (TEXT_CENTER_X | TEXT_RIGHT)) {
        const float width = ZDMeasureText(currentFont, textBufferDraw, size);
        ZDAlignText(flags, width, size, 0, &x, &y);
    }
    if (vertical)
        ZDAlignText(flags & (TEXT_CENTER_Y | TEXT_BOTTOM), 0.0f, size, 1, &x, &y);
    const int flip = (flags & TEXT_FLIP) ? 1 : 0;
    // Drawn first so that the text covers it, in black with the text's own alpha. At size 32 it is
    // shifted by 2 in x, and by 2 in y only when vertical is set.
    if (flags & TEXT_SHADOW) {
        const float dy = vertical ? size / 16.0f : 0.0f;
        ZDDrawGlyphs(textBufferDraw, x + size / 16.0f, y + dy, size, 0.0f, 0.0f, 0.0f, a, flip);
    }
    ZDDrawGlyphs(textBufferDraw, x, y, size, r, g, b, a, flip);
}

void ZDDrawTextV(const char* text, float x, float y, float size, unsigned flags, float r, float g, float b,
                 float a, const ZDFormatSlot* args)
{
    // The -1 selects the formatter that takes no count, so args must hold a slot for whatever the
    // format uses.
    PrepareText(text, flags, args, -1);
    DrawPrepared(x, y, size, flags, r, g, b, a, 1);
}

// a is a double because va_start needs a last named parameter that default promotion leaves
// unchanged, which a float is not. Vertical alignment flags have no effect through this call.
int vl_ZDDrawText(const char* text, float x, float y, float size, unsigned flags, float r, float g, float b,
                  double a, ...)
{
    ZDFormatSlot slots[FORMAT_MAX_ARGS];
    int count = 0;
    // Raw text may hold percent signs with no matching arguments, so none are fetched for it.
    // slots then stays unset, and PrepareText does not read it on that path.
    if (text && !(flags & TEXT_RAW)) {
        va_list ap;
        va_start(ap, a);
        count = ZDCollectFormatArgs(text, ap, slots, FORMAT_MAX_ARGS);
        va_end(ap);
    }
    PrepareText(text, flags, slots, count);
    DrawPrepared(x, y, size, flags, r, g, b, (float)a, 0);
    return 0;
}
