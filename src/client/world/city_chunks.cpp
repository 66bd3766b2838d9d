/*
 * Holds the city's own record of its cells, in chunks of 8 by 8 by 8, and its street graph of
 * nodes and edges. A cell is reached by searching the chunks for its map and position, then by its
 * slot inside the chunk; setters add a missing chunk, and clearing a cell drops a chunk that has
 * become empty. PlaceCityStyleCell and ClearCityStyleCell also change the block map, while the
 * other cell functions touch the chunk records alone. Chunks, nodes and edges are kept without
 * gaps by moving the last record into a freed place, so their numbers do not stay valid across a
 * removal.
 */
#include "world/city_chunks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/kept_tables.h"
#include "world/binary_io.h"
#include "world/cell_edit.h"

// The records in use are 0 to cityChunkCount - 1, in no order of position. Null until
// InitCityMemory succeeds in taking the table.
CityChunk* cityChunks;
int32_t cityChunkCount;
// One past the highest chunk number SetCityChunkCell has written to. Removing chunks does not
// lower it, so it can exceed cityChunkCount.
int32_t cityChunkCellsEnd;
CityNode cityNodes[MAX_CITY_NODES];
int32_t cityNodeCount;
CityEdge cityEdges[MAX_CITY_EDGES];
int32_t cityEdgeCount;
CityTextureSet* cityTextureSets;
int32_t cityTextureSetCount;
// AddCityEdge copies these two widths into each new edge; changing them later leaves existing
// edges alone.
int32_t editorStreetWidthA = 3;
int32_t editorStreetWidthB = 3;

// Can be called again at no cost, since each table is taken only while its pointer is null. On
// failure it returns 0 and keeps a table it did get, so a later call asks just for the other.
int InitCityMemory()
{
    if (!cityChunks) {
        cityChunks = static_cast<CityChunk*>(ZDTakeTable(MAX_CITY_CHUNKS * sizeof(CityChunk)));
        cityChunkCellsEnd = 0;
    }
    if (!cityTextureSets)
        cityTextureSets = static_cast<CityTextureSet*>(ZDTakeTable(MAX_CITY_TEXTURE_SETS * sizeof(CityTextureSet)));
    if (!cityChunks || !cityTextureSets) {
        std::fprintf(stderr, "world: cannot allocate the city tables\n");
        return 0;
    }
    return 1;
}

// The counts go to zero together with the tables, so searches do not run over freed records. The
// next FindOrAddCityChunk takes the chunk table again.
void ResetCityTables()
{
    ZDGiveBackTable(cityChunks);
    cityChunks = nullptr;
    ZDGiveBackTable(cityTextureSets);
    cityTextureSets = nullptr;
    cityChunkCount = 0;
    cityChunkCellsEnd = 0;
    cityTextureSetCount = 0;
    std::memset(cityNodes, 0, sizeof(cityNodes));
    cityNodeCount = 0;
    std::memset(cityEdges, 0, sizeof(cityEdges));
    cityEdgeCount = 0;
    editorStreetWidthA = 3;
    editorStreetWidthB = 3;
}

// ===========================================================================
// Chunks
// ===========================================================================

static int32_t CitySlot(int32_t x, int32_t y, int32_t z)
{
    // Orders cells by y, then z, then x, giving 0 to 511. The cell at x 10, y 3, z 21 has slot 3 *
    // 64 + 5 * 8 + 2 = 234 in chunk 1, 0, 2.
    return (y & 7) * 64 + (z & 7) * 8 + (x & 7);
}

// The number of the chunk holding the cell (the last matching record), -1.
static int32_t FindCityChunk(int32_t map, int32_t x, int32_t y, int32_t z)
{
    if (!cityChunks)
        return -1;
    const int32_t cx = x >> 3, cy = y >> 3, cz = z >> 3;
    int32_t found = -1;
    const int32_t count = cityChunkCount < MAX_CITY_CHUNKS ? cityChunkCount : MAX_CITY_CHUNKS;
    for (int32_t i = 0; i < count; ++i) {
        const CityChunk& c = cityChunks[i];
        if (c.map == map && c.chunkX == cx && c.chunkY == cy && c.chunkZ == cz)
            found = i;
    }
    return found;
}

// Returns -1 when the table is full or cannot be allocated, and callers then drop their write. The
// number is good only until a chunk is next removed.
int32_t FindOrAddCityChunk(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t k = FindCityChunk(map, x, y, z);
    if (k >= 0)
        return k;
    if (cityChunkCount < 0 || cityChunkCount >= MAX_CITY_CHUNKS || !InitCityMemory())
        return -1;
    CityChunk& c = cityChunks[cityChunkCount];
    // The place may still hold a removed chunk's cells, which would otherwise show up in the new
    // one.
    std::memset(&c, 0, sizeof(CityChunk));
    c.map = map;
    c.chunkX = x >> 3;
    c.chunkY = y >> 3;
    c.chunkZ = z >> 3;
    return cityChunkCount++;
}

