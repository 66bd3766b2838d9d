#include "world_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "world/binary_io.h"
#include "world/block_shapes.h"
#include "world/block_type_setup.h"
#include "world/cell_edit.h"
#include "world/world_archive.h"

namespace {

// Little-endian byte writer for archive fixtures.
struct Bytes
{
    std::string data;
    void Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back((char)((uint32_t)v >> (8 * i) & 0xFF));
    }
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Int((int32_t)w);
    }
};

struct SectionFixture
{
    std::string name;
    int32_t version = 1;
    int32_t size[3] = {1, 1, 1};
    int32_t switches[6] = {0, 0, 0, 0, 0, 0};
    int32_t patchCount = 0;
    int32_t degree = 1;
    int32_t steps = 1;
    int32_t boxCount = 0;
    int32_t declaredBoxCount = -1;  // what the header says, when it differs
    int32_t truncateBy = 0;         // bytes cut from the end
};

std::string SectionBody(const SectionFixture& fixture)
{
    Bytes b;
    b.Int(fixture.version);
    for (int i = 0; i < 3; ++i)
        b.Int(fixture.size[i]);
    for (int i = 0; i < 6; ++i)
        b.Int(fixture.switches[i]);
    b.Int(fixture.patchCount);
    for (int p = 0; p < fixture.patchCount && p < 4; ++p) {
        b.Int(fixture.degree);
        b.Int(fixture.steps);
        b.Int(fixture.degree);
        b.Int(fixture.steps);
        b.Int(3);  // material word
        b.Int(1);  // auto projection
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                b.Float(j / 3.0f);
                b.Float(0.5f);
                b.Float(i / 3.0f);
                b.Float(0);
                b.Float(0);
            }
    }
    b.Int(fixture.declaredBoxCount >= 0 ? fixture.declaredBoxCount : fixture.boxCount);
    for (int k = 0; k < fixture.boxCount; ++k) {
        for (int c = 0; c < 8; ++c) {
            b.Float(CUBE_CORNERS[c].x * 0.5f);
            b.Float(CUBE_CORNERS[c].y * 0.5f);
            b.Float(CUBE_CORNERS[c].z * 0.5f);
        }
        for (int w = 0; w < 6; ++w)
            b.Int(w == 0 ? 7 : 0);
        b.Int(0x3F);
    }
    std::string body = b.data;
    if (fixture.truncateBy > 0)
        body.resize(body.size() - (size_t)fixture.truncateBy);
    return body;
}

// Writes the sections into a file and fills archive handle 0 as an archive
// opened for reading would (the directory entries in memory).
class ArchiveTest : public WorldTest {
protected:
    TempDir dir;

    void OpenArchive(const std::vector<SectionFixture>& fixtures, const std::vector<uint32_t>& tags = {})
    {
        std::string file(12, '\0');
        WorldArchive& a = worldArchives[0];
        a.header.entryCount = 0;
        for (size_t i = 0; i < fixtures.size(); ++i) {
            WorldArchiveEntry& e = a.entries[i];
            e.tag = tags.empty() ? ARCHIVE_TAG_BLOCK : tags[i];
            e.offset = (int32_t)file.size();
            const std::string body = SectionBody(fixtures[i]);
            e.size = (int32_t)body.size();
            std::memset(e.name, 0, sizeof(e.name));
            std::memcpy(e.name, fixtures[i].name.data(), std::min(fixtures[i].name.size(), sizeof(e.name)));
            file += body;
            a.header.entryCount += 1;
        }
        a.header.magic = WORLD_ARCHIVE_MAGIC;
        const std::string path = dir.write("test.qpx", file);
        a.file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(a.file, nullptr);
        a.writeMode = 0;
    }
};

