// Stencil shadow volumes: the state presets and the three caster walks.
//
// Every pool slot is checked before it is drawn from: a Brick whose cell
// mesh found no room in a pool (its slot empty) casts nothing instead of
// drawing from a garbage offset.
#include "render/shadow_volumes.h"

#include <cmath>

#include "draw/gl.h"
#include "draw/view.h"
#include "gpu/geometry_pool.h"
#include "gpu/gpu_buffers.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "render/chunk_visibility.h"
#include "render/light_state.h"
#include "render/shader_programs.h"
#include "render/static_instances.h"
#include "world/block_map.h"
#include "world/brick_mesh.h"

// Counts, in the stencil buffer, the shadow volumes that cover each pixel, after the depth
// pre-pass has filled the depth they are tested against. SetShadowVolumeState comes first, then
// DrawShadowVolumes, which walks the cell meshes, the quarter meshes and the placed instances
// through one geometry-stage program. A count of 0 afterwards means lit, and the lit and shadowed
// presets select pixels by that. The walks share viewMatrices, lightDirection and the GL bindings,
// so the model transform has to be set before the matrices are uploaded.
float BrickShadowLength(int brickY, float cellSize, float lightY)
{
    // The brick's top lies brickY + 1 bricks above the map's base, and moving along the light by
    // this length drops exactly that far. With brickY 2, cells of size 1 and lightY 0.5 (above the
    // minimum) the length is 6 * BRICK_CELLS_HIGH, a drop of 3 * BRICK_CELLS_HIGH. The minimum
    // keeps a sun at or below the horizon from giving an infinite or negative length.
    return (float)(brickY + 1) * cellSize * ((float)BRICK_CELLS_HIGH / std::fmax(lightY, SHADOW_MIN_SUN_HEIGHT));
}

// [SECTION] State presets

void SetShadowVolumeState()
{
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    // Only volume faces at or behind the scene's surface pass, so those are the ones counted.
    // Reversed depth stores nearer as larger, which flips the comparison.
    glDepthFunc(reverseDepth ? GL_LEQUAL : GL_GEQUAL);
    // Both faces must be rasterised, because one adds to the count and the other takes away.
    glDisable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFFFFFFFFu);
    // Wrapping makes the draw order irrelevant: in an 8-bit stencil a back face drawn first takes
    // 0 to 255, and its front face brings it back to 0. Clamping at 0 would leave a false count of
    // 1.
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    glFrontFace(GL_CW);
}

