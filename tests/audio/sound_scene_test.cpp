#include <cmath>
#include <vector>

#include "audio/game_sounds.h"
#include "audio/sound_scene.h"
#include "audio_fixture.h"
#include "draw/front_end.h"
#include "net/render_interpolation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

class SoundSceneTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        std::vector<int16_t> pcm(20000, 8000);
        gameSounds.carEngine = 1;
        gameSounds.tyreLoop = 2;
        gameSounds.trainTone = 3;
        gameSounds.helicopter = 4;
        for (int s = 1; s <= 4; s++)
            ZDSetSoundPcm16(s, 40000, pcm.data(), 10.0f);
        inGame = 1;
        roundState = ROUND_STATE_WAITING;
    }
    Vehicle* Car(int v, float z, int32_t revs, int type = 1)
    {
        Vehicle* c = &vehicles[v];
        c->inUse = 1;
        c->type = type;
        c->engineRevs = revs;
        renderState.vehicles[v].inUse = 1;
        renderState.vehicles[v].position = Vec3{0, 0, z};
        renderState.vehicles[v].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        return c;
    }
    void Frame()
    {
        const Vec3 origin{0, 0, 0}, still{0, 0, 0};
        const Mat3 axes{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        UpdateAudioScene(&origin, &axes, &still);
    }
    int SlotOf(int vehicle)
    {
        for (int k = 0; k < engineSlotCount; k++)
            if (engineSlots[k].vehicle == vehicle)
                return k;
        return -1;
    }
};

