// The screen ring, the boot text, the shell's commands as transcripts of
// the 23 visible lines, the key queue, and COPY's failures.

#include <cstring>

#include "computer_fixture.h"
#include "rules/file_contents.h"

namespace {

using Lines = std::vector<std::string>;

// A computer made without a drive still boots into the shell: fileSystem stays -1 and the prompt
// names C: all the same. The missing drive only shows once a command needs it, which the DIR at
// the end checks.
TEST_F(ComputerTest, BootShowsTheTextAnEmptyLineAndTheRootPromptWithNoDrive)
{
    CreateFileSystem(FILE_SYSTEM_CAPACITY_OFFICE);  // record 0 belongs to someone else
    const int c = MakeComputer(0);
    const Item& it = items[c];
    EXPECT_EQ(Transcript(c), (Lines{"STARTING VO-DEV...", "", "C:\\>"}));
    EXPECT_EQ(it.cursor, 2 * 64 + 4);
    EXPECT_EQ(it.currentDrive, DRIVE_C);
    EXPECT_EQ(it.officeLink, -1);
    EXPECT_EQ(it.fileSystem, -1);
    EXPECT_EQ(it.program, COMPUTER_SHELL);
    // The whole ring of 32 lines must be white on black after boot, not just the part in view. The
    // loop stops at column 62 because the 64th byte of a row is no screen cell.
    for (int line = 0; line < 32; line++)
        for (int col = 0; col < 63; col++)
            ASSERT_EQ(it.screenAttributes[line][col], 0x0F);
    // Lines 0..23 reached the data streams: every one has a record.
    for (int line = 0; line < 24; line++)
        EXPECT_TRUE(it.streamBits[line >> 5] & (1u << (line & 31))) << line;
    // The computer without a drive never reads record 0.
    Type(c, "DIR\n");
    EXPECT_EQ(Visible(c, 3), "DRIVE NOT READY");
    EXPECT_EQ(Visible(c, 4), "C:\\>");
    EXPECT_EQ(GetDriveFileSystem(c, DRIVE_C), -1);
}

// The screen is a ring of 32 lines with 23 in view. EndComputerLine moves channel, the current
// line, one step on and returns the start of the new line; topLine follows only once the view is
// full.
TEST_F(ComputerTest, TheTwentyThirdLineEndMovesTheTopLineAndTheRingWraps)
{
    const int c = MakeComputer();
    Item* it = &items[c];
    // Boot left the current line at 2. Starting both counters from 0 lets k stand for the number
    // of line ends as well as for the line reached.
    it->channel = 0;
    it->topLine = 0;
    // Two marks in row 5, one in its last cell and one in the byte behind it, show later how much
    // of a row is reset when the ring enters it.
    it->screenAttributes[5][63] = 0x42;
    it->screenAttributes[5][62] = 0x42;
    for (int k = 1; k <= 22; k++) {
        EXPECT_EQ(EndComputerLine(c), k * 64);
        EXPECT_EQ(it->topLine, 0) << k;
    }
    EndComputerLine(c);
    EXPECT_EQ(it->topLine, 1);
    EXPECT_EQ(it->channel, 23);
    for (int k = 24; k <= 32; k++)
        EndComputerLine(c);
    EXPECT_EQ(it->channel, 0);
    EXPECT_EQ(it->topLine, 10);   // the current line stays 22 below the top
    EXPECT_EQ(it->cursor, 0);
    // Row 5 was entered at the fifth line end and reset to 0x0F as far as column 62.
    EXPECT_EQ(it->screenAttributes[5][62], 0x0F);
    EXPECT_EQ(it->screenAttributes[5][63], 0x42);  // the 64th byte keeps its value
}

// The command buffer and the screen row are both cut at 62 characters, but the prompt takes up
// part of the row only. A long command is therefore held further than it is shown.
TEST_F(ComputerTest, TypingEditsTheCommandLineAndCutsItAt62)
{
    const int c = MakeComputer();
    Type(c, "DIX");
    ComputerKeyInput(c, KEY_BACKSPACE);
    Type(c, "R");
    EXPECT_EQ(Visible(c, 2), "C:\\>DIR");
    EXPECT_EQ(items[c].cursor, 2 * 64 + 7);
    Type(c, std::string(70, ' ') + "X");
    // "DIR" and 59 of the 70 spaces fill the buffer; the other spaces and the X are dropped.
    EXPECT_EQ(std::strlen(computerStates[c].commandLine), 62u);
    // The row has room for the four prompt characters and the first 58 of the command line.
    EXPECT_EQ(Visible(c, 2).size(), 62u);  // prompt and line cut at column 62
}

// DIR prints its header at once and then works from the tick: one entry every 4 ticks, directories
// before files, files in table order. The empty line and the prompt take a step of their own after
// the last entry.
TEST_F(ComputerTest, DirListsDirectoriesThenFilesOneEvery4Ticks)
{
    const int c = MakeComputer();
    FileSystem* fs = &fileSystems[items[c].fileSystem];
    // Entry 0 is the root, so a count of 2 makes entry 1 the only subdirectory.
    fs->directoryCount = 2;
    std::strcpy(fs->directories[1].name, "DOCS");
    fs->directories[1].parent = 0;
    AddComputerFile(items[c].fileSystem, 0, "MISSION.EXE", 0);
    // The second argument is the directory. This file is in DOCS, entry 1, and must stay out of
    // the list of C:\.
    AddComputerFile(items[c].fileSystem, 1, "HIDDEN.TXT", 0);
    AddComputerFile(items[c].fileSystem, 0, "DECRYPT.EXE", 0);
    Type(c, "DIR\n");
    const Lines head = {"STARTING VO-DEV...", "", "C:\\>DIR", "", "Directory of C:\\"};
    EXPECT_EQ(Transcript(c), head);
    // Three ticks print nothing; the entry comes with the fourth, not with the command.
    Ticks(c, 3);
    EXPECT_EQ(Transcript(c), head);
    Ticks(c, 1);
    Lines expected = head;
    expected.push_back("DOCS       <DIR>");
    EXPECT_EQ(Transcript(c), expected);
    Ticks(c, 4);
    expected.push_back("MISSION.EXE");
    EXPECT_EQ(Transcript(c), expected);
    Ticks(c, 4);
    expected.push_back("DECRYPT.EXE");
    EXPECT_EQ(Transcript(c), expected);
    // The end of the list waits its full 4 ticks too. Until then there is no prompt, although the
    // last name is already on the screen.
    Ticks(c, 3);
    EXPECT_EQ(Transcript(c), expected);
    Ticks(c, 1);
    expected.push_back("");
    expected.push_back("C:\\>");
    EXPECT_EQ(Transcript(c), expected);

    // A second DIR lists everything again from the start.
    Type(c, "DIR\n");
    // Three entries and the closing step at 4 ticks each make 16.
    Ticks(c, 16);
    // The second DIR was typed behind the prompt that ended the first list, so that line changes
    // and the others follow it. The total is 17 lines, still inside the 23 in view, so nothing has
    // scrolled away.
    expected.back() = "C:\\>DIR";
    for (const char* line : {"", "Directory of C:\\", "DOCS       <DIR>", "MISSION.EXE", "DECRYPT.EXE", "", "C:\\>"})
        expected.push_back(line);
    EXPECT_EQ(Transcript(c), expected);
}

// With no entry to print, the first step of the list is already the closing one: 4 ticks, then the
// empty line and the prompt.
TEST_F(ComputerTest, DirOnAnEmptyRootEndsAfter4Ticks)
{
    const int c = MakeComputer();
    Type(c, "DIR\n");
    Ticks(c, 4);
    EXPECT_EQ(Transcript(c), (Lines{"STARTING VO-DEV...", "", "C:\\>DIR", "", "Directory of C:\\", "", "C:\\>"}));
}

// A drive change needs a letter, a colon and nothing after them. Text behind the colon is passed
// over without a message, while a proper change to a drive that isn't there answers DRIVE NOT
// READY and keeps the old prompt.
TEST_F(ComputerTest, DriveChangesAndEmptyLines)
{
    struct Case
    {
        const char* line;
        // Whether a disk is put in before the command; it decides between the first two cases,
        // which type the same text.
        bool disk;
        Lines after;   // the visible lines from the command's line on
    };
    const Case cases[] = {
        {"A:", true, {"C:\\>A:", "A:\\>"}},
        {"A:", false, {"C:\\>A:", "DRIVE NOT READY", "C:\\>"}},
        {"D:", true, {"C:\\>D:", "DRIVE NOT READY", "C:\\>"}},
        {"B:", true, {"C:\\>B:", "DRIVE NOT READY", "C:\\>"}},
        {"A: X", true, {"C:\\>A: X", "C:\\>"}},
        {"A:X", true, {"C:\\>A:X", "C:\\>"}},
        {"A  :", true, {"C:\\>A  :", "A:\\>"}},    // spaces before the colon count for nothing
        {"A  7:", true, {"C:\\>A  7:", "C:\\>"}},  // a digit after the word: no drive change
        {"", true, {"C:\\>", "C:\\>"}},
        {"    ", true, {"C:\\>    ", "C:\\>"}},
        {"HELLO", true, {"C:\\>HELLO", "BAD COMMAND OR FILE NAME", "C:\\>"}},
        {"MISSION", true, {"C:\\>MISSION", "BAD COMMAND OR FILE NAME", "C:\\>"}},
        {"DECRYPT", true, {"C:\\>DECRYPT", "USAGE: DECRYPT \"filename\"", "C:\\>"}},
        {"CD NOWHERE", true, {"C:\\>CD NOWHERE", "INVALID DIRECTORY", "C:\\>"}},
        {"CD \\", true, {"C:\\>CD \\", "C:\\>"}},
        {"CD ..", true, {"C:\\>CD ..", "C:\\>"}},
    };
    for (const Case& k : cases) {
        // A drive change outlasts its command, so every case gets a fresh world. Otherwise the
        // cases after "A:" would start at the A: prompt.
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
        const int c = MakeComputer();
        if (k.disk)
            InsertDisk(c);
        Type(c, std::string(k.line) + "\n");
        Lines after;
        // Boot text and empty line take rows 0 and 1, which puts the command on row 2.
        for (int v = 2; v < 2 + (int)k.after.size(); v++)
            after.push_back(Visible(c, v));
        EXPECT_EQ(after, k.after) << k.line;
        // The row below the expected ones must be empty, or a command that printed too much would
        // still pass.
        EXPECT_EQ(Visible(c, 2 + (int)k.after.size()), "") << k.line;
    }
}

// Every drive keeps its own current directory. A path with a drive letter changes the directory of
// that drive and leaves the shell on the one it was on.
TEST_F(ComputerTest, CdFollowsDirectoriesAndTheDriveLetterSetsThatDrivesPath)
{
    const int c = MakeComputer();
    FileSystem* fs = &fileSystems[items[c].fileSystem];
    fs->directoryCount = 3;
    std::strcpy(fs->directories[1].name, "DOCS");
    std::strcpy(fs->directories[2].name, "OLD");
    // OLD hangs under entry 1, DOCS, so it is reached as DOCS\OLD and not from the root.
    fs->directories[2].parent = 1;
    const int disk = InsertDisk(c);
    FileSystem* a = &fileSystems[items[disk].fileSystem];
    a->directoryCount = 2;
    std::strcpy(a->directories[1].name, "GAMES");
    Type(c, "CD DOCS\\OLD\n");
    EXPECT_EQ(Visible(c, 3), "C:\\DOCS\\OLD>");
    Type(c, "CD ..\n");
    EXPECT_EQ(Visible(c, 4), "C:\\DOCS>");
    // Nothing visible happens here: the prompt is still that of C:. The change to GAMES shows only
    // when "A:" makes the disk current.
    Type(c, "CD A:GAMES\n");
    EXPECT_EQ(Visible(c, 5), "C:\\DOCS>");
    Type(c, "A:\n");
    EXPECT_EQ(Visible(c, 6), "A:\\GAMES>");
}

// A copy holds the shell for 256 ticks. Keys typed meanwhile are queued and not echoed, then
// replayed after the message and the new prompt, as if they had been typed there.
TEST_F(ComputerTest, KeysTypedDuringCopyFollowTheMessageAndThePromptInOrder)
{
    const int c = MakeComputer();
    const int disk = InsertDisk(c);
    AddComputerFile(items[c].fileSystem, 0, "SECRET01.TXT", 77);
    Type(c, "COPY SECRET01.TXT A:\n");
    EXPECT_EQ(Visible(c, 3), "");
    EXPECT_EQ(items[c].cursor, 3 * 64);
    Ticks(c, 100);
    Type(c, "CD\n");  // queued while busy
    EXPECT_EQ(computerStates[c].keyCount, 3);
    EXPECT_EQ(Visible(c, 3), "");
    // 100 + 155 = 255 ticks, one short of the end. The file is still not on the disk, because it
    // is added when the copy ends and not when it starts.
    Ticks(c, 155);
    EXPECT_EQ(Visible(c, 3), "");
    EXPECT_EQ(fileSystems[items[disk].fileSystem].fileCount, 0);
    Ticks(c, 1);
    // CD without a path prints nothing, so the replayed command leaves just its own line and a new
    // prompt.
    EXPECT_EQ(Transcript(c), (Lines{"STARTING VO-DEV...", "", "C:\\>COPY SECRET01.TXT A:", "  1 FILE(S) COPIED.",
                                    "C:\\>CD", "C:\\>"}));
    const FileSystem& a = fileSystems[items[disk].fileSystem];
    ASSERT_EQ(a.fileCount, 1);
    EXPECT_STREQ(a.files[0].name, "SECRET01.TXT");
    // The copy carries the content number of the source, so both names lead to the same contents.
    EXPECT_EQ(a.files[0].contentId, 77);
    EXPECT_EQ(computerStates[c].keyCount, 0);
}

// Replay goes key by key until one of them makes the shell busy again. The Enter behind DIR does
// that, and what is left in the queue is thrown away instead of waiting for the list to end.
TEST_F(ComputerTest, AReplayedEnterThatStartsDirDropsTheLaterKeysAndListsAtOnce)
{
    const int c = MakeComputer();
    InsertDisk(c);
    AddComputerFile(items[c].fileSystem, 0, "A.TXT", 5);
    Type(c, "COPY A.TXT A:\n");
    Type(c, "DIR\nXYZ");
    Ticks(c, 256);
    // The copy's message, the typed DIR, its empty line and header, and
    // its first entry in the same tick; "XYZ" was dropped.
    EXPECT_EQ(Transcript(c), (Lines{"STARTING VO-DEV...", "", "C:\\>COPY A.TXT A:", "  1 FILE(S) COPIED.", "C:\\>DIR",
                                    "", "Directory of C:\\", "A.TXT"}));
    // A.TXT was the only entry, so the next step closes the list. An "XYZ" that had survived would
    // stand behind this prompt.
    Ticks(c, 4);
    EXPECT_EQ(Visible(c, 8), "");
    EXPECT_EQ(Visible(c, 9), "C:\\>");
}

TEST_F(ComputerTest, The65thQueuedKeyIsDropped)
{
    const int c = MakeComputer();
    InsertDisk(c);
    AddComputerFile(items[c].fileSystem, 0, "A.TXT", 5);
    Type(c, "COPY A.TXT A:\n");
    Type(c, std::string(70, 'K'));
    EXPECT_EQ(computerStates[c].keyCount, 64);
    // Keys with a modifier go through the same queue, so a full one refuses Ctrl-Q as well.
    ComputerKeyInput(c, 'Q' | KEY_CTRL);
    EXPECT_EQ(computerStates[c].keyCount, 64);
    Ticks(c, 256);
    // 64 keys are replayed, the first 62 fill the line and the last two have no room.
    EXPECT_EQ(std::string(computerStates[c].commandLine), std::string(62, 'K'));
}

// Every way COPY can end, with the lines it leaves after the command line.
TEST_F(ComputerTest, CopyFailureMatrix)
{
    // Failures show at once and need no ticks; only a copy that starts takes 256. A case with 0
    // ticks therefore also checks that the shell did not go busy.
    struct Case
    {
        const char* name;
        const char* command;
        int diskFiles;      // -1: no disk
        int cFiles;         // files on C: besides A.TXT
        int ticks;
        Lines after;
        int diskFilesAfter;
    };
    // A source path that fails prints both messages, the path's and then the file's, while a
    // failing target prints the path's alone. "COPY" with no name counts as a failing source.
    const char* PATH = "THE SYSTEM CANNOT FIND THE PATH SPECIFIED";
    const char* FILE_ = "THE SYSTEM CANNOT FIND THE FILE SPECIFIED";
    const Case cases[] = {
        {"to an empty disk", "COPY A.TXT A:", 0, 0, 256, {"  1 FILE(S) COPIED.", "C:\\>"}, 1},
        {"to a disk holding 2", "COPY A.TXT A:", 2, 0, 256, {"  1 FILE(S) COPIED.", "C:\\>"}, 3},
        {"to a disk holding 3", "COPY A.TXT A:", 3, 0, 0, {"INSUFFICIENT DISK SPACE", "C:\\>"}, 3},
        {"a missing file", "COPY B.TXT A:", 0, 0, 0, {FILE_, "C:\\>"}, 0},
        {"no file name", "COPY", 0, 0, 0, {PATH, FILE_, "C:\\>"}, 0},
        {"a source path that fails", "COPY X:A.TXT A:", 0, 0, 0, {PATH, FILE_, "C:\\>"}, 0},
        {"a target drive that fails", "COPY A.TXT D:", 0, 0, 0, {PATH, "C:\\>"}, 0},
        {"no disk inserted", "COPY A.TXT A:", -1, 0, 0, {PATH, "C:\\>"}, -1},
        {"a target that is no directory", "COPY A.TXT NODIR", 0, 0, 0, {PATH, "C:\\>"}, 0},
        {"onto itself", "COPY A.TXT", 0, 0, 0, {"FILE ALREADY EXISTS", "C:\\>"}, 0},
    };
    for (const Case& k : cases) {
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
        const int c = MakeComputer();
        AddComputerFile(items[c].fileSystem, 0, "A.TXT", 9);
        for (int f = 0; f < k.cFiles; f++)
            AddComputerFile(items[c].fileSystem, 0, "F.TXT", 1);
        int disk = -1;
        if (k.diskFiles >= 0) {
            disk = InsertDisk(c);
            // The number of files is what counts here: a disk takes a third file but not a fourth.
            // The repeated "Y" is accepted, since names are compared by COPY and not when a file
            // is added directly.
            for (int f = 0; f < k.diskFiles; f++)
                AddComputerFile(items[disk].fileSystem, 0, f == 0 ? "X" : "Y", 1);
        }
        Type(c, std::string(k.command) + "\n");
        Ticks(c, k.ticks);
        Lines after;
        for (int v = 3; v < 3 + (int)k.after.size(); v++)
            after.push_back(Visible(c, v));
        EXPECT_EQ(after, k.after) << k.name;
        // Without a disk there is no table to look at, and the -1 in that case is not compared.
        if (disk >= 0) {
            EXPECT_EQ(fileSystems[items[disk].fileSystem].fileCount, k.diskFilesAfter) << k.name;
        }
        // A timer above 0 would mean a copy still running and later keys going to the queue.
        EXPECT_EQ(computerStates[c].commandTimer, 0) << k.name;
    }
}

TEST_F(ComputerTest, CopyToAFullFileTableReportsNoSpaceAndAddsNothing)
{
    // An office drive of 256 files takes no more, whatever its capacity.
    const int c = MakeComputer();
    const int disk = InsertDisk(c);
    AddComputerFile(items[disk].fileSystem, 0, "S.TXT", 3);
    for (int f = 0; f < 256; f++)
        AddComputerFile(items[c].fileSystem, 0, "F", 1);
    // With no target given, the file goes to the current directory, here the root of C:.
    Type(c, "COPY A:S.TXT\n");
    EXPECT_EQ(Visible(c, 3), "INSUFFICIENT DISK SPACE");
    EXPECT_EQ(computerStates[c].commandTimer, 0);
    EXPECT_EQ(fileSystems[items[c].fileSystem].fileCount, 256);
}

// Room and disk are looked at twice, before the copy starts and again when it ends. The second
// look is needed because others can change the drive during the 256 ticks.
TEST_F(ComputerTest, ADriveThatFillsOrGoesWhileCopyingNeverReportsACopy)
{
    const int c = MakeComputer();
    const int disk = InsertDisk(c);
    const int a = items[disk].fileSystem;
    AddComputerFile(items[c].fileSystem, 0, "A.TXT", 9);
    AddComputerFile(a, 0, "X", 1);
    AddComputerFile(a, 0, "Y", 1);
    Type(c, "COPY A.TXT A:\n");
    Ticks(c, 10);
    // The disk held two files at the start, so the copy was allowed. This third one takes the last
    // place before it ends.
    AddComputerFile(a, 0, "Z", 1);   // the rules fill the disk meanwhile
    Ticks(c, 246);
    EXPECT_EQ(Visible(c, 3), "INSUFFICIENT DISK SPACE");
    EXPECT_EQ(fileSystems[a].fileCount, 3);

    Type(c, "COPY A.TXT A:\n");      // now full before the start
    // The first command was on row 2 with its message on row 3; this one is on row 4 and answers
    // on row 5. The message comes without ticks, as the first look already fails.
    EXPECT_EQ(Visible(c, 5), "INSUFFICIENT DISK SPACE");

    // An emptied table lets the next copy start, so that only the missing disk can stop it.
    fileSystems[a].fileCount = 0;
    Type(c, "COPY A.TXT A:\n");
    Ticks(c, 10);
    // The file system record outlives the link to the computer. The copy must notice that the disk
    // is gone and not write to the record it found at the start; the count of 0 below checks that.
    items[c].childCount = 0;         // the disk is taken out
    Ticks(c, 246);
    EXPECT_EQ(Visible(c, 7), "DISK ERROR");
    EXPECT_EQ(fileSystems[a].fileCount, 0);
}

// Indices below 0, past the table or of unused items are ignored, and so are items of another
// type. For a real computer, bad program and drive numbers must be caught before they serve as an
// index.
TEST_F(ComputerTest, KeysReachAComputerOnlyThroughValidItems)
{
    ComputerKeyInput(-1, 'A');
    ComputerKeyInput(MAX_ITEMS, 'A');
    ComputerKeyInput(5, 'A');  // not in use
    StepComputer(-7);
    StepComputer(MAX_ITEMS + 3);
    // The arcade has a screen but runs none of this.
    const Vec3 p = {0.0f, 10.0f, 0.0f};
    const Mat3 r = Unit();
    const int arcade = vl_CreateItem(ITEM_ARCADE, &p, nullptr, &r);
    ASSERT_GE(arcade, 0);
    Type(arcade, "DIR\n");
    StepComputer(arcade);
    // Row 0 would hold the boot text and row 2 the prompt and the command if the arcade were run
    // as a computer.
    EXPECT_STREQ(items[arcade].screenText[0], "");
    EXPECT_STREQ(items[arcade].screenText[2], "");
    // Disks and computers start without a drive.
    const int disk = vl_CreateItem(ITEM_BLUE_DISK, &p, nullptr, &r);
    EXPECT_EQ(items[disk].fileSystem, -1);
    const int c = MakeComputer();
    items[c].program = 99;     // a program number nobody runs
    Type(c, "X");
    // An unknown program number falls back to the shell, and the key that found it is still typed
    // and not lost.
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Visible(c, 2), "C:\\>X");
    items[c].currentDrive = 1000;
    Type(c, "DIR\n");
    EXPECT_EQ(Visible(c, 3), "DRIVE NOT READY");
}

