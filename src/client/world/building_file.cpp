// Building files and building sections (see the header).
//
// Sections:
//   RECORD   the working building and its defaults
//   LAYOUT   header, name lists and cells, shared by every reader and writer
//   FILES    building/<name>.wkb
//   SECTION  the world archive's building sections
#include "world/building_file.h"

#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/safe_file.h"
#include "world/building_prep.h"
#include "world/map_folder.h"

// ===========================================================================
// RECORD
// ===========================================================================

BuildingAsset loadedBuilding;
// Counts attempts to open a building file, missing files included; a refused name is not counted.
int32_t buildingFileOpenCount;

// Touches only the sizes and the anchor: name, lists and cells keep their contents, so this alone
// does not empty a building.
void SetBuildingHeaderDefaults(BuildingAsset* asset)
{
    asset->sizeX = BUILDING_DEFAULT_SIZE_X;
    asset->sizeY = BUILDING_DEFAULT_SIZE_Y;
    asset->floors = BUILDING_DEFAULT_FLOORS;
    asset->anchorX = BUILDING_DEFAULT_ANCHOR_X;
    asset->anchorY = BUILDING_DEFAULT_ANCHOR_Y;
    asset->anchorZ = BUILDING_DEFAULT_ANCHOR_Z;
}

void ClearBuildingAsset(BuildingAsset* asset)
{
    // 15 MB, of which a small building uses a little.
    ZDClearTable(asset, sizeof(*asset));
    SetBuildingHeaderDefaults(asset);
}

// ===========================================================================
// LAYOUT
// ===========================================================================

static int BuildingSizesFit(const BuildingAsset* a)
{
    // sizeX and sizeY are last indices, not counts: the cell loops run from 0 through them, so a
    // sizeX of 9 needs ten columns and must stay below MAX_BUILDING_COLUMNS. floors is a count and
    // may equal its limit.
    return a->sizeX >= 0 && a->sizeX < MAX_BUILDING_COLUMNS && a->sizeY >= 0 && a->sizeY < MAX_BUILDING_ROWS &&
           a->floors >= 0 && a->floors <= MAX_BUILDING_FLOORS;
}

// Name, sizes and (when withAnchor) the anchor. Sizes that don't fit the
// grid fail the stream: the cell loops below rely on them.
static void StreamBuildingHeader(BinaryStream* s, BuildingAsset* a, int withAnchor)
{
    StreamName(s, a->name, BUILDING_NAME_SIZE);
    StreamInt32(s, &a->sizeX);
    StreamInt32(s, &a->sizeY);
    StreamInt32(s, &a->floors);
    if (withAnchor) {
        StreamInt32(s, &a->anchorX);
        StreamInt32(s, &a->anchorY);
        StreamInt32(s, &a->anchorZ);
    }
    if (!BuildingSizesFit(a))
        FailStream(s);
}

static void StreamNameList(BinaryStream* s, int32_t* count, char (*names)[BUILDING_NAME_SIZE], int32_t capacity)
{
    const int32_t n = StreamCount(s, count, capacity, BUILDING_NAME_FILE_BYTES);
    for (int32_t i = 0; i < n; ++i)
        StreamName(s, names[i], BUILDING_NAME_SIZE);
}

static void StreamBuildingLists(BinaryStream* s, BuildingAsset* a)
{
    StreamNameList(s, &a->textureNameCount, a->textureNames, MAX_BUILDING_TEXTURE_NAMES);
    StreamNameList(s, &a->blockTypeNameCount, a->blockTypeNames, MAX_BUILDING_BLOCK_TYPE_NAMES);
    StreamNameList(s, &a->buildBlockNameCount, a->buildBlockNames, MAX_BUILDING_BUILD_BLOCK_NAMES);
    StreamNameList(s, &a->itemSetNameCount, a->itemSetNames, MAX_BUILDING_ITEM_SET_NAMES);
}

// One 60-byte cell record; the file puts block and prop before buildBlock.
static void StreamBuildingCell(BinaryStream* s, BuildingCell* c)
{
    // Seven int32 fields give 28 bytes and two arrays of eight int16 give 32, together 60. The
    // order here is the stored order in both building files and archive sections.
    StreamInt32(s, &c->block);
    StreamInt32(s, &c->prop);
    StreamInt32(s, &c->buildBlock);
    StreamInt32(s, &c->wallZ);
    StreamInt32(s, &c->wallX);
    StreamInt32(s, &c->openBelow);
    StreamInt16Array(s, c->faceData, 8);
    StreamInt16Array(s, c->propFaceData, 8);
    StreamInt32(s, &c->itemSet);
}

static void StreamBuildingCells(BinaryStream* s, BuildingAsset* a)
{
    // Some callers come here without testing the stream after the header, so the sizes are checked
    // again before they serve as loop bounds.
    if (s->error || !BuildingSizesFit(a)) {
        FailStream(s);
        return;
    }
    // Widened to 64 bits before multiplying. With 3 floors, sizeY 4 and sizeX 9 there are 3 * 5 *
    // 10 = 150 cells, or 9000 bytes; a reader with fewer bytes left is refused before any cell is
    // overwritten.
    const int64_t cellCount = (int64_t)a->floors * (a->sizeY + 1) * (a->sizeX + 1);
    if (!s->writing && cellCount * BUILDING_CELL_FILE_BYTES > StreamBytesLeft(s)) {
        FailStream(s);
        return;
    }
    // The column varies fastest, then the row, then the floor. On reading, cells beyond the sizes
    // keep their earlier contents.
    for (int32_t f = 0; f < a->floors; ++f)
        for (int32_t r = 0; r <= a->sizeY; ++r)
            for (int32_t k = 0; k <= a->sizeX; ++k)
                StreamBuildingCell(s, &a->cells[f][r][k]);
}

