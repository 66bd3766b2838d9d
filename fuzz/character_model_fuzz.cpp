// libFuzzer target: the character model reader on arbitrary bytes; whatever
// it accepts stays inside the limits, keeps every index inside the vertex
// list, and builds without touching memory outside the tables.
#include <cstddef>
#include <cstdint>

#include "humans/character_model.h"
#include "humans/human.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        SetupBoneTemplates();
        ready = true;
    }
    CmcFile* f = &characterModelFile;
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (!StreamCharacterModelFile(&s, f))
        return 0;
    if (f->boneCount < 0 || f->boneCount > CMC_MAX_BONES || f->vertexCount < 0 || f->vertexCount > CMC_MAX_VERTICES ||
        f->triangleCount < 0 || f->triangleCount > CMC_MAX_TRIANGLES)
        __builtin_trap();
    for (int t = 0; t < f->triangleCount; t++)
        for (int c = 0; c < 3; c++)
            if (f->triangles[t][c] < 0 || f->triangles[t][c] >= f->vertexCount)
                __builtin_trap();
    BuildCharacterModel(23, f);
    if (characterModelRecords[23].vertexCount != 3 * f->triangleCount)
        __builtin_trap();
    return 0;
}
