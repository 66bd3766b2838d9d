// The record sizes that the world-file readers' count checks use, tied to
// the layout functions that move the bytes: each record kind is streamed
// once through its layout (one record more than a baseline) and the growth
// must equal the constant. A constant larger than its record refuses good
// files whose records end the file; a smaller one lets a bad count through
// to the loop.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "world/binary_io.h"
#include "world/block_file.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/city_chunks.h"
#include "world/city_file.h"
#include "world/world_archive.h"

namespace {

// Bytes a layout writes, counted by the writer's position.
int64_t WrittenBytes(const std::function<void(BinaryStream*)>& layout)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    layout(&s);
    EXPECT_EQ(s.error, 0);
    const int64_t bytes = s.position;
    FreeByteBuffer(&buffer);
    return bytes;
}

void AppendInt(std::string* bytes, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(((uint32_t)v >> (8 * i)) & 0xFF));
}

}  // namespace

class LayoutSizeTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        ResetCityTables();
        ResetWorldFiles();
        ASSERT_EQ(InitCityMemory(), 1);
    }

    void TearDown() override
    {
        ResetCityTables();
        ResetWorldFiles();
        ClearBuildingAsset(&loadedBuilding);
    }

    // The size of the city file that the writer makes of the tables.
    int64_t CityFileSize()
    {
        const std::string path = dir.file("city2.wkc");
        EXPECT_EQ(WriteCityFile(path.c_str()), 1);
        return (int64_t)ReadWholeFile(path).size();
    }
};

// ---- City file ------------------------------------------------------------------------

TEST_F(LayoutSizeTest, CityRecordsOfTheWrittenVersion)
{
    ClearCityTables();
    const int64_t empty = CityFileSize();
    EXPECT_EQ(empty, 32) << "version and seven zero counts";

    struct Case {
        const char* name;
        std::function<void()> addOne;
        int64_t bytes;
    };
    const Case cases[] = {
        {"item-set name", [] { cityItemSetNameCount = 1; }, CITY_NAME_FILE_BYTES},
        {"node", [] { cityNodeCount = 1; }, CITY_NODE_FILE_BYTES},
        {"edge", [] { cityEdgeCount = 1; }, CITY_EDGE_FILE_BYTES},
        {"placement", [] { buildingPlacementCount = 1; }, CITY_PLACEMENT_FILE_BYTES},
        {"texture set without parts",
         [] {
             cityTextureSetCount = 1;
             cityTextureSets[0].partCount = 0;
         },
         CITY_TEXTURE_SET_V12_MIN_FILE_BYTES},
        {"texture set with one part",
         [] {
             cityTextureSetCount = 1;
             cityTextureSets[0].partCount = 1;
         },
         CITY_TEXTURE_SET_V12_MIN_FILE_BYTES + CITY_TEXTURE_PART_FILE_BYTES},
        {"chunk", [] { cityChunkCount = 1; }, CityChunkFileBytes(CITY_FILE_VERSION)},
        {"point", [] { cityPointCount = 1; }, CITY_POINT_FILE_BYTES},
    };
    for (const Case& c : cases) {
        ClearCityTables();
        c.addOne();
        EXPECT_EQ(CityFileSize() - empty, c.bytes) << c.name;
    }
}

TEST_F(LayoutSizeTest, CityRecordsOfOlderVersionsAsTheReaderTakesThem)
{
    // Versions the writer no longer makes: a file with the counts up to the
    // section, then `count` and zeros. The reader streams the record out of
    // the zeros and reads every later count as 0, so one record more moves
    // its position by exactly one record.
    struct Case {
        int32_t version;
        const char* section;
        int64_t bytes;
    };
    const Case cases[] = {
        {8, "chunks", CityChunkFileBytes(8)},
        {9, "chunks", CityChunkFileBytes(9)},
        {10, "chunks", CityChunkFileBytes(10)},
        {11, "chunks", CityChunkFileBytes(11)},
        {12, "chunks", CityChunkFileBytes(12)},
        {11, "texture sets", CITY_TEXTURE_SET_V11_FILE_BYTES},
    };
    for (const Case& c : cases) {
        const bool chunks = std::strcmp(c.section, "chunks") == 0;
        int64_t consumed[2] = {0, 0};
        for (int32_t count = 0; count <= 1; ++count) {
            std::string bytes;
            AppendInt(&bytes, c.version);
            if (c.version >= 10)
                AppendInt(&bytes, 0);  // item-set names
            AppendInt(&bytes, 0);      // nodes
            AppendInt(&bytes, 0);      // edges
            AppendInt(&bytes, 0);      // placements
            if (c.version >= 11)
                AppendInt(&bytes, chunks ? 0 : count);  // texture sets
            if (chunks)
                AppendInt(&bytes, count);
            bytes.append(16384, '\0');
            BinaryStream s;
            BeginMemoryReader(&s, bytes.data(), (int64_t)bytes.size());
            ASSERT_EQ(ReadCityFile(&s), 1) << c.version << " " << c.section << " count " << count;
            consumed[count] = s.position;
        }
        EXPECT_EQ(consumed[1] - consumed[0], c.bytes) << "version " << c.version << " " << c.section;
    }
}

