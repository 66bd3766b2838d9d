/*
 * These tests exercise the store of 8 x 8 x 8 city chunks, the style values that turn a stored
 * number into a map cell with face textures, the street graph of nodes and edges, and the lookup
 * of set names. The fixture makes one small map and the city memory before each test. The tests
 * then write tables and counters such as cityTextureSetCount directly, so a record counts only
 * once its counter covers it. Chunks, nodes and edges are referred to by number, and removing a
 * chunk or a node gives its number to the last one.
 */
#include "world_fixture.h"

#include <cstring>

#include "world/block_types.h"
#include "world/city_chunks.h"
#include "world/city_textures.h"
#include "world/mesh_tables.h"

namespace {

// Eight different, non-zero values, one for each face slot of a cell, so a swapped or skipped slot
// shows up in a comparison; slot 7 holds 8.
const int16_t FACES[8] = {1, 2, 3, 4, 5, 6, 7, 8};

class CityTest : public WorldTest {
protected:
    // The base set-up runs first, then the map is made and the city memory is set up. A failed
    // ASSERT here ends the set-up, and GoogleTest then skips the test body.
    void SetUp() override
    {
        WorldTest::SetUp();
        MakeMap(0, 1, 1, 1);
        ASSERT_EQ(InitCityMemory(), 1);
    }

