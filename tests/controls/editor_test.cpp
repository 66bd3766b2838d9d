// The world editor's step: the pick ray, the work plane, placements, the box
// tools, the street graph, checkpoints, guard points, capacities and saving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "collision/trace.h"
#include "controls/camera_views.h"
#include "controls/controls_reset.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "foundation/clock.h"
#include "foundation/input_state.h"
#include "models/client_world.h"
#include "render/world_frame.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "support/temp_dir.h"
#include "world/block_map.h"
#include "world/city_chunks.h"
#include "world/city_file.h"

namespace {

// The scripted world trace: records the segment and hits where told.
Vec3 tracedFrom, tracedTo;
int traceCalls;
bool traceHits;
Vec3 traceHitPoint;

int ScriptedTrace(const Vec3* from, const Vec3* to, int)
{
    tracedFrom = *from;
    tracedTo = *to;
    traceCalls++;
    if (traceHits)
        traceHit.point = traceHitPoint;
    return traceHits ? 1 : 0;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        ASSERT_EQ(InitCityMemory(), 1);
        editorTraceRay = ScriptedTrace;
        traceCalls = 0;
        traceHits = false;
        // The city map: 4 chunks of 64 cells each way.
        blockMaps[0].sizeX = blockMaps[0].sizeY = blockMaps[0].sizeZ = 4;
        // Three buildings in the list.
        editorBuildingCount = 3;
        const char* names[3] = {"alpha", "bank", "cafe"};
        for (int i = 0; i < 3; i++) {
            std::snprintf(editorBuildings[i].name, sizeof editorBuildings[i].name, "%s", names[i]);
            editorBuildings[i].sizeX = 6 + i;
            editorBuildings[i].sizeY = 9;
            editorBuildings[i].floors = 5;
            editorBuildings[i].anchorX = 1;
            editorBuildings[i].anchorY = 1;
            editorBuildings[i].anchorZ = 2;
        }
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetControlsState();
        ResetCityTables();
        buildingPlacementCount = 0;
        cityPointCount = 0;
        cityItemSetNameCount = 0;
        editorBuildingCount = 0;
        for (int32_t& s : editorSelection)
            s = -1;
        std::memset(keyDown, 0, sizeof keyDown);
        std::memset(keyWasDown, 0, sizeof keyWasDown);
        mouseWheel = 0;
        mouseState.centreX = 512;
        mouseState.centreY = 320;
        worldCameraPosition = Vec3{0, 0, 0};
        worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        blockMaps[0].sizeX = blockMaps[0].sizeY = blockMaps[0].sizeZ = 0;
        isHost = 0;
        replayPlaying = 0;
        mapName[0] = 0;
    }

    // One editor step with the key pressed this frame (and released after).
    static void Press(int key)
    {
        keyDown[key] = 1;
        keyWasDown[key] = 0;
        RunWorldEditor();
        keyWasDown[key] = 1;
        keyDown[key] = 0;
        RunWorldEditor();
        keyWasDown[key] = 0;
    }
    // One editor step in which the left button goes down (and one with it up).
    static void Click()
    {
        mouseState.left = 1;
        RunWorldEditor();
        mouseState.left = 0;
        RunWorldEditor();
    }
    // A camera at (20, 40, 20) looking straight down on a horizontal work
    // plane at y = 6: the pointer's ray meets it at (20, 6, 22.125).
    static void LookDownOnPlane()
    {
        worldCameraPosition = Vec3{20, 40, 20};
        worldCameraBasis = Mat3{{1, 0, 0, 0, 0, -1, 0, 1, 0}};
        editor.cursorPoint = Vec3{2, 6, 2};
        editor.cursorNormal = Vec3{0, 1, 0};
    }
};

// ---- Footprints --------------------------------------------------------------

