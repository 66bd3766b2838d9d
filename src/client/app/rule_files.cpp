// Game-mode rule files: config_round.txt, config_versus.txt, config_world.txt
// and debugconfig.txt.
#include "app/rule_files.h"

#include "app/settings_check.h"
#include "foundation/clamp.h"
#include "foundation/debug_console.h"
#include "foundation/platform.h"
#include "foundation/safe_file.h"
#include "foundation/text_file.h"
#include "net/listen_server.h"
#include "net/server_roster.h"
#include "rules/game_reset.h"
#include "rules/mode_services.h"
#include "rules/money_rules.h"

#include <climits>
#include <cstdio>
#include <cstring>

// The rule values that the Serialize functions load and save. CopyRuleSettingsToReset carries them
// on to the reset, mode and money settings, so a value changed here gets there only with the next
// call of it.
RoundConfig roundConfig;
VersusConfig versusConfig;
WorldConfig worldConfig;
int startPositions[3];

namespace {

// One row of a key table: the key with its "=" as it stands in the file, the global it fills, and
// the default stored there before the file is read. A row with just three values leaves its number
// unlimited.
struct IntKey {
    const char* key;
    int* value;
    int defaultValue;
    int low = INT_MIN;    // the range a loaded value is brought into (told
    int high = INT_MAX;   // with its line); the whole int range for most
};

// Room for the rows of one table in fileKeys; the longest, the world's, has 14. A row past the
// 16th would still be read and saved, but would be missing from the key list handed to
// LoadSettingsFile.
constexpr int RULE_KEYS_MAX = 16;

constexpr int PATH_SIZE = 1024;

// Returns 1 only when the whole path fitted. snprintf returns the length it wanted, without the
// terminator, so with a size of 1024 a path of 1023 characters passes and one of 1024, which was
// cut, gives 0.
int ProfilePath(char* out, int size, const char* name)
{
    int n = std::snprintf(out, (size_t)size, "%s/%s", profileDir, name);
    return n > 0 && n < size;
}

// Loads or saves one file of integer keys (and, for Versus, the map names).
// path may be null for a file that cannot be named: loading then keeps the
// defaults and saving writes nothing.
void SerializeRuleFile(int file, const char* path, const char* label, IntKey* keys, int keyCount, int saving,
                       int versusMaps, void (*limits)())
{
    // The keys are numbered from 1, so entry 0 of mapNames belongs to "map01=". fileKeys keeps
    // pointers into this array, which therefore has to outlive the load.
    char mapKeys[VERSUS_MAP_KEYS][16];
    for (int m = 0; m < VERSUS_MAP_KEYS; m++)
        std::snprintf(mapKeys[m], sizeof mapKeys[m], "map%02d=", m + 1);
    if (!saving) {
        // The defaults go in first, so a key that the file does not give ends up with its default
        // and not with the value of an earlier load.
        for (int i = 0; i < keyCount; i++)
            *keys[i].value = keys[i].defaultValue;
        const char* fileKeys[RULE_KEYS_MAX + VERSUS_MAP_KEYS];
        int fileKeyCount = 0;
        for (int i = 0; i < keyCount && i < RULE_KEYS_MAX; i++)
            fileKeys[fileKeyCount++] = keys[i].key;
        for (int m = 0; versusMaps && m < VERSUS_MAP_KEYS; m++)
            fileKeys[fileKeyCount++] = mapKeys[m];
        LoadSettingsFile(file, path, label, fileKeys, fileKeyCount);
        for (int i = 0; i < keyCount; i++) {
            const int line = ReadSettingInt(label, keys[i].key, keys[i].value);
            LimitSetting(label, line, keys[i].key, keys[i].value, keys[i].low, keys[i].high, "the rules' range");
        }
        for (int m = 0; versusMaps && m < VERSUS_MAP_KEYS; m++)
            ReadSettingText(label, mapKeys[m], versusConfig.mapNames[m], VERSUS_MAP_READ_SIZE);
        // Runs once all keys are in, and also covers fields that have no row in the table, such as
        // currentMap.
        limits();
        return;
    }
    if (!path)
        return;
    // A refusal leaves the file on disk as it was, and the values in memory stay in use.
    if (!SettingsFileMaySave(file)) {
        vl_debug_log("%s is not saved this run", label);
        return;
    }
    // Built in memory and saved whole: a failed save keeps the old rules.
    // Like every file of the per-user folder, readable by its owner only.
    SaveStream out;
    FILE* stream = ZDBeginSaveStream(&out);
    for (int i = 0; i < keyCount; i++)
        SerializeConfigInt(keys[i].value, keys[i].key, stream, 1);
    for (int m = 0; versusMaps && m < VERSUS_MAP_KEYS; m++)
        SerializeConfigString(versusConfig.mapNames[m], mapKeys[m], VERSUS_MAP_NAME_SIZE, stream, 1);
    limits();
    ZDFinishSaveStream(&out, path, SAVE_MODE_PRIVATE);
}

// Turns a path that did not fit into null, which SerializeRuleFile takes as a file that cannot be
// named. A cut path could otherwise name some other file.
const char* RulePath(char* out, int size, const char* name) { return ProfilePath(out, size, name) ? out : nullptr; }

// The same bounds stand in the key table of SerializeRoundConfig, and the two must be changed
// together. The round time is in minutes: it is copied unscaled into roundMinutes.
void RoundLimits()
{
    roundConfig.roundtime = Clamp(roundConfig.roundtime, ROUND_TIME_MIN, ROUND_TIME_MAX);
    roundConfig.teamdamage = Clamp(roundConfig.teamdamage, 0, TEAM_DAMAGE_MAX);
}

// currentMap is not a key of the file, so no row limits it and this clamp is what keeps it inside
// mapNames.
void VersusLimits()
{
    versusConfig.roundtime = Clamp(versusConfig.roundtime, ROUND_TIME_MIN, ROUND_TIME_MAX);
    versusConfig.teamdamage = Clamp(versusConfig.teamdamage, 0, TEAM_DAMAGE_MAX);
    // The map in play always names an entry of the list.
    versusConfig.currentMap = Clamp(versusConfig.currentMap, 0, VERSUS_MAP_CAPACITY - 1);
}

// Traffic is bounded on both sides, crimekick only from below, which matches the INT_MAX in its
// row.
void WorldLimits()
{
    worldConfig.traffic = Clamp(worldConfig.traffic, 0, TRAFFIC_MAX);
    if (worldConfig.crimekick < CRIME_KICK_MIN)
        worldConfig.crimekick = CRIME_KICK_MIN;
}

} // namespace

