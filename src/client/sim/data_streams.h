// Replicated screen lines and item blocks: the hosting program copies each
// changed computer screen line or 64-byte item data block into a DataStream
// record (net/data_stream.h), which the snapshot code sends and the clients
// write back into the same item. Also the claim of a drive record for a
// computer or disk (computer/file_system.h).
//
// Claims take the first free record from index 0. A full table makes the
// claim return -1 and publish nothing; the row or block is replicated by a
// later call that succeeds.
#pragma once

#include <cstdint>

constexpr int SCREEN_LINE_MAX_LENGTH = 63;
constexpr int ITEM_BLOCK_MAX_LENGTH = 64;
constexpr int ITEM_DATA_AREA_SIZE = 64 * ITEM_BLOCK_MAX_LENGTH;   // 64 blocks

// Publishes row `line` (0..31) of the item's text screen: its bytes before
// the first NUL (at most 63) and as many attribute bytes. An unchanged row
// keeps its record (returned again); a changed one frees the old record and
// claims a new one, stored in stream slot `line`. Returns the record, or -1
// when a new one was needed and none was free (the slot is then emptied),
// or for an item or line out of range.
int StreamScreenLine(int item, int line);

// Copies `length` bytes (at most 64) of block `block` of the item's data
// area into a new record and returns it; -1 when the table is full or the
// block lies outside the data area. The record is not put in a stream slot.
int StreamItemBlock(int item, int block, int length);

// Claims a drive record with the given capacity, everything else cleared;
// -1 when all 1024 are in use.
int CreateFileSystem(int capacity);

// The item's data area (64 blocks of 64 bytes; block n at byte 64 n).
uint8_t* ItemDataArea(int item);