// Shared by the lit and shadowed presets, which differ only in the stencil comparison against 0.
// Depth and stencil are left unwritten so that both passes can run over the same counts.
static void SetStencilPassState(GLenum function)
{
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(function, 0, 0xFFFFFFFFu);
    glStencilMask(0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glFrontFace(GL_CW);
}

void SetLitPassState()
{
    SetStencilPassState(GL_EQUAL);
}

void SetShadowedPassState()
{
    SetStencilPassState(GL_NOTEQUAL);
}

// Ends stencil-tested drawing: depth is written again and the stencil counts no longer matter.
void SetNormalPassState()
{
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glFrontFace(GL_CW);
}

// [SECTION] The volume program

struct VolumeUniforms
{
    uint32_t program;
    int32_t model, mvp, projection, view, lightDirection, shadowLength;
};

// Binds the program and returns its locations. If it is not built, the result is all zero and the
// previous program stays bound, so callers must test program before uploading or drawing.
static VolumeUniforms UseVolumeProgram()
{
    VolumeUniforms u = {};
    const ShaderProgram* p = &shaderPrograms[PROGRAM_SHADOW_VOLUME];
    if (!p->built)
        return u;
    u.program = p->program;
    u.model = p->uniformLocations[UNIFORM_SHADOW_VOLUME_MODELMATRIX];
    u.mvp = p->uniformLocations[UNIFORM_SHADOW_VOLUME_MVP];
    u.projection = p->uniformLocations[UNIFORM_SHADOW_VOLUME_PROJECTIONMATRIX];
    u.view = p->uniformLocations[UNIFORM_SHADOW_VOLUME_VIEWMATRIX];
    u.lightDirection = p->uniformLocations[UNIFORM_SHADOW_VOLUME_LIGHTDIRECTION];
    u.shadowLength = p->uniformLocations[UNIFORM_SHADOW_VOLUME_SHADOWLENGTH];
    glUseProgram(u.program);
    return u;
}

// Reads the current viewMatrices, so the caller sets the model transform first. The light must be
// in the space of the vertices: world space for bricks, model space for instances.
static void UploadVolumeMatrices(const VolumeUniforms* u, const Vec3* light, float length)
{
    glUniformMatrix4fv(u->model, 1, GL_FALSE, viewMatrices.model.m);
    glUniformMatrix4fv(u->mvp, 1, GL_FALSE, viewMatrices.mvp.m);
    glUniformMatrix4fv(u->projection, 1, GL_FALSE, viewMatrices.projection.m);
    glUniformMatrix4fv(u->view, 1, GL_FALSE, viewMatrices.view.m);
    glUniform3fv(u->lightDirection, 1, &light->x);
    glUniform1f(u->shadowLength, length);
}

// [SECTION] Casters

static bool PoolUsable(int pool)
{
    return IsGeometryPoolUsable(pool) != 0;
}

// Draws one pooled mesh's adjacency list over its pooled 64-byte vertices;
// nothing when either slot is empty.
static void DrawPooledVolume(int vertexPool, int adjacencyPool, int slot, int triangles)
{
    // Offsets are in bytes, and a negative one marks an empty slot.
    int vertexOffset = GetGeometrySlotOffset(vertexPool, slot);
    int indexOffset = GetGeometrySlotOffset(adjacencyPool, slot);
    if (vertexOffset < 0 || indexOffset < 0 || triangles <= 0)
        return;
    // The attribute starts at the slot's own vertices, so the indices count from the mesh's first
    // vertex and need no base vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)(intptr_t)vertexOffset);
    // A triangle with adjacency takes six indices, its three corners and one neighbouring vertex
    // per edge, so 12 triangles read 72 indices.
    glDrawElements(GL_TRIANGLES_ADJACENCY, 6 * triangles, GL_UNSIGNED_INT, (const void*)(intptr_t)indexOffset);
}

// Setting this to 0 skips the box test, so every brick in use is submitted.
int32_t shadowVolumeCulling = 1;
// Counts bricks that pass the cull, including those whose pool slot then proves empty.
int32_t brickVolumeDraws;

// 1 when no point of the box [low, high] lies inside the view's four side
// planes of the clip space of `mvp` (a row-vector matrix as the drawing layer
// keeps it). Every triangle with all corners in such a box is clipped whole,
// so leaving it out changes no stencil count.
int BoxOutsideView(const Mat4* mvp, const Vec3* low, const Vec3* high)
{
    const float* m = mvp->m;
    // Each entry stays 1 only while every corner so far lies beyond that plane; a single corner
    // inside clears it.
    int outside[4] = {1, 1, 1, 1};
    for (int corner = 0; corner < 8; corner++)
    {
        const float x = (corner & 1) ? high->x : low->x;
        const float y = (corner & 2) ? high->y : low->y;
        const float z = (corner & 4) ? high->z : low->z;
        const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float cw = x * m[3] + y * m[7] + z * m[11] + m[15];
        // Comparing with cw instead of dividing by it keeps corners behind the eye correct, where
        // cw is negative. A corner with cx -5 and cw 2 gives -3 and stays outside the left plane.
        if (cw + cx >= 0.0f)
            outside[0] = 0;
        if (cw - cx >= 0.0f)
            outside[1] = 0;
        if (cw + cy >= 0.0f)
            outside[2] = 0;
        if (cw - cy >= 0.0f)
            outside[3] = 0;
    }
    // One plane with all eight corners beyond it is enough. A box near a corner of the view can
    // miss the view and still return 0, which costs a draw but never loses a shadow.
    return outside[0] | outside[1] | outside[2] | outside[3];
}

// The box around a Brick's cell-mesh volume: the Brick's cells (widened by
// one Brick on every side for shapes that reach past their cells) and the
// same box moved along the extrusion.
static void BrickVolumeBox(const Brick* brick, const BlockMap* map, float length, Vec3* low, Vec3* high)
{
    const float span = (float)BRICK_CELLS_HIGH * map->cellSize;
    // With span 8, origin 0 and brickX 2 the brick covers 16 to 24, and the widened box runs from
    // 8 to 32.
    const Vec3 a = {(float)brick->brickX * span + map->origin.x - span, (float)brick->brickY * span + map->origin.y - span,
                    (float)brick->brickZ * span + map->origin.z - span};
    const Vec3 b = {a.x + 3.0f * span, a.y + 3.0f * span, a.z + 3.0f * span};
    // lightDirection points towards the sun, so the volume extends the opposite way. This must
    // match the length given to the program, or visible volumes could be culled.
    const Vec3 e = {-lightDirection.x * length, -lightDirection.y * length, -lightDirection.z * length};
    *low = {std::fmin(a.x, a.x + e.x), std::fmin(a.y, a.y + e.y), std::fmin(a.z, a.z + e.z)};
    *high = {std::fmax(b.x, b.x + e.x), std::fmax(b.y, b.y + e.y), std::fmax(b.z, b.z + e.z)};
}

void DrawChunkShadowVolumes()
{
    if (!PoolUsable(GEOMETRY_POOL_CELL_VERTICES) || !PoolUsable(GEOMETRY_POOL_CELL_ADJACENCY) || bricks == nullptr)
        return;
    ZDSetModelTransform(nullptr, nullptr);
    VolumeUniforms u = UseVolumeProgram();
    if (u.program == 0)
        return;
    // The length of 0 is a placeholder; the loop sets the real one for each brick.
    UploadVolumeMatrices(&u, &lightDirection, 0.0f);
    glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_VERTICES].buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_ADJACENCY].buffer);
    glEnableVertexAttribArray(0);
    // Walks the whole pool rather than the visible list, since a brick out of view can still throw
    // its shadow into it.
    for (int b = 0; b < brickPoolExtent; b++)
    {
        const Brick* brick = &bricks[b];
        if (!brick->inUse)
            continue;
        int map = brick->map >= 0 && brick->map < MAX_BLOCK_MAPS ? brick->map : 0;
        const float length = BrickShadowLength(brick->brickY, blockMaps[map].cellSize, lightDirection.y);
        Vec3 low, high;
        BrickVolumeBox(brick, &blockMaps[map], length, &low, &high);
        if (shadowVolumeCulling && BoxOutsideView(&viewMatrices.mvp, &low, &high))
            continue;
        glUniform1f(u.shadowLength, length);
        brickVolumeDraws++;
        // The brick's index is also its slot in both cell pools.
        DrawPooledVolume(GEOMETRY_POOL_CELL_VERTICES, GEOMETRY_POOL_CELL_ADJACENCY, b, brick->triangleCount);
    }
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Expects the volume program bound with world-space matrices and the quarter length uploaded, as
// DrawShadowVolumes does just before.
static void DrawQuarterShadowVolumes()
{
    if (!PoolUsable(GEOMETRY_POOL_QUARTER_VERTICES) || !PoolUsable(GEOMETRY_POOL_QUARTER_ADJACENCY) ||
        bricks == nullptr || brickMeshes == nullptr)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_VERTICES].buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_QUARTER_ADJACENCY].buffer);
    glEnableVertexAttribArray(0);
    int count = visibleChunkList.count < MAX_VISIBLE_CHUNKS ? visibleChunkList.count : MAX_VISIBLE_CHUNKS;
    for (int i = 0; i < count; i++)
    {
        int b = visibleChunkList.order[i];
        if (b < 0 || b >= MAX_BRICKS)
            continue;
        const Brick* brick = &bricks[b];
        for (int q = 0; q < BRICK_QUARTERS; q++)
        {
            // The mesh slot indexes both quarter pools and brickMeshes, hence the range check
            // before any of them is read.
            int m = brick->meshSlots[q];
            if (!brick->quarterVisible[q] || m < 0 || m >= MAX_BRICK_MESHES)
                continue;
            DrawPooledVolume(GEOMETRY_POOL_QUARTER_VERTICES, GEOMETRY_POOL_QUARTER_ADJACENCY, m,
                             brickMeshes[m].triangleCount);
        }
    }
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Vertices come from the drawn model and adjacency indices from shadowModel, so the two must
// number their vertices alike.
void DrawInstanceShadowVolume(int model, int shadowModel, const Vec3* position, const Mat3* orientation)
{
    if (model < 0 || model >= MAX_MODELS || shadowModel < 0 || shadowModel >= MAX_MODELS)
        return;
    int pair = modelBufferIndex[shadowModel];
    uint32_t vertices = ModelArrayBuffer(model);
    if (vertices == 0 || pair < 0 || pair >= MAX_GPU_BUFFER_PAIRS || gpuBufferPairs[pair].elementBuffer == 0)
        return;
    int triangles = modelSlots[shadowModel].adjacencyCount;
    // The volume's adjacency indices address the drawn model's vertices:
    // never more triangles than that model holds.
    if (triangles > modelSlots[model].triangleCount)
        triangles = modelSlots[model].triangleCount;
    if (triangles <= 0)
        return;
    const float* r = orientation->m;
    // Dots the light with each row of the orientation, giving its components along the model's
    // axes. For rows (0,0,-1), (0,1,0), (1,0,0) a light of (0.6, 0.8, 0) becomes (0, 0.8, 0.6).
    Vec3 light = {r[0] * lightDirection.x + r[1] * lightDirection.y + r[2] * lightDirection.z,
                  r[3] * lightDirection.x + r[4] * lightDirection.y + r[5] * lightDirection.z,
                  r[6] * lightDirection.x + r[7] * lightDirection.y + r[8] * lightDirection.z};
    ZDSetModelTransform(position, orientation);
    VolumeUniforms u = UseVolumeProgram();
    if (u.program != 0)
    {
        UploadVolumeMatrices(&u, &light, SHADOW_LENGTH_INSTANCE);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpuBufferPairs[pair].elementBuffer);
        glEnableVertexAttribArray(0);
        int floats = modelSlots[model].floatsPerVertex > 0 ? modelSlots[model].floatsPerVertex : MODEL_FLOATS_PER_VERTEX;
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, floats * (int)sizeof(float), (const void*)0);
        glDrawElements(GL_TRIANGLES_ADJACENCY, 6 * triangles, GL_UNSIGNED_INT, (const void*)0);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Runs even when the program is not built, so no later draw inherits this instance's
    // transform.
    ZDSetModelTransform(nullptr, nullptr);
}

