/*
 * Drives the audio engine through a real SDL device and judges it by the raw stream that device
 * writes to a temporary file. The fixture restarts SDL's audio on the disk driver; a test then
 * opens the engine, loads sounds, starts voices directly or through the scene update, and reads
 * the stream back as interleaved stereo floats. Mixing goes on beside the test's own thread, so
 * the direction tables are loaded under AudioLockGuard and slow results are polled with a time
 * limit. The capture test runs the other way, feeding a prepared file in as the microphone.
 */
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/game_sounds.h"
#include "audio/sound_scene.h"
#include "audio_fixture.h"
#include "draw/front_end.h"
#include "foundation/settings_values.h"
#include "net/render_interpolation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "support/temp_dir.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Runs the real engine on SDL's disk driver, which writes what the device
// would play into a file at the device's own pace.
class AudioEngineTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // The base fixture sets 1 to pose as an open device. Here the engine opens a real one, so
        // the state goes back to closed first.
        outputDevice = 0;
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        savedDriver = driver != nullptr ? driver : "";
        // SDL picks its audio driver when the subsystem starts, so it has to go down before the
        // variables are set and come up again after them.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
        // The microphone: two seconds of a 3000 / -3000 square wave.
        std::string input(48000 * 2 * 2, '\0');
        for (size_t i = 0; i < input.size() / 2; i++) {
            // The sign flips every 48 samples: 0 to 47 are -3000, 48 to 95 are 3000, which makes
            // 500 Hz at 48000 samples a second.
            const int16_t v = (i / 48) % 2 ? 3000 : -3000;
            std::memcpy(&input[2 * i], &v, 2);
        }
        setenv("SDL_DISKAUDIOFILEIN", dir.write("in.raw", input).c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // The engine closes its devices while SDL's audio subsystem is still up. The driver
        // variable is restored only after that.
        ZDCloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (savedDriver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
        AudioTest::TearDown();
    }
    std::vector<float> Output()
    {
        const std::string bytes = ReadWholeFile(dir.file("out.raw"));
        // The division drops the bytes of an unfinished float, since the file may be read while
        // the device is still writing it.
        std::vector<float> samples(bytes.size() / 4);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }
    TempDir dir;
    std::string savedDriver;
};

TEST_F(AudioEngineTest, APositionedSoundIsLouderInTheNearerEarOfThePlayedStream)
{
    ASSERT_EQ(ZDInitAudio(), 1);
    EXPECT_NE(outputDevice, 0u);
    EXPECT_EQ(blockFrames, 1024);
    EXPECT_STREQ(outputDeviceNames[0], "Default");
    EXPECT_GE(outputDeviceCount, 1);
    {
        static HrtfFile f;
        MakeShadowHrtf(&f, 9, 16);
        const std::vector<uint8_t> bytes = HrtfImage(&f);
        // The device is already running, so the lock keeps the mixer out while the tables and the
        // gain change.
        AudioLockGuard guard;
        ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
        masterGain = 1.0f;
    }
    std::vector<int16_t> tone(48000);
    // One second holds exactly 440 cycles, so the looped tone joins its own start without a jump.
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = (int16_t)(12000 * std::sin(2 * M_PI * 440 * (double)i / 48000));
    ZDSetSoundPcm16(1, (int32_t)tone.size() * 2, tone.data(), 10.0f);
    // Four units to the right is within the reference distance of 10, so distance does not weaken
    // the sound. Its delay is (4 + 8) x 139.94, about 1679 samples, a small part of the 700 ms
    // wait.
    const Vec3 right{4, 0, 0};
    ASSERT_GE(ZDPlaySound(1, &right, 1.0f, 1.0f, 1), 0);
    SDL_Delay(700);
    ZDCloseAudio();
    EXPECT_EQ(outputDevice, 0u);

    const std::vector<float> out = Output();
    // Eight blocks of 1024 stereo frames. The two silent blocks and the distance delay take about
    // 3727 of those 8192 frames, so the tone has to be in the rest.
    ASSERT_GT(out.size(), 2u * 8 * 1024) << "the device played too little";
    // The first two callbacks deliver silence.
    for (size_t i = 0; i < 2 * 2048; i++)
        ASSERT_EQ(out[i], 0.0f) << i;
    double left = 0, rightEar = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        left += std::fabs(out[i]);
        rightEar += std::fabs(out[i + 1]);
    }
    EXPECT_GT(rightEar, 0.0);
    EXPECT_GT(rightEar, 2.0 * left);
}

TEST_F(AudioEngineTest, ClosingStopsTheMixerAndAudioCanStartAgain)
{
    ASSERT_EQ(ZDInitAudio(), 1);
    ZDCloseAudio();
    EXPECT_EQ(outputDevice, 0u);
    EXPECT_EQ(ZDPlaySound(1, nullptr, 1.0f, 1.0f, 0), -1);
    ASSERT_EQ(ZDInitAudio(), 1);
    // Gives the reopened device time for about two blocks of 1024 frames at 48000 Hz before it is
    // closed again.
    SDL_Delay(50);
    ZDCloseAudio();
}

