// Mesh primitives of the model builder.
#include "models/mesh_primitives.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/invariant.h"
#include "models/model_builder.h"

// Corners 0 to 3 go round the bottom from (-x, -z) through (+x, -z), and 4 to 7 lie above them in
// the same order. Other functions pick faces by number, so the rows must not be reordered.
const int32_t boxFaceQuads[24] = {
    3, 2, 1, 0,  // bottom (-y)
    7, 6, 2, 3,  // +z
    4, 7, 3, 0,  // -x
    5, 4, 0, 1,  // -z
    6, 5, 1, 2,  // +x
    4, 5, 6, 7,  // top (+y)
};

// Face f of boxFaceQuads becomes triangles 2f and 2f + 1, split as (q0, q1, q2) and (q0, q2, q3);
// AddDoubleSidedBox relies on this when it divides t by 2.
const int32_t boxTriangles[36] = {
    3, 2, 1, 3, 1, 0, 7, 6, 2, 7, 2, 3, 4, 7, 3, 4, 3, 0,
    5, 4, 0, 5, 0, 1, 6, 5, 1, 6, 1, 2, 4, 5, 6, 4, 6, 7,
};

static Vec3 BoxCornerOffset(int n, float x, float y, float z)
{
    const int k = n % 4;
    return {(k == 0 || k == 3) ? -x : x, n < 4 ? -y : y, (k == 0 || k == 1) ? -z : z};
}

