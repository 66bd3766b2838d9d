// [SECTION] The local input step
//
// Order matters: the mouse is read before the key events are taken, and a
// held computer takes its typed keys before the key tables see them, so a
// key typed into a computer never moves the player.
#include "controls/local_input.h"
#include "foundation/scancodes.h"

#include <SDL.h>

#include <cstring>

#include "controls/aiming.h"
#include "controls/camera_views.h"
#include "controls/escape_menu.h"
#include "controls/key_commands.h"
#include "controls/watch_camera.h"
#include "controls/vehicle_controls.h"
#include "controls/world_editor.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "foundation/debug_console.h"
#include "foundation/gamepads.h"
#include "foundation/input_state.h"
#include "humans/human.h"
#include "items/item.h"
#include "net/session.h"
#include "rules/game_rules.h"
#include "rules/player_commands.h"
#include "rules/player_menus.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "vehicles/vehicle_type_defs.h"

MouseState mouseState;
MouseState mouseStatePrev;
FrameKey frameKeys[FRAME_KEY_CAPACITY];
int32_t frameKeyCount;
uint8_t keyDeferred[KEY_STATE_COUNT];
int32_t chatOpen;
char chatText[CHAT_TEXT_SIZE];
int32_t playerMenuOpen;
int32_t playerMenuOpenPrev;
int32_t bigMapShown;
int32_t mapToggleM;
int32_t aimKey = SCANCODE_Q;
int32_t nameTagKey = SCANCODE_GRAVE;
int32_t aimMode;
int32_t aimModePrev;
int32_t freeLook;
int32_t nameTagKeyHeld;
int32_t fireLatch;
int32_t menuClickGuard;
float cyclicCarry[2];

namespace {

constexpr float MOUSE_CENTRE_X = 512.0f;
constexpr float MOUSE_CENTRE_Y = 320.0f;
constexpr int SPEECH_RANGE_COUNT = 3;

} // namespace

uint32_t ReadSdlRelativeMouse(int* dx, int* dy)
{
    return SDL_GetRelativeMouseState(dx, dy);
}

namespace {

bool InKeyRange(int scancode)
{
    return scancode >= 0 && scancode < KEY_STATE_COUNT;
}

void ReadRelativeMouse()
{
    int dx = 0, dy = 0;
    const uint32_t mask = relativeMouseReader(&dx, &dy);
    mouseState.buttons = (int32_t)mask;
    mouseState.centreX = MOUSE_CENTRE_X;
    mouseState.centreY = MOUSE_CENTRE_Y;
    mouseState.left = (int32_t)(mask & 1);
    mouseState.right = (int32_t)((mask >> 2) & 1);
    mouseState.dx = (float)dx;
    mouseState.dy = (float)dy;
}

void ReadMouse()
{
    mouseState.prevButtons = mouseState.buttons;
    mouseStatePrev = mouseState;
    mouseState.prevLeft = mouseState.left;
    mouseState.prevRight = mouseState.right;
    ReadRelativeMouse();
    // The motion gathered while a menu had the pointer, and the jump when it
    // closed, are thrown away.
    if (playerMenuOpenPrev)
        ReadRelativeMouse();
    // A click made between two readings (a low frame rate) is shown held for
    // this frame and released in the next, as the GUI shows it, so that it
    // fires or places once instead of never.
    const uint32_t shown =
        ApplyMouseButtonLatch((uint32_t)mouseState.buttons, (uint32_t)mouseState.prevButtons, mouseButtonLatch);
    mouseState.buttons = (int32_t)shown;
    mouseState.left = (int32_t)(shown & 1);
    mouseState.right = (int32_t)((shown >> 2) & 1);
}

// With stopAtReturn, the taking ends with the first press of Return: that
// press opens the chat line, and the keys typed after it, in the same slow
// frame, belong to the line (the main loop hands them to it at once), not
// to the game.
void TakeKeyEvents(bool stopAtReturn)
{
    int start = keyEventFrameStart;
    const int write = keyEventWrite;
    playerMenuOpenPrev = playerMenuOpen;
    frameKeyCount = 0;
    if (start < 0 || start >= KEY_EVENT_RING)
        start = write;
    while (start != write) {
        const KeyEvent& e = keyEvents[start];
        const bool opensChat = stopAtReturn && !e.released && !e.repeat && e.scancode == SCANCODE_RETURN;
        if (frameKeyCount < FRAME_KEY_CAPACITY) {
            FrameKey* f = &frameKeys[frameKeyCount++];
            f->released = e.released;
            f->handled = 0;
            f->scancode = e.scancode;
            f->keycode = e.keycode;
            f->modifiers = e.modifiers;
            f->repeat = e.repeat ? 1 : 0;
        }
        start = (start + 1) % KEY_EVENT_RING;
        keyEventFrameStart = start;
        if (opensChat)
            break;
    }
}

int LivingHuman(int player)
{
    const int h = players[player].humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse || humans[h].health <= 0)
        return -1;
    return h;
}

