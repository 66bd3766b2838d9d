// Rectangles with alignment flags and the debug wire shapes.

#include "draw/shapes.h"

#include "draw/batch.h"
#include "draw/gl.h"
#include "draw/view.h"

#include <cmath>
#include <cstring>

// Draws rectangles at once from rectScratch and debug shapes as line batches. A rectangle is
// aligned, laid out as five floats a vertex, copied to the scratch array and drawn by
// DrawRectScratch. A wire shape calls BeginLines, adds its vertices in pairs, one pair a line, and
// ends with ZDFlushBatch. Shapes given in local space set the model transform first and reset it
// after the flush, so that it covers the whole batch and does not leak into later draws.
static constexpr float CAPSULE_LATITUDE_STEP = 0.5235987755983333f;   // 30 degrees
static constexpr float RING_STEP = 0.39269909f;                       // 2 pi / 16
static constexpr float RIM_STEP = 0.19634955f;                        // 2 pi / 32

// Moves the origin so that x, y becomes the top left corner. With x = 100 and w = 40 the result is
// 80 for centre, 60 for right and 100 without a flag. Centre wins when both bits of an axis are
// set.
void ZDAlignRect(int flags, float* x, float* y, float w, float h)
{
    if (flags & ALIGN_CENTER_X)
        *x = -0.5f * w + *x;
    else if (flags & ALIGN_RIGHT)
        *x = *x - w;
    if (flags & ALIGN_CENTER_Y)
        *y = -0.5f * h + *y;
    else if (flags & ALIGN_BOTTOM)
        *y = *y - h;
}

// Streams rectScratch (5 floats a vertex) and draws it with the colour as
// the constant of attribute 2.
static void DrawRectScratch(GLenum primitive, int bytes, float r, float g, float b, float a)
{
    // bytes must agree with rectScratch.vertexCount at 20 bytes a vertex: 80 for the strip's four,
    // 120 for the six of two triangles.
    const float color[4] = {r, g, b, a};
    glBindBuffer(GL_ARRAY_BUFFER, batchProgram.rectBuffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, rectScratch.vertices, GL_STREAM_DRAW);
    glUseProgram(batchProgram.program);
    glUniformMatrix4fv(batchProgram.mvpLocation, 1, GL_FALSE, viewMatrices.mvp.m);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // With rectBuffer bound, the last argument is an offset into it: position at byte 0, texture
    // coordinates after three floats at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, (const void*)0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, (const void*)12);
    // GL uses this constant only while the array of attribute 2 is disabled, so callers must not
    // leave that one enabled.
    glVertexAttrib4fv(2, color);
    glDrawArrays(primitive, 0, rectScratch.vertexCount);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

int ZDDrawTextureRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a)
{
    ZDAlignRect(flags, &x, &y, w, h);
    // v = 1 (the picture's top) at the rectangle's top unless flipped.
    const float top = (flags & RECT_FLIP_V) ? 0.0f : 1.0f;
    const float bottom = 1.0f - top;
    // The order top left, top right, bottom left, bottom right lets the strip's two triangles
    // share the diagonal. Going round the rectangle instead would leave a part uncovered.
    const float strip[4][5] = {
        {x, y, 0.0f, 0.0f, top},
        {x + w, y, 0.0f, 1.0f, top},
        {x, y + h, 0.0f, 0.0f, bottom},
        {x + w, y + h, 0.0f, 1.0f, bottom},
    };
    std::memcpy(rectScratch.vertices, strip, sizeof(strip));
    rectScratch.floatsPerVertex = 5;
    rectScratch.vertexCount = 4;
    DrawRectScratch(GL_TRIANGLE_STRIP, 80, r, g, b, a);
    return 0;
}

