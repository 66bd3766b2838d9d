// The connect screen: the password box when the server wants one, then the
// join token from the master server, then the join request to the game
// server, repeated every 200 ms until the server refuses (its text is shown)
// or sends its game information (the game starts as a client).
#include <cstring>

#include "draw/front_end.h"
#include "draw/gui.h"
#include "draw/text.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/quantizers.h"
#include "net/server_browser.h"
#include "net/session.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

namespace {

// The connect screen moves joinState forward as the player and the network answer: password entry,
// asking the master for a token, asking the server, then refused or accepted. DrawConnectMenu
// drives it: each call sends at most one request and then handles the datagrams already waiting,
// so nothing blocks while an answer is outstanding. The token stored from the master's reply goes
// into the join request, which is why the two requests run in that order. Replies count only from
// the expected sender, and accepted game information is copied to the session's globals before
// StartGameSession runs.
constexpr int SUN_ANGLE_BITS = 16;
constexpr int GAME_MODE_BITS = 4;

// Sends and returns at once; the reply is picked up by the receive loop in DrawConnectMenu, which
// stores joinToken and moves on to the join request. A lost request or reply is covered by the
// resend timer there.
void SendTokenRequest()
{
    BeginMessage(MSG_JOIN_TOKEN);
    WriteBytes(&accountId, 4, 1);
    WriteBytes(&accountKey, 4, 1);
    WriteBytes(&publicAddress, 4, 1);
    WriteBytes(&publicPort, 2, 1);
    SendPacket(masterAddress, masterPort, 0);
}

// The order and widths of these writes are the message layout, so a change here needs the same
// change in whatever reads the join request. It relies on joinToken having been filled by the
// master's reply.
void SendJoinRequest()
{
    BeginMessage(MSG_JOIN_REQUEST);
    const int32_t version = PROTOCOL_VERSION;
    WriteBits(&version, 8);
    WriteBytes(&accountId, 4, 1);
    WriteBytes(&joinToken, 4, 1);
    // The name travels as a fixed-size field. Zeroing the buffer first pads a short name and keeps
    // leftover stack bytes out of the message; a name that fills the field has no terminator.
    char name[PLAYER_NAME_WIRE_SIZE] = {};
    std::memcpy(name, playerName, strnlen(playerName, PLAYER_NAME_WIRE_SIZE));
    WriteBytes(name, 1, PLAYER_NAME_WIRE_SIZE);
    const int32_t looks = PackJoinLooks(playerGender, playerHead, playerSkinColor, playerHairColor, playerHairStyle,
                                        playerEyeColor);
    WriteBytes(&looks, 4, 1);
    WriteBytes(joinPassword, 1, JOIN_PASSWORD_SENT);
    const int32_t dataVersion = DATA_VERSION;
    WriteBits(&dataVersion, 8);
    WriteBytes(&phoneNumber, 4, 1);
    SendPacket(serverAddress, serverPort, serverPeer);
}

// A master address of 0 means there is no master to compare with, so nothing matches then.
// Requiring peer 0 keeps datagrams from platform peers from matching.
bool FromMaster()
{
    return masterAddress != 0 && senderAddress == masterAddress && senderPort == masterPort && senderPeer == 0;
}

}  // namespace

int FromChosenServer()
{
    // Address 0 marks a server reached through a platform peer, so the peer id alone identifies
    // it. The id must be nonzero, or an unset server would match a sender with no address and no
    // peer.
    if (serverAddress == 0)
        return serverPeer != 0 && senderAddress == 0 && senderPeer == serverPeer;
    return senderAddress == serverAddress && senderPort == serverPort && senderPeer == 0;
}

