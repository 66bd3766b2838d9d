/*
 * Holds the voice records and device lists and gives the audio calls bodies that produce silence
 * and keep nothing. The playback callback still fills its stream with zeros, because SDL plays
 * whatever the buffer contains.
 */
#include "audio/audio_loop_placeholders.h"

#include <cstring>

PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
TalkerStream talkerStreams[TALKER_STREAMS];
int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];

char outputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE] = {"Default"};
char inputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE] = {"Default"};
int32_t outputDeviceCount = 1;
int32_t inputDeviceCount = 1;
int32_t outputDeviceChoice;
int32_t inputDeviceChoice;
int32_t outputDeviceOpen;
int32_t inputDeviceOpen;

void ZDAudioCallback(void*, uint8_t* stream, int length)
{
    if (stream != nullptr && length > 0)
        std::memset(stream, 0, (size_t)length);
}

void ZDWriteCapture(void*, uint8_t*, int) {}

void UpdateProximityVoice(int, int) {}

void UpdateAudioScene(const Vec3*, const Mat3*, const Vec3*) {}

void CaptureVoice(int) {}

void DestroyVoiceCodec() {}

void ResetVoiceLoopState()
{
    std::memset(playerVoices, 0, sizeof playerVoices);
    // All-zero records would read as transmitting, so each player's silent flag is set to 1 after
    // the memset.
    for (int i = 0; i < PLAYER_VOICE_COUNT; i++)
        playerVoices[i].silent = 1;
    std::memset(talkerStreams, 0, sizeof talkerStreams);
    std::memset(voiceCaptureHistory, 0, sizeof voiceCaptureHistory);
}
