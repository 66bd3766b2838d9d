// The world editor's overlay and texts.
//
// [SECTION] Shapes
// [SECTION] Work plane and grid
// [SECTION] Mode guides
// [SECTION] Texts
#include "controls/editor_overlay.h"

#include <cmath>

#include "controls/world_editor.h"
#include "draw/batch.h"
#include "draw/font.h"
#include "draw/gl.h"
#include "draw/text.h"
#include "foundation/clock.h"
#include "models/client_world.h"
#include "render/static_meshes.h"
#include "world/city_chunks.h"
#include "world/city_file.h"

// [SECTION] Shapes

static void BeginBatch(int mode)
{
    // Starts an empty batch of one primitive type. Vertices still waiting from an earlier batch
    // would be dropped here, so each BeginBatch is paired with an EndBatch before the next one
    // starts.
    batchState.mode = mode;
    batchState.vertexCount = 0;
    batchState.floatsPerVertex = BATCH_FLOATS_PER_VERTEX;
}

static void EndBatch()
{
    ZDFlushBatch();
    batchState.vertexCount = 0;
}

static void Line(float ax, float ay, float az, float bx, float by, float bz)
{
    ZDVertex3f(ax, ay, az);
    ZDVertex3f(bx, by, bz);
}

// Adds 24 vertices, two for each edge, to the open batch. The caller must already have begun a
// BATCH_LINES batch and set the colour; nothing is drawn until it calls EndBatch.
static void PushBoxEdges(const Vec3* m, float sx, float sy, float sz)
{
    const float x0 = m->x, y0 = m->y, z0 = m->z;
    const float x1 = x0 + sx, y1 = y0 + sy, z1 = z0 + sz;
    // Four edges along x, four along y, four along z.
    Line(x0, y0, z0, x1, y0, z0);
    Line(x0, y1, z0, x1, y1, z0);
    Line(x0, y0, z1, x1, y0, z1);
    Line(x0, y1, z1, x1, y1, z1);
    Line(x0, y0, z0, x0, y1, z0);
    Line(x1, y0, z0, x1, y1, z0);
    Line(x0, y0, z1, x0, y1, z1);
    Line(x1, y0, z1, x1, y1, z1);
    Line(x0, y0, z0, x0, y0, z1);
    Line(x1, y0, z0, x1, y0, z1);
    Line(x0, y1, z0, x0, y1, z1);
    Line(x1, y1, z0, x1, y1, z1);
}

void DrawWireBox(const Vec3* minimum, float sizeX, float sizeY, float sizeZ, float r, float g, float b)
{
    BeginBatch(BATCH_LINES);
    SetBatchColor(r, g, b, 1.0f);
    PushBoxEdges(minimum, sizeX, sizeY, sizeZ);
    EndBatch();
}

void DrawCellMarker(const Vec3* minimum, float g, float b)
{
    BeginBatch(BATCH_LINES);
    SetBatchColor(0.0f, g, b, 1.0f);
    PushBoxEdges(minimum, EDITOR_MARKER_EDGE, EDITOR_MARKER_EDGE, EDITOR_MARKER_EDGE);
    EndBatch();
}

static Vec3 CellCorner(const EditorCell& c, float inset)
{
    // The inset moves the low corner outward on all three axes. With 0.125 a marker of edge 4.25
    // overhangs the cell by the same amount on both sides.
    return Vec3{(float)c.x * EDITOR_CELL_SIZE - inset, (float)c.y * EDITOR_CELL_SIZE - inset,
                (float)c.z * EDITOR_CELL_SIZE - inset};
}

// The sphere markers take their colour from the constant value of vertex
// attribute 2, which the batch leaves disabled after each flush.
static void Sphere(const Vec3& at, float scale, float r, float g, float b, float a)
{
    glVertexAttrib4f(2, r, g, b, a);
    DrawStaticMesh(&at, scale, EDITOR_SPHERE_LEVEL);
}

// [SECTION] Work plane and grid

