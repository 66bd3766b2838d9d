#include "net/client_input_wire.h"

#include <cstring>

#include "net/bit_stream.h"
#include "net/quantizers.h"

namespace {

constexpr int32_t COMMAND_RING_MASK = 63;
constexpr int32_t VOICE_RING_MASK = 63;

// Every field through the wire coder's own calls: the writer, and a reader
// handed a coder by the callers of the record coders.
struct AnyCoder
{
    WireCoder* c;

    bool Reading() const { return c->reading != 0; }
    void Bits(int32_t* value, int n) { CodeBits(c, value, n); }
    void Index(int32_t* value, int n) { CodeIndex(c, value, n); }
    void Raw(void* data, int size) { CodeRaw(c, data, size); }
    void Angle(float* value, int n)
    {
        if (c->reading)
            ReadAngle(value, n);
        else
            WriteAngle(*value, n);
    }
    void Refuse(const char* what) { RefuseWire(c, what); }
    bool Failed() { return WireFailed(c) != 0; }
};

// The host reads one input message from every client every tick, some
// forty fields each: this reader takes them with the receive stream's
// cursor held in locals and put back when the body is read, each field as
// ReadBits, ReadBytes and ReadAngle take it: the same bits, the same
// refusals (a field that does not lie whole inside the message is refused,
// and so is every field after it), the same cursor at the end.
struct BodyReader
{
    WireCoder* c;
    const uint8_t* data;
    int64_t sizeBits;
    int32_t size;
    int32_t pos;
    int32_t bit;
    bool over;

    explicit BodyReader(WireCoder* coder)
        : c(coder), data(receiveStream.data), sizeBits((int64_t)receiveStream.size * 8), size(receiveStream.size),
          pos(receiveStream.readPos), bit(receiveStream.readBit),
          over(receiveStream.overflowed != 0 || receiveStream.readPos < 0)
    {
    }

    // The cursor back into the stream, and the overflow when a field was refused.
    void Finish()
    {
        receiveStream.readPos = pos;
        receiveStream.readBit = bit;
        if (over)
            receiveStream.overflowed = 1;
    }

    static bool Reading() { return true; }

    // n is 1..31. A field inside the message ends at most at its last
    // byte, so the 8 bytes loaded from its first byte stay inside the
    // buffer and its slack.
    void Bits(int32_t* value, int n)
    {
        if (over || (int64_t)pos * 8 + bit + n > sizeBits) {
            over = true;
            return;
        }
        uint64_t word;
        std::memcpy(&word, data + pos, sizeof word);
        *value = (int32_t)((word >> bit) & ((1ull << n) - 1));
        const int end = bit + n;
        pos += end >> 3;
        bit = end & 7;
    }

    void Index(int32_t* value, int n)
    {
        int32_t v = 0;
        Bits(&v, n);
        if (!over)
            *value = (uint32_t)v == (1u << n) - 1 ? -1 : v;
    }

    void Raw(void* out, int bytes)
    {
        if (over || bytes < 0) {
            over = true;
            return;
        }
        const int64_t start = pos + (bit > 0 ? 1 : 0);
        if (start + bytes > size) {
            over = true;
            return;
        }
        pos = (int32_t)start;
        bit = 0;
        if (bytes > 0)
            std::memcpy(out, data + pos, (size_t)bytes);
        pos += bytes;
    }

    void Angle(float* value, int n)
    {
        int32_t code = 0;
        Bits(&code, n);
        if (!over)
            *value = AngleOfCode((uint32_t)code, n);
    }

    void Refuse(const char* what) { RefuseWire(c, what); }

