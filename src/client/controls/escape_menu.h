// The in-game Escape menu: return to the game, invite friends, mute
// players, the admin's ban and rating, options and leaving the game.
#pragma once

#include <cstdint>

#include "net/state_messages.h"

constexpr int FRIEND_CAPACITY = 1024;
constexpr int FRIEND_NAME_SIZE = 64;
constexpr int ESCAPE_PAGE_MAIN = 0;
constexpr int ESCAPE_PAGE_INVITE = 1;
constexpr int ESCAPE_PAGE_ADMIN = 2;
constexpr int ESCAPE_PAGE_MUTE = 3;
constexpr int32_t ADMIN_BAN_TIME_MAX = 100000000;
constexpr int32_t ADMIN_RATING_MAX = 10000;

// What the menu needs of the platform and the shell above the controls;
// the program's start-up fills it (app/call_tables.cpp).
struct EscapeMenuHooks
{
    int (*inviteAvailable)();   // this program hosts a listed game and the platform runs
    int (*friendCount)();
    int (*friendAt)(int index, uint64_t* id, char* name, int nameSize);   // 1 when filled
    int (*friendState)(int index);   // 0 offline
    void (*inviteFriend)(uint64_t id);
    void (*drawMuteCell)(int arg1, int index, float x, float y, float w, float h, int flags);
    // The host's player directory (admins only): 1 when record `index` is in
    // use, with its name, phone number and account.
    int (*directoryEntry)(int index, char* name, int nameSize, int32_t* phone, int32_t* account);
};

struct FriendRecord
{
    uint64_t id;
    int32_t state;
    char name[FRIEND_NAME_SIZE];
};

extern int escapeState;            // 0 playing, 1 the Escape menu is up, 2 quit
extern EscapeMenuHooks escapeMenuHooks;
extern int32_t escapeMenuPage;
extern FriendRecord friendList[FRIEND_CAPACITY];
extern int32_t friendCount;
extern int32_t friendInvited[FRIEND_CAPACITY];
extern int32_t inviteSelection;
extern int32_t muteCandidates[256];
extern int32_t muteCandidateCount;
extern int32_t muteSelection;
extern int32_t adminSelection;
extern int32_t adminBanTime;
extern int32_t adminRating;

// Draws this frame's page of the menu and acts on it; 1 when "Return to
// Game" restored play (the rest of the input step is then skipped).
int RunEscapeMenu(int player);
// Escape pressed while the menu is up, with no button of this frame's page
// holding the key (the GUI maps a shortcut to a button drawn in the last
// frame, so a page's first frame has none): a page goes back to the main
// page, the main page back to the game. 1 when play resumed.
int TakeEscapeMenuKey();
// Collects the players the local player may mute: in use, not a bot, not
// himself.
void CollectMuteCandidates(int player);
// Page, selections and lists back to the start-up state (the hooks stay).
void ResetEscapeMenu();
