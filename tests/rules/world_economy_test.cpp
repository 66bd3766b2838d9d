/*
 * Tests the economy of the world mode: coded file contents, intel documents, memos, offers and
 * file trades, and the drives, projects, landmarks and guards that a level's buildings receive.
 * Random results are checked by drawing the same seed's numbers first and replaying the choice by
 * hand, so the number and order of draws are part of what is tested. The tests write straight into
 * the shared global tables and read the results back from them. The fixtures build on each other,
 * from ModeTest through EconomyTest to LevelTest, which adds the building table. Buildings must be
 * placed before SetupCorporationOffices runs, and projects are created after it.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "computer/file_system.h"
#include "foundation/game_random.h"
#include "foundation/kept_tables.h"
#include "items/item.h"
#include "items/item_types.h"
#include "mode_fixture.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"
#include "rules/game_rules.h"
#include "rules/intel.h"
#include "rules/lab_guards.h"
#include "rules/offices_setup.h"
#include "sim/data_streams.h"
#include "sim/game_tick.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

namespace {

// The draws the generator gives from a seed.
std::vector<int> Draws(uint32_t seed, int n)
{
    // Reseeds the shared generator and leaves it n draws further on, so a caller must seed again
    // before running the code whose draws it wants to predict.
    vl_srand(seed);
    std::vector<int> r;
    for (int i = 0; i < n; i++)
        r.push_back(vl_rand());
    return r;
}

TEST_F(ModeTest, TheAlphabetShuffleIsAPermutationDrawnIThenJ)
{
    ResetFileContents();
    const int c = ClaimFileContent();
    EXPECT_EQ(c, 1);   // record 0 never names a content
    SetFileContentText(c, "Secret Text");
    // One draw more than the shuffle needs: the extra one shows afterwards where the generator
    // stopped.
    const std::vector<int> r = Draws(77, 2 * ALPHABET_SWAPS + 1);
    vl_srand(77);
    ShuffleComputerAlphabet(c);
    EXPECT_EQ(vl_rand(), r[2 * ALPHABET_SWAPS]);   // exactly 2048 draws
    int expected[ALPHABET_SIZE];
    for (int i = 0; i < ALPHABET_SIZE; i++)
        expected[i] = i;
    // Each swap spends two draws, the first for i and the second for j, both reduced modulo 26.
    // Equal indexes are allowed and change nothing, but still use up their two draws.
    for (int n = 0; n < ALPHABET_SWAPS; n++)
        std::swap(expected[r[2 * n] % 26], expected[r[2 * n + 1] % 26]);
    std::set<int> values;
    for (int i = 0; i < ALPHABET_SIZE; i++) {
        EXPECT_EQ(fileContents[c].alphabet[i], expected[i]) << i;
        values.insert(fileContents[c].alphabet[i]);
    }
    // A set drops duplicates, so 26 values mean no letter is lost or doubled.
    EXPECT_EQ(values.size(), 26u);
    // The shuffle marks the content as coded but leaves its text readable; only the alphabet
    // changes.
    EXPECT_EQ(fileContents[c].coded, 1);
    EXPECT_STREQ(fileContents[c].text, "Secret Text");
    int before[ALPHABET_SIZE];
    std::memcpy(before, fileContents[c].alphabet, sizeof before);
    // Runs on from the generator's present state without a new seed, so it has to end in a
    // different order.
    ShuffleComputerAlphabet(c);
    EXPECT_NE(std::memcmp(before, fileContents[c].alphabet, sizeof before), 0);
}

TEST_F(ModeTest, SentencePickersChooseByOneDraw)
{
    char out[256];
    struct Case { int index; const char* lab; const char* project; } labAndProject[] = {
        {0, "the laboratory at A St and B Ave has the data. ", "project X has made progress in many areas. "},
        {1, "the lab at A St and B Ave has made great strides. ", "there are new developments in the X project. "},
        {2, "we are increasing development at the A St and B Ave laboratory. ",
         "the X project will revolutionize the industry. "},
    };
    for (const Case& c : labAndProject) {
        // Looks for the smallest seed whose first draw leaves the wanted remainder; one such seed
        // serves both pickers, as each chooses by its first draw modulo 3.
        uint32_t seed = 1;
        while (Draws(seed, 1)[0] % 3 != c.index)
            seed++;
        vl_srand(seed);
        PickLabSentence(out, sizeof out, "A St", "B Ave");
        EXPECT_STREQ(out, c.lab);
        // The lab picker has used up the draw, so the seed is set again for the project picker to
        // see the same number.
        vl_srand(seed);
        PickProjectSentence(out, sizeof out, "X");
        EXPECT_STREQ(out, c.project);
    }
    const char* chatter[4] = {"we are now adding coversheets to tps reports. ", "the company picnic is next saturday. ",
                              "next friday is hawaiian shirt day. ", "we need to create more synergy. "};
    for (int k = 0; k < 4; k++) {
        uint32_t seed = 1;
        // Four chatter sentences, so the remainder is taken by 4 here, and by 2 for the value
        // sentences below.
        while (Draws(seed, 1)[0] % 4 != k)
            seed++;
        vl_srand(seed);
        PickChatterSentence(out, sizeof out);
        EXPECT_STREQ(out, chatter[k]);
    }
    const char* value[2] = {"this project is extremely high value. ", "this is a high priority project. "};
    for (int k = 0; k < 2; k++) {
        uint32_t seed = 1;
        while (Draws(seed, 1)[0] % 2 != k)
            seed++;
        vl_srand(seed);
        PickValueSentence(out, sizeof out);
        EXPECT_STREQ(out, value[k]);
    }
}

TEST_F(ModeTest, IntelSentenceOrderSwapsIThenJSixtyFourTimes)
{
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        // 64 swaps take two draws each, 128 in all; the last one, r[128], checks that no draw more
        // or less was made.
        const std::vector<int> r = Draws(seed, 129);
        int expected[3] = {0, 1, 2};
        // Draws of 4 and 8, for example, would swap entries 1 and 2, since 4 % 3 = 1 and 8 % 3 =
        // 2.
        for (int n = 0; n < INTEL_ORDER_SWAPS; n++)
            std::swap(expected[r[2 * n] % 3], expected[r[2 * n + 1] % 3]);
        vl_srand(seed);
        int order[3];
        DrawIntelSentenceOrder(order);
        EXPECT_EQ(vl_rand(), r[128]);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(order[i], expected[i]) << "seed " << seed;
    }
}

class EconomyTest : public ModeTest
{
protected:
    void SetUp() override
    {
        ModeTest::SetUp();
        gameMode = GAME_MODE_WORLD;
        ResetFileContents();
        // A manager is an index into players, where 0 is a real record, so having none must be
        // written as -1.
        for (int k = 0; k < CORPORATION_COUNT; k++)
            corporations[k].manager = -1;
    }
    // Opens every project under the same name and laboratory streets and leaves the offers alone,
    // so each test sets only the offers it cares about.
    void OpenProjects()
    {
        for (int p = 0; p < FILE_TRADE_PROJECTS; p++) {
            FileTradeProject* f = &fileTradeProjects[p];
            f->inUse = 1;
            f->state = PROJECT_OPEN;
            std::strcpy(f->name, "TENT");
            std::strcpy(f->labStreets[0], "First Street");
            std::strcpy(f->labStreets[1], "Oak Avenue");
        }
    }
};

TEST_F(EconomyTest, AnIntelDocumentHasThreeSentencesAndTheValueOneOnlyForTheHighValueProject)
{
    OpenProjects();
    corporations[2].memberCount = 1;
    fileTradeProjects[4].corporations[2].offer = 1000;   // the only wanted project
    // Every project but the fourth index already has one document for corporation 0. Project 4
    // thus has both the lowest count and the only offer, which leaves no doubt about the choice.
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        fileTradeProjects[p].corporations[0].intelCount = 1;
    fileTradeProjects[4].corporations[0].intelCount = 0;
    highValueProject = 4;
    vl_srand(5);
    WriteIntelDocument(0);
    EXPECT_EQ(fileTradeProjects[4].corporations[0].intelCount, 1);
    EXPECT_EQ(corporationPools[0].words[POOL_INTEL_COUNTDOWN], INTEL_COUNTDOWN_AFTER_DOCUMENT);
    EXPECT_EQ(intelDocumentCount, 1);
    // Contents are claimed from record 1 on, so the first document is in record 1 and the second,
    // further down, in record 2.
    const std::string text = fileContents[1].text;
    EXPECT_EQ(fileContents[1].coded, 1);
    EXPECT_TRUE(text.find("TENT") != std::string::npos) << text;
    EXPECT_TRUE(text.find("First Street and Oak Avenue") != std::string::npos) << text;
    // Both value sentences contain "high", and no chatter, laboratory or project sentence does, so
    // the word alone tells which kind was picked.
    EXPECT_TRUE(text.find("high") != std::string::npos) << text;
    // Each sentence ends in a space, so this holds whatever order the three were put in.
    EXPECT_EQ(text.back(), ' ');
    // Not the high-value project: office chatter instead.
    highValueProject = 5;
    WriteIntelDocument(0);
    const std::string second = fileContents[2].text;
    EXPECT_TRUE(second.find("high") == std::string::npos) << second;
    EXPECT_EQ(intelDocumentCount, 2);
}

TEST_F(EconomyTest, NoDocumentWhenNoProjectMatchesBothMinima)
{
    OpenProjects();
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        fileTradeProjects[p].corporations[0].intelCount = 1;
    fileTradeProjects[3].corporations[0].intelCount = 0;
    // Project 3 has the lowest document count but is no longer open, while the open ones have a
    // higher count, so nothing qualifies.
    fileTradeProjects[3].state = PROJECT_TRADED;
    WriteIntelDocument(0);
    EXPECT_EQ(intelDocumentCount, 0);
    // A failed attempt must not start the long wait that follows a written document.
    EXPECT_EQ(corporationPools[0].words[POOL_INTEL_COUNTDOWN], 0);
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        fileTradeProjects[p].state = PROJECT_CLOSED;
    // Now there is no open project at all, which must also end without a document.
    WriteIntelDocument(0);
    EXPECT_EQ(intelDocumentCount, 0);
}

TEST_F(EconomyTest, ADiskInALaboratoryLobbyCarriesTheIntelFile)
{
    OpenProjects();
    laboratoryCount = 1;
    laboratories[0].building = 0;
    // The building table is a pointer that has to be given storage before use; it is sized for the
    // maximum, though one building is enough here.
    placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
    placedBuildingCount = 1;
    placedBuildings[0].position = Vec3{30.0f, 2.0f, 40.0f};
    // Street 0 would be a real street, so -1 says that the building has none.
    placedBuildings[0].streetA = placedBuildings[0].streetB = -1;
    // Find a seed whose delivery draw is odd (by disk).
    bool delivered = false;
    // Every try writes a further document, whichever way it is delivered. The loop stops at the
    // first disk, so intelDocumentCount then belongs to the document on that disk.
    for (uint32_t seed = 1; seed < 40 && !delivered; seed++) {
        vl_srand(seed);
        WriteIntelDocument(0);
        for (const Item& it : items)
            if (it.inUse && it.type == ITEM_BLUE_DISK)
                delivered = true;
    }
    ASSERT_TRUE(delivered);
    for (const Item& it : items) {
        if (!it.inUse || it.type != ITEM_BLUE_DISK)
            continue;
        ASSERT_GE(it.fileSystem, 0);
        const FileSystem& fs = fileSystems[it.fileSystem];
        EXPECT_EQ(fs.capacity, FILE_SYSTEM_CAPACITY_DISK);
        EXPECT_EQ(fs.fileCount, 1);
        char name[32];
        // The number is the count after writing: a disk from the very first try holds INTEL01.CDE.
        std::snprintf(name, sizeof name, "INTEL%02d.CDE", intelDocumentCount);
        EXPECT_STREQ(fs.files[0].name, name);
        EXPECT_FLOAT_EQ(it.position.x, 30.0f);
    }
}

TEST_F(EconomyTest, ClockTimesOfMemos)
{
    // An hour is 216000 ticks: 1728000 / 216000 = 8, and 4104000 / 216000 = 19, shown as 7:00 PM.
    // One tick before noon must still read 11:59 AM, so minutes are cut off, not rounded.
    struct Case { int32_t t; const char* text; } cases[] = {
        {1728000, "8:00 AM"}, {2592000, "12:00 PM"}, {2591999, "11:59 AM"}, {2808000, "1:00 PM"}, {4104000, "7:00 PM"},
    };
    for (const Case& c : cases) {
        char out[16];
        FormatClockTime(out, sizeof out, c.t);
        EXPECT_STREQ(out, c.text) << c.t;
    }
}

// A memo lies half a unit in from the office point along its turned side,
// faces the office's heading less a quarter turn, keeps for the never-ending
// lifetime and opens with the corporation, the clock and a blank line.
TEST_F(EconomyTest, AMemoLiesAtTheOfficePointWithItsHeadingClockAndText)
{
    Corporation* c = &corporations[3];
    c->baseHeading = 0.8f;
    c->officePoint = Vec3{100.25f, 5.5f, 200.75f};
    worldClock = 2592000 + 216000 + 5 * 3600;   // 1:05 PM
    CreateInternalMemo(3, "The budget is cut.");
    int memo = -1;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_MEMO)
            memo = i;
    ASSERT_GE(memo, 0);
    const Item& it = items[memo];
    const float a = 0.8f - 1.570796326795f;   // the turn about the vertical
    const float cs = std::cos(a), sn = std::sin(a);
    // Row 0 of the identity turned about (0, 1, 0) by a is (cos a, 0, sin a).
    EXPECT_NEAR(it.rotation.m[0], cs, 1e-5f);
    EXPECT_NEAR(it.rotation.m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(it.rotation.m[2], sn, 1e-5f);
    EXPECT_NEAR(it.rotation.m[4], 1.0f, 1e-6f);
    // The memo is moved half a unit against row 0 of its rotation: with cos a about 0.717 and sin
    // a about -0.697 it lies near x 99.89 and z 201.10.
    EXPECT_NEAR(it.position.x, 100.25f - 0.5f * cs, 1e-4f);
    EXPECT_NEAR(it.position.y, 5.5f, 1e-4f);
    EXPECT_NEAR(it.position.z, 200.75f - 0.5f * sn, 1e-4f);
    EXPECT_EQ(it.lifetime, MEMO_LIFETIME);
    // Reading the data area as a string relies on the zero that ends the memo's text.
    const std::string text(reinterpret_cast<const char*>(it.dataArea));
    EXPECT_EQ(text, std::string("\n") + corporationNames[3] + " Internal Memo\n1:05 PM\n\nThe budget is cut.");
    // Only corporations 0..5 keep memos.
    CreateInternalMemo(6, "x");
    CreateInternalMemo(-1, "x");
    int memos = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        memos += items[i].inUse && items[i].type == ITEM_MEMO;
    EXPECT_EQ(memos, 1);
}

TEST_F(EconomyTest, ManagerStandingAndOffers)
{
    // The bonus is one point per full 100 above a score of 1000, held between 0 and 1000: 3500
    // gives 2500 / 100 = 25, 100999 still gives 999, and a score below 1000 never gives a negative
    // bonus.
    struct Case { int32_t score; int32_t bonus; } cases[] = {
        {1000, 0}, {901, 0}, {900, 0}, {3500, 25}, {100999, 999}, {101000, 1000}, {500000, 1000}, {-5000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManagerStandingBonus(c.score), c.bonus) << c.score;
    OpenProjects();
    fileTradeProjects[0].baseValue = 10000;
    fileTradeProjects[0].corporations[1].offer = 10000;
    fileTradeProjects[1].baseValue = 10000;
    fileTradeProjects[1].corporations[1].offer = 10000;
    fileTradeProjects[1].state = PROJECT_CLOSED;   // keeps its offer
    fileTradeProjects[2].baseValue = 10000;        // not interested: stays 0
    players[7].inUse = 1;
    players[7].score = 1000;
    corporations[1].manager = 7;
    // Twelve members at ten percent each would be 120, but the raise stops at 100 percent, so
    // 10000 becomes 20000.
    corporations[1].memberCount = 12;
    UpdateCorporationOffers(1);
    EXPECT_EQ(fileTradeProjects[0].corporations[1].offer, 20000);
    EXPECT_EQ(fileTradeProjects[1].corporations[1].offer, 10000);
    EXPECT_EQ(fileTradeProjects[2].corporations[1].offer, 0);
    players[7].score = 3500;
    corporations[1].memberCount = 3;
    // The offer is worked out from the base value again, not from the 20000 of the first call: 3
    // members give 30 and the score 25, so 55 percent makes 15500.
    UpdateCorporationOffers(1);
    EXPECT_EQ(fileTradeProjects[0].corporations[1].offer, 10000 + 10000 * 55 / 100);
}

TEST_F(EconomyTest, APurchaseClosesTheProjectForEveryone)
{
    OpenProjects();
    FileTradeProject* p = &fileTradeProjects[2];
    p->corporations[3].offer = 12500;
    p->corporations[1].offer = 9000;
    // Any value other than 1 will do, so that the 1 expected after the sale is known to have been
    // written.
    corporationPools[3].words[POOL_INTEL_COUNTDOWN] = 7;
    // Corporation 3 delivers a file it has an offer on itself, which makes this a purchase: its
    // own 12500 is paid into its pool and the offer of corporation 1 plays no part.
    CompleteFileTrade(2, 3);
    EXPECT_EQ(corporationPools[3].budget, 12500);
    EXPECT_EQ(p->state, PROJECT_CLOSED);
    EXPECT_EQ(p->corporations[3].lineCount, 2);
    EXPECT_STREQ(p->corporations[3].lines[0], "MISSION SUCCESS");
    EXPECT_STREQ(p->corporations[3].lines[1], "VALUE: $12500");
    EXPECT_STREQ(p->corporations[3].status, "Success");
    EXPECT_EQ(corporationPools[3].words[POOL_INTEL_COUNTDOWN], 1);
    // Corporation 1 had an offer and the others had none, yet all five get the same single line.
    for (int k : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(p->corporations[k].lineCount, 1);
        EXPECT_STREQ(p->corporations[k].lines[0], "MISSION CLOSED");
        EXPECT_STREQ(p->corporations[k].status, "Closed");
    }
    // After the close an upload only sets the delivered flag.
    CompleteFileTrade(2, 1);
    EXPECT_EQ(p->corporations[1].delivered, 1);
    // Corporation 1 had offered 9000, but nothing is paid once the project is closed.
    EXPECT_EQ(corporationPools[1].budget, 0);
    EXPECT_STREQ(p->corporations[1].status, "Closed");
}

TEST_F(EconomyTest, ATradeTellsTheInterestedCorporationsInOrder)
{
    OpenProjects();
    FileTradeProject* p = &fileTradeProjects[0];
    p->corporations[4].offer = 800;
    p->corporations[1].offer = 500;
    std::strcpy(p->corporations[1].lines[0], "old");
    p->corporations[1].lineCount = 1;
    // Corporation 2 has no offer of its own, so its upload opens a trade instead of closing the
    // project.
    CompleteFileTrade(0, 2);
    EXPECT_EQ(p->state, PROJECT_TRADED);
    EXPECT_EQ(p->corporations[2].lineCount, 3);
    EXPECT_STREQ(p->corporations[2].lines[0], "TRADE");
    // The lines follow the corporations' numbers, 1 before 4, although the offer of 4 was entered
    // first.
    EXPECT_EQ(std::string(p->corporations[2].lines[1]), std::string(corporationNames[1]) + " WANTS THE FILE");
    EXPECT_EQ(std::string(p->corporations[2].lines[2]), std::string(corporationNames[4]) + " WANTS THE FILE");
    EXPECT_EQ(p->corporations[1].lineCount, 1);   // earlier lines dropped while open
    // Each interested corporation is shown its own offer as the value, so corporation 1 reads $500
    // and not the 800 of corporation 4.
    EXPECT_EQ(std::string(p->corporations[1].lines[0]),
              std::string(corporationNames[2]) + " HAS THE FILE  VALUE: $500");
    EXPECT_STREQ(p->corporations[4].status, "Trade");
    // A second uploader without an offer: the interested keep their lines.
    CompleteFileTrade(0, 5);
    // The project is already traded, so the new line is added to the earlier one, unlike at the
    // first upload, which replaced "old".
    EXPECT_EQ(p->corporations[1].lineCount, 2);
    EXPECT_EQ(std::string(p->corporations[1].lines[1]),
              std::string(corporationNames[5]) + " HAS THE FILE  VALUE: $500");
    // The same uploader again: nothing.
    CompleteFileTrade(0, 5);
    EXPECT_EQ(p->corporations[1].lineCount, 2);
}

class LevelTest : public EconomyTest
{
protected:
    void SetUp() override
    {
        EconomyTest::SetUp();
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
    }
    // Appends a building at the end of the table and returns its index, which the tests keep to
    // find the building again after the setup.
    int AddBuilding(int kind, int corporation, int computers)
    {
        PlacedBuilding* b = &placedBuildings[placedBuildingCount];
        b->kind = kind;
        b->corporation = corporation;
        b->computerCount = computers;
        b->streetA = b->streetB = -1;
        return placedBuildingCount++;
    }
};

TEST_F(LevelTest, OfficeDrivesHoldTheTwoProgramsAndLaboratoriesAreNumbered)
{
    const int first = AddBuilding(BUILDING_OFFICE, 2, 1);
    const int lab = AddBuilding(BUILDING_LAB, -1, 2);
    const int second = AddBuilding(BUILDING_OFFICE, 2, 2);
    const int bare = AddBuilding(BUILDING_LAB, -1, 0);
    SetupCorporationOffices();
    EXPECT_EQ(laboratoryCount, 2);
    // Laboratories are numbered among themselves and not by building index: buildings 1 and 3
    // become laboratories 0 and 1.
    EXPECT_EQ(placedBuildings[lab].labNumber, 0);
    EXPECT_EQ(placedBuildings[bare].labNumber, 1);   // a laboratory without computers counts
    EXPECT_EQ(laboratories[0].officeCount, 2);
    EXPECT_EQ(laboratories[1].officeCount, 0);
    // Laboratory drives begin empty, while office drives get the two programs checked below.
    EXPECT_EQ(fileSystems[laboratories[0].offices[0]].fileCount, 0);
    // Only the later office building's drives are listed.
    EXPECT_EQ(corporations[2].officeFileSystemCount, 2);
    EXPECT_EQ(corporations[2].officeFileSystems[0], placedBuildings[second].computers[0].fileSystem);
    const FileSystem& fs = fileSystems[placedBuildings[first].computers[0].fileSystem];
    EXPECT_EQ(fs.capacity, FILE_SYSTEM_CAPACITY_OFFICE);
    ASSERT_EQ(fs.fileCount, 2);
    EXPECT_STREQ(fs.files[0].name, "MISSION.EXE");
    EXPECT_STREQ(fs.files[1].name, "DECRYPT.EXE");
    // Content 0 stands for no content, so a program has no text behind it.
    EXPECT_EQ(fs.files[0].contentId, 0);
    EXPECT_EQ(landmarkCount, LANDMARK_COUNT);
    EXPECT_STREQ(landmarks[0].name, "Hondo Park");
    // No streets exist in this test, so the landmark keeps its own position instead of being moved
    // to a corner.
    EXPECT_FLOAT_EQ(landmarks[7].position.x, 1546.0f);
}

TEST_F(LevelTest, OutsideWorldOnlyTheLandmarksAreWritten)
{
    const int lab = AddBuilding(BUILDING_LAB, -1, 2);
    gameMode = GAME_MODE_TEST_WORLD;
    SetupCorporationOffices();
    EXPECT_EQ(laboratoryCount, 1);
    EXPECT_EQ(placedBuildings[lab].computers[0].fileSystem, 0);   // numbered, no drives
    gameMode = GAME_MODE_ROUND;
    SetupCorporationOffices();
    // The first call had counted one laboratory, so this also shows that the count starts afresh
    // on each call.
    EXPECT_EQ(laboratoryCount, 0);
    EXPECT_EQ(landmarkCount, LANDMARK_COUNT);
}

TEST_F(LevelTest, LandmarksOutsideTheCityMoveToStreetCorners)
{
    // A city reaching x 1200..1800 but z only 0..400: every landmark lies
    // beyond its streets in z and moves to a corner.
    for (int i = 0; i < 4; i++)
        AddIntersection(300 + 50 * i, 5, 25 * i);
    // Street coordinates are a quarter of world units: x 300 to 450 becomes 1200 to 1800, and
    // height 5 becomes a road top of 20, hence the 21 below.
    SetupCorporationOffices();
    for (int l = 0; l < LANDMARK_COUNT; l++) {
        const Vec3 p = landmarks[l].position;
        EXPECT_GE(p.x, 1200.0f) << l;
        EXPECT_LE(p.z, 400.0f) << l;
        EXPECT_FLOAT_EQ(p.y, 21.0f) << l;   // the corner's road top + 1
    }
    // Only the position moves; the name stays, even if it no longer fits the place.
    EXPECT_STREQ(landmarks[3].name, "Park above the Kamel Building");
}

TEST_F(LevelTest, TheDayProjectsKeepTheirSecretFilesAndDecoysApart)
{
    AddBuilding(BUILDING_LAB, -1, 3);
    AddBuilding(BUILDING_LAB, -1, 0);   // no office drive: never divides by zero
    SetupCorporationOffices();
    vl_srand(11);
    // Has to be set before the projects are created, because the range of a project's base value
    // depends on it.
    highValueProject = 3;
    // Sets the brief records aside before anything else claims a content, so that project p can
    // count on record BRIEF_CONTENT_BASE + p.
    ReserveBriefContents();
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        CreateTradeProject();
    ScatterProjectDocuments();
    std::set<std::string> secrets;
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++) {
        const FileTradeProject& f = fileTradeProjects[p];
        EXPECT_EQ(f.inUse, 1);
        EXPECT_STREQ(f.corporations[0].status, "Open");
        EXPECT_EQ(f.briefContent, BRIEF_CONTENT_BASE + p);
        EXPECT_EQ(fileContents[f.briefContent].coded, 1);
        EXPECT_EQ(fileContents[f.briefContent].inUse, 1);   // reserved, never claimed by a decoy
        char briefName[16];
        std::snprintf(briefName, sizeof briefName, "INTEL%02d.CDE", p);
        EXPECT_STREQ(f.briefFileName, briefName);
        if (p == 3) {
            // These are five times the ordinary values: 5000 to 15000 in steps of 2500 becomes
            // 25000 to 75000 in steps of 12500.
            EXPECT_TRUE(f.baseValue == 25000 || f.baseValue == 37500 || f.baseValue == 50000 ||
                        f.baseValue == 62500 || f.baseValue == 75000) << f.baseValue;
        } else {
            EXPECT_TRUE(f.baseValue >= 5000 && f.baseValue <= 15000 && f.baseValue % 2500 == 0) << f.baseValue;
        }
        if (f.fileContent > 0)
            secrets.insert(std::string(f.fileName) + ".DOC");
    }
    // The set would shrink if two projects shared a file name or one had no content, so the full
    // size rules out both.
    EXPECT_EQ(secrets.size(), (size_t)FILE_TRADE_PROJECTS);
    // Every secret file lies on one of the laboratory's drives once; decoys
    // never take a secret word and are unique per drive.
    int secretFiles = 0;
    // Only laboratory 0 has drives; the other has no computers and can hold no files.
    for (int o = 0; o < laboratories[0].officeCount; o++) {
        const FileSystem& fs = fileSystems[laboratories[0].offices[o]];
        std::set<std::string> names;
        for (int f = 0; f < fs.fileCount; f++) {
            EXPECT_TRUE(names.insert(fs.files[f].name).second) << fs.files[f].name;
            if (secrets.count(fs.files[f].name)) {
                secretFiles++;
                bool owned = false;
                // A secret name alone is not enough: the file must carry the content of one of the
                // projects, which a decoy using the same word would not.
                for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
                    owned |= fileTradeProjects[p].fileContent == fs.files[f].contentId;
                EXPECT_TRUE(owned) << fs.files[f].name;
            }
        }
    }
    EXPECT_EQ(secretFiles, FILE_TRADE_PROJECTS);
}

TEST_F(LevelTest, GuardsStandOnDistinctPointsAndWalkTheirRoutes)
{
    const int two = AddBuilding(BUILDING_LAB, -1, 0);
    // Two groups of three points, told apart by x, while z counts the points along the route.
    placedBuildings[two].pointGroupCount = 2;
    for (int g = 0; g < 2; g++) {
        placedBuildings[two].pointGroups[g].origin = Vec3{(float)g, 0.0f, 0.0f};
        placedBuildings[two].pointGroups[g].turns = 2;
        placedBuildings[two].pointGroups[g].pointCount = 3;
        for (int p = 0; p < 3; p++)
            placedBuildings[two].pointGroups[g].points[p] = Vec3{(float)g, 0.0f, (float)p};
    }
    PostBuildingGuards(two, 0);
    int posted = 0;
    for (const BotSpawnSlot& s : botSpawnSlots) {
        if (!s.inUse)
            continue;
        posted++;
        EXPECT_FLOAT_EQ(s.heading, 3.1415927f);
        // The post is only reserved at this stage; no player has been assigned to it.
        EXPECT_EQ(s.playerIndex, -1);
        ASSERT_EQ(s.waypointCount, 3);
        EXPECT_FLOAT_EQ(s.waypoints[2].z, 2.0f);
        // The route has to come from the same point group as the guard's home, which the shared x
        // value shows.
        EXPECT_FLOAT_EQ(s.waypoints[0].x, s.home.x);
    }
    EXPECT_EQ(posted, 2);
    EXPECT_NE(botSpawnSlots[0].home.x, botSpawnSlots[1].home.x);

    const int ten = AddBuilding(BUILDING_LAB, -1, 0);
    placedBuildings[ten].pointGroupCount = 10;
    for (int g = 0; g < 10; g++)
        placedBuildings[ten].pointGroups[g].origin = Vec3{100.0f + (float)g, 0.0f, 0.0f};
    for (uint32_t seed = 1; seed < 20; seed++) {
        // Frees all the slots, so each seed is judged by its own guards and not by those left from
        // the one before.
        for (BotSpawnSlot& s : botSpawnSlots)
            s.inUse = 0;
        vl_srand(seed);
        PostBuildingGuards(ten, 0);
        std::set<float> homes;
        for (const BotSpawnSlot& s : botSpawnSlots) {
            if (s.inUse) {
                // Every group origin has its own x, from 100 to 109, so a value that is already in
                // the set means two guards on one point.
                EXPECT_TRUE(homes.insert(s.home.x).second);
            }
        }
        // Ten groups are not all staffed: between 3 and 8 guards are posted, whatever the seed.
        EXPECT_GE(homes.size(), 3u);
        EXPECT_LE(homes.size(), 8u);
    }
    // Codes 0 to 3 are quarter turns, with three quarters written as minus one quarter; code 4
    // faces 0 like code 0.
    const float facings[5] = {0.0f, 1.5707964f, 3.1415927f, -1.5707964f, 0.0f};
    for (int code = 0; code < 5; code++)
        EXPECT_FLOAT_EQ(GuardFacing(code), facings[code]) << code;
}

}  // namespace
