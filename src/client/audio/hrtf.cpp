// The HRTF data set file: a bounded reader, the symmetric right ear.
#include "audio/hrtf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/safe_file.h"
#include "world/binary_io.h"

// Turns one data set file into per-ear filter and delay tables indexed by elevation and azimuth.
// ZDLoadHrtf reads the whole file into memory and ParseHrtf decodes it through StreamHrtfFile into
// a staging record. Only a record that passes every check is copied to the tables, after which the
// right ear is mirrored from the left. hrtfAvailable is raised last, while hrtfLoaded only says
// that an attempt was made.
int32_t hrtfRate;
int32_t hrtfTaps;
int32_t hrtfElevations;
int32_t hrtfAzimuths[HRTF_MAX_ELEVATIONS];
int16_t hrtfCells[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][HRTF_MAX_TAPS][2];
float hrtfFloatCells[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][HRTF_MAX_TAPS][2];
int32_t hrtfDelays[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][2];
int32_t hrtfLoaded;
int32_t hrtfAvailable;

namespace {

// The largest file the tables can hold: header, counts, coefficients, delays.
constexpr int64_t HRTF_MAX_FILE_BYTES = 14 + HRTF_MAX_ELEVATIONS +
                                        (int64_t)HRTF_MAX_ELEVATIONS * HRTF_MAX_AZIMUTHS * (2 * HRTF_MAX_TAPS + 1);

// Static because its coefficients alone take 1 MB, a heavy load for a stack; parses therefore
// share it and must not overlap.
HrtfFile parsedFile;

// Needs elevations already checked against HRTF_MAX_ELEVATIONS, since it indexes azimuths without
// a bound of its own.
int32_t CountResponses(const HrtfFile* file)
{
    int32_t n = 0;
    for (int e = 0; e < file->elevations; e++)
        n += file->azimuths[e];
    return n;
}

// An elevation without azimuths or with more than the tables hold (an
// elevation the file ended before reads as none).
bool AzimuthCountsBad(const HrtfFile* file)
{
    for (int e = 0; e < file->elevations && e < HRTF_MAX_ELEVATIONS; e++)
        if (file->azimuths[e] < 1 || file->azimuths[e] > HRTF_MAX_AZIMUTHS)
            return true;
    return false;
}

}  // namespace

void StreamHrtfFile(BinaryStream* s, HrtfFile* file)
{
    StreamBytes(s, file->header, HRTF_HEADER_BYTES);
    StreamInt32(s, &file->rate);
    // The counts are single bytes in the file but 32-bit in the record, so they pass through
    // locals that serve both reading and writing.
    uint8_t taps = (uint8_t)file->taps, elevations = (uint8_t)file->elevations;
    StreamBytes(s, &taps, 1);
    StreamBytes(s, &elevations, 1);
    file->taps = taps;
    file->elevations = elevations;
    // The counts are stored before this test so that ParseHrtf can quote the bad values in its log
    // line.
    if (taps < 1 || taps > HRTF_MAX_TAPS || elevations < 1 || elevations > HRTF_MAX_ELEVATIONS) {
        FailStream(s);
        return;
    }
    for (int e = 0; e < file->elevations; e++) {
        uint8_t count = (uint8_t)file->azimuths[e];
        StreamBytes(s, &count, 1);
        file->azimuths[e] = count;
        if (count < 1 || count > HRTF_MAX_AZIMUTHS) {
            FailStream(s);
            return;
        }
    }
    // With both counts capped at 128, n is at most 16384, which is what the coefficient and delay
    // arrays hold.
    const int32_t n = CountResponses(file);
    StreamInt16Array(s, file->coefficients, (int64_t)n * file->taps);
    StreamBytes(s, file->delays, n);
}

void ResetHrtf()
{
    hrtfRate = 0;
    hrtfTaps = 0;
    hrtfElevations = 0;
    std::memset(hrtfAzimuths, 0, sizeof hrtfAzimuths);
    ZDClearTable(hrtfCells, sizeof hrtfCells);
    ZDClearTable(hrtfFloatCells, sizeof hrtfFloatCells);
    std::memset(hrtfDelays, 0, sizeof hrtfDelays);
    hrtfLoaded = 0;
    hrtfAvailable = 0;
}

