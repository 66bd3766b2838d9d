// config.txt and the game-mode rule files, round-tripped in a temporary
// per-user folder.
#include "app/app_main.h"
#include "app/rule_files.h"
#include "app/settings.h"
#include "foundation/settings_values.h"
#include "foundation/input_state.h"
#include "foundation/platform.h"
#include "foundation/text_file.h"
#include "rules/game_reset.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The value of key in a saved file (the text after the key on its line).
std::string SavedValue(const std::string& text, const std::string& key)
{
    for (const std::string& line : SplitCrLf(text))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    return "<missing>";
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ClearSettingsValues();
        ClearRuleConfigs();
        ClearTextFileState();
        std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
        fullscreenActive = 0;
    }

    // Loads with the given config.txt (none when text is null), then puts the
    // screen settings where start-up would, so that a save writes them back.
    void Load(const char* text)
    {
        if (text)
            dir.write("config.txt", text);
        SerializeConfig(0);
        CopyScreenSettings();
        fullscreenActive = fullscreen;
    }

    std::string Save()
    {
        SerializeConfig(1);
        return ReadWholeFile(dir.file("config.txt"));
    }

    TempDir dir;
};

TEST_F(SettingsTest, DefaultsAreWrittenAsFortyCrLfLinesInOrder)
{
    Load(nullptr);
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(screenHeight, 640);
    EXPECT_EQ(gamePort, 27584);
    EXPECT_EQ(serverMaxBytesPerSecond, 500000);
    EXPECT_EQ(voiceKey, 25);
    EXPECT_EQ(voiceMin, 1024);
    EXPECT_EQ(gameType, 3);
    EXPECT_EQ(maxNumOfPlayers, 16);
    EXPECT_STREQ(serverName, "Velmora Server");
    EXPECT_STREQ(serverPassword, "");
    EXPECT_EQ(serverHasPassword, 0);
    EXPECT_EQ(useServerAccounts, 1);
    EXPECT_EQ(controlKeys[0], 20);
    EXPECT_EQ(controlKeys[1], 53);
    EXPECT_EQ(mouseSpeed, 100);
    EXPECT_FLOAT_EQ(mouseLookScale, 0.001953125f);

    int number = -1;
    ASSERT_EQ(std::sscanf(playerName, "Agent %d", &number), 1) << playerName;
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 511);
    EXPECT_TRUE(playerGender >= 0 && playerGender < 2);
    EXPECT_TRUE(playerHead >= 0 && playerHead < 5);
    EXPECT_TRUE(playerSkinColor >= 0 && playerSkinColor < 6);
    EXPECT_TRUE(playerHairColor >= 0 && playerHairColor < 12);
    EXPECT_TRUE(playerHairStyle >= 0 && playerHairStyle < 9);
    EXPECT_TRUE(playerEyeColor >= 0 && playerEyeColor < 8);

    std::string text = Save();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = SplitCrLf(text);
    ASSERT_EQ(lines.size(), (size_t)CONFIG_KEY_COUNT);
    for (int i = 0; i < CONFIG_KEY_COUNT; i++) {
        EXPECT_EQ(lines[i].compare(0, std::strlen(CONFIG_KEYS[i]), CONFIG_KEYS[i]), 0) << i << ": " << lines[i];
        EXPECT_EQ(lines[i].find('\n'), std::string::npos);
        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
    }
    EXPECT_EQ(lines[0], "screenwidth=1024");
    EXPECT_EQ(lines[10], "port=27584");
    EXPECT_EQ(lines[13], "servername=Velmora Server");
    EXPECT_EQ(lines[15], "serverpassword=");
    EXPECT_EQ(lines[39], "spritemodels=1");

    // The rule files are written with the defaults beside it.
    EXPECT_EQ(SplitCrLf(ReadWholeFile(dir.file("config_world.txt"))).size(), 14u);
    EXPECT_EQ(SplitCrLf(ReadWholeFile(dir.file("config_round.txt"))).size(), 5u);
    std::vector<std::string> versus = SplitCrLf(ReadWholeFile(dir.file("config_versus.txt")));
    ASSERT_EQ(versus.size(), 14u);
    EXPECT_EQ(versus[6], "map01=versus");
    EXPECT_EQ(versus[7], "map02=versus2");
    EXPECT_EQ(versus[13], "map08=");
}

