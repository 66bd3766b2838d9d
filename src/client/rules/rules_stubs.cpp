// Stand-ins for what the game rules call in topics that have not landed:
// the server roster and its file (the replication), the chat commands of the
// listen server and the keypad tones (the audio). Each does nothing (or
// answers "none": an empty roster, no command, no tone) until its real body
// replaces it; a second definition would not link. This file goes with the last of them.
#include "rules/mode_services.h"
#include "rules/pending_calls.h"

// [SECTION] Server roster

int ServerAccountCount() { return 0; }
const char* ServerAccountName(int) { return ""; }
int32_t ServerAccountMoney(int) { return 0; }
int32_t ServerAccountBestRaceTime(int) { return 0; }
void SetServerAccountBestRaceTime(int, int32_t) {}
int32_t ServerAccountPlayTime(int) { return 0; }
int32_t ServerAccountId(int) { return 0; }
int32_t ServerAccountBanCountdown(int) { return 0; }
void SetServerAccountBan(int, int) {}
void SetServerAccountRating(int, int) {}
void AddServerAccountPlayTime(int, int32_t) {}
void AgeServerAccounts() {}
void FadeServerAccountCrime(int32_t) {}
void SaveServerRoster() {}

// [SECTION] Chat commands and the keypad tones

int RunChatCommand(int, const char*) { return 0; }
int32_t keypadToneSounds[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
