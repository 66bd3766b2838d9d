// MISSION.EXE: connecting, the menu, the project screen, the upload list
// with its pages, uploads that complete projects, and intel requests.

#include <cstdio>
#include <cstring>

#include "computer_fixture.h"
#include "rules/corporation.h"
#include "rules/file_trades.h"
#include "rules/missions.h"
#include "rules/settlement.h"
#include "sim/game_tick.h"

namespace {

// Drives the MISSION program through its key input and timed steps, and checks the screen, the
// program state and the corporation data it changes. Typing MISSION starts a 256-tick connection,
// after which the menu leads to a project screen, an upload list or an intel request. An upload
// runs on a timer, and its effect on a project comes only when that timer reaches zero. The
// computer must stay linked to an office and keep its file system, or the next key returns it to
// the shell. The last test leaves the program aside and checks how files on an office drive affect
// a mission's estimated value.
constexpr int OFFICE = 2;

// The fixture's only project sits in slot 1, so the menu numbers it 2 and slot 0 shows as UNKNOWN.
// Its fileContent of 50 is what an uploaded file must carry to complete it.
class MissionTest : public ComputerTest
{
protected:
    void SetUp() override
    {
        ComputerTest::SetUp();
        c = MakeComputer();
        items[c].officeLink = OFFICE;
        fs = items[c].fileSystem;
        FileTradeProject* p = &fileTradeProjects[1];
        p->inUse = 1;
        std::strcpy(p->name, "BLUEBIRD");
        p->fileContent = 50;
        ProjectDesk* d = &p->corporations[OFFICE];
        std::strcpy(d->status, "Open");
        d->offer = 900;
        d->lineCount = 2;
        std::strcpy(d->lines[0], "WANTED: THE BLUEBIRD FILE");
        std::strcpy(d->lines[1], "OFFER: $900");
    }

    // Brings the program to the menu with UPLOAD FILE selected. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void Start()
    {
        Type(c, "MISSION\n");
        ASSERT_EQ(items[c].program, COMPUTER_MISSION);
        Ticks(c, 256);
    }

    MissionState& M() { return computerStates[c].program.mission; }

    // The padded text and attribute of a menu line.
    std::string Line(int line) { return Visible(c, line); }

    int c = -1;
    int fs = -1;
};

TEST_F(MissionTest, ConnectingIgnoresKeysFor256TicksThenShowsTheMenu)
{
    Type(c, "MISSION\n");
    EXPECT_EQ(items[c].cursor, -1);
    EXPECT_EQ(Transcript(c), (std::vector<std::string>{"CONNECTING..."}));
    ComputerKeyInput(c, 'X' | KEY_CTRL);
    // Had this key been kept for later, the selection would not be -1 when the menu appears.
    ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(items[c].program, COMPUTER_MISSION);
    Ticks(c, 255);
    EXPECT_EQ(Transcript(c), (std::vector<std::string>{"CONNECTING..."}));
    Ticks(c, 1);
    EXPECT_EQ(M().menuSelection, -1);
    EXPECT_EQ(Line(0), "");
    EXPECT_EQ(Line(1), "MISSION SELECT  ");
    corporationPools[OFFICE].words[POOL_INTEL_COUNTDOWN] = 3;
    // The countdown was written directly into the pool, so the menu has to be redrawn before its
    // intel line can show the new state.
    DrawMissionMenu(c);
    auto padded = [](const char* s) {
        std::string t = s;
        t.resize(32, ' ');
        return t;
    };
    EXPECT_EQ(Line(3), padded("REQUEST INTEL"));
    EXPECT_EQ(Line(4), padded("UPLOAD FILE"));
    EXPECT_EQ(Line(5), padded("1. UNKNOWN"));
    EXPECT_EQ(Line(6), padded("2. PROJECT BLUEBIRD     Open"));
    EXPECT_EQ(Line(12), padded("EXIT"));
    EXPECT_EQ(items[c].screenAttributes[4][31], 0xE8);   // the selected line
    EXPECT_EQ(items[c].screenAttributes[3][31], 0x0F);
}

// The text and the Enter key follow different rules. REQUEST INTEL shows for the tested states 1
// and 8, but Enter sets any tested state below 9 to 0, even -4, whose line reads NO INTEL
// AVAILABLE. From 9 up, Enter leaves the state as it was.
TEST_F(MissionTest, TheIntelLineFollowsTheStateAndEnterRequestsBelow9)
{
    Start();
    struct Case
    {
        int32_t state;
        const char* text;
        int32_t after;
    };
    const Case cases[] = {
        {0, "INTEL REQUESTED", 0},      {-4, "NO INTEL AVAILABLE", 0}, {1, "REQUEST INTEL", 0},
        {8, "REQUEST INTEL", 0},        {9, "NO INTEL AVAILABLE", 9},  {10, "NO INTEL AVAILABLE", 10},
        {11, "INTEL FAXED", 11},        {12, "NO INTEL AVAILABLE", 12},
    };
    ComputerKeyInput(c, KEY_UP);
    ComputerKeyInput(c, KEY_UP);   // Up from the intel line does nothing
    EXPECT_EQ(M().menuSelection, -2);
    for (const Case& k : cases) {
        int32_t* intel = &corporationPools[OFFICE].words[POOL_INTEL_COUNTDOWN];
        *intel = k.state;
        DrawMissionMenu(c);
        std::string text = k.text;
        text.resize(32, ' ');
        EXPECT_EQ(Line(3), text) << k.state;
        ComputerKeyInput(c, KEY_ENTER);
        EXPECT_EQ(*intel, k.after) << k.state;
    }
}

TEST_F(MissionTest, ProjectScreenAndBack)
{
    Start();
    // Two steps down from -1 select 1, the project in slot 1.
    for (int k = 0; k < 2; k++)
        ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(M().menuSelection, 1);
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(M().screen, 1);
    EXPECT_EQ(Line(0), "PROJECT BLUEBIRD    ");
    EXPECT_EQ(Line(3), "STATUS              ");
    EXPECT_EQ(Line(4), "WANTED: THE BLUEBIRD FILE" + std::string(35, ' '));
    EXPECT_EQ(Line(5).size(), 60u);
    EXPECT_EQ(Line(6), "");
    EXPECT_EQ(Line(12), "BACK            ");
    EXPECT_EQ(items[c].screenAttributes[12][15], 0xB8);
    ComputerKeyInput(c, KEY_UP);
    ComputerKeyInput(c, KEY_DOWN);
    // BACK is the only choice on this screen, so the arrow keys have nowhere to move.
    EXPECT_EQ(M().projectSelection, 0);
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(M().screen, 0);
    for (int k = 0; k < 20; k++)
        ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(M().menuSelection, 7);   // Down from EXIT does nothing
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Transcript(c), (std::vector<std::string>{"C:\\>"}));
}

