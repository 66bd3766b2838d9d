// Level generation from whole maps: the sample map's city, the test course
// map's item sets, the solo building, refused and missing map folders, the practice
// game's level step, and the GPU steps under a real GL context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "city_fixture.h"
#include "draw/batch.h"
#include "game/level_generation.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "foundation/hash_sort.h"
#include "game/solo_rebuild.h"
#include "gpu/texture_table.h"
#include "models/item_sets.h"
#include "sim/game_state.h"
#include "sim/solo_rebuild.h"
#include "support/captured_log.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "world/block_type_setup.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/cell_edit.h"
#include "world/brick_mesh.h"
#include "world/city_chunks.h"
#include "world/city_file.h"
#include "world/map_folder.h"
#include "world/mesh_tables.h"
#include "world/terrain.h"
#include "world/world_archive.h"
#include "world/world_memory.h"

namespace {

uint32_t Crc(uint32_t crc, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        crc = crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// What a generated level amounts to, in numbers that a golden value can pin.
struct LevelSummary {
    int32_t intersections, streets, placed, bricks, wallLayers, cityTextures, parking0;
    uint32_t streetCrc, intersectionCrc, cellCrc, placedCrc, landCrc;
    float land[3], terrain[3];
    Vec3 spawn;

    bool operator==(const LevelSummary& o) const { return std::memcmp(this, &o, sizeof(o)) == 0; }
};

LevelSummary Summarise()
{
    LevelSummary s;
    std::memset(&s, 0, sizeof(s));
    s.intersections = intersectionCount;
    s.streets = streetCount;
    s.placed = placedBuildingCount;
    s.wallLayers = wallTextureLayerCount;
    s.cityTextures = usedCityTextureCount;
    s.parking0 = corporations[0].parkingSlotCount;
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < streetCount; ++i) {
        const Street& t = streets[i];
        // Everything the generation sets; the traffic fields are the traffic
        // update's.
        crc = Crc(crc, &t, offsetof(Street, driverCount));
    }
    s.streetCrc = ~crc;
    crc = 0xFFFFFFFFu;
    for (int i = 0; i < intersectionCount; ++i)
        crc = Crc(crc, &intersections[i], sizeof(Intersection));
    s.intersectionCrc = ~crc;
    crc = 0xFFFFFFFFu;
    for (int b = 0; b < MAX_BRICKS; ++b) {
        const Brick& k = bricks[b];
        if (!k.inUse)
            continue;
        ++s.bricks;
        crc = Crc(crc, &k.map, sizeof(k.map));
        crc = Crc(crc, &k.brickX, 3 * sizeof(int32_t));
        crc = Crc(crc, k.cells, sizeof(k.cells));
        crc = Crc(crc, k.faceData, sizeof(k.faceData));
        crc = Crc(crc, k.props, sizeof(k.props));
        crc = Crc(crc, k.fixtures, sizeof(k.fixtures));
        crc = Crc(crc, k.itemSets, sizeof(k.itemSets));
    }
    s.cellCrc = ~crc;
    crc = 0xFFFFFFFFu;
    for (int i = 0; i < placedBuildingCount; ++i)
        crc = Crc(crc, &placedBuildings[i], sizeof(PlacedBuilding));
    s.placedCrc = ~crc;
    s.landCrc = ~Crc(0xFFFFFFFFu, landMask, sizeof(uint16_t) * LAND_MASK_SIZE * LAND_MASK_SIZE);
    s.land[0] = landHeights[260 * LAND_SIZE + 300];  // under the first street
    s.land[1] = landHeights[265 * LAND_SIZE + 297];  // under the lab
    s.land[2] = landHeights[100 * LAND_SIZE + 100];  // outside the city
    s.terrain[0] = GetTerrainHeight(4 * (300 + 1024), 4 * (260 + 1024));
    s.terrain[1] = GetTerrainHeight(4 * (420 + 1024), 4 * (420 + 1024));
    s.terrain[2] = GetTerrainHeight(5000, 5000);
    s.spawn = spawnArea.origin;
    return s;
}

void Print(const char* what, const LevelSummary& s)
{
    std::printf("%s: {%d, %d, %d, %d, %d, %d, %d, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, 0x%08Xu, {%.9g, %.9g, %.9g}, "
                "{%.9g, %.9g, %.9g}, {%.9g, %.9g, %.9g}}\n",
                what, s.intersections, s.streets, s.placed, s.bricks, s.wallLayers, s.cityTextures, s.parking0,
                s.streetCrc, s.intersectionCrc, s.cellCrc, s.placedCrc, s.landCrc, s.land[0], s.land[1], s.land[2],
                s.terrain[0], s.terrain[1], s.terrain[2], s.spawn.x, s.spawn.y, s.spawn.z);
}

// Counts, CRCs of the street, intersection, cell, placed-building and
// land-mask tables, land and terrain samples and the spawn origin of the
// sample map's level.
#define SAMPLE_GOLDEN                                                                                            \
    LevelSummary{28, 25, 8, 271, 8, 3, 8, 0x46991F05u, 0xF0A92A91u, 0xA1A066CBu, 0x7D25E7B9u, 0x73F007EBu, {36, 40, 0}, \
                 {23.875f, 23.875f, 11.75f}, {2504, 41, 1000}}

// The same for the test course's map.
#define TEST2_GOLDEN                                                                                             \
    LevelSummary{28, 25, 8, 273, 8, 3, 8, 0x46991F05u, 0xF0A92A91u, 0x0EB8F03Cu, 0x7D25E7B9u, 0x73F007EBu, {36, 40, 0}, \
                 {23.875f, 23.875f, 11.75f}, {2504, 41, 1000}}

class GenerateWorldTest : public CityGenerationTest {
protected:
    void SetUp() override
    {
        CityGenerationTest::SetUp();
        const char* data = std::getenv("VELMORA_DATA_DIR");
        ASSERT_NE(data, nullptr) << "VELMORA_DATA_DIR names the sample data set";
        ASSERT_TRUE(inData.Enter(data)) << data;
        // The sample's item sets, as the asset loader would have loaded them
        // (the building files resolve the names, the city by the records).
        const char* names[3] = {"kitchen", "office", "street"};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(itemSets[i].name, sizeof(itemSets[i].name), "%s", names[i]);
            std::snprintf(loadedItemSetNames[i], sizeof(loadedItemSetNames[i]), "%s", names[i]);
        }
        itemSets[1].entryCount = 2;
        itemSets[1].entries[0].typeIndex = ITEM_TYPE_COMPUTER;
        itemSets[1].entries[1].typeIndex = 3;
        itemSetCount = 3;
        loadedItemSetCount = 3;
        isHost = 1;
    }
    void TearDown() override
    {
        inData.Leave();
        CityGenerationTest::TearDown();
        ResetBuildingRecords();
        ZDResetTextures();
    }
    static void Choose(const char* map)
    {
        std::snprintf(mapName, sizeof(mapName), "%s", map);
        isRoundMap = std::strcmp(map, "round") == 0;
    }

