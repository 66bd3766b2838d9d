// GPU geometry pools.
//
// Sections:
//   TABLES      the pool records and their start-up state
//   CREATION    CreateGeometryPools
//   PLACING     UploadGeometrySlot
//   FREEING     ReleaseGeometrySlot and the GPU-side compaction
//   QUERIES     slot offsets, read-back
//
// All transfers bind the pool buffer to GL_COPY_READ_BUFFER or
// GL_COPY_WRITE_BUFFER rather than to the pool's own target: binding an
// element-array buffer would change the element binding of whatever vertex
// array object is bound at that moment. The draw passes bind each pool to
// its `target` themselves.
#include "gpu/geometry_pool.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "foundation/input_state.h"
#include "foundation/run_options.h"

GeometryPool* geometryPools;
uint32_t geometryCompactionBuffer;
GeometryPoolStats geometryPoolStats;
int32_t geometryPoolChanges;
GeometrySlotReleaseFunction geometrySlotRelease;

// Chunk counts for storage requested from now on (SetGeometryPoolChunks).
static int32_t vertexPoolChunks = GEOMETRY_VERTEX_POOL_CHUNKS;
static int32_t indexPoolChunks = GEOMETRY_INDEX_POOL_CHUNKS;

// ===========================================================================
// TABLES
// ===========================================================================

static int IsMeshPool(int32_t pool)
{
    return (uint32_t)pool < (uint32_t)GEOMETRY_POOL_COUNT;
}

static int IsSlotNumber(int32_t slot)
{
    return (uint32_t)slot < (uint32_t)GEOMETRY_POOL_SLOTS;
}

int IsGeometryPoolUsable(int32_t pool)
{
    return geometryPools && IsMeshPool(pool) && geometryPools[pool].created && !geometryPools[pool].failed;
}

static int GLBuffersAvailable()
{
    return glFunctions.p_glGenBuffers && glFunctions.p_glBindBuffer && glFunctions.p_glBufferData &&
           glFunctions.p_glBufferSubData && glFunctions.p_glCopyBufferSubData &&
           glFunctions.p_glGetBufferParameteriv;
}

// The start-up failure message: a message box titled "Error", or the
// diagnostics stream only when dialogs are switched off (tests, CI).
static void ShowPoolError(const char* text)
{
    std::fprintf(stderr, "Error: %s\n", text);
    if (!DialogsDisabled())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr);
}

void ResetGeometryPools()
{
    if (geometryPools) {
        for (int p = 0; p < GEOMETRY_POOL_RECORDS; ++p) {
            if (geometryPools[p].buffer && glFunctions.p_glDeleteBuffers) {
                const GLuint name = geometryPools[p].buffer;
                glDeleteBuffers(1, &name);
            }
        }
        std::free(geometryPools);
        geometryPools = nullptr;
    }
    if (geometryCompactionBuffer && glFunctions.p_glDeleteBuffers) {
        const GLuint name = geometryCompactionBuffer;
        glDeleteBuffers(1, &name);
    }
    geometryCompactionBuffer = 0;
    geometryPoolStats = GeometryPoolStats{};
    if (geometrySlotRelease == ReleaseGeometrySlot)
        geometrySlotRelease = nullptr;
}

// ===========================================================================
// CREATION
// ===========================================================================

static int32_t ClampChunkCount(int32_t chunks)
{
    return chunks < 2 ? 2 : chunks > GEOMETRY_MAX_CHUNKS ? GEOMETRY_MAX_CHUNKS : chunks;
}

void SetGeometryPoolChunks(int32_t vertexChunks, int32_t indexChunks)
{
    vertexPoolChunks = ClampChunkCount(vertexChunks);
    indexPoolChunks = ClampChunkCount(indexChunks);
}

// Requests the pool's GL storage once; marks the pool failed when the size
// read back is not the size asked for.
static void RequestPoolStorage(GeometryPool& gp)
{
    if (!GLBuffersAvailable()) {
        gp.failed = 1;
        std::fprintf(stderr, "render: geometry pools need a GL context\n");
        return;
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    gp.buffer = name;
    while (glGetError() != GL_NO_ERROR) {
    }
    const int64_t requested = (int64_t)gp.chunkSize * gp.chunkCount;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)requested, nullptr, GL_DYNAMIC_DRAW);
    GLint size = 0;
    glGetBufferParameteriv(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!GpuStorageMade(GPU_STORAGE_GEOMETRY_POOL) || (int64_t)size != requested) {
        gp.failed = 1;
        ShowPoolError("Videomem malloc failed");
        windowClosed = 1;
    }
}

