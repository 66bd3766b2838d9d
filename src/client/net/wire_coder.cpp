/*
 * Sends each field to the bit stream's writer or reader by the coder's direction. The coder has no
 * buffer or position of its own, so fields must be coded in wire order. Field calls report no
 * failure: a reader asks WireFailed before using what it read.
 */
#include "net/wire_coder.h"

#include "foundation/debug_console.h"
#include "net/bit_stream.h"
#include "net/quantizers.h"

WireCoder WireWriter()
{
    return WireCoder{0, 0, nullptr, 0};
}

WireCoder WireReader()
{
    return WireCoder{1, 0, nullptr, 0};
}

WireCoder WireQuietReader()
{
    return WireCoder{1, 0, nullptr, 1};
}

void CodeBits(WireCoder* c, int32_t* value, int n)
{
    if (c->reading)
        ReadBits(value, n);
    else
        WriteBits(value, n);
}

void CodeIndex(WireCoder* c, int32_t* value, int n)
{
    if (c->reading)
        ReadIndexBits(value, n);
    else
        WriteIndexBits(value, n);
}

void CodeRaw(WireCoder* c, void* data, int size)
{
    if (c->reading)
        ReadBytes(data, size, 1);
    else
        WriteBytes(data, size, 1);
}

void CodeText7(WireCoder* c, char* text, int count)
{
    for (int k = 0; k < count; k++) {
        int32_t ch = (uint8_t)text[k] & 0x7F;
        CodeBits(c, &ch, 7);
        // After a failed read ch still holds the old character's low 7 bits, so 0xC1 becomes 0x41.
        if (c->reading)
            text[k] = (char)(ch & 0x7F);
    }
}

void CodeDeltaInt(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w)
{
    // Reading ignores deltaAllowed; it steers the writer alone.
    if (c->reading)
        ReadDeltaInt(value, reference, w);
    else
        WriteDeltaInt(*value, reference, deltaAllowed, w);
}

void CodeDeltaUnsigned(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w)
{
    // Writing is the same as for a signed value; only the reader differs.
    if (c->reading)
        ReadDeltaUnsigned(value, reference, w);
    else
        WriteDeltaInt(*value, reference, deltaAllowed, w);
}

void CodeAdaptiveDelta(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w)
{
    if (c->reading)
        ReadAdaptiveDelta(value, reference, w);
    else
        WriteAdaptiveDelta(*value, reference, deltaAllowed, w);
}

void RefuseWire(WireCoder* c, const char* what)
{
    if (!c->refused) {
        // Keeps the pointer, not the text: what must outlive the coder, as a literal does.
        c->cause = what;
        if (!c->quiet)
            vl_debug_log_limited("Network message refused: %s", what);
    }
    c->refused = 1;
}

int WireFailed(WireCoder* c)
{
    // An earlier refusal skips this test and keeps its own cause.
    if (c->reading && !c->refused && MessageReadFailed())
        RefuseWire(c, "cut short");
    return c->refused;
}