// The item a held computer takes this frame's typed keys into, -1 when
// none does (a right button held keeps them for the game).
int ComputerTakingKeys(int player)
{
    if (player == -1 || editorEnabled || mouseState.right)
        return -1;
    const int held = HeldItemInHand(LivingHuman(player), 0);
    return held != -1 && items[held].type == ITEM_COMPUTER ? held : -1;
}

// Each key changes keyDown at most once a frame: its further changes wait
// (keyDeferred counts them) and apply one a frame in the frames after. A tap
// made between two frames is then held for one frame and released in the
// next, so every press edge the controls look for is seen once, and a key
// released and pressed again within a frame shows the release. Only changes
// count: an auto-repeat press (the key is already down, or the Escape menu
// took it and a repeat must not open the menu again) changes nothing.
// A modifier (Shift, Ctrl, Alt) let go after another key went down in the
// same frame's events waits for the next frame as well, so the press acts
// with it: Shift+F5 tapped between two slow frames is Shift+F5, not F5.
void ApplyKeyEvents()
{
    std::memcpy(keyWasDown, keyDown, KEY_EDGE_COUNT);
    bool changed[KEY_DOWN_LAST + 1] = {};
    for (int k = KEY_DOWN_FIRST; k <= KEY_DOWN_LAST; k++) {
        if (keyDeferred[k] == 0)
            continue;
        keyDown[k] = keyDown[k] ? 0 : 1;
        keyDeferred[k]--;
        changed[k] = true;
    }
    bool pressed = false;  // a key other than a modifier went down in this frame's events so far
    for (int i = 0; i < frameKeyCount; i++) {
        const FrameKey& f = frameKeys[i];
        if (f.handled || f.repeat || f.scancode < KEY_DOWN_FIRST || f.scancode > KEY_DOWN_LAST)
            continue;
        const int k = f.scancode;
        const uint8_t state = f.released ? 0 : 1;
        const bool modifier = k >= SCANCODE_MODIFIER_FIRST && k <= SCANCODE_MODIFIER_LAST;
        // The state the key is in once its waiting changes have applied.
        const uint8_t last = (keyDeferred[k] & 1) ? (uint8_t)!keyDown[k] : keyDown[k];
        if (state == last)
            continue;
        if (state == 1 && !modifier)
            pressed = true;
        if (!changed[k] && !(modifier && state == 0 && pressed)) {
            keyDown[k] = state;
            changed[k] = true;
        } else if (keyDeferred[k] < KEY_DEFERRED_MAX) {
            keyDeferred[k]++;
            changed[k] = true;
        } else {
            keyDeferred[k]--;   // this change undoes the last waiting one
        }
    }
}

// A frame that takes no key events (the options screen is up, or the
// Escape menu's "Return to Game" ended the step) still lets go of the keys
// released in it: the next frame's events start after them, so such a
// release would be lost and the key held on. W would walk the player on by
// itself once play resumes. Presses stay untaken: a key pressed there does
// not act in the game.
void ReleaseKeysLetGo()
{
    LetGoOfKeysReleasedBetween(keyEventFrameStart, keyEventWrite);
}

void QueueMenuChoice(Player* p, int player)
{
    if (p->menuChoice < 0)
        return;
    PlayerCommand* c = ClaimPlayerCommand(player);
    if (c != nullptr) {
        c->kind = COMMAND_MENU_CHOICE;
        c->a = p->menu;
        c->b = p->menuChoice;
        std::memcpy(c->text, p->menuText, PLAYER_MENU_TEXT_SIZE);
    }
    p->menuChoice = -1;
    p->menuText[0] = 0;
    // The phone menu closes here until the host sends it again.
    p->phoneMenuCount = 0;
}

