// Random spheres, paths and rims against a randomly filled corner of a map
// (cubes, blocks, extension cells, props, fixtures): every reported distance
// is at most the radius, every fraction 0 or 1, and nothing reads out of
// bounds (the sanitizer build checks that part).
#include <cmath>
#include <cstdint>

#include "collision/block_map_sweeps.h"
#include "collision/disc_contacts.h"
#include "collision/sphere_contacts.h"
#include "sweeps_fixture.h"
#include "world/hull_shape.h"

namespace {

struct Lcg
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * (float)(Next() & 0xFFFF) / 65535.0f; }
};

}  // namespace

class SpherePropertyTest : public SweepsTest
{
};

TEST_F(SpherePropertyTest, RandomQueriesStayInsideTheirContracts)
{
    BuildStartupHullShapes();
    MakeBlockType(3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}}, {{0, 1, 2}},
                  {{{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}}});
    Lcg rng{12345u};
    for (int i = 0; i < 40; ++i) {
        const int x = (int)(rng.Next() % 4), y = (int)(rng.Next() % 4), z = (int)(rng.Next() % 4);
        switch (rng.Next() % 5) {
        case 0:
            StoreCell(0, x, y, z, CubeWord(rng.Next() & 0x3F));
            break;
        case 1:
            StoreCell(0, x, y, z, CELL_KIND_BLOCK | 3 | (rng.Next() & 0x3FFu) << 16);
            break;
        case 2:
            StoreCell(0, x, y, z, MakeExtensionWord((int)(rng.Next() % 3), 0, (int)(rng.Next() % 3)));
            break;
        case 3:
            StorePropCell(0, x, y, z, CELL_KIND_BLOCK | 3);
            break;
        default:
            SetFixtureCell(0, x, y, z, HULL_SHAPE_DOOR | (int32_t)(rng.Next() & 3) << 10);
            break;
        }
    }
    int contacts = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 a{rng.Uniform(-4, 20), rng.Uniform(-4, 20), rng.Uniform(-4, 20)};
        const Vec3 b{a.x + rng.Uniform(-3, 3), a.y + rng.Uniform(-3, 3), a.z + rng.Uniform(-3, 3)};
        const float r = rng.Uniform(0, 1.5f);
        if (SweepSphere(&a, &b, r)) {
            ++contacts;
            ASSERT_LE(traceHit.distance, r);
            ASSERT_GE(traceHit.distance, 0.0f);
            // Unit, except for an edge met in the path's own plane (zero).
            const float length = std::sqrt(VecDot(traceHit.normal, traceHit.normal));
            ASSERT_TRUE(std::fabs(length - 1.0f) < 1e-4f || length == 0.0f) << length;
        }
        ASSERT_EQ(traceHit.fraction, 1.0f);
        if (CollideSphereBlockMaps(&a, r)) {
            ASSERT_LT(traceHit.distance, r);
            ASSERT_GE(traceHit.distance, 0.0f);
        }
        ASSERT_EQ(traceHit.fraction, 1.0f);
        Vec3 axis;
        const Vec3 d = VecSub(b, a);
        ZDNormalizeVec3(&axis, &d);
        if (CollideSphereWorld(&a, &axis, r)) {
            ASSERT_LT(traceHit.distance, r);
            ASSERT_EQ(traceHit.fraction, 0.0f);
        } else {
            ASSERT_EQ(traceHit.fraction, 1.0f);
        }
    }
    EXPECT_GT(contacts, 100);  // the scene is not empty by accident

    // Non-finite and far-away queries find nothing and end.
    const float inf = INFINITY, nan = NAN;
    const Vec3 odd[] = {{nan, 1, 1}, {inf, 1, 1}, {-inf, -inf, -inf}, {1e30f, 1e30f, 1e30f}, {-1e30f, 0, 0}};
    for (const Vec3& p : odd) {
        const Vec3 q{2, 2, 2};
        SweepSphere(&p, &q, 0.5f);
        CollideSphereBlockMaps(&p, 0.5f);
        const Vec3 up{0, 1, 0};
        CollideSphereWorld(&p, &up, 0.5f);
        EXPECT_EQ(CollideSphereBlockMaps(&p, nan), 0);
    }
}
