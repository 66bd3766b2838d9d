// Ring-built models: cartridges, the gun and the wheels.
#include "models/ring_models.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/invariant.h"
#include "models/mesh_primitives.h"
#include "models/model_builder.h"
#include "records/item.h"

// Builds cartridges, a gun, wheels and a six-sided prism from rings of vertices in the one shared
// modelBuilder. Each model recipe clears the builder's counters, appends vertices ring by ring,
// joins them by index arithmetic and ends with FinishModel for its slot, so two recipes cannot be
// interleaved. RingAngle supplies the angles, while Vertex and Triangle do most of the appending.
// The bullet and gun recipes read bulletKinds, so SetupBulletKinds has to run before them.
BulletKind bulletKinds[MAX_BULLET_KINDS];

void SetupBulletKinds()
{
    static const BulletKind kinds[MAX_BULLET_KINDS] = {
        {0.00762f, 0.039f}, {0.00556f, 0.045f}, {0.009f, 0.019f}, {0.0109f, 0.032f}};
    std::memcpy(bulletKinds, kinds, sizeof kinds);
}

// The ring angle is kept as a float and stepped in double precision; sines
// and cosines of the float are taken in double. The models' exact vertices
// depend on this rounding.
constexpr double STEP_8 = 0.7853981633975;
constexpr double STEP_16 = 0.39269908169875;

// Each step starts from the angle already rounded to float, so rounding carries along the ring:
// vertex 3 has been through three roundings. Computing k * step directly could move vertices by a
// last bit.
struct RingAngle
{
    float theta = 0.0f;
    double step;
    explicit RingAngle(double s) : step(s) {}
    double Cos() const { return std::cos((double)theta); }
    double Sin() const { return std::sin((double)theta); }
    void Next() { theta = (float)((double)theta + step); }
};

static float Times(double a, double b)
{
    return (float)(a * b);
}

// Returns the new vertex's index for use in triangles. The normal is not touched here, so a recipe
// has to write it or it keeps what the previous model left there.
static int Vertex(float x, float y, float z)
{
    ModelBuilder* b = &modelBuilder;
    const int v = b->vertexCount++;
    b->positions[v] = {x, y, z};
    b->vertexUV[v][0] = b->vertexUV[v][1] = 0.0f;
    return v;
}

// The order of the corners carries meaning twice: it sets which way the triangle faces, and a
// shading of 2 takes the normal from the third corner, c2.
static int Triangle(int a, int c1, int c2, int32_t shading, float uv)
{
    ModelBuilder* b = &modelBuilder;
    const int t = b->triangleCount++;
    b->triangles[t][0] = a;
    b->triangles[t][1] = c1;
    b->triangles[t][2] = c2;
    b->shading[t] = shading;
    for (float& value : b->triangleUV[t])
        value = uv;
    return t;
}

static void ClearForRecipe()
{
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    b->quadCount = 0;
    b->edgeCount = 0;
}

