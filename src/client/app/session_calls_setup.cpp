// The real functions behind the session's call table (sessionCalls): the
// cameras, menus, HUD lines and settings that a session start touches live
// in folders above the network layer, so the app fills the table.
#include "net/session.h"

#include "app/call_tables.h"

#include <SDL2/SDL.h>

#include "app/camera.h"
#include "app/client_start.h"
#include "app/main_loop.h"
#include "app/menu_screens.h"
#include "app/rule_files.h"
#include "audio/mixer.h"
#include "controls/camera_views.h"
#include "net/client_messages.h"
#include "controls/local_input.h"
#include "controls/escape_menu.h"
#include "hud/hud_prompts.h"

namespace {

void ResetClientView()
{
    cameraViews[CAMERA_VIEW_FREE].x = FREE_CAMERA_START.x;
    cameraViews[CAMERA_VIEW_FREE].y = FREE_CAMERA_START.y;
    cameraViews[CAMERA_VIEW_FREE].z = FREE_CAMERA_START.z;
    followedHuman = -1;
    ResetPromptLines();
    spectatorCameraMode = 1;
}

// Only the three coordinates are read from spectatorPoint, which must not be null; openPlayerMenu
// is stored as given, so 0 starts with the menu closed.
void EnterGameView(const Vec3* spectatorPoint, int openPlayerMenu)
{
    escapeMenuPage = ESCAPE_PAGE_MAIN;
    inviteSelection = -1;
    CameraView* view = &cameraViews[1];
    view->x = spectatorPoint->x;
    view->y = spectatorPoint->y;
    view->z = spectatorPoint->z;
    // Minus a quarter turn in radians (-pi/2); with pitch 0 the view starts level, whatever angles
    // it held before.
    view->yaw = -1.5707963267948966f;
    view->pitch = 0;
    escapeState = 0;
    playerMenuOpen = openPlayerMenu;
}

uint64_t LocalPlatformUserId()
{
    return steamUserId;
}

// Any nonzero value captures through CaptureRelativeMouse, while release goes straight to SDL.
void SetRelativeMouse(int on)
{
    if (on)
        CaptureRelativeMouse();
    else
        SDL_SetRelativeMouseMode(SDL_FALSE);
}

// Changes the loaded Versus record in memory; the reset's own copy is filled by
// CopyRuleSettingsToReset, not here.
void SetVersusMoveDelay(int32_t moveDelay)
{
    versusConfig.movedelay = moveDelay;
}

SessionCalls RealSessionCalls()
{
    // Value-initialised, so an entry not assigned below stays null.
    SessionCalls c{};
    c.resetClientView = ResetClientView;
    c.enterGameView = EnterGameView;
    c.platformUserId = LocalPlatformUserId;
    c.stopAllVoices = StopAllVoices;
    c.setRelativeMouse = SetRelativeMouse;
    c.setVersusMoveDelay = SetVersusMoveDelay;
    return c;
}

} // namespace

void FillSessionCalls()
{
    const SessionCalls calls = RealSessionCalls();
    // Holds addresses rather than values, so a reader sees the camera position and followed human
    // as they are at that moment.
    const ClientViewSource viewSource{&cameraPosition, &followedHuman};
    // Both structs are locals, so the two pointers passed are valid only during this call.
    InstallSessionCalls(&calls, &viewSource);
}
