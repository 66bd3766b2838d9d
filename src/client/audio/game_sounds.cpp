// The game's sound set, loaded in the order of its table.
#include "audio/game_sounds.h"

#include <cstdio>
#include <cstring>

#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "foundation/debug_console.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/positional_sound.h"
#include "records/effect_sounds.h"

// Gives every sound a mixer slot number from one running counter and files that number in
// gameSounds, effectSounds or a subsystem's own variable. LoadGameSounds clears the ids, sets up
// the voice codec and talker rings, then loads files and synthesizes tones in a fixed order. A
// slot number is therefore just a position in that order, and inserting a sound shifts all later
// ones. The two hooks installed at the end carry positional sounds to the mixer.
GameSoundSlots gameSounds;

namespace {

constexpr float NEAR_REF = 1.0f;
constexpr float HIT_REF = 10.0f;
constexpr float LOUD_REF = 32.0f;
constexpr float KEYPAD_REF = 0.25f;
constexpr float SHELL_REF = 2.0f;
constexpr float WHISTLE_REF = 128.0f;

// The gun type whose shots use each family's files (the magnum and the 9 mm
// share the pistol's).
const char* const GUN_FAMILY_NAMES[GUN_SOUND_FAMILIES] = {"ak47", "m16", "mp5", "uzi", "pistol"};
// Rows pair with GUN_FAMILY_NAMES by index, so both must keep one order. -1 marks an unused second
// type.
const int GUN_FAMILY_TYPES[GUN_SOUND_FAMILIES][2] = {
    {ITEM_AK47, -1}, {ITEM_M16, -1}, {ITEM_MP5, -1}, {ITEM_UZI, -1}, {ITEM_MAGNUM, ITEM_9MM}};

// Next free slot; code that fills a slot without Load must advance it too.
int32_t nextSlot;

// Takes the number before loading and returns it whatever the outcome, so a missing file does not
// shift later slots.
int Load(const char* name, float refDistance)
{
    const int slot = nextSlot++;
    LoadSound(slot, name, refDistance);
    return slot;
}

// Only bit 0 of flags gets through, as the loop switch; the result is the voice index, or -1 if
// none started.
int MixerOutput(int slot, const Vec3* position, float volume, float pitch, int flags)
{
    return ZDPlaySound(slot, position, volume, pitch, flags & 1);
}

// The range test comes first so that an id of -1 never indexes soundSlots.
int MixerSlotLoaded(int slot)
{
    return slot >= 0 && slot < SOUND_SLOT_COUNT && soundSlots[slot].loaded != 0;
}

}  // namespace

void ResetGameSounds()
{
    // Walks the struct as plain words, which holds only while all its members are int32_t.
    int32_t* words = (int32_t*)&gameSounds;
    for (size_t k = 0; k < sizeof gameSounds / sizeof(int32_t); k++)
        words[k] = -1;
    for (int k = 0; k < 10; k++)
        effectSounds.keypadTone[k] = -1;
    nextSlot = 0;
}

void LoadGameSounds()
{
    ResetGameSounds();
    // The codec and the talker rings come first: the rings are slots too.
    CreateVoiceCodec();
    ResetTalkerRings();

    char name[64];
    for (int f = 0; f < GUN_SOUND_FAMILIES; f++) {
        for (int k = 0; k < GUN_SOUND_VARIANTS; k++) {
            std::snprintf(name, sizeof name, "%s_fire%02d.wav", GUN_FAMILY_NAMES[f], k + 1);
            const int slot = Load(name, HIT_REF);
            // One file can serve two types: the pistol's third variant (f = 4, k = 2) lands in
            // slot 26, stored at offset 2 of both the magnum's and the 9 mm's entries.
            for (int type : GUN_FAMILY_TYPES[f])
                if (type >= 0 && type < FIRE_SOUND_TYPES)
                    effectSounds.fire[type * FIRE_SOUNDS_PER_TYPE + k] = slot;
            if (f == 0 && k == 0)
                effectSounds.defaultShot = slot;
        }
    }
    gameSounds.carEngine = Load("4cylinder.wav", HIT_REF);
    gameSounds.tyreLoop = Load("tiresqueal.wav", HIT_REF);
    for (int k = 0; k < RICOCHET_SOUNDS; k++) {
        std::snprintf(name, sizeof name, "ricochet%02d.wav", k + 1);
        effectSounds.ricochet[k] = Load(name, HIT_REF);
    }
    gameSounds.carCrash[0] = Load("carcrash01.wav", LOUD_REF);
    gameSounds.carCrash[1] = Load("carcrash02.wav", LOUD_REF);
    effectSounds.bodyHit[0] = Load("bullethitbody01.wav", HIT_REF);
    effectSounds.bodyHit[1] = Load("bullethitbody02.wav", HIT_REF);
    effectSounds.metalHit[0] = Load("bullethitmetal01.wav", HIT_REF);
    effectSounds.metalHit[1] = Load("bullethitmetal02.wav", HIT_REF);
    effectSounds.glassBreak = Load("glassbreak01.wav", HIT_REF);
    effectSounds.phoneRing = Load("phonering01.wav", NEAR_REF);

    // The keypad tones follow the ring: digits 0..9, then the busy tone.
    keypadToneFirstSlot = nextSlot;
    // The slot number is all that distinguishes one tone from the next in these calls, so the run
    // must stay contiguous.
    for (int k = 0; k < KEYPAD_TONE_COUNT; k++)
        SynthesizeSounds(nextSlot++, KEYPAD_REF);
    for (int k = 0; k < 10; k++)
        effectSounds.keypadTone[k] = keypadToneFirstSlot + k;
    effectSounds.busyTone = keypadToneFirstSlot + KEYPAD_TONE_COUNT - 1;

    effectSounds.reload = Load("reload01.wav", NEAR_REF);
    gameSounds.gearShift = Load("gearshift01.wav", NEAR_REF);
    gameSounds.modem = Load("modem.wav", NEAR_REF);
    gameSounds.floppy = Load("floppy.wav", NEAR_REF);
    gameSounds.shellHit = Load("shell_hit_cement.wav", SHELL_REF);
    casingSoundSlot = gameSounds.shellHit;
    gameSounds.helicopter = Load("helicopter02.wav", LOUD_REF);
    effectSounds.explosion = Load("explosion01.wav", LOUD_REF);

    engineToneFirstSlot = nextSlot;
    for (int k = 0; k < ENGINE_TONE_COUNT; k++)
        SynthesizeSounds(nextSlot++, LOUD_REF);
    gameSounds.trainTone = engineToneFirstSlot + ENGINE_TONE_TRAIN;

    gameSounds.factoryWhistle = Load("factorywhistle.wav", WHISTLE_REF);

    int loaded = 0;
    // Counts only numbered slots, so a missing file shows as a shortfall in the log.
    for (int s = 0; s < nextSlot; s++)
        loaded += soundSlots[s].loaded != 0;
    vl_debug_log("Sounds: %d of %d slots loaded", loaded, (int)nextSlot);

    soundOutput = MixerOutput;
    soundSlotLoaded = MixerSlotLoaded;
}