TEST_F(ComputerTest, ItemLogicStepsComputersAndCreationBootsThem)
{
    const int c = MakeComputer();
    Type(c, "DIR\n");
    for (int k = 0; k < 4; k++)
        UpdateItemLogic();
    // Four passes of the item logic do what four direct ticks do in the other tests: they end the
    // DIR of an empty root, which puts the prompt on row 6.
    EXPECT_EQ(Visible(c, 6), "C:\\>");
}

// A line gets a new record only if its content differs from what was last published. The test
// keeps the record number of each line and looks for records stamped with a later tick.
TEST_F(ComputerTest, AnUnchangedRedrawPublishesNothing)
{
    const int c = MakeComputer();
    Type(c, "SNAKE\n");
    int records[24];
    for (int line = 0; line < 24; line++)
        records[line] = items[c].dataStreams[line];
    const int inUse = RecordsInUse();
    // The moved tick sets records made from here on apart from those of the start; without it both
    // would carry the same sequence.
    gameTick += 5;
    DrawSnakeGame(c);
    EXPECT_EQ(RecordsInUse(), inUse);
    for (int line = 0; line < 24; line++) {
        EXPECT_EQ(items[c].dataStreams[line], records[line]) << line;
        EXPECT_NE(dataStreams[records[line]].sequence, gameTick);
    }
    // One changed line is one new record.
    StepSnakeGame(c);
    // With the single step before, this makes 71 ticks, enough for the first move of the snake
    // after 64. A move touches a few rows, so some records are fresh but not 24 of them.
    for (int k = 0; k < 70; k++)
        StepSnakeGame(c);
    int fresh = 0;
    for (int r = 0; r < MAX_DATA_STREAMS; r++)
        fresh += dataStreams[r].inUse && dataStreams[r].sequence == gameTick ? 1 : 0;
    EXPECT_GT(fresh, 0);
    EXPECT_LT(fresh, 24);
    // A changed line swaps its old record for the new one, so the number in use doesn't grow with
    // play.
    EXPECT_EQ(RecordsInUse(), inUse);
}

