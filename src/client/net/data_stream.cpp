#include "net/data_stream.h"

#include <cstring>

DataStream dataStreams[MAX_DATA_STREAMS];

void ResetDataStreams()
{
    std::memset(dataStreams, 0, sizeof dataStreams);
}
