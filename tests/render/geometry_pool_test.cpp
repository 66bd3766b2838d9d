// GPU geometry pools on a real GL context: placement, the strict fit rule,
// the block limit, freeing with compaction (whole tail and block by block),
// exhaustion, re-creation and the data as read back from the GPU.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "draw/gl.h"
#include "foundation/run_options.h"
#include "gpu/geometry_pool.h"
#include "support/gl_context.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"
#include "world/world_reset.h"

namespace {

// Chunks per pool in these tests (the program's pools are 128 and 64
// chunks, which the software driver zero-fills at every creation).
constexpr int32_t TEST_POOL_CHUNKS = 4;

class GeometryPoolTest : public GLTestBase {
protected:
    int FramebufferWidth() const override { return 16; }
    int FramebufferHeight() const override { return 16; }
    void SetUp() override
    {
        GLTestBase::SetUp();
        ResetGeometryPools();
        SetGeometryPoolChunks(TEST_POOL_CHUNKS, TEST_POOL_CHUNKS);
        CreateGeometryPools();
        ASSERT_TRUE(IsGeometryPoolUsable(GEOMETRY_POOL_CELL_INDICES));
    }
    void TearDown() override
    {
        ResetGeometryPools();
        test2Option = 0;
    }

    static std::vector<uint8_t> Pattern(int32_t bytes, uint8_t seed)
    {
        std::vector<uint8_t> data((size_t)bytes);
        for (int32_t i = 0; i < bytes; ++i)
            data[(size_t)i] = (uint8_t)(seed + i * 7);
        return data;
    }

    static std::vector<uint8_t> ReadBack(int32_t pool, int32_t slot)
    {
        std::vector<uint8_t> out((size_t)GetGeometrySlotSize(pool, slot));
        const int32_t n = ReadGeometrySlot(pool, slot, out.data(), (int32_t)out.size());
        out.resize(n > 0 ? (size_t)n : 0);
        // Neither copy target is left on the pool's buffer, where another
        // module's next copy would land in the pool.
        GLint read = -1, write = -1;
        glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &read);
        glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &write);
        EXPECT_EQ(read, 0);
        EXPECT_EQ(write, 0);
        return out;
    }

    static const GeometryChunk& Chunk(int32_t pool, int32_t k) { return geometryPools[pool].chunks[k]; }
    static const GeometrySlot& Slot(int32_t pool, int32_t s) { return geometryPools[pool].slots[s]; }
};

constexpr int32_t POOL = GEOMETRY_POOL_CELL_INDICES;

// The GL buffer's size as the driver reports it.
int64_t BufferBytes(uint32_t buffer)
{
    GLint size = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return size;
}

// The program's pools: 128 chunks for the two vertex pools, 64 for the four
// index pools, 512 KB each.
TEST_F(GeometryPoolTest, CreationSetsTargetsChunkCountsAndEmptySlots)
{
    ResetGeometryPools();
    // A count beyond the pool record's room is cut to it: 129 gives the
    // vertex pools their 128.
    SetGeometryPoolChunks(GEOMETRY_MAX_CHUNKS + 1, GEOMETRY_INDEX_POOL_CHUNKS);
    CreateGeometryPools();
    for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p) {
        const GeometryPool& gp = geometryPools[p];
        EXPECT_EQ(gp.created, 1);
        EXPECT_EQ(gp.failed, 0);
        EXPECT_EQ(gp.chunkSize, 0x80000);
        EXPECT_EQ(gp.blockLimit, 128);
        EXPECT_EQ(gp.chunkCount, p < 2 ? 128 : 64) << p;
        EXPECT_EQ(BufferBytes(gp.buffer), (p < 2 ? 128 : 64) * 0x80000LL) << p;
        EXPECT_EQ(gp.target, p < 2 ? (uint32_t)0x8892 : (uint32_t)0x8893) << p;  // array / element array
        EXPECT_EQ(gp.usedBytes, 0);
        EXPECT_EQ(gp.slots[0].chunk, -1);
        EXPECT_EQ(gp.slots[GEOMETRY_POOL_SLOTS - 1].chunk, -1);
    }
    EXPECT_EQ(geometrySlotRelease, &ReleaseGeometrySlot);
}