    // Appends straight to the node table and returns the new node's number. There is no capacity
    // check, so the caller must keep the count below the table's size.
    static int32_t AddNode(int32_t x, int32_t y, int32_t z)
    {
        cityNodes[cityNodeCount] = CityNode{x, y, z};
        return cityNodeCount++;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Chunks
// ---------------------------------------------------------------------------

TEST_F(CityTest, NegativeCellsUseNegativeChunks)
{
    // Chunk numbers are floored, not truncated toward zero: x = -1 lies in chunk -1 at local cell
    // 7, since -1 = -1 * 8 + 7. Truncation would put it in chunk 0, together with x = 7.
    SetCityChunkCell(0, -1, 0, 0, 11, FACES);
    SetCityChunkCell(0, 7, 0, 0, 12, FACES);
    ASSERT_EQ(cityChunkCount, 2);
    EXPECT_EQ(cityChunks[0].chunkX, -1);
    EXPECT_EQ(cityChunks[0].cells[7], 11);
    EXPECT_EQ(cityChunks[0].faces[7][7], 8);
    EXPECT_EQ(cityChunks[1].chunkX, 0);
    EXPECT_EQ(GetCityChunkCell(0, -1, 0, 0), 11);
    EXPECT_EQ(GetCityChunkCell(0, 7, 0, 0), 12);
    // Reading a cell whose chunk does not exist gives 0. Here map 1 has no chunks, and x = 8 would
    // belong to chunk 1 of map 0.
    EXPECT_EQ(GetCityChunkCell(1, 7, 0, 0), 0);
    EXPECT_EQ(GetCityChunkCell(0, 8, 0, 0), 0);
}

TEST_F(CityTest, OneChunkPerBlockOfCellsAndOverwrites)
{
    SetCityChunkCell(0, 1, 2, 3, 5, FACES);
    SetCityChunkCell(0, 6, 7, 0, 6, FACES);
    SetCityChunkCell(0, 1, 2, 3, 9, FACES);
    SetCityChunkItemSetCell(0, 4, 4, 4, 33);
    EXPECT_EQ(cityChunkCount, 1);
    EXPECT_EQ(GetCityChunkCell(0, 1, 2, 3), 9);
    // The cell index is z * 64 + y * 8 + x, so cell (1, 2, 3) would be 3 * 64 + 2 * 8 + 1 = 209
    // with z outermost.
    EXPECT_EQ(cityChunks[0].cells[2 * 64 + 3 * 8 + 1], 9);
    EXPECT_EQ(cityChunks[0].itemSetCells[4 * 64 + 4 * 8 + 4], 33);
    EXPECT_EQ(FindOrAddCityChunk(0, 0, 0, 0), 0);
    EXPECT_EQ(FindOrAddCityChunk(0, 8, 0, 0), 1);
}

TEST_F(CityTest, FullStoreDropsWritesToNewChunks)
{
    // Each x that is a multiple of 8 opens a new chunk, and numbers are handed out in order, so
    // this fills the store exactly.
    for (int32_t i = 0; i < MAX_CITY_CHUNKS; ++i)
        ASSERT_EQ(FindOrAddCityChunk(0, i * 8, 0, 0), i);
    EXPECT_EQ(FindOrAddCityChunk(0, 0, 8, 0), -1);
    // Cell (0, 8, 0) is in chunk row 1, which was never added. With the store full these writes
    // must be dropped without touching another chunk; the read of 0 and the unchanged count show
    // it.
    SetCityChunkCell(0, 0, 8, 0, 5, FACES);
    SetCityChunkItemSetCell(0, 0, 8, 0, 5);
    EXPECT_EQ(PlaceCityStyleCell(0, 0, 8, 0, 1), 0);
    EXPECT_EQ(GetCityChunkCell(0, 0, 8, 0), 0);
    EXPECT_EQ(cityChunkCount, MAX_CITY_CHUNKS);
    // Existing chunks still take writes.
    SetCityChunkCell(0, 9, 0, 0, 5, FACES);
    EXPECT_EQ(GetCityChunkCell(0, 9, 0, 0), 5);
}

TEST_F(CityTest, ClearingTheLastValueRemovesTheChunkBySwap)
{
    SetCityChunkCell(0, 0, 0, 0, 1, FACES);    // chunk 0
    SetCityChunkCell(0, 8, 0, 0, 2, FACES);    // chunk 1
    SetCityChunkCell(0, 16, 0, 0, 3, FACES);   // chunk 2
    SetCityChunkItemSetCell(0, 1, 0, 0, 4);    // keeps chunk 0 alive for a while
    // The chunk survives this clear because cell (1, 0, 0) still holds an item-set value; a chunk
    // goes only when its value layers are all 0.
    ClearCityChunkCell(0, 0, 0, 0);
    EXPECT_EQ(cityChunkCount, 3);
    SetCityChunkItemSetCell(0, 1, 0, 0, 0);
    RemoveCityChunkIfEmpty(0);
    EXPECT_EQ(cityChunkCount, 2);
    // Chunk numbers are not stable across a removal. Code that holds one must look it up again by
    // coordinates, as the reads below do.
    EXPECT_EQ(cityChunks[0].chunkX, 2);  // the former last chunk took number 0
    EXPECT_EQ(GetCityChunkCell(0, 16, 0, 0), 3);
    EXPECT_EQ(GetCityChunkCell(0, 8, 0, 0), 2);
    // Face data alone does not keep a chunk.
    ClearCityChunkCell(0, 8, 0, 0);
    EXPECT_EQ(cityChunkCount, 1);
    ClearCityChunkCell(0, 100, 0, 0);  // no chunk: nothing
    // Numbers outside the table are ignored, both below 0 and at or beyond the current count of 1.
    RemoveCityChunkIfEmpty(-1);
    RemoveCityChunkIfEmpty(5);
    EXPECT_EQ(cityChunkCount, 1);
}

// ---------------------------------------------------------------------------
// Texture-set cells
// ---------------------------------------------------------------------------

TEST_F(CityTest, CubeSetTurnsItsSideTextures)
{
    cityTextureSetCount = 1;
    CityTextureSet& set = cityTextureSets[0];
    set.cellValue = 0x40000000;
    set.partCount = 1;
    for (int i = 0; i < 8; ++i)
        set.parts[0].textureIndices[i] = (int16_t)(10 + i);
    // A style value packs the set number in the low bits, the part number plus one from bit 16 and
    // the quarter turns from bit 24. This one means set 0, part 0, one turn.
    PlaceCityStyleCell(0, 5, 5, 5, 0 | 1 << 16 | 1 << 24);
    const int32_t t[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 0), t[0]);
    // One turn moves only the first four sides on by one: faces 7, 6, 5, 4 take textures 4, 1, 2,
    // 3 instead of 1, 2, 3, 4. Face 0 and faces 3 to 1 keep their textures.
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 7), t[4]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 6), t[1]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 5), t[2]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 4), t[3]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 3), t[5]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 2), t[6]);
    EXPECT_EQ(GetCellFaceData(0, 5, 5, 5, 1), t[7]);
    EXPECT_EQ(GetCell(0, 5, 5, 5) & CELL_KIND_MASK, CELL_KIND_CUBE);
    ASSERT_EQ(cityChunkCount, 1);
    // The store keeps the packed value itself, turns included, and not the map cell made from it.
    EXPECT_EQ(cityChunks[0].textureSetCells[5 * 64 + 5 * 8 + 5], 1 << 16 | 1 << 24);

    // Without turns the sides map straight: f[7 - k] = t[1 + k].
    PlaceCityStyleCell(0, 6, 5, 5, 0 | 1 << 16);
    EXPECT_EQ(GetCellFaceData(0, 6, 5, 5, 7), t[1]);
    EXPECT_EQ(GetCellFaceData(0, 6, 5, 5, 4), t[4]);
}

