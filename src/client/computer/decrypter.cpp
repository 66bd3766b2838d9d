// The DECRYPTER: a coded document shown as a letter-substitution puzzle.
// The player selects a cipher letter and types the plain letter it stands
// for; Enter starts an automatic aid that reveals one letter after a delay
// that shrinks as the puzzle nears completion; Ctrl-P prints the screen to
// a memo for the office's corporation.
//
// The cipher (cipherLetter[p] is the cipher letter of plain letter p), the
// letter counts, the guesses and the auto timer live in the Item's
// decrypterKey, decrypterUsed, decrypterGuess and hintTimer.

#include <cstdio>
#include <cstring>

#include "computer/computer.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"

namespace {

const char TITLE[] = "DECRYPTER     Ctrl-R RESET   Ctrl-P PRINT    Ctrl-X EXIT";
const char AUTO_TEXT[] = "AUTO DECRYPTING...";
const char PRINT_FAILED_TEXT[] = "PRINT FAILED";
constexpr int TITLE_WIDTH = 62;
constexpr int LINE_AUTO = 1;
constexpr int SHOWN_TEXT_LINES = 5;
constexpr int FIRST_CIPHER_LINE = 2;
constexpr int TABLE_FIRST_LINE = 17;
constexpr int TABLE_SECOND_LINE = 20;
constexpr int TABLE_FIRST_LETTERS = 15;   // A..O on lines 17 and 18
// Four cells per letter: 15 letters end at column 60, the remaining 11 at column 44.
constexpr int TABLE_FIRST_END = 60;
constexpr int TABLE_SECOND_END = 44;
constexpr int WRAP_LAST_COLUMN = 59;
constexpr int WRAP_SHORTEST = 30;
constexpr int AUTO_MAX_DRAWS = 1000;
constexpr float AUTO_TICKS_UNSOLVED = 600.0f;
constexpr float AUTO_TICKS_LEAST = 20.0f;
constexpr int32_t MAX_PRINTS_BEFORE = 3;  // a count above this refuses (four prints)
constexpr uint8_t ATTRIBUTE_TITLE = 0x1F;
constexpr uint8_t ATTRIBUTE_SELECTED = 0x0C;
constexpr uint8_t ATTRIBUTE_COUNT = 0x8F;

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The cipher letter of a plain letter, kept inside 0..25 whatever the record holds.
int Cipher(const Item* it, int plain)
{
    const int k = it->decrypterKey[plain];
    return k >= 0 && k < ALPHABET_SIZE ? k : 0;
}

// The last column of the next wrapped line: min(59, remaining), moved back
// to a space while it lies beyond column 30.
int WrapColumn(const char* text, int start, int remaining)
{
    // The cut is a column index, so the line holds one character more. With 40 characters left the
    // search starts at 40 and can still step back to a space or to 30, so a tail longer than 30
    // may take two lines.
    int w = remaining < WRAP_LAST_COLUMN ? remaining : WRAP_LAST_COLUMN;
    while (w > WRAP_SHORTEST && text[start + w] != ' ')
        w--;
    return w;
}

// Copies the text in upper case into fixed lines, asking WrapColumn for a new cut after each. A
// cut at a space in column 52 gives 53 characters with the space at the end, so the next word
// starts in column 0. Text beyond the last line is dropped.
void WrapText(DecrypterState* d, const char* text)
{
    const int length = (int)strnlen(text, DECRYPTER_TEXT_CHARACTERS);
    int line = 0;
    int column = 0;
    int w = WrapColumn(text, 0, length);
    for (int i = 0; i < length && line < DECRYPTER_TEXT_LINES; i++) {
        d->lines[line][column++] = Upper(text[i]);
        if (column == w + 1) {
            d->lines[line][column] = 0;
            line++;
            column = 0;
            w = WrapColumn(text, i + 1, length - (i + 1));
        }
    }
    // When the loop filled the whole table, line already points past it and there is nothing to
    // end.
    if (line < DECRYPTER_TEXT_LINES)
        d->lines[line][column] = 0;
}

void EmptyLine(int item, int line)
{
    items[item].screenText[line][0] = 0;
    StreamScreenLine(item, line);
}

} // namespace