int32_t PlateCount(int32_t t)
{
    int n = 0;
    for (int i = 0; i < blockTypes[t].polygonCount; ++i)
        if (blockTypes[t].polygonFlags[i] & POLYGON_FLAG_PLATE)
            ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Id layout
// ---------------------------------------------------------------------------

TEST_F(WorldTest, IdLayoutWithoutSections)
{
    EXPECT_EQ(SetupBlockTypes(), 0);
    EXPECT_EQ(blockTypeCount, 720);
    EXPECT_EQ(rotatableTypesFirst, 644);
    EXPECT_EQ(rotatableTypesEnd, 716);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(fullRampTypes[j], 716 + j);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(slabTileTypes[i], i);
    EXPECT_EQ(kerbRampTypes, 16);
    EXPECT_EQ(railingTypes, 20);
    EXPECT_EQ(rimmedSlabTypes, 708);
    EXPECT_EQ(postedSlabTypes, 712);
    EXPECT_EQ(blockSectionCount, 0);

    EXPECT_EQ(slopeSurfaceTypes[4][0][0], 66);
    EXPECT_EQ(slopeSurfaceTypes[4][0][3], 69);
    EXPECT_EQ(slopePlateTypes[4][0][0], 82);
    EXPECT_EQ(slopePlateTypes[4][0][3], 85);
    EXPECT_EQ(slopeSurfaceTypes[5][0][0], 98);
    EXPECT_EQ(slopePlateTypes[12][3][11], 641);

    // Composite types follow the fixed ids.
    EXPECT_EQ(GetCompositeBlockType(0x10000), 720);
}

TEST_F(WorldTest, BuiltInGeometry)
{
    SetupBlockTypes();
    EXPECT_EQ(blockTypes[slabTileTypes[0]].polygonCount, 1);
    EXPECT_EQ(blockTypes[slabTileTypes[15]].polygonCount, 5);
    EXPECT_EQ(blockTypes[slabTileTypes[5]].polygonCount, 3);

    // Kerb ramp: 8 rows of quads, turned copies share the geometry.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(blockTypes[16 + j].polygonCount, 8) << j;
        EXPECT_EQ(blockTypes[16 + j].vertexCount, 32) << j;
        EXPECT_EQ(blockTypes[16 + j].sizeX, 1);
    }

    // Step 3 of the N = 4 plate rising towards +x.
    const int32_t plate = slopePlateTypes[4][0][3];
    EXPECT_EQ(blockTypes[plate].sizeY, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(blockTypes[slopePlateTypes[4][0][k]].sizeY, 1) << k;
    const BlockType& bt = blockTypes[plate];
    EXPECT_EQ(bt.polygonCount, 5);
    // Top corners are the highest at each x: a = 0.8125 at x = 0, b = 1.0625
    // at x = 1; the bottom corners lie 1/16 below them.
    float top[2] = {-1e9f, -1e9f}, bottom[2] = {1e9f, 1e9f};
    for (int v = 0; v < bt.vertexCount; ++v) {
        const Vec3& p = bt.positions[v];
        const int side = p.x == 0.0f ? 0 : 1;
        top[side] = std::fmax(top[side], p.y);
        bottom[side] = std::fmin(bottom[side], p.y);
    }
    EXPECT_FLOAT_EQ(top[0], 0.8125f);
    EXPECT_FLOAT_EQ(top[1], 1.0625f);
    EXPECT_FLOAT_EQ(bottom[0], 0.75f);
    EXPECT_FLOAT_EQ(bottom[1], 1.0f);

    // Slope surface heights rise by 1/N per step.
    const BlockType& surface = blockTypes[slopeSurfaceTypes[4][1][2]];
    ASSERT_EQ(surface.polygonCount, 1);
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < surface.vertexCount; ++v) {
        lo = std::fmin(lo, surface.positions[v].y);
        hi = std::fmax(hi, surface.positions[v].y);
    }
    EXPECT_FLOAT_EQ(lo, 0.5f);
    EXPECT_FLOAT_EQ(hi, 0.75f);

    // Rimmed and posted slabs and the railing, with three turned copies each.
    EXPECT_EQ(blockTypes[rimmedSlabTypes].polygonCount, 5);
    EXPECT_EQ(blockTypes[postedSlabTypes].polygonCount, 6);
    EXPECT_EQ(blockTypes[railingTypes].polygonCount, 15);
    EXPECT_EQ(blockTypes[railingTypes + 3].polygonCount, 15);
    EXPECT_EQ(blockTypes[fullRampTypes[2]].polygonCount, 1);
    // Reserved ids have no geometry.
    EXPECT_EQ(blockTypes[30].polygonCount, 0);
    EXPECT_EQ(blockTypes[642].polygonCount, 0);
}

