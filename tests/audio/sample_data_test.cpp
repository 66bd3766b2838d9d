/*
 * Checks the generated sample data on disk against the real loaders: the HRTF set is read whole
 * and parsed from memory, while the WAV files go through the sound loader into a slot, where their
 * resampled lengths are compared.
 */
#include <cstdlib>
#include <string>

#include "audio_fixture.h"
#include "support/temp_dir.h"

namespace {

class SampleSoundsTest : public AudioTest {
protected:
    // Without the environment variable the path is relative to the working directory, as in
    // "data/sound/ricochet08.wav".
    std::string DataPath(const std::string& name)
    {
        const char* dir = std::getenv("VELMORA_DATA_DIR");
        return std::string(dir != nullptr ? dir : "data") + "/" + name;
    }
};

TEST_F(SampleSoundsTest, TheSampleHrtfDataSetIsAccepted)
{
    const std::string bytes = ReadWholeFile(DataPath(HRTF_FILE_NAME));
    ASSERT_FALSE(bytes.empty()) << "run the sample data generator first";
    ASSERT_EQ(ParseHrtf((const uint8_t*)bytes.data(), (int64_t)bytes.size()), 1);
    EXPECT_EQ(hrtfTaps, 32);
    EXPECT_EQ(hrtfElevations, 9);
    // Row 4 is the middle of nine elevations; 24 azimuths are 15 degrees apart, so index 6 below
    // is 90 degrees.
    EXPECT_EQ(hrtfAzimuths[4], 24);
    // Level and to the right (a quarter turn): the right ear is the louder
    // and the earlier one.
    EXPECT_GT(hrtfCells[4][6][31][1], hrtfCells[4][6][31][0]);
    EXPECT_GT(hrtfDelays[4][6][0], hrtfDelays[4][6][1]);
    // Each elevation has its own azimuth count, so the inner bound changes by row.
    for (int e = 0; e < hrtfElevations; e++)
        for (int a = 0; a < hrtfAzimuths[e]; a++)
            ASSERT_LE(hrtfDelays[e][a][0], HRTF_MAX_DELAY);
}

TEST_F(SampleSoundsTest, TheSampleSoundsLoadAtTheirRates)
{
    struct Case {
        const char* name;
        int32_t frames;
    };
    const Case cases[] = {
        {"4cylinder.wav", 16384},            // 48000 Hz, whole periods
        {"carcrash01.wav", 28800},           // 22050 Hz: 0.6 s becomes 28800 samples
        {"glassbreak01.wav", 14400},         // 96000 Hz: every second sample of 0.3 s
        {"ak47_fire06.wav", 12000},          // 24000 Hz
        {"ricochet08.wav", 14400},
        {"factorywhistle.wav", 72000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reloads slot 7, so its state must be checked before the next pass.
        ZDLoadWav(7, DataPath(std::string("sound/") + c.name).c_str(), 10.0f);
        ASSERT_EQ(soundSlots[7].loaded, 1);
        EXPECT_NEAR(soundSlots[7].frames, c.frames, 2);
    }
}

}  // namespace
