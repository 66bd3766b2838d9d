// Helpers of the mesher tests: staging quads with weld keys, a GL-backed
// fixture with the real geometry pools, and decoders of the uploaded bytes
// (vertex stride 64: position 0, normal 12, tangent 24, texture u, v, layer
// 36; indices 12 bytes per triangle; adjacency 24 bytes per triangle).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/clock.h"
#include "gpu/geometry_pool.h"
#include "support/gl_context.h"
#include "world/block_staging.h"
#include "world/mesh_tables.h"
#include "world/quarter_mesher.h"
#include "world_fixture.h"

// Weld key of the cell-layer mesher for a position.
inline int32_t TestCellWeldKey(Vec3 p)
{
    return (int32_t)p.x | (int32_t)p.y << 10 | (int32_t)p.z << 20;
}

// Stages a vertex with a weld key from its position and a layer.
inline int StageKeyedVertex(Vec3 p, Vec3 n, float u, float v, float layer = 0.0f)
{
    const Vec3 t{1, 0, 0};
    const int i = StageVertex(&p, &n, &t, u, v);
    brickMeshStaging.vertexWeldKeys[i] = TestCellWeldKey(p);
    brickMeshStaging.vertexTexCoords[i][2] = layer;
    return i;
}

// Stages a quad through four new keyed vertices with the given corner
// texture coordinates, and its polygon normal.
inline int StageKeyedQuad(const Vec3 p[4], Vec3 normal, const float uv[4][2], int32_t material, int32_t flags = 0,
                          float layer = 0.0f)
{
    int c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = StageKeyedVertex(p[k], normal, uv[k][0], uv[k][1], layer);
    const int q = StagePolygon(c[0], c[1], c[2], c[3], material, flags);
    brickMeshStaging.polygonNormals[q] = normal;
    return q;
}

// An upward-facing 4 x 4 quad with its lower corner at (x, y, z), corners
// c0 (x, z), c1 (x + 4, z), c2 (x + 4, z + 4), c3 (x, z + 4): c0 -> c1 runs
// along +x, c0 -> c3 along +z. Texture u follows x / 4, v follows z / 4.
inline int StageTopQuad(float x, float y, float z, int32_t material, int32_t flags = 0, float layer = 0.0f)
{
    const Vec3 p[4] = {{x, y, z}, {x + 4, y, z}, {x + 4, y, z + 4}, {x, y, z + 4}};
    const float uv[4][2] = {{x / 4, z / 4}, {x / 4 + 1, z / 4}, {x / 4 + 1, z / 4 + 1}, {x / 4, z / 4 + 1}};
    return StageKeyedQuad(p, Vec3{0, 1, 0}, uv, material, flags, layer);
}

struct DecodedVertex
{
    Vec3 position, normal, tangent;
    float u, v, layer;
};

inline std::vector<DecodedVertex> DecodeVertices(const std::vector<uint8_t>& bytes)
{
    std::vector<DecodedVertex> out(bytes.size() / 64);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = bytes.data() + i * 64;
        std::memcpy(&out[i].position, p + 0, 12);
        std::memcpy(&out[i].normal, p + 12, 12);
        std::memcpy(&out[i].tangent, p + 24, 12);
        std::memcpy(&out[i].u, p + 36, 4);
        std::memcpy(&out[i].v, p + 40, 4);
        std::memcpy(&out[i].layer, p + 44, 4);
    }
    return out;
}

inline std::vector<uint32_t> DecodeWords(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> out(bytes.size() / 4);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

inline std::vector<uint8_t> ReadPoolSlot(int32_t pool, int32_t slot)
{
    std::vector<uint8_t> out((size_t)GetGeometrySlotSize(pool, slot));
    const int32_t n = ReadGeometrySlot(pool, slot, out.data(), (int32_t)out.size());
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

// Chunks per geometry pool in the mesher tests: 2 MB a pool holds every
// test's meshes, where the program's 256 MB in all would be zero-filled by
// the software driver for every test.
constexpr int32_t MESH_TEST_POOL_CHUNKS = 4;

// The block world plus a GL context with the real geometry pools (small),
// start-up mesh tables and a scripted clock.
class MeshTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_TRUE(OpenTestGL(16, 16)) << TestGLError();
        ResetGeometryPools();
        SetGeometryPoolChunks(MESH_TEST_POOL_CHUNKS, MESH_TEST_POOL_CHUNKS);
        CreateGeometryPools();
        ASSERT_TRUE(IsGeometryPoolUsable(GEOMETRY_POOL_CELL_VERTICES));
        ResetMeshTables();
        ResetQuarterMesher();
        vl_UseScriptedClock(1000);
    }
    void TearDown() override
    {
        vl_ResetClock();
        ResetQuarterMesher();
        ResetMeshTables();
        ResetGeometryPools();
        WorldTest::TearDown();
    }
};
