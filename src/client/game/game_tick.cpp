#include "game/game_tick.h"
#include "foundation/scancodes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "controls/camera_views.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/input_state.h"
#include "foundation/settings_values.h"
#include "game/entity_step.h"
#include "game/solo_rebuild.h"
#include "humans/seated_humans.h"
#include "items/bullets.h"
#include "items/carrying.h"
#include "items/debris.h"
#include "items/particles.h"
#include "net/client_messages.h"
#include "net/data_stream.h"
#include "net/dedicated_server.h"
#include "net/event_effects.h"
#include "net/listen_server.h"
#include "net/replays.h"
#include "net/snapshot_schedule.h"
#include "net/tick_states.h"
#include "records/hud_notices.h"
#include "records/human.h"
#include "records/item.h"
#include "records/message_feed.h"
#include "records/particles.h"
#include "rules/bot_players.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/player_step.h"
#include "sim/game_state.h"
#include "sim/player.h"

namespace {

GameTickStages RealGameTickStages()
{
    GameTickStages s{};
    s.moveFreeCamera = MoveFreeCamera;
    s.stepReplayPlayback = StepReplayPlayback;
    s.resetGame = vl_ResetGame;
    s.controlBotPlayer = ControlBotPlayer;
    s.updateServerHeartbeat = UpdateServerHeartbeat;
    s.receiveClientMessages = ReceiveClientMessages;
    s.updatePlayers = UpdatePlayers;
    s.stepPhysics = StepPhysics;
    s.updateGameRules = UpdateGameRules;
    s.sendSnapshots = SendSnapshots;
    s.sendClientInput = SendClientInput;
    s.receiveServerMessages = ReceiveServerMessages;
    s.updateBullets = UpdateBullets;
    s.playEventEffects = PlayEventEffects;
    s.applyDataStreams = ApplyDataStreams;
    s.placeSeatedHumans = PlaceSeatedHumans;
    s.placeCarriedItems = PlaceCarriedItems;
    s.updateParticles = UpdateParticles;
    s.updateDebris = UpdateDebris;
    s.expireBullets = ExpireBullets;
    s.storeTickState = StoreTickState;
    s.rebuildSoloBuilding = RebuildSoloBuilding;
    return s;
}

} // namespace

GameTickStages gameTickStages = RealGameTickStages();

void ResetGameTickStages()
{
    gameTickStages = RealGameTickStages();
}

namespace {

constexpr double WATER_PHASE_STEP = 0.02617993877991494;   // pi / 120
constexpr double PI_DOUBLE = 3.141592653589793;
constexpr double TWO_PI_DOUBLE = 6.283185307179586;
// The sun's angle uses this rounded pi, not the full-precision one.
constexpr double SUN_PI = 3.14159265359;
constexpr double SUN_DAY_UNITS = 5184000.0;          // 24 game hours
constexpr double SUN_WORLD_DAY_UNITS = 5616000.0;    // 26 game hours in World mode
constexpr int32_t WORLD_CLOCK_STEP = 3;
constexpr float DAMAGE_FLASH_STEP = 0.0625f;
constexpr float MIC_TEXT_FADE = 0.016666668f;        // 1/60
constexpr float PICKUP_REACH = 0.5f;
constexpr float PICKUP_VIEW_LENGTH = 1.5f;

bool PressEdge(int scancode)
{
    return keyDown[scancode] && !keyWasDown[scancode];
}

// Flips the flag on a press edge and marks the key handled.
void ToggleOnEdge(int scancode, int32_t* flag)
{
    if (!PressEdge(scancode))
        return;
    *flag = !*flag;
    keyWasDown[scancode] = 1;
}

// Feeds one more replay frame; false when the call made no progress (no
// data left, or a feeder that read nothing), so that no loop can spin.
bool FeedReplayFrame()
{
    const int32_t before = replayPosition;
    const int32_t tickBefore = gameTick;
    gameTickStages.stepReplayPlayback();
    return replayPosition != before || gameTick != tickBefore;
}

bool ReplayDataLeft()
{
    return replayPosition < replaySize;
}

void RestartReplay()
{
    replayPosition = 0;
    gameTickStages.stepReplayPlayback();
    gameTickStages.resetGame();
}

} // namespace

