// Chat lines on the host: the word filter, the password login (tries,
// exact match, never broadcast) and the admin commands with their replies.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "codec_test_support.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_setup.h"
#include "foundation/settings_values.h"
#include "net/admin_commands.h"
#include "net/chat_filter.h"
#include "net/client_state.h"
#include "net/host_receive.h"
#include "net/server_roster.h"
#include "rules/game_reset.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/rules_reset.h"
#include "sim/player.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

namespace {

// A made-up word stands in for the list the operator keeps in a file.
constexpr char TEST_WORD[] = "zorkle";

// Client and player numbers are crossed in this fixture, so a command that took one index for the
// other would change the wrong record and fail its test.
class ChatTest : public ::testing::Test
{
protected:
    // Position in the event ring up to which Posted() has read. SetUp() ends by putting it at the
    // write index, so a test sees only the texts its own lines cause.
    int32_t mark = 0;

    void SetUp() override
    {
        // The resets come first because the lines after them fill the same global tables that the
        // tests read.
        ResetCodecTables();
        ResetRulesState();
        isHost = 1;
        // The whole setting is zeroed before the copy, so no tail of an earlier, longer password
        // stays behind the new terminator.
        std::memset(adminPassword, 0, SETTING_TEXT_SIZE);
        std::strcpy(adminPassword, "s3cret!");
        ASSERT_EQ(AddChatFilterWord(TEST_WORD), 1);
        AddPlayer(0, "Ann", 5550101, 0);
        AddPlayer(1, "Bob", 5550102, 1);
        // Ann is admin; Bob is an ordinary player. Client 0 is Bob's, client 1 Ann's.
        players[0].isAdmin = 1;
        clientCount = 2;
        clientStates[0].playerIndex = 1;
        clientStates[1].playerIndex = 0;
        // Account 2, Cid, starts with no player linked to it, which lets the roster commands
        // address someone who is not in the game. Valid account numbers are 0 to 2.
        serverAccountCount = 3;
        SetAccount(0, "Ann", 5550101, 500);
        SetAccount(1, "Bob", 5550102, 700);
        SetAccount(2, "Cid", 5551234, 900);
        mark = gameEventWrite;
    }
    // The tables and the password are globals shared by all tests of the process, so they are put
    // back here and not left to the next SetUp().
    void TearDown() override
    {
        std::memset(adminPassword, 0, SETTING_TEXT_SIZE);
        ResetRulesState();
        ResetCodecTables();
    }
    // Links a player to a roster account; -1 as the account means none. Only the fields written
    // here change, so rights, money and tries stay as the reset or the test left them. A
    // humanIndex of -1 means the player has no human, which the spawn and kill tests rely on.
    static void AddPlayer(int p, const char* name, int32_t phone, int account)
    {
        players[p].inUse = 1;
        std::strcpy(players[p].name, name);
        players[p].phoneNumber = phone;
        players[p].accountIndex = account;
        players[p].humanIndex = -1;
    }
    static void SetAccount(int a, const char* name, int32_t phone, int32_t money)
    {
        std::strcpy(serverAccounts[a].name, name);
        serverAccounts[a].phoneNumber = phone;
        serverAccounts[a].money = money;
    }
    // Runs a line as player and returns the result.
    static int Say(int player, const char* line)
    {
        // RunChatCommand() may rewrite the line in place, so it gets a writable copy. The zeroed
        // buffer and the copy of at most CHAT_LINE_SIZE - 1 characters keep the last byte NUL; a
        // longer line is cut. The result is 0 when the line goes on to the other players and
        // nonzero when it was consumed. Tests that need the rewritten text call RunChatCommand()
        // themselves.
        char text[CHAT_LINE_SIZE] = {};
        std::strncpy(text, line, CHAT_LINE_SIZE - 1);
        return RunChatCommand(player, text);
    }
    // Texts posted since the last call, on the given channel.
    std::vector<std::string> Posted(int channel = TEXT_CHANNEL_ADMIN)
    {
        std::vector<std::string> out;
        // The walk compares with != and steps through NextGameEventIndex(), because the events
        // form a ring and the write index may be lower than the mark.
        for (int32_t e = mark; e != gameEventWrite; e = NextGameEventIndex(e))
            if (gameEvents[e].type == EVENT_TEXT && gameEvents[e].args[1] == channel)
                out.push_back(gameEvents[e].text);
        // The mark passes events of the other channels too. Asking for one channel therefore
        // discards unread texts of another, so a test has to ask for the channel it wants first.
        mark = gameEventWrite;
        return out;
    }
    using Lines = std::vector<std::string>;
};

TEST_F(ChatTest, FilterReplacesTheWholeLineAndKeepsTheTypedOne)
{
    // The match ignores case and finds the word inside a longer one, but a blank in the middle
    // breaks it. The "/cash zorkle" row comes from Bob, who is no admin, so it is filtered like
    // plain chat.
    struct Row
    {
        const char* line;
        const char* after;
        const char* echo;
    } rows[] = {
        {"zorkle", "i'm an idiot", "zorkle"},
        {"ZoRkLe", "i'm an idiot", "ZoRkLe"},
        {"you zorkle and ZORKLE", "i'm an idiot", "you zorkle and ZORKLE"},
        {"xzorklex", "i'm an idiot", "xzorklex"},
        {"zorkl", "zorkl", ""},
        {"zork le", "zork le", ""},
        {"/cash zorkle", "i'm an idiot", "/cash zorkle"},
        {"hello there", "hello there", ""},
    };
    for (const Row& r : rows) {
        // A leftover echo is planted before each row, so the rows that expect "" prove that an
        // unfiltered line clears it.
        std::strcpy(players[1].echoText, "stale line");
        char text[CHAT_LINE_SIZE] = {};
        std::strcpy(text, r.line);
        // Even a filtered line returns 0: it is still sent on, only with its text replaced.
        EXPECT_EQ(RunChatCommand(1, text), 0) << r.line;
        EXPECT_STREQ(text, r.after) << r.line;
        EXPECT_STREQ(players[1].echoText, r.echo) << r.line;
    }
    // The word at the very end of a full line.
    char text[CHAT_LINE_SIZE];
    std::memset(text, 'a', sizeof text);
    // 57 + 6 = 63, so the word fills bytes 57 to 62, the last ones before the forced end. A search
    // that stopped one byte early would miss it.
    std::memcpy(text + 57, "ZORKLE", 6);
    text[63] = 'q';   // no NUL sent: the line ends at byte 63
    FilterChatLine(1, text);
    EXPECT_STREQ(text, "i'm an idiot");
    EXPECT_EQ(std::strlen(players[1].echoText), 63u);
    // Player -1 does nothing.
    std::strcpy(text, "zorkle");
    EXPECT_EQ(RunChatCommand(-1, text), 0);
    EXPECT_STREQ(text, "zorkle");
}

TEST_F(ChatTest, FilterWordsComeFromTheOperatorsFile)
{
    // Drops the word added by SetUp(), so that the counts and indexes below belong to the file
    // alone.
    ResetChatFilter();
    TempDir dir;
    // Of the four lines with something to test, "Zorkle\r" is stored in lower case without its
    // carriage return, the empty line is skipped, "bad word" is refused for its blank and "quib"
    // is kept. That gives two words, at indexes 0 and 1.
    const std::string path = dir.write("chatfilter.txt", "Zorkle\r\n\nbad word\nquib\n");
    EXPECT_EQ(LoadChatFilterWords(path.c_str()), 2);
    EXPECT_STREQ(chatFilterWords[0], "zorkle");
    EXPECT_STREQ(chatFilterWords[1], "quib");
    EXPECT_EQ(LoadChatFilterWords(dir.file("missing.txt").c_str()), 0);
    // An empty word would be found in any line at all, so it has to be refused and not stored.
    EXPECT_EQ(AddChatFilterWord(""), 0);
    EXPECT_EQ(AddChatFilterWord("a.b"), 0);
}

TEST_F(ChatTest, PasswordLoginTable)
{
    // The attempts column counts lines that start with "/admin " and a blank, right or wrong. Four
    // tries are allowed: a right password on the fourth still logs in, on the fifth it is refused
    // although the counter goes on to 5. With an empty setting, "/admin " would match by plain
    // comparison, yet it is refused and counted as a try.
    struct Row
    {
        const char* what;
        const char* password;
        std::vector<const char*> lines;
        int admin;
        int attempts;
    } rows[] = {
        {"right", "s3cret!", {"/admin s3cret!"}, 1, 1},
        {"no blank is no try", "s3cret!", {"/admins3cret!"}, 0, 0},
        {"trailing blank", "s3cret!", {"/admin s3cret! "}, 0, 1},
        {"case", "s3cret!", {"/admin S3CRET!"}, 0, 1},
        {"prefix of it", "s3cret!", {"/admin s3cret"}, 0, 1},
        {"longer", "s3cret!", {"/admin s3cret!!"}, 0, 1},
        {"empty setting", "", {"/admin "}, 0, 1},
        {"fourth try", "s3cret!", {"/admin a", "/admin b", "/admin c", "/admin s3cret!"}, 1, 4},
        {"fifth try", "s3cret!", {"/admin a", "/admin b", "/admin c", "/admin d", "/admin s3cret!"}, 0, 5},
    };
    for (const Row& r : rows) {
        std::memset(adminPassword, 0, SETTING_TEXT_SIZE);
        std::strcpy(adminPassword, r.password);
        // Clearing adminAttempts alone would not give the row a fresh start, since tries are also
        // remembered per account, outside the player record. Without this reset the failed rows
        // would add up and "fourth try" would be refused.
        ResetChatFilter();
        players[1].isAdmin = 0;
        players[1].adminAttempts = 0;
        clientStates[0].isAdmin = 0;
        for (const char* line : r.lines)
            EXPECT_NE(Say(1, line), 0) << r.what << ": a login line is never broadcast";
        EXPECT_EQ(players[1].isAdmin, r.admin) << r.what;
        // The right is held twice, in the player record and in the record of the client that plays
        // him. Bob is player 1 but client 0, and both have to agree.
        EXPECT_EQ(clientStates[0].isAdmin, r.admin) << r.what;
        EXPECT_EQ(players[1].adminAttempts, r.attempts) << r.what;
        const Lines replies = Posted();
        // A success posts exactly one line however many tries came before it, and a refusal posts
        // nothing.
        EXPECT_EQ(replies, r.admin ? Lines{"Bob admin"} : Lines{}) << r.what;
        EXPECT_EQ(players[1].echoText[0], '\0') << r.what;
    }
}

TEST_F(ChatTest, LoginOfThePlayerWithoutClientRecordAndTriesAcrossRejoins)
{
    // Player 2 is the host's own: no client record.
    AddPlayer(2, "Host", 5550000, -1);
    // With no client record to update, the login must write to the player alone. The checks on
    // both client records catch a stray write to one of them.
    EXPECT_NE(Say(2, "/admin s3cret!"), 0);
    EXPECT_EQ(players[2].isAdmin, 1);
    EXPECT_EQ(clientStates[0].isAdmin, 0);
    EXPECT_EQ(clientStates[1].isAdmin, 0);
    EXPECT_EQ(Posted(), Lines{"Host admin"});

    // Bob spends his four tries, leaves and joins again as a new record of
    // the same account: the right password is still refused.
    for (int k = 0; k < 4; k++)
        Say(1, "/admin guess");
    // A new player record would start with no tries, which this line imitates. The refusal that
    // follows can then come only from the count kept for the account.
    players[1].adminAttempts = 0;
    EXPECT_NE(Say(1, "/admin s3cret!"), 0);
    EXPECT_EQ(players[1].isAdmin, 0);
    // Another account is not affected.
    AddPlayer(3, "Cid", 5551234, 2);
    // Player 3 belongs to account 2, so Bob's spent tries on account 1 do not count against him.
    Say(3, "/admin s3cret!");
    EXPECT_EQ(players[3].isAdmin, 1);
}

TEST_F(ChatTest, PasswordLinesNeverReachAnEvent)
{
    // If the filter ran before the login check, it would copy the typed line into echoText and let
    // the replaced line through. The login check therefore has to come first.
    std::strcpy(adminPassword, "zorkle99");   // holds a filtered word
    // The last two lines are no valid tries, for want of a blank and a password, but they are held
    // back all the same, because a mistyped login may carry the password.
    const char* lines[] = {"/admin zorkle99", "/admin wrong", "/adminzorkle99", "/admin"};
    for (const char* line : lines) {
        char text[CHAT_LINE_SIZE] = {};
        std::strcpy(text, line);
        EXPECT_NE(RunChatCommand(1, text), 0) << line;
        EXPECT_EQ(players[1].echoText[0], '\0') << line;
    }
    // Searches the text of each event from index 0 to the write index, whatever its type or
    // channel, where Posted() would look at one channel only.
    for (int32_t e = 0; e != gameEventWrite; e = NextGameEventIndex(e))
        EXPECT_EQ(std::strstr(gameEvents[e].text, "zorkle99"), nullptr);
}

// The server's log tells each login try and each admin command with who
// made it, and never what follows "/admin ".
TEST_F(ChatTest, TheLogTellsLoginsAndAdminCommandsButNeverThePassword)
{
    CapturedLog captured;
    Say(1, "/admin wr0ng");
    Say(1, "/admin s3cret!");
    // The same right password a second time is logged with a different ending, because Bob already
    // has the rights.
    Say(1, "/admin s3cret!");
    // Bob became an admin two lines earlier, so this runs as a command and its log line starts
    // with "admin Bob".
    Say(1, "/cash");
    Say(0, "hello");
    Say(1, "/adminwr0ng");   // no blank: no try, and no line
    const std::string log = captured.Text();
    EXPECT_EQ(CountInLog(log, "game: Bob: /admin <password not logged> (refused)"), 1) << log;
    EXPECT_EQ(CountInLog(log, "game: Bob: /admin <password not logged> (now an admin)"), 1) << log;
    EXPECT_EQ(CountInLog(log, "game: Bob: /admin <password not logged> (already an admin)"), 1) << log;
    EXPECT_EQ(CountInLog(log, "game: admin Bob: /cash"), 1) << log;
    // Six lines make four entries: the refused try, the login, the repeated login and the cash
    // command. Plain chat and the "/admin" line without a blank add none.
    EXPECT_EQ(CountInLog(log, "game: "), 4) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("wr0ng"), std::string::npos) << log;
    EXPECT_EQ(log.find("hello"), std::string::npos) << log;
}

