#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio_fixture.h"
#include "support/temp_dir.h"

namespace {

class SoundSlotTest : public AudioTest {};

TEST_F(SoundSlotTest, TheResamplerRepeatsOrSkipsSourceSamplesByTruncation)
{
    // 22050 Hz, one second: 48000 samples, each source sample held 2 or 3 times.
    std::vector<int16_t> source(22050);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = (int16_t)(i % 30000);
    const int32_t frames = ResampledFrameCount(22050, 22050);
    ASSERT_EQ(frames, 48000);
    std::vector<float> out((size_t)frames);
    ResampleTruncating(source.data(), 22050, 22050, out.data(), frames);
    int run = 1;
    for (int32_t i = 1; i < frames; i++) {
        if (out[(size_t)i] == out[(size_t)i - 1]) {
            run++;
            continue;
        }
        EXPECT_TRUE(run == 2 || run == 3) << "at " << i << " run " << run;
        // The next source sample follows, none is skipped.
        EXPECT_FLOAT_EQ(out[(size_t)i] - out[(size_t)i - 1], 1.0f / 32768.0f);
        run = 1;
    }
    EXPECT_FLOAT_EQ(out[0], 0.0f);
        // The single-precision position falls a few samples short by the end.
    EXPECT_NEAR(out[(size_t)frames - 1] * 32768.0f, 22049.0f, 16.0f);

    // 96000 Hz keeps every second sample.
    std::vector<int16_t> fast(1000);
    for (size_t i = 0; i < fast.size(); i++)
        fast[i] = (int16_t)(i * 3);
    ASSERT_EQ(ResampledFrameCount(1000, 96000), 500);
    std::vector<float> half(500);
    ResampleTruncating(fast.data(), 1000, 96000, half.data(), 500);
    for (int i = 0; i < 500; i++)
        ASSERT_FLOAT_EQ(half[(size_t)i], (float)(2 * i * 3) / 32768.0f) << i;
}

// Power of one frequency in a signal (Goertzel).
double PowerAt(const int16_t* x, int n, double f)
{
    const double w = 2 * M_PI * f / 48000, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; i++) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST_F(SoundSlotTest, KeypadTonesMixTheirTwoFrequenciesAndDecayAtTheEnd)
{
    static int16_t tone[BUSY_TONE_FRAMES];
    struct Case {
        int k;
        double column, row;
        int32_t length;
    };
    const Case cases[] = {
        {5, 1336, 770, 16384}, {0, 1336, 941, 16384}, {1, 1209, 697, 16384}, {3, 1477, 697, 16384},
        {7, 1209, 852, 16384}, {9, 1477, 852, 16384}, {10, 480, 620, 22050},
    };
    const double others[] = {480, 620, 697, 770, 852, 941, 1209, 1336, 1477};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        ASSERT_EQ(MakeKeypadTone(c.k, tone), c.length);
        // The start, before the single-precision phases drift: both sines at 8192.
        for (int32_t i = 0; i < 256; i++) {
            const double expected =
                std::sin(2 * M_PI * c.column * i / 48000) * 8192 + std::sin(2 * M_PI * c.row * i / 48000) * 8192;
            ASSERT_NEAR(tone[i], expected, 3.0) << i;
        }
        // Over the whole tone only its two frequencies carry power.
        const double column = PowerAt(tone, c.length, c.column), row = PowerAt(tone, c.length, c.row);
        EXPECT_NEAR(column / row, 1.0, 0.1);
        for (double f : others) {
            if (f != c.column && f != c.row) {
                EXPECT_LT(PowerAt(tone, c.length, f), column / 100) << f;
            }
        }
    }
    // The last 32 samples fall by 0.9 each: the last is 0.9^31 of the
    // undamped sum of the two sines (at the phases the tone has reached).
    MakeKeypadTone(5, tone);
    const int last = 16383;
    int peak = 0;
    for (int i = last - 200; i < last - 32; i++)
        peak = std::max(peak, std::abs((int)tone[i]));
    EXPECT_GT(peak, 8000);
    for (int i = last - 31; i <= last; i++)
        EXPECT_LE(std::abs((int)tone[i]), (int)(16384 * std::pow(0.9, i - (last - 31))) + 1) << i;
    EXPECT_LE(std::abs((int)tone[last]), (int)(16384 * std::pow(0.9, 31)) + 1);
}

