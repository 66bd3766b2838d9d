// Solid sphere markers drawn through the batch program.
#include "render/static_meshes.h"

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "models/sphere_meshes.h"

// Draws one indexed sphere by placing and scaling the shared model matrix, uploading the result to
// the batch program, then restoring the state it changed; both early returns come before any GL
// call.
void DrawStaticMesh(const Vec3* position, float scale, int level)
{
    if (level < 0 || level >= SPHERE_MESH_LEVELS)
        return;
    const SphereMesh* mesh = &sphereMeshes[level];
    if (mesh->vertexBuffer == 0 || mesh->elementBuffer == 0)
        return;
    ZDSetModelTransform(position, nullptr);
    // Scaling follows the placement, so the sphere grows about its own centre.
    ZDScaleModel(scale, scale, scale);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->elementBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * (int)sizeof(float), (const void*)0);
    // With an element buffer bound, the null pointer means byte offset 0.
    glDrawElements(GL_TRIANGLES, 3 * mesh->triangleCount, GL_UNSIGNED_INT, (const void*)0);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ZDSetModelTransform(nullptr, nullptr);
}
