// The editor's overlay drawn for real (top-down orthographic view, pixels
// read back) and its texts placed by mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/controls_reset.h"
#include "controls/editor_overlay.h"
#include "controls/world_editor.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/view.h"
#include "foundation/clock.h"
#include "models/client_world.h"
#include "models/sphere_meshes.h"
#include "support/folder_scope.h"
#include "support/gl_context.h"
#include "world/city_chunks.h"
#include "world/city_file.h"

namespace {

constexpr int SIDE = 320;          // pixels
constexpr float HALF_VIEW = 40.0f; // world units each side: 4 pixels a unit

// Looks straight down at y = 0 from above (cameraX, cameraZ); screen up is -z.
class EditorOverlayTest : public GLTestBase {
protected:
    int FramebufferWidth() const override { return SIDE; }
    int FramebufferHeight() const override { return SIDE; }
    float cameraX = -0.125f, cameraZ = -0.125f;  // world 0 on a pixel centre

    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetSphereMeshes();
        BuildSphereMeshes();
        Clear();
        ASSERT_EQ(InitCityMemory(), 1);
        // Nothing of the plane in view unless a test puts it there.
        editor.cursorPoint = Vec3{10000, 0, 10000};
        editor.cursorNormal = Vec3{0, 1, 0};
        editor.hoverCell = EditorCell{5000, 0, 5000};
        editor.currentBuilding = -1;
    }
    void TearDown() override
    {
        Clear();
        ResetSphereMeshes();
        ZDResetDrawLayer();
    }
    static void Clear()
    {
        ResetControlsState();
        ResetCityTables();
        buildingPlacementCount = 0;
        editorBuildingCount = 0;
        for (int32_t& s : editorSelection)
            s = -1;
    }
    void Draw()
    {
        BindTestFramebuffer();
        ClearTestFramebuffer(0, 0, 0, 0);
        glViewport(0, 0, SIDE, SIDE);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -HALF_VIEW, HALF_VIEW, -HALF_VIEW, HALF_VIEW, -100, 100);
        const Vec3 eye = {cameraX, 50, cameraZ};
        const Mat3 down = {{1, 0, 0, 0, 0, -1, 0, 1, 0}};
        ZDSetCamera(&eye, &down);
        DrawEditorOverlay();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(depthWrites, GL_TRUE);
    }
    // The pixel over world point (x, 0, z).
    TestPixel At(float x, float z)
    {
        return ReadTestPixel((int)((x - cameraX + HALF_VIEW) * 4), (int)((z - cameraZ + HALF_VIEW) * 4));
    }
};

void ExpectRgb(TestPixel p, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(p.r, r, 3) << what;
    EXPECT_NEAR(p.g, g, 3) << what;
    EXPECT_NEAR(p.b, b, 3) << what;
}

TEST_F(EditorOverlayTest, BeforeTheFirstTThePlaneLiesFlatAroundTheOriginWithGradedGridLines)
{
    editor.cursorPoint = Vec3{0, 0, 0};
    editor.cursorNormal = Vec3{0, 0, 0};
    editor.mode = 7;  // no mode guides
    Draw();
    // The square (0.25 grey at half alpha) between the lines.
    ExpectRgb(At(2, 2), 32, 32, 32, "square");
    // Line colours over the square: every cell, every 4th, every 8th, and
    // the world axis with cell 0.
    ExpectRgb(At(4, 2), 72, 72, 72, "cell line");
    ExpectRgb(At(16, 2), 104, 104, 104, "4th line");
    ExpectRgb(At(32, 2), 143, 143, 143, "8th line");
    ExpectRgb(At(0, 2), 255, 255, 128, "x axis");
    ExpectRgb(At(2, 0), 255, 255, 128, "z axis");
    ExpectRgb(At(-12, 2), 72, 72, 72, "negative cell line");
    ExpectRgb(At(2, -32), 143, 143, 143, "8th line along x");
}

