// The settings text reader and writer: key-and-value text files such as
// config.txt, the game-mode rule files, the server's admin and ban lists
// and its readme.
//
// One whole file at a time is loaded into the shared textBuffer. The key of a
// setting (SerializeConfigInt / SerializeConfigString) counts only where it
// starts a line, so "name=" is never found inside "servername=" nor in a
// value that holds another key's text; SeekTextKey, which the list readers
// use, finds its text anywhere from textCursor. Values are read from the
// cursor on. Reads stop at textLength, never at a NUL.
//
//   LoadTextFile("config.txt");
//   SerializeConfigInt(&screenWidth, "screenwidth=", nullptr, 0);
//
// The writer puts one value per line: the key (which carries its own "=")
// immediately followed by the value and CR LF.
//
// Everything here is process-wide, not re-entrant and for the main thread
// only: one buffer, one cursor, and whoever loaded last owns them.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int TEXT_BUFFER_SIZE = 1048576;            // text bytes + NUL
constexpr int TEXT_MAX_LENGTH = TEXT_BUFFER_SIZE - 1; // longer files are cut
constexpr int TEXT_NUMBER_SCRATCH_SIZE = 256;        // number token + NUL
constexpr int FILE_COPY_BUFFER_SIZE = 131072;        // LoadFileCopy bytes + NUL
constexpr int FILE_COPY_LINE_SIZE = 520;             // name line appended per copy
// The renderer's text of shader info logs (written to "shaderoutput.txt").
constexpr int SHADER_OUTPUT_TEXT_SIZE = 0x40040;

extern char textBuffer[TEXT_BUFFER_SIZE];
extern int textLength;  // bytes of text in textBuffer
extern int textCursor;  // read position; a failed search leaves it past the end
extern char textNumberScratch[TEXT_NUMBER_SCRATCH_SIZE];
extern char fileCopyBuffer[FILE_COPY_BUFFER_SIZE];
// NUL-terminated; the renderer clears it and appends info logs, LoadFileCopy
// appends one line per file. Append through AppendShaderOutputText.
extern char shaderOutputText[SHADER_OUTPUT_TEXT_SIZE];

// ---- Loading ----------------------------------------------------------------

// What LoadTextFile found.
constexpr int TEXT_FILE_READ = 0;        // read whole
constexpr int TEXT_FILE_MISSING = 1;     // no such file (or no name)
constexpr int TEXT_FILE_NOT_REGULAR = 2; // a folder, FIFO, device or socket: not opened
constexpr int TEXT_FILE_UNREADABLE = 3;  // there, but it could not be opened or read to its end
constexpr int TEXT_FILE_CUT = 4;         // longer than TEXT_MAX_LENGTH: the rest was not read

// Loads the file (binary, no line-end translation) into textBuffer: at most
// TEXT_MAX_LENGTH bytes (a longer file is cut there), then a NUL. A file that
// cannot be opened gives textLength 0: the old bytes stay but nothing can be
// found. textCursor becomes 0 in every case. Returns one of TEXT_FILE_...;
// for TEXT_FILE_NOT_REGULAR and TEXT_FILE_UNREADABLE textLoadError holds the
// errno.
int LoadTextFile(const char* fileName);
extern int textLoadError;

// The direct fill used by the chat commands: copies text (cut to
// TEXT_MAX_LENGTH bytes) with its NUL into textBuffer, sets textLength to its
// length and textCursor to 0.
void SetTextBufferText(const char* text);

// ---- Searching and reading --------------------------------------------------

// 1 when key matches the text at textCursor (byte for byte, case-sensitive,
// only as far as textLength), else 0. The cursor stays.
int TextMatchesAtCursor(const char* key);

// Moves textCursor to just after the next occurrence of key at or after the
// cursor. Returns 1 when at least one character follows the key; 0 when the
// key is absent (the cursor is then past the end) or ends the text.
int SeekTextKey(const char* key);

// As SeekTextKey, but only an occurrence that starts a line (at the start
// of the text, after a UTF-8 byte order mark that an editor put there, or
// right after CR or LF) counts.
int SeekTextLineKey(const char* key);

// 1 when the text begins with the UTF-8 byte order mark (EF BB BF).
constexpr int TEXT_BYTE_ORDER_MARK_SIZE = 3;
int TextStartsWithByteOrderMark();

// The line (from 1) that holds byte offset of the text; CR LF, LF and CR
// each end a line. An offset past the text gives the line after the last.
int TextLineAt(int offset);

// Number token: skips every character that is neither a digit nor '-' (line
// ends included), then copies the run of digits and '-' (at most 255) into
// textNumberScratch, moving textCursor past it.
// ReadTextInt converts the token like "%d" ("12-3" gives 12); values beyond
// int are clamped; a token with no number ("", "-", "--4") gives 0.
int ReadTextInt();
// The token through ParseDigitsUnsigned ("555-1234" gives 5551234).
uint32_t ReadTextUnsigned();
// The digits among the first 16 characters of text, in their order, as a
// 32-bit unsigned decimal; more than fits is clamped to UINT32_MAX; no digit
// gives 0.
uint32_t ParseDigitsUnsigned(const char* text);
// The token as a 64-bit unsigned decimal; clamped to UINT64_MAX, a negative
// number gives 0, no number gives 0.
uint64_t ReadTextUInt64();
// Skips to the next digit, '-' or '.', copies the run of those and converts
// it like "%f"; no number gives 0.
float ReadTextFloat();

// ---- Key-by-key serialisation -------------------------------------------------
// writing != 0: writes "<key><value>\r\n" to file (nothing when file is null).
// writing == 0: when SeekTextLineKey(key) finds the key at a line start, the
// value is read after it; a missing key leaves the value as it was.
// textCursor is 0 afterwards, and textKeyLine holds the line of the key (0
// when it was not found); after an integer, textNumberScratch holds the token
// it was read from.
extern int textKeyLine;

void SerializeConfigInt(int* value, const char* key, FILE* file, int writing);
// Reading copies the rest of the key's line (up to CR, LF or the end of the
// text, blanks and "=" kept) cut to size - 1 characters, then a NUL.
// Writing writes the text of the buffer up to its NUL (or size bytes).
void SerializeConfigString(char* text, const char* key, int size, FILE* file, int writing);

// ---- Whole-file copies ------------------------------------------------------

// Appends "<fileName>\r\n" to shaderOutputText, then returns a heap copy
// (malloc; the caller frees it with free) of the whole file with a NUL after
// it. Returns null, having allocated nothing, when the file cannot be opened
// or is longer than FILE_COPY_BUFFER_SIZE - 1 bytes (a cut source would be
// worse than none).
char* LoadFileCopy(const char* fileName);

// Appends text to shaderOutputText as far as it fits, keeping the NUL.
void AppendShaderOutputText(const char* text);

// Current length of shaderOutputText (up to its NUL).
int ShaderOutputTextLength();

// Empties the text buffer, the copy buffer and shaderOutputText and puts
// the cursor at 0 (the start-up state).
void ClearTextFileState();
