// The one entry through which every game starts: ends the running game,
// fixes the map for the mode, brings the entity and rules tables back to
// their start values, keeps or regenerates the level and spawns the mode's
// objects.
#include "rules/game_reset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "collision/hull_traces.h"
#include "foundation/debug_console.h"
#include "foundation/game_random.h"
#include "foundation/safe_file.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "records/bullets.h"
#include "records/debris.h"
#include "records/file_system.h"
#include "records/screen_slot.h"
#include "records/voice.h"
#include "render/debris_lists.h"
#include "render/light_state.h"
#include "rules/corporation.h"
#include "rules/game_log.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/map_choice.h"
#include "rules/missions.h"
#include "rules/mode_services.h"
#include "rules/player_commands.h"
#include "rules/race_mode.h"
#include "rules/rules_calls.h"
#include "rules/server_texts.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/tire_marks.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"
#include "world/generate_world.h"
#include "world/track_store.h"
#include "world/world_memory.h"

int32_t replayPendingSaves;
char replaySaveNote[REPLAY_SAVE_NOTE_SIZE];
namespace {

ResetSettings DefaultResetSettings()
{
    ResetSettings s{};
    s.worldCrimeNoSpawn = DEFAULT_CRIME_NO_SPAWN;
    return s;
}

} // namespace

ResetSettings resetSettings = DefaultResetSettings();

namespace {

constexpr int WEEK_ROUNDS = 5;
constexpr float PI_F = 3.14159265358979f;

} // namespace

uint32_t ClockSeconds()
{
    return (uint32_t)std::time(nullptr);
}

