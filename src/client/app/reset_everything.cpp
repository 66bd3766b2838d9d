/*
 * Puts the running program back to its start-up state through one reset call per folder, made in a
 * fixed order. ResetEverything ends with ResetAppState, which in turn ends by filling the call
 * tables, so the hooks are set only after the resets that may have emptied them. ResetAppState
 * alone leaves the state of the other folders as it is.
 */
#include "app/reset_everything.h"

#include "app/app_main.h"
#include "app/call_tables.h"
#include "app/camera.h"
#include "app/client_start.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/rule_files.h"
#include "app/screen_slots.h"
#include "app/steam_layer.h"
#include "app/window_mode.h"
#include "audio/audio_reset.h"
#include "collision/collision_reset.h"
#include "computer/computer.h"
#include "controls/controls_reset.h"
#include "draw/draw_reset.h"
#include "foundation/reset.h"
#include "hud/hud_state.h"
#include "humans/humans_reset.h"
#include "items/items_reset.h"
#include "models/models_reset.h"
#include "net/net_reset.h"
#include "net/session.h"
#include "render/render_reset.h"
#include "rules/rules_reset.h"
#include "sim/sim_calls.h"
#include "sim/sim_reset.h"
#include "vehicles/vehicle.h"
#include "world/world_reset.h"

void ResetAppState()
{
    ResetStartupState();
    ResetFrameCamera();
    ResetClientStartState();
    ResetMainLoopState();
    ResetMenuState();
    // Leaves zeros, not the default rules; those return with the next load.
    ClearRuleConfigs();
    ResetScreenSlots();
    ResetSteamLayer();
    ResetWindowMode();
    // The tables and hooks as the program's start-up fills them, last: the
    // folder resets above may have emptied some.
    FillCallTables();
}

void ResetEverything()
{
    ResetFoundationState();
    ResetDrawState();
    ResetSimState();
    ResetBlockWorld();
    ResetModelsState();
    ResetRenderState();
    ResetCollisionState();
    ResetHumansState();
    ResetItemsState();
    ResetVehicleTables();
    ResetRulesState();
    ResetNetState();
    ResetControlsState();
    ResetHud();
    ResetAudioState();
    ResetComputerState();
    // Stays last, since a folder reset placed after it could empty the tables it fills.
    ResetAppState();
}