    CwdScope inData;
};

}  // namespace

TEST_F(GenerateWorldTest, TheSampleMapBecomesACity)
{
    Choose("sample");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(worldReady, 1);
    EXPECT_STREQ(MapFolder(), "");  // nothing is left pointing into the map

    // The street graph: the core's ten nodes and twelve streets along both
    // axes, twenty nodes and fifteen streets around it.
    ASSERT_EQ(intersectionCount, 28);
    ASSERT_EQ(streetCount, 25);
    EXPECT_STREQ(streets[0].name, "First Street");
    EXPECT_STREQ(streets[2].name, "Second Street");
    EXPECT_STREQ(streets[5].name, "Alder Ave");
    EXPECT_STREQ(streets[9].name, "Cedar Ave");
    int kinds[5] = {};  // the core's intersections by street count
    for (int i = 0; i < 10; ++i) {
        int n = 0;
        for (int s = 0; s < 4; ++s)
            n += intersections[i].streets[s] >= 0;
        ++kinds[n];
    }
    EXPECT_EQ(kinds[1], 1);  // the dead end
    EXPECT_EQ(kinds[2], 5);  // four corners and the straight run
    EXPECT_EQ(kinds[3], 3);
    EXPECT_EQ(kinds[4], 1);
    // Widened extents and boxes: the crossing of four at node 4.
    EXPECT_EQ(intersections[4].extents[0], 4);
    EXPECT_FLOAT_EQ(intersections[4].boxMin.x, 4.0f * (312 - 4));
    EXPECT_EQ(streets[0].laneCount, 6);
    EXPECT_EQ(cityExtents.minX, 256);
    EXPECT_EQ(cityExtents.maxX, 640);
    EXPECT_EQ(cityExtents.minZ, 236);
    EXPECT_EQ(cityExtents.maxZ, 384);

    // Four-way lights at node 4 (Intersection 4 in bits 12-23).
    EXPECT_EQ(Fixture(312 + 3, 10, 288 + 3), (4 << 12) | 1);

    // The ramp up to the dead end: period 10, first ramp cell at z 321.
    EXPECT_EQ(Cell(368, 10, 321), Block(slopeSurfaceTypes[10][1][0]));

    // The placed buildings with records, in placement order.
    ASSERT_EQ(placedBuildingCount, 8);
    const int32_t recordKinds[8] = {BUILDING_OFFICE,   BUILDING_LAB,  BUILDING_SUIT_SHOP,  BUILDING_BURGER_BAR,
                                    BUILDING_OFFICE,   BUILDING_GUN_SHOP, BUILDING_BANK, BUILDING_CAR_DEALER};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(placedBuildings[i].kind, recordKinds[i]) << i;
    const PlacedBuilding& office = placedBuildings[0];
    EXPECT_EQ(office.corporation, 0);
    EXPECT_FLOAT_EQ(office.position.x, 4.0f * 276);
    EXPECT_FLOAT_EQ(office.position.z, 4.0f * 264);
    EXPECT_EQ(office.computerCount, 1);  // the "office" set holds one computer
    EXPECT_EQ(office.streetA, 0);  // nearest node 0: First Street and Alder Ave
    EXPECT_EQ(office.streetB, 5);
    // The lab (anchor (4, 0, 4)) at (296, 10, 266), turned once: origin
    // (4 (p.x + az + 1), 4 (p.y - ay), 4 (p.z - ax)).
    const PlacedBuilding& lab = placedBuildings[1];
    EXPECT_FLOAT_EQ(lab.position.x, 4.0f * (296 + 4 + 1));
    EXPECT_FLOAT_EQ(lab.position.y, 40.0f);
    EXPECT_FLOAT_EQ(lab.position.z, 4.0f * (266 - 4));
    EXPECT_NEAR(lab.orientation.m[2], 1.0f, 1e-6f);
    EXPECT_NEAR(lab.orientation.m[6], -1.0f, 1e-6f);
    EXPECT_EQ(lab.pointGroupCount, 2);
    EXPECT_EQ(lab.pointGroups[0].turns, 1);
    EXPECT_EQ(placedBuildings[2].offerCount, 5);  // suits, on the host
    EXPECT_EQ(placedBuildings[3].offerCount, 1);  // burger
    EXPECT_EQ(placedBuildings[4].corporation, 1);  // the second office

    // The office: its door, parking and heading.
    const Corporation& corp = corporations[0];
    EXPECT_EQ(corp.parkingSlotCount, 8);
    EXPECT_FLOAT_EQ(corp.baseHeading, 3.1415927f);
    EXPECT_EQ(corp.garageDoors[0].x, 276 + 3);
    EXPECT_EQ(corp.garageDoors[0].z, 264 + 6);
    EXPECT_EQ(Fixture(276 + 3, 10, 264 + 6), corp.garageDoors[0].side * 1024 + 6);
    EXPECT_GT(corp.safeBoxMax.x, corp.safeBoxMin.x);

    // Wall layers from the buildings' walls; city textures from the archive.
    EXPECT_GT(wallTextureLayerCount, 0);
    ASSERT_EQ(usedCityTextureCount, 3);
    EXPECT_STREQ(cityTextures[4].name, "concrete");
    EXPECT_STREQ(cityTextures[5].name, "brick");
    EXPECT_STREQ(cityTextures[6].name, "paving");
    EXPECT_EQ(cityTexturePngs[4].colourPngSize, 82);
    EXPECT_EQ(cityTexturePngs[5].colourPngSize, 0);
    EXPECT_GT(cityTexturePngs[6].colourPngSize, 0);

    // The texture-set pavement, the item-set cells and the race points.
    EXPECT_EQ(Cell(262, 10, 262) & 0xE0000000u, 0x40000000u);
    EXPECT_EQ(Face(262, 10, 262, 0), 4);  // "concrete" is city texture 4
    // The practice place's square: paving at the height of the streets
    // around it, the ground under it raised to its top.
    EXPECT_EQ(Cell(377, 14, 370) & 0xE0000000u, 0x40000000u);
    EXPECT_EQ(Face(377, 14, 370, 0), 6);
    // City item-set names 0 "office" and 1 "kitchen" map to the loaded sets 1
    // and 0; the turns stay.
    EXPECT_EQ(GetItemSetCell(0, 300, 11, 280), 0);
    EXPECT_EQ(GetItemSetCell(0, 301, 11, 280), (2 << 24) | 1);
    EXPECT_EQ(raceCheckpoints.count, 2);
    EXPECT_FLOAT_EQ(raceCheckpoints.points[1].x, 1300.0f);
    // The spawn area, from the first street's first end.
    EXPECT_FLOAT_EQ(spawnArea.origin.x, 1024.0f + 1480.0f);
    EXPECT_FLOAT_EQ(spawnArea.origin.y, 41.0f);
    EXPECT_FLOAT_EQ(spawnArea.origin.z, 1024.0f - 24.0f);
    EXPECT_FLOAT_EQ(spawnArea.size.x, 16.0f);

    // The golden summary, and the same level again from a second generation.
    const LevelSummary first = Summarise();
    Print("sample", first);
    const LevelSummary golden = SAMPLE_GOLDEN;
    EXPECT_TRUE(first == golden);
    ASSERT_EQ(GenerateWorld(), 0);
    const LevelSummary second = Summarise();
    EXPECT_TRUE(first == second);
}

