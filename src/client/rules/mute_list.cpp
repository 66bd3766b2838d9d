/*
 * Keeps one mute flag per player slot in step with an unordered list of phone numbers. A toggle
 * flips the flag and then edits the list, while a refresh works the other way and derives the flag
 * from the list. A number that found the list full is therefore heard again after the next
 * refresh.
 */
#include "rules/mute_list.h"

#include <cstring>

#include "sim/player.h"

int32_t playerMuted[MUTE_PLAYER_COUNT];
int32_t muteList[MUTE_LIST_CAPACITY];
int32_t muteListCount;

namespace {

bool IsMuteSlot(int player)
{
    // Both limits count: one bounds playerMuted, the other the players table.
    return player >= 0 && player < MUTE_PLAYER_COUNT && player < MAX_PLAYERS;
}

bool IsListed(int32_t phone)
{
    for (int k = 0; k < muteListCount; k++)
        if (muteList[k] == phone)
            return true;
    return false;
}

}  // namespace

void ToggleMutePlayer(int player)
{
    if (!IsMuteSlot(player))
        return;
    const int32_t old = playerMuted[player];
    playerMuted[player] = old ^ 1;
    const int32_t phone = players[player].phoneNumber;
    if (old & 1) {
        // Every copy leaves; the last entry fills the gap and is tested next.
        int k = 0;
        while (k < muteListCount) {
            if (muteList[k] == phone)
                muteList[k] = muteList[--muteListCount];
            else
                k++;
        }
        return;
    }
    // Another slot with the same number may have listed it already.
    if (IsListed(phone))
        return;
    if (muteListCount < MUTE_LIST_CAPACITY)
        muteList[muteListCount++] = phone;
}

void RefreshPlayerMute(int player)
{
    if (!IsMuteSlot(player))
        return;
    playerMuted[player] = IsListed(players[player].phoneNumber) ? 1 : 0;
}

void ResetMuteList()
{
    std::memset(playerMuted, 0, sizeof playerMuted);
    std::memset(muteList, 0, sizeof muteList);
    muteListCount = 0;
}