TEST_F(WorldTest, SecondSetupRebuildsWithTheSameIds)
{
    SetupBlockTypes();
    const int32_t first = GetCompositeBlockType(0x11111);
    EXPECT_EQ(first, 720);
    EXPECT_EQ(GetCompositeBlockType(0x10001), 721);
    // A composite build leaves parts in the staging; they must not leak into
    // the next world's first built-in type.
    brickMeshStaging.stagedPartCount = 3;
    SetupBlockTypes();
    EXPECT_EQ(blockTypeCount, 720);
    EXPECT_EQ(CachedCompositeType(0x11111), -1);
    EXPECT_EQ(CachedCompositeType(0x10001), -1);
    EXPECT_EQ(GetCompositeBlockType(0x10001), 720);
    EXPECT_EQ(blockTypes[16].partCount, 0);
    EXPECT_EQ(blockTypes[slabTileTypes[0]].partCount, 0);
}

// ---------------------------------------------------------------------------
// Block sections
// ---------------------------------------------------------------------------

TEST_F(ArchiveTest, SectionsTakeFourIdsEachAndSetTheSpecialIds)
{
    SectionFixture a, door, safe;
    a.name = "plain";
    a.boxCount = 1;
    door.name = "garagedoor";
    door.switches[0] = 1;
    safe.name = "bc-safe01";
    safe.patchCount = 1;
    OpenArchive({a, door, safe});
    SetupBlockTypes();

    EXPECT_EQ(blockSectionCount, 3);
    EXPECT_EQ(blockSectionTypes[0][0], 716);
    EXPECT_EQ(blockSectionTypes[2][3], 727);
    EXPECT_EQ(rotatableTypesEnd, 728);
    EXPECT_EQ(fullRampTypes[0], 728);
    EXPECT_EQ(fullRampTypes[3], 731);
    EXPECT_EQ(blockTypeCount, 732);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(garageDoorTypes[j], 720 + j);
        EXPECT_EQ(blockTypes[720 + j].garageDoor, 1);
        EXPECT_EQ(blockTypes[716 + j].garageDoor, 0);
    }
    EXPECT_EQ(safeType, 724);
    EXPECT_STREQ(blockTypes[716].name, "plain");
    EXPECT_STREQ(blockTypes[720].name, "garagedoor");
    EXPECT_STREQ(blockTypes[721].name, "");

    // The box: six faces of a half-size cube, material word 7, codes derived.
    EXPECT_EQ(blockTypes[716].polygonCount, 6);
    EXPECT_EQ(blockTypes[717].polygonCount, 6);
    // The patch with auto projection: one quad facing +y, code 4 -> planar flag.
    ASSERT_EQ(blockTypes[724].polygonCount, 1);
    EXPECT_EQ(blockTypes[724].polygonMaterials[0], 3);
    EXPECT_EQ(blockTypes[724].polygonFlags[0] & POLYGON_FLAG_PLANAR, POLYGON_FLAG_PLANAR);
}

