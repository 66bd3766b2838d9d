// The 3D world frame: every pass, in a fixed order, from the camera into the
// scene target, then the scene colour composited into the output texture
// that the main loop blits into the window.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "world/generate_world.h"  // WATER_LEVEL

constexpr float SCENE_NEAR = 0.0625f;
constexpr float SCENE_FAR = 16384.0f;
constexpr float ATMOSPHERE_SCALE = 0.0001f;         // world units to atmosphere units
constexpr float ATMOSPHERE_PLANET_RADIUS = 637.1f;  // atmosphere units
constexpr float WATER_FAR_EDGE = 2048.0f;           // the water plane's +x and +z edges
constexpr float NAME_TAG_DISTANCE2 = 1024.0f;       // tags within 32 units of the camera
constexpr int PICKUP_HIDDEN_ITEM_TYPE = 42;         // an item type that gets no pick-up highlight

// The view the frame is drawn from; the main loop sets it before each frame.
extern Vec3 worldCameraPosition;
extern Mat3 worldCameraBasis;      // rows: right, up, back
extern float worldCameraTangent;   // tangent of half the horizontal field of view

// Frame values the passes read, set at each frame start.
extern float lightDirectionW;      // the fourth float of the light direction (0)
extern float viewportWidth;        // renderWidth as a float
extern float viewportHeight;       // renderHeight as a float
extern float sceneNear;            // 0.0625
extern float sceneFar;             // 16384
extern float fieldOfViewTangent;   // a copy of worldCameraTangent
extern Vec3 atmospherePosition;    // the camera in atmosphere units, the planet's centre at the origin

// Debug switches of the frame.
extern int32_t wireframeMode;      // the city in lines straight into the output texture
extern int32_t debugObjectPass;    // the debug object pass on top of the frame
extern int32_t showNameTags;       // every player's tag, not only the marked ones

// Draws the 3D frame. Leaves depth test, depth writes, culling and blending
// off, the scene framebuffer bound with the output texture attached and the
// composite program in use (in wireframe mode: depth writes and culling on,
// no program). Returns 0.
int RenderWorldFrame();
// Called, when set, after each pass of RenderWorldFrame with the pass's
// name (the shadow mask names its depth and volume stages too; the frame
// benchmark times the passes with it); null in the program.
extern void (*worldFramePassDone)(const char* pass);

// The overlays of the scene that folders above the renderer draw in the
// middle of the frame, after the items with the depth test on and blending
// set, before the name tags: the world editor's 3D guides (while the editor
// is open) and the speaking icons (while the HUD shows). The start-up fills
// both; an empty entry draws nothing.
struct WorldFrameCalls
{
    void (*drawEditorOverlay)();
    void (*drawWorldVoiceIndicators)();
};
extern WorldFrameCalls worldFrameCalls;

// The water plane at height 23 over the reflection texture (blending as the
// frame set it). Returns 0.
int DrawWaterPlane();

// The frame's sort keys of the transparent faces: 2^24 - 256 x distance,
// truncated, as unsigned (farthest first when sorted ascending).
uint32_t TransparentFaceKey(float distance);

// The frame's stream buffer for small per-pass vertex lists (a quad, a fan):
// binds it as GL_ARRAY_BUFFER and uploads bytes at offset 0. Returns 0 when
// bytes exceeds its size.
int StreamFrameVertices(const void* data, int bytes);

// Forgets the frame's GL names and switches (tests; a lost context).
void ResetWorldFrame();
