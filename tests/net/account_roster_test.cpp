// The account roster: tickets and accounts found by their last match, the
// ban and admin lists, the unique names of a key-pair registration, and the
// roster file in both versions, with the files that must be refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "codec_test_support.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/profile_lock.h"
#include "net/account_roster.h"
#include "net/server_roster.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/mode_services.h"
#include "rules/player_step.h"
#include "rules/rules_reset.h"
#include "sim/player.h"
#include "support/temp_dir.h"
#include "world/binary_io.h"

namespace {

// Checks how accounts are made, kept and stored, with the program's own global tables as both
// input and result. A join ticket goes into joinTickets, FindOrAddServerAccount turns it into a
// row of serverAccounts and returns the row's index, and the save and load calls carry the rows to
// a file and back. The tables outlive a single test, so the fixture resets them before each one,
// while tests that redirect profileDir put it back at their end. The tests of old and damaged
// files build their bytes by hand, which ties the layout to fixed numbers. The last test reaches
// the same rows through UpdatePlayers.
class AccountRosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetRulesState();
        // The mode decides a new account's money: Round gives ACCOUNT_START_MONEY, World gives
        // worldStartCash. Tests that name no mode rely on this line.
        gameMode = GAME_MODE_ROUND;
    }

    // Queues one ticket as a joining player would leave it. The assertion is fatal only inside
    // this helper: if the ticket is refused, the calling test still runs on without it.
    static void Ticket(int32_t id, int32_t token, int32_t phone, uint64_t platform, const char* name)
    {
        JoinTicket t = {};
        t.accountId = id;
        t.joinToken = token;
        t.phoneNumber = phone;
        t.platformUserId = platform;
        std::snprintf(t.name, sizeof t.name, "%s", name);
        ASSERT_GE(AddJoinTicket(&t), 0);
    }

    // Copies the value in the host's own byte order, so the result is little-endian on a
    // little-endian machine. The string is built with an explicit length because most values
    // contain zero bytes.
    static std::string Le32(int32_t v)
    {
        std::string s(4, '\0');
        std::memcpy(&s[0], &v, 4);
        return s;
    }
};

// Both tickets match on id and token, so only their position tells them apart. The second one
// supplies the name and phone and is taken out of the list, which leaves "First" alone at index 0.
TEST_F(AccountRosterTest, TheLastMatchingTicketIsUsedAndTheEarlierStays)
{
    Ticket(7, 99, 1111111, 1, "First");
    Ticket(7, 99, 2222222, 2, "Second");
    EXPECT_EQ(FindOrAddServerAccount(7, 99), 0);
    EXPECT_EQ(joinTicketCount, 1);
    EXPECT_STREQ(joinTickets[0].name, "First");
    EXPECT_STREQ(serverAccounts[0].name, "Second");
    EXPECT_EQ(serverAccounts[0].phoneNumber, 2222222);
    EXPECT_EQ(serverAccounts[0].money, ACCOUNT_START_MONEY);
    EXPECT_EQ(serverAccounts[0].score, ACCOUNT_START_SCORE);
}

// Two rows share id 7, and the call must return 1, the later one. The ticket overwrites name,
// phone and platform id there, while money, score, crime record and play time stay as they were.
TEST_F(AccountRosterTest, TheLastAccountWithTheIdIsUpdatedAndKeepsItsValues)
{
    serverAccountCount = 2;
    serverAccounts[0].accountId = 7;
    serverAccounts[1].accountId = 7;
    serverAccounts[1].money = 4321;
    serverAccounts[1].score = 17;
    serverAccounts[1].crimeRecord = 3;
    serverAccounts[1].playTime = 50;
    serverAccounts[1].banCountdown = 0;
    Ticket(7, 5, 5550001, 9, "Renamed");
    EXPECT_EQ(FindOrAddServerAccount(7, 5), 1);
    EXPECT_EQ(serverAccountCount, 2);
    EXPECT_EQ(serverAccounts[1].money, 4321);
    EXPECT_EQ(serverAccounts[1].score, 17);
    EXPECT_EQ(serverAccounts[1].crimeRecord, 3);
    EXPECT_EQ(serverAccounts[1].playTime, 50);
    EXPECT_STREQ(serverAccounts[1].name, "Renamed");
    EXPECT_EQ(serverAccounts[1].phoneNumber, 5550001);
    EXPECT_EQ(serverAccounts[1].platformUserId, 9u);
    // The earlier row with the same id must not receive the ticket's name.
    EXPECT_STREQ(serverAccounts[0].name, "");
}

