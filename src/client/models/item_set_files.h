// Files of the item sets (data/itemset/*.wis) and of the mission maps
// (data/mission/*): readers and writers sharing one layout function each.
//
// Item set file:    version (1), entryCount (<= 32),
//                   entryCount x {typeName[64], position xyz, 3 orientation rows}
// Mission map file: version (1), guardCount (<= 256),
//                   guardCount x {position xyz, heading}
//
// File names must be plain names ([A-Za-z0-9_.-], at most 31 characters, no
// leading dot); they are looked up in their folder under "data" without a
// change of the working folder.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "models/item_sets.h"
#include "world/binary_io.h"

constexpr int32_t ITEM_SET_FILE_VERSION = 1;
constexpr int32_t MISSION_FILE_VERSION = 1;
constexpr int ITEM_SET_NAMED_TYPES = 46;  // item types 0..45 carry names
constexpr int MAX_MISSION_MAPS = 16;
constexpr int MISSION_MAX_GUARDS = 256;

struct MissionGuard
{
    Vec3 position;
    float heading;  // radians
};

struct MissionMap
{
    int32_t guardCount;
    MissionGuard guards[MISSION_MAX_GUARDS];
};

extern MissionMap missionMaps[MAX_MISSION_MAPS];

// Reads or writes an item set file's body from or into set (the type index
// is not part of the file). 0 with the stream's error set for a bad count or
// a short file.
int StreamItemSetFile(BinaryStream* s, ItemSet* set);

// Reads data/itemset/<fileName> into itemSets[n] and resolves each entry's
// type name against item types 0..45 (exact text; the highest-numbered match
// wins; -1 when none matches). A missing or refused file leaves the entries
// as they were (a refusal logs one line); the names are resolved either way.
void LoadItemSet(int n, const char* fileName);

// Writes itemSets[n] to data/itemset/<fileName>; with overwrite 0 an existing
// file is kept as it is. 1 when the file was written.
int SaveItemSet(int n, const char* fileName, int overwrite);

// Builds the four built-in sets, then lists data/itemset/*.wis, sorts the
// whole names byte-wise, cuts each at its first dot and loads each into the
// next record after them; itemSetCount ends as the number of records in use.
// The item type names must be set first. Returns the number of names found.
int LoadItemSets();

// Reads or writes a mission map's body (after its version word).
int StreamMissionFile(BinaryStream* s, MissionMap* map);

// Reads data/mission/<fileName> into missionMaps[n]. A missing file, another
// version word or a bad file leaves the record as it was.
void LoadMissionFile(int n, const char* fileName);

// Writes missionMaps[n] to data/mission/<fileName>, replacing the file.
int SaveMissionFile(int n, const char* fileName);

// Every mission map empty.
void ResetMissionMaps();
