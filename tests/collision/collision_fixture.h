// Shared fixture of the collision tests: every test starts from the
// start-up state with map 0 of one chunk at the origin (cell size 4), and
// can give a block type or an item type geometry from arrays the test owns
// (taken back before the resets free anything).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/reset_everything.h"
#include "collision/trace.h"
#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "sim/query_primitives.h"
#include "sim/unit_cube.h"
#include "world/block_map.h"
#include "world/block_types.h"
#include "world/track_store.h"
#include "world/world_reset.h"

// Every visible-face and face-texture bit of a cube word.
constexpr CellValue SOLID_CUBE = CELL_KIND_CUBE | 0xFFFu;

// The cube cell test as the general one-sided triangle test gives it (the
// long way the cube traces are held to): each visible textured face in face
// order, its triangles (c0, c1, c2) and (c0, c2, c3).
inline int CubeCellByTriangles(Vec3* point, Vec3* normal, float* fraction, const Vec3& p0, const Vec3& p1,
                               const int32_t cell[3], CellValue value, float cellSize)
{
    for (int f = 0; f < 6; f++) {
        if (!(value & (1u << f)) || !(value & (1u << (f + 6))))
            continue;
        Vec3 c[4];
        for (int k = 0; k < 4; k++) {
            const Vec3& q = CUBE_CORNERS[CUBE_FACE_CORNERS[f][k]];
            c[k] = Vec3{((float)cell[0] + q.x) * cellSize, ((float)cell[1] + q.y) * cellSize,
                        ((float)cell[2] + q.z) * cellSize};
        }
        *normal = CUBE_FACE_NORMALS[f];
        if (SegmentHitsTriangle(point, normal, fraction, &p0, &p1, &c[0], &c[1], &c[2]) ||
            SegmentHitsTriangle(point, normal, fraction, &p0, &p1, &c[0], &c[2], &c[3]))
            return 1;
    }
    return 0;
}

// Track piece n as the quad of four corners (group 2, triangles (0, 1, 2)
// and (0, 2, 3)), finished as the level loader finishes a piece.
inline void MakeQuadTrackPiece(int n, const Vec3 (&corners)[4])
{
    ASSERT_EQ(EnsureTrackPieces(), 1);
    TrackPiece& p = trackPieces[n];
    p.vertexCount = 4;
    for (int k = 0; k < 4; k++)
        p.positions[k] = corners[k];
    p.triangleCount = 2;
    const int32_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 3; k++)
            p.triangles[t][k] = tris[t][k];
    for (int g = 0; g < TRACK_PIECE_GROUPS; g++)
        p.groupStart[g] = p.groupEnd[g] = 0;
    p.groupEnd[2] = 2;
    FinishTrackPiece(n);
    if (trackPieceCount <= n)
        trackPieceCount = n + 1;
}

// Ids far above what any builder in these tests finishes.
constexpr int32_t TEST_BLOCK_TYPE = 60000;
constexpr int32_t TEST_ITEM_TYPE = 200;

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        ASSERT_EQ(InitBlockWorldMemory(), 1);
        const Vec3 origin{0, 0, 0};
        InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
        PoisonTraceHit();
    }
    void TearDown() override
    {
        std::memset(&blockTypes[TEST_BLOCK_TYPE], 0, sizeof(BlockType));
        std::memset(&itemTypes[TEST_ITEM_TYPE].collisionMesh, 0, sizeof(ItemMesh));
        ResetEverything();
    }

    // Fills traceHit with values no query writes, so that a test can see
    // which fields a query left alone.
    static void PoisonTraceHit()
    {
        std::memset(&traceHit, 0, sizeof traceHit);
        traceHit.fraction = 0.3f;
        traceHit.distance = 7.0f;
        traceHit.vehicleFaceKind = 77;
        traceHit.vehicleFace = 77;
        traceHit.nodes[0] = traceHit.nodes[1] = traceHit.nodes[2] = 77;
        traceHit.blockMap = 77;
        traceHit.blockPart = 77;
        traceHit.fixtureShape = 77;
        traceHit.itemSet = 77;
        traceHit.itemSetEntry = 77;
        traceHit.vehicle = 77;
        traceHit.velocity = Vec3{7, 7, 7};
    }

    // Gives TEST_BLOCK_TYPE the vertices, four-cornered collision faces and
    // parts (the arrays stay the caller's).
    static void SetTestBlockType(Vec3* vertices, int32_t vertexCount, int32_t (*faces)[4], int32_t faceCount,
                                 BlockTypePart* parts, int32_t partCount)
    {
        BlockType& bt = blockTypes[TEST_BLOCK_TYPE];
        bt.positions = vertices;
        bt.vertexCount = vertexCount;
        bt.polygonCorners = faces;
        bt.polygonCount = faceCount;
        bt.parts = parts;
        bt.partCount = partCount;
        bt.sizeX = bt.sizeY = bt.sizeZ = 1;
    }
};

inline void ExpectVecNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A unit box -0.5..0.5 as a one-group item shape with outward quad faces.
struct TestBoxShape
{
    Vec3 points[8];
    ItemMeshFace faces[6];

    void Attach(ItemMesh* mesh, float half)
    {
        for (int k = 0; k < 8; k++)
            points[k] = Vec3{(CUBE_CORNERS[k].x - 0.5f) * 2 * half, (CUBE_CORNERS[k].y - 0.5f) * 2 * half,
                             (CUBE_CORNERS[k].z - 0.5f) * 2 * half};
        for (int f = 0; f < 6; f++) {
            faces[f] = ItemMeshFace{};
            faces[f].cornerCount = 4;
            for (int k = 0; k < 4; k++)
                faces[f].corners[k] = CUBE_FACE_CORNERS[f][k];
            faces[f].normal = CUBE_FACE_NORMALS[f];
        }
        std::memset(mesh, 0, sizeof *mesh);
        mesh->vertexCount = 8;
        mesh->vertices = points;
        mesh->partCount = 1;
        mesh->parts[0].faceCount = 6;
        mesh->parts[0].faces = faces;
    }
};
