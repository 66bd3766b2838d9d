// libFuzzer target: the building file reader, the building section reader
// and the preparation of what they accept, on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "world/building_file.h"
#include "world/building_prep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (ReadBuildingFile(&loadedBuilding, &s, 0))
        PrepareBuilding();

    BeginMemoryReader(&s, data, (int64_t)size);
    if (SerializeBuildingSection(&loadedBuilding, &s)) {
        if (loadedBuilding.sizeX > 63 || loadedBuilding.sizeY > 63 || loadedBuilding.floors > 64 ||
            loadedBuilding.pointGroupCount > MAX_MAP_POINT_GROUPS)
            __builtin_trap();
        PrepareBuilding();
    }
    return 0;
}
