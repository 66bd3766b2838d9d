/*
 * Draws the map of the running game with its base, mission and landmark markers, its labels and
 * the player's pointer, in a small or a large view. DrawMinimap sets the map view first and lays
 * texture, circles, labels and pointer over each other in that order, then returns to 2D drawing.
 * World positions go through MapPoint, so markers and labels share one origin and differ by scale
 * alone. A call also recounts corporations[].memberCount, which the World circles read moments
 * later.
 */
#include "hud/hud_draw.h"
#include "hud/hud_panels.h"
#include "hud/hud_shapes.h"
#include "hud/hud_state.h"
#include "humans/human.h"
#include "render/city_map.h"
#include "rules/corporation.h"
#include "rules/map_choice.h"
#include "rules/offices_setup.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

namespace {

// The map texture is drawn 256 units wide, so 0.25 spans 1024 world units and 0.125 spans 2048.
constexpr float ROUND_MAP_SCALE = 0.25f;
constexpr float CITY_MAP_SCALE = 0.125f;
constexpr int MISSION_KIND_DEAD_DROP = 2;

// World-mode colours of corporations 3..5, which have no team colour.
const float extraCorporationColours[3][3] = {{0.6f, 0.2f, 0.6f}, {0.2f, 0.6f, 0.3f}, {0.7f, 0.7f, 0.7f}};

// Callers pass 0..5; past the team colours the index is shifted by 3, so corporation 4 takes row 1
// of the extra table.
void CorporationColour(int corporation, float out[3])
{
    const float* c = corporation < HUD_TEAM_COLOURS ? teamColours[corporation] : extraCorporationColours[corporation - 3];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
}

void BaseCentre(int corporation, float scale, float* u, float* v)
{
    const Corporation& c = corporations[corporation];
    MapPoint((c.baseBoxMin.x + c.baseBoxMax.x) * 0.5f, (c.baseBoxMin.z + c.baseBoxMax.z) * 0.5f, scale, u, v);
}

// Counts afresh from the player table, so joining, leaving or changing corporation needs no
// bookkeeping here. Players outside 0..5 count nowhere.
void CountMembers()
{
    for (int k = 0; k < CORPORATION_COUNT; k++)
        corporations[k].memberCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (players[i].inUse && players[i].corporation >= 0 && players[i].corporation <= 5)
            corporations[players[i].corporation].memberCount++;
    }
}

void DrawStreetLabels(float scale)
{
    for (int s = 0; s < streetCount && s < MAX_STREETS; s++) {
        const Street& st = streets[s];
        const int a = st.intersectionA, b = st.intersectionB;
        if (a < 0 || a >= MAX_INTERSECTIONS || b < 0 || b >= MAX_INTERSECTIONS)
            continue;
        const Intersection& i0 = intersections[a];
        const Intersection& i1 = intersections[b];
        float u, v;
        // The sum of both ends times 2 is their midpoint times 4, as intersections are stored in
        // steps of 4 world units: x 256 and 312 give 1136, which is 284 * 4.
        MapPoint((float)(i0.x + i1.x) * 2, (float)(i0.z + i1.z) * 2, scale, &u, &v);
        if (st.axis == 0) {
            if (i0.streets[2] != -1)
                continue;
        } else if (st.axis == 1) {
            // Of the axis 1 streets, those whose first end lies in this narrow z band get a name.
            if (i0.z < 320 || i0.z > 323)
                continue;
            // Lowers every second column so that neighbouring names do not run into each other: x
            // 256 gives 0 and stays, 312 gives 1 and moves down 16, 368 gives 2 and stays.
            if (((i0.x - 256) / 56) & 1)
                v += 16;
        }
        char name[STREET_NAME_SIZE];
        for (int k = 0; k < STREET_NAME_SIZE; k++)
            name[k] = st.name[k];
        // Ends the copy even when the stored name fills its whole field.
        name[STREET_NAME_SIZE - 1] = 0;
        HudText(name, u, v, 6, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 1, 1);
    }
}

void DrawBuildingLabels(float scale)
{
    if (!placedBuildings)
        return;
    for (int k = 0; k < placedBuildingCount; k++) {
        const PlacedBuilding& b = placedBuildings[k];
        float u, v;
        MapPoint((b.boxMin.x + b.boxMax.x) * 0.5f, (b.boxMin.z + b.boxMax.z) * 0.5f, scale, &u, &v);
        // An office whose corporation has no name entry falls through to the bank test and stays
        // unlabelled.
        if (b.kind == BUILDING_OFFICE && b.corporation >= 0 && b.corporation < CORPORATION_NAME_COUNT)
            HudText(corporationNames[b.corporation], u, v, 6, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 1, 1);
        else if (b.kind == BUILDING_BANK)
            HudText("$", u, v, 9, HUD_CENTER_X | HUD_CENTER_Y, 1, 1, 0.5f, 1);
    }
}

}  // namespace

