// The administrators' chat commands. Every literal is tested in table order
// against the start of the line (case-sensitive, the literal's length); each
// one that matches runs. The literals are chosen so that no line matches two.
//
// Index:
//   [SECTION] Numbers and replies
//   [SECTION] Lists, replays, god mode
//   [SECTION] Spawns for the admin's human
//   [SECTION] Map and game reset
//   [SECTION] Roster money, crime and bans
//   [SECTION] Kicks and messages
//   [SECTION] The command table
#include "net/admin_commands.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text_file.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "net/client_state.h"
#include "net/host_receive.h"
#include "net/server_roster.h"
#include "rules/game_log.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/inventory_save.h"
#include "rules/pending_calls.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

namespace {

// [SECTION] Numbers and replies

constexpr int HLIST_HUMANS = 10;
constexpr int VEHICLE_SPAWN_KIND = 1;
constexpr float VEHICLE_SPAWN_DISTANCE = 4.0f;
constexpr int PHONE_DIGITS_CHARS = 16;

void Reply(const char* text)
{
    // Replies take the admin channel, while Message posts on the notice channel instead.
    PostTextEvent(TEXT_CHANNEL_ADMIN, text, -1, 0);
}

// A signed decimal after optional blanks; false when there is none. Values
// beyond int32 are clamped.
bool ParseDecimal(const char* text, int32_t* out)
{
    while (*text == ' ')
        text++;
    // At most one sign is stepped over before the digit test, so "-", "+ 5" and an empty text are
    // refused and *out keeps its old value. strtoll then reads again from text, because it has to
    // see the sign.
    const char* digits = text + (*text == '-' || *text == '+');
    if (*digits < '0' || *digits > '9')
        return false;
    errno = 0;
    // strtoll stops at the long long limits when the digits run past them, so the clamp below
    // still ends at the right side: "3000000000" gives 2147483647.
    const long long v = std::strtoll(text, nullptr, 10);
    *out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int32_t)v);
    return true;
}

// Money and crime change without wrapping past the int32 range.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    // The sum of two int32 values fits in a long long, so the range test comes before the
    // narrowing. For example, 2147483600 plus a gift of 100000 becomes 2147483647 instead of a
    // negative amount.
    const long long s = (long long)a + (long long)b;
    return s > INT_MAX ? INT_MAX : (s < INT_MIN ? INT_MIN : (int32_t)s);
}

// The first roster account with this phone number, -1 none.
int FindAccountByPhone(uint32_t phone)
{
    // The limit is the smaller of the count and the array size, so the search stays inside
    // serverAccounts whatever the count holds.
    const int count = serverAccountCount < MAX_SERVER_ACCOUNTS ? serverAccountCount : MAX_SERVER_ACCOUNTS;
    for (int a = 0; a < count; a++)
        if ((uint32_t)serverAccounts[a].phoneNumber == phone)
            return a;
    return -1;
}

// The number of client records that may be walked, held between 0 and CLIENT_STATE_COUNT - 1. The
// last record is therefore never listed or kicked through this file.
int ConnectedClients()
{
    return clientCount < 0 ? 0 : (clientCount > CLIENT_STATE_COUNT - 1 ? CLIENT_STATE_COUNT - 1 : clientCount);
}

// The admin's living human, -1 none.
int AdminHuman(int player)
{
    // The player index is used unchecked here; RunAdminCommands has tested it. The human counts as
    // long as its slot is in use: health is not looked at, so callers must not take a result as
    // proof of health above 0.
    const int h = players[player].humanIndex;
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse ? h : -1;
}

// [SECTION] Lists, replays, god mode

void ListHumans(int, const char*)
{
    char line[ADMIN_REPLY_SIZE];
    // Only the first HLIST_HUMANS slots are looked at, so a human in slot 10 or higher is not
    // shown. One without a valid player is listed with -1, as in "3:-1".
    for (int h = 0; h < HLIST_HUMANS; h++) {
        if (!humans[h].inUse)
            continue;
        const int p = humans[h].playerIndex;
        if (p < 0 || p >= MAX_PLAYERS)
            std::snprintf(line, sizeof line, "%d:%d", h, -1);
        else
            std::snprintf(line, sizeof line, "%d:%d %.31s", h, p, players[p].name);
        Reply(line);
    }
}

