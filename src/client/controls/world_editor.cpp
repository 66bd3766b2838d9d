// The world editor.
//
// [SECTION] State and switch
// [SECTION] Footprints
// [SECTION] Editor step: keys that need no pick point
// [SECTION] Editor step: actions at the pick point
#include "controls/world_editor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "controls/local_input.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/input_state.h"
#include "foundation/invariant.h"
#include "models/client_world.h"
#include "render/world_frame.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/query_primitives.h"
#include "world/block_map.h"
#include "world/city_chunks.h"
#include "world/city_file.h"

// [SECTION] State and switch

int32_t editorEnabled;
EditorMessage editorMessage;
EditorState editor;
MissionPointSet missionPoints[MISSION_POINT_SETS];
int (*editorTraceRay)(const Vec3* from, const Vec3* to, int withMovingHulls) = TraceRay;

// Cells further than this from the origin are held there, so that a camera
// flown far away never turns a float into an int that does not fit.
constexpr float EDITOR_CELL_LIMIT = 1.0e8f;
constexpr float QUARTER_TURN = 1.570796326795f;
constexpr char ITEM_SET_TEST_NAME[] = "bigsofa";

static const int16_t FILL_FACES[EDITOR_FILL_TYPES][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 0, 0},
    {2, 0, 2, 2, 2, 2, 0, 0},
};
static const int32_t FILL_VALUES[EDITOR_FILL_TYPES] = {
    EDITOR_CELL_CUBE,
    EDITOR_CELL_BLOCK | 0,  // the first autotile variant
    EDITOR_CELL_BLOCK | EDITOR_FILL_BLOCK_ID,
};

void SetWorldEditorEnabled(int on)
{
    editorEnabled = on ? 1 : 0;
    editorActive = editorEnabled;
}

void ResetWorldEditor()
{
    editorEnabled = 0;
    std::memset(&editorMessage, 0, sizeof editorMessage);
    std::memset(&editor, 0, sizeof editor);
    std::memset(missionPoints, 0, sizeof missionPoints);
    editorTraceRay = TraceRay;
}

const char* CurrentEditorMessage(uint32_t now)
{
    if (editorMessage.text[0] == 0 || now - editorMessage.shownAt >= EDITOR_MESSAGE_MS)
        return nullptr;
    return editorMessage.text;
}

int32_t EditorCellOf(float p)
{
    float c = p * 0.25f;
    if (!(c > -EDITOR_CELL_LIMIT))  // also a NaN
        c = -EDITOR_CELL_LIMIT;
    if (c > EDITOR_CELL_LIMIT)
        c = EDITOR_CELL_LIMIT;
    return (int32_t)c;
}

// The nearest cell corner, where street nodes sit.
static int32_t EditorNodeCellOf(float p)
{
    return EditorCellOf(p + 0.5f * EDITOR_CELL_SIZE);
}

static EditorCell CellOfPoint(const Vec3& p)
{
    return EditorCell{EditorCellOf(p.x), EditorCellOf(p.y), EditorCellOf(p.z)};
}

// [SECTION] Footprints

// The box of a building anchored at cell (x, y, z) with the extents a (along
// x), b (along z) and v (floors), turned by quarter turns: the footprint
// grows away from the anchor in the turned directions.
void GetBuildingFootprintBounds(int32_t x, int32_t y, int32_t z, int32_t turns, int32_t a, int32_t b, int32_t v,
                                Vec3* minimum, Vec3* size)
{
    int32_t lowX = x, lowZ = z, sizeX = a, sizeZ = b;
    switch (turns & 3) {
    case 0:
        break;
    case 1:
        lowX = x - (b - 1);
        sizeX = b;
        sizeZ = a;
        break;
    case 2:
        lowX = x - (a - 1);
        lowZ = z - (b - 1);
        break;
    default:
        lowZ = z - (a - 1);
        sizeX = b;
        sizeZ = a;
        break;
    }
    *minimum = Vec3{(float)lowX * EDITOR_CELL_SIZE, (float)y * EDITOR_CELL_SIZE, (float)lowZ * EDITOR_CELL_SIZE};
    *size = Vec3{(float)sizeX * EDITOR_CELL_SIZE, (float)v * EDITOR_CELL_SIZE, (float)sizeZ * EDITOR_CELL_SIZE};
}

