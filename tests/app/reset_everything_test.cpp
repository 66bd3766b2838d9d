// ResetEverything: a few tables of every folder are dirtied, one call puts
// them all back to the start-up state.
#include <gtest/gtest.h>

#include <cstring>

#include "app/call_tables.h"
#include "app/camera.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/reset_everything.h"
#include "app/screen_slots.h"
#include "app/steam_layer.h"
#include "audio/audio_engine.h"
#include "audio/voice.h"
#include "computer/file_system.h"
#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"
#include "draw/front_end.h"
#include "foundation/game_random.h"
#include "foundation/input_state.h"
#include "foundation/run_options.h"
#include "foundation/settings_values.h"
#include "hud/hud_prompts.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/message_feed.h"
#include "items/particles.h"
#include "models/asset_loading.h"
#include "models/key_names.h"
#include "net/client_messages.h"
#include "net/client_state.h"
#include "net/data_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "render/render_targets.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/physics_step.h"
#include "sim/player.h"
#include "sim/sim_calls.h"
#include "sim/solo_rebuild.h"
#include "vehicles/vehicle.h"
#include "world/block_map.h"

namespace {

void NoStage(PhysicsStage) {}
void NoReset() {}
int NoTick(int)
{
    return 0;
}

// Dirties a few tables of every folder, as a test or a game would leave them.
void DirtyEveryFolder()
{
    // foundation
    vl_srand(12345);
    // Goes through the event writer instead of setting a field, so the ring's write position moves
    // as it would in play. The test later expects keyEventWrite back at 0.
    AppendKeyEvent(0, 4, 97, 0);
    keyDown[9] = 1;
    windowClosed = 1;
    screenWidth = 999;
    // Takes 8 bytes with the terminator, so playerName must hold at least that many.
    std::strcpy(playerName, "Agent 7");
    test1Option = 1;
    // draw
    menuScreen = MENU_OPTIONS;
    inGame = 1;
    // sim
    players[3].inUse = 1;
    // Must differ from the start-up value, which is -1 here and not 0. A dirty value equal to the
    // start-up one would let the later check pass without any reset.
    localPlayer = 3;
    gameTick = 77;
    isHost = 1;
    newspaperCount = 5;
    gameEventWrite = 9;
    lastStepTime = 1234;
    replayPlaying = 1;
    gameSerial = 4;
    hudHidden = 1;
    pickupItem = 6;
    std::strcpy(soloBuildingName, "solo");
    physicsStageHook = NoStage;
    simCalls.resetGame = NoReset;
    // world
    ASSERT_EQ(InitBlockWorldMemory(), 1);
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 1, 1, 1, 4.0f);
    // Proves the map slot is really taken before the reset. Without this, the later check that
    // inUse is 0 could pass on a map that was never made.
    ASSERT_EQ(blockMaps[0].inUse, 1);
    // models
    std::strcpy(keyNames[4], "A");
    screenTextures[3] = 7;
    // render
    framebuffers[SCENE_FRAMEBUFFER].framebuffer = 5;
    sceneFramebuffer = 3;
    // humans
    humans[2].inUse = 1;
    boneTemplates[3].mass = 2.0f;
    // items
    items[4].inUse = 1;
    itemTypes[2].halfExtents.x = 1.0f;
    particleCount = 3;
    feedMessages[1].life = 4;
    // vehicles
    vehicles[1].inUse = 1;
    aiDriverCount = 2;
    // rules
    roundLength = 5;
    playerMuted[7] = 1;
    speechRange = 2;
    // net
    masterAddress = 0x7F000001;
    // Just a number put in the table; no socket is opened for it here.
    clientSockets[0] = 7;
    clientStates[2].followedHuman = 3;
    dataStreams[5].inUse = 1;
    pingMs = 9;
    // controls
    cameraViews[1].yaw = 1.0f;
    spectatorCameraMode = 3;
    editorEnabled = 1;
    chatOpen = 1;
    // hud
    hudNotices[0].ticksLeft = 3;
    // audio
    playerVoices[0].silent = 0;
    outputDeviceCount = 3;
    // computer
    fileSystems[0].inUse = 1;
    // app
    followedHuman = 5;
    joinState = 2;
    escapeState = 1;
    gameTickFunction = NoTick;
    screenSlots[1].inUse = 1;
    steamReady = 1;
}

