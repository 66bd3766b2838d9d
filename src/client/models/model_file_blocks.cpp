// Block serializers of the .tst and mesh-table files.
#include "models/model_file_blocks.h"

#include <cstdlib>
#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/safe_file.h"

// Moves mesh, point-set, bounds, hull and mesh-table blocks between a binary stream and one global
// workspace, with the same function reading or writing by the stream's mode. Counts precede the
// data they bound, and errors gather on the stream until a check at the end, where a failed read
// sets a counted block's main counts to 0. A new read overwrites the last one, so its data must be
// used first. The save functions collect a writer's output in memory before it goes to a file.
ModelFileWorkspace modelFileWorkspace;

// Reads or writes the version word. A reader that finds another word stops
// there (4 bytes consumed) and reports 0 without touching the workspace.
static int StreamVersion(BinaryStream* s, int32_t version)
{
    if (s->writing) {
        WriteStreamInt32(s, version);
        return 1;
    }
    const int32_t found = ReadStreamInt32(s);
    // A problem text already on the stream is kept, and a stream error is not reported as a
    // version mismatch.
    if (!s->error && found != version && !s->problem)
        s->problem = "a block has another version";
    return !s->error && found == version;
}

// Marks the stream as failed but does not stop the caller's loop; the callers here ignore the
// result and rely on s->error afterwards. With count 0 every index fails.
static int IndexInside(BinaryStream* s, int32_t index, int32_t count)
{
    if (index < 0 || index >= count) {
        FailStream(s);
        return 0;
    }
    return 1;
}

int SerializeMeshBlock(BinaryStream* s)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    if (!StreamVersion(s, MESH_BLOCK_VERSION))
        return 0;
    StreamInt32(s, &w->meshTag);
    // A vertex takes 16 bytes, a face at least 8 + 3 * 12.
    const int32_t vertices = StreamCount(s, &w->vertexCount, TST_MAX_VERTICES, 16);
    for (int i = 0; i < vertices; i++) {
        StreamVec3(s, &w->vertexPositions[i]);
        StreamInt32(s, &w->vertexTags[i]);
    }
    const int32_t faces = StreamCount(s, &w->faceCount, TST_MAX_FACES, 8 + 3 * 12);
    for (int f = 0; f < faces && !s->error; f++) {
        TstFace* face = &w->faces[f];
        StreamInt32(s, &face->cornerCount);
        // Checked before the corner loop because this count bounds the indexing of the face's
        // corner arrays. The writer is held to the same range.
        if (face->cornerCount < 3 || face->cornerCount > TST_FACE_MAX_CORNERS) {
            FailStream(s);
            break;
        }
        for (int c = 0; c < face->cornerCount; c++) {
            StreamInt32(s, &face->corners[c]);
            StreamFloat32(s, &face->cornerUV[c][0]);
            StreamFloat32(s, &face->cornerUV[c][1]);
            IndexInside(s, face->corners[c], w->vertexCount);
        }
        StreamInt32(s, &face->material);
    }
    if (s->error) {
        if (s->writing)
            return 0;
        // Data read so far stays in the arrays, but zero counts make the mesh empty to its next
        // user. A failed write has returned above with the workspace counts kept.
        w->vertexCount = 0;
        w->faceCount = 0;
        return 0;
    }
    return 1;
}

int SerializePointSetBlock(BinaryStream* s)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    if (!StreamVersion(s, POINT_SET_BLOCK_VERSION))
        return 0;
    const int32_t sets = StreamCount(s, &w->pointSetCount, TST_MAX_POINT_SETS, 4);
    for (int i = 0; i < sets && !s->error; i++) {
        TstPointSet* set = &w->pointSets[i];
        const int32_t points = StreamCount(s, &set->pointCount, TST_POINT_SET_MAX_POINTS, 12);
        for (int p = 0; p < points; p++)
            StreamVec3(s, &set->points[p]);
    }
    if (s->error) {
        if (s->writing)
            return 0;
        w->pointSetCount = 0;
        return 0;
    }
    return 1;
}

int SerializeBoundsBlock(BinaryStream* s)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    if (!StreamVersion(s, BOUNDS_BLOCK_VERSION))
        return 0;
    // Goes through locals so that a read breaking off halfway leaves the previous bounds whole;
    // when writing, they carry the current values out.
    Vec3 origin = w->boundsOrigin, extent = w->boundsExtent;
    StreamVec3(s, &origin);
    StreamVec3(s, &extent);
    if (s->error)
        return 0;
    w->boundsOrigin = origin;
    w->boundsExtent = extent;
    return 1;
}

int SerializeHullBlock(BinaryStream* s)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    if (!StreamVersion(s, HULL_BLOCK_VERSION))
        return 0;
    const int32_t points = StreamCount(s, &w->hullPointCount, TST_MAX_HULL_POINTS, 12);
    for (int i = 0; i < points; i++)
        StreamVec3(s, &w->hullPoints[i]);
    // The smallest hull takes 20 bytes: 12 for the position and 4 for each of its two counts.
    const int32_t hulls = StreamCount(s, &w->hullCount, TST_MAX_HULLS, 20);
    for (int h = 0; h < hulls && !s->error; h++) {
        TstHull* hull = &w->hulls[h];
        StreamVec3(s, &hull->position);
        const int32_t indices = StreamCount(s, &hull->indexCount, TST_HULL_MAX_INDICES, 4);
        for (int i = 0; i < indices; i++) {
            StreamInt32(s, &hull->indices[i]);
            // Hull and face indices both refer to the shared hullPoints, not to the hull's own
            // index list, so the points must be streamed first.
            IndexInside(s, hull->indices[i], w->hullPointCount);
        }
        const int32_t faces = StreamCount(s, &hull->faceCount, TST_HULL_MAX_FACES, 4);
        for (int f = 0; f < faces && !s->error; f++) {
            TstHullFace* face = &hull->faces[f];
            const int32_t corners = StreamCount(s, &face->indexCount, TST_HULL_FACE_MAX_INDICES, 4);
            for (int i = 0; i < corners; i++) {
                StreamInt32(s, &face->indices[i]);
                IndexInside(s, face->indices[i], w->hullPointCount);
            }
        }
    }
    if (s->error) {
        if (s->writing)
            return 0;
        w->hullPointCount = 0;
        w->hullCount = 0;
        return 0;
    }
    return 1;
}