int ZDDrawSolidRect(float x, float y, float w, float h, int flags, float r, float g, float b, float a)
{
    ZDAlignRect(flags, &x, &y, w, h);
    // Two triangles sharing the diagonal from (x, y) to (x + w, y + h). All texture coordinates
    // are 0, so one texel tints the whole area.
    const float tris[6][5] = {
        {x, y, 0.0f, 0.0f, 0.0f},         {x + w, y, 0.0f, 0.0f, 0.0f},
        {x + w, y + h, 0.0f, 0.0f, 0.0f}, {x, y, 0.0f, 0.0f, 0.0f},
        {x + w, y + h, 0.0f, 0.0f, 0.0f}, {x, y + h, 0.0f, 0.0f, 0.0f},
    };
    std::memcpy(rectScratch.vertices, tris, sizeof(tris));
    rectScratch.floatsPerVertex = 5;
    rectScratch.vertexCount = 6;
    DrawRectScratch(GL_TRIANGLES, 120, r, g, b, a);
    return 0;
}

// ---------------------------------------------------------------------------
// Wire shapes
// ---------------------------------------------------------------------------

static void BeginLines(float r, float g, float b)
{
    // Restarts the batch at zero vertices: anything added before and not yet flushed is dropped.
    // Call it before the shape's first vertex.
    batchState.mode = BATCH_LINES;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
    SetBatchColor(r, g, b, 1.0f);
}

static void ResetModel()
{
    ZDSetModelTransform(nullptr, nullptr);
}

// Passes the address of x as that of three floats, so Vec3 must keep x, y and z next to each
// other.
static void PushSegment(const Vec3* a, const Vec3* b)
{
    ZDVertex3fv(&a->x);
    ZDVertex3fv(&b->x);
}

void ZDDrawWireBounds(const Vec3* a, const Vec3* b)
{
    // The model transform is left alone here, unlike in the other shapes. The corners need no
    // sorting, since swapping a and b gives the same twelve edges.
    BeginLines(1.0f, 1.0f, 1.0f);
    const float xs[2] = {a->x, b->x};
    const float ys[2] = {a->y, b->y};
    const float zs[2] = {a->z, b->z};
    // Edges along x, then y, then z: four of each.
    for (int j = 0; j < 2; j++)
        for (int k = 0; k < 2; k++) {
            ZDVertex3f(xs[0], ys[j], zs[k]);
            ZDVertex3f(xs[1], ys[j], zs[k]);
        }
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 2; k++) {
            ZDVertex3f(xs[i], ys[0], zs[k]);
            ZDVertex3f(xs[i], ys[1], zs[k]);
        }
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            ZDVertex3f(xs[i], ys[j], zs[0]);
            ZDVertex3f(xs[i], ys[j], zs[1]);
        }
    ZDFlushBatch();
}

// Corners 0 to 3 go round the face at y = -1, and 4 to 7 repeat them at y = 1. The edge loop of
// ZDDrawWireBox relies on k and k + 4 differing in y alone.
static const float UNIT_CUBE[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
    {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1},
};

void ZDDrawWireBox(const Vec3* position, const Mat3* orientation, float sx, float sy, float sz, float r,
                   float g, float b)
{
    ZDSetModelTransform(position, orientation);
    BeginLines(r, g, b);
    Vec3 c[8];
    for (int i = 0; i < 8; i++)
        c[i] = Vec3{UNIT_CUBE[i][0] * sx, UNIT_CUBE[i][1] * sy, UNIT_CUBE[i][2] * sz};
    // Each step adds one edge of either face and the one joining them, 4 x 3 = 12 in all. At k = 3
    // next wraps to 0, which closes both faces with 3-0 and 7-4.
    for (int k = 0; k < 4; k++) {
        const int next = (k + 1) % 4;
        PushSegment(&c[k], &c[next]);
        PushSegment(&c[k + 4], &c[next + 4]);
        PushSegment(&c[k], &c[k + 4]);
    }
    ZDFlushBatch();
    ResetModel();
}