// The size setting reaches the next storage request only: pools that have
// storage keep their chunk count however the setting changes, and counts
// below 2 become 2 (the cut at GEOMETRY_MAX_CHUNKS is tested with the
// program's sizes above).
TEST_F(GeometryPoolTest, ChunkCountsApplyToTheNextStorageOnly)
{
    for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p) {
        EXPECT_EQ(geometryPools[p].chunkCount, TEST_POOL_CHUNKS) << p;
        EXPECT_EQ(BufferBytes(geometryPools[p].buffer), TEST_POOL_CHUNKS * 0x80000LL) << p;
    }

    SetGeometryPoolChunks(6, 3);
    CreateGeometryPools();
    EXPECT_EQ(geometryPools[POOL].chunkCount, TEST_POOL_CHUNKS) << "storage already made";

    ResetGeometryPools();
    CreateGeometryPools();
    EXPECT_EQ(geometryPools[GEOMETRY_POOL_QUARTER_VERTICES].chunkCount, 6);
    EXPECT_EQ(geometryPools[GEOMETRY_POOL_CELL_VERTICES].chunkCount, 6);
    for (int p = GEOMETRY_POOL_CELL_INDICES; p < GEOMETRY_POOL_COUNT; ++p)
        EXPECT_EQ(geometryPools[p].chunkCount, 3) << p;
    EXPECT_EQ(BufferBytes(geometryPools[GEOMETRY_POOL_CELL_INDICES].buffer), 3 * 0x80000LL);

    struct Case {
        int32_t asked, kept;
    };
    for (const Case c : {Case{1, 2}, Case{0, 2}, Case{-4, 2}, Case{2, 2}}) {
        ResetGeometryPools();
        SetGeometryPoolChunks(c.asked, c.asked);
        CreateGeometryPools();
        EXPECT_EQ(geometryPools[GEOMETRY_POOL_QUARTER_INDICES].chunkCount, c.kept) << c.asked;
    }
    // Two chunks: only the first ever takes a block.
    std::vector<uint8_t> big(0x80000 - 1, 1);
    EXPECT_EQ(UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, 0, big.data(), (int32_t)big.size()), 1);
    EXPECT_EQ(UploadGeometrySlot(GEOMETRY_POOL_QUARTER_INDICES, 1, big.data(), 1), 0);
}

TEST_F(GeometryPoolTest, BlocksArePlacedInOrderAndReadBack)
{
    const auto a = Pattern(100, 1);
    const auto b = Pattern(50, 2);
    ASSERT_EQ(UploadGeometrySlot(POOL, 10, a.data(), 100), 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 11, b.data(), 50), 1);
    EXPECT_EQ(Slot(POOL, 10).chunk, 0);
    EXPECT_EQ(Slot(POOL, 10).block, 0);
    EXPECT_EQ(Slot(POOL, 11).chunk, 0);
    EXPECT_EQ(Slot(POOL, 11).block, 1);
    EXPECT_EQ(Chunk(POOL, 0).blocks[1].offset, 100);
    EXPECT_EQ(Chunk(POOL, 0).usedBytes, 150);
    EXPECT_EQ(geometryPools[POOL].usedBytes, 150);
    EXPECT_EQ(GetGeometrySlotOffset(POOL, 11), 100);
    EXPECT_EQ(ReadBack(POOL, 10), a);
    EXPECT_EQ(ReadBack(POOL, 11), b);
}

// Freeing the first of three blocks (100, 50, 20) moves the others down, in
// the buffer as in the records, with either form of copy.
class GeometryPoolCompactionTest : public GeometryPoolTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeometryPoolCompactionTest, FreeingTheFirstBlockMovesTheTailDown)
{
    test2Option = GetParam();
    const auto a = Pattern(100, 10);
    const auto b = Pattern(50, 20);
    const auto c = Pattern(20, 30);
    ASSERT_EQ(UploadGeometrySlot(POOL, 1, a.data(), 100), 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 2, b.data(), 50), 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 3, c.data(), 20), 1);
    const int64_t pairsBefore = geometryPoolStats.copyPairs;

    ReleaseGeometrySlot(POOL, 1);

    EXPECT_EQ(Slot(POOL, 1).chunk, -1);
    EXPECT_EQ(Slot(POOL, 1).block, -1);
    EXPECT_EQ(Chunk(POOL, 0).blockCount, 2);
    EXPECT_EQ(Chunk(POOL, 0).usedBytes, 70);
    EXPECT_EQ(geometryPools[POOL].usedBytes, 70);
    EXPECT_EQ(Slot(POOL, 2).block, 0);
    EXPECT_EQ(Slot(POOL, 3).block, 1);
    EXPECT_EQ(Chunk(POOL, 0).blocks[0].offset, 0);
    EXPECT_EQ(Chunk(POOL, 0).blocks[1].offset, 50);
    EXPECT_EQ(Chunk(POOL, 0).blocks[1].slot, 3);
    EXPECT_EQ(ReadBack(POOL, 2), b);
    EXPECT_EQ(ReadBack(POOL, 3), c);
    // Block by block: one copy pair per moved block; otherwise one for all.
    EXPECT_EQ(geometryPoolStats.copyPairs - pairsBefore, GetParam() ? 2 : 1);

    // Freeing the last block moves nothing.
    const int64_t pairs = geometryPoolStats.copyPairs;
    ReleaseGeometrySlot(POOL, 3);
    EXPECT_EQ(geometryPoolStats.copyPairs, pairs);
    EXPECT_EQ(Chunk(POOL, 0).usedBytes, 50);
    EXPECT_EQ(ReadBack(POOL, 2), b);
}