// The pools set to empty; with storage, a pool without GL storage gets it.
static void SetUpGeometryPools(bool storage)
{
    if (!geometryPools) {
        geometryPools = static_cast<GeometryPool*>(std::calloc(GEOMETRY_POOL_RECORDS, sizeof(GeometryPool)));
        if (!geometryPools) {
            ShowPoolError("Videomem malloc failed");
            windowClosed = 1;
            return;
        }
    }
    for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p) {
        GeometryPool& gp = geometryPools[p];
        if (!gp.created)
            gp.failed = 0;
        const int vertexPool = p <= GEOMETRY_POOL_CELL_VERTICES;
        gp.target = vertexPool ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
        // A pool with storage keeps the chunk count that storage was sized for.
        if (!gp.created)
            gp.chunkCount = vertexPool ? vertexPoolChunks : indexPoolChunks;
        gp.chunkSize = GEOMETRY_CHUNK_SIZE;
        gp.blockLimit = GEOMETRY_BLOCK_LIMIT;
        for (int s = 0; s < GEOMETRY_POOL_SLOTS; ++s)
            gp.slots[s].chunk = -1;
        for (int c = 0; c < gp.chunkCount; ++c) {
            gp.chunks[c].usedBytes = 0;
            gp.chunks[c].blockCount = 0;
        }
        gp.usedBytes = 0;
        if (!storage)
            continue;
        if (!gp.created)
            RequestPoolStorage(gp);
        gp.created = 1;
    }

    geometryPools[GEOMETRY_POOL_COMPACTION].target = GL_ARRAY_BUFFER;
    if (storage && GLBuffersAvailable()) {
        if (!geometryCompactionBuffer) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            geometryCompactionBuffer = name;
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, geometryCompactionBuffer);
        glBufferData(GL_COPY_WRITE_BUFFER, GEOMETRY_CHUNK_SIZE, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // Without it no freed block could be closed up: as for a pool.
        if (!GpuStorageMade(GPU_STORAGE_GEOMETRY_POOL)) {
            for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p)
                geometryPools[p].failed = 1;
            ShowPoolError("Videomem malloc failed");
            windowClosed = 1;
        }
    }

    // The quarter-mesh records return their blocks through this hook.
    geometrySlotRelease = ReleaseGeometrySlot;
}

void CreateGeometryPoolRecords()
{
    SetUpGeometryPools(false);
}

void CreateGeometryPools()
{
    geometryPoolChanges++;
    SetUpGeometryPools(true);
}

// ===========================================================================
// PLACING
// ===========================================================================

int32_t UploadGeometrySlot(int32_t pool, int32_t slot, const void* data, int32_t bytes)
{
    if (!IsGeometryPoolUsable(pool) || !IsSlotNumber(slot))
        return 0;
    GeometryPool& gp = geometryPools[pool];
    GeometrySlot& gs = gp.slots[slot];
    if (gs.chunk != -1)
        ReleaseGeometrySlot(pool, slot);

    gs.chunk = -1;
    gs.block = -1;
    if (bytes <= 0 || bytes >= gp.chunkSize || !data)
        return 0;

    int32_t k = -1;
    for (int32_t c = 0; c < gp.chunkCount - 1; ++c) {
        const GeometryChunk& ch = gp.chunks[c];
        if ((int64_t)ch.usedBytes + bytes < gp.chunkSize && ch.blockCount < gp.blockLimit) {
            k = c;
            break;
        }
    }
    if (k < 0)
        return 0;

    GeometryChunk& ch = gp.chunks[k];
    glBindBuffer(GL_COPY_WRITE_BUFFER, gp.buffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, (GLintptr)((int64_t)k * gp.chunkSize + ch.usedBytes), bytes, data);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    // A driver may make the storage only as it is first written: a block it
    // could not write is not placed, and its slot draws nothing.
    if (!GpuStorageMade(GPU_STORAGE_GEOMETRY_POOL))
        return 0;

    const int32_t b = ch.blockCount;
    ch.blocks[b].offset = ch.usedBytes;
    ch.blocks[b].size = bytes;
    ch.blocks[b].slot = slot;
    gs.chunk = k;
    gs.block = b;
    ch.blockCount = b + 1;
    ch.usedBytes += bytes;
    gp.usedBytes += bytes;
    geometryPoolStats.uploads++;
    geometryPoolChanges++;
    return 1;
}

// ===========================================================================
// FREEING
// ===========================================================================

