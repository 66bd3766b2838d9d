#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/platform.h"
#include "items/bullets.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "records/mode_settings.h"
#include "records/server_roster.h"
#include "rules/server_texts.h"
#include "rules_fixture.h"
#include "support/temp_dir.h"

namespace {

std::string Info(const std::string& readme, const int32_t* money, const char* const* names, int count)
{
    char out[SERVER_INFO_TEXT_SIZE];
    BuildInfoText(readme.data(), (int)readme.size(), money, names, count, out, (int)sizeof out);
    return out;
}

std::string Stats(int32_t missions, int32_t shots, const StatsAccount* accounts, int count)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    FormatServerStats(f, missions, shots, accounts, count);
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}

} // namespace

TEST_F(RulesTest, TheInfoTextRanksTheRichestAccountsFirst)
{
    // Roster order Bob, Ann: the ranking puts the 1500 before the 900.
    const int32_t money[] = {900, 1500};
    const char* names[] = {"Bob", "Ann"};
    EXPECT_EQ(Info("", money, names, 2), "\nTop 10 list\n1. Ann   $1,500\n2. Bob   $900\n");

    // Equal amounts keep roster order; debts rank below everybody; only ten places.
    const int32_t many[] = {5, -20, 5, 1000000, 0, 1, 2, 3, 4, 6, 7, 8};
    const char* who[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    EXPECT_EQ(Info("", many, who, 12),
              "\nTop 10 list\n1. d   $1,000,000\n2. l   $8\n3. k   $7\n4. j   $6\n5. a   $5\n6. c   $5\n"
              "7. i   $4\n8. h   $3\n9. g   $2\n10. f   $1\n");
}

TEST_F(RulesTest, TheInfoTextSplitsTheReadmeIntoLines)
{
    struct Case { const char* readme; const char* start; } cases[] = {
        {"Welcome\r\n\r\n\r\nRules: none", "Welcome\nRules: none\n"},  // blank lines vanish
        {"\r\nAfter a break", "\nAfter a break\n"},                    // only a leading break gives an empty line
        {"last line without a break", "last line without a break\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Info(c.readme, nullptr, nullptr, 0), std::string(c.start) + "\nTop 10 list\n") << c.readme;

    // A line over 123 characters goes on in the next one.
    const std::string longLine(130, 'x');
    EXPECT_EQ(Info(longLine, nullptr, nullptr, 0), std::string(123, 'x') + "\n" + std::string(7, 'x') + "\n\nTop 10 list\n");
}

TEST_F(RulesTest, TheInfoTextLeavesOutLinesThatDoNotFitAndTriesTheNext)
{
    // Eight full lines fill 992 characters; a 40-character line no longer
    // fits, a 2-character one does, and of the ranking only the short line.
    std::string readme;
    for (int k = 0; k < 8; k++)
        readme += std::string(123, 'a' + k) + "\n";
    readme += std::string(40, 'z') + "\nok\n";
    const int32_t money[] = {1500, 9};
    const char* names[] = {"Ann", "B"};
    const std::string text = Info(readme, money, names, 2);
    EXPECT_EQ(text.find('z'), std::string::npos);
    EXPECT_EQ(text.substr(992), "ok\n\nTop 10 list\n2. B   $9\n");
    EXPECT_LE(text.size(), (size_t)SERVER_INFO_TEXT_LIMIT + 1);

    // However long the readme, the text ends in a line feed inside its buffer.
    std::string huge;
    for (int k = 0; k < 2000; k++)
        huge += "line\n";
    const std::string full = Info(huge, money, names, 2);
    EXPECT_LE(full.size(), (size_t)SERVER_INFO_TEXT_LIMIT + 1);
    EXPECT_EQ(full.back(), '\n');
}

TEST_F(RulesTest, TheStatisticsListCountsTimesAndEveryAccount)
{
    const StatsAccount accounts[] = {
        {"Ann", 125, 4711, 0},
        {"Bo", 39, 7, 99},
        {"Cy", 9, 8, 0},
    };
    // Times are tenths, each rounded down before the sum: 12 + 3 + 0.
    EXPECT_EQ(Stats(3, 250, accounts, 3),
              "numofmissions=3\r\nnumofbullets=250\r\nusers=3\r\ntotaltime=15\r\naveragetime=5\r\n\r\n"
              "0:Ann:12 (4711)\r\n1:Bo:3 (7) BANNED 99\r\n2:Cy:0 (8)\r\n");
    EXPECT_EQ(Stats(0, 0, nullptr, 0),
              "numofmissions=0\r\nnumofbullets=0\r\nusers=0\r\ntotaltime=0\r\naveragetime=0\r\n\r\n");
}

TEST_F(RulesTest, TheStatisticsFileGoesToThePerUserFolder)
{
    TempDir dir;
    const std::string before = profileDir;
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    missionCount = 4;
    shotCount = 17;
    WriteServerStats();
    EXPECT_EQ(ReadWholeFile(dir.file("stats.txt")),
              "numofmissions=4\r\nnumofbullets=17\r\nusers=0\r\ntotaltime=0\r\naveragetime=0\r\n\r\n");
    std::snprintf(profileDir, sizeof profileDir, "%s", before.c_str());
}

// The roster holds up to 32,767 accounts: the ranking and the statistics
// look at every one of them, not only at the first few thousand.
TEST_F(RulesTest, TheInfoTextAndTheStatisticsReachTheWholeRoster)
{
    constexpr int COUNT = 5000;
    serverAccountCount = COUNT;
    for (int a = 0; a < COUNT; a++) {
        serverAccounts[a].money = 100 + a % 7;
        serverAccounts[a].playTime = 30;
    }
    std::snprintf(serverAccounts[COUNT - 1].name, sizeof serverAccounts[COUNT - 1].name, "Last");
    serverAccounts[COUNT - 1].money = 987654;
    BuildServerInfoText();
    EXPECT_NE(std::string(serverInfoText).find("Top 10 list\n1. Last   $987,654\n"), std::string::npos)
        << serverInfoText;

    TempDir dir;
    const std::string before = profileDir;
    std::snprintf(profileDir, sizeof profileDir, "%s", dir.path().c_str());
    WriteServerStats();
    std::snprintf(profileDir, sizeof profileDir, "%s", before.c_str());
    const std::string stats = ReadWholeFile(dir.file("stats.txt"));
    EXPECT_NE(stats.find("users=5000\r\ntotaltime=15000\r\naveragetime=3\r\n"), std::string::npos);
    EXPECT_NE(stats.find("\r\n4999:Last:3 (0)\r\n"), std::string::npos);
}
