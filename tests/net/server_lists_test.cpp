// The operator's admin and ban lists: keys anywhere in the text, phone
// numbers with or without their dash, entries without digits skipped, and
// the lists stopping at their capacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/text_file.h"
#include "net/account_roster.h"
#include "net/chat_filter.h"
#include "net/server_lists.h"
#include "net/server_roster.h"
#include "support/temp_dir.h"

#include <unistd.h>

namespace {

// Checks how admin phone numbers and ban ids are picked out of text and how the files holding them
// fill the server's lists. The parsing tests put their text into a shared buffer with a shared
// cursor, so it is set anew before every read; they then compare the returned count and the filled
// array. The last test goes through real files in a temporary directory and also checks the
// account marks and the chat filter.
void UseText(const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(textBuffer, text, n + 1);
    textLength = (int)n;
    textCursor = 0;
}

std::vector<uint32_t> marked;
void Mark(uint32_t phone)
{
    marked.push_back(phone);
}

TEST(ServerListsTest, AdminPhoneEntries)
{
    struct Row
    {
        // A number of zero counts as no entry, so of 0, 000-0000 and 42 only 42 is kept.
        const char* text;
        std::vector<int32_t> phones;
    } rows[] = {
        {"adminphone=555-0101\r\n#adminphone=5550102\r\nfoo adminphone=  555-0103", {5550101, 5550102, 5550103}},
        {"adminphone=5550101adminphone=5550102", {5550101, 5550102}},
        {"adminphone=\r\n555-0104\r\n", {5550104}},
        {"adminphone=0\nadminphone=000-0000\nadminphone=42", {42}},
        {"adminphone=none", {}},
        {"adminphone=", {}},
        {"AdminPhone=5550101", {}},
        {"", {}},
    };
    for (const Row& r : rows) {
        UseText(r.text);
        int32_t phones[8] = {};
        const int32_t n = ReadAdminPhoneList(phones, 0, 8, nullptr);
        EXPECT_EQ(std::vector<int32_t>(phones, phones + n), r.phones) << r.text;
    }
}

TEST(ServerListsTest, AdminListKeepsItsCapacityButMarksEveryEntry)
{
    // Reading starts at count 1 with room for two more: 7 stays in front, 1 and 2 are added, and
    // the returned 3 counts the old entry too. Entries 3 and 4 find no room but still reach Mark.
    UseText("adminphone=1 adminphone=2 adminphone=3 adminphone=4");
    int32_t phones[3] = {7, 0, 0};
    marked.clear();
    const int32_t n = ReadAdminPhoneList(phones, 1, 3, Mark);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(std::vector<int32_t>(phones, phones + 3), (std::vector<int32_t>{7, 1, 2}));
    EXPECT_EQ(marked, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(ServerListsTest, BanEntries)
{
    // An id may follow its key on the next line. Unlike in a phone number, a dash ends it, so
    // 12-34 gives 12.
    UseText("steamban=\n76561198000000001\r\n#steamban=18446744073709551615 steamban=12-34 steamban=x");
    uint64_t ids[8] = {};
    const int32_t n = ReadBannedIdList(ids, 0, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(ids[0], 76561198000000001ull);
    EXPECT_EQ(ids[1], 18446744073709551615ull);
    EXPECT_EQ(ids[2], 12ull);
    // The list stops at its capacity.
    UseText("steamban=1 steamban=2 steamban=3");
    uint64_t two[2] = {};
    EXPECT_EQ(ReadBannedIdList(two, 0, 2), 2);
    EXPECT_EQ(two[1], 2ull);
}

TEST(ServerListsTest, FilesMarkTheFirstAccountWithThePhone)
{
    ResetServerRoster();
    serverAccountCount = 3;
    serverAccounts[0].phoneNumber = 5550101;
    serverAccounts[1].phoneNumber = 5550101;
    serverAccounts[2].phoneNumber = 0;
    TempDir dir;
    dir.write("serveradmin.txt", "adminphone=555-0101\r\nadminphone=\r\n");
    dir.write("serversteamban.txt", "steamban=42\nsteamban=43\n");
    dir.write("chatfilter.txt", "Zorkle\n");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The loaders look for their files by bare name in the working directory, so the test moves
    // there and back.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    LoadServerAdmins();
    LoadServerBans();
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(adminPhoneCount, 1);
    EXPECT_EQ(adminPhones[0], 5550101);
    EXPECT_EQ(serverAccounts[0].isAdmin, 1);
    EXPECT_EQ(serverAccounts[1].isAdmin, 0);
    EXPECT_EQ(serverAccounts[2].isAdmin, 0);   // an entry without digits names nobody
    EXPECT_EQ(bannedPlatformIdCount, 2);
    EXPECT_EQ(bannedPlatformIds[1], 43ull);
    EXPECT_EQ(chatFilterWordCount, 1);
    EXPECT_STREQ(chatFilterWords[0], "zorkle");
    // Read again: the lists start over, the marks stay.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::remove("serveradmin.txt");
    std::remove("chatfilter.txt");
    // Only the admin loader runs here, yet the filter's word count falls to 0 as well: it reloads
    // the chat filter too, and a missing file leaves an empty list.
    LoadServerAdmins();
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(adminPhoneCount, 0);
    EXPECT_EQ(serverAccounts[0].isAdmin, 1);
    EXPECT_EQ(chatFilterWordCount, 0);
    ResetServerRoster();
    ResetChatFilter();
}

} // namespace
