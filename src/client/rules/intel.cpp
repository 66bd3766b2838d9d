// Intel documents.
#include "rules/intel.h"

#include <cstdio>
#include <cstring>

#include "foundation/game_random.h"
#include "items/item.h"
#include "items/item_types.h"
#include "records/file_system.h"
#include "rules/corporation.h"
#include "rules/file_contents.h"
#include "rules/file_trades.h"
#include "rules/mission_spawns.h"
#include "rules/mode_helpers.h"
#include "rules/offices_setup.h"
#include "sim/data_streams.h"
#include "sim/game_tick.h"
#include "vehicles/vehicle.h"
#include "world/building_placement.h"
#include "world/street_graph.h"

// Composes a short text about one file-trade project for a corporation, stores it as file content
// and gets it to the players on a disk or in a car. WriteIntelDocument runs the chain: PickProject
// chooses the subject, the sentence pickers fill a buffer in a drawn order, the content is claimed
// and shuffled, and one of the two delivery helpers builds the memo that is finally posted. Most
// choices draw from the shared game generator, so adding, dropping or reordering a draw changes
// the later ones. The document counter numbers the file names until ResetIntel clears it.
int32_t intelDocumentCount;

namespace {

constexpr int DOCUMENT_SIZE = 1024;
constexpr int MEMO_SIZE = 1024;

const char* StreetName(int32_t street)
{
    return street >= 0 && street < streetCount ? streets[street].name : "";
}

// Adds text at the terminator already in out, so the buffer must start as a valid string; the
// callers begin with "". Text that does not fit is cut at size - 1 characters, and a full buffer
// is left as it is.
void Append(char* out, int size, const char* text)
{
    const size_t used = std::strlen(out);
    if (used + 1 >= (size_t)size)
        return;
    std::snprintf(out + used, (size_t)size - used, "%s", text);
}

// Picks a candidate project for the corporation; -1 when none fits.
int PickProject(int corporation)
{
    // The two minima are taken separately over all projects, and a candidate must meet both. If
    // project 0 has count 0 and state 1 while project 1 has count 2 and state 0, the minima are 0
    // and 0, no project matches, and the result is -1.
    int32_t minCount = 256;
    int32_t minState = 256;
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++) {
        const int32_t count = fileTradeProjects[p].corporations[corporation].intelCount;
        if (count < minCount)
            minCount = count;
        if (fileTradeProjects[p].state < minState)
            minState = fileTradeProjects[p].state;
    }
    // Once every project has reached state 1 or more, there is nothing left to write about.
    if (minState >= 1)
        return -1;
    int candidates[FILE_TRADE_PROJECTS];
    int n = 0;
    for (int p = 0; p < FILE_TRADE_PROJECTS; p++)
        if (fileTradeProjects[p].corporations[corporation].intelCount == minCount &&
            fileTradeProjects[p].state == minState)
            candidates[n++] = p;
    if (n == 0)
        return -1;
    int p = candidates[0];
    // Prefers a candidate on which some corporation with members has an offer above zero. Each try
    // costs one draw; when all tries miss, the last candidate drawn is used anyway.
    for (int t = 0; t < INTEL_PICK_TRIES; t++) {
        p = candidates[vl_rand() % n];
        for (int k = 0; k < CORPORATION_COUNT; k++)
            if (corporations[k].memberCount > 0 && fileTradeProjects[p].corporations[k].offer > 0)
                return p;
    }
    return p;
}

