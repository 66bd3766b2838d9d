// The city file (see the header).
//
// Sections:
//   TABLES   this file's city tables
//   LAYOUT   the whole file for one version, shared by reader and writer
//   LOADING  reading, refusing, extents
//   SAVING   writing version 12
#include "world/city_file.h"

#include <climits>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/safe_file.h"
#include "world/block_file.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/map_folder.h"
#include "world/world_archive.h"

// ===========================================================================
// TABLES
// ===========================================================================

char cityItemSetNames[MAX_CITY_ITEM_SET_NAMES][CITY_ITEM_SET_NAME_SIZE];
int32_t cityItemSetNameCount;
BuildingPlacement buildingPlacements[MAX_BUILDING_PLACEMENTS];
int32_t buildingPlacementCount;
Vec3 cityPoints[MAX_CITY_POINTS];
int32_t cityPointCount;

void ClearCityTables()
{
    cityItemSetNameCount = 0;
    cityNodeCount = 0;
    cityEdgeCount = 0;
    buildingPlacementCount = 0;
    cityTextureSetCount = 0;
    cityChunkCount = 0;
    cityPointCount = 0;
}

void ResetCityFileTables()
{
    std::memset(cityItemSetNames, 0, sizeof(cityItemSetNames));
    cityItemSetNameCount = 0;
    ZDClearTable(buildingPlacements, sizeof buildingPlacements);
    buildingPlacementCount = 0;
    std::memset(cityPoints, 0, sizeof(cityPoints));
    cityPointCount = 0;
}

void ResetWorldFiles()
{
    ResetCityFileTables();
    ResetBuildingRecords();
    ResetCityTexturePngs();
    ClearBlockGeometry();
    ResetWorldFileProblems();
    ResetWorldArchives();
    buildingFileOpenCount = 0;
}

// ===========================================================================
// LAYOUT
// ===========================================================================

static const int32_t FIRST_VERSION_WITH_CHUNKS = 8;
static const int32_t FIRST_VERSION_WITH_POINTS = 9;
static const int32_t FIRST_VERSION_WITH_ITEM_SETS = 10;
static const int32_t FIRST_VERSION_WITH_TEXTURE_SETS = 11;
static const int32_t FIRST_VERSION_WITH_PART_COUNTS = 12;

int64_t CityChunkFileBytes(int32_t version)
{
    const int64_t header = 16;
    const int64_t layer = 4 * CITY_CHUNK_CELLS;
    const int64_t faces = 2 * 8 * CITY_CHUNK_CELLS;
    if (version >= FIRST_VERSION_WITH_TEXTURE_SETS)
        return header + 2 * layer;
    return header + layer + faces + (version >= FIRST_VERSION_WITH_ITEM_SETS ? layer : 0);
}

// An edge must join two nodes of the table and fit a street's lanes.
static int EdgeFits(const CityEdge& e)
{
    return e.nodeA >= 0 && e.nodeA < cityNodeCount && e.nodeB >= 0 && e.nodeB < cityNodeCount && e.widthA >= 0 &&
           e.widthB >= 0 && e.widthA <= MAX_CITY_EDGE_LANES && e.widthB <= MAX_CITY_EDGE_LANES &&
           e.widthA + e.widthB <= MAX_CITY_EDGE_LANES;
}

static void StreamTexturePartNames(BinaryStream* s, CityTexturePart* part)
{
    for (int k = 0; k < 8; ++k)
        StreamName(s, part->textureNames[k], CITY_TEXTURE_SET_NAME_SIZE);
    if (!s->writing)
        std::memset(part->textureIndices, 0, sizeof(part->textureIndices));
}

static void StreamTextureSet(BinaryStream* s, CityTextureSet* set, int32_t version)
{
    StreamName(s, set->name, CITY_TEXTURE_SET_NAME_SIZE);
    if (!s->writing)
        set->cellValue = 0;
    int32_t parts = 1;
    if (version >= FIRST_VERSION_WITH_PART_COUNTS)
        parts = StreamCount(s, &set->partCount, CITY_TEXTURE_SET_PARTS, CITY_TEXTURE_PART_FILE_BYTES);
    else
        set->partCount = 1;
    for (int32_t p = 0; p < parts && !s->error; ++p)
        StreamTexturePartNames(s, &set->parts[p]);
}

