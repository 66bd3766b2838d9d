// Weak stand-ins until the controls land: a real definition of the same name
// in this folder replaces each one.
#include "controls/controls_placeholders.h"

#include <cstring>

uint8_t keyDown[KEY_STATE_COUNT];
uint8_t keyWasDown[KEY_STATE_COUNT];
int32_t localPlayer = -1;

__attribute__((weak)) void MoveFreeCamera(int) {}

void ResetControlState()
{
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keyWasDown, 0, sizeof keyWasDown);
    localPlayer = -1;
}
