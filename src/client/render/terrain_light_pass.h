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
// A frame whose terrain is drawn from the same inputs as the frame before
// (camera, viewport, light, patch selection and meshes, land mask,
// textures, programs) draws it on its own into a framebuffer of this pass
// (its depth, its distance colour and the two float targets) and lays it
// into the pre-pass by one triangle over the picture that writes each kept
// fragment's depth and distance where it passes the depth test, as the
// fragment itself would have: the nearest terrain fragment of a pixel is
// the one that would have won there. That drawing stands while its inputs
// do: a still camera then draws no terrain triangle at all, where on a
// software GL driver the terrain is most of a frame. A frame with new
// inputs draws the terrain straight into the pre-pass (with the float
// targets beside its distance colour), where the surfaces drawn before
// spare the fragment program much of it. Cost: a distance colour (4 bytes)
// and a depth-stencil buffer (4 or 8) per pixel, 7 to 11 MB at 1280 x 720.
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
// And of the kept terrain's distance colour when it is laid in.
constexpr int TERRAIN_UNIT_KEPT_DISTANCE = 7;

// Everything the kept terrain was drawn from, compared bit for bit with the
// frame's (records cleared whole first: padding included).
struct TerrainKeepKey
{
    Mat4 modelViewProjection, modelView;
    Vec3 viewer, lightDirection, lightAmbient, lightDiffuse;
    int32_t viewport[4];
    int32_t width, height, reverseDepth, clipControl, culling;
    int32_t meshChanges, landMaskUploads, textureUploads;
    uint32_t normal, detail, colour, landMask, depthFormat, program, sceneFramebuffer;
};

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
    // The terrain's own framebuffer: the float targets, the distance colour
    // (RGBA8) and a depth-stencil renderbuffer of the scene's depth format.
    uint32_t keptFramebuffer, keptDistance, keptDepth, keptDepthFormat;
    // The pre-pass's framebuffer, bound again after the terrain's.
    uint32_t sceneFramebuffer;
    // The program that lays the kept terrain into the pre-pass.
    uint32_t layProgram;
    // 1 while the kept drawing matches keptKey (and its selection).
    int32_t keptKnown;
    TerrainKeepKey keptKey;
    // The last frame's inputs (once lastKnown is 1).
    int32_t lastKnown;
    TerrainKeepKey lastKey;
};

extern TerrainLightPass terrainLightPass;

// 1 (start-up): the pre-pass lights the terrain; 0: the colour pass draws
// the terrain again with the one-pass program (tests compare the two).
extern int32_t terrainLightInPrePass;

// 1 (start-up): the terrain drawn before stands while its inputs are
// unchanged; 0: it is drawn every frame (tests compare the two).
extern int32_t terrainLightKeep;

// In the pre-pass, with the scene framebuffer bound at the render size:
// builds the programs and targets when needed. Returns TERRAIN_PASS_KEPT
// when the kept terrain's inputs are this frame's; else TERRAIN_PASS_LIGHT
// (the caller draws the terrain so) with the terrain's own framebuffer
// bound and cleared when the inputs are the last frame's, or with the
// targets attached to the scene's as draw buffers 1 and 2 and their colour
// masks set. 0 (nothing changed) when the pre-pass draws the terrain as
// depth only and the colour pass draws it again.
int BeginTerrainLightTargets();

// After DrawTerrain with Begin's mode: detaches the targets, or binds the
// scene framebuffer again and lays the kept terrain's depth and distance
// into it; puts the colour masks back.
void EndTerrainLightTargets();

// In the terrain's place of the colour pass (depth test on, depth writes
// off, no blending): the kept light with the shadow factor. 1 when drawn;
// 0 when no pre-pass filled the targets this frame (the caller draws
// DrawTerrain(DRAW_PASS_COLOR)).
int DrawTerrainLightFinish();

// Forgets the programs and targets (their GL names belong to a context
// that may be gone) and sets terrainLightInPrePass back to 1.
void ResetTerrainLightPass();
