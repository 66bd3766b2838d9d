// Building preparation (see the header).
//
// Sections:
//   TABLES        the working grid and the item-set names
//   RESOLUTION    the four name lists
//   PREPARATION   the translated copy into the working grid
//   POINT GROUPS  the point-group block
//   SOLO          the solo building rebuild's view
#include "world/building_prep.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "sim/solo_rebuild.h"
#include "world/block_types.h"
#include "world/build_block.h"
#include "world/mesh_tables.h"

// ===========================================================================
// TABLES
// ===========================================================================

BuildingGrid workingBuilding;
char loadedItemSetNames[MAX_ITEM_SET_NAMES][ITEM_SET_NAME_SIZE];
int32_t loadedItemSetCount;

void ResetBuildingRecords()
{
    ClearBuildingAsset(&loadedBuilding);
    ZDClearTable(&workingBuilding, sizeof(workingBuilding));
    std::memset(loadedItemSetNames, 0, sizeof(loadedItemSetNames));
    loadedItemSetCount = 0;
}

// ===========================================================================
// RESOLUTION
// ===========================================================================

// Byte-for-byte equality up to the terminator, never reading past either
// block (the global names are fixed blocks too).
static int NamesEqual(const char* a, const char* b, int size)
{
    return std::strncmp(a, b, (size_t)size) == 0;
}

static int32_t ClampCount(int32_t count, int32_t capacity)
{
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// Looks up each of the building's names among the first `records` global
// names, compared over the shorter of the two name blocks: the last match
// wins, and a name with no match resolves to 0.
template <typename NameOf>
static void ResolveNames(const char (*names)[BUILDING_NAME_SIZE], int32_t nameCount, int32_t nameCapacity,
                         int32_t* index, size_t indexBytes, int32_t records, int globalNameSize, NameOf nameOf)
{
    std::memset(index, 0, indexBytes);
    const int32_t count = ClampCount(nameCount, nameCapacity);
    const int size = BUILDING_NAME_SIZE < globalNameSize ? BUILDING_NAME_SIZE : globalNameSize;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = 0; j < records; ++j)
            if (NamesEqual(names[i], nameOf(j), size))
                index[i] = j;
}

void ResolveBuildingTextureNames()
{
    BuildingAsset& a = loadedBuilding;
    ResolveNames(a.textureNames, a.textureNameCount, MAX_BUILDING_TEXTURE_NAMES, a.textureIndex,
                 sizeof(a.textureIndex), ClampCount(cityTextureCount, MAX_CITY_TEXTURES), CITY_TEXTURE_NAME_SIZE,
                 [](int32_t j) { return cityTextures[j].name; });
}

void ResolveBuildingBlockTypeNames()
{
    BuildingAsset& a = loadedBuilding;
    ResolveNames(a.blockTypeNames, a.blockTypeNameCount, MAX_BUILDING_BLOCK_TYPE_NAMES, a.blockTypeIndex,
                 sizeof(a.blockTypeIndex), ClampCount(blockTypeCount, MAX_BLOCK_TYPES), BLOCK_TYPE_NAME_SIZE,
                 [](int32_t j) { return blockTypes[j].name; });
}

void ResolveBuildBlockNames()
{
    BuildingAsset& a = loadedBuilding;
    ResolveNames(a.buildBlockNames, a.buildBlockNameCount, MAX_BUILDING_BUILD_BLOCK_NAMES, a.buildBlockIndex,
                 sizeof(a.buildBlockIndex), MAX_BUILD_BLOCKS, BUILD_BLOCK_NAME_SIZE,
                 [](int32_t j) { return buildBlocks[j].name; });
}

void ResolveBuildingItemSetNames()
{
    BuildingAsset& a = loadedBuilding;
    ResolveNames(a.itemSetNames, a.itemSetNameCount, MAX_BUILDING_ITEM_SET_NAMES, a.itemSetIndex,
                 sizeof(a.itemSetIndex), ClampCount(loadedItemSetCount, MAX_ITEM_SET_NAMES), ITEM_SET_NAME_SIZE,
                 [](int32_t j) { return loadedItemSetNames[j]; });
}

// ===========================================================================
// PREPARATION
// ===========================================================================

static const uint32_t ITEM_SET_PLACED = 0x40000000u;
static const uint32_t ITEM_SET_TURN_BITS = 0x03000000u;
static const uint32_t NAME_POSITION_MASK = 0x3FF;
static const uint32_t TEXTURE_POSITION_MASK = 0xFF;
static const uint32_t FACE_FLAG_BITS = 0xFF00;

// A block or prop value naming a block type by list position and turns
// becomes the block type's own id plus the turns; anything else is kept.
static int32_t TranslateCellValue(const BuildingAsset& a, int32_t stored)
{
    const uint32_t v = (uint32_t)stored;
    if ((v & BUILDING_KIND_MASK) != BUILDING_KIND_BLOCK_TYPE)
        return stored;
    const uint32_t id = (uint32_t)a.blockTypeIndex[v & NAME_POSITION_MASK];
    return (int32_t)((id | BUILDING_KIND_BLOCK_TYPE) + ((v >> 24) & 3));
}

