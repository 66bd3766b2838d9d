/*
 * Picks the view for one frame from an ordered list of cases, where the first that applies ends
 * the step: editor, own eyes, a timed hold, the free view, then the orbit and replay views. The
 * result goes into the four camera globals, and the hold works by leaving them as they were.
 * followedHuman and deathCameraTimer carry state from frame to frame. The spectator orbit is
 * placed at its pivot and then pulled back, since the pull needs the finished basis.
 */
#include "app/camera.h"

#include <cstring>

#include "controls/camera_views.h"
#include "controls/local_camera.h"
#include "controls/world_editor.h"
#include "humans/human.h"
#include "net/render_interpolation.h"
#include "rules/game_rules.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

Vec3 cameraPosition;
Mat3 cameraBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
Vec3 cameraVelocity;
float cameraZoom = 1.0f;

namespace {

const Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
constexpr Vec3 ZERO = {0, 0, 0};

bool ValidHuman(int32_t h)
{
    return h >= 0 && h < MAX_HUMANS;
}

// Moves the camera back along the third row of its basis.
void PullBack(float distance)
{
    cameraPosition.x += cameraBasis.m[6] * distance;
    cameraPosition.y += cameraBasis.m[7] * distance;
    cameraPosition.z += cameraBasis.m[8] * distance;
}

void SpectatorView()
{
    PlaceOrbitView(1);
    cameraZoom = 1.0f;
    cameraVelocity = ZERO;
    PullBack(cameraViews[1].distance);
}

bool FollowsInThisMode()
{
    if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR || gameMode == GAME_MODE_ESCORT ||
        gameMode == GAME_MODE_VERSUS)
        return true;
    return gameMode == GAME_MODE_WORLD && localPlayer >= 0 && localPlayer < MAX_PLAYERS &&
           players[localPlayer].isAdmin != 0;
}

void FollowHuman()
{
    int32_t f = followedHuman;
    if (f == -1 || !ValidHuman(f))
        return;  // the view-1 camera stands
    cameraViews[1].x = humanRenderStates[f].position.x;
    cameraViews[1].y = humanRenderStates[f].position.y;
    cameraViews[1].z = humanRenderStates[f].position.z;
    // Runs a second time in the frame because the pivot has just moved. It also zeroes the
    // velocity, so the torso's has to be set after it.
    SpectatorView();
    // The body's own velocity is carried by its torso record.
    cameraVelocity = humans[f].torsoVelocity;
}

}  // namespace

void PlaceOrbitView(int view)
{
    const CameraView* v = &cameraViews[view];
    cameraPosition = Vec3{v->x, v->y, v->z};
    cameraBasis = IDENTITY;
    Vec3 up = {cameraBasis.m[3], cameraBasis.m[4], cameraBasis.m[5]};
    ZDRotateAndNormalizeMat3(&cameraBasis, &up, v->yaw);
    // Read after the yaw, so the pitch tilts about the axis the yaw has already turned.
    Vec3 right = {cameraBasis.m[0], cameraBasis.m[1], cameraBasis.m[2]};
    ZDRotateAndNormalizeMat3(&cameraBasis, &right, v->pitch);
}

void UpdateFrameCamera()
{
    // The world editor owns the view while it is on.
    if (editorEnabled) {
        PlaceOrbitView(2);
        cameraZoom = 1.0f;
        cameraVelocity = ZERO;
        return;
    }

    // 1. Own human.
    int32_t h = -1;
    if (localPlayer >= 0 && localPlayer < MAX_PLAYERS)
        h = players[localPlayer].humanIndex;
    if (h != -1 && ValidHuman(h)) {
        bool firstPerson = true;
        if (humans[h].health > 0) {
            // Refilled on every living frame, so the count starts full at death: 180 dead frames
            // take it to 0 and the next one leaves first person.
            deathCameraTimer = DEATH_CAMERA_FRAMES;
        } else if (deathCameraTimer > 0) {
            followedHuman = h;
            deathCameraTimer--;
        } else {
            firstPerson = false;
        }
        if (firstPerson) {
            cameraPosition = humanRenderStates[h].eyePosition;
            cameraZoom = 1.0f - players[localPlayer].zoom;
            TakeLocalCameraFromRenderState();
            cameraBasis = LocalCamera.basis;
            cameraVelocity = humans[h].bones[HEAD_BONE].velocity;
            return;
        }
    } else {
        // 2. No own human: hold the last view while the timer runs.
        if (deathCameraTimer > 0) {
            // A timer of 2 drops to 1 and the view holds; the next frame drops it to 0 and goes on
            // to the views below.
            deathCameraTimer--;
            if (deathCameraTimer > 0)
                return;
        }
    }

    // 3. Spectator and free views.
    if (localPlayer == -1 && !replayPlaying) {
        PlaceOrbitView(0);
        cameraZoom = 1.0f;
        cameraVelocity = ZERO;
        return;
    }
    // Sets the fallback that stays when nobody is followed or the replay's mode is out of range.
    SpectatorView();
    if (followedHuman != -1 && (!ValidHuman(followedHuman) || humans[followedHuman].inUse == 0))
        followedHuman = -1;
    if (replayPlaying) {
        int mode = spectatorCameraMode;
        if (mode != 1) {
            if (mode >= 0 && mode < CAMERA_VIEW_COUNT) {
                PlaceOrbitView(mode);
                // The distance of these replay views acts as a zoom amount, not a pull back: 0.25
                // gives a zoom of 0.75.
                cameraZoom = 1.0f - cameraViews[mode].distance;
            }
            return;
        }
    } else if (!FollowsInThisMode()) {
        return;
    }
    // 4. Follow.
    FollowHuman();
}

void ResetFrameCamera()
{
    cameraPosition = ZERO;
    cameraBasis = IDENTITY;
    cameraVelocity = ZERO;
    cameraZoom = 1.0f;
    followedHuman = -1;
    // With the timer at 0, a first frame without an own human skips the hold.
    deathCameraTimer = 0;
}
