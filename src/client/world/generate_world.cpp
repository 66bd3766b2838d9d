// Level generation: the driver that runs every step in its fixed order.
//
// [SECTION] Tables
// [SECTION] Map folder and pictures
// [SECTION] Street graph, item sets, hand-built cells
// [SECTION] Placed buildings
// [SECTION] GenerateWorld
// [SECTION] The game reset's level step
#include "world/generate_world.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/gl.h"
#include "draw/texture.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "gpu/geometry_pool.h"
#include "gpu/texture_loading.h"
#include "records/corporation.h"
#include "records/item_sets.h"
#include "records/map_choice.h"
#include "sim/game_state.h"
#include "world/binary_io.h"
#include "world/block_map.h"
#include "world/block_type_setup.h"
#include "world/brick_mesh.h"
#include "world/brick_mesher.h"
#include "world/build_blocks.h"
#include "world/building_placement.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/cell_edit.h"
#include "world/city_chunks.h"
#include "world/city_textures.h"
#include "world/land.h"
#include "world/map_folder.h"
#include "world/material_textures.h"
#include "world/mesh_tables.h"
#include "world/street_blocks.h"
#include "world/street_graph.h"
#include "world/terrain.h"
#include "world/track_store.h"
#include "world/world_archive.h"
#include "world/world_memory.h"

// ===========================================================================
// [SECTION] Tables
// ===========================================================================

int32_t worldReady;
float waterLevel;
int32_t cityItemSetIndex[MAX_CITY_ITEM_SET_NAMES];
SpawnArea spawnArea;
RaceCheckpoints raceCheckpoints;
int32_t usedCityTextures[256];
int32_t usedCityTextureCount;
char generatedMapName[GENERATED_MAP_NAME_SIZE];
// The map whose city the city tables hold ("" none).
static char cityTablesMap[GENERATED_MAP_NAME_SIZE];

namespace {

constexpr int32_t CITY_MAP = 0;
constexpr float CELL_SIZE = 4.0f;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = PI / 2.0f;
const Vec3 SPAWN_AREA_SIZE{16.0f, 4.0f, 16.0f};
// The spawn area lies this far from the first street's first end.
const Vec3 SPAWN_OFFSET{1480.0f, 1.0f, -24.0f};
// Without streets: above the solo building's anchor cell, or, in a city
// without streets, over the middle of the terrain (ground at 23.875 there).
constexpr int32_t SOLO_ANCHOR_X = 36;
constexpr int32_t SOLO_ANCHOR_Y = 6;
constexpr int32_t SOLO_ANCHOR_Z = 36;
const Vec3 OPEN_LAND_SPAWN{1016.0f, 25.0f, 1016.0f};
constexpr int SOLO_TEST_BUILDING_TURNS = 3;
// A placement's quarter turns are carried out one by one (the office
// heading grows by a quarter with each); a count beyond this, which no
// editor writes and which would hold the generation for ages, is carried
// out as the 1 to 4 turns of the same orientation.
constexpr int32_t MAX_PLACEMENT_TURNS = 64;

// Block map 0: 64 x 8 x 64 chunks of 64 cells, 4 units a cell.
constexpr int32_t CITY_MAP_CHUNKS_XZ = 64;
constexpr int32_t CITY_MAP_CHUNKS_Y = 8;

// The city-texture fallbacks: a loud colour where a map forgot its picture,
// and a neutral material.
constexpr int32_t CITY_TEXTURE_BASE = BUILTIN_CITY_TEXTURES;
constexpr int32_t LAST_CITY_TEXTURE = MAX_CITY_TEXTURES - 1;
constexpr float MAX_ANISOTROPY_WANTED = 16.0f;

const char* const FIXED_TEXTURE_FILES[4] = {"concrete2.png", "concrete2_material.png", "asphalt2.png",
                                            "asphalt2_material.png"};

// test2's four item-set cells.
constexpr int32_t TEST2_ITEM_SET = 2;
constexpr int32_t TEST2_ITEM_SET_Y = 17;
const int32_t TEST2_ITEM_SET_X[2] = {407, 408};
const int32_t TEST2_ITEM_SET_Z[2] = {367, 368};

// Building kinds by name.
struct KindName
{
    const char* name;
    int32_t kind;
};
const KindName ROUND_MAP_KINDS[] = {
    {"bc-base01", 0}, {"bc-base02", 1}, {"bc-base03", 2}, {"cornerstore", 13},
};
const KindName OTHER_MAP_KINDS[] = {
    {"base01", 0},     {"base02", 1},  {"base03", 2},     {"base04", 3},    {"base05", 4},
    {"base06", 5},     {"labtest", 10}, {"cardealer", 11}, {"bank", 12},     {"suits", 13},
    {"gunstore", 14},  {"burger", 16},
};

bool HaveGLContext()
{
    return glFunctions.p_glGetError != nullptr && glFunctions.p_glTexParameterf != nullptr;
}

// ===========================================================================
// [SECTION] Map folder and pictures
// ===========================================================================

bool IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Sets the map folder to data/<mapName>. A name that isn't a safe file name
// is never made into a path; a folder that doesn't exist is logged. Returns
// whether the map's files may be read at all.
bool EnterMapFolder()
{
    if (!IsSafeFileName(mapName))
    {
        vl_debug_log("level: the map name \"%.31s\" is not a file name; the level is built without files", mapName);
        SetMapFolder("");
        return false;
    }
    char folder[MAP_FOLDER_SIZE];
    std::snprintf(folder, sizeof(folder), "data/%s", mapName);
    if (!IsFolder(folder))
        vl_debug_log("level: no map folder %s; the level is built without files", folder);
    // A missing folder reads as a folder without files: nothing is read from
    // data/ or the current folder in its place.
    SetMapFolder(folder);
    return true;
}

// The texture of `slot` gets the largest useful anisotropy, after its upload
// (so that it lands on this texture and not on whatever was bound before).
void SetAnisotropy(int32_t slot)
{
    if (slot < 0 || slot >= ZD_TEXTURE_COUNT)
        return;
    const float limit = ZDTextureAnisotropy(MAX_ANISOTROPY_WANTED);
    if (limit <= 1.0f)
        return;
    glBindTexture(GL_TEXTURE_2D, zdTextures[slot].glName);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, limit);
}

