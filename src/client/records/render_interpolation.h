// The ring of 64 stored tick states and the blended state that a frame draws
// from: the positions the drawing, the HUD and the camera take.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int TICK_STATE_SLOTS = 64;
constexpr int TICK_STATE_MASK = TICK_STATE_SLOTS - 1;
constexpr int TICK_HUMANS = 256;
constexpr int TICK_BONES = 16;
constexpr int TICK_VEHICLES = 512;
constexpr int TICK_WHEELS = 4;
constexpr int TICK_ITEMS = 1024;
constexpr int RENDER_STATE_COUNT = TICK_HUMANS;   // one per Human
// Render-clock units of one tick: 16 (one per millisecond), 100 in slow motion.
constexpr int32_t RENDER_STEP = 16;
constexpr int32_t RENDER_STEP_SLOW = 100;
constexpr int32_t RENDER_MAX_FRAME_STEPS = 4;    // a frame advances the clock by at most 4 ticks
constexpr int32_t RENDER_MAX_LAG_TICKS = 20;     // the clock never trails the newest tick by more
constexpr float TICK_ARRIVAL_GAP_MAX = 16.0f;

struct TickBone
{
    Vec3 position;
    Mat3 worldRotation;
    Mat3 localRotation;   // relative to the parent bone: world = local x parent's world
};

struct TickHuman
{
    int32_t inUse;        // 0: every other field is stale
    float yaw;
    float viewAngleC;     // the heading control axis 8 mirrors (the body's turn angle)
    float viewAngleA;     // the human's copy of control axis 4 (look yaw)
    float viewAngleB;     // the human's copy of control axis 5 (look pitch)
    float viewWeight;     // the aim-pull flag as 0 or 1; fractional in filled slots
    TickBone bones[TICK_BONES];
};

struct TickWheel
{
    float spinAngle;      // accumulated from the spin speed; -pi..pi in the newest slot
    float steerAngle;     // front pair: the vehicle's steering angle; rear pair 0
    float suspensionOffset;  // how far the wheel stands above its rest place along the body's up axis
    float spinSpeed;      // radians a tick
};

struct TickVehicle
{
    int32_t inUse;
    Vec3 position;
    Mat3 rotation;
    TickWheel wheels[TICK_WHEELS];
};

struct TickItem
{
    int32_t inUse;
    Vec3 position;
    Mat3 rotation;
};

// The local player's predicted view at one tick.
struct TickView
{
    Vec3 eye;             // the head bone's position, smoothed
    Mat3 basis;           // rows = the view's axes, row 1 up
    Vec3 spin;            // unit axis times radians a tick
};

// One stored tick, and the blended state a frame draws from.
struct TickState
{
    TickHuman humans[TICK_HUMANS];
    TickVehicle vehicles[TICK_VEHICLES];
    TickItem items[TICK_ITEMS];
    TickView view;
};

// What the camera and the name tags read of each human this frame.
struct HumanRenderState
{
    Vec3 position;        // the pelvis
    Vec3 eyePosition;     // the head
};

extern TickState tickStates[TICK_STATE_SLOTS];
extern TickState renderState;
extern int32_t renderClock;       // render time, RENDER_STEP units per tick
extern uint32_t renderClockTime;  // the clock reading of the previous frame
extern float tickArrivalGap;      // smoothed ticks between stored states, 0..16
extern int32_t lastTickSlot;      // the slot of the last store, 0..63
extern Vec3 localViewPosition;    // the blended header: the first-person eye
extern Mat3 localViewBasis;
extern HumanRenderState humanRenderStates[RENDER_STATE_COUNT];   // by Human
extern Mat3 interpolatedViewBasis;                                // the local view's axes this frame
