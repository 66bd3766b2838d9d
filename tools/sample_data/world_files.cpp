// The world files of every map a player can start, written with the game's
// own writers into <data>/data/<map>/: the practice game's "sample", the
// round and eliminator modes' "round", the world mode's "test2" and the
// versus mode's "versus" and "versus2". Each holds three build blocks
// (buildblock/*.wkl), a world archive (test.qpx) with four block sections,
// one building section per building name and two city textures (one with
// pictures, one without, which the game shows in its fallback colours), the
// file of the plain house (building/house01.wkb), and a city (city2.wkc).
//
// The city: a core of ten street-graph nodes joined by streets along both
// axes into four blocks, with a crossing of four streets, T-crossings,
// corners, a straight run and a ramp; placed buildings (plain houses, two
// corporation offices (three on the round map, whose core is paved),
// one with its safe, table, garage door and computer,
// a lab with guard points, a suit shop or corner store, a burger bar, a gun
// shop, a bank and a car dealer); texture sets with hand-placed pavement
// cells, item-set cells and two points. Around the core, streets at the
// heights of the places the game puts players and mission sites: each
// landmark on a node or street of its own height (two units below the
// landmark), and the spawn area measured from the first street's first end
// on a street one unit below it. The practice place is a paved square at
// the height of the street beside it, with no street across it: the
// traffic spreads evenly over the streets, and the outer streets are short
// pieces each keeping its own cars, so a street through the place would
// keep a dozen cars driving over the practice layout.
// The maps differ in their building names only: the round map's offices and
// corner store go by the names that map's rules look for.
//
// The writers live in the game library; the tool reaches them once it is
// linked with velmora_core (which also puts src/client on its include path).
// Until then this topic says so and writes nothing.

#include "sample_data.h"

#include <cstdio>

#if __has_include("world/city_file.h")

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "world/block_file.h"
#include "world/build_blocks.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/city_chunks.h"
#include "world/city_file.h"
#include "world/mesh_tables.h"
#include "world/world_archive.h"

namespace {

const char SAMPLE_BUILDING[] = "house01";
const char SAMPLE_LAB[] = "labtest";
// The special buildings share one small design.
const char* const SAMPLE_SHOPS[] = {"suits", "burger", "gunstore", "bank", "cardealer", "cornerstore"};

// The names the city places: the round map knows its offices and its corner
// store by other names than every other map. The round map has an office
// for each of the three teams of a Round where the other maps keep a house;
// and since that map's land is neither raised under the city nor shaped to
// its streets (it lies flat, 16 units below the city), its core is paved at
// the streets' height wherever no street runs.
struct MapNames {
    const char* office;
    const char* secondOffice;
    const char* thirdOffice;
    const char* clothes;
    int pavedGround;
};
const MapNames OTHER_MAP_NAMES = {"base01", "base02", "house01", "suits", 0};
const MapNames ROUND_MAP_NAMES = {"bc-base01", "bc-base02", "bc-base03", "cornerstore", 1};
const char* const OFFICE_NAMES[] = {"base01", "base02", "bc-base01", "bc-base02", "bc-base03"};

// A 4 x 4 checker as a PNG file: the picture of the sample's city texture.
const uint8_t CHECKER_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xF1, 0x9E, 0x7E, 0x00,
    0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xC8, 0x8B, 0x72, 0xFB, 0x3F, 0x0D, 0x88,
    0x61, 0x34, 0x03, 0x32, 0x07, 0x44, 0x33, 0x10, 0x54, 0x01, 0x00, 0x7B, 0x88, 0x22, 0x11, 0xBC, 0xCF,
    0x74, 0x63, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// A grey 4 x 4 paving stone pattern, the picture of the practice place's square.
const uint8_t PAVING_PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xF1, 0x9E, 0x7E, 0x00,
    0x00, 0x00, 0x26, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x0C, 0x08, 0xF0, 0xFB, 0xCF, 0xC3, 0xC3,
    0xC3, 0xF0, 0xE5, 0xCB, 0x17, 0x06, 0x1E, 0x1E, 0x1E, 0x06, 0x26, 0x64, 0xCE, 0x97, 0x2F, 0x5F, 0x18,
    0x98, 0x90, 0x39, 0x58, 0x55, 0x00, 0x00, 0xFD, 0xD8, 0x17, 0x19, 0xE2, 0x31, 0x74, 0x31, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};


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