void LoadFixedTextures(bool files)
{
    for (int i = 0; i < 4; i++)
    {
        const int32_t slot = cityTextureSlots[i / 2][i % 2 == 0 ? CITY_TEXTURE_COLOUR : CITY_TEXTURE_MATERIAL];
        char path[MAP_FOLDER_SIZE + 32];
        if (files && MapFilePath(path, (int)sizeof(path), FIXED_TEXTURE_FILES[i]) &&
            LoadTextureFileAlpha(slot, path, 1, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, 0))
            SetAnisotropy(slot);
    }
}

// The map's own city textures, numbered from 4 in the archive's directory
// order; a section without a picture gets a solid colour.
void LoadCityTextures(bool gpu)
{
    cityTextureCount = CITY_TEXTURE_BASE;
    usedCityTextureCount = 0;
    const WorldArchive& archive = worldArchives[0];
    const int32_t entries = archive.header.entryCount;
    for (int32_t e = 0; e < entries && e < MAX_WORLD_ARCHIVE_ENTRIES; e++)
    {
        const WorldArchiveEntry& entry = archive.entries[e];
        if (entry.tag != ARCHIVE_TAG_CITY_TEXTURE)
            continue;
        const int32_t n = cityTextureCount;
        if (n > LAST_CITY_TEXTURE)
        {
            vl_debug_log("level: more than %d city textures; the rest are left out", LAST_CITY_TEXTURE + 1);
            break;
        }
        std::memset(cityTextures[n].name, 0, sizeof(cityTextures[n].name));
        std::memcpy(cityTextures[n].name, entry.name, WORLD_ARCHIVE_NAME_SIZE);
        cityTextures[n].name[WORLD_ARCHIVE_NAME_SIZE - 1] = '\0';
        int read = 0;
        const int found = SeekWorldArchiveEntry(0, cityTextures[n].name, ARCHIVE_TAG_CITY_TEXTURE);
        BinaryStream s;
        if (found >= 0 && BeginWorldArchiveSection(&s, 0, found))
            read = SerializeCityTextureSection(n, &s);
        if (!read)
        {
            // A section that did not read whole keeps no half-read pictures:
            // both maps fall back to their plain colours.
            CityTexturePng& png = cityTexturePngs[n];
            std::free(png.colourPng);
            std::free(png.materialPng);
            png = CityTexturePng{};
        }
        if (gpu)
            DecodeCityTexture(n);
        usedCityTextures[usedCityTextureCount++] = n;
        cityTextureCount++;
    }
}

