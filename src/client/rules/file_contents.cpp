// File contents and letter codes.
#include "rules/file_contents.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "foundation/invariant.h"

// Hands out slots of a fixed table of texts by index; a slot is claimed first, then given its text
// and, if it is to be coded, a shuffled alphabet.
FileContent fileContents[FILE_CONTENTS];

int ClaimFileContent()
{
    for (int i = 0; i < FILE_CONTENTS; i++) {
        FileContent* c = &fileContents[i];
        if (c->inUse)
            continue;
        c->inUse = 1;
        c->coded = 0;
        c->text[0] = 0;
        return i;
    }
    return -1;
}

void SetFileContentText(int content, const char* text)
{
    VL_ASSERT_INDEX(content, FILE_CONTENTS);
    std::strncpy(fileContents[content].text, text, FILE_CONTENT_TEXT_SIZE - 1);
    // strncpy writes no zero when the text fills the space, so the last byte is set here.
    fileContents[content].text[FILE_CONTENT_TEXT_SIZE - 1] = 0;
}

void ShuffleComputerAlphabet(int content)
{
    VL_ASSERT_INDEX(content, FILE_CONTENTS);
    FileContent* c = &fileContents[content];
    c->coded = 1;
    // Starts with each letter standing for itself and then only swaps, so no letter is lost or
    // doubled.
    for (int i = 0; i < ALPHABET_SIZE; i++)
        c->alphabet[i] = i;
    for (int n = 0; n < ALPHABET_SWAPS; n++) {
        const int i = vl_rand() % ALPHABET_SIZE;
        const int j = vl_rand() % ALPHABET_SIZE;
        const int32_t t = c->alphabet[i];
        c->alphabet[i] = c->alphabet[j];
        c->alphabet[j] = t;
    }
}

void ResetFileContents()
{
    ZDClearTable(fileContents, sizeof fileContents);
    // Slot 0 is taken from the start, so claims begin at slot 1.
    fileContents[0].inUse = 1;
}
