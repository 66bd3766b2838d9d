#include "net/client_input_wire.h"

#include <cstring>

#include "net/quantizers.h"

namespace {

constexpr int32_t COMMAND_RING_MASK = 63;
constexpr int32_t VOICE_RING_MASK = 63;

void CodeAngle(WireCoder* c, float* value, int n)
{
    if (c->reading)
        ReadAngle(value, n);
    else
        WriteAngle(*value, n);
}

void CodeFloat(WireCoder* c, float* value)
{
    CodeRaw(c, value, 4);
}

}  // namespace

int32_t InputCommandCount(int32_t commandWrite, int32_t commandRead)
{
    int32_t n = (commandWrite - commandRead) & COMMAND_RING_MASK;
    return n > INPUT_MAX_COMMANDS ? INPUT_MAX_COMMANDS : n;
}

int32_t InputVoiceSlot(int32_t writeIndex, int k)
{
    return (writeIndex - INPUT_VOICE_RECORDS + k) & VOICE_RING_MASK;
}

void CodeInputCommand(WireCoder* c, InputCommandRecord* r)
{
    CodeBits(c, &r->kind, INPUT_COMMAND_KIND_BITS);
    switch (r->kind) {
    case INPUT_COMMAND_MENU:
        CodeBits(c, &r->arg0, 8);
        CodeRaw(c, &r->arg1, 4);
        CodeRaw(c, r->data, INPUT_MENU_DATA_BYTES);
        break;
    case INPUT_COMMAND_TEXT: {
        if (!c->reading && (r->arg0 < 0 || r->arg0 > INPUT_TEXT_MAX))
            r->arg0 = r->arg0 < 0 ? 0 : INPUT_TEXT_MAX;
        CodeBits(c, &r->arg0, INPUT_TEXT_LENGTH_BITS);
        if (r->arg0 < 0 || r->arg0 > INPUT_TEXT_MAX) {
            RefuseWire(c, "input text length");
            return;
        }
        CodeRaw(c, r->data, r->arg0);
        if (c->reading)
            r->data[r->arg0] = 0;   // the text ends inside its 64 bytes
        CodeBits(c, &r->arg1, INPUT_SPEECH_RANGE_BITS);
        break;
    }
    case INPUT_COMMAND_SLOT:
        CodeBits(c, &r->arg0, 16);
        CodeBits(c, &r->arg1, 16);
        break;
    case INPUT_COMMAND_ACTION:
        CodeBits(c, &r->arg0, 16);
        CodeBits(c, &r->arg1, 16);
        CodeIndex(c, &r->arg2, 16);   // 65535 is -1
        break;
    case INPUT_COMMAND_BAN:
    case INPUT_COMMAND_RATING:
        CodeRaw(c, &r->arg0, 4);
        CodeRaw(c, &r->arg1, 4);
        break;
    default:
        break;
    }
}

void CodeInputVoice(WireCoder* c, InputVoiceRecord* r)
{
    CodeBits(c, &r->slot, INPUT_VOICE_SLOT_BITS);
    if (!c->reading && (r->length < 0 || r->length >= INPUT_VOICE_PACKET_SIZE))
        r->length = 0;
    CodeBits(c, &r->length, INPUT_VOICE_LENGTH_BITS);
    CodeBits(c, &r->range, INPUT_VOICE_RANGE_BITS);
    if (r->length < 0 || r->length >= INPUT_VOICE_PACKET_SIZE) {
        RefuseWire(c, "input voice length");
        return;
    }
    CodeRaw(c, r->packet, r->length);
}

void CodeClientInputSerial(WireCoder* c, ClientInputMessage* m)
{
    CodeRaw(c, &m->gameSerial, 4);
}

void CodeClientInputBody(WireCoder* c, ClientInputMessage* m)
{
    for (float& a : m->controlAxes)
        CodeAngle(c, &a, INPUT_ANGLE_BITS);
    for (float& a : m->aimAxes)
        CodeAngle(c, &a, INPUT_ANGLE_BITS);
    CodeRaw(c, &m->controlFlags, 4);
    CodeBits(c, &m->controlMode, INPUT_CONTROL_MODE_BITS);
    CodeBits(c, &m->controlState, INPUT_CONTROL_STATE_BITS);
    CodeBits(c, &m->eventsPlayed, INPUT_EVENT_INDEX_BITS);
    CodeRaw(c, &m->snapshotAck, 4);
    CodeFloat(c, &m->cameraPosition.x);
    CodeFloat(c, &m->cameraPosition.y);
    CodeFloat(c, &m->cameraPosition.z);
    if (!c->reading && (m->commandCount < 0 || m->commandCount > INPUT_MAX_COMMANDS))
        m->commandCount = m->commandCount < 0 ? 0 : INPUT_MAX_COMMANDS;
    CodeBits(c, &m->commandCount, INPUT_COMMAND_COUNT_BITS);
    CodeBits(c, &m->firstCommand, INPUT_COMMAND_INDEX_BITS);
    for (int k = 0; k < m->commandCount && !WireFailed(c); k++)
        CodeInputCommand(c, &m->commands[k]);
    for (int k = 0; k < INPUT_VOICE_RECORDS && !WireFailed(c); k++)
        CodeInputVoice(c, &m->voice[k]);
    CodeBits(c, &m->silent, 1);
    CodeBits(c, &m->followedHuman, INPUT_FOLLOWED_HUMAN_BITS);
    CodeBits(c, &m->relevanceAck, INPUT_RELEVANCE_ACK_BITS);
    CodeBits(c, &m->streamAck, INPUT_STREAM_ACK_BITS);
    CodeRaw(c, &m->pingSequence, 4);
    CodeRaw(c, &m->pingStamp, 4);
}

void CodeClientInput(WireCoder* c, ClientInputMessage* m)
{
    CodeClientInputSerial(c, m);
    CodeClientInputBody(c, m);
}
