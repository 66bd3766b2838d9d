#include "models/key_names.h"

#include <SDL.h>

#include <cstring>

char keyNames[KEY_NAME_COUNT][KEY_NAME_SIZE];

void FillKeyNames()
{
    std::memset(keyNames, 0, sizeof keyNames);
    std::strcpy(keyNames[0], "None");
    for (int i = 1; i < KEY_NAME_COUNT; i++) {
        const char* name = SDL_GetScancodeName((SDL_Scancode)i);
        if (name == nullptr)
            continue;
        std::strncpy(keyNames[i], name, KEY_NAME_SIZE - 1);
        keyNames[i][KEY_NAME_SIZE - 1] = 0;
    }
}

void ResetKeyNames()
{
    std::memset(keyNames, 0, sizeof keyNames);
}
