// The server browser: query targets (the LAN broadcasts first, then the
// master server's list), one query datagram per pacing step, the answers
// gathered into the server list, sixteen rows a page, and the hand-over of
// the chosen server to the connect screen.
//
// [SECTION] Tables
// [SECTION] Reading answers
// [SECTION] The screen
#include "net/server_browser.h"
#include "foundation/scancodes.h"

#include <cstdio>
#include <cstring>

#include "draw/batch.h"
#include "draw/front_end.h"
#include "draw/gl.h"
#include "draw/gui.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "foundation/clear_table.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/random.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/client_messages.h"
#include "net/datagram_transport.h"
#include "net/lan_targets.h"
#include "net/login_status.h"
#include "net/master_server.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

// [SECTION] Tables

QueryTarget queryTargets[MAX_QUERY_TARGETS];
int32_t queryTargetCount;
// Splits queryTargets in two: slots below it hold the LAN broadcasts, and entry k of the master's
// list goes to slot lanTargetCount + k, so the master's list does not overwrite them.
int32_t lanTargetCount;
ServerListEntry serverList[MAX_SERVER_LIST];
int32_t serverListCount;
int32_t serverListPage;
// Runs past the last target on purpose: values from queryTargetCount upward are the idle steps at
// the end of a cycle.
int32_t queryCursor;
int32_t masterListState;
uint32_t netTimer;
int32_t joinState;
char joinPassword[JOIN_PASSWORD_SIZE];
char joinRefusal[JOIN_REFUSAL_SIZE];
int32_t joinToken;
int32_t publicAddress;
uint16_t publicPort;
int32_t joinedServerId;
uint32_t joinedServerWords[2];

