#include "audio/voice.h"

#include <cstring>

PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
TalkerStream talkerStreams[TALKER_STREAMS];
int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];

void ResetVoiceState()
{
    std::memset(playerVoices, 0, sizeof playerVoices);
    for (int i = 0; i < PLAYER_VOICE_COUNT; i++)
        playerVoices[i].silent = 1;
    std::memset(talkerStreams, 0, sizeof talkerStreams);
    std::memset(voiceCaptureHistory, 0, sizeof voiceCaptureHistory);
}
