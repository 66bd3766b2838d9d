// Positional sound requests and the effect sounds of the event player.
#include "items/positional_sound.h"

#include <cstddef>

#include "collision/trace_ray.h"
#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"

namespace {

// Starts effect sounds at points in the world. Each event function picks a slot from effectSounds,
// PlaySoundAt scales the volume by distance and line of sight, and the installed mixer callback
// starts the voice. Both callbacks begin as functions that refuse, so a request made before the
// audio engine installs its own returns -1.
int NoSoundOutput(int, const Vec3*, float, float, int) { return -1; }
int NoSlotLoaded(int) { return 0; }

constexpr float HIDDEN_FACTOR = 0.5f;

int PlayIfSet(int slot, const Vec3* point, float pitch)
{
    return PlaySoundAt(slot, point, nullptr, 1.0f, pitch);
}

} // namespace

SoundOutput soundOutput = NoSoundOutput;
SoundSlotTest soundSlotLoaded = NoSlotLoaded;
Vec3 soundListenerPosition;
EffectSoundSlots effectSounds;

int PlaySoundAt(int slot, const Vec3* position, const Vec3*, float volume, float pitch)
{
    // Capped before the halving, so a hidden sound asked for at 1.6 plays at 0.5, not 0.8.
    if (volume > 1.0f)
        volume = 1.0f;
    float factor = 1.0f;
    const float distance = VecLength(VecSub(soundListenerPosition, *position));
    if (distance > SOUND_CLEAR_RANGE)
        factor = HIDDEN_FACTOR;
    else if (TraceRay(position, &soundListenerPosition, 0))
        factor = HIDDEN_FACTOR;
    // The sign test comes first, so the callback is not asked about an unset slot (-1).
    if (slot < 0 || !soundSlotLoaded(slot))
        return -1;
    return soundOutput(slot, position, volume * factor, pitch, 0);
}

int PlayShotSound(int gunType, const Vec3* point)
{
    int slot = effectSounds.defaultShot;
    // Type 0 and types beyond the table keep the default shot.
    if (gunType >= 1 && gunType < FIRE_SOUND_TYPES)
        slot = effectSounds.fire[gunType * FIRE_SOUNDS_PER_TYPE + vl_rand() % FIRE_SOUND_VARIANTS];
    return PlayIfSet(slot, point, 1.0f);
}

int PlayImpactSound(int impactKind, const Vec3* point)
{
    switch (impactKind) {
    case 0:
        return PlayIfSet(effectSounds.ricochet[vl_rand() & 7], point, 1.0f);
    case 1:
        return PlayIfSet(effectSounds.bodyHit[vl_rand() & 1], point, 1.0f);
    case 2:
        return PlayIfSet(effectSounds.metalHit[vl_rand() & 1], point, 1.0f);
    default:
        return -1;
    }
}

int PlayGlassSound(const Vec3* point)
{
    // The pitch runs from 0.75 to about 1.248; a masked draw of 128 gives 1.0.
    return PlayIfSet(effectSounds.glassBreak, point, 0.75f + (float)(vl_rand() & 255) / 512.0f);
}

int PlayExplosionSound(const Vec3* point)
{
    return PlayIfSet(effectSounds.explosion, point, 1.0f);
}

void ResetPositionalSound()
{
    soundOutput = NoSoundOutput;
    soundSlotLoaded = NoSlotLoaded;
    soundListenerPosition = VecMake(0, 0, 0);
    // Filled as plain 32-bit words, which relies on the record holding nothing but int32_t slots.
    int32_t* words = (int32_t*)&effectSounds;
    for (size_t k = 0; k < sizeof effectSounds / sizeof(int32_t); k++)
        words[k] = -1;
}
