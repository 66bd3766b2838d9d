// The program's start-up fills every call table and hook: each table is
// walked as an array of pointers whose length a static_assert pins, so a new
// entry added to a table without being filled fails here.
//
// Hooks that stay empty after the start-up, and why:
// - worldFramePassDone, startupStepHook, gpuBufferUploadHook: only tests and
//   the frame benchmark set them, to record the passes, the start-up steps
//   and the buffer uploads.
// - trackProgramSetup and geometrySlotRelease: filled when the shader
//   programs are built and when the geometry pools are made; before that
//   there is nothing to set up or release.
// - appTicketRequest, peerPacketSend, peerPacketRead, steamTicketHandler:
//   only a running platform layer carries the login ticket and the peer
//   packets (filled by the client's start-up when it is there).
// - soundOutput and soundSlotLoaded are never empty: silent defaults until
//   the sound set loads and points them at the mixer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/app_main.h"
#include "app/call_tables.h"
#include "app/main_loop.h"
#include "app/reset_everything.h"
#include "audio/voice.h"
#include "computer/computer.h"
#include "controls/debug_keys.h"
#include "controls/editor_overlay.h"
#include "controls/escape_menu.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "game/game_reset_steps.h"
#include "game/game_tick.h"
#include "game/level_generation.h"
#include "game/solo_rebuild.h"
#include "items/computer_calls.h"
#include "items/positional_sound.h"
#include "net/account_roster.h"
#include "net/chat_filter.h"
#include "net/dedicated_server.h"
#include "net/game_event_wire.h"
#include "net/net_reset.h"
#include "net/replays.h"
#include "net/session.h"
#include "net/snapshot_schedule.h"
#include "net/state_messages.h"
#include "records/server_roster.h"
#include "render/world_frame.h"
#include "rules/game_reset.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/random_traffic.h"
#include "rules/rules_calls.h"
#include "rules/settlement.h"
#include "rules/shops.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/physics_step.h"
#include "sim/sim_calls.h"
#include "sim/weapon_rules.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"

namespace {

template <typename Table, size_t Count>
void ExpectEveryEntryFilled(const Table& table, const char* name)
{
    static_assert(sizeof(Table) == Count * sizeof(void*), "the entry count below is the table's whole size");
    uintptr_t words[Count];
    std::memcpy(words, &table, sizeof words);
    for (size_t i = 0; i < Count; i++)
        EXPECT_NE(words[i], 0u) << name << " entry " << i << " is empty";
}

void EmptyEveryTable()
{
    simCalls = SimCalls{};
    sessionCalls = SessionCalls{};
    weaponRuleCalls = WeaponRuleCalls{};
    itemsComputerCalls = ItemsComputerCalls{};
    missionCalls = MissionCalls{};
    rosterCalls = RosterCalls{};
    rulesCalls = RulesCalls{};
    dedicatedCalls = DedicatedCalls{};
    gameTickStages = GameTickStages{};
    soloRebuildSteps = SoloRebuildSteps{};
    worldFrameCalls = WorldFrameCalls{};
    escapeMenuHooks = EscapeMenuHooks{};
    debugKeyHooks = DebugKeyHooks{};
    replayFrameRecorder = nullptr;
    replayLoadStopRequested = nullptr;
    speechLineBlocked = nullptr;
    editorTraceRay = nullptr;
    physicsStageHook = nullptr;
    vehicleCreationHook = nullptr;
    resetSeedSource = nullptr;
    resetProgressScreen = nullptr;
    trafficCarSpawner = nullptr;
    shopCreateVehicle = nullptr;
    relativeMouseReader = nullptr;
    gameTickFunction = nullptr;
    startupWindowMaker = nullptr;
    assetFileRead = nullptr;
    assetFileWrite = nullptr;
}

class CallTablesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetEverything(); }
    void TearDown() override { ResetEverything(); }
};

} // namespace

