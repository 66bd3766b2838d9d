// libFuzzer target: the city file reader on arbitrary bytes. A refused file
// must leave an empty city, one of another version the city held before;
// an accepted one must fit every table.
#include <cstddef>
#include <cstdint>

#include "world/city_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t before[7] = {cityNodeCount,       cityEdgeCount,        buildingPlacementCount, cityChunkCount,
                               cityTextureSetCount, cityItemSetNameCount, cityPointCount};
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    const int read = ReadCityFile(&s);
    const int32_t after[7] = {cityNodeCount,       cityEdgeCount,        buildingPlacementCount, cityChunkCount,
                              cityTextureSetCount, cityItemSetNameCount, cityPointCount};
    for (int k = 0; k < 7; k++) {
        if (read == CITY_FILE_REFUSED && after[k] != 0)
            __builtin_trap();
        if (read == CITY_FILE_OTHER_VERSION && after[k] != before[k])
            __builtin_trap();
    }
    if (cityNodeCount > MAX_CITY_NODES || cityEdgeCount > MAX_CITY_EDGES ||
        buildingPlacementCount > MAX_BUILDING_PLACEMENTS || cityChunkCount > MAX_CITY_CHUNKS ||
        cityTextureSetCount > MAX_CITY_TEXTURE_SETS || cityPointCount > MAX_CITY_POINTS)
        __builtin_trap();
    for (int32_t i = 0; i < cityEdgeCount; ++i)
        if (cityEdges[i].nodeA < 0 || cityEdges[i].nodeA >= cityNodeCount || cityEdges[i].nodeB < 0 ||
            cityEdges[i].nodeB >= cityNodeCount)
            __builtin_trap();
    return 0;
}
