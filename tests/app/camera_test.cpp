// The frame camera's state machine: first person, the 180-frame death view,
// the hold, spectator following, replay views, free view and editor view.

#include <gtest/gtest.h>

#include <cmath>

#include "app/camera.h"
#include "controls/camera_views.h"
#include "controls/controls_reset.h"
#include "controls/world_editor.h"
#include "foundation/input_state.h"
#include "humans/human.h"
#include "net/net_reset.h"
#include "net/render_interpolation.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"

namespace {

// The camera's inputs and results are all globals, so each test fills them in, calls
// UpdateFrameCamera once per frame and reads the camera globals back. Clearing both before and
// after keeps one test's players, humans and views out of the next.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetFrameCamera();
        ResetControlsState();
        ClearInputState();
        localPlayer = -1;
        ResetNetState();
        ResetPlayerTables();
        ResetHumanTables();
        gameMode = 0;
        replayPlaying = 0;
    }
    // Local player 0 with a living human h whose eye and head are set.
    static void OwnHuman(int h)
    {
        // The eye and the body differ only in height, so cameraPosition.y tells the views apart: 2
        // is the own eyes, 1 the spectator following the body.
        localPlayer = 0;
        players[0].inUse = 1;
        players[0].humanIndex = h;
        humans[h].inUse = 1;
        humans[h].health = 100;
        humanRenderStates[h].eyePosition = Vec3{1, 2, 3};
        humanRenderStates[h].position = Vec3{1, 1, 3};
        humans[h].bones[HEAD_BONE].velocity = Vec3{0.5f, 0, 0};
    }
};

}  // namespace