    // As WireFailed: a cut-short message refuses the pass.
    bool Failed()
    {
        if (!c->refused && over)
            RefuseWire(c, "cut short");
        return c->refused != 0;
    }
};

template <class Coder>
void CodeCommand(Coder* c, InputCommandRecord* r)
{
    c->Bits(&r->kind, INPUT_COMMAND_KIND_BITS);
    switch (r->kind) {
    case INPUT_COMMAND_MENU:
        c->Bits(&r->arg0, 8);
        c->Raw(&r->arg1, 4);
        c->Raw(r->data, INPUT_MENU_DATA_BYTES);
        break;
    case INPUT_COMMAND_TEXT: {
        if (!c->Reading() && (r->arg0 < 0 || r->arg0 > INPUT_TEXT_MAX))
            r->arg0 = r->arg0 < 0 ? 0 : INPUT_TEXT_MAX;
        c->Bits(&r->arg0, INPUT_TEXT_LENGTH_BITS);
        if (r->arg0 < 0 || r->arg0 > INPUT_TEXT_MAX) {
            c->Refuse("input text length");
            return;
        }
        c->Raw(r->data, r->arg0);
        if (c->Reading())
            r->data[r->arg0] = 0;   // the text ends inside its 64 bytes
        c->Bits(&r->arg1, INPUT_SPEECH_RANGE_BITS);
        break;
    }
    case INPUT_COMMAND_SLOT:
        c->Bits(&r->arg0, 16);
        c->Bits(&r->arg1, 16);
        break;
    case INPUT_COMMAND_ACTION:
        c->Bits(&r->arg0, 16);
        c->Bits(&r->arg1, 16);
        c->Index(&r->arg2, 16);   // 65535 is -1
        break;
    case INPUT_COMMAND_BAN:
    case INPUT_COMMAND_RATING:
        c->Raw(&r->arg0, 4);
        c->Raw(&r->arg1, 4);
        break;
    default:
        break;
    }
}

template <class Coder>
void CodeVoice(Coder* c, InputVoiceRecord* r)
{
    c->Bits(&r->slot, INPUT_VOICE_SLOT_BITS);
    if (!c->Reading() && (r->length < 0 || r->length >= INPUT_VOICE_PACKET_SIZE))
        r->length = 0;
    c->Bits(&r->length, INPUT_VOICE_LENGTH_BITS);
    c->Bits(&r->range, INPUT_VOICE_RANGE_BITS);
    if (r->length < 0 || r->length >= INPUT_VOICE_PACKET_SIZE) {
        c->Refuse("input voice length");
        return;
    }
    c->Raw(r->packet, r->length);
}

template <class Coder>
void CodeBody(Coder* c, ClientInputMessage* m)
{
    for (float& a : m->controlAxes)
        c->Angle(&a, INPUT_ANGLE_BITS);
    for (float& a : m->aimAxes)
        c->Angle(&a, INPUT_ANGLE_BITS);
    c->Raw(&m->controlFlags, 4);
    c->Bits(&m->controlMode, INPUT_CONTROL_MODE_BITS);
    c->Bits(&m->controlState, INPUT_CONTROL_STATE_BITS);
    c->Bits(&m->eventsPlayed, INPUT_EVENT_INDEX_BITS);
    c->Raw(&m->snapshotAck, 4);
    c->Raw(&m->cameraPosition.x, 4);
    c->Raw(&m->cameraPosition.y, 4);
    c->Raw(&m->cameraPosition.z, 4);
    if (!c->Reading() && (m->commandCount < 0 || m->commandCount > INPUT_MAX_COMMANDS))
        m->commandCount = m->commandCount < 0 ? 0 : INPUT_MAX_COMMANDS;
    c->Bits(&m->commandCount, INPUT_COMMAND_COUNT_BITS);
    c->Bits(&m->firstCommand, INPUT_COMMAND_INDEX_BITS);
    for (int k = 0; k < m->commandCount && !c->Failed(); k++)
        CodeCommand(c, &m->commands[k]);
    for (int k = 0; k < INPUT_VOICE_RECORDS && !c->Failed(); k++)
        CodeVoice(c, &m->voice[k]);
    c->Bits(&m->silent, 1);
    c->Bits(&m->followedHuman, INPUT_FOLLOWED_HUMAN_BITS);
    c->Bits(&m->relevanceAck, INPUT_RELEVANCE_ACK_BITS);
    c->Bits(&m->streamAck, INPUT_STREAM_ACK_BITS);
    c->Raw(&m->pingSequence, 4);
    c->Raw(&m->pingStamp, 4);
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
    AnyCoder any{c};
    CodeCommand(&any, r);
}

void CodeInputVoice(WireCoder* c, InputVoiceRecord* r)
{
    AnyCoder any{c};
    CodeVoice(&any, r);
}

void CodeClientInputSerial(WireCoder* c, ClientInputMessage* m)
{
    CodeRaw(c, &m->gameSerial, 4);
}

void CodeClientInputBody(WireCoder* c, ClientInputMessage* m)
{
    if (!c->reading) {
        AnyCoder any{c};
        CodeBody(&any, m);
        return;
    }
    BodyReader reader(c);
    CodeBody(&reader, m);
    reader.Finish();
}

void CodeClientInput(WireCoder* c, ClientInputMessage* m)
{
    CodeClientInputSerial(c, m);
    CodeClientInputBody(c, m);
}