TEST_F(ChatTest, CommandsNeedAdminRights)
{
    const int32_t money = players[1].money;
    // From a player without rights a command is ordinary chat: the result is 0, so the line is
    // sent on, and nothing is carried out or answered.
    EXPECT_EQ(Say(1, "/cash"), 0);
    EXPECT_EQ(players[1].money, money);
    EXPECT_EQ(Say(1, "/savereplay"), 0);
    EXPECT_EQ(replayPendingSaves, 0);
    EXPECT_EQ(Posted(), Lines{});
    // An admin's command line is not broadcast; his other lines are.
    EXPECT_NE(Say(0, "/cash"), 0);
    EXPECT_EQ(Say(0, "hello"), 0);
}

TEST_F(ChatTest, AdminCommandTable)
{
    struct Row
    {
        const char* line;
        Lines replies;
    };
    // Runs the rows in order on the same state, so the reply of a row can depend on the rows
    // before it. Posted() moves the mark each time, which ties the replies to their own row.
    auto run = [&](const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            EXPECT_NE(Say(0, r.line), 0) << r.line;
            EXPECT_EQ(Posted(), r.replies) << r.line;
        }
    };
    // Replays: bare adds 1, a blank and a number sets it, anything else keeps it.
    run({{"/savereplay", {"savereplay: 1"}},
         {"/savereplayx", {"savereplay: 2"}},
         {"/savereplay 7", {"savereplay: 7"}},
         {"/savereplay 0", {"savereplay: 0"}},
         {"/savereplay -1", {"savereplay: 0"}},
         {"/savereplay word", {"savereplay: 0"}},
         {"/savereplay ", {"savereplay: 0"}}});
    // The count went 1, 2, 7, 0 and stayed there: -1 is held at 0, and a word or a lone blank
    // keeps the value. "/savereplayx" counts as the bare command because no blank follows it.
    EXPECT_EQ(replayPendingSaves, 0);

    // Each call flips the flag, so the second one brings it back to off.
    run({{"/godmode", {"godmode on"}}, {"/godmode", {"godmode off"}}});
    EXPECT_EQ(players[0].godMode, 0);

    // Versus map: a blank is needed; outside 1..32 the first map.
    run({{"/setmap 8", {"mapnum: 8"}},
         {"/setmap", {}},
         {"/setmap word", {"mapnum: 8"}},
         {"/setmap 0", {"mapnum: 1"}},
         {"/setmap 32", {"mapnum: 32"}},
         {"/setmap 33", {"mapnum: 1"}}});
    // The setting holds the map number less one: the last row fell back to map 1, which is index
    // 0.
    EXPECT_EQ(resetSettings.versusMapIndex, 0);

    // Cash for the admin, saturating at the top of the range.
    players[0].money = 10;
    // The command adds 100000 without a reply: 10 becomes 100010.
    run({{"/cash", {}}});
    EXPECT_EQ(players[0].money, 100010);
    // Adding 100000 here would overflow a signed 32-bit value, so the sum has to be held at
    // INT_MAX.
    players[0].money = INT_MAX - 5;
    run({{"/cash", {}}});
    EXPECT_EQ(players[0].money, INT_MAX);

    // "/traffic" and unknown words do nothing.
    run({{"/traffic", {}}, {"/nothing", {}}});
}

