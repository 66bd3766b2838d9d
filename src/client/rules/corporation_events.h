// The host's corporation events, taken from the game rules' records: a
// mission record's state, its text in chunks, and the share prices.
#pragma once

// The mission record is taken from the game rules (CorporationMissionWords);
// posts nothing when the rules hold no such record, or for a corporation
// outside 0..5 or a record outside 0..7 (the event names only records 0..7;
// the texts of every record travel as EVENT_MISSION_TEXT).
int PostCorporationSlotEvent(int corporation, int slot);
// The share prices, in tenths, stored back into the corporations' records.
int PostStockPricesEvent();
// One chunk of a mission text: count (cut to 64) bytes from offset 64 x
// chunk. Posts nothing for a chunk outside 0..15 (beyond the 1024-byte text).
int PostCorporationTextEvent(int corporation, int slot, int chunk, int count);
// Every chunk of the mission text, each with 64 bytes.
int PostCorporationTextEvents(int corporation, int slot);
