// The muzzle-flash pass.
#include "render/muzzle_flash.h"

#include "draw/batch.h"
#include "draw/gl.h"
#include "models/sphere_meshes.h"
#include "records/item.h"

// Grows linearly with the ticks left, so the flash shrinks as its counter runs down: 4 ticks give
// 0.125 + 4 * 0.015625 = 0.1875, 1 tick gives 0.140625.
float MuzzleFlashSize(int32_t ticks)
{
    return MUZZLE_FLASH_BASE_SIZE + (float)ticks * MUZZLE_FLASH_TICK_SIZE;
}

int32_t QueueMuzzleFlashes()
{
    SetBatchColor(MUZZLE_FLASH_RED, MUZZLE_FLASH_GREEN, MUZZLE_FLASH_BLUE, MUZZLE_FLASH_ALPHA);
    batchState.mode = BATCH_TRIANGLES;
    // Emptied before the mesh check, so the early return leaves no stale vertices for DrawItems to
    // flush.
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    const SphereMesh& mesh = sphereMeshes[0];
    if (mesh.vertices == nullptr || mesh.triangles == nullptr)
        return 0;
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item& it = items[i];
        if (!it.inUse || it.flashTicks <= 0)
            continue;
        if (it.type < 0 || it.type >= MAX_ITEM_TYPES)
            continue;  // a type no table has: no muzzle to place the flash at
        const float s = MuzzleFlashSize(it.flashTicks);
        // The flash sits around the muzzle distance along the barrel axis,
        // pulled back by its own half-size.
        const float d = itemTypes[it.type].muzzle.z - s;
        const float* r = it.rotation.m;
        for (int t = 0; t < mesh.triangleCount; t++)
            for (int c = 0; c < 3; c++) {
                const int v = mesh.triangles[3 * t + c];
                if (v < 0 || v >= mesh.vertexCount)
                    continue;
                const float x = mesh.vertices[3 * v] * s, y = mesh.vertices[3 * v + 1] * s;
                // Stretched first, then shifted by d: with s = 0.1875, a vertex 1 at mesh z 1
                // lands at 0.28125 - 0.1875 = 0.09375 beyond muzzle.z.
                const float z = mesh.vertices[3 * v + 2] * s * (v == 1 ? MUZZLE_FLASH_FRONT_STRETCH : MUZZLE_FLASH_STRETCH) + d;
                // The rotation's rows are the item's axes in world space, so z runs along r[6..8],
                // the barrel.
                const float p[3] = {it.position.x + x * r[0] + y * r[3] + z * r[6],
                                    it.position.y + x * r[1] + y * r[4] + z * r[7],
                                    it.position.z + x * r[2] + y * r[5] + z * r[8]};
                ZDVertex3fv(p);
            }
    }
    return batchState.vertexCount;
}

void DrawItems()
{
    // With depth writes off, the translucent flash can't hide what is drawn behind it later; they
    // must come back on, since glClear obeys this mask too.
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QueueMuzzleFlashes();
    ZDFlushBatch();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_TRUE);
}
