// Laboratory guards. A building's guard points are its point groups: the
// group's first point is where the guard stands, its points the patrol
// route, and the placement's quarter turns the facing code.
#include "rules/lab_guards.h"

#include "foundation/game_random.h"
#include "sim/player.h"
#include "world/building_placement.h"

// Draws how many guards a building gets, picks a guard point for each and opens a bot spawn slot
// there. PostBuildingGuards turns the point's quarter turns into a heading through GuardFacing,
// where an unlisted code faces 0, and copies the point's route into the slot as waypoints.
float GuardFacing(int32_t code)
{
    if (code == 1)
        return 1.5707964f;
    if (code == 2)
        return 3.1415927f;
    if (code == 3)
        return -1.5707964f;
    return 0.0f;
}

void PostBuildingGuards(int building, int kind)
{
    if (!placedBuildings || building < 0 || building >= placedBuildingCount)
        return;
    const PlacedBuilding* b = &placedBuildings[building];
    bool taken[MAX_PLACED_POINT_GROUPS] = {};
    // The three draws add 0..3, 0..1 and 0..1, so the middle totals are likelier than 3 or 8.
    int wanted = 3 + (vl_rand() & 3);
    wanted += vl_rand() & 1;
    wanted += vl_rand() & 1;
    const int points = b->pointGroupCount < MAX_PLACED_POINT_GROUPS ? b->pointGroupCount : MAX_PLACED_POINT_GROUPS;
    const int n = wanted < points ? wanted : points;
    for (int g = 0; g < n; g++) {
        int k = 0;
        if (points > 0) {
            k = vl_rand() % points;
            // Since n is at most points, a free point remains for each guard; the redraw limit
            // keeps unlucky draws from looping forever.
            for (int d = 0; d < GUARD_POINT_REDRAWS && taken[k]; d++)
                k = vl_rand() % points;
        }
        taken[k] = true;
        const PlacedPointGroup* point = &b->pointGroups[k];
        const int slot = CreateBotSpawnSlot(kind, &point->origin, GuardFacing(point->turns));
        if (slot < 0)
            continue;
        BotSpawnSlot* s = &botSpawnSlots[slot];
        s->respawnTimer = 0;
        const int count = point->pointCount < MAX_BOT_WAYPOINTS ? point->pointCount : MAX_BOT_WAYPOINTS;
        s->waypointCount = count > 0 ? count : 0;
        for (int p = 0; p < s->waypointCount; p++)
            s->waypoints[p] = point->points[p];
    }
}
