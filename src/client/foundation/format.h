// The library's own text formatter. Texts drawn by the drawing layer and the
// HUD carry "/" codes instead of printf's "%":
//
//   "//"  one "/"                      "/l"  64-bit signed, decimal
//   "/i"  32-bit signed, decimal       "/L"  64-bit unsigned, decimal
//   "/u"  32-bit unsigned, decimal     "/f"  double, 3 decimals ("%.3f")
//   "/x"  32-bit, upper-case hex       "/h"  double, 7 decimals ("%.7f")
//   "/I"  32-bit signed with comma     "/b"  32-bit, 32 binary digits
//         groups (at most three:       "/c"  low byte as a character;
//         2147483647 -> 2147,483,647)        nothing when the value is 0
//   "/s"  NUL-terminated string
//
// A slash before any other character is dropped and that character is then
// copied as ordinary text ("/z" gives "z"); every other character, "%"
// included, is copied unchanged, so "$/i(+/i%)" prints "$12(+3%)".
//
// Arguments travel as an array of 64-bit slots, one per code that takes an
// argument, in the order of the codes: 32-bit codes read the low 32 bits of
// their slot, "/l" and "/L" the whole slot, "/f" and "/h" the slot's bits as
// a double, "/s" the slot as a pointer. Build slots with the ZDArg* helpers
// below, or gather them from a C variable argument list with
// ZDCollectFormatArgs (that is what the variadic fronts do).
//
// Limits:
// - Each expansion is produced in a FORMAT_SCRATCH_SIZE scratch area first,
//   so one expansion (a long "/s" string in particular) is cut to
//   FORMAT_SCRATCH_SIZE - 1 characters.
// - The limit is tested once per format character, before it is handled:
//   an expansion that begins while fewer than `limit` characters are written
//   is copied whole. The output can therefore run past `limit` by less than
//   one expansion, and `out` must hold ZDFormatBufferSize(limit) bytes
//   (limit + FORMAT_SCRATCH_SIZE). With limit 1, "/s" of "hello" gives
//   "hello" and 5.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

constexpr int FORMAT_SCRATCH_SIZE = 1024;
// Slots the variadic fronts gather; codes beyond this read as 0 / empty.
constexpr int FORMAT_MAX_ARGS = 64;

// Bytes an output buffer needs for a limit: the limit, one whole expansion
// that begins just below it, and the NUL.
constexpr int ZDFormatBufferSize(int limit) { return limit + FORMAT_SCRATCH_SIZE; }

// The limit of ZDFormat, and the size of the buffer it writes into.
constexpr int FORMAT_FORMAT_LIMIT = 1024;
constexpr int FORMAT_FORMAT_SIZE = ZDFormatBufferSize(FORMAT_FORMAT_LIMIT);
// ZDFormatThousands output with its NUL: "2,147,483,647" is the longest
// (negative values print without groups, "-2147483648" is shorter).
constexpr int FORMAT_THOUSANDS_SIZE = 14;

using ZDFormatSlot = uint64_t;

// ---- Slot builders ----------------------------------------------------------
inline ZDFormatSlot ZDArgInt(int32_t value) { return (ZDFormatSlot)(uint32_t)value; }
inline ZDFormatSlot ZDArgUInt(uint32_t value) { return (ZDFormatSlot)value; }
inline ZDFormatSlot ZDArgInt64(int64_t value) { return (ZDFormatSlot)value; }
inline ZDFormatSlot ZDArgUInt64(uint64_t value) { return value; }
inline ZDFormatSlot ZDArgDouble(double value)
{
    ZDFormatSlot slot;
    memcpy(&slot, &value, sizeof slot);
    return slot;
}
inline ZDFormatSlot ZDArgString(const char* text) { return (ZDFormatSlot)(uintptr_t)text; }

// ---- Formatting -------------------------------------------------------------

// Expands format into out (the limit as described above, then a NUL; out
// holds ZDFormatBufferSize(limit) bytes) and returns the number of
// characters written, the NUL not counted. A null or
// empty format gives "" and 0; a negative limit counts as 0. `args` may be
// null when the format has no codes; a code without a slot then reads 0 (a
// null "/s" pointer prints nothing).
int ZDFormatText(char* out, const char* format, int limit, const ZDFormatSlot* args);

// The same with the number of slots in `args`: codes past argCount read 0.
int ZDFormatTextCounted(char* out, const char* format, int limit, const ZDFormatSlot* args,
                        int argCount);

// Number of argument slots the codes of format consume.
int ZDCountFormatArgs(const char* format);

// Reads the variable arguments that belong to format's codes into slots (at
// most maxSlots of them; "/i" "/u" "/x" "/I" "/b" "/c" take an int, "/l" "/L"
// a 64-bit integer, "/f" "/h" a double, "/s" a const char*). Returns the
// number of slots filled. The caller owns ap (va_start/va_end).
int ZDCollectFormatArgs(const char* format, va_list ap, ZDFormatSlot* slots, int maxSlots);

// Variadic front: formats into out with a limit of FORMAT_FORMAT_LIMIT, so
// out must hold FORMAT_FORMAT_SIZE bytes. Returns out.
char* ZDFormat(char* out, const char* format, ...);

// Writes value in decimal with comma groups of three (up to four groups:
// 1000000000 -> "1,000,000,000"); values below 1000, every negative value
// included, print plainly. out holds FORMAT_THOUSANDS_SIZE bytes.
void ZDFormatThousands(char* out, int value);