TEST_F(EditorTest, FootprintOfEachQuarterTurn)
{
    struct Case {
        int32_t turns;
        Vec3 minimum, size;
    } cases[] = {
        // Anchor (10, 2, 20), extents a = 3 along x, b = 5 along z, 4 floors.
        {0, {40, 8, 80}, {12, 16, 20}},
        {1, {24, 8, 80}, {20, 16, 12}},  // x 6..10, z 20..22
        {2, {32, 8, 64}, {12, 16, 20}},  // x 8..10, z 16..20
        {3, {40, 8, 72}, {20, 16, 12}},  // x 10..14, z 18..20
        {5, {24, 8, 80}, {20, 16, 12}},  // only the quarter turns count
    };
    buildingPlacementCount = 1;
    for (const Case& c : cases) {
        BuildingPlacement& p = buildingPlacements[0];
        p.x = 10;
        p.y = 2;
        p.z = 20;
        p.turns = c.turns;
        p.extentX = 3;
        p.extentZ = 5;
        p.extentY = 4;
        Vec3 minimum, size;
        GetBuildingPlacementBounds(0, &minimum, &size);
        EXPECT_EQ(minimum.x, c.minimum.x) << c.turns;
        EXPECT_EQ(minimum.y, c.minimum.y) << c.turns;
        EXPECT_EQ(minimum.z, c.minimum.z) << c.turns;
        EXPECT_EQ(size.x, c.size.x) << c.turns;
        EXPECT_EQ(size.y, c.size.y) << c.turns;
        EXPECT_EQ(size.z, c.size.z) << c.turns;
    }
}

TEST_F(EditorTest, CellsTruncateTowardZero)
{
    EXPECT_EQ(EditorCellOf(7.9f), 1);
    EXPECT_EQ(EditorCellOf(-5.0f), -1);
    EXPECT_EQ(EditorCellOf(-3.9f), 0);
    EXPECT_EQ(EditorCellOf(1.0e20f), 100000000);
    EXPECT_EQ(EditorCellOf(-1.0e20f), -100000000);
}

// ---- Pick ray and work plane --------------------------------------------------

TEST_F(EditorTest, ThePointersRayEndsAheadAndBelowTheViewAxis)
{
    worldCameraPosition = Vec3{1, 2, 3};
    traceHits = false;
    Press(EDITOR_KEY_SET_PLANE);
    ASSERT_EQ(traceCalls, 1);
    EXPECT_EQ(tracedFrom.x, 1);
    EXPECT_EQ(tracedTo.x, 1);
    EXPECT_EQ(tracedTo.y, 2 - 64);
    EXPECT_EQ(tracedTo.z, 3 - 1024);
    // A miss changes nothing.
    EXPECT_EQ(editor.cursorNormal.y, 0);

    // A pointer at the top-left corner: 1024 units right and 576 up, halved.
    mouseState.centreX = 0;
    mouseState.centreY = 0;
    Press(EDITOR_KEY_SET_PLANE);
    EXPECT_EQ(tracedTo.x, 1 - 1024);
    EXPECT_EQ(tracedTo.y, 2 + 576);
}

TEST_F(EditorTest, TheWorkPlaneFacesTheViewAlongItsLargestAxis)
{
    struct Case {
        Vec3 back;
        Vec3 normal;
    } cases[] = {
        {{0, 1, 0}, {0, 1, 0}},              // looking straight down
        {{0.6f, 0, 0.8f}, {0, 0, 1}},
        {{0.7f, 0.1f, 0.7f}, {0, 0, 1}},    // |x| = |z|: z wins
        {{-0.8f, 0.6f, 0}, {-1, 0, 0}},
        {{0.1f, -0.9f, 0.1f}, {0, -1, 0}},
        {{0, 0, 0}, {0, 0, -1}},             // zero counts as negative
    };
    traceHits = true;
    traceHitPoint = Vec3{-5, 9, 13};
    for (const Case& c : cases) {
        worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, c.back.x, c.back.y, c.back.z}};
        Press(EDITOR_KEY_SET_PLANE);
        EXPECT_EQ(editor.cursorNormal.x, c.normal.x) << c.back.x << " " << c.back.y << " " << c.back.z;
        EXPECT_EQ(editor.cursorNormal.y, c.normal.y) << c.back.x << " " << c.back.y << " " << c.back.z;
        EXPECT_EQ(editor.cursorNormal.z, c.normal.z) << c.back.x << " " << c.back.y << " " << c.back.z;
        // The centre of the hit cell (-1, 2, 3): truncated toward zero.
        EXPECT_EQ(editor.cursorPoint.x, -2);
        EXPECT_EQ(editor.cursorPoint.y, 10);
        EXPECT_EQ(editor.cursorPoint.z, 14);
    }
    // The street plane sits 2.25 units along the normal.
    editor.mode = EDITOR_MODE_STREET;
    worldCameraBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 1, 0}};
    Press(EDITOR_KEY_SET_PLANE);
    EXPECT_EQ(editor.cursorPoint.y, 12.25f);
}