namespace {

void RestartWeek()
{
    if (gameMode == GAME_MODE_VERSUS) {
        for (Player& p : players) {
            p.money = resetSettings.versusStartCash;
            for (auto& record : p.savedInventory)
                record[0] = 0;
        }
        versusScores[0] = versusScores[1] = 0;
        roundNumber = 1;
    } else if (gameMode == GAME_MODE_ROUND && weeklyRounds == 1) {
        for (int i = 0; i < 3; i++) {
            stockRecords[i].price = 100.0f;
            stockRecords[i].priceTimesTen = STOCK_START_PRICE_TENTHS;
            stockRecords[i].totalShares = STOCK_BASE_SHARES;
        }
        for (Player& p : players) {
            p.money = resetSettings.roundStartCash;
            p.shares = 0;
            for (auto& record : p.savedInventory)
                record[0] = 0;
        }
        roundNumber = 1;
    }
}

void LoadRoundClock()
{
    roundState = ROUND_STATE_WAITING;
    roundTimer = 0;
    roundElapsed = 0;
    if (gameMode == GAME_MODE_ROUND) {
        warmupPreset = ROUND_WARMUP_TICKS;
        roundTimer = ROUND_WARMUP_TICKS;
    } else if (IsTeamChoiceMode(gameMode)) {
        roundTimer = TEAM_MODE_WAIT_TICKS;
    } else if (gameMode == GAME_MODE_PRACTICE || gameMode == GAME_MODE_SOLO) {
        roundTimer = roundLength;
        roundState = ROUND_STATE_RUNNING;
    }
    teamDamagePercent = gameMode == GAME_MODE_VERSUS  ? resetSettings.versusTeamDamage
                        : gameMode == GAME_MODE_ROUND ? resetSettings.roundTeamDamage
                                                      : 0;
}

void ResetCorporationRecords()
{
    for (Corporation& c : corporations) {
        c.roundValue = 0;
        c.memberCount = 0;
        c.payValue = 0;
        if (gameSerial == 0)
            c.manager = -1;
        for (int m = 0; m < CORPORATION_MISSION_SLOTS; m++) {
            c.missions[m].words[0] = 0;
            c.missions[m].words[MISSION_TEXT_WORD] = 0;
        }
        missionSerial = 0;
        const int slots = c.parkingSlotCount < 0                    ? 0
                          : c.parkingSlotCount > MAX_PARKING_SLOTS ? MAX_PARKING_SLOTS
                                                                    : c.parkingSlotCount;
        for (int s = 0; s < slots; s++)
            c.parkingSlots[s].inUse = 0;
        c.officeFileSystemCount = 0;
    }
    for (int i = 0; i < CORPORATION_COUNT; i++) {
        StockRecord* s = &stockRecords[i];
        if (gameSerial == 0) {
            s->price = 100.0f;
            s->priceTimesTen = STOCK_START_PRICE_TENTHS;
        }
        int32_t held = 0;
        for (const Player& p : players)
            if (p.corporation == i)
                held += p.shares;
        s->totalShares = STOCK_BASE_SHARES + held;
        s->openingPriceWhole = s->priceTimesTen / 10;
        s->openingPrice = 0.1f * (float)s->priceTimesTen;
    }
}

void ResetPlayerFields()
{
    const bool teamMode = IsTeamChoiceMode(gameMode);
    for (Player& p : players) {
        if (p.isBot)
            p.inUse = 0;
        p.commandWrite = 0;
        p.commandRead = 0;
        p.resetWord = 0;
        // The purchase limit counts this game's buys; only Round, Versus and
        // the World day clear it as they run.
        p.shopPurchases = 0;
        p.controlMode = 1;
        p.humanIndex = -1;
        if (gameMode == GAME_MODE_WORLD && gameSerial == 0)
            p.shares = 0;
        if (gameMode == GAME_MODE_PRACTICE)
            p.corporation = 0;
        // Ready for this game is chosen again in its team menu.
        p.role = 0;
        p.ready = 0;
        p.menu = teamMode ? PLAYER_MENU_TEAM_CHOICE : 0;
        p.menuChoice = -1;
        p.talking = 0;
        p.botTarget = -1;
    }
}

// Only the in-use words and the few fields the next game reads; the
// records' other fields are overwritten by the next claim.
void ClearEntityTables()
{
    physicsNodeCount = 0;
    for (Joint& j : joints)
        j.inUse = 0;
    for (BotSpawnSlot& s : botSpawnSlots)
        s.inUse = 0;
    ResetPlayerFields();
    for (RigidBody& b : rigidBodies)
        b.inUse = 0;
    for (Human& h : humans)
        h.inUse = 0;
    for (Vehicle& v : vehicles) {
        v.inUse = 0;
        v.engineVoice = -1;
    }
    for (Item& it : items)
        it.inUse = 0;
    for (MovingHull& m : movingHulls)
        m.inUse = 0;
    // The records that lived with the items: the screens drawn for them and
    // the drives of their computers and disks (and of the office computers,
    // which the offices' set-up claims again for every game). Left in use,
    // each game would take new ones until none is left.
    for (ScreenSlot& s : screenSlots)
        s.inUse = 0;
    for (FileSystem& f : fileSystems)
        f.inUse = 0;
    // The previous game's file contents, trade projects, intel names and
    // mission targets would point at items and records that are now gone.
    ResetModeTablesForNewGame();
    for (AIDriver& d : aiDrivers)
        d.vehicleIndex = -1;
    trackPieceCount = 0;
    std::memset(trackGrid, 0, sizeof trackGrid);
    aiDriverCount = 0;
    escortDriver = -1;
    // The traffic drivers' slots name vehicles of the previous game.
    std::memset(trafficSlots, 0, sizeof trafficSlots);
    std::memset(humanChangeCounter, 0, sizeof(int32_t) * MAX_HUMANS);
    std::memset(itemChangeCounter, 0, sizeof(int32_t) * MAX_ITEMS);
    particleCount = 0;
    // Bullets and debris of the previous game, flying or baked into the
    // resting lists, would go on being stepped and drawn in the new one.
    bulletCount = 0;
    debrisCount = 0;
    settledCasingVertices.vertexCount = 0;
    settledCasingVertices.handedOverCount = 0;
    settledChipVertices.vertexCount = 0;
    settledChipVertices.handedOverCount = 0;
    ClearRestingDebris();
    // The previous game's skid marks: the ring starts empty.
    tireMarkWrite = 0;
    tireMarkRead = 0;
    // The recorder starts the next game's recording at the ring's start
    // with everyone else.
    RestartGameEventRing();
}

} // namespace

uint32_t (*resetSeedSource)() = ClockSeconds;
void ShowNoResetProgress(const char*) {}

void (*resetProgressScreen)(const char*) = ShowNoResetProgress;

int ChooseVersusMap()
{
    const int index = resetSettings.versusMapIndex;
    if (index < 0 || index >= VERSUS_MAP_COUNT) {
        vl_debug_log("Versus map index %d is outside the map list; the map stays", index);
        return 0;
    }
    const char* name = resetSettings.versusMaps[index];
    const size_t length = strnlen(name, VERSUS_MAP_ENTRY_SIZE);
    if (length == 0 || length >= MAP_NAME_SIZE) {
        vl_debug_log("Versus map %d has no name that fits; the map stays", index);
        return 0;
    }
    std::memset(mapName, 0, sizeof mapName);
    std::memcpy(mapName, name, length);
    return 1;
}

void ChooseMapForMode()
{
    auto set = [](const char* name) {
        std::memset(mapName, 0, sizeof mapName);
        std::strncpy(mapName, name, MAP_NAME_SIZE - 1);
    };
    if (gameMode == GAME_MODE_VERSUS)
        ChooseVersusMap();
    else if (gameMode == GAME_MODE_WORLD || gameMode == GAME_MODE_TEST_WORLD)
        set("test2");
    else if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR || gameMode == GAME_MODE_ESCORT)
        set("round");
}

