/*
 * Draws one page of the in-game menu per call of RunEscapeMenu and acts on its buttons in the same
 * call. escapeMenuPage picks the page: buttons on the main page switch it, and Back or
 * TakeEscapeMenuKey returns to the main page. Opening a page first prepares what it shows: the
 * friend table, the mute candidates or the admin selection. The admin page only notes what was
 * pressed, and RunEscapeMenu turns that into player commands after drawing. Platform and directory
 * data come through escapeMenuHooks, which has to be filled before the menu runs.
 */
#include "controls/escape_menu.h"
#include "foundation/scancodes.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "controls/local_input.h"
#include "draw/front_end.h"
#include "draw/gui.h"
#include "foundation/input_state.h"
#include "net/session.h"
#include "rules/mute_list.h"
#include "rules/player_commands.h"
#include "sim/player.h"

int escapeState;
EscapeMenuHooks escapeMenuHooks;
int32_t escapeMenuPage;
FriendRecord friendList[FRIEND_CAPACITY];
int32_t friendCount;
// Runs parallel to friendList: the same index means the same friend.
int32_t friendInvited[FRIEND_CAPACITY];
int32_t inviteSelection = -1;
// Player indices, of which the first muteCandidateCount are valid; muteSelection is a row of this
// table, not a player index.
int32_t muteCandidates[MAX_PLAYERS];
int32_t muteCandidateCount;
int32_t muteSelection = -1;
// A directory index, with -1 for none because 0 is a valid record; -1 also makes the admin page
// show its list.
int32_t adminSelection = -1;
int32_t adminBanTime;
int32_t adminRating;

