#include "net/data_stream.h"

#include <cstring>

#include "foundation/clear_table.h"

DataStream dataStreams[MAX_DATA_STREAMS];

void ResetDataStreams()
{
    ZDClearTable(dataStreams, sizeof dataStreams);
}