TEST_F(SettingsTest, ConfigFileIsPrivateToItsOwner)
{
    dir.write("config.txt", "port=27600\r\n");
    ASSERT_EQ(chmod(dir.file("config.txt").c_str(), 0644), 0);
    Load(nullptr);
    Save();
    struct stat st;
    ASSERT_EQ(stat(dir.file("config.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TempDir fresh;
    std::snprintf(profileDir, sizeof profileDir, "%s", fresh.path().c_str());
    SerializeConfig(1);
    ASSERT_EQ(stat(fresh.file("config.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, OneLineChangesOneSettingAndSaveWritesAll)
{
    Load("port=27600\r\n");
    EXPECT_EQ(gamePort, 27600);
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(soundVolume, 80);
    std::string text = Save();
    EXPECT_EQ(SplitCrLf(text).size(), (size_t)CONFIG_KEY_COUNT);
    EXPECT_EQ(SavedValue(text, "port="), "27600");
}

TEST_F(SettingsTest, VoiceChatIsAlwaysOn)
{
    Load("voicechat=0\r\n");
    EXPECT_EQ(voiceChat, 1);
    EXPECT_EQ(SavedValue(Save(), "voicechat="), "1");
}

TEST_F(SettingsTest, ServerPasswordCases)
{
    Load("port=1\r\nserverpassword=");  // key ends the text: counts as absent
    EXPECT_STREQ(serverPassword, "");
    EXPECT_EQ(serverHasPassword, 0);

    ClearSettingsValues();
    Load("serverpassword=\r\nport=2\r\n");
    EXPECT_STREQ(serverPassword, "");
    EXPECT_EQ(serverHasPassword, 0);

    ClearSettingsValues();
    Load("serverpassword=open sesame\r\n");
    EXPECT_STREQ(serverPassword, "open sesame");
    EXPECT_EQ(serverHasPassword, 1);
    EXPECT_EQ(SavedValue(Save(), "serverpassword="), "open sesame");

    // A password typed in (one character is enough) turns the password on
    // when saved.
    ClearSettingsValues();
    Load(nullptr);
    std::snprintf(serverPassword, sizeof serverPassword, "x");
    serverHasPassword = 0;
    EXPECT_EQ(SavedValue(Save(), "serverpassword="), "x");
    EXPECT_EQ(serverHasPassword, 1);
}

TEST_F(SettingsTest, IntegerReaderSkipsAcrossLineEnds)
{
    Load("screenwidth=wide\r\nscreenheight=700\r\n");
    EXPECT_EQ(screenWidth, 700);
    EXPECT_EQ(screenHeight, 700);
}

// A key counts only at the start of a line: never inside a longer key nor
// in a value that holds another key's text.
TEST_F(SettingsTest, KeysCountOnlyAtTheStartOfALine)
{
    Load("servername=Harbour Nights\r\nname=Alice\r\n");
    EXPECT_STREQ(playerName, "Alice");
    EXPECT_STREQ(serverName, "Harbour Nights");

    ClearSettingsValues();
    Load("servername=Fun maxnumofplayers=2\r\nmaxnumofplayers=128\r\n");
    EXPECT_EQ(maxNumOfPlayers, 128);
    EXPECT_STREQ(serverName, "Fun maxnumofplayers=2");
    const std::string saved = Save();
    EXPECT_EQ(SavedValue(saved, "maxnumofplayers="), "128");
    EXPECT_EQ(SavedValue(saved, "servername="), "Fun maxnumofplayers=2");

    // Without "name=" the player keeps his own default name.
    ClearSettingsValues();
    Load("servername=Harbour Nights\r\nserverpassword=x help=0\r\n");
    EXPECT_EQ(std::string(playerName).rfind("Agent ", 0), 0u) << playerName;
    EXPECT_EQ(help, 1);
    EXPECT_STREQ(serverPassword, "x help=0");
    EXPECT_EQ(SavedValue(Save(), "name="), std::string(playerName));

    // A file the program wrote reads back as it was.
    ClearSettingsValues();
    Load("name=Alice\r\nservername=Harbour Nights\r\n");
    EXPECT_STREQ(playerName, "Alice");
    EXPECT_STREQ(serverName, "Harbour Nights");
}

// The program writes CRLF; a file edited with plain line ends reads the same,
// text values without a stray carriage return or newline.
TEST_F(SettingsTest, PlainLineEndsReadLikeTheWrittenOnes)
{
    Load("name=Bob\nservername=Plain Hall\nport=27600\n");
    EXPECT_STREQ(playerName, "Bob");
    EXPECT_STREQ(serverName, "Plain Hall");
    EXPECT_EQ(gamePort, 27600);
}

TEST_F(SettingsTest, TextValuesAreCutWhenRead)
{
    std::string longName(40, 'n');
    std::string longServer(60, 's');
    Load(("name=" + longName + "\r\nservername=" + longServer + "\r\nadminpassword=" + longServer +
          "\r\nserverpassword=" + longServer + "\r\n")
             .c_str());
    EXPECT_EQ(std::string(playerName), longName.substr(0, 29));
    EXPECT_EQ(std::string(serverName), longServer.substr(0, 49));
    EXPECT_EQ(std::string(adminPassword), longServer.substr(0, 49));
    EXPECT_EQ(std::string(serverPassword), longServer.substr(0, 49));

    // A longer name set in memory is written whole, and read back cut.
    std::snprintf(playerName, SETTING_TEXT_SIZE, "%s", longName.c_str());
    EXPECT_EQ(SavedValue(Save(), "name="), longName);
    SerializeConfig(0);
    EXPECT_EQ(std::string(playerName), longName.substr(0, 29));
}

TEST_F(SettingsTest, FirstOfTwoLinesCounts)
{
    Load("port=1111\r\nport=2222\r\n");
    EXPECT_EQ(gamePort, 1111);
}

// Loaded integers are kept as read, except where the value would break the
// program; then it is brought into range.
TEST_F(SettingsTest, LoadedIntegersAreKeptUnlessTheyWouldBreakTheProgram)
{
    struct Case {
        const char* line;
        int* setting;
        int expected;
    } cases[] = {
        // Kept as read: their users cope with any value.
        {"voicekey=-5", &voiceKey, -5},          {"voicekey=999", &voiceKey, 999},
        {"voicekey=100", &voiceKey, 100},
        {"maxnumofplayers=0", &maxNumOfPlayers, 0},   {"maxnumofplayers=128", &maxNumOfPlayers, 128},
        {"maxnumofplayers=300", &maxNumOfPlayers, 300},
        {"soundvolume=-3", &soundVolume, -3},    {"soundvolume=250", &soundVolume, 250},
        {"musicvolume=101", &musicVolume, 101},  {"help=5", &help, 5},
        {"framesmoothing=-1", &frameSmoothing, -1}, {"fullscreen=2", &fullscreen, 2},
        {"invertmouse=0", &invertMouse, 0},      {"verticalsync=-1", &verticalSync, -1},
        {"voiceholdtotalk=7", &voiceHoldToTalk, 7}, {"voicemin=1", &voiceMin, 1},
        {"voicemin=99999", &voiceMin, 99999},    {"servermaxbytespersecond=-1", &serverMaxBytesPerSecond, -1},
        {"roundtime=25", &roundTime, 25},        {"roundtime=2000000", &roundTime, 596523},
        {"roundtime=596523", &roundTime, 596523}, {"roundtime=0", &roundTime, 1},
        // A mode no host can start, a port a socket cannot have, looks
        // beyond the models: brought into range.
        {"gametype=9", &gameType, 3},            {"gametype=-1", &gameType, 3},
        {"gametype=7", &gameType, 7},            {"gametype=4", &gameType, 4},
        {"gametype=5", &gameType, 5},            {"screenwidth=0", &screenWidth, 320},
        {"screenheight=-1", &screenHeight, 180}, {"screenwidth=1920", &screenWidth, 1920},
        {"port=0", &gamePort, 27584},            {"port=70000", &gamePort, 27584},
        {"port=-80", &gamePort, 27584},          {"port=65535", &gamePort, 65535},
        {"port=99999999999", &gamePort, 27584},  {"port=1", &gamePort, 1},
        {"playergender=2", &playerGender, 1},    {"playerhead=-4", &playerHead, 0},
        {"playerhead=40", &playerHead, 4},       {"playerskincolor=6", &playerSkinColor, 5},
        {"playerhaircolor=12", &playerHairColor, 11}, {"playerhairstyle=9", &playerHairStyle, 8},
        {"playereyecolor=8", &playerEyeColor, 7}, {"playereyecolor=3", &playerEyeColor, 3},
        // No number, or one that does not fit: the default stays.
        {"soundvolume=99999999999", &soundVolume, 80}, {"soundvolume=-99999999999", &soundVolume, 80},
        {"soundvolume=-", &soundVolume, 80},     {"soundvolume=2147483647", &soundVolume, 2147483647},
        {"soundvolume=-2147483648", &soundVolume, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        ClearSettingsValues();
        Load((std::string(c.line) + "\r\n").c_str());
        EXPECT_EQ(*c.setting, c.expected) << c.line;
        // And saved as it stands.
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('=') + 1);
        EXPECT_EQ(SavedValue(Save(), key), std::to_string(c.expected)) << c.line;
    }
}

// Values no window can have would stop every start: each video setting is
// brought into what SDL and the drivers accept.
TEST_F(SettingsTest, VideoSettingsAreBroughtIntoWhatAWindowCanHave)
{
    struct Case {
        const char* line;
        int* setting;
        int expected;
    } cases[] = {
        {"screenwidth=100000", &screenWidth, 16384}, {"screenwidth=16385", &screenWidth, 16384},
        {"screenwidth=16384", &screenWidth, 16384},  {"screenwidth=319", &screenWidth, 320},
        {"screenwidth=-2000", &screenWidth, 320},    {"screenheight=20000", &screenHeight, 16384},
        {"screenheight=179", &screenHeight, 180},    {"screenheight=1080", &screenHeight, 1080},
        {"colordepth=99", &colorDepth, 32},          {"colordepth=8", &colorDepth, 16},
        {"colordepth=24", &colorDepth, 24},          {"depthbits=64", &depthBits, 32},
        {"depthbits=33", &depthBits, 32},            {"depthbits=0", &depthBits, 16},
        {"depthbits=-5", &depthBits, 16},            {"depthbits=16", &depthBits, 16},
        {"stencilbits=16", &stencilBits, 8},         {"stencilbits=9", &stencilBits, 8},
        {"stencilbits=-1", &stencilBits, 0},         {"stencilbits=0", &stencilBits, 0},
    };
    for (const Case& c : cases) {
        ClearSettingsValues();
        Load((std::string(c.line) + "\r\n").c_str());
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
}

TEST_F(SettingsTest, ResetVideoSettingsReplacesOnlyTheChangedOnesAndNamesThem)
{
    Load("screenwidth=4000\r\ndepthbits=32\r\nport=27600\r\nname=Bob\r\nverticalsync=0\r\n");
    char text[VIDEO_REPLACED_TEXT_SIZE];
    EXPECT_EQ(ResetVideoSettingsToDefaults(text, sizeof text), 2);
    EXPECT_STREQ(text, "screenwidth=4000 -> 1024, depthbits=32 -> 24");
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(screenHeight, 640);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(colorDepth, 32);
    EXPECT_EQ(gamePort, 27600);
    EXPECT_STREQ(playerName, "Bob");
    EXPECT_EQ(verticalSync, 0);
    // A second call finds nothing to replace.
    EXPECT_EQ(ResetVideoSettingsToDefaults(text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    // A short buffer holds the start of the list and still ends in a NUL.
    Load("screenwidth=4000\r\nscreenheight=3000\r\ncolordepth=16\r\nstencilbits=0\r\n");
    char shortText[12];
    std::memset(shortText, 'x', sizeof shortText);
    EXPECT_EQ(ResetVideoSettingsToDefaults(shortText, sizeof shortText), 4);
    EXPECT_STREQ(shortText, "screenwidth");
    EXPECT_EQ(stencilBits, 8);
}

TEST_F(SettingsTest, MouseLookScaleFollowsInvertOnLoad)
{
    Load("invertmouse=1\r\n");
    EXPECT_FLOAT_EQ(mouseLookScale, -0.001953125f);
}

TEST_F(SettingsTest, AdministratorPasswordIsRandomHexNotClockDerived)
{
    Load(nullptr);
    std::string first = adminPassword;
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two loads within the same second would give the same clock-seeded
    // number; the random source gives different ones.
    ClearSettingsValues();
    Load(nullptr);
    EXPECT_NE(first, std::string(adminPassword));

    char out[17];
    EXPECT_EQ(MakeAdminPassword(out, sizeof out), 1);
    EXPECT_EQ(MakeAdminPassword(out, 16), 0);  // no room for 16 digits and the NUL
}

// A first-time host must be able to read its admin password before the
// program's first exit: the start writes the one it drew. A file that has the
// line, even empty (the host turned the admin log-in off), is left alone.
TEST_F(SettingsTest, APasswordDrawnAtTheFirstStartIsWrittenAtOnce)
{
    Load(nullptr);
    const std::string drawn = adminPassword;
    SaveNewAdminPassword();
    const std::string written = ReadWholeFile(dir.file("config.txt"));
    EXPECT_EQ(SavedValue(written, "adminpassword="), drawn);
    EXPECT_EQ(SplitCrLf(written).size(), 40u);

    // Once is enough: a second call in the same run writes nothing.
    std::remove(dir.file("config.txt").c_str());
    SaveNewAdminPassword();
    EXPECT_TRUE(ReadWholeFile(dir.file("config.txt")).empty());

    // A damaged file without the line stays as it is until the exit: its
    // kept copy and its note say it is saved over only then.
    for (const char* kept : {"name=Kept\r\nadminpassword=boss123\r\n", "name=Kept\r\nadminpassword=\r\n",
                             "name=Kept\r\nbogus=1\r\n"}) {
        ClearSettingsValues();
        Load(kept);
        SaveNewAdminPassword();
        EXPECT_EQ(ReadWholeFile(dir.file("config.txt")), kept);
    }
}

TEST_F(SettingsTest, UnwritableFolderWritesNothing)
{
    Load(nullptr);
    std::snprintf(profileDir, sizeof profileDir, "%s/missing/folder", dir.path().c_str());
    SerializeConfig(1);
    EXPECT_TRUE(ReadWholeFile(dir.file("missing/folder/config.txt")).empty());
    EXPECT_TRUE(ReadWholeFile(dir.file("missing/folder/config_round.txt")).empty());
}

// ---- Rule files -------------------------------------------------------------

TEST_F(SettingsTest, RuleLimitsApplyOnLoadAndSave)
{
    dir.write("config_round.txt", "roundtime=0\r\nteamdamage=-5\r\n");
    dir.write("config_versus.txt", "roundtime=90\r\nteamdamage=500\r\n");
    dir.write("config_world.txt", "traffic=1000\r\ncrimekick=0\r\n");
    Load(nullptr);
    EXPECT_EQ(roundConfig.roundtime, 1);
    EXPECT_EQ(roundConfig.teamdamage, 0);
    EXPECT_EQ(versusConfig.roundtime, 60);
    EXPECT_EQ(versusConfig.teamdamage, 200);
    EXPECT_EQ(worldConfig.traffic, 512);
    EXPECT_EQ(worldConfig.crimekick, 1);
    EXPECT_EQ(roundConfig.startcash, 250);
    EXPECT_EQ(worldConfig.crimenospawn, 500);

    Save();
    std::string round = ReadWholeFile(dir.file("config_round.txt"));
    EXPECT_EQ(round, "roundtime=1\r\nstartcash=250\r\nweekly=0\r\nbonusratio=1\r\nteamdamage=0\r\n");
    EXPECT_EQ(SavedValue(ReadWholeFile(dir.file("config_versus.txt")), "roundtime="), "60");
    EXPECT_EQ(SavedValue(ReadWholeFile(dir.file("config_world.txt")), "traffic="), "512");

    ClearRuleConfigs();
    dir.write("config_world.txt", "crimekick=-3\r\n");
    SerializeWorldConfig(0);
    EXPECT_EQ(worldConfig.crimekick, 1);
}

namespace {

// The rule files saved (each brought into its limits on the way) and handed
// to the game, as the program's save and start-up do.
void SaveRuleFilesAndHandThemOver()
{
    SerializeRoundConfig(1);
    SerializeVersusConfig(1);
    SerializeWorldConfig(1);
    CopyRuleSettingsToReset();
}

} // namespace

TEST_F(SettingsTest, VersusMapListReadsOnlyItsLinesAndCutsNames)
{
    std::string longMap(40, 'm');
    dir.write("config_versus.txt", "map01=" + longMap + "\r\n");
    Load(nullptr);
    EXPECT_EQ(std::string(versusConfig.mapNames[0]), longMap.substr(0, 29));
    EXPECT_STREQ(versusConfig.mapNames[1], "versus2");
    for (int m = 2; m < VERSUS_MAP_CAPACITY; m++)
        EXPECT_STREQ(versusConfig.mapNames[m], "") << m;
    Save();
    EXPECT_EQ(SavedValue(ReadWholeFile(dir.file("config_versus.txt")), "map01="), longMap.substr(0, 29));

    // The map in play always names an entry of the list.
    versusConfig.currentMap = 99;
    SerializeVersusConfig(1);
    EXPECT_EQ(versusConfig.currentMap, VERSUS_MAP_CAPACITY - 1);
    versusConfig.currentMap = -4;
    SaveRuleFilesAndHandThemOver();
    EXPECT_EQ(versusConfig.currentMap, 0);
}

TEST_F(SettingsTest, TheRuleFilesReachTheModesAndTheMoneyRules)
{
    roundConfig.roundtime = 17;
    roundConfig.bonusratio = 0;
    versusConfig.roundtime = 9;
    versusConfig.allowrespawn = 1;
    versusConfig.bonusratio = 3;
    worldConfig.traffic = 77;
    worldConfig.crimenobuy = 333;
    worldConfig.crimecivciv = 11;
    worldConfig.crimecivteam = 22;
    worldConfig.crimeteamciv = 33;
    worldConfig.crimeteamteam = 44;
    worldConfig.crimeteamteaminbase = 55;
    worldConfig.crimekick = 666;
    SaveRuleFilesAndHandThemOver();
    EXPECT_EQ(modeSettings.roundMinutes, 17);
    EXPECT_EQ(modeSettings.versusMinutes, 9);
    EXPECT_EQ(modeSettings.versusAllowRespawn, 1);
    EXPECT_EQ(modeSettings.worldTraffic, 77);
    EXPECT_EQ(modeSettings.worldCrimeNoBuy, 333);
    EXPECT_EQ(moneySettings.crimeCivCiv, 11);
    EXPECT_EQ(moneySettings.crimeCivTeam, 22);
    EXPECT_EQ(moneySettings.crimeTeamCiv, 33);
    EXPECT_EQ(moneySettings.crimeTeamTeam, 44);
    EXPECT_EQ(moneySettings.crimeTeamTeamInBase, 55);
    EXPECT_EQ(moneySettings.crimeKick, 666);
    EXPECT_EQ(moneySettings.roundBonusRatio, 0);
    EXPECT_EQ(moneySettings.versusBonusRatio, 3);

    // The copies pass through the files' limits first.
    roundConfig.roundtime = 500;
    worldConfig.traffic = 100000;
    worldConfig.crimekick = 0;
    SaveRuleFilesAndHandThemOver();
    EXPECT_EQ(modeSettings.roundMinutes, 60);
    EXPECT_EQ(modeSettings.worldTraffic, worldConfig.traffic);
    EXPECT_LT(modeSettings.worldTraffic, 100000);
    EXPECT_GE(moneySettings.crimeKick, 1);
}

// Loading the settings at start-up hands the rule files to the modes: a
// dedicated server's Versus game plays the first map of its list for the
// minutes of config_versus.txt.
TEST_F(SettingsTest, LoadingHandsTheRuleFilesToTheGame)
{
    dir.write("config_versus.txt", "roundtime=3\r\nallowrespawn=1\r\nmap01=sample\r\nmap02=other\r\n");
    dir.write("config_round.txt", "roundtime=7\r\nstartcash=900\r\n");
    dir.write("config_world.txt", "traffic=12\r\n");
    Load(nullptr);
    EXPECT_STREQ(resetSettings.versusMaps[0], "sample");
    EXPECT_STREQ(resetSettings.versusMaps[1], "other");
    EXPECT_EQ(modeSettings.versusMinutes, 3);
    EXPECT_EQ(modeSettings.versusAllowRespawn, 1);
    EXPECT_EQ(modeSettings.roundMinutes, 7);
    EXPECT_EQ(resetSettings.roundStartCash, 900);
    EXPECT_EQ(modeSettings.worldTraffic, 12);
}

TEST_F(SettingsTest, DebugConfigKeepsItsDefaultsWithoutAFile)
{
    TempDir cwd;
    std::string old = std::filesystem::current_path();
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    SerializeDebugConfig(0);
    EXPECT_EQ(startPositions[0], 1508);
    EXPECT_EQ(startPositions[1], 62);
    EXPECT_EQ(startPositions[2], 1472);
    SerializeDebugConfig(1);
    EXPECT_EQ(ReadWholeFile(cwd.file("debugconfig.txt")),
              "startposition0=1508\r\nstartposition1=62\r\nstartposition2=1472\r\n");
    ASSERT_EQ(chdir(old.c_str()), 0);
}

} // namespace
