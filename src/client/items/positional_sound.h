// Positional sound requests: the one way game effects start a sound at a
// place in the world, with the game's audibility rule (full volume near and
// in sight of the listener, half otherwise).
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/effect_sounds.h"

// Beyond this distance a sound is halved without a line-of-sight test.
constexpr float SOUND_CLEAR_RANGE = 128.0f;

// The mixer's entry point: starts slot at position; the voice or -1. The
// audio engine installs its own; until then requests go nowhere (-1).
using SoundOutput = int (*)(int slot, const Vec3* position, float volume, float pitch, int flags);
extern SoundOutput soundOutput;
// Whether a sound slot holds a loaded sound; the audio engine installs its
// own (until then no slot is loaded).
using SoundSlotTest = int (*)(int slot);
extern SoundSlotTest soundSlotLoaded;
// The listener; the main loop copies the camera's position here every frame.
extern Vec3 soundListenerPosition;

// Starts the sound of slot at position (velocity is not used): volume cut to
// 1, halved when the listener is farther than 128 units or a world ray
// between them hits. The voice, or -1 when the slot is not loaded or no
// voice was free.
int PlaySoundAt(int slot, const Vec3* position, const Vec3* velocity, float volume, float pitch);

// [SECTION] Sounds of the event player

// The shot of a gun of item type gunType at point.
int PlayShotSound(int gunType, const Vec3* point);
// The sound of an impact kind (0 ricochet, 1 body, 2 metal, 3 none).
int PlayImpactSound(int impactKind, const Vec3* point);
// Breaking glass with its random pitch.
int PlayGlassSound(const Vec3* point);
// The explosion.
int PlayExplosionSound(const Vec3* point);

// No output, no slot loaded, listener at the origin, every effect slot -1.
void ResetPositionalSound();
