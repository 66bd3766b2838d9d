// Ring and feature recipes on one quad of the model builder.
#include "models/quad_features.h"

#include <cmath>
#include <cstring>

#include "foundation/invariant.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"

VertexBinding vertexBindings[MAX_VERTEX_BINDINGS];

namespace {

constexpr float RING_LIFT = 0.015625f;
// An eighth of a turn (pi / 4), so eight steps close the ring.
constexpr float RING_STEP = 0.78539819f;
constexpr float RING_HALF_WIDTH = 0.0234375f;
constexpr float RING_HALF_HEIGHT = 0.009765625f;
constexpr float RING_ODD_SQUASH = 0.875f;
const float FAN_UV_CENTRE[2] = {0.625f, 0.875f};
const Vec3 FEATURE_DEPTH{0.0f, 0.0f, -0.03125f};

// Room a recipe needs: the recipes are our own code, so running out is a
// programmer error.
void ExpectRoom(int vertices, int triangles, int quads)
{
    const ModelBuilder& b = modelBuilder;
    VL_ASSERT(b.vertexCount + vertices <= MAX_BUILDER_VERTICES);
    VL_ASSERT(b.triangleCount + triangles <= MAX_BUILDER_TRIANGLES);
    VL_ASSERT(b.quadCount + quads <= MAX_BUILDER_QUADS);
}

// A vertex beyond the table is skipped silently. With writeBase false the baseGroup argument is
// ignored and the entry keeps its earlier value.
void Bind(int vertex, int32_t group, int32_t baseGroup, bool writeBase, const Vec3& offset)
{
    if (vertex < 0 || vertex >= MAX_VERTEX_BINDINGS)
        return;
    VertexBinding& v = vertexBindings[vertex];
    v.group = group;
    if (writeBase)
        v.baseGroup = baseGroup;
    v.bindOffset = offset;
}

int NewVertex(float x, float y, float z)
{
    ModelBuilder& b = modelBuilder;
    b.positions[b.vertexCount] = {x, y, z};
    return b.vertexCount++;
}

// Leaves the triangle's texture coordinates as they were, so the caller has to write all six.
int NewTriangle(int a, int c1, int c2)
{
    ModelBuilder& b = modelBuilder;
    const int t = b.triangleCount++;
    b.triangles[t][0] = a;
    b.triangles[t][1] = c1;
    b.triangles[t][2] = c2;
    b.shading[t] = SHADING_FLAT;
    return t;
}

// A flat triangle with (1, 0) on every corner.
void PlainTriangle(int a, int c1, int c2)
{
    const int t = NewTriangle(a, c1, c2);
    for (int m = 0; m < 3; m++)
    {
        modelBuilder.triangleUV[t][2 * m] = 1.0f;
        modelBuilder.triangleUV[t][2 * m + 1] = 0.0f;
    }
}

void SetQuadUV(int q, float u, float v)
{
    for (int m = 0; m < 4; m++)
    {
        modelBuilder.quadUV[q][2 * m] = u;
        modelBuilder.quadUV[q][2 * m + 1] = v;
    }
}

int NewQuad(int a, int c1, int c2, int c3, float u)
{
    ModelBuilder& b = modelBuilder;
    const int q = b.quadCount++;
    b.quads[q][0] = a;
    b.quads[q][1] = c1;
    b.quads[q][2] = c2;
    b.quads[q][3] = c3;
    SetQuadUV(q, u, 0.0f);
    return q;
}

Vec3 QuadCentre(int quad)
{
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 4; k++)
    {
        const Vec3& p = modelBuilder.positions[modelBuilder.quads[quad][k]];
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    return {sum.x * 0.25f, sum.y * 0.25f, sum.z * 0.25f};
}

} // namespace