TEST_F(GenerateWorldTest, TheTestCourseMapHasACityAndItsOwnItemSetsAndTrack)
{
    Choose("test2");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(worldReady, 1);
    EXPECT_EQ(intersectionCount, 28);
    EXPECT_EQ(streetCount, 25);
    EXPECT_EQ(placedBuildingCount, 8);
    for (int x : {407, 408})
        for (int z : {367, 368})
            EXPECT_EQ(GetItemSetCell(0, x, 17, z), 2) << x << "," << z;
    // The spawn area from the first street, as on the sample map.
    EXPECT_FLOAT_EQ(spawnArea.origin.x, 1024.0f + 1480.0f);
    EXPECT_FLOAT_EQ(spawnArea.origin.y, 41.0f);
    EXPECT_FLOAT_EQ(spawnArea.origin.z, 1024.0f - 24.0f);
    // The game reset then lays the course.
    BuildTestTrack();
    EXPECT_EQ(trackPieceCount, TEST_TRACK_CURVE_PIECES + TEST_QUAD_LOOP_TILES);
    const LevelSummary first = Summarise();
    Print("test2", first);
    const LevelSummary golden = TEST2_GOLDEN;
    EXPECT_TRUE(first == golden);
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_TRUE(Summarise() == first);
}

TEST_F(GenerateWorldTest, AnotherMapLeavesNothingOfThePreviousCity)
{
    Choose("sample");
    GenerateWorld();
    ASSERT_EQ(streetCount, 25);
    struct Case {
        const char* map;
        const char* why;
    };
    const Case cases[] = {
        {"nosuchmap", "a map without a folder"},
        {"../data/sample", "a name that is not a file name"},
        {".hidden", "a name starting with a dot"},
        {"", "no name"},
    };
    for (const Case& c : cases) {
        Choose(c.map);
        ASSERT_EQ(GenerateWorld(), 0) << c.why;
        EXPECT_EQ(worldReady, 1) << c.why;
        EXPECT_EQ(cityNodeCount, 0) << c.why;
        EXPECT_EQ(buildingPlacementCount, 0) << c.why;
        EXPECT_EQ(intersectionCount, 0) << c.why;
        EXPECT_EQ(streetCount, 0) << c.why;
        EXPECT_EQ(placedBuildingCount, 0) << c.why;
        EXPECT_EQ(usedCityTextureCount, 0) << c.why;
        EXPECT_EQ(worldArchives[0].header.entryCount, 0) << c.why;
        EXPECT_STREQ(streets[0].name, "") << c.why;
        EXPECT_EQ(corporations[0].parkingSlotCount, 0) << c.why;
        EXPECT_FLOAT_EQ(spawnArea.origin.x, 1016.0f) << c.why;
        EXPECT_STREQ(MapFolder(), "") << c.why;
    }
}

