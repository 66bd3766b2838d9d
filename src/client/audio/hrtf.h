// The head-related impulse responses the spatialiser filters each ear with:
// one data set file, read once at audio start-up, left ear stored, right ear
// derived by left-right symmetry.
#pragma once

#include <cstdint>

struct BinaryStream;

constexpr int HRTF_MAX_TAPS = 32;
constexpr int HRTF_MAX_ELEVATIONS = 128;
constexpr int HRTF_MAX_AZIMUTHS = 128;
constexpr int HRTF_HEADER_BYTES = 8;
// A delay beyond this would read the 64-entry ear-delay ring past its own
// newest sample (the ring index is masked, one more sample is read for the
// fraction).
constexpr int HRTF_MAX_DELAY = 62;
constexpr int32_t HRTF_LOADED_MARK = 127;
constexpr const char* HRTF_FILE_NAME = "default-48000.mhr";

// The data set as stored in the file (left ear only).
struct HrtfFile
{
    uint8_t header[HRTF_HEADER_BYTES];
    int32_t rate;
    int32_t taps;                                   // T, 1..32
    int32_t elevations;                             // E, 1..128
    int32_t azimuths[HRTF_MAX_ELEVATIONS];          // per elevation, 1..128
    int16_t coefficients[HRTF_MAX_ELEVATIONS * HRTF_MAX_AZIMUTHS * HRTF_MAX_TAPS];  // N x T
    uint8_t delays[HRTF_MAX_ELEVATIONS * HRTF_MAX_AZIMUTHS];                       // N
};

extern int32_t hrtfRate;
extern int32_t hrtfTaps;
extern int32_t hrtfElevations;
extern int32_t hrtfAzimuths[HRTF_MAX_ELEVATIONS];
// [elevation][azimuth][tap][ear]: ear 0 left, 1 right; taps past T stay 0.
extern int16_t hrtfCells[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][HRTF_MAX_TAPS][2];
extern float hrtfFloatCells[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][HRTF_MAX_TAPS][2];
extern int32_t hrtfDelays[HRTF_MAX_ELEVATIONS][HRTF_MAX_AZIMUTHS][2];
extern int32_t hrtfLoaded;      // HRTF_LOADED_MARK once loading ran, found or not
extern int32_t hrtfAvailable;   // 1 when a data set was accepted

// The file layout, walked by the reader and by the sample data writer. Sets
// the stream's error flag on counts out of range (T 1..32, E 1..128, each
// azimuth count 1..128) before any table-sized read.
void StreamHrtfFile(BinaryStream* s, HrtfFile* file);
// Parses a whole file image into the tables; 1 accepted, 0 refused (one log
// line; the tables are left empty). Bytes after the delays refuse the file.
int ParseHrtf(const uint8_t* data, int64_t size);
// Reads HRTF_FILE_NAME from the current folder (found or not, marks loaded).
void ZDLoadHrtf();
// Every count and response back to 0, nothing loaded.
void ResetHrtf();