int ZDBuildCapsulePoints(Vec3 out[128], const Vec3* centre, const Mat3* orientation, int axis, float length,
                         float radius)
{
    // Must precede the row lookups, which would otherwise read outside the matrix. The centre and
    // orientation are not checked here and must not be null.
    if (axis < 0 || axis > 2)
        return 0;
    const float* m = orientation->m;
    // u and v are the two rows other than axis: 1 and 2 for axis 0, 0 and 2 for axis 1, 0 and 1
    // for axis 2.
    const int u = axis == 0 ? 1 : 0;
    const int v = axis == 2 ? 1 : 2;
    const Vec3 A = {m[axis * 3], m[axis * 3 + 1], m[axis * 3 + 2]};
    const Vec3 U = {m[u * 3], m[u * 3 + 1], m[u * 3 + 2]};
    const Vec3 V = {m[v * 3], m[v * 3 + 1], m[v * 3 + 2]};
    for (int i = 0; i < 8; i++) {
        // s counts 0 1 2 3 3 2 1 0, so the second hemisphere mirrors the first. With length 2 and
        // radius 1, d runs 2, 1.87, 1.5, 1, -1, -1.5, -1.87, -2 and rho 0, 0.5, 0.87, 1 and back.
        // Rings 0 and 7 shrink to the poles, sixteen equal points each.
        const int s = i < 4 ? i : 7 - i;
        const float t = (float)s * CAPSULE_LATITUDE_STEP;
        const float rho = radius * std::sin(t);
        float d = 0.5f * length + radius * std::cos(t);
        if (i >= 4)
            d = -d;
        for (int k = 0; k < 16; k++) {
            const float phi = (float)k * RING_STEP;
            const float cp = std::cos(phi);
            const float sp = std::sin(phi);
            Vec3* p = &out[i * 16 + k];
            p->x = centre->x + d * A.x + rho * (cp * U.x + sp * V.x);
            p->y = centre->y + d * A.y + rho * (cp * U.y + sp * V.y);
            p->z = centre->z + d * A.z + rho * (cp * U.z + sp * V.z);
        }
    }
    return 1;
}

int ZDDrawWireCapsule(const Vec3* centre, const Mat3* orientation, int axis, float length, float radius)
{
    Vec3 p[128];
    // The null checks come first because the builder dereferences both pointers.
    if (!centre || !orientation || !ZDBuildCapsulePoints(p, centre, orientation, axis, length, radius))
        return 0;
    // The points already include the centre and orientation; a leftover model transform would
    // place them twice.
    ResetModel();
    BeginLines(0.0f, 1.0f, 0.0f);
    // Outlines the 7 x 16 cells between neighbouring rings, four lines each: 112 x 8 = 896
    // vertices. Edges shared by two cells are drawn twice. k2 wraps from 15 to 0 to close the
    // ring.
    for (int r = 1; r < 8; r++) {
        for (int k = 0; k < 16; k++) {
            const int k2 = (k + 1) % 16;
            const Vec3* a0 = &p[(r - 1) * 16 + k];
            const Vec3* a1 = &p[(r - 1) * 16 + k2];
            const Vec3* b1 = &p[r * 16 + k2];
            const Vec3* b0 = &p[r * 16 + k];
            PushSegment(a0, a1);
            PushSegment(a1, b1);
            PushSegment(b1, b0);
            PushSegment(b0, a0);
        }
    }
    ZDFlushBatch();
    ResetModel();
    return 0;
}

int ZDDrawWireCylinder(const Vec3* position, const Mat3* orientation, float radius, float halfLength)
{
    ZDSetModelTransform(position, orientation);
    BeginLines(1.0f, 0.0f, 0.0f);
    for (int end = 0; end < 2; end++) {
        const float x = end == 0 ? -halfLength : halfLength;
        ZDVertex3f(x, 0.0f, 0.0f);
        // The spoke ends at y = 0, z = radius, where the rim starts, since phi is 0 there and z
        // takes the cosine.
        ZDVertex3f(x, 0.0f, radius);
        float phi = 0.0f;
        for (int s = 0; s < 32; s++) {
            const float next = phi + RIM_STEP;
            ZDVertex3f(x, radius * std::sin(phi), radius * std::cos(phi));
            ZDVertex3f(x, radius * std::sin(next), radius * std::cos(next));
            // Carrying next over makes each segment start exactly where the last one ended.
            phi = next;
        }
    }
    // RING_STEP is twice RIM_STEP, so side line k meets the rims at their point 2k.
    for (int k = 0; k < 16; k++) {
        const float phi = (float)k * RING_STEP;
        const float sy = radius * std::sin(phi);
        const float sz = radius * std::cos(phi);
        ZDVertex3f(-halfLength, sy, sz);
        ZDVertex3f(halfLength, sy, sz);
    }
    ZDFlushBatch();
    ResetModel();
    return 0;
}