// first and last are client record indexes, both included. A record without a valid player is
// skipped and not made up for, so a page of ten can give fewer lines.
void ListClients(int first, int last)
{
    char line[ADMIN_REPLY_SIZE];
    const int count = ConnectedClients();
    for (int c = first; c < count && c <= last; c++) {
        const int p = clientStates[c].playerIndex;
        if (p < 0 || p >= MAX_PLAYERS)
            continue;
        std::snprintf(line, sizeof line, "%.31s  %d", players[p].name, players[p].phoneNumber);
        Reply(line);
    }
}

void List1(int, const char*) { ListClients(0, 9); }
void List2(int, const char*) { ListClients(10, 19); }
void List3(int, const char*) { ListClients(20, 29); }
// The upper bound lies above what ConnectedClients can return, so this last page runs from record
// 30 to the end.
void List4(int, const char*) { ListClients(30, CLIENT_STATE_COUNT); }

void SaveReplayCommand(int, const char* argument)
{
    // A blank means a number should follow and sets the count: "/savereplay 3" makes it 3. A
    // missing or negative number leaves it alone. Without the blank, one more save is added. The
    // reply shows the resulting count in each case.
    if (argument[0] == ' ') {
        int32_t n = 0;
        if (ParseDecimal(argument + 1, &n) && n >= 0)
            replayPendingSaves = n;
    } else {
        replayPendingSaves = SaturatingAdd(replayPendingSaves, 1);
    }
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "savereplay: %d", replayPendingSaves);
    Reply(line);
}

void GodMode(int player, const char*)
{
    players[player].godMode = players[player].godMode ? 0 : 1;
    Reply(players[player].godMode ? "godmode on" : "godmode off");
}

// [SECTION] Spawns for the admin's human

void SpawnVehicle(int player, int type)
{
    const int h = AdminHuman(player);
    if (h == -1 || type < 0 || type >= VEHICLE_TYPE_COUNT)
        return;
    // The vehicle is placed VEHICLE_SPAWN_DISTANCE away from the pelvis against the third row of
    // its rotation. With an unturned pelvis that row is (0, 0, 1), so only z changes, by -4. The
    // vehicle itself gets the identity rotation, however the human is turned.
    const HumanBone& pelvis = humans[h].bones[0];
    const Vec3 at{pelvis.position.x - VEHICLE_SPAWN_DISTANCE * pelvis.rotation.m[6],
                  pelvis.position.y - VEHICLE_SPAWN_DISTANCE * pelvis.rotation.m[7],
                  pelvis.position.z - VEHICLE_SPAWN_DISTANCE * pelvis.rotation.m[8]};
    const Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    vl_CreateVehicle(type, &at, nullptr, &identity, VEHICLE_SPAWN_KIND);
}

void Heli(int player, const char*) { SpawnVehicle(player, 12); }
void Car(int player, const char*) { SpawnVehicle(player, 0); }
void Beamer(int player, const char*) { SpawnVehicle(player, 6); }
void Pickup(int player, const char*) { SpawnVehicle(player, 17); }
void Turbo(int player, const char*) { SpawnVehicle(player, 5); }
void Van(int player, const char*) { SpawnVehicle(player, 7); }

// An item at the human's pelvis, put into slot (left where it is when the
// slot refuses). -1 when the item table is full.
int GiveItem(int h, int type, int slot)
{
    const HumanBone& pelvis = humans[h].bones[0];
    const Vec3 still{0, 0, 0};
    const int item = vl_CreateItem(type, &pelvis.position, &still, &pelvis.rotation);
    if (item < 0)
        return -1;
    // This number is what Phone later searches for to find the earlier admin phones.
    if (type == ITEM_CELL_PHONE)
        items[item].phoneNumber = ADMIN_PHONE_NUMBER;
    PutItem(item, -1, h, slot);
    return item;
}

