// The game event wire format: one event of the ring written for one client
// (with the per-client filter that skips what that client must not get) or
// for the replay recorder (everything), and read back into the client's
// ring. A received event that names anything outside its table is stored
// as EVENT_SKIPPED, so nothing plays it.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "net/wire_coder.h"

// The 6-bit type of an event the client is not to get; nothing follows it.
constexpr int32_t EVENT_SKIPPED = 23;
constexpr int EVENT_TYPE_BITS = 6;
constexpr int EVENT_TICK_BITS = 28;
// Texts and sounds older than this many ticks are not sent to clients.
constexpr uint32_t EVENT_EXPIRY_TICKS = 600;
// Events a state message carries at most (its count is 6 bits).
constexpr int STATE_MESSAGE_EVENTS = 63;

// The line-of-sight test of speech: non-zero when something blocks the
// segment. TraceRay without moving objects by default; tests replace it.
extern int (*speechLineBlocked)(const Vec3* from, const Vec3* to);
// The real test behind speechLineBlocked: the static world between the two
// points (non-zero when blocked).
int TraceSpeech(const Vec3* from, const Vec3* to);

// 1 when the event at index is to reach client (255: always).
int ClientGetsEvent(int eventIndex, int client);
// Appends the event at index for client, or the 6-bit EVENT_SKIPPED.
void WriteGameEvent(int eventIndex, int client);
// Reads one event into the ring at index; an event that fails its checks is
// stored as EVENT_SKIPPED. 0 when the message was cut short.
int ReadGameEvent(WireCoder* c, int eventIndex);

// The state message's event section for client: 6-bit count, 16-bit first
// index (the client's eventAck), the events up to gameEventWrite.
void WriteStateEvents(int client);
// Reads a state message's event section into the ring, advancing
// gameEventWrite over events that arrive in order. 0 when cut short.
int ReadStateEvents(WireCoder* c);
// A replay frame's event section: 16-bit count and first index, every event
// from first to last (exclusive) in full.
void WriteReplayEvents(int32_t first, int32_t last);
// Reads a replay frame's event section: gameEventWrite follows the frame.
int ReadReplayEvents(WireCoder* c);

// Line-of-sight test back to the world trace.
void ResetGameEventWire();
