// The library text scanner, plus the cursor helpers and number conversions it
// shares with the settings reader.
//
// Sections:
//   CONVERSIONS      scanf-like token conversions with clamping
//   CURSOR HELPERS   bounded file read, key search and token copy on any text
//   SCANNER          the scanBuffer state and its ZDScan* operations
#include "foundation/scan.h"

#include "foundation/safe_file.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/clear_table.h"

char scanBuffer[SCAN_BUFFER_SIZE];
int scanLength = 0;
int scanCursor = 0;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Optional blanks and sign as scanf takes them before a number; returns the
// index of the first digit position and sets negative.
int SkipBlanksAndSign(const char* text, bool* negative)
{
    int i = 0;
    while (IsBlank(text[i]))
        ++i;
    *negative = false;
    if (text[i] == '+' || text[i] == '-') {
        *negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Decimal digits from text[i] on, saturating at `cap`. Returns false when
// there is no digit at all.
bool ReadDigitsSaturating(const char* text, int i, uint64_t cap, uint64_t* out)
{
    if (!IsDigit(text[i]))
        return false;
    uint64_t value = 0;
    for (; IsDigit(text[i]); ++i) {
        const uint64_t digit = (uint64_t)(text[i] - '0');
        value = value > (cap - digit) / 10 ? cap : value * 10 + digit;
    }
    *out = value;
    return true;
}

int ClampedCursor(const int* cursor) { return *cursor < 0 ? 0 : *cursor; }

bool InTokenSet(char c, bool withPoint) { return IsDigit(c) || c == '-' || (withPoint && c == '.'); }

} // namespace

// ============================================================================
// CONVERSIONS
// ============================================================================

int ZDConvertInt(const char* text, int* out)
{
    if (!text)
        return 0;
    bool negative;
    const int start = SkipBlanksAndSign(text, &negative);
    uint64_t magnitude;
    // One above INT_MAX so that INT_MIN itself is reachable.
    if (!ReadDigitsSaturating(text, start, (uint64_t)INT_MAX + 1, &magnitude))
        return 0;
    if (negative)
        *out = magnitude > (uint64_t)INT_MAX ? INT_MIN : -(int)magnitude;
    else
        *out = magnitude > (uint64_t)INT_MAX ? INT_MAX : (int)magnitude;
    return 1;
}

int ZDConvertUInt64(const char* text, uint64_t* out)
{
    if (!text)
        return 0;
    bool negative;
    const int start = SkipBlanksAndSign(text, &negative);
    uint64_t value;
    if (!ReadDigitsSaturating(text, start, UINT64_MAX, &value))
        return 0;
    *out = negative ? 0 : value;
    return 1;
}

int ZDConvertUInt32(const char* text, uint32_t* out)
{
    if (!text)
        return 0;
    bool negative;
    const int start = SkipBlanksAndSign(text, &negative);
    uint64_t value;
    if (!ReadDigitsSaturating(text, start, UINT32_MAX, &value))
        return 0;
    *out = negative ? 0 : (uint32_t)value;
    return 1;
}

int ZDConvertFloat(const char* text, float* out)
{
    if (!text)
        return 0;
    int i = 0;
    while (IsBlank(text[i]))
        ++i;
    // from_chars takes a '-' but not a '+'.
    if (text[i] == '+' && text[i + 1] != '-' && text[i + 1] != '+')
        ++i;
    const char* first = text + i;
    const char* last = first + strlen(first);
    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(first, last, value);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    if (r.ec == std::errc::result_out_of_range) {
        // Like "%f": beyond the float range gives infinity, below it zero.
        const bool negative = *first == '-';
        double wide = 0.0;
        const std::from_chars_result rw = std::from_chars(first, last, wide);
        bool overflow;
        if (rw.ec == std::errc()) {
            overflow = std::fabs(wide) >= 1.0;
        } else {
            // Beyond even double: the exponent's sign tells which way.
            const char* exponent = first;
            while (exponent < r.ptr && *exponent != 'e' && *exponent != 'E')
                ++exponent;
            overflow = !(exponent + 1 < r.ptr && exponent[1] == '-');
        }
        const float magnitude = overflow ? INFINITY : 0.0f;
        value = negative ? -magnitude : magnitude;
    }
    *out = value;
    return 1;
}

// ============================================================================
// CURSOR HELPERS
// ============================================================================

size_t ZDReadFileBytes(FILE* file, char* buffer, size_t capacity)
{
    size_t total = 0;
    while (file && total < capacity) {
        const size_t got = fread(buffer + total, 1, capacity - total, file);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

int ZDTextMatchAt(const char* text, int length, int64_t pos, const char* word)
{
    if (!word)
        return 1;
    if (pos < 0)
        pos = 0;
    for (int64_t k = 0; word[k] != '\0'; ++k) {
        if (pos + k >= length || text[pos + k] != word[k])
            return 0;
    }
    return 1;
}

int ZDTextSkipTo(const char* text, int length, int* cursor, const char* word)
{
    const int64_t wordLength = word ? (int64_t)strlen(word) : 0;
    int64_t pos = ClampedCursor(cursor);
    while (pos < length && !ZDTextMatchAt(text, length, pos, word))
        ++pos;
    // On a miss the cursor lands past the end, so every later search fails.
    const int64_t next = pos + wordLength;
    *cursor = next > INT32_MAX ? INT32_MAX : (int)next;
    return next < length ? 1 : 0;
}

int ZDTextReadToken(const char* text, int length, int* cursor, char* token, bool withPoint)
{
    int c = ClampedCursor(cursor);
    while (c < length && !InTokenSet(text[c], withPoint))
        ++c;
    int k = 0;
    while (c < length && k < SCAN_TOKEN_MAX && InTokenSet(text[c], withPoint))
        token[k++] = text[c++];
    token[k] = '\0';
    if (c > *cursor)
        *cursor = c;
    return k;
}

// ============================================================================
// SCANNER
// ============================================================================

namespace {

// scanLength as a safe bound, whatever a caller stored in it.
int ScanEnd()
{
    if (scanLength < 0)
        return 0;
    return scanLength > SCAN_TEXT_MAX ? SCAN_TEXT_MAX : scanLength;
}

} // namespace

void ZDScanLoadFile(const char* path)
{
    scanLength = 0;
    scanCursor = 0;
    FILE* file = path ? ZDOpenRegularFile(path) : nullptr;
    if (!file) {
        scanBuffer[0] = '\0';
        return;
    }
    const size_t total = ZDReadFileBytes(file, scanBuffer, (size_t)SCAN_TEXT_MAX);
    fclose(file);
    scanBuffer[total] = '\0';
    scanLength = (int)total;
}

void ZDScanSetText(const char* text, int length)
{
    if (!text)
        length = 0;
    else if (length < 0)
        length = (int)strnlen(text, SCAN_TEXT_MAX);
    if (length > SCAN_TEXT_MAX)
        length = SCAN_TEXT_MAX;
    if (length > 0)
        memmove(scanBuffer, text, (size_t)length);
    scanBuffer[length] = '\0';
    scanLength = length;
    scanCursor = 0;
}

int ZDScanMatch(const char* word)
{
    return ZDTextMatchAt(scanBuffer, ScanEnd(), scanCursor, word);
}

int ZDScanSkipTo(const char* word)
{
    return ZDTextSkipTo(scanBuffer, ScanEnd(), &scanCursor, word);
}

int ZDScanInt()
{
    char token[SCAN_TOKEN_MAX + 1];
    ZDTextReadToken(scanBuffer, ScanEnd(), &scanCursor, token, false);
    int value = 0;
    ZDConvertInt(token, &value);
    return value;
}

void ZDScanFloat(float* out)
{
    char token[SCAN_TOKEN_MAX + 1];
    ZDTextReadToken(scanBuffer, ScanEnd(), &scanCursor, token, true);
    float value;
    if (out && ZDConvertFloat(token, &value))
        *out = value;
}

void ZDClearScanState()
{
    ZDClearTable(scanBuffer, sizeof scanBuffer);
    scanLength = 0;
    scanCursor = 0;
}