// Replaces the quad by a raised eight-sided ring: 12 triangles join the four corners to it and 8
// fan out from its middle. The corners must run from +x +y to -x +y and on round, as the ring
// indices below rely on that order.
void AddQuadRing(int quad, int feature)
{
    ModelBuilder& b = modelBuilder;
    VL_ASSERT_INDEX(quad, b.quadCount);
    ExpectRoom(9, 20, 0);
    const int c[4] = {b.quads[quad][0], b.quads[quad][1], b.quads[quad][2], b.quads[quad][3]};
    const Vec3 centre = QuadCentre(quad);
    const float z = centre.z + RING_LIFT;
    const int32_t group = BINDING_GROUP_FIRST_FEATURE + feature;

    int ring[8];
    float theta = 0.0f;
    for (int k = 0; k < 8; k++)
    {
        // Vertex 0 is at the top and the ring turns towards -x: 2 is leftmost, 4 lowest, 6
        // rightmost.
        const float u = -RING_HALF_WIDTH * std::sin(theta);
        float w = RING_HALF_HEIGHT * std::cos(theta);
        if (k % 2 == 1)
            w *= RING_ODD_SQUASH;
        ring[k] = NewVertex(centre.x + u, centre.y + w, z);
        b.vertexUV[ring[k]][0] = u;
        b.vertexUV[ring[k]][1] = w;
        Bind(ring[k], group, BINDING_GROUP_BASE, true, {u, w, RING_LIFT});
        theta += RING_STEP;
    }
    const int middle = NewVertex(centre.x, centre.y, z);
    b.vertexUV[middle][0] = 0.0f;
    b.vertexUV[middle][1] = 0.0f;
    Bind(middle, group, BINDING_GROUP_BASE, true, {0.0f, 0.0f, RING_LIFT});

    // Each corner fans over the three ring vertices nearest to it.
    for (int k = 0; k < 4; k++)
    {
        // Adding 7 or 6 before the modulo steps back one or two places without going negative:
        // corner 0 takes ring vertices 0, 7 and 6.
        const int r = 2 * k;
        PlainTriangle(c[k], c[(k + 1) % 4], ring[r]);
        PlainTriangle(c[k], ring[r], ring[(r + 7) % 8]);
        PlainTriangle(c[k], ring[(r + 7) % 8], ring[(r + 6) % 8]);
    }
    for (int k = 0; k < 8; k++)
    {
        const int corners[3] = {ring[k], ring[(k + 1) % 8], middle};
        const int t = NewTriangle(corners[0], corners[1], corners[2]);
        for (int m = 0; m < 3; m++)
        {
            // Offsets from the centre, enlarged four times: ring vertex 6 has u offset 0.0234375,
            // giving 0.09375 + 0.625 = 0.71875.
            b.triangleUV[t][2 * m] = 4.0f * b.vertexUV[corners[m]][0] + FAN_UV_CENTRE[0];
            b.triangleUV[t][2 * m + 1] = 4.0f * b.vertexUV[corners[m]][1] + FAN_UV_CENTRE[1];
        }
    }

    // The last quad moves into the freed slot, so its old number is no longer valid after this
    // call.
    const int last = --b.quadCount;
    std::memcpy(b.quads[quad], b.quads[last], sizeof b.quads[quad]);
    std::memcpy(b.quadUV[quad], b.quadUV[last], sizeof b.quadUV[quad]);
}