// ===========================================================================
// [SECTION] Street graph, item sets, hand-built cells
// ===========================================================================

void GrowCityExtents(int32_t x, int32_t z)
{
    if (x < cityExtents.minX)
        cityExtents.minX = x;
    if (x > cityExtents.maxX)
        cityExtents.maxX = x;
    if (z < cityExtents.minZ)
        cityExtents.minZ = z;
    if (z > cityExtents.maxZ)
        cityExtents.maxZ = z;
}

void BuildStreetGraph()
{
    const int32_t nodes = cityNodeCount < MAX_CITY_NODES ? cityNodeCount : MAX_CITY_NODES;
    for (int32_t n = 0; n < nodes; n++)
    {
        const CityNode& node = cityNodes[n];
        AddIntersection(node.x, node.y, node.z);
        GrowCityExtents(node.x, node.z);
    }
    const int32_t edges = cityEdgeCount < MAX_CITY_EDGES ? cityEdgeCount : MAX_CITY_EDGES;
    for (int32_t e = 0; e < edges; e++)
    {
        const CityEdge& edge = cityEdges[e];
        CreateStreet(edge.nodeA, edge.nodeB, edge.widthA, edge.widthB);
    }
    // The one default city block (nothing reads the table).
    CityBlock& block = cityBlocks[cityBlockCount++];
    block = CityBlock{0, 0, 32, 6, 32, 24, 24, 0};
}