// Copies one way, from the rule structs outwards, so the three files have to be loaded first.
// After ClearRuleConfigs alone it would hand out zeros for everything but the crime limit for
// respawning, which has its own fallback.
void CopyRuleSettingsToReset()
{
    resetSettings.roundStartCash = roundConfig.startcash;
    resetSettings.roundWeekly = roundConfig.weekly;
    resetSettings.roundTeamDamage = roundConfig.teamdamage;
    resetSettings.versusStartCash = versusConfig.startcash;
    resetSettings.versusTeamDamage = versusConfig.teamdamage;
    resetSettings.versusMapIndex = versusConfig.currentMap;
    resetSettings.versusMoveDelay = versusConfig.movedelay;
    worldStartCash = worldConfig.startcash;
    hostWorldMinCash = worldConfig.mincash;
    hostShowJoinExit = worldConfig.showjoinexit;
    // Zero is the state before the file was read: nobody could respawn.
    resetSettings.worldCrimeNoSpawn = worldConfig.crimenospawn > 0 ? worldConfig.crimenospawn : DEFAULT_CRIME_NO_SPAWN;
    // Stops at the smaller of the two counts. The precision keeps the read inside the source name
    // even if that has no terminator, and snprintf cuts the copy to the size of its destination.
    for (int m = 0; m < VERSUS_MAP_COUNT && m < VERSUS_MAP_CAPACITY; m++)
        std::snprintf(resetSettings.versusMaps[m], sizeof resetSettings.versusMaps[m], "%.*s",
                      (int)sizeof versusConfig.mapNames[m] - 1, versusConfig.mapNames[m]);

    // The modes and the money rules read their own copies while a game runs.
    modeSettings.roundMinutes = roundConfig.roundtime;
    modeSettings.versusMinutes = versusConfig.roundtime;
    modeSettings.versusAllowRespawn = versusConfig.allowrespawn;
    modeSettings.worldTraffic = worldConfig.traffic;
    modeSettings.worldCrimeNoBuy = worldConfig.crimenobuy;
    modeSettings.worldRespawnTeam = worldConfig.respawnteam;
    moneySettings.crimeCivCiv = worldConfig.crimecivciv;
    moneySettings.crimeCivTeam = worldConfig.crimecivteam;
    moneySettings.crimeTeamCiv = worldConfig.crimeteamciv;
    moneySettings.crimeTeamTeam = worldConfig.crimeteamteam;
    moneySettings.crimeTeamTeamInBase = worldConfig.crimeteamteaminbase;
    moneySettings.crimeKick = worldConfig.crimekick;
    moneySettings.roundBonusRatio = roundConfig.bonusratio;
    moneySettings.versusBonusRatio = versusConfig.bonusratio;
}

// Loads when saving is 0 and saves otherwise, as the other three Serialize functions do. The row
// count passed below has to match the table: too small drops the last keys, too large reads past
// its end.
void SerializeRoundConfig(int saving)
{
    IntKey keys[] = {
        {"roundtime=", &roundConfig.roundtime, 10, ROUND_TIME_MIN, ROUND_TIME_MAX},
        {"startcash=", &roundConfig.startcash, 250},
        {"weekly=", &roundConfig.weekly, 0},
        {"bonusratio=", &roundConfig.bonusratio, 1},
        {"teamdamage=", &roundConfig.teamdamage, 50, 0, TEAM_DAMAGE_MAX},
    };
    char path[PATH_SIZE];
    SerializeRuleFile(SETTINGS_FILE_ROUND, RulePath(path, sizeof path, ROUND_CONFIG_FILE_NAME),
                      ROUND_CONFIG_FILE_NAME, keys, 5, saving, 0, RoundLimits);
}