// Outer walls of a sizeX x sizeY building on every floor, with composite
// wall pieces along its edge cells (the walls of the grid's extra row and
// column close the far sides).
void WallIn(BuildingAsset* a, int buildBlock)
{
    for (int f = 0; f < a->floors; ++f)
        for (int r = 0; r <= a->sizeY; ++r)
            for (int k = 0; k <= a->sizeX; ++k) {
                BuildingCell& c = a->cells[f][r][k];
                c.buildBlock = buildBlock;
                if ((r == 0 || r == a->sizeY) && k < a->sizeX)
                    c.wallZ = 3 + (k % 4);
                if ((k == 0 || k == a->sizeX) && r < a->sizeY)
                    c.wallX = 3 + (r % 4);
                if (r == a->sizeY || k == a->sizeX)
                    continue;
                if (f == 0) {
                    c.block = 0x40000000;  // floor slab, "concrete"
                    for (int i = 0; i < 8; ++i)
                        c.faceData[i] = 0;
                }
                if (r == 0 || k == 0 || r == a->sizeY - 1 || k == a->sizeX - 1)
                    c.prop = BUILDING_COMPOSITE_PROP;
                for (int i = 0; i < 8; ++i)
                    c.propFaceData[i] = 1;  // "brick"
            }
}

void NameLists(BuildingAsset* a)
{
    a->textureNameCount = 2;
    SetText(a->textureNames[0], 64, "concrete");
    SetText(a->textureNames[1], 64, "brick");
    a->blockTypeNameCount = 3;
    SetText(a->blockTypeNames[0], 64, "bc-safe01");
    SetText(a->blockTypeNames[1], 64, "basetable");
    SetText(a->blockTypeNames[2], 64, "garagedoor");
    a->buildBlockNameCount = 2;
    SetText(a->buildBlockNames[0], 64, "windowed");
    SetText(a->buildBlockNames[1], 64, "shopfront");
    a->itemSetNameCount = 2;
    SetText(a->itemSetNames[0], 64, "office");
    SetText(a->itemSetNames[1], 64, "kitchen");
}

// A corporation office: two floors of 8 x 8 cells with the safe, the table
// (turned once), a computer desk and a garage door two cells wide in its
// back row.
void DesignOffice(BuildingAsset* a, const char* name)
{
    ClearBuildingAsset(a);
    SetText(a->name, sizeof(a->name), name);
    a->sizeX = 8;
    a->sizeY = 8;
    a->floors = 2;
    a->anchorX = 0;
    a->anchorY = 0;
    a->anchorZ = 0;
    NameLists(a);
    WallIn(a, 0);
    const uint32_t BLOCK_TYPE = 0x80000000u;
    a->cells[0][1][1].prop = (int32_t)(BLOCK_TYPE | 0u);              // the safe
    a->cells[0][3][4].prop = (int32_t)(BLOCK_TYPE | (1u << 24) | 1u);  // the table
    a->cells[0][6][3].prop = (int32_t)(BLOCK_TYPE | 2u);              // the garage door
    a->cells[0][2][5].itemSet = (int32_t)((2u << 24) | 0u);
    a->cells[1][4][4].openBelow = 1;  // a stair hole
}

// The lab: one floor of 8 x 6 cells and two groups of guard points.
void DesignLab(BuildingAsset* a)
{
    ClearBuildingAsset(a);
    SetText(a->name, sizeof(a->name), SAMPLE_LAB);
    a->sizeX = 8;
    a->sizeY = 6;
    a->floors = 1;
    NameLists(a);
    WallIn(a, 0);
    a->cells[0][2][2].itemSet = (int32_t)((1u << 24) | 0u);
    a->pointGroupCount = 2;
    a->pointGroups[0].pointCount = 3;
    a->pointGroups[0].points[0] = MapPoint{Vec3{6.0f, 0.0f, 6.0f}, 0};
    a->pointGroups[0].points[1] = MapPoint{Vec3{26.0f, 0.0f, 6.0f}, 1};
    a->pointGroups[0].points[2] = MapPoint{Vec3{26.0f, 0.0f, 18.0f}, 2};
    a->pointGroups[1].pointCount = 1;
    a->pointGroups[1].points[0] = MapPoint{Vec3{14.0f, 0.0f, 14.0f}, 3};
}