TEST_F(ChatTest, ResetGameLetters)
{
    // A letter counts only after a blank, so "/resetgamer" acts like the bare command. The letters
    // r and v also move the round counter, while the other rows leave it at the 2 set below.
    struct Row
    {
        const char* line;
        int32_t mode;
        int32_t round;
        const char* why;   // what the next game's log line says set the counter, "" nothing
    } rows[] = {
        {"/resetgame", GAME_MODE_WORLD, 2, ""},
        {"/resetgame r", GAME_MODE_ROUND, ADMIN_RESET_ROUND, "an admin's /resetgame r"},
        {"/resetgame e", GAME_MODE_ELIMINATOR, 2, ""},
        {"/resetgame v", GAME_MODE_VERSUS, ADMIN_RESET_ROUND, "an admin's /resetgame v"},
        {"/resetgame x", GAME_MODE_WORLD, 2, ""},
        {"/resetgamer", GAME_MODE_WORLD, 2, ""},
    };
    for (const Row& r : rows) {
        resetRequested = 0;
        requestedGameMode = GAME_MODE_WORLD;
        roundNumber = 2;
        // The capture has to be open while both the command and LogNewGame() run, since the reason
        // given by the command shows up only in the next game's line.
        CapturedLog captured;
        Say(0, r.line);
        EXPECT_EQ(resetRequested, 1) << r.line;
        EXPECT_EQ(requestedGameMode, r.mode) << r.line;
        EXPECT_EQ(roundNumber, r.round) << r.line;
        // Writes the new game's log line, which names what set the counter. The 5 in the expected
        // text is ADMIN_RESET_ROUND as the log prints it.
        LogNewGame(false);
        const std::string log = captured.Text();
        if (r.why[0] != 0)
            EXPECT_EQ(CountInLog(log, std::string("the counter was set to 5 before this reset: ") + r.why), 1)
                << r.line << log;
        else
            EXPECT_EQ(CountInLog(log, "the counter was set"), 0) << r.line << log;
    }
}

