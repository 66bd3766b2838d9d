// The library text formatter: "/" codes expanded from 64-bit argument slots.
//
// Sections:
//   CODE TABLE        which letters are codes and what slot they read
//   EXPANSIONS        one code's text, produced in the scratch area
//   FORMATTING LOOP   ZDFormatText and the variadic front
//   THOUSANDS         ZDFormatThousands
#include "foundation/format.h"

#include <cstdio>

namespace {

// ============================================================================
// CODE TABLE
// ============================================================================

enum SlotKind
{
    SLOT_NOT_A_CODE, // "/" followed by this letter is dropped
    SLOT_NONE,       // "//": a code without an argument
    SLOT_INT32,
    SLOT_INT64,
    SLOT_DOUBLE,
    SLOT_POINTER,
};

SlotKind CodeSlotKind(char letter)
{
    switch (letter) {
    case '/':
        return SLOT_NONE;
    case 'i': case 'u': case 'x': case 'I': case 'b': case 'c':
        return SLOT_INT32;
    case 'l': case 'L':
        return SLOT_INT64;
    case 'f': case 'h':
        return SLOT_DOUBLE;
    case 's':
        return SLOT_POINTER;
    default:
        return SLOT_NOT_A_CODE;
    }
}

// ============================================================================
// EXPANSIONS
// ============================================================================

// Every expansion goes through one scratch area of FORMAT_SCRATCH_SIZE bytes;
// its length is kept below that size, so nothing is ever written past it.
struct Scratch
{
    char text[FORMAT_SCRATCH_SIZE];
    int length;
};

// Decimal digits of value, written backwards from `end`; returns the start.
char* WriteDecimalBackwards(char* end, uint64_t value)
{
    do {
        *--end = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void SetDecimal(Scratch& s, uint64_t magnitude, bool negative)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* start = WriteDecimalBackwards(end, magnitude);
    if (negative)
        *--start = '-';
    s.length = (int)(end - start);
    memcpy(s.text, start, (size_t)s.length);
}

void SetSigned(Scratch& s, int64_t value)
{
    // Magnitude in unsigned arithmetic so that INT64_MIN has one.
    const uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
    SetDecimal(s, magnitude, value < 0);
}

void SetPrintf(Scratch& s, const char* conversion, double value)
{
    const int written = snprintf(s.text, sizeof s.text, conversion, value);
    s.length = written < 0 ? 0 : (written < FORMAT_SCRATCH_SIZE ? written : FORMAT_SCRATCH_SIZE - 1);
}

// "%d,%.3d,%.3d" style: a leading group printed whole, then groups of three
// digits with leading zeros.
void SetGrouped(Scratch& s, const int* groups, int groupCount)
{
    SetSigned(s, groups[0]);
    for (int g = 1; g < groupCount; ++g) {
        const int v = groups[g];
        s.text[s.length++] = ',';
        s.text[s.length++] = (char)('0' + v / 100);
        s.text[s.length++] = (char)('0' + v / 10 % 10);
        s.text[s.length++] = (char)('0' + v % 10);
    }
}

// "/I": at most three groups, so from one thousand million up the millions
// part is printed whole (2147483647 -> "2147,483,647").
void SetThousands32(Scratch& s, int32_t v)
{
    if (v > 999999) {
        const int groups[3] = {v / 1000000, v / 1000 % 1000, v % 1000};
        SetGrouped(s, groups, 3);
    } else if (v >= 1000) {
        const int groups[2] = {v / 1000, v % 1000};
        SetGrouped(s, groups, 2);
    } else {
        SetSigned(s, v);
    }
}

void SetHex(Scratch& s, uint32_t v)
{
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = HEX_DIGITS[v & 0xF];
        v >>= 4;
    } while (v != 0);
    s.length = count;
    for (int k = 0; k < count; ++k)
        s.text[k] = digits[count - 1 - k];
}

void SetBinary(Scratch& s, uint32_t v)
{
    for (int bit = 31; bit >= 0; --bit)
        s.text[31 - bit] = (v >> bit) & 1 ? '1' : '0';
    s.length = 32;
}

void SetString(Scratch& s, const char* text)
{
    // A string longer than the scratch area is cut, never copied past it.
    s.length = text ? (int)strnlen(text, FORMAT_SCRATCH_SIZE - 1) : 0;
    if (s.length > 0)
        memcpy(s.text, text, (size_t)s.length);
}

double SlotAsDouble(ZDFormatSlot slot)
{
    double value;
    memcpy(&value, &slot, sizeof value);
    return value;
}

// Produces the text of one code that takes a slot.
void Expand(Scratch& s, char letter, ZDFormatSlot slot)
{
    const uint32_t low = (uint32_t)slot;
    s.length = 0;
    switch (letter) {
    case 'i': SetSigned(s, (int32_t)low); break;
    case 'u': SetDecimal(s, low, false); break;
    case 'x': SetHex(s, low); break;
    case 'I': SetThousands32(s, (int32_t)low); break;
    case 'l': SetSigned(s, (int64_t)slot); break;
    case 'L': SetDecimal(s, slot, false); break;
    case 'f': SetPrintf(s, "%.3f", SlotAsDouble(slot)); break;
    case 'h': SetPrintf(s, "%.7f", SlotAsDouble(slot)); break;
    case 'b': SetBinary(s, low); break;
    case 'c':
        // 0 gives nothing (the slot is still used). A zero low byte of another
        // value gives nothing too: a NUL inside the text would end it.
        if ((low & 0xFF) != 0) {
            s.text[0] = (char)(low & 0xFF);
            s.length = 1;
        }
        break;
    case 's': SetString(s, (const char*)(uintptr_t)slot); break;
    default: break;
    }
}

} // namespace