// Sets up a fresh puzzle from contentId, which must be in the state before the call. The key is
// copied before letters are counted, because the counts are kept by cipher letter.
void StartDecrypter(int item)
{
    Item* it = &items[item];
    DecrypterState* d = &computerStates[item].program.decrypter;
    const int32_t content = d->contentId;
    std::memset(d->lines, 0, sizeof d->lines);
    it->hintTimer = 0;
    char text[FILE_CONTENT_TEXT_SIZE + 1] = {};
    // An id outside the table leaves the text empty, so no letter is counted and nothing looks up
    // the key while drawing.
    if (content >= 0 && content < FILE_CONTENTS) {
        std::memcpy(text, fileContents[content].text, FILE_CONTENT_TEXT_SIZE);
        for (int p = 0; p < ALPHABET_SIZE; p++)
            it->decrypterKey[p] = fileContents[content].alphabet[p];
    }
    WrapText(d, text);
    d->selectedLetter = -1;
    for (int k = 0; k < ALPHABET_SIZE; k++) {
        it->decrypterUsed[k] = 0;
        it->decrypterGuess[k] = -1;
    }
    // With a key that turns E into Q, each E in the wrapped text adds one to slot 16.
    for (int l = 0; l < DECRYPTER_TEXT_LINES; l++) {
        for (int c = 0; c < COMPUTER_COMMAND_MAX && d->lines[l][c] != 0; c++) {
            const char ch = Upper(d->lines[l][c]);
            d->lines[l][c] = ch;
            if (IsUpperLetter(ch))
                it->decrypterUsed[Cipher(it, ch - 'A')] += 1;
        }
    }
    it->channel = 0;
    it->topLine = 0;
    FillScreenLine(item, 0, TITLE, ATTRIBUTE_TITLE, TITLE_WIDTH);
    for (int line = 1; line < COMPUTER_PROGRAM_LINES; line++)
        it->screenText[line][0] = 0;
    DrawDecrypterText(item);
    PublishProgramScreen(item);
}

// Draws one wrapped line as cipher letters or, with guessForm set, as the player's guesses. Both
// forms keep the same columns, so a guess sits under its cipher letter. If E is coded as Q and
// slot 16 holds 4, the rows show Q and E; a guess of -1 shows a blank.
void DrawDecrypterLine(int item, int screenLine, const char* text, int guessForm)
{
    Item* it = &items[item];
    const int selected = computerStates[item].program.decrypter.selectedLetter;
    char* out = it->screenText[screenLine];
    uint8_t* attributes = it->screenAttributes[screenLine];
    int c = 0;
    for (; c < COMPUTER_COMMAND_MAX && text[c] != 0; c++) {
        const char ch = text[c];
        if (!IsUpperLetter(ch)) {
            out[c] = ch;
            continue;
        }
        const int cipher = Cipher(it, ch - 'A');
        if (guessForm) {
            const int g = it->decrypterGuess[cipher];
            out[c] = g >= 0 && g < ALPHABET_SIZE ? (char)('A' + g) : ' ';
        } else {
            out[c] = (char)('A' + cipher);
            attributes[c] = cipher == selected ? ATTRIBUTE_SELECTED : ATTRIBUTE_NORMAL;
        }
    }
    out[c] = 0;
}

void DrawDecrypterText(int item)
{
    const DecrypterState* d = &computerStates[item].program.decrypter;
    for (int j = 0; j < SHOWN_TEXT_LINES; j++) {
        // Rows go in threes, cipher, guess and an empty spacer: the five lines run from rows 2 and
        // 3 to rows 14 and 15, clear of the table at 17.
        const int line = FIRST_CIPHER_LINE + 3 * j;
        DrawDecrypterLine(item, line, d->lines[j], 0);
        StreamScreenLine(item, line);
        DrawDecrypterLine(item, line + 1, d->lines[j], 1);
        StreamScreenLine(item, line + 1);
    }
    DrawDecrypterLetterTable(item);
}

