// The free, orbit and zoom cameras: speeds, directions, turning and the wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "controls/camera_views.h"
#include "controls/controls_reset.h"
#include "controls/free_camera.h"
#include "controls/local_input.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"

namespace {

// Calls the three camera movers directly, one call being one step, after writing the key, mouse
// and wheel globals they read, then checks the cameraViews entry whose index was passed in.
// Position, yaw, pitch, distance and distanceTarget all live in that entry, so a case that follows
// another in the same test starts with Clear unless it means to build on the earlier step. The
// free and zoom cameras use distance as a zoom fraction from 0 to 0.875 that slows turning; the
// orbit camera uses it as a length from 2 to 32 that does not.
class FreeCameraTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Runs before and after each test, and again between table cases. The expected positions and
    // angles count from zero, so they rely on the controls reset zeroing cameraViews; the keys,
    // wheel and invert setting are put back here as well.
    static void Clear()
    {
        ResetControlsState();
        std::memset(keyDown, 0, sizeof keyDown);
        std::memset(keyWasDown, 0, sizeof keyWasDown);
        mouseWheel = 0;
        invertMouse = 0;
    }
};

using Mover = void (*)(int);

struct SpeedCase {
    const char* name;
    Mover move;
    bool shift, ctrl;
    float expected;  // units moved by one W press at yaw 0
};

TEST_F(FreeCameraTest, SpeedByShiftAndCtrlForEachMover)
{
    // Shift multiplies the base step of 0.25 by 4 for each mover. Ctrl divides it by 8 for the
    // free camera but by 4 for the other two. With both held the free camera jumps to 16, while
    // orbit and zoom come back to 0.25.
    const SpeedCase cases[] = {
        {"free", MoveFreeCamera, false, false, 0.25f},   {"free", MoveFreeCamera, true, false, 1.0f},
        {"free", MoveFreeCamera, false, true, 0.03125f}, {"free", MoveFreeCamera, true, true, 16.0f},
        {"orbit", MoveOrbitCamera, false, false, 0.25f}, {"orbit", MoveOrbitCamera, true, false, 1.0f},
        {"orbit", MoveOrbitCamera, false, true, 0.0625f}, {"orbit", MoveOrbitCamera, true, true, 0.25f},
        {"zoom", MoveZoomCamera, false, false, 0.25f},   {"zoom", MoveZoomCamera, true, false, 1.0f},
        {"zoom", MoveZoomCamera, false, true, 0.0625f},  {"zoom", MoveZoomCamera, true, true, 0.25f},
    };
    for (const SpeedCase& c : cases) {
        Clear();
        cameraViews[1].distanceTarget = cameraViews[1].distance = 10.0f;  // a steady orbit
        keyDown[FREE_CAMERA_KEY_FORWARD] = 1;
        keyDown[FREE_CAMERA_KEY_FAST] = c.shift;
        keyDown[FREE_CAMERA_KEY_SLOW] = c.ctrl;
        const int view = c.move == MoveOrbitCamera ? 1 : 2;
        c.move(view);
        // Forward at yaw 0 is -z. The speeds are powers of two, so exact comparison works here.
        EXPECT_EQ(cameraViews[view].z, -c.expected) << c.name << " shift " << c.shift << " ctrl " << c.ctrl;
        EXPECT_EQ(cameraViews[view].x, 0.0f) << c.name;
        EXPECT_EQ(cameraViews[view].y, 0.0f) << c.name;
    }
}

struct DirectionCase {
    int key;
    float dx, dy, dz;  // per unit of speed, yaw 0.5
};

