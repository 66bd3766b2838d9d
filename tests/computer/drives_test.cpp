// File systems, drives, drive paths and the path parser.

#include <cstring>

#include "computer_fixture.h"

namespace {

// Checks how a computer's drives lead to file systems, and how directory names, typed paths and
// file names resolve inside them. Each drive test starts from a fresh computer whose C: drive
// holds a small directory tree, and moves C:'s current directory with SetDrivePath before it
// parses or formats a path. The parser and the token readers share a convention: the caller passes
// a line and a position, and the position afterwards tells where reading stopped. The token tests
// need no computer and run on plain character buffers.
class DriveTest : public ComputerTest
{
protected:
    void SetUp() override
    {
        ComputerTest::SetUp();
        c = MakeComputer();
        fs = items[c].fileSystem;
        FileSystem* f = &fileSystems[fs];
        f->directoryCount = 5;
        SetDirectory(f, 1, "DOCS", 0);
        SetDirectory(f, 2, "SUB", 1);
        SetDirectory(f, 3, "LONGNAME1234", 0);   // the longest name, 12 characters
        SetDirectory(f, 4, "DOCS", 3);           // the same name elsewhere
    }

    // Writes one directory entry and leaves directoryCount alone, so a test that uses a higher
    // index must raise the count itself. Clearing the name first matters because the copy brings
    // no terminator: without it, a short name written over a longer one would keep the old tail.
    static void SetDirectory(FileSystem* f, int d, const char* name, int parent)
    {
        std::memset(f->directories[d].name, 0, sizeof f->directories[d].name);
        std::memcpy(f->directories[d].name, name, std::strlen(name));
        f->directories[d].parent = parent;
    }