namespace {

// The refusal text: n announced bytes, of which only those that arrived are
// copied; the text ends where the copy ends.
void ReadRefusal()
{
    int32_t length = 0;
    if (!ReadBits(&length, REFUSAL_LENGTH_BITS))
        return;
    // The old text is cleared only once a length has been read, so a message cut off before that
    // leaves both the text and joinState alone.
    std::memset(joinRefusal, 0, sizeof joinRefusal);
    const int32_t available = RawBytesLeft();
    // With 100 bytes announced and 40 arrived, 40 are copied and the terminator goes to index 40.
    const int32_t n = length < available ? length : available;
    if (n > 0)
        ReadBytes(joinRefusal, 1, n);
    joinRefusal[n] = 0;
    // This also stops the resending, since the timer in DrawConnectMenu sends only in the two
    // asking states.
    joinState = JOIN_REFUSED;
}

// A map name from the server is used as a folder name: letters, digits,
// '_', '.', '-', 1 to 31 of them, not starting with a dot.
bool IsSafeMapName(const char* name, int size)
{
    const int length = (int)strnlen(name, (size_t)size);
    // strnlen returns size when it finds no terminator, so the second test refuses an unterminated
    // name. The dot test rules out "." and "..", which the character loop below would let through.
    if (length < 1 || length >= size || name[0] == '.')
        return false;
    for (int i = 0; i < length; i++) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                        || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// ReadGameInformation asks this before it stores gameMode, so a mode value outside these six never
// reaches the session from there.
bool IsJoinableMode(int32_t mode)
{
    return mode == GAME_MODE_ROUND || mode == GAME_MODE_WORLD || mode == GAME_MODE_ELIMINATOR
           || mode == GAME_MODE_VERSUS || mode == GAME_MODE_RACE || mode == GAME_MODE_ESCORT;
}

}  // namespace

// The game information: the whole message is read and checked first, then
// taken; a bad one is dropped (the join goes on asking, a joined client
// waits for the next copy).
int ReadGameInformation()
{
    // Everything is read into locals, so a message that turns out short or invalid leaves the
    // running session's values untouched.
    int32_t serial = 0, mode = 0, weekly = 0, round = 0, moveDelay = 0;
    char map[MAP_NAME_SIZE] = {};
    float sun = 0, tilt = 0;
    ReadBytes(&serial, 4, 1);
    ReadBits(&mode, GAME_MODE_BITS);
    ReadBits(&weekly, 4);
    ReadBits(&round, 8);
    ReadBytes(map, 1, MAP_NAME_SIZE);
    ReadAngle(&sun, SUN_ANGLE_BITS);
    ReadAngle(&tilt, SUN_ANGLE_BITS);
    // This field is present only in versus messages, so whether it is read depends on the mode
    // read above.
    if (mode == GAME_MODE_VERSUS)
        ReadBits(&moveDelay, 8);
    // The results of the single reads are ignored because this one check covers them all.
    if (MessageReadFailed() || !IsJoinableMode(mode) || !IsSafeMapName(map, MAP_NAME_SIZE)) {
        vl_debug_log_limited("net: game information refused (mode %d)", mode);
        return false;
    }
    serverGameSerial = serial;
    gameMode = mode;
    weeklyRounds = weekly;
    roundNumber = round;
    std::memcpy(mapName, map, MAP_NAME_SIZE);
    sunAngle = sun;
    sunTilt = tilt;
    if (mode == GAME_MODE_VERSUS)
        sessionCalls.setVersusMoveDelay(moveDelay);
    return true;
}

// Each factor is the place of a bit field: gender takes bit 0, head bits 1 to 4, skin 5 to 7, hair
// colour 8 to 11, hair style 12 to 15, and eyes the bits from 16 up. Gender 1, head 3, skin 2,
// hair colour 5, style 1 and eyes 4 give 1 + 6 + 64 + 1280 + 4096 + 262144 = 267591. Nothing is
// masked, so a value too large for its field would spill into the next one.
int32_t PackJoinLooks(int gender, int head, int skin, int hairColor, int hairStyle, int eyes)
{
    return gender + head * 2 + skin * 32 + hairColor * 256 + hairStyle * 4096 + eyes * 65536;
}

void DrawConnectMenu()
{
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Cancel"))
        menuScreen = MENU_SERVER_LIST;

    if (joinState == JOIN_PASSWORD_ENTRY) {
        guiLayout.x = 432;
        guiLayout.y = 240;
        guiLayout.itemWidth = 160;
        guiLayout.itemHeight = 20;
        guiLayout.nextMasked = 1;
        joinPassword[JOIN_PASSWORD_TYPED] = 0;
        ZDTextBox("Password", joinPassword, JOIN_PASSWORD_TYPED);
        guiLayout.y += 16;
        // The button only changes the state; the token request goes out in a later call, because
        // this branch returns before the timer and the receive loop.
        if (vl_DrawMenuButton("Connect"))
            joinState = JOIN_ASKING_TOKEN;
        return;
    }

    const uint32_t now = vl_GetTicks();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x100 it
    // is 272 ms, which is over the 200 ms limit.
    if (now - netTimer > JOIN_RESEND_MS) {
        netTimer = now;
        if (joinState == JOIN_ASKING_TOKEN)
            SendTokenRequest();
        else if (joinState == JOIN_ASKING_SERVER)
            SendJoinRequest();
    }

    // Takes all waiting datagrams in one call; those with no type byte or another type are
    // dropped.
    while (ReceivePacket() > 0) {
        uint8_t type = 0;
        if (!ReadBytes(&type, 1, 1))
            continue;
        if (type == MSG_JOIN_TOKEN) {
            if (!FromMaster()) {
                vl_debug_log_limited("net: a join token not from the master was dropped");
                continue;
            }
            if (ReadBytes(&joinToken, 4, 1))
                joinState = JOIN_ASKING_SERVER;
        } else if (type == MSG_SERVER_TEXT) {
            if (!FromChosenServer()) {
                vl_debug_log_limited("net: a refusal not from the chosen server was dropped");
                continue;
            }
            ReadRefusal();
        } else if (type == MSG_GAME_INFO) {
            if (!FromChosenServer()) {
                vl_debug_log_limited("net: game information not from the chosen server was dropped");
                continue;
            }
            if (!ReadGameInformation())
                continue;
            joinState = JOIN_ACCEPTED;
            menuScreen = MENU_MAIN;
            StartGameSession();
            // Leaving here keeps the remaining datagrams in the queue for the started game instead
            // of letting this loop use them up.
            return;
        }
    }
}

void DrawConnectStatus()
{
    // In the password and accepted states neither branch applies and nothing is drawn.
    if (joinState == JOIN_ASKING_TOKEN || joinState == JOIN_ASKING_SERVER)
        vl_ZDDrawText("Connecting", 512, 160, 20, TEXT_CENTER_X, 1, 1, 1, 1);
    else if (joinState == JOIN_REFUSED)
        vl_ZDDrawText(joinRefusal, 512, 160, 20, TEXT_CENTER_X | TEXT_RAW, 1, 1, 1, 1);
}