// Moves `length` bytes of the pool buffer from `from` to `to` (to < from)
// through the compaction buffer: out to its start, then back.
static void MoveThroughCompactionBuffer(const GeometryPool& gp, int64_t from, int64_t to, int32_t length)
{
    if (length <= 0)
        return;
    glBindBuffer(GL_COPY_READ_BUFFER, gp.buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, geometryCompactionBuffer);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, (GLintptr)from, 0, length);
    glBindBuffer(GL_COPY_READ_BUFFER, geometryCompactionBuffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, gp.buffer);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, (GLintptr)to, length);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    geometryPoolStats.copyPairs++;
    geometryPoolStats.bytesCopied += length;
}

void ReleaseGeometrySlot(int32_t pool, int32_t slot)
{
    if (!IsGeometryPoolUsable(pool) || !IsSlotNumber(slot))
        return;
    GeometryPool& gp = geometryPools[pool];
    GeometrySlot& gs = gp.slots[slot];
    const int32_t k = gs.chunk;
    const int32_t b = gs.block;
    if (k < 0 || k >= gp.chunkCount - 1 || b < 0 || b >= gp.blockLimit)
        return;
    GeometryChunk& ch = gp.chunks[k];
    // A slot that does not own the block it names would let us free someone
    // else's data; the invariants say this never happens, so refuse it.
    if (ch.blockCount < 1 || b >= ch.blockCount || ch.blocks[b].slot != slot)
        return;

    const GeometryBlock freed = ch.blocks[b];
    const int32_t oldCount = ch.blockCount;
    gs.chunk = -1;
    gs.block = -1;
    ch.blockCount = oldCount - 1;
    ch.usedBytes -= freed.size;
    if (ch.usedBytes < 0)
        ch.usedBytes = 0;
    gp.usedBytes -= freed.size;
    if (gp.usedBytes < 0)
        gp.usedBytes = 0;
    geometryPoolStats.releases++;
    geometryPoolChanges++;

    if (b + 1 >= oldCount)
        return;  // the last block of its chunk: nothing moves

    const int64_t chunkStart = (int64_t)k * gp.chunkSize;
    const int32_t tailStart = ch.blocks[b + 1].offset;
    int32_t tailLength = 0;
    int32_t offset = freed.offset;
    for (int32_t i = b + 1; i < oldCount; ++i) {
        GeometryBlock moved = ch.blocks[i];
        if (test2Option)
            MoveThroughCompactionBuffer(gp, chunkStart + moved.offset, chunkStart + offset, moved.size);
        tailLength += moved.size;
        moved.offset = offset;
        offset += moved.size;
        ch.blocks[i - 1] = moved;
        if (IsSlotNumber(moved.slot))
            gp.slots[moved.slot].block = i - 1;
    }
    if (!test2Option)
        MoveThroughCompactionBuffer(gp, chunkStart + tailStart, chunkStart + freed.offset, tailLength);
}

// ===========================================================================
// QUERIES
// ===========================================================================

// The live block of a slot, or null.
static const GeometryBlock* SlotBlock(int32_t pool, int32_t slot, int32_t* chunk)
{
    if (!geometryPools || !IsMeshPool(pool) || !IsSlotNumber(slot))
        return nullptr;
    const GeometryPool& gp = geometryPools[pool];
    const GeometrySlot& gs = gp.slots[slot];
    if (gs.chunk < 0 || gs.chunk >= gp.chunkCount || gs.block < 0 || gs.block >= gp.chunks[gs.chunk].blockCount)
        return nullptr;
    *chunk = gs.chunk;
    return &gp.chunks[gs.chunk].blocks[gs.block];
}

int32_t GetGeometrySlotOffset(int32_t pool, int32_t slot)
{
    int32_t k = -1;
    const GeometryBlock* blk = SlotBlock(pool, slot, &k);
    if (!blk)
        return -1;
    return k * geometryPools[pool].chunkSize + blk->offset;
}

int32_t GetGeometrySlotSize(int32_t pool, int32_t slot)
{
    int32_t k = -1;
    const GeometryBlock* blk = SlotBlock(pool, slot, &k);
    return blk ? blk->size : 0;
}

int32_t ReadGeometrySlot(int32_t pool, int32_t slot, void* out, int32_t maxBytes)
{
    if (!IsGeometryPoolUsable(pool) || !IsSlotNumber(slot) || !out || maxBytes < 0)
        return -1;
    int32_t k = -1;
    const GeometryBlock* blk = SlotBlock(pool, slot, &k);
    if (!blk)
        return 0;
    const int32_t n = blk->size < maxBytes ? blk->size : maxBytes;
    if (n <= 0)
        return 0;
    const GeometryPool& gp = geometryPools[pool];
    glBindBuffer(GL_COPY_READ_BUFFER, gp.buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, (GLintptr)((int64_t)k * gp.chunkSize + blk->offset), n, out);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return n;
}
