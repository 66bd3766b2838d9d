// The effects pass: the whole particle table drawn into the scene once per
// frame, back to front, in three sub-passes: quads through the vertex batch
// with the effects mask (sparks facing the camera, surface marks and blood
// lying on their surface), glass shards (squares and triangles) lit by the
// glass program from the shared scratch vertex buffer, and bullet tracers as
// smoothed lines of width 1.
//
// The camera is the one the drawing layer's view matrix holds (set by
// ZDSetCamera): its rows give the screen's right and up axes and the back
// axis along which the particles are sorted. The pass reads the particle
// table and changes nothing in it.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int GLASS_STAGING_LIMIT = 16376;     // no shard starts at or past this many staged vertices
constexpr int GLASS_FLOATS_PER_VERTEX = 6;     // position, normal
constexpr int GLASS_VERTEX_CAPACITY = 16384;   // vertices the scratch vertex buffer holds
// The city texture whose colour texture is bound for the glass (the glass
// program's output does not read it).
constexpr int GLASS_CITY_TEXTURE = 0;
constexpr float EFFECT_SORT_SCALE = 1024.0f;   // key steps per unit of view depth
constexpr float EFFECT_SORT_OFFSET = 16777216.0f;  // 2^24 keeps keys positive down to depth -16384


// Draws the particle table. Needs the scene framebuffer bound and the world
// camera current in the drawing layer. Leaves depth writes off, blending on,
// face culling off and the batch in line mode.
void DrawEffects();

// ---- Steps without GL (tests) ----------------------------------------------

// The camera of the drawing layer's view matrix: its position and its
// basis rows (right, up, back).
void GetViewCamera(Vec3* position, Mat3* basis);

// Sort key of a particle at `position` for a camera whose back axis is
// `back`: view depth x 1024 + 2^24, truncated; a negative value wraps to a
// large unsigned key and sorts last.
uint32_t EffectSortKey(const Vec3* position, const Vec3* back);

// Fills the shared sort list with every particle's key and sorts it.
void SortEffects(const Vec3* back);

// Alpha of a spark, mark or blood quad: min(life / 32, 1).
float EffectQuadAlpha(int32_t life);

// Alphas of a tracer's tail and head.
void TracerAlphas(int32_t life, float* tail, float* head);

// Sub-pass 1 into the batch (quad mode, four vertices per quad) in sorted
// order; `basis` is the camera's (rows right, up).
void QueueEffectQuads(const Mat3* basis);

// Sub-pass 2: stages the glass shards in sorted order into the batch's
// vertex array as 6 floats per vertex (the batch's vertex count and floats
// per vertex set accordingly), normals turned away from the camera at
// `cameraPosition`. Returns the staged vertex count.
int32_t StageGlassShards(const Vec3* cameraPosition);

// Sub-pass 3 into the batch (line mode): per tracer the tail, then the head.
void QueueTracers();
