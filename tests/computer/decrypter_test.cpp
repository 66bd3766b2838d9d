// The DECRYPTER: word wrap, letter counts, the screen, guesses, scoring,
// the automatic aid and printing; and document texts in chunks.

#include <cstring>

#include "computer_fixture.h"
#include "foundation/game_random.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"

namespace {

class DecrypterTest : public ComputerTest
{
protected:
    // A coded document whose cipher shifts every letter by one (A shows as B).
    int MakeDocument(const char* text, int content = 10)
    {
        FileContent* f = &fileContents[content];
        f->inUse = 1;
        f->coded = 1;
        std::memset(f->text, 0, sizeof f->text);
        std::strncpy(f->text, text, sizeof f->text - 1);
        for (int p = 0; p < 26; p++)
            f->alphabet[p] = (p + 1) % 26;
        return content;
    }

    // A computer running the DECRYPTER on the text.
    int Decrypt(const char* text)
    {
        const int c = MakeComputer();
        const int content = MakeDocument(text);
        AddComputerFile(items[c].fileSystem, 0, "INTEL01.CDE", content);
        Type(c, "DECRYPT INTEL01.CDE\n");
        EXPECT_EQ(items[c].program, COMPUTER_DECRYPTER);
        return c;
    }

    static std::string TextLine(int c, int k)
    {
        return computerStates[c].program.decrypter.lines[k];
    }
};

TEST_F(DecrypterTest, WordWrapBreaksAtSpacesBetweenColumns31And59)
{
    struct Case
    {
        std::string text;
        std::vector<size_t> lengths;   // of the wrapped lines
    };
    const std::string spaceAt35 = std::string(35, 'A') + " " + "BBBB";   // 40 characters
    std::string words;
    while (words.size() < 150)
        words += "ABCDEFGHI ";                      // spaces at 9, 19, 29, ...
    const Case cases[] = {
        {"SHORT TEXT", {10}},
        {std::string(30, 'A'), {30}},
        {spaceAt35, {36, 4}},
        {std::string(100, 'X'), {31, 31, 31, 7}},   // no space: cut after column 30
        {words.substr(0, 150), {60, 60, 30}},      // a space at column 59 ends the line there
        {std::string(300, 'Y'), {31, 31, 31, 31, 31, 31, 31, 31}},  // 8 lines, 256 characters read
    };
    for (const Case& k : cases) {
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
        const int c = Decrypt(k.text.c_str());
        std::vector<size_t> lengths;
        for (int l = 0; l < 8 && !TextLine(c, l).empty(); l++)
            lengths.push_back(TextLine(c, l).size());
        EXPECT_EQ(lengths, k.lengths) << k.text;
    }
    ResetEverything();
    vl_SetupItemTypes();
    const int c = Decrypt(spaceAt35.c_str());
    EXPECT_EQ(TextLine(c, 0), std::string(35, 'A') + " ");
    EXPECT_EQ(TextLine(c, 1), "BBBB");
}

TEST_F(DecrypterTest, TheScreenShowsCipherGuessesAndTheLetterTable)
{
    // Ten A's (cipher B) and one Z (cipher A); lowercase reads as upper case.
    const int c = Decrypt("aaaaaaaaaa z!");
    std::string title = "DECRYPTER     Ctrl-R RESET   Ctrl-P PRINT    Ctrl-X EXIT";
    title.resize(62, ' ');
    EXPECT_EQ(Visible(c, 0), title);
    EXPECT_EQ(items[c].screenAttributes[0][61], 0x1F);
    EXPECT_EQ(Visible(c, 1), "");
    EXPECT_EQ(Visible(c, 2), "BBBBBBBBBB A!");
    EXPECT_EQ(Visible(c, 3), "           " " !");
    EXPECT_EQ(items[c].cursor, -1);
    const std::string table = Visible(c, 17);
    ASSERT_EQ(table.size(), 60u);
    EXPECT_EQ(table.substr(0, 8), "A 1 B10 ");    // counts: " 1" below ten, "10" from ten
    EXPECT_EQ(items[c].screenAttributes[17][1], 0x8F);
    EXPECT_EQ(items[c].screenAttributes[17][2], 0x8F);
    EXPECT_EQ(items[c].screenAttributes[17][4], 0x0F);
    EXPECT_EQ(Visible(c, 18), std::string(60, ' '));
    EXPECT_EQ(Visible(c, 20).size(), 44u);
    EXPECT_EQ(Visible(c, 20).substr(0, 4), "P 0 ");

    // Select cipher B and guess A: the guess shows under every B.
    Type(c, "B");
    EXPECT_EQ(items[c].screenAttributes[2][0], 0x0C);
    EXPECT_EQ(items[c].screenAttributes[17][4], 0x0C);
    Type(c, "A");
    EXPECT_EQ(Visible(c, 3), "AAAAAAAAAA  !");
    EXPECT_EQ(Visible(c, 18).substr(4, 4), "A   ");
    EXPECT_EQ(items[c].screenAttributes[2][0], 0x0F);
    // Select and space: the guess goes.
    Type(c, "B ");
    EXPECT_EQ(Visible(c, 3), "           " " !");
    EXPECT_EQ(items[c].decrypterGuess[1], -1);
}

// The table's lines end where the table does, whatever the shell printed
// on those lines before.
TEST_F(DecrypterTest, TheLetterTableEndsItsLinesOverEarlierText)
{
    const int c = MakeComputer();
    AddComputerFile(items[c].fileSystem, 0, "INTEL01.CDE", MakeDocument("abc"));
    for (int k = 0; k < 32; k++)
        std::memset(items[c].screenText[k], 'x', ITEM_SCREEN_COLUMNS - 1);
    Type(c, "DECRYPT INTEL01.CDE\n");
    ASSERT_EQ(items[c].program, COMPUTER_DECRYPTER);
    EXPECT_EQ(Visible(c, 17).size(), 60u);
    EXPECT_EQ(Visible(c, 18).size(), 60u);
    EXPECT_EQ(Visible(c, 20).size(), 44u);
    EXPECT_EQ(Visible(c, 21).size(), 44u);
}

TEST_F(DecrypterTest, LettersOfHiddenLinesCountInTheTableAndTheScore)
{
    std::string text;
    for (int l = 0; l < 5; l++)
        text += std::string(30, 'A') + " ";
    text += "QQQ";   // on line 5, never shown
    const int c = Decrypt(text.c_str());
    EXPECT_EQ(TextLine(c, 5), "QQQ");
    EXPECT_EQ(items[c].decrypterUsed['R' - 'A'], 3);
    EXPECT_EQ(items[c].decrypterUsed['B' - 'A'], 150);
    items[c].decrypterGuess['B' - 'A'] = 0;   // A right, Q unsolved
    EXPECT_FLOAT_EQ(ScoreDecrypterGuesses(c), 0.5f);
}

TEST_F(DecrypterTest, ScoringAndTheAutoTimer)
{
    const int c = Decrypt("ABC");   // ciphers B, C, D
    struct Case
    {
        int guessB, guessC, guessD, guessE;
        float score;
        int timer;
    };
    const Case cases[] = {
        {-1, -1, -1, -1, 0.0f, 620},
        {0, 1, 2, -1, 1.0f, 20},
        {0, -1, -1, -1, 1.0f / 3.0f, 419},   // single precision: 399.99997 + 20, truncated
        {0, 1, -1, 5, 0.5f, 320},       // one wrong guess widens the divisor
        {5, -1, -1, -1, 0.0f, 620},
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 26; i++)
            items[c].decrypterGuess[i] = -1;
        items[c].decrypterGuess[1] = k.guessB;
        items[c].decrypterGuess[2] = k.guessC;
        items[c].decrypterGuess[3] = k.guessD;
        items[c].decrypterGuess[4] = k.guessE;
        EXPECT_FLOAT_EQ(ScoreDecrypterGuesses(c), k.score);
        ComputerKeyInput(c, KEY_ENTER);
        EXPECT_EQ(items[c].hintTimer, k.timer);
        EXPECT_EQ(Visible(c, 1), "AUTO DECRYPTING...");
        ComputerKeyInput(c, KEY_ENTER);
        EXPECT_EQ(items[c].hintTimer, 0);
        EXPECT_EQ(Visible(c, 1), "");
    }
    // Nothing present and nothing guessed counts as solved.
    for (int i = 0; i < 26; i++)
        items[c].decrypterUsed[i] = 0;
    items[c].decrypterGuess[1] = -1;
    items[c].decrypterGuess[2] = -1;
    items[c].decrypterGuess[3] = -1;
    items[c].decrypterGuess[4] = -1;
    EXPECT_FLOAT_EQ(ScoreDecrypterGuesses(c), 1.0f);
}

