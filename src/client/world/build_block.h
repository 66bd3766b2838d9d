// Build blocks: named sets of sixteen wall-panel designs from which building
// walls are assembled (the composite block types pick panels 0..12 of one
// build block per cell side). The table is filled from the map's
// buildblock/<name>.wkl files; this header holds the records that the shape
// builders read.
#pragma once

#include <cstdint>

constexpr int MAX_BUILD_BLOCKS = 64;
constexpr int BUILD_BLOCK_NAME_SIZE = 64;
constexpr int BUILD_BLOCK_PANELS = 16;
constexpr int PANEL_MAX_TRIPLES = 2;
constexpr int PANEL_MAX_QUADS = 16;
constexpr int PANEL_MAX_BOXES = 16;

// Panel kinds.
constexpr int32_t PANEL_KIND_FULL = 0;      // opening from the far end, back faces, quads on every side
constexpr int32_t PANEL_KIND_MIRRORED = 1;  // mirrored on sides 2 and 3, no back faces, quads on sides 0 and 1

struct PanelQuad
{
    int32_t tag;
    float offset;
    float width;
    float bottom;
    float height;
};

struct PanelBox
{
    int32_t type;
    float offset;
    float width;
    float bottom;
    float height;
};

struct BuildBlockPanel
{
    int32_t kind;
    float openingOffset;
    float openingWidth;
    float openingBottom;
    float openingHeight;
    int32_t tripleCount;
    int32_t triples[PANEL_MAX_TRIPLES][3];
    int32_t quadCount;
    PanelQuad quads[PANEL_MAX_QUADS];
    int32_t boxCount;
    PanelBox boxes[PANEL_MAX_BOXES];
};

struct BuildBlock
{
    char name[BUILD_BLOCK_NAME_SIZE];  // empty when the record is free
    BuildBlockPanel panels[BUILD_BLOCK_PANELS];
};

extern BuildBlock buildBlocks[MAX_BUILD_BLOCKS];

// Clears every build block record (all free).
void ResetBuildBlocks();
