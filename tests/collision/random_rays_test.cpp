// Random segments through a world holding every kind of thing a trace
// visits: no trace reads outside its tables (the sanitizer build sees to
// that) and every reported fraction lies in [0, 1], exactly 1 for a miss.
#include "collision_fixture.h"

#include <cmath>
#include <limits>

#include "collision/human_traces.h"
#include "collision/trace_ray.h"
#include "collision/vehicle_traces.h"
#include "ray_world.h"
#include "world/world_memory.h"

namespace {

class RandomRaysTest : public CollisionTest {
protected:
    void SetUp() override
    {
        CollisionTest::SetUp();
        ray_world::BuildWorld();
    }
    void TearDown() override
    {
        ray_world::ForgetArrays();
        ResetTrackPieces();
        ResetWorldMemory();
        CollisionTest::TearDown();
    }

    // A small generator of our own, so the cases are the same everywhere.
    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    }

    uint32_t seed = 12345;
};

void ExpectFraction(int hit, float fraction, const Vec3& p0, const Vec3& p1)
{
    if (hit) {
        EXPECT_GE(fraction, 0.0f) << p0.x << "," << p0.y << "," << p0.z << " -> " << p1.x << "," << p1.y << "," << p1.z;
        EXPECT_LE(fraction, 1.0f) << p0.x << "," << p0.y << "," << p0.z << " -> " << p1.x << "," << p1.y << "," << p1.z;
    } else {
        EXPECT_EQ(fraction, 1.0f) << p0.x << "," << p0.y << "," << p0.z << " -> " << p1.x << "," << p1.y << "," << p1.z;
    }
}

TEST_F(RandomRaysTest, FractionsStayInRangeAndMissesReportOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, -0.0f, 4.0f, -4.0f, 1e30f, -1e30f, inf, -inf, std::nanf(""), 1e-40f};
    int hits = 0;
    for (int n = 0; n < 20000; n++) {
        Vec3 p0{Next() * 320 - 40, Next() * 40 - 8, Next() * 320 - 40};
        Vec3 p1;
        switch (n % 8) {
        case 0:  // short
            p1 = VecAdd(p0, Vec3{Next() * 8 - 4, Next() * 8 - 4, Next() * 8 - 4});
            break;
        case 1:  // axis-aligned, along cell boundaries
            p0 = Vec3{std::floor(p0.x / 4) * 4, std::floor(p0.y / 4) * 4, p0.z};
            p1 = Vec3{p0.x, p0.y, p0.z + Next() * 200 - 100};
            break;
        case 2:  // zero length
            p1 = p0;
            break;
        case 3: {  // special values on one coordinate
            p1 = Vec3{Next() * 320 - 40, Next() * 40 - 8, Next() * 320 - 40};
            const float s = specials[(int)(Next() * 10) % 10];
            (n & 16 ? p0 : p1).y = s;
            break;
        }
        default:
            p1 = Vec3{Next() * 320 - 40, Next() * 40 - 8, Next() * 320 - 40};
            break;
        }
        const int hit = TraceRay(&p0, &p1, 1);
        hits += hit;
        ExpectFraction(hit, traceHit.fraction, p0, p1);
        if (hit) {
            EXPECT_TRUE(traceHit.blockMap == -1 || traceHit.blockMap == 0);
        }
        for (int v = 0; v < 2; v++) {
            SCOPED_TRACE(v);
            // A rejected segment leaves the result alone: start from "none".
            traceHit.fraction = 1.0f;
            int got = TraceVehicle(v, &p0, &p1, 1);
            ExpectFraction(got, traceHit.fraction, p0, p1);
            traceHit.fraction = 1.0f;
            SCOPED_TRACE("parts");
            got = TraceVehicleParts(v, &p0, &p1);
            ExpectFraction(got, traceHit.fraction, p0, p1);
            SCOPED_TRACE("model into a record");
            SegmentHit s{};
            s.fraction = 1.0f;
            got = SegmentHitsVehicleModel(&s, v, &p0, &p1, 1);
            ExpectFraction(got, s.fraction, p0, p1);
        }
        SCOPED_TRACE("human");
        const int human = TraceHuman(0, &p0, &p1, Next());
        ExpectFraction(human, traceHit.fraction, p0, p1);
        if (HasFailure())
            break;
    }
    // The world is dense enough that a good share of the segments hit.
    EXPECT_GT(hits, 2000);
}

// The voice's occlusion asks only whether a segment is cut: the quick
// answer agrees with the whole trace's (moving hulls left out) on segments
// in every direction and of every length, including those whose only hit
// is the terrain, a block or the track, and leaves traceHit alone.
TEST_F(RandomRaysTest, SegmentBlockedAnswersAsTraceRayWithoutHulls)
{
    int byMap = 0, byOther = 0, misses = 0;
    for (int n = 0; n < 20000; n++) {
        const Vec3 p0{Next() * 320 - 40, Next() * 40 - 8, Next() * 320 - 40};
        Vec3 p1;
        if (n % 3 == 0)
            p1 = VecAdd(p0, Vec3{Next() * 16 - 8, Next() * 6 - 3, Next() * 16 - 9});
        else
            p1 = Vec3{Next() * 320 - 40, Next() * 40 - 8, Next() * 320 - 40};
        const int whole = TraceRay(&p0, &p1, 0);
        const int map = traceHit.blockMap;
        traceHit.fraction = 0.25f;
        traceHit.blockMap = 3;
        const int quick = SegmentBlocked(&p0, &p1);
        ASSERT_EQ(quick, whole) << p0.x << "," << p0.y << "," << p0.z << " -> " << p1.x << "," << p1.y << "," << p1.z;
        ASSERT_EQ(traceHit.fraction, 0.25f);
        ASSERT_EQ(traceHit.blockMap, 3);
        (!whole ? misses : map >= 0 ? byMap : byOther)++;
    }
    EXPECT_GT(byMap, 1000);
    EXPECT_GT(byOther, 1000);
    EXPECT_GT(misses, 1000);
}

}  // namespace
