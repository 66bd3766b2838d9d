// Building placement: writing the tiled working building into a block map,
// and the records the rest of the game keeps of the placed buildings that
// matter to it (offices and the special buildings). PlaceBuilding is the last
// of the four steps (prepare, turn, tile, place); SetCorporationDoors opens
// and closes an office's garage door when its game event is played.
//
// A tile at floor f, row r, column c goes to the block-map cell
// (x + c, y + f, z + r); a cell is 4 world units.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// Building kinds, from the building's name (the level generation) or given
// by the caller: 0..5 the office of corporation 0..5.
constexpr int32_t BUILDING_KIND_OFFICE_LAST = 5;
constexpr int32_t BUILDING_KIND_PLAIN = 9;
constexpr int32_t BUILDING_KIND_LAB = 10;
constexpr int32_t BUILDING_KIND_CAR_DEALER = 11;
constexpr int32_t BUILDING_KIND_BANK = 12;
constexpr int32_t BUILDING_KIND_SUIT_SHOP = 13;
constexpr int32_t BUILDING_KIND_GUN_SHOP = 14;
constexpr int32_t BUILDING_KIND_BURGER_BAR = 16;

// PlacedBuilding.kind values.
constexpr int32_t BUILDING_OFFICE = 1;
constexpr int32_t BUILDING_CAR_DEALER = 3;
constexpr int32_t BUILDING_LAB = 4;
constexpr int32_t BUILDING_SUIT_SHOP = 5;
constexpr int32_t BUILDING_BANK = 6;
constexpr int32_t BUILDING_GUN_SHOP = 8;
constexpr int32_t BUILDING_BURGER_BAR = 9;

constexpr int MAX_PLACED_BUILDINGS = 2047;
constexpr int MAX_PLACED_POINT_GROUPS = 64;
constexpr int MAX_PLACED_POINTS = 64;
constexpr int MAX_SHOP_OFFERS = 16;
constexpr int MAX_BUILDING_COMPUTERS = 260;

// The fixture word of a closed garage door on `side` (shape 6, the side in
// the quarter-turn bits).
constexpr int32_t GARAGE_DOOR_FIXTURE_SHAPE = 6;
constexpr int32_t GARAGE_DOOR_SIDE_STEP = 1024;

// The frame that carries a point of the unturned building (4 units per cell,
// from its grid's corner) into the world: origin + x row0 + y row1 + z row2.
struct BuildingFrame
{
    Vec3 origin;
    Mat3 orientation;
};

// A group of guard or mission points of a lab, in world coordinates.
struct PlacedPointGroup
{
    Vec3 origin;   // the world image of the group's first point
    int32_t turns; // the placement's quarter turns, 0..3
    int32_t pointCount;
    Vec3 points[MAX_PLACED_POINTS];
};

// An item a shop sells; the shop code numbers offers from 1.
struct ShopOffer
{
    int32_t type;
    int32_t price;
    int32_t extra;
};

// The cell of an item-set cell holding a computer.
struct BuildingComputer
{
    int32_t x, y, z;
    int32_t fileSystem;  // given by the game rules at level start
};

struct PlacedBuilding
{
    int32_t kind;                 // BUILDING_OFFICE, BUILDING_LAB, ...
    Vec3 position;                // offices, labs, car dealers: the frame origin; others 4 x the corner cell
    Mat3 orientation;             // offices, labs, car dealers: the frame's
    Vec3 boxMin, boxMax;          // world box of building box 0
    int32_t streetA, streetB;     // the streets at the nearest intersection, -1 none
    int32_t corporation;          // offices: 0..5; -1 for every other kind
    int32_t labNumber;            // labs: numbered by the game rules
    int32_t pointGroupCount;
    PlacedPointGroup pointGroups[MAX_PLACED_POINT_GROUPS];
    Vec3 objectivePoint;          // offices and labs
    int32_t offerCount;
    ShopOffer offers[MAX_SHOP_OFFERS];
    int32_t carSpawnSlot;
    Vec3 carSpawnPoint;           // car dealers: where a bought car appears
    int32_t computerCount;
    BuildingComputer computers[MAX_BUILDING_COMPUTERS];
};

// The placed buildings of the level, in placement order (heap, zeroed; null
// until the first placement).
extern PlacedBuilding* placedBuildings;
extern int32_t placedBuildingCount;

// The building being placed: its frame (set by the level generation before
// each placement).
extern BuildingFrame buildingFrame;

// Writes buildingTiles (floors x rows x columns, the wall row and column
// beyond them read for the walls) into block map `map` with tile (0, 0, 0)
// at cell (x, y, z), raises the land under the anchor floor and, for an
// office or a special building, records it. kind: building kind; turns: the
// placement's quarter turns (0..3; only the low two bits count).
void PlaceBuilding(int map, int x, int y, int z, int columns, int rows, int floors, int kind, int turns);

// Opens (open non-zero: removes the door fixtures) or closes the garage door
// of corporation 0..5; any other corporation number is ignored.
void SetCorporationDoors(int32_t corporation, int32_t open);

// No placed buildings, table freed, frame cleared (start-up state).
void ResetPlacedBuildings();
