// City chunk drawing.
#include "render/city_draw.h"

#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/invariant.h"
#include "gpu/geometry_pool.h"
#include "render/chunk_visibility.h"
#include "render/light_state.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "world/mesh_tables.h"
#include "world/world_memory.h"

// Sends the queued cell meshes to GL. DrawCityChunks binds the two cell pools once, then walks the
// materials: each one with queued draws gets its program from UseWorldProgram, its textures
// through BindCityTextureSlot and a single multi-draw call. The lists in cityDrawLists must
// already be filled, and the camera, light and matrix globals must hold the view being drawn,
// because they are read at the moment of the call. SetupTrackDrawProgram reuses the same program
// and texture units for the track.
CityDrawCounters cityDrawCounters;

void BindCityTextureSlot(int unit, uint32_t target, int32_t slot)
{
    glActiveTexture(GL_TEXTURE0 + (uint32_t)unit);
    // A bad slot binds 0 instead of returning early, so the texture of an earlier draw cannot
    // linger on this unit.
    const uint32_t name = (slot >= 0 && slot < ZD_TEXTURE_COUNT) ? zdTextures[slot].glName : 0;
    glBindTexture(target, name);
}

void BindCityMaterialTextures(int32_t m)
{
    // GL ties a texture to the target it was first bound to, so the layered material must be bound
    // as an array and the others as plain 2D.
    const uint32_t target = IsArrayTextureMaterial(m) ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    // The mask keeps the row within 0 to 255: 256 reads row 0 and -1 reads row 255.
    const int32_t* slots = cityTextureSlots[m & 0xFF];
    const int32_t* marking = cityTextureSlots[MARKING_CITY_TEXTURE];
    BindCityTextureSlot(CITY_UNIT_COLOUR, target, slots[CITY_TEXTURE_COLOUR]);
    BindCityTextureSlot(CITY_UNIT_MATERIAL, target, slots[CITY_TEXTURE_MATERIAL]);
    BindCityTextureSlot(CITY_UNIT_MARKING_COLOUR, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_COLOUR_KIND]);
    BindCityTextureSlot(CITY_UNIT_MARKING_MATERIAL, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_MATERIAL_KIND]);
    // The last slot call left unit 5 active; without this, a later glBindTexture that picks no
    // unit would replace the marking texture there.
    glActiveTexture(GL_TEXTURE0);
}

// The two world programs share the slots of the frame's uniforms.
static_assert(UNIFORM_WORLD_VIEWPOSITION == UNIFORM_WORLD_ARRAY_VIEWPOSITION &&
                  UNIFORM_WORLD_LIGHTDIRECTION == UNIFORM_WORLD_ARRAY_LIGHTDIRECTION &&
                  UNIFORM_WORLD_LIGHTAMBIENT == UNIFORM_WORLD_ARRAY_LIGHTAMBIENT &&
                  UNIFORM_WORLD_LIGHTDIFFUSE == UNIFORM_WORLD_ARRAY_LIGHTDIFFUSE &&
                  UNIFORM_WORLD_MVP == UNIFORM_WORLD_ARRAY_MVP && UNIFORM_WORLD_CLIPPLANE == UNIFORM_WORLD_ARRAY_CLIPPLANE,
              "the world programs share their frame uniforms' slots");