// CANCEL takes the index after the last file. With no files that is 0, the starting selection, so
// Enter at once goes back to the menu.
TEST_F(MissionTest, AnEmptyDriveListsOnlyCancelSelected)
{
    Start();
    ComputerKeyInput(c, KEY_ENTER);   // on UPLOAD FILE
    EXPECT_EQ(M().screen, 2);
    EXPECT_EQ(M().uploadCount, 0);
    EXPECT_EQ(Line(0), "UPLOAD FILE         ");
    EXPECT_EQ(items[c].screenAttributes[0][0], 0xF0);
    EXPECT_EQ(Line(4), " CANCEL         ");
    EXPECT_EQ(items[c].screenAttributes[4][0], 0xB8);
    EXPECT_EQ(Line(5), "");
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(M().screen, 0);
}

TEST_F(MissionTest, TheUploadListPagesBy16)
{
    for (int f = 0; f < 20; f++) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.TXT", f);
        AddComputerFile(fs, 0, name, 100 + f);
    }
    AddComputerFile(fs, 3, "ELSEWHERE", 1);   // not in the root: not listed
    Start();
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(M().uploadCount, 20);
    EXPECT_EQ(Line(4), " F00.TXT        ");
    EXPECT_EQ(Line(19), " F15.TXT        ");
    for (int k = 0; k < 16; k++)
        ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(Line(4), " F16.TXT        ");
    EXPECT_EQ(items[c].screenAttributes[4][0], 0xB8);
    EXPECT_EQ(Line(7), " F19.TXT        ");
    EXPECT_EQ(Line(8), " CANCEL         ");
    EXPECT_EQ(Line(9), "");
    for (int k = 0; k < 10; k++)
        ComputerKeyInput(c, KEY_DOWN);
    // Four of the ten steps reach CANCEL at 20, and the rest have no effect.
    EXPECT_EQ(M().uploadSelection, 20);
    ComputerKeyInput(c, KEY_BACKSPACE);
    EXPECT_EQ(M().screen, 0);
}