void GetBuildingPlacementBounds(int placement, Vec3* minimum, Vec3* size)
{
    VL_ASSERT_INDEX(placement, MAX_BUILDING_PLACEMENTS);
    const BuildingPlacement& p = buildingPlacements[placement];
    GetBuildingFootprintBounds(p.x, p.y, p.z, p.turns, p.extentX, p.extentZ, p.extentY, minimum, size);
}

// [SECTION] Editor step: keys that need no pick point

static bool Held(int key)
{
    return keyDown[key] != 0;
}

static bool Pressed(int key)
{
    return keyDown[key] != 0 && keyWasDown[key] == 0;
}

static int32_t PlacementCount()
{
    return buildingPlacementCount < 0 ? 0
           : buildingPlacementCount > MAX_BUILDING_PLACEMENTS ? MAX_BUILDING_PLACEMENTS
                                                              : buildingPlacementCount;
}

static int32_t NodeCount()
{
    return cityNodeCount < 0 ? 0 : cityNodeCount > MAX_CITY_NODES ? MAX_CITY_NODES : cityNodeCount;
}

static int32_t EdgeCount()
{
    return cityEdgeCount < 0 ? 0 : cityEdgeCount > MAX_CITY_EDGES ? MAX_CITY_EDGES : cityEdgeCount;
}

// A street's two widths share the street's lanes; a city file whose edge
// has a negative width or more lanes than a street holds is refused whole
// when it is read again, so the widths stay inside what it accepts.
static void ChangeStreetWidth(int32_t* width, int32_t other, int32_t step)
{
    const int32_t w = *width + step;
    if (w >= 0 && w + other <= MAX_CITY_EDGE_LANES)
        *width = w;
}

static void StreetWidthKeys()
{
    if (Held(EDITOR_KEY_DROP)) {
        editorSelection[EDITOR_SELECTED_NODE] = -1;
        editorSelection[EDITOR_SELECTED_EDGE] = -1;
        return;
    }
    const int32_t e = editorSelection[EDITOR_SELECTED_EDGE];
    if (e < 0 || e >= EdgeCount())
        return;
    CityEdge& edge = cityEdges[e];
    if (Pressed(EDITOR_KEY_WIDTH_A_UP))
        ChangeStreetWidth(&edge.widthA, edge.widthB, 1);
    if (Pressed(EDITOR_KEY_WIDTH_A_UP + 1))
        ChangeStreetWidth(&edge.widthA, edge.widthB, -1);
    if (Pressed(EDITOR_KEY_WIDTH_A_UP + 2))
        ChangeStreetWidth(&edge.widthB, edge.widthA, 1);
    if (Pressed(EDITOR_KEY_WIDTH_A_UP + 3))
        ChangeStreetWidth(&edge.widthB, edge.widthA, -1);
}

// The city file is saved only for a game this program runs itself: a joined
// client's or a replay's map name came from elsewhere, and its map is not
// ours to write (the saver also refuses any name that is not a plain one).
static void ShowEditorMessage(int failed, const char* text)
{
    std::snprintf(editorMessage.text, sizeof editorMessage.text, "%s", text);
    editorMessage.failed = failed;
    editorMessage.shownAt = vl_GetTicks();
    vl_debug_log("editor: %s", editorMessage.text);
}

