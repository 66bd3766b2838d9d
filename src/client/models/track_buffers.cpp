// The track's static vertex buffers and their drawing.
#include "models/track_buffers.h"

#include <cstring>

#include "draw/gl.h"
#include "foundation/debug_console.h"
#include "foundation/math.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/gpu_upload.h"
#include "models/world_assets.h"
#include "world/track_store.h"
#include "world/world_memory.h"

// Turns the stored track pieces into unindexed triangles, uploads them into three array buffers
// and draws those in a scene or depth pass. One staging area serves the three buffers in turn:
// each is filled from vertex 0, uploaded and its count recorded before the next overwrites it.
// Drawing takes its counts from the last build and its buffer names from trackBufferIndex, so the
// build must run first and again whenever the pieces change. A reset drops the staging area, the
// counts and the program hook together.
TrackBuffer trackBuffers[TRACK_BUFFER_COUNT];
TrackVertexStaging trackVertexStaging;
TrackProgramSetup trackProgramSetup;

// 1,048,576 vertices x 8 floats x 4 bytes = 33,554,432 bytes. Mapping and unmapping must both use
// this size.
static constexpr size_t STAGING_BYTES = (size_t)TRACK_STAGING_VERTICES * TRACK_FLOATS_PER_VERTEX * sizeof(float);
static constexpr int ROAD_GROUP = 2;
static constexpr int KERB_GROUP = 0;

// The texture corners T0 (0, 1), T1 (1, 1), T2 (1, 0), T3 (0, 0).
static const float TRACK_CORNER_UV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// [SECTION] Building

// 1 when buffer b takes group `group` of piece p, and which group.
static int BufferTakes(int b, const TrackPiece& p, int* group)
{
    // A curve piece goes into buffers 0 and 1, a quad piece into 1 and 2, and any other kind into
    // 1 alone. The group is written even when the answer is 0.
    switch (b) {
    case 0:
        *group = ROAD_GROUP;
        return p.kind == TRACK_PIECE_CURVE;
    case 1:
        *group = KERB_GROUP;
        return 1;
    default:
        *group = ROAD_GROUP;
        return p.kind == TRACK_PIECE_QUAD;
    }
}

static void StageVertex(const Vec3& p, float lift, const float* uv, const Vec3& normal)
{
    TrackVertexStaging* s = &trackVertexStaging;
    // Vertex 3 fills floats 24 to 31. Nothing checks the room here; the caller does so once per
    // triangle.
    float* v = &s->vertices[(size_t)s->vertexCount * TRACK_FLOATS_PER_VERTEX];
    v[0] = p.x;
    v[1] = p.y + lift;
    v[2] = p.z;
    v[3] = uv[0];
    v[4] = uv[1];
    v[5] = normal.x;
    v[6] = normal.y;
    v[7] = normal.z;
    s->vertexCount++;
}

// Stages buffer b; 0 when some triangles did not fit.
static int StageTrackBuffer(int b)
{
    TrackVertexStaging* s = &trackVertexStaging;
    s->floatsPerVertex = TRACK_FLOATS_PER_VERTEX;
    s->vertexCount = 0;
    const float lift = b == 1 ? TRACK_KERB_LIFT : 0.0f;
    for (int n = 0; n < trackPieceCount; n++) {
        const TrackPiece& piece = trackPieces[n];
        int group = 0;
        if (!BufferTakes(b, piece, &group))
            continue;
        // Parity follows the index in the store, so pieces this buffer skips still count and the
        // pattern does not shift.
        const int odd = n & 1;
        const float* uv1 = TRACK_CORNER_UV[odd ? 3 : 2];
        const float* uv2 = TRACK_CORNER_UV[odd ? 2 : 1];
        for (int t = piece.groupStart[group]; t < piece.groupEnd[group]; t++) {
            // Room is tested for a whole triangle, so none is cut: the last one that fits brings
            // the count from 1,048,572 to 1,048,575.
            if (s->vertexCount > TRACK_STAGING_VERTICES - 3)
                return 0;
            const Vec3& p0 = piece.positions[piece.triangles[t][0]];
            const Vec3& p1 = piece.positions[piece.triangles[t][1]];
            const Vec3& p2 = piece.positions[piece.triangles[t][2]];
            Vec3 normal;
            ZDComputeTriangleNormal(&normal, &p0, &p1, &p2);
            StageVertex(p0, lift, TRACK_CORNER_UV[0], normal);
            StageVertex(p1, lift, uv1, normal);
            StageVertex(p2, lift, uv2, normal);
        }
    }
    return 1;
}

static uint32_t TrackBufferName(int b)
{
    const int pair = trackBufferIndex[b];
    // An index outside the pair table gives name 0, which the draw loop skips.
    if (pair < 0 || pair >= gpuBufferPairCount)
        return 0;
    return gpuBufferPairs[pair].arrayBuffer;
}

