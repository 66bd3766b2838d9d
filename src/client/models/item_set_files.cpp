// Item set and mission map files.
#include "models/item_set_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/invariant.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/utility.h"
#include "models/model_file_blocks.h"
#include "records/item.h"
#include "records/item_sets.h"

MissionMap missionMaps[MAX_MISSION_MAPS];

// Name, position (three floats) and orientation (nine floats): 112 bytes. It must match the fields
// StreamItemSetFile streams.
constexpr int ITEM_SET_ENTRY_BYTES = 64 + 12 + 36;
constexpr int ITEM_SET_LIST = 3;  // scratch directory list used by the scan
// The largest files: a version word, a count and the records at capacity.
constexpr int64_t ITEM_SET_FILE_MAX_BYTES = 4 + 4 + (int64_t)ITEM_SET_MAX_ENTRIES * ITEM_SET_ENTRY_BYTES;
constexpr int64_t MISSION_FILE_MAX_BYTES = 4 + 4 + (int64_t)MISSION_MAX_GUARDS * 16;

// Forms "data/<folder>/<fileName>" for a plain file name; 0 (logged) for
// anything else, so a name from a data file can never leave its folder.
static int DataPath(char* path, size_t size, const char* folder, const char* fileName)
{
    if (fileName == nullptr || !IsSafeFileName(fileName)) {
        LogWorldFileProblem("%s: refused the file name \"%.64s\"", folder, fileName ? fileName : "");
        return 0;
    }
    const int n = std::snprintf(path, size, "data/%s/%s", folder, fileName);
    // snprintf returns the length it needed, so n >= size means a cut path, which is refused
    // instead of opened under a different name.
    return n > 0 && (size_t)n < size;
}

// [SECTION] Item sets

int StreamItemSetFile(BinaryStream* s, ItemSet* set)
{
    // The same calls read and write, so the order of the fields here is the file layout in both
    // directions. typeIndex is not streamed; after a read ResolveItemSetTypes has to rebuild it
    // from the name.
    const int32_t entries = StreamCount(s, &set->entryCount, ITEM_SET_MAX_ENTRIES, ITEM_SET_ENTRY_BYTES);
    for (int e = 0; e < entries; e++) {
        ItemSetEntry* entry = &set->entries[e];
        StreamName(s, entry->typeName, ITEM_SET_RECORD_NAME_SIZE);
        StreamVec3(s, &entry->position);
        for (float& m : entry->orientation.m)
            StreamFloat32(s, &m);
    }
    return !s->error;
}

static void ResolveItemSetTypes(ItemSet* set)
{
    for (int e = 0; e < set->entryCount; e++) {
        ItemSetEntry* entry = &set->entries[e];
        // An unknown name must not spawn whatever type the record held.
        entry->typeIndex = -1;
        // The loop does not stop at the first match: with one name on types 3 and 9, the entry
        // ends at 9.
        for (int t = 0; t < ITEM_SET_NAMED_TYPES; t++)
            if (std::strcmp(entry->typeName, itemTypes[t].name) == 0)
                entry->typeIndex = t;
    }
}

void LoadItemSet(int n, const char* fileName)
{
    VL_ASSERT_INDEX(n, MAX_ITEM_SETS);
    ItemSet* set = &itemSets[n];
    char path[128];
    const char* why = nullptr;
    FILE* file = DataPath(path, sizeof path, "itemset", fileName) ? OpenDataFile(path, ITEM_SET_FILE_MAX_BYTES, &why)
                                                                   : nullptr;
    // why can be set only once path has been formed; a name DataPath refused is logged there and
    // leaves path unwritten.
    if (why)
        LogFileRefusal("Item set", path, why);
    if (file != nullptr) {
        BinaryStream s;
        BeginFileReader(&s, file, -1);
        // Reading it is still needed to bring the stream to the entry count.
        ReadStreamInt32(&s);  // the version word is not compared
        // Read into a copy: a refused file changes no entry.
        ItemSet* copy = (ItemSet*)std::malloc(sizeof(ItemSet));
        VL_ASSERT(copy != nullptr);
        *copy = *set;
        if (StreamItemSetFile(&s, copy) && !s.error) {
            set->entryCount = copy->entryCount;
            // The whole array goes back; because copy began as *set, entries beyond the file's
            // count keep their old contents.
            std::memcpy(set->entries, copy->entries, sizeof set->entries);
        } else {
            LogFileRefusal("Item set", path, StreamProblem(&s));
        }
        std::free(copy);
        std::fclose(file);
    }
    ResolveItemSetTypes(set);
}

// Callback for SaveStreamedRecord. It puts the version word in front, which StreamItemSetFile
// leaves to its callers.
static int WriteItemSetFile(BinaryStream* s, void* record)
{
    WriteStreamInt32(s, ITEM_SET_FILE_VERSION);
    return StreamItemSetFile(s, (ItemSet*)record);
}