void Phone(int player, const char*)
{
    const int h = AdminHuman(player);
    if (h == -1)
        return;
    // The old admin phones are dealt with before the new one is made. The new phone carries the
    // same number, so a loop run afterwards would end its lifetime too.
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* phone = &items[i];
        if (!phone->inUse || phone->type != ITEM_CELL_PHONE || phone->phoneNumber != ADMIN_PHONE_NUMBER)
            continue;
        // The phone at the other end is unlinked and its state and timer cleared, so it does not
        // stay tied to a phone that is going away. The test against i leaves out a phone linked to
        // itself.
        const int partner = phone->linkedPhone;
        if (partner >= 0 && partner < MAX_ITEMS && partner != i) {
            items[partner].linkedPhone = -1;
            items[partner].phoneState = 0;
            items[partner].phoneTimer = 0;
            PostItemStateEvent(partner);
        }
        phone->lifetime = 0;
    }
    GiveItem(h, ITEM_CELL_PHONE, ADMIN_PHONE_SLOT);
}

void Arm(int player, const char* argument)
{
    const int h = AdminHuman(player);
    if (h == -1)
        return;
    // The argument starts one character after the literal (the blank).
    int32_t n = 0;
    // The test for an empty argument must come first: argument + 1 would otherwise point past the
    // end of the string.
    const bool has = argument[0] != '\0' && ParseDecimal(argument + 1, &n);
    // Type 3 is given for no number, for 2 and for a number not listed below. "/arm 4" arrives as
    // " 4" and gives type 9.
    int type = 3;
    if (has) {
        if (n == 1)
            type = 1;
        else if (n == 3)
            type = 7;
        else if (n == 4)
            type = 9;
        else if (n == 5)
            type = 11;
    }
    GiveWeaponWithMagazines(h, type, ADMIN_MAGAZINES);
    for (int k = 0; k < ADMIN_BANDAGES; k++)
        GiveItem(h, ITEM_BANDAGE, ADMIN_PHONE_SLOT);
}

void Cash(int player, const char*)
{
    // Only the player's own money changes here; Give is the command that also changes the roster
    // account.
    players[player].money = SaturatingAdd(players[player].money, ADMIN_CASH_GIFT);
}

void Kill(int player, const char*)
{
    const int h = AdminHuman(player);
    if (h != -1)
        humans[h].health = 0;
}

// [SECTION] Map and game reset

void SetMap(int, const char* argument)
{
    if (argument[0] != ' ')
        return;
    int32_t n = 0;
    // The admin counts maps from 1 and the setting from 0: "/setmap 5" stores 4. A number outside
    // the range, such as 0 or 33, selects the first map. Text without a number changes nothing,
    // and the reply then tells the current map.
    if (ParseDecimal(argument + 1, &n))
        resetSettings.versusMapIndex = n >= 1 && n <= ADMIN_VERSUS_MAPS ? n - 1 : 0;
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "mapnum: %d", resetSettings.versusMapIndex + 1);
    Reply(line);
}

void ResetGameCommand(int, const char* argument)
{
    // The reset is requested before the argument is looked at, so a bare "/resetgame" also resets
    // and leaves requestedGameMode as it was.
    resetRequested = 1;
    if (argument[0] != ' ')
        return;
    // Only the first character after the blank decides, so "/resetgame round" works like "r". When
    // nothing follows the blank this reads the terminator and takes the default. "e" leaves the
    // round number alone.
    switch (argument[1]) {
    case 'r':
        requestedGameMode = GAME_MODE_ROUND;
        roundNumber = ADMIN_RESET_ROUND;
        NoteRoundCounterSet("an admin's /resetgame r");
        break;
    case 'e':
        requestedGameMode = GAME_MODE_ELIMINATOR;
        break;
    case 'v':
        requestedGameMode = GAME_MODE_VERSUS;
        roundNumber = ADMIN_RESET_ROUND;
        NoteRoundCounterSet("an admin's /resetgame v");
        break;
    default:
        break;
    }
}