    int c = -1;
    int fs = -1;
};

// The result is 1 when the whole path names a directory, 0 when it stops at a name that is no
// directory here, and -1 when the path is malformed or the drive has no file system. With 0 the
// directory reached so far is kept: DOCS\FILE.TXT gives directory 1 and position 5, where the file
// name starts, ready for a file name reader.
TEST_F(DriveTest, ParseDrivePathTable)
{
    struct Case
    {
        const char* line;
        int start;
        int current;     // C:'s current directory before the parse
        int result;
        int drive;
        int directory;
        int position;
    };
    const Case cases[] = {
        {"", 0, 0, 1, 2, 0, 0},
        {"\\", 0, 2, 1, 2, 0, 1},
        {"..", 0, 0, 1, 2, 0, 0},               // the root is its own parent
        {"..", 0, 2, 1, 2, 1, 0},
        {"..\\..", 0, 2, 1, 2, 0, 3},
        {"DOCS", 0, 0, 1, 2, 1, 0},             // position stays at the name
        {"DOCS\\", 0, 0, 1, 2, 1, 5},           // position at the end of the line
        {"DOCS\\SUB", 0, 0, 1, 2, 2, 5},
        {"DOCS\\FILE.TXT", 0, 0, 0, 2, 1, 5},   // stops at the file name
        {"NOPE", 0, 0, 0, 2, 0, 0},
        {"NOPE", 0, 1, 0, 2, 1, 0},
        {"SUB", 0, 1, 1, 2, 2, 0},
        {".\\DOCS", 0, 0, 1, 2, 1, 2},
        {".DOCS", 0, 0, 1, 2, 1, 0},             // a single dot, then the name here
        {"...", 0, 0, -1, 2, 0, 0},
        {"..X", 0, 0, -1, 2, 0, 0},
        {"   DOCS", 0, 0, 1, 2, 1, 3},
        {"CD DOCS", 2, 0, 1, 2, 1, 3},
        {"C:\\DOCS\\SUB\\", 0, 0, 1, 2, 2, 12},
        {"c:DOCS", 0, 0, 1, 2, 1, 2},
        {"LONGNAME1234\\DOCS", 0, 0, 1, 2, 4, 13},
        {"LONGNAME12345", 0, 0, -1, 2, 0, 0},    // 13 characters
        {"DOCS\\..\\", 0, 0, 1, 2, 0, 8},
        {"A:DOCS", 0, 0, -1, 0, 0, 2},           // no disk: not ready, whatever follows
        {"D:", 0, 0, -1, 3, 0, 2},
        {"B:", 0, 0, -1, 1, 0, 2},
    };
    for (const Case& k : cases) {
        // The parse of a relative path starts from C:'s current directory, so each case sets it
        // anew. SUB is found with current directory 1, while NOPE with the same start stays in
        // directory 1.
        SetDrivePath(c, DRIVE_C, k.current);
        int drive = DRIVE_C;
        int directory = 0;
        int position = k.start;
        const int r = ParseDrivePath(c, &drive, &directory, k.line, &position);
        EXPECT_EQ(r, k.result) << k.line;
        EXPECT_EQ(drive, k.drive) << k.line;
        // An unexpected -1 has already been reported by the result check, so its directory is not
        // compared as well. Where -1 is expected, the directory is still checked.
        if (r != -1 || k.result == -1) {
            EXPECT_EQ(directory, k.directory) << k.line;
        }
        EXPECT_EQ(position, k.position) << k.line;
    }
}

TEST_F(DriveTest, PathsFormatFromTheRootDownAndStopAfter8)
{
    char text[64];
    FormatDrivePath(c, DRIVE_C, text, sizeof text);
    EXPECT_STREQ(text, "C:\\");
    SetDrivePath(c, DRIVE_C, 2);
    EXPECT_EQ(computerStates[c].drivePaths[DRIVE_C].depth, 2);
    EXPECT_EQ(CurrentDirectory(c, DRIVE_C), 2);
    FormatDrivePath(c, DRIVE_C, text, sizeof text);
    EXPECT_STREQ(text, "C:\\DOCS\\SUB");
    SetDrivePath(c, DRIVE_C, 0);
    FormatDrivePath(c, DRIVE_C, text, sizeof text);
    EXPECT_STREQ(text, "C:\\");

    // A parent cycle ends after 8 entries.
    FileSystem* f = &fileSystems[fs];
    // The count must cover indexes 10 to 19 before the entries below are used; the fixture left it
    // at 5.
    f->directoryCount = 20;
    SetDirectory(f, 10, "X", 11);
    SetDirectory(f, 11, "Y", 10);
    SetDrivePath(c, DRIVE_C, 10);
    // Directories 10 and 11 are each other's parent, so the walk up never meets the root and only
    // the limit of 8 ends it. The current directory still reads as 10, the one asked for.
    EXPECT_EQ(computerStates[c].drivePaths[DRIVE_C].depth, 8);
    EXPECT_EQ(CurrentDirectory(c, DRIVE_C), 10);

    // Eight 12-character names are cut at 63 characters.
    SetDirectory(f, 12, "AAAAAAAAAAAA", 0);
    // Directories 12 to 19 form a chain of eight. In full the path would take 3 + 8 * 12 + 7 = 106
    // characters, more than the 64-byte buffer holds, so 63 and the terminator remain.
    for (int d = 13; d < 20; d++)
        SetDirectory(f, d, "AAAAAAAAAAAA", d - 1);
    SetDrivePath(c, DRIVE_C, 19);
    FormatDrivePath(c, DRIVE_C, text, sizeof text);
    EXPECT_EQ(std::strlen(text), 63u);
    EXPECT_EQ(std::string(text, 16), "C:\\AAAAAAAAAAAA\\");

    // A drive without a file system keeps no path and shows none.
    SetDrivePath(c, DRIVE_A, 1);
    EXPECT_EQ(computerStates[c].drivePaths[DRIVE_A].depth, 0);
    FormatDrivePath(c, DRIVE_A, text, sizeof text);
    EXPECT_STREQ(text, "A:\\");
}

// C: uses the computer's own file system, while A: goes through the item in children[0] to that
// disk's file system. Every link on the way can hold a bad index, and each must give -1.
TEST_F(DriveTest, DrivesFindTheirFileSystemsOnlyWhereOneIsInUse)
{
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_C), fs);
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_A), -1);   // nothing inserted
    EXPECT_EQ(GetDriveFileSystem(c, 1), -1);
    EXPECT_EQ(GetDriveFileSystem(c, 3), -1);
    EXPECT_EQ(GetDriveFileSystem(c, -1), -1);
    EXPECT_EQ(GetDriveFileSystem(-1, DRIVE_C), -1);
    EXPECT_EQ(GetDriveFileSystem(MAX_ITEMS, DRIVE_C), -1);
    const int disk = InsertDisk(c);
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_A), items[disk].fileSystem);
    items[disk].fileSystem = 5000;
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_A), -1);
    items[disk].fileSystem = -3;
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_A), -1);
    // This breaks the link from the computer to the disk, one step earlier than the bad file
    // system numbers above.
    items[c].children[0] = 77777;
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_A), -1);
    fileSystems[fs].inUse = 0;
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_C), -1);
}

