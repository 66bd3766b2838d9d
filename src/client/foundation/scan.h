// The library text scanner: picks keyed numbers out of loosely formatted
// text (the character-width CSV files of the bitmap fonts). One text at a
// time sits in scanBuffer with a read cursor; a search moves the cursor to
// just after a literal key, and the number readers skip whatever stands
// between the cursor and the next number. There are no lines or columns.
//
//   ZDScanLoadFile("font/x.csv");
//   if (ZDScanSkipTo("Cell Height,")) height = ZDScanInt();
//
// A failed search leaves the cursor past the end, after which every search
// and read finds nothing. The settings files have a reader of their own
// (text_file.h), with its own buffer and cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Text bytes the buffer holds; one more byte keeps the NUL after them.
constexpr int SCAN_TEXT_MAX = 0xFFFFE;
constexpr int SCAN_BUFFER_SIZE = SCAN_TEXT_MAX + 1;
// Longest number token; a longer run of digits is read in pieces.
constexpr int SCAN_TOKEN_MAX = 255;

extern char scanBuffer[SCAN_BUFFER_SIZE];
extern int scanLength;  // text bytes in scanBuffer; 0 after a missing file
extern int scanCursor;  // read position; may lie past scanLength

// Loads at most SCAN_TEXT_MAX bytes of the file (a longer file is cut) and
// ends them with a NUL. A file that cannot be opened gives an empty text.
// The cursor becomes 0 in every case.
void ZDScanLoadFile(const char* path);

// Puts the first `length` bytes of text (cut to SCAN_TEXT_MAX) into the
// buffer as if loaded from a file; a negative length means up to the NUL.
void ZDScanSetText(const char* text, int length);

// 1 when the text at the cursor begins with the whole word (compared only as
// far as scanLength), else 0. The cursor stays. An empty word always matches.
int ZDScanMatch(const char* word);

// Moves the cursor to just after the next occurrence of word at or after the
// cursor (past the end when there is none). Returns 1 when at least one text
// byte follows the word, else 0: a key that ends the text counts as absent.
int ZDScanSkipTo(const char* word);

// Skips to the next digit or '-', reads the run of digits and '-' (at most
// SCAN_TOKEN_MAX characters) and converts it like "%d". A value outside int
// is clamped to INT_MIN / INT_MAX; a run that holds no number ("-", "--5")
// or no run at all gives 0.
int ZDScanInt();

// The same for real numbers: skips to the next digit, '-' or '.', reads the
// run of those and converts it like "%f". *out is left unchanged when the run
// holds no number.
void ZDScanFloat(float* out);

// Empties the buffer and puts the cursor at 0 (the start-up state).
void ZDClearScanState();

// ---- File reading shared with the settings reader ----------------------------

// Reads from the open file until end of file or until capacity bytes are in
// buffer, whichever comes first; returns the number of bytes read. Nothing is
// written past buffer[capacity - 1] and no NUL is added.
size_t ZDReadFileBytes(FILE* file, char* buffer, size_t capacity);

// ---- Cursor helpers shared with the settings reader ---------------------------
// They work on any text of `length` bytes with a caller-owned cursor and
// never read outside text[0 .. length). A cursor below 0 counts as 0.

// 1 when word matches text at pos (only as far as length), else 0.
int ZDTextMatchAt(const char* text, int length, int64_t pos, const char* word);
// The key search of ZDScanSkipTo on the given text and cursor. The cursor
// saturates at INT32_MAX instead of wrapping after endless failed searches.
int ZDTextSkipTo(const char* text, int length, int* cursor, const char* word);
// Skips to the first byte of the token set and copies the run of such bytes
// (at most SCAN_TOKEN_MAX) into token, which holds SCAN_TOKEN_MAX + 1 bytes,
// then a NUL. The set is digits and '-', plus '.' when withPoint is set.
// Returns the token length; the cursor ends just after the token.
int ZDTextReadToken(const char* text, int length, int* cursor, char* token, bool withPoint);

// ---- Token conversions shared with the settings reader ----------------------
// Each converts the longest prefix of text that forms a number in the way of
// the named scanf conversion and returns 1, or returns 0 (and leaves *out
// alone) when the text does not begin with a number. Values that do not fit
// are clamped to the type's range (a negative unsigned value gives 0).

// "%d": optional '+' or '-', then decimal digits.
int ZDConvertInt(const char* text, int* out);
// "%llu" for a 64-bit unsigned value.
int ZDConvertUInt64(const char* text, uint64_t* out);
// "%u" for a 32-bit unsigned value.
int ZDConvertUInt32(const char* text, uint32_t* out);
// "%f": decimal real number (no exponent in the tokens we read, but one is
// accepted). Beyond the float range gives +-infinity, as "%f" does.
int ZDConvertFloat(const char* text, float* out);