// What clients hold is what the published records carry: after a session
// of commands and programs, a screen rebuilt from the records alone equals
// the server's, text and attributes.
TEST_F(ComputerTest, TheRecordsRebuildTheWholeScreen)
{
    const int c = MakeComputer();
    InsertDisk(c);
    AddComputerFile(items[c].fileSystem, 0, "A.TXT", 9);
    Type(c, "DIR\n");
    Ticks(c, 8);
    // The "A:" is typed during the copy, so it is queued and replayed when the copy ends.
    Type(c, "COPY A.TXT A:\nA:\n");
    Ticks(c, 256);
    Type(c, "SNAKE\n");
    Ticks(c, 200);
    ComputerKeyInput(c, 'X' | KEY_CTRL);
    // A bad command uses two lines, its own and the message. Thirty of them make 60 line ends,
    // more than once around the ring of 32, so old lines have been written over.
    for (int k = 0; k < 30; k++)
        Type(c, "BAD\n");
    // The session ends on a half-typed line, which must have been published without an Enter.
    Type(c, "DIR");
    const Item server = items[c];
    for (int line = 0; line < 32; line++) {
        // Both arrays are filled with values the session didn't write, so a line that no record
        // restores can't match by chance.
        std::memset(items[c].screenText[line], 'Z', 64);
        std::memset(items[c].screenAttributes[line], 0x55, 64);
    }
    // Records are marked once applied. Clearing the mark makes ApplyDataStreams take them in
    // again.
    for (int r = 0; r < MAX_DATA_STREAMS; r++)
        dataStreams[r].applied = 0;
    ApplyDataStreams();
    for (int line = 0; line < 32; line++) {
        // Attributes are compared only as far as the text of the line reaches; cells behind its
        // end are left out.
        const size_t n = std::strlen(server.screenText[line]);
        EXPECT_STREQ(items[c].screenText[line], server.screenText[line]) << line;
        EXPECT_EQ(std::memcmp(items[c].screenAttributes[line], server.screenAttributes[line], n), 0) << line;
    }
    EXPECT_EQ(items[c].topLine, server.topLine);
}