// Gives each cipher letter four cells, the letter, a two-digit count and a space, with its guess
// on the row below. An A used 7 times reads "A 7", one used 23 times "A23".
void DrawDecrypterLetterTable(int item)
{
    Item* it = &items[item];
    const int selected = computerStates[item].program.decrypter.selectedLetter;
    for (int half = 0; half < 2; half++) {
        const int first = half == 0 ? 0 : TABLE_FIRST_LETTERS;
        const int last = half == 0 ? TABLE_FIRST_LETTERS : ALPHABET_SIZE;
        const int line = half == 0 ? TABLE_FIRST_LINE : TABLE_SECOND_LINE;
        const int end = half == 0 ? TABLE_FIRST_END : TABLE_SECOND_END;
        char* letters = it->screenText[line];
        uint8_t* attributes = it->screenAttributes[line];
        char* guesses = it->screenText[line + 1];
        for (int k = first; k < last; k++) {
            const int c = 4 * (k - first);
            const int count = it->decrypterUsed[k];
            letters[c] = (char)('A' + k);
            attributes[c] = k == selected ? ATTRIBUTE_SELECTED : ATTRIBUTE_NORMAL;
            letters[c + 1] = count < 10 ? ' ' : (char)('0' + count / 10);
            letters[c + 2] = (char)('0' + count % 10);
            letters[c + 3] = ' ';
            attributes[c + 1] = ATTRIBUTE_COUNT;
            attributes[c + 2] = ATTRIBUTE_COUNT;
            attributes[c + 3] = ATTRIBUTE_NORMAL;
            const int g = it->decrypterGuess[k];
            guesses[c] = g >= 0 && g < ALPHABET_SIZE ? (char)('A' + g) : ' ';
            guesses[c + 1] = ' ';
            guesses[c + 2] = ' ';
            guesses[c + 3] = ' ';
        }
        letters[end] = 0;
        guesses[end] = 0;
        if (half == 0) {
            StreamScreenLine(item, line);
            StreamScreenLine(item, line + 1);
            StreamScreenLine(item, line + 2);
        } else {
            StreamScreenLine(item, line);
            StreamScreenLine(item, line + 1);
        }
    }
}

// Rates the guesses as correct / (present + wrong), so a wrong guess lowers the score. With 10
// cipher letters in the text, 5 right guesses and 2 wrong ones it gives 5 / 12.
float ScoreDecrypterGuesses(int item)
{
    const Item* it = &items[item];
    int present = 0;
    int correct = 0;
    int wrong = 0;
    for (int k = 0; k < ALPHABET_SIZE; k++)
        if (it->decrypterUsed[k] > 0)
            present++;
    for (int p = 0; p < ALPHABET_SIZE; p++) {
        const int g = it->decrypterGuess[Cipher(it, p)];
        if (g == p)
            correct++;
        else if (g != -1)
            wrong++;
    }
    // No letters and no wrong guesses would divide zero by zero; such a puzzle counts as solved.
    if (present + wrong == 0)
        return 1.0f;
    return (float)correct / (float)(present + wrong);
}

void DecrypterKeyInput(int item, int key)
{
    Item* it = &items[item];
    DecrypterState* d = &computerStates[item].program.decrypter;
    if (key & KEY_CTRL) {
        const char c = Upper((char)(key & 0xFF));
        if (c == 'R') {
            for (int k = 0; k < ALPHABET_SIZE; k++)
                it->decrypterGuess[k] = -1;
            // Zero is no letter and no space, so with the aid idle the code below sets no guess,
            // drops the selection and redraws the cleared guesses.
            key = 0;
        } else if (c == 'P') {
            PrintDecrypterScreen(item);
            return;
        } else if (c == 'X') {
            it->program = COMPUTER_SHELL;
            for (int line = 0; line < COMPUTER_PROGRAM_LINES; line++)
                EmptyLine(item, line);
            return;
        } else {
            key &= 0xFF;
        }
    }
    const char c = Upper((char)(key & 0xFF));
    if (c == KEY_ENTER) {
        // Enter toggles the aid, and a timer of 0 means it is off. With 10 letters present, 5
        // guessed right and none wrong, the score is 0.5 and the wait 0.5 * 600 + 20 = 320 ticks.
        if (it->hintTimer == 0) {
            WriteScreenLine(item, LINE_AUTO, AUTO_TEXT);
            StreamScreenLine(item, LINE_AUTO);
            it->hintTimer = (int32_t)((1.0f - ScoreDecrypterGuesses(item)) * AUTO_TICKS_UNSOLVED + AUTO_TICKS_LEAST);
        } else {
            EmptyLine(item, LINE_AUTO);
            it->hintTimer = 0;
        }
    }
    if (it->hintTimer > 0)
        return;  // while the aid runs only Enter counts
    // A guess takes two keys. The first picks the cipher letter; the second stores its plain
    // letter, or clears it with a space, and ends the selection whatever it was. Q followed by E
    // puts 4 into slot 16. Two cipher letters may hold the same guess.
    if (d->selectedLetter < 0 || d->selectedLetter >= ALPHABET_SIZE) {
        d->selectedLetter = IsUpperLetter(c) ? c - 'A' : -1;
    } else {
        if (IsUpperLetter(c))
            it->decrypterGuess[d->selectedLetter] = c - 'A';
        else if (c == ' ')
            it->decrypterGuess[d->selectedLetter] = -1;
        d->selectedLetter = -1;
    }
    DrawDecrypterText(item);
}