TEST_F(AccountRosterTest, BanAndAdminListsMarkTheAccountAndTheAdminWins)
{
    struct Case
    {
        uint64_t platform;
        int32_t phone;
        int32_t wantBan;
        int32_t wantAdmin;
    } cases[] = {
        {500, 1234567, BAN_LIST_COUNTDOWN, 0},   // banned
        {500, 5550101, 0, 1},                    // banned, but on the admin list
        {600, 5550101, 0, 1},                    // admin
        {600, 1234567, 0, 0},                    // neither
        {600, 0, 0, 0},                          // no phone never makes an admin
    };
    // A new id for each case makes the call add a fresh row, so no ban or admin mark carries over
    // from the case before.
    int32_t id = 1;
    for (const Case& c : cases) {
        bannedPlatformIds[0] = 500;
        bannedPlatformIdCount = 1;
        adminPhones[0] = 5550101;
        // A zero inside the counted part of the list is deliberate: the last case has phone 0 and
        // would match it in a plain comparison, yet must not become an admin.
        adminPhones[1] = 0;
        adminPhoneCount = 2;
        Ticket(id, 1, c.phone, c.platform, "P");
        const int32_t a = FindOrAddServerAccount(id, 1);
        ASSERT_GE(a, 0);
        EXPECT_EQ(serverAccounts[a].banCountdown, c.wantBan) << id;
        EXPECT_EQ(serverAccounts[a].isAdmin, c.wantAdmin) << id;
        id++;
    }
}

// World mode replaces only the starting money, here 2500; the starting score is the same as in
// Round.
TEST_F(AccountRosterTest, ANewWorldAccountStartsWithTheWorldCash)
{
    gameMode = GAME_MODE_WORLD;
    worldStartCash = 2500;
    Ticket(3, 3, 1, 1, "W");
    const int32_t a = FindOrAddServerAccount(3, 3);
    EXPECT_EQ(serverAccounts[a].money, 2500);
    EXPECT_EQ(serverAccounts[a].score, ACCOUNT_START_SCORE);
}

TEST_F(AccountRosterTest, ATicketNameWithoutItsEndIsCutInsideTheAccount)
{
    JoinTicket t = {};
    t.accountId = 4;
    t.joinToken = 4;
    // Fills the whole field, leaving no terminating zero. The ticket is then put straight into the
    // table, without AddJoinTicket, and the account's copy must still end within its own size.
    std::memset(t.name, 'A', sizeof t.name);
    joinTickets[0] = t;   // as if copied raw from a datagram
    joinTicketCount = 1;
    const int32_t a = FindOrAddServerAccount(4, 4);
    EXPECT_EQ(std::strlen(serverAccounts[a].name), (size_t)ACCOUNT_NAME_SIZE - 1);
}