TEST_F(CityTest, BlockTypeSetAddsItsTurnsToTheType)
{
    SetBlockTypeSize(900, 1, 1, 1);
    SetBlockTypeSize(902, 1, 1, 1);
    cityTextureSetCount = 2;
    CityTextureSet& set = cityTextureSets[1];
    set.cellValue = (int32_t)(0x80000000u | 900);
    set.partCount = 2;
    for (int i = 0; i < 8; ++i)
        set.parts[1].textureIndices[i] = (int16_t)(20 + i);
    // Set 1, part 1, two turns. For a set that stands for a block type the turns are added to the
    // type number, 900 + 2 = 902, and the textures stay unturned: face 7 gets 21 and face 1 gets
    // 27.
    PlaceCityStyleCell(0, 2, 2, 2, 1 | 2 << 16 | 2 << 24);
    EXPECT_EQ(GetCell(0, 2, 2, 2), 0x80000000u | 902);
    EXPECT_EQ(GetCellFaceData(0, 2, 2, 2, 0), 20);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(GetCellFaceData(0, 2, 2, 2, k), 20 + 8 - k) << k;
}

TEST_F(CityTest, UnknownSetsAndPartsPlaceNothing)
{
    cityTextureSetCount = 1;
    cityTextureSets[0].cellValue = 0x40000000;
    cityTextureSets[0].partCount = 1;
    struct Case
    {
        int32_t value;
    } cases[] = {
        {0},                 // part bits 0: no part
        {1 << 16 | 1},       // set 1 of 1
        {0xFFF | 1 << 16},   // set 4095
        {2 << 16},           // part 1 of 1
        {31 << 16},          // part 30
    };
    // Each case has a cell of its own, so a cell wrongly filled by one case cannot be confused
    // with the next.
    int32_t x = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceCityStyleCell(0, x, 1, 1, c.value), 0);
        EXPECT_EQ(GetCell(0, x, 1, 1), 0u) << std::hex << c.value;
        ++x;
    }
    // The value itself is still kept in the store.
    EXPECT_EQ(cityChunks[0].textureSetCells[1 * 64 + 1 * 8 + 1], 1 << 16 | 1);
    cityTextureSets[0].partCount = 1000;  // a count beyond the record is capped
    PlaceCityStyleCell(0, 7, 1, 1, 32 << 16);
    EXPECT_EQ(GetCell(0, 7, 1, 1), 0u);
}