// The map origin lands on (0, 0); a point 512 world units from it at scale 0.25 lands on 128, the
// middle of the texture.
void MapPoint(float worldX, float worldZ, float scale, float* u, float* v)
{
    *u = (worldX - mapOrigin.x) * scale;
    *v = (worldZ - mapOrigin.z) * scale;
}

void DrawMinimap(int human)
{
    const bool big = hudView.bigMapShown != 0;
    const float scale = isRoundMap ? ROUND_MAP_SCALE : CITY_MAP_SCALE;
    const float centre = isRoundMap ? 128.0f : 120.0f;
    HudMapView(big ? 0.0f : 768.0f, big ? 512.0f : 256.0f, centre, centre);
    HudCullFace(0);

    // Must come before the World circles, which test memberCount.
    CountMembers();

    HudTextureRect(HUD_TEXTURE_MAP, 0, 0, 256, 256, 0, 1, 1, 1, 0.75f);
    HudLineSmooth(1);
    // The circles draw on the bound texture: without this the map's would
    // tint the markers of every mode.
    HudBindWhite();

    // An invalid local player gives corporation -1, which matches no base below, so no base is
    // marked as the player's own.
    const int local = localPlayer >= 0 && localPlayer < MAX_PLAYERS ? localPlayer : -1;
    const int localCorporation = local != -1 ? players[local].corporation : -1;
    float u, v, c[3];
    if (gameMode == HUD_MODE_WORLD) {
        for (int k = 0; k < CORPORATION_COUNT; k++) {
            BaseCentre(k, scale, &u, &v);
            CorporationColour(k, c);
            DrawHudCircle(u, v, 16, c[0], c[1], c[2], 1);
            // The three sizes can appear together: 16 for the base, 8 for the local player's
            // corporation, 12 for one that has members.
            if (localCorporation == k)
                DrawHudCircle(u, v, 8, c[0], c[1], c[2], 1);
            if (corporations[k].memberCount > 0)
                DrawHudCircle(u, v, 12, c[0], c[1], c[2], 1);
        }
    }
    if (gameMode == HUD_MODE_ROUND || gameMode == HUD_MODE_ELIMINATOR) {
        for (int k = 0; k < 3; k++) {
            BaseCentre(k, ROUND_MAP_SCALE, &u, &v);
            if (gameMode == HUD_MODE_ROUND) {
                CorporationColour(k, c);
                DrawHudCircle(u, v, 16, c[0], c[1], c[2], 1);
                if (localCorporation == k)
                    DrawHudCircle(u, v, 14, c[0], c[1], c[2], 1);
            } else {
                DrawHudCircle(u, v, 16, 1, 1, 1, 1);
            }
        }
    }
    if (gameMode == HUD_MODE_ROUND && localCorporation >= 0 && localCorporation < CORPORATION_COUNT) {
        for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
            const Mission& m = corporations[localCorporation].missions[k].fields;
            // The place is checked before it indexes landmarks; free slots and other mission types
            // are passed over.
            if (!m.inUse || m.type != MISSION_KIND_DEAD_DROP || m.place < 0 || m.place >= LANDMARK_COUNT)
                continue;
            MapPoint(landmarks[m.place].position.x, landmarks[m.place].position.z, ROUND_MAP_SCALE, &u, &v);
            DrawHudCircle(u, v, 8, 0, 1, 0, 1);
        }
    }
    if (gameMode == HUD_MODE_ELIMINATOR) {
        for (int k = 0; k < landmarkCount && k < LANDMARK_COUNT; k++) {
            MapPoint(landmarks[k].position.x, landmarks[k].position.z, ROUND_MAP_SCALE, &u, &v);
            DrawHudCircle(u, v, 8, 0.75f, 0.75f, 0.75f, 1);
        }
    }
    HudLineSmooth(0);

    if (!isRoundMap) {
        DrawStreetLabels(scale);
        DrawBuildingLabels(scale);
    }

    // Drawn after the labels so that the pointer stays on top of them.
    if (HudHumanInUse(human)) {
        MapPoint(humans[human].position.x, humans[human].position.z, scale, &u, &v);
        DrawHudPointer(u, v, 4, 1, 1, 1, 0.75f, humans[human].yaw);
    }

    // The hint is placed in screen units, where x 512 is the middle, so the map view must end
    // first.
    HudBegin2D();
    if (big)
        HudText("Press C to toggle map", 512, 0, 20, HUD_CENTER_X | HUD_SHADOW, 1, 1, 1, 1);
}