namespace {

// Versions from which the query answer carries each later field.
constexpr int32_t VERSION_WITH_PUBLIC_ADDRESS = 27;
constexpr int32_t VERSION_WITH_PASSWORD = 30;
constexpr int32_t VERSION_WITH_REVISION = 34;

constexpr float ROW_WIDTH = 880;
constexpr float ROW_HEIGHT = 28;
constexpr float ROW_TOP = 56;
constexpr float ROW_OVERLAP = 2;   // rows stand 30 apart: height + gap - 2
constexpr float PAGE_BUTTON_X = 884;
constexpr float PAGE_UP_Y = 56;
constexpr float PAGE_DOWN_Y = 512;

// Asks one target for its details. The local clock goes out in the query and ReadQueryAnswer
// subtracts the time that comes back from its own clock, so no send time has to be kept per
// target.
void SendQuery(const QueryTarget& target, uint32_t now)
{
    BeginMessage(MSG_SERVER_QUERY);
    const int32_t version = PROTOCOL_VERSION;
    WriteBits(&version, 8);
    const int32_t time = (int32_t)now;
    WriteBytes(&time, 4, 1);
    SendPacket(target.address, target.port, 0);
}

void SendMasterListRequest()
{
    BeginMessage(MSG_MASTER_LIST);
    SendPacket(masterAddress, masterPort, 0);
}

// [SECTION] Reading answers

void ReadQueryAnswer(uint32_t now)
{
    // A server is known by the address and port its answer came from. One already listed has its
    // version, ping, mode and player counts refreshed in place, so repeated query cycles neither
    // add rows nor reorder them; its name, id and later fields stay as first read.
    for (int32_t i = 0; i < serverListCount; i++) {
        ServerListEntry* e = &serverList[i];
        if (e->address != senderAddress || e->port != senderPort)
            continue;
        int32_t time = 0;
        ReadBits(&e->version, 8);
        // Unsigned subtraction keeps the ping right when the clock wraps: sent at 0xFFFFFFF0 and
        // answered at 0x10 gives 32 ms. When the time cannot be read, the previous ping stays.
        if (ReadBytes(&time, 4, 1))
            e->ping = (int32_t)(now - (uint32_t)time);
        ReadBits(&e->gameType, 4);
        ReadBits(&e->players, 8);
        ReadBits(&e->maxPlayers, 8);
        return;
    }
    // A full list drops new servers, while the loop above still refreshes the known ones.
    if (serverListCount >= MAX_SERVER_LIST)
        return;
    ServerListEntry* e = &serverList[serverListCount];
    // The slot may still hold a server of an earlier list, since ResetServerList only sets the
    // count to 0. The zeros also stand in for fields an older version does not send: ChooseServer
    // takes public address 0 as unknown and hasPassword 0 as open.
    std::memset(e, 0, sizeof *e);
    e->address = senderAddress;
    e->port = senderPort;
    int32_t time = 0;
    ReadBits(&e->version, 8);
    if (ReadBytes(&time, 4, 1))
        e->ping = (int32_t)(now - (uint32_t)time);
    ReadBits(&e->gameType, 4);
    ReadBits(&e->players, 8);
    ReadBits(&e->maxPlayers, 8);
    ReadBytes(e->name, 1, SERVER_NAME_SIZE);
    // The array is one byte longer than the name on the wire, so this index is inside it and a
    // name using all 32 bytes keeps its last one.
    e->name[SERVER_NAME_SIZE] = 0;
    ReadBytes(&e->serverId, 4, 1);
    // The optional fields must be read in the order they were added, as each read starts where the
    // last one ended. Version 30, for example, gives a public address and the password bit but no
    // revision.
    if (e->version >= VERSION_WITH_PUBLIC_ADDRESS) {
        ReadBytes(&e->publicAddress, 4, 1);
        ReadBytes(&e->publicPort, 2, 1);
    }
    if (e->version >= VERSION_WITH_PASSWORD)
        ReadBits(&e->hasPassword, 1);
    if (e->version >= VERSION_WITH_REVISION) {
        ReadBits(&e->revision, 8);
        ReadBits(&e->dataVersion, 8);
    }
    // Counted last, when the entry is filled in.
    serverListCount++;
}

// The master's list: the total n, the first index s, then up to 128
// entries. Only the master's own answers count (anyone else could point the
// queries at other hosts), and n and s are checked before any arithmetic.
void ReadMasterList()
{
    if (masterAddress == 0 || senderAddress != masterAddress || senderPort != masterPort || senderPeer != 0) {
        vl_debug_log_limited("net: a server list not from the master was dropped");
        return;
    }
    // Any answer from the master ends the asking, because DrawServerBrowser sends requests only in
    // MASTER_LIST_ASKING. Later pieces of the list are still read, as nothing here depends on the
    // state.
    masterListState = MASTER_LIST_ARRIVED;
    int32_t total = 0, first = 0;
    if (!ReadBytes(&total, 4, 1) || !ReadBytes(&first, 4, 1))
        return;
    // With 3 LAN targets the room is 8189: a total of 10000 is cut to 8189 and the count becomes
    // 8192, while a total of 200 gives 203. The count is set from the total and not added to, so
    // pieces may come in any order or twice.
    const int64_t room = (int64_t)MAX_QUERY_TARGETS - lanTargetCount;
    const int64_t n = total < 0 ? 0 : (int64_t)total > room ? room : (int64_t)total;
    queryTargetCount = (int32_t)(lanTargetCount + n);
    // An empty list is the whole answer, not a piece of one gone wrong.
    if (total == 0 && first == 0) {
        vl_debug_log_limited("net: the master server lists no servers");
        return;
    }
    if (first < 0 || (int64_t)first >= (int64_t)total) {
        vl_debug_log_limited("net: a server list chunk starting at %d of %d was dropped", first, total);
        return;
    }
    // A piece starting at 128 of 200 covers k = 128 to 199, 72 entries. A packet that ends early
    // stops the loop and keeps what was stored.
    for (int64_t k = first; k < (int64_t)first + MASTER_LIST_CHUNK && k < (int64_t)total; k++) {
        uint32_t address = 0;
        uint16_t port = 0;
        if (!ReadBytes(&address, 4, 1) || !ReadBytes(&port, 2, 1))
            break;
        const int64_t at = lanTargetCount + k;
        // Needed although the count was cut above: k runs up to the master's own total, which may
        // pass the room left.
        if (at < MAX_QUERY_TARGETS)
            queryTargets[at] = QueryTarget{address, port};
    }
}

// Empties the receive queue in one call. Packets of other types, or without a type byte, are
// consumed and ignored. Pings are measured against the caller's clock reading, so answers wait for
// the next frame before they are timed.
void ReceiveBrowserAnswers(uint32_t now)
{
    while (ReceivePacket() > 0) {
        uint8_t type = 0;
        if (!ReadBytes(&type, 1, 1))
            continue;
        if (type == MSG_SERVER_ANSWER)
            ReadQueryAnswer(now);
        else if (type == MSG_MASTER_LIST)
            ReadMasterList();
    }
}

const char* GameTypeName(int32_t type)
{
    switch (type) {
    case GAME_MODE_ROUND: return "Round";
    case GAME_MODE_WORLD: return "World";
    case GAME_MODE_ELIMINATOR: return "Eliminator";
    case GAME_MODE_VERSUS: return "Versus";
    default: return "";
    }
}

void DrawCell(const char* text, float x, float middle, float size, unsigned align)
{
    ZDDrawTextV(text, x, middle, size, align | TEXT_CENTER_Y | TEXT_RAW, 1, 1, 1, 1, nullptr);
}

}  // namespace