bool SameName(const char* a, const char* b, size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

void IndexCityItemSets()
{
    std::memset(cityItemSetIndex, 0, sizeof(cityItemSetIndex));
    const int32_t names = cityItemSetNameCount < MAX_CITY_ITEM_SET_NAMES ? cityItemSetNameCount
                                                                          : MAX_CITY_ITEM_SET_NAMES;
    const int32_t sets = itemSetCount < MAX_ITEM_SETS ? itemSetCount : MAX_ITEM_SETS;
    for (int32_t i = 0; i < names; i++)
        for (int32_t j = 0; j < sets; j++)
            if (SameName(cityItemSetNames[i], itemSets[j].name, CITY_ITEM_SET_NAME_SIZE))
                cityItemSetIndex[i] = j;
}

// ===========================================================================
// [SECTION] Placed buildings
// ===========================================================================

// Reads the building section `name` from the archive into the loaded
// building. A placement whose section is missing or refused is left out: the
// building it would otherwise place is whatever an earlier one left.
bool ReadPlacedBuilding(const char* name)
{
    const int entry = SeekWorldArchiveEntry(0, name, ARCHIVE_TAG_BUILDING);
    if (entry < 0)
        return false;  // SeekWorldArchiveEntry has logged it
    BinaryStream s;
    if (!BeginWorldArchiveSection(&s, 0, entry) || !SerializeBuildingSection(&loadedBuilding, &s))
    {
        vl_debug_log("level: the building \"%.63s\" could not be read; its placement is left out", name);
        return false;
    }
    return true;
}

Vec3 Row(const Mat3& m, int k)
{
    return Vec3{m.m[3 * k], m.m[3 * k + 1], m.m[3 * k + 2]};
}

void AddScaledRows(Vec3* v, const Mat3& m, float a, float c, float sign)
{
    const Vec3 r0 = Row(m, 0);
    const Vec3 r2 = Row(m, 2);
    const Vec3 d{r0.x * a + r2.x * c, r0.y * a + r2.y * c, r0.z * a + r2.z * c};
    v->x += sign * d.x;
    v->y += sign * d.y;
    v->z += sign * d.z;
}

void PlaceBuildingPlacement(const BuildingPlacement& p)
{
    // The name block comes from the city file: it is read as text only up to
    // its own end.
    char name[BUILDING_PLACEMENT_NAME_SIZE];
    std::memcpy(name, p.name, sizeof(name));
    name[sizeof(name) - 1] = '\0';
    if (!ReadPlacedBuilding(name))
        return;
    PrepareBuilding();
    const int32_t ax = loadedBuilding.anchorX;
    const int32_t ay = loadedBuilding.anchorY;
    const int32_t az = loadedBuilding.anchorZ;
    const int32_t kind = BuildingKindForName(name, isRoundMap);
    buildingBoxes[0] = BuildingBox{ax, ay, az, loadedBuilding.sizeX - ax, loadedBuilding.floors,
                                   loadedBuilding.sizeY - az};
    Corporation* corp = kind >= 0 && kind <= BUILDING_KIND_OFFICE_LAST ? &corporations[kind] : nullptr;
    if (corp)
        corp->baseHeading = PI;

    buildingFrame.orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    buildingFrame.origin = Vec3{CELL_SIZE * (float)(p.x - ax), CELL_SIZE * (float)(p.y - ay),
                                CELL_SIZE * (float)(p.z - az)};
    int32_t X = ax;
    int32_t Z = az;
    // No turn for a count below 1 (and none in the cells either, which take
    // the count's low two bits).
    int32_t turns = p.turns < 0 ? 0 : p.turns;
    if (turns > MAX_PLACEMENT_TURNS) {
        vl_debug_log("level: the building \"%.63s\" has %d quarter turns; it is turned %d", name, (int)turns,
                     (int)(((turns - 1) & 3) + 1));
        turns = ((turns - 1) & 3) + 1;
    }
    const float a = CELL_SIZE * (float)ax;
    for (int32_t t = 0; t < turns; t++)
    {
        AddScaledRows(&buildingFrame.origin, buildingFrame.orientation, a, CELL_SIZE * (float)az, 1.0f);
        const Vec3 up = Row(buildingFrame.orientation, 1);
        ZDRotateAndNormalizeMat3(&buildingFrame.orientation, &up, HALF_PI);
        const int32_t S = workingBuilding.sizeY;
        const int32_t turnedX = S - 1 - Z;
        Z = X;
        X = turnedX;
        RotateBuildingQuarterTurn();
        if (corp)
            corp->baseHeading += HALF_PI;
        AddScaledRows(&buildingFrame.origin, buildingFrame.orientation, a, CELL_SIZE * (float)(az + 1), -1.0f);
    }
    workingBuilding.anchorX = X;
    workingBuilding.anchorY = ay;
    workingBuilding.anchorZ = Z;
    BuildBuildingTiles();
    PlaceBuilding(CITY_MAP, p.x - X, p.y - ay, p.z - Z, workingBuilding.sizeX, workingBuilding.sizeY,
                  workingBuilding.floors, kind, turns);
}

void PlaceTest2ItemSets()
{
    for (const int32_t x : TEST2_ITEM_SET_X)
        for (const int32_t z : TEST2_ITEM_SET_Z)
            SetItemSetCell(CITY_MAP, x, TEST2_ITEM_SET_Y, z, TEST2_ITEM_SET);
}

void SetSpawnArea()
{
    spawnArea.size = SPAWN_AREA_SIZE;
    if (streetCount > 0)
    {
        const Vec3& p = intersections[streets[0].intersectionA].position;
        spawnArea.origin = Vec3{p.x + SPAWN_OFFSET.x, p.y + SPAWN_OFFSET.y, p.z + SPAWN_OFFSET.z};
        return;
    }
    // No street of this level to measure from: a place of its own instead
    // of a street an earlier level left.
    if (gameMode == GAME_MODE_SOLO)
        spawnArea.origin = Vec3{CELL_SIZE * SOLO_ANCHOR_X - SPAWN_AREA_SIZE.x / 2.0f,
                                CELL_SIZE * SOLO_ANCHOR_Y + 1.0f,
                                CELL_SIZE * SOLO_ANCHOR_Z - SPAWN_AREA_SIZE.z / 2.0f};
    else
        spawnArea.origin = OPEN_LAND_SPAWN;
}

// Meshes every changed Brick now, so the frame's own meshing starts with no
// backlog, and drops its quarter meshes for rebuilding.
void MeshChangedBricks()
{
    if (!bricks)
        return;
    for (int32_t b = 0; b < brickPoolExtent; b++)
        if (bricks[b].inUse && bricks[b].dirty)
            RebuildBrick(b);
}

} // namespace