void UpdateAimKeys()
{
    aimModePrev = aimMode;
    freeLook = 0;
    nameTagKeyHeld = 0;
    if (!KeyHeld(aimKey))
        aimMode = 0;
    nameTagKeyHeld = KeyHeld(nameTagKey) ? 1 : 0;
    if (KeyPressed(aimKey))
        aimMode = 1;
    else if (!aimMode)
        freeLook = mouseState.right;
}

bool SpectatesInThisMode(const Player& p)
{
    if (gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR || gameMode == GAME_MODE_ESCORT ||
        gameMode == GAME_MODE_VERSUS)
        return true;
    return gameMode == GAME_MODE_WORLD && p.isAdmin;
}

void ChooseControlMode(Player* p, int human)
{
    p->controlMode = 0;
    if (human == -1) {
        for (int k = 0; k < 4; k++)
            p->inputs[k] = 0.0f;
        p->controlFlags = 0;
        p->zoomTarget = 0.0f;
        p->zoom = 0.0f;
        if (SpectatesInThisMode(*p) && !playerMenuOpen)
            MoveOrbitCamera(1);
        return;
    }
    p->controlMode = 1;
    const Human& h = humans[human];
    if (h.vehicleIndex >= 0 && h.vehicleIndex < MAX_VEHICLES) {
        // The class comes from the vehicle's type: a client's copy of a
        // vehicle carries its type, not the class the host's creation set.
        const int type = vehicles[h.vehicleIndex].type;
        const bool car = type >= 0 && type < VEHICLE_TYPE_COUNT && vehicleTypes[type].vehicleClass == VEHICLE_CLASS_CAR;
        p->controlMode = car || h.seat != 0 ? 2 : 3;
    }
}

// Where the local human stands when play pauses: a trace for bug reports
// (and for the whole-program tests, which read it from the log).
void LogLocalHuman(int player)
{
    const int h = player < 0 ? -1 : players[player].humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse) {
        vl_debug_trace_log("Escape menu: player %d has no human", player);
        return;
    }
    const Human& human = humans[h];
    vl_debug_trace_log("Escape menu: local human at %.3f %.3f %.3f facing %.4f vehicle %d", human.position.x,
                       human.position.y, human.position.z, human.yaw, human.vehicleIndex);
}

} // namespace

RelativeMouseReader relativeMouseReader = ReadSdlRelativeMouse;

void LetGoOfKeysReleasedBetween(int from, int to)
{
    int i = from;
    if (i < 0 || i >= KEY_EVENT_RING || to < 0 || to >= KEY_EVENT_RING)
        return;
    while (i != to) {
        const KeyEvent& e = keyEvents[i];
        if (e.released && e.scancode >= KEY_DOWN_FIRST && e.scancode <= KEY_DOWN_LAST) {
            keyDown[e.scancode] = 0;
            keyDeferred[e.scancode] = 0;
        }
        i = (i + 1) % KEY_EVENT_RING;
    }
}

bool KeyPressed(int scancode)
{
    return InKeyRange(scancode) && keyDown[scancode] && !keyWasDown[scancode];
}

bool KeyReleased(int scancode)
{
    return InKeyRange(scancode) && !keyDown[scancode] && keyWasDown[scancode];
}

bool KeyHeld(int scancode)
{
    return InKeyRange(scancode) && keyDown[scancode];
}

