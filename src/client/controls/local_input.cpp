#include "controls/local_input.h"

#include <cstring>

MouseState mouseState;
int32_t chatOpen;
char chatText[CHAT_TEXT_SIZE];
int32_t playerMenuOpen;

void ResetLocalInput()
{
    std::memset(&mouseState, 0, sizeof mouseState);
    chatOpen = 0;
    std::memset(chatText, 0, sizeof chatText);
    playerMenuOpen = 0;
}