TEST_F(EditorOverlayTest, AGridLineOnAMultipleOf256CellsIsOpaque)
{
    editor.cursorPoint = Vec3{1026, 0, 2};
    editor.mode = 7;
    cameraX = 1024 - 0.125f;
    Draw();
    ExpectRgb(At(1024, 2), 255, 255, 128, "cell 256");
    ExpectRgb(At(1024 + 32, 2), 143, 143, 143, "cell 264");
    ExpectRgb(At(1024 + 4, 2), 72, 72, 72, "cell 257");
}

// The upright planes seen face on: the view's right and up rows and the
// world point on the screen's centre pixel.
class EditorUprightPlaneTest : public EditorOverlayTest {
protected:
    Vec3 right, up, centre;
    void DrawFacing(const Vec3& back)
    {
        BindTestFramebuffer();
        ClearTestFramebuffer(0, 0, 0, 0);
        glViewport(0, 0, SIDE, SIDE);
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ZDMakeOrthoMatrix(&viewMatrices.projection, -HALF_VIEW, HALF_VIEW, -HALF_VIEW, HALF_VIEW, -100, 100);
        const Vec3 eye = {centre.x + 50 * back.x, centre.y + 50 * back.y, centre.z + 50 * back.z};
        const Mat3 m = {{right.x, right.y, right.z, up.x, up.y, up.z, back.x, back.y, back.z}};
        ZDSetCamera(&eye, &m);
        DrawEditorOverlay();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    // The pixel over the point a along the right row and b along the up row.
    TestPixel OnScreen(float a, float b)
    {
        const float ca = centre.x * right.x + centre.y * right.y + centre.z * right.z;
        const float cb = centre.x * up.x + centre.y * up.y + centre.z * up.z;
        return ReadTestPixel((int)((a - ca + HALF_VIEW) * 4), (int)((HALF_VIEW - (b - cb)) * 4));
    }
};

TEST_F(EditorUprightPlaneTest, APlaneFacingXHasItsLinesAlongYAndZ)
{
    editor.mode = 7;
    editor.cursorPoint = Vec3{0, 0, 0};
    editor.cursorNormal = Vec3{1, 0, 0};
    right = Vec3{0, 0, -1};
    up = Vec3{0, 1, 0};
    centre = Vec3{0, -0.125f, 0.125f};  // world 0 on pixel centres
    DrawFacing(Vec3{1, 0, 0});
    // Screen right is -z: z = -2 lies at a = 2.
    ExpectRgb(OnScreen(2, 2), 32, 32, 32, "square");
    ExpectRgb(OnScreen(2, 4), 72, 72, 72, "line at y = 4");
    ExpectRgb(OnScreen(16, 2), 104, 104, 104, "line at z = -16");
    ExpectRgb(OnScreen(2, -32), 143, 143, 143, "line at y = -32");
    ExpectRgb(OnScreen(0, 2), 255, 255, 128, "line at z = 0");
}

TEST_F(EditorUprightPlaneTest, APlaneFacingZHasItsLinesAlongXAndY)
{
    editor.mode = 7;
    editor.cursorPoint = Vec3{0, 0, 0};
    editor.cursorNormal = Vec3{0, 0, -1};
    right = Vec3{1, 0, 0};
    up = Vec3{0, 1, 0};
    centre = Vec3{-0.125f, -0.125f, 0};
    DrawFacing(Vec3{0, 0, 1});
    ExpectRgb(OnScreen(2, 2), 32, 32, 32, "square");
    ExpectRgb(OnScreen(4, 2), 72, 72, 72, "line at x = 4");
    ExpectRgb(OnScreen(2, 16), 104, 104, 104, "line at y = 16");
    ExpectRgb(OnScreen(-32, 2), 143, 143, 143, "line at x = -32");
    ExpectRgb(OnScreen(2, 0), 255, 255, 128, "line at y = 0");
}

TEST_F(EditorOverlayTest, AQuarterTurnedPlacementShowsItsBoxWithXAndZExchanged)
{
    editor.mode = EDITOR_MODE_PLACE_BUILDING;
    buildingPlacementCount = 1;
    BuildingPlacement& p = buildingPlacements[0];
    p = BuildingPlacement{};
    p.x = 2;
    p.y = 0;
    p.z = 2;
    p.turns = 1;
    p.extentX = 3;
    p.extentZ = 1;
    p.extentY = 2;
    Draw();
    // White box x 8..12, z 8..20 (unturned it would reach x 20, z 12).
    ExpectRgb(At(12, 16), 255, 255, 255, "white box x edge");
    ExpectRgb(At(10, 20), 255, 255, 255, "white box far z edge");
    ExpectRgb(At(20, 10), 0, 0, 0, "no unturned edge");
    // The magenta anchor cell's inner edge at z = 12.
    ExpectRgb(At(10, 12), 255, 0, 255, "anchor box");
    ExpectRgb(At(10, 16), 0, 0, 0, "inside");
}

TEST_F(EditorOverlayTest, TheCurrentBuildingsYellowBoxTurnsWithTheRotationAtTheHoverCell)
{
    editor.mode = EDITOR_MODE_PLACE_BUILDING;
    editorBuildingCount = 1;
    EditorBuilding& b = editorBuildings[0];
    b = EditorBuilding{};
    b.sizeX = 3;  // 2 cells beyond the anchor along x
    b.sizeY = 2;  // 1 along z
    b.floors = 2;
    b.anchorX = 1;
    b.anchorZ = 1;
    editor.currentBuilding = 0;
    editor.hoverCell = EditorCell{-4, 0, 3};
    editor.rotation = 0;
    Draw();
    // Box x -16..-8, z 12..16; the cyan marker fills the hover cell's outline.
    ExpectRgb(At(-10, 16), 255, 255, 0, "yellow far edge");
    ExpectRgb(At(-11.75f, 14), 0, 255, 255, "hover cell marker");
    editor.rotation = 2;
    Draw();
    // Turned twice: x -20..-12, z 12..16.
    ExpectRgb(At(-18, 16), 255, 255, 0, "turned far z edge");
    ExpectRgb(At(-20, 14), 255, 255, 0, "turned low x edge");
    ExpectRgb(At(-10, 16), 0, 0, 0, "old edge gone");
}

TEST_F(EditorOverlayTest, SelectedCellsGetMarkersThatEncloseThem)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    cameraX = cameraZ = 0;  // marker edges at +-0.125 fall on pixel centres
    editor.selMin = EditorCell{0, 0, 0};
    editor.selMax = EditorCell{1, 0, 0};
    Draw();
    ExpectRgb(At(-0.125f, 2), 0, 255, 255, "first cell low edge");
    ExpectRgb(At(4.125f, 2), 0, 255, 255, "first cell high edge");
    ExpectRgb(At(3.875f, 2), 0, 255, 255, "second cell low edge");
    ExpectRgb(At(8.125f, 2), 0, 255, 255, "second cell high edge");
    ExpectRgb(At(12.125f, 2), 0, 0, 0, "no third cell");
    ExpectRgb(At(2, 2), 0, 0, 0, "inside");
}

