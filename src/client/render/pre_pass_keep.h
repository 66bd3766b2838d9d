// The depth pre-pass's static layer kept while it stands. On a software GL
// driver the pre-pass costs about its triangles, and most of them are the
// layer that changes only when the camera, the sun or the world's meshes
// do: the city's cell meshes, the track, the quarter meshes and the terrain
// (which the pre-pass also lights, terrain_light_pass.h). A frame whose
// layer is drawn from the same inputs as the frame before draws it into a
// framebuffer of its own (the distance colour and a depth-stencil buffer of
// the scene's formats, cleared as the scene's) and copies it into the
// scene; the next frames with the same inputs only copy it, so a camera
// standing still draws none of it. The terrain's two float light targets
// are written only when the layer is drawn, so they stand with it. The
// copies are of the same formats at the same size: the scene gets the very
// bits the drawing gives. What changes or moves every frame (placed models,
// debris, the dynamic lists) is drawn on top each frame, in its order.
//
// A frame with new inputs draws the layer straight into the scene as it
// always did (the first frame of a camera that stops, and every frame of a
// moving one): keeping costs a copy, which only pays from the second frame
// of the same inputs on. Cost: a distance colour (4 bytes) and a
// depth-stencil buffer (4 or 8 bytes) a pixel, 7 to 11 MB at 1280 x 720.
//
// Per frame, in the pre-pass with the scene framebuffer bound and cleared:
// BeginPrePassLayer, then the layer's drawing unless it says
// PRE_PASS_LAYER_RESTORE, then EndPrePassLayer. Main thread, GL context
// current.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// BeginPrePassLayer's answers.
constexpr int PRE_PASS_LAYER_DRAW = 0;     // draw it into the scene (bound), as always
constexpr int PRE_PASS_LAYER_KEEP = 1;     // draw it into the keep's framebuffer (bound now)
constexpr int PRE_PASS_LAYER_RESTORE = 2;  // the kept layer is in the scene: draw nothing of it

// Everything the layer is drawn from, compared bit for bit with the
// frame's (records cleared whole first: padding included).
struct PrePassKeepKey
{
    Mat4 modelViewProjection, modelView;
    Vec3 viewer, lightDirection, lightAmbient, lightDiffuse;
    int32_t viewport[4];
    int32_t width, height, reverseDepth, clipControl;
    int32_t terrainCulling, terrainLight, terrainMeshChanges, landMaskUploads, textureUploads;
    int32_t geometryPoolChanges, trackBufferBuilds;
    uint32_t poolBuffers[4];  // the cell and quarter meshes' vertex and index pools
    uint32_t normal, detail, colour, landMask;
    uint32_t depthProgram, terrainProgram, sceneFramebuffer, sceneDistance, depthFormat;
    // The city's draw lists, the chunks drawn in detail with their quarters
    // and the terrain's patch selection, hashed (FNV-1a, 64 bits).
    uint64_t drawnHash;
};

struct PrePassKeep
{
    // The keep's framebuffer at the render size: the distance colour
    // (RGBA8) and a depth-stencil renderbuffer of the scene's format.
    uint32_t framebuffer, distance, depthStencil, depthFormat;
    int32_t width, height;
    // The scene's framebuffer, bound again after the keep's.
    uint32_t sceneFramebuffer;
    // This frame's answer, for EndPrePassLayer.
    int32_t way;
    // 1 while the kept layer matches keptKey.
    int32_t keptKnown;
    PrePassKeepKey keptKey;
    // The last frame's inputs (once lastKnown is 1).
    int32_t lastKnown;
    PrePassKeepKey lastKey;
    // Frames that drew the layer into the scene, into the keep, and that
    // restored it (tests and the debug log read them).
    int32_t layersDrawn, layersKept, layersRestored;
};

extern PrePassKeep prePassKeep;

// 1 (start-up): the layer drawn before stands while its inputs do; 0: it
// is drawn every frame (tests compare the two). Set to 0 when the driver
// refuses the keep's framebuffer. Without image copies (GL 4.3 or
// GL_ARB_copy_image) the layer is drawn every frame whatever it says.
extern int32_t prePassKeepOn;

// With the scene framebuffer bound and cleared for the pre-pass, the
// pre-pass program bound with its matrices: decides this frame's way.
// PRE_PASS_LAYER_KEEP binds the keep's framebuffer, cleared as the scene's
// is; PRE_PASS_LAYER_RESTORE has copied the kept layer into the scene.
int BeginPrePassLayer();

// After the layer (or in its place): with PRE_PASS_LAYER_KEEP binds the
// scene framebuffer again and copies the layer into it.
void EndPrePassLayer();

// Forgets the kept layer and the framebuffer (their GL names belong to a
// context that may be gone); prePassKeepOn back to 1.
void ResetPrePassKeep();
