/*
 * Tests the binary form of block geometry, buildings and city textures, both in single block files
 * and in the archive that collects them. Most tests fill global tables, write them out, clear or
 * change the tables and read the bytes back, so a passing check must come from the bytes. The
 * other half damages good bytes one field or length at a time and checks the refusal, the state
 * left behind and the logged problem. Archive slot 0 is shared: it is opened for writing, filled,
 * closed, and only then opened again for reading.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "world/block_type_setup.h"
#include "world/block_types.h"
#include "world_files_fixture.h"

namespace {

// Closes slot 0 after each test, so one that stops at a failed ASSERT leaves no archive open for
// the next. Some tests have closed it already, so a second close has to be harmless.
class WorldArchiveTest : public WorldFilesTest {
protected:
    void TearDown() override
    {
        CloseWorldArchive(0);
        WorldFilesTest::TearDown();
    }
};

// A block geometry with a box and a curved patch in the tables.
void FillBlockGeometry()
{
    ClearBlockGeometry();
    // The sizes 2, 1, 3 come first and the patch count 1 comes last, with six further values
    // between. The damage tests below rely on this order for their byte offsets.
    blockGeometry = BlockSectionHeader{2, 1, 3, 1, 0, 1, 0, 0, 1, 1};
    BlockSectionPatch& p = blockPatches[0];
    p = BlockSectionPatch{};
    // Degrees and steps are four different numbers, so two swapped fields cannot pass unnoticed.
    p.degreeU = 3;
    p.stepsU = 4;
    p.degreeV = 2;
    p.stepsV = 5;
    p.material = 0x21;
    p.autoProjection = 1;
    // Point j has x = j % 4 and z = j / 4, so no two points are alike. Point 1 has x 1, and the
    // last texture pair is 7.5, -7.5.
    for (int j = 0; j < 16; ++j) {
        p.points[j] = Vec3{(float)(j % 4), 0.25f * (float)j, (float)(j / 4)};
        p.texCoords[j][0] = 0.5f * (float)j;
        p.texCoords[j][1] = -0.5f * (float)j;
    }
    blockBoxCount = 2;
    // Box number and word number are both visible in a word: word 5 of box 1 is 105. The masks are
    // 0x3F and 0x3E.
    for (int b = 0; b < 2; ++b) {
        for (int c = 0; c < 8; ++c)
            blockBoxes[b].corners[c] = Vec3{(float)c, (float)b, 0.125f};
        for (int w = 0; w < 6; ++w)
            blockBoxes[b].words[w] = 100 * b + w;
        blockBoxes[b].faceMask = 0x3F - b;
    }
}

// Takes whatever the global block tables hold at the moment of the call. The same serializer reads
// when it is given a reader stream.
std::string SectionBytes()
{
    return WrittenBytes([](BinaryStream* s) { EXPECT_EQ(SerializeBlockSection(s), 1); });
}

}  // namespace

// ---------------------------------------------------------------------------
// Block geometry files and sections
// ---------------------------------------------------------------------------

TEST_F(WorldArchiveTest, BlockSectionRoundTripKeepsEveryField)
{
    FillBlockGeometry();
    const std::string bytes = SectionBytes();
    // Version 4, header 40, patch 344, box count 4 and 124 for each box, 640 in all. A patch is
    // six int32 and 16 pairs of 20 bytes; a box is eight points of 12 bytes, six words and the
    // mask.
    EXPECT_EQ(bytes.size(), 4u + 40 + 344 + 4 + 2 * 124);
    EXPECT_EQ(IntAt(bytes, 0), 1);
    EXPECT_EQ(IntAt(bytes, 44), 3);   // degree before steps
    EXPECT_EQ(IntAt(bytes, 48), 4);
    EXPECT_EQ(IntAt(bytes, 52), 2);
    EXPECT_EQ(IntAt(bytes, 56), 5);
    // Control point [0][1] and its texture pair are adjacent (20 bytes a pair).
    float x01;
    // The patch starts at byte 44 and its points 24 bytes later, so one pair further is byte 88,
    // the x of point 1.
    std::memcpy(&x01, bytes.data() + 44 + 24 + 20, 4);
    EXPECT_EQ(x01, 1.0f);

    ClearBlockGeometry();
    BinaryStream s;
    BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size());
    ASSERT_EQ(SerializeBlockSection(&s), 1);
    EXPECT_EQ(blockGeometry.sizeZ, 3);
    EXPECT_EQ(blockGeometry.wallPosX, 1);
    EXPECT_EQ(blockPatches[0].stepsV, 5);
    EXPECT_EQ(blockPatches[0].texCoords[15][1], -7.5f);
    ASSERT_EQ(blockBoxCount, 2);
    EXPECT_EQ(blockBoxes[1].words[5], 105);  // the words the builder ignores survive
    EXPECT_EQ(blockBoxes[1].faceMask, 0x3E);
    EXPECT_EQ(blockBoxes[1].corners[7].x, 7.0f);

    // An empty section is 48 bytes and still carries its box count.
    ClearBlockGeometry();
    // Sizes are set to 1 because a section with a size of 0 is refused on reading. What remains is
    // version, header and box count: 4 + 40 + 4.
    blockGeometry.sizeX = blockGeometry.sizeY = blockGeometry.sizeZ = 1;
    EXPECT_EQ(SectionBytes().size(), 48u);
}

TEST_F(WorldArchiveTest, BlockFileVersions)
{
    FillBlockGeometry();
    std::string v2 = SectionBytes();
    // A block file of version 2 has the same body as a version 1 archive section. Only the leading
    // number differs.
    SetIntAt(&v2, 0, 2);
    Write("block/two.wkl", v2);
    // Version 1: no box list.
    std::string v1 = v2.substr(0, 4 + 40 + 344);
    // The cut at byte 388 has removed the box count along with both boxes.
    SetIntAt(&v1, 0, 1);
    Write("block/one.wkl", v1);

    ClearBlockGeometry();
    ASSERT_EQ(LoadBlockFile("two"), 1);
    EXPECT_EQ(blockBoxCount, 2);
    EXPECT_EQ(blockPatches[0].degreeU, 3);
    // The tables still hold two boxes from the load before, so the version 1 reader must set the
    // count to 0 itself.
    ASSERT_EQ(LoadBlockFile("one"), 1);
    EXPECT_EQ(blockBoxCount, 0);
    EXPECT_EQ(blockGeometry.patchCount, 1);

    // An empty version-1 file is 44 bytes.
    Write("block/empty.wkl", Bytes().Int(1).Int(1).Int(1).Int(1).Repeat(0, 7).data);
    EXPECT_EQ(Read("block/empty.wkl").size(), 44u);
    ASSERT_EQ(LoadBlockFile("empty"), 1);
    EXPECT_EQ(blockGeometry.patchCount, 0);

    // Versions 0 and 3 and missing files change nothing.
    FillBlockGeometry();
    // An unknown version is refused before the tables are touched. A malformed body behaves
    // differently and empties them, as the next test shows.
    for (int32_t version : {0, 3}) {
        std::string other = v2;
        SetIntAt(&other, 0, version);
        Write("block/other.wkl", other);
        EXPECT_EQ(LoadBlockFile("other"), 0);
        EXPECT_EQ(blockBoxCount, 2);
        EXPECT_EQ(blockGeometry.sizeX, 2);
    }
    EXPECT_EQ(LoadBlockFile("missing"), 0);
    // From the block folder this path leads to the existing two.wkl, so it is the name that is
    // refused, not a missing file.
    EXPECT_EQ(LoadBlockFile("../block/two"), 0);
    EXPECT_EQ(blockBoxCount, 2);
}

TEST_F(WorldArchiveTest, MalformedBlockSectionsAreRefusedAndEmptied)
{
    FillBlockGeometry();
    const std::string good = SectionBytes();
    struct Case
    {
        const char* what;
        size_t offset;  // int32 to replace, or the length to cut to
        int32_t value;
        int cut;
    };
    // The header starts at byte 4, which puts the patch count at 40, the first patch's degrees at
    // 44 and 52, and the box count at 388.
    const Case cases[] = {
        {"size x 0", 4, 0, 0},
        {"size z 256", 12, 256, 0},
        {"513 patches", 40, 513, 0},
        {"negative patches", 40, -1, 0},
        {"degree u 0", 44, 0, 0},
        {"degree v 4", 52, 4, 0},
        {"1025 boxes", 4 + 40 + 344, 1025, 0},
        {"2 boxes promised, 1 there", 0, 0, 1},
        {"cut in the header", 30, 0, 1},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        // A cut case gives the new length in offset. Offset 0 stands for the full length less one
        // box, which leaves a count of 2 with 124 bytes behind it.
        if (c.cut)
            bytes.resize(c.offset ? c.offset : good.size() - 124);
        else
            SetIntAt(&bytes, c.offset, c.value);
        // The tables are filled again so that the zeros checked below can only come from the
        // refusal.
        FillBlockGeometry();
        BinaryStream s;
        BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size());
        EXPECT_EQ(SerializeBlockSection(&s), 0) << c.what;
        EXPECT_EQ(blockGeometry.patchCount, 0) << c.what;
        EXPECT_EQ(blockBoxCount, 0) << c.what;
        EXPECT_EQ(blockGeometry.sizeX, 0) << c.what;

        // The same body as a version-2 file is refused with one log line.
        SetIntAt(&bytes, 0, 2);
        Write("block/bad.wkl", bytes);
        FillBlockGeometry();
        // The counter is reset after the section check, so the 1 expected below belongs to this
        // load alone.
        ResetWorldFileProblems();
        EXPECT_EQ(LoadBlockFile("bad"), 0) << c.what;
        EXPECT_EQ(blockBoxCount, 0) << c.what;
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The archive
// ---------------------------------------------------------------------------

TEST_F(WorldArchiveTest, AnEmptyArchiveIsItsHeader)
{
    // The last argument selects the mode: 1 writes, 0 reads.
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    EXPECT_EQ(CloseWorldArchive(0), 1);
    // Magic, directory offset and entry count. With no bodies the directory offset is 12, right
    // behind the header.
    EXPECT_EQ(Read("test.qpx"), Bytes().Int((int32_t)WORLD_ARCHIVE_MAGIC).Int(12).Int(0).data);
    EXPECT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    EXPECT_NE(worldArchives[0].file, nullptr);
    EXPECT_EQ(worldArchives[0].header.entryCount, 0);
    EXPECT_EQ(SeekWorldArchiveEntry(0, "x", ARCHIVE_TAG_BLOCK), -1);
}

TEST_F(WorldArchiveTest, DirectoryOffsetsSizesAndSeeks)
{
    FillBlockGeometry();
    static BuildingAsset building;
    ClearBuildingAsset(&building);
    building.sizeX = 1;
    building.sizeY = 1;
    building.floors = 1;
    building.cells[0][1][1].prop = 1234;
    SetName(cityTextures[5].name, CITY_TEXTURE_NAME_SIZE, "slate");
    // A city texture is passed as a pointer to its table index, a building as a pointer to the
    // building. A block takes no pointer, since its data comes from the global block tables.
    const int32_t texture = 5;

    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    EXPECT_EQ(AddWorldArchiveEntry(0, "arch", ARCHIVE_TAG_BLOCK, nullptr), 1);
    EXPECT_EQ(AddWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BUILDING, &building), 1);
    EXPECT_EQ(AddWorldArchiveEntry(0, "slate", ARCHIVE_TAG_CITY_TEXTURE, &texture), 1);
    EXPECT_EQ(AddWorldArchiveEntry(0, "odd", 0x12345678u, nullptr), 1);
    // The second hut differs from the first only in this value, so the reader can tell which of
    // the two it got. Adding the same name and tag twice is allowed.
    building.cells[0][1][1].prop = 99;
    EXPECT_EQ(AddWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BUILDING, &building), 1);
    EXPECT_EQ(AddWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BLOCK, nullptr), 1);
    // Refused: a name that doesn't fit the entry, a building without data.
    EXPECT_EQ(AddWorldArchiveEntry(0, std::string(52, 'n').c_str(), ARCHIVE_TAG_BLOCK, nullptr), 0);
    EXPECT_EQ(AddWorldArchiveEntry(0, "none", ARCHIVE_TAG_BUILDING, nullptr), 0);
    EXPECT_EQ(SeekWorldArchiveEntry(0, "arch", ARCHIVE_TAG_BLOCK), -1);  // write mode
    // The directory is copied before the close, to compare it with what reading the file gives
    // back.
    const WorldArchive copy = worldArchives[0];
    ASSERT_EQ(CloseWorldArchive(0), 1);

    // The two refused calls left no entry, while the repeated name and the unknown tag each count
    // as one.
    ASSERT_EQ(copy.header.entryCount, 6);
    int32_t sum = 0;
    int32_t expectedOffset = 12;
    // Bodies lie end to end from byte 12. An entry of size 0 has the same offset as the one after
    // it.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(copy.entries[i].offset, expectedOffset) << i;
        expectedOffset += copy.entries[i].size;
        sum += copy.entries[i].size;
    }
    EXPECT_EQ(copy.header.directoryOffset, 12 + sum);
    // Version 4, name 64 and two PNG lengths of 4 bytes.
    EXPECT_EQ(copy.entries[2].size, 76);  // city texture without PNGs
    EXPECT_EQ(copy.entries[3].size, 0);   // unknown tag: no body
    // A directory entry is 64 bytes: tag, offset and size of 4 bytes each and a name of 52.
    EXPECT_EQ(Read("test.qpx").size(), (size_t)(12 + sum + 6 * 64));

    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    const WorldArchive& a = worldArchives[0];
    ASSERT_EQ(a.header.entryCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.entries[i].tag, copy.entries[i].tag);
        EXPECT_EQ(a.entries[i].offset, copy.entries[i].offset);
        EXPECT_EQ(a.entries[i].size, copy.entries[i].size);
        EXPECT_STREQ(a.entries[i].name, copy.entries[i].name);
    }

    // The first of two equal names and tags wins; a tag makes another entry.
    EXPECT_EQ(SeekWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BUILDING), 1);
    // A hit also moves the file to the start of the entry's body.
    EXPECT_EQ(std::ftell(a.file), a.entries[1].offset);
    EXPECT_EQ(SeekWorldArchiveEntry(0, "hut", ARCHIVE_TAG_BLOCK), 5);
    BinaryStream s;
    ASSERT_EQ(BeginWorldArchiveSection(&s, 0, 1), 1);
    static BuildingAsset back;
    ASSERT_EQ(SerializeBuildingSection(&back, &s), 1);
    // 1234 is the first hut's value; the second one was written with 99.
    EXPECT_EQ(back.cells[0][1][1].prop, 1234);
    // The reader must use up the entry exactly, neither stopping short nor running past its end.
    EXPECT_EQ(s.position, s.end);

    // A miss says so and leaves the file where it was.
    const long before = std::ftell(a.file);
    ResetWorldFileProblems();
    // A name must match in full, so the beginning of one is a miss. In the next call the name
    // exists but not with that tag.
    EXPECT_EQ(SeekWorldArchiveEntry(0, "hu", ARCHIVE_TAG_BUILDING), -1);
    EXPECT_EQ(SeekWorldArchiveEntry(0, "hut", ARCHIVE_TAG_CITY_TEXTURE), -1);
    EXPECT_EQ(std::ftell(a.file), before);
    EXPECT_EQ(worldFileProblemCount, 2);

    // The directory stays after a close in read mode.
    CloseWorldArchive(0);
    EXPECT_EQ(a.file, nullptr);
    EXPECT_EQ(a.header.entryCount, 6);
}

TEST_F(WorldArchiveTest, CityTextureSectionsCarryTheirPngs)
{
    // These bytes are no real picture. The section carries them as they are, so any content
    // serves.
    const std::string colour = "\x89PNG colour bytes";
    const std::string material(300, 'm');
    CityTexturePng& p = cityTexturePngs[7];
    p.colourPngSize = (int32_t)colour.size();
    // The table slot takes over both blocks. The test does not free them itself but leaves that to
    // ResetCityTexturePngs.
    p.colourPng = static_cast<uint8_t*>(std::malloc(colour.size()));
    std::memcpy(p.colourPng, colour.data(), colour.size());
    p.materialPngSize = (int32_t)material.size();
    p.materialPng = static_cast<uint8_t*>(std::malloc(material.size()));
    std::memcpy(p.materialPng, material.data(), material.size());
    const int32_t seven = 7;
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    ASSERT_EQ(AddWorldArchiveEntry(0, "tiles", ARCHIVE_TAG_CITY_TEXTURE, &seven), 1);
    // 76 + 17 + 300 = 393 bytes.
    EXPECT_EQ(worldArchives[0].entries[0].size, (int32_t)(76 + colour.size() + material.size()));
    ASSERT_EQ(CloseWorldArchive(0), 1);
    ResetCityTexturePngs();

    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    const int entry = SeekWorldArchiveEntry(0, "tiles", ARCHIVE_TAG_CITY_TEXTURE);
    ASSERT_EQ(entry, 0);
    BinaryStream s;
    ASSERT_EQ(BeginWorldArchiveSection(&s, 0, entry), 1);
    // The section was written from slot 7 and is read into slot 3: the caller chooses the slot,
    // the file does not store it.
    ASSERT_EQ(SerializeCityTextureSection(3, &s), 1);
    ASSERT_EQ(cityTexturePngs[3].colourPngSize, (int32_t)colour.size());
    EXPECT_EQ(std::string((const char*)cityTexturePngs[3].colourPng, colour.size()), colour);
    EXPECT_EQ(std::string((const char*)cityTexturePngs[3].materialPng, material.size()), material);

    // Reading again replaces (and frees) the previous blocks; the sanitizer
    // build catches a leak here.
    ASSERT_EQ(BeginWorldArchiveSection(&s, 0, entry), 1);
    ASSERT_EQ(SerializeCityTextureSection(3, &s), 1);
    EXPECT_EQ(cityTexturePngs[3].materialPngSize, 300);
    // 256 and -1 lie just outside the table on either side.
    EXPECT_EQ(SerializeCityTextureSection(256, &s), 0);
    EXPECT_EQ(SerializeCityTextureSection(-1, &s), 0);
}

TEST_F(WorldArchiveTest, MalformedCityTextureSectionsAllocateNothing)
{
    struct Case
    {
        const char* what;
        int32_t version, colour, material;
        size_t bytesAfter;
    };
    // Lengths 4 and 7 would each fit in 10 bytes but not together. The two largest values would
    // overflow an int32 if they were simply added.
    const Case cases[] = {
        {"version 2", 2, 0, 0, 0},
        {"colour longer than the section", 1, 11, 0, 10},
        {"material longer than the section", 1, 4, 7, 10},
        {"negative length", 1, -1, 0, 0},
        {"huge length", 1, 0x7FFFFFFF, 0x7FFFFFFF, 10},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Int(c.version).Name("x", 64).Int(c.colour).Int(c.material).Raw(std::string(c.bytesAfter, 'p'));
        BinaryStream s;
        BeginMemoryReader(&s, b.data.data(), (int64_t)b.size());
        EXPECT_EQ(SerializeCityTextureSection(4, &s), 0) << c.what;
        // Where only the material length is wrong, the colour block must not stay behind either.
        EXPECT_EQ(cityTexturePngs[4].colourPng, nullptr) << c.what;
        EXPECT_EQ(cityTexturePngs[4].materialPng, nullptr) << c.what;
        EXPECT_EQ(cityTexturePngs[4].colourPngSize, 0) << c.what;
    }
}

TEST_F(WorldArchiveTest, MalformedArchivesGiveAnEmptyClosedDirectory)
{
    // A good archive of two small entries to damage.
    Bytes body;
    // Header 12 bytes, two bodies of 4 bytes at 12 and 16, directory at 20. With two entries of 64
    // bytes the file is 148 long.
    body.Int((int32_t)WORLD_ARCHIVE_MAGIC).Int(12 + 8).Int(2).Int(1).Int(2);
    body.Int((int32_t)ARCHIVE_TAG_BLOCK).Int(12).Int(4).Name("a", 52);
    body.Int((int32_t)ARCHIVE_TAG_BLOCK).Int(16).Int(4).Name("b", 52);
    const std::string good = body.data;
    Write("test.qpx", good);
    // The undamaged bytes must open first, otherwise the refusals below would prove nothing.
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    EXPECT_EQ(worldArchives[0].header.entryCount, 2);
    CloseWorldArchive(0);

    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
        size_t cut;
        const char* cause;   // after "world archive test.qpx refused: "
    };
    const char* outside = "a directory entry lies outside its 148 bytes";
    // Entries start at bytes 20 and 84, with the offset 4 and the size 8 bytes in. A directory at
    // 21 would end at 149, one byte too far. One at 4 would fit in the file but overlap the
    // header, so it needs its own check.
    const Case cases[] = {
        {"wrong magic", 0, 0x12345678, 0, "it does not begin with the archive header"},
        {"negative entry count", 8, -1, 0, "its directory of -1 entries at byte 20 does not fit in its 148 bytes"},
        {"16385 entries", 8, 16385, 0, "its directory of 16385 entries at byte 20 does not fit in its 148 bytes"},
        {"directory past the end", 4, 12 + 9, 0, "its directory of 2 entries at byte 21 does not fit in its 148 bytes"},
        {"directory in the header", 4, 4, 0, "its directory at byte 4 lies in the archive header"},
        {"entry past the end", 20 + 4, 1000, 0, outside},
        {"negative entry size", 20 + 8, -4, 0, outside},
        {"negative entry offset", 84 + 4, -12, 0, outside},
        {"cut in the directory", 0, 0, good.size() - 10,
         "its directory of 2 entries at byte 20 does not fit in its 138 bytes"},
        {"cut in the header", 0, 0, 7, "it is shorter than the archive header"},
    };
    ASSERT_EQ(good.size(), 148u);
    for (const Case& c : cases) {
        std::string bytes = good;
        // A cut of 0 means that a value is replaced instead.
        if (c.cut)
            bytes.resize(c.cut);
        else
            SetIntAt(&bytes, c.offset, c.value);
        Write("test.qpx", bytes);
        ResetWorldFileProblems();
        EXPECT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 0) << c.what;
        EXPECT_EQ(worldArchives[0].file, nullptr) << c.what;
        EXPECT_EQ(worldArchives[0].header.entryCount, 0) << c.what;
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
        EXPECT_EQ(std::string(lastWorldFileProblem), std::string("world archive test.qpx refused: ") + c.cause);
        // The seek comes after the message checks, because a miss can log a problem of its own.
        EXPECT_EQ(SeekWorldArchiveEntry(0, "a", ARCHIVE_TAG_BLOCK), -1) << c.what;
    }
    // A folder in the archive's place is refused as one, by name.
    std::remove("test.qpx");
    ASSERT_EQ(mkdir("test.qpx", 0700), 0);
    ResetWorldFileProblems();
    EXPECT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 0);
    EXPECT_STREQ(lastWorldFileProblem, "world archive test.qpx refused: it is a folder");
    // The folder has to go before a file of the same name can be written again.
    rmdir("test.qpx");

    // An entry name without a terminator ends inside its block.
    std::string unterminated = good;
    // The name starts 12 bytes into the first entry. All 52 bytes are overwritten, so the reader
    // has to end the name itself and keeps 51 characters.
    std::memset(unterminated.data() + 20 + 12, 'z', 52);
    Write("test.qpx", unterminated);
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    EXPECT_EQ(std::strlen(worldArchives[0].entries[0].name), 51u);
    EXPECT_EQ(SeekWorldArchiveEntry(0, std::string(51, 'z').c_str(), ARCHIVE_TAG_BLOCK), 0);

    // A missing archive is closed and empty, without a message.
    CloseWorldArchive(0);
    std::remove("test.qpx");
    ResetWorldFileProblems();
    EXPECT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 0);
    // A close in read mode keeps the directory, so this 0 comes from the failed open, which clears
    // the entries of the archive before.
    EXPECT_EQ(worldArchives[0].header.entryCount, 0);
    EXPECT_EQ(worldFileProblemCount, 0);
}

TEST_F(WorldArchiveTest, BlockTypeSetupReadsTheSectionsWritten)
{
    FillBlockGeometry();
    // Only one box is kept, a unit cube with its full face mask, to give the block type a plain
    // solid shape.
    blockGeometry.patchCount = 0;
    blockBoxCount = 1;
    blockBoxes[0].faceMask = 0x3F;
    // Corners go round the bottom at y 0 first, then round the top at y 1 in the same order.
    const Vec3 unit[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    for (int c = 0; c < 8; ++c)
        blockBoxes[0].corners[c] = unit[c];
    blockGeometry.sizeX = blockGeometry.sizeY = blockGeometry.sizeZ = 1;
    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 1), 1);
    ASSERT_EQ(AddWorldArchiveEntry(0, "bc-safe01", ARCHIVE_TAG_BLOCK, nullptr), 1);
    ASSERT_EQ(CloseWorldArchive(0), 1);

    ASSERT_EQ(OpenWorldArchiveAt(0, "test.qpx", 0), 1);
    // Setup reads from the archive open in slot 0, so the file must be written, closed and opened
    // for reading before this call.
    SetupBlockTypes();
    ASSERT_EQ(blockSectionCount, 1);
    EXPECT_STREQ(blockSectionNames[0], "bc-safe01");
    // The section's name decides which type number ends up in safeType.
    EXPECT_EQ(safeType, blockSectionTypes[0][0]);
    EXPECT_GT(blockTypes[safeType].polygonCount, 0);
}