// Starts a fresh search. The LAN targets must be collected before lanTargetCount is set, because
// ReadMasterList places its entries from that index on.
void ResetServerList()
{
    isHost = 0;
    ClearClientReceiveState();
    gameSerial = -1;
    netTimer = vl_GetTicks();
    serverListCount = 0;
    queryTargetCount = 0;
    lanTargetCount = 0;
    uint32_t lan[MAX_LAN_TARGETS];
    const int found = CollectLanBroadcastTargets(lan, MAX_LAN_TARGETS);
    for (int i = 0; i < found && i < MAX_LAN_TARGETS; i++)
        queryTargets[queryTargetCount++] = QueryTarget{lan[i], (uint16_t)gamePort};
    lanTargetCount = queryTargetCount;
    queryCursor = 0;
    // Makes DrawServerBrowser ask the master again once the login is done.
    masterListState = MASTER_LIST_NOT_ASKED;
    serverListPage = 0;
}

// Copies what the join needs out of the entry into the join globals, so the connect screen does
// not depend on the list afterwards. An index outside the list changes nothing.
void ChooseServer(int i)
{
    if (i < 0 || i >= serverListCount)
        return;
    const ServerListEntry* e = &serverList[i];
    netTimer = vl_GetTicks() + JOIN_RESEND_MS;
    serverAddress = e->address;
    serverPort = e->port;
    serverPeer = 0;
    publicAddress = e->publicAddress;
    publicPort = e->publicPort;
    // A server the master has never seen (a game hosted from the menu, found
    // by the LAN query) knows no public address: the token request names it
    // where its answer came from instead of naming nobody.
    if (publicAddress == 0 || publicPort == 0) {
        publicAddress = (int32_t)e->address;
        publicPort = e->port;
    }
    joinedServerId = e->serverId;
    ZDGetRandomPairForId(&joinedServerWords[0], &joinedServerWords[1], (uint32_t)joinedServerId);
    menuScreen = MENU_CONNECT;
    std::memset(joinPassword, 0, sizeof joinPassword);
    // A server with a password first waits for the player to type it; the others go straight to
    // asking for the token.
    joinState = e->hasPassword == 0 ? JOIN_ASKING_TOKEN : JOIN_PASSWORD_ENTRY;
}

// [SECTION] The screen

