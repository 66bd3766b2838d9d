/*
 * Gathers the separate resets of the controls into one call, so a caller need not know which parts
 * hold state.
 */
#include "controls/controls_reset.h"

#include "controls/camera_views.h"
#include "controls/debug_keys.h"
#include "controls/escape_menu.h"
#include "controls/local_camera.h"
#include "controls/local_input.h"
#include "controls/watch_camera.h"
#include "controls/world_editor.h"

void ResetControlsState()
{
    ResetCameraViews();
    ResetWorldEditor();
    ResetLocalInput();
    ResetEscapeMenu();
    ResetSpectator();
    ResetLocalCamera();
    ResetDebugKeys();
}
