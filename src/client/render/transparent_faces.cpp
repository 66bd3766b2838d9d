// Transparent faces of the detail chunks.
#include "render/transparent_faces.h"

#include <cmath>

#include "foundation/invariant.h"
#include "render/chunk_visibility.h"
#include "render/world_frame.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"

// Gathers the shown part quads of visible, meshed brick quarters into one shared array, each with
// its normal and camera distance. CollectTransparentFaces filters and AddPartFace appends without
// a bounds check, relying on the caller's loop to stop at the limit. worldCameraPosition must be
// set beforehand, as the distances are not updated here later.
TransparentFace transparentFaces[MAX_TRANSPARENT_FACES];
int32_t transparentFaceCount;

static void AddPartFace(const BrickMeshPart& part)
{
    TransparentFace& face = transparentFaces[transparentFaceCount];
    Vec3 centre{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        face.corners[k] = part.corners[k];
        centre.x += part.corners[k].x;
        centre.y += part.corners[k].y;
        centre.z += part.corners[k].z;
    }
    const float dx = centre.x * 0.25f - worldCameraPosition.x;
    const float dy = centre.y * 0.25f - worldCameraPosition.y;
    const float dz = centre.z * 0.25f - worldCameraPosition.z;
    face.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    ZDComputeTriangleNormal(&face.normal, &face.corners[0], &face.corners[1], &face.corners[2]);
    ++transparentFaceCount;
}

void CollectTransparentFaces(int32_t brick)
{
    // As unsigned, a negative number becomes huge, so one comparison rejects both ends.
    if (!bricks || !brickMeshes || (uint32_t)brick >= (uint32_t)MAX_BRICKS)
        return;
    const Brick& br = bricks[brick];
    for (int32_t q = 0; q < BRICK_QUARTERS; ++q) {
        const int32_t e = br.meshSlots[q];
        VL_ASSERT(IsBrickMeshSlotState(e));
        // A negative slot is no index into brickMeshes and must be skipped before the lookup.
        if (!br.quarterVisible[q] || e < 0)
            continue;
        const BrickMesh& mesh = brickMeshes[e];
        const int32_t parts = mesh.partCount < BRICK_MESH_MAX_PARTS ? mesh.partCount : BRICK_MESH_MAX_PARTS;
        for (int32_t i = 0; i < parts && transparentFaceCount < MAX_TRANSPARENT_FACES; ++i)
            if (mesh.parts[i].shown)
                AddPartFace(mesh.parts[i]);
    }
}

void ResetTransparentFaces()
{
    // Old entries stay in the array and are overwritten later.
    transparentFaceCount = 0;
}
