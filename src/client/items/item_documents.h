// The document text an item carries (a disk, a memo, a paper), kept in its
// data area and published to the clients in 64-byte chunks.
#pragma once

constexpr int ITEM_DOCUMENT_CHUNK = 64;

// Replaces an item's document text (at most 1023 characters) and publishes
// it in 64-byte chunks. A null text or an item out of range is refused with
// one log line.
void SetDiskText(int item, const char* text);