TEST_F(FreeCameraTest, EachKeyMovesAlongTheYawedAxes)
{
    const float yaw = 0.5f;
    const float s = std::sin(yaw), c = std::cos(yaw);
    const DirectionCase cases[] = {
        {FREE_CAMERA_KEY_FORWARD, s, 0, -c}, {FREE_CAMERA_KEY_BACK, -s, 0, c}, {FREE_CAMERA_KEY_LEFT, -c, 0, -s},
        {FREE_CAMERA_KEY_RIGHT, c, 0, s},    {FREE_CAMERA_KEY_UP, 0, 1, 0},    {FREE_CAMERA_KEY_DOWN, 0, -1, 0},
    };
    for (const DirectionCase& d : cases) {
        Clear();
        // A start away from the origin shows that the step is added to the position rather than
        // replacing it.
        cameraViews[0] = CameraView{10, 20, 30, yaw, 0, 0, 0};
        keyDown[d.key] = 1;
        MoveFreeCamera(0);
        EXPECT_FLOAT_EQ(cameraViews[0].x, 10 + 0.25f * d.dx) << d.key;
        EXPECT_FLOAT_EQ(cameraViews[0].y, 20 + 0.25f * d.dy) << d.key;
        EXPECT_FLOAT_EQ(cameraViews[0].z, 30 + 0.25f * d.dz) << d.key;
    }
    // Opposite keys cancel; a diagonal is not normalised.
    Clear();
    keyDown[FREE_CAMERA_KEY_FORWARD] = keyDown[FREE_CAMERA_KEY_BACK] = 1;
    keyDown[FREE_CAMERA_KEY_UP] = keyDown[FREE_CAMERA_KEY_DOWN] = 1;
    MoveFreeCamera(0);
    EXPECT_EQ(cameraViews[0].x, 0.0f);
    EXPECT_EQ(cameraViews[0].y, 0.0f);
    EXPECT_EQ(cameraViews[0].z, 0.0f);
    Clear();
    keyDown[FREE_CAMERA_KEY_FORWARD] = keyDown[FREE_CAMERA_KEY_RIGHT] = 1;
    MoveFreeCamera(0);
    // Each axis gets the full 0.25, so the diagonal covers about 0.354 units.
    EXPECT_EQ(cameraViews[0].x, 0.25f);
    EXPECT_EQ(cameraViews[0].z, -0.25f);
}

TEST_F(FreeCameraTest, TheFreeCameraTurnsOnlyWithTheRightButtonAndIgnoresInvert)
{
    mouseState.dx = 40;
    mouseState.dy = 20;
    invertMouse = 1;
    // Target and value are equal, so easing leaves the zoom at 0.5 across both calls.
    cameraViews[0].distance = cameraViews[0].distanceTarget = 0.5f;
    MoveFreeCamera(0);
    EXPECT_EQ(cameraViews[0].yaw, 0.0f);
    EXPECT_EQ(cameraViews[0].pitch, 0.0f);

    mouseState.right = 1;
    MoveFreeCamera(0);
    // Turn rate 0.003125 slowed by 1 - zoom; mouse down raises the pitch even with invert set.
    EXPECT_FLOAT_EQ(cameraViews[0].yaw, 40 * 0.003125f * 0.5f);
    EXPECT_FLOAT_EQ(cameraViews[0].pitch, 20 * 0.003125f * 0.5f);

    // No pitch limit: the view turns over.
    cameraViews[0].pitch = 1.5f;
    // The target stays at 0.5, so this step also eases the zoom upward. The full turn rate
    // expected below holds only because the turn uses the zoom from before that easing.
    cameraViews[0].distance = 0;
    mouseState.dy = 100;
    MoveFreeCamera(0);
    // 1.5 + 0.3125 = 1.8125, past the quarter turn of about 1.5708.
    EXPECT_FLOAT_EQ(cameraViews[0].pitch, 1.5f + 100 * 0.003125f);
}

TEST_F(FreeCameraTest, OrbitAndZoomCamerasTurnAlwaysAndApplyInvert)
{
    mouseState.dx = 16;
    mouseState.dy = 8;
    cameraViews[1].distance = cameraViews[1].distanceTarget = 10.0f;
    MoveOrbitCamera(1);
    // The orbit distance does not slow turning.
    EXPECT_FLOAT_EQ(cameraViews[1].yaw, 16 * 0.003125f);
    EXPECT_FLOAT_EQ(cameraViews[1].pitch, 8 * 0.003125f);
    invertMouse = 1;
    MoveOrbitCamera(1);
    // The same motion with invert set takes back the 0.025 gained by the first call.
    EXPECT_FLOAT_EQ(cameraViews[1].pitch, 0.0f);

    // At full zoom the zoom camera turns at one eighth of the rate; invert lowers the pitch.
    cameraViews[3].distance = cameraViews[3].distanceTarget = 0.875f;
    MoveZoomCamera(3);
    EXPECT_FLOAT_EQ(cameraViews[3].yaw, 16 * 0.003125f * 0.125f);
    EXPECT_FLOAT_EQ(cameraViews[3].pitch, -8 * 0.003125f * 0.125f);
}