static void StreamChunk(BinaryStream* s, int32_t index, int32_t version)
{
    CityChunk* c = &cityChunks[index];
    StreamInt32(s, &c->map);
    StreamInt32(s, &c->chunkX);
    StreamInt32(s, &c->chunkY);
    StreamInt32(s, &c->chunkZ);
    if (version >= FIRST_VERSION_WITH_TEXTURE_SETS) {
        StreamInt32Array(s, c->textureSetCells, CITY_CHUNK_CELLS);
        // 40 MB for a full table: cleared only where they may hold values.
        if (!s->writing && index < cityChunkCellsEnd) {
            std::memset(c->cells, 0, sizeof(c->cells));
            std::memset(c->faces, 0, sizeof(c->faces));
        }
    } else {
        if (!s->writing && cityChunkCellsEnd <= index)
            cityChunkCellsEnd = index + 1;
        StreamInt32Array(s, c->cells, CITY_CHUNK_CELLS);
        StreamInt16Array(s, &c->faces[0][0], 8 * CITY_CHUNK_CELLS);
        if (!s->writing)
            std::memset(c->textureSetCells, 0, sizeof(c->textureSetCells));
    }
    if (version >= FIRST_VERSION_WITH_ITEM_SETS)
        StreamInt32Array(s, c->itemSetCells, CITY_CHUNK_CELLS);
    else if (!s->writing)
        std::memset(c->itemSetCells, 0, sizeof(c->itemSetCells));
}

// The whole file after its version word. Sections a version lacks are left
// empty by the reader; the writer only ever writes version 12.
static void StreamCityFile(BinaryStream* s, int32_t version)
{
    if (version >= FIRST_VERSION_WITH_ITEM_SETS) {
        const int32_t n = StreamCount(s, &cityItemSetNameCount, MAX_CITY_ITEM_SET_NAMES, CITY_NAME_FILE_BYTES);
        for (int32_t i = 0; i < n; ++i)
            StreamName(s, cityItemSetNames[i], CITY_ITEM_SET_NAME_SIZE);
    }

    const int32_t nodes = StreamCount(s, &cityNodeCount, MAX_CITY_NODES, CITY_NODE_FILE_BYTES);
    for (int32_t i = 0; i < nodes; ++i) {
        StreamInt32(s, &cityNodes[i].x);
        StreamInt32(s, &cityNodes[i].y);
        StreamInt32(s, &cityNodes[i].z);
    }

    const int32_t edges = StreamCount(s, &cityEdgeCount, MAX_CITY_EDGES, CITY_EDGE_FILE_BYTES);
    for (int32_t i = 0; i < edges && !s->error; ++i) {
        CityEdge& e = cityEdges[i];
        StreamInt32(s, &e.nodeA);
        StreamInt32(s, &e.nodeB);
        StreamInt32(s, &e.axis);
        StreamInt32(s, &e.widthA);
        StreamInt32(s, &e.widthB);
        StreamName(s, e.name, CITY_EDGE_NAME_SIZE);
        if (!s->writing && !EdgeFits(e))
            FailStream(s);
    }

    const int32_t placements =
        StreamCount(s, &buildingPlacementCount, MAX_BUILDING_PLACEMENTS, CITY_PLACEMENT_FILE_BYTES);
    for (int32_t i = 0; i < placements; ++i) {
        BuildingPlacement& p = buildingPlacements[i];
        StreamName(s, p.name, BUILDING_PLACEMENT_NAME_SIZE);
        StreamInt32(s, &p.x);
        StreamInt32(s, &p.y);
        StreamInt32(s, &p.z);
        StreamInt32(s, &p.turns);
        if (!s->writing) {
            p.buildingIndex = -1;
            p.extentX = p.extentZ = p.extentY = 0;
        }
    }

    if (version >= FIRST_VERSION_WITH_TEXTURE_SETS) {
        const int64_t setBytes = version >= FIRST_VERSION_WITH_PART_COUNTS ? CITY_TEXTURE_SET_V12_MIN_FILE_BYTES
                                                                            : CITY_TEXTURE_SET_V11_FILE_BYTES;
        const int32_t sets = StreamCount(s, &cityTextureSetCount, MAX_CITY_TEXTURE_SETS, setBytes);
        for (int32_t i = 0; i < sets && !s->error; ++i)
            StreamTextureSet(s, &cityTextureSets[i], version);
    }

    if (version >= FIRST_VERSION_WITH_CHUNKS) {
        const int32_t chunks = StreamCount(s, &cityChunkCount, MAX_CITY_CHUNKS, CityChunkFileBytes(version));
        for (int32_t i = 0; i < chunks && !s->error; ++i)
            StreamChunk(s, i, version);
        if (!s->writing && !s->error && version >= FIRST_VERSION_WITH_TEXTURE_SETS && chunks >= cityChunkCellsEnd)
            cityChunkCellsEnd = 0;
    }

    if (version >= FIRST_VERSION_WITH_POINTS) {
        const int32_t points = StreamCount(s, &cityPointCount, MAX_CITY_POINTS, CITY_POINT_FILE_BYTES);
        for (int32_t i = 0; i < points; ++i)
            StreamVec3(s, &cityPoints[i]);
    }
}