static Vec3 Add(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

static Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static Vec3 Scale(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

static Vec3 InFrame(const Vec3& v, const Mat3* frame)
{
    Vec3 out;
    ZDMultiplyVec3Mat3(&out, &v, frame);
    return out;
}

// Stores the position only; the vertex's normal and texture coordinates keep what the arrays held.
// The caller has to keep the count within the builder's arrays.
static int AppendVertex(const Vec3& p)
{
    ModelBuilder* b = &modelBuilder;
    b->positions[b->vertexCount] = p;
    return b->vertexCount++;
}

// Leaves the triangle's texture coordinates unset and returns its number so that the caller can
// set them.
static int AppendTriangle(int a, int c1, int c2, int32_t shading)
{
    ModelBuilder* b = &modelBuilder;
    const int t = b->triangleCount++;
    b->triangles[t][0] = a;
    b->triangles[t][1] = c1;
    b->triangles[t][2] = c2;
    b->shading[t] = shading;
    return t;
}

static void AppendQuad(int a, int c1, int c2, int c3)
{
    ModelBuilder* b = &modelBuilder;
    const int q = b->quadCount++;
    b->quads[q][0] = a;
    b->quads[q][1] = c1;
    b->quads[q][2] = c2;
    b->quads[q][3] = c3;
}

static void SetTriangleUV(int t, float u, float v)
{
    for (int m = 0; m < 3; m++) {
        modelBuilder.triangleUV[t][2 * m] = u;
        modelBuilder.triangleUV[t][2 * m + 1] = v;
    }
}

void AddBox(const Vec3* centre, float halfX, float halfY, float halfZ)
{
    const int base = modelBuilder.vertexCount;
    for (int n = 0; n < 8; n++)
        AppendVertex(Add(*centre, BoxCornerOffset(n, halfX, halfY, halfZ)));
    for (int t = 0; t < 12; t++)
        AppendTriangle(base + boxTriangles[3 * t], base + boxTriangles[3 * t + 1], base + boxTriangles[3 * t + 2],
                       SHADING_FLAT);
}

// Takes full sizes, where AddBox takes halves, and leaves quads that can still be extruded or
// inset. Their texture coordinates are up to the caller.
void AddBoxQuads(const Vec3* centre, float sizeX, float sizeY, float sizeZ)
{
    const int base = modelBuilder.vertexCount;
    for (int n = 0; n < 8; n++)
        AppendVertex(Add(*centre, BoxCornerOffset(n, 0.5f * sizeX, 0.5f * sizeY, 0.5f * sizeZ)));
    for (int f = 0; f < 6; f++)
        AppendQuad(base + boxFaceQuads[4 * f], base + boxFaceQuads[4 * f + 1], base + boxFaceQuads[4 * f + 2],
                   base + boxFaceQuads[4 * f + 3]);
}

void AddDoubleSidedBox(const Vec3* centre, const Mat3* frame, float halfX, float halfY, float halfZ, int omittedFace)
{
    const int base = modelBuilder.vertexCount;
    // The frame is applied after the centre is added, so it turns the centre about the origin
    // along with the box.
    for (int n = 0; n < 8; n++)
        AppendVertex(InFrame(Add(*centre, BoxCornerOffset(n, halfX, halfY, halfZ)), frame));
    for (int t = 0; t < 12; t++) {
        // t / 2 is the face number; an omittedFace outside 0 to 5 keeps all six faces.
        if (t / 2 == omittedFace)
            continue;
        const int a = base + boxTriangles[3 * t], b = base + boxTriangles[3 * t + 1], c = base + boxTriangles[3 * t + 2];
        AppendTriangle(a, b, c, SHADING_FLAT);
        AppendTriangle(a, c, b, SHADING_FLAT);
    }
}

// Like a box, but the bottom is two slopes meeting in a keel along z. The result is mixed: five
// quads and six triangles, both without texture coordinates.
void AddKeelBox(const Vec3* centre, float halfX, float halfY, float halfZ)
{
    const int base = modelBuilder.vertexCount;
    for (int n = 0; n < 8; n++)
        AppendVertex(Add(*centre, BoxCornerOffset(n, halfX, halfY, halfZ)));
    // Vertices 8 and 9 are the keel's ends, a quarter of halfY below the box's bottom.
    AppendVertex(Add(*centre, {0.0f, -1.25f * halfY, -halfZ}));
    AppendVertex(Add(*centre, {0.0f, -1.25f * halfY, halfZ}));
    static const int keptFaces[3] = {2, 4, 5};
    for (int f : keptFaces)
        AppendQuad(base + boxFaceQuads[4 * f], base + boxFaceQuads[4 * f + 1], base + boxFaceQuads[4 * f + 2],
                   base + boxFaceQuads[4 * f + 3]);
    AppendQuad(base + 3, base + 9, base + 8, base + 0);
    AppendQuad(base + 9, base + 2, base + 1, base + 8);
    // With the keel point each end has five corners, 7, 6, 2, 9, 3 at +z, and needs three
    // triangles.
    static const int ends[6][3] = {{7, 9, 3}, {7, 6, 9}, {6, 2, 9}, {5, 8, 1}, {5, 4, 8}, {4, 0, 8}};
    for (const auto& e : ends)
        AppendTriangle(base + e[0], base + e[1], base + e[2], SHADING_FLAT);
}

static Vec3 UnitOrZero(const Vec3& v)
{
    Vec3 out;
    ZDNormalizeVec3(&out, &v);
    return out;
}

// corners holds eight numbers of vertices already in the builder, in box corner order. The
// function adds 24 inset vertices, 48 border triangles and 34 bevel and bottom triangles. The
// areas inside the insets of the sides and the top get no triangle; only the bottom is closed.
void AddHexahedron(const int32_t* corners)
{
    ModelBuilder* b = &modelBuilder;
    const int base = b->vertexCount;
    auto Q = [](int f, int k) { return boxFaceQuads[4 * f + k]; };
    // Relies on the insets being appended face by face, four each: I(2, 3) is base + 11.
    auto I = [base](int f, int k) { return base + 4 * f + k; };
    auto P = [b, corners](int corner) { return b->positions[corners[corner]]; };

    // Inset corners, 1/16 inside each face; the bottom and top insets drop.
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++) {
            const Vec3 p = P(Q(f, k));
            const Vec3 u = UnitOrZero(Sub(P(Q(f, (k + 1) % 4)), p));
            const Vec3 w = UnitOrZero(Sub(P(Q(f, (k + 3) % 4)), p));
            // Two unit vectors are added, so the inset is 1/16 along each edge whatever the edge's
            // length.
            Vec3 inset = Add(p, Scale(Add(u, w), 0.0625f));
            if (f == 0)
                inset.y -= 0.375f;
            if (f == 5)
                inset.y -= 0.0625f;
            AppendVertex(inset);
        }
    }

    // Border ring of each face between its corners and its insets.
    for (int f = 0; f < 6; f++) {
        const float u = f == 5 ? 0.0f : TEXTURE_MARKER_FIRST;
        const float v = f == 5 ? 1.0f : 0.0f;
        for (int j = 0; j < 4; j++) {
            const int j1 = (j + 1) % 4;
            SetTriangleUV(AppendTriangle(corners[Q(f, j)], corners[Q(f, j1)], I(f, j1), SHADING_SMOOTH), u, v);
            SetTriangleUV(AppendTriangle(corners[Q(f, j)], I(f, j1), I(f, j), SHADING_SMOOTH), u, v);
        }
    }

    // Bevels along the bottom, vertical and top edges, with corner triangles.
    auto Bevel = [](int a, int c1, int c2) { SetTriangleUV(AppendTriangle(a, c1, c2, SHADING_SMOOTH), 0.0f, 1.0f); };
    for (int a = 1; a <= 4; a++) {
        const int a1 = a % 4;
        int bottomSide = 1;
        // Finds the side face whose lower edge is this bottom edge run the other way. For a = 2
        // the edge goes from corner 2 to 1, face 4 lists it as 1, 2, and next wraps round to 1.
        for (int s = 1; s <= 4; s++)
            if (Q(s, 3) == Q(0, a - 1) && Q(s, 2) == Q(0, a1))
                bottomSide = s;
        int next = bottomSide % 4 + 1;
        Bevel(I(0, a - 1), I(0, a1), I(bottomSide, 2));
        Bevel(I(0, a - 1), I(bottomSide, 2), I(bottomSide, 3));
        Bevel(I(0, a - 1), I(bottomSide, 3), I(next, 2));

        // Side faces 1 to 4 follow one another round the box: corners 0 and 3 of one are corners 1
        // and 2 of the next.
        Bevel(I(a, 0), I(a1 + 1, 1), I(a1 + 1, 2));
        Bevel(I(a, 0), I(a1 + 1, 2), I(a, 3));

        int topSide = 1;
        // The top face runs round in another order, so its edges meet sides 3, 4, 1, 2 in turn.
        for (int s = 1; s <= 4; s++)
            if (Q(s, 1) == Q(5, a - 1) && Q(s, 0) == Q(5, a1))
                topSide = s;
        next = topSide % 4 + 1;
        Bevel(I(5, a - 1), I(5, a1), I(topSide, 0));
        Bevel(I(5, a - 1), I(topSide, 0), I(topSide, 1));
        Bevel(I(5, a1), I(next, 1), I(topSide, 0));
    }

    Bevel(I(0, 0), I(0, 2), I(0, 1));
    Bevel(I(0, 0), I(0, 3), I(0, 2));
}

