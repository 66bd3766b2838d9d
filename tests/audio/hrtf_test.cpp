/*
 * Checks how a head-related data set is read from bytes into the mixer's lookup tables. Each test
 * fills an HrtfFile, turns it into a file image with HrtfImage, passes that to ParseHrtf and
 * inspects the global tables and counts it leaves. Between them the tests cover the mirroring that
 * derives the right ear from the left, padding and clamping, refusal of images whose counts and
 * size disagree, and the largest counts the tables hold.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "audio_fixture.h"
#include "support/captured_log.h"

namespace {

class HrtfTest : public AudioTest {};

// E = 1 with 4 azimuths, 2 taps: coefficients 100a + t, delays 10 + a.
HrtfFile* SmallFile()
{
    // The one static object is refilled on each call, so a test may alter it freely, but the
    // pointer's contents last only until the next call.
    static HrtfFile f;
    f = HrtfFile{};
    std::memcpy(f.header, "MinPHR02", 8);
    f.rate = 44100;
    f.taps = 2;
    f.elevations = 1;
    f.azimuths[0] = 4;
    for (int a = 0; a < 4; a++) {
        // Coefficients are packed by the file's own tap count, so direction a starts at a x 2
        // here, not at a x HRTF_MAX_TAPS.
        f.coefficients[a * 2] = (int16_t)(100 * a);
        f.coefficients[a * 2 + 1] = (int16_t)(100 * a + 1);
        f.delays[a] = (uint8_t)(10 + a);
    }
    return &f;
}

TEST_F(HrtfTest, TheRightEarIsTheMirroredLeftEar)
{
    const std::vector<uint8_t> bytes = HrtfImage(SmallFile());
    // 14 header bytes, 1 azimuth count, 2 bytes x 2 taps x 4 azimuths = 16, and 4 delays: 35 in
    // all.
    ASSERT_EQ(bytes.size(), 14u + 1 + 2 * 2 * 4 + 4);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    EXPECT_EQ(hrtfLoaded, HRTF_LOADED_MARK);
    EXPECT_EQ(hrtfRate, 44100);
    EXPECT_EQ(hrtfTaps, 2);
    EXPECT_EQ(hrtfElevations, 1);
    // Azimuth a's right ear is azimuth (4 - a) mod 4's left ear.
    const int mirror[4] = {0, 3, 2, 1};
    for (int a = 0; a < 4; a++) {
        SCOPED_TRACE(a);
        // The indices are elevation, azimuth, tap and ear, with ear 0 the left. For a = 1 the left
        // ear holds 100 and 101, and the right ear holds azimuth 3's 300 and 301.
        EXPECT_EQ(hrtfCells[0][a][0][0], 100 * a);
        EXPECT_EQ(hrtfCells[0][a][1][0], 100 * a + 1);
        EXPECT_EQ(hrtfCells[0][a][0][1], 100 * mirror[a]);
        EXPECT_EQ(hrtfCells[0][a][1][1], 100 * mirror[a] + 1);
        EXPECT_FLOAT_EQ(hrtfFloatCells[0][a][1][1], (100 * mirror[a] + 1) / 32768.0f);
        EXPECT_EQ(hrtfDelays[0][a][0], 10 + a);
        EXPECT_EQ(hrtfDelays[0][a][1], 10 + mirror[a]);
        // Taps past T stay 0.
        for (int t = 2; t < HRTF_MAX_TAPS; t++)
            EXPECT_EQ(hrtfCells[0][a][t][0], 0);
    }
}

TEST_F(HrtfTest, SixteenTapsLeaveTheRestZeroAndLongDelaysAreHeldInTheRing)
{
    HrtfFile* f = SmallFile();
    f->taps = 16;
    for (int i = 0; i < 4 * 16; i++)
        f->coefficients[i] = -7;
    // The largest value a delay byte can hold has to be clamped to HRTF_MAX_DELAY. It must show
    // twice: at azimuth 1's left ear and, through the mirroring, at azimuth 3's right ear.
    f->delays[1] = 255;
    const std::vector<uint8_t> bytes = HrtfImage(f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    // Tap 15 is the last one in the file; 16 and 31 are the first and last of the padding.
    EXPECT_EQ(hrtfCells[0][2][15][0], -7);
    EXPECT_EQ(hrtfCells[0][2][16][0], 0);
    EXPECT_EQ(hrtfCells[0][2][31][1], 0);
    EXPECT_EQ(hrtfDelays[0][1][0], HRTF_MAX_DELAY);
    EXPECT_EQ(hrtfDelays[0][3][1], HRTF_MAX_DELAY);
}

TEST_F(HrtfTest, FilesWhoseSizesDoNotFitAreRefusedWhole)
{
    const std::vector<uint8_t> good = HrtfImage(SmallFile());
    struct Case {
        const char* what;
        // In the 35-byte image, offset 12 is the tap count, 13 the elevation count and 14 the only
        // azimuth count.
        int offset;      // byte to overwrite, -1 none
        uint8_t value;
        int sizeChange;  // bytes cut (negative) or added
        const char* cause; // what the log line gives as the cause
    };
    // Shared by the three azimuth cases. Even 200 azimuths, which the data could not cover, must
    // be reported as a bad count and not as a size mismatch.
    const char* azimuths = "an elevation has no azimuths or more than 128, or the file ends in the azimuth counts";
    const Case cases[] = {
        {"no taps", 12, 0, 0, "0 taps and 1 elevations (1..32 and 1..128)"},
        {"33 taps", 12, 33, 0, "33 taps and 1 elevations (1..32 and 1..128)"},
        {"no elevation", 13, 0, 0, "2 taps and 0 elevations (1..32 and 1..128)"},
        {"129 elevations, one more than the tables hold", 13, 129, 0, "2 taps and 129 elevations (1..32 and 1..128)"},
        {"an elevation without azimuths", 14, 0, 0, azimuths},
        {"129 azimuths", 14, 129, 0, azimuths},
        {"200 azimuths, far beyond the data", 14, 200, 0, azimuths},
        {"one delay byte short", -1, 0, -1, "34 bytes where its counts make 35"},
        {"header only", -1, 0, -(int)good.size() + 8, "its 8 bytes are too few for the header"},
        {"empty", -1, 0, -(int)good.size(), "its 0 bytes are too few for the header"},
        {"a byte too many", -1, 0, 1, "36 bytes where its counts make 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        if (c.offset >= 0)
            bytes[(size_t)c.offset] = c.value;
        // Cuts the end off or pads it with zeros. The sum is done in int because sizeChange can be
        // negative.
        bytes.resize((size_t)((int)bytes.size() + c.sizeChange), 0);
        CapturedLog captured;
        const int parsed = ParseHrtf(bytes.data(), (int64_t)bytes.size());
        const std::string log = captured.Text();
        ASSERT_EQ(parsed, 0) << "accepted";
        // The line names the file and the cause, so its owner can mend it.
        const std::string line = std::string("HRTF data set default-48000.mhr refused: ") + c.cause
                                 + " (positional sound plays unfiltered)";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(hrtfAvailable, 0);
        EXPECT_EQ(hrtfElevations, 0);
        EXPECT_EQ(hrtfTaps, 0);
        // Azimuth 1 is checked because its first tap is 100 in the good image; azimuth 0's is 0
        // anyway and could not reveal a partly filled table.
        EXPECT_EQ(hrtfCells[0][1][0][0], 0);
    }
}

TEST_F(HrtfTest, TheLargestDataSetFitsTheTables)
{
    // Static because the coefficients alone take 128 x 128 x 32 x 2 bytes, a full megabyte, which
    // is a lot for the stack.
    static HrtfFile f;
    f = HrtfFile{};
    f.taps = 32;
    f.elevations = 128;
    for (int e = 0; e < 128; e++)
        f.azimuths[e] = 128;
    // Only the very last coefficient and delay are set, so a wrong stride or a table one entry
    // short would miss them.
    f.coefficients[128 * 128 * 32 - 1] = 1234;
    f.delays[128 * 128 - 1] = 5;
    const std::vector<uint8_t> bytes = HrtfImage(&f);
    ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    EXPECT_EQ(hrtfCells[127][127][31][0], 1234);
    // Azimuth 1's right ear mirrors azimuth (128 - 1) mod 128 = 127, the direction that holds the
    // marked value.
    EXPECT_EQ(hrtfCells[127][1][31][1], 1234);
    EXPECT_EQ(hrtfDelays[127][127][0], 5);
}

}  // namespace