TEST_F(EditorTest, RAndFMoveThePlaneACellAndWithShiftTheDragEnd)
{
    editor.cursorPoint = Vec3{2, 10, 2};
    editor.cursorNormal = Vec3{0, 1, 0};
    Press(EDITOR_KEY_PLANE_BACK);
    EXPECT_EQ(editor.cursorPoint.y, 6);
    Press(EDITOR_KEY_PLANE_FORWARD);
    Press(EDITOR_KEY_PLANE_FORWARD);
    EXPECT_EQ(editor.cursorPoint.y, 14);
    EXPECT_EQ(editor.dragEnd.y, 0);

    // Mode 1 with Shift: the box grows one cell with the plane.
    LookDownOnPlane();
    editor.mode = EDITOR_MODE_SELECT_AREA;
    Click();
    EXPECT_EQ(editor.selMin.y, 1);
    EXPECT_EQ(editor.selMax.y, 1);
    keyDown[EDITOR_KEY_SHIFT] = 1;
    Press(EDITOR_KEY_PLANE_FORWARD);
    EXPECT_EQ(editor.cursorPoint.y, 10);
    EXPECT_EQ(editor.dragEnd.y, 2);
    EXPECT_EQ(editor.selMin.y, 1);
    EXPECT_EQ(editor.selMax.y, 2);
}

TEST_F(EditorTest, NoPlaneBeforeTheFirstTSoClicksDoNothing)
{
    worldCameraPosition = Vec3{20, 40, 20};
    editor.currentBuilding = 0;
    Click();
    EXPECT_EQ(buildingPlacementCount, 0);
    // A plane the ray reaches from behind gives no pick point either.
    LookDownOnPlane();
    editor.cursorNormal = Vec3{0, -1, 0};
    Click();
    EXPECT_EQ(buildingPlacementCount, 0);
}

// ---- Placements ---------------------------------------------------------------

TEST_F(EditorTest, AClickPlacesTheCurrentBuildingAndCtrlClickRemovesIt)
{
    LookDownOnPlane();
    editor.currentBuilding = 1;
    editor.rotation = 3;
    Click();
    ASSERT_EQ(buildingPlacementCount, 1);
    const BuildingPlacement& p = buildingPlacements[0];
    EXPECT_EQ(p.buildingIndex, 1);
    EXPECT_STREQ(p.name, "bank");
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.z, 5);
    EXPECT_EQ(p.turns, 3);
    EXPECT_EQ(p.extentX, 7 - 1);
    EXPECT_EQ(p.extentZ, 9 - 2);
    EXPECT_EQ(p.extentY, 5 - 1);
    EXPECT_EQ(editor.hoverCell.x, 5);
    EXPECT_EQ(editor.hoverCell.z, 5);

    // Two more: one elsewhere, one on the same anchor.
    buildingPlacements[1] = p;
    buildingPlacements[1].x = 9;
    buildingPlacementCount = 2;
    Click();
    ASSERT_EQ(buildingPlacementCount, 3);
    editorSelection[EDITOR_PICKED_PLACEMENT] = 2;

    // Ctrl-click on a cell that is no anchor removes nothing.
    keyDown[EDITOR_KEY_CTRL] = 1;
    worldCameraPosition.x = 60;
    Click();
    EXPECT_EQ(buildingPlacementCount, 3);
    // On the anchor: the last such placement (2) goes; the pick goes with it.
    worldCameraPosition.x = 20;
    Click();
    ASSERT_EQ(buildingPlacementCount, 2);
    EXPECT_EQ(buildingPlacements[0].x, 5);
    EXPECT_EQ(buildingPlacements[1].x, 9);
    EXPECT_EQ(editorSelection[EDITOR_PICKED_PLACEMENT], -1);
    // Removing 0 moves 1 into its slot, and a pick of 1 follows it.
    editorSelection[EDITOR_PICKED_PLACEMENT] = 1;
    Click();
    ASSERT_EQ(buildingPlacementCount, 1);
    EXPECT_EQ(buildingPlacements[0].x, 9);
    EXPECT_EQ(editorSelection[EDITOR_PICKED_PLACEMENT], 0);
}

