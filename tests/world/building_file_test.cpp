/*
 * Checks reading and writing of building files in versions 12 to 14, and of the building section
 * that shares their layout. BuildingBytes lays a file out by hand from a BuildingSpec, so the
 * reader can be tested without the writer, while FillBuilding makes a building in memory to write,
 * read back and compare. Many loads go into the one static asset that NewAsset clears and hands
 * out again, so a test must finish with one result before it asks for the next. The tests also pin
 * down the defaults a refused load leaves behind and when the problem counter rises.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/build_block.h"
#include "world_files_fixture.h"

namespace {

// Hand-made building files, field by field.
struct BuildingSpec
{
    int32_t version = 14;
    // These sizes give 1 x 3 x 2 = 6 cells, because a file holds one row more than sizeY and one
    // column more than sizeX.
    int32_t sizeX = 1, sizeY = 2, floors = 1;
    int32_t anchor[3] = {1, 0, 2};
    int32_t lists[4] = {1, 2, 1, 1};  // names per list
    int32_t flag = 1;                 // version 14: point-group flag / version
    int32_t groups = 1, points = 2;
};

// Counts are written as given, even negative or oversized ones. The loop caps lie above the limits
// under test, so a file with 257 groups really carries 257 groups and is refused for its count,
// not for ending early.
std::string BuildingBytes(const BuildingSpec& b)
{
    Bytes out;
    out.Int(b.version).Name("hut", 64).Int(b.sizeX).Int(b.sizeY).Int(b.floors);
    // Version 12 has no anchor, which makes its header 80 bytes long instead of 92.
    if (b.version != 12)
        out.Int(b.anchor[0]).Int(b.anchor[1]).Int(b.anchor[2]);
    for (int l = 0; l < 4; ++l) {
        out.Int(b.lists[l]);
        for (int i = 0; i < b.lists[l] && i < 2000; ++i)
            out.Name("n" + std::to_string(l) + "_" + std::to_string(i), 64);
    }
    // A sizeY of -1 gives 1 x 0 x 2 = 0 cells, so that malformed file goes straight from the lists
    // to the groups.
    const int cells = b.floors * (b.sizeY + 1) * (b.sizeX + 1);
    for (int c = 0; c < cells && c < 300000; ++c) {
        // One cell takes 60 bytes: six ints, sixteen shorts and a last int. The second int and the
        // shorts depend on c, so a cell read into the wrong place shows.
        out.Int(0x40000000).Int(c).Int(0).Int(3).Int(4).Int(1);
        for (int k = 0; k < 16; ++k)
            out.Short((int16_t)(k + c));
        out.Int(0);
    }
    if (b.version == 14) {
        // With any flag but 1 the file ends right after it, without even a group count.
        out.Int(b.flag);
        if (b.flag == 1) {
            out.Int(b.groups);
            for (int g = 0; g < b.groups && g < 300; ++g) {
                out.Int(b.points);
                for (int p = 0; p < b.points && p < 100; ++p)
                    out.Float(1.0f * p).Float(2.0f).Float(3.0f).Int(p + 10);
            }
        }
    }
    return out.data;
}

// Fills asset with a recognisable building of the given size.
void FillBuilding(BuildingAsset* a, int32_t sizeX, int32_t sizeY, int32_t floors)
{
    // Clearing first keeps values from an earlier fill out of the fields and cells that aren't set
    // below.
    ClearBuildingAsset(a);
    SetName(a->name, sizeof(a->name), "tower");
    a->sizeX = sizeX;
    a->sizeY = sizeY;
    a->floors = floors;
    a->anchorX = 2;
    a->anchorY = 1;
    a->anchorZ = 3;
    a->textureNameCount = 2;
    SetName(a->textureNames[0], 64, "brick");
    SetName(a->textureNames[1], 64, "glass");
    a->blockTypeNameCount = 1;
    SetName(a->blockTypeNames[0], 64, "bc-safe01");
    a->buildBlockNameCount = 1;
    SetName(a->buildBlockNames[0], 64, "plain");
    a->itemSetNameCount = 1;
    SetName(a->itemSetNames[0], 64, "office");
    for (int f = 0; f < floors; ++f)
        for (int r = 0; r <= sizeY; ++r)
            for (int k = 0; k <= sizeX; ++k) {
                BuildingCell& c = a->cells[f][r][k];
                c.block = (int32_t)(0x80000000u | (uint32_t)(f + r + k) % 2);
                // Distinct for each cell while rows and columns stay below 64: floor 1, row 2,
                // column 3 gives 4096 + 128 + 3 = 4227.
                c.prop = f * 4096 + r * 64 + k;
                c.buildBlock = r % 2;
                // Wall values cycle through 3 to 15: column 12 gives 15 and column 13 starts again
                // at 3.
                c.wallZ = 3 + k % 13;
                c.wallX = 3 + r % 13;
                c.openBelow = f == 1;
                for (int i = 0; i < 8; ++i) {
                    // The 0x4000 bit is set in this array and not in the next, so a swap of the
                    // two can't go unnoticed.
                    c.faceData[i] = (int16_t)(0x4000 | (i + k));
                    c.propFaceData[i] = (int16_t)(i + r);
                }
                c.itemSet = (r == 1 && k == 1) ? 0x01000000 : 0;
            }
    a->pointGroupCount = 2;
    a->pointGroups[0].pointCount = 1;
    a->pointGroups[0].points[0] = MapPoint{{1.5f, 2.5f, -3.5f}, 7};
    // An empty group still takes up its four-byte count in the file.
    a->pointGroups[1].pointCount = 0;
}

// A failed ASSERT here leaves only this helper, and the calling test goes on. The sizes are
// asserted before the cell loops because those loops run on them; the cells are compared byte by
// byte, so no field can be left out.
void ExpectSameBuilding(const BuildingAsset& a, const BuildingAsset& b, int withGroups)
{
    EXPECT_STREQ(a.name, b.name);
    ASSERT_EQ(a.sizeX, b.sizeX);
    ASSERT_EQ(a.sizeY, b.sizeY);
    ASSERT_EQ(a.floors, b.floors);
    EXPECT_EQ(a.textureNameCount, b.textureNameCount);
    EXPECT_STREQ(a.textureNames[1], b.textureNames[1]);
    EXPECT_STREQ(a.blockTypeNames[0], b.blockTypeNames[0]);
    EXPECT_STREQ(a.buildBlockNames[0], b.buildBlockNames[0]);
    EXPECT_STREQ(a.itemSetNames[0], b.itemSetNames[0]);
    for (int f = 0; f < a.floors; ++f)
        for (int r = 0; r <= a.sizeY; ++r)
            for (int k = 0; k <= a.sizeX; ++k)
                ASSERT_EQ(0, std::memcmp(&a.cells[f][r][k], &b.cells[f][r][k], sizeof(BuildingCell)))
                    << f << " " << r << " " << k;
    if (withGroups) {
        ASSERT_EQ(a.pointGroupCount, b.pointGroupCount);
        EXPECT_EQ(a.pointGroups[0].pointCount, b.pointGroups[0].pointCount);
        EXPECT_EQ(a.pointGroups[0].points[0].position.z, b.pointGroups[0].points[0].position.z);
        EXPECT_EQ(a.pointGroups[0].points[0].value, b.pointGroups[0].points[0].value);
    } else {
        // Versions 12 and 13 can't store groups, so the loaded building must have none although
        // the original has two.
        EXPECT_EQ(b.pointGroupCount, 0);
    }
}

BuildingAsset* NewAsset()
{
    // Static storage keeps the large cell array off the stack. Each call returns the same object,
    // so a pointer from an earlier call sees its building wiped.
    static BuildingAsset spare;
    ClearBuildingAsset(&spare);
    return &spare;
}

class BuildingFileTest : public WorldFilesTest {};

}  // namespace

TEST_F(BuildingFileTest, RoundTripsOverEveryVersion)
{
    static BuildingAsset original;
    // Three different sizes, so that mixing up rows, columns and floors changes the result.
    FillBuilding(&original, 5, 3, 2);
    // This loop has to run before the .keep file is written, since that write brings the folder
    // into being.
    for (int32_t version = 12; version <= 14; ++version) {
        ASSERT_EQ(WriteBuildingFile(&original, ("building/v" + std::to_string(version) + ".wkb").c_str(), version), 0)
            << "the building folder doesn't exist yet";
    }
    Write("building/.keep", "");
    for (int32_t version = 12; version <= 14; ++version) {
        const std::string name = "v" + std::to_string(version);
        ASSERT_EQ(WriteBuildingFile(&original, ("building/" + name + ".wkb").c_str(), version), 1);
        BuildingAsset* a = NewAsset();
        ASSERT_EQ(LoadBuildingFile(a, name.c_str(), 0), 1) << version;
        ExpectSameBuilding(original, *a, version == 14);
        // The anchor of 2, 1, 3 is lost in version 12, and the reader fills in its default of 4,
        // 0, 4.
        if (version == 12) {
            EXPECT_EQ(a->anchorX, 4);
            EXPECT_EQ(a->anchorY, 0);
            EXPECT_EQ(a->anchorZ, 4);
        } else {
            EXPECT_EQ(a->anchorX, 2);
            EXPECT_EQ(a->anchorY, 1);
            EXPECT_EQ(a->anchorZ, 3);
        }
        const size_t header = version == 12 ? 80 : 92;
        // Four counts, then 2 + 1 + 1 + 1 = 5 names of 64 bytes.
        const size_t lists = 4 * 4 + 5 * 64;
        // Two floors of 3 + 1 rows and 5 + 1 columns, at 60 bytes a cell.
        const size_t cells = 2 * 4 * 6 * 60;
        // The flag, the group count, the first group's point count with its one 16-byte point, and
        // the second group's count of 0.
        const size_t groups = version == 14 ? 4 + 4 + 4 + 16 + 4 : 0;
        EXPECT_EQ(Read("building/" + name + ".wkb").size(), header + lists + cells + groups) << version;
    }
}

TEST_F(BuildingFileTest, OneCellBuildingAndTheSectionShareTheirBytes)
{
    BuildingAsset* a = NewAsset();
    // Sizes of 0 still mean one cell, the extra row and column crossing at (0, 0).
    a->sizeX = 0;
    a->sizeY = 0;
    a->floors = 1;
    Write("building/.keep", "");
    ASSERT_EQ(WriteBuildingFile(a, "building/one.wkb", 14), 1);
    const std::string file = Read("building/one.wkb");
    // Header 92, four empty lists 16, one cell 60, flag 4 and group count 4.
    EXPECT_EQ(file.size(), 176u);

    const std::string section =
        WrittenBytes([&](BinaryStream* s) { EXPECT_EQ(SerializeBuildingSection(a, s), 1); });
    // The leading version number is the one difference: the section counts its own versions from
    // the file's.
    EXPECT_EQ(IntAt(section, 0), 1);
    EXPECT_EQ(IntAt(file, 0), 14);
    EXPECT_EQ(section.substr(4), file.substr(4));
}

TEST_F(BuildingFileTest, SectionRoundTripAndVersionRefusal)
{
    static BuildingAsset original;
    // 63 is the largest sizeX the reader takes, which fills 64 columns.
    FillBuilding(&original, 63, 2, 3);
    Write("section", WrittenBytes([&](BinaryStream* w) { EXPECT_EQ(SerializeBuildingSection(&original, w), 1); }));

    FILE* f = std::fopen("section", "rb");
    BinaryStream r;
    BeginFileReader(&r, f, -1);
    BuildingAsset* a = NewAsset();
    ASSERT_EQ(SerializeBuildingSection(a, &r), 1);
    std::fclose(f);
    ExpectSameBuilding(original, *a, 1);
    EXPECT_EQ(a->anchorZ, 3);

    std::string bytes = Read("section");
    SetIntAt(&bytes, 0, 2);
    BeginMemoryReader(&r, bytes.data(), (int64_t)bytes.size());
    // A value that is neither the stored 63 nor the default 24, so the check below proves that a
    // refusal resets the building.
    a->sizeX = 9;
    EXPECT_EQ(SerializeBuildingSection(a, &r), 0);
    EXPECT_EQ(a->sizeX, 24);
    EXPECT_EQ(a->floors, 4);
    // Reading stops right after the four-byte version; nothing behind it is consumed.
    EXPECT_EQ(r.position, 4);
}

TEST_F(BuildingFileTest, HeaderOnlyReadsTheHeaderAndKeepsTheRest)
{
    BuildingSpec spec;
    spec.version = 12;
    spec.sizeX = 10;
    spec.sizeY = 20;
    spec.floors = 3;
    Write("building/old.wkb", BuildingBytes(spec));
    BuildingAsset* a = NewAsset();
    // Markers that a full load would replace: the file has one texture name and its first cell has
    // block 0x40000000.
    a->textureNameCount = 5;
    a->cells[0][0][0].block = 77;
    ASSERT_EQ(LoadBuildingFile(a, "old", 1), 1);
    EXPECT_EQ(a->sizeX, 10);
    EXPECT_EQ(a->sizeY, 20);
    EXPECT_EQ(a->floors, 3);
    EXPECT_EQ(a->anchorX, 4);
    EXPECT_EQ(a->anchorY, 0);
    EXPECT_EQ(a->anchorZ, 4);
    EXPECT_STREQ(a->name, "hut");
    EXPECT_EQ(a->textureNameCount, 5);
    EXPECT_EQ(a->cells[0][0][0].block, 77);
}

TEST_F(BuildingFileTest, PointGroupFlagZeroCarriesNoGroups)
{
    BuildingSpec spec;
    spec.flag = 0;
    Write("building/flat.wkb", BuildingBytes(spec));
    BuildingAsset* a = NewAsset();
    // A stale count, to show that the load sets it to 0 and doesn't just leave it alone.
    a->pointGroupCount = 3;
    ASSERT_EQ(LoadBuildingFile(a, "flat", 0), 1);
    EXPECT_EQ(a->pointGroupCount, 0);
    spec.flag = 1;
    spec.groups = 0;
    Write("building/flat.wkb", BuildingBytes(spec));
    ASSERT_EQ(LoadBuildingFile(a, "flat", 0), 1);
    EXPECT_EQ(a->pointGroupCount, 0);
    spec.groups = 2;
    Write("building/flat.wkb", BuildingBytes(spec));
    ASSERT_EQ(LoadBuildingFile(a, "flat", 0), 1);
    EXPECT_EQ(a->pointGroupCount, 2);
    // The second point of a group is written with the value 1 + 10.
    EXPECT_EQ(a->pointGroups[1].points[1].value, 11);
    // Row 2, column 1 in rows of two cells is number 2 x 2 + 1 = 5.
    EXPECT_EQ(a->cells[0][2][1].prop, 5);
}

// A hand-made file read back field by field: the round trips above would
// pass a reader and writer that agree on a wrong order of the cell's words.
TEST_F(BuildingFileTest, AHandMadeFilesCellsReadBackFieldByField)
{
    BuildingSpec spec;
    spec.sizeX = 2;   // cells numbered c = row x 3 + column in the file
    Write("building/hand.wkb", BuildingBytes(spec));
    BuildingAsset* a = NewAsset();
    ASSERT_EQ(LoadBuildingFile(a, "hand", 0), 1);
    for (int r = 0; r <= 2; ++r)
        for (int k = 0; k <= 2; ++k) {
            const int c = r * 3 + k;
            const BuildingCell& cell = a->cells[0][r][k];
            SCOPED_TRACE(c);
            EXPECT_EQ(cell.block, 0x40000000);
            EXPECT_EQ(cell.prop, c);
            EXPECT_EQ(cell.buildBlock, 0);
            EXPECT_EQ(cell.wallZ, 3);
            EXPECT_EQ(cell.wallX, 4);
            EXPECT_EQ(cell.openBelow, 1);
            for (int i = 0; i < 8; ++i) {
                // The sixteen shorts are k + c: the first eight belong to the block's faces, the
                // last eight to the prop's.
                EXPECT_EQ(cell.faceData[i], i + c);
                EXPECT_EQ(cell.propFaceData[i], 8 + i + c);
            }
            EXPECT_EQ(cell.itemSet, 0);
        }
}

TEST_F(BuildingFileTest, MalformedFilesLeaveAnEmptyDefaultBuilding)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    BuildingSpec good;
    // 832 bytes: header 92, lists 336, cells 360, groups 44. The cuts below are placed by these
    // sums; taking off 100 bytes removes the groups and 56 bytes of the last cell.
    const std::string full = BuildingBytes(good);
    // Each change is made to a fresh copy of the good spec, so a case has just one fault.
    auto with = [&](auto change) {
        BuildingSpec b = good;
        change(b);
        return BuildingBytes(b);
    };
    const std::vector<Case> cases = {
        {"version 11", with([](BuildingSpec& b) { b.version = 11; })},
        {"version 15", with([](BuildingSpec& b) { b.version = 15; })},
        {"sizeX 64", with([](BuildingSpec& b) { b.sizeX = 64; })},
        {"sizeY -1", with([](BuildingSpec& b) { b.sizeY = -1; })},
        {"floors 65", with([](BuildingSpec& b) { b.floors = 65; })},
        {"257 textures", with([](BuildingSpec& b) { b.lists[0] = 257; })},
        {"1025 block types", with([](BuildingSpec& b) { b.lists[1] = 1025; })},
        {"17 build blocks", with([](BuildingSpec& b) { b.lists[2] = 17; })},
        {"1025 item sets", with([](BuildingSpec& b) { b.lists[3] = 1025; })},
        {"negative list", with([](BuildingSpec& b) { b.lists[0] = -1; })},
        {"257 groups", with([](BuildingSpec& b) { b.groups = 257; })},
        {"65 points", with([](BuildingSpec& b) { b.points = 65; })},
        {"empty", ""},
        {"cut in the header", full.substr(0, 50)},
        {"cut in the lists", full.substr(0, 92 + 4 + 30)},
        {"cut in the cells", full.substr(0, full.size() - 100)},
        {"cut in the groups", full.substr(0, full.size() - 3)},
    };
    for (const Case& c : cases) {
        Write("building/bad.wkb", c.bytes);
        BuildingAsset* a = NewAsset();
        // Stale contents that must be gone after the failed load, even when the failure comes in
        // the header.
        a->textureNameCount = 3;
        a->pointGroupCount = 2;
        a->cells[0][0][0].block = 99;
        ResetWorldFileProblems();
        EXPECT_EQ(LoadBuildingFile(a, "bad", 0), 0) << c.what;
        EXPECT_EQ(a->sizeX, 24) << c.what;
        EXPECT_EQ(a->sizeY, 24) << c.what;
        EXPECT_EQ(a->floors, 4) << c.what;
        EXPECT_EQ(a->anchorX, 4) << c.what;
        EXPECT_EQ(a->textureNameCount, 0) << c.what;
        EXPECT_EQ(a->pointGroupCount, 0) << c.what;
        EXPECT_EQ(a->cells[0][0][0].block, 0) << c.what;
        // One bad file counts as one problem, however far the reading got.
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
    }
    // The same file unharmed loads.
    Write("building/bad.wkb", full);
    EXPECT_EQ(LoadBuildingFile(NewAsset(), "bad", 0), 1);
}

TEST_F(BuildingFileTest, MissingFilesAndUnsafeNames)
{
    BuildingAsset* a = NewAsset();
    a->sizeX = 3;
    a->cells[1][1][1].prop = 5;
    ResetWorldFileProblems();
    EXPECT_EQ(LoadBuildingFile(a, "nothere", 0), 0);
    EXPECT_EQ(worldFileProblemCount, 0);  // a missing building file is normal
    EXPECT_EQ(a->sizeX, 24);
    EXPECT_EQ(a->cells[1][1][1].prop, 0);

    // A well-formed file outside the building folder. The problem count of 1 below tells a refused
    // name from a missing file, which counts 0.
    Write("secret.wkb", BuildingBytes(BuildingSpec{}));
    EXPECT_EQ(LoadBuildingFile(a, "../secret", 1), 0);
    EXPECT_EQ(worldFileProblemCount, 1);
    EXPECT_EQ(a->sizeX, 24);
}

TEST_F(BuildingFileTest, MissingFileStillResolvesBuildBlockNames)
{
    std::strcpy(buildBlocks[3].name, "plain");
    loadedBuilding.buildBlockNameCount = 1;
    SetName(loadedBuilding.buildBlockNames[0], 64, "plain");
    // A stale index beyond the names in use, to show that the whole table is rewritten and not
    // just its first entry.
    loadedBuilding.buildBlockIndex[5] = 9;
    LoadBuildingFile(&loadedBuilding, "nothere", 0);
    // The emptied building has no names: every entry is 0 again.
    EXPECT_EQ(loadedBuilding.buildBlockIndex[0], 0);
    EXPECT_EQ(loadedBuilding.buildBlockIndex[5], 0);
}
