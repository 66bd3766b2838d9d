// Every mode a player can start plays on a map of the sample data set: the
// game reset chooses the mode's map, generates its city from the map's
// files, and the places where the mode puts players and mission sites lie
// on that city's streets, standing on the road rather than in the air over
// empty land or inside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "models/item_set_files.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/offices_setup.h"
#include "reset_fixture.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/building_placement.h"
#include "world/city_file.h"
#include "world/generate_world.h"
#include "world/land.h"
#include "world/street_graph.h"

namespace {

struct ModeCase {
    const char* name;
    int32_t mode;
    int versusMap;        // the versus rule file's map list entry, -1 for none
    const char* map;      // the map the game plays the mode on
};

// The practice game (the main menu's D), the modes of the host screen and
// of gametype=, and escort, which plays on the round map too. Versus plays
// the two maps its rule file lists by default.
const ModeCase MODES[] = {
    {"Practice", GAME_MODE_PRACTICE, -1, "sample"},
    {"Round", GAME_MODE_ROUND, -1, "round"},
    {"World", GAME_MODE_WORLD, -1, "test2"},
    {"Eliminator", GAME_MODE_ELIMINATOR, -1, "round"},
    {"Escort", GAME_MODE_ESCORT, -1, "round"},
    {"VersusFirstMap", GAME_MODE_VERSUS, 0, "versus"},
    {"VersusSecondMap", GAME_MODE_VERSUS, 1, "versus2"},
};

// The landmarks as the game knows them: a mission site or an eliminator
// drop lies two units above the road there.
const Vec3 LANDMARKS[LANDMARK_COUNT] = {
    {1718.0f, 46.0f, 1262.0f}, {1778.0f, 30.0f, 1006.0f}, {1470.0f, 50.0f, 1494.0f}, {1282.0f, 62.0f, 1534.0f},
    {1674.0f, 66.0f, 1510.0f}, {1346.0f, 38.0f, 1298.0f}, {1606.0f, 26.0f, 1166.0f}, {1546.0f, 38.0f, 1278.0f},
};

constexpr float CELL = 4.0f;
// A place stands on the city when the ground under it is no more than this
// far below it (a body or item spawned there drops onto it unhurt) and not
// above it.
constexpr float MAX_DROP = 6.0f;
// How far the practice layout keeps from the nearest traffic lane: a car
// and a curb's width more than a body knocked aside.
constexpr float PRACTICE_TRAFFIC_CLEARANCE = 16.0f;

// The height of the ground under p (first hit looking down from well above
// it), NAN when there is none.
float GroundUnder(Vec3 p)
{
    const Vec3 above{p.x, p.y + 32.0f, p.z};
    const Vec3 below{p.x, p.y - 256.0f, p.z};
    return TraceRay(&above, &below, 0) ? traceHit.point.y : NAN;
}

// Whether p lies on the road area of a street or a crossing, curbs and
// pavements beside it included.
bool OnAStreet(Vec3 p)
{
    const float margin = 2.0f * CELL;
    for (int s = 0; s < streetCount; s++) {
        const Street& t = streets[s];
        const Intersection& a = intersections[t.intersectionA];
        const Intersection& b = intersections[t.intersectionB];
        const float lo = t.axis == STREET_AXIS_X ? CELL * (float)(a.z - t.widthA) : CELL * (float)(a.x - t.widthA);
        const float hi = t.axis == STREET_AXIS_X ? CELL * (float)(a.z + t.widthB) : CELL * (float)(a.x + t.widthB);
        const float across = t.axis == STREET_AXIS_X ? p.z : p.x;
        const float along = t.axis == STREET_AXIS_X ? p.x : p.z;
        const float from = t.axis == STREET_AXIS_X ? a.position.x : a.position.z;
        const float to = t.axis == STREET_AXIS_X ? b.position.x : b.position.z;
        if (across >= lo - margin && across <= hi + margin && along >= from && along <= to)
            return true;
    }
    for (int i = 0; i < intersectionCount; i++) {
        const Intersection& n = intersections[i];
        if (p.x >= n.boxMin.x - margin && p.x <= n.boxMax.x + margin && p.z >= n.boxMin.z - margin &&
            p.z <= n.boxMax.z + margin)
            return true;
    }
    return false;
}

// The distance on the ground from p to the nearest traffic lane of any
// street (a lane's middle line, from its start to its end).
float DistanceToTraffic(Vec3 p)
{
    float best = INFINITY;
    for (int s = 0; s < streetCount; s++)
        for (int l = 0; l < streets[s].laneCount; l++) {
            const StreetLane& lane = streets[s].lanes[l];
            const float ax = lane.start.x, az = lane.start.z;
            const float bx = lane.end.x - ax, bz = lane.end.z - az;
            const float length2 = bx * bx + bz * bz;
            float t = length2 > 0.0f ? ((p.x - ax) * bx + (p.z - az) * bz) / length2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float dx = p.x - (ax + t * bx), dz = p.z - (az + t * bz);
            best = std::min(best, std::sqrt(dx * dx + dz * dz));
        }
    return best;
}

bool InsideCity(Vec3 p)
{
    const int cx = (int)(p.x / CELL), cz = (int)(p.z / CELL);
    return cx >= cityExtents.minX && cx <= cityExtents.maxX && cz >= cityExtents.minZ && cz <= cityExtents.maxZ;
}

std::string Where(Vec3 p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

// Where a place must stand: on a street, or anywhere on the city's ground
// (the practice game's square).
enum class Footing { STREET, GROUND };

// Empty when p stands on the city (on a street when asked), else what is
// wrong.
std::string StandsOnTheCity(Vec3 p, Footing footing = Footing::STREET)
{
    if (!InsideCity(p))
        return Where(p) + " lies outside the city";
    if (footing == Footing::STREET && !OnAStreet(p))
        return Where(p) + " is on no street";
    const float ground = GroundUnder(p);
    if (std::isnan(ground))
        return Where(p) + " has no ground under it";
    if (ground > p.y + 0.01f)
        return Where(p) + " is inside the road (its top at " + std::to_string(ground) + ")";
    if (ground < p.y - MAX_DROP)
        return Where(p) + " hangs over the ground at " + std::to_string(ground);
    return "";
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ModeMapTest : public ResetTest, public ::testing::WithParamInterface<ModeCase> {};

} // namespace

TEST_P(ModeMapTest, TheModesMapGeneratesACityUnderItsPlayersAndSites)
{
    const ModeCase& c = GetParam();
    vl_SetupVehicleTypes();
    LoadItemSets();  // as the asset loader does at start-up
    gameMode = c.mode;
    roundLength = 5000;
    isHost = 1;
    // As the menu or the dedicated server starts the game: practice keeps
    // the menu's map, the other modes choose their own.
    Choose(c.mode == GAME_MODE_PRACTICE ? PRACTICE_DEFAULT_MAP : "");
    std::snprintf(resetSettings.versusMaps[0], VERSUS_MAP_ENTRY_SIZE, "versus");
    std::snprintf(resetSettings.versusMaps[1], VERSUS_MAP_ENTRY_SIZE, "versus2");
    resetSettings.versusMapIndex = c.versusMap < 0 ? 0 : c.versusMap;
    vl_ResetGame();

    ASSERT_STREQ(mapName, c.map);
    ASSERT_TRUE(IsFolder(std::string("data/") + c.map)) << "no map folder data/" << c.map;
    ASSERT_EQ(worldReady, 1);
    // A city: streets, buildings and the map's own textures.
    EXPECT_GT(streetCount, 20);
    EXPECT_GT(placedBuildingCount, 0);
    EXPECT_EQ(usedCityTextureCount, 3);
    // The map's item-set names name item sets of the data set.
    for (int i = 0; i < cityItemSetNameCount; i++)
        EXPECT_GT(cityItemSetIndex[i], 0) << "city item set " << cityItemSetNames[i] << " is not in data/itemset";

    // Two corporations have an office to respawn at, inside the city.
    for (int corp = 0; corp < 2; corp++) {
        int offices = 0;
        for (int b = 0; b < placedBuildingCount; b++)
            if (placedBuildings[b].kind == BUILDING_OFFICE && placedBuildings[b].corporation == corp) {
                offices++;
                EXPECT_TRUE(InsideCity(placedBuildings[b].position)) << Where(placedBuildings[b].position);
            }
        EXPECT_EQ(offices, 1) << "corporation " << corp;
    }

    // The spawn area (players without a team, the spectator's start): its
    // middle and corners stand on a street.
    const Vec3 o = spawnArea.origin;
    for (const Vec3 p : {Vec3{o.x + spawnArea.size.x * 0.5f, o.y, o.z + spawnArea.size.z * 0.5f},
                         Vec3{o.x + 1.0f, o.y, o.z + 1.0f}, Vec3{o.x + spawnArea.size.x - 1.0f, o.y, o.z + 1.0f},
                         Vec3{o.x + 1.0f, o.y, o.z + spawnArea.size.z - 1.0f},
                         Vec3{o.x + spawnArea.size.x - 1.0f, o.y, o.z + spawnArea.size.z - 1.0f}})
        EXPECT_EQ(StandsOnTheCity(p), "") << "spawn area";

    // Every landmark stands where the game's table puts it, on a street.
    ASSERT_EQ(landmarkCount, LANDMARK_COUNT);
    for (int l = 0; l < LANDMARK_COUNT; l++) {
        EXPECT_FLOAT_EQ(landmarks[l].position.x, LANDMARKS[l].x) << landmarks[l].name << " was moved";
        EXPECT_FLOAT_EQ(landmarks[l].position.z, LANDMARKS[l].z) << landmarks[l].name << " was moved";
        EXPECT_EQ(StandsOnTheCity(landmarks[l].position), "") << landmarks[l].name;
    }

    if (c.mode != GAME_MODE_PRACTICE)
        return;
    // The practice game starts at its own place, on a paved square of the
    // city beside a street: the two players, the car ten units along and the
    // table with the computer beside the player, all on the square's ground
    // and clear of the traffic, so that no passing car runs over a player
    // who has just started or pushes the car away before he reaches it.
    const Vec3 shift = PracticeShift();
    EXPECT_EQ(shift.x, 0.0f);
    EXPECT_EQ(shift.z, 0.0f);
    EXPECT_LE(std::fabs(shift.y), MAX_DROP) << "only onto the ground under the place";
    const Vec3 place = PracticePlayerPosition(0);
    ASSERT_GE(practiceVehicle, 0);
    const Vec3 layout[] = {place, PracticePlayerPosition(PRACTICE_OPPONENT), vehicles[practiceVehicle].position};
    const char* const names[] = {"the practice place", "the opponent's place", "the practice car"};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(StandsOnTheCity(layout[k], Footing::GROUND), "") << names[k];
        EXPECT_GE(DistanceToTraffic(layout[k]), PRACTICE_TRAFFIC_CLEARANCE) << names[k];
    }
    int computer = -1;
    for (int i = 0; i < MAX_ITEMS; i++)
        if (items[i].inUse && items[i].type == ITEM_COMPUTER)
            computer = i;
    ASSERT_GE(computer, 0);
    EXPECT_EQ(StandsOnTheCity(items[computer].position, Footing::GROUND), "") << "the practice computer";
    const int h = players[0].humanIndex;
    ASSERT_GE(h, 0);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.x, place.x, 2.0f);
    EXPECT_NEAR(humans[h].bones[BONE_PELVIS].position.z, place.z, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeMapTest, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });
