// The frame's placed models: the list, its sort by texture and the object
// pass that draws it.
//
// [SECTION] The list
// [SECTION] Object program uniforms
// [SECTION] Drawing
#include "foundation/clear_table.h"
#include "render/static_instances.h"
#include "render/world_frame.h"

#include <cstring>

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "foundation/invariant.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/model_builder.h"
#include "render/chunk_visibility.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "world/world_memory.h"

// Keeps the frame's placed models in a fixed array and draws them through a separate index table.
// AddStaticInstance appends records, SortStaticInstances writes their indices in texture order,
// and DrawStaticInstances reads records only through those indices, so the sort must follow the
// last add and precede the draw. Each draw first sets the shared model transform, then uploads the
// matrices found in viewMatrices. DrawModelSlot bypasses the list but shares the same uniform,
// buffer and attribute helpers.
StaticInstance staticInstances[MAX_STATIC_INSTANCES];
int32_t staticInstanceCount;
int32_t staticInstanceOrder[MAX_STATIC_INSTANCES];
// Weak: the world frame, which owns the switch, defines it where it is built.
__attribute__((weak)) int32_t debugObjectPass;

// [SECTION] The list

float PaletteColumn(int k)
{
    // A column is 1/16 wide and the added 1/32 moves to its middle: k = 3 gives 0.1875 + 0.03125 =
    // 0.21875, halfway between 0.1875 and 0.25, clear of the neighbouring columns.
    return (float)k * 0.0625f + 0.03125f;
}

int AddStaticInstance(int model, int texture, int flags, const Vec3* position, const Mat3* orientation)
{
    // On a full list nothing is stored and the returned value is one past the last record, so a
    // caller must check it before using it as an index.
    if (staticInstanceCount >= MAX_STATIC_INSTANCES)
        return staticInstanceCount;
    StaticInstance* s = &staticInstances[staticInstanceCount];
    s->model = model;
    s->shadowModel = model;
    s->flags = flags;
    s->texture = texture;
    s->position = *position;
    s->orientation = *orientation;
    // Clearing the list leaves old records in place, so a reused one still holds its earlier
    // offsets until they are zeroed here.
    for (float& t : s->texcoordOffset)
        t = 0.0f;
    return staticInstanceCount++;
}

void ClearStaticInstances()
{
    // Only the count drops; the order table keeps its old indices until the next sort.
    staticInstanceCount = 0;
}

void SortStaticInstances()
{
    VL_ASSERT(staticInstanceCount >= 0 && staticInstanceCount <= MAX_STATIC_INSTANCES);
    // The sort takes its input from the shared sortCount and sortKeys and leaves its result in
    // sortOrder, so the order is copied out before another user overwrites it.
    sortCount = staticInstanceCount;
    // The cast makes keys unsigned: a texture of -1 becomes 4294967295 and sorts after the valid
    // slots.
    for (int i = 0; i < staticInstanceCount; i++)
        sortKeys[i] = (uint32_t)staticInstances[i].texture;
    ZDRadixSortKeys();
    for (int i = 0; i < staticInstanceCount; i++)
        staticInstanceOrder[i] = sortOrder[i];
}

void ResetStaticInstances()
{
    staticInstanceCount = 0;
    ZDClearTable(staticInstances, sizeof staticInstances);
    std::memset(staticInstanceOrder, 0, sizeof(staticInstanceOrder));
    debugObjectPass = 0;
}

// [SECTION] Object program uniforms

ObjectUniforms FindObjectUniforms(uint32_t program)
{
    // GL ignores uploads to location -1, so one struct can serve programs that lack some of these
    // uniforms.
    ObjectUniforms u;
    u.program = program;
    u.viewPosition = glGetUniformLocation(program, "viewposition");
    u.objPosition = glGetUniformLocation(program, "objposition");
    u.objOrientation = glGetUniformLocation(program, "objorientation");
    u.mvp = glGetUniformLocation(program, "modelviewprojectionmatrix");
    u.modelView = glGetUniformLocation(program, "modelviewmatrix");
    u.lightDirection = glGetUniformLocation(program, "lightdirection");
    u.lightAmbient = glGetUniformLocation(program, "lightambient");
    u.lightDiffuse = glGetUniformLocation(program, "lightdiffuse");
    u.viewDirection = glGetUniformLocation(program, "viewdirection");
    u.flags = glGetUniformLocation(program, "flags");
    return u;
}

ObjectUniforms CurrentObjectUniforms()
{
    // Asks GL for the bound program, so the caller must bind it first. The draw functions do this
    // once per call, not once per instance.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return FindObjectUniforms((uint32_t)program);
}

void UploadObjectPlacement(const ObjectUniforms* u, const Vec3* position, const Mat3* orientation)
{
    glUniform3fv(u->viewPosition, 1, &worldCameraPosition.x);
    glUniform3fv(u->objPosition, 1, &position->x);
    // Without transposing, GL reads each three consecutive floats as a column, so the matrix's
    // rows become the shader's columns.
    glUniformMatrix3fv(u->objOrientation, 1, GL_FALSE, orientation->m);
    glUniform3fv(u->lightDirection, 1, &lightDirection.x);
    glUniform3fv(u->lightAmbient, 1, &lightAmbient.x);
    glUniform3fv(u->lightDiffuse, 1, &lightDiffuse.x);
    // Elements 6 to 8 are the third row of the camera basis.
    glUniform3fv(u->viewDirection, 1, &worldCameraBasis.m[6]);
}

// [SECTION] Drawing

static uint32_t TextureName(int slot)
{
    if (slot < 0 || slot >= MAX_TEXTURE_SLOTS)
        return 0;
    return textureSlots[slot].glTexture;
}