TEST_F(FreeCameraTest, OnlyTheOrbitCameraStopsAtAQuarterTurnOfPitch)
{
    mouseState.dy = 1000;
    cameraViews[1].pitch = 1.0f;
    cameraViews[1].distance = cameraViews[1].distanceTarget = 10.0f;
    MoveOrbitCamera(1);
    // Unlimited, the pitch would reach 1 + 3.125 = 4.125.
    EXPECT_EQ(cameraViews[1].pitch, 1.5707964f);
    MoveOrbitCamera(1);
    EXPECT_EQ(cameraViews[1].pitch, 1.5707964f);
    mouseState.dy = -3000;
    MoveOrbitCamera(1);
    EXPECT_EQ(cameraViews[1].pitch, -1.5707964f);

    cameraViews[2].pitch = 1.0f;
    mouseState.dy = 1000;
    MoveZoomCamera(2);
    EXPECT_FLOAT_EQ(cameraViews[2].pitch, 1.0f + 1000 * 0.003125f);
}

struct WheelCase {
    Mover move;
    float target;
    int wheel;
    float expectedTarget;
};

TEST_F(FreeCameraTest, TheWheelSetsTheTargetWithinItsRangeAndTheValueEasesASixteenth)
{
    // A notch up adds 0.125 to the free and zoom targets but takes 1 off the orbit target. Results
    // are clamped: 0.5 + 10 * 0.125 = 1.75 becomes 0.875, and 10 + 40 = 50 becomes 32.
    const WheelCase cases[] = {
        {MoveFreeCamera, 0.0f, 1, 0.125f},     {MoveFreeCamera, 0.5f, 10, 0.875f},
        {MoveFreeCamera, 0.25f, -3, 0.0f},     {MoveZoomCamera, 0.125f, 6, 0.875f},
        {MoveZoomCamera, 0.875f, -1, 0.75f},   {MoveOrbitCamera, 10.0f, 1, 9.0f},
        {MoveOrbitCamera, 10.0f, 40, 2.0f},    {MoveOrbitCamera, 10.0f, -40, 32.0f},
        {MoveOrbitCamera, 2.0f, -3, 5.0f},
    };
    for (const WheelCase& w : cases) {
        Clear();
        cameraViews[1].distance = cameraViews[1].distanceTarget = w.target;
        // A common start for the easing, outside both ranges: only the target is clamped, so an
        // orbit heading for 2 reads 1.0625 after one step.
        cameraViews[1].distance = 1.0f;
        mouseWheel = w.wheel;
        w.move(1);
        EXPECT_EQ(cameraViews[1].distanceTarget, w.expectedTarget) << w.target << " " << w.wheel;
        // The easing already uses the target the wheel has just set: for 9 the value goes from 1
        // to 1.5.
        EXPECT_FLOAT_EQ(cameraViews[1].distance, 1.0f + (w.expectedTarget - 1.0f) / 16.0f) << w.target;
    }
    // Without the right button the free camera still zooms.
    Clear();
    mouseWheel = 2;
    MoveFreeCamera(2);
    EXPECT_EQ(cameraViews[2].distanceTarget, 0.25f);
    EXPECT_EQ(cameraViews[2].yaw, 0.0f);
}

// The movers leave the mouse motion and the wheel in place, so three steps count one notch three
// times: 3 * 0.125 = 0.375.
TEST_F(FreeCameraTest, EveryDueStepAppliesTheFramesMotionAgain)
{
    mouseState.right = 1;
    mouseState.dx = 10;
    mouseWheel = 1;
    for (int step = 0; step < 3; step++)
        MoveFreeCamera(0);
    EXPECT_FLOAT_EQ(cameraViews[0].distanceTarget, 0.375f);
    // Each step turns by the motion slowed by the zoom of that step.
    float yaw = 0, zoom = 0, target = 0;
    // The order matters: turn by the old zoom, move the target, then ease. The zoom runs 0,
    // 0.0078, 0.0229 as the steps begin, giving a yaw of about 0.0928 instead of 0.09375.
    for (int step = 0; step < 3; step++) {
        yaw += 10 * 0.003125f * (1 - zoom);
        target += 0.125f;
        zoom += (target - zoom) / 16;
    }
    EXPECT_FLOAT_EQ(cameraViews[0].yaw, yaw);
    EXPECT_FLOAT_EQ(cameraViews[0].distance, zoom);
}

}  // namespace
