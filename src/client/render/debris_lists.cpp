// Resting debris lists: baking, lazy upload and the two draws.
#include "render/debris_lists.h"

#include <cstring>

#include "draw/gl.h"
#include "draw/gpu_storage.h"
#include "draw/view.h"
#include "foundation/settings_values.h"
#include "gpu/texture_table.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "models/startup_textures.h"
#include "records/debris.h"
#include "render/procedural_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/static_instances.h"
#include "world/world_memory.h"

// Draws debris by two routes: settled casings and chips as one vertex list per kind, and moving
// pieces one at a time from the debris array. DrawDynamicLists runs the settled route in order:
// TakeOverSettledDebris copies a list whose count changed, the copy is uploaded if its count
// differs from uploadedCount, and then it is drawn. Changes are noticed by count alone, so
// vertices must not be altered in place while the count stays the same. Both routes ask
// DebrisPieceTexture, so a piece keeps its texture when it comes to rest. The list arrays are
// indexed by kind, casing 0 and chip 1.
static float casingVertices[MAX_CASING_VERTICES * DEBRIS_FLOATS_PER_VERTEX];
static float chipVertices[MAX_CHIP_VERTICES * DEBRIS_FLOATS_PER_VERTEX];

DebrisVertexList casingVertexList = {0, 0, MAX_CASING_VERTICES, 0, casingVertices};
DebrisVertexList chipVertexList = {0, 0, MAX_CHIP_VERTICES, 0, chipVertices};
int32_t restingDebrisModels[DEBRIS_LIST_COUNT] = {-1, -1};
int32_t restingDebrisTextures[DEBRIS_LIST_COUNT] = {-1, -1};

// 8 floats of 4 bytes make 32: position at byte 0, texture coordinates at 12, normal at 20.
static constexpr int DEBRIS_STRIDE = DEBRIS_FLOATS_PER_VERTEX * (int)sizeof(float);

// 0 when the driver could not make the buffer: the list is not drawn this
// frame and the next one asks again.
static int EnsureBuffer(DebrisVertexList* list)
{
    if (list->buffer != 0)
        return 1;
    glGenBuffers(1, &list->buffer);
    glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
    // Reserves the full capacity without data, 65536 * 32 bytes = 2 MB for casings, so later
    // uploads of any filled prefix fit without reallocating.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)list->capacity * DEBRIS_STRIDE, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (GpuStorageMade(GPU_STORAGE_STREAMS))
        return 1;
    glDeleteBuffers(1, &list->buffer);
    list->buffer = 0;
    return 0;
}

static uint32_t TextureName(int slot)
{
    if (slot < 0 || slot >= MAX_TEXTURE_SLOTS)
        slot = magentaTexture;
    // Checked a second time because magentaTexture may itself be out of range; name 0 then unbinds
    // the unit.
    if (slot < 0 || slot >= MAX_TEXTURE_SLOTS)
        return 0;
    return textureSlots[slot].glTexture;
}

void TakeOverSettledDebris()
{
    SettledVertexList* settled[DEBRIS_LIST_COUNT] = {&settledCasingVertices, &settledChipVertices};
    DebrisVertexList* lists[DEBRIS_LIST_COUNT] = {&casingVertexList, &chipVertexList};
    for (int k = 0; k < DEBRIS_LIST_COUNT; k++)
    {
        SettledVertexList* s = settled[k];
        if (s->vertexCount == s->handedOverCount)
            continue;
        // The counts are the debris update's; never copy past either list.
        int n = s->vertexCount;
        if (n < 0 || s->vertices == nullptr)
            n = 0;
        // For example, 70000 settled casing vertices are cut to 65536 here.
        if (n > lists[k]->capacity)
            n = lists[k]->capacity;
        if (s->capacity >= 0 && n > s->capacity)
            n = s->capacity;
        if (n > 0)
            std::memcpy(lists[k]->vertices, s->vertices, (size_t)n * DEBRIS_FLOATS_PER_VERTEX * sizeof(float));
        // Set even when n is 0, so emptying the settled list empties this one too.
        lists[k]->vertexCount = n;
        // Stores the unclamped source count. Storing n would leave an overfull list looking
        // changed, and it would be copied again on each call.
        s->handedOverCount = s->vertexCount;
    }
}

int DebrisPieceModel(int kind)
{
    if (kind < 0 || kind >= DEBRIS_LIST_COUNT)
        return -1;
    // An out-of-range registered model falls through to the start-up model instead of being
    // returned.
    if (restingDebrisModels[kind] >= 0 && restingDebrisModels[kind] < MAX_MODELS)
        return restingDebrisModels[kind];
    return kind == DEBRIS_KIND_CASING ? casingModels[0] : debrisModels[1];
}

int DebrisPieceTexture(int kind)
{
    if (kind < 0 || kind >= DEBRIS_LIST_COUNT)
        return -1;
    if (restingDebrisTextures[kind] >= 0)
        return restingDebrisTextures[kind];
    // Casings are brass (the amber texture); chips take the colour of the
    // city's second texture, the one the walls they come off are built of.
    if (kind == DEBRIS_KIND_CASING)
        return amberTexture;
    return cityTextureSlots[1][CITY_TEXTURE_COLOUR];
}