// Rebuilds the quad around three small ones: the upper two become rings, the lower is extruded by
// FEATURE_DEPTH, and triangles and quads fill the space between. The original quad stays as the
// strip along the upper edge and keeps its texture coordinates.
void AddQuadFeatures(int quad)
{
    ModelBuilder& b = modelBuilder;
    VL_ASSERT_INDEX(quad, b.quadCount);
    // Vertices: 12 here, 4 extruded, 9 per ring. Triangles: 12 here, 20 per ring. Quads: 6 here
    // and 4 extruded sides, not counting the two the rings remove.
    ExpectRoom(34, 52, 10);
    const int c0 = b.quads[quad][0], c1 = b.quads[quad][1], c2 = b.quads[quad][2], c3 = b.quads[quad][3];
    const Vec3 centre = QuadCentre(quad);

    struct Row
    {
        // a and b shift the small quad from the big one's centre, x and y then place its corners:
        // row 2 spans y 0 down to -0.046875.
        float a, b;
        float x[4], y[4];
    };
    static const Row rows[3] = {
        {0.0625f, 0.03125f, {0.03125f, -0.03125f, -0.03125f, 0.03125f}, {0.015625f, 0.015625f, -0.015625f, -0.015625f}},
        {-0.0625f, 0.03125f, {0.03125f, -0.03125f, -0.03125f, 0.03125f}, {0.015625f, 0.015625f, -0.015625f, -0.015625f}},
        {0.0f, -0.03125f, {0.015625f, -0.015625f, -0.015625f, 0.015625f}, {0.03125f, 0.03125f, -0.015625f, -0.015625f}},
    };
    int v[3][4];
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < 4; i++)
        {
            const Row& row = rows[r];
            v[r][i] = NewVertex(centre.x + row.a + row.x[i], centre.y + row.b + row.y[i], centre.z);
            // The upper two bind to their own groups with offsets from their own centres, the same
            // origin AddQuadRing gets from QuadCentre. The lower one is measured from the big
            // quad's centre.
            if (r < 2)
                Bind(v[r][i], BINDING_GROUP_FIRST_FEATURE + r, BINDING_GROUP_BASE, true, {row.x[i], row.y[i], 0.0f});
            else
                Bind(v[r][i], BINDING_GROUP_BASE, 0, false, {row.a + row.x[i], row.b + row.y[i], -0.15f});
        }

    PlainTriangle(c0, v[0][1], v[0][0]);
    PlainTriangle(c0, v[0][0], v[0][3]);
    PlainTriangle(c0, v[0][3], c3);
    PlainTriangle(c1, c2, v[1][2]);
    PlainTriangle(c1, v[1][2], v[1][1]);
    PlainTriangle(c1, v[1][1], v[1][0]);
    PlainTriangle(c2, v[2][2], v[2][1]);
    PlainTriangle(c2, v[2][1], v[1][3]);
    PlainTriangle(c2, v[1][3], v[1][2]);
    PlainTriangle(c3, v[0][3], v[0][2]);
    PlainTriangle(c3, v[0][2], v[2][0]);
    PlainTriangle(c3, v[2][0], v[2][3]);

    NewQuad(v[2][3], v[2][2], c2, c3, 1.0f);
    NewQuad(v[0][2], v[1][3], v[2][1], v[2][0], 1.0f);
    NewQuad(v[0][1], v[1][0], v[1][3], v[0][2], 1.0f);
    const int first = NewQuad(v[0][0], v[0][1], v[0][2], v[0][3], 0.0f);
    const int second = NewQuad(v[1][0], v[1][1], v[1][2], v[1][3], 0.0f);
    const int third = NewQuad(v[2][0], v[2][1], v[2][2], v[2][3], 1.0f);

    b.quads[quad][0] = c0;
    b.quads[quad][1] = c1;
    b.quads[quad][2] = v[1][0];
    b.quads[quad][3] = v[0][1];

    // The extruded vertices are numbered from here, so the count is read before the call.
    const int extruded = b.vertexCount;
    ExtrudeQuad(third, &FEATURE_DEPTH);
    // The z offset is the lower quad's -0.15 less the 0.03125 of FEATURE_DEPTH.
    static const Vec3 sunk[4] = {{0.01171875f, -0.015625f, -0.18125f},
                                 {-0.01171875f, -0.015625f, -0.18125f},
                                 {-0.015625f, -0.046875f, -0.18125f},
                                 {0.015625f, -0.046875f, -0.18125f}};
    for (int k = 0; k < 4; k++)
        Bind(extruded + k, BINDING_GROUP_BASE, 0, false, sunk[k]);
    // Has to run before the rings, whose removals move quads out of the last four places.
    for (int s = b.quadCount - 4; s < b.quadCount; s++)
        SetQuadUV(s, 1.0f, 0.0f);

    // With one quad at the start, first is 4 and second 5 of 11 quads. The first call moves quad
    // 10 into slot 4, which leaves second valid for the next call.
    AddQuadRing(first, 0);
    AddQuadRing(second, 1);
}

void ResetVertexBindings()
{
    // Zeroing also clears the baseGroup values that Bind leaves alone when writeBase is false.
    std::memset(vertexBindings, 0, sizeof vertexBindings);
}
