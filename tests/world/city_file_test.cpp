/*
 * These tests check how a city is written to and read from its binary file, and what the tables
 * hold after a good, old, damaged or absent file. CityBytes builds files of a chosen version from
 * a CitySpec, while FillCity puts a different, recognisable city straight into the tables. Most
 * tests write a file, fill the tables and load, so anything left over from the earlier city can be
 * told from what was read. Loading uses city2.wkc in the working folder, and the result appears in
 * shared global tables and their counters. The building files decide the extents of the
 * placements.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "world_files_fixture.h"

namespace {

// A hand-made city file of any version, section by section.
struct CitySpec
{
    // The defaults make a valid version 12 city with at least one record in each section. A test
    // changes one field to get one particular deviation.
    int32_t version = 12;
    int32_t itemSetNames = 1;
    int32_t nodes = 2;
    int32_t edges = 1;
    // Must be below nodes for the file to be accepted; with the default two nodes, 1 is the last
    // valid number.
    int32_t edgeNodeB = 1;
    int32_t widths[2] = {3, 3};
    int32_t placements = 1;
    int32_t textureSets = 1;
    // Written only from version 12 on. A version 11 set has no count and holds exactly one part.
    int32_t parts = 2;
    int32_t chunks = 1;
    int32_t points = 1;
};

// Writes the sections in file order, each as a count followed by fixed-size records. The version
// decides which sections exist: chunks from 8, points from 9, item-set names and cells from 10,
// texture sets from 11, part counts from 12. The count is written as given, but the loops stop at
// a cap, so a huge count cannot make a huge file. The caps lie above the counts that the refusal
// test uses, so a file with 1025 nodes really contains 1025 records and is not merely too short.
std::string CityBytes(const CitySpec& c)
{
    Bytes b;
    b.Int(c.version);
    if (c.version >= 10) {
        b.Int(c.itemSetNames);
        for (int i = 0; i < c.itemSetNames && i < 2000; ++i)
            b.Name("set" + std::to_string(i), 64);
    }
    b.Int(c.nodes);
    for (int i = 0; i < c.nodes && i < 2000; ++i)
        b.Int(10 * i).Int(2).Int(5);
    b.Int(c.edges);
    // A 52-byte record: two node numbers, the axis, two widths and a 32-byte name. All edges join
    // the same two nodes, so the reader has to accept repeated pairs.
    for (int i = 0; i < c.edges && i < 2000; ++i)
        b.Int(0).Int(c.edgeNodeB).Int(0).Int(c.widths[0]).Int(c.widths[1]).Name("Main", 32);
    b.Int(c.placements);
    // The x and the turns vary with the index, which lets a test recognise a particular record,
    // such as the last one.
    for (int i = 0; i < c.placements && i < 9000; ++i)
        b.Name("hut", 64).Int(4 + i).Int(1).Int(6).Int(i % 4);
    if (c.version >= 11) {
        b.Int(c.textureSets);
        for (int i = 0; i < c.textureSets && i < 5000; ++i) {
            b.Name("stone", 64);
            const int parts = c.version >= 12 ? c.parts : 1;
            if (c.version >= 12)
                b.Int(c.parts);
            for (int p = 0; p < parts && p < 40; ++p)
                for (int k = 0; k < 8; ++k)
                    b.Name("tex" + std::to_string(p) + std::to_string(k), 64);
        }
    }
    if (c.version >= 8) {
        b.Int(c.chunks);
        for (int i = 0; i < c.chunks && i < 5000; ++i) {
            // The chunk header is map, x, y and z. The negative z checks that signed coordinates
            // survive.
            b.Int(0).Int(i).Int(0).Int(-1);
            if (c.version >= 11) {
                // One marked cell per layer, at a different index in each (3, 9 and 7), so layers
                // read in the wrong order or at the wrong offset are noticed.
                for (int k = 0; k < 512; ++k)
                    b.Int(k == 3 ? (1 << 16) | 0 : 0);  // texture-set cells
            } else {
                for (int k = 0; k < 512; ++k)
                    b.Int(k == 9 ? 0x40000000 : 0);  // cells
                // 512 cells with 8 faces each. Since the value is k % 8, each face holds its own
                // slot number: face 5 of cell 9 is entry 77, and 77 % 8 = 5.
                for (int k = 0; k < 4096; ++k)
                    b.Short((int16_t)(k % 8));
            }
            if (c.version >= 10)
                for (int k = 0; k < 512; ++k)
                    b.Int(k == 7 ? (1 << 24) : 0);
        }
    }
    if (c.version >= 9) {
        b.Int(c.points);
        for (int i = 0; i < c.points && i < 100; ++i)
            b.Float(1.5f * i).Float(2.0f).Float(-3.0f);
    }
    return b.data;
}

class CityFileTest : public WorldFilesTest {
protected:
    // A city in the tables with a bit of everything.
    void FillCity()
    {
        ASSERT_EQ(InitCityMemory(), 1);
        cityItemSetNameCount = 2;
        SetName(cityItemSetNames[0], 64, "office");
        SetName(cityItemSetNames[1], 64, "kitchen");
        cityNodeCount = 3;
        cityNodes[0] = CityNode{256, 10, 256};
        cityNodes[1] = CityNode{312, 10, 256};
        cityNodes[2] = CityNode{256, 11, 288};
        cityEdgeCount = 2;
        cityEdges[0] = CityEdge{0, 1, 0, 3, 3, {}};
        SetName(cityEdges[0].name, 32, "First Street");
        cityEdges[1] = CityEdge{0, 2, 1, 2, 1, {}};
        SetName(cityEdges[1].name, 32, "Street");
        buildingPlacementCount = 2;
        SetName(buildingPlacements[0].name, 64, "hut");
        buildingPlacements[0].x = 270;
        buildingPlacements[0].y = 10;
        buildingPlacements[0].z = 262;
        buildingPlacements[0].turns = 3;
        SetName(buildingPlacements[1].name, 64, "bank");
        cityTextureSetCount = 1;
        SetName(cityTextureSets[0].name, 64, "stone");
        cityTextureSets[0].partCount = 2;
        SetName(cityTextureSets[0].parts[1].textureNames[7], 64, "granite");
        cityChunkCount = 2;
        // Both chunks are zeroed before the second is marked, because the tests rely on unmarked
        // cells being 0. Chunk 0 stays entirely empty and is still saved, as the count covers it.
        std::memset(&cityChunks[0], 0, 2 * sizeof(CityChunk));
        cityChunks[1].map = 0;
        cityChunks[1].chunkX = 33;
        cityChunks[1].chunkY = 1;
        cityChunks[1].chunkZ = -2;
        cityChunks[1].textureSetCells[100] = (2 << 24) | (1 << 16) | 0;
        cityChunks[1].itemSetCells[511] = (1 << 24) | 1;
        const int16_t faces[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The cell (269, 8, -16) falls in chunk (33, 1, -2) at local cell 5, so the write lands in
        // the chunk prepared above and adds no third one.
        SetCityChunkCell(0, 33 * 8 + 5, 8, -2 * 8, 0x40000000, faces);  // not kept by version 12
        EXPECT_EQ(cityChunks[1].cells[5], 0x40000000);
        cityPointCount = 2;
        cityPoints[1] = Vec3{1.25f, 2.5f, -7.0f};
    }
};

}  // namespace

TEST_F(CityFileTest, Version12RoundTrip)
{
    FillCity();
    ASSERT_EQ(WriteCityFile("city2.wkc"), 1);
    // The sections in order: version, item-set names, nodes of 12 bytes, edges of 52, placements
    // of 80, one texture set of 68 plus 512 for each part, chunks of 4112 and points of 12.
    // Together that is 9800 bytes.
    const size_t expected = 4 + (4 + 2 * 64) + (4 + 3 * 12) + (4 + 2 * 52) + (4 + 2 * 80) +
                            (4 + 68 + 2 * 512) + (4 + 2 * 4112) + (4 + 2 * 12);
    EXPECT_EQ(Read("city2.wkc").size(), expected);

    // Emptying the tables first makes sure that the values checked below came from the file.
    ClearCityTables();
    ASSERT_EQ(LoadCityFile(), 1);
    EXPECT_EQ(cityItemSetNameCount, 2);
    EXPECT_STREQ(cityItemSetNames[1], "kitchen");
    ASSERT_EQ(cityNodeCount, 3);
    EXPECT_EQ(cityNodes[2].y, 11);
    ASSERT_EQ(cityEdgeCount, 2);
    EXPECT_EQ(cityEdges[1].nodeB, 2);
    EXPECT_EQ(cityEdges[1].axis, 1);
    EXPECT_EQ(cityEdges[1].widthA, 2);
    EXPECT_STREQ(cityEdges[0].name, "First Street");
    ASSERT_EQ(buildingPlacementCount, 2);
    EXPECT_STREQ(buildingPlacements[0].name, "hut");
    EXPECT_EQ(buildingPlacements[0].z, 262);
    EXPECT_EQ(buildingPlacements[0].turns, 3);
    // The index is not part of the 80-byte record; a loaded placement starts with -1.
    EXPECT_EQ(buildingPlacements[0].buildingIndex, -1);
    ASSERT_EQ(cityTextureSetCount, 1);
    EXPECT_EQ(cityTextureSets[0].partCount, 2);
    EXPECT_STREQ(cityTextureSets[0].parts[1].textureNames[7], "granite");
    ASSERT_EQ(cityChunkCount, 2);
    EXPECT_EQ(cityChunks[1].chunkX, 33);
    EXPECT_EQ(cityChunks[1].chunkZ, -2);
    EXPECT_EQ(cityChunks[1].textureSetCells[100], (2 << 24) | (1 << 16));
    EXPECT_EQ(cityChunks[1].itemSetCells[511], (1 << 24) | 1);
    // Version 12 stores only the texture-set and item-set layers, so the plain cell and its faces
    // that FillCity wrote come back as 0.
    EXPECT_EQ(cityChunks[1].cells[5], 0);
    EXPECT_EQ(cityChunks[1].faces[5][7], 0);
    ASSERT_EQ(cityPointCount, 2);
    EXPECT_EQ(cityPoints[1].z, -7.0f);

    // Saving the loaded city again gives the same bytes.
    const std::string first = Read("city2.wkc");
    ASSERT_EQ(WriteCityFile("again.wkc"), 1);
    EXPECT_EQ(Read("again.wkc"), first);
}

TEST_F(CityFileTest, AnEmptyCityIs32Bytes)
{
    ASSERT_EQ(WriteCityFile("city2.wkc"), 1);
    // The version followed by seven zero counts, one for each section: 8 * 4 = 32 bytes.
    EXPECT_EQ(Read("city2.wkc"), Bytes().Int(12).Repeat(0, 7).data);
}

TEST_F(CityFileTest, OlderVersionsReadTheirSections)
{
    struct Case
    {
        int32_t version;
        size_t chunkBytes;
        int itemSetNames, textureSets, chunks, points;
    };
    // The chunk sizes follow from the layers. The header is 16 bytes, a cell layer 512 * 4 = 2048
    // and the faces 4096 * 2 = 8192. Versions 8 and 9 give 16 + 2048 + 8192 = 10256, version 10
    // adds an item-set layer for 12304, and versions 11 and 12 give 16 + 2 * 2048 = 4112.
    const Case cases[] = {
        {7, 0, 0, 0, 0, 0},      {8, 10256, 0, 0, 1, 0},  {9, 10256, 0, 0, 1, 1},
        {10, 12304, 1, 0, 1, 1}, {11, 4112, 1, 1, 1, 1},  {12, 4112, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        CitySpec spec;
        spec.version = c.version;
        const std::string one = CityBytes(spec);
        spec.chunks = 2;
        const std::string two = CityBytes(spec);
        // Two files that differ by one chunk give the size of a chunk record. Version 7 has no
        // chunk section, so there is nothing to compare.
        if (c.version >= 8) {
            EXPECT_EQ(two.size() - one.size(), c.chunkBytes) << c.version;
        }
        Write("city2.wkc", one);
        // The tables start out with two names, three nodes and so on. A section that the version
        // lacks must therefore be emptied by the load, not left as it was.
        FillCity();
        ASSERT_EQ(LoadCityFile(), 1) << c.version;
        EXPECT_EQ(cityItemSetNameCount, c.itemSetNames) << c.version;
        EXPECT_EQ(cityNodeCount, 2) << c.version;
        EXPECT_EQ(cityNodes[1].x, 10) << c.version;
        EXPECT_EQ(cityEdgeCount, 1) << c.version;
        EXPECT_EQ(buildingPlacementCount, 1) << c.version;
        EXPECT_EQ(cityTextureSetCount, c.textureSets) << c.version;
        EXPECT_EQ(cityChunkCount, c.chunks) << c.version;
        EXPECT_EQ(cityPointCount, c.points) << c.version;
        if (c.textureSets) {
            EXPECT_EQ(cityTextureSets[0].partCount, c.version == 11 ? 1 : 2) << c.version;
        }
        if (c.chunks) {
            const CityChunk& k = cityChunks[0];
            EXPECT_EQ(k.chunkZ, -1);
            EXPECT_EQ(k.cells[9], c.version <= 10 ? 0x40000000 : 0) << c.version;
            EXPECT_EQ(k.faces[9][5], c.version <= 10 ? 5 : 0) << c.version;
            EXPECT_EQ(k.textureSetCells[3], c.version >= 11 ? (1 << 16) : 0) << c.version;
            EXPECT_EQ(k.itemSetCells[7], c.version >= 10 ? (1 << 24) : 0) << c.version;
        }
        // Saved again, only version 12's layers remain.
        ASSERT_EQ(WriteCityFile("resaved.wkc"), 1);
        ASSERT_EQ(std::rename("resaved.wkc", "city2.wkc"), 0);
        ASSERT_EQ(LoadCityFile(), 1);
        if (c.chunks) {
            EXPECT_EQ(cityChunks[0].cells[9], 0) << c.version;
        }
    }
}

TEST_F(CityFileTest, ExtentsComeFromTheBuildingHeaders)
{
    CitySpec spec;
    spec.placements = 3;
    std::string bytes = CityBytes(spec);
    Write("city2.wkc", bytes);
    // Placement names: hut, hut, hut; give the second and third other names.
    FillCity();
    // The names are changed in the tables after loading, because CityBytes gives all placements
    // the same one. The extents are then measured again by an explicit call.
    ASSERT_EQ(LoadCityFile(), 1);
    SetName(buildingPlacements[1].name, 64, "old");
    SetName(buildingPlacements[2].name, 64, "../hut");
    static BuildingAsset b;
    ClearBuildingAsset(&b);
    b.sizeX = 30;
    b.sizeY = 12;
    b.floors = 5;
    b.anchorX = 10;
    b.anchorY = 1;
    b.anchorZ = 2;
    Write("building/.keep", "");
    ASSERT_EQ(WriteBuildingFile(&b, "building/hut.wkb", 14), 1);
    ASSERT_EQ(WriteBuildingFile(&b, "building/old.wkb", 12), 1);
    SetBuildingPlacementExtents();
    // An extent is the building's size less its anchor: 30 - 10 = 20, 12 - 2 = 10 and 5 - 1 = 4
    // floors.
    EXPECT_EQ(buildingPlacements[0].extentX, 20);
    EXPECT_EQ(buildingPlacements[0].extentZ, 10);
    EXPECT_EQ(buildingPlacements[0].extentY, 4);
    EXPECT_EQ(buildingPlacements[1].extentX, 26);  // version 12: anchor 4, 0, 4
    EXPECT_EQ(buildingPlacements[1].extentZ, 8);
    EXPECT_EQ(buildingPlacements[1].extentY, 5);
    EXPECT_EQ(buildingPlacements[2].extentX, 20);  // not a safe name: defaults
    EXPECT_EQ(buildingPlacements[2].extentZ, 20);
    EXPECT_EQ(buildingPlacements[2].extentY, 4);

    std::remove("building/hut.wkb");
    // The load reads the name "hut" back for all three placements and measures them itself. With
    // the building file gone, the extents are the defaults 20, 20 and 4, so extentZ changes from
    // 10 to 20.
    ASSERT_EQ(LoadCityFile(), 1);
    EXPECT_EQ(buildingPlacements[0].extentX, 20);
    EXPECT_EQ(buildingPlacements[0].extentZ, 20);
    EXPECT_EQ(buildingPlacements[0].extentY, 4);
}

TEST_F(CityFileTest, RefusedFilesLeaveAnEmptyCity)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    CitySpec good;
    const std::string full = CityBytes(good);
    // Each case starts from a fresh copy of the valid city, so the changed field is the only
    // reason for a refusal.
    auto with = [&](auto change) {
        CitySpec c = good;
        change(c);
        return CityBytes(c);
    };
    // The counts are one past each limit. An edge may only name nodes 0 and 1 here, and its two
    // widths may add up to 16 at most, so 9 + 8 = 17 fails although each is below 16. The cuts
    // remove bytes from the end: the points section takes 4 + 12 = 16 bytes, so dropping 1000 more
    // ends inside the chunk.
    const std::vector<Case> cases = {
        {"1025 item-set names", with([](CitySpec& c) { c.itemSetNames = 1025; })},
        {"1025 nodes", with([](CitySpec& c) { c.nodes = 1025; })},
        {"negative nodes", with([](CitySpec& c) { c.nodes = -1; })},
        {"513 edges", with([](CitySpec& c) { c.edges = 513; })},
        {"edge to a missing node", with([](CitySpec& c) { c.edgeNodeB = 2; })},
        {"edge to node -1", with([](CitySpec& c) { c.edgeNodeB = -1; })},
        {"17 lanes", with([](CitySpec& c) { c.widths[0] = 9, c.widths[1] = 8; })},
        {"negative width", with([](CitySpec& c) { c.widths[1] = -1; })},
        {"8193 placements", with([](CitySpec& c) { c.placements = 8193; })},
        {"4097 texture sets", with([](CitySpec& c) { c.textureSets = 4097; })},
        {"33 parts", with([](CitySpec& c) { c.parts = 33; })},
        {"4097 chunks", with([](CitySpec& c) { c.chunks = 4097; })},
        {"65 points", with([](CitySpec& c) { c.points = 65; })},
        {"empty", ""},
        {"cut in the version", full.substr(0, 2)},
        {"cut in the names", full.substr(0, 4 + 4 + 10)},
        {"cut in a chunk", full.substr(0, full.size() - 16 - 1000)},
        {"cut in the points", full.substr(0, full.size() - 1)},
    };
    for (const Case& c : cases) {
        Write("city2.wkc", c.bytes);
        // The tables are full when the load begins, so the zero counts below show that a refusal
        // discards the earlier city too, even when the fault comes only in the last section. A
        // file of no bytes counts as damaged, unlike an absent one.
        FillCity();
        // The counter adds up over loads; it is reset so that the 1 expected below belongs to this
        // case alone.
        ResetWorldFileProblems();
        EXPECT_EQ(LoadCityFile(), 0) << c.what;
        EXPECT_EQ(cityItemSetNameCount, 0) << c.what;
        EXPECT_EQ(cityNodeCount, 0) << c.what;
        EXPECT_EQ(cityEdgeCount, 0) << c.what;
        EXPECT_EQ(buildingPlacementCount, 0) << c.what;
        EXPECT_EQ(cityTextureSetCount, 0) << c.what;
        EXPECT_EQ(cityChunkCount, 0) << c.what;
        EXPECT_EQ(cityPointCount, 0) << c.what;
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
    }

    // A refusal leaves nothing behind that stops a valid file from loading afterwards.
    Write("city2.wkc", full);
    EXPECT_EQ(LoadCityFile(), 1);
}

// A map without a city file, or with one of a version the reader does not
// know, keeps the city the tables hold. Without a file its placements are
// measured against this map's building files; a file of another version is
// not read at all, and the extents stay too.
TEST_F(CityFileTest, AMissingFileOrAnotherVersionKeepsTheCity)
{
    static BuildingAsset hut;
    ClearBuildingAsset(&hut);
    hut.sizeX = 30;
    hut.sizeY = 12;
    hut.floors = 5;
    hut.anchorX = 10;
    hut.anchorY = 1;
    hut.anchorZ = 2;
    Write("building/.keep", "");
    ASSERT_EQ(WriteBuildingFile(&hut, "building/hut.wkb", 14), 1);

    // The city in these files has two nodes and one chunk, against three and two in the tables, so
    // a file that was read by mistake would change the counts.
    auto version = [](int32_t v) {
        CitySpec c;   // otherwise a whole city of another shape
        c.version = v;
        return CityBytes(c);
    };
    struct Case
    {
        const char* what;
        bool file;
        std::string bytes;
        bool measured;
        const char* line;   // the log's line, null: not looked at
        bool folder = false;
    };
    // The two cases without a readable file measure the placements again. The four with an unknown
    // version leave the extents alone.
    const std::vector<Case> cases = {
        {"no file", false, "", true, "city: no city2.wkc; the city is kept as it was"},
        {"a folder in its place", false, "", true, "city city2.wkc refused: it is a folder; the city is kept as it was",
         true},
        {"version 6", true, version(6), false, nullptr},
        {"version 13", true, version(13), false, nullptr},
        {"version -12", true, version(-12), false, nullptr},
        {"version 12 the other way round", true, version(0x0C000000), false, nullptr},
    };
    for (const Case& c : cases) {
        std::remove("city2.wkc");
        if (c.file)
            Write("city2.wkc", c.bytes);
        if (c.folder) {
            ASSERT_EQ(mkdir("city2.wkc", 0700), 0);
        }
        FillCity();
        // Marker extents that match neither the measured values nor the defaults, so kept and
        // measured extents cannot be confused.
        buildingPlacements[0].extentX = 7;
        buildingPlacements[0].extentZ = 8;
        buildingPlacements[0].extentY = 9;
        buildingPlacements[1].extentX = 11;
        buildingPlacements[1].extentZ = 12;
        buildingPlacements[1].extentY = 13;
        ResetWorldFileProblems();

        // The result is 0 and one problem is reported, just as for a damaged file; only the tables
        // tell the two outcomes apart.
        EXPECT_EQ(LoadCityFile(), 0) << c.what;
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
        if (c.line != nullptr) {
            EXPECT_STREQ(lastWorldFileProblem, c.line);
        }
        if (c.folder)
            rmdir("city2.wkc");
        EXPECT_EQ(cityItemSetNameCount, 2) << c.what;
        EXPECT_STREQ(cityItemSetNames[1], "kitchen") << c.what;
        EXPECT_EQ(cityNodeCount, 3) << c.what;
        EXPECT_EQ(cityNodes[2].z, 288) << c.what;
        EXPECT_EQ(cityEdgeCount, 2) << c.what;
        EXPECT_EQ(cityEdges[1].widthB, 1) << c.what;
        EXPECT_EQ(buildingPlacementCount, 2) << c.what;
        EXPECT_EQ(buildingPlacements[0].x, 270) << c.what;
        EXPECT_EQ(buildingPlacements[0].turns, 3) << c.what;
        EXPECT_EQ(cityTextureSetCount, 1) << c.what;
        EXPECT_STREQ(cityTextureSets[0].parts[1].textureNames[7], "granite") << c.what;
        EXPECT_EQ(cityChunkCount, 2) << c.what;
        EXPECT_EQ(cityChunks[1].chunkZ, -2) << c.what;
        EXPECT_EQ(cityChunks[1].textureSetCells[100], (2 << 24) | (1 << 16)) << c.what;
        EXPECT_EQ(cityPointCount, 2) << c.what;
        EXPECT_EQ(cityPoints[1].z, -7.0f) << c.what;

        // hut: 30 - 10, 12 - 2, 5 - 1; bank has no file: the defaults.
        const int32_t hutExtents[3] = {20, 10, 4};
        const int32_t bankExtents[3] = {20, 20, 4};
        const int32_t keptHut[3] = {7, 8, 9};
        const int32_t keptBank[3] = {11, 12, 13};
        const int32_t* hutWanted = c.measured ? hutExtents : keptHut;
        const int32_t* bankWanted = c.measured ? bankExtents : keptBank;
        EXPECT_EQ(buildingPlacements[0].extentX, hutWanted[0]) << c.what;
        EXPECT_EQ(buildingPlacements[0].extentZ, hutWanted[1]) << c.what;
        EXPECT_EQ(buildingPlacements[0].extentY, hutWanted[2]) << c.what;
        EXPECT_EQ(buildingPlacements[1].extentX, bankWanted[0]) << c.what;
        EXPECT_EQ(buildingPlacements[1].extentZ, bankWanted[1]) << c.what;
        EXPECT_EQ(buildingPlacements[1].extentY, bankWanted[2]) << c.what;
    }
}

TEST_F(CityFileTest, TablesFullToCapacityRoundTrip)
{
    CitySpec spec;
    // The values exactly at the limits must be accepted, as counterpart to the refusals one past
    // them. Widths 16 and 0 reach the highest allowed sum and show that a width of 0 is valid.
    spec.nodes = MAX_CITY_NODES;
    spec.edges = MAX_CITY_EDGES;
    spec.placements = MAX_BUILDING_PLACEMENTS;
    spec.parts = CITY_TEXTURE_SET_PARTS;
    spec.chunks = 64;
    spec.points = MAX_CITY_POINTS;
    spec.widths[0] = 16;
    spec.widths[1] = 0;
    Write("city2.wkc", CityBytes(spec));
    ASSERT_EQ(LoadCityFile(), 1);
    EXPECT_EQ(cityNodeCount, MAX_CITY_NODES);
    EXPECT_EQ(cityEdgeCount, MAX_CITY_EDGES);
    EXPECT_EQ(buildingPlacementCount, MAX_BUILDING_PLACEMENTS);
    EXPECT_EQ(cityTextureSets[0].partCount, CITY_TEXTURE_SET_PARTS);
    EXPECT_EQ(cityPointCount, MAX_CITY_POINTS);
    // The last record's x is 4 plus its index, which shows that the placements were read in step
    // right to the end.
    EXPECT_EQ(buildingPlacements[MAX_BUILDING_PLACEMENTS - 1].x, 4 + MAX_BUILDING_PLACEMENTS - 1);
}

TEST_F(CityFileTest, SavingReportsFailureAndRefusesUnsafeMapNames)
{
    FillCity();
    ResetWorldFileProblems();
    // No data/town folder: the save says so in one line naming the file.
    testing::internal::CaptureStderr();
    // Saving does not create the map's folder, so this fails at the create step. The message goes
    // to stderr, and the problem counter checked below stays 0.
    EXPECT_EQ(SaveCityFile("town"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Couldn't save data/town/city2.wkc (create): "), std::string::npos) << said;
    EXPECT_EQ(worldFileProblemCount, 0);
    ASSERT_EQ(mkdir("data", 0700), 0);
    ASSERT_EQ(mkdir("data/town", 0700), 0);
    EXPECT_EQ(SaveCityFile("town"), 1);
    EXPECT_FALSE(Read("data/town/city2.wkc").empty());
    // A map name becomes part of a path. Names with a slash, a leading dot or a space are refused,
    // as are an empty name and a null pointer.
    for (const char* name : {"../town", "", ".town", "a/b", "town name"})
        EXPECT_EQ(SaveCityFile(name), 0) << name;
    EXPECT_EQ(SaveCityFile(nullptr), 0);
}