void MeasureReplayLength()
{
    // Read as a seek reads: the traffic is not carried on between frames.
    replaySeekTick = INT32_MAX;
    const uint32_t start = vl_GetTicks();
    uint32_t asked = start;
    bool progressed = true;
    bool inTime = true;
    while (progressed && inTime && ReplayDataLeft() && roundState != ROUND_STATE_OVER) {
        progressed = FeedReplayFrame();
        inTime = vl_GetTicks() - start < REPLAY_LENGTH_BUDGET_MS;
        // A quit asked while the length is read ends the reading: the
        // length is then estimated, and the program stops at its next frame.
        if (vl_GetTicks() - asked >= REPLAY_STOP_POLL_MS) {
            asked = vl_GetTicks();
            if (replayLoadStopRequested != nullptr && replayLoadStopRequested())
                inTime = false;
        }
    }
    replayLengthCounted = inTime || !progressed;
    replayLengthTicks = gameTick;
    if (!replayLengthCounted && replayPosition > 0)
        replayLengthTicks = (int32_t)((int64_t)gameTick * replaySize / replayPosition);
    replaySeekTick = 0;
    RestartReplay();
}

namespace {

// While a replay plays: R, T, Y seek back 5, 15, 30 seconds; F5 restarts at normal
// speed. Returns true when the replay was restarted.
bool HandleReplaySeekKeys()
{
    int32_t seconds = 0;
    if (PressEdge(SCANCODE_R)) {
        seconds = 5;
        keyWasDown[SCANCODE_R] = 1;
    }
    if (PressEdge(SCANCODE_T)) {
        seconds = 15;
        keyWasDown[SCANCODE_T] = 1;
    }
    if (PressEdge(SCANCODE_Y)) {
        seconds = 30;
        keyWasDown[SCANCODE_Y] = 1;
    }
    if (seconds) {
        replaySeekTick = gameTick - TICKS_PER_SECOND * seconds;
        if (replaySeekTick < 0)
            replaySeekTick = 0;
    } else if (PressEdge(SCANCODE_F5)) {
        replaySeekTick = 0;
    } else {
        return false;
    }
    RestartReplay();
    return true;
}

// The host's step, the same for the program's host and the dedicated
// server. The program's host counts the tick first and turns the world
// clock; the dedicated server counts the tick after the snapshots.
void RunHostPath(bool dedicated)
{
    if (!dedicated)
        gameTick += 1;
    if (roundState == ROUND_STATE_RUNNING) {
        for (int p = 0; p < MAX_PLAYERS; p++) {
            if (players[p].inUse && players[p].isBot)
                gameTickStages.controlBotPlayer(p);
        }
    }
    gameTickStages.updateServerHeartbeat();
    gameTickStages.receiveClientMessages();
    gameTickStages.updatePlayers();
    if (roundState <= ROUND_STATE_RUNNING)
        gameTickStages.stepPhysics();
    gameTickStages.updateGameRules();
    gameTickStages.sendSnapshots();
    if (dedicated)
        gameTick += 1;
    else if (gameMode != GAME_MODE_WORLD)
        worldClock += WORLD_CLOCK_STEP;
}

void RunReplayPath()
{
    if (roundState != ROUND_STATE_OVER) {
        // Leading frames whose snapshot holds no entity are all fed now.
        bool progressed = FeedReplayFrame();
        while (progressed && ReplayDataLeft() && replaySnapshotCount == 0)
            progressed = FeedReplayFrame();
        if (replaySeekTick > 0 && ReplayDataLeft() && gameTick < replaySeekTick) {
            // A seek plays up to the tick before the target without effects,
            // then the effects once and one more frame.
            progressed = true;
            while (progressed && gameTick < replaySeekTick - 1 && ReplayDataLeft())
                progressed = FeedReplayFrame();
            gameTickStages.playEventEffects();
            gameTickStages.applyDataStreams();
            gameTickStages.stepReplayPlayback();
        }
    }
    if (roundState == ROUND_STATE_RUNNING)
        roundElapsed += 1;
}

void RunOnlinePath()
{
    gameTickStages.sendClientInput();
    gameTickStages.receiveServerMessages();
    if (roundState == ROUND_STATE_RUNNING)
        roundElapsed += 1;
    if (gameSerial != serverGameSerial)
        gameTickStages.resetGame();
}

// Walks the dense particle table; a removed particle's place is taken by the
// last one, which is counted down in the same walk.
void CountDownParticles()
{
    int i = 0;
    while (i < particleCount && i < MAX_PARTICLES) {
        Particle* p = &particles[i];
        if (p->life < PARTICLE_LIFE_PERMANENT)
            p->life -= 1;
        if (p->life > 0) {
            i++;
            continue;
        }
        particleCount -= 1;
        if (i != particleCount)
            *p = particles[particleCount];
    }
}

const Human* LocalHuman()
{
    if ((unsigned)localPlayer >= (unsigned)MAX_PLAYERS)
        return nullptr;
    const int h = players[localPlayer].humanIndex;
    if ((unsigned)h >= (unsigned)MAX_HUMANS)
        return nullptr;
    return &humans[h];
}

bool ItemIndexValid(int item)
{
    return (unsigned)item < (unsigned)MAX_ITEMS;
}

void FindPickupItem()
{
    pickupItem = -1;
    const Human* human = LocalHuman();
    if (!human || human->vehicleIndex != -1)
        return;
    const int active = (players[localPlayer].controlFlags & PLAYER_CONTROL_SECOND_HAND) ? 1 : 0;
    const HumanSlot* hand = &human->slots[active];
    const HumanSlot* other = &human->slots[1 - active];
    if (hand->count > 0 && other->count > 0)
        return;

    const HumanBone* head = &human->bones[BONE_HEAD];
    const Vec3 start = head->position;
    const Vec3 end{start.x - PICKUP_VIEW_LENGTH * head->rotation.m[6], start.y - PICKUP_VIEW_LENGTH * head->rotation.m[7],
                   start.z - PICKUP_VIEW_LENGTH * head->rotation.m[8]};
    float best = PICKUP_REACH;
    int found = -1;
    for (int i = 0; i < MAX_ITEMS; i++) {
        const Item* it = &items[i];
        if (!it->inUse || it->holderHuman != -1)
            continue;
        if (it->parentItem != -1 && (!ItemIndexValid(it->parentItem) || items[it->parentItem].holderHuman != -1))
            continue;
        const float d = ZDPointSegmentDistance(&start, &end, &it->position);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found != -1 && hand->count > 0) {
        // The held item must fit into the found one.
        const int held = hand->items[0];
        const int heldType = ItemIndexValid(held) ? items[held].type : -1;
        const int foundType = items[found].type;
        if ((unsigned)heldType >= (unsigned)MAX_ITEM_TYPES || (unsigned)foundType >= (unsigned)MAX_ITEM_TYPES ||
            !itemTypes[heldType].fitsInto[foundType])
            found = -1;
    }
    pickupItem = found;
}

void UpdateLocalScreenEffects()
{
    const Human* human = LocalHuman();
    if (human) {
        if (human->health < lastLocalHealth)
            damageFlash = 1.0f;
        lastLocalHealth = human->health;
    } else {
        lastLocalHealth = 0;
    }
    if (damageFlash > DAMAGE_FLASH_STEP)
        damageFlash -= DAMAGE_FLASH_STEP;
    else
        damageFlash = 0.0f;

    hurtOverlayAlpha = 0.0f;
    if (human && human->pain > 0)
        hurtOverlayAlpha = std::fmin((float)human->pain * 0.015625f, 0.75f);
    if (human && human->blood < 75) {
        float bloodLoss = ((float)human->blood - 50.0f) * 0.04f;
        bloodLoss = std::fmin(std::fmax(bloodLoss, 0.0f), 1.0f);
        hurtOverlayAlpha = std::fmin(1.0f - bloodLoss, 0.875f);
    }

    if (micTextAlpha > 0.0f)
        micTextAlpha -= MIC_TEXT_FADE;
    else
        micTextAlpha = 0.0f;
}

// The tail of every step. The dedicated server has no player's screen: it
// runs the bullets and the event effects in the same order and leaves out
// the rest.
void RunCommonTail(bool dedicated)
{
    if (!dedicated) {
        const float phase = (float)((double)waterPhase + WATER_PHASE_STEP);
        waterPhase = (double)phase > PI_DOUBLE ? (float)((double)phase - TWO_PI_DOUBLE) : phase;
        clientStepCount += 1;
    }
    if (roundState <= ROUND_STATE_RUNNING)
        gameTickStages.updateBullets();
    gameTickStages.playEventEffects();
    if (!dedicated) {
        gameTickStages.applyDataStreams();
        if (!isHost || replayPlaying) {
            gameTickStages.placeSeatedHumans();
            gameTickStages.placeCarriedItems();
        }
    }
    if (roundState <= ROUND_STATE_RUNNING) {
        if (!dedicated) {
            gameTickStages.updateParticles();
            gameTickStages.updateDebris();
        }
        gameTickStages.expireBullets();
        if (!dedicated) {
            CountDownParticles();
            FindPickupItem();
        }
    }
    if (dedicated)
        return;
    if (gameTick != lastStoredTick)
        gameTickStages.storeTickState();
    UpdateLocalScreenEffects();
}

// Work of every due call, whether or not the simulation advanced.
void RunDueCallTail()
{
    for (int i = 0; i < FEED_MESSAGE_COUNT; i++) {
        if (feedMessages[i].life > 0)
            feedMessages[i].life -= 1;
    }
    for (int i = 0; i < HUD_NOTICE_COUNT; i++) {
        if (hudNotices[i].ticksLeft > 0)
            hudNotices[i].ticksLeft -= 1;
    }
    sunTilt = 0.5f;
    const double day = gameMode == GAME_MODE_WORLD ? SUN_WORLD_DAY_UNITS : SUN_DAY_UNITS;
    sunAngle = (float)((double)(float)worldClock * 2.0 * SUN_PI / day + SUN_PI);
    if (singleStepRequest) {
        simulationPaused = 1;
        singleStepRequest = 0;
    }
    stepTimes[stepTimeIndex] = (int32_t)(vl_GetTicks() - stepStartTime);
    stepTimeIndex = (stepTimeIndex + 1) % STEP_TIME_RING;
    int32_t sum = 0;
    for (int i = 0; i < STEP_TIME_RING; i++)
        sum += stepTimes[i];
    averageStepTime = (float)sum * 0.03125f;
}

} // namespace

