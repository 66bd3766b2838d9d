// libFuzzer target: every model file block reader on arbitrary bytes, one
// after another as a .tst file chains them; whatever a reader accepts must
// keep its counts and indices inside the workspace.
#include <cstddef>
#include <cstdint>

#include "models/model_file_blocks.h"

static void CheckMesh()
{
    const ModelFileWorkspace& w = modelFileWorkspace;
    if (w.vertexCount < 0 || w.vertexCount > TST_MAX_VERTICES || w.faceCount < 0 || w.faceCount > TST_MAX_FACES)
        __builtin_trap();
    for (int f = 0; f < w.faceCount; f++) {
        const TstFace& face = w.faces[f];
        if (face.cornerCount < 3 || face.cornerCount > TST_FACE_MAX_CORNERS)
            __builtin_trap();
        for (int c = 0; c < face.cornerCount; c++)
            if (face.corners[c] < 0 || face.corners[c] >= w.vertexCount)
                __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetModelFileWorkspace();
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (SerializeMeshBlock(&s))
        CheckMesh();
    SerializePointSetBlock(&s);
    SerializeBoundsBlock(&s);

    BeginMemoryReader(&s, data, (int64_t)size);
    SerializeHullBlock(&s);
    BeginMemoryReader(&s, data, (int64_t)size);
    SerializeMeshTables(&s);
    return 0;
}