// The model's array buffer, 0 for a slot out of range.
uint32_t ModelArrayBuffer(int model)
{
    if (model < 0 || model >= MAX_MODELS)
        return 0;
    // The lookup goes from model to buffer pair to GL name, and each index is checked before it is
    // used.
    int pair = modelBufferIndex[model];
    if (pair < 0 || pair >= MAX_GPU_BUFFER_PAIRS)
        return 0;
    return gpuBufferPairs[pair].arrayBuffer;
}

// Corner vertices of a model slot to draw (0 for a slot out of range).
static int ModelVertexCount(int model)
{
    if (model < 0 || model >= MAX_MODELS)
        return 0;
    return modelSlots[model].triangleCount * 3;
}

static int ModelStride(int model)
{
    // The model is not range-checked here, so callers must first get a nonzero ModelArrayBuffer
    // for it. A slot without a vertex size falls back to the default.
    int floats = modelSlots[model].floatsPerVertex;
    return (floats > 0 ? floats : MODEL_FLOATS_PER_VERTEX) * (int)sizeof(float);
}

void PointModelAttributes(int model, int pass)
{
    int stride = ModelStride(model);
    // GL records the array buffer bound at this moment, so the model's buffer must be bound before
    // the call.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    if (pass == DRAW_PASS_COLOR)
    {
        // Byte offsets: three position floats end at 12, and two texture coordinates end at 20,
        // where the second triple starts.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)12);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, (const void*)20);
    }
}

uint32_t RenderTargetName(int slot)
{
    // Slot 0 is an ordinary texture: a target the world memory has not
    // numbered yet (0) is no target, not that texture.
    if (slot <= 0 || slot >= ZD_TEXTURE_COUNT)
        return 0;
    return zdTextures[slot].glName;
}

static void BindSceneInputs()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, RenderTargetName(shadowMaskTexture));
    // Unit 2 stays active on return, so later colour texture binds must select unit 0 again.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, RenderTargetName(cubeMapTexture));
}

void DrawStaticInstances(int pass)
{
    if (debugObjectPass)
        return;
    ObjectUniforms u = CurrentObjectUniforms();
    if (pass == DRAW_PASS_COLOR)
        glUniform1i(u.flags, 0);
    glEnableVertexAttribArray(0);
    if (pass == DRAW_PASS_COLOR)
    {
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        BindSceneInputs();
    }
    // Binds are skipped while the value repeats. Sorted textures 5, 5, 9 need two binds; models
    // are not sorted, so only neighbouring repeats save one.
    int lastTexture = -1;
    int lastModel = -1;
    for (int n = 0; n < staticInstanceCount; n++)
    {
        const StaticInstance* s = &staticInstances[staticInstanceOrder[n]];
        if (s->flags & INSTANCE_SHADOW_ONLY)
            continue;
        if (ModelArrayBuffer(s->model) == 0)
            continue;  // a slot the loader never filled: nothing to draw
        // Must come before the uploads below, which read viewMatrices for this placement.
        ZDSetModelTransform(&s->position, &s->orientation);
        if (pass == DRAW_PASS_COLOR)
        {
            if (s->texture != lastTexture)
            {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, TextureName(s->texture));
                lastTexture = s->texture;
            }
            UploadObjectPlacement(&u, &s->position, &s->orientation);
            glUniformMatrix4fv(u.mvp, 1, GL_FALSE, viewMatrices.mvp.m);
        }
        else
        {
            glUniformMatrix4fv(u.mvp, 1, GL_FALSE, viewMatrices.mvp.m);
            glUniformMatrix4fv(u.modelView, 1, GL_FALSE, viewMatrices.modelView.m);
        }
        if (s->model != lastModel)
        {
            glBindBuffer(GL_ARRAY_BUFFER, ModelArrayBuffer(s->model));
            PointModelAttributes(s->model, pass);
            lastModel = s->model;
        }
        // Attribute 3 has no array enabled here, so this one value applies to all vertices of the
        // draw.
        glVertexAttrib4fv(3, s->texcoordOffset);
        glDrawArrays(GL_TRIANGLES, 0, ModelVertexCount(s->model));
    }
    // Drops the last instance's placement so that later drawing does not inherit it.
    ZDSetModelTransform(nullptr, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (pass == DRAW_PASS_COLOR)
    {
        // Unit 0 is made active last; the shadow mask stays bound on unit 1.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
    }
    else
    {
        glDisableVertexAttribArray(0);
    }
}

void DrawModelSlot(int model, const Vec3* position, const Mat3* orientation, int mode, const int texturePair[2],
                   const float texcoordOffset[4])
{
    if (mode != DRAW_PASS_COLOR)
        return;
    // The second texture of the pair is not read.
    const int textureSlot = texturePair[0];
    uint32_t buffer = ModelArrayBuffer(model);
    if (buffer == 0)
        return;
    ObjectUniforms u = CurrentObjectUniforms();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureName(textureSlot));
    // Unit 1 is left alone, so the shadow mask there is whatever was bound before.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, RenderTargetName(cubeMapTexture));
    UploadObjectPlacement(&u, position, orientation);
    ZDSetModelTransform(position, orientation);
    glUniformMatrix4fv(u.mvp, 1, GL_FALSE, viewMatrices.mvp.m);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    PointModelAttributes(model, DRAW_PASS_COLOR);
    glVertexAttrib4fv(3, texcoordOffset);
    glDrawArrays(GL_TRIANGLES, 0, ModelVertexCount(model));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    ZDSetModelTransform(nullptr, nullptr);
    glActiveTexture(GL_TEXTURE0);
}
