// The one place that points every upward call of the program at its real
// function; the app may include every folder, so the filling lives here.
#include "app/call_tables.h"

#include "app/app_main.h"
#include "app/input_events.h"
#include "app/main_loop.h"
#include "audio/voice.h"
#include "computer/computer.h"
#include "collision/trace_ray.h"
#include "controls/editor_overlay.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "game/game_reset_steps.h"
#include "game/game_tick.h"
#include "game/level_generation.h"
#include "game/solo_rebuild.h"
#include "net/account_roster.h"
#include "net/chat_filter.h"
#include "net/dedicated_server.h"
#include "net/game_event_wire.h"
#include "net/replays.h"
#include "net/session.h"
#include "net/snapshot_schedule.h"
#include "net/state_messages.h"
#include "render/world_frame.h"
#include "rules/game_reset.h"
#include "rules/missions.h"
#include "rules/money_rules.h"
#include "rules/random_traffic.h"
#include "rules/rules_calls.h"
#include "rules/server_accounts.h"
#include "rules/settlement.h"
#include "rules/shops.h"
#include "sim/physics_debug.h"
#include "sim/sim_calls.h"
#include "vehicles/traffic.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"

// Each table or hook assigned here directly is overwritten whole, so a later call puts the real
// functions back over entries replaced in the meantime. An entry only stores a function; it runs
// when the lower folder calls through it.
void FillCallTables()
{
    FillSimCalls();
    ResetGameTickStages();
    ResetSoloRebuildSteps();
    FillSessionCalls();
    InstallWeaponRuleCalls();
    InstallVehicleWeaponCalls();
    InstallComputerCalls();
    InstallMissionCalls();
    // The braces fill the fields by position, so this order must match the struct's declaration.
    // Two functions of the same signature could change places and still compile, and a pointer
    // field added at the struct's end, with neither a default nor an entry here, would be left
    // null.
    rulesCalls = RulesCalls{RunChatCommand, SaveServerRoster, ComputerKeyInput, WritePendingReplay, KeepOrGenerateLevel,
                            ResetGameAboveRules};
    rosterCalls = RosterCalls{ServerAccountCount, ServerAccountName, ServerAccountMoney, AddServerAccountMoney};
    InstallDedicatedCalls();
    InstallStartupHooks();
    InstallMainLoopHooks();
    InstallEscapeMenuHooks();
    worldFrameCalls = WorldFrameCalls{DrawEditorOverlay, DrawWorldVoiceIndicators};

    // The single hooks take one function each, so the compiler rejects a wrong signature here.
    replayFrameRecorder = RecordReplayFrame;
    replayLoadStopRequested = QuitAskedWhileLoading;
    speechLineBlocked = TraceSpeech;
    editorTraceRay = TraceRay;
    vl_debug_attach_physics();
    vehicleCreationHook = RaiseNewVehiclePriority;
    // The hook holds the clock function and not a reading, so no seed is fixed at this point.
    resetSeedSource = ClockSeconds;
    trafficCarSpawner = SpawnTrafficCar;
    shopCreateVehicle = vl_CreateVehicle;
    relativeMouseReader = ReadSdlRelativeMouse;
}