TEST_F(EditorTest, PlacementsAreRefusedOutsideTheMapWhenFullAndWithoutBuildings)
{
    LookDownOnPlane();
    editor.currentBuilding = 0;
    // Outside block map 0.
    worldCameraPosition.x = -20;
    Click();
    EXPECT_EQ(buildingPlacementCount, 0);
    worldCameraPosition.x = 20;

    // A full table is not written past its end.
    buildingPlacementCount = MAX_BUILDING_PLACEMENTS;
    buildingPlacements[MAX_BUILDING_PLACEMENTS - 1].x = 77;
    Click();
    EXPECT_EQ(buildingPlacementCount, MAX_BUILDING_PLACEMENTS);
    EXPECT_EQ(buildingPlacements[MAX_BUILDING_PLACEMENTS - 1].x, 77);

    // No building files: nothing to place and the wheel chooses nothing.
    buildingPlacementCount = 0;
    editorBuildingCount = 0;
    mouseWheel = 1;
    Click();
    EXPECT_EQ(buildingPlacementCount, 0);
    EXPECT_EQ(editor.currentBuilding, -1);
}

TEST_F(EditorTest, TheWheelStepsThroughTheBuildingsAndWrapsToTheEnds)
{
    struct Case {
        int32_t from;
        int wheel;
        int32_t to;
    } cases[] = {{0, -1, 1}, {0, 1, 2}, {0, 5, 2}, {2, -1, 0}, {1, -5, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        editor.currentBuilding = c.from;
        mouseWheel = c.wheel;
        RunWorldEditor();
        EXPECT_EQ(editor.currentBuilding, c.to) << c.from << " " << c.wheel;
    }
}

TEST_F(EditorTest, GPicksTheNearestPlacementAndShiftCopiesItsBuildingAndTurns)
{
    // Looking down -z from (2, 2, 100): the ray passes x = 2, y = 2 - 64 f.
    worldCameraPosition = Vec3{2, 2, 100};
    mouseState.centreY = 288;  // straight ahead
    buildingPlacementCount = 3;
    for (int i = 0; i < 3; i++) {
        BuildingPlacement& p = buildingPlacements[i];
        p = BuildingPlacement{};
        p.buildingIndex = i;
        p.x = 0;
        p.y = 0;
        // 0 far along the ray, 1 near, 2 around the eye (a segment starting
        // inside a box does not enter it).
        p.z = i == 0 ? -40 : (i == 1 ? 4 : 25);
        p.turns = i + 1;
        p.extentX = p.extentZ = p.extentY = 2;
    }
    Press(EDITOR_KEY_PICK);
    EXPECT_EQ(editorSelection[EDITOR_PICKED_PLACEMENT], 1);
    EXPECT_EQ(editor.currentBuilding, 0);
    keyDown[EDITOR_KEY_SHIFT] = 1;
    Press(EDITOR_KEY_PICK);
    EXPECT_EQ(editor.currentBuilding, 1);
    EXPECT_EQ(editor.rotation, 2);
    // Nothing under the ray.
    worldCameraPosition.x = 500;
    Press(EDITOR_KEY_PICK);
    EXPECT_EQ(editorSelection[EDITOR_PICKED_PLACEMENT], -1);
    // E turns the next placement a quarter, wrapping after three.
    editor.rotation = 3;
    Press(EDITOR_KEY_ACTION);
    EXPECT_EQ(editor.rotation, 0);
}

// ---- Box tools ------------------------------------------------------------------

TEST_F(EditorTest, FillVisitsYThenZThenXAndWritesTheTypesValueAndFaces)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    // No plane: the box stays as set. It straddles chunk borders on all axes.
    editor.selMin = EditorCell{7, 7, 7};
    editor.selMax = EditorCell{8, 8, 8};
    editor.fillType = 2;
    Press(EDITOR_KEY_ACTION);
    ASSERT_EQ(cityChunkCount, 8);
    // Chunks are made in the order their first cells are filled.
    int expected[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(cityChunks[i].chunkX, expected[i][0]) << i;
        EXPECT_EQ(cityChunks[i].chunkY, expected[i][1]) << i;
        EXPECT_EQ(cityChunks[i].chunkZ, expected[i][2]) << i;
    }

    struct Case {
        int32_t type;
        uint32_t value;
        int16_t faces[8];
    } cases[] = {
        {0, 0x40000000u, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 0x80000000u, {1, 1, 1, 1, 1, 1, 0, 0}},
        {2, 0x80000014u, {2, 0, 2, 2, 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        ResetCityTables();
        ASSERT_EQ(InitCityMemory(), 1);
        editor.selMin = editor.selMax = EditorCell{3, 4, 5};
        editor.fillType = c.type;
        Press(EDITOR_KEY_ACTION);
        ASSERT_EQ(cityChunkCount, 1) << c.type;
        const int slot = 3 + 5 * 8 + 4 * 64;
        EXPECT_EQ((uint32_t)cityChunks[0].cells[slot], c.value) << c.type;
        for (int f = 0; f < 8; f++)
            EXPECT_EQ(cityChunks[0].faces[slot][f], c.faces[f]) << c.type << " face " << f;
        // Exactly one cell.
        int filled = 0;
        for (int i = 0; i < CITY_CHUNK_CELLS; i++)
            filled += cityChunks[0].cells[i] != 0;
        EXPECT_EQ(filled, 1);
    }
}

TEST_F(EditorTest, TheWheelCyclesTheFillTypes)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    struct Case {
        int32_t from;
        int wheel;
        int32_t to;
    } cases[] = {{0, 1, 2}, {2, -1, 0}, {1, 1, 0}, {1, -1, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        editor.fillType = c.from;
        mouseWheel = c.wheel;
        RunWorldEditor();
        EXPECT_EQ(editor.fillType, c.to) << c.from << " " << c.wheel;
    }
}

TEST_F(EditorTest, DeleteClearsTheBoxAndDropsChunksLeftEmpty)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    editor.selMin = EditorCell{0, 0, 0};
    editor.selMax = EditorCell{9, 0, 0};  // chunks 0 and 1 along x
    Press(EDITOR_KEY_ACTION);
    ASSERT_EQ(cityChunkCount, 2);
    const int16_t faces[8] = {};
    SetCityChunkCell(0, 13, 5, 5, 0x40000000, faces);  // keeps chunk 1 alive
    Press(EDITOR_KEY_DELETE);
    // Chunk 0 emptied and the last chunk took its slot.
    ASSERT_EQ(cityChunkCount, 1);
    EXPECT_EQ(cityChunks[0].chunkX, 1);
    EXPECT_EQ(GetCityChunkCell(0, 3, 0, 0), 0);
    EXPECT_EQ(GetCityChunkCell(0, 9, 0, 0), 0);
    EXPECT_EQ(GetCityChunkCell(0, 13, 5, 5), 0x40000000);
}

TEST_F(EditorTest, AFullChunkStoreTakesNoNewChunks)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    cityChunkCount = MAX_CITY_CHUNKS;
    for (int i = 0; i < MAX_CITY_CHUNKS; i++) {
        cityChunks[i].map = 1;  // none of them is the city's
    }
    editor.selMin = EditorCell{0, 0, 0};
    editor.selMax = EditorCell{1, 1, 1};
    Press(EDITOR_KEY_ACTION);
    Press(EDITOR_KEY_ITEM_SET_TEST);
    EXPECT_EQ(cityChunkCount, MAX_CITY_CHUNKS);
    EXPECT_EQ(GetCityChunkCell(0, 0, 0, 0), 0);
}

