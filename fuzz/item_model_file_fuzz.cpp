// libFuzzer target: the .it3 and .itm readers on arbitrary bytes; whatever
// they accept keeps every index inside its list.
#include <cstddef>
#include <cstdint>

#include "models/item_model_files.h"
#include "models/model_file_blocks.h"

// Runs the same bytes through both readers in turn, independently of each other, and traps when an
// accepted result breaks a bound. A refused input is not checked, so its tables may hold anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryStream s;
    BeginMemoryReader(&s, data, (int64_t)size);
    if (StreamIt3File(&s)) {
        const It3MeshBlock& m = it3Workspace.meshes[0];
        for (int p = 0; p < m.polygonCount; p++)
            for (int c = 0; c < m.polygons[p].cornerCount; c++)
                if (m.polygons[p].corners[c] < 0 || m.polygons[p].corners[c] >= m.vertexCount)
                    __builtin_trap();
        // Hulls are checked in the shared model workspace, not in it3Workspace; each face must be
        // a triangle or a quad.
        const ModelFileWorkspace& w = modelFileWorkspace;
        for (int h = 0; h < w.hullCount; h++)
            for (int f = 0; f < w.hulls[h].faceCount; f++)
                if (w.hulls[h].faces[f].indexCount < 3 || w.hulls[h].faces[f].indexCount > 4)
                    __builtin_trap();
    }
    BeginMemoryReader(&s, data, (int64_t)size);
    // Entry 0 of a polygon row is its corner count and the indices follow, so a count of 3 checks
    // entries 1 to 3.
    if (StreamItmFile(&s))
        for (int p = 0; p < itmFile.polygonCount; p++)
            for (int c = 0; c < itmFile.polygons[p][0]; c++)
                if (itmFile.polygons[p][1 + c] < 0 || itmFile.polygons[p][1 + c] >= itmFile.vertexCount)
                    __builtin_trap();
    return 0;
}