static void TranslateCell(const BuildingAsset& a, const BuildingCell& in, BuildingCell* out)
{
    // The stored position indexes the 64-entry table; anything else (the
    // file is not trusted) means build block 0.
    out->buildBlock =
        (in.buildBlock >= 0 && in.buildBlock < BUILDING_BUILD_BLOCK_INDICES) ? a.buildBlockIndex[in.buildBlock] : 0;
    out->block = TranslateCellValue(a, in.block);
    out->prop = TranslateCellValue(a, in.prop);
    out->wallZ = in.wallZ;
    out->wallX = in.wallX;
    out->openBelow = in.openBelow;
    for (int k = 0; k < 8; ++k) {
        const uint32_t face = (uint16_t)in.faceData[k];
        const uint32_t texture = (uint32_t)a.textureIndex[face & TEXTURE_POSITION_MASK] & 0xFFFF;
        out->faceData[k] = (int16_t)(uint16_t)((face & FACE_FLAG_BITS) | texture);
        const uint32_t propFace = (uint16_t)in.propFaceData[k];
        out->propFaceData[k] = (int16_t)(uint16_t)((uint32_t)a.textureIndex[propFace & TEXTURE_POSITION_MASK]);
    }
    const uint32_t item = (uint32_t)in.itemSet;
    out->itemSet = item == 0 ? 0
                             : (int32_t)((uint32_t)a.itemSetIndex[item & NAME_POSITION_MASK] |
                                         (item & ITEM_SET_TURN_BITS) | ITEM_SET_PLACED);
}

void PrepareBuilding()
{
    ResolveBuildingTextureNames();
    ResolveBuildingBlockTypeNames();
    ResolveBuildBlockNames();
    ResolveBuildingItemSetNames();

    const BuildingAsset& a = loadedBuilding;
    BuildingGrid& g = workingBuilding;
    g.sizeX = a.sizeX;
    g.sizeY = a.sizeY;
    g.floors = a.floors;
    // The loaders keep the sizes inside the grid; a record filled by hand is
    // clipped to it.
    const int32_t lastColumn = a.sizeX < MAX_BUILDING_COLUMNS - 1 ? a.sizeX : MAX_BUILDING_COLUMNS - 1;
    const int32_t lastRow = a.sizeY < MAX_BUILDING_ROWS - 1 ? a.sizeY : MAX_BUILDING_ROWS - 1;
    const int32_t floors = a.floors < MAX_BUILDING_FLOORS ? a.floors : MAX_BUILDING_FLOORS;
    for (int32_t f = 0; f < floors; ++f)
        for (int32_t r = 0; r <= lastRow; ++r)
            for (int32_t k = 0; k <= lastColumn; ++k)
                TranslateCell(a, a.cells[f][r][k], &g.cells[f][r][k]);
}

// ===========================================================================
// POINT GROUPS
// ===========================================================================

int SerializeMapPointGroups(BuildingAsset* asset, BinaryStream* s)
{
    if (s->writing) {
        WriteStreamInt32(s, MAP_POINT_GROUPS_VERSION);
    } else {
        const int32_t version = ReadStreamInt32(s);
        if (s->error || version != MAP_POINT_GROUPS_VERSION)
            return 0;
    }
    const int32_t groups = StreamCount(s, &asset->pointGroupCount, MAX_MAP_POINT_GROUPS, MAP_POINT_GROUP_FILE_BYTES);
    for (int32_t g = 0; g < groups && !s->error; ++g) {
        MapPointGroup& group = asset->pointGroups[g];
        const int32_t points = StreamCount(s, &group.pointCount, MAX_MAP_POINTS, MAP_POINT_FILE_BYTES);
        for (int32_t p = 0; p < points; ++p) {
            StreamVec3(s, &group.points[p].position);
            StreamInt32(s, &group.points[p].value);
        }
    }
    if (s->error && !s->writing)
        asset->pointGroupCount = 0;
    return 1;
}

// ===========================================================================
// SOLO
// ===========================================================================

void LoadSoloBuilding()
{
    char name[SOLO_BUILDING_NAME_SIZE];
    std::memcpy(name, soloBuildingName, sizeof(name));
    name[sizeof(name) - 1] = '\0';
    LoadBuildingFile(&loadedBuilding, name, 0);
}

void GetSoloBuildingAnchor(int32_t anchor[3])
{
    anchor[0] = loadedBuilding.anchorX;
    anchor[1] = loadedBuilding.anchorY;
    anchor[2] = loadedBuilding.anchorZ;
}

void GetWorkingBuildingSize(int32_t size[3])
{
    size[0] = workingBuilding.sizeX;
    size[1] = workingBuilding.sizeY;
    size[2] = workingBuilding.floors;
}