TEST_F(EditorTest, JMakesTheItemSetTestCellAtTheBoxCorner)
{
    editor.mode = EDITOR_MODE_SELECT_AREA;
    cityItemSetNameCount = 3;
    std::snprintf(cityItemSetNames[0], sizeof cityItemSetNames[0], "a-much-longer-name-than-bigsofa");
    editor.selMin = EditorCell{9, 2, 17};
    editor.selMax = EditorCell{12, 2, 17};
    Press(EDITOR_KEY_ITEM_SET_TEST);
    EXPECT_EQ(cityItemSetNameCount, 1);
    EXPECT_STREQ(cityItemSetNames[0], "bigsofa");
    // No bytes of the old name follow into the file.
    EXPECT_EQ(cityItemSetNames[0][20], 0);
    ASSERT_EQ(cityChunkCount, 1);
    EXPECT_EQ(cityChunks[0].itemSetCells[1 + 1 * 8 + 2 * 64], 0x40000000);
}

// ---- Streets ----------------------------------------------------------------------

class EditorStreetTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor.mode = EDITOR_MODE_STREET;
        LookDownOnPlane();
    }
    // The pick point (20, 6, 22.125) rounds to the node position (5, 2, 6).
    static void AddNode(int32_t x, int32_t y, int32_t z) { cityNodes[cityNodeCount++] = CityNode{x, y, z}; }
    static void AddEdge(int32_t a, int32_t b)
    {
        CityEdge& e = cityEdges[cityEdgeCount++];
        e = CityEdge{a, b, 0, 3, 3, {}};
        std::snprintf(e.name, sizeof e.name, "Street");
    }
};

