// Data stream records: one 64-byte block of an item's data area or one line
// of a computer screen, queued by the hosting program for its clients, which
// write the record back into the same item. The simulation core claims them
// (sim/data_streams.h); the transport sends and applies them.
#pragma once

#include <cstdint>

constexpr int MAX_DATA_STREAMS = 16384;
constexpr int DATA_STREAM_BYTES = 128;
// Where a screen line's attribute bytes start inside DataStream.data.
constexpr int DATA_STREAM_ATTRIBUTE_OFFSET = 64;

// DataStream.kind values.
constexpr int32_t DATA_STREAM_ITEM_BLOCK = 0;
constexpr int32_t DATA_STREAM_SCREEN_LINE = 1;

struct DataStream
{
    int32_t inUse;
    int32_t applied;        // set on a client once written into its item
    int32_t kind;           // DATA_STREAM_ITEM_BLOCK or DATA_STREAM_SCREEN_LINE
    int32_t sequence;       // gameTick at the claim
    int32_t target;         // the Item
    int32_t offset;         // block number (kind 0) or screen line 0..31 (kind 1)
    int32_t length;         // bytes used: at most 64 (kind 0), 63 (kind 1)
    uint8_t data[DATA_STREAM_BYTES];
};

extern DataStream dataStreams[MAX_DATA_STREAMS];
// Where a received record goes when the receiver keeps what it holds.
extern DataStream scratchDataStream;

// Appends record as it travels: kind, sequence, then for kinds 0 and 1 the
// target, block or line, length and the bytes.
void WriteDataStream(int record);
struct WireCoder;
// Reads one record into record (or into the scratch record when record holds
// an equal or newer sequence). A record whose target or length lies outside
// the item's tables is never kept; a length that would overrun the record
// refuses the message. 0 when the message failed.
int ReadDataStream(WireCoder* c, int record);

// Writes every complete, unapplied data stream record into its item.
void ApplyDataStreams();

// Frees every record (start-up state).
void ResetDataStreams();