static void GridColour(int32_t i)
{
    // The widest spacing is tested first, because a multiple of 256 is also a multiple of 8 and 4.
    // The masks work for negative indices too, so the pattern runs on unbroken across the origin:
    // -8 & 7 is 0 and gets the white line, while 12 fails that test but passes & 3 and gets the
    // fainter one.
    if ((i & 255) == 0)
        SetBatchColor(1.0f, 1.0f, 0.5f, 1.0f);
    else if ((i & 7) == 0)
        SetBatchColor(1.0f, 1.0f, 1.0f, 0.5f);
    else if ((i & 3) == 0)
        SetBatchColor(0.875f, 0.875f, 0.875f, 0.375f);
    else
        SetBatchColor(0.75f, 0.75f, 0.75f, 0.25f);
}

// Draws a translucent square through the cursor point, then two crossing sets of grid lines over
// it. The square follows the cursor smoothly, while the lines stand at whole multiples of the cell
// size and so stay fixed in the world as the cursor moves.
static void DrawWorkPlane()
{
    const Vec3 w = editor.cursorPoint;
    const Vec3 n = editor.cursorNormal;
    const float h = EDITOR_PLANE_HALF_SIZE;
    const int32_t cx = EditorCellOf(w.x), cy = EditorCellOf(w.y), cz = EditorCellOf(w.z);
    // The plane's kind: 0 facing x, 1 horizontal, 2 facing z.
    const int kind = n.x != 0 ? 0 : (n.z == 0 ? 1 : 2);

    // The square, corners (-,+), (+,+), (+,-), (-,-) of the two in-plane axes.
    static const float SIGNS[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    BeginBatch(BATCH_QUADS);
    SetBatchColor(0.25f, 0.25f, 0.25f, 0.5f);
    // The corners go round the square, each differing from the one before in a single sign.
    // Another order would make the quad cross itself.
    for (const auto& s : SIGNS) {
        if (kind == 0)
            ZDVertex3f(w.x, w.y + s[0] * h, w.z + s[1] * h);
        else if (kind == 1)
            ZDVertex3f(w.x + s[0] * h, w.y, w.z + s[1] * h);
        else
            ZDVertex3f(w.x + s[0] * h, w.y + s[1] * h, w.z);
    }
    EndBatch();

    BeginBatch(BATCH_LINES);
    // These two lines stay at world x = 0 and z = 0; only their ends move with the cursor.
    if (kind == 1) {
        // The world axes through the origin.
        SetBatchColor(1.0f, 1.0f, 0.5f, 1.0f);
        Line(0, w.y, w.z - h, 0, w.y, w.z + h);
        Line(w.x - h, w.y, 0, w.x + h, w.y, 0);
    }
    // The first set of lines steps along y on a plane facing x and along x otherwise; the second
    // steps along y on a plane facing z and along z otherwise. Each starts 64 cells below the
    // cursor's cell: from cell 10 the indices run from -54 to 73, which is 128 lines.
    const int32_t firstA = (kind == 0 ? cy : cx) - EDITOR_GRID_HALF_LINES;
    const int32_t firstB = (kind == 2 ? cy : cz) - EDITOR_GRID_HALF_LINES;
    for (int32_t k = 0; k < 2 * EDITOR_GRID_HALF_LINES; k++) {
        const int32_t i = firstA + k;
        const float at = (float)i * EDITOR_CELL_SIZE;
        GridColour(i);
        if (kind == 0)
            Line(w.x, at, w.z - h, w.x, at, w.z + h);
        else if (kind == 1)
            Line(at, w.y, w.z - h, at, w.y, w.z + h);
        else
            Line(at, w.y - h, w.z, at, w.y + h, w.z);
    }
    // The second set crosses the first: on a horizontal plane these lines have a constant z and
    // run along x.
    for (int32_t k = 0; k < 2 * EDITOR_GRID_HALF_LINES; k++) {
        const int32_t i = firstB + k;
        const float at = (float)i * EDITOR_CELL_SIZE;
        GridColour(i);
        if (kind == 0)
            Line(w.x, w.y - h, at, w.x, w.y + h, at);
        else if (kind == 1)
            Line(w.x - h, w.y, at, w.x + h, w.y, at);
        else
            Line(w.x - h, at, w.z, w.x + h, at, w.z);
    }
    EndBatch();
}

// [SECTION] Mode guides

static void DrawPlacementGuides()
{
    // Shows the hovered cell, the current building's box as it would stand there, and then the
    // buildings already placed.
    Vec3 hover = CellCorner(editor.hoverCell, 0.0f);
    DrawCellMarker(&hover, 1.0f, 1.0f);

    const int32_t b = editor.currentBuilding;
    // The index is checked against both the live count and the array's size, so neither a stale
    // selection nor an oversized count reads outside the table.
    if (b >= 0 && b < editorBuildingCount && b < MAX_EDITOR_BUILDINGS) {
        const EditorBuilding& e = editorBuildings[b];
        Vec3 minimum, size;
        GetBuildingFootprintBounds(editor.hoverCell.x, editor.hoverCell.y, editor.hoverCell.z, editor.rotation,
                                   e.sizeX - e.anchorX, e.sizeY - e.anchorZ, e.floors, &minimum, &size);
        // The box's bottom is set from the anchor instead of the helper's result: hovering at y 5
        // with anchorY 2 puts it at the height of cell 3.
        minimum.y = (float)(editor.hoverCell.y - e.anchorY) * EDITOR_CELL_SIZE;
        DrawWireBox(&minimum, size.x, size.y, size.z, 1.0f, 1.0f, 0.0f);
    }

    const int32_t count = buildingPlacementCount < 0                          ? 0
                          : buildingPlacementCount > MAX_BUILDING_PLACEMENTS ? MAX_BUILDING_PLACEMENTS
                                                                              : buildingPlacementCount;
    for (int32_t i = 0; i < count; i++) {
        const BuildingPlacement& p = buildingPlacements[i];
        Vec3 anchor = CellCorner(EditorCell{p.x, p.y, p.z}, 0.0f);
        // Magenta marks the one cell the placement is anchored to; the white box below shows the
        // bounds of the whole building.
        DrawWireBox(&anchor, EDITOR_CELL_SIZE, EDITOR_CELL_SIZE, EDITOR_CELL_SIZE, 1.0f, 0.0f, 1.0f);
        Vec3 minimum, size;
        GetBuildingPlacementBounds(i, &minimum, &size);
        DrawWireBox(&minimum, size.x, size.y, size.z, 1.0f, 1.0f, 1.0f);
    }
}

static void DrawSelectedCells()
{
    // Counts markers across all three loops, since each one is a batch and flush of its own. A
    // selection 32 cells long on each axis is still marked in full; the next cell ends the
    // function. With y outermost, a larger selection shows its lowest layers first.
    int marked = 0;
    // Both ends are included, so 2 to 4 covers three cells, and a minimum above its maximum marks
    // nothing.
    for (int32_t y = editor.selMin.y; y <= editor.selMax.y; y++)
        for (int32_t z = editor.selMin.z; z <= editor.selMax.z; z++)
            for (int32_t x = editor.selMin.x; x <= editor.selMax.x; x++) {
                if (marked++ >= EDITOR_MAX_MARKED_CELLS)
                    return;
                Vec3 corner = CellCorner(EditorCell{x, y, z}, EDITOR_MARKER_INSET);
                DrawCellMarker(&corner, 1.0f, 1.0f);
            }
}

static void DrawGuardPoints()
{
    Vec3 hover = CellCorner(editor.hoverCell, EDITOR_MARKER_INSET);
    DrawCellMarker(&hover, 1.0f, 1.0f);
    const MissionPointSet& set = missionPoints[0];
    const int32_t count = set.count < 0 ? 0 : set.count > MAX_MISSION_POINTS ? MAX_MISSION_POINTS : set.count;
    for (int32_t i = 0; i < count; i++) {
        const MissionPoint& g = set.points[i];
        const Vec3 at = {g.x, g.y, g.z};
        // One unit ahead along the guard's facing: -z at yaw 0.
        const Vec3 ahead = {g.x + std::sin(g.yaw), g.y, g.z - std::cos(g.yaw)};
        // The two spheres together show place and heading: at yaw 0 the second lies towards -z, at
        // a quarter turn towards +x.
        Sphere(at, 0.5f, 1.5f, 0.5f, 0.0f, 1.0f);
        Sphere(ahead, 0.5f, 1.5f, 0.5f, 0.0f, 1.0f);
    }
}

// Draws the edges with their lane lines as a single line batch, then the hovered cell and the
// nodes as spheres.
static void DrawStreetGraph()
{
    const int32_t nodes = cityNodeCount < 0 ? 0 : cityNodeCount > MAX_CITY_NODES ? MAX_CITY_NODES : cityNodeCount;
    const int32_t edges = cityEdgeCount < 0 ? 0 : cityEdgeCount > MAX_CITY_EDGES ? MAX_CITY_EDGES : cityEdgeCount;
    BeginBatch(BATCH_LINES);
    for (int32_t e = 0; e < edges; e++) {
        const CityEdge& edge = cityEdges[e];
        // Skips an edge that names a node outside the clamped table, as its ends could not be
        // looked up.
        if (edge.nodeA < 0 || edge.nodeA >= nodes || edge.nodeB < 0 || edge.nodeB >= nodes)
            continue;
        if (e == editorSelection[EDITOR_SELECTED_EDGE])
            SetBatchColor(1.0f, 1.0f, 1.0f, 1.0f);
        else
            SetBatchColor(1.0f, 0.0f, 1.0f, 1.0f);
        const CityNode& a = cityNodes[edge.nodeA];
        const CityNode& b = cityNodes[edge.nodeB];
        // (px, pz) is the unit vector across the street on the ground. An edge along +x has dx =
        // 10, dz = 0 and gives (0, 1), so widthA's lanes lie towards -z and widthB's towards +z.
        // Height is left out, which keeps the offset level on a slope. The cell units need no
        // scaling because the length divides out.
        const float dx = (float)(b.x - a.x), dz = (float)(b.z - a.z);
        const float length = std::sqrt(dx * dx + dz * dz);
        // Two nodes in the same column have length 0; the zero vector avoids the division and lets
        // the lane lines fall onto the centre line.
        const float px = length > 0 ? -dz / length : 0.0f;
        const float pz = length > 0 ? dx / length : 0.0f;
        const float ax = (float)a.x * EDITOR_CELL_SIZE, ay = (float)a.y * EDITOR_CELL_SIZE + EDITOR_STREET_LIFT,
                    az = (float)a.z * EDITOR_CELL_SIZE;
        const float bx = (float)b.x * EDITOR_CELL_SIZE, by = (float)b.y * EDITOR_CELL_SIZE + EDITOR_STREET_LIFT,
                    bz = (float)b.z * EDITOR_CELL_SIZE;
        Line(ax, ay, az, bx, by, bz);
        // Lane lines 2, 6, 10, ... units to each side: widthA on the -p side.
        for (int32_t side = 0; side < 2; side++) {
            const int32_t width = side == 0 ? edge.widthA : edge.widthB;
            const float sign = side == 0 ? -1.0f : 1.0f;
            // The second limit bounds the work for an edge whose stored width is too large; a
            // negative width draws no lanes.
            for (int32_t k = 0; k < width && k < MAX_CITY_EDGE_LANES; k++) {
                const float d = sign * (2.0f + 4.0f * (float)k);
                Line(ax + px * d, ay, az + pz * d, bx + px * d, by, bz + pz * d);
            }
        }
    }
    EndBatch();

    // The spheres wait until the line batch is flushed, because their colour relies on vertex
    // attribute 2 being disabled.
    Sphere(CellCorner(editor.hoverCell, 0.0f), 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    for (int32_t n = 0; n < nodes; n++) {
        const CityNode& c = cityNodes[n];
        const Vec3 at = CellCorner(EditorCell{c.x, c.y, c.z}, 0.0f);
        // Hover is tested before selection, so a selected node under the cursor shows the hover
        // colour.
        if (n == editorSelection[EDITOR_HOVER_NODE])
            Sphere(at, 1.0f, 1.0f, 0.75f, 0.75f, 1.0f);
        else if (n == editorSelection[EDITOR_SELECTED_NODE])
            Sphere(at, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        else
            Sphere(at, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f);
    }
}

void DrawEditorOverlay()
{
    // Blending serves the translucent plane and grid lines, and with culling off the plane shows
    // from both sides. Depth writes are off so that the guides leave the scene's depth values as
    // they were.
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(batchProgram.program);
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);

    DrawWorkPlane();
    switch (editor.mode) {
    case EDITOR_MODE_PLACE_BUILDING:
        DrawPlacementGuides();
        break;
    case EDITOR_MODE_SELECT_AREA:
        DrawSelectedCells();
        break;
    case EDITOR_MODE_STREET:
        DrawStreetGraph();
        break;
    case EDITOR_MODE_MISSION:
        DrawGuardPoints();
        break;
    default:
        break;
    }
    // Only the depth mask is put back: blending stays on and culling off for whatever draws next.
    // A mask left off would also keep glClear from clearing the depth buffer.
    glDepthMask(GL_TRUE);
}

// [SECTION] Texts

constexpr float EDITOR_TITLE_X = 512.0f;
constexpr float EDITOR_TITLE_Y = 4.0f;
constexpr float EDITOR_TITLE_SIZE = 24.0f;
constexpr float EDITOR_LABEL_X = 4.0f;
constexpr float EDITOR_LABEL_SIZE = 16.0f;
constexpr float EDITOR_BUILDING_TEXT_SIZE = 20.0f;
constexpr int EDITOR_HUD_FONT = 2;
constexpr unsigned EDITOR_TITLE_FLAGS = TEXT_CENTER_X | TEXT_SHADOW;

static void Title(const char* text)
{
    vl_ZDDrawText(text, EDITOR_TITLE_X, EDITOR_TITLE_Y, EDITOR_TITLE_SIZE, EDITOR_TITLE_FLAGS | TEXT_RAW, 1, 1, 1, 1);
}

// Draws one number inside a fixed text, where /i marks its place. TEXT_RAW is left out because the
// text must be read as a format, so pass only literals here, never a name or a path.
static void Label(const char* format, float y, int value)
{
    vl_ZDDrawText(format, EDITOR_LABEL_X, y, EDITOR_LABEL_SIZE, TEXT_SHADOW, 1, 1, 1, 1, value);
}

void DrawEditorHud()
{
    // The font is a global that all the texts below share, and it is still set after the return.
    currentFont = EDITOR_HUD_FONT;
    // The text holds a file path: drawn as it is, never as a format.
    if (const char* message = CurrentEditorMessage(vl_GetTicks())) {
        // A failed save halves green and blue, which turns the white message light red.
        const float g = editorMessage.failed ? 0.5f : 1.0f;
        vl_ZDDrawText(message, EDITOR_MESSAGE_X, EDITOR_MESSAGE_Y, EDITOR_MESSAGE_TEXT_SIZE,
                      EDITOR_TITLE_FLAGS | TEXT_RAW, 1, g, g, 1);
    }
    switch (editor.mode) {
    case EDITOR_MODE_PLACE_BUILDING: {
        Title("Place Building");
        const int32_t b = editor.currentBuilding;
        // Names come from the map's file names: drawn as they are, never as a format.
        if (b >= 0 && b < editorBuildingCount && b < MAX_EDITOR_BUILDINGS)
            vl_ZDDrawText(editorBuildings[b].name, EDITOR_LABEL_X, 400, EDITOR_BUILDING_TEXT_SIZE,
                          TEXT_SHADOW | TEXT_RAW, 1, 1, 1, 1);
        const int32_t p = editorSelection[EDITOR_PICKED_PLACEMENT];
        if (p >= 0 && p < buildingPlacementCount && p < MAX_BUILDING_PLACEMENTS) {
            // The stored name may fill its whole field without a terminator. The copy has one byte
            // more and starts zeroed, so it ends properly even then.
            char name[BUILDING_PLACEMENT_NAME_SIZE + 1] = {};
            for (int i = 0; i < BUILDING_PLACEMENT_NAME_SIZE && buildingPlacements[p].name[i]; i++)
                name[i] = buildingPlacements[p].name[i];
            vl_ZDDrawText(name, EDITOR_LABEL_X, 440, EDITOR_LABEL_SIZE, TEXT_SHADOW | TEXT_RAW, 1, 1, 1, 1);
            Label("/i", 456, p);
        }
        break;
    }
    case EDITOR_MODE_SELECT_AREA:
        Title("Select Area");
        Label("sectors:/i", 400, cityChunkCount);
        Label("type:/i", 420, editor.fillType);
        Label("x:/i", 256, editor.hoverCell.x);
        Label("y:/i", 272, editor.hoverCell.y);
        Label("z:/i", 288, editor.hoverCell.z);
        break;
    case EDITOR_MODE_STREET:
        Title("Street");
        // The labels show the tables' counts as they stand, while the drawing code clamps them to
        // the array sizes first.
        Label("intersectionnum:/i", 400, cityNodeCount);
        Label("streetnum:/i", 420, cityEdgeCount);
        break;
    case EDITOR_MODE_MISSION:
        Title("Mission");
        Label("numofguards:/i", 400, missionPoints[0].count);
        break;
    default:
        break;
    }
}