// centre is the middle of the +z end, not of the body: before the frame is applied the cylinder
// runs from there back by length. It appends 34 vertices and 64 triangles, and the frame turns the
// centre too.
void AddCylinder(const Vec3* centre, const Mat3* frame, float radius, float length)
{
    ModelBuilder* b = &modelBuilder;
    const int base = b->vertexCount;
    constexpr int SIDES = 16;
    for (int r = 0; r < 2; r++) {
        const float z = r == 0 ? 0.0f : -length;
        for (int k = 0; k < SIDES; k++) {
            const double theta = k * M_PI / 8.0;
            const float c = (float)std::cos(theta), s = (float)std::sin(theta);
            const int v = AppendVertex(InFrame(Add(*centre, {radius * c, -radius * s, z}), frame));
            b->vertexNormals[v] = InFrame({c, -s, 0.0f}, frame);
            b->vertexUV[v][0] = b->vertexUV[v][1] = 0.0f;
        }
    }
    const int top = AppendVertex(InFrame(*centre, frame));
    b->vertexNormals[top] = InFrame({0.0f, 0.0f, 1.0f}, frame);
    const int bottom = AppendVertex(InFrame(Add(*centre, {0.0f, 0.0f, -length}), frame));
    b->vertexNormals[bottom] = InFrame({0.0f, 0.0f, -1.0f}, frame);
    for (int v : {top, bottom})
        b->vertexUV[v][0] = b->vertexUV[v][1] = 0.0f;

    for (int k = 0; k < SIDES; k++) {
        // The last side wraps: k = 15 joins ring vertex 15 to vertex 0.
        const int i = base + k, m = base + (k + 1) % SIDES;
        AppendTriangle(i, i + SIDES, m + SIDES, SHADING_SMOOTH);
        AppendTriangle(i, m + SIDES, m, SHADING_SMOOTH);
        AppendTriangle(i, m, top, 2);
        AppendTriangle(m + SIDES, i + SIDES, bottom, 2);
    }
}

