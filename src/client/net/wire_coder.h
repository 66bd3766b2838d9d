// One pass over a wire layout, writing or reading. Each message layout is
// one function over a WireCoder, so the writer and the reader share the
// field order and widths by construction: writing sends the fields from
// their variables, reading fills the same variables. A refused read leaves
// its variable unchanged (the bit stream's rule); a value that arrives but
// fails a check marks the pass refused, and the caller drops what it read.
#pragma once

#include <cstdint>

struct WireCoder
{
    int32_t reading;   // 1 reads the receive buffer, 0 writes the send buffer
    int32_t refused;   // set by RefuseWire or a read cut short; sticky for the pass
    const char* cause; // what the first refusal found, null none
    int32_t quiet;     // 1: the caller tells of a refusal (with cause), not the coder
};

// A coder that writes into the send buffer.
WireCoder WireWriter();
// A coder that reads from the receive buffer.
WireCoder WireReader();
// A coder that reads from the receive buffer what is no network message (a
// replay's frame): a refusal is only noted in cause, for the caller's line.
WireCoder WireQuietReader();

// The low n bits of *value (1..31); read back zero-extended.
void CodeBits(WireCoder* c, int32_t* value, int n);
// An index in n bits; -1 travels as all ones and reads back as -1.
void CodeIndex(WireCoder* c, int32_t* value, int n);
// A byte-aligned raw copy of size bytes.
void CodeRaw(WireCoder* c, void* data, int size);
// count characters, each AND 0x7F, in 7 bits.
void CodeText7(WireCoder* c, char* text, int count);
// WriteDeltaInt / ReadDeltaInt against reference (signed value).
void CodeDeltaInt(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w);
// WriteDeltaInt / ReadDeltaUnsigned against reference (value 0 .. 2^w-1).
void CodeDeltaUnsigned(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w);
// WriteAdaptiveDelta / ReadAdaptiveDelta against reference.
void CodeAdaptiveDelta(WireCoder* c, int32_t* value, int32_t reference, int deltaAllowed, int w);
// Marks the pass refused with one log line naming what failed (first one only).
void RefuseWire(WireCoder* c, const char* what);
// Non-zero once the pass is refused or a read ran past the message.
int WireFailed(WireCoder* c);
