// GPU geometry pools: six large GL buffers that hold the block world's
// meshes, one per kind of mesh data. Each pool is cut into chunks of 512 KB;
// a mesh's data is one block inside one chunk, and its owner refers to it by
// a slot number of the pool (a Brick number for the cell layer, a BrickMesh
// number for the quarter meshes).
//
// Freeing a block closes the gap at once by moving the later blocks of its
// chunk down with GPU-side copies through a 512 KB compaction buffer, so a
// chunk is always packed from its start and every block is addressed as
// chunk * GEOMETRY_CHUNK_SIZE + block offset.
//
// Invariants kept by every operation (the draw passes rely on them):
//  1. the live blocks of a chunk are packed in offset order from 0, and the
//     chunk's usedBytes is the end of the last one;
//  2. a slot with chunk >= 0 is owned by exactly one live block, whose slot
//     field points back at it;
//  3. a chunk's usedBytes stays below GEOMETRY_CHUNK_SIZE and its blockCount
//     at or below GEOMETRY_BLOCK_LIMIT;
//  4. the last chunk of a pool is never given a block;
//  5. a pool's usedBytes is the sum of its chunks' usedBytes.
//
// Everything runs on the main thread with the GL context current.
#pragma once

#include <cstdint>

// Pool numbers.
constexpr int GEOMETRY_POOL_QUARTER_VERTICES = 0;
constexpr int GEOMETRY_POOL_CELL_VERTICES = 1;
constexpr int GEOMETRY_POOL_CELL_INDICES = 2;
constexpr int GEOMETRY_POOL_QUARTER_INDICES = 3;
constexpr int GEOMETRY_POOL_CELL_ADJACENCY = 4;
constexpr int GEOMETRY_POOL_QUARTER_ADJACENCY = 5;
constexpr int GEOMETRY_POOL_COMPACTION = 7;  // only holds the compaction buffer's target
constexpr int GEOMETRY_POOL_COUNT = 6;       // pools 0..5 hold meshes
constexpr int GEOMETRY_POOL_RECORDS = 8;     // record 6 is never used


constexpr int32_t GEOMETRY_CHUNK_SIZE = 0x80000;  // 524,288 bytes
constexpr int32_t GEOMETRY_BLOCK_LIMIT = 128;     // blocks one chunk may hold
constexpr int32_t GEOMETRY_VERTEX_POOL_CHUNKS = 128;
constexpr int32_t GEOMETRY_INDEX_POOL_CHUNKS = 64;
constexpr int32_t GEOMETRY_MAX_CHUNKS = 128;      // room in a pool record
constexpr int32_t GEOMETRY_POOL_SLOTS = 16384;

struct GeometryBlock
{
    int32_t offset;  // bytes from the chunk's start
    int32_t size;    // bytes
    int32_t slot;    // the slot that owns the block
};

struct GeometryChunk
{
    int32_t usedBytes;   // bytes occupied from the chunk's start
    int32_t blockCount;  // 0..GEOMETRY_BLOCK_LIMIT
    GeometryBlock blocks[GEOMETRY_BLOCK_LIMIT];
};

struct GeometrySlot
{
    int32_t chunk;  // -1 when the slot holds nothing
    int32_t block;  // index of the slot's block in that chunk, -1 when free
    int32_t reserved[4];
};

struct GeometryPool
{
    uint32_t target;  // GL_ARRAY_BUFFER (pools 0, 1) or GL_ELEMENT_ARRAY_BUFFER
    int32_t created;  // 1 once the GL storage was requested (once per process)
    int32_t chunkCount;
    int32_t chunkSize;
    int32_t blockLimit;
    GeometryChunk chunks[GEOMETRY_MAX_CHUNKS];
    GeometrySlot slots[GEOMETRY_POOL_SLOTS];
    int32_t usedBytes;  // all chunks together
    int32_t failed;     // 1 when the GL buffer did not get its full size
    uint32_t buffer;    // GL buffer name
};

// The pool table (GEOMETRY_POOL_RECORDS records on the heap; null until the
// first CreateGeometryPools) and the compaction buffer's GL name.
extern GeometryPool* geometryPools;
extern uint32_t geometryCompactionBuffer;

