// The city map picture.
#include "render/city_map.h"

#include <cmath>
#include <cstring>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "gpu/geometry_pool.h"
#include "gpu/texture_table.h"
#include "records/map_choice.h"
#include "render/level_textures.h"
#include "render/screen_textures.h"
#include "world/block_map.h"
#include "world/mesh_tables.h"
#include "world/world_memory.h"

// Renders the cell meshes of the whole city from straight above into one texture, through a
// framebuffer made on first use and kept. RenderCityMapTexture sets the origin, the render state
// and an orthographic camera, then DrawCity goes through the materials. QueueMaterial refills the
// same three arrays for each material, so one must be drawn before the next is queued. The cell
// meshes have to be in their pools beforehand, since none are built here. The earlier framebuffer
// and viewport are put back, while the depth, culling, blend and colour mask settings stay as set
// here.
Vec3 mapOrigin;
CityMapStats cityMapStats;

namespace {

uint32_t mapFramebuffer;
uint32_t mapDepthBuffer;

constexpr int CELL_VERTEX_BYTES = 64;
constexpr int CELL_TEXCOORD_OFFSET = 36;
constexpr int TRIANGLE_INDEX_BYTES = 12;  // three 32-bit indices
// Half of CITY_MAP_SPAN: the camera stands at the middle of the square and sees this far to each
// side.
constexpr float MAP_HALF_EXTENT = 1024.0f;

// One material's multi-draw, rebuilt per material.
GLsizei drawCounts[MAX_BRICKS];
const void* drawOffsets[MAX_BRICKS];
GLint drawBaseVertices[MAX_BRICKS];

// Leaves the map framebuffer bound even when it returns false, so the caller has to rebind the
// earlier one in both cases. The depth storage is made once, but the texture is attached on each
// call because its GL name may have changed.
bool MakeMapFramebuffer(uint32_t texture)
{
    if (mapFramebuffer == 0)
        glGenFramebuffers(1, &mapFramebuffer);
    if (mapDepthBuffer == 0) {
        glGenRenderbuffers(1, &mapDepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, mapDepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, CITY_MAP_SIZE, CITY_MAP_SIZE);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mapFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mapDepthBuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Queues material m's groups of every Brick in use whose cell mesh was
// placed in both pools; returns the draw count. The view from above shows
// every chunk whole, so no group is left out for detail drawing.
int QueueMaterial(int m)
{
    int count = 0;
    for (int32_t b = 0; b < brickPoolExtent; b++) {
        const Brick& brick = bricks[b];
        if (!brick.inUse || brick.groupCount <= 0)
            continue;
        const int32_t vertices = GetGeometrySlotOffset(GEOMETRY_POOL_CELL_VERTICES, b);
        const int32_t indices = GetGeometrySlotOffset(GEOMETRY_POOL_CELL_INDICES, b);
        if (vertices < 0 || indices < 0)
            continue;  // the mesh found no room in a pool
        // Keeps the loop inside the Brick's group array even if groupCount is larger.
        const int32_t groups = brick.groupCount < BRICK_MESH_GROUPS ? brick.groupCount : BRICK_MESH_GROUPS;
        // The limit on count is needed because a Brick with several groups of one material queues
        // several draws, so the total is not bounded by the number of Bricks.
        for (int32_t g = 0; g < groups && count < MAX_BRICKS; g++) {
            const BrickMeshGroup& group = brick.groups[g];
            if (group.material != m || group.count <= 0 || group.first < 0)
                continue;
            drawCounts[count] = 3 * group.count;
            // Byte offset of the group's first index. A slot at byte 2400 with first 10 gives 2400
            // + 12 * 10 = 2520.
            drawOffsets[count] = (const void*)(uintptr_t)((int64_t)indices + (int64_t)TRIANGLE_INDEX_BYTES * group.first);
            // Indices count from the Brick's own first vertex, so its position in the pool is
            // added as a base: byte 6400 / 64 = vertex 100.
            drawBaseVertices[count] = vertices / CELL_VERTEX_BYTES;
            count++;
        }
    }
    return count;
}

void DrawCity()
{
    if (!bricks || !IsGeometryPoolUsable(GEOMETRY_POOL_CELL_VERTICES) ||
        !IsGeometryPoolUsable(GEOMETRY_POOL_CELL_INDICES))
        return;  // the map shows the clear colour
    glBindBuffer(GL_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_VERTICES].buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometryPools[GEOMETRY_POOL_CELL_INDICES].buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, CELL_VERTEX_BYTES, (const void*)CELL_TEXCOORD_OFFSET);
    // While array 2 is disabled, each vertex reads this one constant for attribute 2.
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    for (int m = 0; m < MAX_CITY_TEXTURES; m++) {
        // The wall array's texture is a texture array, which the flat 2D
        // program cannot sample.
        if (IsArrayTextureMaterial(m))
            continue;
        const int count = QueueMaterial(m);
        if (count == 0)
            continue;
        glUseProgram(batchProgram.program);
        glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureSlots[cityTextureSlots[m][CITY_TEXTURE_COLOUR]].glTexture);
        glMultiDrawElementsBaseVertex(GL_TRIANGLES, drawCounts, GL_UNSIGNED_INT, drawOffsets, count,
                                      drawBaseVertices);
        cityMapStats.draws += count;
        cityMapStats.materials++;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(0);
}

}  // namespace

// Makes no GL calls, so it also works without a context; zero names make the next picture create
// new objects.
void ResetCityMap()
{
    mapOrigin = Vec3{0.0f, 0.0f, 0.0f};
    cityMapStats = CityMapStats{};
    mapFramebuffer = 0;
    mapDepthBuffer = 0;
}

void RenderCityMapTexture()
{
    if (glFunctions.p_glBindFramebuffer == nullptr)
        return;  // no GL context: nothing to draw into
    // The round map only gets its origin here; the texture and the counters keep what they held.
    if (isRoundMap) {
        mapOrigin = Vec3{ROUND_MAP_ORIGIN_X, 0.0f, ROUND_MAP_ORIGIN_Z};
        return;
    }
    mapOrigin = Vec3{CITY_MAP_ORIGIN_X, 0.0f, CITY_MAP_ORIGIN_Z};
    cityMapStats = CityMapStats{};
    if (glFunctions.p_glGenFramebuffers == nullptr)
        return;  // no GL context
    // Must run before the framebuffer is set up, which reads the texture's GL name from this slot.
    PrepareTargetTexture(cityMapTexture, CITY_MAP_SIZE, CITY_MAP_SIZE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);

    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Tested before any viewport, depth or mask state changes, so failure only has to restore the
    // framebuffer.
    if (!MakeMapFramebuffer(textureSlots[cityMapTexture].glTexture)) {
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
        return;
    }

    // The clip range, the clear depth of 1 and the LEQUAL test belong together: depth grows with
    // distance, so a cleared pixel accepts anything in range. Changing one alone can make the city
    // vanish.
    if (hasClipControl && glClipControl != nullptr)
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // glClear obeys the write masks, so colour, alpha and depth writes must be on before it. Alpha
    // is masked off afterwards, which keeps the cleared value 1 and the picture opaque whatever
    // the shader outputs.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    // Straight down over the middle of the covered square.
    Mat3 orientation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 xAxis{1.0f, 0.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&orientation, &xAxis, (float)(M_PI / 2.0));
    // On normal maps this is 896 + 1024 = 1920 in x and z, so the view spans 896 to 2944 and one
    // texel covers 2048 / 512 = 4 world units.
    const Vec3 position{mapOrigin.x + CITY_MAP_SPAN / 2.0f, 0.0f, mapOrigin.z + CITY_MAP_SPAN / 2.0f};
    ZDMakeOrthoMatrix(&viewMatrices.projection, -MAP_HALF_EXTENT, MAP_HALF_EXTENT, -MAP_HALF_EXTENT, MAP_HALF_EXTENT,
                      -MAP_HALF_EXTENT, MAP_HALF_EXTENT);
    ZDSetCamera(&position, &orientation);
    glViewport(0, 0, CITY_MAP_SIZE, CITY_MAP_SIZE);

    DrawCity();

    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
