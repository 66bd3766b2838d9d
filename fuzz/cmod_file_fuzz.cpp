// libFuzzer target: the CMod file reader on arbitrary bytes; whatever it
// accepts keeps every corner index inside the vertex list.
#include <cstddef>
#include <cstdint>

#include "models/cmod_models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (!StreamCModFile(&s))
        return 0;
    const CModWorkspace& w = cmodWorkspace;
    if (w.vertexCount < 0 || w.vertexCount > CMOD_MAX_VERTICES || w.faceCount < 0 || w.faceCount > CMOD_MAX_FACES)
        __builtin_trap();
    for (int f = 0; f < w.faceCount; f++)
        for (int c = 0; c < w.faces[f].cornerCount; c++)
            if (w.faces[f].corners[c] < 0 || w.faces[f].corners[c] >= w.vertexCount)
                __builtin_trap();
    return 0;
}