// ===========================================================================
// LOADING
// ===========================================================================

int ReadCityFile(BinaryStream* s)
{
    // A file of a version this reader does not know is not read at all, so
    // nothing of it can have reached the tables: the city stays as it was.
    const int32_t version = ReadStreamInt32(s);
    if (!s->error && (version < CITY_FILE_MIN_VERSION || version > CITY_FILE_VERSION)) {
        FailStream(s);
        return CITY_FILE_OTHER_VERSION;
    }
    ClearCityTables();
    if (s->error || !InitCityMemory()) {
        FailStream(s);
        return CITY_FILE_REFUSED;
    }
    StreamCityFile(s, version);
    if (s->error) {
        ClearCityTables();
        return CITY_FILE_REFUSED;
    }
    return CITY_FILE_READ;
}

// Placements that share a building name share its file: the extent pass
// reads each name's header once and copies it to the other placements (a
// city of 8,192 placements names a few dozen buildings). An open-addressing
// table of placement numbers keyed by name, at most half full.
static const int32_t EXTENT_CACHE_SLOTS = 2 * MAX_BUILDING_PLACEMENTS;
static_assert((EXTENT_CACHE_SLOTS & (EXTENT_CACHE_SLOTS - 1)) == 0, "the slot mask needs a power of two");
static int32_t extentCache[EXTENT_CACHE_SLOTS];

// FNV-1a over the name's text (the bytes after its terminator don't name
// another file).
static uint32_t HashPlacementName(const char* name)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < BUILDING_PLACEMENT_NAME_SIZE && name[i] != '\0'; ++i)
        h = (h ^ (uint8_t)name[i]) * 16777619u;
    return h;
}

// The placement read earlier whose name is the same text, or -1; in that
// case *slot is where this one's number goes.
static int32_t FindExtentSource(const char* name, uint32_t* slot)
{
    uint32_t at = HashPlacementName(name) & (uint32_t)(EXTENT_CACHE_SLOTS - 1);
    while (extentCache[at] >= 0) {
        const int32_t j = extentCache[at];
        if (std::strncmp(buildingPlacements[j].name, name, BUILDING_PLACEMENT_NAME_SIZE) == 0)
            return j;
        at = (at + 1) & (uint32_t)(EXTENT_CACHE_SLOTS - 1);
    }
    *slot = at;
    return -1;
}

void SetBuildingPlacementExtents()
{
    const int32_t count = buildingPlacementCount < MAX_BUILDING_PLACEMENTS ? buildingPlacementCount
                                                                          : MAX_BUILDING_PLACEMENTS;
    std::memset(extentCache, 0xFF, sizeof(extentCache));
    for (int32_t i = 0; i < count; ++i) {
        BuildingPlacement& p = buildingPlacements[i];
        uint32_t slot = 0;
        const int32_t same = FindExtentSource(p.name, &slot);
        if (same >= 0) {
            p.extentX = buildingPlacements[same].extentX;
            p.extentZ = buildingPlacements[same].extentZ;
            p.extentY = buildingPlacements[same].extentY;
            continue;
        }
        extentCache[slot] = i;
        LoadBuildingFile(&loadedBuilding, p.name, 1);
        p.extentX = loadedBuilding.sizeX - loadedBuilding.anchorX;
        p.extentZ = loadedBuilding.sizeY - loadedBuilding.anchorZ;
        p.extentY = loadedBuilding.floors - loadedBuilding.anchorY;
    }
}

