/*
 * Builds the mixer's input from formulas, so repeated loads use the same filter values and
 * samples. The filter set is written to memory as a file would be and then parsed from those
 * bytes.
 */
#include "support/mixer_scene.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/hrtf.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "world/binary_io.h"

void LoadMixerTestHrtf()
{
    static HrtfFile f;
    f = HrtfFile{};
    f.taps = 32;
    f.elevations = 9;
    int r = 0;
    for (int e = 0; e < 9; e++) {
        f.azimuths[e] = 16;
        for (int a = 0; a < 16; a++, r++) {
            // r runs on across elevations: elevation 2, azimuth 3 is response 35, starting at
            // coefficient 1120.
            for (int t = 0; t < 32; t++)
                f.coefficients[r * 32 + t] = (int16_t)(1000 - 30 * t + a);
            f.delays[r] = (uint8_t)a;
        }
    }
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    StreamHrtfFile(&s, &f);
    ParseHrtf(buffer.data, buffer.size);
    FreeByteBuffer(&buffer);
}

void LoadMixerTestSounds()
{
    std::vector<int16_t> pcm(100000);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(8000 * std::sin((double)i * 0.05));
    // The size is in bytes, two per sample: 200000.
    ZDSetSoundPcm16(1, (int32_t)pcm.size() * 2, pcm.data(), 10.0f);
    ZDCreateSoundRing(TALKER_RING_FIRST_SLOT, 6.0f);
}
