// Talker playback: the eight voices the listener hears, each decoded from
// its packet ring into a float ring (a sound slot) that a talker mixer voice
// plays where the speaker is heard.
#include <cstring>

#include "audio/mixer.h"
#include "audio/sound_slots.h"
#include "audio/voice.h"
#include "audio/voice_routing.h"
#include "draw/front_end.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/render_interpolation.h"
#include "rules/mute_list.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

constexpr float RELAY_REF_DISTANCE = 1.0f;
// Indexed by the stream's rangeMode, which is clamped to 0..2 wherever it is stored or used here.
constexpr float RANGE_REF_DISTANCES[3] = {2.0f, 6.0f, 16.0f};   // whisper, say, other
constexpr float GAIN_SMOOTHING = 0.125f;
constexpr float PCM_SCALE = 1.0f / 32768.0f;

// The mask also wraps negative indices, so -1 becomes VOICE_PACKETS - 1; this needs VOICE_PACKETS
// to be a power of two.
int Wrap64(int i) { return i & (VOICE_PACKETS - 1); }

// A valid speaking human wins until the round is over, then a valid relay item; with neither, the
// voice sits one listener axis length from the listener.
void PlaceTalker(TalkerStream* t)
{
    const Listener* L = &listeners[activeListener];
    const int h = t->speakerHuman, r = t->relayItem;
    if (h >= 0 && h < MAX_HUMANS && roundState != ROUND_STATE_OVER)
        t->position = humanRenderStates[h].eyePosition;
    else if (r >= 0 && r < MAX_ITEMS)
        t->position = renderState.items[r].position;
    else
        t->position = Vec3{L->position.x - L->axes.m[6], L->position.y - L->axes.m[7], L->position.z - L->axes.m[8]};
}

}  // namespace

void UpdateTalkerStreams(const Vec3* listenerVelocity)
{
    // Held to the end, because the ring positions and mixer voices changed below are shared with
    // the audio side.
    AudioLockGuard guard;
    for (int p = 0; p < MAX_PLAYERS; p++)
        players[p].talking = 0;
    for (int i = 0; i < TALKER_STREAMS; i++) {
        TalkerStream* t = &talkerStreams[i];
        if (!inGame)
            t->active = 0;
        if (!t->active)
            continue;
        const int speaker = t->speakerPlayer;
        // Muting clears active before the second loop, which then stops the mixer voice in this
        // same call.
        if (speaker >= 0 && speaker < MUTE_PLAYER_COUNT && playerMuted[speaker])
            t->active = 0;
        PlaceTalker(t);
        if (t->active && speaker >= 0 && speaker < MAX_PLAYERS)
            players[speaker].talking = 1;
    }

    for (int i = 0; i < TALKER_STREAMS; i++) {
        TalkerStream* t = &talkerStreams[i];
        const int R = TALKER_RING_FIRST_SLOT + i, V = TALKER_VOICE_FIRST + i;
        t->voice = V;
        t->packetWriteIndex = Wrap64(t->packetWriteIndex);
        t->readIndex = Wrap64(t->readIndex);
        // Opus state carries over between packets, so a new speaker needs a fresh decoder. The
        // test must run before lastSpeaker and wasActive are updated below.
        if (t->active && (!t->wasActive || t->speakerPlayer != t->lastSpeaker)) {
            ResetVoiceDecoder(i);
            t->readIndex = Wrap64(t->packetWriteIndex - TALKER_RESTART_BEHIND);
        }
        t->lastSpeaker = t->speakerPlayer;
        t->wasActive = t->active;

        SoundSlot* ring = &soundSlots[R];
        if (!t->active) {
            StopVoice(V);
        } else if (mixerVoices[V].active == 0) {
            // Zeroing both positions empties the ring, so the decode loop below starts filling it
            // from index 0 in this same call.
            ZDStartVoiceAt(V, R, &t->position, 1.0f, 1.0f, 1);
            ring->writePos = 0;
            ring->playPos = 0;
        }

        if (ring->samples != nullptr && ring->frames == SOUND_RING_FRAMES) {
            for (int k = 0; k < TALKER_DECODES_PER_FRAME; k++) {
                // Equal indices mean that no packet is waiting.
                if (ZDSoundRingFill(R) >= TALKER_RING_TARGET || t->readIndex == t->packetWriteIndex)
                    break;
                int16_t* frame = t->frames[t->readIndex];
                DecodeVoiceFrame(i, frame, i, t->readIndex);
                // The range of the packet decoded last sets how far it carries.
                const int32_t range = t->packetRanges[t->readIndex];
                // An empty packet keeps the range of the last one that carried speech.
                if (t->packetLengths[t->readIndex] > 0)
                    t->rangeMode = range < 0 ? 0 : (range > 2 ? 2 : range);
                // A restart can move readIndex back over used slots; with length 0 they decode to
                // silence instead of repeating old speech.
                t->packetLengths[t->readIndex] = 0;
                for (int s = 0; s < VOICE_FRAME_SAMPLES; s++)
                    ring->samples[(ring->writePos + s) & (SOUND_RING_FRAMES - 1)] = (float)frame[s] * PCM_SCALE;
                // With 960-sample frames, a write at 262080 puts 64 samples at the end and 896 at
                // the start, leaving writePos at 896.
                ring->writePos = (ring->writePos + VOICE_FRAME_SAMPLES) & (SOUND_RING_FRAMES - 1);
                t->readIndex = Wrap64(t->readIndex + 1);
            }
        }

        int q = t->packetWriteIndex - t->readIndex;
        if (q < 0)
            q += VOICE_PACKETS;
        // Too long a backlog is skipped, trading lost speech for less delay.
        if (t->active && q > TALKER_QUEUE_CAP)
            t->readIndex = Wrap64(t->packetWriteIndex - TALKER_RESTART_BEHIND);

        MixerVoice* voice = &mixerVoices[V];
        voice->position = t->position;
        voice->velocity = *listenerVelocity;
        voice->refDistance = t->relayItem >= 0 ? RELAY_REF_DISTANCE : RANGE_REF_DISTANCES[t->rangeMode < 0 ? 0 : (t->rangeMode > 2 ? 2 : t->rangeMode)];
        // Each call closes an eighth of the gap: from 0 towards 1 the gain goes 0.125, then about
        // 0.234, so occlusion changes fade in.
        t->gain += (OcclusionFactor(&t->position, &listeners[activeListener].position) - t->gain) * GAIN_SMOOTHING;
        voice->sources[0].volumeTarget = t->gain;
    }
}
