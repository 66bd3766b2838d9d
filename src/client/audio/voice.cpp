// Voice capture and the Opus codec: the microphone ring fed by the capture
// callback, voice activation and push-to-talk, encoding into the speaker's
// packet ring, and the decoders of the talker streams.
//
// Threads: the capture callback (SDL's capture thread) writes micRing and
// publishes micWrite with release; the main thread reads micWrite with
// acquire and owns micRead.
#include "audio/voice.h"

#include <opus.h>

#include <atomic>
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "controls/local_input.h"
#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "rules/player_commands.h"

PlayerVoice playerVoices[PLAYER_VOICE_COUNT];
TalkerStream talkerStreams[TALKER_STREAMS];
int16_t voiceCaptureHistory[VOICE_HISTORY_SAMPLES];
int32_t voiceCaptureCounter;
int16_t micRing[MIC_RING_SAMPLES];

namespace {

constexpr int32_t MIC_RING_MASK = MIC_RING_SAMPLES - 1;
// After an overrun the reader restarts this many frames behind the writer.
constexpr int32_t MIC_OVERRUN_KEEP = 4 * VOICE_FRAME_SAMPLES;

std::atomic<int32_t> micWrite{0};
int32_t micRead;
OpusEncoder* voiceEncoder;
OpusDecoder* voiceDecoders[TALKER_STREAMS];
// Where a capture without a local player goes: the microphone trace still
// moves, and no player's relayed voice is overwritten.
PlayerVoice scratchVoice;

bool FrameIsQuiet(const int16_t* frame, int32_t threshold)
{
    for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
        if (frame[i] > threshold || frame[i] < -threshold)
            return false;
    return true;
}

bool PushToTalkHeld()
{
    if (voiceMouseButton != 0 && (mouseState.buttons & voiceMouseButton) != 0)
        return true;
    return voiceKey > 0 && voiceKey < KEY_STATE_COUNT && keyDown[voiceKey] != 0;
}

}  // namespace

void ZDWriteCapture(void*, uint8_t* stream, int length)
{
    if (stream == nullptr || length < 2)
        return;
    int32_t n = length / 2;
    // More than the ring holds: only the newest samples matter.
    if (n > MIC_RING_SAMPLES) {
        stream += 2 * (size_t)(n - MIC_RING_SAMPLES);
        n = MIC_RING_SAMPLES;
    }
    const int32_t w = micWrite.load(std::memory_order_relaxed);
    const int32_t first = n < MIC_RING_SAMPLES - w ? n : MIC_RING_SAMPLES - w;
    std::memcpy(&micRing[w], stream, 2 * (size_t)first);
    if (n > first)
        std::memcpy(&micRing[0], stream + 2 * (size_t)first, 2 * (size_t)(n - first));
    micWrite.store((w + n) & MIC_RING_MASK, std::memory_order_release);
}

int32_t ZDMicRingFill()
{
    if (inputDevice == 0)
        return 0;
    int32_t d = micWrite.load(std::memory_order_acquire) - micRead;
    if (d < -(MIC_RING_SAMPLES / 2))
        d += MIC_RING_SAMPLES;
    return d;
}

void CreateVoiceCodec()
{
    int error = 0;
    if (voiceEncoder == nullptr) {
        voiceEncoder = opus_encoder_create(AUDIO_RATE, 1, OPUS_APPLICATION_VOIP, &error);
        if (voiceEncoder == nullptr || error != OPUS_OK)
            vl_debug_log("Voice encoder not created: %s", opus_strerror(error));
        else if (opus_encoder_ctl(voiceEncoder, OPUS_SET_BITRATE(VOICE_BITRATE)) != OPUS_OK)
            vl_debug_log("Voice encoder refused its bit rate");
    }
    for (int t = 0; t < TALKER_STREAMS; t++) {
        if (voiceDecoders[t] != nullptr)
            continue;
        voiceDecoders[t] = opus_decoder_create(AUDIO_RATE, 1, &error);
        if (voiceDecoders[t] == nullptr || error != OPUS_OK)
            vl_debug_log("Voice decoder %d not created: %s", t, opus_strerror(error));
    }
}

void DestroyVoiceCodec()
{
    if (voiceEncoder != nullptr)
        opus_encoder_destroy(voiceEncoder);
    voiceEncoder = nullptr;
    for (int t = 0; t < TALKER_STREAMS; t++) {
        if (voiceDecoders[t] != nullptr)
            opus_decoder_destroy(voiceDecoders[t]);
        voiceDecoders[t] = nullptr;
    }
}

int32_t EncodeVoiceFrame(const int16_t* frame, PlayerVoice* voice, int slot)
{
    if (slot < 0 || slot >= VOICE_PACKETS)
        return 0;
    int32_t length = 0;
    if (voiceEncoder != nullptr)
        length = opus_encode(voiceEncoder, frame, VOICE_FRAME_SAMPLES, voice->packets[slot], VOICE_PACKET_BYTES);
    if (length < 0)
        length = 0;
    voice->packetLengths[slot] = length;
    return length;
}

const PlayerVoice* CapturedVoice(int player)
{
    return player >= 0 && player < PLAYER_VOICE_COUNT ? &playerVoices[player] : &scratchVoice;
}