TEST_F(GenerateWorldTest, TheSoloGamePlacesItsOneBuildingAsAnOffice)
{
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "house01");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(streetCount, 0);
    EXPECT_EQ(intersectionCount, 0);
    ASSERT_EQ(placedBuildingCount, 1);
    EXPECT_EQ(placedBuildings[0].kind, BUILDING_OFFICE);
    EXPECT_EQ(placedBuildings[0].corporation, 0);
    EXPECT_EQ(corporations[0].parkingSlotCount, 8);
    // house01 has its anchor at (0, 0, 0): the building stands from (36, 6, 36).
    EXPECT_EQ(Cell(36, 6, 36) & 0xE0000000u, 0x40000000u);
    EXPECT_EQ(GetItemSetCell(0, 407, 17, 367), 0);
    EXPECT_FLOAT_EQ(spawnArea.origin.x, 4.0f * 36 - 8.0f);
    EXPECT_FLOAT_EQ(spawnArea.origin.y, 25.0f);
}

// A map without a city file keeps the city its tables hold when they hold
// this map's city (edited in place), and is never given another map's.
TEST_F(GenerateWorldTest, AMapWithoutACityFileKeepsItsOwnCityOnly)
{
    TempDir maps;
    maps.write("data/draft/.keep", "");
    maps.write("data/other/.keep", "");
    CwdScope inMaps(maps.path());
    Choose("draft");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(streetCount, 0);

    // A street laid into the draft's city in place, as the editor lays one.
    ASSERT_EQ(InitCityMemory(), 1);
    cityNodeCount = 2;
    cityNodes[0] = CityNode{300, 10, 280};
    cityNodes[1] = CityNode{340, 10, 280};
    ASSERT_EQ(AddCityEdge(0, 1), 0);
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(cityNodeCount, 2);
    EXPECT_EQ(streetCount, 1);

    Choose("other");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(cityNodeCount, 0);
    EXPECT_EQ(cityEdgeCount, 0);
    EXPECT_EQ(streetCount, 0);
}

