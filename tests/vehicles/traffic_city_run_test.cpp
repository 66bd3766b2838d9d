// Traffic on the sample map's generated city: cars spawned on every street
// drive for 2000 ticks, stay on the streets and Intersections, and never
// drive into an Intersection against a red light.
#include <gtest/gtest.h>

#include "sample_city_fixture.h"
#include "foundation/vec3_ops.h"
#include "game/level_generation.h"
#include "vehicles/nav_graph.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"

namespace {

// Runs the whole generated city in one test: a static box check decides whether a car is on the
// roads, and the test body counts events over the ticks and judges the totals at the end.
class TrafficCityRunTest : public SampleCityTest {
protected:
    // Compares x and z only, so height is ignored. The margin widens each box on every side, faces
    // included: with margin 1, a box spanning x 0 to 10 accepts -1 to 11.
    static bool OnTheRoads(const Vec3& p, float margin)
    {
        for (int s = 0; s < streetCount; s++) {
            const Street& st = streets[s];
            if (p.x >= st.boxMin.x - margin && p.x <= st.boxMax.x + margin && p.z >= st.boxMin.z - margin &&
                p.z <= st.boxMax.z + margin)
                return true;
        }
        for (int i = 0; i < intersectionCount; i++) {
            const Intersection& in = intersections[i];
            if (p.x >= in.boxMin.x - margin && p.x <= in.boxMax.x + margin && p.z >= in.boxMin.z - margin &&
                p.z <= in.boxMax.z + margin)
                return true;
        }
        return false;
    }

};

TEST_F(TrafficCityRunTest, CarsFollowTheStreetsAndStopAtRedLights)
{
    ASSERT_EQ(GenerateWorld(), 0);
    ASSERT_GT(streetCount, 0);
    // One nav node for each side of each street.
    ASSERT_EQ(navNodeCount, 2 * streetCount);
    // One car per side, 0.3 of the way along from the end where that side starts. Refused spawns
    // are not checked here, only that some car exists afterwards.
    for (int s = 0; s < streetCount; s++)
        for (int side = 0; side < 2; side++)
            SpawnTrafficCar(0, s % 6, s, side, 0, 0.3f);
    ASSERT_GT(aiDriverCount, 0);

    int crossings = 0;
    int redEntries = 0;
    int stoppedAtRed = 0;
    int offRoad = 0;
    float travelled = 0.0f;
    for (int tick = 0; tick < 2000; tick++) {
        // Taken before the update because a car's street is -1 once it is on a crossing, and the
        // approach it came from is needed to find its light.
        int streetBefore[MAX_AI_DRIVERS];
        for (int i = 0; i < aiDriverCount; i++)
            streetBefore[i] = aiDrivers[i].street;
        UpdateTraffic();
        for (int i = 0; i < aiDriverCount; i++) {
            const AIDriver& d = aiDrivers[i];
            // Velocity is distance per tick, so the sum is the distance covered by all cars.
            travelled += VecLength(d.velocity);
            if (!OnTheRoads(d.position, 1.0f))
                offRoad++;
            if (d.street != -1 || streetBefore[i] == -1 || d.crossing == -1)
                continue;
            // Entered a crossing this tick: the light it obeys was not red.
            crossings++;
            const int pos = d.routePosition;
            // The turn is stored on the next route entry; a route that ends here counts as
            // straight on, 0.
            const int turn = pos + 1 < d.routeLength ? d.route[pos + 1].turn : 0;
            const int slot = NavStreetSlot(d.crossing, streetBefore[i]);
            ASSERT_GE(slot, 0);
            const Intersection& in = intersections[d.crossing];
            const int light = turn == -1 ? in.turnLights[slot] : in.lights[slot];
            if (light == LIGHT_STOP)
                redEntries++;
        }
        for (int i = 0; i < aiDriverCount; i++) {
            const AIDriver& d = aiDrivers[i];
            if (d.street == -1 || VecLength(d.velocity) != 0.0f)
                continue;
            const Street& st = streets[d.street];
            const int side = d.route[d.routePosition].side;
            // Side 0 runs from A to B, so its cars wait at B; side 1 is the reverse.
            const int junction = side == 0 ? st.intersectionB : st.intersectionA;
            const int slot = NavStreetSlot(junction, d.street);
            if (slot >= 0 && intersections[junction].lights[slot] == LIGHT_STOP)
                stoppedAtRed++;
        }
    }
    // Without crossings and waiting cars, zero red entries would prove nothing.
    EXPECT_GT(crossings, 0);
    EXPECT_EQ(redEntries, 0);
    EXPECT_GT(stoppedAtRed, 0);
    EXPECT_EQ(offRoad, 0);
    EXPECT_GT(travelled, 100.0f);
    std::printf("cars %d, crossings %d, car-ticks stopped at red %d\n", aiDriverCount, crossings, stoppedAtRed);
}

} // namespace