TEST_F(CityTest, ClearCityStyleCellEmptiesTheMapCell)
{
    cityTextureSetCount = 1;
    cityTextureSets[0].cellValue = 0x40000000;
    cityTextureSets[0].partCount = 1;
    PlaceCityStyleCell(0, 3, 3, 3, 1 << 16);
    ASSERT_NE(GetCell(0, 3, 3, 3), 0u);
    // Clearing removes the stored value along with the map cell. It was the chunk's only value, so
    // the chunk goes too.
    ClearCityStyleCell(0, 3, 3, 3);
    EXPECT_EQ(GetCell(0, 3, 3, 3), 0u);
    EXPECT_EQ(cityChunkCount, 0);
}

// ---------------------------------------------------------------------------
// Edges and nodes
// ---------------------------------------------------------------------------

TEST_F(CityTest, EdgesAlongZAndX)
{
    const int32_t a = AddNode(10, 0, 5);
    const int32_t b = AddNode(10, 0, 2);
    // Filling the name with a letter first proves that adding an edge writes the default name
    // together with its terminator.
    std::memset(cityEdges[0].name, 'q', sizeof(cityEdges[0].name));
    const int32_t e = AddCityEdge(a, b);
    ASSERT_EQ(e, 0);
    // The end with the lower coordinate along the street becomes nodeA, here z = 2 before z = 5,
    // whatever the argument order. That is why adding the pair in reverse finds edge 0 again
    // instead of making a second one.
    EXPECT_EQ(cityEdges[0].nodeA, b);
    EXPECT_EQ(cityEdges[0].nodeB, a);
    EXPECT_EQ(cityEdges[0].axis, 1);
    EXPECT_EQ(cityEdges[0].widthA, 3);
    EXPECT_EQ(cityEdges[0].widthB, 3);
    EXPECT_STREQ(cityEdges[0].name, "Street");
    EXPECT_EQ(AddCityEdge(b, a), 0);
    EXPECT_EQ(cityEdgeCount, 1);

    // This node shares only z with b. The street runs along x, and the difference in height, 4
    // against 0, does not prevent it.
    const int32_t c = AddNode(20, 4, 2);
    EXPECT_EQ(AddCityEdge(c, b), 1);
    EXPECT_EQ(cityEdges[1].nodeA, b);
    EXPECT_EQ(cityEdges[1].axis, 0);

    const int32_t d = AddNode(0, 0, 0);
    const int32_t f = AddNode(4, 0, 4);
    // Nodes that differ in both x and z cannot be joined, and neither can a node with itself.
    EXPECT_EQ(AddCityEdge(d, f), -1);
    EXPECT_EQ(AddCityEdge(d, d), -1);
    EXPECT_EQ(cityEdgeCount, 2);
}

TEST_F(CityTest, EdgeRefusalsForBadNodesAndFullTable)
{
    const int32_t a = AddNode(0, 0, 0);
    const int32_t b = AddNode(0, 0, 9);
    EXPECT_EQ(AddCityEdge(a, 7), -1);
    EXPECT_EQ(AddCityEdge(-1, a), -1);
    EXPECT_EQ(AddCityEdge(a, 5000), -1);
    // Raising the counter alone is enough to make the table count as full. The two nodes are a
    // valid pair along z, so only the capacity can refuse them.
    cityEdgeCount = MAX_CITY_EDGES;
    EXPECT_EQ(AddCityEdge(a, b), -1);
    EXPECT_EQ(cityEdgeCount, MAX_CITY_EDGES);
}