static bool IsHumanPoseModel(int model)
{
    // A range test between the first and last table entries, which relies on the pose models
    // filling consecutive slots in ascending order.
    return model >= humanPoseModels[0] && model <= humanPoseModels[MODEL_TABLE_HUMAN_POSES - 1];
}

void DrawShadowVolumes()
{
    DrawChunkShadowVolumes();
    // Bound again because the cell walk can return before binding it, and the quarter meshes need
    // their own length.
    VolumeUniforms u = UseVolumeProgram();
    if (u.program != 0)
    {
        UploadVolumeMatrices(&u, &lightDirection, SHADOW_LENGTH_QUARTER);
        DrawQuarterShadowVolumes();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Left on at return; DrawMaskQuad switches it off around its quad.
    glEnable(GL_BLEND);
    if (!debugObjectPass)
    {
        // The posed humans first, then every other caster.
        for (int walk = 0; walk < 2; walk++)
            for (int i = 0; i < staticInstanceCount; i++)
            {
                const StaticInstance* s = &staticInstances[i];
                // Walk 0 takes only the posed humans and walk 1 only the rest, so each caster is
                // drawn once.
                if (!(s->flags & INSTANCE_CASTS_SHADOW) || IsHumanPoseModel(s->model) != (walk == 0))
                    continue;
                DrawInstanceShadowVolume(s->model, s->shadowModel, &s->position, &s->orientation);
            }
    }
    // Instance draws leave their vertex buffer bound, so it is released once here.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glUseProgram(0);
}