TEST_F(SoundSlotTest, SynthesizedSlotsAreLoadedWithTheirReferenceDistance)
{
    keypadToneFirstSlot = 40;
    engineToneFirstSlot = 60;
    SynthesizeSounds(45, 0.25f);
    EXPECT_EQ(soundSlots[45].loaded, 1);
    EXPECT_EQ(soundSlots[45].frames, 16384);
    EXPECT_FLOAT_EQ(soundSlots[45].refDistance, 0.25f);
    SynthesizeSounds(50, 0.25f);
    EXPECT_EQ(soundSlots[50].frames, 22050);
    SynthesizeSounds(62, 32.0f);
    EXPECT_EQ(soundSlots[62].frames, 65536);
    SynthesizeSounds(51, 1.0f);   // between the groups: nothing
    SynthesizeSounds(64, 1.0f);
    EXPECT_EQ(soundSlots[51].loaded, 0);
    EXPECT_EQ(soundSlots[64].loaded, 0);
}

TEST_F(SoundSlotTest, EngineTonesLoopWithoutAStep)
{
    static int16_t tone[ENGINE_TONE_FRAMES];
    for (int k = 0; k < ENGINE_TONE_COUNT; k++) {
        SCOPED_TRACE(k);
        MakeEngineTone(k, tone);
        int largestStep = 0;
        long energy = 0;
        for (int i = 1; i < ENGINE_TONE_FRAMES; i++) {
            largestStep = std::max(largestStep, std::abs(tone[i] - tone[i - 1]));
            energy += std::abs((int)tone[i]);
        }
        EXPECT_GT(energy / ENGINE_TONE_FRAMES, 100) << "the tone is not silent";
        // The join (last -> first) is no larger a step than the tone makes
        // anywhere inside.
        EXPECT_LE(std::abs(tone[0] - tone[ENGINE_TONE_FRAMES - 1]), largestStep);
    }
    // Train and car tones differ; A and B differ by B's noisy feedback.
    static int16_t other[ENGINE_TONE_FRAMES];
    MakeEngineTone(0, tone);
    MakeEngineTone(1, other);
    EXPECT_NE(std::memcmp(tone, other, sizeof tone), 0);
}

// Samples of each engine tone at points spread over the loop (the first
// stored, inside the first pass's stored part, the join of the two passes,
// the last): each step (sawtooth, feedback, ladder, gain) moves them.
TEST_F(SoundSlotTest, EngineToneSamplesAtPointsOfTheLoop)
{
    static int16_t tone[ENGINE_TONE_FRAMES];
    const int at[6] = {0, 5000, 16383, 16384, 40001, 65535};
    const int expected[ENGINE_TONE_COUNT][6] = {
        {17724, -1755, 17946, 17724, -8520, 17946},   // A: a steady loop, 1024 samples long
        {21528, 15855, 17796, 17832, 10965, 21483},   // B: the noisy feedback never repeats
        {15466, 320, 15360, 15466, 13200, 15360},     // the train
        {17724, -1755, 17946, 17724, -8520, 17946},   // D: as A
    };
    for (int k = 0; k < ENGINE_TONE_COUNT; k++) {
        MakeEngineTone(k, tone);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(tone[at[i]], expected[k][i]) << "tone " << k << " sample " << at[i];
    }
}

TEST_F(SoundSlotTest, RingFillWrapsAroundTheRing)
{
    ZDCreateSoundRing(2048, 6.0f);
    EXPECT_EQ(soundSlots[2048].frames, SOUND_RING_FRAMES);
    struct Case {
        int32_t write, play, fill;
    };
    const Case cases[] = {
        {3840, 0, 3840}, {100, 0x40000 - 860, 960}, {0, 0, 0}, {5, 10, -5}, {0x20000, 0, 0x20000},
    };
    for (const Case& c : cases) {
        soundSlots[2048].writePos = c.write;
        soundSlots[2048].playPos = c.play;
        EXPECT_EQ(ZDSoundRingFill(2048), c.fill) << c.write << " " << c.play;
    }
}

