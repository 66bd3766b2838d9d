#pragma once

#include <cstdint>

// Small services of the library: the name order of every sorted name list,
// a processor feature test, the library's 64-bit millisecond clock and a
// registry of named numbers.

// ---- Name order -------------------------------------------------------------

// Compares two NUL-terminated names byte by byte as unsigned bytes: -1, 0 or 1.
// "B" sorts before "a", "file10" before "file2", a prefix before longer names.
int ZDCompareNames(const char* a, const char* b);

// The same order with untyped arguments, so it serves both as a direct
// comparison and as the std::qsort comparator over fixed-size name records
// (each record starting with its NUL-terminated name).
int CompareNames(const void* a, const void* b);

// ---- Processor --------------------------------------------------------------

// 1 when the processor reports SSE4.1 (CPUID leaf 1, ECX bit 19), else 0.
int ZDHasSse41();

// ---- Library clock ----------------------------------------------------------

// Starts (or restarts) the library clock; the drawing layer's start-up calls it.
void ZDStartClock();

// Milliseconds since ZDStartClock, truncated; 0 when the clock was never
// started. Monotonic: never decreases.
uint64_t ZDMilliseconds();

// Back to "never started".
void ZDResetClock();

// ---- Named values -----------------------------------------------------------

constexpr int NAMED_VALUE_CAPACITY = 128;
constexpr int NAMED_VALUE_NAME_SIZE = 128;

constexpr int NAMED_VALUE_INT = 0;
constexpr int NAMED_VALUE_FLOAT = 1;

struct NamedValue {
    char name[NAMED_VALUE_NAME_SIZE];
    int32_t kind; // NAMED_VALUE_INT or NAMED_VALUE_FLOAT
    int32_t intValue;
    float floatValue;
};

extern NamedValue namedValues[NAMED_VALUE_CAPACITY];
extern int namedValueCount;

// Stores value under name. One record per (name, kind): an int and a float may
// share a name. When the table is full a new name is dropped while existing
// names still update. A name that does not fit a record (128 bytes or more)
// is dropped.
void ZDSetNamedInt(const char* name, int value);
void ZDSetNamedFloat(const char* name, float value);

// Index of the record of that name and kind, or -1.
int ZDFindNamedValue(const char* name, int kind);

// Empties the registry.
void ResetNamedValues();
