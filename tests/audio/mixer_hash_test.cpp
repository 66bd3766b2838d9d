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