TEST_F(SoundSceneTest, MasterGainFollowsTheVolumeSquaredAndTheRoundsLastSecond)
{
    struct Case {
        int volume, game;
        int32_t state, timer;
        float gain;
    };
    const Case cases[] = {
        {80, 1, ROUND_STATE_WAITING, 0, 0.64f},  {100, 0, ROUND_STATE_RUNNING, 0, 1.0f},
        {100, 1, ROUND_STATE_RUNNING, 30, 0.25f}, {80, 1, ROUND_STATE_RUNNING, 30, 0.16f},
        {80, 1, ROUND_STATE_RUNNING, 0, 0.0f},   {80, 1, ROUND_STATE_RUNNING, 600, 0.64f},
        {0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneMasterGain(c.volume, c.game, c.state, c.timer), c.gain)
            << c.volume << " " << c.game << " " << c.state << " " << c.timer;
}

TEST_F(SoundSceneTest, EnginePitchAndGainFromTheRevs)
{
    struct Case {
        int32_t revs;
        int train;
        float pitch, gain;
    };
    const Case cases[] = {
        {50, 0, 0.298828125f, 0.5f},       // idle: min(50 / 64, 0.5)
        {20, 0, 0.298828125f, 20.0f / 64}, {99, 0, 0.298828125f, 0.5f},
        {100, 0, 100.0f / 2048 + 0.25f, 0.5f}, {4096, 0, 2.25f, 0.5f},
        {31, 1, 0.25f, 0.0f},              // a slow train is silent, its pitch never below 0.25
        {32, 1, 0.25f, 0.25f},  {64, 1, 0.25f, 0.5f}, {1024, 1, 0.5f * 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        float pitch, gain;
        EngineLoopPitchAndGain(c.revs, c.train, &pitch, &gain);
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.revs << " " << c.train;
        EXPECT_FLOAT_EQ(gain, c.gain) << c.revs << " " << c.train;
    }
}

TEST_F(SoundSceneTest, AnIdlingCarPlaysItsLoopAndSmoothsTowardsAQuarter)
{
    Car(7, -20, 50);
    Frame();
    ASSERT_EQ(engineSlotCount, 1);
    const int voice = engineSlots[0].engineVoice;
    ASSERT_GE(voice, 0);
    EXPECT_EQ(mixerVoices[voice].sources[0].loop, 1);
    EXPECT_FLOAT_EQ(mixerVoices[voice].sources[0].pitchTarget, 0.298828125f);
    // 1/8 of the way to 0.25 (0.5 x 0.5) per frame.
    EXPECT_FLOAT_EQ(engineSlots[0].engineGain, 0.25f * 0.125f);
    for (int f = 0; f < 200; f++)
        Frame();
    EXPECT_NEAR(mixerVoices[voice].sources[0].volumeTarget, 0.25f, 1e-4);
    // The engine point sits 2.5 behind and 0.25 below the body.
    EXPECT_FLOAT_EQ(mixerVoices[voice].position.z, -22.5f);
    EXPECT_FLOAT_EQ(mixerVoices[voice].position.y, -0.25f);
}

TEST_F(SoundSceneTest, ANinthCarReplacesTheNearestOfTheFartherCars)
{
    // Eight cars at 20, 40, ..., 160 units.
    for (int v = 0; v < 8; v++)
        Car(v, -20.0f * (v + 1), 500);
    Frame();
    ASSERT_EQ(engineSlotCount, 8);
    // A ninth at 50: the car at 60 (not the farthest, at 160) gives way.
    Car(20, -50, 500);
    Frame();
    EXPECT_EQ(engineSlotCount, 8);
    EXPECT_GE(SlotOf(20), 0);
    EXPECT_EQ(SlotOf(2), -1);
    EXPECT_GE(SlotOf(7), 0);
    // A tenth farther than every slotted car is skipped.
    Car(21, -200, 500);
    Frame();
    EXPECT_EQ(SlotOf(21), -1);
    // Helicopters and engines at rest take no slot.
    ResetSoundScene();
    for (int v = 0; v < 30; v++)
        vehicles[v].inUse = 0;
    Car(30, -10, 500, VEHICLE_HELICOPTER);
    Car(31, -10, 0);
    Frame();
    EXPECT_EQ(engineSlotCount, 0);
}

TEST_F(SoundSceneTest, LoopsStopBeyondTwoHundredFiftySixUnitsAndWhenTheRoundEnds)
{
    Car(4, -255, 500);
    Frame();
    ASSERT_EQ(engineSlotCount, 1);
    const int voice = engineSlots[0].engineVoice;
    ASSERT_GE(voice, 0);
    renderState.vehicles[4].position.z = -256;
    Frame();
    EXPECT_EQ(engineSlotCount, 0);
    EXPECT_EQ(mixerVoices[voice].stopRequest, 1);

    renderState.vehicles[4].position.z = -30;
    Frame();
    ASSERT_EQ(engineSlotCount, 1);
    roundState = ROUND_STATE_OVER;
    Frame();
    EXPECT_EQ(engineSlotCount, 0);
}

TEST_F(SoundSceneTest, ASkiddingCarStartsItsTyreLoopAndATrainDoesNot)
{
    // A client's copy of the car: skids from the snapshots, no wheel count.
    Vehicle* car = Car(4, -20, 500);
    car->wheelCount = 0;
    for (int w = 0; w < 4; w++)
        car->wheels[w].skid = 0.1f;
    Frame();
    ASSERT_EQ(engineSlotCount, 1);
    const int tyre = engineSlots[0].tyreVoice;
    ASSERT_GE(tyre, 0);
    EXPECT_FLOAT_EQ(engineSlots[0].tyreGain, 0.25f);   // skid capped at 0.25
    // The skid ends: the gain falls by 1/8 per frame, stopping below 1/16.
    for (int w = 0; w < 4; w++)
        car->wheels[w].skid = 0;
    int frames = 0;
    while (engineSlots[0].tyreVoice != -1 && frames < 50) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 11);   // 0.25 x 0.875^11 < 0.0625 <= 0.25 x 0.875^10
    EXPECT_EQ(mixerVoices[tyre].stopRequest, 1);

    Vehicle* train = Car(9, -30, 500, VEHICLE_TRAIN);
    train->wheelCount = 4;
    for (int w = 0; w < 4; w++)
        train->wheels[w].skid = 0.1f;
    Frame();
    const int k = SlotOf(9);
    ASSERT_GE(k, 0);
    EXPECT_EQ(engineSlots[k].tyreVoice, -1);
    EXPECT_EQ(mixerVoices[engineSlots[k].engineVoice].sources[0].slot, gameSounds.trainTone);
}

TEST_F(SoundSceneTest, RotorPitchAndGainFromTheRotorSpeed)
{
    struct Case {
        int32_t speed;
        float pitch, gain;
    };
    const Case cases[] = {{0, 0.5f, 0.0f}, {500, 0.625f, 0.25f}, {1000, 0.75f, 0.5f},
                          {2000, 1.0f, 1.0f}, {2600, 1.0f, 1.0f}, {-10, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        float pitch = -1, gain = -1;
        RotorPitchAndGain(c.speed, &pitch, &gain);
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.speed;
        EXPECT_FLOAT_EQ(gain, c.gain) << c.speed;
    }
}

TEST_F(SoundSceneTest, AHelicopterPlaysItsOwnRotorLoopAndReleasesItWhenItGoes)
{
    // An unrelated loop on voice 0: a cleared vehicle record's field (0)
    // must not be taken for it.
    const Vec3 here{0, 0, -5};
    ASSERT_EQ(ZDPlaySound(1, &here, 1.0f, 1.0f, 1), 0);
    Vehicle* heli = Car(30, -20, 1000, VEHICLE_HELICOPTER);
    ASSERT_EQ(heli->engineVoice, 0);   // the cleared table's word
    Frame();
    EXPECT_EQ(mixerVoices[0].stopRequest, 0);
    EXPECT_EQ(engineSlotCount, 0);
    const int voice = heli->engineVoice;
    ASSERT_GT(voice, 0);
    EXPECT_EQ(vehicleVoiceOwner[voice], 30);
    const VoiceSource& source = mixerVoices[voice].sources[0];
    EXPECT_EQ(source.slot, gameSounds.helicopter);
    EXPECT_EQ(source.loop, 1);
    EXPECT_FLOAT_EQ(source.pitchTarget, 0.75f);
    // Half the rotor's gain of 0.5, heard from the hub 1.5 up the body.
    EXPECT_FLOAT_EQ(source.volumeTarget, 0.25f);
    EXPECT_FLOAT_EQ(mixerVoices[voice].position.y, 1.5f);
    EXPECT_FLOAT_EQ(mixerVoices[voice].position.z, -20.0f);

    // The rotor slows: the pitch follows at once, the gain by 1/8 a frame.
    heli->engineRevs = 500;
    heli->velocity = Vec3{0, 0.25f, 0};
    Frame();
    EXPECT_EQ(heli->engineVoice, voice);
    EXPECT_FLOAT_EQ(source.pitchTarget, 0.625f);
    EXPECT_FLOAT_EQ(source.volumeTarget, 0.25f + (0.125f - 0.25f) * 0.125f);
    EXPECT_FLOAT_EQ(mixerVoices[voice].velocity.y, 0.25f);

    heli->inUse = 0;
    Frame();
    EXPECT_EQ(heli->engineVoice, -1);
    EXPECT_EQ(mixerVoices[voice].stopRequest, 1);
    EXPECT_EQ(vehicleVoiceOwner[voice], -1);
    EXPECT_EQ(mixerVoices[0].stopRequest, 0);
}

TEST_F(SoundSceneTest, TheRotorLoopStopsOutOfRangeAtRestAndWithoutAGame)
{
    struct Case {
        const char* what;
        float z;
        int32_t revs;
        int game;
        int32_t state;
        int type;
    };
    const Case cases[] = {
        {"256 units away", -256, 1000, 1, ROUND_STATE_WAITING, VEHICLE_HELICOPTER},
        {"rotor at rest", -20, 0, 1, ROUND_STATE_WAITING, VEHICLE_HELICOPTER},
        {"no game", -20, 1000, 0, ROUND_STATE_WAITING, VEHICLE_HELICOPTER},
        {"round over", -20, 1000, 1, ROUND_STATE_OVER, VEHICLE_HELICOPTER},
        {"record now a car", -20, 1000, 1, ROUND_STATE_WAITING, 1},
    };
    for (const Case& c : cases) {
        inGame = 1;
        roundState = ROUND_STATE_WAITING;
        Vehicle* heli = Car(30, -255, 1000, VEHICLE_HELICOPTER);
        Frame();
        const int voice = heli->engineVoice;
        ASSERT_GE(voice, 0) << c.what;
        EXPECT_EQ(mixerVoices[voice].stopRequest, 0) << c.what;
        renderState.vehicles[30].position.z = c.z;
        heli->engineRevs = c.revs;
        heli->type = c.type;
        inGame = c.game;
        roundState = c.state;
        Frame();
        EXPECT_EQ(heli->engineVoice, -1) << c.what;
        EXPECT_EQ(mixerVoices[voice].stopRequest, 1) << c.what;
        // The mixer finishes the fade; the voice is free for the next case.
        mixerVoices[voice].active = 0;
    }
}

TEST_F(SoundSceneTest, ARotorLoopWhoseRecordWasTakenOverIsStopped)
{
    Vehicle* heli = Car(30, -20, 1000, VEHICLE_HELICOPTER);
    Frame();
    const int voice = heli->engineVoice;
    ASSERT_GE(voice, 0);
    // Between two frames the helicopter goes and a new car takes its record
    // (creation sets the field to -1): nothing names the loop any more.
    Vehicle* car = Car(30, -20, 0, 1);
    car->engineVoice = -1;
    Frame();
    EXPECT_EQ(mixerVoices[voice].stopRequest, 1);
    EXPECT_EQ(vehicleVoiceOwner[voice], -1);

    // A rotor voice the mixer finished (stopped from elsewhere) is started
    // again while the rotor still turns.
    mixerVoices[voice].active = 0;
    heli = Car(31, -20, 1000, VEHICLE_HELICOPTER);
    heli->engineVoice = -1;
    Frame();
    const int again = heli->engineVoice;
    ASSERT_GE(again, 0);
    mixerVoices[again].active = 0;
    Frame();
    ASSERT_GE(heli->engineVoice, 0);
    EXPECT_EQ(mixerVoices[heli->engineVoice].active, 1);
    EXPECT_EQ(vehicleVoiceOwner[heli->engineVoice], 31);
}

// A rotor loop that the mixer finished is forgotten: its voice, free again,
// may carry any other sound, which the scene then leaves alone.
TEST_F(SoundSceneTest, AFinishedRotorVoiceIsForgottenAndItsNextSoundLeftAlone)
{
    const Vec3 here{0, 0, -5};
    ASSERT_EQ(ZDPlaySound(1, &here, 1.0f, 1.0f, 1), 0);   // voice 0 stays busy
    Vehicle* heli = Car(30, -20, 1000, VEHICLE_HELICOPTER);
    Frame();
    const int voice = heli->engineVoice;
    ASSERT_GT(voice, 0);
    mixerVoices[voice].active = 0;
    heli->engineRevs = 0;   // at rest: no new loop
    Frame();
    EXPECT_EQ(heli->engineVoice, -1);
    EXPECT_EQ(vehicleVoiceOwner[voice], -1);
    ASSERT_EQ(ZDPlaySound(2, &here, 1.0f, 1.0f, 1), voice);
    Frame();
    EXPECT_EQ(mixerVoices[voice].active, 1);
    EXPECT_EQ(mixerVoices[voice].stopRequest, 0);
}

}  // namespace