void DrawServerBrowser()
{
    guiLayout.x = 4;
    guiLayout.y = 4;
    guiLayout.itemWidth = 160;
    guiLayout.itemHeight = 20;
    guiLayout.nextShortcut = SCANCODE_ESCAPE;
    if (vl_DrawMenuButton("Back"))
        menuScreen = MENU_MAIN;

    guiLayout.x = 4;
    guiLayout.y = ROW_TOP;
    guiLayout.itemWidth = ROW_WIDTH;
    guiLayout.itemHeight = ROW_HEIGHT;
    for (int r = 0; r < SERVER_ROWS_PER_PAGE; r++) {
        // Page 2, row 3 is entry 35. Rows past the end of the list are left blank.
        const int64_t i = (int64_t)serverListPage * SERVER_ROWS_PER_PAGE + r;
        if (i < 0 || i >= serverListCount)
            continue;
        // Labels name rows, not servers: the widget table keeps one record
        // per label, and one label per server would fill it.
        char label[32];
        std::snprintf(label, sizeof label, "row##%d", r);
        // These settings apply to the next button, so they must be set before it is drawn; the
        // entry index reaches DrawServerRow as its first argument.
        guiLayout.nextDrawArg1 = (int)i;
        guiLayout.nextDrawArg2 = 0;
        guiLayout.nextDrawCallback = DrawServerRow;
        // A server of another protocol version is listed but cannot be chosen. The revision is not
        // compared.
        const bool disabled = serverList[i].version != PROTOCOL_VERSION;
        guiLayout.nextDisabled = disabled ? 1 : 0;
        if (vl_DrawMenuButton(label) && !disabled)
            ChooseServer((int)i);
        guiLayout.y -= ROW_OVERLAP;
    }

    guiLayout.x = PAGE_BUTTON_X;
    guiLayout.itemWidth = 128;
    guiLayout.itemHeight = 24;
    if (serverListPage > 0) {
        guiLayout.x = PAGE_BUTTON_X;
        guiLayout.y = PAGE_UP_Y;
        guiLayout.nextShortcut = SCANCODE_PAGE_UP;
        if (vl_DrawMenuButton("Page Up"))
            serverListPage--;
    }
    // Offered only when the next page has at least one entry: on page 0, 16 servers give no button
    // and 17 do.
    if ((int64_t)(serverListPage + 1) * SERVER_ROWS_PER_PAGE < serverListCount) {
        guiLayout.x = PAGE_BUTTON_X;
        guiLayout.y = PAGE_DOWN_Y;
        guiLayout.nextShortcut = SCANCODE_PAGE_DOWN;
        if (vl_DrawMenuButton("Page Down"))
            serverListPage++;
    }

    // Back or a chosen row may have changed the screen above. Going on would overwrite the
    // netTimer that ChooseServer has just set and take packets meant for the next screen.
    if (menuScreen != MENU_SERVER_LIST)
        return;
    if (masterListState == MASTER_LIST_NOT_ASKED && loginState == LOGIN_DONE)
        masterListState = MASTER_LIST_ASKING;

    const uint32_t now = vl_GetTicks();
    // At most one step is taken per frame, and the unsigned difference holds across a clock wrap.
    if (now - netTimer > QUERY_PACING_MS) {
        netTimer = now;
        if (queryTargetCount > 0) {
            // With 3 targets, cursor values 0 to 2 send a query, 3 to 12 send nothing, and 13 goes
            // back to 0.
            if (queryCursor < queryTargetCount)
                SendQuery(queryTargets[queryCursor], now);
            queryCursor++;
            if (queryCursor >= queryTargetCount + QUERY_IDLE_STEPS)
                queryCursor = 0;
        }
        // Repeated at each pacing step until an answer arrives, so a lost request or answer needs
        // no handling of its own.
        if (masterListState == MASTER_LIST_ASKING && masterAddress != 0)
            SendMasterListRequest();
    }
    if (loginState == LOGIN_DONE)
        ReceiveBrowserAnswers(now);
}

