// The transport of the data stream records (records/data_stream.h): each
// record written and read as it travels, and applied into its item on a
// client.
#pragma once

#include <cstdint>
#include "records/data_stream.h"

// Appends record as it travels: kind, sequence, then for kinds 0 and 1 the
// target, block or line, length and the bytes.
void WriteDataStream(int record);
struct WireCoder;
// Reads one record into record (or into the scratch record when record holds
// an equal or newer sequence). A record whose target lies outside the item
// table is never kept; a length above 64, which would overrun the record,
// refuses the message (a screen line of 64 is kept and cut to 63 when
// applied). 0 when the message failed.
int ReadDataStream(WireCoder* c, int record);

// Writes every complete, unapplied data stream record into its item.
void ApplyDataStreams();

// Frees every record (start-up state).
void ResetDataStreams();
