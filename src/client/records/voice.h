// Voice chat records: each player's outgoing (or, on a host, received) voice,
// the eight voices the listener hears and the microphone's capture history.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int VOICE_PACKETS = 64;          // ring of packets per speaker
constexpr int VOICE_PACKET_BYTES = 2048;   // one encoded packet at most
constexpr int TALKER_STREAMS = 8;
constexpr int VOICE_FRAME_SAMPLES = 960;
constexpr int VOICE_HISTORY_SAMPLES = 2 * VOICE_FRAME_SAMPLES;
constexpr int PLAYER_VOICE_COUNT = 256;
constexpr int32_t MIC_RING_SAMPLES = 0x40000;
constexpr int32_t MIC_COUNTER_WRAP = 61440;
constexpr int VOICE_FRAMES_PER_CALL = 16;
constexpr int32_t VOICE_QUIET_CAP = 64;
constexpr int32_t VOICE_ACTIVATION_HANG = 15;   // quiet frames still sent after speech
constexpr int32_t PUSH_TO_TALK_HANG = 23;       // frames still sent after the release
constexpr int32_t VOICE_BITRATE = 16000;
// The largest frame a decoder may return: 120 ms at 48 kHz.
constexpr int VOICE_MAX_DECODE_SAMPLES = 5760;
constexpr int32_t TALKER_RING_PRIME = 3840;     // silence queued ahead of a fresh ring
constexpr int32_t TALKER_RING_TARGET = 5760;    // decode while fewer samples wait
constexpr int TALKER_DECODES_PER_FRAME = 8;
constexpr int TALKER_RESTART_BEHIND = 8;
constexpr int TALKER_QUEUE_CAP = 16;

// One player's outgoing (or, on a host, received) voice.
struct PlayerVoice
{
    int32_t silent;              // 1 = not transmitting
    int32_t packetWriteIndex;    // 0..63, the next packet to be written
    int32_t packetRanges[VOICE_PACKETS];
    int32_t packetLengths[VOICE_PACKETS];   // 0 silent or lost
    uint8_t packets[VOICE_PACKETS][VOICE_PACKET_BYTES];
    int32_t quietFrames;         // frames since the last loud frame or press, at most 64
    int32_t rangeMode;           // of the newest packet: 0 whisper, 1 say, 2 yell
};

// One of the eight voices the listener hears.
struct TalkerStream
{
    int32_t active;
    int32_t speakerPlayer;       // -1 none
    int32_t speakerHuman;        // -1 none
    int32_t relayItem;           // -1 none
    int32_t packetWriteIndex;    // slot after the newest received packet
    int32_t packetLengths[VOICE_PACKETS];
    int32_t packetRanges[VOICE_PACKETS];
    uint8_t packets[VOICE_PACKETS][VOICE_PACKET_BYTES];
    int32_t wasActive;
    int32_t lastSpeaker;
    int32_t rangeMode;           // the range of the packet decoded last
    Vec3 position;               // where the voice is heard this frame
    float gain;                  // smoothed occlusion gain
    int32_t readIndex;           // next slot to decode
    int32_t voice;               // its mixer voice
    int16_t frames[VOICE_PACKETS][VOICE_FRAME_SAMPLES];
};

extern PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
extern TalkerStream talkerStreams[TALKER_STREAMS];
// The last two captured 960-sample microphone frames, the older first.
extern int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];
extern int32_t voiceCaptureCounter;   // grows by 960 per frame, wraps at 61440
extern int16_t micRing[MIC_RING_SAMPLES];
