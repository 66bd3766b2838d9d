// The texts of the files World mode hands out (secret files, decoys, briefs,
// intel documents), each with an optional letter code for the decrypter.
#pragma once

#include <cstdint>

constexpr int FILE_CONTENTS = 8192;
constexpr int FILE_CONTENT_TEXT_SIZE = 1024;
constexpr int ALPHABET_SIZE = 26;
constexpr int ALPHABET_SWAPS = 1024;

struct FileContent
{
    int32_t inUse;
    char text[FILE_CONTENT_TEXT_SIZE];   // NUL-terminated
    int32_t coded;                       // 1 once it has a letter code
    int32_t alphabet[ALPHABET_SIZE];     // plain letter L shows as alphabet[L]
};

extern FileContent fileContents[FILE_CONTENTS];

// Claims the first free record (in use, not coded, empty text); -1 when full.
int ClaimFileContent();
// Copies the text (cut to 1023 characters) into the record.
void SetFileContentText(int content, const char* text);
// A new random letter code for the record: identity, then 1024 swaps of
// rand % 26 (i) and rand % 26 (j). The in-use word is not tested.
void ShuffleComputerAlphabet(int content);
// Every record free but record 0, which never names a content (the reset's
// state of the table).
void ResetFileContents();