namespace {

constexpr int LIST_COLUMNS = 4;
constexpr int LABEL_SIZE = 128;
constexpr int PHONE_SPLIT = 10000;

void Place(float x, float y, float w, float h)
{
    guiLayout.x = x;
    guiLayout.y = y;
    guiLayout.itemWidth = w;
    guiLayout.itemHeight = h;
}

bool Button(const char* label, int shortcut)
{
    guiLayout.nextShortcut = shortcut;
    return vl_DrawMenuButton(label) != 0;
}

void RefreshFriends()
{
    int count = escapeMenuHooks.friendCount();
    // The table has room for so many; the platform may know more.
    if (count > FRIEND_CAPACITY)
        count = FRIEND_CAPACITY;
    if (count < 0)
        count = 0;
    friendCount = 0;
    for (int i = 0; i < count; i++) {
        // A failed lookup leaves no gap, since the write position moves on only when a record is
        // kept. With three friends and index 1 failing, platform indices 0 and 2 land in entries 0
        // and 1, so friendState has to be asked with i, not with friendCount.
        FriendRecord* f = &friendList[friendCount];
        std::memset(f, 0, sizeof *f);
        if (!escapeMenuHooks.friendAt(i, &f->id, f->name, FRIEND_NAME_SIZE))
            continue;
        f->name[FRIEND_NAME_SIZE - 1] = 0;
        f->state = escapeMenuHooks.friendState(i);
        // A refresh forgets earlier invitations, so reopening the page lets the same friend be
        // invited again.
        friendInvited[friendCount] = 0;
        friendCount++;
    }
}

void RestorePlay()
{
    escapeState = 0;
    playerMenuOpen = 0;
    SDL_SetRelativeMouseMode(SDL_TRUE);
    mouseCaptured = 1;
}

// 1 when play resumed.
int DrawMainPage(int player)
{
    Place(392, 192, 240, 32);
    if (Button("Return to Game", SCANCODE_ESCAPE)) {
        RestorePlay();
        return 1;
    }
    if (escapeMenuHooks.inviteAvailable() && Button("Invite", SCANCODE_I)) {
        RefreshFriends();
        escapeMenuPage = ESCAPE_PAGE_INVITE;
    }
    if (player != -1 && Button("Mute Player", SCANCODE_M)) {
        CollectMuteCandidates(player);
        escapeMenuPage = ESCAPE_PAGE_MUTE;
    }
    // The range test comes first because it guards the index into players.
    if (player >= 0 && player < MAX_PLAYERS && players[player].isAdmin && Button("Admin", SCANCODE_A)) {
        // Starts at the directory list even if a record was still chosen when the page was last
        // left.
        adminSelection = -1;
        escapeMenuPage = ESCAPE_PAGE_ADMIN;
    }
    if (Button("Options", SCANCODE_O)) {
        menuScreen = MENU_OPTIONS;
        playerMenuOpen = 1;
    }
    if (Button("Exit Game", SCANCODE_E)) {
        LeaveGame();
        menuScreen = MENU_MAIN;
    }
    return 0;
}

void DrawBack(float w, float h)
{
    Place(16, 16, w, h);
    if (Button("Back", SCANCODE_ESCAPE))
        escapeMenuPage = ESCAPE_PAGE_MAIN;
}

// Places list entries four to a row from (128, 64).
void ListCursor(int shown)
{
    // The sixth entry, shown = 5, goes to column 1 of row 1: x = 128 + 192 = 320 and y = 64 + 28 =
    // 92.
    guiLayout.x = 128.0f + 192.0f * (float)(shown % LIST_COLUMNS);
    guiLayout.y = 64.0f + 28.0f * (float)(shown / LIST_COLUMNS);
}

void DrawInvitePage()
{
    DrawBack(240, 32);
    guiLayout.itemWidth = 192;
    guiLayout.itemHeight = 28;
    char label[LABEL_SIZE];
    int shown = 0;
    for (int i = 0; i < friendCount; i++) {
        if (friendList[i].state <= 0)
            continue;
        // The position follows the friends drawn so far, not i, so offline friends leave no holes.
        ListCursor(shown);
        if (friendInvited[i]) {
            std::snprintf(label, sizeof label, "Invited %s", friendList[i].name);
            guiLayout.nextDisabled = 1;
        } else {
            std::snprintf(label, sizeof label, "%s", friendList[i].name);
        }
        vl_DrawMenuButtonSelectable(label, &inviteSelection, i);
        shown++;
    }
    if (inviteSelection >= 0 && inviteSelection < friendCount) {
        escapeMenuHooks.inviteFriend(friendList[inviteSelection].id);
        friendInvited[inviteSelection] = 1;
    }
    // Cleared after each draw so that one click invites once; left set, the friend would be
    // invited again on the next frame.
    inviteSelection = -1;
}

struct AdminRequests
{
    bool ban;
    bool rating;
};

void DrawAdminPage(AdminRequests* requests)
{
    DrawBack(240, 32);
    guiLayout.itemWidth = 192;
    guiLayout.itemHeight = 28;
    char name[PLAYER_DIRECTORY_NAME_SIZE];
    char label[LABEL_SIZE];
    int32_t phone = 0, account = 0;
    if (adminSelection == -1) {
        int shown = 0;
        for (int i = 0; i < PLAYER_DIRECTORY_SIZE; i++) {
            if (!escapeMenuHooks.directoryEntry(i, name, sizeof name, &phone, &account))
                continue;
            name[sizeof name - 1] = 0;
            ListCursor(shown++);
            // A phone value of 5551234 prints as 555-1234; the padding keeps leading zeros, so
            // 420007 prints as 042-0007.
            std::snprintf(label, sizeof label, "%s %03d-%04d", name, phone / PHONE_SPLIT, phone % PHONE_SPLIT);
            vl_DrawMenuButtonSelectable(label, &adminSelection, i);
        }
        return;
    }
    // The record is looked up anew each frame; if it has gone out of use since it was picked, the
    // page falls back to the list.
    if (adminSelection < 0 || adminSelection >= PLAYER_DIRECTORY_SIZE ||
        !escapeMenuHooks.directoryEntry(adminSelection, name, sizeof name, &phone, &account)) {
        adminSelection = -1;
        return;
    }
    name[sizeof name - 1] = 0;
    // Only satisfies the button's selection argument; the presses are read from the return values.
    int chosen = -1;
    Place(32, 128, 192, 28);
    vl_DrawMenuTextBox("Time", &adminBanTime, 0, ADMIN_BAN_TIME_MAX);
    Place(320, 128, 192, 28);
    std::snprintf(label, sizeof label, "Ban %s", name);
    if (vl_DrawMenuButtonSelectable(label, &chosen, 1))
        requests->ban = true;
    Place(32, 176, 192, 28);
    vl_DrawMenuTextBox("Rating", &adminRating, 0, ADMIN_RATING_MAX);
    Place(320, 176, 192, 28);
    std::snprintf(label, sizeof label, "Set Rating %s", name);
    if (vl_DrawMenuButtonSelectable(label, &chosen, 1))
        requests->rating = true;
}

void DrawMutePage()
{
    DrawBack(192, 28);
    guiLayout.nextDrawCallback = escapeMenuHooks.drawMuteCell;
    guiLayout.nextDrawArg1 = 0;
    guiLayout.nextDrawArg2 = 0;
    Place(192, 64, 192, 28);
    // The row is checked against the current count before it is translated into a player index.
    if (ZDList("mutelist", 640, 384, 160, 48, 0, &muteSelection, nullptr, 0, muteCandidateCount) &&
        muteSelection >= 0 && muteSelection < muteCandidateCount)
        ToggleMutePlayer(muteCandidates[muteSelection]);
}

void QueueAdminCommand(int player, int32_t kind, int32_t value)
{
    int32_t phone = 0, account = 0;
    char name[PLAYER_DIRECTORY_NAME_SIZE];
    if (!escapeMenuHooks.directoryEntry(adminSelection, name, sizeof name, &phone, &account))
        return;
    escapeMenuPage = ESCAPE_PAGE_MAIN;
    PlayerCommand* c = ClaimPlayerCommand(player);
    if (c == nullptr)
        return;
    c->kind = kind;
    // The command names its target by account, not by directory index, which is why the record is
    // read again here.
    c->a = account;
    c->b = value;
}

} // namespace