// Reads an open city file, whole from memory when it fits: a buffered
// stream would copy each byte twice, in thousands of small reads.
static int ReadOpenCityFile(FILE* file)
{
    BinaryStream s;
    int result = CITY_FILE_REFUSED;
    const int64_t size = GetFileSize(file);
    uint8_t* bytes = size > 0 ? static_cast<uint8_t*>(std::malloc((size_t)size)) : nullptr;
    if (bytes && std::fread(bytes, 1, (size_t)size, file) == (size_t)size) {
        BeginMemoryReader(&s, bytes, size);
        result = ReadCityFile(&s);
    } else {
        // No memory for the whole file (or a short read): the stream reads
        // it in pieces and refuses what it cannot read.
        std::rewind(file);
        BeginFileReader(&s, file, -1);
        result = ReadCityFile(&s);
    }
    std::free(bytes);
    return result;
}

int LoadCityFile()
{
    char path[MAP_FOLDER_SIZE + 16];
    MapFilePath(path, (int)sizeof(path), CITY_FILE_NAME);
    const char* why = nullptr;
    FILE* file = OpenDataFile(path, INT32_MAX, &why);
    if (file == nullptr) {
        // The tables keep the city they hold; its placements are measured
        // against this map's building files.
        if (why != nullptr)
            LogWorldFileProblem("city %.128s refused: %s; the city is kept as it was", path, why);
        else
            LogWorldFileProblem("city: no %.128s; the city is kept as it was", path);
        SetBuildingPlacementExtents();
        return 0;
    }
    const int result = ReadOpenCityFile(file);
    std::fclose(file);
    if (result == CITY_FILE_OTHER_VERSION) {
        // Nothing was read, so the held placements keep their extents too.
        LogWorldFileProblem("city: %.128s is of a version other than %d..%d; the city is kept as it was", path,
                            (int)CITY_FILE_MIN_VERSION, (int)CITY_FILE_VERSION);
        return 0;
    }
    if (result == CITY_FILE_REFUSED)
        LogWorldFileProblem("city %.128s refused: a bad count or edge, or it is too short; the city is empty", path);
    SetBuildingPlacementExtents();
    return result == CITY_FILE_READ ? 1 : 0;
}

// ===========================================================================
// SAVING
// ===========================================================================

int WriteCityFile(const char* path)
{
    if ((cityChunkCount > 0 && !cityChunks) || (cityTextureSetCount > 0 && !cityTextureSets)) {
        LogWorldFileProblem("city: nothing to write to %s", path);
        return 0;
    }
    // The whole file is built in memory first: a file that cannot be written
    // keeps its old city.
    ByteBuffer bytes = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &bytes);
    WriteStreamInt32(&s, CITY_FILE_VERSION);
    StreamCityFile(&s, CITY_FILE_VERSION);
    int saved = 0;
    if (s.error)
        LogWorldFileProblem("city: could not lay out %s (a count above its table, or no memory)", path);
    else
        saved = ZDSaveFile(path, bytes.data, (size_t)bytes.size, SAVE_MODE_SHARED);
    FreeByteBuffer(&bytes);
    return saved;
}

int FormatCityFilePath(const char* mapName, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return 0;
    out[0] = 0;
    if (!IsSafeFileName(mapName))
        return 0;
    const int n = std::snprintf(out, (size_t)size, "data/%s/%s", mapName, CITY_FILE_NAME);
    if (n < 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

int SaveCityFile(const char* mapName)
{
    char path[64];
    if (!FormatCityFilePath(mapName, path, (int)sizeof path)) {
        LogWorldFileProblem("city: refused the map name \"%.64s\"", mapName ? mapName : "");
        return 0;
    }
    return WriteCityFile(path);
}
