// The client input message (type 4): what a joined client tells its host
// every step. One layout function serves the client's writer and the
// host's reader, so both ends agree on every field by construction: the
// writer fills a ClientInputMessage and codes it with a WireWriter after
// BeginMessage(MSG_CLIENT_INPUT); the host codes the received datagram with
// a WireReader into a ClientInputMessage and then applies it.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "net/wire_coder.h"

constexpr int INPUT_CONTROL_AXES = 9;
constexpr int INPUT_AIM_AXES = 2;
constexpr int INPUT_ANGLE_BITS = 24;
// Commands one message carries at most (the count is 4 bits).
constexpr int INPUT_MAX_COMMANDS = 15;
constexpr int INPUT_COMMAND_COUNT_BITS = 4;
constexpr int INPUT_COMMAND_INDEX_BITS = 8;
constexpr int INPUT_COMMAND_KIND_BITS = 4;
constexpr int INPUT_COMMAND_DATA_SIZE = 64;
// A menu choice carries the first 16 bytes of the command's data.
constexpr int INPUT_MENU_DATA_BYTES = 16;
// A text command's length travels in 6 bits: at most 63 characters.
constexpr int INPUT_TEXT_LENGTH_BITS = 6;
constexpr int INPUT_TEXT_MAX = 63;
constexpr int INPUT_SPEECH_RANGE_BITS = 4;
// The voice section always holds the six packet slots before the write index.
constexpr int INPUT_VOICE_RECORDS = 6;
constexpr int INPUT_VOICE_SLOT_BITS = 6;
constexpr int INPUT_VOICE_LENGTH_BITS = 11;
constexpr int INPUT_VOICE_RANGE_BITS = 2;
constexpr int INPUT_VOICE_PACKET_SIZE = 2048;
constexpr int INPUT_CONTROL_MODE_BITS = 8;
constexpr int INPUT_CONTROL_STATE_BITS = 4;
constexpr int INPUT_EVENT_INDEX_BITS = 16;
constexpr int INPUT_FOLLOWED_HUMAN_BITS = 8;
constexpr int INPUT_RELEVANCE_ACK_BITS = 11;
constexpr int INPUT_STREAM_ACK_BITS = 8;

// PlayerCommand kinds that carry fields in the input message.
constexpr int32_t INPUT_COMMAND_MENU = 0;
constexpr int32_t INPUT_COMMAND_TEXT = 1;
constexpr int32_t INPUT_COMMAND_SLOT = 2;
constexpr int32_t INPUT_COMMAND_ACTION = 3;
constexpr int32_t INPUT_COMMAND_BAN = 4;
constexpr int32_t INPUT_COMMAND_RATING = 5;

// One queued player command as it travels (PlayerCommand's kind, a, b, c
// and text; its fourth argument word does not travel).
struct InputCommandRecord
{
    int32_t kind;
    int32_t arg0;
    int32_t arg1;
    int32_t arg2;
    uint8_t data[INPUT_COMMAND_DATA_SIZE];
};

// One voice packet slot of the sender's microphone ring.
struct InputVoiceRecord
{
    int32_t slot;        // 0..63
    int32_t length;      // bytes, 0 empty
    int32_t range;       // 0 whisper, 1 say, 2 yell
    uint8_t packet[INPUT_VOICE_PACKET_SIZE];
};

// Every field of message 4, in wire order.
struct ClientInputMessage
{
    int32_t gameSerial;
    float controlAxes[INPUT_CONTROL_AXES];
    float aimAxes[INPUT_AIM_AXES];
    int32_t controlFlags;
    int32_t controlMode;
    int32_t controlState;
    int32_t eventsPlayed;          // the client's gameEventRead, low 16 bits
    int32_t snapshotAck;           // the snapshot the client holds
    Vec3 cameraPosition;
    int32_t commandCount;          // 0..15
    int32_t firstCommand;          // ring index of commands[0], 0..255 on the wire
    InputCommandRecord commands[INPUT_MAX_COMMANDS];
    InputVoiceRecord voice[INPUT_VOICE_RECORDS];
    int32_t silent;
    int32_t followedHuman;         // low 8 bits; 255 none
    int32_t relevanceAck;          // 11 bits
    int32_t streamAck;             // 8 bits
    int32_t pingSequence;
    int32_t pingStamp;             // the client's clock in ms when it built the message
};

// The game serial (bytes 5-8): the host reads it first and stops there when
// the client is on another game.
void CodeClientInputSerial(WireCoder* c, ClientInputMessage* m);
// Everything after the serial. A reader refuses a command count above 15,
// a text length above 63 or a voice length above the slot.
void CodeClientInputBody(WireCoder* c, ClientInputMessage* m);
// The whole message after the type byte: serial, then body.
void CodeClientInput(WireCoder* c, ClientInputMessage* m);
// One command record: the 4-bit kind, then its kind's fields.
void CodeInputCommand(WireCoder* c, InputCommandRecord* r);
// One voice record: slot, length, range, then the packet's bytes.
void CodeInputVoice(WireCoder* c, InputVoiceRecord* r);

// The number of ring entries between read and write (64-entry ring), at
// most 15: how many commands a message carries.
int32_t InputCommandCount(int32_t commandWrite, int32_t commandRead);
// The six voice slots sent for a write index w (masked to 0..63): slot of
// record k is (w - 6 + k) & 63.
int32_t InputVoiceSlot(int32_t writeIndex, int k);
