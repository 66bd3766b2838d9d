// The game's sound set: which slot holds which sound, loaded once at
// start-up, and the hooks that let the items' positional sounds reach the
// mixer.
#pragma once

#include <cstdint>

constexpr int GUN_SOUND_FAMILIES = 5;   // ak47, m16, mp5, uzi, pistol
constexpr int GUN_SOUND_VARIANTS = 6;

// Slots of the sounds the sound scene and the game play; -1 none.
struct GameSoundSlots
{
    int32_t carEngine;       // "4cylinder.wav"
    int32_t tyreLoop;        // "tiresqueal.wav"
    int32_t carCrash[2];
    int32_t gearShift;
    int32_t modem;
    int32_t floppy;
    int32_t shellHit;        // "shell_hit_cement.wav"
    int32_t helicopter;
    int32_t factoryWhistle;
    int32_t trainTone;       // the synthesized train engine tone
};

extern GameSoundSlots gameSounds;

// Numbers the slots in the order of the sound set and loads every sound
// (missing files leave their slot unloaded and silent), then points the
// items' sound ids and the keypad tones at them and installs the mixer as
// the positional sounds' output.
void LoadGameSounds();
// Every id -1.
void ResetGameSounds();
