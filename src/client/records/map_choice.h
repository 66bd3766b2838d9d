// The map the game is played on, as the game reset chooses it: the level
// generation enters data/<mapName>/ and takes the round map's variants when
// isRoundMap is set; the test course compares the name with "test2".
#pragma once

#include <cstdint>

constexpr int MAP_NAME_SIZE = 32;
// The map a practice game plays when none was chosen: the shipped city.
constexpr const char* PRACTICE_DEFAULT_MAP = "sample";

extern char mapName[MAP_NAME_SIZE];  // NUL-terminated
extern int32_t isRoundMap;           // 1 when mapName is "round"
