#pragma once

// Helpers of the drawing-layer tests: a GL fixture with the layer started on
// a 1024x576 framebuffer (one pixel per virtual unit), PNG fixtures written
// on the fly, and (from the test support) the folder scopes.

#include "support/folder_scope.h"
#include "support/gl_context.h"

#include <cstdint>
#include <string>
#include <vector>

// Drawing layer reset, ZDInit(0), sizes 1024x576 and ZDBegin2D.
class DrawGLTest : public GLTestBase {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Resets the drawing layer's tables without a GL context.
void ResetDrawTables();

// Encodes a PNG of width x height with `components` bytes a pixel (rows top first).
std::string EncodePng(int width, int height, int components, const std::vector<uint8_t>& pixels);

// A bitmap-font CSV text: the cell height, then every character 0..255 in
// order with defaultWidth, or the width given for it in `widths`.
std::string MakeFontCsv(int cellHeight, const std::vector<std::pair<int, int>>& widths, int defaultWidth = 8);

// Marks slot `slot` loaded with the tables built from a CSV (no GL, no file).
void MakeTableFont(int slot, const std::string& csv, int flags);

// Writes the test framebuffer as a PNG (for looking at a failing test).
bool SaveTestPng(const std::string& path);