int ParseHrtf(const uint8_t* data, int64_t size)
{
    ResetHrtf();
    // Must follow ResetHrtf, which zeroes the mark.
    hrtfLoaded = HRTF_LOADED_MARK;
    BinaryStream s;
    BeginMemoryReader(&s, data, size);
    // Removes counts from an earlier parse, which the refusal messages below could otherwise
    // report.
    ZDClearTable(&parsedFile, sizeof parsedFile);
    StreamHrtfFile(&s, &parsedFile);
    if (s.error || StreamBytesLeft(&s) != 0) {
        const HrtfFile* f = &parsedFile;
        char why[128];
        // The order of these tests matters: CountResponses in the last branch relies on the ranges
        // checked before it. That branch's expected size, for 32 taps and two elevations of 1 and
        // 4 azimuths, is 14 + 2 + 5 * 65 = 341 bytes.
        if (size < HRTF_HEADER_BYTES + 6)
            std::snprintf(why, sizeof why, "its %lld bytes are too few for the header", (long long)size);
        else if (f->taps < 1 || f->taps > HRTF_MAX_TAPS || f->elevations < 1 || f->elevations > HRTF_MAX_ELEVATIONS)
            std::snprintf(why, sizeof why, "%d taps and %d elevations (1..%d and 1..%d)", (int)f->taps,
                          (int)f->elevations, HRTF_MAX_TAPS, HRTF_MAX_ELEVATIONS);
        else if (AzimuthCountsBad(f))
            std::snprintf(why, sizeof why, "an elevation has no azimuths or more than %d, or the file ends in the "
                          "azimuth counts", HRTF_MAX_AZIMUTHS);
        else
            std::snprintf(why, sizeof why, "%lld bytes where its counts make %lld", (long long)size,
                          (long long)(HRTF_HEADER_BYTES + 6 + f->elevations
                                      + (int64_t)CountResponses(f) * (f->taps * 2 + 1)));
        vl_debug_log("HRTF data set %s refused: %s (positional sound plays unfiltered)", HRTF_FILE_NAME, why);
        return 0;
    }
    const HrtfFile* f = &parsedFile;
    hrtfRate = f->rate;
    hrtfTaps = f->taps;
    hrtfElevations = f->elevations;
    // r counts responses in file order across elevations: after a first elevation of 1 azimuth, e
    // = 1, a = 2 is response 3, whose taps start at 3 * taps.
    int32_t r = 0;
    for (int e = 0; e < f->elevations; e++) {
        hrtfAzimuths[e] = f->azimuths[e];
        for (int a = 0; a < f->azimuths[e]; a++, r++) {
            // Taps beyond the file's count keep the zeros from ResetHrtf, so the mixer's fixed
            // 32-lane filter also works with shorter responses.
            for (int t = 0; t < f->taps; t++) {
                const int16_t c = f->coefficients[(int64_t)r * f->taps + t];
                hrtfCells[e][a][t][0] = c;
                hrtfFloatCells[e][a][t][0] = (float)c * (1.0f / 32768.0f);
            }
            int32_t delay = f->delays[r];
            hrtfDelays[e][a][0] = delay > HRTF_MAX_DELAY ? HRTF_MAX_DELAY : delay;
        }
    }
    // The right ear of azimuth a is the left ear of its mirror image (n - a).
    for (int e = 0; e < hrtfElevations; e++) {
        const int n = hrtfAzimuths[e];
        for (int a = 0; a < n; a++) {
            // The modulo keeps azimuth 0 its own mirror; with n = 4, azimuths 0, 1, 2, 3 map to 0,
            // 3, 2, 1. n is at least 1 here because smaller counts were refused.
            const int m = (n - a) % n;
            for (int t = 0; t < HRTF_MAX_TAPS; t++) {
                hrtfCells[e][m][t][1] = hrtfCells[e][a][t][0];
                hrtfFloatCells[e][m][t][1] = hrtfFloatCells[e][a][t][0];
            }
            hrtfDelays[e][m][1] = hrtfDelays[e][a][0];
        }
    }
    hrtfAvailable = 1;
    return 1;
}

void ZDLoadHrtf()
{
    ResetHrtf();
    hrtfLoaded = HRTF_LOADED_MARK;
    const char* why = nullptr;
    // The size limit also bounds the allocation below. A null file with no reason given returns
    // without a log line.
    FILE* file = OpenDataFile(HRTF_FILE_NAME, HRTF_MAX_FILE_BYTES, &why);
    if (file == nullptr) {
        if (why)
            LogFileRefusal("HRTF data set", HRTF_FILE_NAME, why);
        return;
    }
    const int64_t size = GetFileSize(file);
    if (size < 0) {
        vl_debug_log("HRTF data set %s could not be read", HRTF_FILE_NAME);
        std::fclose(file);
        return;
    }
    // The extra byte keeps the request above zero, where malloc may return null, so an empty file
    // still reaches ParseHrtf and is refused with a reason.
    uint8_t* bytes = (uint8_t*)std::malloc((size_t)size + 1);
    const size_t got = bytes != nullptr ? std::fread(bytes, 1, (size_t)size, file) : 0;
    std::fclose(file);
    // A short read is dropped here, as its missing tail would otherwise be reported as wrong
    // counts.
    if (bytes != nullptr && (int64_t)got == size)
        ParseHrtf(bytes, size);
    else
        vl_debug_log("HRTF data set %s could not be read", HRTF_FILE_NAME);
    // ParseHrtf has copied what it needs by now, and free accepts the null of a failed allocation.
    std::free(bytes);
}
