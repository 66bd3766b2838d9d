// .tst files into the model builder.
#include "models/tst_models.h"

#include <cstdio>

#include "foundation/safe_file.h"
#include "models/model_builder.h"
#include "models/model_file_blocks.h"

void LoadTstModel(int vehicleType, int modelSlot, const char* path)
{
    FILE* file = ZDOpenRegularFile(path);
    if (file == nullptr)
        return;
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int read = SerializeMeshBlock(&s);
    std::fclose(file);
    const ModelFileWorkspace* w = &modelFileWorkspace;
    if (!read) {
        LogWorldFileProblem("model: refused the mesh block of %s", path);
        return;
    }
    int triangles = 0;
    for (int f = 0; f < w->faceCount; f++)
        triangles += w->faces[f].cornerCount == 4 ? 2 : 1;
    if (w->vertexCount > MAX_BUILDER_VERTICES || triangles > MAX_BUILDER_TRIANGLES) {
        LogWorldFileProblem("model: %s has more triangles than a model holds", path);
        return;
    }

    ModelBuilder* b = &modelBuilder;
    const float lift = vehicleType == VEHICLE_TYPE_VAN2 ? 0.0f : TST_MODEL_OFFSET;
    b->vertexCount = w->vertexCount;
    for (int i = 0; i < w->vertexCount; i++) {
        const Vec3& p = w->vertexPositions[i];
        b->positions[i] = {p.x, p.y + lift, p.z + lift};
    }
    b->triangleCount = 0;
    b->edgeCount = 0;
    auto append = [b](int c0, int c1, int c2) {
        const int t = b->triangleCount++;
        b->triangles[t][0] = c0;
        b->triangles[t][1] = c1;
        b->triangles[t][2] = c2;
        b->shading[t] = SHADING_FLAT;
        // The whole body takes the car's colour column, like every vehicle model.
        for (int m = 0; m < 3; m++) {
            b->triangleUV[t][2 * m] = TEXTURE_MARKER_FIRST;
            b->triangleUV[t][2 * m + 1] = 0.0f;
        }
    };
    for (int f = 0; f < w->faceCount; f++) {
        const TstFace& face = w->faces[f];
        append(face.corners[0], face.corners[1], face.corners[2]);
        if (face.cornerCount == 4)
            append(face.corners[0], face.corners[2], face.corners[3]);
    }
    FinishModel(modelSlot, 1);
}

int WriteTstFile(BinaryStream* s, int withCollisionMesh)
{
    int ok = SerializeMeshBlock(s) && SerializePointSetBlock(s);
    if (withCollisionMesh)
        ok = ok && SerializeMeshBlock(s);
    return ok && !s->error;
}