// Counts the aid down by one per call and reveals a letter on the step from 1 to 0. The timer then
// rests at 0, so another letter needs another Enter.
void StepAutoDecrypt(int item)
{
    Item* it = &items[item];
    if (it->hintTimer <= 0)
        return;
    it->hintTimer -= 1;
    if (it->hintTimer != 0)
        return;
    int r = vl_rand() % ALPHABET_SIZE;
    // Draws plain letters until one is in the text and has no guess. The bound ends the search
    // when all present letters are guessed; the last draw is then used as it is and can replace a
    // guess with the true letter.
    for (int draws = 1; draws < AUTO_MAX_DRAWS; draws++) {
        const int k = Cipher(it, r);
        if (it->decrypterUsed[k] != 0 && it->decrypterGuess[k] == -1)
            break;
        r = vl_rand() % ALPHABET_SIZE;
    }
    it->decrypterGuess[Cipher(it, r)] = r;
    DrawDecrypterText(item);
    EmptyLine(item, LINE_AUTO);
}

// Joins the visible rows, each followed by a newline, into one text for the document item. The
// buffer suffices as long as COMPUTER_LINE_TEXT plus the newline is no more than COMPUTER_COLUMNS.
void PrintComputerScreen(int documentItem, int computer)
{
    const Item* it = &items[computer];
    char text[COMPUTER_VISIBLE_LINES * COMPUTER_COLUMNS + 1];
    int n = 0;
    for (int k = 0; k < COMPUTER_VISIBLE_LINES; k++) {
        // Rows form a ring, and the mask wraps past the last one to row 0; this works only while
        // COMPUTER_LINES is a power of two.
        const int line = (it->topLine + k) & (COMPUTER_LINES - 1);
        const size_t length = strnlen(it->screenText[line], COMPUTER_LINE_TEXT);
        std::memcpy(text + n, it->screenText[line], length);
        n += (int)length;
        text[n++] = '\n';
    }
    text[n] = 0;
    SetDiskText(documentItem, text);
}

// Returns the new memo's item index, or -1. A computer without a corporation, or whose corporation
// has used up its prints, is refused without a message; a failed item creation shows one.
int PrintDecrypterScreen(int item)
{
    Item* it = &items[item];
    const int corporation = it->officeLink;
    if (!IsCorporationIndex(corporation))
        return -1;
    int32_t* prints = &corporationPools[corporation].words[POOL_PRINT_COUNT];
    if (*prints > MAX_PRINTS_BEFORE)
        return -1;
    const Mat3 rotation = it->rotation;
    const Vec3 at = {it->position.x + 0.5f * rotation.m[0], it->position.y + 0.5f * rotation.m[1],
                     it->position.z + 0.5f * rotation.m[2]};
    const int memo = vl_CreateItem(ITEM_MEMO, &at, nullptr, &rotation);
    if (memo < 0) {
        // No memo, no print: the player sees that it failed and the
        // corporation keeps its print.
        vl_debug_log("Computer %d: no item free for a printed memo", item);
        WriteScreenLine(item, LINE_AUTO, PRINT_FAILED_TEXT);
        StreamScreenLine(item, LINE_AUTO);
        return -1;
    }
    PrintComputerScreen(memo, item);
    *prints += 1;
    items[memo].asleep = 1;
    return memo;
}
