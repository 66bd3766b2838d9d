#pragma once

// The frame camera: once per in-game frame (options screen not shown) the
// main loop places the view from which the world is drawn and heard: the
// local human's eyes, 180 frames on the own body after death, a hold while
// the own human is gone, the spectator orbit that follows a human, the
// replay views, the editor view or the free view.
//
//   state        entered when                               camera
//   first person the local player has a living human        own eye, interpolated basis
//   death view   the own human's health dropped to 0         own eye for 180 frames
//   hold         own human gone, deathCameraTimer above 0    unchanged until 0
//   spectator    timer 0 without a living own human          view 1, following in 3, 5, 6, 7
//   replay       a replay plays                              view 1 following, or view 2 / 3
//   free         no local player and no replay               view 0
//
// The timer counts main-loop frames, not simulation ticks.

#include <cstdint>

#include "controls/watch_camera.h"   // followedHuman, deathCameraTimer
#include "foundation/math.h"

constexpr int DEATH_CAMERA_FRAMES = 180;
constexpr int HEAD_BONE = 3;

extern Vec3 cameraPosition;
extern Mat3 cameraBasis;       // rows: the view's axes
extern Vec3 cameraVelocity;    // of what the camera rides on (sound scene)
extern float cameraZoom;       // 1.0 normal

// The aiming zoom of each player (0, 0.0625 or 0.5), set by the aiming
// controls; the first-person camera uses 1 - zoom. (The player record has no
// such word yet.)

// The camera step of one frame.
void UpdateFrameCamera();

// Position (x, y, z) and basis of an orbit view: the identity turned about
// its second row by yaw, then about its first row by pitch.
void PlaceOrbitView(int view);

// Camera at the origin with the identity basis, no velocity, zoom 1,
// followedHuman -1, timer 0.
void ResetFrameCamera();