// Called back by the button that DrawServerBrowser draws for the row. The column positions here
// match those in DrawServerListHeader, so change both together.
void DrawServerRow(int entry, int, float x, float y, float w, float h, int flags)
{
    if (entry < 0 || entry >= serverListCount)
        return;
    const ServerListEntry* e = &serverList[entry];
    glBindTexture(GL_TEXTURE_2D, batchWhiteTexture);
    const bool disabled = (flags & GUI_DRAW_DISABLED) != 0;
    const float outer = disabled ? 0.25f : 0.625f;
    const float inner = !disabled && (flags & GUI_DRAW_HOT) ? 0.5f : 0.0f;
    // The second rectangle is 2 units smaller on each side, which leaves the first showing as a
    // border.
    ZDDrawSolidRect(x, y, w, h, 0, outer, outer, outer, 1);
    ZDDrawSolidRect(x + 2, y + 2, w - 4, h - 4, 0, inner, inner, inner, 1);

    const float m = y + h * 0.5f;
    char text[64];
    DrawCell(e->name, x + 4, m, 16, 0);
    std::snprintf(text, sizeof text, "%d", e->ping);
    DrawCell(text, 480, m, 16, TEXT_RIGHT);
    std::snprintf(text, sizeof text, "%d/%d", e->players, e->maxPlayers);
    DrawCell(text, 560, m, 16, TEXT_RIGHT);
    DrawCell(GameTypeName(e->gameType), 672, m, 16, TEXT_RIGHT);
    // The revision is shown as a letter counted from a: version 38 with revision 5 reads "Alpha
    // 38f". A version too old to send one shows a.
    std::snprintf(text, sizeof text, "Alpha %d%c", e->version, (char)('a' + (e->revision & 0xFF)));
    DrawCell(text, 784, m, 16, TEXT_RIGHT);
    if (e->hasPassword)
        DrawCell("Yes", 878, m, 16, TEXT_RIGHT);
}

void DrawServerListHeader()
{
    vl_ZDDrawText("Name", 4, 32, 20, 0, 1, 1, 1, 1);
    vl_ZDDrawText("Ping", 480, 32, 20, TEXT_RIGHT, 1, 1, 1, 1);
    vl_ZDDrawText("Players", 560, 32, 20, TEXT_RIGHT, 1, 1, 1, 1);
    vl_ZDDrawText("Game Type", 672, 32, 20, TEXT_RIGHT, 1, 1, 1, 1);
    vl_ZDDrawText("Version", 784, 32, 20, TEXT_RIGHT, 1, 1, 1, 1);
    vl_ZDDrawText("Password", 878, 32, 20, TEXT_RIGHT, 1, 1, 1, 1);
    // Without the master login no answer is read, so the list stays empty:
    // the player is told why, where the rows would be.
    char loginLine[BROWSER_LOGIN_TEXT_SIZE];
    if (BrowserLoginText(loginLine, sizeof loginLine) > 0)
        vl_ZDDrawText(loginLine, 4, ROW_TOP + 6, 16, TEXT_RAW, 1, 1, 1, 1);
    vl_ZDDrawText("/i", 4, 400, 12, 0, 1, 1, 1, 1, queryTargetCount);
    vl_ZDDrawText("/i", 4, 412, 12, 0, 1, 1, 1, 1, queryCursor);
}

// Unlike ResetServerList, this also clears the join's state and collects no LAN targets, so
// ResetServerList has to run before there is anything to query.
void ResetServerBrowser()
{
    std::memset(queryTargets, 0, sizeof queryTargets);
    queryTargetCount = 0;
    lanTargetCount = 0;
    ZDClearTable(serverList, sizeof serverList);
    serverListCount = 0;
    serverListPage = 0;
    queryCursor = 0;
    masterListState = MASTER_LIST_NOT_ASKED;
    netTimer = 0;
    joinState = 0;
    std::memset(joinPassword, 0, sizeof joinPassword);
    std::memset(joinRefusal, 0, sizeof joinRefusal);
    joinToken = 0;
    publicAddress = 0;
    publicPort = 0;
    joinedServerId = 0;
    joinedServerWords[0] = joinedServerWords[1] = 0;
}
