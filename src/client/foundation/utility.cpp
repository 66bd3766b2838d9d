/*
 * Orders names, tests the processor, counts milliseconds and keeps a table of named numbers; the
 * four parts share no state. The clock stores one start count and subtracts it from a fresh
 * monotonic reading, so ZDStartClock has to run before ZDMilliseconds gives anything but 0. Both
 * setters of named numbers go through ClaimNamedValue, which reuses the record ZDFindNamedValue
 * finds or appends one behind the first namedValueCount records.
 */
#include "foundation/utility.h"

#include <cstring>
#include <ctime>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

// ---- Name order -------------------------------------------------------------

int ZDCompareNames(const char* a, const char* b)
{
    const unsigned char* pa = (const unsigned char*)a;
    const unsigned char* pb = (const unsigned char*)b;
    // Testing only a for its NUL is enough: when b ends first, its 0 differs from *pa and stops
    // the loop. The bytes under the pointers then decide, so "ab" against "abc" compares 0 with
    // 'c' and gives -1.
    while (*pa != 0 && *pa == *pb) {
        ++pa;
        ++pb;
    }
    if (*pa < *pb)
        return -1;
    if (*pa > *pb)
        return 1;
    return 0;
}

int CompareNames(const void* a, const void* b)
{
    return ZDCompareNames((const char*)a, (const char*)b);
}

// ---- Processor --------------------------------------------------------------

int ZDHasSse41()
{
#if defined(__i386__) || defined(__x86_64__)
    const unsigned int SSE41_BIT = 1u << 19;
    // Leaf 1 may be asked for only when the highest basic leaf reaches it.
    if (__get_cpuid_max(0, nullptr) < 1)
        return 0;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return (ecx & SSE41_BIT) ? 1 : 0;
#else
    return 0;
#endif
}

// ---- Library clock ----------------------------------------------------------

namespace {

// The counter is CLOCK_MONOTONIC in nanoseconds.
constexpr uint64_t LIBRARY_CLOCK_FREQUENCY = 1000000000ull;

// All zeros is the never-started state, which ZDResetClock restores.
struct LibraryClock {
    int started;
    uint64_t frequency;
    uint64_t startCount;
};

LibraryClock libraryClock = {};

uint64_t ReadMonotonicNanoseconds()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

} // namespace

void ZDStartClock()
{
    libraryClock.started = 1;
    libraryClock.frequency = LIBRARY_CLOCK_FREQUENCY;
    libraryClock.startCount = ReadMonotonicNanoseconds();
}

uint64_t ZDMilliseconds()
{
    if (!libraryClock.started || libraryClock.frequency == 0)
        return 0;
    const uint64_t elapsed = ReadMonotonicNanoseconds() - libraryClock.startCount;
    // Split so that elapsed * 1000 cannot overflow with a nanosecond counter.
    const uint64_t f = libraryClock.frequency;
    // With f = 1000000000, an elapsed count of 2500000000 gives 2 * 1000 + 500, so 2500.
    return (elapsed / f) * 1000 + (elapsed % f) * 1000 / f;
}

void ZDResetClock() { libraryClock = LibraryClock{}; }

// ---- Named values -----------------------------------------------------------

NamedValue namedValues[NAMED_VALUE_CAPACITY];
int namedValueCount = 0;

int ZDFindNamedValue(const char* name, int kind)
{
    // ClaimNamedValue appends a pair only after this search has failed, so its records hold each
    // pair once and the last match is also the first.
    int found = -1;
    for (int i = 0; i < namedValueCount; ++i) {
        if (namedValues[i].kind == kind && strcmp(namedValues[i].name, name) == 0)
            found = i;
    }
    return found;
}

namespace {

// The record for (name, kind), made when missing; -1 when it cannot be made.
int ClaimNamedValue(const char* name, int kind)
{
    const int found = ZDFindNamedValue(name, kind);
    if (found >= 0)
        return found;
    const size_t length = strlen(name);
    // A name may have at most 127 characters, because its NUL needs the last byte.
    if (length >= (size_t)NAMED_VALUE_NAME_SIZE || namedValueCount >= NAMED_VALUE_CAPACITY)
        return -1;
    NamedValue& record = namedValues[namedValueCount];
    memset(&record, 0, sizeof record);
    memcpy(record.name, name, length + 1);
    record.kind = kind;
    // The new record is counted in only once it is filled; the value returned is its own index.
    return namedValueCount++;
}

} // namespace

void ZDSetNamedInt(const char* name, int value)
{
    const int index = ClaimNamedValue(name, NAMED_VALUE_INT);
    if (index < 0)
        return;
    namedValues[index].kind = NAMED_VALUE_INT;
    namedValues[index].intValue = value;
}

void ZDSetNamedFloat(const char* name, float value)
{
    const int index = ClaimNamedValue(name, NAMED_VALUE_FLOAT);
    if (index < 0)
        return;
    namedValues[index].kind = NAMED_VALUE_FLOAT;
    namedValues[index].floatValue = value;
}

void ResetNamedValues()
{
    memset(namedValues, 0, sizeof namedValues);
    namedValueCount = 0;
}