TEST_F(EditorOverlayTest, StreetsShowTheirLanesAndNodesTheirState)
{
    editor.mode = EDITOR_MODE_STREET;
    // With nothing in the graph only the yellow node cursor shows.
    editor.hoverCell = EditorCell{-5, 0, -5};
    Draw();
    ExpectRgb(At(-20, -20), 255, 255, 0, "cursor");
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_LT(x1 - x0, 12);
    EXPECT_LT(y1 - y0, 12);

    cityNodes[0] = CityNode{0, 0, 0};
    cityNodes[1] = CityNode{0, 0, 5};
    cityNodes[2] = CityNode{5, 0, 0};
    cityNodeCount = 3;
    cityEdges[0] = CityEdge{0, 1, 1, 1, 2, {}};  // along +z: widthA on +x, widthB on -x
    cityEdgeCount = 1;
    editorSelection[EDITOR_SELECTED_NODE] = 0;
    editorSelection[EDITOR_HOVER_NODE] = 1;
    Draw();
    ExpectRgb(At(0, 10), 255, 0, 255, "centre line");
    ExpectRgb(At(2, 10), 255, 0, 255, "lane A 0");
    ExpectRgb(At(-2, 10), 255, 0, 255, "lane B 0");
    ExpectRgb(At(-6, 10), 255, 0, 255, "lane B 1");
    ExpectRgb(At(6, 10), 0, 0, 0, "no lane A 1");
    ExpectRgb(At(-10, 10), 0, 0, 0, "no lane B 2");
    ExpectRgb(At(0, 0), 255, 255, 255, "selected node");
    ExpectRgb(At(0, 20), 255, 191, 191, "hovered node");
    ExpectRgb(At(20, 0), 128, 128, 128, "plain node");

    // The selected street turns white; hovering wins over selection.
    editorSelection[EDITOR_SELECTED_EDGE] = 0;
    editorSelection[EDITOR_HOVER_NODE] = 0;
    Draw();
    ExpectRgb(At(2, 10), 255, 255, 255, "selected street");
    ExpectRgb(At(0, 0), 255, 191, 191, "hovered and selected node");
}

