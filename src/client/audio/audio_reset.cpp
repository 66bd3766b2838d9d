/*
 * Resets the audio modules one after another; ResetAudioDevices only clears ids, so open devices
 * must be closed beforehand.
 */
#include "audio/audio_reset.h"

#include "audio/audio_engine.h"
#include "audio/game_sounds.h"
#include "audio/hrtf.h"
#include "audio/mixer.h"
#include "audio/sound_scene.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"

void ResetAudioState()
{
    ResetAudioDevices();
    ResetMixer();
    ResetSoundSlots();
    ResetHrtf();
    ResetSoundScene();
    ResetGameSounds();
    ResetVoiceState();
}