int RunGameTick(int handleInput)
{
    uint32_t stepLength = slowMotion ? SLOW_MOTION_STEP_MS : STEP_LENGTH_MS;

    ToggleOnEdge(SCANCODE_F11, &showPing);
    ToggleOnEdge(SCANCODE_F1, &help);   // the saved setting the help overlay reads
    ToggleOnEdge(SCANCODE_F3, &gamepadControl);
    ToggleOnEdge(SCANCODE_F4, &hudHidden);

    if (replayPlaying) {
        stepLength = STEP_LENGTH_MS;
        if (keyDown[SCANCODE_F])
            stepLength = REPLAY_FAST_STEP_MS;
        if (keyDown[SCANCODE_G])
            stepLength = REPLAY_FASTEST_STEP_MS;
    }

    const uint32_t now = vl_GetTicks();
    const uint32_t elapsed = now - lastStepTime;
    if (elapsed < stepLength)
        return 0;
    if (elapsed >= STEP_RESYNC_MS)
        lastStepTime = now;
    else
        lastStepTime += stepLength;
    stepStartTime = vl_GetTicks();

    if (handleInput) {
        if (localPlayer == -1)
            gameTickStages.moveFreeCamera(0);
        if (editorActive)
            gameTickStages.moveFreeCamera(2);
        if (replayPlaying) {
            if (HandleReplaySeekKeys())
                return 1;
        } else if (isHost && PressEdge(SCANCODE_F5)) {
            if (gameMode == GAME_MODE_SOLO && !keyDown[SCANCODE_LSHIFT]) {
                // Several steps can be due in one frame; the press rebuilds
                // the building once, not once per step.
                keyWasDown[SCANCODE_F5] = 1;
                gameTickStages.rebuildSoloBuilding();
            } else
                gameTickStages.resetGame();
        }
    }

    if (singleStepRequest)
        simulationPaused = 0;
    const bool advance =
        (!simulationPaused && !editorActive) || (replayPlaying && gameTick < replaySeekTick);
    if (advance) {
        debugMarkerCounts[0] = 0;
        debugMarkerCounts[1] = 0;
        if (isHost)
            RunHostPath(false);
        else if (replayPlaying)
            RunReplayPath();
        else
            RunOnlinePath();
        RunCommonTail(false);
    }
    RunDueCallTail();
    return 1;
}

void RunDedicatedStep()
{
    CountDownBans();
    RunHostPath(true);
    RunCommonTail(true);
    dedicatedLoop.steps++;
}