TEST_F(CallTablesTest, TheStartUpFillsEveryEntryOfEveryTable)
{
    EmptyEveryTable();
    FillCallTables();
    ExpectEveryEntryFilled<SimCalls, 29>(simCalls, "simCalls");
    ExpectEveryEntryFilled<SessionCalls, 6>(sessionCalls, "sessionCalls");
    ExpectEveryEntryFilled<WeaponRuleCalls, 3>(weaponRuleCalls, "weaponRuleCalls");
    ExpectEveryEntryFilled<ItemsComputerCalls, 2>(itemsComputerCalls, "itemsComputerCalls");
    ExpectEveryEntryFilled<MissionCalls, 3>(missionCalls, "missionCalls");
    ExpectEveryEntryFilled<RosterCalls, 4>(rosterCalls, "rosterCalls");
    ExpectEveryEntryFilled<DedicatedCalls, 5>(dedicatedCalls, "dedicatedCalls");
    ExpectEveryEntryFilled<GameTickStages, 22>(gameTickStages, "gameTickStages");
    ExpectEveryEntryFilled<SoloRebuildSteps, 8>(soloRebuildSteps, "soloRebuildSteps");
    ExpectEveryEntryFilled<RulesCalls, 6>(rulesCalls, "rulesCalls");
    ExpectEveryEntryFilled<EscapeMenuHooks, 7>(escapeMenuHooks, "escapeMenuHooks");
    ExpectEveryEntryFilled<DebugKeyHooks, 3>(debugKeyHooks, "debugKeyHooks");
    ExpectEveryEntryFilled<WorldFrameCalls, 2>(worldFrameCalls, "worldFrameCalls");
}

TEST_F(CallTablesTest, TheStartUpFillsEveryLooseHook)
{
    EmptyEveryTable();
    FillCallTables();
    struct Hook
    {
        const char* name;
        bool filled;
    };
    const Hook hooks[] = {
        {"replayFrameRecorder", replayFrameRecorder != nullptr},
        {"replayLoadStopRequested", replayLoadStopRequested != nullptr},
        {"speechLineBlocked", speechLineBlocked != nullptr},
        {"editorTraceRay", editorTraceRay != nullptr},
        {"physicsStageHook", physicsStageHook != nullptr},
        {"vehicleCreationHook", vehicleCreationHook != nullptr},
        {"resetSeedSource", resetSeedSource != nullptr},
        {"resetProgressScreen", resetProgressScreen != nullptr},
        {"trafficCarSpawner", trafficCarSpawner != nullptr},
        {"shopCreateVehicle", shopCreateVehicle != nullptr},
        {"relativeMouseReader", relativeMouseReader != nullptr},
        {"gameTickFunction", gameTickFunction != nullptr},
        {"startupWindowMaker", startupWindowMaker != nullptr},
        {"assetFileRead", assetFileRead != nullptr},
        {"assetFileWrite", assetFileWrite != nullptr},
        {"soundOutput", soundOutput != nullptr},
        {"soundSlotLoaded", soundSlotLoaded != nullptr},
    };
    for (const Hook& h : hooks)
        EXPECT_TRUE(h.filled) << h.name << " is empty after the start-up";
}

// The folders' own resets leave the tables of the folders below them alone:
// the start-up is the one place that fills them, each with its real function.
TEST_F(CallTablesTest, OnlyTheStartUpFillsTheTablesOfTheFoldersBelow)
{
    EmptyEveryTable();
    ResetComputerState();
    ResetMoneyRules();
    ResetMissions();
    ResetNetState();
    EXPECT_EQ(itemsComputerCalls.boot, nullptr);
    EXPECT_EQ(itemsComputerCalls.step, nullptr);
    EXPECT_EQ(weaponRuleCalls.addCrimePoints, nullptr);
    EXPECT_EQ(missionCalls.spawnMissionCar, nullptr);
    EXPECT_EQ(vehicleCreationHook, nullptr);

    FillCallTables();
    EXPECT_EQ(itemsComputerCalls.boot, &BootComputer);
    EXPECT_EQ(itemsComputerCalls.step, &StepComputer);
    EXPECT_EQ(weaponRuleCalls.addCrimePoints, &AddCrimePoints);
    EXPECT_EQ(weaponRuleCalls.hitVehicle, &HitVehicleWithBullet);
    EXPECT_EQ(missionCalls.spawnMissionCar, &SpawnMissionCar);
    EXPECT_EQ(missionCalls.landmarkPosition, &LandmarkPosition);
    EXPECT_EQ(vehicleCreationHook, &RaiseNewVehiclePriority);
    EXPECT_EQ(rulesCalls.runChatCommand, &RunChatCommand);
    EXPECT_EQ(rulesCalls.saveServerRoster, &SaveServerRoster);
    EXPECT_EQ(rulesCalls.computerKeyInput, &ComputerKeyInput);
    EXPECT_EQ(rulesCalls.writePendingReplay, &WritePendingReplay);
    EXPECT_EQ(rulesCalls.keepOrGenerateLevel, &KeepOrGenerateLevel);
    EXPECT_EQ(rulesCalls.resetAboveRules, &ResetGameAboveRules);
    EXPECT_EQ(worldFrameCalls.drawEditorOverlay, &DrawEditorOverlay);
    EXPECT_EQ(worldFrameCalls.drawWorldVoiceIndicators, &DrawWorldVoiceIndicators);
}

