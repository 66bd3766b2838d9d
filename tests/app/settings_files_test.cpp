// The settings files read whole or kept: a line that is no setting, a second
// line of a key, a file cut or unreadable is told with its file and line and
// the file kept aside before it is saved over; refused and limited values are
// told with their line; a file that cannot be kept is not saved over.
#include "app/app_main.h"
#include "app/rule_files.h"
#include "app/settings.h"
#include "app/settings_check.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/settings_values.h"
#include "foundation/text_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsValues();
        ClearRuleConfigs();
        ClearTextFileState();
        ResetSettingsFiles();
        std::snprintf(profileDir, sizeof profileDir, "%s", profile.path().c_str());
        fullscreenActive = 0;
        vl_debug_reset();
        logPath = logDir.file("settings.log");
        vl_debug_log_name = logPath.c_str();
        vl_debug_to_stderr = 0;
        vl_debug_console_start();
    }
    void TearDown() override
    {
        StopConsole();
        vl_debug_reset();
        ClearSettingsValues();
        ClearRuleConfigs();
        ClearTextFileState();
        ResetSettingsFiles();
    }
    void StopConsole()
    {
        if (vl_debug_is_ready())
            vl_debug_console_stop(0);
    }
    // The log so far (the console is stopped to flush it, then started again).
    std::string Log()
    {
        StopConsole();
        std::string text = ReadWholeFile(logPath);
        vl_debug_console_start();
        return text;
    }
    void Load()
    {
        SerializeConfig(0);
        CopyScreenSettings();
        fullscreenActive = fullscreen;
    }
    static bool Has(const std::string& log, const std::string& line)
    {
        return log.find("] " + line + "\r\n") != std::string::npos;
    }
    static bool IsFolder(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    TempDir profile;
    TempDir logDir;
    std::string logPath;
};

} // namespace

TEST_F(SettingsFilesTest, ADamagedConfigIsKeptAsideAndEachLostLineIsTold)
{
    const std::string damaged = "port=27600\r\nvolume=3\r\nport=27700\r\nname=Ann\r\n\r\nnot a key line\r\n"
                                "adminpasword=s3cret\r\nhelp=0\r\n";
    profile.write("config.txt", damaged);
    Load();
    EXPECT_EQ(gamePort, 27600);
    EXPECT_STREQ(playerName, "Ann");
    EXPECT_EQ(help, 0);
    const std::string aside = profile.file("config.txt.damaged-1");
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt")), damaged) << "a copy is kept; the file stays";
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "config.txt line 2: volume= is not a setting of this file")) << log;
    EXPECT_TRUE(Has(log, "config.txt line 3: a second port= line; the one on line 1 counts")) << log;
    EXPECT_TRUE(Has(log, "config.txt line 6: it is not a setting of this file")) << log;
    EXPECT_TRUE(Has(log, "config.txt line 7: adminpasword= is not a setting of this file")) << log;
    EXPECT_TRUE(Has(log, "config.txt: not read whole; it is kept as " + aside)) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "a value is never shown: it may be a password";
    EXPECT_EQ(log.find("line 5"), std::string::npos) << "a blank line loses nothing";

    // The save writes the settings; the kept file stays; a second damaged
    // file goes beside it, never over it.
    SerializeConfig(1);
    EXPECT_NE(ReadWholeFile(profile.file("config.txt")).find("\r\nport=27600\r\n"), std::string::npos);
    profile.write("config.txt", "port=5\r\nport=6\r\n");
    ClearSettingsValues();
    Load();
    EXPECT_EQ(ReadWholeFile(aside), damaged);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-2")), "port=5\r\nport=6\r\n");
}

// The 99th name is the last: with 98 taken by other damaged files the next
// goes there; with all 99 taken the file is told, kept as it is and not
// saved over at exit.
TEST_F(SettingsFilesTest, TheNinetyNinthDamagedNameIsTheLastOneUsed)
{
    for (int n = 1; n <= 98; n++)
        profile.write("config.txt.damaged-" + std::to_string(n), "older " + std::to_string(n) + "\r\n");
    const std::string first = "port=5\r\nport=6\r\n";
    profile.write("config.txt", first);
    Load();
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-99")), first);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-98")), "older 98\r\n");

    const std::string second = "port=7\r\nport=8\r\n";
    profile.write("config.txt", second);
    ClearSettingsValues();
    ResetSettingsFiles();
    Load();
    EXPECT_FALSE(std::filesystem::exists(profile.file("config.txt.damaged-100")));
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-99")), first);
    EXPECT_TRUE(Has(Log(), "config.txt: not read whole, and it cannot be kept aside (File exists): it is not "
                           "saved over this run"));
    SerializeConfig(1);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt")), second);
}