int32_t trackBufferBuilds;

int BuildTrackBuffers()
{
    trackBufferBuilds++;
    TrackVertexStaging* s = &trackVertexStaging;
    // Mapped once and kept for later builds. If it is still null afterwards, all three buffers are
    // recorded as empty.
    if (s->vertices == nullptr)
        s->vertices = static_cast<float*>(MapZeroedMemory(STAGING_BYTES));
    for (int b = 0; b < TRACK_BUFFER_COUNT; b++) {
        if (s->vertices == nullptr || trackPieces == nullptr) {
            // No pieces (or no room to stage them): the buffer is empty.
            s->floatsPerVertex = TRACK_FLOATS_PER_VERTEX;
            s->vertexCount = 0;
        } else if (!StageTrackBuffer(b)) {
            vl_debug_log("track buffer %d: more than %d vertices; the rest of the track is not drawn", b,
                         TRACK_STAGING_VERTICES);
        }
        // The size is computed in 64 bits, 96 bytes per triangle; an empty buffer is still passed
        // on, with size 0.
        const int made = UploadBufferData(GL_ARRAY_BUFFER, TrackBufferName(b),
                                          (int64_t)s->floatsPerVertex * s->vertexCount * (int64_t)sizeof(float),
                                          s->vertices);
        trackBuffers[b].floatsPerVertex = s->floatsPerVertex;
        // A buffer the driver could not make draws nothing.
        trackBuffers[b].vertexCount = made ? s->vertexCount : 0;
    }
    return TRACK_FLOATS_PER_VERTEX;
}

void ResetTrackBuffers()
{
    // The unmapping comes first because the next line wipes the pointer.
    UnmapZeroedMemory(trackVertexStaging.vertices, STAGING_BYTES);
    trackVertexStaging = TrackVertexStaging{};
    std::memset(trackBuffers, 0, sizeof trackBuffers);
    trackProgramSetup = nullptr;
}

// [SECTION] Drawing

static void BindTexture(int unit, int slot)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    // A slot outside the table binds texture 0 instead of reading past the array.
    const GLuint name = slot >= 0 && slot < MAX_TEXTURE_SLOTS ? textureSlots[slot].glTexture : 0;
    glBindTexture(GL_TEXTURE_2D, name);
}

static void SetTrackAttributes(int positionsOnly)
{
    // The stride is 32 bytes, with u, v at byte 12 and the normal at byte 20. The pointers refer
    // to the array buffer bound at the time, so this must follow each glBindBuffer.
    const GLsizei stride = TRACK_FLOATS_PER_VERTEX * (GLsizei)sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    if (positionsOnly)
        return;
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)(3 * sizeof(float)));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, (const void*)(5 * sizeof(float)));
}

void DrawTrackPieces(int mode)
{
    const int scene = mode == 0, depth = mode == 1;
    if ((scene || depth) && trackProgramSetup)
        trackProgramSetup(mode);
    if (scene) {
        BindTexture(0, cityTextureSlots[0][CITY_TEXTURE_COLOUR]);
        BindTexture(1, shadowMaskTexture);
        BindTexture(2, cityTextureSlots[0][CITY_TEXTURE_MATERIAL]);
        // Unit 0 is left active so that buffer 1's texture below replaces the colour map there.
        glActiveTexture(GL_TEXTURE0);
    }
    // Other modes enable no arrays and rely on the attribute state the caller left.
    const int arrays = scene ? 3 : depth ? 1 : 0;
    for (int a = 0; a < arrays; a++)
        glEnableVertexAttribArray(a);
    for (int b = 0; b < TRACK_BUFFER_COUNT; b++) {
        const GLuint name = TrackBufferName(b);
        if (name == 0)
            continue;  // never created: nothing to bind attributes to
        glBindBuffer(GL_ARRAY_BUFFER, name);
        if (arrays)
            SetTrackAttributes(depth);
        if (b == 1) {
            // On whichever unit is active, as the pass left it.
            GLint active = GL_TEXTURE0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            BindTexture(active - GL_TEXTURE0, cityTextureSlots[2][CITY_TEXTURE_COLOUR]);
        } else if (b == 2) {
            // Both maps change here, whereas buffer 1 replaced one texture and kept city texture
            // 0's material map in the scene pass.
            BindTexture(0, cityTextureSlots[1][CITY_TEXTURE_COLOUR]);
            BindTexture(2, cityTextureSlots[1][CITY_TEXTURE_MATERIAL]);
            glActiveTexture(GL_TEXTURE0);
        }
        if (trackBuffers[b].vertexCount > 0)
            glDrawArrays(GL_TRIANGLES, 0, trackBuffers[b].vertexCount);
    }
    for (int a = 0; a < arrays; a++)
        glDisableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
