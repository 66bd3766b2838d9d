// Level start. In World mode every office computer gets a drive with the
// mission and decrypter programs, listed in its corporation's record, and
// every laboratory is numbered with empty drives for its computers; the
// test world only numbers the laboratories; every mode writes the landmarks.
#include "rules/offices_setup.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/debug_console.h"
#include "records/file_system.h"
#include "rules/corporation.h"
#include "rules/game_rules.h"
#include "sim/data_streams.h"
#include "sim/game_state.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// Only the first laboratoryCount entries are in use; each one's index is the labNumber of its
// building.
Laboratory laboratories[MAX_LABORATORIES];
int32_t laboratoryCount;
Landmark landmarks[LANDMARK_COUNT];
int32_t landmarkCount;

namespace {

const Landmark LANDMARK_TABLE[LANDMARK_COUNT] = {
    {{1718.0f, 46.0f, 1262.0f}, "Hondo Park"},
    {{1778.0f, 30.0f, 1006.0f}, "Rio Granary"},
    {{1470.0f, 50.0f, 1494.0f}, "Isle of Burgers"},
    {{1282.0f, 62.0f, 1534.0f}, "Park above the Kamel Building"},
    {{1674.0f, 66.0f, 1510.0f}, "City Museum"},
    {{1346.0f, 38.0f, 1298.0f}, "The Mall"},
    {{1606.0f, 26.0f, 1166.0f}, "Gas Station"},
    {{1546.0f, 38.0f, 1278.0f}, "Red Cube Park"},
};

// Numbers the laboratory building b; -1 when the list is full.
int NumberLaboratory(int b)
{
    // A building that finds the list full keeps its labNumber unchanged.
    if (laboratoryCount >= MAX_LABORATORIES)
        return -1;
    // Building and laboratory record point at each other, through labNumber and building.
    const int l = laboratoryCount++;
    placedBuildings[b].labNumber = l;
    laboratories[l].building = b;
    laboratories[l].projectCount = 0;
    laboratories[l].useCount = 0;
    laboratories[l].officeCount = 0;
    return l;
}

void SetUpOffice(PlacedBuilding* b)
{
    const int k = b->corporation;
    if (!IsCorporationIndex(k))
        return;
    Corporation* c = &corporations[k];
    // The list starts over with each office building set up, so drives of an earlier level do not
    // linger in it.
    c->officeFileSystemCount = 0;
    for (int i = 0; i < b->computerCount && i < MAX_BUILDING_COMPUTERS; i++) {
        const int fs = CreateFileSystem(FILE_SYSTEM_CAPACITY_OFFICE);
        // Stored even when negative, so the computer does not keep a drive index from before.
        b->computers[i].fileSystem = fs;
        if (fs < 0)
            continue;
        AddDriveFile(fs, 0, "MISSION.EXE", 0);
        AddDriveFile(fs, 0, "DECRYPT.EXE", 0);
        // Once the record is full, further computers still get their drive and programs; the drive
        // is just not listed.
        if (c->officeFileSystemCount < CORPORATION_OFFICE_FILE_SYSTEMS)
            c->officeFileSystems[c->officeFileSystemCount++] = fs;
    }
}

void SetUpLaboratory(int index)
{
    // The number may be -1 when the list is full. The computers still get drives then, but there
    // is no record to list them in.
    const int l = NumberLaboratory(index);
    PlacedBuilding* b = &placedBuildings[index];
    for (int i = 0; i < b->computerCount && i < MAX_BUILDING_COMPUTERS; i++) {
        const int fs = CreateFileSystem(FILE_SYSTEM_CAPACITY_OFFICE);
        b->computers[i].fileSystem = fs;
        if (fs < 0 || l < 0)
            continue;
        Laboratory* lab = &laboratories[l];
        if (lab->officeCount < LABORATORY_OFFICES)
            lab->offices[lab->officeCount++] = fs;
    }
}

// The landmark table names places of one particular city. On a city whose
// streets do not reach a landmark, the landmark moves to a street corner
// spread over the city (the drops and the minimap then stay on the map).
void FitLandmarksToCity()
{
    // The count is limited to the table size, and without intersections the landmarks stay where
    // the table puts them.
    const int n = intersectionCount < MAX_INTERSECTIONS ? intersectionCount : MAX_INTERSECTIONS;
    if (n <= 0)
        return;
    Vec3 lo = intersections[0].position;
    Vec3 hi = lo;
    // Builds the box around the intersections in x and z only; height plays no part in the test
    // below.
    for (int i = 1; i < n; i++) {
        const Vec3 p = intersections[i].position;
        lo.x = p.x < lo.x ? p.x : lo.x;
        lo.z = p.z < lo.z ? p.z : lo.z;
        hi.x = p.x > hi.x ? p.x : hi.x;
        hi.z = p.z > hi.z ? p.z : hi.z;
    }
    int moved = 0;
    for (int l = 0; l < LANDMARK_COUNT; l++) {
        Vec3* p = &landmarks[l].position;
        // Edges count as inside. A landmark within the box keeps its place, however far the
        // nearest street is.
        if (p->x >= lo.x && p->x <= hi.x && p->z >= lo.z && p->z <= hi.z)
            continue;
        // Spreads the landmarks evenly over the intersection list: with 40 intersections, landmark
        // 3 goes to 3 * 40 / 8 = 15. Since l is below LANDMARK_COUNT, the index stays below n.
        // With fewer intersections than landmarks, several can share a corner.
        const Vec3 corner = intersections[(l * n) / LANDMARK_COUNT].position;
        *p = Vec3{corner.x, corner.y + 1.0f, corner.z};
        moved++;
    }
    if (moved > 0)
        vl_debug_log("Landmarks: %d of %d lie outside this city's streets; placed at street corners", moved,
                     LANDMARK_COUNT);
}

}  // namespace