TEST_F(CityTest, DeletingANodeRemovesItsEdgesAndRenumbersTheLast)
{
    const int32_t n0 = AddNode(0, 0, 0);
    const int32_t n1 = AddNode(0, 0, 10);
    const int32_t n2 = AddNode(10, 0, 0);
    const int32_t n3 = AddNode(10, 0, 10);
    AddCityEdge(n0, n1);  // e0
    AddCityEdge(n0, n2);  // e1
    AddCityEdge(n2, n3);  // e2
    AddCityEdge(n1, n3);  // e3
    // Edges 0 and 1 touch the deleted node and go with it. Edges 2 and 3 ended at node 3, so their
    // ends must be rewritten to 0 when that node moves, or they would point past the new count of
    // 3.
    DeleteCityNode(n0);
    EXPECT_EQ(cityNodeCount, 3);
    EXPECT_EQ(cityEdgeCount, 2);
    // Node 3 moved into number 0.
    EXPECT_EQ(cityNodes[0].x, 10);
    EXPECT_EQ(cityNodes[0].z, 10);
    for (int e = 0; e < cityEdgeCount; ++e) {
        EXPECT_NE(cityEdges[e].nodeA, 3);
        EXPECT_NE(cityEdges[e].nodeB, 3);
    }
    // The remaining edges: (n2, node 0) and (n1, node 0).
    int touching0 = 0;
    for (int e = 0; e < cityEdgeCount; ++e)
        touching0 += (cityEdges[e].nodeA == 0 || cityEdges[e].nodeB == 0) ? 1 : 0;
    EXPECT_EQ(touching0, 2);

    DeleteCityNode(-1);
    DeleteCityNode(3);
    EXPECT_EQ(cityNodeCount, 3);
}

// ---------------------------------------------------------------------------
// Texture-set names
// ---------------------------------------------------------------------------

TEST_F(CityTest, SetNamesResolveToTheLastMatchingBlockTypeAndTexture)
{
    blockTypeCount = 3;
    std::strcpy(blockTypes[0].name, "tower");
    std::strcpy(blockTypes[1].name, "kiosk");
    std::strcpy(blockTypes[2].name, "kiosk");
    cityTextureCount = 7;
    const char* textures[7] = {"concrete", "asphalt", "", "glass", "brick", "slate", "brick"};
    for (int t = 0; t < 7; t++)
        std::strcpy(cityTextures[t].name, textures[t]);
    cityTextures[7].name[0] = '\0';
    std::strcpy(cityTextures[8].name, "roof");  // past the count: not a candidate

    cityTextureSetCount = 3;
    std::strcpy(cityTextureSets[0].name, "kiosk");  // two block types: the later wins
    std::strcpy(cityTextureSets[1].name, "shed");   // no block type: a plain cube
    cityTextureSets[2].name[0] = '\0';            // no name: a plain cube
    // A value that is neither a cube nor a block-type word, so each set is seen to be rewritten.
    for (int s = 0; s < 3; s++)
        cityTextureSets[s].cellValue = 12345;
    CityTextureSet& set = cityTextureSets[0];
    set.partCount = 2;
    const char* names[8] = {"slate", "brick", "glass", "concrete", "roof", "Brick", "asphalt", "slate"};
    for (int k = 0; k < 8; k++) {
        std::strcpy(set.parts[0].textureNames[k], names[k]);
        std::strcpy(set.parts[1].textureNames[k], "glass");
        set.parts[0].textureIndices[k] = 99;  // left by an earlier level
    }

    ResolveCityTextureNames();

    EXPECT_EQ((uint32_t)cityTextureSets[0].cellValue, 0x80000000u | 2u);
    EXPECT_EQ((uint32_t)cityTextureSets[1].cellValue, 0x40000000u);
    EXPECT_EQ((uint32_t)cityTextureSets[2].cellValue, 0x40000000u);
    // Exact, case-sensitive matches, the later record winning; a name no
    // texture of this level has takes record 0 rather than keeping an index
    // that an earlier level's registration gave.
    const int16_t expected[8] = {5, 6, 3, 0, 0, 0, 1, 5};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(set.parts[0].textureIndices[k], expected[k]) << names[k];
        EXPECT_EQ(set.parts[1].textureIndices[k], 3);
    }
}