// ============================================================================
// FORMATTING LOOP
// ============================================================================

int ZDFormatTextCounted(char* out, const char* format, int limit, const ZDFormatSlot* args,
                        int argCount)
{
    if (!out)
        return 0;
    if (limit < 0)
        limit = 0;
    if (!args)
        argCount = 0;
    if (!format || format[0] == '\0') {
        out[0] = '\0';
        return 0;
    }

    Scratch scratch;
    int i = 0;
    int n = 0;
    int slotIndex = 0;
    // The limit is checked once per format character, before it is handled:
    // an expansion that starts below the limit is copied whole (the caller's
    // buffer has room for one expansion past the limit).
    while (n < limit) {
        const char c = format[i];
        if (c == '/') {
            const char letter = format[i + 1];
            const SlotKind kind = CodeSlotKind(letter);
            if (kind == SLOT_NONE) {
                out[n++] = '/';
                ++i;
            } else if (kind != SLOT_NOT_A_CODE) {
                const ZDFormatSlot slot =
                    (argCount < 0 || slotIndex < argCount) ? args[slotIndex] : 0;
                ++slotIndex;
                Expand(scratch, letter, slot);
                memcpy(out + n, scratch.text, (size_t)scratch.length);
                n += scratch.length;
                ++i;
            }
            // Any other letter: the slash is dropped and the letter is read
            // as ordinary text on the next pass (a final lone slash vanishes).
        } else {
            out[n++] = c;
        }
        ++i;
        if (format[i] == '\0')
            break;
    }
    out[n] = '\0';
    return n;
}

int ZDFormatText(char* out, const char* format, int limit, const ZDFormatSlot* args)
{
    // Callers that build their own slots are trusted to give one per code.
    return ZDFormatTextCounted(out, format, limit, args, args ? -1 : 0);
}

int ZDCountFormatArgs(const char* format)
{
    if (!format)
        return 0;
    int count = 0;
    for (int i = 0; format[i] != '\0'; ++i) {
        if (format[i] != '/')
            continue;
        const SlotKind kind = CodeSlotKind(format[i + 1]);
        if (kind == SLOT_NOT_A_CODE)
            continue;
        if (kind != SLOT_NONE)
            ++count;
        ++i; // past the code letter
    }
    return count;
}

int ZDCollectFormatArgs(const char* format, va_list ap, ZDFormatSlot* slots, int maxSlots)
{
    if (!format || !slots)
        return 0;
    int count = 0;
    for (int i = 0; format[i] != '\0' && count < maxSlots; ++i) {
        if (format[i] != '/')
            continue;
        const SlotKind kind = CodeSlotKind(format[i + 1]);
        if (kind == SLOT_NOT_A_CODE)
            continue;
        ++i;
        switch (kind) {
        case SLOT_INT32: slots[count++] = ZDArgInt(va_arg(ap, int)); break;
        case SLOT_INT64: slots[count++] = ZDArgInt64(va_arg(ap, long long)); break;
        case SLOT_DOUBLE: slots[count++] = ZDArgDouble(va_arg(ap, double)); break;
        case SLOT_POINTER: slots[count++] = ZDArgString(va_arg(ap, const char*)); break;
        default: break;
        }
    }
    return count;
}

char* ZDFormat(char* out, const char* format, ...)
{
    ZDFormatSlot slots[FORMAT_MAX_ARGS];
    va_list ap;
    va_start(ap, format);
    const int count = ZDCollectFormatArgs(format, ap, slots, FORMAT_MAX_ARGS);
    va_end(ap);
    ZDFormatTextCounted(out, format, FORMAT_FORMAT_LIMIT, slots, count);
    return out;
}

// ============================================================================
// THOUSANDS
// ============================================================================

void ZDFormatThousands(char* out, int value)
{
    if (!out)
        return;
    // Unlike "/I" this prints a fourth group.
    if (value > 999999999)
        snprintf(out, FORMAT_THOUSANDS_SIZE, "%d,%03d,%03d,%03d", value / 1000000000,
                 value / 1000000 % 1000, value / 1000 % 1000, value % 1000);
    else if (value > 999999)
        snprintf(out, FORMAT_THOUSANDS_SIZE, "%d,%03d,%03d", value / 1000000, value / 1000 % 1000,
                 value % 1000);
    else if (value > 999)
        snprintf(out, FORMAT_THOUSANDS_SIZE, "%d,%03d", value / 1000, value % 1000);
    else
        snprintf(out, FORMAT_THOUSANDS_SIZE, "%d", value);
}
