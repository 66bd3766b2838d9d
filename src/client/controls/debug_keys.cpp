// The developer keys. Every key is an edge ("press") or a held state of this
// frame's key tables; nothing here runs unless the switch is on.
#include "controls/debug_keys.h"
#include "foundation/scancodes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "controls/watch_camera.h"
#include "controls/world_editor.h"
#include "humans/human.h"
#include "render/entity_draw_list.h"
#include "render/shader_programs.h"
#include "render/world_frame.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "world/brick_mesher.h"

DebugKeyHooks debugKeyHooks;
int32_t debugKeysEnabled;
int32_t debugSelectedDriver = -1;
int32_t debugHumansFlag;
int32_t debugViewFlag;

namespace {

constexpr float DRIVER_SEARCH_DISTANCE = 65536.0f;
constexpr int DEBUG_DAMAGE = 5;
constexpr const char* DEBUG_KEYS_ENV = "VELMORA_DEBUG_KEYS";

// Player 0's living human record, or -1.
int FirstPlayersHuman()
{
    const int h = players[0].humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse)
        return -1;
    return h;
}

int NearestDriver(const Vec3& from)
{
    int best = -1;
    float bestDistance = DRIVER_SEARCH_DISTANCE;
    const int count = aiDriverCount < 0 ? 0 : aiDriverCount > MAX_AI_DRIVERS ? MAX_AI_DRIVERS : aiDriverCount;
    for (int d = 0; d < count; d++) {
        const Vec3& p = aiDrivers[d].position;
        const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = d;
        }
    }
    return best;
}

void Toggle(int32_t* flag)
{
    *flag = *flag ? 0 : 1;
}

} // namespace

int DebugKeysRequested()
{
    const char* value = std::getenv(DEBUG_KEYS_ENV);
    return value && std::strcmp(value, "1") == 0 ? 1 : 0;
}

void RunDebugKeys()
{
    if (KeyHeld(SCANCODE_SPACE) && localPlayer == -1)
        debugSelectedDriver = NearestDriver(*debugKeyHooks.cameraPosition);

    // Taking over another player's view: the higher number wins.
    if (KeyHeld(SCANCODE_6)) {
        deathCameraTimer = 0;
        localPlayer = -1;
    }
    if (KeyHeld(SCANCODE_7))
        localPlayer = 0;
    if (KeyHeld(SCANCODE_8))
        localPlayer = 1;
    if (KeyHeld(SCANCODE_9))
        localPlayer = 2;

    const int h = FirstPlayersHuman();
    if (h != -1 && KeyPressed(SCANCODE_J)) {
        DamageHuman(h, BONE_LEFT_UPPER_ARM, DEBUG_DAMAGE);
        DamageHuman(h, BONE_RIGHT_UPPER_ARM, DEBUG_DAMAGE);
    }
    if (h != -1 && KeyHeld(SCANCODE_INSERT)) {
        const Vec3& head = humans[h].bones[BONE_HEAD].position;
        cameraViews[0].x = head.x;
        cameraViews[0].y = head.y;
        cameraViews[0].z = head.z;
    }

    // Node gravity is off from the world set-up on; setting it again here
    // changes nothing in a game and keeps a step run without that set-up
    // (a tool, a test) in the same physics.
    if (!editorEnabled) {
        nodeGravityOff = 1;
        if (KeyHeld(SCANCODE_F3))
            debugKeyHooks.clearStatistics();
        if (KeyPressed(SCANCODE_F2))
            Toggle(&debugHumansFlag);
        if (KeyPressed(SCANCODE_HOME))
            Toggle(&debugViewFlag);
    }
    if (isHost) {
        if (KeyPressed(SCANCODE_I))
            Toggle(&slowMotion);
        if (KeyPressed(SCANCODE_P))
            Toggle(&simulationPaused);
        if (KeyPressed(SCANCODE_O))
            singleStepRequest = 1;
    }
    if (KeyPressed(SCANCODE_B))
        Toggle(&debugObjectPass);
    // Held F freezes the city's meshes: edited Bricks wait, still flagged,
    // until it is let go.
    brickMeshingFlag = KeyHeld(SCANCODE_F) ? 0 : 1;
    if (KeyPressed(SCANCODE_F6))
        Toggle(&wireframeMode);
    if (KeyPressed(SCANCODE_F8))
        SetupShaderPrograms();
    if (KeyPressed(SCANCODE_F7))
        Toggle(&showOwnHead);
    if (KeyPressed(SCANCODE_F10))
        debugKeyHooks.nextStatisticsPage();

    // The debug pose travels as a control bit of the local player, added
    // after the frame's controls were built, so the host's physics reads it
    // from the player's controls like every other input.
    if (KeyHeld(SCANCODE_END) && localPlayer >= 0 && localPlayer < MAX_PLAYERS)
        players[localPlayer].controlFlags |= PLAYER_CONTROL_DEBUG_POSE;
}

void ResetDebugKeys()
{
    debugKeyHooks = DebugKeyHooks{};
    debugKeysEnabled = 0;
    debugSelectedDriver = -1;
    debugHumansFlag = 0;
    debugViewFlag = 0;
}