// A shop: two floors of 6 x 6 cells with a counter.
void DesignShop(BuildingAsset* a, const char* name)
{
    ClearBuildingAsset(a);
    SetText(a->name, sizeof(a->name), name);
    a->sizeX = 6;
    a->sizeY = 6;
    a->floors = 2;
    NameLists(a);
    WallIn(a, 1);
    a->cells[0][2][3].prop = (int32_t)(0x80000000u | (3u << 24) | 1u);  // a counter
    a->cells[0][3][3].itemSet = (int32_t)((0u << 24) | 1u);              // "kitchen"
}

// ---- City textures ----------------------------------------------------------

// Three city textures of the map: "concrete" with the checker as its colour
// and material pictures, "brick" without pictures, "paving" in grey.
int WriteCityTextures()
{
    struct Picture {
        const char* name;
        const uint8_t* png;
        int32_t size;
    };
    const Picture pictures[] = {
        {"concrete", CHECKER_PNG, (int32_t)sizeof(CHECKER_PNG)},
        {"brick", nullptr, 0},
        {"paving", PAVING_PNG, (int32_t)sizeof(PAVING_PNG)},
    };
    const int32_t first = BUILTIN_CITY_TEXTURES;
    int ok = 1;
    for (int32_t i = 0; i < (int32_t)(sizeof pictures / sizeof pictures[0]); ++i) {
        const int32_t n = first + i;
        SetText(cityTextures[n].name, sizeof(cityTextures[n].name), pictures[i].name);
        CityTexturePng& png = cityTexturePngs[n];
        std::free(png.colourPng);
        std::free(png.materialPng);
        png = CityTexturePng{};
        if (pictures[i].png != nullptr) {
            png.colourPng = static_cast<uint8_t*>(std::malloc((size_t)pictures[i].size));
            png.materialPng = static_cast<uint8_t*>(std::malloc((size_t)pictures[i].size));
            if (!png.colourPng || !png.materialPng)
                return 0;
            std::memcpy(png.colourPng, pictures[i].png, (size_t)pictures[i].size);
            std::memcpy(png.materialPng, pictures[i].png, (size_t)pictures[i].size);
            png.colourPngSize = pictures[i].size;
            png.materialPngSize = pictures[i].size;
        }
        ok = ok && AddWorldArchiveEntry(0, pictures[i].name, ARCHIVE_TAG_CITY_TEXTURE, &n);
    }
    return ok;
}

// ---- The city -------------------------------------------------------------

