// The sample map's world files, written with the game's own writers into
// <data>/sample/: three build blocks (buildblock/*.wkl), a world archive
// (test.qpx) with four block sections and the building "house01", that
// building's file (building/house01.wkb), and a small city (city2.wkc) of six
// street-graph nodes, their edges, two placements of the building, a texture
// set with hand-placed pavement cells, item-set cells and two points.
//
// The writers live in the game library; the tool reaches them once it is
// linked with velmora_core (which also puts src/client on its include path).
// Until then this topic says so and writes nothing.

#include "sample_data.h"

#include <cstdio>

#if __has_include("world/city_file.h")

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "world/block_file.h"
#include "world/build_blocks.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/city_chunks.h"
#include "world/city_file.h"
#include "world/world_archive.h"

namespace {

const char SAMPLE_MAP[] = "sample";
const char SAMPLE_BUILDING[] = "house01";

void SetText(char* block, size_t size, const char* text)
{
    std::memset(block, 0, size);
    std::snprintf(block, size, "%s", text);
}

// ---- Build blocks ---------------------------------------------------------

// Panel p of a block: openings grow with p so that every panel differs.
void DesignPanel(BuildBlockPanel* panel, int style, int p)
{
    *panel = BuildBlockPanel{};
    panel->kind = style == 2 && p >= 8 ? 1 : 0;
    if (style == 0)
        return;  // plain wall, no opening
    const float width = 0.25f + 0.03125f * (float)(p % 8);
    panel->openingWidth = width;
    panel->openingOffset = 0.5f * (1.0f - width);
    panel->openingBottom = style == 1 ? 0.375f : 0.0f;  // window sill or door at the foot
    panel->openingHeight = style == 1 ? 0.375f : 0.75f;
    panel->quadCount = 1;  // the glass behind the opening
    panel->quads[0] = PanelQuad{0, panel->openingOffset, width, panel->openingBottom, panel->openingHeight};
    panel->boxCount = 1;   // a sill or a lintel
    panel->boxes[0] = PanelBox{1, panel->openingOffset - 0.0625f, width + 0.125f,
                               style == 1 ? 0.3125f : 0.75f, 0.0625f};
}

int WriteBuildBlocks()
{
    const char* names[3] = {"plain", "windowed", "shopfront"};
    for (int b = 0; b < 3; ++b) {
        BuildBlock& block = buildBlocks[b];
        SetText(block.name, sizeof(block.name), names[b]);
        for (int p = 0; p < BUILD_BLOCK_PANELS; ++p)
            DesignPanel(&block.panels[p], b, p);
        if (!SaveBuildBlock(names[b], b))
            return 0;
    }
    return 1;
}

// ---- Block geometries -----------------------------------------------------

void AddBox(Vec3 low, Vec3 high, int32_t material, int32_t faceMask)
{
    BlockSectionBox& box = blockBoxes[blockBoxCount++];
    const float xs[2] = {low.x, high.x}, ys[2] = {low.y, high.y}, zs[2] = {low.z, high.z};
    // Corner order of the box builder: 0 (0,0,0) 1 (1,0,0) 2 (1,0,1) 3 (0,0,1), then the top.
    static const int CORNER[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                     {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c)
        box.corners[c] = Vec3{xs[CORNER[c][0]], ys[CORNER[c][1]], zs[CORNER[c][2]]};
    for (int w = 0; w < 6; ++w)
        box.words[w] = material;
    box.faceMask = faceMask;
}

void StartGeometry(int32_t sizeX, int32_t sizeY, int32_t sizeZ)
{
    ClearBlockGeometry();
    blockGeometry.sizeX = sizeX;
    blockGeometry.sizeY = sizeY;
    blockGeometry.sizeZ = sizeZ;
}

int AddBlockSection(const char* name)
{
    return AddWorldArchiveEntry(0, name, ARCHIVE_TAG_BLOCK, nullptr);
}

int WriteBlockSections()
{
    // A safe: a body and a door plate.
    StartGeometry(1, 1, 1);
    AddBox(Vec3{0.125f, 0.0f, 0.125f}, Vec3{0.875f, 0.75f, 0.875f}, 2, 0x3F);
    AddBox(Vec3{0.25f, 0.125f, 0.0625f}, Vec3{0.75f, 0.625f, 0.125f}, 3, 0x3E);
    if (!AddBlockSection("bc-safe01"))
        return 0;

    // A table: top and four legs.
    StartGeometry(1, 1, 1);
    AddBox(Vec3{0.0625f, 0.4375f, 0.0625f}, Vec3{0.9375f, 0.5f, 0.9375f}, 1, 0x3F);
    const float legs[4][2] = {{0.125f, 0.125f}, {0.8125f, 0.125f}, {0.125f, 0.8125f}, {0.8125f, 0.8125f}};
    for (const auto& leg : legs)
        AddBox(Vec3{leg[0], 0.0f, leg[1]}, Vec3{leg[0] + 0.0625f, 0.4375f, leg[1] + 0.0625f}, 1, 0x1E);
    if (!AddBlockSection("basetable"))
        return 0;

    // A garage door two cells wide: a thin panel with covered top.
    StartGeometry(2, 1, 1);
    blockGeometry.ceiling = 1;
    AddBox(Vec3{0.0f, 0.0f, 0.4375f}, Vec3{2.0f, 1.0f, 0.5625f}, 2, 0x3F);
    if (!AddBlockSection("garagedoor"))
        return 0;

    // An arch: one curved patch (degree 2 across, degree 1 along) over a
    // covered floor.
    StartGeometry(1, 1, 1);
    blockGeometry.floor = 1;
    blockGeometry.patchCount = 1;
    BlockSectionPatch& p = blockPatches[0];
    p = BlockSectionPatch{};
    p.degreeU = 2;
    p.stepsU = 6;
    p.degreeV = 1;
    p.stepsV = 1;
    p.material = 1;
    p.autoProjection = 1;
    const float heights[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            p.points[4 * i + j] = Vec3{(float)j / 3.0f, heights[j], (float)i / 3.0f};
            p.texCoords[4 * i + j][0] = (float)j / 3.0f;
            p.texCoords[4 * i + j][1] = (float)i / 3.0f;
        }
    return AddBlockSection("arch");
}

// ---- The building ---------------------------------------------------------

void DesignBuilding(BuildingAsset* a)
{
    ClearBuildingAsset(a);
    SetText(a->name, sizeof(a->name), SAMPLE_BUILDING);
    a->sizeX = 7;
    a->sizeY = 7;
    a->floors = 2;
    a->anchorX = 0;
    a->anchorY = 0;
    a->anchorZ = 0;
    a->textureNameCount = 2;
    SetText(a->textureNames[0], 64, "concrete");
    SetText(a->textureNames[1], 64, "brick");
    a->blockTypeNameCount = 2;
    SetText(a->blockTypeNames[0], 64, "bc-safe01");
    SetText(a->blockTypeNames[1], 64, "basetable");
    a->buildBlockNameCount = 2;
    SetText(a->buildBlockNames[0], 64, "windowed");
    SetText(a->buildBlockNames[1], 64, "plain");
    a->itemSetNameCount = 1;
    SetText(a->itemSetNames[0], 64, "office");

    const uint32_t BLOCK_TYPE = 0x80000000u;
    for (int f = 0; f < a->floors; ++f)
        for (int r = 0; r <= a->sizeY; ++r)
            for (int k = 0; k <= a->sizeX; ++k) {
                BuildingCell& c = a->cells[f][r][k];
                const int inside = r < a->sizeY && k < a->sizeX;
                c.buildBlock = f == 0 ? 0 : 1;
                // Walls on the low-z edge of rows 0 and sizeY, the low-x edge
                // of columns 0 and sizeX (the grid's extra row and column).
                if ((r == 0 || r == a->sizeY) && k < a->sizeX)
                    c.wallZ = 3 + (k % 4);
                if ((k == 0 || k == a->sizeX) && r < a->sizeY)
                    c.wallX = 3 + (r % 4);
                if (!inside)
                    continue;
                if (f == 0) {
                    c.block = 0x40000000;  // floor slab
                    for (int i = 0; i < 8; ++i)
                        c.faceData[i] = 0;  // "concrete"
                }
                const int edge = r == 0 || k == 0 || r == a->sizeY - 1 || k == a->sizeX - 1;
                if (edge)
                    c.prop = BUILDING_COMPOSITE_PROP;
                for (int i = 0; i < 8; ++i)
                    c.propFaceData[i] = 1;  // "brick"
                if (f == 1)
                    c.openBelow = r == 3 && k == 3;  // a stair hole
            }
    a->cells[0][1][1].prop = (int32_t)(BLOCK_TYPE | 0u);              // the safe
    a->cells[0][3][4].prop = (int32_t)(BLOCK_TYPE | (1u << 24) | 1u);  // the table, turned once
    a->cells[0][3][5].itemSet = (int32_t)((1u << 24) | 0u);            // office items, turned once

    a->pointGroupCount = 1;
    a->pointGroups[0].pointCount = 2;
    a->pointGroups[0].points[0] = MapPoint{Vec3{8.0f, 0.0f, 8.0f}, 0};
    a->pointGroups[0].points[1] = MapPoint{Vec3{20.0f, 0.0f, 12.0f}, 1};
}

// ---- The city -------------------------------------------------------------

int DesignCity()
{
    if (!InitCityMemory())
        return 0;
    ClearCityTables();
    cityItemSetNameCount = 2;
    SetText(cityItemSetNames[0], CITY_ITEM_SET_NAME_SIZE, "office");
    SetText(cityItemSetNames[1], CITY_ITEM_SET_NAME_SIZE, "kitchen");

    // Nodes on a 3 x 2 grid; edges join neighbours (lower node first).
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            cityNodes[cityNodeCount++] = CityNode{256 + 56 * i, 10, 256 + 32 * j};
    editorStreetWidthA = 3;
    editorStreetWidthB = 3;
    for (int n = 0; n < 6; ++n) {
        if (n % 3 < 2 && AddCityEdge(n, n + 1) < 0)
            return 0;
        if (n < 3 && AddCityEdge(n, n + 3) < 0)
            return 0;
    }

    const int32_t spots[2][4] = {{266, 10, 264, 0}, {322, 10, 264, 1}};
    for (const auto& spot : spots) {
        BuildingPlacement& p = buildingPlacements[buildingPlacementCount++];
        p = BuildingPlacement{};
        SetText(p.name, sizeof(p.name), SAMPLE_BUILDING);
        p.x = spot[0];
        p.y = spot[1];
        p.z = spot[2];
        p.turns = spot[3];
        p.buildingIndex = -1;
    }

    CityTextureSet& set = cityTextureSets[cityTextureSetCount++];
    std::memset(&set, 0, sizeof(set));
    SetText(set.name, sizeof(set.name), "pavement");
    set.partCount = 1;
    for (int k = 0; k < 8; ++k)
        SetText(set.parts[0].textureNames[k], CITY_TEXTURE_SET_NAME_SIZE, "concrete");

    // A strip of pavement along the first street's north side, part 1 (parts
    // count from 1 in a texture-set cell), and two item-set cells.
    for (int x = 262; x < 274; ++x) {
        const int32_t chunk = FindOrAddCityChunk(0, x, 10, 262);
        if (chunk < 0)
            return 0;
        cityChunks[chunk].textureSetCells[(10 & 7) * 64 + (262 & 7) * 8 + (x & 7)] = 0 | (1 << TEXTURE_SET_PART_SHIFT);
    }
    SetCityChunkItemSetCell(0, 300, 11, 270, 1);
    SetCityChunkItemSetCell(0, 301, 11, 270, (2 << 24) | 0);

    cityPointCount = 2;
    cityPoints[0] = Vec3{1100.0f, 44.0f, 1050.0f};
    cityPoints[1] = Vec3{1300.0f, 44.0f, 1100.0f};
    return 1;
}

// Enters the map folder for the time of the writing (the writers use paths
// relative to it, as the game's readers do) and comes back.
class FolderVisit
{
public:
    explicit FolderVisit(const std::string& folder)
    {
        if (getcwd(previous, sizeof(previous)) && chdir(folder.c_str()) == 0)
            entered = 1;
    }
    ~FolderVisit()
    {
        if (entered && chdir(previous) != 0)
            std::fprintf(stderr, "make_sample_data: cannot return to %s\n", previous);
    }
    int entered = 0;

private:
    char previous[4096] = {};
};

}  // namespace

int WriteSampleWorld(const char* mapFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(std::string(mapFolder) + "/buildblock", ec);
    std::filesystem::create_directories(std::string(mapFolder) + "/building", ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_data: cannot make %s\n", mapFolder);
        return 0;
    }
    FolderVisit visit(mapFolder);
    if (!visit.entered)
        return 0;

    if (!WriteBuildBlocks())
        return 0;

    BuildingAsset* building = &loadedBuilding;
    DesignBuilding(building);
    if (!WriteBuildingFile(building, "building/house01.wkb", BUILDING_FILE_MAX_VERSION))
        return 0;

    if (!OpenWorldArchiveAt(0, WORLD_ARCHIVE_FILE_NAME, 1))
        return 0;
    const int sections = WriteBlockSections() && AddWorldArchiveEntry(0, SAMPLE_BUILDING, ARCHIVE_TAG_BUILDING, building);
    const int closed = CloseWorldArchive(0);
    if (!sections || !closed)
        return 0;

    return DesignCity() && WriteCityFile(CITY_FILE_NAME);
}

int WriteWorldFiles(const SampleDataOptions& options)
{
    const std::string folder = options.dataDir + "/" + SAMPLE_MAP;
    if (!WriteSampleWorld(folder.c_str())) {
        std::fprintf(stderr, "make_sample_data: writing the world files into %s failed\n", folder.c_str());
        return 0;
    }
    return 1;
}

#else

int WriteWorldFiles(const SampleDataOptions& options)
{
    std::fprintf(stderr,
                 "make_sample_data: world files for %s skipped: the tool is not linked with the game library "
                 "(velmora_core)\n",
                 options.dataDir.c_str());
    return 1;
}

#endif
