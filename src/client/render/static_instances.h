// The frame's placed models: every model drawn for a game object (a human's
// skinned body, head and hair, vehicles and wheels, items, street fixtures)
// is queued once per frame as one StaticInstance. The entity draw list
// fills the list at the start of the frame; the shadow volumes walk it in
// record order; the object pass walks it in draw order, sorted by texture
// (stable, so equal textures keep the order they were added in).
//
// Palette columns: a vertex whose texture u lies in [16, 17), [17, 18),
// [18, 19) or [19, 20) is drawn with u = texcoordOffset[0..3]; the builder
// writes column centres of a 16-column texture there (PaletteColumn).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_STATIC_INSTANCES = 4096;
constexpr int32_t INSTANCE_CASTS_SHADOW = 1;  // the shadow-volume pass extrudes it
constexpr int32_t INSTANCE_SHADOW_ONLY = 2;   // the object passes skip it

// The pass selector of the draw functions that serve both the colour pass
// and the shadow mask's depth pre-pass.
constexpr int DRAW_PASS_COLOR = 0;
constexpr int DRAW_PASS_DEPTH = 1;

constexpr int PALETTE_COLUMNS = 16;  // columns of a palette texture

// One placed model of the frame.
struct StaticInstance
{
    int32_t model;        // ModelSlot drawn (3 * triangleCount corner vertices)
    int32_t shadowModel;  // ModelSlot whose adjacency list the volume uses over `model`'s vertices
    int32_t flags;        // INSTANCE_CASTS_SHADOW | INSTANCE_SHADOW_ONLY
    int32_t texture;      // TextureSlot on unit 0; the draw order's sort key
    Vec3 position;
    Mat3 orientation;     // rows = the model's axes; v * M + position
    float texcoordOffset[4];
};

extern StaticInstance staticInstances[MAX_STATIC_INSTANCES];
extern int32_t staticInstanceCount;                        // records queued this frame
extern int32_t staticInstanceOrder[MAX_STATIC_INSTANCES];  // draw order (record indices)
extern int32_t debugObjectPass;                            // 1: the debug view replaces the object pass

// The texture u of palette column k (0..15): k * 0.0625 + 0.03125.
float PaletteColumn(int k);

// Queues one instance (texcoordOffset zero, shadowModel = model); returns
// its record index, or MAX_STATIC_INSTANCES when the list is full.
int AddStaticInstance(int model, int texture, int flags, const Vec3* position, const Mat3* orientation);
// Empties the list (the first step of each frame's build).
void ClearStaticInstances();
// Builds staticInstanceOrder: records by texture, ascending, stable.
void SortStaticInstances();

// Draws every queued instance but the shadow-only ones. Colour pass: the
// caller has bound the object program; depth pass: the landscape-mask
// program with its land mask off. Does nothing while debugObjectPass is set.
void DrawStaticInstances(int pass);
// Draws one model at a place with the object program bound (moving
// debris): in the colour pass (mode 0) with the first texture of the pair;
// the cube map stays bound on unit 2. Any other mode draws nothing.
void DrawModelSlot(int model, const Vec3* position, const Mat3* orientation, int mode, const int texturePair[2],
                   const float texcoordOffset[4]);

// [SECTION] Shared by the passes that draw with the object or depth program

// The GL name of a render target's texture slot (0 for an unnumbered target
// (0 or -1) or out of range).
uint32_t RenderTargetName(int slot);

// Uniform locations of the per-draw inputs of the object program (and the
// two matrices of the depth program); -1 where the program lacks one.
struct ObjectUniforms
{
    uint32_t program;
    int32_t viewPosition, objPosition, objOrientation, mvp, modelView;
    int32_t lightDirection, lightAmbient, lightDiffuse, viewDirection, flags;
};

// Looks the locations up in a program, or in the program in use.
ObjectUniforms FindObjectUniforms(uint32_t program);
ObjectUniforms CurrentObjectUniforms();
// Uploads the seven per-object vectors and matrices of the object program.
void UploadObjectPlacement(const ObjectUniforms* u, const Vec3* position, const Mat3* orientation);
// A model slot's GL array buffer, 0 when the slot is out of range or unset.
uint32_t ModelArrayBuffer(int model);
// Points attributes 0 (and 1, 2 in the colour pass) at the bound model buffer.
void PointModelAttributes(int model, int pass);

// The list emptied and debugObjectPass 0 (start-up state).
void ResetStaticInstances();
