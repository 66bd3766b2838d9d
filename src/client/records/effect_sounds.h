// The sound slots of the effect sounds, which the asset loader fills and the
// event player, the hands, the vehicle hits and the keypads play.
#pragma once

#include <cstdint>

// Slots the asset loader fills for the effect sounds; -1 none.
constexpr int FIRE_SOUND_TYPES = 12;
constexpr int FIRE_SOUNDS_PER_TYPE = 16;
constexpr int FIRE_SOUND_VARIANTS = 6;
constexpr int RICOCHET_SOUNDS = 8;
struct EffectSoundSlots
{
    int32_t fire[FIRE_SOUND_TYPES * FIRE_SOUNDS_PER_TYPE];
    int32_t defaultShot;
    int32_t ricochet[RICOCHET_SOUNDS];
    int32_t bodyHit[2];
    int32_t metalHit[2];
    int32_t glassBreak;
    int32_t explosion;
    int32_t phoneRing;
    int32_t busyTone;
    int32_t reload;            // a magazine going into or out of a gun
    int32_t keypadTone[10];    // the tone of each keypad digit 0..9
};
extern EffectSoundSlots effectSounds;