TEST_F(AudioEngineTest, TheMicrophoneStreamIsCapturedAndEncoded)
{
    ASSERT_EQ(ZDInitAudio(), 1);
    if (inputDevice == 0)
        GTEST_SKIP() << "this SDL's disk driver lists no capture device";
    CreateVoiceCodec();
    voiceHoldToTalk = 0;
    voiceMin = 1024;
    // The capture thread delivers at the device's pace, which a loaded
    // machine slows: take what has come each frame, as the game does, until
    // a few packets are out (bounded, so a dead device still ends the test).
    const Uint32 start = SDL_GetTicks();
    // The unsigned subtraction stays right even if the tick counter wraps during the wait.
    while (playerVoices[2].packetWriteIndex <= 3 && SDL_GetTicks() - start < 10000) {
        SDL_Delay(50);
        CaptureVoice(2);
    }
    ZDCloseAudio();
    ASSERT_GT(playerVoices[2].packetWriteIndex, 3);
    EXPECT_EQ(playerVoices[2].silent, 0);
    EXPECT_GT(playerVoices[2].packetLengths[0], 0);
    // Only the two levels of the input wave may appear, so a gap, a gain or resampling on the way
    // in would show up here.
    for (int i = 0; i < VOICE_HISTORY_SAMPLES; i++)
        ASSERT_TRUE(voiceCaptureHistory[i] == 3000 || voiceCaptureHistory[i] == -3000) << i;
}

TEST_F(AudioEngineTest, AHelicoptersRotorIsHeardAndFallsSilentWhenTheHelicopterGoes)
{
    ASSERT_EQ(ZDInitAudio(), 1);
    {
        static HrtfFile f;
        MakeShadowHrtf(&f, 9, 16);
        const std::vector<uint8_t> bytes = HrtfImage(&f);
        AudioLockGuard guard;
        ASSERT_EQ(ParseHrtf(bytes.data(), (int64_t)bytes.size()), 1);
    }
    std::vector<int16_t> buzz(48000);
    for (size_t i = 0; i < buzz.size(); i++)
        buzz[i] = (int16_t)(10000 * std::sin(2 * M_PI * 110 * (double)i / 48000));
    ZDSetSoundPcm16(4, (int32_t)buzz.size() * 2, buzz.data(), 32.0f);
    gameSounds.helicopter = 4;
    inGame = 1;
    roundState = ROUND_STATE_WAITING;
    soundVolume = 100;
    Vehicle* heli = &vehicles[30];
    heli->inUse = 1;
    heli->type = VEHICLE_HELICOPTER;
    heli->engineRevs = 2000;
    // -1 means no voice is held; the scene update has to replace it with a voice index.
    heli->engineVoice = -1;
    // The position is given only here, in the render state, while the type, revs and voice are set
    // on the vehicle itself.
    renderState.vehicles[30].inUse = 1;
    renderState.vehicles[30].position = Vec3{6, 0, 0};
    renderState.vehicles[30].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 origin{0, 0, 0}, still{0, 0, 0};
    const Mat3 axes{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

    // Frames run until the played stream carries the rotor.
    bool heard = false;
    for (int tries = 0; tries < 250 && !heard; tries++) {
        UpdateAudioScene(&origin, &axes, &still);
        SDL_Delay(20);
        for (float sample : Output())
            if (sample != 0.0f) {
                heard = true;
                break;
            }
    }
    // Kept now, because the update after the helicopter goes resets engineVoice to -1 and the test
    // still has to watch this mixer voice.
    const int voice = heli->engineVoice;
    ASSERT_GE(voice, 0);
    ASSERT_TRUE(heard) << "the rotor never reached the device";

    heli->inUse = 0;
    UpdateAudioScene(&origin, &axes, &still);
    EXPECT_EQ(heli->engineVoice, -1);
    bool finished = false;
    // The update only lets go of the voice; the mixer frees it later. The lock is taken after the
    // sleep and dropped each round, so the mixer can get on with its blocks.
    for (int tries = 0; tries < 250 && !finished; tries++) {
        SDL_Delay(20);
        AudioLockGuard guard;
        finished = mixerVoices[voice].active == 0;
    }
    ASSERT_TRUE(finished) << "the rotor voice kept playing";
    // The blocks mixed before the voice ended may still be on their way to
    // the device; the ones after them are silent.
    const size_t mark = Output().size() + 3 * 2 * 1024;
    for (int tries = 0; tries < 250 && Output().size() < mark + 2 * 2 * 1024; tries++)
        SDL_Delay(20);
    ZDCloseAudio();
    const std::vector<float> out = Output();
    // Without a tail past the mark the silence check would have nothing to look at and would pass
    // by default.
    ASSERT_GE(out.size(), mark + 2 * 2 * 1024) << "the device stopped taking blocks";
    for (size_t i = mark; i < out.size(); i++)
        ASSERT_EQ(out[i], 0.0f) << i;
}

}  // namespace
