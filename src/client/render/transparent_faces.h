// Transparent faces: the quads drawn after all opaque geometry, blended and
// sorted back to front. One shared list per frame: the entity draw list
// empties it and adds the entities' quads first; CollectTransparentFaces then
// appends the intact part quads of one detail chunk per call (the frame calls
// it for every chunk of the near list, farthest first); the frame sorts the
// list by distance and draws it from the vertex batch, four vertices a face.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// At four vertices a face, a full list is exactly the range of the 16-bit
// indices the frame draws it with.
constexpr int MAX_TRANSPARENT_FACES = 16384;

struct TransparentFace
{
    Vec3 corners[4];      // world units, in the order of the source quad
    Vec3 normal;          // unit normal of (corner 0, corner 1, corner 2); zero when degenerate
    float distance;       // camera to the average of the corners, when made
    int32_t frontFacing;  // written by the entity draw list only
};

extern TransparentFace transparentFaces[MAX_TRANSPARENT_FACES];
extern int32_t transparentFaceCount;

// Appends the intact part quads of Brick `brick`'s wanted, meshed quarters
// (quarters 0 to 3, parts in list order) while the list has room; parts met
// once it is full are dropped. Brick numbers outside the table add nothing.
void CollectTransparentFaces(int32_t brick);

// Empties the list (start-up state).
void ResetTransparentFaces();
