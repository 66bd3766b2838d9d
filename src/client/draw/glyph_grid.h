#pragma once

// Character cells for the screens rendered into textures (computers, text
// mode): attributed text with a 16-colour palette, and cells of a separate
// 16x16 text-mode atlas bound by the caller. All draw through the batch in
// quad mode with a colour per vertex and flush at the end.

#include <cstdint>

constexpr int ATTRIBUTE_PALETTE_SIZE = 16;
constexpr int GLYPH_GRID_MAX_CHARS = 1000;

// r, g, b of the sixteen text-mode colours.
extern const float attributePalette[ATTRIBUTE_PALETTE_SIZE][3];

// One line: per character a background cell in palette[attr >> 4] and the
// glyph in palette[attr & 15], each cell the character's advance wide and
// size high, in the current font (whose texture the caller binds).
void DrawAttributedText(const char* text, const uint8_t* attributes, float x, float y, float size);

// Text-mode atlas cells: "A".."Z" are cells 13..38, anything else cell 39;
// each cell w x w from (x, y) (top left), advancing by w.
void DrawTextModeLine(const char* text, float x, float y, float w);

// Cells first..first+3 as a 2x2 block of size x size squares at (x, y):
// first, first+1 on the top row, first+2, first+3 below.
void DrawGlyphGrid(int first, float x, float y, float size);

// Cell of the text-mode atlas for a character of DrawTextModeLine.
int TextModeCell(unsigned char ch);
