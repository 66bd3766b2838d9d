// Data stream records on the wire and their application to items.
#include "net/data_stream.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"
#include "items/item.h"
#include "net/bit_stream.h"
#include "net/wire_coder.h"

DataStream dataStreams[MAX_DATA_STREAMS];
DataStream scratchDataStream;
int dataStreamsInUseEnd;

namespace {

constexpr int KIND_BITS = 6;
constexpr int SEQUENCE_BITS = 28;
constexpr int TARGET_BITS = 12;
constexpr int BLOCK_BITS = 6;
constexpr int LINE_BITS = 5;
constexpr int LENGTH_BITS = 7;
constexpr int32_t ITEM_BLOCK_BYTES_MAX = ITEM_DATA_BLOCK_BYTES;
constexpr int32_t SCREEN_LINE_BYTES_MAX = 63;
// The longest content a record holds: a line's text and its attribute bytes
// take 64 bytes each, so a received line of 64 is kept (and cut to 63 when
// applied); a longer one would run past the record.
constexpr int32_t RECEIVED_BYTES_MAX = DATA_STREAM_ATTRIBUTE_OFFSET;
static_assert(ITEM_BLOCK_BYTES_MAX <= RECEIVED_BYTES_MAX, "a whole block fits a record");
static_assert((1 << BLOCK_BITS) == ITEM_DATA_BLOCKS, "the block number names every block of the data area");
// How many records ahead of the applying walk are fetched.
constexpr int APPLY_PREFETCH_AHEAD = 24;

// What this program sends: a screen line of 63 characters, a block of 64.
int32_t LongestContent(int32_t kind)
{
    return kind == DATA_STREAM_ITEM_BLOCK ? ITEM_BLOCK_BYTES_MAX : SCREEN_LINE_BYTES_MAX;
}

// Everything after kind and sequence.
void CodeStreamBody(WireCoder* c, DataStream* d)
{
    if (d->kind != DATA_STREAM_ITEM_BLOCK && d->kind != DATA_STREAM_SCREEN_LINE)
        return;
    CodeBits(c, &d->target, TARGET_BITS);
    CodeBits(c, &d->offset, d->kind == DATA_STREAM_ITEM_BLOCK ? BLOCK_BITS : LINE_BITS);
    CodeBits(c, &d->length, LENGTH_BITS);
    if (d->length < 0 || d->length > RECEIVED_BYTES_MAX) {
        RefuseWire(c, "data stream longer than its record");
        return;
    }
    CodeRaw(c, d->data, d->length);
    if (d->kind == DATA_STREAM_SCREEN_LINE)
        CodeRaw(c, d->data + DATA_STREAM_ATTRIBUTE_OFFSET, d->length);
}

} // namespace

void WriteDataStream(int record)
{
    VL_ASSERT_INDEX(record, MAX_DATA_STREAMS);
    DataStream sent = dataStreams[record];
    // What a client can keep: a screen line of 63 characters, a block of 64.
    if (sent.length > LongestContent(sent.kind))
        sent.length = LongestContent(sent.kind);
    if (sent.length < 0)
        sent.length = 0;
    WireCoder c = WireWriter();
    CodeBits(&c, &sent.kind, KIND_BITS);
    CodeBits(&c, &sent.sequence, SEQUENCE_BITS);
    CodeStreamBody(&c, &sent);
}

int ReadDataStream(WireCoder* c, int record)
{
    VL_ASSERT_INDEX(record, MAX_DATA_STREAMS);
    int32_t kind = 0, sequence = 0;
    CodeBits(c, &kind, KIND_BITS);
    CodeBits(c, &sequence, SEQUENCE_BITS);
    if (WireFailed(c))
        return 0;
    DataStream* held = &dataStreams[record];
    const bool keep = !held->inUse || (uint32_t)held->sequence < (uint32_t)sequence;
    DataStream incoming;
    std::memset(&incoming, 0, sizeof incoming);
    incoming.kind = kind;
    incoming.sequence = sequence;
    CodeStreamBody(c, &incoming);
    if (WireFailed(c))
        return 0;
    const bool targetOk = incoming.target >= 0 && incoming.target < MAX_ITEMS;
    if (!keep || !targetOk) {
        scratchDataStream = incoming;
        return 1;
    }
    incoming.inUse = 1;
    incoming.applied = 0;
    *held = incoming;
    NoteDataStreamInUse(record);
    return 1;
}

void ApplyDataStreams()
{
    // No record at or above the mark is in use; the walk lowers the mark to
    // one past the last record it finds in use, so that releases at the top
    // of the table shorten later walks.
    const int end = dataStreamsInUseEnd;
    VL_ASSERT(end >= 0 && end <= MAX_DATA_STREAMS);
    int lastInUse = -1;
    for (int r = 0; r < end; r++) {
        DataStream* d = &dataStreams[r];
        // The walk reads one word pair of every record below the mark, and
        // is held up by memory, not by work: the records ahead are asked
        // for early.
        if (r + APPLY_PREFETCH_AHEAD < end)
            __builtin_prefetch(&dataStreams[r + APPLY_PREFETCH_AHEAD].inUse, 0, 0);
        if (!d->inUse)
            continue;
        lastInUse = r;
        if (d->applied)
            continue;
        d->applied = 1;
        if (d->kind != DATA_STREAM_ITEM_BLOCK && d->kind != DATA_STREAM_SCREEN_LINE)
            continue;
        // Records are checked when they arrive; these checks keep a record
        // made wrongly on this machine from writing outside the item.
        if (d->target < 0 || d->target >= MAX_ITEMS || d->length < 0)
            continue;
        Item* it = &items[d->target];
        if (d->kind == DATA_STREAM_ITEM_BLOCK) {
            if (d->offset < 0 || d->offset >= ITEM_DATA_BLOCKS || d->length > ITEM_BLOCK_BYTES_MAX)
                continue;
            std::memcpy(it->dataArea + ITEM_DATA_BLOCK_BYTES * d->offset, d->data, (size_t)d->length);
            it->dataArea[ITEM_DOCUMENT_BYTES - 1] = 0;
        } else {
            if (d->offset < 0 || d->offset >= ITEM_SCREEN_LINES)
                continue;
            if (d->length > SCREEN_LINE_BYTES_MAX)
                d->length = SCREEN_LINE_BYTES_MAX;
            std::memcpy(it->screenText[d->offset], d->data, (size_t)d->length);
            it->screenText[d->offset][d->length] = 0;
            std::memcpy(it->screenAttributes[d->offset], d->data + DATA_STREAM_ATTRIBUTE_OFFSET, (size_t)d->length);
        }
        it->screenUpToDate = 0;
    }
    dataStreamsInUseEnd = lastInUse + 1;
}

void ResetDataStreams()
{
    ZDClearTable(dataStreams, sizeof dataStreams);
    std::memset(&scratchDataStream, 0, sizeof scratchDataStream);
    dataStreamsInUseEnd = 0;
}