// A file an editor saved with a byte order mark loses nothing: no line, not
// kept aside.
TEST_F(SettingsFilesTest, AByteOrderMarkIsNoLostLine)
{
    profile.write("config.txt", "\xEF\xBB\xBFport=27600\r\nhelp=0\r\n");
    Load();
    EXPECT_EQ(gamePort, 27600);
    EXPECT_EQ(help, 0);
    EXPECT_TRUE(ReadWholeFile(profile.file("config.txt.damaged-1")).empty());
    EXPECT_EQ(Log().find("config.txt line"), std::string::npos);
}

// With no World rules file every World rule takes its default.
TEST_F(SettingsFilesTest, WithoutTheWorldFileEachWorldRuleTakesItsDefault)
{
    Load();
    const struct {
        const char* key;
        int32_t value;
        int32_t want;
    } cases[] = {
        {"traffic", worldConfig.traffic, 128},
        {"crimecivciv", worldConfig.crimecivciv, 100},
        {"crimecivteam", worldConfig.crimecivteam, 200},
        {"crimeteamciv", worldConfig.crimeteamciv, 50},
        {"crimeteamteam", worldConfig.crimeteamteam, 0},
        {"crimeteamteaminbase", worldConfig.crimeteamteaminbase, 100},
        {"crimevscriminal", worldConfig.crimevscriminal, 20},
        {"crimenobuy", worldConfig.crimenobuy, 200},
        {"crimenospawn", worldConfig.crimenospawn, 500},
        {"crimekick", worldConfig.crimekick, 1000},
        {"startcash", worldConfig.startcash, 1000},
        {"mincash", worldConfig.mincash, 500},
        {"showjoinexit", worldConfig.showjoinexit, 1},
        {"respawnteam", worldConfig.respawnteam, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.want) << c.key;
}

// The clear leaves nothing of the loaded rules: every rule table and the
// start positions back to zeros.
TEST_F(SettingsFilesTest, TheClearEmptiesEveryRuleTable)
{
    Load();
    SerializeDebugConfig(0);
    ClearRuleConfigs();
    const struct {
        const char* name;
        const void* table;
        size_t size;
    } tables[] = {
        {"round", &roundConfig, sizeof roundConfig},
        {"versus", &versusConfig, sizeof versusConfig},
        {"world", &worldConfig, sizeof worldConfig},
        {"start positions", startPositions, sizeof startPositions},
    };
    for (const auto& t : tables) {
        const unsigned char* bytes = static_cast<const unsigned char*>(t.table);
        size_t nonZero = 0;
        for (size_t k = 0; k < t.size; k++)
            nonZero += bytes[k] != 0;
        EXPECT_EQ(nonZero, 0u) << t.name;
    }
}

// What the program writes reads back with no line and nothing kept aside.
TEST_F(SettingsFilesTest, FilesTheProgramWroteReadWithoutALine)
{
    Load();
    SerializeConfig(1);
    ClearSettingsValues();
    ClearRuleConfigs();
    Load();
    const std::string log = Log();
    EXPECT_EQ(log.find("line "), std::string::npos) << log;
    EXPECT_EQ(log.find("not read whole"), std::string::npos) << log;
    for (const char* name : {"config.txt", "config_world.txt", "config_round.txt", "config_versus.txt"})
        EXPECT_FALSE(IsFolder(profile.file(name)) || ReadWholeFile(profile.file(std::string(name) + ".damaged-1")).size())
            << name;
}

TEST_F(SettingsFilesTest, RefusedAndLimitedValuesAreToldWithTheirFileAndLine)
{
    profile.write("config.txt", "name=Ann\r\nscreenwidth=100\r\nport=99999999999\r\ngametype=9\r\n"
                                "playerhead=40\r\nsoundvolume=-\r\nname2=x\r\nroundtime=0\r\n");
    profile.write("config_round.txt", "startcash=900\r\nroundtime=0\r\nteamdamage=500\r\n");
    profile.write("config_world.txt", "traffic=1000\r\ncrimekick=-3\r\nmincash=99999999999\r\n");
    profile.write("config_versus.txt", "map01=" + std::string(40, 'm') + "\r\n");
    Load();
    EXPECT_EQ(screenWidth, 320);
    EXPECT_EQ(gamePort, 27584);
    EXPECT_EQ(gameType, 3);
    EXPECT_EQ(playerHead, 4);
    EXPECT_EQ(soundVolume, 80);
    EXPECT_EQ(roundTime, 1);
    EXPECT_EQ(roundConfig.roundtime, 1);
    EXPECT_EQ(roundConfig.teamdamage, 200);
    EXPECT_EQ(worldConfig.traffic, 512);
    EXPECT_EQ(worldConfig.crimekick, 1);
    EXPECT_EQ(worldConfig.mincash, 500);
    const std::string log = Log();
    for (const std::string line : {
             "config.txt line 2: screenwidth=100 is outside 320..16384 (what a window can have); 320 is used",
             "config.txt line 3: port=99999999999 does not fit a number; 27584 is kept",
             "config.txt line 4: gametype=9 is not a mode a host can start; 3 is used",
             "config.txt line 5: playerhead=40 is outside 0..4 (the character menu's choices); 4 is used",
             "config.txt line 6: soundvolume=- has no number; 80 is kept",
             "config.txt line 7: name2= is not a setting of this file",
             "config.txt line 8: roundtime=0 is outside 1..596523 (a round must last and its ticks fit a number); 1 "
             "is used",
             "config_round.txt line 2: roundtime=0 is outside 1..60 (the rules' range); 1 is used",
             "config_round.txt line 3: teamdamage=500 is outside 0..200 (the rules' range); 200 is used",
             "config_world.txt line 1: traffic=1000 is outside 0..512 (the rules' range); 512 is used",
             "config_world.txt line 2: crimekick=-3 is outside 1..2147483647 (the rules' range); 1 is used",
             "config_world.txt line 3: mincash=99999999999 does not fit a number; 500 is kept",
             "config_versus.txt line 1: map01= is longer than 29 characters; its first 29 are used",
         })
        EXPECT_TRUE(Has(log, line)) << line << "\n" << log;
}

// A file that cannot be kept aside, or a folder under the file's name, is
// not saved over; without config.txt the rule files are not written either.
TEST_F(SettingsFilesTest, AFileThatCannotBeKeptIsNotSavedOver)
{
    const std::string damaged = "port=27600\r\nvolume=3\r\n";
    profile.write("config.txt", damaged);
    for (int n = 1; n <= SETTINGS_ASIDE_NAMES; n++)
        profile.write("config.txt.damaged-" + std::to_string(n), "earlier");
    Load();
    EXPECT_EQ(gamePort, 27600);
    SerializeConfig(1);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt")), damaged);
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-1")), "earlier");
    EXPECT_TRUE(ReadWholeFile(profile.file("config_round.txt")).empty());
    std::string log = Log();
    EXPECT_TRUE(Has(log, "config.txt: not read whole, and it cannot be kept aside (File exists): it is not saved "
                         "over this run"))
        << log;
    EXPECT_TRUE(Has(log, "config.txt is not saved this run, nor are the rule files")) << log;

    // A folder under a rule file's name: read as nothing, and the other files
    // are saved.
    for (int n = 1; n <= SETTINGS_ASIDE_NAMES; n++)
        unlink(profile.file("config.txt.damaged-" + std::to_string(n)).c_str());
    unlink(profile.file("config.txt").c_str());
    ASSERT_EQ(mkdir(profile.file("config_round.txt").c_str(), 0700), 0);
    ClearSettingsValues();
    Load();
    SerializeConfig(1);
    EXPECT_TRUE(IsFolder(profile.file("config_round.txt")));
    EXPECT_FALSE(ReadWholeFile(profile.file("config.txt")).empty());
    EXPECT_FALSE(ReadWholeFile(profile.file("config_versus.txt")).empty());
    log = Log();
    EXPECT_TRUE(Has(log, "config_round.txt: it is a folder: it is not read, nor saved over this run")) << log;
    EXPECT_TRUE(Has(log, "config_round.txt is not saved this run")) << log;
}

// A file longer than the reader takes is kept whole aside.
TEST_F(SettingsFilesTest, AFileLongerThanTheReaderTakesIsKeptAside)
{
    std::string longFile = "port=27600\r\n";
    longFile += std::string(TEXT_MAX_LENGTH, '\n');
    longFile += "help=0\r\n";
    profile.write("config.txt", longFile);
    Load();
    EXPECT_EQ(gamePort, 27600);
    EXPECT_EQ(help, 1);  // beyond what was read
    EXPECT_EQ(ReadWholeFile(profile.file("config.txt.damaged-1")), longFile);
    const std::string log = Log();
    EXPECT_TRUE(Has(log, "config.txt: it is longer than " + std::to_string(TEXT_MAX_LENGTH) +
                             " bytes; the rest is not read"))
        << log;
}

// A damaged file stays in place, beside its kept copy, until a save replaces
// it whole: a run stopped at any moment before (killed, a full disk at the
// save) starts again with every setting the file held, and keeps no second
// copy of the same bytes. The copy is private: it may hold a password.
TEST_F(SettingsFilesTest, ADamagedFileStaysInPlaceUntilItsSaveIsWhole)
{
    struct Case {
        const char* name;
        std::string text;
        std::string savedLine;  // what the program's save writes of the setting
        int* value;             // the int setting read, null for config.txt
        int want;
    } cases[] = {
        {"config.txt", "port=27611\r\nservername=Mine\r\nserverpassword=secret\r\nbogus=1\r\n",
         "\r\nserverpassword=secret\r\n", nullptr, 0},
        {"config_round.txt", "startcash=777\r\nbogus=1\r\n", "startcash=777\r\n", &roundConfig.startcash, 777},
        {"config_versus.txt", "bogus=1\r\nmovedelay=13\r\n", "movedelay=13\r\n", &versusConfig.movedelay, 13},
        {"config_world.txt", "traffic=37\r\nbogus=1\r\n", "traffic=37\r\n", &worldConfig.traffic, 37},
    };
    auto check = [](const Case& c, const char* when) {
        if (c.value == nullptr) {
            EXPECT_EQ(gamePort, 27611) << when;
            EXPECT_STREQ(serverName, "Mine") << when;
            EXPECT_STREQ(serverPassword, "secret") << when;
        } else {
            EXPECT_EQ(*c.value, c.want) << c.name << " " << when;
        }
    };
    for (const Case& c : cases) {
        profile.write(c.name, c.text);
        const std::string file = profile.file(c.name);
        const std::string aside = file + ".damaged-1";
        ClearSettingsValues();
        ClearRuleConfigs();
        Load();
        check(c, "at the first start");
        EXPECT_EQ(ReadWholeFile(file), c.text) << c.name << ": the file stays until the save";
        EXPECT_EQ(ReadWholeFile(aside), c.text) << c.name;
        struct stat info;
        ASSERT_EQ(stat(aside.c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;

        // Killed before the save: the next start reads the same settings and
        // keeps no second copy.
        ClearSettingsValues();
        ClearRuleConfigs();
        Load();
        check(c, "after a stop before the save");
        EXPECT_FALSE(std::filesystem::exists(file + ".damaged-2")) << c.name;

        // A full disk at the save keeps the whole old file.
        saveFailWriteAt = 0;
        SerializeConfig(1);
        saveFailWriteAt = -1;
        const std::string afterFailed = ReadWholeFile(file);
        EXPECT_TRUE(afterFailed == c.text || afterFailed.find(c.savedLine) != std::string::npos) << c.name;
        ClearSettingsValues();
        ClearRuleConfigs();
        Load();
        check(c, "after a failed save");

        // The whole save replaces it; the copy stays as it was.
        SerializeConfig(1);
        EXPECT_NE(ReadWholeFile(file).find(c.savedLine), std::string::npos) << c.name;
        EXPECT_EQ(ReadWholeFile(file).find("bogus="), std::string::npos) << c.name;
        EXPECT_EQ(ReadWholeFile(aside), c.text) << c.name;
        ClearSettingsValues();
        ClearRuleConfigs();
        Load();
        check(c, "after the save");
        for (const char* name : {"config.txt", "config_round.txt", "config_versus.txt", "config_world.txt"})
            unlink(profile.file(name).c_str());
    }
}
