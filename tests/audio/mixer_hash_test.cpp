// The mixer's output pinned bit for bit: 64 moving voices (pool voices and
// talkers, a looping sound and a ring) through the head-related filter for
// 40 blocks, the blocks hashed and compared with the hash the mixer gave
// before any speed work. A faster mixer must give the very same samples.
#include <cmath>
#include <vector>

#include "audio_fixture.h"
#include "support/table_hash.h"

namespace {

class MixerHashTest : public AudioTest
{
};

// The filter set the mixer benchmark uses: 9 elevations of 16 azimuths, 32
// taps, a different delay per azimuth.
void LoadHashHrtf()
{
    static HrtfFile f;
    f = HrtfFile{};
    f.taps = 32;
    f.elevations = 9;
    int r = 0;
    for (int e = 0; e < 9; e++) {
        f.azimuths[e] = 16;
        for (int a = 0; a < 16; a++, r++) {
            for (int t = 0; t < 32; t++)
                f.coefficients[r * 32 + t] = (int16_t)(1000 - 30 * t + a);
            f.delays[r] = (uint8_t)a;
        }
    }
    const std::vector<uint8_t> image = HrtfImage(&f);
    ParseHrtf(image.data(), (int64_t)image.size());
}

}  // namespace

TEST_F(MixerHashTest, SixtyFourMovingVoicesMixBitIdentical)
{
    LoadHashHrtf();
    ASSERT_NE(hrtfAvailable, 0);
    std::vector<int16_t> pcm(100000);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(8000 * std::sin((double)i * 0.05));
    ZDSetSoundPcm16(1, (int32_t)pcm.size() * 2, pcm.data(), 10.0f);
    ZDCreateSoundRing(TALKER_RING_FIRST_SLOT, 6.0f);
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
