// Stand-ins until the controls land. Delete each one in the change that
// writes its real definition: a second definition would not link.
#include "controls/controls_placeholders.h"

#include <cstring>

uint8_t keyDown[KEY_STATE_COUNT];
uint8_t keyWasDown[KEY_STATE_COUNT];
int32_t localPlayer = -1;

void MoveFreeCamera(int) {}

void ResetControlState()
{
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keyWasDown, 0, sizeof keyWasDown);
    localPlayer = -1;
}