// Saves two accounts, checks the raw bytes at fixed offsets, then clears the tables and loads the
// file again. The two rows differ in most fields, so swapped rows would show up as well as lost
// values.
TEST_F(AccountRosterTest, TheVersion8FileRoundTripsEveryStoredField)
{
    TempDir dir;
    serverId = 0xCAFEF00Du;
    serverAccountCount = 2;
    for (int a = 0; a < 2; a++) {
        ServerAccount* s = &serverAccounts[a];
        s->accountId = 10 + a;
        s->phoneNumber = 5550000 + a;
        s->platformUserId = 0x1122334455667788ull + (uint64_t)a;
        // Negative keys and negative money check that the sign survives the trip through the file.
        s->keyPair[0] = -1 - a;
        s->keyPair[1] = 77;
        std::snprintf(s->name, ACCOUNT_NAME_SIZE, "Name%d", a);
        s->money = -300 + a;
        s->score = 1000 + a;
        s->crimeRecord = 40 + a;
        s->playTime = 5 + a;
        s->randomA = 2;
        s->randomB = 7;
        s->randomC = 3;
        s->banCountdown = 99 + a;
        s->nameHold = 5;          // never stored
        s->respawnDelay = 600;    // never stored
        s->isAdmin = 1;           // never stored
    }
    const std::string path = dir.file("server.vlk");
    ASSERT_EQ(SaveServerRosterFile(path.c_str()), 1);
    const std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), (size_t)(ROSTER_HEADER_BYTES + 2 * ROSTER_RECORD_BYTES));
    EXPECT_EQ(bytes.substr(0, 4), Le32(8));
    // The header is three 32-bit values: version at 0, server id at 4 and account count at 8,
    // which makes 12 bytes.
    EXPECT_EQ(bytes.substr(8, 4), Le32(2));
    // Record 1's money sits at offset 12 + 88 + 56.
    EXPECT_EQ(bytes.substr(12 + 88 + 56, 4), Le32(-299));

    // The copy has to be taken before the reset, which clears the rows that the loaded values are
    // compared with.
    ServerAccount before[2] = {serverAccounts[0], serverAccounts[1]};
    ResetServerRoster();
    ASSERT_EQ(LoadServerRosterFile(path.c_str()), 1);
    EXPECT_EQ(serverId, 0xCAFEF00Du);
    ASSERT_EQ(serverAccountCount, 2);
    for (int a = 0; a < 2; a++) {
        const ServerAccount& s = serverAccounts[a];
        EXPECT_EQ(s.accountId, before[a].accountId);
        EXPECT_EQ(s.phoneNumber, before[a].phoneNumber);
        EXPECT_EQ(s.platformUserId, before[a].platformUserId);
        EXPECT_EQ(s.keyPair[0], before[a].keyPair[0]);
        EXPECT_EQ(s.keyPair[1], 77);
        EXPECT_STREQ(s.name, before[a].name);
        EXPECT_EQ(s.money, before[a].money);
        EXPECT_EQ(s.score, before[a].score);
        EXPECT_EQ(s.crimeRecord, before[a].crimeRecord);
        EXPECT_EQ(s.playTime, before[a].playTime);
        EXPECT_EQ(s.randomA, 2);
        EXPECT_EQ(s.randomB, 7);
        EXPECT_EQ(s.randomC, 3);
        EXPECT_EQ(s.banCountdown, before[a].banCountdown);
        EXPECT_EQ(s.nameHold, 0);
        EXPECT_EQ(s.respawnDelay, 0);
        EXPECT_EQ(s.isAdmin, 0);
    }
}

// A roster that could not be built in memory is no save: the call says it
// failed and the file on disk keeps the accounts it held.
TEST_F(AccountRosterTest, ARosterWithoutMemoryToBuildItInIsNotSaved)
{
    TempDir dir;
    serverAccountCount = 1;
    serverAccounts[0].accountId = 10;
    serverAccounts[0].money = 500;
    const std::string path = dir.file("server.vlk");
    ASSERT_EQ(SaveServerRosterFile(path.c_str()), 1);
    const std::string kept = ReadWholeFile(path);
    // The money changes after the first save, so a second save that did go through would leave
    // different bytes on disk and fail the comparison below.
    serverAccounts[0].money = 900;
    // Zero makes the byte buffer's growth fail during the save; -1 turns the failure off again, so
    // that later saves in the same process work.
    byteBufferFailGrowAt = 0;
    EXPECT_EQ(SaveServerRosterFile(path.c_str()), 0);
    byteBufferFailGrowAt = -1;
    EXPECT_EQ(ReadWholeFile(path), kept);
}

