// The free cameras: views not attached to a human (the camera of a client
// without a local player, the spectator orbit, the replay zoom views and the
// world editor's camera), each one record of cameraViews moved by the
// movement keys, the mouse and the wheel. The three movers differ only in the
// constants of FreeCameraRules.
#pragma once

// Keys of the free cameras (SDL scancodes).
constexpr int FREE_CAMERA_KEY_FORWARD = 26;  // W
constexpr int FREE_CAMERA_KEY_BACK = 22;     // S
constexpr int FREE_CAMERA_KEY_LEFT = 4;      // A
constexpr int FREE_CAMERA_KEY_RIGHT = 7;     // D
constexpr int FREE_CAMERA_KEY_UP = 20;       // Q
constexpr int FREE_CAMERA_KEY_DOWN = 29;     // Z
constexpr int FREE_CAMERA_KEY_FAST = 225;    // Left Shift
constexpr int FREE_CAMERA_KEY_SLOW = 224;    // Left Ctrl

constexpr float FREE_CAMERA_SPEED = 0.25f;       // units per move
constexpr float FREE_CAMERA_FAST_SPEED = 1.0f;   // with Left Shift
constexpr float FREE_CAMERA_TURN_RATE = 0.003125f;  // radians per unit of mouse motion
constexpr float FREE_CAMERA_ZOOM_MAX = 0.875f;   // zoom fraction at full zoom
constexpr float FREE_CAMERA_ZOOM_STEP = 0.125f;  // zoom fraction per wheel step
constexpr float ORBIT_DISTANCE_MIN = 2.0f;
constexpr float ORBIT_DISTANCE_MAX = 32.0f;
constexpr float FREE_CAMERA_ZOOM_EASE = 16.0f;   // zoom moves 1/16 of the way per move

// How one mover differs from the others.
struct FreeCameraRules
{
    float slowFactor;          // Left Ctrl multiplies the speed by this
    float slowFastFactor;      // ... or by this while Left Shift is held too
    int turnOnlyWithRight;     // the mouse turns the view only while the right button is held
    int turnSlowsWithZoom;     // turning scaled by 1 - zoom
    int invertApplies;         // the invert-mouse setting flips vertical turning
    int pitchLimited;          // pitch held within plus and minus pi/2
    int wheelIsDistance;       // the wheel changes an orbit distance, not a zoom fraction
};

extern const FreeCameraRules FREE_CAMERA_RULES;   // MoveFreeCamera
extern const FreeCameraRules ORBIT_CAMERA_RULES;  // MoveOrbitCamera
extern const FreeCameraRules ZOOM_CAMERA_RULES;   // MoveZoomCamera

// Moves cameraViews[view] once by the given rules (view 0..CAMERA_VIEW_COUNT-1).
void MoveCameraView(int view, const FreeCameraRules* rules);

// Once per due game step: view 0 without a local player, view 2 in the editor.
void MoveFreeCamera(int view);
// Once per frame: the spectator orbit camera (view 1); the zoom is the distance behind the pivot.
void MoveOrbitCamera(int view);
// Once per frame: the replay zoom cameras (views 2 and 3).
void MoveZoomCamera(int view);
