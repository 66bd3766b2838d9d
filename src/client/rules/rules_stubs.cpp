// Stand-ins for what the game rules call in topics that have not landed:
// the chat commands of the listen server, the in-game computer's keyboard
// and disk texts, and the keypad tones (the audio). Each does nothing (or
// answers "none": no command, no tone) until its real body replaces it; a second
// definition would not link. This file goes with the last of them.
#include "rules/mode_services.h"
#include "rules/pending_calls.h"

// [SECTION] Chat commands, the computer and the keypad tones

void ComputerKeyInput(int, int) {}
void SetDiskText(int, const char*) {}
int32_t keypadToneSounds[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