TEST_F(ArchiveTest, FloorSwitchOnAWideSectionAndItsTurnedCopy)
{
    SectionFixture s;
    s.name = "wide";
    s.size[0] = 2;
    s.switches[0] = 1;
    OpenArchive({s});
    SetupBlockTypes();
    const BlockType& bt = blockTypes[716];
    EXPECT_EQ(bt.sizeX, 2);
    EXPECT_EQ(bt.sizeZ, 1);
    ASSERT_EQ(bt.polygonCount, 2);
    EXPECT_EQ(bt.facePolygonCount, 0);
    EXPECT_EQ(PlateCount(716), 2);
    float minX = 1e9f, maxX = -1e9f;
    for (int v = 0; v < bt.vertexCount; ++v) {
        minX = std::fmin(minX, bt.positions[v].x);
        maxX = std::fmax(maxX, bt.positions[v].x);
        EXPECT_FLOAT_EQ(bt.positions[v].y, 1.0f / 16.0f);
    }
    EXPECT_FLOAT_EQ(minX, 0.0f);
    EXPECT_FLOAT_EQ(maxX, 2.0f);
    EXPECT_EQ(blockTypes[717].sizeX, 1);
    EXPECT_EQ(blockTypes[717].sizeZ, 2);
    EXPECT_EQ(blockTypes[718].sizeX, 2);
}

// A section that cannot be read keeps its four ids as empty one-cell types:
// it never takes over the previous section's geometry.
TEST_F(ArchiveTest, MalformedSectionsBuildEmptyTypes)
{
    SectionFixture good;
    good.name = "good";
    good.boxCount = 2;
    std::vector<SectionFixture> fixtures = {good};
    struct Bad
    {
        const char* name;
        void (*make)(SectionFixture*);
    } bad[] = {
        {"version2", [](SectionFixture* s) { s->version = 2; }},
        {"truncated", [](SectionFixture* s) { s->boxCount = 2; s->truncateBy = 4; }},
        {"headeronly", [](SectionFixture* s) { s->boxCount = 1; s->truncateBy = 4 * 31 + 4; }},
        {"manyboxes", [](SectionFixture* s) { s->declaredBoxCount = 1025; }},
        {"negboxes", [](SectionFixture* s) { s->declaredBoxCount = -1; s->boxCount = 0; }},
        {"manypatches", [](SectionFixture* s) { s->patchCount = 513; }},
        {"negpatches", [](SectionFixture* s) { s->patchCount = -3; }},
        {"zerosize", [](SectionFixture* s) { s->size[1] = 0; }},
        {"hugesize", [](SectionFixture* s) { s->size[0] = 256; }},
        {"countlies", [](SectionFixture* s) { s->declaredBoxCount = 3; s->boxCount = 1; }},
    };
    for (const Bad& b : bad) {
        SectionFixture s;
        s.name = b.name;
        b.make(&s);
        fixtures.push_back(s);
    }
    OpenArchive(fixtures);
    SetupBlockTypes();
    ASSERT_EQ(blockSectionCount, (int32_t)fixtures.size());
    EXPECT_EQ(blockTypes[716].polygonCount, 12);
    for (size_t k = 1; k < fixtures.size(); ++k)
        for (int j = 0; j < 4; ++j) {
            const int32_t t = blockSectionTypes[k][j];
            EXPECT_EQ(blockTypes[t].polygonCount, 0) << fixtures[k].name << " " << j;
            EXPECT_EQ(blockTypes[t].sizeX, 1) << fixtures[k].name;
            EXPECT_EQ(blockTypes[t].sizeY, 1) << fixtures[k].name;
        }
    EXPECT_EQ(blockTypeCount, 720 + 4 * (int32_t)fixtures.size());
}