// [SECTION] Quad operations

static void ReplaceQuad(int quad, const Vec3 moved[4])
{
    ModelBuilder* b = &modelBuilder;
    VL_ASSERT_INDEX(quad, b->quadCount);
    int c[4];
    std::memcpy(c, b->quads[quad], sizeof c);
    int n[4];
    for (int k = 0; k < 4; k++)
        n[k] = AppendVertex(moved[k]);
    // The quad keeps its number and texture coordinates but moves to the new vertices, so
    // extruding the same number again continues from there. The old vertices stay for the side
    // quads and the neighbours.
    std::memcpy(b->quads[quad], n, sizeof n);
    const int sides[4][4] = {{n[3], n[2], c[2], c[3]}, {n[0], n[3], c[3], c[0]}, {n[1], n[0], c[0], c[1]},
                             {n[2], n[1], c[1], c[2]}};
    for (const auto& s : sides) {
        const int q = b->quadCount;
        AppendQuad(s[0], s[1], s[2], s[3]);
        std::memset(b->quadUV[q], 0, sizeof b->quadUV[q]);
    }
}

void ExtrudeQuad(int quad, const Vec3* offset)
{
    ExtrudeQuadScaled(quad, offset, 1.0f, 1.0f, 1.0f);
}

void ExtrudeQuadScaled(int quad, const Vec3* offset, float scaleX, float scaleY, float scaleZ)
{
    VL_ASSERT_INDEX(quad, modelBuilder.quadCount);
    Vec3 p[4];
    for (int k = 0; k < 4; k++)
        p[k] = modelBuilder.positions[modelBuilder.quads[quad][k]];
    Vec3 moved[4];
    if (scaleX == 1.0f && scaleY == 1.0f && scaleZ == 1.0f) {
        for (int k = 0; k < 4; k++)
            moved[k] = Add(p[k], *offset);
    } else {
        // Scales about the average of the corners: x from 0 to 2 with scaleX 0.5 becomes 0.5 to
        // 1.5, before the offset.
        const Vec3 c = Scale(Add(Add(p[0], p[1]), Add(p[2], p[3])), 0.25f);
        for (int k = 0; k < 4; k++) {
            const Vec3 d = Sub(p[k], c);
            moved[k] = Add(*offset, Add(c, {d.x * scaleX, d.y * scaleY, d.z * scaleZ}));
        }
    }
    ReplaceQuad(quad, moved);
}

void InsetQuad(int quad)
{
    VL_ASSERT_INDEX(quad, modelBuilder.quadCount);
    Vec3 p[4];
    for (int k = 0; k < 4; k++)
        p[k] = modelBuilder.positions[modelBuilder.quads[quad][k]];
    // Corner k moves 1/8 toward its neighbour along the 0-1 / 2-3 edges and
    // 1/4 toward its neighbour along the 0-3 / 1-2 edges.
    static const int along[4] = {1, 0, 3, 2}, across[4] = {3, 2, 1, 0};
    Vec3 moved[4];
    // Both steps start from the original corner. A rectangle 8 long on 0-1 and 4 long on 0-3 loses
    // 1 at every side, leaving 6 by 2.
    for (int k = 0; k < 4; k++)
        moved[k] = Add(Add(p[k], Scale(Sub(p[along[k]], p[k]), 0.125f)), Scale(Sub(p[across[k]], p[k]), 0.25f));
    ReplaceQuad(quad, moved);
}
