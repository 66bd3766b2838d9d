// The game reset's steps above the rules: the side choice opens at the start
// of every team game but never for a replay's viewer, the humans of the last
// game are no longer followed (a replay's viewer keeps his), and the death
// camera's count starts again.
#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "controls/local_input.h"
#include "controls/watch_camera.h"
#include "game/game_reset_steps.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

namespace {

class GameResetStepsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }
};

}  // namespace

TEST_F(GameResetStepsTest, TheSideChoiceTheFollowedHumanAndTheDeathCamera)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t replay;
        int32_t menuOpen;
        int32_t followed;
    };
    const Case cases[] = {
        {"a Round", GAME_MODE_ROUND, 0, 1, -1},
        {"Versus", GAME_MODE_VERSUS, 0, 1, -1},
        {"the World", GAME_MODE_WORLD, 0, 0, -1},
        {"practice", GAME_MODE_SOLO, 0, 0, -1},
        {"a Round's replay", GAME_MODE_ROUND, 1, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameMode = c.mode;
        replayPlaying = c.replay;
        playerMenuOpen = 1 - c.menuOpen;
        followedHuman = 7;
        deathCameraTimer = 90;
        ResetGameAboveRules();
        EXPECT_EQ(playerMenuOpen, c.menuOpen);
        EXPECT_EQ(followedHuman, c.followed);
        EXPECT_EQ(deathCameraTimer, 0);
    }
    replayPlaying = 0;
}