// A chunk is empty when its cells, texture-set cells and item-set cells are all zero. Face values
// are not looked at, so leftovers there do not keep a chunk alive.
static int IsCityChunkEmpty(const CityChunk& c)
{
    for (int i = 0; i < CITY_CHUNK_CELLS; ++i)
        if (c.cells[i] != 0 || c.textureSetCells[i] != 0 || c.itemSetCells[i] != 0)
            return 0;
    return 1;
}

// Fills the gap with the last record: with 5 chunks, removing number 2 moves number 4 there. A
// loop that removes chunks must therefore look at the same number again before going on.
void RemoveCityChunkIfEmpty(int32_t chunk)
{
    if (!cityChunks || chunk < 0 || chunk >= cityChunkCount || chunk >= MAX_CITY_CHUNKS)
        return;
    if (!IsCityChunkEmpty(cityChunks[chunk]))
        return;
    cityChunkCount -= 1;
    if (chunk != cityChunkCount)
        cityChunks[chunk] = cityChunks[cityChunkCount];
}

void SetCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value, const int16_t faces[8])
{
    const int32_t k = FindOrAddCityChunk(map, x, y, z);
    if (k < 0)
        return;
    const int32_t slot = CitySlot(x, y, z);
    // Raised by this setter alone; item-set and texture-set writes leave it as it is.
    if (cityChunkCellsEnd <= k)
        cityChunkCellsEnd = k + 1;
    cityChunks[k].cells[slot] = value;
    for (int i = 0; i < 8; ++i)
        cityChunks[k].faces[slot][i] = faces ? faces[i] : (int16_t)-1;
}

void SetCityChunkItemSetCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value)
{
    const int32_t k = FindOrAddCityChunk(map, x, y, z);
    if (k < 0)
        return;
    cityChunks[k].itemSetCells[CitySlot(x, y, z)] = value;
}

int32_t GetCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t k = FindCityChunk(map, x, y, z);
    // A cell without a chunk reads 0, the same as an empty cell in an existing chunk.
    return k < 0 ? 0 : cityChunks[k].cells[CitySlot(x, y, z)];
}

void ClearCityChunkCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t k = FindCityChunk(map, x, y, z);
    if (k < 0)
        return;
    // Only this layer is cleared. The chunk stays while its texture-set or item-set cells still
    // hold something.
    cityChunks[k].cells[CitySlot(x, y, z)] = 0;
    RemoveCityChunkIfEmpty(k);
}

void ClearCityStyleCell(int32_t map, int32_t x, int32_t y, int32_t z)
{
    const int32_t k = FindCityChunk(map, x, y, z);
    if (k < 0)
        return;
    cityChunks[k].textureSetCells[CitySlot(x, y, z)] = 0;
    // May move another chunk into place k, so k must not be used after this call.
    RemoveCityChunkIfEmpty(k);
    StoreCell(map, x, y, z, 0);
}

// Records the value in the chunk, then unpacks it into a set, a part and quarter turns and places
// the matching block through SetCell. The result is 0 on every path, so it does not tell whether a
// block was placed.
int32_t PlaceCityStyleCell(int32_t map, int32_t x, int32_t y, int32_t z, int32_t value)
{
    const int32_t k = FindOrAddCityChunk(map, x, y, z);
    if (k < 0)
        return 0;
    // Stored before the set and part are checked, so the record keeps a value even when nothing is
    // placed for it.
    cityChunks[k].textureSetCells[CitySlot(x, y, z)] = value;

    const int32_t s = value & TEXTURE_SET_INDEX_MASK;
    const int32_t r = (value >> TEXTURE_SET_TURNS_SHIFT) & 3;
    // Parts are stored plus one: part bits 0 give -1, which the range check below refuses.
    const int32_t p = ((value >> TEXTURE_SET_PART_SHIFT) & TEXTURE_SET_PART_MASK) - 1;
    // A set or part that the loaded sets do not have (part bits 0 name no
    // part) places nothing.
    if (!cityTextureSets || s >= cityTextureSetCount || s >= MAX_CITY_TEXTURE_SETS)
        return 0;
    const CityTextureSet& set = cityTextureSets[s];
    const int32_t partCount = set.partCount < CITY_TEXTURE_SET_PARTS ? set.partCount : CITY_TEXTURE_SET_PARTS;
    if (p < 0 || p >= partCount)
        return 0;
    const int16_t* t = set.parts[p].textureIndices;

    const uint32_t cv = (uint32_t)set.cellValue;
    uint32_t cellValue;
    int16_t f[8];
    if ((cv & CELL_KIND_MASK) == CELL_KIND_CUBE) {
        cellValue = CELL_KIND_CUBE;
        f[0] = t[0];
        // The turn shifts textures 1 to 4 around faces 7 to 4, and & 3 keeps a negative difference
        // in range. With r = 0 faces 7, 6, 5, 4 take textures 1, 2, 3, 4; with r = 1 they take 4,
        // 1, 2, 3.
        for (int32_t i = 0; i < 4; ++i)
            f[7 - i] = t[1 + ((i - r) & 3)];
        f[3] = t[5];
        f[2] = t[6];
        f[1] = t[7];
    } else {
        // A block is turned through its type number, r steps on from the set's own value, so its
        // textures keep their order whatever the turn.
        cellValue = cv + (uint32_t)r;
        f[0] = t[0];
        for (int i = 1; i <= 7; ++i)
            f[i] = t[8 - i];
    }
    SetCell(map, x, y, z, cellValue, f);
    return 0;
}