// Needs laboratoryCount above zero, because the draw is taken modulo it; WriteIntelDocument checks
// this first. The memo is written even if no disk could be made, and its street names are empty
// when the lab has no placed building.
void DeliverInLobby(int content, const char* fileName, char* memo)
{
    const int lab = vl_rand() % laboratoryCount;
    const int b = laboratories[lab].building;
    const PlacedBuilding* building = placedBuildings && b >= 0 ? &placedBuildings[b] : nullptr;
    const Vec3 at = building ? building->position : Vec3{0.0f, 0.0f, 0.0f};
    const Mat3 r = ModeIdentity();
    const int disk = vl_CreateItem(ITEM_BLUE_DISK, &at, nullptr, &r);
    if (disk >= 0) {
        const int fs = CreateFileSystem(FILE_SYSTEM_CAPACITY_DISK);
        items[disk].fileSystem = fs;
        AddDriveFile(fs, content, fileName, 0);
    }
    char text[MEMO_SIZE];
    std::snprintf(text, sizeof text,
                  "We have intercepted communications\nThe disk with the info in the lobby of the lab at\n%s and %s\n"
                  "Filename: %s",
                  building ? StreetName(building->streetA) : "", building ? StreetName(building->streetB) : "",
                  fileName);
    Append(memo, MEMO_SIZE, text);
}

// The two streets naming the corner at a route street's first end; false
// when either is missing.
bool CornerNames(int32_t street, const char** a, const char** b)
{
    if (street < 0 || street >= streetCount)
        return false;
    const int32_t i = streets[street].intersectionA;
    if (i < 0 || i >= intersectionCount)
        return false;
    const Intersection* x = &intersections[i];
    // Slots 0 and 2 supply the first name and slots 1 and 3 the second, with the later slot used
    // only when the earlier one is -1. With streets {-1, 5, 8, -1} the corner is named by 8 and 5.
    const int32_t sa = x->streets[0] != -1 ? x->streets[0] : x->streets[2];
    const int32_t sb = x->streets[1] != -1 ? x->streets[1] : x->streets[3];
    if (sa == -1 || sb == -1)
        return false;
    *a = StreetName(sa);
    *b = StreetName(sb);
    return true;
}

// Spawns the car first and reads the route from its driver, so the memo describes the trip the car
// really has. Returns false with the memo untouched when there is no driver or no route; a missing
// corner name only drops its own line.
bool DeliverByCar(int content, const char* fileName, char* memo)
{
    const int32_t expiry = worldClock + INTEL_CAR_EXPIRY;
    const int d = SpawnIntelCar(fileName, content, expiry);
    if (d < 0 || d >= MAX_AI_DRIVERS || aiDrivers[d].routeLength < 1)
        return false;
    const AIDriver* driver = &aiDrivers[d];
    Append(memo, MEMO_SIZE, "There is in a town car driving around the city with\nvaluable information.\n");
    char line[256];
    const char* a = nullptr;
    const char* b = nullptr;
    if (CornerNames(driver->route[0].street, &a, &b)) {
        Append(memo, MEMO_SIZE, "The car will be driving from ");
        std::snprintf(line, sizeof line, "%s and %s\n", a, b);
        Append(memo, MEMO_SIZE, line);
    }
    const int last = driver->routeLength - 1 < MAX_ROUTE_ENTRIES ? driver->routeLength - 1 : MAX_ROUTE_ENTRIES - 1;
    if (CornerNames(driver->route[last].street, &a, &b)) {
        Append(memo, MEMO_SIZE, "to ");
        std::snprintf(line, sizeof line, "%s and %s.\n", a, b);
        Append(memo, MEMO_SIZE, line);
    }
    // The clock runs 216000 ticks to the hour and 3600 to the minute, and PM starts at 12 * 216000
    // = 2592000. An expiry of 2916000 gives 13 % 12 = 1 and 810 % 60 = 30, printed as 1:30 PM.
    int32_t hour = (expiry / 216000) % 12;
    if (hour == 0)
        hour = 12;
    std::snprintf(line, sizeof line, "This mission expires at %d:%02d %s.\n", hour, (expiry / 3600) % 60,
                  expiry > 2591999 ? "PM" : "AM");
    Append(memo, MEMO_SIZE, line);
    return true;
}

}  // namespace

void PickLabSentence(char* out, int size, const char* streetA, const char* streetB)
{
    // These strings are used as formats, so each must keep exactly two %s, and the modulus below
    // must match the number of entries.
    static const char* const s[3] = {"the laboratory at %s and %s has the data. ",
                                     "the lab at %s and %s has made great strides. ",
                                     "we are increasing development at the %s and %s laboratory. "};
    std::snprintf(out, (size_t)size, s[vl_rand() % 3], streetA, streetB);
}