TEST_F(EditorStreetTest, DeletingANodeDropsItsStreetsAndReindexesTheMovedNode)
{
    AddNode(0, 2, 0);
    AddNode(0, 2, 6);  // 1: deleted
    AddNode(0, 2, 10);
    AddNode(5, 2, 10);
    AddNode(5, 2, 6);  // 4: the last, under the pick point
    AddEdge(0, 1);
    AddEdge(2, 3);
    AddEdge(1, 2);
    AddEdge(3, 4);
    AddEdge(1, 4);  // moves into slot 0 and must be tested there again
    editorSelection[EDITOR_SELECTED_NODE] = 1;
    keyDown[EDITOR_KEY_DELETE] = 1;
    RunWorldEditor();
    ASSERT_EQ(cityNodeCount, 4);
    EXPECT_EQ(cityNodes[1].x, 5);
    EXPECT_EQ(cityNodes[1].z, 6);
    ASSERT_EQ(cityEdgeCount, 2);
    EXPECT_EQ(cityEdges[0].nodeA, 3);
    EXPECT_EQ(cityEdges[0].nodeB, 1);
    EXPECT_EQ(cityEdges[1].nodeA, 2);
    EXPECT_EQ(cityEdges[1].nodeB, 3);
    // The hover index followed the moved node; nothing is selected.
    EXPECT_EQ(editorSelection[EDITOR_HOVER_NODE], 1);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], -1);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_EDGE], -1);
    for (int e = 0; e < cityEdgeCount; e++) {
        EXPECT_LT(cityEdges[e].nodeA, cityNodeCount);
        EXPECT_LT(cityEdges[e].nodeB, cityNodeCount);
    }
}

TEST_F(EditorStreetTest, DeletingTheHoveredNodeClearsTheHover)
{
    AddNode(0, 2, 0);
    AddNode(5, 2, 6);  // 1: hovered and deleted
    AddNode(9, 2, 9);
    editorSelection[EDITOR_SELECTED_NODE] = 1;
    keyDown[EDITOR_KEY_DELETE] = 1;
    RunWorldEditor();
    ASSERT_EQ(cityNodeCount, 2);
    EXPECT_EQ(cityNodes[1].x, 9);
    EXPECT_EQ(editorSelection[EDITOR_HOVER_NODE], -1);
}

TEST_F(EditorStreetTest, ClicksMakeNodesJoinThemAndPickStreets)
{
    // Empty ground, nothing selected, period up: no node, no street.
    Click();
    EXPECT_EQ(cityNodeCount, 0);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], -1);

    // With the period key a node starts at the pick point.
    keyDown[EDITOR_KEY_NEW_NODE] = 1;
    Click();
    keyDown[EDITOR_KEY_NEW_NODE] = 0;
    ASSERT_EQ(cityNodeCount, 1);
    EXPECT_EQ(cityNodes[0].x, 5);
    EXPECT_EQ(cityNodes[0].y, 2);
    EXPECT_EQ(cityNodes[0].z, 6);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], 0);

    // A click further along z with node 0 selected: a new node and a street.
    worldCameraPosition.z = 60;
    Click();
    ASSERT_EQ(cityNodeCount, 2);
    EXPECT_EQ(cityNodes[1].z, 16);
    ASSERT_EQ(cityEdgeCount, 1);
    EXPECT_EQ(cityEdges[0].nodeA, 0);
    EXPECT_EQ(cityEdges[0].nodeB, 1);
    EXPECT_EQ(cityEdges[0].axis, 1);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], 1);

    // A diagonal click: the node stays and is selected, without a street.
    worldCameraPosition = Vec3{60, 40, 100};
    Click();
    EXPECT_EQ(cityNodeCount, 3);
    EXPECT_EQ(cityEdgeCount, 1);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], 2);

    // Space drops the selection; a click on the street's line picks it.
    keyDown[EDITOR_KEY_DROP] = 1;
    RunWorldEditor();
    keyDown[EDITOR_KEY_DROP] = 0;
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], -1);
    worldCameraPosition = Vec3{22, 40, 40};  // 2 units beside the street at x = 20
    Click();
    EXPECT_EQ(cityNodeCount, 3);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_EDGE], 0);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], -1);
    worldCameraPosition = Vec3{40, 40, 40};  // too far
    Click();
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_EDGE], -1);
}

