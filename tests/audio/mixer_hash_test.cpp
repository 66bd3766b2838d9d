// The mixer's output pinned bit for bit: 64 moving voices (pool voices and
// talkers, a looping sound and a ring) through the head-related filter for
// 40 blocks, the blocks hashed and compared with the hash the mixer gave
// before any speed work. A faster mixer must give the very same samples.

#include "audio_fixture.h"
#include "support/mixer_scene.h"
#include "support/table_hash.h"

namespace {

class MixerHashTest : public AudioTest
{
};

}  // namespace

TEST_F(MixerHashTest, SixtyFourMovingVoicesMixBitIdentical)
{
    LoadMixerTestHrtf();
    ASSERT_NE(hrtfAvailable, 0);
    LoadMixerTestSounds();
    for (int v = 0; v < 64; v++) {
        const Vec3 at{(float)(v % 8) * 3 - 12, (float)(v % 5) - 2, -(float)v};
        if (v < POOL_VOICE_COUNT) {
            const int index = ZDPlaySound(1, &at, 1.0f, 1.0f + 0.01f * (float)(v % 7), 1);
            ASSERT_GE(index, 0);
            mixerVoices[index].velocity = Vec3{0.1f * (float)(v % 3), 0, -0.05f * (float)(v % 2)};
        } else {
            ZDStartVoiceAt(v, TALKER_RING_FIRST_SLOT, &at, 1.0f, 1.0f, 1);
        }
    }
    static float out[2 * 1024];
    uint64_t hash = HashTableBytes(nullptr, 0);
    for (int block = 0; block < 40; block++) {
        for (int v = 0; v < 64; v++) {
            mixerVoices[v].position.x += 0.01f;
            mixerVoices[v].position.z += 0.5f * (float)(v % 4);
        }
        listeners[activeListener].position.x -= 0.25f;
        ZDMixFrames(out, 1024);
        hash = HashTableBytes(out, sizeof out, hash);
    }
    EXPECT_EQ(voicesMixed, 64);
    EXPECT_EQ(hash, 0xadace8e69a4c2abfull) << "0x" << std::hex << hash;
}

namespace {

// One run of the wider hash: voices swinging round the listener (the ear
// delays and the direction cells change inside a block), a one-shot that
// ends, loud voices whose filter inputs overflow 16 bits, and blocks whose
// length is no multiple of any vector width.
struct MixHashCase {
    const char* name;
    bool withFilter;
    int32_t frames;
    float volume;
    uint64_t hash;
};

uint64_t MixSwingingVoices(const MixHashCase& c)
{
    if (c.withFilter) {
        static HrtfFile f;
        MakeShadowHrtf(&f, 9, 16);
        // A tail on the responses so every lane of the filter carries sound.
        for (int r = 0; r < 9 * 16; r++)
            for (int t = 0; t < HRTF_MAX_TAPS - 1; t++)
                f.coefficients[r * HRTF_MAX_TAPS + t] = (int16_t)((t * 997 + r * 131) % 4001 - 2000);
        const std::vector<uint8_t> image = HrtfImage(&f);
        ParseHrtf(image.data(), (int64_t)image.size());
    }
    std::vector<int16_t> pcm(60000);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(12000 * std::sin((double)i * 0.031) + 9000 * std::sin((double)i * 0.47));
    ZDSetSoundPcm16(1, (int32_t)pcm.size() * 2, pcm.data(), 10.0f);
    ZDSetSoundPcm16(2, 2 * 5000, pcm.data(), 10.0f);
    for (int v = 0; v < 12; v++) {
        const Vec3 at{3.0f * std::cos((float)v), (float)(v % 3) - 1, 3.0f * std::sin((float)v)};
        const int index = ZDPlaySound(v == 5 ? 2 : 1, &at, c.volume, 1.0f + 0.07f * (float)(v % 4), v == 5 ? 0 : 1);
        EXPECT_GE(index, 0);
        mixerVoices[index].velocity = Vec3{0.3f * (float)(v % 3) - 0.3f, 0, 0.2f};
    }
    masterGain = 1.0f;
    std::vector<float> out(2 * (size_t)c.frames);
    uint64_t hash = HashTableBytes(nullptr, 0);
    // The same 30720 frames at every block length, past the lead-in.
    const int blocks = 30720 / c.frames;
    for (int block = 0; block < blocks; block++) {
        // Every voice circles the listener, a full turn in about 20000 frames.
        for (int v = 0; v < 12; v++) {
            const float angle = (float)v + 0.3f * (float)((block + 1) * c.frames) / 1024.0f;
            mixerVoices[v].position = Vec3{3.0f * std::cos(angle), (float)(v % 3) - 1, 3.0f * std::sin(angle)};
        }
        ZDMixFrames(out.data(), c.frames);
        hash = HashTableBytes(out.data(), out.size() * sizeof(float), hash);
    }
    return hash;
}

}  // namespace

TEST_F(MixerHashTest, SwingingVoicesMixBitIdenticalAtEveryBlockLengthWithAndWithoutFilter)
{
    const MixHashCase cases[] = {
        {"filtered, 1024 frames", true, 1024, 1.0f, 0xa11ebb82c1e0c77bull},
        {"filtered, 333 frames", true, 333, 1.0f, 0x6e021d97e82f4b74ull},
        {"filtered, 7 frames", true, 7, 1.0f, 0xba194dee66e31501ull},
        {"filtered, overflowing inputs", true, 517, 200000.0f, 0xdb06b0313046927bull},
        {"no data set, 1024 frames", false, 1024, 1.0f, 0x5fc9c074c83c01a7ull},
        {"no data set, 333 frames", false, 333, 1.0f, 0x7777846be3ca7ac0ull},
    };
    for (const MixHashCase& c : cases) {
        for (int wide = 0; wide < 2; wide++) {
            ResetEverything();
            outputDevice = 1;
            mixerWideFilter = wide;
            const uint64_t hash = MixSwingingVoices(c);
            EXPECT_EQ(hash, c.hash) << c.name << (wide ? ", wide" : ", narrow") << ": 0x" << std::hex << hash;
        }
    }
}
