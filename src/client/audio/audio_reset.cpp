#include "audio/audio_reset.h"

#include "audio/audio_engine.h"
#include "audio/voice.h"

void ResetAudioState()
{
    ResetAudioDevices();
    ResetVoiceState();
}
