// The world editor: edits the current map's city tables (building
// placements, hand-built cells, the street graph and the race checkpoints)
// and the guard points of mission record 0 inside the running client, and
// saves the city file with F9. It is on only while editorEnabled is set,
// which only the "-editor" command-line switch does.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "rules/map_choice.h"

// Editor modes; any other value runs no mode actions.
constexpr int32_t EDITOR_MODE_PLACE_BUILDING = 0;
constexpr int32_t EDITOR_MODE_SELECT_AREA = 1;
constexpr int32_t EDITOR_MODE_STREET = 2;
constexpr int32_t EDITOR_MODE_MISSION = 3;
constexpr int32_t EDITOR_MODE_COUNT = 4;

// The four selection indices the client-world preparation clears
// (editorSelection of models/client_world.h), by meaning.
constexpr int EDITOR_PICKED_PLACEMENT = 0;  // BuildingPlacement chosen with G
constexpr int EDITOR_SELECTED_NODE = 1;     // CityNode
constexpr int EDITOR_HOVER_NODE = 2;        // CityNode at the pick point
constexpr int EDITOR_SELECTED_EDGE = 3;     // CityEdge

// Editor keys (SDL scancodes).
constexpr int EDITOR_KEY_SET_PLANE = 23;      // T
constexpr int EDITOR_KEY_PLANE_BACK = 21;     // R
constexpr int EDITOR_KEY_PLANE_FORWARD = 9;   // F
constexpr int EDITOR_KEY_SAVE = 66;           // F9
constexpr int EDITOR_KEY_PICK = 10;           // G
constexpr int EDITOR_KEY_ACTION = 8;          // E: turn, fill, drag a node
constexpr int EDITOR_KEY_ITEM_SET_TEST = 13;  // J
constexpr int EDITOR_KEY_DELETE = 76;
constexpr int EDITOR_KEY_WIDTH_A_UP = 30;     // 1; 2, 3 and 4 follow
constexpr int EDITOR_KEY_DROP = 44;           // Space
constexpr int EDITOR_KEY_CHECKPOINT = 28;     // Y
constexpr int EDITOR_KEY_NEW_NODE = 55;       // period
constexpr int EDITOR_KEY_SHIFT = 225;         // Left Shift
constexpr int EDITOR_KEY_CTRL = 224;          // Left Ctrl
constexpr int EDITOR_KEY_PREVIOUS_MODE = 75;  // Page Up
constexpr int EDITOR_KEY_NEXT_MODE = 78;      // Page Down

constexpr float EDITOR_CELL_SIZE = 4.0f;      // world units per cell
constexpr float EDITOR_RAY_LENGTH = 1024.0f;  // how far ahead the pick ray reaches
constexpr float EDITOR_STREET_PICK_RADIUS = 4.0f;
constexpr float EDITOR_STREET_PLANE_LIFT = 2.25f;  // the street plane sits above the surface
constexpr int32_t EDITOR_FILL_TYPES = 3;
constexpr int32_t EDITOR_FILL_BLOCK_ID = 20;  // block type of fill type 2

// Cell values the editor writes.
constexpr int32_t EDITOR_CELL_CUBE = 0x40000000;
constexpr int32_t EDITOR_CELL_BLOCK = (int32_t)0x80000000u;
constexpr int32_t EDITOR_ITEM_SET_CELL = 0x40000000;  // name 0 with bit 30

constexpr int MAX_MISSION_POINTS = 256;
constexpr int MISSION_POINT_SETS = 1;

struct EditorCell
{
    int32_t x, y, z;
};

struct EditorState
{
    int32_t mode;            // EDITOR_MODE_*
    Vec3 cursorPoint;        // a point of the work plane
    Vec3 cursorNormal;       // the work plane's normal: +-x, +-y or +-z; zero before the first T
    EditorCell hoverCell;    // the cell (mode 2: the node position) under the pick point
    EditorCell dragStart;    // where the left button went down in mode 1
    EditorCell dragEnd;      // under the pick point while it is held
    EditorCell selMin, selMax;  // the selected box of cells, inclusive
    int32_t currentBuilding; // building-list entry to place, -1 none
    int32_t rotation;        // quarter turns 0..3 of new placements and guard points
    int32_t fillType;        // 0 cube, 1 autotile block, 2 block 20
    int16_t fillFaces[8];    // face data of each filled cell
    int32_t leftWasDown;     // the left button at the previous step (click edge)
    char listedMap[MAP_NAME_SIZE];  // the map whose building files are listed
};

struct MissionPoint
{
    float x, y, z, yaw;
};

// Guard points of a mission: the mission loader spawns an armed guard at each.
struct MissionPointSet
{
    int32_t count;
    MissionPoint points[MAX_MISSION_POINTS];
};

// What the last save did, shown on the editor's screen for a while: a save
// that said nothing left the user guessing whether F9 was taken at all.
constexpr int EDITOR_MESSAGE_SIZE = 96;
constexpr uint32_t EDITOR_MESSAGE_MS = 6000;

struct EditorMessage
{
    char text[EDITOR_MESSAGE_SIZE];  // "" none
    int32_t failed;                  // drawn as a warning
    uint32_t shownAt;                // vl_GetTicks() when it was set
};

extern int32_t editorEnabled;   // the editor is on: it takes the input and the view
extern EditorMessage editorMessage;
extern EditorState editor;
extern MissionPointSet missionPoints[MISSION_POINT_SETS];  // record 0 is edited in mode 3

// The world trace the T key uses (TraceRay); tests put a scripted one here.
extern int (*editorTraceRay)(const Vec3* from, const Vec3* to, int withMovingHulls);

// Turns the editor on or off: editorEnabled and the game tick's flag together.
void SetWorldEditorEnabled(int on);

// One editor step; called once per frame after the key and mouse states are
// updated. The first step in a game of another map lists that map's
// building files (PrepareClientWorld), as the start-up does for its map.
void RunWorldEditor();

// Minimum corner and size (world units) of a placement's box, turned by its quarter turns.
void GetBuildingPlacementBounds(int placement, Vec3* minimum, Vec3* size);

// The same box for a building anchored at cell (x, y, z) with extents a (x), b (z), v (floors).
void GetBuildingFootprintBounds(int32_t x, int32_t y, int32_t z, int32_t turns, int32_t a, int32_t b, int32_t v,
                                Vec3* minimum, Vec3* size);

// The cell holding a world coordinate: p / 4 truncated toward zero.
int32_t EditorCellOf(float p);

// The message to show now: editorMessage's text while it is younger than
// EDITOR_MESSAGE_MS at `now`, else nullptr.
const char* CurrentEditorMessage(uint32_t now);

// The editor off and its state, the mission points and the trace back to the start-up state.
void ResetWorldEditor();