// ---- Buildings -------------------------------------------------------------------------

TEST_F(LayoutSizeTest, BuildingSectionRecords)
{
    BuildingAsset* a = &loadedBuilding;
    auto sectionBytes = [a] { return WrittenBytes([a](BinaryStream* s) { SerializeBuildingSection(a, s); }); };
    auto clear = [a] {
        ClearBuildingAsset(a);
        a->sizeX = 0;
        a->sizeY = 0;
        a->floors = 0;
    };
    clear();
    const int64_t empty = sectionBytes();

    struct Case {
        const char* name;
        std::function<void()> addOne;
        int64_t bytes;
    };
    const Case cases[] = {
        {"cell", [a] { a->floors = 1; }, BUILDING_CELL_FILE_BYTES},
        {"texture name", [a] { a->textureNameCount = 1; }, BUILDING_NAME_FILE_BYTES},
        {"block-type name", [a] { a->blockTypeNameCount = 1; }, BUILDING_NAME_FILE_BYTES},
        {"build-block name", [a] { a->buildBlockNameCount = 1; }, BUILDING_NAME_FILE_BYTES},
        {"item-set name", [a] { a->itemSetNameCount = 1; }, BUILDING_NAME_FILE_BYTES},
        {"point group without points",
         [a] {
             a->pointGroupCount = 1;
             a->pointGroups[0].pointCount = 0;
         },
         MAP_POINT_GROUP_FILE_BYTES},
        {"point group with one point",
         [a] {
             a->pointGroupCount = 1;
             a->pointGroups[0].pointCount = 1;
         },
         MAP_POINT_GROUP_FILE_BYTES + MAP_POINT_FILE_BYTES},
    };
    for (const Case& c : cases) {
        clear();
        c.addOne();
        EXPECT_EQ(sectionBytes() - empty, c.bytes) << c.name;
    }

    // Cells come in floors x (sizeY + 1) x (sizeX + 1).
    clear();
    a->sizeX = 2;
    a->sizeY = 1;
    a->floors = 3;
    EXPECT_EQ(sectionBytes() - empty, 3 * 2 * 3 * BUILDING_CELL_FILE_BYTES);
}

// ---- Block geometry ----------------------------------------------------------------------

TEST_F(LayoutSizeTest, BlockGeometryRecords)
{
    auto bodyBytes = [](int withBoxes) {
        return WrittenBytes([withBoxes](BinaryStream* s) { StreamBlockGeometryBody(s, withBoxes); });
    };
    ClearBlockGeometry();
    EXPECT_EQ(bodyBytes(0), BLOCK_HEADER_FILE_BYTES) << "the header words and the patch count";
    blockGeometry.patchCount = 1;
    EXPECT_EQ(bodyBytes(0) - BLOCK_HEADER_FILE_BYTES, BLOCK_PATCH_FILE_BYTES);
    blockGeometry.patchCount = 0;
    const int64_t noBoxes = bodyBytes(1);
    blockBoxCount = 1;
    EXPECT_EQ(bodyBytes(1) - noBoxes, BLOCK_BOX_FILE_BYTES);
}

// ---- World archive ------------------------------------------------------------------------

TEST_F(LayoutSizeTest, WorldArchiveHeaderEntryAndTextureSectionHeader)
{
    const std::string path = dir.file("test.qpx");
    ASSERT_EQ(OpenWorldArchiveAt(0, path.c_str(), 1), 1);
    ASSERT_EQ(CloseWorldArchive(0), 1);
    EXPECT_EQ((int64_t)ReadWholeFile(path).size(), WORLD_ARCHIVE_HEADER_BYTES);

    // A tag without a body adds only its directory entry.
    ASSERT_EQ(OpenWorldArchiveAt(0, path.c_str(), 1), 1);
    ASSERT_EQ(AddWorldArchiveEntry(0, "empty", 0x12345678u, nullptr), 1);
    ASSERT_EQ(CloseWorldArchive(0), 1);
    EXPECT_EQ((int64_t)ReadWholeFile(path).size(), WORLD_ARCHIVE_HEADER_BYTES + WORLD_ARCHIVE_ENTRY_BYTES);

    // A city-texture section without PNG files is its header alone.
    EXPECT_EQ(WrittenBytes([](BinaryStream* s) { SerializeCityTextureSection(0, s); }),
              CITY_TEXTURE_SECTION_HEADER_BYTES);
}