// A patch of degree 5 makes its whole section malformed: the section's four
// ids stay, built empty, and the refusal is said once. A patch too large for
// the staging empties its type as well.
TEST_F(ArchiveTest, BadPatchesRefuseTheirSectionAndOversizedPatchesEmptyTheType)
{
    SectionFixture degree, big;
    degree.name = "degree";
    degree.patchCount = 2;
    degree.degree = 5;
    degree.boxCount = 1;
    big.name = "big";
    big.patchCount = 1;
    big.steps = 200;  // 160000 vertices: does not fit the staging
    OpenArchive({degree, big});
    ResetWorldFileProblems();
    SetupBlockTypes();
    for (int32_t t = 716; t < 720; ++t) {
        EXPECT_EQ(blockTypes[t].polygonCount, 0) << t;
        EXPECT_EQ(blockTypes[t].vertexCount, 0) << t;
    }
    EXPECT_STREQ(blockTypes[716].name, "degree");
    EXPECT_EQ(worldFileProblemCount, 1);
    EXPECT_NE(std::strstr(lastWorldFileProblem, "degree"), nullptr);
    EXPECT_EQ(blockTypes[720].polygonCount, 0);
    EXPECT_EQ(blockTypes[723].polygonCount, 0);
    // Built-in types after it are whole.
    EXPECT_EQ(blockTypes[slabTileTypes[15]].polygonCount, 5);
}

TEST_F(ArchiveTest, ArchiveInWriteModeOrWithoutFileGivesEmptySectionTypes)
{
    SectionFixture s;
    s.name = "box";
    s.boxCount = 1;
    OpenArchive({s});
    worldArchives[0].writeMode = 1;
    SetupBlockTypes();
    EXPECT_EQ(blockSectionCount, 1);
    EXPECT_EQ(blockTypes[716].polygonCount, 0);
    EXPECT_STREQ(blockTypes[716].name, "box");

    std::fclose(worldArchives[0].file);
    worldArchives[0].file = nullptr;
    SetupBlockTypes();
    EXPECT_EQ(blockSectionCount, 0);
    EXPECT_EQ(blockTypeCount, 720);
    // Ids built again for this world lose the old world's name.
    EXPECT_STREQ(blockTypes[716].name, "");
}

TEST_F(ArchiveTest, UnterminatedNamesAndOtherTagsAreHandled)
{
    SectionFixture longName, building;
    longName.name = std::string(52, 'x');
    longName.boxCount = 1;
    building.name = "tower";
    OpenArchive({longName, building}, {ARCHIVE_TAG_BLOCK, ARCHIVE_TAG_BUILDING});
    SetupBlockTypes();
    ASSERT_EQ(blockSectionCount, 1);
    EXPECT_EQ(std::strlen(blockSectionNames[0]), 52u);
    EXPECT_EQ(blockTypes[716].polygonCount, 6);

    // A directory count beyond the table is not followed past it.
    worldArchives[0].header.entryCount = 1 << 30;
    SetupBlockTypes();
    EXPECT_EQ(blockSectionCount, 1);
}

TEST_F(WorldTest, BuiltInTypesPlaceThroughTheCellEditor)
{
    SetupBlockTypes();
    MakeMap(0, 1, 1, 1);
    const int16_t faces[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The last step of a 4-cell slope plate reaches into the cell above.
    const int32_t plate = slopePlateTypes[4][0][3];
    SetCell(0, 3, 3, 3, CELL_KIND_BLOCK | (CellValue)plate, faces);
    EXPECT_EQ(GetCell(0, 3, 4, 3), MakeExtensionWord(0, 1, 0));
    EXPECT_EQ(GetCellOrigin(0, 3, 4, 3), CELL_KIND_BLOCK | (CellValue)plate);
    // Two kerbed slab tiles side by side along x hide the edge strips they
    // share. Face polygons come first in the order found: the strips at
    // z = 0, x = 0, z = 1 and x = 1 are polygons 0 to 3.
    SetCell(0, 6, 3, 3, CELL_KIND_BLOCK | (CellValue)slabTileTypes[15], faces);
    SetCell(0, 7, 3, 3, CELL_KIND_BLOCK | (CellValue)slabTileTypes[15], faces);
    EXPECT_EQ(GetCellFaceMask(0, 6, 3, 3), 1 << 3);
    EXPECT_EQ(GetCellFaceMask(0, 7, 3, 3), 1 << 1);
}
