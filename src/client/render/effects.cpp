// The effects pass.
//
// [SECTION] Camera and order
// [SECTION] Quads
// [SECTION] Glass
// [SECTION] Tracers
// [SECTION] The pass
#include "render/effects.h"

#include <climits>
#include <cmath>
#include <initializer_list>

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/texture.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "gpu/gpu_buffers.h"
#include "gpu/texture_table.h"
#include "models/world_assets.h"
#include "records/particles.h"
#include "render/light_state.h"
#include "render/procedural_textures.h"
#include "render/render_targets.h"
#include "render/shader_programs.h"
#include "world/world_memory.h"

// ===========================================================================
// [SECTION] Camera and order
// ===========================================================================

void GetViewCamera(Vec3* position, Mat3* basis)
{
    // The view matrix holds the transposed basis in its upper 3 x 3 and
    // -position x transposed basis in its translation row.
    const float* v = viewMatrices.view.m;
    // The view matrix is stored by columns, so v[col * 4 + row] is its element (row, col); basis
    // row 0 comes from v[0], v[4] and v[8].
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            basis->m[row * 3 + col] = v[col * 4 + row];
    const float t[3] = {v[12], v[13], v[14]};
    float p[3];
    // The basis is taken to be orthonormal, so multiplying by its transpose undoes the rotation:
    // with identity axes and t = (0, 0, -5) the camera is at (0, 0, 5). A scaled view matrix would
    // give a wrong position.
    for (int j = 0; j < 3; j++)
        p[j] = -(t[0] * basis->m[0 * 3 + j] + t[1] * basis->m[1 * 3 + j] + t[2] * basis->m[2 * 3 + j]);
    *position = Vec3{p[0], p[1], p[2]};
}

uint32_t EffectSortKey(const Vec3* position, const Vec3* back)
{
    const float depth = position->x * back->x + position->y * back->y + position->z * back->z;
    // The back axis points from the scene towards the viewer, so farther particles get smaller
    // keys and come first: depth -20 gives 16756736 and depth -10 gives 16766976. The camera's own
    // depth is not subtracted, since that would shift each key equally.
    const float key = depth * EFFECT_SORT_SCALE + EFFECT_SORT_OFFSET;
    int32_t k;
    // Only NaN differs from itself. It and the out-of-range values are handled before the cast,
    // because converting a float that does not fit in int32_t is undefined; 2147483520 is the
    // largest float below 2^31.
    if (!(key == key))
        k = -1;  // no depth at all: last
    else if (key >= 2147483520.0f)
        k = INT32_MAX;
    else if (key <= -2147483648.0f)
        k = INT32_MIN;
    else
        k = (int32_t)key;
    return (uint32_t)k;
}

void SortEffects(const Vec3* back)
{
    int32_t count = particleCount;
    if (count < 0)
        count = 0;
    if (count > MAX_PARTICLES)
        count = MAX_PARTICLES;
    for (int32_t i = 0; i < count; i++)
        sortKeys[i] = EffectSortKey(&particles[i].position, back);
    sortCount = count;
    ZDRadixSortKeys();
}

float EffectQuadAlpha(int32_t life)
{
    // Life 16 gives 0.5; from 32 upwards the quad is at full strength.
    const float a = (float)life * 0.03125f;
    return a < 1.0f ? a : 1.0f;
}

void TracerAlphas(int32_t life, float* tail, float* head)
{
    // The tail runs one life step behind the head, and both stop at 0.5: life 1 gives tail 0 and
    // head 0.25, life 2 gives 0.25 and 0.5, life 3 gives 0.5 for both. The lower limit catches
    // life 0, where the tail would be -0.25.
    float t = (float)(life - 1) * 0.5f;
    t = (t < 1.0f ? t : 1.0f) * 0.5f;
    *tail = t > 0.0f ? t : 0.0f;
    const float h = (float)life * 0.5f;
    *head = (h < 1.0f ? h : 1.0f) * 0.5f;
}

namespace {

// Entries of the sorted order that name live particles, farthest first.
template <typename Visit>
void ForEachSorted(Visit visit)
{
    for (int j = 0; j < SORT_ORDER_CAPACITY; j++) {
        const int i = sortOrder[j];
        // A negative entry ends the list, while an index past the current particles is only
        // skipped, so the walk goes on to the entries after it.
        if (i < 0)
            break;
        if (i >= particleCount || i >= MAX_PARTICLES)
            continue;
        visit(particles[i]);
    }
}

Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Row(const Mat3& m, int r) { return Vec3{m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]}; }