TEST_F(EditorStreetTest, AFullNodeTableTakesNoNewNode)
{
    for (int i = 0; i < MAX_CITY_NODES; i++)
        AddNode(1000 + i, 0, 0);
    keyDown[EDITOR_KEY_NEW_NODE] = 1;
    Click();
    EXPECT_EQ(cityNodeCount, MAX_CITY_NODES);
    EXPECT_EQ(editorSelection[EDITOR_SELECTED_NODE], -1);
}

TEST_F(EditorStreetTest, ENodeDragAndWidthKeysWithinTheStreetsLanes)
{
    AddNode(0, 2, 0);
    AddEdge(0, 0);
    editorSelection[EDITOR_SELECTED_NODE] = 0;
    keyDown[EDITOR_KEY_ACTION] = 1;
    RunWorldEditor();
    keyDown[EDITOR_KEY_ACTION] = 0;
    EXPECT_EQ(cityNodes[0].x, 5);
    EXPECT_EQ(cityNodes[0].z, 6);

    editorSelection[EDITOR_SELECTED_NODE] = -1;
    editorSelection[EDITOR_SELECTED_EDGE] = 0;
    CityEdge& e = cityEdges[0];
    e.widthA = 1;
    e.widthB = 14;
    Press(EDITOR_KEY_WIDTH_A_UP);  // 15 lanes
    EXPECT_EQ(e.widthA, 2);
    Press(EDITOR_KEY_WIDTH_A_UP);  // would be 17: the city file would be refused
    EXPECT_EQ(e.widthA, 2);
    Press(EDITOR_KEY_WIDTH_A_UP + 3);
    EXPECT_EQ(e.widthB, 13);
    Press(EDITOR_KEY_WIDTH_A_UP + 2);
    EXPECT_EQ(e.widthB, 14);
    Press(EDITOR_KEY_WIDTH_A_UP + 1);
    Press(EDITOR_KEY_WIDTH_A_UP + 1);
    Press(EDITOR_KEY_WIDTH_A_UP + 1);  // never below zero
    EXPECT_EQ(e.widthA, 0);
}

TEST_F(EditorStreetTest, YAddsCheckpointsUpToTheTablesEndAndDeleteRemovesTheLast)
{
    Press(EDITOR_KEY_CHECKPOINT);
    ASSERT_EQ(cityPointCount, 1);
    EXPECT_EQ(cityPoints[0].x, 20);
    EXPECT_EQ(cityPoints[0].y, 10);
    EXPECT_EQ(cityPoints[0].z, 24);
    Press(EDITOR_KEY_DELETE);
    EXPECT_EQ(cityPointCount, 0);
    Press(EDITOR_KEY_DELETE);
    EXPECT_EQ(cityPointCount, 0);

    cityPointCount = MAX_CITY_POINTS;
    cityPoints[MAX_CITY_POINTS - 1].x = -3;
    Press(EDITOR_KEY_CHECKPOINT);
    EXPECT_EQ(cityPointCount, MAX_CITY_POINTS);
    EXPECT_EQ(cityPoints[MAX_CITY_POINTS - 1].x, -3);
}

// ---- Guard points -------------------------------------------------------------------

TEST_F(EditorTest, GuardPointsTakeTheCellCentreAndTheTurnAndStopWhenFull)
{
    editor.mode = EDITOR_MODE_MISSION;
    LookDownOnPlane();
    Press(EDITOR_KEY_ACTION);
    Press(EDITOR_KEY_ACTION);
    Click();
    ASSERT_EQ(missionPoints[0].count, 1);
    const MissionPoint& g = missionPoints[0].points[0];
    EXPECT_EQ(g.x, 22);
    EXPECT_EQ(g.y, 6);
    EXPECT_EQ(g.z, 22);
    EXPECT_EQ(g.yaw, 2 * 1.570796326795f);
    Press(EDITOR_KEY_DELETE);
    EXPECT_EQ(missionPoints[0].count, 0);
    Press(EDITOR_KEY_DELETE);
    EXPECT_EQ(missionPoints[0].count, 0);

    missionPoints[0].count = MAX_MISSION_POINTS;
    Click();
    EXPECT_EQ(missionPoints[0].count, MAX_MISSION_POINTS);
}

// ---- Saving -----------------------------------------------------------------------------

class EditorSaveTest : public EditorTest {
protected:
    TempDir dir;
    std::string previousFolder;
    void SetUp() override
    {
        EditorTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previousFolder = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(mkdir("data", 0700), 0);
        ASSERT_EQ(mkdir("data/town", 0700), 0);
        ASSERT_EQ(mkdir("evil", 0700), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(previousFolder.c_str()), 0);
        EditorTest::TearDown();
    }
    bool Saved(const char* path) { return access(dir.file(path).c_str(), F_OK) == 0; }
};