TEST_F(ChatTest, RosterCommandsFindAccountsByPhone)
{
    AddPlayer(5, "Cid2", 5551234, 2);   // a second record linked to account 2
    players[5].money = 100;
    AddPlayer(6, "Cid3", 5551234, 2);
    players[6].money = 200;
    players[6].inUse = 0;               // not in use: untouched
    // The rows build on each other. The "/ban" rows choose account 2, "/bann" drops that choice,
    // and "/bany 5" then finds nobody to ban and stays silent. Phone numbers match with or without
    // the dash, since only the digits count.
    struct Row
    {
        const char* line;
        Lines replies;
    } rows[] = {
        {"/ban", {}},
        {"/ban 555-1234", {"Cid(5551234) ban?"}},
        {"/ban 5551234", {"Cid(5551234) ban?"}},
        {"/ban nothing", {}},
        {"/ban 5559999", {}},
        {"/give 555-1234 -50", {"Cid(5551234) -50 cash"}},
        {"/give 5551234", {}},
        {"/give 5559999 10", {}},
        {"/setrating 555-1234 300", {"Cid(5551234) 300 rating"}},
        {"/bann", {"ban canceled"}},
        {"/bany 5", {}},
    };
    for (const Row& r : rows) {
        Say(0, r.line);
        EXPECT_EQ(Posted(), r.replies) << r.line;
    }
    // The gift of -50 reaches both the account and the player in use who is linked to it: 900 - 50
    // = 850 and 100 - 50 = 50. The record that is not in use keeps its 200.
    EXPECT_EQ(serverAccounts[2].money, 850);
    EXPECT_EQ(players[5].money, 50);
    EXPECT_EQ(players[6].money, 200);
    // A rating is stored twice as well, as crimeRecord in the account and as crimePoints in the
    // linked player.
    EXPECT_EQ(serverAccounts[2].crimeRecord, 300);
    EXPECT_EQ(players[5].crimePoints, 300);
    EXPECT_EQ(selectedAccount, -1);

    // "/ban " chooses, an argument without digits keeps the choice, "/bany " bans it.
    Say(0, "/ban 555-0102");
    // No digits in the argument means no new lookup, so Bob's account 1 stays chosen.
    Say(0, "/ban none");
    EXPECT_EQ(selectedAccount, 1);
    // Throws away the replies to the two lines above, leaving only the answer to "/bany" for the
    // next check.
    Posted();
    Say(0, "/bany 60");
    EXPECT_EQ(Posted(), Lines{"Bob(5550102) banned 60"});
    // A carried out ban clears the choice, so repeating "/bany" cannot ban the same account again
    // by accident.
    EXPECT_EQ(selectedAccount, -1);
    EXPECT_EQ(serverAccounts[1].banCountdown, 60);
    EXPECT_EQ(serverAccounts[2].banCountdown, 0);
    // A choice outside the roster is refused.
    selectedAccount = 3;
    // The roster holds three accounts, so 3 is the first index past its end.
    Say(0, "/bany 60");
    EXPECT_EQ(Posted(), Lines{});
}