// The cells of the 64-cell cube the solo building is placed in, hashed.
static uint32_t SoloCubeCrc(int* filled)
{
    uint32_t crc = 0xFFFFFFFFu;
    *filled = 0;
    for (int y = 0; y < 64; ++y)
        for (int z = 0; z < 64; ++z)
            for (int x = 0; x < 64; ++x) {
                const uint32_t cell = GetCell(0, 36 + x, 6 + y, 36 + z);
                *filled += cell != 0;
                crc = Crc(crc, &cell, sizeof cell);
            }
    return ~crc;
}

// F5 in a solo game reads the map's files again, as the level generation
// did: the building stands again however its cells were changed, and the
// map folder and archive are closed afterwards.
TEST_F(GenerateWorldTest, TheSoloRebuildReadsTheMapsFilesAgain)
{
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "house01");
    ASSERT_EQ(GenerateWorld(), 0);
    int generated = 0;
    SoloCubeCrc(&generated);
    ASSERT_GT(generated, 40);

    RebuildSoloBuilding();
    int rebuilt = 0;
    const uint32_t crc = SoloCubeCrc(&rebuilt);
    EXPECT_EQ(rebuilt, generated);
    EXPECT_EQ(Cell(36, 6, 36) & 0xE0000000u, 0x40000000u);
    EXPECT_STREQ(MapFolder(), "");
    EXPECT_EQ(worldArchives[0].file, nullptr);

    // Cells broken or built over in the game come back as the files say.
    ClearCell(0, 36, 6, 36);
    ClearCell(0, 40, 7, 39);
    const int16_t noFaces[CELL_FACE_VALUES] = {};
    SetCell(0, 70, 9, 70, 0x40000000u, noFaces);
    int changed = 0;
    ASSERT_NE(SoloCubeCrc(&changed), crc);
    RebuildSoloBuilding();
    int again = 0;
    EXPECT_EQ(SoloCubeCrc(&again), crc);
    EXPECT_EQ(again, rebuilt);

    // A map name that is no file name read no files for the level, and the
    // rebuild reads none either: the cells stay as they are.
    Choose("../sample");
    ClearCell(0, 36, 6, 36);
    const uint32_t before = SoloCubeCrc(&changed);
    RebuildSoloBuilding();
    EXPECT_EQ(SoloCubeCrc(&again), before);
    EXPECT_STREQ(MapFolder(), "");
}

// The rebuild says in the diagnostics log where it placed the building and
// how large it is: house01's width, depth and floors, each in its place.
TEST_F(GenerateWorldTest, TheSoloRebuildLogsItsCellAndSize)
{
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "house01");
    ASSERT_EQ(GenerateWorld(), 0);
    CapturedLog log;
    RebuildSoloBuilding();
    int32_t anchor[3], size[3];
    GetSoloBuildingAnchor(anchor);
    GetWorkingBuildingSize(size);
    ASSERT_NE(size[1], size[2]);   // depth and floors told apart
    char want[160];
    std::snprintf(want, sizeof want, "Solo building house01 rebuilt at cell (%d, %d, %d), %d by %d cells, %d floors",
                  36 - anchor[0], 6 - anchor[1], 36 - anchor[2], size[0], size[1], size[2]);
    EXPECT_EQ(CountInLog(log.Text(), want), 1) << want;
}