TEST_F(EditorOverlayTest, GuardPointsShowTwoSpheresAlongTheirFacing)
{
    editor.mode = EDITOR_MODE_MISSION;
    missionPoints[0].count = 1;
    missionPoints[0].points[0] = MissionPoint{10, 0, 10, 1.570796326795f};  // facing +x
    Draw();
    // Colour (1.5, 0.5, 0) is clamped to orange.
    ExpectRgb(At(10, 10), 255, 128, 0, "guard");
    ExpectRgb(At(11, 10), 255, 128, 0, "ahead");
    ExpectRgb(At(10, 11.5f), 0, 0, 0, "not beside");
    ExpectRgb(At(9, 10), 0, 0, 0, "not behind");
}

// Headings off the axes: the sphere ahead stands at (sin, -cos) of the
// heading from the guard, and at none of the mirrored places.
TEST_F(EditorOverlayTest, TheGuardsSphereAheadFollowsAnyHeading)
{
    editor.mode = EDITOR_MODE_MISSION;
    missionPoints[0].count = 1;
    for (float yaw : {2.4f, -0.9f}) {
        SCOPED_TRACE(yaw);
        missionPoints[0].points[0] = MissionPoint{10, 0, 10, yaw};
        Draw();
        const float s = std::sin(yaw), c = std::cos(yaw);
        ExpectRgb(At(10 + s, 10 - c), 255, 128, 0, "ahead");
        ExpectRgb(At(10 - s, 10 - c), 0, 0, 0, "mirrored in x");
        ExpectRgb(At(10 + s, 10 + c), 0, 0, 0, "mirrored in z");
        ExpectRgb(At(10 - s, 10 + c), 0, 0, 0, "behind");
    }
}

// ---- Texts ------------------------------------------------------------------------

