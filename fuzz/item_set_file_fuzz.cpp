// libFuzzer target: the item set and mission map readers on arbitrary bytes;
// what they accept stays inside the records.
#include <cstddef>
#include <cstdint>

#include "models/item_set_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ItemSet set;
    static MissionMap map;
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (StreamItemSetFile(&s, &set) && (set.entryCount < 0 || set.entryCount > ITEM_SET_MAX_ENTRIES))
        __builtin_trap();
    BeginMemoryReader(&s, data, (int64_t)size);
    if (StreamMissionFile(&s, &map) && (map.guardCount < 0 || map.guardCount > MISSION_MAX_GUARDS))
        __builtin_trap();
    return 0;
}