void vl_ResetGame()
{
    vl_debug_stage("ResetGame: clear previous game state and prepare generation");
    mapName[MAP_NAME_SIZE - 1] = '\0';

    if (!replayPlaying && replaySize > 0 && rulesCalls.writePendingReplay != nullptr)
        rulesCalls.writePendingReplay("");
    resetProgressScreen("Generating...");
    requestedGameMode = gameMode;
    if (isHost)
        ChooseMapForMode();
    // The map this game is played on: a host has just chosen it (the name
    // before was the last game's, empty at the first reset).
    vl_debug_log("Game mode=%u, local simulation=%u, map=%.31s", (unsigned)gameMode, (unsigned)isHost, mapName);
    isRoundMap = std::strcmp(mapName, "round") == 0 ? 1 : 0;
    if (gameMode == GAME_MODE_ROUND)
        weeklyRounds = resetSettings.roundWeekly != 0 ? 1 : 0;
    selectedAccount = -1;

    // What the previous game told the players goes; the chat lines stay.
    EndNonChatFeedMessages();
    speechRange = 1;

    if (isHost && (gameMode == GAME_MODE_RACE || gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_VERSUS)) {
        if (rulesCalls.saveServerRoster != nullptr)
            rulesCalls.saveServerRoster();
        WriteServerStats();
    }
    if (isHost) {
        roundNumber += 1;
        const int32_t counted = roundNumber;
        if (roundNumber > WEEK_ROUNDS)
            RestartWeek();
        LogNewGame(roundNumber != counted);
    }
    LoadRoundClock();
    ResetCorporationRecords();
    // The first game (serial still 0, on the host and on a joining client
    // alike) starts with the game-wide text; later games keep whatever text
    // the last one was given.
    if (gameSerial == 0)
        std::snprintf(gameWideText, sizeof gameWideText, "%s", FIRST_GAME_WIDE_TEXT);
    // A race of the last game is not this game's.
    raceClock = 0;

    if (isHost)
        gameSerial += 1;
    else
        gameSerial = serverGameSerial;
    gameTick = 0;
    clientStepCount = 0;
    if (isHost)
        BuildServerInfoText();
    else
        serverInfoText[0] = '\0';  // the server sends its own
    if (isHost) {
        const int r1 = vl_rand();
        worldClock = WORLD_START_CLOCK;
        const int r2 = vl_rand();
        sunAngle = (float)((r1 & 255) + 64) * PI_F / 1024.0f;
        sunTilt = (float)(r2 & 255) * PI_F / 256.0f;
    }
    ClearEntityTables();
    // The views of the last game: the hurt flash and the health it was
    // measured against belong to a human that is gone.
    damageFlash = 0.0f;
    lastLocalHealth = 0;
    // What the talkers of the last game were saying ends with it.
    for (TalkerStream& t : talkerStreams)
        t.active = 0;
    // The replication, sound, menu and view steps, with the data-stream
    // records; whoever called the reset.
    if (rulesCalls.resetAboveRules != nullptr)
        rulesCalls.resetAboveRules();
    if (!replayPlaying) {
        replayPosition = 0;
        replaySize = 0;
    }
    lightDirection = Vec3{std::sin(sunAngle) * std::cos(sunTilt), std::cos(sunAngle),
                          std::sin(sunTilt) * std::sin(sunAngle)};

    vl_debug_stage("Generating level: prepare map geometry");
    resetProgressScreen("Generating level...");
    if (rulesCalls.keepOrGenerateLevel != nullptr)
        rulesCalls.keepOrGenerateLevel();
    vl_debug_stage("Generating level: finalize render state");
    SetupCorporationOffices();
    vl_debug_stage("Generating game: spawn humans, vehicles, items and joints");
    resetProgressScreen("Generating game...");
    vl_srand(resetSeedSource());
    SpawnGameObjects();
    // Told after the event ring restarted, so that the admins' screens get
    // it with the new game.
    if (replaySaveNote[0] != '\0') {
        PostTextEvent(TEXT_CHANNEL_ADMIN, replaySaveNote, -1, 0);
        replaySaveNote[0] = '\0';
    }
    vl_debug_stage("Generating game finished: returning to the client loop");
}

void ResetGameResetState()
{
    resetSettings = DefaultResetSettings();
    resetSeedSource = ClockSeconds;
    replayPendingSaves = 0;
    replaySaveNote[0] = '\0';
    resetProgressScreen = ShowNoResetProgress;
}
