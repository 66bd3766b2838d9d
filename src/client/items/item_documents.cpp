// A document text goes into the item's data area whole (the area cleared
// first) and out to the clients as fresh data-stream records, one per
// 64-byte chunk; the records of the previous text are freed.
#include "items/item_documents.h"

#include <cstring>

#include "foundation/debug_console.h"
#include "records/data_stream.h"
#include "records/item.h"
#include "sim/data_streams.h"
#include "sim/sim_calls.h"

void SetDiskText(int item, const char* text)
{
    if (item < 0 || item >= MAX_ITEMS || text == nullptr) {
        vl_debug_log("Document text for item %d refused", item);
        return;
    }
    Item* it = &items[item];
    for (int slot = 0; slot < ITEM_STREAM_SLOTS; slot++) {
        if (it->streamBits[slot >> 5] & (1u << (slot & 31))) {
            const int record = it->dataStreams[slot];
            if (record >= 0 && record < MAX_DATA_STREAMS)
                dataStreams[record].inUse = 0;
        }
    }
    it->streamBits[0] = 0;
    it->streamBits[1] = 0;
    // The whole area is cleared first: the last chunk travels whole, and
    // bytes past the terminator must not carry an earlier document.
    std::memset(it->dataArea, 0, sizeof it->dataArea);
    const size_t length = strnlen(text, ITEM_DOCUMENT_BYTES - 1);
    std::memcpy(it->dataArea, text, length);
    const size_t n = length + 1 < (size_t)(ITEM_DOCUMENT_BYTES - 1) ? length + 1 : ITEM_DOCUMENT_BYTES - 1;
    const int lastChunk = (int)(n / ITEM_DOCUMENT_CHUNK);
    for (int c = 0; c <= lastChunk; c++) {
        const int record = StreamItemBlock(item, c, ITEM_DOCUMENT_CHUNK);
        if (record < 0)
            continue;  // the table is full: this chunk stays unsent
        simCalls.setItemDataStream(item, record, -1);
    }
}