static void SaveEditedCity()
{
    if (!isHost || replayPlaying) {
        ShowEditorMessage(1, "Not saved: the city is saved only in a game this program hosts");
        return;
    }
    char path[64];
    char text[EDITOR_MESSAGE_SIZE];
    if (!FormatCityFilePath(mapName, path, (int)sizeof path)) {
        ShowEditorMessage(1, "Not saved: the map name is not a plain file name");
        return;
    }
    const int saved = SaveCityFile(mapName);
    std::snprintf(text, sizeof text, saved ? "Saved %s" : "Could not save %s", path);
    ShowEditorMessage(!saved, text);
}

// The work plane through the cell under the ray, facing the viewer along
// the axis the view looks along most.
static void SetWorkPlane(const Vec3& from, const Vec3& to, const Vec3& back)
{
    if (!editorTraceRay(&from, &to, 0))
        return;
    const EditorCell c = CellOfPoint(traceHit.point);
    const float half = 0.5f * EDITOR_CELL_SIZE;
    editor.cursorPoint = Vec3{(float)c.x * EDITOR_CELL_SIZE + half, (float)c.y * EDITOR_CELL_SIZE + half,
                              (float)c.z * EDITOR_CELL_SIZE + half};
    const float ax = std::fabs(back.x), ay = std::fabs(back.y), az = std::fabs(back.z);
    Vec3 n = {0, 0, 0};
    if (ax > ay && ax > az)
        n.x = back.x <= 0 ? -1.0f : 1.0f;
    else if (az >= ay)
        n.z = back.z <= 0 ? -1.0f : 1.0f;
    else
        n.y = back.y <= 0 ? -1.0f : 1.0f;
    editor.cursorNormal = n;
    if (editor.mode == EDITOR_MODE_STREET) {
        editor.cursorPoint.x += EDITOR_STREET_PLANE_LIFT * n.x;
        editor.cursorPoint.y += EDITOR_STREET_PLANE_LIFT * n.y;
        editor.cursorPoint.z += EDITOR_STREET_PLANE_LIFT * n.z;
    }
}

static void MoveWorkPlane(float sign)
{
    const Vec3 n = editor.cursorNormal;
    editor.cursorPoint.x += sign * EDITOR_CELL_SIZE * n.x;
    editor.cursorPoint.y += sign * EDITOR_CELL_SIZE * n.y;
    editor.cursorPoint.z += sign * EDITOR_CELL_SIZE * n.z;
    if (Held(EDITOR_KEY_SHIFT)) {
        editor.dragEnd.x += (int32_t)(sign * n.x);
        editor.dragEnd.y += (int32_t)(sign * n.y);
        editor.dragEnd.z += (int32_t)(sign * n.z);
    }
}

// G: the placement whose box the ray enters first.
static void PickPlacement(const Vec3& from, const Vec3& to)
{
    int32_t best = -1;
    float bestFraction = 1.0f;
    for (int32_t i = 0; i < PlacementCount(); i++) {
        Vec3 minimum, size, point, normal;
        float fraction = 1.0f;
        GetBuildingPlacementBounds(i, &minimum, &size);
        if (IntersectSegmentBox(&point, &normal, &fraction, &from, &to, &minimum, &size) && fraction < bestFraction) {
            bestFraction = fraction;
            best = i;
        }
    }
    editorSelection[EDITOR_PICKED_PLACEMENT] = best;
    if (best != -1 && Held(EDITOR_KEY_SHIFT)) {
        editor.currentBuilding = buildingPlacements[best].buildingIndex;
        editor.rotation = buildingPlacements[best].turns & 3;
    }
}

static void BuildingChoiceKeys(const Vec3& from, const Vec3& to)
{
    if (Pressed(EDITOR_KEY_PICK))
        PickPlacement(from, to);
    if (Pressed(EDITOR_KEY_ACTION))
        editor.rotation = (editor.rotation + 1) & 3;
    // With no building files there is nothing to choose.
    if (editorBuildingCount <= 0) {
        editor.currentBuilding = -1;
        return;
    }
    int32_t b = editor.currentBuilding - mouseWheel;
    if (b < 0)
        b = editorBuildingCount - 1;
    else if (b >= editorBuildingCount)
        b = 0;
    editor.currentBuilding = b;
}

