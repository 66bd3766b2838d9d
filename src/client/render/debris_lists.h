// Resting debris: shell casings and chips that came to rest, baked by the
// debris update into two world-space triangle lists, so that any number of
// them costs two draw calls. Each list has a GL buffer of its full capacity; a list is uploaded
// lazily, the whole filled prefix at once, the first time it is drawn after
// it grew (or after a reset). The "spritemodels" option turns the drawing
// (and the uploads) off while the lists keep filling.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_CASING_VERTICES = 65536;
constexpr int MAX_CHIP_VERTICES = 32768;
constexpr int DEBRIS_FLOATS_PER_VERTEX = 8;   // position, u v, normal (world space)
constexpr int DEBRIS_KIND_CASING = 0;
constexpr int DEBRIS_KIND_CHIP = 1;
constexpr int DEBRIS_LIST_COUNT = 2;

// One list of resting pieces baked into world space.
struct DebrisVertexList
{
    int32_t vertexCount;    // vertices appended since the last reset, 3 per triangle
    int32_t uploadedCount;  // vertexCount at the last upload
    int32_t capacity;       // vertices
    uint32_t buffer;        // GL array buffer of capacity vertices, 0 until first drawn
    float* vertices;        // capacity * DEBRIS_FLOATS_PER_VERTEX floats
};

extern DebrisVertexList casingVertexList;
extern DebrisVertexList chipVertexList;
extern int32_t restingDebrisModels[DEBRIS_LIST_COUNT];   // model slot of a casing and of a chip (-1 none)
extern int32_t restingDebrisTextures[DEBRIS_LIST_COUNT]; // texture slot of a casing and of a chip (-1 placeholder)

// Draws both lists in the colour pass (object program bound, model matrix
// the identity) or the depth pass (depth program bound).
void DrawDynamicLists(int pass);

// The model and texture slot a piece of this kind is drawn with: the
// registered ones, else the start-up casing (kind 0) with the amber texture
// and the chip cube (kind 1) with the colour of city texture 1; -1 for an
// unknown kind.
int DebrisPieceModel(int kind);
int DebrisPieceTexture(int kind);
// Draws every flying debris piece one by one at its place: the colour pass
// with the object program bound, the depth pass with the landscape-mask
// program bound (positions only). The model matrix is the identity after.
void DrawMovingDebris(int pass);
// Takes over what the debris update baked into its settled lists since the
// last call (the whole prefix, when it changed); DrawDynamicLists calls it.
void TakeOverSettledDebris();

// Both counters of both lists to 0 (the game reset).
void ClearRestingDebris();
// Lists emptied and GL names forgotten (start-up state).
void ResetDebrisLists();