// Names are cut to 15 characters and duplicates are accepted, so two different long names can end
// up equal. Here entries 0 and 1 both read ABCDEFGHIJKLMNO: the first-match search returns 0 and
// the last-match search returns 1.
TEST_F(DriveTest, FilesKeep15CharactersAndTheTableHolds256)
{
    EXPECT_EQ(AddComputerFile(fs, 0, "ABCDEFGHIJKLMNO", 3), 0);   // 15 characters fit
    EXPECT_STREQ(fileSystems[fs].files[0].name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(AddComputerFile(fs, 0, "ABCDEFGHIJKLMNOP", 4), 1);
    EXPECT_STREQ(fileSystems[fs].files[1].name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(FindComputerFile(fs, 0, "ABCDEFGHIJKLMNO"), 0);
    EXPECT_EQ(FindLastComputerFile(fs, 0, "ABCDEFGHIJKLMNO"), 1);
    EXPECT_EQ(FindComputerFile(fs, 1, "ABCDEFGHIJKLMNO"), -1);
    EXPECT_EQ(FindComputerFile(fs, 0, "abcdefghijklmno"), -1);   // case-sensitive
    // Each add returns the index it filled, so this loop takes 2 to 255 and leaves the table full.
    // The next add must return -1 and leave fileCount at 256.
    for (int f = 2; f < 256; f++)
        ASSERT_EQ(AddComputerFile(fs, 0, "F", f), f);
    EXPECT_EQ(AddComputerFile(fs, 0, "G", 1), -1);
    EXPECT_EQ(fileSystems[fs].fileCount, 256);
    EXPECT_EQ(AddComputerFile(-1, 0, "G", 1), -1);
    EXPECT_EQ(AddComputerFile(MAX_FILE_SYSTEMS, 0, "G", 1), -1);

    EXPECT_EQ(FindComputerDirectory(fs, 0, "DOCS"), 1);
    EXPECT_EQ(FindComputerDirectory(fs, 3, "DOCS"), 4);
    EXPECT_EQ(FindComputerDirectory(fs, 0, ""), -1);   // the root is never found by name
    fileSystems[fs].directoryCount = 100000;            // a bad count stays inside the table
    EXPECT_EQ(FindComputerDirectory(fs, 9, "NONE"), -1);
}

// Readers first skip what cannot start their token, then report whether they found one. A
// backslash ends a file name, so \SUB\F1.TXT yields only SUB. The drive reader takes the colon and
// at most one character after it: C:XY from position 1 gives ":X" and ends at 3.
TEST(ComputerTokens, WordFileNameAndDriveReaders)
{
    struct Case
    {
        const char* line;
        int start;
        int reader;          // 0 word, 1 file name, 2 drive
        const char* text;
        bool found;
        int end;
    };
    const Case cases[] = {
        {"MISSION.EXE", 0, 0, "MISSION", true, 7},     // a dot ends a word
        {"  ..DIR X", 0, 0, "DIR", true, 7},
        {"", 0, 0, "", false, 0},
        {"!!!", 0, 0, "", false, 3},
        {"COPY A.TXT B:", 4, 1, "A.TXT", true, 10},
        {"COPY \\SUB\\F1.TXT", 4, 1, "SUB", true, 9},
        {"C:", 1, 2, ":", true, 2},
        {"C:XY", 1, 2, ":X", true, 3},
        {"A  :", 1, 2, ":", true, 4},
        {"A  B", 1, 2, "", false, 3},              // a letter follows: empty
        {"A", 1, 2, "", false, 1},
    };
    for (const Case& k : cases) {
        char line[64] = {};
        std::strncpy(line, k.line, 63);
        char out[64];
        int p = k.start;
        bool found = k.reader == 0   ? ReadWordToken(line, &p, out, sizeof out)
                     : k.reader == 1 ? ReadFileNameToken(line, &p, out, sizeof out)
                                     : ReadDriveToken(line, &p, out, sizeof out);
        EXPECT_EQ(found, k.found) << k.line;
        EXPECT_STREQ(out, k.text) << k.line;
        EXPECT_EQ(p, k.end) << k.line;
    }
    // Tokens stop at column 62 and never overrun a small output.
    char line[64];
    std::memset(line, 'A', 63);
    line[63] = 0;
    char small[4];
    int p = 0;
    // The output size limits what is stored, not what is consumed: three letters and a terminator
    // fit, yet the position runs on to 62.
    EXPECT_TRUE(ReadWordToken(line, &p, small, sizeof small));
    EXPECT_STREQ(small, "AAA");
    EXPECT_EQ(p, 62);
    // A file name stops one column earlier, and a skip that reaches that
    // column finds no name even when a letter stands in the last column.
    char name[64];
    p = 0;
    EXPECT_TRUE(ReadFileNameToken(line, &p, name, sizeof name));
    EXPECT_EQ(std::strlen(name), 61u);
    EXPECT_EQ(p, 61);
    char spaced[64];
    std::memset(spaced, ' ', 63);
    spaced[62] = 'X';
    spaced[63] = 0;
    p = 5;
    EXPECT_FALSE(ReadFileNameToken(spaced, &p, name, sizeof name));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(p, 61);
    spaced[60] = 'Q';
    p = 5;
    EXPECT_TRUE(ReadFileNameToken(spaced, &p, name, sizeof name));
    EXPECT_STREQ(name, "Q");
    EXPECT_EQ(p, 61);
}

} // namespace