TEST_F(AccountRosterTest, AVersion7FileLoadsAndIsSavedBackAsVersion8)
{
    TempDir dir;
    std::string file = Le32(7) + Le32(1234) + Le32(1);
    // A version 7 record has no score and no crime record: 24 bytes of ids and keys, 32 of name
    // and six 32-bit values make 80, against 88 in version 8. After money (777) come play time
    // (12), the three random values and the ban countdown (55).
    std::string record = Le32(42) + Le32(5551212) + std::string(8, '\x01') + Le32(3) + Le32(4);
    std::string name(32, '\0');
    name.replace(0, 5, "Oldie");
    record += name + Le32(777) + Le32(12) + Le32(1) + Le32(2) + Le32(3) + Le32(55);
    ASSERT_EQ(record.size(), (size_t)ROSTER_OLD_RECORD_BYTES);
    const std::string path = dir.write("server.vlk", file + record);
    ASSERT_EQ(LoadServerRosterFile(path.c_str()), 1);
    ASSERT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverId, 1234u);
    EXPECT_EQ(serverAccounts[0].money, 777);
    EXPECT_EQ(serverAccounts[0].playTime, 12);
    // The two values the old format lacks start at zero, not at ACCOUNT_START_SCORE.
    EXPECT_EQ(serverAccounts[0].score, 0);
    EXPECT_EQ(serverAccounts[0].crimeRecord, 0);
    EXPECT_EQ(serverAccounts[0].banCountdown, 55);
    EXPECT_STREQ(serverAccounts[0].name, "Oldie");
    ASSERT_EQ(SaveServerRosterFile(path.c_str()), 1);
    const std::string saved = ReadWholeFile(path);
    // Saving always writes the current format, so the one account now takes 12 + 88 = 100 bytes.
    EXPECT_EQ(saved.size(), (size_t)(ROSTER_HEADER_BYTES + ROSTER_RECORD_BYTES));
    EXPECT_EQ(saved.substr(0, 4), Le32(8));
}

