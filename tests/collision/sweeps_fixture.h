// A clean world for the sphere, disc and contact tests: every table at its
// start-up state, one 64^3-cell block map 0 at the origin with cell size 4,
// and helpers for cube words, hand-made block types, item shapes and
// recorded contacts.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/reset_everything.h"
#include "collision/trace.h"
#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "sim/convex_hulls.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "world/block_map.h"
#include "world/block_types.h"

constexpr float FIXTURE_CELL_SIZE = 4.0f;

inline Mat3 Identity3()
{
    return Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

inline void ExpectVecNear(const Vec3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A cube word with faces `faces` (bit f = face f) visible and textured.
inline CellValue CubeWord(uint32_t faces)
{
    return CELL_KIND_CUBE | (faces & 0x3Fu) | (faces & 0x3Fu) << 6;
}

// One recorded contact joint.
struct RecordedContact
{
    int32_t kind;
    int bodyA, bodyB;
    Vec3 armA, armB, normal;
    float bias, friction, gain;
};

inline std::vector<RecordedContact> RecordedContacts()
{
    std::vector<RecordedContact> out;
    for (int j = 0; j < MAX_JOINTS; ++j) {
        if (!joints[j].inUse || (joints[j].kind != JOINT_WORLD_CONTACT && joints[j].kind != JOINT_BODY_CONTACT))
            continue;
        const JointRow& r = jointRows[j];
        out.push_back(RecordedContact{joints[j].kind, r.indexA, r.indexB, r.armA, r.armB, r.direction, r.bias,
                                      r.friction, r.gain});
    }
    return out;
}

class SweepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEverything();
        ResetHullBuilder();
        const Vec3 origin{0.0f, 0.0f, 0.0f};
        InitBlockMap(0, &origin, 1, 1, 1, FIXTURE_CELL_SIZE);
        std::memset(&traceHit, 0, sizeof traceHit);
    }

    void TearDown() override
    {
        for (int t : madeTypes) {
            BlockType& bt = blockTypes[t];
            std::free(bt.positions);
            std::free(bt.polygonCorners);
            std::free(bt.triangleCorners);
            std::free(bt.parts);
            std::memset(&bt, 0, sizeof bt);
        }
        // The shapes' arrays go; a shape record of an item type is cleared
        // too, so that the item reset does not free them again (records on
        // a test's stack are gone by now and are not touched).
        for (void* p : allocations)
            std::free(p);
        allocations.clear();
        for (int t = 0; t < MAX_ITEM_TYPES; ++t)
            std::memset(&itemTypes[t].collisionMesh, 0, sizeof(ItemMesh));
        ResetEverything();
        ResetHullBuilder();
    }

    // A block type with the given points (cell units), collision quads,
    // mesh triangles and parts.
    void MakeBlockType(int t, const std::vector<Vec3>& points, const std::vector<std::array<int32_t, 4>>& quads,
                       const std::vector<std::array<int32_t, 3>>& triangles,
                       const std::vector<std::array<Vec3, 4>>& parts)
    {
        BlockType& bt = blockTypes[t];
        bt.vertexCount = (int32_t)points.size();
        bt.positions = (Vec3*)std::calloc(points.size() + 1, sizeof(Vec3));
        for (size_t i = 0; i < points.size(); ++i)
            bt.positions[i] = points[i];
        bt.polygonCount = (int32_t)quads.size();
        bt.polygonCorners = (int32_t(*)[4])std::calloc(quads.size() + 1, sizeof(int32_t[4]));
        for (size_t i = 0; i < quads.size(); ++i)
            for (int k = 0; k < 4; ++k)
                bt.polygonCorners[i][k] = quads[i][k];
        bt.triangleCount = (int32_t)triangles.size();
        bt.triangleCorners = (int32_t(*)[3])std::calloc(triangles.size() + 1, sizeof(int32_t[3]));
        for (size_t i = 0; i < triangles.size(); ++i)
            for (int k = 0; k < 3; ++k)
                bt.triangleCorners[i][k] = triangles[i][k];
        bt.partCount = (int32_t)parts.size();
        bt.parts = (BlockTypePart*)std::calloc(parts.size() + 1, sizeof(BlockTypePart));
        for (size_t i = 0; i < parts.size(); ++i)
            for (int k = 0; k < 4; ++k)
                bt.parts[i].corners[k] = parts[i][k];
        bt.sizeX = bt.sizeY = bt.sizeZ = 1;
        madeTypes.push_back(t);
    }

    // A one-part box shape with centre (0, 0, 0), half extents h: 8 points,
    // 6 outward quads with normals, 12 edges.
    ItemMesh* MakeBoxShape(ItemMesh* m, const Vec3& h)
    {
        std::memset(m, 0, sizeof *m);
        static const int corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                         {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
        // Corner lists run so that (c2 - c0) x (c1 - c0) points out.
        static const int faces[6][4] = {{3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0},
                                        {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7}};
        static const float normals[6][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
        static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        m->vertexCount = 8;
        m->vertices = (Vec3*)Allocate(8 * sizeof(Vec3));
        for (int i = 0; i < 8; ++i)
            m->vertices[i] = Vec3{corner[i][0] * h.x, corner[i][1] * h.y, corner[i][2] * h.z};
        m->partCount = 1;
        ItemMeshPart& p = m->parts[0];
        p.centre = Vec3{0, 0, 0};
        p.indexCount = 8;
        p.indices = (int32_t*)Allocate(8 * sizeof(int32_t));
        for (int i = 0; i < 8; ++i)
            p.indices[i] = i;
        p.faceCount = 6;
        p.faces = (ItemMeshFace*)Allocate(6 * sizeof(ItemMeshFace));
        for (int f = 0; f < 6; ++f) {
            p.faces[f].cornerCount = 4;
            for (int k = 0; k < 4; ++k)
                p.faces[f].corners[k] = faces[f][k];
            p.faces[f].normal = Vec3{normals[f][0], normals[f][1], normals[f][2]};
        }
        p.edgeCount = 12;
        p.edges = (ItemMeshEdge*)Allocate(12 * sizeof(ItemMeshEdge));
        for (int e = 0; e < 12; ++e)
            p.edges[e] = ItemMeshEdge{edges[e][0], edges[e][1], 0};
        return m;
    }

    // The box's hull through the builder: corners, then its faces in the
    // shape's order.
    void MakeBoxHull(ConvexHull* hull, const Vec3& h)
    {
        ItemMesh box;
        MakeBoxShape(&box, h);
        EmptyHullBuilder();
        for (int i = 0; i < 8; ++i)
            AddHullVertex(&box.vertices[i]);
        for (int f = 0; f < 6; ++f)
            AddHullFace(4, box.parts[0].faces[f].corners);
        ASSERT_EQ(FinishHull(hull), 1);
    }

    // Two bodies of mass 1 at the given positions, for the contact makers.
    int MakeBody(const Vec3& position)
    {
        for (int b = 0; b < MAX_RIGID_BODIES; ++b)
            if (!rigidBodies[b].inUse) {
                rigidBodies[b].inUse = 1;
                rigidBodies[b].mass = 1.0f;
                rigidBodies[b].position = position;
                rigidBodies[b].rotation = Identity3();
                return b;
            }
        return -1;
    }

    // Zeroed memory freed at the end of the test.
    void* Allocate(size_t bytes)
    {
        void* p = std::calloc(1, bytes);
        allocations.push_back(p);
        return p;
    }

    std::vector<int> madeTypes;
    std::vector<void*> allocations;
};