TEST_F(SoundSlotTest, OnlySixteenBitMonoWavFilesLoad)
{
    // A WAV image: RIFF header, fmt chunk, data chunk.
    auto wav = [](int channels, int rate, int bits, int samples) {
        std::vector<uint8_t> b;
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { b.push_back((uint8_t)v); b.push_back((uint8_t)(v >> 8)); };
        const uint32_t dataBytes = (uint32_t)(samples * channels * bits / 8);
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        u32(36 + dataBytes);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        u32(16);
        u16(1);
        u16((uint16_t)channels);
        u32((uint32_t)rate);
        u32((uint32_t)(rate * channels * bits / 8));
        u16((uint16_t)(channels * bits / 8));
        u16((uint16_t)bits);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(dataBytes);
        for (uint32_t i = 0; i < dataBytes; i++)
            b.push_back((uint8_t)(i * 7));
        return b;
    };
    std::vector<uint8_t> good = wav(1, 24000, 16, 100);
    ZDLoadWavMemory(3, good.data(), (int)good.size(), 10.0f);
    EXPECT_EQ(soundSlots[3].loaded, 1);
    EXPECT_EQ(soundSlots[3].frames, 200);
    EXPECT_FLOAT_EQ(soundSlots[3].refDistance, 10.0f);
    EXPECT_FLOAT_EQ(soundSlots[3].samples[0], (float)(int16_t)(0 | (7 << 8)) / 32768.0f);

    // Sizes in the file never decide what is read or allocated: a data
    // chunk claiming 4 GB, a file cut inside its samples, samples before
    // their format, a chunk without samples.
    std::vector<uint8_t> huge = good;
    for (size_t i = 40; i < 44; i++)
        huge.at(i) = 0xF0;
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> noFormat = good;
    for (int i = 0; i < 4; i++)
        noFormat.at(12 + (size_t)i) = (uint8_t)"junk"[i];
    std::vector<uint8_t> noData = good;
    for (int i = 0; i < 4; i++)
        noData.at(36 + (size_t)i) = (uint8_t)"list"[i];
    const std::vector<uint8_t> refused[] = {wav(2, 24000, 16, 100), wav(1, 24000, 8, 100), huge, cut, noFormat,
                                            noData, std::vector<uint8_t>(good.begin(), good.begin() + 11)};
    for (const std::vector<uint8_t>& b : refused) {
        ZDLoadWavMemory(3, good.data(), (int)good.size(), 10.0f);
        ASSERT_EQ(soundSlots[3].loaded, 1);
        ZDLoadWavMemory(3, b.data(), (int)b.size(), 10.0f);
        EXPECT_EQ(soundSlots[3].loaded, 0) << b.size();
    }
    // A chunk the loader does not know is stepped over (with its pad byte).
    std::vector<uint8_t> extra(good.begin(), good.begin() + 36);
    extra.insert(extra.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    extra.insert(extra.end(), good.begin() + 36, good.end());
    ZDLoadWavMemory(3, extra.data(), (int)extra.size(), 10.0f);
    EXPECT_EQ(soundSlots[3].loaded, 1);
    EXPECT_EQ(soundSlots[3].frames, 200);
    // Slots past the table are ignored.
    ZDLoadWavMemory(SOUND_SLOT_COUNT, good.data(), (int)good.size(), 1.0f);
    LoadSound(-1, "x.wav", 1.0f);
}

}  // namespace

// Special files in place of a sound or the HRTF data set: one line each with
// the reason, nothing read (a 2 GB sparse sound is refused by its size), no
// wait on a FIFO.
TEST_F(SoundSlotTest, AFolderAFifoOrAHugeFileInPlaceOfASoundIsToldWithItsReason)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ASSERT_EQ(mkdir("sound", 0700), 0);
    ASSERT_EQ(mkfifo("sound/fifo.wav", 0600), 0);
    const int fd = open("sound/huge.wav", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)2147483648LL), 0);
    close(fd);
    ASSERT_EQ(mkdir(HRTF_FILE_NAME, 0700), 0);
    ResetWorldFileProblems();
    ZDLoadWav(3, "sound/fifo.wav", 1.0f);
    EXPECT_EQ(soundSlots[3].loaded, 0);
    EXPECT_STREQ(lastWorldFileProblem, "Sound sound/fifo.wav refused: it is not a regular file");
    ZDLoadWav(4, "sound/huge.wav", 1.0f);
    EXPECT_STREQ(lastWorldFileProblem,
                 "Sound sound/huge.wav refused: it has 2147483648 bytes, more than its format holds");
    ZDLoadWav(5, "sound/huge.wav", 1.0f);   // told once
    ZDLoadHrtf();
    EXPECT_EQ(hrtfAvailable, 0);
    EXPECT_EQ(std::string(lastWorldFileProblem),
              std::string("HRTF data set ") + HRTF_FILE_NAME + " refused: it is a folder");
    EXPECT_EQ(worldFileProblemCount, 3);
    ZDLoadWav(6, "sound/missing.wav", 1.0f);   // a missing sound says nothing
    EXPECT_EQ(worldFileProblemCount, 3);
    ResetWorldFileProblems();
    ASSERT_EQ(chdir(previous), 0);
}