TEST_F(ChatTest, ListsKickAndMessage)
{
    // Humans 0, 3 and 12 leave gaps that the list must skip. One of them has no player and is
    // shown as -1 without a name.
    humans[0].inUse = 1;
    humans[0].playerIndex = -1;
    humans[3].inUse = 1;
    humans[3].playerIndex = 1;
    humans[12].inUse = 1;
    humans[12].playerIndex = 0;
    Say(0, "/hlist");
    EXPECT_EQ(Posted(), (Lines{"0:-1", "3:1 Bob"}));
    // The order is that of the client records, not of the players: client 0 is Bob's, so he comes
    // first.
    Say(0, "/list1");
    EXPECT_EQ(Posted(), (Lines{"Bob  5550102", "Ann  5550101"}));
    Say(0, "/list2");
    EXPECT_EQ(Posted(), Lines{});

    // The kick list remembers addresses, so each client needs its own for the test to tell whose
    // was added.
    clientStates[0].address = 0x7F000002u;
    clientStates[1].address = 0x7F000003u;
    // The name has to match in full; a prefix kicks nobody and adds no address.
    Say(0, "/kick Bo");
    EXPECT_EQ(clientStates[0].timeout, 0);
    EXPECT_EQ(kickedAddressCount, 0);
    Say(0, "/kick Bob");
    EXPECT_EQ(clientStates[0].timeout, KICK_TIMEOUT);
    EXPECT_EQ(clientStates[1].timeout, 0);
    EXPECT_EQ(SenderKicked(0x7F000002u, 0), 1);
    EXPECT_EQ(SenderKicked(0x7F000003u, 0), 0);
    // Empties the list of addresses, after which Bob's address is no longer refused.
    Say(0, "/clearkick");
    EXPECT_EQ(SenderKicked(0x7F000002u, 0), 0);
    // A full kick list: the client still times out.
    kickedAddressCount = MAX_KICKED_SENDERS;
    clientStates[0].timeout = 0;
    Say(0, "/kick Bob");
    EXPECT_EQ(kickedAddressCount, MAX_KICKED_SENDERS);
    EXPECT_EQ(clientStates[0].timeout, KICK_TIMEOUT);
    // The count was raised without filling in any entries, so it is taken back before something
    // else reads the list.
    kickedAddressCount = 0;

    Say(0, "/message hello all");
    EXPECT_EQ(Posted(TEXT_CHANNEL_NOTICE), Lines{"hello all"});
    const std::string longText(60, 'm');
    // Say() first cuts the line to the chat buffer, and the command then cuts what is left of the
    // message to ADMIN_MESSAGE_LENGTH, which is the length that must arrive.
    Say(0, ("/message " + longText).c_str());
    EXPECT_EQ(Posted(TEXT_CHANNEL_NOTICE), Lines{std::string(ADMIN_MESSAGE_LENGTH, 'm')});
}

