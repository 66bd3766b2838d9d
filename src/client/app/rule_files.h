#pragma once

// The rules of the three game modes a host can tune, kept beside config.txt
// in the per-user folder: config_round.txt (Round, mode 3),
// config_versus.txt (Versus, mode 7) and config_world.txt (World, mode 4),
// plus debugconfig.txt (three start coordinates; nothing calls its reader or
// writer). Same line format as config.txt. Loaded and saved only through
// SerializeConfig, in the order World, Round, Versus.

constexpr int VERSUS_MAP_KEYS = 8;        // "map01=" .. "map08=" in the file
constexpr int VERSUS_MAP_CAPACITY = 32;   // entries of the list (chat commands may address up to 32)
constexpr int VERSUS_MAP_NAME_SIZE = 64;
constexpr int VERSUS_MAP_READ_SIZE = 30;  // at most 29 characters read
constexpr int ROUND_TIME_MIN = 1;
constexpr int ROUND_TIME_MAX = 60;
constexpr int TEAM_DAMAGE_MAX = 200;
constexpr int TRAFFIC_MAX = 512;
constexpr int CRIME_KICK_MIN = 1;

#define ROUND_CONFIG_FILE_NAME "config_round.txt"
#define VERSUS_CONFIG_FILE_NAME "config_versus.txt"
#define WORLD_CONFIG_FILE_NAME "config_world.txt"
#define DEBUG_CONFIG_FILE_NAME "debugconfig.txt"

struct RoundConfig {
    int roundtime;   // minutes, 1..60
    int startcash;
    int weekly;
    int bonusratio;
    int teamdamage;  // percent, 0..200
};

struct VersusConfig {
    int allowrespawn;
    int startcash;
    int roundtime;   // minutes, 1..60
    int movedelay;
    int bonusratio;
    int teamdamage;  // percent, 0..200
    int currentMap;  // index of the map in play; not in the file
    char mapNames[VERSUS_MAP_CAPACITY][VERSUS_MAP_NAME_SIZE];
};

struct WorldConfig {
    int traffic;     // 0..512
    int crimecivciv;
    int crimecivteam;
    int crimeteamciv;
    int crimeteamteam;
    int crimeteamteaminbase;
    int crimevscriminal;
    int crimenobuy;
    int crimenospawn;
    int crimekick;   // at least 1
    int startcash;
    int mincash;
    int showjoinexit;
    int respawnteam;
};

extern RoundConfig roundConfig;
extern VersusConfig versusConfig;
extern WorldConfig worldConfig;
extern int startPositions[3];   // debugconfig.txt

// 0 loads (defaults, then the file, then the limits), 1 saves (then applies
// the limits to the values in memory). The files are in profileDir, except
// debugconfig.txt, which is in the working directory.
void SerializeRoundConfig(int saving);
void SerializeVersusConfig(int saving);
void SerializeWorldConfig(int saving);
void SerializeDebugConfig(int saving);

// Copies what the game reset reads (start cash, weekly rounds, team damage,
// the Versus map list and index, move delay, respawn crime limit) into its settings.
void CopyRuleSettingsToReset();

// Every record to zero (the state before the first load).
void ClearRuleConfigs();