static void FillSelection()
{
    const int32_t type = editor.fillType >= 0 && editor.fillType < EDITOR_FILL_TYPES ? editor.fillType : 0;
    std::memcpy(editor.fillFaces, FILL_FACES[type], sizeof editor.fillFaces);
    for (int32_t y = editor.selMin.y; y <= editor.selMax.y; y++)
        for (int32_t z = editor.selMin.z; z <= editor.selMax.z; z++)
            for (int32_t x = editor.selMin.x; x <= editor.selMax.x; x++)
                SetCityChunkCell(0, x, y, z, FILL_VALUES[type], editor.fillFaces);
}

static void ClearSelection()
{
    for (int32_t y = editor.selMin.y; y <= editor.selMax.y; y++)
        for (int32_t z = editor.selMin.z; z <= editor.selMax.z; z++)
            for (int32_t x = editor.selMin.x; x <= editor.selMax.x; x++)
                ClearCityChunkCell(0, x, y, z);
}

static void BoxToolKeys()
{
    int32_t t = editor.fillType - mouseWheel;
    if (t < 0)
        t = EDITOR_FILL_TYPES - 1;
    else if (t >= EDITOR_FILL_TYPES)
        t = 0;
    editor.fillType = t;
    if (Pressed(EDITOR_KEY_ITEM_SET_TEST)) {
        std::memset(cityItemSetNames[0], 0, sizeof cityItemSetNames[0]);
        std::snprintf(cityItemSetNames[0], sizeof cityItemSetNames[0], "%s", ITEM_SET_TEST_NAME);
        cityItemSetNameCount = 1;
        SetCityChunkItemSetCell(0, editor.selMin.x, editor.selMin.y, editor.selMin.z, EDITOR_ITEM_SET_CELL);
    }
    if (Pressed(EDITOR_KEY_ACTION))
        FillSelection();
    if (Pressed(EDITOR_KEY_DELETE))
        ClearSelection();
}

// [SECTION] Editor step: actions at the pick point

// Where the ray from `from` to `to` crosses the work plane coming from the
// normal's side; false when it does not.
static bool PickPoint(const Vec3& from, const Vec3& to, Vec3* p)
{
    const Vec3 n = editor.cursorNormal;
    const Vec3 w = editor.cursorPoint;
    const float wt = n.x * (w.x - to.x) + n.y * (w.y - to.y) + n.z * (w.z - to.z);
    const float we = n.x * (w.x - from.x) + n.y * (w.y - from.y) + n.z * (w.z - from.z);
    const float te = n.x * (to.x - from.x) + n.y * (to.y - from.y) + n.z * (to.z - from.z);
    if (!(wt >= 0 && we <= 0 && te != 0))
        return false;
    const float f = we / te;
    *p = Vec3{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f};
    return true;
}

static bool InsideCityMap(const EditorCell& c)
{
    const BlockMap& m = blockMaps[0];
    return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < m.sizeX * CHUNK_CELLS_PER_AXIS &&
           c.y < m.sizeY * CHUNK_CELLS_PER_AXIS && c.z < m.sizeZ * CHUNK_CELLS_PER_AXIS;
}

static void PlaceBuilding(const EditorCell& at)
{
    const int32_t b = editor.currentBuilding;
    if (b < 0 || b >= editorBuildingCount || b >= MAX_EDITOR_BUILDINGS)
        return;
    if (buildingPlacementCount < 0 || buildingPlacementCount >= MAX_BUILDING_PLACEMENTS) {
        vl_debug_log("editor: the building placements are full");
        return;
    }
    const EditorBuilding& entry = editorBuildings[b];
    BuildingPlacement& p = buildingPlacements[buildingPlacementCount++];
    std::memset(&p, 0, sizeof p);
    p.buildingIndex = b;
    std::snprintf(p.name, sizeof p.name, "%s", entry.name);
    p.x = at.x;
    p.y = at.y;
    p.z = at.z;
    p.turns = editor.rotation;
    p.extentX = entry.sizeX - entry.anchorX;
    p.extentZ = entry.sizeY - entry.anchorZ;
    p.extentY = entry.floors - entry.anchorY;
    vl_debug_log("editor: placed %s at cell %d %d %d, turns %d", p.name, p.x, p.y, p.z, p.turns);
}

