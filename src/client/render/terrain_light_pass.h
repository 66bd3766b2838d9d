// The terrain lit once a frame. On a software GL driver a terrain pass costs
// about its triangles, not its pixels: the near patches give hundreds of
// thousands a pass, mostly smaller than a pixel, and the frame drew them
// twice, in the depth pre-pass and again in the colour pass. Here the
// pre-pass's terrain program works out each fragment's light there but for
// the shadow mask's factor (which exists only once the pre-pass and the
// shadow volumes are done) and keeps it with the fragment's window depth in
// two float targets; in the terrain's place of the colour pass one triangle
// over the picture adds the shadow factor where the kept fragment passes
// the depth test. Every operation and its order are those of the one-pass
// terrain program (shaders/terrain.frag), so the picture is the same to the
// bit; where a later surface of the pre-pass covers a kept fragment, its
// depth fails the test as the fragment itself would have.
//
// A still camera draws no terrain at all: the pre-pass keeps its whole
// static layer, the terrain's light targets with it (pre_pass_keep.h).
//
// Per frame: BeginTerrainLightTargets and EndTerrainLightTargets around the
// pre-pass's terrain (DrawTerrain with the mode Begin gives), then
// DrawTerrainLightFinish in the colour pass. Main thread, GL context current.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Texture units of the finishing pass's kept light (above the terrain
// program's five).
constexpr int TERRAIN_UNIT_UNSHADOWED = 5;
constexpr int TERRAIN_UNIT_SUN = 6;

struct TerrainLightPass
{
    // The pre-pass's terrain program and its uniform locations.
    uint32_t prePassProgram;
    int32_t modelViewProjection, modelView, lightDirection, lightAmbient, lightDiffuse, viewPosition, landUseMask;
    // The finishing pass's program.
    uint32_t finishProgram;
    int32_t finishLightDiffuse;
    int32_t built;  // 1 both built, -1 a build failed (the colour pass draws the terrain), 0 not tried
    // RGBA32F targets of width x height: unshadowed light and specular
    // weight; sun light and window depth (-1 where no fragment was kept).
    uint32_t unshadowedTarget, sunTarget;
    int32_t width, height;
    // 1 from a pre-pass that filled the targets until the colour pass uses them.
    int32_t filled;
    uint8_t savedColorMask[4];
};

extern TerrainLightPass terrainLightPass;

// 1 (start-up): the pre-pass lights the terrain; 0: the colour pass draws
// the terrain again with the one-pass program (tests compare the two).
extern int32_t terrainLightInPrePass;

// Builds the programs and targets when needed (before the pre-pass keep
// reads the program's name). 1 when the pre-pass lights the terrain.
int PrepareTerrainLightPass();

// In the pre-pass, with the framebuffer the terrain is drawn into bound at
// the render size (the scene's or the pre-pass keep's): prepares the pass
// as PrepareTerrainLightPass. With kept set (the pre-pass restored a layer
// whose terrain filled the targets) returns TERRAIN_PASS_KEPT, the targets
// left as they are; else TERRAIN_PASS_LIGHT (the caller draws the terrain
// so) with the targets attached to the bound framebuffer as draw buffers 1
// and 2 and their colour masks set. 0 (nothing changed) when the pre-pass
// draws the terrain as depth only and the colour pass draws it again.
int BeginTerrainLightTargets(int kept);

// After DrawTerrain with Begin's mode: detaches the targets and puts the
// colour masks back.
void EndTerrainLightTargets();

// In the terrain's place of the colour pass (depth test on, depth writes
// off, no blending): the kept light with the shadow factor. 1 when drawn;
// 0 when no pre-pass filled the targets this frame (the caller draws
// DrawTerrain(DRAW_PASS_COLOR)).
int DrawTerrainLightFinish();

// Forgets the programs and targets (their GL names belong to a context
// that may be gone) and sets terrainLightInPrePass back to 1.
void ResetTerrainLightPass();