// [SECTION] Roster money, crime and bans

void ChooseBan(int, const char* argument)
{
    // The first half of a ban: this only stores selectedAccount, which ApplyBan uses and CancelBan
    // clears. There is one selection for all admins, so a later "/ban " replaces it; a failed
    // lookup keeps the earlier one.
    if (argument[0] == '\0')
        return;
    const int a = FindAccountByPhone(ParseDigitsUnsigned(argument));
    bool digits = false;
    for (int k = 0; k < PHONE_DIGITS_CHARS && argument[k] != '\0'; k++)
        digits = digits || (argument[k] >= '0' && argument[k] <= '9');
    // Text without a digit selects nothing, whatever number was made of it, so "/ban bob" cannot
    // pick an account by chance.
    if (!digits || a == -1)
        return;
    selectedAccount = a;
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "%.31s(%d) ban?", serverAccounts[a].name, serverAccounts[a].phoneNumber);
    Reply(line);
}

// The phone number and the second number of "/give " and "/setrating "
// through the shared text buffer; false when the account or the number is
// missing.
bool AccountAndNumber(const char* argument, int* account, int32_t* value)
{
    SetTextBufferText(argument);
    const uint32_t phone = ReadTextUnsigned();
    // The scratch text is tested right after each read, since both reads are judged by the same
    // buffer. It tells a typed 0 from a missing number.
    const bool phoneDigits = std::strpbrk(textNumberScratch, "0123456789") != nullptr;
    const int a = phoneDigits ? FindAccountByPhone(phone) : -1;
    const int32_t v = ReadTextInt();
    const bool valueDigits = std::strpbrk(textNumberScratch, "0123456789") != nullptr;
    if (a == -1 || !valueDigits)
        return false;
    *account = a;
    *value = v;
    return true;
}

void Give(int, const char* argument)
{
    int a = -1;
    int32_t amount = 0;
    if (argument[0] == '\0' || !AccountAndNumber(argument, &a, &amount))
        return;
    // A player in the game carries money of their own, copied from the account at join in the
    // round and world modes, so both amounts are changed. Each is limited separately; a negative
    // amount takes money away.
    serverAccounts[a].money = SaturatingAdd(serverAccounts[a].money, amount);
    for (Player& p : players)
        if (p.inUse && p.accountIndex == a)
            p.money = SaturatingAdd(p.money, amount);
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "%.31s(%d) %d cash", serverAccounts[a].name, serverAccounts[a].phoneNumber, amount);
    Reply(line);
}

void SetRating(int, const char* argument)
{
    int a = -1;
    int32_t value = 0;
    if (argument[0] == '\0' || !AccountAndNumber(argument, &a, &value))
        return;
    // The value replaces the old rating instead of being added, in the account and in the player
    // now using it.
    serverAccounts[a].crimeRecord = value;
    for (Player& p : players)
        if (p.inUse && p.accountIndex == a)
            p.crimePoints = value;
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "%.31s(%d) %d rating", serverAccounts[a].name, serverAccounts[a].phoneNumber,
                  value);
    Reply(line);
}

void ApplyBan(int, const char* argument)
{
    int32_t n = 0;
    const int a = selectedAccount;
    // Bad input returns with the selection kept, so the admin can type the number again.
    if (argument[0] == '\0' || !ParseDecimal(argument, &n))
        return;
    // The selection was made by an earlier command, so it is tested against the present roster; -1
    // means that none is waiting.
    if (a < 0 || a >= serverAccountCount || a >= MAX_SERVER_ACCOUNTS)
        return;
    SetServerAccountBan(a, n);
    char line[ADMIN_REPLY_SIZE];
    std::snprintf(line, sizeof line, "%.31s(%d) banned %d", serverAccounts[a].name, serverAccounts[a].phoneNumber, n);
    Reply(line);
    // Clearing the selection makes a second "/bany " do nothing until another account is chosen.
    selectedAccount = -1;
}