INSTANTIATE_TEST_SUITE_P(TailAndBlockWise, GeometryPoolCompactionTest, ::testing::Values(0, 1));

TEST_F(GeometryPoolTest, FitIsStrictAndTheBlockLimitHolds)
{
    // 524200 used: 88 more bytes would reach the chunk size exactly.
    std::vector<uint8_t> big(524200, 0xAB);
    ASSERT_EQ(UploadGeometrySlot(POOL, 0, big.data(), 524200), 1);
    std::vector<uint8_t> small(88, 0xCD);
    ASSERT_EQ(UploadGeometrySlot(POOL, 1, small.data(), 88), 1);
    EXPECT_EQ(Slot(POOL, 1).chunk, 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 2, small.data(), 87), 1);
    EXPECT_EQ(Slot(POOL, 2).chunk, 0);

    // Chunk 1 holds one block; 127 more fill its 128 entries, the next one
    // goes to chunk 2 although chunk 1 has bytes to spare.
    for (int32_t s = 100; s < 227; ++s)
        ASSERT_EQ(UploadGeometrySlot(POOL, s, small.data(), 16), 1);
    EXPECT_EQ(Chunk(POOL, 1).blockCount, 128);
    ASSERT_EQ(UploadGeometrySlot(POOL, 300, small.data(), 16), 1);
    EXPECT_EQ(Slot(POOL, 300).chunk, 2);
    EXPECT_EQ(Slot(POOL, 300).block, 0);
}

TEST_F(GeometryPoolTest, RefusedDataLeavesTheSlotEmpty)
{
    const auto a = Pattern(64, 3);
    struct Case {
        const char* name;
        const void* data;
        int32_t bytes;
    };
    std::vector<uint8_t> whole(0x80000, 1);
    const Case cases[] = {
        {"zero bytes", a.data(), 0},
        {"negative size", a.data(), -5},
        {"a whole chunk", whole.data(), 0x80000},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(UploadGeometrySlot(POOL, 7, a.data(), 64), 1) << c.name;
        EXPECT_EQ(UploadGeometrySlot(POOL, 7, c.data, c.bytes), 0) << c.name;
        EXPECT_EQ(Slot(POOL, 7).chunk, -1) << c.name;
        EXPECT_EQ(Slot(POOL, 7).block, -1) << c.name;
        EXPECT_EQ(geometryPools[POOL].usedBytes, 0) << c.name;
        EXPECT_EQ(Chunk(POOL, 0).blockCount, 0) << c.name;
    }
}

TEST_F(GeometryPoolTest, ReplacingASlotFreesItsOldBlockFirst)
{
    const auto a = Pattern(100, 1);
    const auto b = Pattern(40, 2);
    const auto c = Pattern(300, 3);
    ASSERT_EQ(UploadGeometrySlot(POOL, 1, a.data(), 100), 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 2, b.data(), 40), 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 1, c.data(), 300), 1);
    // Slot 2 moved down to offset 0; slot 1's new block follows it.
    EXPECT_EQ(GetGeometrySlotOffset(POOL, 2), 0);
    EXPECT_EQ(GetGeometrySlotOffset(POOL, 1), 40);
    EXPECT_EQ(Chunk(POOL, 0).usedBytes, 340);
    EXPECT_EQ(ReadBack(POOL, 1), c);
    EXPECT_EQ(ReadBack(POOL, 2), b);
}