int TakeEscapeMenuKey()
{
    if (escapeMenuPage != ESCAPE_PAGE_MAIN) {
        escapeMenuPage = ESCAPE_PAGE_MAIN;
        return 0;
    }
    RestorePlay();
    return 1;
}

void CollectMuteCandidates(int player)
{
    muteCandidateCount = 0;
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && !players[i].isBot && i != player)
            muteCandidates[muteCandidateCount++] = i;
}

int RunEscapeMenu(int player)
{
    AdminRequests requests = {false, false};
    switch (escapeMenuPage) {
    case ESCAPE_PAGE_INVITE:
        DrawInvitePage();
        break;
    case ESCAPE_PAGE_ADMIN:
        DrawAdminPage(&requests);
        break;
    case ESCAPE_PAGE_MUTE:
        DrawMutePage();
        break;
    default:
        // An unknown page number also ends up here and is put back to the main page.
        escapeMenuPage = ESCAPE_PAGE_MAIN;
        if (DrawMainPage(player))
            return 1;
        break;
    }
    // Runs after the page is drawn, with the ban time and rating as the text boxes left them this
    // frame.
    if (adminSelection != -1 && player >= 0 && player < MAX_PLAYERS) {
        if (requests.ban)
            QueueAdminCommand(player, COMMAND_BAN, adminBanTime);
        if (requests.rating)
            QueueAdminCommand(player, COMMAND_SET_RATING, adminRating);
    }
    return 0;
}

void ResetEscapeMenu()
{
    escapeState = 0;
    escapeMenuPage = ESCAPE_PAGE_MAIN;
    friendCount = 0;
    std::memset(friendList, 0, sizeof friendList);
    std::memset(friendInvited, 0, sizeof friendInvited);
    inviteSelection = -1;
    muteCandidateCount = 0;
    muteSelection = -1;
    adminSelection = -1;
    adminBanTime = 0;
    adminRating = 0;
}
