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

// A bot player's memory beside its Player record (same index).
struct BotMemory
{
    int32_t botKind;        // the slot kind: 1 chases without needing a line of sight
    float homeHeading;
    float lookYaw;
    int32_t targetCount;
    int32_t bestTarget;     // entry to attack; 0 when none is remembered
    BotTarget targets[MAX_BOT_TARGETS];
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

// Clears the bot memory.
void ResetBotTables();