int UpdateLocalControls(int player)
{
    PollGamepads();
    if (menuScreen == MENU_OPTIONS) {
        ReleaseKeysLetGo();
        return 0;
    }
    if (player < -1 || player >= MAX_PLAYERS)
        player = -1;
    if (escapeState == 0 && player != -1)
        DrawPlayerMenu(player, &playerMenuOpen);
    // The button that Escape fires through the GUI this frame: one drawn in
    // the last frame. Whether it is drawn again in this one tells whether the
    // menu took the key.
    const int escapeButton = guiShortcutWidget[SCANCODE_ESCAPE];
    if (escapeState == 1) {
        playerMenuOpen = 1;
        // "Return to Game" ends the step; "Exit Game" has ended the game.
        if (RunEscapeMenu(player) || !inGame) {
            ReleaseKeysLetGo();
            return 0;
        }
    }
    if (!playerMenuOpen)
        ReadMouse();
    // Whether a press of Return among this frame's keys opens the chat line
    // below: the game is in play (no menu takes the key, no computer types
    // it) and Return is up with no change of it waiting, so that its first
    // press is this frame's edge.
    const int computer = ComputerTakingKeys(player);
    const bool returnOpensChat = player != -1 && !editorEnabled && !chatOpen && escapeState == 0 && computer == -1 &&
                                 keyDown[SCANCODE_RETURN] == 0 && keyDeferred[SCANCODE_RETURN] == 0;
    TakeKeyEvents(returnOpensChat);

    if (computer != -1)
        TypeComputerKeys(player, computer);
    ApplyKeyEvents();

    if (keyDown[SCANCODE_ESCAPE]) {
        // The menu takes the key: a release still waiting would otherwise
        // show as a new press in the next frame.
        keyDown[SCANCODE_ESCAPE] = 0;
        keyDeferred[SCANCODE_ESCAPE] = 0;
        if (escapeState == 0) {
            escapeState = 1;
            playerMenuOpen = 1;
            mouseCaptured = 0;
            SDL_SetRelativeMouseMode(SDL_FALSE);
            LogLocalHuman(player);
        } else if (escapeButton < 0 || escapeButton >= GUI_WIDGETS || guiWidgets[escapeButton].state != GUI_PLACED) {
            // The menu is up, but none of this frame's buttons had the key
            // (a tap in the first frame after it opened or changed page, at
            // a low frame rate): it is the menu's Escape all the same.
            if (TakeEscapeMenuKey())
                return 0;
        }
    }
    // The editor takes this frame's keys and mouse in place of the local
    // player's controls (and acts on them exactly once).
    if (editorEnabled) {
        RunWorldEditor();
        return 0;
    }
    if (replayPlaying)
        ControlSpectatorCamera();
    if (player == -1)
        return 0;

    Player* p = &players[player];
    SelectSpectatorTarget(player);
    if (!chatOpen) {
        if (KeyPressed(SCANCODE_RETURN)) {
            chatText[0] = 0;
            chatOpen = 1;
            vl_debug_trace_log("Chat line opened");
        }
        if (KeyPressed(SCANCODE_T))
            speechRange = (speechRange + 1) % SPEECH_RANGE_COUNT;
    }
    QueueMenuChoice(p, player);
    if (KeyPressed(SCANCODE_TAB))
        playerMenuOpen = playerMenuOpen ? 0 : (p->menu != 0 ? 1 : 0);
    if (KeyPressed(SCANCODE_C))
        bigMapShown = !bigMapShown;
    if (KeyPressed(SCANCODE_M))
        mapToggleM = !mapToggleM;
    UpdateAimKeys();

    const int human = LivingHuman(player);
    ChooseControlMode(p, human);
    switch (p->controlMode) {
    case 1:
        ControlAiming(player);
        break;
    case 2:
        ControlCar(player);
        break;
    case 3:
        ControlHelicopter(player);
        break;
    default:
        break;
    }
    p->prevControlMode = p->controlMode;
    return 0;
}

void ResetLocalInput()
{
    std::memset(&mouseState, 0, sizeof mouseState);
    std::memset(&mouseStatePrev, 0, sizeof mouseStatePrev);
    std::memset(frameKeys, 0, sizeof frameKeys);
    frameKeyCount = 0;
    std::memset(keyDeferred, 0, sizeof keyDeferred);
    chatOpen = 0;
    std::memset(chatText, 0, sizeof chatText);
    playerMenuOpen = 0;
    playerMenuOpenPrev = 0;
    bigMapShown = 0;
    mapToggleM = 0;
    aimKey = SCANCODE_Q;
    nameTagKey = SCANCODE_GRAVE;
    aimMode = 0;
    aimModePrev = 0;
    freeLook = 0;
    nameTagKeyHeld = 0;
    fireLatch = 0;
    menuClickGuard = 0;
    cyclicCarry[0] = cyclicCarry[1] = 0.0f;
    relativeMouseReader = ReadSdlRelativeMouse;
}
