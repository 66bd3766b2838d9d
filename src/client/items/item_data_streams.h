// The data streams of an item (its cash bills, its data blocks).
#pragma once

// Stores a data stream record in the item's stream slot (the first free one
// for slot -1) and sets the slot's presence bit.
void SetItemDataStream(int item, int record, int slot);