TEST_F(AccountRosterTest, BadRosterFilesAreKeptAsideWithTheAccountsThatWereRead)
{
    TempDir dir;
    // With every byte 5, any 32-bit field reads as 0x05050505, which is the money expected of a
    // record that was read whole.
    const std::string good = std::string(ROSTER_RECORD_BYTES, '\x05');
    struct Case
    {
        const char* what;
        std::string bytes;
        int32_t wantLoaded;
        int32_t wantCount;
        bool keptAside;
    } cases[] = {
        {"version 9", Le32(9) + Le32(1) + Le32(1) + good, 0, 0, true},
        {"negative count", Le32(8) + Le32(1) + Le32(-1) + good, 0, 0, true},
        {"count above the roster", Le32(8) + Le32(1) + Le32(40000) + good, 0, 0, true},
        {"short header", Le32(8) + Le32(1), 0, 0, true},
        {"empty file", "", 0, 0, true},
        {"cut inside the second record", Le32(8) + Le32(1) + Le32(2) + good + good.substr(0, 40), 1, 1, true},
        {"bytes past the last record", Le32(8) + Le32(1) + Le32(1) + good + "xyz", 1, 1, true},
        {"whole", Le32(8) + Le32(1) + Le32(2) + good + good, 1, 2, false},
    };
    // Counts the copies made so far. All cases write to the same path, so the seven damaged files
    // end up as .damaged-1 to .damaged-7, and the whole one must not add an eighth.
    int kept = 0;
    for (const Case& c : cases) {
        ResetServerRoster();
        // A stale count from an earlier roster: a refused file must bring it down to 0, not leave
        // three accounts standing.
        serverAccountCount = 3;
        const std::string path = dir.write("server.vlk", c.bytes);
        EXPECT_EQ(LoadServerRosterFile(path.c_str()), c.wantLoaded) << c.what;
        EXPECT_EQ(serverAccountCount, c.wantCount) << c.what;
        if (c.wantCount > 0) {
            EXPECT_EQ(serverAccounts[0].money, 0x05050505) << c.what;
        }
        // Once the damaged bytes have been copied aside, saving stays allowed.
        EXPECT_EQ(rosterSavesOff, 0) << c.what;
        // A damaged file is copied to the next free name beside it, never
        // over an earlier one, and stays in place until a save replaces it;
        // a whole file is only read.
        EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.what;
        if (c.keptAside) {
            kept++;
            EXPECT_EQ(ReadWholeFile(path + ".damaged-" + std::to_string(kept)), c.bytes) << c.what;
        }
        // Read again, as a server killed before its save starts again: the
        // same accounts, and no second copy of the same bytes.
        ResetServerRoster();
        EXPECT_EQ(LoadServerRosterFile(path.c_str()), c.wantLoaded) << c.what;
        EXPECT_EQ(serverAccountCount, c.wantCount) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged-" + std::to_string(kept + 1))) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("server.vlk.damaged-" + std::to_string(kept + 1))));
    ResetServerRoster();
    // A missing file is an ordinary first start: nothing is loaded, saving stays on and no copy is
    // made.
    EXPECT_EQ(LoadServerRosterFile(dir.file("missing.vlk").c_str()), 0);
    EXPECT_EQ(rosterSavesOff, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.vlk.damaged-1")));
}

// The server's start-up: a copy of the damaged roster is kept aside (and the
// log says where) before the first save writes the accounts that could be
// read over it.
TEST_F(AccountRosterTest, TheFirstSaveAfterADamagedRosterKeepsTheOldFile)
{
    TempDir dir;
    const std::string logPath = dir.file("roster.log");
    vl_debug_reset();
    vl_debug_log_name = logPath.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    // profileDir is a global that LoadServerDatabase and SaveServerRoster use to find server.vlk.
    // It is put back at the end, since it would otherwise still name this test's temporary folder.
    char saved[sizeof profileDir];
    std::memcpy(saved, profileDir, sizeof saved);
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.file("profile").c_str());
    ASSERT_TRUE(std::filesystem::create_directory(profileDir));

    std::string record(ROSTER_RECORD_BYTES, '\0');
    const int32_t money = 123456;
    std::memcpy(&record[56], &money, 4);
    // The header promises three accounts, but one whole record and 50 bytes of the next follow.
    // One account is therefore read, and the log must say 1 of 3.
    const std::string damaged = Le32(8) + Le32(77) + Le32(3) + record + record.substr(0, 50);
    const std::string path = dir.write("profile/server.vlk", damaged);
    LoadServerDatabase();
    EXPECT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].money, money);
    EXPECT_EQ(ReadWholeFile(path), damaged) << "the file stays until the save";
    SaveServerRoster();
    EXPECT_EQ(ReadWholeFile(path + ".damaged-1"), damaged);
    EXPECT_EQ(ReadWholeFile(path).size(), (size_t)(ROSTER_HEADER_BYTES + ROSTER_RECORD_BYTES));

    // A roster that is there but cannot be read is neither replaced nor
    // moved: nothing is saved over it this run.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // A FIFO has a name on disk but is no regular file, which gives a roster that exists and
    // cannot be read. The old file is removed first because mkfifo fails on a name already in use.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LoadServerDatabase();
    EXPECT_EQ(rosterSavesOff, 1);
    // Gives the save an account to write, so the untouched FIFO shows that rosterSavesOff held it
    // back, not an empty roster.
    serverAccountCount = 1;
    SaveServerRoster();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // The console is stopped before the log file is read back, and path and log name are still
    // needed after the reset for the expected lines.
    vl_debug_console_stop(0);
    vl_debug_reset();
    std::memcpy(profileDir, saved, sizeof saved);
    rosterSavesOff = 0;
    const std::string log = ReadWholeFile(logPath);
    EXPECT_NE(log.find("] roster: " + path + " holds 1 of its 3 accounts; it is kept as " + path + ".damaged-1\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] roster: " + path + " cannot be read (" + std::strerror(EINVAL) +
                       "): the roster is not saved this run\r\n"),
              std::string::npos)
        << log;
}

// In a folder that another copy of the program holds, a damaged roster is
// neither moved nor saved over: it is that copy's.
TEST_F(AccountRosterTest, ADamagedRosterOfAnotherCopysFolderIsLeftAlone)
{
    TempDir dir;
    char saved[sizeof profileDir];
    std::memcpy(saved, profileDir, sizeof saved);
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    // Marks the folder as held by another copy, without a second process. Loading still reads the
    // one whole account, but it must switch saving off and leave no copy beside the file.
    CloseProfileFolder(profileDir, "another copy of the program is using the per-user folder");
    const std::string damaged = Le32(8) + Le32(1) + Le32(2) + std::string(ROSTER_RECORD_BYTES, '\x07');
    const std::string path = dir.write("server.vlk", damaged);
    LoadServerDatabase();
    EXPECT_EQ(serverAccountCount, 1);
    EXPECT_EQ(rosterSavesOff, 1);
    SaveServerRoster();
    EXPECT_EQ(ReadWholeFile(path), damaged);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
    // The folder's closed state and the switched-off saves are global, so both are undone for the
    // tests that follow.
    ResetProfileLock();
    rosterSavesOff = 0;
    std::memcpy(profileDir, saved, sizeof saved);
}