TEST_F(DecrypterTest, EnterKeepsTheSelectionWhileTheAidRunsAndTheAidRevealsOneRightLetter)
{
    const int c = Decrypt("ABC");
    Type(c, "C");
    EXPECT_EQ(computerStates[c].program.decrypter.selectedLetter, 2);
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(computerStates[c].program.decrypter.selectedLetter, 2);
    Type(c, "X");   // ignored while the aid runs
    EXPECT_EQ(items[c].decrypterGuess[2], -1);
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(computerStates[c].program.decrypter.selectedLetter, -1);

    vl_srand(1234);
    ComputerKeyInput(c, KEY_ENTER);
    ASSERT_EQ(items[c].hintTimer, 620);
    Ticks(c, 619);
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(items[c].decrypterGuess[i], -1);
    Ticks(c, 1);
    int revealed = 0;
    for (int i = 0; i < 26; i++) {
        if (items[c].decrypterGuess[i] == -1)
            continue;
        revealed++;
        // The guess is the right plain letter of a cipher letter in the text.
        EXPECT_EQ((items[c].decrypterGuess[i] + 1) % 26, i);
        EXPECT_GT(items[c].decrypterUsed[i], 0);
    }
    EXPECT_EQ(revealed, 1);
    EXPECT_EQ(items[c].hintTimer, 0);
    EXPECT_EQ(Visible(c, 1), "");

    // All solved: the aid still sets one guess (the last letter drawn).
    for (int p = 0; p < 3; p++)
        items[c].decrypterGuess[p + 1] = p;
    ComputerKeyInput(c, KEY_ENTER);
    EXPECT_EQ(items[c].hintTimer, 20);
    Ticks(c, 20);
    EXPECT_EQ(items[c].hintTimer, 0);
}