TEST_F(MissionTest, AnUploadOfTheWantedFileCompletesTheProject)
{
    AddComputerFile(fs, 0, "MISSION.EXE", 0);
    AddComputerFile(fs, 0, "SECRET07.TXT", 50);
    Start();
    ComputerKeyInput(c, KEY_ENTER);
    ComputerKeyInput(c, KEY_DOWN);
    ComputerKeyInput(c, KEY_ENTER);   // upload SECRET07.TXT
    EXPECT_EQ(M().busyTimer, 255);
    ComputerKeyInput(c, 'X' | KEY_CTRL);   // ignored while uploading
    EXPECT_EQ(items[c].program, COMPUTER_MISSION);
    Ticks(c, 15);
    EXPECT_EQ(M().busyTimer, 240);
    EXPECT_EQ(Line(0), "UPLOADING       ");
    // Cell c is filled while c <= (255 - 240) / 16 = 0.
    EXPECT_EQ(Line(1), std::string(1, (char)127) + std::string(15, ' '));
    Ticks(c, 16);
    // The timer is now 224, and (255 - 224) / 16 = 1, so cells 0 and 1 are filled.
    EXPECT_EQ(Line(1), std::string(2, (char)127) + std::string(14, ' '));
    EXPECT_EQ(items[c].screenAttributes[1][15], 0xF0);
    // A nearly finished bar changes nothing yet: the delivery and the payment of the 900 offer
    // both wait for the timer to reach 0, after 15 + 16 + 224 = 255 ticks.
    EXPECT_EQ(fileTradeProjects[1].corporations[OFFICE].delivered, 0);
    Ticks(c, 224);
    EXPECT_EQ(M().busyTimer, 0);
    EXPECT_EQ(fileTradeProjects[1].corporations[OFFICE].delivered, 1);
    EXPECT_EQ(corporationPools[OFFICE].budget, 900);
    EXPECT_EQ(M().screen, 1);
    // The finished upload also moves the menu selection to the completed project, so BACK returns
    // to its line and two steps up reach UPLOAD FILE.
    EXPECT_EQ(M().menuSelection, 1);
    EXPECT_EQ(Line(0), "PROJECT BLUEBIRD    ");
    EXPECT_EQ(Line(4).substr(0, 15), "MISSION SUCCESS");

    // A program file (content 0) completes nothing and returns to the menu.
    ComputerKeyInput(c, KEY_ENTER);   // BACK
    ComputerKeyInput(c, KEY_UP);
    ComputerKeyInput(c, KEY_UP);
    ComputerKeyInput(c, KEY_ENTER);   // UPLOAD FILE
    ComputerKeyInput(c, KEY_ENTER);   // upload MISSION.EXE
    Ticks(c, 255);
    EXPECT_EQ(M().screen, 0);
    EXPECT_EQ(Line(1), "MISSION SELECT  ");
}

TEST_F(MissionTest, IdleScreensRedrawEvery16TicksStaggeredByItem)
{
    Start();
    corporationPools[OFFICE].words[POOL_INTEL_COUNTDOWN] = 11;
    int redrawnAt = -1;
    // The clock is stepped by hand so that the exact tick of the redraw is known. Sixteen
    // consecutive ticks contain exactly one redraw tick for this computer.
    for (int k = 0; k < 16 && redrawnAt < 0; k++) {
        gameTick += 1;
        StepComputer(c);
        if (Line(3).substr(0, 11) == "INTEL FAXED")
            redrawnAt = gameTick;
    }
    ASSERT_GE(redrawnAt, 0);
    // The redraw comes when the low four bits of the tick equal those of the item index. For index
    // 5, tick 21 qualifies, because 21 ^ 5 = 16. Computers with different low bits thus redraw on
    // different ticks.
    EXPECT_EQ(((uint32_t)redrawnAt ^ (uint32_t)c) % 16, 0u);
}

// The loss is noticed in the key handler, not in the timed step: 40 ticks without an office leave
// the program running, and the next key ends it whatever that key would have done.
TEST_F(MissionTest, ALostCorporationOrDriveEndsTheProgramAtTheNextKey)
{
    Start();
    items[c].officeLink = -1;
    Ticks(c, 40);   // no steps without an office
    EXPECT_EQ(items[c].program, COMPUTER_MISSION);
    ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Visible(c, 0), "C:\\>");

    items[c].officeLink = OFFICE;
    Type(c, "MISSION\n");
    Ticks(c, 256);
    fileSystems[fs].inUse = 0;
    ComputerKeyInput(c, KEY_DOWN);
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Visible(c, 0), "C:\\>");
}

TEST_F(MissionTest, ASecretFileOnAnOfficeDriveCountsForTheMissionValue)
{
    worldClock = 0;
    Mission* m = CorporationMission(OFFICE, 4);
    ASSERT_NE(m, nullptr);
    m->inUse = 1;
    m->type = MISSION_ACQUISITION;
    m->value = 1500;
    m->funds = 0;
    m->expiry = 3000000;
    // With no target item, only the file content can decide the estimate.
    m->targetItem = -1;
    m->contentId = 50;
    corporations[OFFICE].officeFileSystemCount = 1;
    corporations[OFFICE].officeFileSystems[0] = fs;
    AddComputerFile(fs, 0, "MISSION.EXE", 0);
    EXPECT_EQ(EstimateMissionValue(OFFICE, 4), -10000);
    AddComputerFile(fs, 0, "SECRET07.TXT", 50);
    // The matching file turns the estimate from -10000 into 150, a tenth of the mission's value of
    // 1500.
    EXPECT_EQ(EstimateMissionValue(OFFICE, 4), 150);
    // MISSION.EXE on this drive also has content 0, so a plain comparison would count it as a
    // match.
    m->contentId = 0;                                    // program files name no secret
    EXPECT_EQ(EstimateMissionValue(OFFICE, 4), -10000);
    corporations[OFFICE].officeFileSystems[0] = 99999;   // a bad drive number is skipped
    m->contentId = 50;
    EXPECT_EQ(EstimateMissionValue(OFFICE, 4), -10000);
}

} // namespace
