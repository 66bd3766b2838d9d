// What the client main loop uses of the sound scene and voice chat. The
// records have their real shapes (the fields the loop touches, in order);
// the functions are stand-ins until the audio subsystem lands (each is
// replaced by the real function of the same name).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int VOICE_PACKETS = 64;          // ring of packets per speaker
constexpr int VOICE_PACKET_BYTES = 2048;   // one encoded packet at most
constexpr int TALKER_STREAMS = 8;
constexpr int VOICE_FRAME_SAMPLES = 960;
constexpr int VOICE_HISTORY_SAMPLES = 2 * VOICE_FRAME_SAMPLES;
constexpr int PLAYER_VOICE_COUNT = 256;

// One player's outgoing (or, on a host, received) voice.
struct PlayerVoice
{
    int32_t silent;              // 1 = not transmitting
    int32_t packetWriteIndex;    // 0..63, the next packet to be written
    int32_t packetRanges[VOICE_PACKETS];
    int32_t packetLengths[VOICE_PACKETS];
    uint8_t packets[VOICE_PACKETS][VOICE_PACKET_BYTES];
};

// One of the eight voices the listener hears.
struct TalkerStream
{
    int32_t active;
    int32_t speakerPlayer;
    int32_t speakerHuman;
    int32_t relayItem;
    int32_t packetWriteIndex;
    int32_t packetLengths[VOICE_PACKETS];
    int32_t packetRanges[VOICE_PACKETS];
    uint8_t packets[VOICE_PACKETS][VOICE_PACKET_BYTES];
};

extern PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
extern TalkerStream talkerStreams[TALKER_STREAMS];
// The last two captured 960-sample microphone frames.
extern int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];

// The audio device lists the options screen offers: entry 0 "Default" (the
// system's default device), names of 512 bytes, the chosen entry and the
// entry currently open. The SDL ids (outputDevice, inputDevice) are in
// audio_placeholders.h.
constexpr int AUDIO_DEVICE_LIST_CAPACITY = 16;
constexpr int AUDIO_DEVICE_NAME_SIZE = 512;
extern char outputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE];
extern char inputDeviceNames[AUDIO_DEVICE_LIST_CAPACITY][AUDIO_DEVICE_NAME_SIZE];
extern int32_t outputDeviceCount;
extern int32_t inputDeviceCount;
extern int32_t outputDeviceChoice;
extern int32_t inputDeviceChoice;
extern int32_t outputDeviceOpen;
extern int32_t inputDeviceOpen;

// The playback callback (float stereo) and the capture callback (16-bit
// mono into the microphone ring). Stand-ins: silence, and nothing kept.
void ZDAudioCallback(void* user, uint8_t* stream, int length);
void ZDWriteCapture(void* user, uint8_t* stream, int length);

// Keeps the eight voice slots of a client record for a listening player.
void UpdateProximityVoice(int clientRecord, int player);
// The per-frame sound scene from the listener's pose.
void UpdateAudioScene(const Vec3* position, const Mat3* basis, const Vec3* velocity);
// Reads the microphone and encodes into the player's PlayerVoice.
void CaptureVoice(int player);
// Frees the Opus encoder and the eight decoders made by the asset loading.
void DestroyVoiceCodec();

// Back to the start-up state (every player silent, streams idle).
void ResetVoiceLoopState();
