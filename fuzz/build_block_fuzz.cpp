// libFuzzer target: the build-block file reader on arbitrary bytes; no
// accepted panel may hold more entries than its lists.
#include <cstddef>
#include <cstdint>

#include "world/build_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BuildBlock block;
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (ReadBuildBlockFile(&s, &block)) {
        for (const BuildBlockPanel& p : block.panels)
            if (p.tripleCount < 0 || p.tripleCount > PANEL_MAX_TRIPLES || p.quadCount < 0 ||
                p.quadCount > PANEL_MAX_QUADS || p.boxCount < 0 || p.boxCount > PANEL_MAX_BOXES)
                __builtin_trap();
    }
    return 0;
}