TEST_F(EditorSaveTest, F9SavesOnlyAHostedGamesPlainMapName)
{
    // A joined client's map name came from the server: never written.
    // Each F9 says on the editor's screen what it did.
    const char* notHosted = "Not saved: the city is saved only in a game this program hosts";
    std::snprintf(mapName, sizeof mapName, "town");
    isHost = 0;
    Press(EDITOR_KEY_SAVE);
    EXPECT_FALSE(Saved("data/town/city2.wkc"));
    EXPECT_STREQ(editorMessage.text, notHosted);
    EXPECT_EQ(editorMessage.failed, 1);
    // Nor while a replay is watched.
    isHost = 1;
    replayPlaying = 1;
    std::memset(&editorMessage, 0, sizeof editorMessage);
    Press(EDITOR_KEY_SAVE);
    EXPECT_FALSE(Saved("data/town/city2.wkc"));
    EXPECT_STREQ(editorMessage.text, notHosted);
    replayPlaying = 0;
    // A name that leaves the data folder is refused even when hosting.
    std::snprintf(mapName, sizeof mapName, "../evil");
    Press(EDITOR_KEY_SAVE);
    EXPECT_FALSE(Saved("evil/city2.wkc"));
    EXPECT_FALSE(Saved("data/town/city2.wkc"));
    EXPECT_STREQ(editorMessage.text, "Not saved: the map name is not a plain file name");
    // A map without its folder cannot be written.
    std::snprintf(mapName, sizeof mapName, "gone");
    Press(EDITOR_KEY_SAVE);
    EXPECT_STREQ(editorMessage.text, "Could not save data/gone/city2.wkc");
    EXPECT_EQ(editorMessage.failed, 1);
    std::snprintf(mapName, sizeof mapName, "town");
    Press(EDITOR_KEY_SAVE);
    EXPECT_TRUE(Saved("data/town/city2.wkc"));
    EXPECT_STREQ(editorMessage.text, "Saved data/town/city2.wkc");
    EXPECT_EQ(editorMessage.failed, 0);
}

TEST_F(EditorTest, TheSavesMessageShowsForItsTimeOnly)
{
    vl_UseScriptedClock(50000);
    std::snprintf(mapName, sizeof mapName, "town");
    Press(EDITOR_KEY_SAVE);   // not hosted: a message all the same
    const uint32_t shown = vl_GetTicks();
    EXPECT_NE(CurrentEditorMessage(shown), nullptr);
    EXPECT_NE(CurrentEditorMessage(shown + EDITOR_MESSAGE_MS - 1), nullptr);
    EXPECT_EQ(CurrentEditorMessage(shown + EDITOR_MESSAGE_MS), nullptr);
    // Across the clock's wrap it counts the same.
    vl_SetScriptedClock(0xFFFFFFF0u);
    Press(EDITOR_KEY_SAVE);
    EXPECT_NE(CurrentEditorMessage(0x10u), nullptr);
    EXPECT_EQ(CurrentEditorMessage(EDITOR_MESSAGE_MS), nullptr);
    vl_ResetClock();
    std::memset(&editorMessage, 0, sizeof editorMessage);
    EXPECT_EQ(CurrentEditorMessage(0), nullptr);
}

TEST_F(EditorSaveTest, TheFirstStepInAMapListsItsBuildingFilesOnce)
{
    ASSERT_EQ(mkdir("data/town/building", 0700), 0);
    dir.write("data/town/building/hut.wkb", "");
    std::snprintf(mapName, sizeof mapName, "town");
    cameraViews[2].x = 5;
    editor.currentBuilding = 2;
    RunWorldEditor();
    ASSERT_EQ(editorBuildingCount, 1);
    EXPECT_STREQ(editorBuildings[0].name, "hut");
    EXPECT_EQ(editor.currentBuilding, 0);
    EXPECT_EQ(cameraViews[2].x, 512);
    // Not again while the map stays.
    cameraViews[2].x = 5;
    RunWorldEditor();
    EXPECT_EQ(cameraViews[2].x, 5);
    // A map name that is not a plain name lists nothing.
    std::snprintf(mapName, sizeof mapName, "../town");
    RunWorldEditor();
    EXPECT_EQ(editorBuildingCount, 0);
    EXPECT_EQ(editor.currentBuilding, -1);
}

}  // namespace