TEST_F(CameraTest, FirstPersonFromTheOwnEyes)
{
    OwnHuman(7);
    players[0].zoom = 0.5f;
    // A quarter turn about z: m[1] is 1 here but 0 in an identity basis, so the check below shows
    // that this basis reached the camera.
    interpolatedViewBasis = Mat3{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
    UpdateFrameCamera();
    EXPECT_EQ(cameraPosition.x, 1);
    EXPECT_EQ(cameraPosition.y, 2);
    EXPECT_EQ(cameraPosition.z, 3);
    EXPECT_FLOAT_EQ(cameraZoom, 0.5f);
    EXPECT_EQ(cameraBasis.m[1], 1);
    EXPECT_EQ(cameraVelocity.x, 0.5f);
    // A frame with the human alive leaves the death timer full, ready to count down from the first
    // frame without it.
    EXPECT_EQ(deathCameraTimer, DEATH_CAMERA_FRAMES);
}

TEST_F(CameraTest, DeathViewLasts180FramesThenSpectates)
{
    OwnHuman(7);
    gameMode = GAME_MODE_ROUND;
    // This frame with the living human fills the timer; without it there would be no death view to
    // count down.
    UpdateFrameCamera();
    humans[7].health = 0;
    for (int f = 0; f < DEATH_CAMERA_FRAMES; f++) {
        UpdateFrameCamera();
        ASSERT_EQ(cameraPosition.y, 2) << f;  // still the own eyes
        ASSERT_EQ(followedHuman, 7);
    }
    // The 180th call still showed the eyes while taking the timer to 0, so the view changes only
    // on the next call.
    EXPECT_EQ(deathCameraTimer, 0);
    // Frame 181: the spectator view follows the body from view 1.
    cameraViews[1].distance = 4;
    UpdateFrameCamera();
    EXPECT_EQ(followedHuman, 7);
    EXPECT_FLOAT_EQ(cameraPosition.x, 1);
    EXPECT_FLOAT_EQ(cameraPosition.y, 1);
    // With yaw and pitch 0 the third row is (0, 0, 1), so only z moves: 3 + 4 * 1 = 7.
    EXPECT_FLOAT_EQ(cameraPosition.z, 3 + 4);  // pulled back along the third row
    // Following writes the body's position into the view itself.
    EXPECT_EQ(cameraViews[1].x, 1);
    EXPECT_EQ(cameraZoom, 1.0f);
}

// The spectator view turned: it stands back from its point along the third
// row of the turned basis, in all three coordinates.
TEST_F(CameraTest, TheSpectatorStandsBackAlongItsTurnedThirdRow)
{
    OwnHuman(7);
    gameMode = GAME_MODE_ROUND;
    UpdateFrameCamera();
    humans[7].health = 0;
    for (int f = 0; f < DEATH_CAMERA_FRAMES; f++)
        UpdateFrameCamera();
    cameraViews[1].distance = 4;
    cameraViews[1].yaw = 0.7f;
    cameraViews[1].pitch = -0.3f;
    UpdateFrameCamera();
    // The basis is stored row by row, three floats each, so the third row is m[6] to m[8].
    const float* row = &cameraBasis.m[6];
    // Both parts must be clearly off zero, or the x and y checks below would pass without any pull
    // back.
    ASSERT_GT(std::fabs(row[0]), 0.1f);
    ASSERT_GT(std::fabs(row[1]), 0.1f);
    EXPECT_NEAR(cameraPosition.x, cameraViews[1].x + 4 * row[0], 1e-5f);
    EXPECT_NEAR(cameraPosition.y, cameraViews[1].y + 4 * row[1], 1e-5f);
    EXPECT_NEAR(cameraPosition.z, cameraViews[1].z + 4 * row[2], 1e-5f);
}

TEST_F(CameraTest, HoldWhileTheOwnHumanIsGone)
{
    OwnHuman(7);
    UpdateFrameCamera();  // timer 180
    players[0].humanIndex = -1;
    // A marker no view would produce: it stays only if the hold leaves the position alone.
    cameraPosition = Vec3{9, 9, 9};
    // 179 calls take the timer from 180 to 1. Unlike in the death view, the call that reaches 0
    // already shows the spectator view.
    for (int f = 0; f < DEATH_CAMERA_FRAMES - 1; f++) {
        UpdateFrameCamera();
        ASSERT_EQ(cameraPosition.x, 9) << f;
    }
    UpdateFrameCamera();  // the timer reaches 0: spectator view 1
    EXPECT_EQ(deathCameraTimer, 0);
    EXPECT_NE(cameraPosition.x, 9);
}

TEST_F(CameraTest, FreedFollowedHumanIsDropped)
{
    localPlayer = 0;
    players[0].inUse = 1;
    players[0].humanIndex = -1;
    gameMode = GAME_MODE_ROUND;
    followedHuman = 20;
    humans[20].inUse = 0;
    cameraViews[1] = CameraView{5, 6, 7, 0, 0, 2, 2};
    // No living human has filled the timer, so the first frame is already the spectator's. Human
    // 20 is not in use, so view 1 stays at its own point, pulled back to z = 7 + 2 = 9.
    UpdateFrameCamera();
    EXPECT_EQ(followedHuman, -1);
    EXPECT_FLOAT_EQ(cameraPosition.x, 5);
    EXPECT_FLOAT_EQ(cameraPosition.z, 7 + 2);

    // A followed human in use is followed, with its velocity.
    followedHuman = 21;
    humans[21].inUse = 1;
    humans[21].torsoVelocity = Vec3{0, 0, 1};
    humanRenderStates[21].position = Vec3{100, 0, 0};
    UpdateFrameCamera();
    EXPECT_EQ(followedHuman, 21);
    EXPECT_FLOAT_EQ(cameraPosition.x, 100);
    // A followed human gives the velocity of its torso, where first person takes that of the head
    // bone.
    EXPECT_EQ(cameraVelocity.z, 1);
}

TEST_F(CameraTest, WorldModeFollowsOnlyForAnAdmin)
{
    localPlayer = 0;
    players[0].inUse = 1;
    players[0].humanIndex = -1;
    gameMode = GAME_MODE_WORLD;
    followedHuman = 3;
    humans[3].inUse = 1;
    humanRenderStates[3].position = Vec3{50, 0, 0};
    cameraViews[1].x = 8;
    UpdateFrameCamera();
    EXPECT_FLOAT_EQ(cameraPosition.x, 8);  // not following
    players[0].isAdmin = 1;
    // followedHuman is not set again: the refused frame kept it, and admin rights alone start the
    // following.
    UpdateFrameCamera();
    EXPECT_FLOAT_EQ(cameraPosition.x, 50);
}

TEST_F(CameraTest, ReplayViewsZoomByTheirDistance)
{
    localPlayer = -1;
    replayPlaying = 1;
    cameraViews[2] = CameraView{1, 2, 3, 0, 0, 0.25f, 0.25f};
    spectatorCameraMode = 2;
    UpdateFrameCamera();
    // The zoom is 1 less the view's distance: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(cameraZoom, 0.75f);
    EXPECT_FLOAT_EQ(cameraPosition.y, 2);

    spectatorCameraMode = 1;  // follows through view 1 with zoom 1
    followedHuman = 4;
    humans[4].inUse = 1;
    humanRenderStates[4].position = Vec3{-5, 0, 0};
    UpdateFrameCamera();
    EXPECT_FLOAT_EQ(cameraZoom, 1.0f);
    EXPECT_FLOAT_EQ(cameraPosition.x, -5);
}

TEST_F(CameraTest, FreeViewOrbitAndEditorView)
{
    localPlayer = -1;
    // Half pi in radians. As a float it is not exact, so its cosine is only nearly 0 and the basis
    // checks need a tolerance.
    const float quarter = 1.5707963f;
    cameraViews[0] = CameraView{10, 20, 30, quarter, 0, 0, 0};
    UpdateFrameCamera();
    EXPECT_FLOAT_EQ(cameraPosition.x, 10);
    EXPECT_FLOAT_EQ(cameraZoom, 1.0f);
    // Turned about the up row: the right row leaves the x axis.
    EXPECT_NEAR(std::fabs(cameraBasis.m[0]), 0.0f, 1e-6f);
    EXPECT_NEAR(cameraBasis.m[4], 1.0f, 1e-6f);

    // The editor takes over from the free view, reading view 2 instead of view 0. Its zoom stays 1
    // despite the distance of 0.5, which a replay view would turn into a zoom of 0.5.
    editorEnabled = 1;
    cameraViews[2] = CameraView{-1, -2, -3, 0, 0, 0.5f, 0.5f};
    UpdateFrameCamera();
    EXPECT_FLOAT_EQ(cameraPosition.x, -1);
    EXPECT_FLOAT_EQ(cameraZoom, 1.0f);
}