TEST_F(DecrypterTest, CtrlRClearsGuessesAndSelectionAndCtrlXReturnsToTheShell)
{
    const int c = Decrypt("ABC");
    Type(c, "BA");
    Type(c, "C");
    ComputerKeyInput(c, 'r' | KEY_CTRL);
    EXPECT_EQ(items[c].decrypterGuess[1], -1);
    EXPECT_EQ(computerStates[c].program.decrypter.selectedLetter, -1);
    ComputerKeyInput(c, 'X' | KEY_CTRL);
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
    EXPECT_EQ(Transcript(c), (std::vector<std::string>{"C:\\>"}));
    EXPECT_EQ(items[c].cursor, 4);
}

TEST_F(DecrypterTest, DecryptRefusesPlainFilesAndMissingOnes)
{
    const int c = MakeComputer();
    const int plain = MakeDocument("PLAIN", 11);
    fileContents[plain].coded = 0;
    AddComputerFile(items[c].fileSystem, 0, "NOTE.TXT", plain);
    AddComputerFile(items[c].fileSystem, 0, "BAD.CDE", 999999);
    Type(c, "DECRYPT NOTE.TXT\nDECRYPT GONE.TXT\nDECRYPT BAD.CDE\n");
    EXPECT_EQ(Visible(c, 3), "INCORRECT FILE TYPE");
    EXPECT_EQ(Visible(c, 5), "USAGE: DECRYPT \"filename\"");
    EXPECT_EQ(Visible(c, 7), "INCORRECT FILE TYPE");
    EXPECT_EQ(items[c].program, COMPUTER_SHELL);
}

