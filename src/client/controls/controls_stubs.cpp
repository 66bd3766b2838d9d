// Stand-ins for the camera movers until they land: the free, orbit and zoom
// cameras do not move. Each body is deleted when the real function of the
// same name is written (a second definition would not link); this file goes
// with the last of them.
#include "controls/camera_views.h"

void MoveFreeCamera(int) {}
void MoveOrbitCamera(int) {}
void MoveZoomCamera(int) {}