TEST_F(ComputerTest, LeavingAProgramLeavesPlainWhiteCellsAndThePromptOnLineZero)
{
    const int c = MakeComputer();
    Type(c, "SNAKE\n");
    ComputerKeyInput(c, 'X' | KEY_CTRL);
    EXPECT_EQ(Transcript(c), (Lines{"C:\\>"}));
    for (int line = 0; line < 24; line++)
        for (int col = 0; col < 63; col++)
            ASSERT_EQ(items[c].screenAttributes[line][col], 0x0F) << line << " " << col;
    EXPECT_EQ(items[c].cursor, 4);
    EXPECT_EQ(items[c].topLine, 0);
    Type(c, "SNAKE\n");   // a program starts again from a clean state
    EXPECT_EQ(computerStates[c].program.snake.level, 1);
    EXPECT_EQ(computerStates[c].program.snake.score, 0);
}

// Keys from the network are any 32-bit value: random keys, commands and
// ticks through every program keep the computer's state inside its tables.
TEST_F(ComputerTest, RandomKeysKeepEveryIndexInRange)
{
    // The run mixes whole commands, arbitrary key values, Ctrl-X and small keys with ticks between
    // them, and checks the limits after every step. The fixed seed makes a failure repeatable.
    const int c = MakeComputer();
    items[c].officeLink = 1;
    const int disk = InsertDisk(c);
    AddComputerFile(items[c].fileSystem, 0, "A.TXT", 9);
    AddComputerFile(items[disk].fileSystem, 0, "B.TXT", 3);
    // A.TXT was added with content number 9, so this is the text DECRYPT works on. The alphabet is
    // reversed, p against 25 - p, which uses each letter once.
    fileContents[9].inUse = 1;
    fileContents[9].coded = 1;
    std::strcpy(fileContents[9].text, "MEET AT THE DOCK");
    for (int p = 0; p < 26; p++)
        fileContents[9].alphabet[p] = 25 - p;
    const char* commands[] = {"DIR\n", "COPY A.TXT A:\n", "A:\n", "C:\n", "SNAKE\n", "MISSION\n",
                              "CD ..\\..\\X\n", "COPY A:B.TXT\n", "DECRYPT A.TXT\n"};
    uint32_t state = 12345;
    auto next = [&]() {
        // The unsigned product wraps modulo 2^32 by design. In such a generator the low bits
        // repeat quickly, so the choices below are taken from higher ones.
        state = state * 1664525u + 1013904223u;
        return state;
    };
    int seen[4] = {};
    for (int step = 0; step < 30000; step++) {
        const uint32_t r = next();
        switch ((r >> 16) % 8) {
        // Up to 300 ticks outlast a copy of 256, and 62 backspaces empty even a full command line.
        // Without both, most commands would be queued or stuck to leftover text, and the programs
        // would hardly start.
        case 0:
            // A command on a clean line of an idle shell.
            for (int k = 0; k < 300 && computerStates[c].commandTimer > 0; k++)
                StepComputer(c);
            for (int k = 0; k < 62; k++)
                ComputerKeyInput(c, KEY_BACKSPACE);
            Type(c, commands[(r >> 20) % (sizeof commands / sizeof commands[0])]);
            break;
        case 1:
            ComputerKeyInput(c, (int)next());   // any value at all
            break;
        case 2:
            ComputerKeyInput(c, 'X' | KEY_CTRL);
            break;
        default:
            ComputerKeyInput(c, (int)(next() % 0x120));
            Ticks(c, (int)((r >> 24) % 40));
            break;
        }
        const Item& it = items[c];
        const ComputerState& s = computerStates[c];
        ASSERT_GE(it.channel, 0);
        ASSERT_LT(it.channel, 32);
        ASSERT_GE(it.topLine, 0);
        ASSERT_LT(it.topLine, 32);
        // -1 is allowed because a program can run without a cursor, as SNAKE does.
        ASSERT_GE(it.cursor, -1);
        ASSERT_LT(it.cursor, 32 * 64);
        ASSERT_LE(std::strlen(s.commandLine), 62u);
        ASSERT_GE(s.keyCount, 0);
        ASSERT_LE(s.keyCount, 64);
        for (int line = 0; line < 32; line++)
            ASSERT_LT(strnlen(it.screenText[line], 64), 64u) << line;
        // The range checks must come before the count below, which uses the program number as an
        // index into four places.
        ASSERT_GE(it.program, COMPUTER_SHELL);
        ASSERT_LE(it.program, COMPUTER_SNAKE);
        seen[it.program] += 1;
    }
    // A run that had stayed in the shell would pass the range checks without testing the programs,
    // so each of the four must have been seen.
    EXPECT_GT(seen[COMPUTER_SHELL], 0);
    EXPECT_GT(seen[COMPUTER_MISSION], 0);
    EXPECT_GT(seen[COMPUTER_DECRYPTER], 0);
    EXPECT_GT(seen[COMPUTER_SNAKE], 0);
}

} // namespace

#include "audio/game_sounds.h"

// The disk drive and the modem play the sound set's slots once it is loaded;
// before that they play nothing.
TEST_F(ComputerTest, TheDriveAndModemTakeTheLoadedSoundSlots)
{
    EXPECT_EQ(computerSounds.floppy, -1);
    EXPECT_EQ(computerSounds.modem, -1);
    gameSounds.floppy = 21;
    gameSounds.modem = 22;
    // The slots are copied by this call; setting them in gameSounds alone changes nothing for the
    // computer.
    TakeComputerSounds();
    EXPECT_EQ(computerSounds.floppy, 21);
    EXPECT_EQ(computerSounds.modem, 22);
    // Both sets are globals, so they go back to -1, the value the first two checks rely on.
    computerSounds = {-1, -1};
    gameSounds.floppy = -1;
    gameSounds.modem = -1;
}