void CancelBan(int, const char*)
{
    Reply("ban canceled");
    selectedAccount = -1;
}

// [SECTION] Kicks and messages

void Kick(int, const char* argument)
{
    // found is a client record index, which KickClient expects, not a player index. The whole rest
    // of the line must equal the name, case and trailing blanks included. If several clients share
    // the name, the last one is kicked.
    int found = -1;
    const int count = ConnectedClients();
    for (int c = 0; c < count; c++) {
        const int p = clientStates[c].playerIndex;
        if (p >= 0 && p < MAX_PLAYERS && std::strncmp(players[p].name, argument, PLAYER_NAME_SIZE) == 0)
            found = c;
    }
    if (found != -1)
        KickClient(found);
}

void Message(int, const char* argument)
{
    char text[ADMIN_MESSAGE_LENGTH + 1];
    // The admin's text is passed as data, not as the format, so a percent sign in it is sent as
    // typed. Longer text is cut at ADMIN_MESSAGE_LENGTH characters.
    std::snprintf(text, sizeof text, "%s", argument);
    PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
}

void ClearKicks(int, const char*)
{
    ClearKickedClients();
}

void Traffic(int, const char*) {}

// [SECTION] The command table

struct AdminCommand
{
    const char* literal;
    // argument points just behind the literal. For "/arm 4" it starts with the blank, for "/give "
    // with the first character after it, so each handler has to fit the way its literal ends.
    void (*run)(int player, const char* argument);
};

// Literals match as prefixes, so "/list10" runs List1. The blank that ends "/ban " keeps it apart
// from "/bany " and "/bann"; a new entry must not be the beginning of another.
const AdminCommand ADMIN_COMMANDS[] = {
    {"/hlist", ListHumans},
    {"/list1", List1},
    {"/list2", List2},
    {"/list3", List3},
    {"/list4", List4},
    {"/savereplay", SaveReplayCommand},
    {"/godmode", GodMode},
    {"/heli", Heli},
    {"/car", Car},
    {"/beamer", Beamer},
    {"/pickup", Pickup},
    {"/turbo", Turbo},
    {"/van", Van},
    {"/phone", Phone},
    {"/arm", Arm},
    {"/cash", Cash},
    {"/kill", Kill},
    {"/setmap", SetMap},
    {"/resetgame", ResetGameCommand},
    {"/ban ", ChooseBan},
    {"/give ", Give},
    {"/setrating ", SetRating},
    {"/bany ", ApplyBan},
    {"/bann", CancelBan},
    {"/kick ", Kick},
    {"/message ", Message},
    {"/clearkick", ClearKicks},
    {"/traffic", Traffic},
};

} // namespace

int RunAdminCommands(int player, const char* text)
{
    // The handlers index players with this number without a test of their own, so this check has
    // to stay ahead of them.
    if (player < 0 || player >= MAX_PLAYERS || text == nullptr)
        return 0;
    int matched = 0;
    for (const AdminCommand& command : ADMIN_COMMANDS) {
        const size_t n = std::strlen(command.literal);
        if (std::strncmp(text, command.literal, n) != 0)
            continue;
        command.run(player, text + n);
        matched++;
    }
    return matched;
}

void KickClient(int client)
{
    // The index must name a record in use, as the kick list entry is made from its address and
    // peer id.
    if (client < 0 || client >= ConnectedClients())
        return;
    ClientState* cs = &clientStates[client];
    // A full kick list still lets the record time out; the sender can come
    // back then, which is the lesser harm than dropping older kicks.
    AddKickedSender(cs->address, cs->peerId);
    // The record is not removed here, only handed to the time-out. HandleJoinRequest sets the
    // timeout of a known sender back to 0, so this line alone would not keep a client out; the
    // kick list entry is needed as well.
    cs->timeout = KICK_TIMEOUT;
}

void ClearKickedClients()
{
    // Only the count is reset; the old entries stay in memory but are no longer counted.
    kickedAddressCount = 0;
}
