// The world editor's view of the current map, made once the assets are
// loaded: the editor camera's start, no selection, and the list of the map's
// building files with every city placement linked to its entry.
#pragma once

#include <cstdint>

constexpr int MAX_EDITOR_BUILDINGS = 1024;
constexpr int EDITOR_BUILDING_NAME_SIZE = 64;
constexpr int EDITOR_SELECTION_COUNT = 4;
constexpr int EDITOR_CAMERA_VIEW = 2;

struct EditorBuilding
{
    char name[EDITOR_BUILDING_NAME_SIZE];  // file name without its extension
    int32_t sizeX, sizeY, floors;
    int32_t anchorX, anchorY, anchorZ;
};

extern EditorBuilding editorBuildings[MAX_EDITOR_BUILDINGS];
extern int32_t editorBuildingCount;
// The world editor's four selection indices; -1 none.
extern int32_t editorSelection[EDITOR_SELECTION_COUNT];

// Places the editor camera at (512, 64, 768), clears the selections, lists
// data/<mapName>/building/*.wkb (at most 1024, byte order, names cut at the
// first dot), reads each header into editorBuildings and sets the
// buildingIndex of every city placement of that name. A map name that is not
// a plain name gives an empty list. The map folder and the working folder
// are as before afterwards.
void PrepareClientWorld();
