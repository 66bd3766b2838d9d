// The audio's file readers fed arbitrary bytes: the first byte chooses the
// HRTF data set parser (whose counts must be checked before any table is
// filled) or the WAV loader (16-bit mono only, resampled into a slot). A
// refused input must leave nothing half loaded.

#include "audio/hrtf.h"
#include "audio/sound_slots.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 22))
        return 0;
    if (data[0] & 1) {
        if (ParseHrtf(data + 1, (int64_t)size - 1) == 0 && (hrtfAvailable != 0 || hrtfElevations != 0))
            __builtin_trap();
        // Every count the parser kept fits its table.
        if (hrtfTaps > HRTF_MAX_TAPS || hrtfElevations > HRTF_MAX_ELEVATIONS)
            __builtin_trap();
        for (int e = 0; e < hrtfElevations; e++)
            if (hrtfAzimuths[e] < 1 || hrtfAzimuths[e] > HRTF_MAX_AZIMUTHS)
                __builtin_trap();
    } else {
        ZDLoadWavMemory(5, data + 1, (int)size - 1, 10.0f);
        const SoundSlot* s = &soundSlots[5];
        if (s->loaded && (s->samples == nullptr || s->frames < 1))
            __builtin_trap();
        for (int32_t i = 0; s->loaded && i < s->frames; i++)
            if (!(s->samples[i] >= -1.0f && s->samples[i] < 1.0f))
                __builtin_trap();
    }
    return 0;
}
