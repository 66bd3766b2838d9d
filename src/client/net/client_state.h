// The host's record of each client: the eight voice slots it hears and the
// human its player follows as a spectator.
#pragma once

#include <cstdint>

constexpr int CLIENT_STATE_COUNT = 256;      // record 255 is the host's own listener
constexpr int HOST_CLIENT_RECORD = 255;
constexpr int VOICE_SLOTS_PER_CLIENT = 8;

// One voice a client hears.
struct VoiceSlot
{
    int32_t active;
    int32_t speakerPlayer;
    int32_t speakerHuman;
    int32_t relayItem;       // -1 heard directly
    float distance;
    float gain;
    int32_t spare[4];
};

struct ClientState
{
    VoiceSlot voiceSlots[VOICE_SLOTS_PER_CLIENT];
    int32_t followedHuman;
};

extern ClientState clientStates[CLIENT_STATE_COUNT];   // by client record

// Every record cleared, following no human (start-up state).
void ResetClientStates();
