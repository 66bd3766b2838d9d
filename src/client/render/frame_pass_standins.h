// Declarations of the passes and lists that other parts of the renderer own
// and the world frame calls, with stand-in bodies in render_stubs.cpp. Each
// is replaced by its owner's header at merge, and this file goes then.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int DRAW_PASS_COLOR = 0;  // fully shaded with the function's own program
constexpr int DRAW_PASS_DEPTH = 1;  // positions only with the bound program
constexpr int MAX_TRANSPARENT_FACES = 16384;  // per frame (65536 vertices of 16-bit quad indices)
constexpr int VISIBLE_CHUNK_CAPACITY = 4096;

struct TransparentFace
{
    Vec3 corners[4];
    Vec3 normal;
    float distance;
    int32_t frontFacing;
};

struct VisibleChunkEntry
{
    int32_t brick;
    float distance;
};

struct VisibleChunkList
{
    int32_t count;
    int32_t order[VISIBLE_CHUNK_CAPACITY];
    VisibleChunkEntry entries[VISIBLE_CHUNK_CAPACITY];
    int32_t quartersMeshed;
    int32_t meshFrameStart;
};

// The Eliminator mode's roles, owned by the game rules.
extern int32_t eliminatorSavior;   // the Savior's player, -1 none
extern int32_t eliminatorPartner;  // the Savior's partner's player, -1 none
extern Vec3 eliminatorMarker;      // where the marker line stands; x 0 means none

extern TransparentFace transparentFaces[MAX_TRANSPARENT_FACES];
extern int32_t transparentFaceCount;
extern VisibleChunkList visibleChunkList;

void BuildEntityDrawList();
void BuildBuildingBatches();
int BuildVisibleChunkList();
void RenderShadowMask();
void DrawCityChunks();
void DrawBuilding(int brick, int mode);
void DrawStaticInstances(int pass);
void DrawRestingDebris(int pass);
void CollectTransparentFaces(int brick);
void DrawEffects();
void DrawItems();
void DrawObjectsDebug();
void DrawTrackPieces(int mode);
void DrawEditorOverlay();
