// The sound scene: the listener's pose for the mixer, the master gain, the
// engine and tyre loops of the nearest vehicles, each helicopter's rotor
// loop on its own Vehicle.engineVoice, and the talkers, once per frame.
#pragma once

#include <cstdint>

#include "audio/mixer.h"
#include "foundation/math.h"

constexpr int ENGINE_SLOT_COUNT = 8;

// A vehicle whose engine (and tyres) the listener hears.
struct EngineSlot
{
    int32_t vehicle;
    int32_t engineVoice;    // -1 none
    int32_t tyreVoice;      // -1 none
    float engineGain;       // smoothed
    float tyreGain;         // smoothed
};

extern EngineSlot engineSlots[ENGINE_SLOT_COUNT];
extern int32_t engineSlotCount;
// For each mixer voice, the vehicle whose own voice (Vehicle.engineVoice) the
// scene started on it, -1 none.
extern int32_t vehicleVoiceOwner[MIXER_VOICE_COUNT];

// The per-frame sound scene from the listener's pose.
void UpdateAudioScene(const Vec3* position, const Mat3* basis, const Vec3* velocity);
// The master gain for a volume setting (0..100) and the round's fade.
float SceneMasterGain(int volume, int inGame, int32_t roundState, int32_t roundTimer);
// The engine loop's pitch and target gain (before occlusion and smoothing)
// for revs; train or car.
void EngineLoopPitchAndGain(int32_t revs, int train, float* pitch, float* gain);
// The rotor loop's pitch and target gain (before occlusion and smoothing)
// for a helicopter's rotor speed (0..2000).
void RotorPitchAndGain(int32_t speed, float* pitch, float* gain);
// No engine slots and no vehicle voices.
void ResetSoundScene();