TEST_F(ChatTest, KillNeedsTheAdminsHuman)
{
    Say(0, "/kill");   // no human: nothing
    // The command acts on the human named by players[0].humanIndex. Until that link is set below,
    // it has nobody to act on.
    humans[4].inUse = 1;
    humans[4].health = 80;
    players[0].humanIndex = 4;
    Say(0, "/kill");
    EXPECT_EQ(humans[4].health, 0);
}

// The admin's own spawns: vehicles ahead of his pelvis, the admin phone and
// a gun with its magazines, each given to the human the admin plays.
class AdminSpawnTest : public ChatTest
{
protected:
    // The base SetUp() resets the shared tables, so it has to run before the bone, item and
    // vehicle types are filled in.
    void SetUp() override
    {
        ChatTest::SetUp();
        SetupBoneTemplates();
        vl_SetupItemTypes();
        // Code-built vehicle bodies: the types made in an empty folder.
        TempDir empty;
        // The working directory belongs to the whole process. It is saved and restored around the
        // vehicle setup, so that later code with relative paths finds its files.
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(empty.path().c_str()), 0);
        vl_SetupVehicleTypes();
        ASSERT_EQ(chdir(previous), 0);
    }
    // Takes down this fixture's own tables first and the base fixture's last, the reverse of
    // SetUp().
    void TearDown() override
    {
        ResetVehicleTables();
        ResetItemTables();
        ChatTest::TearDown();
    }
    // A fresh human for the admin (player 0) at the place.
    static int AdminBody(Vec3 at)
    {
        const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        const int h = CreateHuman(&at, &identity, 0);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns an int.
        EXPECT_NE(h, -1);
        // This link is what the admin commands follow. A further call makes another human and
        // moves the link to it; the earlier one stays in the world.
        players[0].humanIndex = h;
        return h;
    }
    // Type of the k-th item in a slot, or -1 if the slot holds fewer. The count is checked first,
    // so an index left in an emptied slot is not taken for an item.
    static int SlotType(int h, int slot, int k = 0)
    {
        const HumanSlot& s = humans[h].slots[slot];
        return k < s.count ? items[s.items[k]].type : -1;
    }
};