TEST_F(GeometryPoolTest, AFullPoolRefusesAndTheLastChunkStaysUnused)
{
    const int32_t chunks = geometryPools[POOL].chunkCount;
    std::vector<uint8_t> big(0x80000 - 1, 0x5A);
    for (int32_t k = 0; k < chunks - 1; ++k)
        ASSERT_EQ(UploadGeometrySlot(POOL, k, big.data(), (int32_t)big.size()), 1) << k;
    const auto a = Pattern(1, 9);
    EXPECT_EQ(UploadGeometrySlot(POOL, 500, a.data(), 1), 0);
    EXPECT_EQ(Slot(POOL, 500).chunk, -1);
    EXPECT_EQ(Chunk(POOL, chunks - 1).blockCount, 0);
    EXPECT_EQ(geometryPools[POOL].usedBytes, (chunks - 1) * (0x80000 - 1));

    // Freeing one block makes room again.
    ReleaseGeometrySlot(POOL, 1);
    EXPECT_EQ(UploadGeometrySlot(POOL, 500, a.data(), 1), 1);
    EXPECT_EQ(Slot(POOL, 500).chunk, 1);
}

TEST_F(GeometryPoolTest, SecondCreationEmptiesEverythingButKeepsTheBuffers)
{
    const auto a = Pattern(100, 1);
    ASSERT_EQ(UploadGeometrySlot(POOL, 4, a.data(), 100), 1);
    const uint32_t name = geometryPools[POOL].buffer;
    CreateGeometryPools();
    EXPECT_EQ(geometryPools[POOL].buffer, name);
    EXPECT_EQ(Slot(POOL, 4).chunk, -1);
    EXPECT_EQ(Chunk(POOL, 0).blockCount, 0);
    EXPECT_EQ(Chunk(POOL, 0).usedBytes, 0);
    EXPECT_EQ(geometryPools[POOL].usedBytes, 0);
    ASSERT_EQ(UploadGeometrySlot(POOL, 4, a.data(), 100), 1);
    EXPECT_EQ(GetGeometrySlotOffset(POOL, 4), 0);
}

TEST_F(GeometryPoolTest, BadNumbersAndFailedPoolsChangeNothing)
{
    const auto a = Pattern(16, 1);
    EXPECT_EQ(UploadGeometrySlot(6, 0, a.data(), 16), 0);
    EXPECT_EQ(UploadGeometrySlot(7, 0, a.data(), 16), 0);
    EXPECT_EQ(UploadGeometrySlot(-1, 0, a.data(), 16), 0);
    EXPECT_EQ(UploadGeometrySlot(POOL, GEOMETRY_POOL_SLOTS, a.data(), 16), 0);
    EXPECT_EQ(UploadGeometrySlot(POOL, -1, a.data(), 16), 0);
    ReleaseGeometrySlot(POOL, GEOMETRY_POOL_SLOTS);
    ReleaseGeometrySlot(POOL, -1);
    ReleaseGeometrySlot(POOL, 3);  // empty slot
    EXPECT_EQ(geometryPools[POOL].usedBytes, 0);

    ASSERT_EQ(UploadGeometrySlot(POOL, 3, a.data(), 16), 1);
    geometryPools[POOL].failed = 1;
    EXPECT_EQ(UploadGeometrySlot(POOL, 3, a.data(), 16), 0);
    EXPECT_EQ(Slot(POOL, 3).chunk, 0);  // untouched
    ReleaseGeometrySlot(POOL, 3);
    EXPECT_EQ(Slot(POOL, 3).chunk, 0);
    EXPECT_EQ(ReadGeometrySlot(POOL, 3, std::vector<uint8_t>(16).data(), 16), -1);
}

