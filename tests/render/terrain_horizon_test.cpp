// The bound on the terrain's elevation seen from a point: never below the
// elevation of any point of a triangle, exact where a triangle's highest
// point is a corner below the eye, and straight up only for a triangle over
// the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "render/terrain_horizon.h"

namespace {

double Elevation(const double p[3], const Vec3& eye)
{
    const double dx = p[0] - eye.x, dz = p[2] - eye.z;
    return std::atan2(p[1] - eye.y, std::sqrt(dx * dx + dz * dz));
}

struct TriangleCase
{
    const char* name;
    float a[3], b[3], c[3];
    Vec3 eye;
    double exact;  // the bound where it is known exactly; NAN: only at least the points'
};

const TriangleCase triangleCases[] = {
    // Below the eye the highest point is the corner seen highest.
    {"far below, corner c highest", {310.5f, 2.25f, -140.0f}, {402.0f, 5.5f, -96.75f}, {377.25f, 11.0f, -201.5f},
     Vec3{17.5f, 43.25f, 8.75f}, std::atan2(11.0 - 43.25, std::hypot(377.25 - 17.5, -201.5 - 8.75))},
    {"under the eye", {-30.25f, 3.5f, -41.0f}, {52.75f, 7.25f, -12.5f}, {4.5f, 1.75f, 63.25f},
     Vec3{6.25f, 22.5f, 3.75f}, std::atan2(7.25 - 22.5, std::hypot(52.75 - 6.25, -12.5 - 3.75))},
    // A ridge rising over the eye's height: an edge passes close by.
    {"ridge above the eye's height", {-95.5f, 61.0f, 37.25f}, {120.75f, 48.5f, 44.0f}, {12.0f, 4.25f, 170.5f},
     Vec3{8.5f, 30.0f, -6.25f}, NAN},
    {"hill side beside the eye", {41.0f, 12.5f, -7.75f}, {44.5f, 38.75f, 29.0f}, {90.25f, 71.5f, 6.0f},
     Vec3{1.5f, 18.25f, 2.0f}, NAN},
    // Straight above.
    {"roof over the eye", {-20.5f, 50.25f, -30.0f}, {41.75f, 52.0f, -11.5f}, {3.25f, 55.5f, 38.75f},
     Vec3{5.0f, 20.0f, 1.25f}, HORIZON_OVERHEAD},
    // A wall (a skirt) standing on edge in front of the eye.
    {"upright wall", {30.0f, -6.0f, 12.5f}, {30.0f, 9.5f, 12.5f}, {30.0f, 9.5f, 47.25f}, Vec3{2.5f, 4.0f, 20.0f},
     NAN},
};

TEST(TerrainHorizon, TheBoundIsAtLeastEveryPointsElevation)
{
    for (const TriangleCase& c : triangleCases) {
        const double bound = TriangleHighestElevation(c.a, c.b, c.c, &c.eye);
        if (!std::isnan(c.exact)) {
            EXPECT_NEAR(bound, c.exact, 1e-3) << c.name;
        }
        double highest = -10.0;
        const int steps = 64;
        for (int i = 0; i <= steps; i++) {
            for (int j = 0; i + j <= steps; j++) {
                const double s = (double)i / steps, t = (double)j / steps;
                double p[3];
                for (int k = 0; k < 3; k++)
                    p[k] = c.a[k] + s * ((double)c.b[k] - c.a[k]) + t * ((double)c.c[k] - c.a[k]);
                highest = std::fmax(highest, Elevation(p, c.eye));
            }
        }
        EXPECT_GE(bound, highest) << c.name;
        // Not merely straight up for terrain that is not over the eye.
        if (c.exact != HORIZON_OVERHEAD) {
            EXPECT_LT(bound, highest + 0.5) << c.name;
        }
    }
}

}  // namespace