TEST_F(CallTablesTest, TheTestsStartFromTheSameFilling)
{
    // ResetEverything ends with the start-up's filling, so a fixture that
    // replaced an entry gets the real one back.
    rosterCalls = RosterCalls{};
    missionCalls = MissionCalls{};
    weaponRuleCalls = WeaponRuleCalls{};
    ResetEverything();
    ExpectEveryEntryFilled<RosterCalls, 4>(rosterCalls, "rosterCalls");
    ExpectEveryEntryFilled<MissionCalls, 3>(missionCalls, "missionCalls");
    ExpectEveryEntryFilled<WeaponRuleCalls, 3>(weaponRuleCalls, "weaponRuleCalls");
}

TEST_F(CallTablesTest, TheRosterCallsReachTheServerAccounts)
{
    serverAccountCount = 3;
    std::strcpy(serverAccounts[0].name, "Ansel");
    serverAccounts[0].money = 1250;
    std::strcpy(serverAccounts[1].name, "Berit");
    serverAccounts[1].money = 7431;
    std::strcpy(serverAccounts[2].name, "Cato");
    serverAccounts[2].money = INT32_MAX - 5;

    EXPECT_EQ(rosterCalls.accountCount(), 3);
    EXPECT_STREQ(rosterCalls.accountName(1), "Berit");
    EXPECT_EQ(rosterCalls.accountMoney(0), 1250);

    rosterCalls.addAccountMoney(0, 317);
    EXPECT_EQ(serverAccounts[0].money, 1567);
    rosterCalls.addAccountMoney(1, -2000);
    EXPECT_EQ(serverAccounts[1].money, 5431);
    // A pay that would pass the top stops there instead of wrapping.
    rosterCalls.addAccountMoney(2, 250);
    EXPECT_EQ(serverAccounts[2].money, INT32_MAX);
    // Outside the roster nothing changes.
    rosterCalls.addAccountMoney(3, 99);
    rosterCalls.addAccountMoney(-1, 99);
    EXPECT_EQ(serverAccounts[3].money, 0);

    // The Top 10 lines come from the roster, richest first.
    serverAccounts[2].money = 9020;
    isHost = 1;
    const int32_t first = gameEventWrite;
    AnnounceTopTenLine(0);
    AnnounceTopTenLine(1);
    AnnounceTopTenLine(2);
    ASSERT_EQ(gameEventWrite, first + 3);
    EXPECT_STREQ(gameEvents[first].text, "1. Cato   $9,020");
    EXPECT_STREQ(gameEvents[first + 1].text, "2. Berit   $5,431");
    EXPECT_STREQ(gameEvents[first + 2].text, "3. Ansel   $1,567");
}

TEST_F(CallTablesTest, TheAdminPageReadsTheHostsPlayerDirectory)
{
    DirectoryEntry* e = &playerDirectory[37];
    e->inUse = 1;
    e->accountIndex = 214;
    e->phoneNumber = 5551234;
    std::strcpy(e->name, "Rhiannon");
    char name[64];
    int32_t phone = 0, account = 0;
    ASSERT_EQ(escapeMenuHooks.directoryEntry(37, name, sizeof name, &phone, &account), 1);
    EXPECT_STREQ(name, "Rhiannon");
    EXPECT_EQ(phone, 5551234);
    EXPECT_EQ(account, 214);
    // A short buffer gets the name cut and ended.
    char shortName[4];
    ASSERT_EQ(escapeMenuHooks.directoryEntry(37, shortName, sizeof shortName, &phone, &account), 1);
    EXPECT_STREQ(shortName, "Rhi");
    // Records not in use and indices outside the directory are no entry.
    EXPECT_EQ(escapeMenuHooks.directoryEntry(36, name, sizeof name, &phone, &account), 0);
    EXPECT_EQ(escapeMenuHooks.directoryEntry(-1, name, sizeof name, &phone, &account), 0);
    EXPECT_EQ(escapeMenuHooks.directoryEntry(PLAYER_DIRECTORY_SIZE, name, sizeof name, &phone, &account), 0);
}
