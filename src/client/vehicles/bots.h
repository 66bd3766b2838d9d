// Bots: computer-controlled players placed in the city as guards. A bot
// spawn slot makes its bot while a player's human is near and removes it when
// none is; a killed bot keeps its slot quiet for a while.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "sim/player.h"

constexpr float BOT_SPAWN_NEAR = 96.0f;
constexpr float BOT_SPAWN_RANGE = 104.0f;
constexpr int32_t BOT_RESPAWN_TICKS = 18000;
// Each slot looks for players once in this many ticks, the slots spread over them.
constexpr int32_t BOT_SLOT_PERIOD = 32;
// A bot's gender, uniform switch and clothing look.
constexpr int32_t BOT_LOOK_WORDS[3] = {1, 2, 1};
constexpr int MAX_BOT_TARGETS = 16;
constexpr float BOT_SIGHT_RANGE = 128.0f;
constexpr float BOT_TARGET_MAX_CONFIDENCE = 16.0f;
constexpr float BOT_TARGET_DECAY = 0.96875f;
constexpr float BOT_TARGET_FORGET = 0.875f;
constexpr float BOT_TARGET_CHOICE = 8.0f;
constexpr int32_t BOT_TARGET_TIMER = 600;
// Guard weapons: a 9mm or an MP5, each with three magazines.
constexpr int32_t BOT_GUN_9MM = 11;
constexpr int32_t BOT_GUN_MP5 = 7;
constexpr int32_t BOT_MAGAZINES = 3;

// An enemy a bot has seen.
struct BotTarget
{
    int32_t human;
    Vec3 estimate;      // smoothed point to aim at
    float confidence;   // 0..16: +1 per sighting, decays by 31/32 per update
    int32_t timer;      // BOT_TARGET_TIMER when made
};

// The street part of a walking-route entry; the entry's point is the bot
// player's waypoint of the same index (Player.botWaypoints), which the bot
// control walks to in turn.
struct WalkStep
{
    int32_t street;     // -1 for a point off the streets (a vehicle's door)
    int32_t direction;  // slot the street was left by (a chosen step keeps 1 for slots 2 and 3, else 0)
    int32_t side;       // direction of travel: 0 from end 0 to end 1, 1 back
    int32_t word;       // which pavement, drawn at random
    int32_t turn;       // -1 or +1 at the entry's end when the next turns, else 0
};

// Walking routes are at most this long when built in one go.
constexpr int WALK_ROUTE_BUILD_LIMIT = 32;
// The bot stands at a door when its pelvis is this near.
constexpr float WALK_DOOR_REACH = 1.0f;
// A vehicle slower than this lets its bot passenger out at the route's end.
constexpr float WALK_LEAVE_SPEED = 1.0f / 30.0f;
// Draws of a random exit before a walking step gives up.
constexpr int WALK_STEP_DRAWS = 512;
// The Intersections whose x cells steer the walking routes across the city.
constexpr int WALK_ROUTE_COLUMN = 115;
constexpr int WALK_STEP_COLUMN = 4;

// A bot player's memory beside its Player record (same index).
struct BotMemory
{
    int32_t botKind;        // the slot kind: 1 chases without needing a line of sight
    float homeHeading;
    float lookYaw;
    int32_t targetCount;
    int32_t bestTarget;     // entry to attack; 0 when none is remembered
    BotTarget targets[MAX_BOT_TARGETS];
    // The walking route's street entries (its points and position are the
    // player's patrol waypoints), the Intersection cells it heads for, the
    // Intersection it has reached and the vehicle it walks to (-1 none).
    WalkStep walkSteps[MAX_BOT_WAYPOINTS];
    int32_t walkTarget[2];
    int32_t walkIntersection;
    int32_t wantedVehicle;
};

extern BotMemory botMemory[MAX_PLAYERS];

// The per-tick slot pass (host, running round, after the traffic step):
// spawns, despawns and notices deaths.
void UpdateBotSpawnSlots();

// Creates the slot's bot player and human; on any failure the slot is left
// empty and nothing is kept. Returns 0.
int SpawnBot(int slot);

// Makes every item the human carries (and the first item inside each) expire.
void DiscardCarriedItems(int human);

// Keeps the bot's memory of the enemies it can see; runs every other tick
// per bot.
void UpdateBotTargets(int player, int human);

// Releases a bot's player record (no-op for an index not in use).
void ReleaseBotPlayer(int player);

// Replaces the bot's walking route with one along the streets from the given
// street (left by slot `direction`, walked in `side`) toward the
// Intersection of walkTarget, at most WALK_ROUTE_BUILD_LIMIT entries, each
// ending on the pavement at the far end of its street.
void BuildWalkingRoute(int player, int street, int direction, int side);

// Adds the route entry after the current one: at the Intersection ahead, the
// exit toward walkTarget (a new random target once it is reached).
void ChooseWalkingStep(int player);

// Walks the bot to the door of its wanted vehicle and gets in, then out
// again at the end of its route once the vehicle stands.
void WalkBotToVehicle(int player, int human);

// Clears the bot memory.
void ResetBotTables();
