// The HUD of a practice game drawn for real (GL 3.3 core under Xvfb) and
// compared with a golden picture. VELMORA_UPDATE_GOLDEN=1 writes the golden
// picture again from this run; on a mismatch the actual picture is written
// next to the test binary (hud_frame_actual.png).
#include "hud_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "draw/batch.h"
#include "draw/font.h"
#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "hud/help_lines.h"
#include "hud/hud_prompts.h"
#include "hud/main_hud.h"
#include "hud/target_marker.h"
#include "net/render_interpolation.h"
#include "support/draw_layer.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "support/golden_picture.h"

namespace {

class HudGoldenTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        hudRecorder = nullptr;
        ASSERT_TRUE(OpenTestGL(1024, 576)) << TestGLError();
        StartTestDrawLayer();
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            previous = cwd;
        ASSERT_EQ(chdir(TestGameDataFolder().c_str()), 0);
        ASSERT_TRUE(LoadBitmapFont(0, "vcr", 0));
        ASSERT_TRUE(LoadBitmapFont(1, "osd-white", 2));
        ASSERT_TRUE(LoadBitmapFont(2, "rockwell", 0));
        ZDBuildSinCosTable();
        SetupBoneTemplates();
        BindTestFramebuffer();
    }

    void TearDown() override
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            std::perror("chdir back");
        ZDResetDrawLayer();
        std::memset(&renderState.humans[0], 0, sizeof renderState.humans[0]);
        HudTest::TearDown();
    }

    // A practice game: the local player on foot with a gun and a magazine,
    // a notice, chat lines, a spoken line and the help hints.
    void PracticeGame()
    {
        gameMode = 0;
        roundState = 2;
        localPlayer = AddPlayer(0, "Player");
        AddPlayer(1, "Friend /s");
        const int human = AddHuman(0, 0);
        humans[human].stamina = 90;
        humans[human].energy = 200;
        humans[human].partHealth[2] = 40;
        for (int k = 0; k < HUMAN_BONE_COUNT; k++) {
            renderState.humans[0].bones[k].worldRotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
            renderState.humans[0].bones[k].localRotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        }
        itemTypes[4].isGun = 1;
        Hold(human, 0, 3, 4);
        players[0].handsSummary[0].count = 1;
        players[0].handsSummary[0].codes[0] = 4 | (3 << 8);
        hudNoticeIndex = 1;
        hudNotices[0].ticksLeft = 100;
        std::snprintf(hudNotices[0].text, sizeof hudNotices[0].text, "Welcome to the city");
        feedIndex = 3;
        Feed(1, 0, 400, -1, "Server: practice game started");
        Feed(2, 0, 150, 1, "hello there");
        hudView.cameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        hudView.cameraFocalScale = 1;
        AddHuman(5, 1);
        humanRenderStates[5].eyePosition = Vec3{2, 0, -10};
        Feed(0, 1, 300, 5, "over here");
    }

    std::string previous;
};

TEST_F(HudGoldenTest, PracticeGameHudMatchesTheGoldenPicture)
{
    PracticeGame();
    ClearTestFramebuffer(0.2f, 0.3f, 0.4f, 1);
    ZDBegin2D();
    DrawHudPrompts(localPlayer);
    DrawEliminatorTargetBox();
    ZDBegin2D();
    DrawMainHud();
    ZDBegin2D();
    DrawHelpLines();
    ZDFlushBatch();

    std::vector<uint8_t> rgba = ReadTestPixels();
    Picture actual;
    actual.width = 1024;
    actual.height = 576;
    actual.rgb.resize((size_t)1024 * 576 * 3);
    for (size_t p = 0; p < (size_t)1024 * 576; p++)
        for (int k = 0; k < 3; k++)
            actual.rgb[p * 3 + k] = rgba[p * 4 + k];

    // Something of every layer landed: the centre dot is gone (a gun shows a
    // crosshair), the notice and the feed drew text.
    int lit = 0;
    for (size_t p = 0; p < actual.rgb.size(); p += 3)
        lit += actual.rgb[p] > 200 && actual.rgb[p + 1] > 200 && actual.rgb[p + 2] > 200;
    EXPECT_GT(lit, 500);

    ExpectGoldenPicture(actual, TestSourceDataFolder() + "/hud_frame_golden.png", previous + "/hud_frame_actual.png");
}

}  // namespace
