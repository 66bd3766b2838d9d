#include "controls/controls_reset.h"

#include "controls/camera_views.h"
#include "controls/local_input.h"
#include "controls/world_editor.h"

void ResetControlsState()
{
    ResetCameraViews();
    ResetWorldEditor();
    ResetLocalInput();
}