int SaveItemSet(int n, const char* fileName, int overwrite)
{
    VL_ASSERT_INDEX(n, MAX_ITEM_SETS);
    char path[128];
    if (!DataPath(path, sizeof path, "itemset", fileName))
        return 0;
    if (!overwrite && ZDIsRegularFile(path))
        return 0;
    return SaveStreamedRecord(path, WriteItemSetFile, &itemSets[n]);
}

// qsort hands over whole fixed-size records, each starting with its name, so the pointers serve
// directly as strings.
static int CompareNameRecords(const void* a, const void* b)
{
    return ZDCompareNames((const char*)a, (const char*)b);
}

int LoadItemSets()
{
    // Has to come first: it sets itemSetCount to 4, and the files are loaded from that record on.
    BuildBuiltInItemSets();
    const int listed = ListFiles("data/itemset/*.wis", ITEM_SET_LIST, 0);
    typedef char Name[SHORT_DIRECTORY_NAME_SIZE];
    Name* names = (Name*)std::calloc(DIRECTORY_LIST_CAPACITY, sizeof(Name));
    VL_ASSERT(names != nullptr);
    int count = 0;
    for (int i = 0; i < listed && i < DIRECTORY_LIST_CAPACITY; i++) {
        std::memcpy(names[count], shortDirectoryLists[ITEM_SET_LIST].names[i], SHORT_DIRECTORY_NAME_SIZE);
        // The last byte is forced to NUL so that the comparison and the search for a dot end
        // inside the record.
        names[count][SHORT_DIRECTORY_NAME_SIZE - 1] = 0;
        count++;
    }
    // Whole names are sorted before the cut ("a-b.wis" before "a.wis").
    std::qsort(names, (size_t)count, sizeof(Name), CompareNameRecords);
    for (int i = 0; i < count; i++) {
        // "desk.wis" becomes "desk", which serves as the set's name; the load below appends .wis
        // again.
        char* dot = std::strchr(names[i], '.');
        if (dot != nullptr)
            *dot = 0;
    }

    // The files follow the built-in sets; a name past the table is dropped.
    for (int i = 0; i < count; i++) {
        const int n = itemSetCount;
        if (n >= MAX_ITEM_SETS) {
            vl_debug_log("itemset: more than %d item sets, %s and later ignored", MAX_ITEM_SETS, names[i]);
            break;
        }
        ItemSet* set = &itemSets[n];
        std::snprintf(set->name, sizeof set->name, "%s", names[i]);
        char fileName[SHORT_DIRECTORY_NAME_SIZE + 8];
        std::snprintf(fileName, sizeof fileName, "%s.wis", names[i]);
        LoadItemSet(n, fileName);
        // Counts the record even when its file was refused, so the file at place i of the sorted
        // names sits at record 4 + i.
        itemSetCount = n + 1;
    }
    std::free(names);
    return count;
}

// [SECTION] Mission maps

int StreamMissionFile(BinaryStream* s, MissionMap* map)
{
    // Each guard takes 16 bytes: three position floats and the heading.
    const int32_t guards = StreamCount(s, &map->guardCount, MISSION_MAX_GUARDS, 16);
    for (int g = 0; g < guards; g++) {
        StreamVec3(s, &map->guards[g].position);
        StreamFloat32(s, &map->guards[g].heading);
    }
    return !s->error;
}

void LoadMissionFile(int n, const char* fileName)
{
    VL_ASSERT_INDEX(n, MAX_MISSION_MAPS);
    char path[128];
    const char* why = nullptr;
    FILE* file = DataPath(path, sizeof path, "mission", fileName) ? OpenDataFile(path, MISSION_FILE_MAX_BYTES, &why)
                                                                   : nullptr;
    if (file == nullptr) {
        if (why)
            LogFileRefusal("Mission", path, why);
        return;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    // Unlike an item set, a file with another version word is passed over here without a log line.
    if (ReadStreamInt32(&s) == MISSION_FILE_VERSION && !s.error) {
        // Filled only by the file, unlike the copy in LoadItemSet, so after a load only the guards
        // below guardCount carry meaning.
        MissionMap* copy = (MissionMap*)std::malloc(sizeof(MissionMap));
        VL_ASSERT(copy != nullptr);
        if (StreamMissionFile(&s, copy))
            missionMaps[n] = *copy;
        else
            LogFileRefusal("Mission", path, StreamProblem(&s));
        std::free(copy);
    }
    std::fclose(file);
}

// Writes the version word that LoadMissionFile checks before it reads the body.
static int WriteMissionFile(BinaryStream* s, void* record)
{
    WriteStreamInt32(s, MISSION_FILE_VERSION);
    return StreamMissionFile(s, (MissionMap*)record);
}

int SaveMissionFile(int n, const char* fileName)
{
    VL_ASSERT_INDEX(n, MAX_MISSION_MAPS);
    char path[128];
    if (!DataPath(path, sizeof path, "mission", fileName))
        return 0;
    return SaveStreamedRecord(path, WriteMissionFile, &missionMaps[n]);
}

void ResetMissionMaps()
{
    // Zero bytes give a guardCount of 0, which is an empty map.
    std::memset(missionMaps, 0, sizeof missionMaps);
}