class EditorHudTest : public GLTestBase {
protected:
    void SetUp() override
    {
        GLTestBase::SetUp();
        if (HasFatalFailure())
            return;
        ZDResetDrawLayer();
        ZDInit(0);
        ResetControlsState();
        windowWidth = drawableWidth = renderWidth = 1024;
        windowHeight = drawableHeight = renderHeight = 576;
        virtualScreenWidth = VIRTUAL_SCREEN_WIDTH;
        virtualScreenHeight = VIRTUAL_SCREEN_HEIGHT;
        DataDirScope data;
        ASSERT_TRUE(data.ok());
        ASSERT_TRUE(LoadBitmapFont(2, "rockwell", 0));
    }
    void TearDown() override
    {
        ResetControlsState();
        ZDResetDrawLayer();
    }
    // Pixels drawn inside a band of rows, left part or centre part of the screen.
    static int DrawnIn(int x0, int y0, int x1, int y1)
    {
        return (x1 - x0) * (y1 - y0) - CountTestPixels(x0, y0, x1, y1, TestPixel{0, 0, 0, 0}, 0);
    }
    static void DrawHud(int mode)
    {
        editor.mode = mode;
        BindTestFramebuffer();
        ClearTestFramebuffer(0, 0, 0, 0);
        ZDBegin2D();
        DrawEditorHud();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
};

TEST_F(EditorHudTest, EachModeWritesItsTitleAndItsLabelsWhereTheyBelong)
{
    struct Case {
        int mode;
        bool coordinates;  // x, y, z lines at 256..304
        bool firstLabel;   // line at 400
        bool secondLabel;  // line at 420
    } cases[] = {
        {EDITOR_MODE_PLACE_BUILDING, false, false, false},  // no building chosen
        {EDITOR_MODE_SELECT_AREA, true, true, true},
        {EDITOR_MODE_STREET, false, true, true},
        {EDITOR_MODE_MISSION, false, true, false},
    };
    for (const Case& c : cases) {
        DrawHud(c.mode);
        EXPECT_GT(DrawnIn(300, 0, 724, 32), 0) << "title, mode " << c.mode;
        EXPECT_EQ(DrawnIn(0, 0, 300, 32), 0) << "title centred, mode " << c.mode;
        EXPECT_EQ(DrawnIn(0, 256, 200, 304) > 0, c.coordinates) << c.mode;
        EXPECT_EQ(DrawnIn(0, 400, 300, 416) > 0, c.firstLabel) << c.mode;
        EXPECT_EQ(DrawnIn(0, 420, 300, 436) > 0, c.secondLabel) << c.mode;
    }
    // Another mode value draws nothing.
    DrawHud(9);
    EXPECT_EQ(DrawnIn(0, 0, 1024, 576), 0);

    // A chosen building's name and a picked placement's name and index.
    editorBuildingCount = 1;
    std::strcpy(editorBuildings[0].name, "tower/i");
    editor.currentBuilding = 0;
    buildingPlacementCount = 1;
    std::strcpy(buildingPlacements[0].name, "tower");
    editorSelection[EDITOR_PICKED_PLACEMENT] = 0;
    DrawHud(EDITOR_MODE_PLACE_BUILDING);
    EXPECT_GT(DrawnIn(0, 400, 300, 424), 0);
    EXPECT_GT(DrawnIn(0, 440, 300, 456), 0);
    EXPECT_GT(DrawnIn(0, 456, 300, 472), 0);
    editorBuildingCount = 0;
    buildingPlacementCount = 0;
    editorSelection[EDITOR_PICKED_PLACEMENT] = -1;
}

TEST_F(EditorHudTest, TheLastSavesMessageStandsUnderTheTitleWhileItIsFresh)
{
    vl_UseScriptedClock(1000);
    const int top = (int)EDITOR_MESSAGE_Y, bottom = (int)(EDITOR_MESSAGE_Y + EDITOR_MESSAGE_TEXT_SIZE);
    DrawHud(EDITOR_MODE_MISSION);
    EXPECT_EQ(DrawnIn(0, top, 1024, bottom), 0);

    std::snprintf(editorMessage.text, sizeof editorMessage.text, "Saved data/%%s/city2.wkc");
    editorMessage.shownAt = 1000;
    editorMessage.failed = 0;
    DrawHud(EDITOR_MODE_MISSION);
    EXPECT_GT(DrawnIn(312, top, 712, bottom), 0);
    EXPECT_EQ(DrawnIn(0, top, 200, bottom), 0) << "centred";
    EXPECT_EQ(DrawnIn(824, top, 1024, bottom), 0) << "centred";
    // Drawn white, a failure in red.
    EXPECT_GT(CountTestPixelsRgb(312, top, 712, bottom, TestPixel{255, 255, 255, 255}, 8), 0);
    editorMessage.failed = 1;
    DrawHud(EDITOR_MODE_MISSION);
    EXPECT_EQ(CountTestPixelsRgb(312, top, 712, bottom, TestPixel{255, 255, 255, 255}, 8), 0);
    EXPECT_GT(CountTestPixelsRgb(312, top, 712, bottom, TestPixel{255, 128, 128, 255}, 8), 0);

    vl_AdvanceScriptedClock(EDITOR_MESSAGE_MS);
    DrawHud(EDITOR_MODE_MISSION);
    EXPECT_EQ(DrawnIn(0, top, 1024, bottom), 0);
    vl_ResetClock();
}

}  // namespace