void CaptureVoice(int player)
{
    PlayerVoice* voice = player >= 0 && player < PLAYER_VOICE_COUNT ? &playerVoices[player] : &scratchVoice;
    const int32_t fill = ZDMicRingFill();
    if (fill > MIC_RING_SAMPLES / 2 || fill < 0) {
        // The ring overran (a long stall): what is left is stale.
        micRead = (micWrite.load(std::memory_order_acquire) - MIC_OVERRUN_KEEP) & MIC_RING_MASK;
    }
    int16_t frame[VOICE_FRAME_SAMPLES];
    for (int taken = 0; taken < VOICE_FRAMES_PER_CALL && ZDMicRingFill() >= VOICE_FRAME_SAMPLES; taken++) {
        for (int i = 0; i < VOICE_FRAME_SAMPLES; i++)
            frame[i] = micRing[(micRead + i) & MIC_RING_MASK];
        micRead = (micRead + VOICE_FRAME_SAMPLES) & MIC_RING_MASK;
        voiceCaptureCounter += VOICE_FRAME_SAMPLES;
        if (voiceCaptureCounter >= MIC_COUNTER_WRAP)
            voiceCaptureCounter -= MIC_COUNTER_WRAP;

        const bool quiet = FrameIsQuiet(frame, voiceMin);
        std::memcpy(voiceCaptureHistory, voiceCaptureHistory + VOICE_FRAME_SAMPLES, sizeof(int16_t) * VOICE_FRAME_SAMPLES);
        std::memcpy(voiceCaptureHistory + VOICE_FRAME_SAMPLES, frame, sizeof frame);

        bool loud;
        int32_t hang;
        if (voiceHoldToTalk) {
            loud = PushToTalkHeld();
            hang = PUSH_TO_TALK_HANG;
        } else {
            loud = !quiet;
            hang = VOICE_ACTIVATION_HANG;
        }
        if (loud)
            voice->quietFrames = 0;
        else if (voice->quietFrames < VOICE_QUIET_CAP)
            voice->quietFrames++;
        const bool transmit = voice->quietFrames <= hang;

        // Every frame is encoded so the encoder's state stays continuous.
        const int i = voice->packetWriteIndex & (VOICE_PACKETS - 1);
        EncodeVoiceFrame(frame, voice, i);
        if (!transmit)
            voice->packetLengths[i] = 0;
        voice->packetRanges[i] = speechRange;
        voice->rangeMode = speechRange;
        voice->silent = transmit ? 0 : 1;
        voice->packetWriteIndex = (i + 1) & (VOICE_PACKETS - 1);
    }
}

void DecodeVoiceFrame(int decoder, int16_t* out, int talker, int slot)
{
    // Room for the largest frame a packet may carry (120 ms): a 40 ms packet
    // or a long one from a peer must not write past the 960-sample frame.
    static int16_t scratch[VOICE_MAX_DECODE_SAMPLES];
    std::memset(out, 0, sizeof(int16_t) * VOICE_FRAME_SAMPLES);
    if (decoder < 0 || decoder >= TALKER_STREAMS || voiceDecoders[decoder] == nullptr || talker < 0 ||
        talker >= TALKER_STREAMS || slot < 0 || slot >= VOICE_PACKETS)
        return;
    const TalkerStream* t = &talkerStreams[talker];
    int32_t length = t->packetLengths[slot];
    if (length > VOICE_PACKET_BYTES)
        length = VOICE_PACKET_BYTES;
    if (length < 1) {
        // Concealment advances the decoder; the frame itself plays silent.
        if (opus_decode(voiceDecoders[decoder], nullptr, 0, scratch, VOICE_FRAME_SAMPLES, 0) < 0)
            ResetVoiceDecoder(decoder);
        return;
    }
    const int got = opus_decode(voiceDecoders[decoder], t->packets[slot], length, scratch, VOICE_MAX_DECODE_SAMPLES, 0);
    if (got <= 0)
        return;
    std::memcpy(out, scratch, sizeof(int16_t) * (size_t)(got < VOICE_FRAME_SAMPLES ? got : VOICE_FRAME_SAMPLES));
}

void ResetVoiceDecoder(int decoder)
{
    if (decoder >= 0 && decoder < TALKER_STREAMS && voiceDecoders[decoder] != nullptr)
        opus_decoder_ctl(voiceDecoders[decoder], OPUS_RESET_STATE);
}

void ResetTalkerRings()
{
    for (int t = 0; t < TALKER_STREAMS; t++) {
        const int slot = TALKER_RING_FIRST_SLOT + t;
        ZDCreateSoundRing(slot, 6.0f);
        AudioLockGuard guard;
        soundSlots[slot].writePos = TALKER_RING_PRIME;
    }
}

void ResetVoiceState()
{
    EndVoiceRoutingPass();
    ZDClearTable(playerVoices, sizeof playerVoices);
    // Nobody has spoken yet: a quiet first frame is not sent.
    for (int i = 0; i < PLAYER_VOICE_COUNT; i++) {
        playerVoices[i].silent = 1;
        playerVoices[i].quietFrames = VOICE_QUIET_CAP;
    }
    ZDClearTable(talkerStreams, sizeof talkerStreams);
    for (int t = 0; t < TALKER_STREAMS; t++) {
        talkerStreams[t].speakerPlayer = -1;
        talkerStreams[t].speakerHuman = -1;
        talkerStreams[t].relayItem = -1;
        talkerStreams[t].lastSpeaker = -1;
        talkerStreams[t].voice = TALKER_VOICE_FIRST + t;
    }
    std::memset(&scratchVoice, 0, sizeof scratchVoice);
    scratchVoice.silent = 1;
    scratchVoice.quietFrames = VOICE_QUIET_CAP;
    std::memset(voiceCaptureHistory, 0, sizeof voiceCaptureHistory);
    ZDClearTable(micRing, sizeof micRing);
    voiceCaptureCounter = 0;
    micWrite.store(0);
    micRead = 0;
}
