// Spectator target cycling, the round and World rules of the choice, the
// replay keys, and turning a view toward a point.
#include <cmath>

#include "controls/camera_views.h"
#include "foundation/scancodes.h"
#include "controls/watch_camera.h"
#include "controls/view_turning.h"
#include "controls_fixture.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

namespace {

void Living(int h, int corporation = 0)
{
    humans[h].inUse = 1;
    humans[h].health = 100;
    humans[h].corporation = corporation;
    humans[h].vehicleIndex = -1;
}

} // namespace

TEST_F(ControlsTest, CyclingWrapsAsEightBitIndicesAndShiftReverses)
{
    H().inUse = 0;   // only the humans below
    Living(3);
    Living(200);
    Living(255);
    struct Case
    {
        int32_t from;
        int shift;
        int32_t to;
    };
    const Case cases[] = {
        {10, 1, 3}, {3, 1, 255}, {255, 1, 200}, {10, 0, 200}, {200, 0, 255}, {255, 0, 3},
        // From none: forward looks at 0..254, backward only at 0.
        {-1, 0, 3}, {-1, 1, -1},
    };
    for (const Case& c : cases) {
        keyDown[SCANCODE_LSHIFT] = (uint8_t)c.shift;
        EXPECT_EQ(CycleSpectatorTarget(c.from, SPECTATE_ANY_LIVING), c.to) << c.from << " " << c.shift;
    }
    keyDown[SCANCODE_LSHIFT] = 0;
    humans[3].inUse = 0;
    humans[200].inUse = 0;
    EXPECT_EQ(CycleSpectatorTarget(-1, SPECTATE_ANY_LIVING), -1);   // 255 is never examined from -1
    EXPECT_EQ(CycleSpectatorTarget(255, SPECTATE_ANY_LIVING), 255);   // none else: unchanged
    Living(0);
    keyDown[SCANCODE_LSHIFT] = 1;
    EXPECT_EQ(CycleSpectatorTarget(-1, SPECTATE_ANY_LIVING), 0);
    keyDown[SCANCODE_LSHIFT] = 0;
}

TEST_F(ControlsTest, RoundSpectatingSkipsTeamlessAndWaitsForTheDeathCamera)
{
    gameMode = GAME_MODE_ROUND;
    roundState = 2;
    H().health = 0;
    Living(7, 5);   // not on a team
    Living(9, 1);
    deathCameraTimer = 100;
    Press(SCANCODE_SPACE);
    Step();
    EXPECT_EQ(followedHuman, -1);
    Release(SCANCODE_SPACE);
    Step();
    deathCameraTimer = 0;
    Press(SCANCODE_SPACE);
    Step();
    EXPECT_EQ(followedHuman, 9);
    Press(SCANCODE_1);
    Step();
    EXPECT_EQ(followedHuman, -1);
    followedHuman = 9;
    roundState = 3;
    Step();
    EXPECT_EQ(followedHuman, -1);   // between rounds nobody is followed
    gameMode = GAME_MODE_WORLD;   // not an admin: nothing chosen here
    followedHuman = 9;
    Release(SCANCODE_1);
    Press(SCANCODE_1);
    Step();
    EXPECT_EQ(followedHuman, 9);
}

TEST_F(ControlsTest, AWorldAdminTogglesSpectatingWithZeroOnlyInTheBaseMenu)
{
    gameMode = GAME_MODE_WORLD;
    P().isAdmin = 1;
    Living(9, 6);   // any living human passes, team or not
    Press(SCANCODE_0);
    Step();
    EXPECT_EQ(worldSpectate, 0);
    Release(SCANCODE_0);
    Step();
    P().menu = 1;
    Press(SCANCODE_0);
    Step();
    EXPECT_EQ(worldSpectate, 1);
    P().menu = 0;
    Press(SCANCODE_SPACE);
    Step();
    EXPECT_EQ(followedHuman, TEST_HUMAN);   // the own human is living too and comes first
    Release(SCANCODE_SPACE);
    Step();
    Press(SCANCODE_SPACE);
    Step();
    EXPECT_EQ(followedHuman, 9);
    P().isAdmin = 0;
    Step();
    EXPECT_EQ(worldSpectate, 0);
}

TEST_F(ControlsTest, ReplayKeysPauseStepSlowAndChooseTheCamera)
{
    replayPlaying = 1;
    simulationPaused = 0;
    slowMotion = 0;
    singleStepRequest = 0;
    Press(SCANCODE_P);
    Press(SCANCODE_I);
    Press(SCANCODE_O);
    Step(0, 0, 0, -1);
    EXPECT_EQ(simulationPaused, 1);
    EXPECT_EQ(slowMotion, 1);
    EXPECT_EQ(singleStepRequest, 1);
    Press(SCANCODE_2);
    Press(SCANCODE_3);
    Step(0, 0, 0, -1);
    EXPECT_EQ(spectatorCameraMode, 3);   // 3 wins over 2
    // Shift with 3: the zoom camera takes the orbit camera's eye and angles.
    cameraViews[1] = CameraView{10.0f, 5.0f, 20.0f, 0.0f, 0.0f, 8.0f, 8.0f};
    Press(SCANCODE_LSHIFT);
    Step(0, 0, 0, -1);
    EXPECT_FLOAT_EQ(cameraViews[3].x, 10.0f);
    EXPECT_FLOAT_EQ(cameraViews[3].y, 5.0f);
    EXPECT_FLOAT_EQ(cameraViews[3].z, 28.0f);   // pulled back along +z at yaw 0
    followedHuman = 4;
    Release(SCANCODE_2);
    Release(SCANCODE_3);
    Release(SCANCODE_LSHIFT);
    Press(SCANCODE_1);
    Step(0, 0, 0, -1);
    EXPECT_EQ(spectatorCameraMode, 1);
    EXPECT_EQ(followedHuman, -1);
    followedHuman = 4;
    Press(SCANCODE_GRAVE);
    Step(0, 0, 0, -1);
    EXPECT_EQ(followedHuman, -1);
    replayPlaying = 0;
    simulationPaused = 0;
    slowMotion = 0;
}