// Removes the last placement anchored at the cell; the last placement moves
// into its slot, and a pick of either follows.
static void RemoveBuilding(const EditorCell& at)
{
    int32_t found = -1;
    for (int32_t i = 0; i < PlacementCount(); i++)
        if (buildingPlacements[i].x == at.x && buildingPlacements[i].y == at.y && buildingPlacements[i].z == at.z)
            found = i;
    if (found == -1)
        return;
    const int32_t last = PlacementCount() - 1;
    buildingPlacements[found] = buildingPlacements[last];
    buildingPlacementCount = last;
    int32_t& picked = editorSelection[EDITOR_PICKED_PLACEMENT];
    if (picked == found)
        picked = -1;
    else if (picked == last)
        picked = found;
}

static void PlaceBuildingAtPoint(const Vec3& p, bool click)
{
    editor.hoverCell = CellOfPoint(p);
    if (!click)
        return;
    if (!InsideCityMap(editor.hoverCell)) {
        const EditorCell& c = editor.hoverCell;
        vl_debug_log("editor: cell %d %d %d lies outside the city's block map; nothing placed", c.x, c.y, c.z);
        return;
    }
    if (Held(EDITOR_KEY_CTRL))
        RemoveBuilding(editor.hoverCell);
    else
        PlaceBuilding(editor.hoverCell);
}

