// What the replication forgets when a game ends, on the host and on a
// client alike: every record number, slot, baseline and queue position of
// the last game names entities and data-stream records that the reset has
// freed, so both sides start the next game from empty rings together.
#pragma once

// The host's client records lose their replication state (the connection
// words stay: who the client is, its player, its budget and its pings), the
// replay recorder's record is cleared whole, both snapshot rings are
// emptied, every data-stream record is freed, and the client's own
// receive side (slot table, relevance ring, stream position, arrival
// flags) starts again.
void ClearReplicationForNewGame();