// A triangle without area gives a zero vector, which adds nothing to a sum of normals, where
// dividing by its length would spread NaN to its corners.
static Vec3 UnitOrZero(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

void BuildBulletModel(int slot, int kind, int isCasing)
{
    VL_ASSERT_INDEX(kind, MAX_BULLET_KINDS);
    ClearForRecipe();
    ModelBuilder* b = &modelBuilder;
    const float r = bulletKinds[kind].calibre, L = bulletKinds[kind].caseLength;
    // Vertices 0..7 form the back ring at +L/2 and 8..15 the front ring at -L/2, so j and 8 + j
    // lie on one line along the cartridge. Vertices 16 and 17 are the two centres.
    for (float z : {L / 2, -L / 2}) {
        RingAngle a(STEP_8);
        for (int j = 0; j < 8; j++, a.Next())
            Vertex(Times(r, a.Cos()), -Times(r, a.Sin()), z);
    }
    Vertex(0.0f, 0.0f, L / 2);
    // The front centre alone tells a bullet from a casing. With L = 0.019 the front ring is at z =
    // -0.0095; the bullet's point lies beyond it at -0.01425, the casing's inside it at -0.00475,
    // which makes the hollow mouth.
    Vertex(0.0f, 0.0f, isCasing ? -0.25f * L : -0.75f * L);
    for (int j = 0; j < 8; j++) {
        const int j1 = (j + 1) % 8;
        Triangle(j, 8 + j, 8 + j1, SHADING_SMOOTH, 0.0f);
        Triangle(j, 8 + j1, j1, SHADING_SMOOTH, 0.0f);
        // The back cap takes its normal from vertex 16, which belongs to cap triangles only and so
        // averages to the axis. The ring's own normals are tilted by the side triangles.
        Triangle(j, j1, 16, 2, 0.0f);
        Triangle(8 + j1, 8 + j, 17, SHADING_SMOOTH, 0.0f);
    }
    // Unweighted averages of the unit normals around each vertex.
    for (int v = 0; v < b->vertexCount; v++)
        b->vertexNormals[v] = {0.0f, 0.0f, 0.0f};
    for (int t = 0; t < b->triangleCount; t++) {
        const Vec3& p0 = b->positions[b->triangles[t][0]];
        const Vec3& p1 = b->positions[b->triangles[t][1]];
        const Vec3& p2 = b->positions[b->triangles[t][2]];
        const Vec3 e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2 = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        // The product is e2 x e1, not e1 x e2, because the rings run with negative sine; in this
        // order the normals of the sides and the back cap point outwards.
        const Vec3 n = UnitOrZero({e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x});
        b->faceNormals[t] = n;
        for (int m = 0; m < 3; m++) {
            Vec3& acc = b->vertexNormals[b->triangles[t][m]];
            acc = {acc.x + n.x, acc.y + n.y, acc.z + n.z};
        }
    }
    for (int v = 0; v < b->vertexCount; v++)
        b->vertexNormals[v] = UnitOrZero(b->vertexNormals[v]);
    FinishModel(slot, 0);
}

// The type's bulletKind is checked as well as itemType, since it indexes bulletKinds for the
// barrel's radius. The item types must therefore be filled in before this is called.
void BuildGunModel(int slot, int itemType)
{
    VL_ASSERT_INDEX(itemType, MAX_ITEM_TYPES);
    const ItemType* type = &itemTypes[itemType];
    VL_ASSERT_INDEX(type->bulletKind, MAX_BULLET_KINDS);
    // gunModelSizes: frame half width, front length, back length, half height.
    const float halfWidth = type->gunModelSizes[0], front = type->gunModelSizes[1], back = type->gunModelSizes[2],
                halfHeight = type->gunModelSizes[3];
    ClearForRecipe();
    ModelBuilder* b = &modelBuilder;
    // The barrel is 5 mm thicker in radius than its bullet: calibre 0.0109 gives about 0.0159. The
    // sum is made in double and rounded once.
    const float R = (float)((double)bulletKinds[type->bulletKind].calibre + 0.0049999999);
    for (float z : {0.0f, type->muzzle.z}) {
        RingAngle a(STEP_16);
        for (int j = 0; j < 16; j++, a.Next()) {
            const int v = Vertex(Times(R, a.Cos()), -Times(R, a.Sin()), z);
            b->vertexNormals[v] = {b->positions[v].x, b->positions[v].y, 0.0f};
        }
    }
    // The breech cap and the bore cone take their normals from these two
    // vertices: the barrel's axis, out of each end.
    const int breech = Vertex(0.0f, 0.0f, 0.0f);
    b->vertexNormals[breech] = {0.0f, 0.0f, 1.0f};
    // The bore's centre lies an eighth of the front length ahead of the breech, and the cone runs
    // from there to the muzzle ring.
    const int bore = Vertex(0.0f, 0.0f, -0.125f * front);
    b->vertexNormals[bore] = {0.0f, 0.0f, -1.0f};
    for (int j = 0; j < 16; j++) {
        const int j1 = (j + 1) % 16;
        Triangle(j, 16 + j, 16 + j1, SHADING_SMOOTH, 0.0f);
        Triangle(j, 16 + j1, j1, SHADING_SMOOTH, 0.0f);
        Triangle(j, j1, breech, 2, 0.0f);
        Triangle(16 + j1, 16 + j, bore, 2, 0.0f);
    }
    // Centre and half length are chosen so that the frame runs from z = -front to z = +back. With
    // front 0.5 and back 0.1 the centre is -0.2 and the half length 0.3, giving -0.5 to 0.1.
    const Vec3 frame = {0.0f, -0.015625f, back / 2 - front / 2};
    AddBox(&frame, halfWidth, halfHeight, front / 2 + back / 2);
    const Vec3 grip = {0.0f, -0.125f, 0.0f};
    AddBox(&grip, 0.03125f, 0.125f, 0.03125f);
    // Runs after both boxes so that it also overwrites the texture coordinates of their triangles.
    for (int t = 0; t < b->triangleCount; t++)
        for (float& value : b->triangleUV[t])
            value = 0.0f;
    FinishModel(slot, 0);
}

void BuildWheelModel(int slot, float width, float tyreRadius, float rimRadius)
{
    ClearForRecipe();
    ModelBuilder* b = &modelBuilder;
    const double w = width, R = tyreRadius, r = rimRadius;
    // The second side negates both x and z, which is a half turn about the y axis and not a
    // reflection. Triangles keep their facing, so both sides can use the same index order.
    for (int s = 0; s < 2; s++) {
        const int e = b->vertexCount;
        const float sx = s == 0 ? -1.0f : 1.0f, sz = s == 0 ? 1.0f : -1.0f;
        const int hub = Vertex(sx * (float)(w / 2), 0.0f, 0.0f);
        b->vertexNormals[hub] = {-1.0f, 0.0f, 0.0f};
        auto ring = [&](int count, double step, double x, double radius) {
            RingAngle a(step);
            for (int k = 0; k < count; k++, a.Next()) {
                const int v = Vertex(sx * (float)x, Times(radius, a.Cos()), sz * Times(radius, a.Sin()));
                b->vertexNormals[v] = {0.0f, (float)a.Cos(), (float)a.Sin()};
            }
        };
        // This ring sits further in than the hub and the rim, at 0.375 of the width against 0.5,
        // which gives the wheel face its dished shape.
        ring(8, STEP_8, 0.375 * w, 0.875 * r);
        ring(16, STEP_16, w / 2, r);
        ring(16, STEP_16, w / 2, R);

        // Each side has 41 vertices from e: the hub, 8 inner, 16 rim and 16 outer ones. The modulo
        // closes each ring, so m(16) is m(0).
        auto h = [e](int j) { return e + 1 + j % 8; };
        auto m = [e](int i) { return e + 9 + i % 16; };
        auto o = [e](int k) { return e + 25 + k % 16; };
        for (int k = 1; k <= 8; k++)
            Triangle(e, e + k, e + k % 8 + 1, SHADING_FLAT, 0.5f);
        // Inner vertex j has the same angle as rim vertex 2j, so each eighth of the band needs
        // three triangles to go from one inner edge to two rim edges.
        for (int j = 0; j < 8; j++) {
            Triangle(h(j), m(2 * j), m(2 * j + 1), SHADING_FLAT, 0.5f);
            Triangle(h(j), m(2 * j + 1), h(j + 1), SHADING_FLAT, 0.5f);
            Triangle(h(j + 1), m(2 * j + 1), m(2 * j + 2), SHADING_FLAT, 0.5f);
        }
        for (int k = 0; k < 16; k++) {
            Triangle(m(k), o(k), o(k + 1), SHADING_FLAT, 0.0f);
            Triangle(m(k), o(k + 1), m(k + 1), SHADING_FLAT, 0.0f);
        }
    }
    auto a = [](int k) { return 25 + k % 16; };
    // 66 is 41 + 25, the start of the second side's outer ring; it changes if the vertex count of
    // a side does.
    auto bRing = [](int i) { return 66 + i % 16; };
    for (int k = 0; k < 16; k++) {
        // The second side's z is negated, so its ring runs the other way and vertex 16 - k faces
        // a(k). For k = 0, i is 15: bRing(16) = 66 faces vertex 25 and bRing(15) = 81 faces 26.
        const int i = 15 - k;
        Triangle(a(k), bRing(i + 1), bRing(i), SHADING_FLAT, 0.0f);
        Triangle(a(k), bRing(i), a(k + 1), SHADING_FLAT, 0.0f);
    }
    FinishModel(slot, 0);
}

// [SECTION] Item prism

constexpr double STEP_6 = 1.047197551196667;

void BuildPrismMesh(int itemType, float radius1, float radius2, float height)
{
    ModelBuilder* b = &modelBuilder;
    b->polygonCount = 0;
    b->triangleCount = 0;
    b->edgeCount = 0;
    b->vertexCount = 0;
    const bool barrel = itemType == ITEM_TYPE_WATERMELON;
    // Ring heights as fractions of the height, bottom to top, paired with the radii below. The
    // barrel is narrow at the outer two rings; the bottle is wide at the lower two.
    const float factors[4] = {-0.5f, barrel ? -0.375f : 0.3125f, 0.375f, 0.5f};
    const float radii[4] = {barrel ? radius2 : radius1, radius1, barrel ? radius1 : radius2, radius2};
    for (int ring = 0; ring < 4; ring++) {
        RingAngle a(STEP_6);
        const float y = factors[ring] * height;
        for (int k = 0; k < 6; k++, a.Next()) {
            const int v = b->vertexCount++;
            b->positions[v] = {Times(radii[ring], a.Cos()), y, -Times(radii[ring], a.Sin())};
        }
    }
    auto polygon = [b](int p0, int p1, int p2, int p3) {
        // A polygon record starts with its corner count, followed by the corner indices.
        int32_t* p = b->polygons[b->polygonCount++];
        p[0] = 4;
        p[1] = p0;
        p[2] = p1;
        p[3] = p2;
        p[4] = p3;
    };
    for (int ring = 0; ring < 3; ring++) {
        const int L = 6 * ring, U = L + 6;
        for (int k = 0; k < 6; k++)
            polygon(U + k, U + (k + 1) % 6, L + (k + 1) % 6, L + k);
    }
    // Each hexagonal end is two quads that share a diagonal, 1-4 below and 19-22 above. Those
    // diagonals are not in the edge list, as they lie inside a flat face.
    polygon(5, 0, 1, 4);
    polygon(4, 1, 2, 3);
    polygon(18, 23, 22, 19);
    polygon(19, 22, 21, 20);
    auto edge = [b](int a0, int a1) {
        b->edges[b->edgeCount][0] = a0;
        b->edges[b->edgeCount][1] = a1;
        b->edgeCount++;
    };
    for (int ring = 1; ring <= 3; ring++)
        for (int k = 0; k < 6; k++)
            edge(6 * ring - 6 + k, 6 * ring + k);
    for (int ring = 0; ring < 4; ring++)
        for (int k = 0; k < 6; k++)
            edge(6 * ring + k, 6 * ring + (k + 1) % 6);
}

void BuildPrismModel(int slot, int itemType, float radius1, float radius2, float height)
{
    BuildPrismMesh(itemType, radius1, radius2, height);
    ModelBuilder* b = &modelBuilder;
    // Only triangles are appended here, so the polygons being read stay as they were; 22 quads
    // become 44 triangles.
    for (int p = 0; p < b->polygonCount; p++) {
        const int32_t* c = &b->polygons[p][1];
        const int first = Triangle(c[0], c[1], c[2], SHADING_FLAT, 0.0f);
        const int second = Triangle(c[0], c[2], c[3], SHADING_FLAT, 0.0f);
        for (int t : {first, second})
            for (int m = 0; m < 3; m++)
                b->triangleUV[t][2 * m + 1] = 1.0f;
    }
    FinishModel(slot, 0);
}
