// The tree and the textured box.
#include "models/procedural_models.h"

#include <cmath>
#include <cstring>

#include "models/mesh_primitives.h"
#include "models/model_builder.h"

// [SECTION] Trees

// The whole tree samples one texel of its texture.
constexpr float TREE_TEXEL = 0.375f;
// AddTreeSegment steps its angle by pi / 3, so another count here needs another step there.
constexpr int TREE_SEGMENT_SIDES = 6;

static Vec3 Row(const Mat3* m, int r)
{
    return {m->m[3 * r], m->m[3 * r + 1], m->m[3 * r + 2]};
}

// Appends at the builder's current counts and checks no room. Ring vertices alternate low, high
// for each side, and the two tips follow.
void AddTreeSegment(const Vec3* base, const Mat3* frame, float baseRadius, float topRadius, float length)
{
    ModelBuilder* b = &modelBuilder;
    const int first = b->vertexCount;
    const Vec3 r0 = Row(frame, 0), r1 = Row(frame, 1), r2 = Row(frame, 2);
    const Vec3 P = *base;
    for (int j = 0; j < TREE_SEGMENT_SIDES; j++) {
        const double theta = j * M_PI / 3.0;
        const float c = (float)std::cos(theta), s = (float)std::sin(theta);
        Vec3& low = b->positions[b->vertexCount++];
        low.x = P.x + baseRadius * c * r0.x - baseRadius * s * r2.x;
        low.y = P.y + baseRadius * c * r0.y - baseRadius * s * r2.y;
        low.z = P.z + baseRadius * c * r0.z - baseRadius * s * r2.z;
        Vec3& high = b->positions[b->vertexCount++];
        high.x = P.x + topRadius * c * r0.x + length * r1.x - topRadius * s * r2.x;
        high.y = P.y + topRadius * c * r0.y + length * r1.y - topRadius * s * r2.y;
        high.z = P.z + topRadius * c * r0.z + length * r1.z - topRadius * s * r2.z;
    }
    // Each tip stands one radius beyond its ring along row 1: the trunk, radii 0.5 and 0.375 and
    // length 4, runs from y -0.5 to 4.375.
    b->positions[b->vertexCount++] = {P.x - baseRadius * r1.x, P.y - baseRadius * r1.y, P.z - baseRadius * r1.z};
    const float tip = length + topRadius;
    b->positions[b->vertexCount++] = {P.x + tip * r1.x, P.y + tip * r1.y, P.z + tip * r1.z};

    const int bottomTip = first + 2 * TREE_SEGMENT_SIDES, topTip = bottomTip + 1;
    for (int j = 0; j < TREE_SEGMENT_SIDES; j++) {
        const int lo = first + 2 * j, hi = lo + 1;
        // The modulo closes the ring: with first 0, side 5 has lo 10 and lo1 0.
        const int lo1 = first + 2 * ((j + 1) % TREE_SEGMENT_SIDES), hi1 = lo1 + 1;
        // Two side triangles, then one for each cap. The caps run along the shared edges in the
        // opposite direction, which keeps the winding consistent.
        const int tris[4][3] = {{lo, hi, hi1}, {lo, hi1, lo1}, {lo, lo1, bottomTip}, {hi1, hi, topTip}};
        for (const auto& tri : tris) {
            const int t = b->triangleCount++;
            std::memcpy(b->triangles[t], tri, sizeof tri);
            b->shading[t] = SHADING_SMOOTH;
            for (float& uv : b->triangleUV[t])
                uv = TREE_TEXEL;
        }
    }
}

void BuildTreeModel(int slot)
{
    ModelBuilder* b = &modelBuilder;
    b->vertexCount = 0;
    b->triangleCount = 0;
    b->edgeCount = 0;

    const Mat3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Mat3 A = identity;
    Vec3 P = {0.0f, 0.0f, 0.0f};
    AddTreeSegment(&P, &A, 0.5f, 0.375f, 4.0f);

    P = Row(&A, 1);
    P = {4.0f * P.x, 4.0f * P.y, 4.0f * P.z};
    // Copied before A turns, so both branches start from the trunk's frame. The thick one carries
    // on the trunk's top radius, the thin one starts at half of it.
    Mat3 B = A;
    const Vec3 axis1 = {0.24253564f, 0.0f, 0.9701425f};  // along (1, 0, 4)
    ZDRotateAndNormalizeMat3(&A, &axis1, 0.125f);
    ZDRotateAndNormalizeMat3(&B, &axis1, -0.875f);
    AddTreeSegment(&P, &A, 0.375f, 0.25f, 3.0f);
    AddTreeSegment(&P, &B, 0.1875f, 0.125f, 3.0f);

    // Taken before A turns again: the second fork sits 3 units along the thick branch, at its top
    // ring.
    const Vec3 up = Row(&A, 1);
    P = {P.x + 3.0f * up.x, P.y + 3.0f * up.y, P.z + 3.0f * up.z};
    B = A;
    const Vec3 axis2 = {0.70710677f, 0.0f, -0.70710677f};  // along (1, 0, -1)
    ZDRotateAndNormalizeMat3(&A, &axis2, 0.125f);
    ZDRotateAndNormalizeMat3(&B, &axis2, -0.875f);
    AddTreeSegment(&P, &A, 0.25f, 0.1875f, 2.0f);
    AddTreeSegment(&P, &B, 0.125f, 0.09375f, 2.0f);

    FinishModel(slot, 1);
}

// [SECTION] Box model

void BuildBoxModel(int slot, float halfX, float halfY, float halfZ)
{
    ModelBuilder* b = &modelBuilder;
    // The table below names triangles by number, so the box has to start at triangle 0.
    b->vertexCount = 0;
    b->triangleCount = 0;
    b->quadCount = 0;
    b->edgeCount = 0;
    const Vec3 centre = {0.0f, 0.0f, 0.0f};
    AddBox(&centre, halfX, halfY, halfZ);
    // The shared builder may still hold an earlier model's coordinates, so all 12 triangles are
    // cleared before four are overwritten.
    std::memset(b->triangleUV, 0, sizeof(b->triangleUV[0]) * 12);
    // Bottom (triangles 0, 1): v 0..0.5; top (10, 11): v 0.5..1.
    static const float textured[4][7] = {
        {0, 0, 0, 0, 0.5f, 1, 0.5f},
        {1, 0, 0, 1, 0.5f, 1, 0},
        {10, 0, 0.5f, 0, 1, 1, 1},
        {11, 0, 0.5f, 1, 1, 1, 0.5f},
    };
    // The first float of a row is the triangle number, the other six its corners' u, v pairs.
    for (const auto& row : textured)
        std::memcpy(b->triangleUV[(int)row[0]], &row[1], 6 * sizeof(float));
    FinishModel(slot, 0);
}
