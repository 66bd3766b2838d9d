// Shared fixture of the audio tests: every test starts from the start-up
// state with audio "on" for the voice starts (no device is opened; the
// mixer is run by hand) and ends with the voices and the codec freed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/reset_everything.h"
#include "audio/audio_engine.h"
#include "audio/hrtf.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "world/binary_io.h"

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        outputDevice = 1;
    }
    void TearDown() override
    {
        outputDevice = 0;
        DestroyVoiceCodec();
        ResetEverything();
    }
};

// An HRTF file image written with the same layout the reader walks.
inline std::vector<uint8_t> HrtfImage(HrtfFile* file)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    StreamHrtfFile(&s, file);
    std::vector<uint8_t> bytes(buffer.data, buffer.data + buffer.size);
    FreeByteBuffer(&buffer);
    return bytes;
}

// A small data set: E elevations with az azimuths each, a unit impulse at
// tap 31 (the newest input) scaled by a head shadow, louder for the left
// ear when the source is on the left (azimuth past a half turn).
inline void MakeShadowHrtf(HrtfFile* f, int elevations, int azimuths)
{
    *f = HrtfFile{};
    f->rate = 48000;
    f->taps = HRTF_MAX_TAPS;
    f->elevations = elevations;
    int r = 0;
    for (int e = 0; e < elevations; e++) {
        f->azimuths[e] = azimuths;
        for (int a = 0; a < azimuths; a++, r++) {
            // sin of the azimuth angle: +1 at a quarter turn (right), -1 at
            // three quarters (left).
            const double side = std::sin(2.0 * 3.14159265358979 * a / azimuths);
            const double gain = 0.65 - 0.35 * side;   // the left ear hears the left side
            f->coefficients[r * HRTF_MAX_TAPS + HRTF_MAX_TAPS - 1] = (int16_t)(gain * 32767);
            f->delays[r] = (uint8_t)(side > 0 ? 20 * side : 0);
        }
    }
}
