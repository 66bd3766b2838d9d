// Voice chat: each player's outgoing packets, the eight voices the listener
// hears, microphone capture and encoding, the proximity routing of a client's
// eight voice slots and the speaking indicators.
#pragma once

#include <cstdint>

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

// The capture callback: 16-bit mono samples into the microphone ring.
void ZDWriteCapture(void* user, uint8_t* stream, int length);
// Reads the microphone and encodes into the player's PlayerVoice.
void CaptureVoice(int player);
// Frees the Opus encoder and the eight decoders made by the asset loading.
void DestroyVoiceCodec();

// Keeps the eight voice slots of a client record for a listening player.
void UpdateProximityVoice(int clientRecord, int player);

// Draws who is speaking, over the HUD.
void DrawVoiceIndicators();

// Back to the start-up state (every player silent, streams idle).
void ResetVoiceState();