// The solo game's one building: turned three times, placed unturned at the
// solo anchor, as corporation 0's office. Its box, grid anchor and frame
// are set like a placement's so that placement reads defined values. The
// solo level holds this building alone, so its record and its office's
// parking slots are always the first: a rebuild takes them over instead of
// adding a record and eight slots more each time.
void PlaceSoloBuilding()
{
    placedBuildingCount = 0;
    corporations[0].parkingSlotCount = 0;
    LoadSoloBuilding();
    PrepareBuilding();
    const int32_t ax = loadedBuilding.anchorX;
    const int32_t ay = loadedBuilding.anchorY;
    const int32_t az = loadedBuilding.anchorZ;
    buildingBoxes[0] = BuildingBox{ax, ay, az, loadedBuilding.sizeX - ax, loadedBuilding.floors,
                                   loadedBuilding.sizeY - az};
    for (int t = 0; t < SOLO_TEST_BUILDING_TURNS; t++)
        RotateBuildingQuarterTurn();
    workingBuilding.anchorX = ax;
    workingBuilding.anchorY = ay;
    workingBuilding.anchorZ = az;
    buildingFrame.orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    buildingFrame.origin = Vec3{CELL_SIZE * (float)(SOLO_ANCHOR_X - ax), CELL_SIZE * (float)(SOLO_ANCHOR_Y - ay),
                                CELL_SIZE * (float)(SOLO_ANCHOR_Z - az)};
    corporations[0].baseHeading = PI;
    BuildBuildingTiles();
    PlaceBuilding(CITY_MAP, SOLO_ANCHOR_X - ax, SOLO_ANCHOR_Y - ay, SOLO_ANCHOR_Z - az, workingBuilding.sizeX,
                  workingBuilding.sizeY, workingBuilding.floors, 0, 0);
}

void PlaceCityChunkCells()
{
    if (!cityChunks)
        return;
    const int32_t autotile = (int32_t)(CELL_KIND_BLOCK | (CellValue)slabTileTypes[0]);
    for (int32_t c = 0; c < cityChunkCount && c < MAX_CITY_CHUNKS; c++)
    {
        const CityChunk& chunk = cityChunks[c];
        const int32_t m = chunk.map;
        for (int32_t slot = 0; slot < CITY_CHUNK_CELLS; slot++)
        {
            const int32_t x = 8 * chunk.chunkX + (slot & 7);
            const int32_t z = 8 * chunk.chunkZ + ((slot >> 3) & 7);
            const int32_t y = 8 * chunk.chunkY + (slot >> 6);
            const int32_t v = chunk.cells[slot];
            if (v != 0)
            {
                int16_t flags[CELL_FACE_VALUES];
                for (int k = 0; k < CELL_FACE_VALUES; k++)
                    flags[k] = chunk.faces[slot][k] != 0 ? 1 : 0;
                if (v == autotile)
                {
                    int32_t mask = 0;
                    mask |= GetCityChunkCell(m, x, y, z - 1) == 0 ? 1 : 0;
                    mask |= GetCityChunkCell(m, x + 1, y, z) == 0 ? 2 : 0;
                    mask |= GetCityChunkCell(m, x, y, z + 1) == 0 ? 4 : 0;
                    mask |= GetCityChunkCell(m, x - 1, y, z) == 0 ? 8 : 0;
                    SetCell(m, x, y, z, CELL_KIND_BLOCK | (CellValue)slabTileTypes[mask], flags);
                }
                else
                {
                    SetCell(m, x, y, z, (CellValue)v, flags);
                }
            }
            const uint32_t w = (uint32_t)chunk.itemSetCells[slot];
            if (w != 0)
                SetItemSetCell(m, x, y, z, (int32_t)((w & 0xFFFF0000u) | (uint32_t)cityItemSetIndex[w & 0x3FF]));
        }
    }
}

int32_t BuildingKindForName(const char* name, int roundMap)
{
    if (!name)
        return BUILDING_KIND_PLAIN;
    if (roundMap)
    {
        for (const KindName& k : ROUND_MAP_KINDS)
            if (std::strcmp(name, k.name) == 0)
                return k.kind;
        return BUILDING_KIND_PLAIN;
    }
    for (const KindName& k : OTHER_MAP_KINDS)
        if (std::strcmp(name, k.name) == 0)
            return k.kind;
    return BUILDING_KIND_PLAIN;
}