// The landscape-mask program must already be bound, since glUniform calls write to the current
// program. The piece's transform is set first so that the matrices read from viewMatrices include
// it.
static void DrawPieceDepth(int model, const Debris* piece)
{
    uint32_t buffer = ModelArrayBuffer(model);
    if (buffer == 0)
        return;
    const ShaderProgram* p = &shaderPrograms[PROGRAM_LANDSCAPE_MASK];
    ZDSetModelTransform(&piece->position, &piece->rotation);
    glUniformMatrix4fv(p->uniformLocations[UNIFORM_LANDSCAPE_MASK_MVP], 1, GL_FALSE, viewMatrices.mvp.m);
    glUniformMatrix4fv(p->uniformLocations[UNIFORM_LANDSCAPE_MASK_MODELVIEW], 1, GL_FALSE,
                       viewMatrices.modelView.m);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    PointModelAttributes(model, DRAW_PASS_DEPTH);
    glDrawArrays(GL_TRIANGLES, 0, modelSlots[model].triangleCount * 3);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    // Drops the piece's transform so that the next draw does not inherit it.
    ZDSetModelTransform(nullptr, nullptr);
}

void DrawMovingDebris(int pass)
{
    static const float NO_OFFSET[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int count = debrisCount < MAX_DEBRIS ? debrisCount : MAX_DEBRIS;
    for (int i = 0; i < count; i++)
    {
        const Debris* piece = &debris[i];
        if (!piece->active)
            continue;
        const int model = DebrisPieceModel(piece->kind);
        // The start-up fallback is returned unchecked by DebrisPieceModel, so the range is tested
        // before it indexes modelSlots.
        if (model < 0 || model >= MAX_MODELS)
            continue;
        if (pass == DRAW_PASS_COLOR)
        {
            const int texturePair[2] = {DebrisPieceTexture(piece->kind), DebrisPieceTexture(piece->kind)};
            DrawModelSlot(model, &piece->position, &piece->rotation, DRAW_PASS_COLOR, texturePair, NO_OFFSET);
        }
        else
            DrawPieceDepth(model, piece);
    }
    ZDSetModelTransform(nullptr, nullptr);
}

void DrawDynamicLists(int pass)
{
    // Runs before the spriteModels test, so settled pieces are still collected while drawing is
    // off and are uploaded once it is turned on.
    TakeOverSettledDebris();
    if (spriteModels == 0)
        return;
    DebrisVertexList* lists[DEBRIS_LIST_COUNT] = {&casingVertexList, &chipVertexList};
    for (DebrisVertexList* list : lists)
    {
        if (!EnsureBuffer(list))
            continue;
        if (list->vertexCount == list->uploadedCount)
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        // Uploads from the start, not just the new tail, because the list may have been emptied
        // and refilled since the last upload.
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)list->vertexCount * DEBRIS_STRIDE, list->vertices);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        list->uploadedCount = list->vertexCount;
    }
    if (pass == DRAW_PASS_COLOR)
    {
        // The lists are already in world space, so the object program gets an identity placement.
        // viewMatrices.mvp is used as it stands, so no piece's transform may still be set;
        // DrawMovingDebris clears its own at the end.
        ObjectUniforms u = CurrentObjectUniforms();
        Mat3 identity = {};
        identity.m[0] = identity.m[4] = identity.m[8] = 1.0f;
        Vec3 origin = {0.0f, 0.0f, 0.0f};
        UploadObjectPlacement(&u, &origin, &identity);
        glUniformMatrix4fv(u.mvp, 1, GL_FALSE, viewMatrices.mvp.m);
    }
    for (int k = 0; k < DEBRIS_LIST_COUNT; k++)
    {
        DebrisVertexList* list = lists[k];
        // Without a buffer, the attribute pointers below would have no vertex data to read.
        if (list->buffer == 0)
            continue;
        if (pass == DRAW_PASS_COLOR)
        {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureName(DebrisPieceTexture(k)));
            glEnableVertexAttribArray(1);
            glEnableVertexAttribArray(2);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, RenderTargetName(shadowMaskTexture));
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_CUBE_MAP, RenderTargetName(cubeMapTexture));
        }
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, DEBRIS_STRIDE, (const void*)0);
        if (pass == DRAW_PASS_COLOR)
        {
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, DEBRIS_STRIDE, (const void*)12);
            glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, DEBRIS_STRIDE, (const void*)20);
        }
        // GL ignores an incomplete last triangle, so a list cut at 65536 vertices draws 21845
        // triangles and skips the one vertex left over.
        if (list->vertexCount > 0)
            glDrawArrays(GL_TRIANGLES, 0, list->vertexCount);
        if (pass == DRAW_PASS_COLOR)
        {
            // Unit 2 was the last one selected; code that binds without choosing a unit expects 0.
            glActiveTexture(GL_TEXTURE0);
            glDisableVertexAttribArray(1);
            glDisableVertexAttribArray(2);
        }
        glDisableVertexAttribArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ClearRestingDebris()
{
    // uploadedCount is cleared as well, so 300 new vertices after a reset differ from 0 and are
    // uploaded, even if 300 had been uploaded before.
    casingVertexList.vertexCount = casingVertexList.uploadedCount = 0;
    chipVertexList.vertexCount = chipVertexList.uploadedCount = 0;
}

void ResetDebrisLists()
{
    // The uploaded counts must be zeroed along with the buffer names: a newly made buffer holds no
    // vertices, and an old count equal to the new one would skip its first upload.
    ClearRestingDebris();
    casingVertexList.buffer = 0;
    chipVertexList.buffer = 0;
    for (int k = 0; k < DEBRIS_LIST_COUNT; k++)
    {
        restingDebrisModels[k] = -1;
        restingDebrisTextures[k] = -1;
    }
}