// Freeing a block moves the later blocks of its chunk one copy pair at a
// time while the "-test2" switch (test2Option, foundation/run_options.h) is
// set, otherwise the whole tail in one copy pair.

// Counters for tests and benchmarks (never reset by the pools themselves).
struct GeometryPoolStats
{
    int64_t uploads;      // blocks placed
    int64_t releases;     // blocks freed
    int64_t copyPairs;    // compaction copy pairs issued
    int64_t bytesCopied;  // bytes moved by compaction
};
extern GeometryPoolStats geometryPoolStats;

// Bumped by every change to what a pool's GL buffer holds (a block placed
// or freed, the storage requested), so that a drawing kept from the pools
// (pre_pass_keep.h) knows it must be drawn again. Never reset: pools made
// again after a reset must not meet a kept drawing's count.
extern int32_t geometryPoolChanges;

// Chunks a pool gets when its GL storage is next requested (the first
// CreateGeometryPools after start-up or ResetGeometryPools): vertexChunks for
// pools 0 and 1, indexChunks for pools 2..5, each kept within
// 2..GEOMETRY_MAX_CHUNKS (the last chunk of a pool is never given a block).
// The program keeps the defaults, GEOMETRY_VERTEX_POOL_CHUNKS and
// GEOMETRY_INDEX_POOL_CHUNKS (256 MB in all); tests shrink them, because a
// software GL driver zero-fills the whole storage of every new set of pools.
// A setting, not a table: ResetGeometryPools keeps it.
void SetGeometryPoolChunks(int32_t vertexChunks, int32_t indexChunks);

// Sets the six pools to empty (every slot empty, every chunk empty) and, the
// first time, requests their GL storage (chunkCount * chunkSize bytes each,
// GL_DYNAMIC_DRAW; chunkCount from SetGeometryPoolChunks). A buffer whose size reads back different marks its pool
// failed, shows "Videomem malloc failed" and sets windowClosed. Re-specifies
// the compaction buffer on every call. Called by each level generation.
void CreateGeometryPools();

// The same records set to empty without any GL storage (start-up): the
// pools stay unusable until the first CreateGeometryPools, the first level
// generation's, requests it. Only a level draws from the pools, and a
// software GL driver spends seconds zero-filling their 256 MB, so the front
// end starts without them.
void CreateGeometryPoolRecords();

// Places `bytes` bytes of `data` for `slot` of `pool` and returns 1, or 0
// when nothing was placed. Frees the slot's current block first. Data of 0
// bytes or of GEOMETRY_CHUNK_SIZE bytes or more, or with no chunk (the last
// one excepted) having room and a free block entry, leaves the slot empty.
// A failed or never-created pool, or a pool or slot number out of range,
// returns 0 and changes nothing.
int32_t UploadGeometrySlot(int32_t pool, int32_t slot, const void* data, int32_t bytes);

// Frees the slot's block and closes the gap in its chunk. Does nothing for
// an empty slot, a failed pool, or numbers out of range.
void ReleaseGeometrySlot(int32_t pool, int32_t slot);


// Byte offset of the slot's data in the pool's GL buffer, or -1 when the
// slot is empty (or the numbers are out of range).
int32_t GetGeometrySlotOffset(int32_t pool, int32_t slot);
// Size in bytes of the slot's data, 0 when empty.
int32_t GetGeometrySlotSize(int32_t pool, int32_t slot);

// Reads the slot's data back from the GPU into out (at most maxBytes);
// returns the number of bytes read, 0 for an empty slot, -1 on bad
// arguments or a pool that is not usable.
int32_t ReadGeometrySlot(int32_t pool, int32_t slot, void* out, int32_t maxBytes);

// 1 when the pool exists, was created and has not failed.
int IsGeometryPoolUsable(int32_t pool);

// Returns the pools to their start-up state: GL buffers deleted (when a
// context is current), the table freed and the counters cleared.
void ResetGeometryPools();

// Where a brick-mesh record returns its GPU blocks: CreateGeometryPools
// installs ReleaseGeometrySlot here; with none installed the records are
// still kept consistent and only the GPU side is skipped.
using GeometrySlotReleaseFunction = void (*)(int32_t pool, int32_t slot);
extern GeometrySlotReleaseFunction geometrySlotRelease;
