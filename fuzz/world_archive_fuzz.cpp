// libFuzzer target: the world archive's directory and every section kind it
// can hold (buildings, city textures, block geometries), on arbitrary bytes
// presented as a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "world/block_file.h"
#include "world/building_file.h"
#include "world/world_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // fmemopen takes a writable buffer, so the const input is copied; the stream reads from this
    // copy, which must outlive it.
    std::vector<uint8_t> copy(data, data + size);
    FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    if (!file)
        return 0;
    if (AttachWorldArchive(0, file, "fuzz input")) {
        const WorldArchive& a = worldArchives[0];
        for (int32_t i = 0; i < a.header.entryCount; ++i) {
            BinaryStream s;
            // A directory that was accepted must have every entry open as a section, so a refusal
            // here is a finding.
            if (!BeginWorldArchiveSection(&s, 0, i))
                __builtin_trap();
            // Any tag other than the first two goes to the block reader. The remainder keeps the
            // texture slot in range however many entries there are.
            const uint32_t tag = a.entries[i].tag;
            if (tag == ARCHIVE_TAG_BUILDING)
                SerializeBuildingSection(&loadedBuilding, &s);
            else if (tag == ARCHIVE_TAG_CITY_TEXTURE)
                SerializeCityTextureSection(i % MAX_CITY_TEXTURES, &s);
            else
                SerializeBlockSection(&s);
            // Ending exactly at the section's end is allowed; one byte further traps.
            if (s.position > s.end)
                __builtin_trap();
        }
        if (a.header.entryCount > 0)
            SeekWorldArchiveEntry(0, a.entries[0].name, a.entries[0].tag);
    }
    // Also reached when the attach was refused.
    CloseWorldArchive(0);
    ResetCityTexturePngs();
    return 0;
}
