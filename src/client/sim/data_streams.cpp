/*
 * Publishes item screen rows and data blocks by copying them into records of one shared table, and
 * claims file system records from another. A screen row is tied to its record through the item's
 * stream slot, which lets an unchanged row reuse it. Item blocks have no such tie, so each
 * successful call takes a fresh record. A record counts as free until inUse is set, so claim and
 * fill must not be interleaved with another claim.
 */
#include "sim/data_streams.h"

#include <cstring>

#include "records/data_stream.h"
#include "records/file_system.h"
#include "records/item.h"
#include "sim/fixed_table.h"
#include "sim/game_state.h"
#include "sim/sim_calls.h"

namespace {

// One bit per slot, 32 to a word: slot 37 is bit 5 of word 1.
bool SlotPresent(const Item* it, int slot)
{
    return (it->streamBits[slot >> 5] & (1u << (slot & 31))) != 0;
}

void ClearSlotPresent(Item* it, int slot)
{
    it->streamBits[slot >> 5] &= ~(1u << (slot & 31));
}

// Only finds a free record and does not mark it; the caller sets inUse.
int ClaimDataStream()
{
    for (int d = 0; d < MAX_DATA_STREAMS; d++) {
        if (!dataStreams[d].inUse)
            return d;
    }
    return -1;
}

// The record already holds exactly these bytes.
bool LineUnchanged(const DataStream* d, const char* text, const uint8_t* attributes, int length)
{
    if (d->length != length)
        return false;
    for (int k = 0; k < length; k++) {
        // The cast matters where char is signed: byte 200 would read as -56 and never match the
        // stored value.
        if (d->data[k] != (uint8_t)text[k] || d->data[DATA_STREAM_ATTRIBUTE_OFFSET + k] != attributes[k])
            return false;
    }
    return true;
}

} // namespace

uint8_t* ItemDataArea(int item)
{
    static_assert(sizeof(Item::dataArea) == ITEM_DATA_AREA_SIZE, "one size for the item's data area");
    return items[item].dataArea;
}

int StreamScreenLine(int item, int line)
{
    // As unsigned, a negative index becomes a huge one, so a single comparison rejects both ends.
    if ((unsigned)item >= (unsigned)MAX_ITEMS || (unsigned)line >= (unsigned)ITEM_SCREEN_LINES)
        return -1;
    Item* it = &items[item];
    const char* text = it->screenText[line];
    const uint8_t* attributes = it->screenAttributes[line];
    const int length = (int)strnlen(text, SCREEN_LINE_MAX_LENGTH);

    if (SlotPresent(it, line)) {
        const int old = it->dataStreams[line];
        // Only a record that holds this very row is the row's to keep or
        // free; a slot that names anything else is stale and only emptied.
        if ((unsigned)old < (unsigned)MAX_DATA_STREAMS && dataStreams[old].inUse &&
            dataStreams[old].target == item && dataStreams[old].kind == DATA_STREAM_SCREEN_LINE &&
            dataStreams[old].offset == line) {
            DataStream* d = &dataStreams[old];
            if (LineUnchanged(d, text, attributes, length))
                return old;
            // Freed before the claim below, so a changed row finds at least this record even when
            // the table was full.
            d->inUse = 0;
        }
        // The slot names no record of this item any more: should the claim
        // below fail, a later delete of the item must not free a record that
        // another item has claimed meanwhile.
        ClearSlotPresent(it, line);
    }

    const int record = ClaimDataStream();
    if (record < 0)
        return -1;
    DataStream* d = &dataStreams[record];
    d->length = length;
    d->inUse = 1;
    NoteDataStreamInUse(record);
    d->applied = 0;
    d->sequence = gameTick;
    d->kind = DATA_STREAM_SCREEN_LINE;
    d->target = item;
    d->offset = line;
    std::memcpy(d->data, text, (size_t)length);
    std::memcpy(d->data + DATA_STREAM_ATTRIBUTE_OFFSET, attributes, (size_t)length);
    // The presence bit is only ever cleared in this function; filling the slot is left to this
    // call.
    simCalls.setItemDataStream(item, record, line);
    return record;
}

int StreamItemBlock(int item, int block, int length)
{
    if ((unsigned)item >= (unsigned)MAX_ITEMS || block < 0)
        return -1;
    // Clamped before the range test: length 100 at block 63 becomes 64 and ends exactly at byte
    // 4096, which passes.
    if (length > ITEM_BLOCK_MAX_LENGTH)
        length = ITEM_BLOCK_MAX_LENGTH;
    if (length < 0)
        length = 0;
    if (block * ITEM_BLOCK_MAX_LENGTH + length > ITEM_DATA_AREA_SIZE)
        return -1;
    const int record = ClaimDataStream();
    if (record < 0)
        return -1;
    DataStream* d = &dataStreams[record];
    d->target = item;
    d->length = length;
    // Holds the block number, not a byte offset: block 3 is copied from byte 192 but stored as 3.
    d->offset = block;
    d->sequence = gameTick;
    d->inUse = 1;
    NoteDataStreamInUse(record);
    d->applied = 0;
    d->kind = DATA_STREAM_ITEM_BLOCK;
    std::memcpy(d->data, ItemDataArea(item) + ITEM_BLOCK_MAX_LENGTH * block, (size_t)length);
    return record;
}

int CreateFileSystem(int capacity)
{
    for (int f = 0; f < MAX_FILE_SYSTEMS; f++) {
        FileSystem* fs = &fileSystems[f];
        if (fs->inUse)
            continue;
        // Has to precede the capacity, which it would otherwise wipe.
        ClearAfterInUse(fs);
        fs->inUse = 1;
        fs->capacity = capacity;
        return f;
    }
    return -1;
}