void PushCorner(Vec3 p, float u, float v)
{
    SetBatchTexCoord(u, v);
    const float xyz[3] = {p.x, p.y, p.z};
    ZDVertex3fv(xyz);
}

// The quad's corners in emission order: P - a + b, P + a + b, P + a - b, P - a - b.
void PushQuad(Vec3 p, Vec3 a, Vec3 b)
{
    // The corners go round the edge, as quad mode needs; a and b are half sides, so a particle of
    // size s covers 2s by 2s.
    PushCorner(Add(Sub(p, a), b), 0.0f, 1.0f);
    PushCorner(Add(Add(p, a), b), 1.0f, 1.0f);
    PushCorner(Sub(Add(p, a), b), 1.0f, 0.0f);
    PushCorner(Sub(Sub(p, a), b), 0.0f, 0.0f);
}

}  // namespace

// ===========================================================================
// [SECTION] Quads
// ===========================================================================

void QueueEffectQuads(const Mat3* basis)
{
    batchState.mode = BATCH_QUADS;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    const Vec3 right = Row(*basis, 0), up = Row(*basis, 1);
    ForEachSorted([&](const Particle& p) {
        const float alpha = EffectQuadAlpha(p.life);
        // Sparks are spread along the camera's axes and so face it; marks and drops use rows 0 and
        // 1 of their own basis. Other kinds add nothing here.
        if (p.kind == PARTICLE_SPARK) {
            SetBatchColor(1.0f, 1.0f, 0.75f, alpha);
            PushQuad(p.position, Scale(right, p.size), Scale(up, p.size));
        } else if (p.kind == PARTICLE_DECAL || p.kind == PARTICLE_DROP) {
            // Blood takes a quarter of the ambient light's red, so it darkens with the scene.
            SetBatchColor(p.kind == PARTICLE_DROP ? 0.25f * lightAmbient.x : 0.0f, 0.0f, 0.0f, alpha);
            PushQuad(p.position, Scale(Row(p.basis, 0), p.size), Scale(Row(p.basis, 1), p.size));
        }
    });
}

// ===========================================================================
// [SECTION] Glass
// ===========================================================================

namespace {

void StageVertex(Vec3 p, Vec3 n)
{
    // The glass uses the batch's vertex array as plain scratch space with six floats a vertex, so
    // batch vertices still in it would be overwritten.
    float* out = &batchState.vertices[batchState.vertexCount * GLASS_FLOATS_PER_VERTEX];
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = n.x;
    out[4] = n.y;
    out[5] = n.z;
    batchState.vertexCount++;
}

// The normal turned so that it points away from the camera seen from q.
Vec3 AwayFromCamera(Vec3 n, Vec3 q, Vec3 camera)
{
    // q - camera points away from the camera, so a negative product means the normal faces it:
    // with the camera at (0, 0, 5) and q at the origin, n = (0, 0, 1) gives -5 and is flipped.
    return Dot(n, Sub(q, camera)) < 0.0f ? Scale(n, -1.0f) : n;
}

}  // namespace

