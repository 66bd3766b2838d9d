// Level generation: GenerateWorld (game/level_generation.h) turns the map folder data/<mapName>/ (city
// file, world archive, build blocks, a few pictures) into the level the game
// is played on: the street graph, the city's block map (streets,
// intersections, hand-built cells, placed buildings), the land heightmap and
// mask under them, the terrain around them, the city's textures and the
// meshes of every changed brick.
//
// Three variants, by the values the game reset sets before the call:
// GAME_MODE_SOLO places one test building instead of a city; the round map
// takes its building kinds from other names and leaves the land unraised and
// the terrain unshaped; "test2" adds four item-set cells.
//
// The map's files are named relative to the map folder (world/map_folder.h);
// the process's current folder is never changed. A map name that is not a
// safe file name (world/binary_io.h) is never used as a folder: the level is
// then built from no files at all.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/solo_rebuild.h"
#include "world/city_file.h"

constexpr float WATER_LEVEL = 23.0f;
constexpr int MAX_RACE_CHECKPOINTS = MAX_CITY_POINTS;
constexpr int GENERATED_MAP_NAME_SIZE = 32;

// The box in which the game rules place arriving players.
struct SpawnArea
{
    Vec3 origin;
    Vec3 size;  // (16, 4, 16)
};

// The race rules' checkpoints: a copy of the city file's points.
struct RaceCheckpoints
{
    int32_t count;
    Vec3 points[MAX_RACE_CHECKPOINTS];
};

extern int32_t worldReady;     // 1 once a level is built
extern float waterLevel;       // height of the water surface, world units
extern int32_t cityItemSetIndex[MAX_CITY_ITEM_SET_NAMES];  // city item-set name -> loaded item set
extern SpawnArea spawnArea;
extern RaceCheckpoints raceCheckpoints;
// The city textures the current map brings (CityTexture numbers from 4 on).
extern int32_t usedCityTextures[256];
extern int32_t usedCityTextureCount;
// The map whose level was generated last ("" before the first).
extern char generatedMapName[GENERATED_MAP_NAME_SIZE];

// The world's steps of the level generation, which the game's sequence
// (game/level_generation.cpp) runs in this order, with the street navigation
// graph, the texture array's layers, the sign textures and the city map
// texture between them. World memory (world/world_memory.h) must be set up.

// 1 when a GL context is current: the GPU steps (textures, meshing, the
// land-mask texture, sign textures) run only then, so the level's tables can
// also be built headless.
int32_t LevelOnGpu();
// From the map's files to the street geometry: the land cleared, the world
// archive and the city file, the build blocks and block types, the fixed and
// city textures and the geometry pools (GPU), the terrain heights and land
// mask, the empty city block map, the street graph (a city) or the solo
// building, the city's item sets, and a city's street and intersection
// blocks and street geometry. 1 for a city (whose navigation graph comes
// next), 0 for a solo game.
int32_t StartLevelGeneration();
// A city's hand-built cells, texture names, placed buildings and style
// cells; then the world archive closed, the terrain heightfield and its
// meshes, the spawn area and the race checkpoints.
void PlaceLevelCity();
// The changed bricks' meshes and the land-mask texture (GPU only).
void MeshLevel();
// The map folder left and worldReady set.
void FinishLevelGeneration();

// The game reset's test: 1 when the level is kept (mapName is the map
// generated last, the level is of the same kind, a city or a solo game's
// building of the same name, and worldReady is set; its props' run-time
// state and item spawns are then reset and the brick quarter meshes dropped
// for rebuilding), otherwise 0 with worldReady cleared.
int32_t KeepLevel();
// Records mapName (and the solo building) as the level generated last.
void RecordGeneratedLevel();

// The map's files opened as the level generation reads them: the map folder
// data/<mapName> entered (world/map_folder.h) and its world archive opened
// as archive 0. 0, with nothing opened, when the map name is not a safe file
// name. The solo rebuild reads the map's files again between the two.
int32_t OpenLevelFiles();
// Closes archive 0 and leaves the map folder.
void CloseLevelFiles();

// The solo game's building (soloBuildingName) read from the open map files
// and written into the block map where and as the level generation puts it;
// it takes over the level's one building record. The generation places it,
// and F5 in a solo game places it again from its edited files.
void PlaceSoloBuilding();

// One step of the generation: the hand-built cells of every city chunk into
// the chunk's own block map (a first autotile piece becomes the piece whose
// open sides are the cell's empty authored neighbours) and their item-set
// cells with the loaded item sets' numbers (cityItemSetIndex).
void PlaceCityChunkCells();

// The building kind of a placed building's name: 0..5 the corporation
// offices, 10 lab, 11 car dealer, 12 bank, 13 suit shop, 14 gun shop, 16
// burger bar, 9 any other (the round map knows other names).
int32_t BuildingKindForName(const char* name, int roundMap);

// Everything this file, the street graph, the building turn and tiles and
// the placement records hold, back to the start-up state.
void ResetLevelGeneration();
