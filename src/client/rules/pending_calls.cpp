// Stand-ins for the functions of pending_calls.h until their real bodies
// land: no chat command runs, a held computer takes no keys, no keypad tone
// is loaded and the roster is empty. Each
// body is deleted when the real definition of the same name is merged (a
// second definition would not link).
#include "rules/pending_calls.h"

int RunChatCommand(int, const char*)
{
    return 0;
}
void ComputerKeyInput(int, int) {}

int32_t keypadToneSounds[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int ServerAccountCount()
{
    return 0;
}
const char* ServerAccountName(int)
{
    return "";
}
void SetServerAccountBan(int, int) {}
void SetServerAccountRating(int, int) {}
int32_t ServerAccountPlayTime(int)
{
    return 0;
}
int32_t ServerAccountId(int)
{
    return 0;
}
int32_t ServerAccountBanCountdown(int)
{
    return 0;
}