void SerializeVersusConfig(int saving)
{
    IntKey keys[] = {
        {"allowrespawn=", &versusConfig.allowrespawn, 0},
        {"startcash=", &versusConfig.startcash, 250},
        {"roundtime=", &versusConfig.roundtime, 5, ROUND_TIME_MIN, ROUND_TIME_MAX},
        {"movedelay=", &versusConfig.movedelay, 0},
        {"bonusratio=", &versusConfig.bonusratio, 1},
        {"teamdamage=", &versusConfig.teamdamage, 50, 0, TEAM_DAMAGE_MAX},
    };
    // Has to come before SerializeRuleFile, so that names given by the file replace these two. The
    // map names have no rows in the table; the versusMaps argument of 1 brings them in.
    if (!saving) {
        // Entries 1 and 2 have defaults; the rest keep what they hold (empty
        // at start-up).
        std::snprintf(versusConfig.mapNames[0], VERSUS_MAP_NAME_SIZE, "versus");
        std::snprintf(versusConfig.mapNames[1], VERSUS_MAP_NAME_SIZE, "versus2");
    }
    char path[PATH_SIZE];
    SerializeRuleFile(SETTINGS_FILE_VERSUS, RulePath(path, sizeof path, VERSUS_CONFIG_FILE_NAME),
                      VERSUS_CONFIG_FILE_NAME, keys, 6, saving, 1, VersusLimits);
}

void SerializeWorldConfig(int saving)
{
    // Only traffic and crimekick carry a range. A crimenospawn of 0 or less is kept here as loaded
    // and replaced by the default only when CopyRuleSettingsToReset passes it on.
    IntKey keys[] = {
        {"traffic=", &worldConfig.traffic, 128, 0, TRAFFIC_MAX},
        {"crimecivciv=", &worldConfig.crimecivciv, 100},
        {"crimecivteam=", &worldConfig.crimecivteam, 200},
        {"crimeteamciv=", &worldConfig.crimeteamciv, 50},
        {"crimeteamteam=", &worldConfig.crimeteamteam, 0},
        {"crimeteamteaminbase=", &worldConfig.crimeteamteaminbase, 100},
        {"crimevscriminal=", &worldConfig.crimevscriminal, 20},
        {"crimenobuy=", &worldConfig.crimenobuy, 200},
        {"crimenospawn=", &worldConfig.crimenospawn, 500},
        {"crimekick=", &worldConfig.crimekick, 1000, CRIME_KICK_MIN, INT_MAX},
        {"startcash=", &worldConfig.startcash, 1000},
        {"mincash=", &worldConfig.mincash, 500},
        {"showjoinexit=", &worldConfig.showjoinexit, 1},
        {"respawnteam=", &worldConfig.respawnteam, 0},
    };
    char path[PATH_SIZE];
    SerializeRuleFile(SETTINGS_FILE_WORLD, RulePath(path, sizeof path, WORLD_CONFIG_FILE_NAME),
                      WORLD_CONFIG_FILE_NAME, keys, 14, saving, 0, WorldLimits);
}

// Works without SerializeRuleFile: the file is named without the profile folder, its values have
// no limits, and saving does not ask SettingsFileMaySave.
void SerializeDebugConfig(int saving)
{
    IntKey keys[] = {
        {"startposition0=", &startPositions[0], 1508},
        {"startposition1=", &startPositions[1], 62},
        {"startposition2=", &startPositions[2], 1472},
    };
    if (!saving) {
        for (IntKey& k : keys)
            *k.value = k.defaultValue;
        // The reads below get neither a path nor a stream, so they depend on the text loaded here;
        // another load must not come between.
        LoadTextFile(DEBUG_CONFIG_FILE_NAME);
        for (IntKey& k : keys)
            SerializeConfigInt(k.value, k.key, nullptr, 0);
        return;
    }
    SaveStream out;
    FILE* file = ZDBeginSaveStream(&out);
    for (IntKey& k : keys)
        SerializeConfigInt(k.value, k.key, file, 1);
    ZDFinishSaveStream(&out, DEBUG_CONFIG_FILE_NAME, SAVE_MODE_SHARED);
}

// Zeroes the values and empties every map name, including the entries from the third on, which a
// load leaves alone when the file does not name them. Load the files again before copying the
// rules out.
void ClearRuleConfigs()
{
    std::memset(&roundConfig, 0, sizeof roundConfig);
    std::memset(&versusConfig, 0, sizeof versusConfig);
    std::memset(&worldConfig, 0, sizeof worldConfig);
    std::memset(startPositions, 0, sizeof startPositions);
}