// Takes a reference from a freshly reset state, dirties the tables, resets again and compares. A
// variable added to DirtyEveryFolder needs its own expectation below, or its reset goes unchecked.
TEST(ResetEverything, PutsEveryFolderBackToTheStartUpState)
{
    // This first reset makes the reference draw independent of whatever ran earlier in the same
    // process.
    ResetEverything();
    // The draw also advances the generator, and DirtyEveryFolder then seeds it with 12345. The
    // same number can be expected again only if the second reset restores the start-up seed, so
    // nothing may draw between that reset and the comparison.
    const int firstDraw = vl_rand();
    DirtyEveryFolder();
    ResetEverything();

    // foundation
    EXPECT_EQ(vl_rand(), firstDraw);
    EXPECT_EQ(keyEventWrite, 0);
    EXPECT_EQ(keyDown[9], 0);
    EXPECT_EQ(windowClosed, 0);
    EXPECT_EQ(screenWidth, 0);
    EXPECT_STREQ(playerName, "");
    EXPECT_EQ(test1Option, 0);
    // draw
    EXPECT_EQ(menuScreen, MENU_MAIN);
    EXPECT_EQ(inGame, 0);
    // sim, the game tick's globals included
    EXPECT_EQ(players[3].inUse, 0);
    // Zero is a valid player index, so "no local player" has to be -1. Clearing this variable to
    // zero would wrongly name player 0.
    EXPECT_EQ(localPlayer, -1);
    EXPECT_EQ(gameTick, 0);
    EXPECT_EQ(isHost, 0);
    EXPECT_EQ(newspaperCount, 0);
    EXPECT_EQ(gameEventWrite, 0);
    EXPECT_EQ(lastStepTime, 0u);
    EXPECT_EQ(replayPlaying, 0);
    EXPECT_EQ(gameSerial, 0);
    EXPECT_EQ(hudHidden, 0);
    EXPECT_EQ(pickupItem, -1);
    EXPECT_STREQ(soloBuildingName, "");
    // The hooks' start-up state is the program's own filling: the test's
    // stage recorder is gone and the console's hook is back.
    const auto stageHookAfterReset = physicsStageHook;
    // The hook was copied before FillCallTables runs, because that call writes the hook itself.
    // Comparing afterwards shows that the reset alone had already left the same value.
    EXPECT_NE(stageHookAfterReset, &NoStage);
    FillCallTables();
    EXPECT_EQ(physicsStageHook, stageHookAfterReset);
    EXPECT_EQ(simCalls.resetGame, &vl_ResetGame);
    // world
    EXPECT_EQ(blockMaps[0].inUse, 0);
    EXPECT_EQ(bricks, nullptr);
    // models
    EXPECT_STREQ(keyNames[4], "");
    EXPECT_EQ(screenTextures[3], 0);
    // render
    EXPECT_EQ(framebuffers[SCENE_FRAMEBUFFER].framebuffer, 0u);
    EXPECT_EQ(sceneFramebuffer, SCENE_FRAMEBUFFER);
    // humans
    EXPECT_EQ(humans[2].inUse, 0);
    // Exact float comparison is fine here: the expected value is a stored zero, not the result of
    // arithmetic.
    EXPECT_EQ(boneTemplates[3].mass, 0.0f);
    // items
    EXPECT_EQ(items[4].inUse, 0);
    EXPECT_EQ(itemTypes[2].halfExtents.x, 0.0f);
    EXPECT_EQ(particleCount, 0);
    EXPECT_EQ(feedMessages[1].life, 0);
    // vehicles
    EXPECT_EQ(vehicles[1].inUse, 0);
    EXPECT_EQ(aiDriverCount, 0);
    // rules
    EXPECT_EQ(roundLength, 0);
    EXPECT_EQ(playerMuted[7], 0);
    // Starts at 1, so zeroing the rules' variables would not be enough.
    EXPECT_EQ(speechRange, 1);
    // net
    EXPECT_EQ(masterAddress, 0u);
    // Zero is a valid descriptor number, so an unused entry is marked with -1.
    EXPECT_EQ(clientSockets[0], -1);
    EXPECT_EQ(clientStates[2].followedHuman, -1);
    EXPECT_EQ(dataStreams[5].inUse, 0);
    EXPECT_EQ(pingMs, 0);
    // controls
    EXPECT_EQ(cameraViews[1].yaw, 0.0f);
    EXPECT_EQ(spectatorCameraMode, 1);
    EXPECT_EQ(editorEnabled, 0);
    EXPECT_EQ(chatOpen, 0);
    // hud
    EXPECT_EQ(hudNotices[0].ticksLeft, 0);
    // audio
    EXPECT_EQ(playerVoices[0].silent, 1);
    // Start-up state is one device, not none. Only the count was dirtied, from which it must
    // return from 3 to 1; the name check confirms that the one counted entry is filled in.
    EXPECT_EQ(outputDeviceCount, 1);
    EXPECT_STREQ(outputDeviceNames[0], "Default");
    // computer
    EXPECT_EQ(fileSystems[0].inUse, 0);
    // app
    EXPECT_EQ(followedHuman, -1);
    EXPECT_EQ(joinState, 0);
    EXPECT_EQ(escapeState, 0);
    // Only checks that the test's function is gone, without fixing which value replaces it.
    EXPECT_NE(gameTickFunction, &NoTick);
    EXPECT_EQ(screenSlots[1].inUse, 0);
    EXPECT_EQ(steamReady, 0);
}

}  // namespace