// ===========================================================================
// Edges and nodes
// ===========================================================================

static int IsNodeNumber(int32_t n)
{
    return n >= 0 && n < cityNodeCount && n < MAX_CITY_NODES;
}

// Joins two nodes by a straight edge along x (axis 0) or z (axis 1), with nodeA at the lower
// coordinate. An existing edge between them, in either direction, is returned instead of a second
// one. The result is -1 for equal or unknown nodes, a diagonal pair or a full table.
int32_t AddCityEdge(int32_t a, int32_t b)
{
    if (a == b)
        return -1;
    const int32_t edgeCount = cityEdgeCount < MAX_CITY_EDGES ? cityEdgeCount : MAX_CITY_EDGES;
    for (int32_t e = 0; e < edgeCount; ++e) {
        const CityEdge& ce = cityEdges[e];
        if ((ce.nodeA == a && ce.nodeB == b) || (ce.nodeA == b && ce.nodeB == a))
            return e;
    }
    if (!IsNodeNumber(a) || !IsNodeNumber(b))
        return -1;
    int32_t axis = 0;
    if (cityNodes[a].x == cityNodes[b].x) {
        axis = 1;
        // With the same x, nodes at z 9 and z 2 are swapped so that the edge starts at z 2.
        if (cityNodes[a].z > cityNodes[b].z) {
            const int32_t swap = a;
            a = b;
            b = swap;
        }
    } else if (cityNodes[a].z != cityNodes[b].z) {
        return -1;
    }
    if (cityNodes[a].z == cityNodes[b].z) {
        axis = 0;
        if (cityNodes[a].x > cityNodes[b].x) {
            const int32_t swap = a;
            a = b;
            b = swap;
        }
    }
    if (cityEdgeCount < 0 || cityEdgeCount >= MAX_CITY_EDGES)
        return -1;
    CityEdge& e = cityEdges[cityEdgeCount];
    e.nodeA = a;
    e.nodeB = b;
    e.axis = axis;
    e.widthA = editorStreetWidthA;
    e.widthB = editorStreetWidthB;
    // The slot may hold a deleted edge whose longer name would follow
    // "Street" into the city file.
    SetNameBlock(e.name, CITY_EDGE_NAME_SIZE, "Street");
    return cityEdgeCount++;
}

void DeleteCityNode(int32_t n)
{
    if (!IsNodeNumber(n))
        return;
    // The last record is read at count - 1 below, so a count beyond the table is cut back first.
    if (cityEdgeCount > MAX_CITY_EDGES)
        cityEdgeCount = MAX_CITY_EDGES;
    if (cityNodeCount > MAX_CITY_NODES)
        cityNodeCount = MAX_CITY_NODES;
    int32_t e = 0;
    while (e < cityEdgeCount && e < MAX_CITY_EDGES) {
        if (cityEdges[e].nodeA == n || cityEdges[e].nodeB == n) {
            cityEdgeCount -= 1;
            // The index stays put after this, because the edge moved in has not been tested yet.
            cityEdges[e] = cityEdges[cityEdgeCount];
        } else {
            ++e;
        }
    }
    cityNodeCount -= 1;
    const int32_t moved = cityNodeCount;
    cityNodes[n] = cityNodes[moved];
    // The last node now has number n, so edges naming its old number follow it: with 6 nodes,
    // deleting 2 turns each 5 into 2. The deleted node's edges had to go first, or they would now
    // be attached to the moved node.
    for (int32_t i = 0; i < cityEdgeCount && i < MAX_CITY_EDGES; ++i) {
        if (cityEdges[i].nodeA == moved)
            cityEdges[i].nodeA = n;
        if (cityEdges[i].nodeB == moved)
            cityEdges[i].nodeB = n;
    }
}