// A rebuild of unchanged files leaves the solo level as the generation
// built it: the building turned alike, cell for cell, in the same one
// record with the same eight parking slots, however often F5 is pressed.
TEST_F(GenerateWorldTest, TheSoloRebuildPlacesTheBuildingAsTheGenerationDid)
{
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "house01");
    ASSERT_EQ(GenerateWorld(), 0);
    int generated = 0;
    const uint32_t crc = SoloCubeCrc(&generated);
    ASSERT_GT(generated, 40);
    ASSERT_EQ(placedBuildingCount, 1);
    const PlacedBuilding record = placedBuildings[0];
    const Corporation office = corporations[0];
    ASSERT_EQ(office.parkingSlotCount, 8);
    // house01 is not the same turned a quarter: an unturned or otherwise
    // turned building fills other cells than these.

    for (int press = 1; press <= 3; press++) {
        RebuildSoloBuilding();
        int rebuilt = 0;
        EXPECT_EQ(SoloCubeCrc(&rebuilt), crc) << "press " << press;
        EXPECT_EQ(rebuilt, generated) << "press " << press;
        ASSERT_EQ(placedBuildingCount, 1) << "press " << press;
        EXPECT_EQ(std::memcmp(&placedBuildings[0], &record, sizeof record), 0) << "press " << press;
        ASSERT_EQ(corporations[0].parkingSlotCount, 8) << "press " << press;
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(std::memcmp(&corporations[0].parkingSlots[k], &office.parkingSlots[k],
                                  sizeof office.parkingSlots[k]),
                      0)
                << "press " << press << " slot " << k;
        }
        EXPECT_EQ(std::memcmp(&corporations[0].garageDoors, &office.garageDoors, sizeof office.garageDoors), 0);
        EXPECT_EQ(std::memcmp(&corporations[0].safeBoxMin, &office.safeBoxMin, sizeof office.safeBoxMin), 0);
        EXPECT_EQ(std::memcmp(&corporations[0].officePoint, &office.officePoint, sizeof office.officePoint), 0);
    }
}

// A building that is not the same turned: house01 with its first three
// columns taken away, on a copy of the sample map. The rebuild turns it as
// the generation did, so F5 on unchanged files changes no cell.
TEST_F(GenerateWorldTest, TheSoloRebuildTurnsALopsidedBuildingAsTheGenerationDid)
{
    TempDir maps;
    std::error_code error;
    std::filesystem::create_directories(maps.path() + "/data", error);
    std::filesystem::copy("data/sample", maps.path() + "/data/sample", std::filesystem::copy_options::recursive,
                          error);
    ASSERT_FALSE(error) << error.message();
    CwdScope inMaps(maps.path());
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    ASSERT_EQ(OpenLevelFiles(), 1);
    const int loaded = LoadBuildingFile(&loadedBuilding, "house01", 0);
    CloseLevelFiles();
    ASSERT_EQ(loaded, 1);
    ASSERT_GT(loadedBuilding.sizeX, 4);
    for (auto& floor : loadedBuilding.cells)
        for (auto& row : floor)
            for (int c = 0; c < 3; c++)
                row[c] = BuildingCell{};
    ASSERT_EQ(WriteBuildingFile(&loadedBuilding, "data/sample/building/wing.wkb", BUILDING_FILE_MAX_VERSION), 1);
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "wing");
    ASSERT_EQ(GenerateWorld(), 0);
    int generated = 0;
    const uint32_t crc = SoloCubeCrc(&generated);
    ASSERT_GT(generated, 10);
    RebuildSoloBuilding();
    int rebuilt = 0;
    EXPECT_EQ(SoloCubeCrc(&rebuilt), crc);
    EXPECT_EQ(rebuilt, generated);
    EXPECT_EQ(placedBuildingCount, 1);
}

// Every quarter turn of a placement is carried out: five turns stand the
// office as one turn does, but its heading has grown by five quarters. A
// count no editor writes is turned to the same orientation at once.
TEST_F(GenerateWorldTest, EveryQuarterTurnOfAPlacementIsCarriedOut)
{
    TempDir maps;
    std::error_code error;
    std::filesystem::create_directories(maps.path() + "/data", error);
    std::filesystem::copy("data/sample", maps.path() + "/data/sample", std::filesystem::copy_options::recursive,
                          error);
    ASSERT_FALSE(error) << error.message();
    CwdScope inMaps(maps.path());
    Choose("sample");
    ASSERT_EQ(GenerateWorld(), 0);
    int office = -1;
    for (int i = 0; i < buildingPlacementCount; ++i)
        if (buildingPlacements[i].x == 276 && buildingPlacements[i].z == 264)
            office = i;
    ASSERT_NE(office, -1);

    const float pi = 3.1415927f;
    const struct {
        int32_t turns;
        float heading;
    } cases[] = {{1, 1.5f * pi}, {5, 3.5f * pi}, {6, 4.0f * pi}, {(1 << 30) + 1, 1.5f * pi}};
    Mat3 oneTurn{};
    Vec3 oneTurnAt{};
    for (const auto& c : cases) {
        buildingPlacements[office].turns = c.turns;
        ASSERT_EQ(SaveCityFile("sample"), 1);
        ASSERT_EQ(GenerateWorld(), 0);
        EXPECT_NEAR(corporations[0].baseHeading, c.heading, 2e-5f) << c.turns;
        int placed = -1;
        for (int k = 0; k < placedBuildingCount; ++k)
            if (placedBuildings[k].kind == BUILDING_OFFICE && placedBuildings[k].corporation == 0)
                placed = k;
        ASSERT_NE(placed, -1) << c.turns;
        if (c.turns == 1) {
            oneTurn = placedBuildings[placed].orientation;
            oneTurnAt = placedBuildings[placed].position;
        } else if (c.turns % 4 == 1) {
            for (int m = 0; m < 9; ++m)
                EXPECT_NEAR(placedBuildings[placed].orientation.m[m], oneTurn.m[m], 1e-5f) << c.turns << " " << m;
            EXPECT_NEAR(placedBuildings[placed].position.x, oneTurnAt.x, 1e-3f) << c.turns;
            EXPECT_NEAR(placedBuildings[placed].position.z, oneTurnAt.z, 1e-3f) << c.turns;
        }
    }
}

