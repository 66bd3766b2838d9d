// Data stream records: one 64-byte block of an item's data area or one line
// of a computer screen, queued by the hosting program for its clients. The
// simulation core claims and frees them; the transport sends and applies
// them.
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

// One past the highest record that may be in use. Claims take the lowest
// free record, so the records in use sit low in the table: every write that
// puts a record in use raises this mark (NoteDataStreamInUse), and the walk
// that applies the records stops at it instead of reading the whole table.
extern int dataStreamsInUseEnd;

// Called by every write that sets a record's inUse.
inline void NoteDataStreamInUse(int record)
{
    if (record >= dataStreamsInUseEnd)
        dataStreamsInUseEnd = record + 1;
}
