/*
 * Checks how PlaySoundAt sets the volume and refuses slots, and which slot PlayShotSound picks.
 * The fixture points the soundOutput and soundSlotLoaded hooks at functions of its own, so nothing
 * is played: each request ends up in the played list, which the tests then read.
 */
#include <vector>

#include "items/positional_sound.h"
#include "weapons_fixture.h"
#include "world/block_map.h"

namespace {

struct Played {
    int slot;
    float volume;
};
std::vector<Played> played;
// Returns a fixed 3, so a test can see that PlaySoundAt hands the output's result back to its
// caller.
int Record(int slot, const Vec3*, float volume, float, int)
{
    played.push_back({slot, volume});
    return 3;
}
int SlotsBelowTen(int slot) { return slot < 10; }

class PositionalSoundTest : public WeaponsTest {
protected:
    void SetUp() override
    {
        WeaponsTest::SetUp();
        // The list is global and would otherwise carry over the sounds of the test before.
        played.clear();
        soundOutput = Record;
        soundSlotLoaded = SlotsBelowTen;
    }
};

TEST_F(PositionalSoundTest, FarOrHiddenSoundsPlayAtHalfVolumeAndLoudOnesAreCut)
{
    FlatGround();
    soundListenerPosition = Vec3{0, 10, 0};
    struct Case {
        Vec3 at;
        float volume;
        float heard;
    };
    const Case cases[] = {
        {{0, 10, 128.0f}, 0.8f, 0.8f},      // exactly 128: ray tested, clear
        {{0, 10, 128.01f}, 0.8f, 0.4f},     // beyond: halved
        {{0, 10, 300}, 3.0f, 0.5f},         // cut to 1, then halved
        {{0, 10, 5}, -0.5f, -0.5f},         // a negative volume passes unchanged
    };
    for (const Case& c : cases) {
        played.clear();
        EXPECT_EQ(PlaySoundAt(2, &c.at, nullptr, c.volume, 1.0f), 3);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_FLOAT_EQ(played[0].volume, c.heard);
    }
    // The ground between the sound and a listener below it halves the sound.
    soundListenerPosition = Vec3{0, -10, 0};
    const Vec3 above{0, 5, 0};
    played.clear();
    PlaySoundAt(2, &above, nullptr, 1.0f, 1.0f);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
}

TEST_F(PositionalSoundTest, AnUnloadedSlotPlaysNothing)
{
    FlatGround();
    const Vec3 at{0, 1, 0};
    EXPECT_EQ(PlaySoundAt(12, &at, nullptr, 1.0f, 1.0f), -1);
    // SlotsBelowTen accepts -1 because it is below ten, so the refusal of a negative slot must
    // come from PlaySoundAt itself.
    EXPECT_EQ(PlaySoundAt(-1, &at, nullptr, 1.0f, 1.0f), -1);
    EXPECT_TRUE(played.empty());
}

TEST_F(PositionalSoundTest, ShotSoundsComeFromTheGunTypesSixVariants)
{
    FlatGround();
    for (int k = 0; k < FIRE_SOUNDS_PER_TYPE; k++)
        effectSounds.fire[1 * FIRE_SOUNDS_PER_TYPE + k] = k;   // AK-47 variants 0..5 loaded
    effectSounds.defaultShot = 9;
    const Vec3 at{0, 1, 0};
    // Repeats the shot so that the choice among the variants is checked many times, whichever one
    // each call takes.
    for (int n = 0; n < 50; n++)
        PlayShotSound(1, &at);
    // Type 0 was given no fire sounds here, so its shot falls back to defaultShot, slot 9.
    PlayShotSound(0, &at);
    ASSERT_EQ(played.size(), 51u);
    for (int n = 0; n < 50; n++)
        EXPECT_LT(played[n].slot, FIRE_SOUND_VARIANTS);
    EXPECT_EQ(played[50].slot, 9);
}

} // namespace