// A solo game's level and the city of the same map are two levels: going
// from one to the other generates the level, and a solo game of another
// building too.
TEST_F(GenerateWorldTest, ASoloLevelIsKeptOnlyForTheSameBuilding)
{
    Choose("sample");
    gameMode = GAME_MODE_SOLO;
    std::snprintf(soloBuildingName, sizeof(soloBuildingName), "house01");
    struct Step
    {
        int32_t mode;
        const char* building;
        int32_t generated;
        int32_t streets;
    } const steps[] = {
        {GAME_MODE_SOLO, "house01", 1, 0},
        {GAME_MODE_SOLO, "house01", 0, 0},
        {GAME_MODE_PRACTICE, "house01", 1, 25},
        {GAME_MODE_PRACTICE, "", 0, 25},
        {GAME_MODE_SOLO, "house01", 1, 0},
        {GAME_MODE_SOLO, "shed", 1, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        gameMode = s.mode;
        std::snprintf(soloBuildingName, sizeof(soloBuildingName), "%s", s.building);
        EXPECT_EQ(KeepOrGenerateLevel(), s.generated) << "step " << n;
        EXPECT_EQ(streetCount, s.streets) << "step " << n;
        n++;
    }
}

TEST_F(GenerateWorldTest, ThePracticeGamesLevelStepKeepsALevelOnTheSameMap)
{
    Choose("sample");
    gameMode = 0;  // Practice: the map stays what the menu chose
    ASSERT_EQ(KeepOrGenerateLevel(), 1);
    EXPECT_STREQ(generatedMapName, "sample");
    ASSERT_EQ(streetCount, 25);

    // A part of the office's safe broken during the game, an item set spawned.
    const int x = corporations[0].garageDoors[0].x;
    const int32_t b = GetBrickIndex(0, 277, 10, 265);
    ASSERT_GE(b, 0);
    const int slot = BrickSlot(277, 10, 265);
    ASSERT_EQ(bricks[b].props[slot] & 0xE0000000u, 0x80000000u);
    bricks[b].props[slot] |= 0x00030000u;
    bricks[b].spawnMasks[slot] = 5;
    streets[0].laneCount = 99;  // a kept level is not rebuilt

    EXPECT_EQ(KeepOrGenerateLevel(), 0);
    EXPECT_EQ(bricks[b].props[slot] & 0x00FF0000u, 0u);
    EXPECT_EQ(bricks[b].spawnMasks[slot], 0);
    EXPECT_EQ(streets[0].laneCount, 99);
    EXPECT_EQ(corporations[0].garageDoors[0].x, x);

    // Another map, or a level not ready, is generated again.
    worldReady = 0;
    EXPECT_EQ(KeepOrGenerateLevel(), 1);
    EXPECT_EQ(streets[0].laneCount, 6);
    Choose("nosuchmap");
    EXPECT_EQ(KeepOrGenerateLevel(), 1);
    EXPECT_STREQ(generatedMapName, "nosuchmap");
    EXPECT_EQ(streetCount, 0);
}

TEST_F(GenerateWorldTest, TheGpuStepsRunWithoutGLErrorsAndGiveTheFallbackColours)
{
    if (!OpenTestGL())
        GTEST_SKIP() << TestGLError();
    // As the start-up does: the drawing layer first (its batch program and
    // the library's textures), then the game's texture slots share its GL
    // names.
    if (batchProgram.program == 0)
        ZDInit(0);
    AdoptLibraryTextureNames();
    while (glGetError() != GL_NO_ERROR) {
    }
    Choose("sample");
    ASSERT_EQ(GenerateWorld(), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // Every changed brick was meshed before the generation returned.
    int dirty = 0;
    for (int b = 0; b < MAX_BRICKS; ++b)
        dirty += bricks[b].inUse && bricks[b].dirty;
    EXPECT_EQ(dirty, 0);
    // "brick" has no pictures: its slots hold the fallback colours.
    const struct {
        int kind;
        uint8_t rgba[4];
    } fallbacks[2] = {{CITY_TEXTURE_COLOUR, {255, 64, 128, 0}}, {CITY_TEXTURE_MATERIAL, {32, 192, 0, 0}}};
    for (const auto& f : fallbacks) {
        const int slot = cityTextureSlots[5][f.kind];
        glBindTexture(GL_TEXTURE_2D, zdTextures[slot].glName);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 1);
        uint8_t texel[4] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texel[i], f.rgba[i]) << f.kind << " " << i;
    }
    // The map's concrete picture went into city texture 0's colour slot.
    EXPECT_EQ(textureSlots[cityTextureSlots[0][CITY_TEXTURE_COLOUR]].width, 64);
    // Every street sign was drawn into its own 256 by 64 slot, the first one
    // too.
    for (int n = 0; n < SIGN_TEXTURE_COUNT; n++) {
        EXPECT_EQ(textureSlots[signTextures[n]].width, 256) << "sign " << n;
        EXPECT_EQ(textureSlots[signTextures[n]].height, 64) << "sign " << n;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(CityGenerationTest, AutotileCellsTakeThePieceOfTheirEmptyAuthoredNeighbours)
{
    ASSERT_EQ(InitCityMemory(), 1);
    const int16_t faces[8] = {0, 0, 0, 0, 0, 7, 0, 0};
    const int32_t autotile = (int32_t)Block(slabTileTypes[0]);
    // A plus of five autotile cells, an isolated one, and a cube beside the
    // plus's east arm (authored cells count whatever they are).
    const int pts[5][2] = {{20, 20}, {21, 20}, {19, 20}, {20, 21}, {20, 19}};
    for (const auto& p : pts)
        SetCityChunkCell(0, p[0], 12, p[1], autotile, faces);
    SetCityChunkCell(0, 30, 12, 30, autotile, faces);
    SetCityChunkCell(0, 22, 12, 20, 0x40000000, faces);
    SetCityChunkCell(1, 5, 5, 5, 0x40000000, faces);  // another map: refused by the block map
    PlaceCityChunkCells();
    EXPECT_EQ(Cell(20, 12, 20), Block(slabTileTypes[0]));               // all four present
    EXPECT_EQ(Cell(30, 12, 30), Block(slabTileTypes[15]));              // none
    EXPECT_EQ(Cell(21, 12, 20), Block(slabTileTypes[1 | 4]));           // open -z, +z
    EXPECT_EQ(Cell(19, 12, 20), Block(slabTileTypes[1 | 4 | 8]));       // open -z, +z, -x
    EXPECT_EQ(Cell(20, 12, 21), Block(slabTileTypes[2 | 4 | 8]));       // open +x, +z, -x
    EXPECT_EQ(Cell(20, 12, 19), Block(slabTileTypes[1 | 2 | 8]));       // open -z, +x, -x
    EXPECT_EQ(Cell(22, 12, 20) & 0xE0000000u, 0x40000000u);
    // Face values become flags: 1 where the authored value is not 0.
    EXPECT_EQ(Face(30, 12, 30, 5), 1);
    EXPECT_EQ(Face(30, 12, 30, 0), 0);
    EXPECT_EQ(GetCell(1, 5, 5, 5), 0u);
}

TEST_F(CityGenerationTest, ItemSetCellsOfTheCityTakeTheLoadedSetsNumbers)
{
    ASSERT_EQ(InitCityMemory(), 1);
    cityItemSetIndex[3] = 17;
    SetCityChunkItemSetCell(0, 40, 12, 40, (int32_t)((2u << 24) | (5u << 10) | 3u));
    SetCityChunkItemSetCell(0, 41, 12, 40, 0x3FF);  // a name beyond the list: set 0
    PlaceCityChunkCells();
    EXPECT_EQ(GetItemSetCell(0, 40, 12, 40), (int32_t)((2u << 24) | 17u));
    EXPECT_EQ(GetItemSetCell(0, 41, 12, 40), 0);
}

TEST(BuildingKindTest, KindsByNameOnTheRoundMapAndElsewhere)
{
    struct Case {
        const char* name;
        int32_t round, other;
    };
    const Case cases[] = {
        {"bc-base01", 0, 9}, {"bc-base02", 1, 9}, {"bc-base03", 2, 9}, {"cornerstore", 13, 9},
        {"base01", 9, 0},    {"base04", 9, 3},    {"base06", 9, 5},    {"labtest", 9, 10},
        {"cardealer", 9, 11}, {"bank", 9, 12},    {"suits", 9, 13},    {"gunstore", 9, 14},
        {"burger", 9, 16},   {"Base01", 9, 9},    {"house01", 9, 9},   {"", 9, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildingKindForName(c.name, 1), c.round) << c.name;
        EXPECT_EQ(BuildingKindForName(c.name, 0), c.other) << c.name;
    }
}