// A long random sequence of uploads and frees against a model of what each
// slot should hold: the invariants hold after every step and every slot
// reads back its own bytes.
TEST_P(GeometryPoolCompactionTest, RandomChurnKeepsInvariantsAndData)
{
    test2Option = GetParam();
    const int32_t pool = GEOMETRY_POOL_QUARTER_VERTICES;
    std::map<int32_t, std::vector<uint8_t>> model;
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int step = 0; step < 600; ++step) {
        const int32_t slot = (int32_t)(next() % 64);
        if (next() % 3 == 0) {
            ReleaseGeometrySlot(pool, slot);
            model.erase(slot);
        } else {
            const int32_t bytes = 1 + (int32_t)(next() % 40000);
            const auto data = Pattern(bytes, (uint8_t)step);
            ASSERT_EQ(UploadGeometrySlot(pool, slot, data.data(), bytes), 1);
            model[slot] = data;
        }
        const GeometryPool& gp = geometryPools[pool];
        int64_t total = 0;
        for (int32_t k = 0; k < gp.chunkCount; ++k) {
            const GeometryChunk& ch = gp.chunks[k];
            int32_t end = 0;
            for (int32_t b = 0; b < ch.blockCount; ++b) {
                ASSERT_EQ(ch.blocks[b].offset, end) << "step " << step;
                end += ch.blocks[b].size;
                ASSERT_EQ(gp.slots[ch.blocks[b].slot].chunk, k);
                ASSERT_EQ(gp.slots[ch.blocks[b].slot].block, b);
            }
            ASSERT_EQ(ch.usedBytes, end);
            ASSERT_LT(ch.usedBytes, gp.chunkSize);
            total += ch.usedBytes;
        }
        ASSERT_EQ(Chunk(pool, gp.chunkCount - 1).blockCount, 0);
        ASSERT_EQ(total, gp.usedBytes);
    }
    for (const auto& [slot, data] : model)
        EXPECT_EQ(ReadBack(pool, slot), data) << "slot " << slot;
}

// ResetBrickMeshes: broken-part bits of kind-4 props cleared, spawn masks
// zeroed, quarter records freed with their blocks.
TEST_F(GeometryPoolTest, ResetBrickMeshesDropsEveryQuarterMesh)
{
    ResetBlockWorld();
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
    StoreCell(0, 1, 1, 1, 0x40000001u);
    const int32_t b = GetBrickIndex(0, 1, 1, 1);
    ASSERT_GE(b, 0);
    bricks[b].props[5] = 0x80050007u;   // type 7, part 0 and 2 broken
    bricks[b].props[6] = 0x40FF0000u;   // not a block word: kept
    bricks[b].spawnMasks[9] = 0x5;
    const int32_t n = ClaimBrickMesh(b, 2);
    ASSERT_GE(n, 0);
    const auto a = Pattern(64, 1);
    ASSERT_EQ(UploadGeometrySlot(GEOMETRY_POOL_QUARTER_VERTICES, n, a.data(), 64), 1);
    bricks[b].meshSlots[3] = BRICK_MESH_EMPTY;

    ResetBrickMeshes();

    EXPECT_EQ(bricks[b].props[5], 0x80000007u);
    EXPECT_EQ(bricks[b].props[6], 0x40FF0000u);
    EXPECT_EQ(bricks[b].spawnMasks[9], 0);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(bricks[b].meshSlots[q], BRICK_MESH_NONE) << q;
    EXPECT_EQ(brickMeshes[n].owner, -1);
    EXPECT_EQ(Slot(GEOMETRY_POOL_QUARTER_VERTICES, n).chunk, -1);
    ResetBlockWorld();
}

}  // namespace

// The start-up's records have no GL storage: nothing can be placed and no
// buffer is made, until the first CreateGeometryPools (a level generation's)
// asks for the storage with the chunk count set by then.
TEST_F(GeometryPoolTest, RecordsAloneHoldNothingUntilTheStorageIsAskedFor)
{
    ResetGeometryPools();
    CreateGeometryPoolRecords();
    ASSERT_NE(geometryPools, nullptr);
    const std::vector<uint8_t> data = Pattern(300, 5);
    for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p) {
        EXPECT_EQ(geometryPools[p].created, 0) << p;
        EXPECT_EQ(geometryPools[p].buffer, 0u) << p;
        EXPECT_EQ(IsGeometryPoolUsable(p), 0) << p;
        EXPECT_EQ(UploadGeometrySlot(p, 0, data.data(), (int32_t)data.size()), 0) << p;
    }
    EXPECT_EQ(geometryCompactionBuffer, 0u);

    SetGeometryPoolChunks(3, 2);
    CreateGeometryPools();
    for (int p = 0; p < GEOMETRY_POOL_COUNT; ++p) {
        EXPECT_EQ(IsGeometryPoolUsable(p), 1) << p;
        EXPECT_EQ(BufferBytes(geometryPools[p].buffer), (p < 2 ? 3 : 2) * 0x80000LL) << p;
    }
    EXPECT_NE(geometryCompactionBuffer, 0u);
    ASSERT_EQ(UploadGeometrySlot(POOL, 0, data.data(), (int32_t)data.size()), 1);
    EXPECT_EQ(ReadBack(POOL, 0), data);
}
