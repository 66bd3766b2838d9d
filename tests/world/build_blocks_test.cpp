/*
 * Checks how build blocks travel between the global buildBlocks table and .wkl files: saving one
 * record, loading one by name, and listing a whole folder into the table. BuildBlockFile assembles
 * valid and deliberately broken files, which the fixture writes to disk before the loader runs.
 * The two round-trip tests copy the source record first and clear the destination, so that a match
 * can only come from the file. Refusals show in the return value, in a record left as it was, and
 * in worldFileProblemCount.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/build_blocks.h"
#include "world/map_folder.h"
#include "world_files_fixture.h"

namespace {

// A panel block as the file holds it.
struct PanelSpec
{
    // Counts are written to the file exactly as given, so a test can ask for negative ones or ones
    // beyond the limits.
    int32_t triples = 0, quads = 0, boxes = 0;
};

// Writes the version, then for each panel the kind, four opening floats and three lists, each list
// preceded by its count. Panels past the end of the vector get zero counts, so an empty vector
// still gives a complete file.
std::string BuildBlockFile(int32_t version, const std::vector<PanelSpec>& panels, int32_t kind = 1)
{
    Bytes b;
    b.Int(version);
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p) {
        const PanelSpec spec = p < (int)panels.size() ? panels[p] : PanelSpec{};
        b.Int(kind).Float(0.25f).Float(0.5f).Float(0.125f).Float(0.75f);
        b.Int(spec.triples);
        // The cap of 100 keeps a declared count of 0x7FFFFFFF from producing a gigantic file; a
        // negative count writes no entries at all.
        for (int i = 0; i < spec.triples && i < 100; ++i)
            b.Int(1).Int(2).Int(3);
        b.Int(spec.quads);
        for (int i = 0; i < spec.quads && i < 100; ++i)
            b.Int(9).Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f);
        b.Int(spec.boxes);
        for (int i = 0; i < spec.boxes && i < 100; ++i)
            b.Int(2).Float(0.5f).Float(0.6f).Float(0.7f).Float(0.8f);
    }
    return b.data;
}

class BuildBlocksTest : public WorldFilesTest {};

}  // namespace

TEST_F(BuildBlocksTest, FileSizesFollowTheCounts)
{
    // 4 bytes of version plus 16 panels of 32 bytes (kind, four floats, three counts) make 516.
    Write("buildblock/zero.wkl", BuildBlockFile(1, {}));
    EXPECT_EQ(Read("buildblock/zero.wkl").size(), 516u);
    ASSERT_EQ(LoadBuildBlock("zero", 0), 1);
    ASSERT_EQ(SaveBuildBlock("copy", 0), 1);
    // Comparing whole files also proves that the kind and opening values of every panel survive,
    // not just the size.
    EXPECT_EQ(Read("buildblock/copy.wkl"), Read("buildblock/zero.wkl"));

    // One panel with 2 triples, 3 quads, 1 box: 32 + 24 + 60 + 20 bytes.
    buildBlocks[1] = BuildBlock{};
    buildBlocks[1].panels[4].tripleCount = 2;
    buildBlocks[1].panels[4].quadCount = 3;
    buildBlocks[1].panels[4].boxCount = 1;
    ASSERT_EQ(SaveBuildBlock("counted", 1), 1);
    EXPECT_EQ(Read("buildblock/counted.wkl").size(), 4u + 15 * 32 + (32 + 24 + 60 + 20));
}

TEST_F(BuildBlocksTest, SaveAndLoadGiveTheSamePanels)
{
    BuildBlock& b = buildBlocks[5];
    // The counts vary per panel so that a misread list shifts everything after it: triples run 0
    // to 2, quads 0 to 15 and boxes from 16 down to 1.
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p) {
        BuildBlockPanel& q = b.panels[p];
        q.kind = p % 3;
        q.openingOffset = 0.1f * p;
        q.openingWidth = 0.25f;
        q.openingBottom = 0.0625f * p;
        q.openingHeight = 0.5f;
        q.tripleCount = p % 3;
        for (int i = 0; i < q.tripleCount; ++i)
            q.triples[i][0] = p, q.triples[i][1] = i, q.triples[i][2] = -p;
        q.quadCount = p;
        for (int i = 0; i < q.quadCount; ++i)
            q.quads[i] = PanelQuad{i, 0.01f * i, 0.2f, 0.3f, 0.4f};
        q.boxCount = 16 - p;
        for (int i = 0; i < q.boxCount; ++i)
            q.boxes[i] = PanelBox{i % 4, 0.5f, 0.02f * i, 0.1f, 0.9f};
    }
    // A copy, because b refers to the live table entry.
    const BuildBlock saved = b;
    // Puts the buildblock folder in place before the save; the name lacks the .wkl ending.
    Write("buildblock/.keep", "");
    ASSERT_EQ(SaveBuildBlock("trim", 5), 1);
    buildBlocks[7] = BuildBlock{};
    ASSERT_EQ(LoadBuildBlock("trim", 7), 1);
    EXPECT_STREQ(buildBlocks[7].name, "trim");
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p) {
        const BuildBlockPanel& x = saved.panels[p];
        const BuildBlockPanel& y = buildBlocks[7].panels[p];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.openingOffset, y.openingOffset);
        EXPECT_EQ(x.openingBottom, y.openingBottom);
        ASSERT_EQ(x.tripleCount, y.tripleCount);
        ASSERT_EQ(x.quadCount, y.quadCount);
        ASSERT_EQ(x.boxCount, y.boxCount);
        // Only the entries in use are compared; the file does not carry the rest of the array.
        EXPECT_EQ(0, std::memcmp(x.triples, y.triples, sizeof(int32_t) * 3 * x.tripleCount));
        for (int i = 0; i < x.quadCount; ++i) {
            EXPECT_EQ(x.quads[i].tag, y.quads[i].tag);
            EXPECT_EQ(x.quads[i].offset, y.quads[i].offset);
        }
        for (int i = 0; i < x.boxCount; ++i) {
            EXPECT_EQ(x.boxes[i].type, y.boxes[i].type);
            EXPECT_EQ(x.boxes[i].width, y.boxes[i].width);
        }
    }
}

// A map's build blocks are read from its own folder, not from the working
// folder: a block saved while that map's folder is set goes there, and the
// next listing of the map loads it back whole.
TEST_F(BuildBlocksTest, ASavedBuildBlockIsLoadedBackFromItsMapFolder)
{
    const std::string zero = BuildBlockFile(1, {});
    Write("data/harbour/buildblock/arch.wkl", zero);
    Write("data/harbour/buildblock/zinc.wkl", zero);
    BuildBlock& b = buildBlocks[11];
    b = BuildBlock{};
    // Values such as 0.01f have no exact binary form, so the equality checks below hold only if
    // floats are stored bit for bit. The counts again differ between panels, and panel 15 has no
    // boxes.
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p) {
        BuildBlockPanel& q = b.panels[p];
        q.kind = (p * 5) % 3;
        q.openingOffset = 0.0625f * (float)p + 0.01f;
        q.openingWidth = 0.3f - 0.0078125f * (float)p;
        q.openingBottom = 0.125f + 0.03125f * (float)(p % 5);
        q.openingHeight = 0.7f - 0.015625f * (float)p;
        q.tripleCount = p % 3;
        for (int i = 0; i < q.tripleCount; ++i)
            q.triples[i][0] = 7 * p, q.triples[i][1] = -i, q.triples[i][2] = p + 100;
        q.quadCount = (p * 7) % 17;
        for (int i = 0; i < q.quadCount; ++i)
            q.quads[i] = PanelQuad{3 * i - p, 0.05f * (float)i, 0.2f + 0.001f * (float)p, 0.33f, 0.45f};
        q.boxCount = 15 - p;
        for (int i = 0; i < q.boxCount; ++i)
            q.boxes[i] = PanelBox{(i + p) % 4, 0.55f, 0.02f * (float)i, 0.1f * (float)(p % 4), 0.9f - 0.01f * (float)i};
    }
    const BuildBlock saved = b;

    SetMapFolder("data/harbour");
    const int wrote = SaveBuildBlock("quay", 11);
    // Wipes the names as well, so everything found afterwards was put there by the listing.
    std::memset(buildBlocks, 0, sizeof buildBlocks);
    LoadBuildBlocks();
    // The map folder is global state. It is reset before the first ASSERT, which would leave the
    // test early and let the setting leak into later tests; that is why the save result is kept in
    // wrote.
    SetMapFolder("");
    ASSERT_EQ(wrote, 1);
    // The block must not also appear in the working folder.
    EXPECT_NE(access(dir.file("buildblock/quay.wkl").c_str(), F_OK), 0);
    // 15 triples, 126 quads and 120 boxes over the sixteen panels.
    EXPECT_EQ(Read("data/harbour/buildblock/quay.wkl").size(), 5616u);

    // arch, quay, zinc: the saved block is the second of the map's three.
    EXPECT_STREQ(buildBlocks[0].name, "arch");
    ASSERT_STREQ(buildBlocks[1].name, "quay");
    EXPECT_STREQ(buildBlocks[2].name, "zinc");
    const BuildBlock& got = buildBlocks[1];
    for (int p = 0; p < BUILD_BLOCK_PANELS; ++p) {
        // Adds the panel number to any failure message from this pass.
        SCOPED_TRACE(p);
        const BuildBlockPanel& x = saved.panels[p];
        const BuildBlockPanel& y = got.panels[p];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.openingOffset, y.openingOffset);
        EXPECT_EQ(x.openingWidth, y.openingWidth);
        EXPECT_EQ(x.openingBottom, y.openingBottom);
        EXPECT_EQ(x.openingHeight, y.openingHeight);
        ASSERT_EQ(x.tripleCount, y.tripleCount);
        ASSERT_EQ(x.quadCount, y.quadCount);
        ASSERT_EQ(x.boxCount, y.boxCount);
        EXPECT_EQ(0, std::memcmp(x.triples, y.triples, sizeof(int32_t) * 3 * (size_t)x.tripleCount));
        EXPECT_EQ(0, std::memcmp(x.quads, y.quads, sizeof(PanelQuad) * (size_t)x.quadCount));
        EXPECT_EQ(0, std::memcmp(x.boxes, y.boxes, sizeof(PanelBox) * (size_t)x.boxCount));
    }
}

TEST_F(BuildBlocksTest, ListingSortsCutsAndKeepsTheFirst64)
{
    const std::string zero = BuildBlockFile(1, {});
    // Sorting uses the full file names: '-' comes before '.' in byte order, so a-b.wkl precedes
    // a.wkl. Each name is then cut at its first dot, which turns wall.old.wkl into a second
    // "wall", and notes.txt is skipped.
    for (const char* name : {"b.wkl", "a.wkl", "c.wkl", "a-b.wkl", "wall.old.wkl", "notes.txt"})
        Write(std::string("buildblock/") + name, zero);
    // Kind 7 tells this file from wall.old.wkl, whose panels have kind 1.
    Write("buildblock/wall.wkl", BuildBlockFile(1, {}, 7));
    LoadBuildBlocks();
    const char* expected[] = {"a-b", "a", "b", "c", "wall", "wall"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(buildBlocks[i].name, expected[i]) << i;
    EXPECT_STREQ(buildBlocks[6].name, "");
    // Both "wall" records come from buildblock/wall.wkl.
    EXPECT_EQ(buildBlocks[4].panels[0].kind, 7);
    EXPECT_EQ(buildBlocks[5].panels[0].kind, 7);
}

TEST_F(BuildBlocksTest, SeventyFilesLoadTheFirst64InByteOrder)
{
    const std::string zero = BuildBlockFile(1, {});
    // Written in reverse, so that creation order cannot pass for sorted order. The two-digit
    // padding makes byte order equal numeric order; p64 to p69 are left out.
    for (int i = 69; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof(name), "buildblock/p%02d.wkl", i);
        Write(name, zero);
    }
    LoadBuildBlocks();
    for (int i = 0; i < MAX_BUILD_BLOCKS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "p%02d", i);
        EXPECT_STREQ(buildBlocks[i].name, name);
    }
}

TEST_F(BuildBlocksTest, BadFilesKeepTheirSlotAndAreLoggedOnce)
{
    const std::string good = BuildBlockFile(1, {});
    Write("buildblock/a.wkl", good);
    Write("buildblock/b.wkl", good);
    Write("buildblock/c.wkl", good);
    Write("buildblock/d.wkl", BuildBlockFile(2, {}));  // slot 3: wrong version
    Write("buildblock/e.wkl", good);
    Write("buildblock/.hidden.wkl", good);             // no name before the dot
    Write("buildblock/with space.wkl", good);          // not a safe name
    // Starts the count at zero, so the three problems expected below are the version 2 file and
    // the two unusable names.
    ResetWorldFileProblems();
    LoadBuildBlocks();
    // .hidden.wkl sorts before a.wkl but takes no slot, otherwise c would not be at 2. The refused
    // d.wkl does hold slot 3, which stays unnamed, and e remains at 4.
    EXPECT_STREQ(buildBlocks[2].name, "c");
    EXPECT_STREQ(buildBlocks[3].name, "");
    EXPECT_STREQ(buildBlocks[4].name, "e");
    EXPECT_STREQ(buildBlocks[5].name, "");
    EXPECT_EQ(worldFileProblemCount, 3);
}

TEST_F(BuildBlocksTest, MalformedFilesAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Panel 0 uses the highest counts accepted here: 2, 16 and 16. Its quads start at byte 56, so
    // the 90-byte cut below leaves one whole quad and 14 bytes of the next.
    std::string full = BuildBlockFile(1, {{2, 16, 16}});
    const std::vector<Case> cases = {
        {"version 0", BuildBlockFile(0, {})},
        {"version 2", BuildBlockFile(2, {})},
        {"3 triples", BuildBlockFile(1, {{3, 0, 0}})},
        {"17 quads", BuildBlockFile(1, {{0, 17, 0}})},
        {"17 boxes", BuildBlockFile(1, {{0, 0, 17}})},
        {"huge count", BuildBlockFile(1, {{0x7FFFFFFF, 0, 0}})},
        {"empty", ""},
        {"version only", full.substr(0, 4)},
        {"cut in a quad", full.substr(0, 4 + 32 + 24 + 30)},
        {"last byte missing", full.substr(0, full.size() - 1)},
    };
    for (const Case& c : cases) {
        // Marks the first and last panels and the name before each load. A loader that filled the
        // record while still reading would overwrite them, most visibly when just the last byte is
        // missing.
        BuildBlock& r = buildBlocks[9];
        r = BuildBlock{};
        std::strcpy(r.name, "kept");
        r.panels[0].kind = 42;
        r.panels[15].quadCount = 3;
        Write("buildblock/bad.wkl", c.bytes);
        // Reset per case, so that each bad file must be reported exactly once.
        ResetWorldFileProblems();
        EXPECT_EQ(LoadBuildBlock("bad", 9), 0) << c.what;
        EXPECT_STREQ(r.name, "kept") << c.what;
        EXPECT_EQ(r.panels[0].kind, 42) << c.what;
        EXPECT_EQ(r.panels[15].quadCount, 3) << c.what;
        EXPECT_EQ(worldFileProblemCount, 1) << c.what;
    }
    Write("buildblock/full.wkl", full);
    // The same bytes uncut load, which shows that the counts at the limit were not the reason for
    // the refusals.
    EXPECT_EQ(LoadBuildBlock("full", 9), 1);
    EXPECT_EQ(buildBlocks[9].panels[0].quadCount, 16);
}

TEST_F(BuildBlocksTest, NegativeCountsLoadNoEntries)
{
    Write("buildblock/neg.wkl", BuildBlockFile(1, {{-1, -5, -100}}));
    ASSERT_EQ(LoadBuildBlock("neg", 0), 1);
    EXPECT_EQ(buildBlocks[0].panels[0].tripleCount, 0);
    EXPECT_EQ(buildBlocks[0].panels[0].quadCount, 0);
    EXPECT_EQ(buildBlocks[0].panels[0].boxCount, 0);
    // Panel 1 still reads correctly, so a negative count consumes no entry bytes and the reader
    // stays in step.
    EXPECT_EQ(buildBlocks[0].panels[1].kind, 1);
}

TEST_F(BuildBlocksTest, NamesAndRecordsOutsideTheTableAreRefused)
{
    Write("buildblock/ok.wkl", BuildBlockFile(1, {}));
    // The file exists and is valid, so only the record number can cause these two refusals.
    EXPECT_EQ(LoadBuildBlock("ok", -1), 0);
    EXPECT_EQ(LoadBuildBlock("ok", MAX_BUILD_BLOCKS), 0);
    // This path would lead back to the existing ok.wkl; it is the name itself that is refused.
    EXPECT_EQ(LoadBuildBlock("../buildblock/ok", 0), 0);
    EXPECT_EQ(SaveBuildBlock("../escape", 0), 0);
    EXPECT_EQ(SaveBuildBlock("ok", 64), 0);
    EXPECT_EQ(LoadBuildBlock("missing", 0), 0);
    // From buildblock/, "../escape" would have landed here, one folder up.
    EXPECT_TRUE(Read("escape.wkl").empty());
}