int SerializeMeshTables(BinaryStream* s)
{
    ModelFileWorkspace* w = &modelFileWorkspace;
    // A local, so the writer puts out the constant while a reader drops the word it finds.
    int32_t version = MESH_TABLE_BLOCK_VERSION;
    StreamInt32(s, &version);  // any word is accepted
    const int32_t materials = StreamCount(s, &w->materialCount, MESH_TABLE_MAX_MATERIALS, 24);
    for (int i = 0; i < materials; i++) {
        for (float& c : w->materials[i].colour)
            StreamFloat32(s, &c);
        for (float& a : w->materials[i].attributes)
            StreamFloat32(s, &a);
    }
    const int32_t points = StreamCount(s, &w->pointCount, MESH_TABLE_MAX_POINTS, 12);
    for (int i = 0; i < points; i++)
        StreamVec3(s, &w->points[i]);
    // A triangle takes 12 + 4 + 24 bytes over the three runs.
    const int32_t triangles = StreamCount(s, &w->triangleCount, MESH_TABLE_MAX_TRIANGLES, 40);
    StreamInt32Array(s, &w->triangles[0][0], 3LL * triangles);
    StreamInt32Array(s, w->triangleMaterials, triangles);
    for (int t = 0; t < triangles; t++)
        for (float& uv : w->triangleUV[t])
            StreamFloat32(s, &uv);
    // Checked once the three runs are through, as the indices are streamed in one call. Material
    // numbers are not checked here: LoadMeshTableModel treats one out of range as no material.
    for (int t = 0; t < triangles && !s->error; t++)
        for (int k = 0; k < 3; k++)
            IndexInside(s, w->triangles[t][k], w->pointCount);
    if (s->error) {
        if (s->writing)
            return 0;
        w->materialCount = 0;
        w->pointCount = 0;
        w->triangleCount = 0;
        return 0;
    }
    return 1;
}

// Builds each element from its most significant byte down, so the bytes 01 02 become 258 whatever
// the host's byte order. An element size other than 1, 2 or 4 leaves buffer and file untouched.
// The result is count in every case and tells nothing about the end of the file.
size_t ReadBigEndian(void* buffer, int elementSize, size_t count, FILE* file)
{
    if (elementSize != 1 && elementSize != 2 && elementSize != 4)
        return count;
    uint8_t* out = (uint8_t*)buffer;
    for (size_t e = 0; e < count; e++) {
        uint32_t value = 0;
        for (int b = 0; b < elementSize; b++)
            value = (value << 8) | (uint8_t)std::fgetc(file);  // EOF reads as 0xFF
        if (elementSize == 1) {
            out[e] = (uint8_t)value;
        } else if (elementSize == 2) {
            const uint16_t v16 = (uint16_t)value;
            std::memcpy(out + 2 * e, &v16, 2);
        } else {
            std::memcpy(out + 4 * e, &value, 4);
        }
    }
    return count;
}

size_t WriteBigEndian(const void* buffer, int elementSize, size_t count, FILE* file)
{
    if (elementSize != 1 && elementSize != 2 && elementSize != 4)
        return count;
    const uint8_t* in = (const uint8_t*)buffer;
    for (size_t e = 0; e < count; e++) {
        uint32_t value;
        if (elementSize == 1) {
            value = in[e];
        } else if (elementSize == 2) {
            uint16_t v16;
            std::memcpy(&v16, in + 2 * e, 2);
            value = v16;
        } else {
            std::memcpy(&value, in + 4 * e, 4);
        }
        // Highest byte first: 258 as two bytes goes out as 1, then 2.
        for (int b = elementSize - 1; b >= 0; b--)
            std::fputc((int)((value >> (8 * b)) & 0xFF), file);
    }
    return count;
}

int SaveStreamedRecord(const char* path, int (*write)(BinaryStream* s, void* record), void* record)
{
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    const int written = write(&s, record) && !s.error;
    // ZDSaveFile is called only after the writer has succeeded in memory, so a failing writer
    // never reaches the file at path. The buffer is freed either way.
    const int saved = written && ZDSaveFile(path, buffer.data, (size_t)buffer.size, SAVE_MODE_SHARED);
    FreeByteBuffer(&buffer);
    return saved;
}

// Lets a writer without a record go through SaveStreamedRecord: the record pointer carries the
// function itself and must be cast back to the exact type it had in SaveStreamedFile.
static int CallPlainWriter(BinaryStream* s, void* write)
{
    return ((int (*)(BinaryStream*))write)(s);
}

int SaveStreamedFile(const char* path, int (*write)(BinaryStream* s))
{
    return SaveStreamedRecord(path, CallPlainWriter, (void*)write);
}

void ResetModelFileWorkspace()
{
    ZDClearTable(&modelFileWorkspace, sizeof modelFileWorkspace);
}