// Uniform values are stored in the program object, so they are set again on each call; a second
// view in the same frame, such as the mirrored one, would otherwise keep the previous camera and
// matrix. The UNIFORM_WORLD_ slots serve both programs because of the static_assert above.
bool UseWorldProgram(int32_t program)
{
    VL_ASSERT(program == PROGRAM_WORLD || program == PROGRAM_WORLD_ARRAY);
    if (!UseShaderProgram(program))
        return false;
    const bool array = program == PROGRAM_WORLD_ARRAY;
    glUniform3f(ShaderUniform(program, UNIFORM_WORLD_VIEWPOSITION), worldCameraPosition.x, worldCameraPosition.y,
                worldCameraPosition.z);
    glUniform3f(ShaderUniform(program, UNIFORM_WORLD_LIGHTDIRECTION), lightDirection.x, lightDirection.y,
                lightDirection.z);
    glUniform3f(ShaderUniform(program, UNIFORM_WORLD_LIGHTAMBIENT), lightAmbient.x, lightAmbient.y, lightAmbient.z);
    glUniform3f(ShaderUniform(program, UNIFORM_WORLD_LIGHTDIFFUSE), lightDiffuse.x, lightDiffuse.y, lightDiffuse.z);
    glUniformMatrix4fv(ShaderUniform(program, UNIFORM_WORLD_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    // The flags slot is not covered by the static_assert, so it is chosen per program.
    glUniform1i(ShaderUniform(program, array ? UNIFORM_WORLD_ARRAY_FLAGS : UNIFORM_WORLD_FLAGS), 0);
    return true;
}

void DrawCityChunks()
{
    // Cleared ahead of the early returns, so a call that draws nothing reports zero instead of the
    // previous pass's numbers.
    cityDrawCounters = CityDrawCounters{};
    if (!IsGeometryPoolUsable(GEOMETRY_POOL_CELL_VERTICES) || !IsGeometryPoolUsable(GEOMETRY_POOL_CELL_INDICES))
        return;
    const CityDrawLists* lists = cityDrawLists;
    if (!lists)
        return;
    // Must come before the attribute pointers, which capture the array buffer bound at that
    // moment. The pointers start at byte 0 of the whole pool; the base vertex of each draw then
    // selects the Brick's own vertices, for example 100 for a mesh placed at byte 6400.
    glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_VERTICES].buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_INDICES].buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)0);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)12);
    // Attribute numbers do not follow the byte order: attribute 2 sits at byte 12 and attribute 1
    // at byte 36 of the 64-byte vertex.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)36);
    for (int32_t m = 0; m < CITY_MATERIALS; ++m) {
        const int32_t n = lists->drawCount[m];
        if (n <= 0)
            continue;
        VL_ASSERT(n <= MAX_DRAWS_PER_MATERIAL);
        const int32_t program = IsArrayTextureMaterial(m) ? PROGRAM_WORLD_ARRAY : PROGRAM_WORLD;
        if (!UseWorldProgram(program))
            continue;  // a program that failed to build draws nothing
        const uint32_t target = IsArrayTextureMaterial(m) ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        const int32_t* slots = cityTextureSlots[m];
        const int32_t* marking = cityTextureSlots[MARKING_CITY_TEXTURE];
        // Only units 0 and 2 change from material to material; the other four units receive the
        // same textures on each round.
        BindCityTextureSlot(CITY_UNIT_COLOUR, target, slots[CITY_TEXTURE_COLOUR]);
        BindCityTextureSlot(CITY_UNIT_SHADOW_MASK, GL_TEXTURE_2D, shadowMaskTexture);
        BindCityTextureSlot(CITY_UNIT_MATERIAL, target, slots[CITY_TEXTURE_MATERIAL]);
        BindCityTextureSlot(CITY_UNIT_CUBE_MAP, GL_TEXTURE_CUBE_MAP, cubeMapTexture);
        BindCityTextureSlot(CITY_UNIT_MARKING_COLOUR, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_COLOUR_KIND]);
        BindCityTextureSlot(CITY_UNIT_MARKING_MATERIAL, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_MATERIAL_KIND]);
        // With an index buffer bound, GL reads the pointer array as byte offsets into it. The cast
        // from 64-bit integers relies on pointers being 8 bytes wide.
        glMultiDrawElementsBaseVertex(GL_TRIANGLES, lists->indexCounts[m], GL_UNSIGNED_INT,
                                      (const void* const*)lists->indexOffsets[m], n, lists->baseVertices[m]);
        glActiveTexture(GL_TEXTURE0);
        cityDrawCounters.materialsDrawn++;
        cityDrawCounters.drawsSubmitted += n;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
}

// A mode other than 0 leaves the caller's program and texture units as they are.
void SetupTrackDrawProgram(int mode)
{
    // The depth pre-pass draws the track with the program it has bound.
    if (mode != 0 || !UseWorldProgram(PROGRAM_WORLD))
        return;
    BindCityTextureSlot(CITY_UNIT_CUBE_MAP, GL_TEXTURE_CUBE_MAP, cubeMapTexture);
    // Before the world memory numbers the city textures their slots are 0,
    // an ordinary 2D texture that cannot be bound as an array.
    const int32_t* marking = cityTextureSlots[MARKING_CITY_TEXTURE];
    if (marking[CITY_TEXTURE_MARKING_COLOUR_KIND] > 0 && marking[CITY_TEXTURE_MARKING_MATERIAL_KIND] > 0) {
        BindCityTextureSlot(CITY_UNIT_MARKING_COLOUR, GL_TEXTURE_2D_ARRAY, marking[CITY_TEXTURE_MARKING_COLOUR_KIND]);
        BindCityTextureSlot(CITY_UNIT_MARKING_MATERIAL, GL_TEXTURE_2D_ARRAY,
                            marking[CITY_TEXTURE_MARKING_MATERIAL_KIND]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void ResetCityDraw()
{
    cityDrawCounters = CityDrawCounters{};
}
