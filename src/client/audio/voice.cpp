#include "audio/voice.h"

#include <cstring>

#include "foundation/clear_table.h"

PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
TalkerStream talkerStreams[TALKER_STREAMS];
int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];

void ResetVoiceState()
{
    ZDClearTable(playerVoices, sizeof playerVoices);
    for (int i = 0; i < PLAYER_VOICE_COUNT; i++)
        playerVoices[i].silent = 1;
    ZDClearTable(talkerStreams, sizeof talkerStreams);
    std::memset(voiceCaptureHistory, 0, sizeof voiceCaptureHistory);
}
