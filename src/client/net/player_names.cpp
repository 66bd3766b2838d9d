// Player names as others see them. A '/' would read as a path or a chat
// command on the other side, and a name of blanks only would show as nothing.
#include <cstring>

#include "foundation/debug_console.h"
#include "net/session.h"
#include "sim/player.h"

void SanitizePlayerName(int player)
{
    if (player < 0 || player >= MAX_PLAYERS) {
        vl_debug_log("net: no player %d to name", player);
        return;
    }
    char* name = players[player].name;
    for (int i = 0; i < PLAYER_NAME_SIZE - 1; i++)
        if (name[i] == '/')
            name[i] = ' ';
    name[PLAYER_NAME_SIZE - 1] = 0;
    int start = 0;
    while (name[start] == ' ')
        start++;
    if (start > 0)
        std::memmove(name, name + start, (size_t)(PLAYER_NAME_SIZE - start));
    int end = (int)strnlen(name, PLAYER_NAME_SIZE - 1);
    while (end > 0 && name[end - 1] == ' ')
        name[--end] = 0;
    if (end == 0)
        std::memcpy(name, "Noname", 7);
    name[PLAYER_NAME_SIZE - 1] = 0;
}
