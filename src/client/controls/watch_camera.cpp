/*
 * Picks which human a watching player follows and drives the three replay cameras from the
 * keyboard. SelectSpectatorTarget and ControlSpectatorCamera both step followedHuman through
 * CycleSpectatorTarget, which tests candidates with Passes. In a replay the camera mode doubles as
 * the index into cameraViews: view 1 orbits, while views 2 and 3 turn toward the followed human.
 * ResetSpectator leaves the camera mode and the pause and slow-motion flags as they are.
 */
#include "controls/watch_camera.h"
#include "foundation/scancodes.h"

#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "controls/view_turning.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

int32_t followedHuman = -1;
int32_t deathCameraTimer;
int32_t worldSpectate;

namespace {

constexpr int HUMAN_INDEX_WRAP = 256;   // targets are 8-bit values
constexpr int TEAM_COUNT = 3;
constexpr int ROUND_RUNNING = 2;
constexpr int32_t BASE_MENU = 1;

bool Passes(int h, int filter)
{
    // The search can yield indices up to 255, so the range is checked before humans is read.
    if (h < 0 || h >= MAX_HUMANS)
        return false;
    const Human& human = humans[h];
    if (!human.inUse || human.health <= 0)
        return false;
    return filter == SPECTATE_ANY_LIVING || (human.corporation >= 0 && human.corporation < TEAM_COUNT);
}

bool IsRoundMode()
{
    return gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR || gameMode == GAME_MODE_ESCORT ||
           gameMode == GAME_MODE_VERSUS;
}

// The orbit camera's eye: its pivot pulled back by the orbit distance along
// the view's backward axis, as the frame camera places it.
Vec3 OrbitEye(const CameraView& v)
{
    Mat3 b = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    ZDRotateAndNormalizeMat3(&b, &up, v.yaw);
    // The right axis is read after the yaw turn, so that pitch tilts about the turned axis. With
    // yaw and pitch 0 and distance 4, the eye sits 4 from the pivot along +z.
    const Vec3 right = {b.m[0], b.m[1], b.m[2]};
    ZDRotateAndNormalizeMat3(&b, &right, v.pitch);
    return Vec3{v.x + b.m[6] * v.distance, v.y + b.m[7] * v.distance, v.z + b.m[8] * v.distance};
}

} // namespace

int32_t CycleSpectatorTarget(int32_t target, int filter)
{
    const int step = KeyHeld(SCANCODE_LSHIFT) ? -1 : 1;
    int start, stop;
    if (target >= 0) {
        // The mask also wraps below zero: from target 0 with Shift, -1 & 255 gives 255 and the
        // search runs from 255 down to 1. The target itself is not tested, so it can come back
        // although it no longer passes.
        start = (target + step) & (HUMAN_INDEX_WRAP - 1);
        stop = target & (HUMAN_INDEX_WRAP - 1);
    } else {
        start = 0;
        stop = HUMAN_INDEX_WRAP - 1;
    }
    for (int h = start; h != stop; h = (h + step) & (HUMAN_INDEX_WRAP - 1))
        if (Passes(h, filter))
            return h;
    return target;
}

void SelectSpectatorTarget(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    const Player& p = players[player];
    if (gameMode == GAME_MODE_WORLD && p.isAdmin) {
        if (p.menu == BASE_MENU && KeyPressed(SCANCODE_0))
            worldSpectate = !worldSpectate;
        if (worldSpectate) {
            if (KeyHeld(SCANCODE_1))
                followedHuman = -1;
            if (KeyPressed(SCANCODE_SPACE))
                followedHuman = CycleSpectatorTarget(followedHuman, SPECTATE_ANY_LIVING);
        }
        return;
    }
    worldSpectate = 0;
    // While the death view runs, followedHuman keeps its value and the keys below do nothing.
    if (!IsRoundMode() || deathCameraTimer != 0)
        return;
    if (KeyHeld(SCANCODE_1))
        followedHuman = -1;
    if (KeyPressed(SCANCODE_SPACE))
        followedHuman = CycleSpectatorTarget(followedHuman, SPECTATE_TEAM_LIVING);
    // Checked last, so it also drops a target picked by Space in this same call.
    if (roundState != ROUND_RUNNING)
        followedHuman = -1;
}

void ControlSpectatorCamera()
{
    if (KeyPressed(SCANCODE_P))
        simulationPaused = !simulationPaused;
    if (KeyPressed(SCANCODE_O))
        singleStepRequest = 1;
    if (KeyPressed(SCANCODE_I))
        slowMotion = !slowMotion;
    if (KeyHeld(SCANCODE_GRAVE))
        followedHuman = -1;
    if (KeyHeld(SCANCODE_1)) {
        followedHuman = -1;
        spectatorCameraMode = 1;
    }
    if (KeyHeld(SCANCODE_2))
        spectatorCameraMode = 2;
    if (KeyHeld(SCANCODE_3))
        spectatorCameraMode = 3;
    // Key 2 or 3 has just set the mode, so the index below is 2 or 3; with both held, 3 wins.
    if (KeyHeld(SCANCODE_LSHIFT) && (KeyHeld(SCANCODE_2) || KeyHeld(SCANCODE_3))) {
        const CameraView& orbit = cameraViews[1];
        CameraView* v = &cameraViews[spectatorCameraMode];
        const Vec3 eye = OrbitEye(orbit);
        v->x = eye.x;
        v->y = eye.y;
        v->z = eye.z;
        v->yaw = orbit.yaw;
        v->pitch = orbit.pitch;
    }
    if (KeyPressed(SCANCODE_SPACE))
        followedHuman = CycleSpectatorTarget(followedHuman, SPECTATE_TEAM_LIVING);
    if (spectatorCameraMode == 1) {
        MoveOrbitCamera(1);
        return;
    }
    if (spectatorCameraMode != 2 && spectatorCameraMode != 3)
        return;
    // Moving comes first, so the turn aims from the view's new position.
    MoveZoomCamera(spectatorCameraMode);
    if (followedHuman >= 0 && followedHuman < MAX_HUMANS)
        TurnViewToward(spectatorCameraMode, &humans[followedHuman].position);
}

void ResetSpectator()
{
    followedHuman = -1;
    deathCameraTimer = 0;
    worldSpectate = 0;
}