namespace {

// The point 10 units away from the view along yaw w, at height y.
Vec3 PointAlong(const CameraView& v, float w, float y)
{
    return Vec3{v.x + 10.0f * std::sin(w), y, v.z - 10.0f * std::cos(w)};
}

} // namespace

TEST_F(ControlsTest, TurnViewTowardClosesAnEighthBeyondTheDeadZone)
{
    const float deadZone = 0.04908738521234375f;
    struct Case
    {
        float yaw, wanted, zoom, after;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, (1.0f - deadZone) / 8.0f},
        {0.0f, -1.0f, 0.0f, (-1.0f + deadZone) / 8.0f},
        {0.0f, 1.0f, 1.0f, 0.125f},
        {0.0f, 1.0f, 0.5f, (1.0f - deadZone * 0.5f) / 8.0f},
        {0.0f, 0.04f, 0.0f, 0.0f},       // inside the dead zone
        {0.0f, 0.04f, 1.0f, 0.005f},     // none at zoom 1
        {3.0f, -3.0f, 1.0f, 3.0f + (6.2831855f - 6.0f) / 8.0f},   // across the seam, the short way
        {3.14f, -2.5f, 1.0f, 3.14f + (-2.5f + 6.2831855f - 3.14f) / 8.0f - 6.28318530718f},   // wraps once
        {-3.0f, 3.0f, 1.0f, -3.0f + (3.0f - (-3.0f + 6.2831855f)) / 8.0f},
    };
    for (const Case& c : cases) {
        CameraView* v = &cameraViews[2];
        *v = CameraView{0.0f, 0.0f, 0.0f, c.yaw, 0.0f, c.zoom, c.zoom};
        const Vec3 t = PointAlong(*v, c.wanted, 0.0f);
        TurnViewToward(2, &t);
        EXPECT_NEAR(v->yaw, c.after, 2e-6f) << c.yaw << " " << c.wanted << " " << c.zoom;
        EXPECT_GE(v->yaw, -3.14159265359f);
        EXPECT_LE(v->yaw, 3.14159265359f);
        EXPECT_NEAR(v->pitch, 0.0f, 1e-7f);
    }
    // A point below and ahead: the pitch (positive down) turns toward it,
    // without a limit.
    CameraView* v = &cameraViews[3];
    *v = CameraView{0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    const Vec3 below = {0.0f, 0.0f, -10.0f};
    TurnViewToward(3, &below);
    EXPECT_NEAR(v->pitch, 0.78539816f / 8.0f, 1e-6f);
    EXPECT_EQ(v->yaw, 0.0f);
}

// A view away from the origin at a general yaw and zoom: the wanted yaw and
// pitch come from the target's offset from the view (worked out by hand),
// the pitch over the full ground distance, and each closes an eighth of its
// error beyond the dead zone pi / 64 * (1 - zoom).
TEST_F(ControlsTest, TurnViewTowardFromAViewOffTheOriginAtAGeneralYawAndZoom)
{
    struct Case
    {
        CameraView view;
        Vec3 target;
        float yaw, pitch;
    };
    const Case cases[] = {
        // Offset (6, -6, -8): yaw atan2(6, 8) = 0.6435011, pitch
        // atan2(6, 10) = 0.5404195, dead zone 0.0343612.
        {{3.0f, 7.0f, -2.0f, 0.4f, 0.1f, 0.3f, 0.3f}, {9.0f, 1.0f, -10.0f}, 0.4f + 0.0261425f, 0.1f + 0.0507573f},
        // Offset (-5, 13, 12): yaw atan2(-5, -12) = -2.7468015, pitch
        // atan2(-13, 13) = -pi / 4, dead zone 0.0098175.
        {{-4.0f, 2.0f, 5.0f, -2.0f, 0.0f, 0.8f, 0.8f}, {-9.0f, 15.0f, 17.0f}, -2.0f - 0.0921230f, -0.0969476f},
        // Zooming out (zoom 0.15 on its way to 0.9: the dead zone follows
        // the zoom reached, 0.0417243). Offset (3, -4, 4): yaw
        // atan2(3, -4) = 2.4980915, pitch atan2(4, 5) = 0.6747409.
        {{-6.0f, 3.5f, -1.0f, 2.9f, -0.2f, 0.15f, 0.9f}, {-3.0f, -0.5f, 3.0f}, 2.9f - 0.0450230f, -0.2f + 0.1041271f},
    };
    for (const Case& c : cases) {
        cameraViews[1] = c.view;
        TurnViewToward(1, &c.target);
        EXPECT_NEAR(cameraViews[1].yaw, c.yaw, 2e-6f);
        EXPECT_NEAR(cameraViews[1].pitch, c.pitch, 2e-6f);
        EXPECT_EQ(cameraViews[1].x, c.view.x);  // turning never moves the view
        EXPECT_EQ(cameraViews[1].distance, c.view.distance);
    }
}