int DesignCity(const MapNames& names)
{
    if (!InitCityMemory())
        return 0;
    ClearCityTables();
    cityItemSetNameCount = 2;
    SetText(cityItemSetNames[0], CITY_ITEM_SET_NAME_SIZE, "office");
    SetText(cityItemSetNames[1], CITY_ITEM_SET_NAME_SIZE, "kitchen");

    // The core: nodes 0..8 on a 3 x 3 grid (x 256, 312, 368; z 256, 288,
    // 320, so the streets fall in the naming bands), node 9 three rows up at
    // z 352, a dead end at the top of a ramp.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            cityNodes[cityNodeCount++] = CityNode{256 + 56 * i, 10, 256 + 32 * j};
    cityNodes[cityNodeCount++] = CityNode{368, 13, 352};
    // Around it (cells; the top of a street's road is at four times its
    // node's y). Every sloped street climbs one cell in at most twelve.
    const CityNode outer[] = {
        {336, 9, 324},   // 10 The Mall
        {336, 15, 384},  // 11
        {320, 15, 384},  // 12 the park above the Kamel building
        {352, 12, 376},  // 13
        {368, 12, 376},  // 14 Isle of Burgers
        {366, 15, 352},  // 15
        {366, 15, 366},  // 16 beside the practice place
        {404, 16, 378},  // 17
        {432, 16, 378},  // 18 past the City Museum
        {386, 9, 318},   // 19 Red Cube Park
        {402, 9, 318},   // 20
        {430, 11, 318},  // 21 Hondo Park
        {402, 6, 292},   // 22 the gas station
        {444, 10, 292},  // 23
        {444, 7, 252},   // 24 Rio Granary
        {470, 10, 252},  // 25
        {640, 10, 252},  // 26 the spawn area's street
        {640, 10, 236},  // 27
    };
    for (const CityNode& n : outer)
        cityNodes[cityNodeCount++] = n;
    editorStreetWidthA = 3;
    editorStreetWidthB = 3;
    // The core along x: rows 0 and 1 whole, row 2 only its first street.
    // Along z: every column from row 0 to row 2, and the ramp from node 8 to
    // 9. Node 4 is a crossing of four streets, 1, 3 and 5 T-crossings, 0, 2,
    // 6 and 7 corners, 8 a straight run and 9 a dead end. Then the outer
    // streets.
    const int32_t edges[][2] = {{0, 1},   {1, 2},   {3, 4},   {4, 5},   {6, 7},   {0, 3},   {3, 6},
                                {1, 4},   {4, 7},   {2, 5},   {5, 8},   {8, 9},   {10, 11}, {12, 11},
                                {13, 14}, {15, 16}, {17, 18}, {19, 20}, {20, 21},
                                {22, 20}, {22, 23}, {24, 23}, {24, 25}, {25, 26}, {27, 26}};
    for (const auto& e : edges)
        if (AddCityEdge(e[0], e[1]) < 0)
            return 0;

    struct Spot {
        const char* name;
        int32_t x, y, z, turns;
    };
    const Spot spots[] = {
        {SAMPLE_BUILDING, 264, 10, 264, 0}, {names.office, 276, 10, 264, 0},      {SAMPLE_LAB, 296, 10, 266, 1},
        {names.clothes, 320, 10, 264, 0},   {"burger", 334, 10, 272, 2},          {names.secondOffice, 352, 10, 266, 1},
        {"gunstore", 264, 10, 296, 0},      {"bank", 280, 10, 300, 3},            {"cardealer", 294, 10, 300, 0},
        {names.thirdOffice, 330, 10, 300, 0}, {SAMPLE_BUILDING, 348, 10, 302, 2},
        // Beside the practice place.
        {SAMPLE_BUILDING, 382, 15, 375, 0}, {SAMPLE_BUILDING, 382, 15, 358, 0},
    };
    for (const Spot& spot : spots) {
        BuildingPlacement& p = buildingPlacements[buildingPlacementCount++];
        p = BuildingPlacement{};
        SetText(p.name, sizeof(p.name), spot.name);
        p.x = spot.x;
        p.y = spot.y;
        p.z = spot.z;
        p.turns = spot.turns;
        p.buildingIndex = -1;
    }

    CityTextureSet& set = cityTextureSets[cityTextureSetCount++];
    std::memset(&set, 0, sizeof(set));
    SetText(set.name, sizeof(set.name), "pavement");
    set.partCount = 1;
    for (int k = 0; k < 8; ++k)
        SetText(set.parts[0].textureNames[k], CITY_TEXTURE_SET_NAME_SIZE, "concrete");

    CityTextureSet& plaza = cityTextureSets[cityTextureSetCount++];
    std::memset(&plaza, 0, sizeof(plaza));
    SetText(plaza.name, sizeof(plaza.name), "plaza");
    plaza.partCount = 1;
    for (int k = 0; k < 8; ++k)
        SetText(plaza.parts[0].textureNames[k], CITY_TEXTURE_SET_NAME_SIZE, "paving");

    // A strip of pavement along the first street's north side, part 1 (parts
    // count from 1 in a texture-set cell) of set 0, the practice square of
    // set 1, and two item-set cells.
    for (int x = 262; x < 274; ++x) {
        const int32_t chunk = FindOrAddCityChunk(0, x, 10, 262);
        if (chunk < 0)
            return 0;
        cityChunks[chunk].textureSetCells[(10 & 7) * 64 + (262 & 7) * 8 + (x & 7)] = 0 | (1 << TEXTURE_SET_PART_SHIFT);
    }
    // The practice place's square (the place is at cell 377, 370), its top
    // level with the street to its west.
    for (int z = 360; z <= 380; ++z)
        for (int x = 370; x <= 388; ++x) {
            const int32_t chunk = FindOrAddCityChunk(0, x, 14, z);
            if (chunk < 0)
                return 0;
            cityChunks[chunk].textureSetCells[(14 & 7) * 64 + (z & 7) * 8 + (x & 7)] = 1 | (1 << TEXTURE_SET_PART_SHIFT);
        }
    // The round map's ground: its land lies flat, 16 units below the city,
    // so every cell of the core that no street takes is paved at the
    // offices' floor (cell 9, top at 40), the street's own height. The
    // members, the team cars and the phones stand on it in front of the
    // offices, and a player walks from his base to any street on it instead
    // of falling off the edge of a patch. A street takes the cells from four
    // before its middle line to three past it (its curbs included), and its
    // ends reach four cells past its nodes, over the crossings.
    struct Band {
        int32_t axis;            // 0: along x at line z; 1: along z at line x
        int32_t line, from, to;  // the middle line and the span along it
    };
    const Band streetBands[] = {
        {0, 256, 252, 372}, {0, 288, 252, 372}, {0, 320, 252, 316},
        {1, 256, 252, 324}, {1, 312, 252, 324}, {1, 368, 252, 356}, {1, 336, 320, 388},
    };
    constexpr int32_t GROUND_X0 = 244, GROUND_X1 = 380, GROUND_Z0 = 244, GROUND_Z1 = 332;
    for (int32_t z = GROUND_Z0; names.pavedGround && z <= GROUND_Z1; ++z)
        for (int32_t x = GROUND_X0; x <= GROUND_X1; ++x) {
            bool street = false;
            for (const Band& b : streetBands) {
                const int32_t across = b.axis == 0 ? z : x;
                const int32_t along = b.axis == 0 ? x : z;
                street = street || (across >= b.line - 4 && across <= b.line + 3 && along >= b.from && along <= b.to);
            }
            if (street)
                continue;
            const int32_t chunk = FindOrAddCityChunk(0, x, 9, z);
            if (chunk < 0)
                return 0;
            cityChunks[chunk].textureSetCells[(9 & 7) * 64 + (z & 7) * 8 + (x & 7)] = 0 | (1 << TEXTURE_SET_PART_SHIFT);
        }
    SetCityChunkItemSetCell(0, 300, 11, 280, 1);
    SetCityChunkItemSetCell(0, 301, 11, 280, (2 << 24) | 0);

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

int WriteMapWorld(const char* mapFolder, int roundMap)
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
    int sections = WriteBlockSections() && AddWorldArchiveEntry(0, SAMPLE_BUILDING, ARCHIVE_TAG_BUILDING, building);
    for (const char* office : OFFICE_NAMES) {
        DesignOffice(building, office);
        sections = sections && AddWorldArchiveEntry(0, office, ARCHIVE_TAG_BUILDING, building);
    }
    DesignLab(building);
    sections = sections && AddWorldArchiveEntry(0, SAMPLE_LAB, ARCHIVE_TAG_BUILDING, building);
    for (const char* shop : SAMPLE_SHOPS) {
        DesignShop(building, shop);
        sections = sections && AddWorldArchiveEntry(0, shop, ARCHIVE_TAG_BUILDING, building);
    }
    sections = sections && WriteCityTextures();
    const int closed = CloseWorldArchive(0);
    if (!sections || !closed)
        return 0;
    DesignBuilding(building);  // the house stays the loaded building

    return DesignCity(roundMap ? ROUND_MAP_NAMES : OTHER_MAP_NAMES) && WriteCityFile(CITY_FILE_NAME);
}

int WriteSampleWorld(const char* mapFolder)
{
    return WriteMapWorld(mapFolder, 0);
}

int WriteWorldFiles(const SampleDataOptions& options)
{
    for (const SampleMap& map : SAMPLE_MAPS) {
        const std::string folder = options.dataDir + "/data/" + map.name;
        if (!WriteMapWorld(folder.c_str(), map.roundMap)) {
            std::fprintf(stderr, "make_sample_data: writing the world files into %s failed\n", folder.c_str());
            return 0;
        }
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