// ===========================================================================
// [SECTION] GenerateWorld
// ===========================================================================

int32_t LevelOnGpu()
{
    return HaveGLContext() ? 1 : 0;
}

int32_t StartLevelGeneration()
{
    const bool gpu = HaveGLContext();
    ClearLandHeights();

    const bool files = EnterMapFolder();
    char path[MAP_FOLDER_SIZE + 32];
    if (files && MapFilePath(path, (int)sizeof(path), WORLD_ARCHIVE_FILE_NAME))
    {
        OpenWorldArchiveAt(0, path, 0);
    }
    else
    {
        CloseWorldArchive(0);
        worldArchives[0].header.entryCount = 0;
    }
    // The city tables hold one map's city. The load keeps what the tables
    // hold when the map has no city file (or one of another version); that
    // may be this map's own city, edited in place, but never another map's,
    // which would be built inside this one.
    if (!files || std::strncmp(cityTablesMap, mapName, sizeof(cityTablesMap)) != 0)
        ClearCityTables();
    if (files)
        LoadCityFile();
    std::memset(cityTablesMap, 0, sizeof(cityTablesMap));
    std::memcpy(cityTablesMap, mapName, strnlen(mapName, sizeof(cityTablesMap) - 1));

    ResetCityExtents();
    waterLevel = WATER_LEVEL;
    if (files)
        LoadBuildBlocks();
    else
        ResetBuildBlocks();
    SetupBlockTypes();
    vl_srand(0);

    if (gpu)
        LoadFixedTextures(files);
    LoadCityTextures(gpu);
    if (gpu && files && MapFilePath(path, (int)sizeof(path), "map.png"))
        LoadTextureFile(cityMapTexture, path, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
    if (gpu)
        CreateGeometryPools();
    GenerateTerrainHeights();
    SetWholeLandMask();
    wallTextureLayerCount = 0;
    const Vec3 origin{0.0f, 0.0f, 0.0f};
    InitBlockMap(CITY_MAP, &origin, CITY_MAP_CHUNKS_XZ, CITY_MAP_CHUNKS_Y, CITY_MAP_CHUNKS_XZ, CELL_SIZE);

    for (auto& row : trackGrid)
        for (TrackGridCell& cell : row)
            cell.count = 0;
    // The street graph and the placed buildings are emptied whole, so
    // nothing of the previous level survives in a record past the counts.
    ResetStreetGraph();
    for (Corporation& c : corporations)
        c.parkingSlotCount = 0;
    placedBuildingCount = 0;

    const bool solo = gameMode == GAME_MODE_SOLO;
    if (!solo)
        BuildStreetGraph();
    else
        PlaceSoloBuilding();
    IndexCityItemSets();

    if (!solo)
    {
        for (int32_t s = 0; s < streetCount; s++)
            BuildStreetBlocks(s);
        for (int32_t i = 0; i < intersectionCount; i++)
            BuildIntersectionBlocks(i);
        for (int32_t i = 0; i < intersectionCount; i++)
            SetIntersectionBox(i);
        for (int32_t s = 0; s < streetCount; s++)
            BuildStreetGeometry(s);
    }
    return solo ? 0 : 1;
}

void PlaceLevelCity()
{
    const bool solo = gameMode == GAME_MODE_SOLO;
    if (!solo)
    {
        PlaceCityChunkCells();
        ResolveCityTextureNames();
        const int32_t placements = buildingPlacementCount < MAX_BUILDING_PLACEMENTS ? buildingPlacementCount
                                                                                      : MAX_BUILDING_PLACEMENTS;
        for (int32_t p = 0; p < placements; p++)
            PlaceBuildingPlacement(buildingPlacements[p]);
        if (std::strcmp(mapName, "test2") == 0)
            PlaceTest2ItemSets();
        PlaceCityStyleCells();
    }
    CloseWorldArchive(0);

    BuildTerrainHeightfield();
    SetSpawnArea();
    raceCheckpoints.count = cityPointCount < MAX_RACE_CHECKPOINTS ? cityPointCount : MAX_RACE_CHECKPOINTS;
    if (raceCheckpoints.count < 0)
        raceCheckpoints.count = 0;
    for (int32_t i = 0; i < raceCheckpoints.count; i++)
        raceCheckpoints.points[i] = cityPoints[i];
}

void MeshLevel()
{
    MeshChangedBricks();
    UploadLandMaskTexture();
}

void FinishLevelGeneration()
{
    SetMapFolder("");
    worldReady = 1;
}

int32_t OpenLevelFiles()
{
    if (!EnterMapFolder())
        return 0;
    char path[MAP_FOLDER_SIZE + 32];
    if (MapFilePath(path, (int)sizeof(path), WORLD_ARCHIVE_FILE_NAME))
        OpenWorldArchiveAt(0, path, 0);
    return 1;
}

void CloseLevelFiles()
{
    CloseWorldArchive(0);
    SetMapFolder("");
}

// ===========================================================================
// [SECTION] The game reset's level step
// ===========================================================================

namespace {

// The solo building the level was generated with, "" for a city: a solo
// level and a city on the same map are two levels.
char generatedSoloBuilding[SOLO_BUILDING_NAME_SIZE];

// The solo building the game being started places, "" for a city.
const char* WantedSoloBuilding()
{
    return gameMode == GAME_MODE_SOLO ? soloBuildingName : "";
}

// The kept level's props lose their run-time state (broken parts), its item
// sets spawn again, and every brick quarter mesh is dropped to be rebuilt.
void RefreshKeptLevel()
{
    if (!bricks)
        return;
    for (int32_t b = 0; b < brickPoolExtent; b++)
    {
        Brick& brick = bricks[b];
        if (!brick.inUse)
            continue;
        for (int32_t c = 0; c < BRICK_CELLS; c++)
        {
            if (CellKind(brick.props[c]) == CELL_KIND_BLOCK)
                brick.props[c] &= ~CELL_BROKEN_PARTS_MASK;
            brick.spawnMasks[c] = 0;
        }
        for (int32_t q = 0; q < BRICK_QUARTERS; q++)
            ReleaseBrickMesh(b, q);
    }
}

} // namespace

int32_t KeepLevel()
{
    if (worldReady && std::strncmp(generatedMapName, mapName, GENERATED_MAP_NAME_SIZE) == 0 &&
        std::strncmp(generatedSoloBuilding, WantedSoloBuilding(), SOLO_BUILDING_NAME_SIZE) == 0)
    {
        RefreshKeptLevel();
        return 1;
    }
    worldReady = 0;
    return 0;
}

void RecordGeneratedLevel()
{
    std::memset(generatedMapName, 0, sizeof(generatedMapName));
    std::memcpy(generatedMapName, mapName,
                MAP_NAME_SIZE < GENERATED_MAP_NAME_SIZE ? MAP_NAME_SIZE : GENERATED_MAP_NAME_SIZE);
    generatedMapName[GENERATED_MAP_NAME_SIZE - 1] = '\0';
    const char* solo = WantedSoloBuilding();
    std::memset(generatedSoloBuilding, 0, sizeof(generatedSoloBuilding));
    std::memcpy(generatedSoloBuilding, solo, strnlen(solo, SOLO_BUILDING_NAME_SIZE - 1));
}

void ResetLevelGeneration()
{
    worldReady = 0;
    waterLevel = 0.0f;
    std::memset(cityItemSetIndex, 0, sizeof(cityItemSetIndex));
    std::memset(&spawnArea, 0, sizeof(spawnArea));
    std::memset(&raceCheckpoints, 0, sizeof(raceCheckpoints));
    std::memset(usedCityTextures, 0, sizeof(usedCityTextures));
    usedCityTextureCount = 0;
    std::memset(soloBuildingName, 0, sizeof(soloBuildingName));
    std::memset(generatedMapName, 0, sizeof(generatedMapName));
    std::memset(generatedSoloBuilding, 0, sizeof(generatedSoloBuilding));
    std::memset(cityTablesMap, 0, sizeof(cityTablesMap));
    SetMapFolder("");
    ResetStreetGraph();
    ResetBuildingRotation();
    ResetPlacedBuildings();
}
