// What the world editor shows while it is on: 3D guides drawn into the world
// frame (the work plane and its grid, building boxes, the selected cells,
// the street graph and the guard points) and the mode's texts on the
// virtual screen. Both only read the editor state and the city tables.
#pragma once

#include "foundation/math.h"

constexpr float EDITOR_PLANE_HALF_SIZE = 256.0f;  // the work plane square is 512 units across
constexpr int EDITOR_GRID_HALF_LINES = 64;        // grid lines each side of the cursor's cell
constexpr float EDITOR_MARKER_EDGE = 4.25f;       // a cell marker encloses its cell from corner - 0.125
constexpr float EDITOR_MARKER_INSET = 0.125f;
constexpr float EDITOR_STREET_LIFT = 0.25f;       // street lines sit above the node height
constexpr int EDITOR_SPHERE_LEVEL = 2;            // unit sphere split twice
// The most cells of a selection that get a marker in one frame (a 32-cell cube).
constexpr int EDITOR_MAX_MARKED_CELLS = 32768;

// The editor's 3D guides; called by the world frame after the scene, the
// effects and the items, with the world view's matrices current.
void DrawEditorOverlay();

// Where the last save's message stands: centred under the mode's title.
constexpr float EDITOR_MESSAGE_X = 512.0f;
constexpr float EDITOR_MESSAGE_Y = 40.0f;
constexpr float EDITOR_MESSAGE_TEXT_SIZE = 20.0f;

// The mode's title and labels on the 1024 x 576 virtual screen, and the
// last save's message while it is fresh.
void DrawEditorHud();

// The 12 edges of an axis-aligned box in colour (r, g, b, 1); flushes the batch.
void DrawWireBox(const Vec3* minimum, float sizeX, float sizeY, float sizeZ, float r, float g, float b);

// The 12 edges of a one-cell cube from the corner in colour (0, g, b, 1); flushes the batch.
void DrawCellMarker(const Vec3* minimum, float g, float b);
