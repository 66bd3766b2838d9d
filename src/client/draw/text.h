#pragma once

// Lines of text in the current font on the 2D virtual screen: formatting with
// the library formatter ("/i", "/s", ... codes), alignment, drop shadow, and
// one textured quad per character. Also the width of a text for layout.

#include "foundation/format.h"

#include <cstdint>

// Text flags.
constexpr unsigned TEXT_CENTER_X = 1;      // x is the middle of the line
constexpr unsigned TEXT_RIGHT = 2;         // x is the end of the line (when bit 1 is clear)
constexpr unsigned TEXT_CENTER_Y = 4;      // ZDDrawTextV: y is the middle of the line
constexpr unsigned TEXT_BOTTOM = 8;        // ZDDrawTextV: y is the bottom (when bit 4 is clear)
constexpr unsigned TEXT_SHADOW = 0x20;     // black shadow first, size/16 right (and down in ZDDrawTextV)
constexpr unsigned TEXT_RAW = 0x40;        // no formatting: the text is drawn as given
constexpr unsigned TEXT_FLIP = 0x80;       // mirror every glyph vertically in its box

constexpr int TEXT_BUFFER_SIZE = 65536;
constexpr int TEXT_FORMAT_LIMIT = 10000;
constexpr int TEXT_MAX_GLYPHS = 1000;      // drawn per call
constexpr int TEXT_MEASURE_MAX = 65535;    // characters counted by measuring

// Draws text (a format unless TEXT_RAW) at (x, y) with the text height size,
// then the values of its codes as variable arguments: "/i" "/u" "/x" "/I"
// "/b" "/c" take an int, "/l" "/L" a 64-bit integer, "/f" "/h" a double, "/s"
// a const char*. Flags 4 and 8 are ignored here. Returns 0.
// (The alpha is taken as a double only because it is the last named
// argument before "...", which must not be a float for va_start.)
int vl_ZDDrawText(const char* text, float x, float y, float size, unsigned flags,
                  float r, float g, float b, double a, ...);

// The same with an argument list of 64-bit slots (null when the text has no
// codes); honours flags 4 and 8; the shadow also moves down.
void ZDDrawTextV(const char* text, float x, float y, float size, unsigned flags,
                 float r, float g, float b, float a, const ZDFormatSlot* args);

// Draws at most the first 1,000 characters of an already formatted text
// with the pen starting at (x, y), top of the line. No alignment.
void ZDDrawGlyphs(const char* text, float x, float y, float size,
                  float r, float g, float b, float a, int flip);

// Sum of the advances of the text's characters (at most 65,535) times size
// in font slot `font`; 0 for an unloaded or out-of-range slot.
float ZDMeasureText(int font, const char* text, float size);

// ---- Pure parts (no GL) ----------------------------------------------------

// Writes the glyph quads of text (at most maxGlyphs characters) in font slot
// `font` into out, 4 vertices of (x, y, 0, u, v) each. Returns the vertex count.
int ZDBuildGlyphVertices(int font, const char* text, float x, float y, float size, int flip,
                         float* out, int maxGlyphs);

// Where the line starts after the alignment flags: width is the measured text.
void ZDAlignText(unsigned flags, float width, float size, int vertical, float* x, float* y);