TEST_F(DecrypterTest, PrintsMakeAtMostFourMemosPerCorporationAndAFailedOneSaysSo)
{
    const int c = Decrypt("ABC");
    EXPECT_EQ(PrintDecrypterScreen(c), -1);   // no office: refused silently
    EXPECT_EQ(Visible(c, 1), "");
    items[c].officeLink = 2;
    for (int k = 0; k < 4; k++) {
        const int before = RecordsInUse();
        ComputerKeyInput(c, 'P' | KEY_CTRL);
        EXPECT_GT(RecordsInUse(), before);
        EXPECT_EQ(corporationPools[2].words[POOL_PRINT_COUNT], k + 1);
    }
    int memoCount = 0;
    int memo = -1;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_MEMO) {
            memoCount++;
            memo = i;
        }
    EXPECT_EQ(memoCount, 4);
    ComputerKeyInput(c, 'P' | KEY_CTRL);
    EXPECT_EQ(corporationPools[2].words[POOL_PRINT_COUNT], 4);
    int after = 0;
    for (int i = 0; i < MAX_ITEMS; i++)
        after += items[i].inUse && items[i].type == ITEM_MEMO ? 1 : 0;
    EXPECT_EQ(after, 4);

    // The memo holds the 23 visible lines, each ended by a line feed, and rests.
    const char* text = (const char*)items[memo].dataArea;
    EXPECT_EQ(std::string(text).substr(0, 63), Visible(c, 0) + "\n");
    int feeds = 0;
    for (const char* p = text; *p; p++)
        feeds += *p == '\n';
    EXPECT_EQ(feeds, 23);
    EXPECT_EQ(items[memo].asleep, 1);
    EXPECT_FLOAT_EQ(items[memo].position.x, items[c].position.x + 0.5f);

    // No free item: no memo, no print counted, and the screen says so.
    corporationPools[3].words[POOL_PRINT_COUNT] = 0;
    items[c].officeLink = 3;
    std::vector<int> filled;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (!items[i].inUse) {
            items[i].inUse = 1;
            filled.push_back(i);
        }
    EXPECT_EQ(PrintDecrypterScreen(c), -1);
    EXPECT_EQ(corporationPools[3].words[POOL_PRINT_COUNT], 0);
    EXPECT_EQ(Visible(c, 1), "PRINT FAILED");
    for (int i : filled)
        items[i].inUse = 0;
}

TEST_F(DecrypterTest, DocumentTextsTravelInChunksOf64)
{
    const int memo = 3;
    items[memo].inUse = 1;
    items[memo].type = ITEM_MEMO;
    struct Case
    {
        size_t length;
        int chunks;
    };
    const Case cases[] = {{0, 1}, {62, 1}, {63, 2}, {64, 2}, {127, 3}, {1022, 16}, {1023, 16}, {2000, 16}};
    for (const Case& k : cases) {
        const std::string text(k.length, 'M');
        SetDiskText(memo, text.c_str());
        int chunks = 0;
        for (int r = 0; r < MAX_DATA_STREAMS; r++) {
            const DataStream& d = dataStreams[r];
            if (!d.inUse)
                continue;
            chunks++;
            EXPECT_EQ(d.kind, DATA_STREAM_ITEM_BLOCK);
            EXPECT_EQ(d.target, memo);
            EXPECT_EQ(d.length, 64);
            EXPECT_EQ(std::memcmp(d.data, items[memo].dataArea + 64 * d.offset, 64), 0);
        }
        EXPECT_EQ(chunks, k.chunks) << k.length;   // the earlier text's records were freed
        const size_t kept = k.length < 1023 ? k.length : 1023;
        EXPECT_EQ(std::strlen((const char*)items[memo].dataArea), kept) << k.length;
        EXPECT_EQ(items[memo].dataArea[1023], 0);
    }
    // A shorter text after a longer one sends no bytes of the longer one.
    SetDiskText(memo, std::string(63, 'L').c_str());
    for (int b = 63; b < 128; b++)
        EXPECT_EQ(items[memo].dataArea[b], 0) << b;
    SetDiskText(memo, "");
    EXPECT_EQ(items[memo].dataArea[0], 0);
    SetDiskText(-1, "X");
    SetDiskText(MAX_ITEMS, "X");
}

} // namespace
