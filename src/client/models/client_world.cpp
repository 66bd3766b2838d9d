// The editor's building list.
#include "models/client_world.h"

#include <cstdio>
#include <cstring>

#include "foundation/platform.h"
#include "records/camera_views.h"
#include "records/map_choice.h"
#include "world/binary_io.h"
#include "world/building_file.h"
#include "world/city_file.h"
#include "world/map_folder.h"

// Builds the editor's list of building files for the current map and links city placements to it.
// PrepareClientWorld resets the camera and selection, lists the files, then reads them one by one
// through the shared loadedBuilding record, copying size and anchor into the entry of the same
// index. The city placements must already be loaded, because their buildingIndex is set during
// this pass.
EditorBuilding editorBuildings[MAX_EDITOR_BUILDINGS];
int32_t editorBuildingCount;
int32_t editorSelection[EDITOR_SELECTION_COUNT];

constexpr int BUILDING_SCAN_LIST = 2;  // scratch directory list of the scan

void PrepareClientWorld()
{
    cameraViews[EDITOR_CAMERA_VIEW].x = 512.0f;
    cameraViews[EDITOR_CAMERA_VIEW].y = 64.0f;
    cameraViews[EDITOR_CAMERA_VIEW].z = 768.0f;
    for (int32_t& s : editorSelection)
        s = -1;
    // Zeroed before the early returns, so a missing or refused map name leaves an empty list.
    editorBuildingCount = 0;
    // No map chosen yet (start-up before any game): nothing to list.
    if (mapName[0] == 0)
        return;
    if (!IsSafeFileName(mapName)) {
        LogWorldFileProblem("editor: refused the map name \"%.32s\"", mapName);
        return;
    }
    char folder[MAP_FOLDER_SIZE];
    char pattern[MAP_FOLDER_SIZE + 32];
    std::snprintf(folder, sizeof folder, "data/%s", mapName);
    std::snprintf(pattern, sizeof pattern, "%s/building/*.wkb", folder);
    // Sorted byte-wise by the listing; names too long for a slot are skipped.
    const int listed = ListFiles(pattern, BUILDING_SCAN_LIST, 0);
    // Clamped at both ends: a negative result counts as 0, and 1500 files give 1024 entries.
    const int count = listed < MAX_EDITOR_BUILDINGS ? (listed > 0 ? listed : 0) : MAX_EDITOR_BUILDINGS;

    // The building reader names its files relative to the map folder.
    char previousFolder[MAP_FOLDER_SIZE];
    // A copy of the text, taken before SetMapFolder changes the folder, so that it can be put back
    // at the end.
    std::snprintf(previousFolder, sizeof previousFolder, "%s", MapFolder());
    SetMapFolder(folder);
    for (int i = 0; i < count; i++) {
        char name[EDITOR_BUILDING_NAME_SIZE];
        std::snprintf(name, sizeof name, "%s", shortDirectoryLists[BUILDING_SCAN_LIST].names[i]);
        char* dot = std::strchr(name, '.');
        if (dot != nullptr)
            *dot = 0;
        LoadBuildingFile(&loadedBuilding, name, 1);
        EditorBuilding* e = &editorBuildings[i];
        std::memcpy(e->name, name, sizeof e->name);
        e->sizeX = loadedBuilding.sizeX;
        e->sizeY = loadedBuilding.sizeY;
        e->floors = loadedBuilding.floors;
        e->anchorX = loadedBuilding.anchorX;
        e->anchorY = loadedBuilding.anchorY;
        e->anchorZ = loadedBuilding.anchorZ;
        // Every placement of this name gets the index, since one building can stand in several
        // places. If two files shorten to the same name, the later one wins; placements without a
        // match keep their old index.
        for (int p = 0; p < buildingPlacementCount && p < MAX_BUILDING_PLACEMENTS; p++)
            if (std::strncmp(buildingPlacements[p].name, name, sizeof buildingPlacements[p].name) == 0)
                buildingPlacements[p].buildingIndex = i;
    }
    editorBuildingCount = count;
    SetMapFolder(previousFolder);
}
