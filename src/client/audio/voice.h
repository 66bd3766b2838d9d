// Voice chat: each player's outgoing (or, on a host, received) voice, the
// eight voices the listener hears, microphone capture and encoding, the
// proximity routing of a client's eight voice slots and the speaking
// indicators.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/voice.h"

// The capture callback: 16-bit mono samples into the microphone ring.
void ZDWriteCapture(void* user, uint8_t* stream, int length);
// Samples waiting in the microphone ring; 0 without a capture device.
int32_t ZDMicRingFill();
// Reads the microphone and encodes into the player's PlayerVoice; a player
// of -1 (no local player) encodes into a scratch record that only feeds the
// microphone trace, never another player's voice.
void CaptureVoice(int player);
// The record CaptureVoice(player) writes: the player's, or the scratch
// record while no player holds the microphone. Its silent flag says whether
// what the microphone hears would be sent.
const PlayerVoice* CapturedVoice(int player);
// Creates the encoder and the eight decoders (once, at asset loading).
void CreateVoiceCodec();
// Frees the Opus encoder and the eight decoders.
void DestroyVoiceCodec();
// Encodes one frame into a packet slot of player's record; the length stored.
int32_t EncodeVoiceFrame(const int16_t* frame, PlayerVoice* voice, int slot);
// Decodes packet slot of talker into 960 samples (loss concealment and
// silence for length 0; silence on a decoder error).
void DecodeVoiceFrame(int decoder, int16_t* out, int talker, int slot);
// Resets decoder t's state (a new speaker).
void ResetVoiceDecoder(int decoder);
// Makes the eight talker rings (slots 2048..2055) with silence queued.
void ResetTalkerRings();

// Keeps the eight voice slots of a client record for a listening player.
void UpdateProximityVoice(int clientRecord, int player);
// Between these two the item table, the players in use and their silence
// must not change: the routing takes the phones and walkie-talkies and the
// speaking players it found at the begin, in index order, instead of
// reading every item and player for every listener.
void BeginVoiceRoutingPass();
void EndVoiceRoutingPass();
// Opens a slot of client k when one is free or a worse one can go.
void OpenVoiceSlot(int client, int speaker, int human, int relay, int secondItem, float distance, float gain);
// A free slot, or the worst slot when worse than ratio; -1 none.
int ChooseVoiceSlot(int client, float ratio);

// The talker step of the sound scene (decode, ring, voice placement).
void UpdateTalkerStreams(const Vec3* listenerVelocity);

// Draws who is speaking, over the HUD: a microphone icon over the head of
// every human whose voice plays, drawn from the frame's camera over the
// whole picture; the HUD's 2D view is set again after.
void DrawVoiceIndicators();
// The same icons inside the world frame, with the view and depth test the
// frame has set (so a wall hides them), leaving that view as it was.
void DrawWorldVoiceIndicators();
// The alpha of the speaking icon for a decoded frame.
float VoiceIndicatorAlpha(const int16_t* frame);

// Back to the start-up state (every player silent, streams idle, ring empty).
// The records start as zeros, which would read as every player "sending"
// with no quiet frames: the program calls this before the sound starts (and
// the dedicated server before its loop), not at load, since it touches a
// page of each of the 256 players' 128 KB records and the first menu frame
// needs none of them.
void ResetVoiceState();
