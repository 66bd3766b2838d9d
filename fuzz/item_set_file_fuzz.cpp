// libFuzzer target: the item set, mission map and item mesh readers on
// arbitrary bytes; what they accept stays inside the records.
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "models/item_meshes.h"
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
    ItemMeshFile mesh = {};
    BeginMemoryReader(&s, data, (int64_t)size);
    if (StreamItemMeshFile(&s, &mesh))
        for (int i = 0; i < 3 * mesh.triangleCount; i++)
            if (mesh.triangles[i] < 0 || mesh.triangles[i] >= mesh.vertexCount)
                __builtin_trap();
    std::free(mesh.positions);
    std::free(mesh.uvs);
    std::free(mesh.triangles);
    return 0;
}