void PickProjectSentence(char* out, int size, const char* projectName)
{
    static const char* const s[3] = {"project %s has made progress in many areas. ",
                                     "there are new developments in the %s project. ",
                                     "the %s project will revolutionize the industry. "};
    std::snprintf(out, (size_t)size, s[vl_rand() % 3], projectName);
}

void PickValueSentence(char* out, int size)
{
    static const char* const s[2] = {"this project is extremely high value. ", "this is a high priority project. "};
    std::snprintf(out, (size_t)size, "%s", s[vl_rand() % 2]);
}

void PickChatterSentence(char* out, int size)
{
    static const char* const s[4] = {"we are now adding coversheets to tps reports. ",
                                     "the company picnic is next saturday. ", "next friday is hawaiian shirt day. ",
                                     "we need to create more synergy. "};
    std::snprintf(out, (size_t)size, "%s", s[vl_rand() % 4]);
}

void PickFileSentence(char* out, int size, const char* fileWord)
{
    static const char* const s[3] = {"the data is stored in the file %s. ", "the file named %s contains the data. ",
                                     "the secret info is located in %s. "};
    std::snprintf(out, (size_t)size, s[vl_rand() % 3], fileWord);
}

void DrawIntelSentenceOrder(int order[3])
{
    order[0] = 0;
    order[1] = 1;
    order[2] = 2;
    // Swapping keeps the array a permutation of 0, 1, 2 whatever is drawn; i equal to j changes
    // nothing. From (0, 1, 2), drawing 0 and 2 gives (2, 1, 0). The number of draws is fixed at
    // two per pass.
    for (int n = 0; n < INTEL_ORDER_SWAPS; n++) {
        const int i = vl_rand() % 3;
        const int j = vl_rand() % 3;
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
}

void WriteIntelDocument(int corporation)
{
    if (!IsCorporationIndex(corporation))
        return;
    const int p = PickProject(corporation);
    if (p < 0)
        return;
    int order[3];
    DrawIntelSentenceOrder(order);
    FileTradeProject* project = &fileTradeProjects[p];
    // Counting the document here makes PickProject favour the corporation's other projects next
    // time, since it looks for the lowest count.
    project->corporations[corporation].intelCount++;
    corporationPools[corporation].words[POOL_INTEL_COUNTDOWN] = INTEL_COUNTDOWN_AFTER_DOCUMENT;
    char document[DOCUMENT_SIZE] = "";
    char sentence[INTEL_SENTENCE_SIZE];
    for (int slot : order) {
        // Slot 2 is the only place where the high-value project shows: it gets the value sentence,
        // while the others get harmless chatter.
        if (slot == 0)
            PickLabSentence(sentence, sizeof sentence, project->labStreets[0], project->labStreets[1]);
        else if (slot == 1)
            PickProjectSentence(sentence, sizeof sentence, project->name);
        else if (p == highValueProject)
            PickValueSentence(sentence, sizeof sentence);
        else
            PickChatterSentence(sentence, sizeof sentence);
        Append(document, DOCUMENT_SIZE, sentence);
    }
    const int content = ClaimFileContent();
    if (content < 0)
        return;
    SetFileContentText(content, document);
    ShuffleComputerAlphabet(content);
    intelDocumentCount++;
    char fileName[32];
    // The counter was raised just before, so the first document after a reset is INTEL01.CDE.
    std::snprintf(fileName, sizeof fileName, "INTEL%02d.CDE", intelDocumentCount);
    char memo[MEMO_SIZE] = "";
    // A level without laboratories has no lobby: the document goes by car.
    const bool byDisk = (vl_rand() & 1) != 0;
    // The coin was already drawn, so a level without laboratories uses up the same draw as one
    // that has them.
    if (byDisk && laboratoryCount > 0) {
        DeliverInLobby(content, fileName, memo);
    } else if (!DeliverByCar(content, fileName, memo)) {
        return;
    }
    CreateInternalMemo(corporation, memo);
}

void ResetIntel()
{
    intelDocumentCount = 0;
}
