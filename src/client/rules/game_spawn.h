// The objects a game starts with: the tail of the game reset.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int PRACTICE_OPPONENT = 1;
constexpr int PRACTICE_TRAFFIC_CARS = 128;
constexpr int PRACTICE_OPEN_DOORS = 3;  // corporations 0..2
constexpr int UNIFORM_TABLE_SIZE = 6;

// One loose item of the practice table: type, offset along z from the
// table's row, height above the ground, and its set-up.
enum PracticeItemSetup
{
    PRACTICE_ITEM_PLAIN,
    PRACTICE_ITEM_COMPUTER,
    PRACTICE_ITEM_MEMO,
    PRACTICE_ITEM_NEWSPAPER,
    PRACTICE_ITEM_RADIO_CHANNEL_1,
    PRACTICE_ITEM_PHONE_1111,
    PRACTICE_ITEM_PHONE_2222,
    PRACTICE_ITEM_PHONE_3333,
    PRACTICE_ITEM_CASH_BILLS,
};

struct PracticeItem
{
    int32_t type;
    int32_t zOffset;
    float height;
    int32_t setup;
};

// A kit item put into a slot of the spawned human.
struct KitItem
{
    int32_t type;
    int32_t slot;
};

extern const int32_t uniformTableA[UNIFORM_TABLE_SIZE];
extern const int32_t uniformTableB[UNIFORM_TABLE_SIZE];
extern const PracticeItem practiceItems[];
extern const int practiceItemCount;
extern const KitItem practiceKit[];
extern const int practiceKitCount;
extern const char practiceMemoText[];

extern int32_t practiceVehicle;    // the practice player's car, -1 none
extern Vec3 levelStartPoint;       // the level's start point (spectator camera)

// The practice computer's drive: a file system of the practice capacity
// holding SNAKE.EXE; the computer keeps no drive when none is free.
void GivePracticeComputerDrive(int item);

// Where player i of a Practice game stands on the current map.
Vec3 PracticePlayerPosition(int i);

// How far the practice layout moves on a city that does not reach the
// fixed practice place: to the middle of the level's spawn area, one unit
// above the ground found there (the spawn area's own height without any).
// On a city that covers the place only up or down, to one unit above the
// ground under it; (0, 0, 0) on the test course and without streets.
Vec3 PracticeShift();

// Creates the objects of the mode in gameMode (Practice, Solo on the host),
// opens the doors the mode opens, and tells the clients every player.
void SpawnGameObjects();

// Item creation as the spawn uses it: the item of the type at the place,
// no velocity; -1 when none was made.
int SpawnItem(int type, const Vec3* position, const Mat3* rotation);
// City traffic: n cars on random streets (none without streets).
void SpawnRandomTraffic(int n);

// practiceVehicle and levelStartPoint back to none.
void ResetGameSpawn();