int32_t StageGlassShards(const Vec3* cameraPosition)
{
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = GLASS_FLOATS_PER_VERTEX;
    ForEachSorted([&](const Particle& p) {
        if (p.kind != PARTICLE_FRAGMENT && p.kind != PARTICLE_SHARD)
            return;
        // Shards are staged whole: at the limit the rest of the frame's
        // (the nearest) are left out rather than cut.
        if (batchState.vertexCount >= GLASS_STAGING_LIMIT)
            return;
        // Squares add 6 vertices and triangles 3, so the count stays a multiple of 3 and the last
        // shard starts at 16374 at most; a square there ends at 16380, within the 16384 the
        // scratch buffer holds.
        if (p.kind == PARTICLE_FRAGMENT) {
            const Vec3 a = Scale(Row(p.basis, 0), p.size), b = Scale(Row(p.basis, 1), p.size);
            const Vec3 n = AwayFromCamera(Row(p.basis, 2), p.position, *cameraPosition);
            const Vec3 c0 = Add(Sub(p.position, a), b), c1 = Add(Add(p.position, a), b);
            const Vec3 c2 = Sub(Add(p.position, a), b), c3 = Sub(Sub(p.position, a), b);
            for (Vec3 c : {c0, c1, c2, c0, c2, c3})
                StageVertex(c, n);
        } else {
            const Vec3 a = p.shardPoints[0], b = p.shardPoints[1], c = p.shardPoints[2];
            // The order of the edges does not matter here, as AwayFromCamera settles the sign.
            // Three points in a line give a zero normal instead of a division by zero.
            const Vec3 e1 = Sub(c, a), e2 = Sub(b, a);
            Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            const float length = std::sqrt(Dot(n, n));
            n = length > 0.0f ? Scale(n, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
            n = AwayFromCamera(n, a, *cameraPosition);
            StageVertex(a, n);
            StageVertex(b, n);
            StageVertex(c, n);
        }
    });
    return batchState.vertexCount;
}

namespace {

// Draws the staged shards with the glass program; nothing when the program
// or the scratch vertex buffer is missing.
void DrawGlass(int32_t count, const Vec3& cameraPosition)
{
    if (effectStreamBufferIndex < 0 || effectStreamBufferIndex >= gpuBufferPairCount)
        return;
    const uint32_t buffer = gpuBufferPairs[effectStreamBufferIndex].arrayBuffer;
    if (buffer == 0)
        return;
    if (!UseShaderProgram(PROGRAM_SIMPLE))
        return;  // the program did not build: no glass this frame
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the program's colour is already weighted by its alpha
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_VIEWPOSITION), 1, &cameraPosition.x);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIRECTION), 1, &lightDirection.x);
    glUniformMatrix4fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_MVP), 1, GL_FALSE, viewMatrices.mvp.m);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTAMBIENT), 1, &lightAmbient.x);
    glUniform3fv(ShaderUniform(PROGRAM_SIMPLE, UNIFORM_SIMPLE_LIGHTDIFFUSE), 1, &lightDiffuse.x);
    const int glass = cityTextureSlots[GLASS_CITY_TEXTURE][CITY_TEXTURE_COLOUR];
    glActiveTexture(GL_TEXTURE0 + UNIT_SIMPLE_COLOR);
    glBindTexture(GL_TEXTURE_2D, textureSlots[glass].glTexture);
    glActiveTexture(GL_TEXTURE0 + UNIT_SIMPLE_CUBEMAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, zdTextures[cubeMapTexture].glName);
    // Unit 0 is made current again because DrawEffects binds the tracers' texture without choosing
    // a unit.
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)count * GLASS_FLOATS_PER_VERTEX * 4, batchState.vertices);
    glVertexAttrib2f(1, 0.0f, 0.0f);  // the glass output does not read its texture coordinate
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, GLASS_FLOATS_PER_VERTEX * 4, (const void*)0);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, GLASS_FLOATS_PER_VERTEX * 4, (const void*)12);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

// ===========================================================================
// [SECTION] Tracers
// ===========================================================================

void QueueTracers()
{
    // Staging the glass left floatsPerVertex at 6, so the batch layout must be restored before
    // line vertices are pushed.
    batchState.mode = BATCH_LINES;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    ForEachSorted([&](const Particle& p) {
        if (p.kind != PARTICLE_STREAK)
            return;
        float tail, head;
        TracerAlphas(p.life, &tail, &head);
        SetBatchColor(1.0f, 1.0f, 1.0f, tail);
        // For a streak the velocity field is used as a point: the tail's position in the world,
        // not a direction.
        const float t[3] = {p.velocity.x, p.velocity.y, p.velocity.z};
        ZDVertex3fv(t);
        SetBatchColor(1.0f, 1.0f, 1.0f, head);
        const float h[3] = {p.position.x, p.position.y, p.position.z};
        ZDVertex3fv(h);
    });
}

// ===========================================================================
// [SECTION] The pass
// ===========================================================================

void DrawEffects()
{
    Vec3 cameraPosition;
    Mat3 basis;
    GetViewCamera(&cameraPosition, &basis);
    const Vec3 back = Row(basis, 2);
    // The three sub-passes walk sortOrder, so the sort has to come before them.
    SortEffects(&back);

    // Depth writes are off so that translucent particles do not hide those drawn after them; the
    // depth test is left as it was.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);

    glBindTexture(GL_TEXTURE_2D, textureSlots[particleTexture].glTexture);
    QueueEffectQuads(&basis);
    // The quads must be sent before StageGlassShards resets the vertex count and reuses the same
    // array.
    ZDFlushBatch();

    const int32_t glass = StageGlassShards(&cameraPosition);
    DrawGlass(glass, cameraPosition);

    // DrawGlass may have switched to its own blend function, and the tracers need their colour
    // weighted by alpha again.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    glEnable(GL_LINE_SMOOTH);
    QueueTracers();
    ZDFlushBatch();
    glDisable(GL_LINE_SMOOTH);
}
