// The track pieces drawn from three static vertex buffers, rebuilt from the
// whole store after every game reset and drawn in the scene pass and the
// depth pre-pass. Each triangle becomes three vertices of 8 floats
// (position, u, v, normal) with no index buffer:
//   buffer 0: group 2 of every curve piece (kind 0), city texture 0;
//   buffer 1: group 0 of every piece, raised 0.125, city texture 2's colour;
//   buffer 2: group 2 of every quad piece (kind 1), city texture 1.
// A triangle's corners take (0, 1), then (1, 0), (1, 1) on pieces of even
// index in the store and (0, 0), (1, 0) on odd ones; all three take the
// unit normal (P2 - P0) x (P1 - P0) of the stored positions, (0, 0, 0) for a
// degenerate triangle.
#pragma once

#include <cstdint>

constexpr int TRACK_BUFFER_COUNT = 3;
constexpr int TRACK_FLOATS_PER_VERTEX = 8;
constexpr int TRACK_STAGING_VERTICES = 1048576;
constexpr float TRACK_KERB_LIFT = 0.125f;  // buffer 1 lies above the road it borders

struct TrackBuffer
{
    int32_t floatsPerVertex;  // 8
    int32_t vertexCount;      // 3 per triangle
};

// One buffer's vertices as assembled before its upload.
struct TrackVertexStaging
{
    int32_t floatsPerVertex;
    int32_t vertexCount;
    float* vertices;  // TRACK_STAGING_VERTICES * 8 floats, mapped on first use
};

extern TrackBuffer trackBuffers[TRACK_BUFFER_COUNT];
extern TrackVertexStaging trackVertexStaging;

// Builds and uploads the three buffers into the array buffers of pairs
// trackBufferIndex[0..2]; returns 8. With no pieces the buffers are empty. A
// buffer that would pass the staging area's 1,048,576 vertices keeps the
// triangles that fit (one log line). The staging area keeps buffer 2.
int BuildTrackBuffers();

// Bumped by every BuildTrackBuffers (a drawing kept from the track,
// pre_pass_keep.h, is drawn again after it). Never reset: buffers built
// again after a reset must not meet a kept drawing's count.
extern int32_t trackBufferBuilds;

// Sets up the shader program of a track pass (mode 0 scene, 1 depth
// pre-pass): binds it and sets its uniforms from the renderer's frame.
// Installed by the renderer; while it is null the track draws with the
// program that is bound.
using TrackProgramSetup = void (*)(int mode);
extern TrackProgramSetup trackProgramSetup;

// Draws the three buffers. Mode 0 (scene pass): the program set up, city
// texture 0's colour and material maps on units 0 and 2 and the shadow mask
// on unit 1, attributes 0 (position), 1 (u, v) and 2 (normal) from each
// buffer, city texture 2's colour map for buffer 1 and city texture 1's maps
// for buffer 2. Mode 1 (depth pre-pass): positions only. Any other mode binds
// and draws each buffer with its textures and no attribute set-up.
void DrawTrackPieces(int mode);

// Empty buffers and the staging area unmapped (start-up state; tests).
void ResetTrackBuffers();