// ===========================================================================
// FILES
// ===========================================================================

static const int32_t FIRST_VERSION_WITH_ANCHOR = 13;
static const int32_t FIRST_VERSION_WITH_POINT_GROUPS = 14;

int ReadBuildingFile(BuildingAsset* asset, BinaryStream* s, int headerOnly)
{
    // Defaults go in first because a file older than version 13 has no anchor and keeps this one.
    SetBuildingHeaderDefaults(asset);
    const int32_t version = ReadStreamInt32(s);
    if (s->error || version < BUILDING_FILE_MIN_VERSION || version > BUILDING_FILE_MAX_VERSION)
        return 0;
    StreamBuildingHeader(s, asset, version >= FIRST_VERSION_WITH_ANCHOR);
    if (s->error) {
        SetBuildingHeaderDefaults(asset);
        return 0;
    }
    // Lists and cells stay as they were, so the asset may now pair new sizes with an older
    // building's cells.
    if (headerOnly)
        return 1;
    StreamBuildingLists(s, asset);
    StreamBuildingCells(s, asset);
    // Older files end after the cells. A failed point-group read drops the groups, but the
    // building is refused only if the stream itself is in error.
    if (version >= FIRST_VERSION_WITH_POINT_GROUPS) {
        if (!SerializeMapPointGroups(asset, s))
            asset->pointGroupCount = 0;
    } else {
        asset->pointGroupCount = 0;
    }
    return s->error ? 0 : 1;
}

int LoadBuildingFile(BuildingAsset* asset, const char* name, int headerOnly)
{
    int loaded = 0;
    SetBuildingHeaderDefaults(asset);
    if (!IsSafeFileName(name)) {
        LogWorldFileProblem("building: refused the name \"%.64s\"", name ? name : "");
    } else {
        char relative[64];
        std::snprintf(relative, sizeof(relative), "building/%s.wkb", name);
        char path[MAP_FOLDER_SIZE + 64];
        MapFilePath(path, (int)sizeof(path), relative);
        // A missing building file is normal: buildings come from the world
        // archive, and the file only gives a placement's extents.
        ++buildingFileOpenCount;
        if (FILE* file = ZDOpenRegularFile(path)) {
            BinaryStream s;
            BeginFileReader(&s, file, -1);
            loaded = ReadBuildingFile(asset, &s, headerOnly);
            std::fclose(file);
            if (!loaded)
                LogWorldFileProblem("building: refused %s (wrong version, bad size or count, or too short)", path);
        }
    }
    // A failed header read resets only the sizes and anchor; lists and cells the caller did not
    // ask to load are not wiped.
    if (headerOnly) {
        if (!loaded)
            SetBuildingHeaderDefaults(asset);
        return loaded;
    }
    // A full read may have stopped halfway through the lists or cells, so nothing of it is kept.
    if (!loaded)
        ClearBuildingAsset(asset);
    ResolveBuildBlockNames();
    return loaded;
}

// The chosen version decides what is stored: below 13 the anchor is left out, below 14 the point
// groups, and loading such a file gives the default anchor or no groups.
int WriteBuildingFile(BuildingAsset* asset, const char* path, int32_t version)
{
    if (version < BUILDING_FILE_MIN_VERSION || version > BUILDING_FILE_MAX_VERSION)
        return 0;
    ByteBuffer bytes = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &bytes);
    WriteStreamInt32(&s, version);
    StreamBuildingHeader(&s, asset, version >= FIRST_VERSION_WITH_ANCHOR);
    StreamBuildingLists(&s, asset);
    StreamBuildingCells(&s, asset);
    if (version >= FIRST_VERSION_WITH_POINT_GROUPS)
        SerializeMapPointGroups(asset, &s);
    int saved = 0;
    if (s.error)
        LogWorldFileProblem("building: could not lay out %s (a size or count above its table, or no memory)", path);
    else
        saved = ZDSaveFile(path, bytes.data, (size_t)bytes.size, SAVE_MODE_SHARED);
    FreeByteBuffer(&bytes);
    return saved;
}

// ===========================================================================
// SECTION
// ===========================================================================

int SerializeBuildingSection(BuildingAsset* asset, BinaryStream* s)
{
    // Writes straight into the caller's stream, so a failure shows there as well as in the result.
    // Unlike older building files, a section has both anchor and point groups.
    if (s->writing) {
        WriteStreamInt32(s, BUILDING_SECTION_VERSION);
        StreamBuildingHeader(s, asset, 1);
        StreamBuildingLists(s, asset);
        StreamBuildingCells(s, asset);
        SerializeMapPointGroups(asset, s);
        return s->error ? 0 : 1;
    }
    SetBuildingHeaderDefaults(asset);
    const int32_t version = ReadStreamInt32(s);
    // A wrong version does not fail the stream: only the version has been read, and lists and
    // cells keep their old contents under default sizes.
    if (s->error || version != BUILDING_SECTION_VERSION)
        return 0;
    StreamBuildingHeader(s, asset, 1);
    StreamBuildingLists(s, asset);
    StreamBuildingCells(s, asset);
    if (!s->error && !SerializeMapPointGroups(asset, s))
        asset->pointGroupCount = 0;
    // The header, lists or cells may be partly read by now, so the whole asset is emptied.
    if (s->error) {
        ClearBuildingAsset(asset);
        return 0;
    }
    return 1;
}