TEST_F(AdminSpawnTest, VehicleCommandsSpawnTheirTypeFourUnitsAheadOfThePelvis)
{
    struct Row {
        const char* line;
        int type;
    } rows[] = {{"/heli", 12}, {"/car", 0}, {"/beamer", 6}, {"/pickup", 17}, {"/turbo", 5}, {"/van", 7}};
    Say(0, "/car");   // no human: nothing
    for (const Vehicle& v : vehicles)
        ASSERT_EQ(v.inUse, 0);
    const int h = AdminBody(Vec3{50, 10, 50});
    // The pelvis turned a quarter about y: its third row is (1, 0, 0).
    humans[h].bones[BONE_PELVIS].rotation = Mat3{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    // Copied by value, so the expected places do not depend on what the spawns do to the human.
    const Vec3 pelvis = humans[h].bones[BONE_PELVIS].position;
    for (const Row& r : rows) {
        // Vehicles of earlier rows stay in the table, so the new one is found by comparing the
        // slots in use before and after the command.
        bool before[MAX_VEHICLES];
        for (int i = 0; i < MAX_VEHICLES; i++)
            before[i] = vehicles[i].inUse != 0;
        // With no model files in the folder some types may be unusable. Their command must still
        // be consumed, but spawn nothing.
        const int usable = IsVehicleTypeUsable(r.type);
        EXPECT_NE(Say(0, r.line), 0) << r.line;
        EXPECT_EQ(Posted(), Lines{}) << r.line;
        int found = -1, count = 0;
        for (int i = 0; i < MAX_VEHICLES; i++)
            if (vehicles[i].inUse && !before[i]) {
                found = i;
                count++;
            }
        ASSERT_EQ(count, usable ? 1 : 0) << r.line;
        if (!usable)
            continue;
        const Vehicle& v = vehicles[found];
        EXPECT_EQ(v.type, r.type) << r.line;
        EXPECT_EQ(v.spawnKind, 1) << r.line;
        // Ahead is against the pelvis's third row. That row is (1, 0, 0) here, so four units ahead
        // means x - 4 with y and z unchanged.
        EXPECT_NEAR(v.position.x, pelvis.x - 4.0f, 1e-4f) << r.line;
        EXPECT_NEAR(v.position.y, pelvis.y, 1e-4f) << r.line;
        EXPECT_NEAR(v.position.z, pelvis.z, 1e-4f) << r.line;
    }
    // Without this check the loop would also pass if no type were usable and nothing ever spawned.
    EXPECT_TRUE(IsVehicleTypeUsable(12) && IsVehicleTypeUsable(0)) << "the test needs real spawns";
}

TEST_F(AdminSpawnTest, ArmGivesTheChosenGunFourMagazinesAndTwoBandages)
{
    // Numbers 1 to 5 choose the gun; no number, a number outside that range or a word gives the
    // M16.
    struct Row {
        const char* line;
        int gun;
    } rows[] = {
        {"/arm", ITEM_M16}, {"/arm 1", ITEM_AK47}, {"/arm 2", ITEM_M16},  {"/arm 3", ITEM_MP5},
        {"/arm 4", ITEM_UZI}, {"/arm 5", ITEM_9MM}, {"/arm 6", ITEM_M16}, {"/arm word", ITEM_M16},
    };
    Say(0, "/arm 1");   // no human: nothing
    for (const Item& it : items)
        ASSERT_EQ(it.inUse, 0);
    float x = 20;
    for (const Row& r : rows) {
        // Each row gets a new human with empty slots, ten units from the last, so gear from the
        // row before cannot satisfy the checks.
        const int h = AdminBody(Vec3{x, 10, 20});
        x += 10;
        Say(0, r.line);
        EXPECT_EQ(Posted(), Lines{}) << r.line;
        EXPECT_EQ(SlotType(h, 0), r.gun) << r.line;
        // A gun's magazine is the item type right after it. One in slot 1, two in slot 3 and one
        // in slot 4 make the four.
        EXPECT_EQ(SlotType(h, 1), r.gun + 1) << r.line;
        EXPECT_EQ(humans[h].slots[3].count, 2) << r.line;
        EXPECT_EQ(SlotType(h, 3), r.gun + 1) << r.line;
        EXPECT_EQ(SlotType(h, 4), r.gun + 1) << r.line;
        ASSERT_EQ(humans[h].slots[6].count, 2) << r.line;
        EXPECT_EQ(SlotType(h, 6, 0), ITEM_BANDAGE);
        EXPECT_EQ(SlotType(h, 6, 1), ITEM_BANDAGE);
    }
}

TEST_F(AdminSpawnTest, PhoneReplacesTheAdminPhoneAndEndsItsCall)
{
    Say(0, "/phone");   // no human: nothing
    for (const Item& it : items)
        ASSERT_EQ(it.inUse, 0);
    const int h = AdminBody(Vec3{30, 10, 30});
    Say(0, "/phone");
    ASSERT_EQ(SlotType(h, 6), ITEM_CELL_PHONE);
    // The item index is kept because the second "/phone" must retire exactly this item.
    const int first = humans[h].slots[6].items[0];
    EXPECT_EQ(items[first].phoneNumber, ADMIN_PHONE_NUMBER);
    // Someone is talking to the admin phone; another phone has its own number.
    const Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 at{0, 10, 0};
    const int caller = vl_CreateItem(ITEM_CELL_PHONE, &at, nullptr, &r);
    const int other = vl_CreateItem(ITEM_CELL_PHONE, &at, nullptr, &r);
    ASSERT_GE(caller, 0);
    ASSERT_GE(other, 0);
    items[caller].phoneNumber = 5550102;
    items[other].phoneNumber = 5550103;
    // The call is set up from both ends, each phone linked to the other and both in state 3, so
    // that ending it has to reset the caller as well.
    items[caller].linkedPhone = first;
    items[caller].phoneState = 3;
    items[caller].phoneTimer = 40;
    items[first].linkedPhone = caller;
    items[first].phoneState = 3;
    // Noted before the command, to show that a phone with another number is left alone.
    const int32_t otherLife = items[other].lifetime;
    Say(0, "/phone");
    EXPECT_EQ(items[first].lifetime, 0) << "the old admin phone goes";
    EXPECT_EQ(items[caller].linkedPhone, -1);
    EXPECT_EQ(items[caller].phoneState, 0);
    EXPECT_EQ(items[caller].phoneTimer, 0);
    EXPECT_EQ(items[other].lifetime, otherLife);
    // A retired phone may still be marked in use with its lifetime at 0, so the count leaves those
    // out and must find the new one only.
    int adminPhones = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        adminPhones += items[i].inUse && items[i].type == ITEM_CELL_PHONE &&
                       items[i].phoneNumber == ADMIN_PHONE_NUMBER && items[i].lifetime != 0;
    EXPECT_EQ(adminPhones, 1);
    // Reads the last entry of the slot, which is where the new phone goes whether or not the old
    // one is still listed before it.
    EXPECT_EQ(items[humans[h].slots[6].items[humans[h].slots[6].count - 1]].phoneNumber, ADMIN_PHONE_NUMBER);
}

TEST_F(ChatTest, List4ListsEveryClientFromRecordThirtyOn)
{
    // All fifty records are emptied first, the fixture's two included, so only the players placed
    // below can be listed.
    clientCount = 50;
    for (int c = 0; c < 50; c++)
        clientStates[c].playerIndex = -1;
    AddPlayer(3, "Dee", 5550103, -1);
    AddPlayer(4, "Eve", 5550104, -1);
    AddPlayer(5, "Fay", 5550105, -1);
    clientStates[29].playerIndex = 3;   // /list3's
    clientStates[30].playerIndex = 4;
    clientStates[45].playerIndex = 5;
    // With fifty clients the valid records are 0 to 49. Ann sits just past them and must not be
    // listed.
    clientStates[50].playerIndex = 0;   // beyond the client count
    Say(0, "/list4");
    EXPECT_EQ(Posted(), (Lines{"Eve  5550104", "Fay  5550105"}));
    // Record 29 is the last one of this list and record 30 the first of the next, so the two
    // checks together pin the border.
    Say(0, "/list3");
    EXPECT_EQ(Posted(), (Lines{"Dee  5550103"}));
}

} // namespace