int AddDriveFile(int fileSystem, int32_t content, const char* name, int32_t directory)
{
    if (fileSystem < 0 || fileSystem >= MAX_FILE_SYSTEMS)
        return 0;
    FileSystem* fs = &fileSystems[fileSystem];
    // A full drive refuses the file and returns 0; existing files are never overwritten.
    if (fs->fileCount < 0 || fs->fileCount >= FILE_SYSTEM_MAX_FILES)
        return 0;
    ComputerFile* f = &fs->files[fs->fileCount++];
    f->contentId = content;
    // Zeroing first and copying at most one byte less than the field keeps the name terminated; a
    // longer name is cut.
    std::memset(f->name, 0, sizeof f->name);
    std::strncpy(f->name, name, sizeof f->name - 1);
    f->directory = directory;
    return 1;
}

void SetupCorporationOffices()
{
    laboratoryCount = 0;
    // Without a building table this part is skipped, but the landmarks below are still written.
    if (placedBuildings && (gameMode == GAME_MODE_TEST_WORLD || gameMode == GAME_MODE_WORLD)) {
        for (int i = 0; i < placedBuildingCount && i < MAX_PLACED_BUILDINGS; i++) {
            PlacedBuilding* b = &placedBuildings[i];
            if (b->kind == BUILDING_LAB) {
                if (gameMode == GAME_MODE_WORLD)
                    SetUpLaboratory(i);
                else
                    NumberLaboratory(i);
            } else if (b->kind == BUILDING_OFFICE && gameMode == GAME_MODE_WORLD) {
                SetUpOffice(b);
            }
        }
    }
    // Copied afresh from the constant table at each level start, so positions moved for one city
    // do not carry over to the next. The fitting has to follow, since it works on this copy.
    for (int i = 0; i < LANDMARK_COUNT; i++)
        landmarks[i] = LANDMARK_TABLE[i];
    landmarkCount = LANDMARK_COUNT;
    FitLandmarksToCity();
}

void ResetOfficesSetup()
{
    ZDClearTable(laboratories, sizeof laboratories);
    laboratoryCount = 0;
    std::memset(landmarks, 0, sizeof landmarks);
    landmarkCount = 0;
}