static void SelectAreaAtPoint(const Vec3& p, bool click)
{
    const EditorCell c = CellOfPoint(p);
    if (mouseState.left) {
        editor.dragEnd = c;
        if (click)
            editor.dragStart = c;
    }
    const EditorCell& a = editor.dragStart;
    const EditorCell& b = editor.dragEnd;
    editor.selMin = EditorCell{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    editor.selMax = EditorCell{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    editor.hoverCell = c;
}

static int32_t FindNode(const EditorCell& c, bool anyHeight)
{
    for (int32_t i = 0; i < NodeCount(); i++)
        if (cityNodes[i].x == c.x && cityNodes[i].z == c.z && (anyHeight || cityNodes[i].y == c.y))
            return i;
    return -1;
}

static int32_t AppendNode(const EditorCell& c)
{
    if (cityNodeCount < 0 || cityNodeCount >= MAX_CITY_NODES) {
        vl_debug_log("editor: the street nodes are full");
        return -1;
    }
    cityNodes[cityNodeCount] = CityNode{c.x, c.y, c.z};
    return cityNodeCount++;
}

// Deletes node n with the streets that end at it. The last node moves into
// slot n, so every index of it held here follows it as the edges do.
static void DeleteSelectedNode(int32_t n)
{
    const int32_t moved = NodeCount() - 1;
    DeleteCityNode(n);
    int32_t& hover = editorSelection[EDITOR_HOVER_NODE];
    if (hover == n)
        hover = -1;
    else if (hover == moved)
        hover = n;
    editorSelection[EDITOR_SELECTED_NODE] = -1;
    // Edges moved too; a street is never selected together with a node, but
    // an index into the shorter table must not stand.
    editorSelection[EDITOR_SELECTED_EDGE] = -1;
}

// A click that found no node: the last street whose centre line passes
// within reach of the ray.
static void PickStreet(const Vec3& from, const Vec3& to)
{
    const int32_t nodes = NodeCount();
    for (int32_t e = 0; e < EdgeCount(); e++) {
        const CityEdge& edge = cityEdges[e];
        if (edge.nodeA < 0 || edge.nodeA >= nodes || edge.nodeB < 0 || edge.nodeB >= nodes)
            continue;
        const CityNode& a = cityNodes[edge.nodeA];
        const CityNode& b = cityNodes[edge.nodeB];
        const Vec3 a4 = {(float)a.x * EDITOR_CELL_SIZE, (float)a.y * EDITOR_CELL_SIZE, (float)a.z * EDITOR_CELL_SIZE};
        const Vec3 b4 = {(float)b.x * EDITOR_CELL_SIZE, (float)b.y * EDITOR_CELL_SIZE, (float)b.z * EDITOR_CELL_SIZE};
        Vec3 onRay, onStreet;
        float distance;
        if (FindClosestSegmentPoints(&onRay, &onStreet, &distance, &from, &to, &a4, &b4, EDITOR_STREET_PICK_RADIUS))
            editorSelection[EDITOR_SELECTED_EDGE] = e;
    }
}

static void EditStreetsAtPoint(const Vec3& p, bool click, const Vec3& from, const Vec3& to)
{
    editor.hoverCell = EditorCell{EditorNodeCellOf(p.x), EditorNodeCellOf(p.y), EditorNodeCellOf(p.z)};
    int32_t& hover = editorSelection[EDITOR_HOVER_NODE];
    int32_t& selected = editorSelection[EDITOR_SELECTED_NODE];
    hover = FindNode(editor.hoverCell, false);
    if (selected >= NodeCount())
        selected = -1;

    if (selected == -1) {
        if (Pressed(EDITOR_KEY_CHECKPOINT)) {
            if (cityPointCount >= 0 && cityPointCount < MAX_CITY_POINTS)
                cityPoints[cityPointCount++] =
                    Vec3{(float)editor.hoverCell.x * EDITOR_CELL_SIZE,
                         (float)editor.hoverCell.y * EDITOR_CELL_SIZE + 0.5f * EDITOR_CELL_SIZE,
                         (float)editor.hoverCell.z * EDITOR_CELL_SIZE};
            else
                vl_debug_log("editor: the race checkpoints are full");
        }
        if (Pressed(EDITOR_KEY_DELETE) && cityPointCount > 0)
            cityPointCount = (cityPointCount > MAX_CITY_POINTS ? MAX_CITY_POINTS : cityPointCount) - 1;
    } else {
        if (Held(EDITOR_KEY_ACTION))
            cityNodes[selected] = CityNode{editor.hoverCell.x, editor.hoverCell.y, editor.hoverCell.z};
        if (Pressed(EDITOR_KEY_DELETE))
            DeleteSelectedNode(selected);
    }

    if (!click)
        return;
    editorSelection[EDITOR_SELECTED_EDGE] = -1;
    int32_t target = hover;
    if (target == -1 && (selected != -1 || Held(EDITOR_KEY_NEW_NODE))) {
        target = FindNode(editor.hoverCell, true);
        if (target == -1)
            target = AppendNode(editor.hoverCell);
    }
    hover = target;
    if (selected != -1 && target != -1)
        AddCityEdge(selected, target);
    selected = target;
    if (target == -1)
        PickStreet(from, to);
}

static void PlaceGuardAtPoint(const Vec3& p, bool click)
{
    editor.hoverCell = CellOfPoint(p);
    if (!click)
        return;
    MissionPointSet& set = missionPoints[0];
    if (set.count < 0 || set.count >= MAX_MISSION_POINTS) {
        vl_debug_log("editor: the guard points are full");
        return;
    }
    const float half = 0.5f * EDITOR_CELL_SIZE;
    set.points[set.count++] = MissionPoint{(float)editor.hoverCell.x * EDITOR_CELL_SIZE + half,
                                           (float)editor.hoverCell.y * EDITOR_CELL_SIZE + half,
                                           (float)editor.hoverCell.z * EDITOR_CELL_SIZE + half,
                                           (float)editor.rotation * QUARTER_TURN};
}

// The start-up lists the buildings of the map chosen then, often none; the
// editor needs those of the map being played.
static void ListMapBuildings()
{
    if (std::strncmp(editor.listedMap, mapName, sizeof editor.listedMap) == 0)
        return;
    std::snprintf(editor.listedMap, sizeof editor.listedMap, "%s", mapName);
    PrepareClientWorld();
    if (editor.currentBuilding >= editorBuildingCount)
        editor.currentBuilding = editorBuildingCount > 0 ? 0 : -1;
}

void RunWorldEditor()
{
    ListMapBuildings();
    const bool click = mouseState.left != 0 && editor.leftWasDown == 0;
    editor.leftWasDown = mouseState.left != 0;

    // Mode keys: the editor's own choice of what the click does.
    if (Pressed(EDITOR_KEY_PREVIOUS_MODE))
        editor.mode = (editor.mode + EDITOR_MODE_COUNT - 1) % EDITOR_MODE_COUNT;
    if (Pressed(EDITOR_KEY_NEXT_MODE))
        editor.mode = (editor.mode + 1) % EDITOR_MODE_COUNT;
    if (editor.mode < 0 || editor.mode >= EDITOR_MODE_COUNT)
        editor.mode = EDITOR_MODE_PLACE_BUILDING;

    // Pick ray through the pointer, 90 degrees across the virtual screen.
    const float sx = (mouseState.centreX - 512.0f) * 2.0f;
    const float sy = (288.0f - mouseState.centreY) * 2.0f;
    const Vec3 e = worldCameraPosition;
    const Mat3& m = worldCameraBasis;
    const Vec3 right = {m.m[0], m.m[1], m.m[2]};
    const Vec3 up = {m.m[3], m.m[4], m.m[5]};
    const Vec3 back = {m.m[6], m.m[7], m.m[8]};
    const Vec3 t = {e.x - EDITOR_RAY_LENGTH * back.x + sx * right.x + sy * up.x,
                    e.y - EDITOR_RAY_LENGTH * back.y + sx * right.y + sy * up.y,
                    e.z - EDITOR_RAY_LENGTH * back.z + sx * right.z + sy * up.z};

    if (Pressed(EDITOR_KEY_PLANE_BACK))
        MoveWorkPlane(-1.0f);
    if (Pressed(EDITOR_KEY_PLANE_FORWARD))
        MoveWorkPlane(1.0f);

    if (editor.mode == EDITOR_MODE_STREET) {
        StreetWidthKeys();
    } else if (editor.mode == EDITOR_MODE_MISSION) {
        if (Pressed(EDITOR_KEY_ACTION))
            editor.rotation = (editor.rotation + 1) & 3;
        if (Pressed(EDITOR_KEY_DELETE) && missionPoints[0].count > 0)
            missionPoints[0].count--;
    }

    if (Pressed(EDITOR_KEY_SAVE))
        SaveEditedCity();
    if (Pressed(EDITOR_KEY_SET_PLANE))
        SetWorkPlane(e, t, back);

    if (editor.mode == EDITOR_MODE_PLACE_BUILDING)
        BuildingChoiceKeys(e, t);
    else if (editor.mode == EDITOR_MODE_SELECT_AREA)
        BoxToolKeys();

    Vec3 p;
    if (!PickPoint(e, t, &p))
        return;
    switch (editor.mode) {
    case EDITOR_MODE_PLACE_BUILDING:
        PlaceBuildingAtPoint(p, click);
        break;
    case EDITOR_MODE_SELECT_AREA:
        SelectAreaAtPoint(p, click);
        break;
    case EDITOR_MODE_STREET:
        EditStreetsAtPoint(p, click, e, t);
        break;
    case EDITOR_MODE_MISSION:
        PlaceGuardAtPoint(p, click);
        break;
    default:
        break;
    }
}