TEST_F(AccountRosterTest, TheDatabaseLoadDrawsAFreshServerIdWithoutAFile)
{
    TempDir dir;
    char saved[sizeof profileDir];
    std::memcpy(saved, profileDir, sizeof saved);
    // Without a profile folder there is no file to read, and the accounts
    // of an earlier game still go.
    profileDir[0] = 0;
    serverAccountCount = 5;
    LoadServerDatabase();
    EXPECT_EQ(serverAccountCount, 0);
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    serverAccountCount = 5;
    LoadServerDatabase();
    EXPECT_EQ(serverAccountCount, 0);
    const uint32_t first = serverId;
    LoadServerDatabase();
    // With no file to supply an id, each load draws a new one, so two loads in a row must differ.
    EXPECT_NE(serverId, first);
    serverAccountCount = 1;
    serverAccounts[0].money = 31;
    SaveServerRoster();
    // Clearing the tables first makes sure that the 31 comes from the file and not from memory.
    ResetServerRoster();
    LoadServerDatabase();
    EXPECT_EQ(serverAccountCount, 1);
    EXPECT_EQ(serverAccounts[0].money, 31);
    std::memcpy(profileDir, saved, sizeof saved);
}

}  // namespace

// The host's player step writes the player's worth into his account every
// step, so the roster saved at any moment holds it.
TEST_F(AccountRosterTest, ThePlayerStepKeepsThePlayersWorthInHisAccount)
{
    Ticket(7, 99, 1111111, 1, "Ann");
    const int a = FindOrAddServerAccount(7, 99);
    ASSERT_EQ(a, 0);
    // Player slot 3 is tied to account 0, so the step has to go through accountIndex; using the
    // slot number would write to the wrong row.
    Player* p = &players[3];
    p->inUse = 1;
    p->humanIndex = -1;
    p->accountIndex = a;
    p->corporation = 2;
    p->money = 1000;
    p->shares = 10;
    p->score = 42;
    p->crimePoints = 17;
    p->respawnDelay = 5;
    stockRecords[2].price = 100.0f;
    // Ten shares at 100 are worth 1000 on the market, but the expected worth counts 950 of it in
    // World and 980 in Round, on top of 1000 in cash. An expected -1 means that the step must
    // leave the field alone.
    struct Case
    {
        int mode, weekly;
        int32_t money, score, crime, delay;
    } cases[] = {
        {GAME_MODE_WORLD, 0, 1000 + 950, 42, 17, 4},   // the delay is counted down first
        {GAME_MODE_ROUND, 0, 1000 + 980, -1, -1, -1},  // Round keeps only the money
        {GAME_MODE_ROUND, 1, -1, -1, -1, -1},          // weekly rounds settle at the week's end
        {GAME_MODE_PRACTICE, 0, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        gameMode = c.mode;
        weeklyRounds = c.weekly;
        // Set again for each case, because a step counts the delay down: World must store 4, the
        // value after the countdown.
        p->respawnDelay = 5;
        // None of the values the step should store is -1, so a field that still holds it was not
        // written.
        serverAccounts[a].money = serverAccounts[a].score = -1;
        serverAccounts[a].crimeRecord = serverAccounts[a].respawnDelay = -1;
        UpdatePlayers();
        EXPECT_EQ(serverAccounts[a].money, c.money) << c.mode << " " << c.weekly;
        EXPECT_EQ(serverAccounts[a].score, c.score) << c.mode;
        EXPECT_EQ(serverAccounts[a].crimeRecord, c.crime) << c.mode;
        EXPECT_EQ(serverAccounts[a].respawnDelay, c.delay) << c.mode;
    }
    // A player without an account writes into none.
    gameMode = GAME_MODE_WORLD;
    p->accountIndex = -1;
    serverAccounts[a].money = -1;
    UpdatePlayers();
    EXPECT_EQ(serverAccounts[a].money, -1);
    weeklyRounds = 0;
    gameMode = GAME_MODE_ROUND;
}
