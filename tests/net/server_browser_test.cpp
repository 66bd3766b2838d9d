// The server browser and the connect screen against a fake game server (a
// plain socket on 127.0.0.1) and the stand-in master: queries and answers,
// version gating, paging, the master's list and its bounds, join tokens,
// the join request's bytes, refusal texts, game information, and answers
// from the wrong sender. The client's clock is scripted.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "draw/front_end.h"
#include "draw/gui_fixture.h"
#include "forked_server.h"
#include "foundation/clock.h"
#include "foundation/platform.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/dedicated_server.h"
#include "net/listen_server.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "net/quantizers.h"
#include "net/quiet_session_calls.h"
#include "net/server_browser.h"
#include "net/session.h"
#include "net_test_support.h"
#include "rules/game_rules.h"
#include "rules/map_choice.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/sim_calls.h"
#include "stand_in_master.h"
#include "support/captured_log.h"
#include "support/temp_dir.h"

namespace {

// The index into clientSockets that the tests use for the client. SetUp opens the socket at this
// index and also makes it currentConnection.
constexpr int CLIENT_SLOT = 1;

// Counts the calls that arrive through simCalls.resetGame, so a test can tell one game reset from
// none or several.
int resets;
// The last move delay handed to the session hook. It stays at -1 as long as the hook was not
// called, so even a delay of 0 would be noticed.
int32_t moveDelaySet = -1;

// A datagram built with the game's own writer (between client steps, so the
// shared send buffer is free), copied out.
std::vector<uint8_t> TakeMessage()
{
    // The vector owns its bytes, so a test can build several messages and send them later, as the
    // array of bad game information does.
    return std::vector<uint8_t>(sendStream.data, sendStream.data + SentMessageSize());
}

// The contents of one answer to a server query. The defaults describe a server of the current
// version that can be chosen from the list, so a test sets only the fields it is about.
struct AnswerFields {
    int32_t version = PROTOCOL_VERSION;
    // The time from the client's query, sent back unchanged. The browser takes the ping from it,
    // so a test that checks the ping has to copy it from the query.
    int32_t time = 0;
    int32_t gameType = GAME_MODE_WORLD;
    int32_t players = 3;
    int32_t maxPlayers = 16;
    const char* name = "Harbour/Night";
    int32_t serverId = 0x5150;
    int32_t publicAddress = (int32_t)LOOPBACK;
    uint16_t publicPort = 27600;
    int32_t password = 0;
    int32_t revision = 5;
    int32_t dataVersion = DATA_VERSION;
    // Ends the message right after serverId, in the shape of an older server's shorter answer.
    bool cutAfterServerId = false;
};

// Writes the fields in the order and with the bit widths the browser reads them. The message
// carries no field names, so a changed width or order shifts everything behind it.
std::vector<uint8_t> QueryAnswer(const AnswerFields& f)
{
    BeginMessage(MSG_SERVER_ANSWER);
    WriteBits(&f.version, 8);
    WriteBytes(&f.time, 4, 1);
    WriteBits(&f.gameType, 4);
    WriteBits(&f.players, 8);
    WriteBits(&f.maxPlayers, 8);
    char name[SERVER_NAME_SIZE] = {};
    // The zeroed array pads a short name. A name of SERVER_NAME_SIZE characters or more fills the
    // field and leaves no terminating zero in it.
    std::memcpy(name, f.name, std::strlen(f.name) < sizeof name ? std::strlen(f.name) : sizeof name);
    WriteBytes(name, 1, SERVER_NAME_SIZE);
    WriteBytes(&f.serverId, 4, 1);
    if (!f.cutAfterServerId) {
        WriteBytes(&f.publicAddress, 4, 1);
        WriteBytes(&f.publicPort, 2, 1);
        WriteBits(&f.password, 1);
        WriteBits(&f.revision, 8);
        WriteBits(&f.dataVersion, 8);
    }
    return TakeMessage();
}

// The announced length is given apart from the text, so a test can announce more or fewer
// characters than it sends. The text goes out without its terminating zero.
std::vector<uint8_t> Refusal(int32_t announced, const char* text)
{
    BeginMessage(MSG_SERVER_TEXT);
    WriteBits(&announced, REFUSAL_LENGTH_BITS);
    WriteBytes(text, 1, (int)std::strlen(text));
    return TakeMessage();
}

// Builds the message that lets a player into a game. The mode takes four bits, so 15 is the
// largest value a test can send in it.
std::vector<uint8_t> GameInfo(int32_t mode, const char* map, int32_t serial, int32_t moveDelay = 0)
{
    BeginMessage(MSG_GAME_INFO);
    WriteBytes(&serial, 4, 1);
    WriteBits(&mode, 4);
    // Fixed values that the join test finds again in weeklyRounds and roundNumber.
    const int32_t weekly = 1, round = 4;
    WriteBits(&weekly, 4);
    WriteBits(&round, 8);
    char name[MAP_NAME_SIZE] = {};
    std::memcpy(name, map, std::strlen(map) < sizeof name ? std::strlen(map) : sizeof name);
    WriteBytes(name, 1, MAP_NAME_SIZE);
    WriteAngle(1.0f, 16);
    WriteAngle(0.5f, 16);
    // Only versus carries this last field. For other modes the message ends after the two angles
    // and the moveDelay argument is ignored.
    if (mode == GAME_MODE_VERSUS)
        WriteBits(&moveDelay, 8);
    return TakeMessage();
}

// Leaves out the terminating zero, so numbers appended next follow straight after the last
// character.
std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Appends the value as it lies in memory, with no change of byte order. On a little-endian machine
// 1 becomes 01 00 00 00.
void Append32(std::vector<uint8_t>* out, int32_t v)
{
    const uint8_t* b = (const uint8_t*)&v;
    out->insert(out->end(), b, b + 4);
}

// One datagram from a raw socket with its sender's port; its size or -1.
int ReceiveFrom(int fd, void* buffer, int capacity, uint16_t* port, int timeoutMs = 1000)
{
    // The wait is real time, not the scripted clock. A datagram that never comes makes the calling
    // check fail after timeoutMs where a bare recvfrom would hang the test.
    if (!WaitReadable(fd, timeoutMs))
        return -1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(fd, buffer, (size_t)capacity, 0, (sockaddr*)&from, &length);
    // Callers that do not mean to answer pass nullptr for the port.
    if (port)
        *port = ntohs(from.sin_port);
    // A datagram longer than the buffer is cut to its capacity, so callers that check an exact
    // size pass a buffer larger than the size they expect.
    return (int)got;
}

void CountReset() { resets++; }
void RecordMoveDelay(int32_t d) { moveDelaySet = d; }

// The client runs in the test itself, one screen frame at a time, while two raw loopback sockets
// play the other side. "server" is the game server that LAN queries reach; "other" is a stranger,
// or the master where a test points masterPort at it.
class BrowserTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        setenv("VELMORA_LAN_TARGETS", "127.0.0.1", 1);
        // The settings as a fresh process has them: a password left set by
        // another suite made the forked host of the LAN join refuse it.
        ClearSettingsValues();
        // The resets come before the hooks, ports and screen values set below, so they cannot undo
        // them.
        ResetNetState();
        ResetSimCalls();
        ResetSessionCalls();
        ResetFrontEndState();
        // From here on the client's time stands still until a frame helper or a test advances it,
        // which makes pings and resend times exact.
        vl_UseScriptedClock(50000);
        resets = 0;
        moveDelaySet = -1;
        simCalls.resetGame = CountReset;
        sessionCalls = QuietSessionCalls();
        // Has to follow the assignment above, which replaces the whole table of calls.
        sessionCalls.setVersusMoveDelay = RecordMoveDelay;
        server = OpenRawSocket(&serverPort_);
        other = OpenRawSocket(&otherPort);
        ASSERT_GE(server, 0);
        ASSERT_GE(other, 0);
        // LAN queries go to gamePort, so this makes them arrive at the fake server's socket.
        gamePort = serverPort_;
        ASSERT_EQ(OpenClientSocket(CLIENT_SLOT), 0);
        currentConnection = CLIENT_SLOT;
        // Answers are read only after the login is done; WithoutLoginNothingIsRead sets this back
        // to see that.
        loginState = LOGIN_DONE;
        menuScreen = MENU_SERVER_LIST;
    }
    void TearDown() override
    {
        close(server);
        close(other);
        // Only tests that called OpenMaster have a master to close.
        if (masterOpen)
            CloseStandInMaster(&master);
        ResetNetState();
        ResetSimCalls();
        ResetSessionCalls();
        ResetFrontEndState();
        vl_ResetClock();
        gamePort = 0;
        GuiTest::TearDown();
    }

public:
    // The client's port, known once it has sent.
    static uint16_t ClientPort()
    {
        // Asks the system for the port, since the tests never choose one for the client. The raw
        // sockets need it to send the client something it has not asked for.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(clientSockets[CLIENT_SLOT], (sockaddr*)&local, &length);
        return ntohs(local.sin_port);
    }

    // One browser frame: input, the screen, then the clock moves on.
    void BrowserFrame(float x = 0, float y = 0, int left = 0)
    {
        Frame(x, y, left);
        // A click can switch to another screen. From then on the browser is no longer drawn, and
        // since drawing is also what sends queries and reads answers, its traffic stops too.
        if (menuScreen == MENU_SERVER_LIST)
            DrawServerBrowser();
        // The clock moves after the drawing, so a query carries the time before this step. An
        // answer read in the next frame therefore shows at least 16 ms of ping.
        vl_AdvanceScriptedClock(16);
    }
    void ConnectFrame(float x = 0, float y = 0, int left = 0)
    {
        Frame(x, y, left);
        // Drawing this screen drives the join: it sends the requests that are due and reads the
        // answers. Once the server accepts, the menu changes and nothing more is drawn here.
        if (menuScreen == MENU_CONNECT)
            DrawConnectMenu();
        vl_AdvanceScriptedClock(16);
    }
    // Lets a datagram sent to the client arrive before the next frame.
    static void Settle() { WaitReadable(clientSockets[CLIENT_SLOT], 500); }

    // The row widget placed this frame at row r of the page, -1 none.
    static int PlacedRow(int r)
    {
        // A row is known by its draw callback and its height on the screen: row 0 lies at 56, row
        // 1 at 86, row 2 at 116. r counts within the page; the index into the server list is in
        // drawArg1.
        for (int i = 0; i < GUI_WIDGETS; i++)
            if (guiWidgets[i].state == GUI_PLACED && guiWidgets[i].drawCallback == DrawServerRow
                && guiWidgets[i].screenY == 56 + 30 * r)
                return i;
        return -1;
    }

    // Plays a full mouse click as separate frames: pointer away, over the widget, button down,
    // button up. The frame function is a parameter so that the same steps work on both screens.
    void ClickWidget(int (*find)(int), int r, void (BrowserTest::*frame)(float, float, int))
    {
        (this->*frame)(0, 0, 0);
        // Looked up only after a frame has run, because a widget has a position only while it is
        // placed.
        const int i = find(r);
        ASSERT_GE(i, 0) << r;
        const float x = guiWidgets[i].screenX + guiWidgets[i].screenW / 2;
        const float y = guiWidgets[i].screenY + guiWidgets[i].screenH / 2;
        (this->*frame)(x, y, 0);
        (this->*frame)(x, y, 1);
        (this->*frame)(x, y, 0);
    }

    // The same click for a widget known by its label. A missing label ends this helper with a
    // failure, but the calling test goes on.
    void Click(const char* label, void (BrowserTest::*frame)(float, float, int))
    {
        (this->*frame)(0, 0, 0);
        const int i = Placed(label);
        ASSERT_GE(i, 0) << label;
        const float x = guiWidgets[i].screenX + guiWidgets[i].screenW / 2;
        const float y = guiWidgets[i].screenY + guiWidgets[i].screenH / 2;
        (this->*frame)(x, y, 0);
        (this->*frame)(x, y, 1);
        (this->*frame)(x, y, 0);
    }

    // The fake server takes the client's query and answers it.
    void AnswerQuery(AnswerFields f, uint32_t delayMs)
    {
        uint8_t query[64];
        uint16_t from = 0;
        // A query is 10 bytes: four for "7DFP", one for the message type, one for the version and
        // four for the client's time.
        ASSERT_EQ(ReceiveFrom(server, query, sizeof query, &from), 10);
        // Echoes the client's time in the helper's own copy of the fields, so whatever time the
        // caller set is replaced.
        std::memcpy(&f.time, query + 6, 4);
        // The delay passes before the answer is sent and so becomes part of the ping, on top of
        // the 16 ms the query's own frame added.
        vl_AdvanceScriptedClock(delayMs);
        const std::vector<uint8_t> answer = QueryAnswer(f);
        SendRaw(server, from, answer.data(), (int)answer.size());
        Settle();
    }

    void OpenMaster()
    {
        ASSERT_EQ(OpenStandInMaster(&master, 0), 0);
        masterOpen = true;
        masterAddress = LOOPBACK;
        masterPort = master.port;
    }

    int server = -1, other = -1;
    uint16_t serverPort_ = 0, otherPort = 0;
    StandInMaster master{};
    bool masterOpen = false;
};

}  // namespace

TEST_F(BrowserTest, LanServerAnswersAreListedAndRefreshed)
{
    ResetServerList();
    ASSERT_EQ(lanTargetCount, 1);
    EXPECT_EQ(queryTargets[0].address, LOOPBACK);
    EXPECT_EQ(queryTargets[0].port, serverPort_);

    vl_AdvanceScriptedClock(11);
    // Taken before the frame, because BrowserFrame moves the clock on after the query has been
    // sent.
    const uint32_t sentAt = vl_GetTicks();
    BrowserFrame();
    uint8_t query[64];
    uint16_t from = 0;
    ASSERT_EQ(ReceiveFrom(server, query, sizeof query, &from), 10);
    EXPECT_EQ(std::memcmp(query, "7DFP", 4), 0);
    EXPECT_EQ(query[4], MSG_SERVER_QUERY);
    EXPECT_EQ(query[5], PROTOCOL_VERSION);
    uint32_t time;
    // Copied out because the field starts at offset 6, where a 32-bit read could be unaligned.
    std::memcpy(&time, query + 6, 4);
    EXPECT_EQ(time, sentAt);

    AnswerFields f;
    f.time = (int32_t)time;
    vl_AdvanceScriptedClock(40);
    std::vector<uint8_t> answer = QueryAnswer(f);
    SendRaw(server, from, answer.data(), (int)answer.size());
    Settle();
    BrowserFrame();
    ASSERT_EQ(serverListCount, 1);
    const ServerListEntry& e = serverList[0];
    EXPECT_EQ(e.version, PROTOCOL_VERSION);
    EXPECT_EQ(e.ping, 56);   // 16 for the query's own frame + 40
    EXPECT_EQ(e.gameType, GAME_MODE_WORLD);
    EXPECT_EQ(e.players, 3);
    EXPECT_EQ(e.maxPlayers, 16);
    EXPECT_STREQ(e.name, "Harbour/Night");
    EXPECT_EQ(e.serverId, 0x5150);
    EXPECT_EQ(e.address, LOOPBACK);
    // The address and port come from the datagram's sender, the public pair from its contents.
    // That is why this is the fake server's real port while publicPort is 27600.
    EXPECT_EQ(e.port, serverPort_);
    EXPECT_EQ(e.publicAddress, (int32_t)LOOPBACK);
    EXPECT_EQ(e.publicPort, 27600);
    EXPECT_EQ(e.hasPassword, 0);
    EXPECT_EQ(e.revision, 5);
    EXPECT_EQ(e.dataVersion, DATA_VERSION);

    // Two more answers from the same server: still one entry, ping and
    // counts refreshed.
    for (int players : {4, 5}) {
        // f.time still holds the first query's time, so the two repeats look ever later to the
        // client.
        f.players = players;
        answer = QueryAnswer(f);
        SendRaw(server, from, answer.data(), (int)answer.size());
        Settle();
        BrowserFrame();
    }
    EXPECT_EQ(serverListCount, 1);
    EXPECT_EQ(serverList[0].players, 5);
    // Each frame adds 16 ms, so the repeats are read 72 and 88 ms after the query. The check asks
    // only that the ping grew, not by how much.
    EXPECT_GT(serverList[0].ping, 56);
}

TEST_F(BrowserTest, OldServersAreListedGreyedAndCannotBeChosen)
{
    ResetServerList();
    vl_AdvanceScriptedClock(11);
    BrowserFrame();
    AnswerFields f;
    f.version = 26;
    // The browser has to accept an answer that ends here when the version is old. The fields that
    // did not arrive must then read as 0, which the checks below go through one by one.
    f.cutAfterServerId = true;
    AnswerQuery(f, 5);
    BrowserFrame();
    ASSERT_EQ(serverListCount, 1);
    EXPECT_EQ(serverList[0].version, 26);
    EXPECT_EQ(serverList[0].publicAddress, 0);
    EXPECT_EQ(serverList[0].publicPort, 0);
    EXPECT_EQ(serverList[0].hasPassword, 0);
    EXPECT_EQ(serverList[0].revision, 0);

    BrowserFrame();   // the rows are placed before the answers are read
    const int row = PlacedRow(0);
    ASSERT_GE(row, 0);
    EXPECT_EQ(guiWidgets[row].disabled, 1);
    // The greyed row still stands for entry 0 of the list; only choosing it is barred.
    EXPECT_EQ(guiWidgets[row].drawArg1, 0);
    ClickWidget(PlacedRow, 0, &BrowserTest::BrowserFrame);
    EXPECT_EQ(menuScreen, MENU_SERVER_LIST);
    // The address was reset in SetUp, so 0 shows that the click handed nothing to the connect
    // screen.
    EXPECT_EQ(serverAddress, 0u);
}

TEST_F(BrowserTest, ChoosingAServerHandsItToTheConnectScreen)
{
    for (int password = 0; password <= 1; password++) {
        ResetServerBrowser();
        menuScreen = MENU_SERVER_LIST;
        // The entries are written straight into the list, with no network involved. The second of
        // two is picked, so a choice that always took entry 0 would be noticed.
        serverListCount = 2;
        ServerListEntry& e = serverList[1];
        e.version = PROTOCOL_VERSION;
        e.address = LOOPBACK;
        e.port = 31000;
        e.publicAddress = 0x0A000005;
        e.publicPort = 31001;
        e.serverId = 99;
        e.hasPassword = password;
        serverList[0].version = PROTOCOL_VERSION;
        // A password typed for an earlier server must not go to the next one; choosing a server
        // has to clear it.
        std::snprintf(joinPassword, sizeof joinPassword, "old");
        ClickWidget(PlacedRow, 1, &BrowserTest::BrowserFrame);
        SCOPED_TRACE(password);
        EXPECT_EQ(menuScreen, MENU_CONNECT);
        EXPECT_EQ(serverAddress, LOOPBACK);
        EXPECT_EQ(serverPort, 31000);
        EXPECT_EQ(publicAddress, 0x0A000005);
        EXPECT_EQ(publicPort, 31001);
        EXPECT_EQ(joinedServerId, 99);
        EXPECT_EQ(joinPassword[0], 0);
        // A server with a password first stops at the entry field; one without goes straight on to
        // ask the master for a token.
        EXPECT_EQ(joinState, password ? JOIN_PASSWORD_ENTRY : JOIN_ASKING_TOKEN);
        // The first request goes out at once: the timer lies up to 200 ms ahead.
        const int32_t ahead = (int32_t)(netTimer - vl_GetTicks());
        EXPECT_GT(ahead, 0);
        EXPECT_LE(ahead, (int32_t)JOIN_RESEND_MS);
    }
}

TEST_F(BrowserTest, WithoutLoginNothingIsRead)
{
    loginState = LOGIN_KEY_HELD;
    ResetServerList();
    vl_AdvanceScriptedClock(11);
    BrowserFrame();
    // The query does go out without a login, as this helper's own check shows. What must not
    // happen is that the answer is read or the master is asked.
    AnswerQuery(AnswerFields{}, 5);
    BrowserFrame();
    EXPECT_EQ(serverListCount, 0);
    EXPECT_EQ(masterListState, MASTER_LIST_NOT_ASKED);
}

TEST_F(BrowserTest, PagesOfSixteenRows)
{
    // One list length with the page shown, the rows expected on it and whether each paging button
    // appears. With 17 servers page 0 holds 16 rows and page 1 the single one left.
    struct Case {
        int count;
        int page;
        int rows;
        bool up;
        bool down;
    };
    const Case cases[] = {
        {16, 0, 16, false, false},
        {17, 0, 16, false, true},
        {17, 1, 1, true, false},
        {40, 1, 16, true, true},
    };
    for (const Case& c : cases) {
        ResetServerBrowser();
        // Forgets the widgets of the case before, whose rows would otherwise be counted again.
        ZDResetGui();
        menuScreen = MENU_SERVER_LIST;
        serverListCount = c.count;
        for (int i = 0; i < c.count; i++)
            serverList[i].version = PROTOCOL_VERSION;
        serverListPage = c.page;
        BrowserFrame();
        BrowserFrame();
        SCOPED_TRACE(std::to_string(c.count) + " servers, page " + std::to_string(c.page));
        int rows = 0;
        for (int r = 0; r < SERVER_ROWS_PER_PAGE; r++) {
            const int w = PlacedRow(r);
            if (w < 0)
                continue;
            rows++;
            // On page 1, row 3 stands for server 1 * 16 + 3 = 19.
            EXPECT_EQ(guiWidgets[w].drawArg1, c.page * SERVER_ROWS_PER_PAGE + r);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(Placed("Page Up") >= 0, c.up);
        EXPECT_EQ(Placed("Page Down") >= 0, c.down);
    }
    // Paging does not make new widget records: rows are named by row.
    const int used = UsedRecords();
    Click("Page Up", &BrowserTest::BrowserFrame);
    EXPECT_EQ(serverListPage, 0);
    EXPECT_LE(UsedRecords(), used + 1);
}

TEST_F(BrowserTest, MasterListFollowsTheLanTargets)
{
    OpenMaster();
    master.serverCount = 300;
    for (int k = 0; k < 300; k++)
        master.servers[k] = StandInServer{LOOPBACK, (uint16_t)otherPort};
    // Marks the last server, so the test can see that the end of the list arrived and landed in
    // its place.
    master.servers[299].port = 12345;
    ResetServerList();
    // The list comes in several datagrams and the state changes before all of them are read. This
    // loop therefore waits for the state and the next one takes in the rest.
    for (int frame = 0; frame < 20 && masterListState != MASTER_LIST_ARRIVED; frame++) {
        vl_AdvanceScriptedClock(11);
        BrowserFrame();
        if (WaitReadable(master.fd, 100))
            StepStandInMaster(&master);
        Settle();
    }
    // The remaining chunks of the answer.
    for (int frame = 0; frame < 5; frame++) {
        Settle();
        BrowserFrame();
    }
    EXPECT_EQ(masterListState, MASTER_LIST_ARRIVED);
    // One LAN target and 300 servers. The master's entry k is stored at k + 1, so entry 299 is
    // target 300.
    EXPECT_EQ(queryTargetCount, 301);
    EXPECT_EQ(queryTargets[0].port, serverPort_);
    EXPECT_EQ(queryTargets[1].port, otherPort);
    EXPECT_EQ(queryTargets[300].port, 12345);
}

TEST_F(BrowserTest, AServerListFromAnyoneButTheMasterIsIgnored)
{
    masterAddress = LOOPBACK;
    masterPort = otherPort;    // the master is "other"; "server" forges
    ResetServerList();
    // A list message is "7DFPJ", the total number of servers, the index of the first one in this
    // datagram, and then four address bytes and two port bytes for each server.
    std::vector<uint8_t> forged = Bytes("7DFPJ");
    Append32(&forged, 1);
    Append32(&forged, 0);
    Append32(&forged, (int32_t)0x08080808);
    forged.push_back(0x35);
    forged.push_back(0);
    BrowserFrame();
    const uint16_t client = ClientPort();
    SendRaw(server, client, forged.data(), (int)forged.size());
    Settle();
    BrowserFrame();
    // The forged list is well formed, so only its sender can be the reason to drop it. The client
    // goes on asking and keeps just its LAN target.
    EXPECT_EQ(masterListState, MASTER_LIST_ASKING);
    EXPECT_EQ(queryTargetCount, 1);
}

TEST_F(BrowserTest, MasterListCountsAreBounded)
{
    // The header of one list message and what must come of it. wantStoredAt is the index in
    // queryTargets of the first stored entry, with the LAN target counted in front.
    struct Case {
        int32_t total;
        int32_t first;
        int32_t entries;
        int32_t wantCount;
        int32_t wantStoredAt;   // -1 none
    };
    const Case cases[] = {
        {-5, 0, 1, 1, -1},
        {10, 10, 1, 11, -1},
        {3, -1, 1, 4, -1},
        {INT_MAX, INT_MAX - 1, 1, MAX_QUERY_TARGETS, -1},
        {20000, 8190, 2, MAX_QUERY_TARGETS, 8191},
        {5, 2, 3, 6, 3},
    };
    masterAddress = LOOPBACK;
    masterPort = otherPort;
    for (const Case& c : cases) {
        ResetServerList();
        // Clears what earlier cases stored behind the LAN target, since the stored entries are
        // counted over the whole table below.
        std::memset(queryTargets + 1, 0, sizeof(QueryTarget) * (MAX_QUERY_TARGETS - 1));
        std::vector<uint8_t> list = Bytes("7DFPJ");
        Append32(&list, c.total);
        Append32(&list, c.first);
        for (int k = 0; k < c.entries; k++) {
            Append32(&list, (int32_t)LOOPBACK);
            // The low byte comes first, so these two bytes are port 0x1122, the mark the checks
            // look for.
            list.push_back(0x22);
            list.push_back(0x11);
        }
        BrowserFrame();
        SendRaw(other, ClientPort(), list.data(), (int)list.size());
        Settle();
        BrowserFrame();
        SCOPED_TRACE(std::to_string(c.total) + " from " + std::to_string(c.first));
        // The count is the one LAN target plus the total, held between 0 and the room in the
        // table: -5 gives 1, 10 gives 11 and 20000 gives MAX_QUERY_TARGETS. The total counts even
        // where the entries themselves are rejected.
        EXPECT_EQ(queryTargetCount, c.wantCount);
        EXPECT_GE(queryTargetCount, lanTargetCount);
        if (c.wantStoredAt >= 0) {
            EXPECT_EQ(queryTargets[c.wantStoredAt].port, 0x1122);
        }
        int stored = 0;
        // Goes through the whole table behind the LAN target, so an entry written to a wrong place
        // is noticed as well.
        for (int i = 1; i < MAX_QUERY_TARGETS; i++)
            stored += queryTargets[i].port == 0x1122;
        // An accepted message stores its entries as far as both the total and the table reach. For
        // total 5, first 2 and 3 entries that is all three, at targets 3 to 5; a rejected message
        // stores none.
        EXPECT_EQ(stored, c.wantStoredAt >= 0 ? (c.first + c.entries > c.total ? c.total - c.first : std::min(c.entries, MAX_QUERY_TARGETS - 1 - c.first)) : 0);
    }
}

// The master's answer when no server is announced: the list is empty, and
// the log does not call it a dropped piece.
TEST_F(BrowserTest, AnEmptyMasterListIsNotCalledDropped)
{
    masterAddress = LOOPBACK;
    masterPort = otherPort;
    ResetServerList();
    std::vector<uint8_t> list = Bytes("7DFPJ");
    Append32(&list, 0);
    Append32(&list, 0);
    // The browser's socket has a port once it has sent its first query.
    for (int frame = 0; frame < 20 && ClientPort() == 0; frame++) {
        vl_AdvanceScriptedClock(11);
        BrowserFrame();
    }
    ASSERT_NE(ClientPort(), 0);
    // Capturing starts only now, so the log text holds what the empty list caused and not what the
    // queries before it wrote.
    CapturedLog captured;
    SendRaw(other, ClientPort(), list.data(), (int)list.size());
    Settle();
    BrowserFrame();
    const std::string log = captured.Text();
    EXPECT_EQ(queryTargetCount, lanTargetCount);
    EXPECT_EQ(masterListState, MASTER_LIST_ARRIVED);
    EXPECT_NE(log.find("net: the master server lists no servers"), std::string::npos) << log;
    EXPECT_EQ(log.find("was dropped"), std::string::npos) << log;
}

// [SECTION] Joining

class JoinTest : public BrowserTest
{
protected:
    // Starts each test as if a server had just been picked from the list: the connect screen is
    // open and a token is about to be asked for. The account number, key and phone number are the
    // same on the client and at the master.
    void SetUp() override
    {
        BrowserTest::SetUp();
        OpenMaster();
        StandInAccount& a = master.accounts[0];
        a.inUse = 1;
        a.identity = 0x0102030405060708ull;
        a.accountId = 1000;
        a.key = 777;
        a.phone = 5550000;
        std::snprintf(a.name, sizeof a.name, "Joiner");
        master.serverCount = 1;
        master.servers[0] = StandInServer{LOOPBACK, serverPort_};
        accountId = 1000;
        accountKey = 777;
        phoneNumber = 5550000;
        std::snprintf(playerName, sizeof playerName, "Joiner");
        serverAddress = LOOPBACK;
        serverPort = serverPort_;
        publicAddress = (int32_t)LOOPBACK;
        publicPort = serverPort_;
        menuScreen = MENU_CONNECT;
        joinState = JOIN_ASKING_TOKEN;
        // Choosing a server also leaves the timer at most one resend interval ahead. The very next
        // ConnectFrame then sends the token request without the clock being advanced.
        netTimer = vl_GetTicks() + JOIN_RESEND_MS;
    }

    // Token request, the master's authorisation to the server and its token
    // to the client; returns the token the server heard of.
    int32_t GetToken()
    {
        // Needs joinState to be JOIN_ASKING_TOKEN, otherwise this frame sends no request and the
        // checks below fail.
        ConnectFrame();
        EXPECT_TRUE(WaitReadable(master.fd, 1000));
        StepStandInMaster(&master);
        uint8_t ticket[128];
        // The master tells the server about the player as well as sending the client its token.
        // Reading this copy gives the test a second source to compare the client's token with.
        EXPECT_EQ(ReceiveFrom(server, ticket, sizeof ticket, nullptr), STAND_IN_AUTHORISATION_SIZE);
        EXPECT_EQ(ticket[4], 66);
        int32_t account, token;
        // In the authorisation the account number starts at byte 5, the token at byte 21 and the
        // player's name at byte 25.
        std::memcpy(&account, ticket + 5, 4);
        std::memcpy(&token, ticket + 21, 4);
        EXPECT_EQ(account, 1000);
        EXPECT_EQ(std::string((const char*)ticket + 25), "Joiner");
        Settle();
        ConnectFrame();
        EXPECT_EQ(joinState, JOIN_ASKING_SERVER);
        EXPECT_EQ(joinToken, token);
        return token;
    }

    // Waits for the join request at the fake server; its size.
    int TakeJoinRequest(uint8_t* out, uint16_t* from)
    {
        // The client sends its request only when the resend timer has run out. Moving the clock by
        // a full interval makes it due in the next frame.
        vl_AdvanceScriptedClock(JOIN_RESEND_MS);
        ConnectFrame();
        return ReceiveFrom(server, out, 256, from);
    }

    // Sends from the fake server unless another socket is given, then runs the frame that reads
    // the message, so the caller can check the result at once.
    void ServerSays(const std::vector<uint8_t>& message, int fd = -1)
    {
        SendRaw(fd < 0 ? server : fd, ClientPort(), message.data(), (int)message.size());
        Settle();
        ConnectFrame();
    }
};

TEST_F(JoinTest, TokenJoinRequestAndGameInformationStartTheGame)
{
    playerGender = 1;
    playerHead = 2;
    playerSkinColor = 3;
    playerHairColor = 4;
    playerHairStyle = 5;
    playerEyeColor = 6;
    std::snprintf(joinPassword, sizeof joinPassword, "abcdefghijklmnopqrstuvwx");   // 24 characters

    const int32_t token = GetToken();
    uint8_t request[256];
    uint16_t from = 0;
    // The size adds up as 4 for the mark, 1 type, 1 version, 4 account, 4 token, 32 name, 4
    // appearance, 32 password, 1 data version and 4 phone number.
    ASSERT_EQ(TakeJoinRequest(request, &from), 87);
    EXPECT_EQ(std::memcmp(request, "7DFP", 4), 0);
    EXPECT_EQ(request[4], MSG_JOIN_REQUEST);
    EXPECT_EQ(request[5], PROTOCOL_VERSION);
    int32_t v;
    std::memcpy(&v, request + 6, 4);
    EXPECT_EQ(v, 1000);
    std::memcpy(&v, request + 10, 4);
    EXPECT_EQ(v, token);
    EXPECT_STREQ((const char*)request + 14, "Joiner");
    std::memcpy(&v, request + 46, 4);
    // The six appearance values packed into one number: 1 + 2 * 2 + 3 * 32 + 4 * 256 + 5 * 4096 +
    // 6 * 65536. Each value is different, so two swapped fields would change the result.
    EXPECT_EQ(v, 414821);
    EXPECT_EQ(std::string((const char*)request + 50, 24), "abcdefghijklmnopqrstuvwx");
    // The password field is 32 bytes long, and the part behind the 24 characters must be zero and
    // not carry leftovers from memory.
    for (int i = 74; i < 82; i++)
        EXPECT_EQ(request[i], 0) << i;
    EXPECT_EQ(request[82], DATA_VERSION);
    std::memcpy(&v, request + 83, 4);
    EXPECT_EQ(v, 5550000);

    ServerSays(GameInfo(GAME_MODE_WORLD, "harbour_2", 17));
    EXPECT_EQ(joinState, JOIN_ACCEPTED);
    EXPECT_EQ(menuScreen, MENU_MAIN);
    // Entering the game resets it exactly once.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(gameMode, GAME_MODE_WORLD);
    EXPECT_STREQ(mapName, "harbour_2");
    EXPECT_EQ(serverGameSerial, 17);
    EXPECT_EQ(weeklyRounds, 1);
    EXPECT_EQ(roundNumber, 4);
    // World information has no move delay in it, so the hook must not have been called at all.
    EXPECT_EQ(moveDelaySet, -1);
}

TEST_F(JoinTest, VersusInformationCarriesTheMoveDelay)
{
    GetToken();
    ServerSays(GameInfo(GAME_MODE_VERSUS, "arena", 3, 45));
    EXPECT_EQ(joinState, JOIN_ACCEPTED);
    EXPECT_EQ(moveDelaySet, 45);
}

TEST_F(JoinTest, BadGameInformationIsDropped)
{
    GetToken();
    // Map names that lead out of the map folder, start with a dot or are empty, a mode that does
    // not exist, and a message that ends too early.
    std::vector<uint8_t> bad[] = {
        GameInfo(GAME_MODE_WORLD, "../etc", 3),
        GameInfo(GAME_MODE_WORLD, ".hidden", 3),
        GameInfo(GAME_MODE_WORLD, "", 3),
        GameInfo(15, "harbour", 3),
        GameInfo(GAME_MODE_WORLD, "harbour", 3),
    };
    bad[4].resize(20);   // cut inside the map name
    for (const std::vector<uint8_t>& message : bad)
        ServerSays(message);
    // All five are sent one after another. Each has to leave the state as it was, or the next
    // would no longer meet a client waiting for the server.
    EXPECT_EQ(joinState, JOIN_ASKING_SERVER);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inGame, 0);
}

TEST_F(JoinTest, RefusalTextsAreCopiedOnlyAsFarAsTheyArrived)
{
    // The length the server announces, the characters it really sends and the text the player may
    // see. The shorter of the two lengths decides: 20 announced with 18 sent shows 18, while 5
    // announced shows just "You a".
    struct Case {
        int32_t announced;
        const char* sent;
        const char* shown;
    };
    const Case cases[] = {
        {20, "Incorrect password", "Incorrect password"},
        {16, "Server is full", "Server is full"},
        {40, "Connection", "Connection"},
        {5, "You are banned from this server", "You a"},
        {0, "", ""},
    };
    GetToken();
    for (const Case& c : cases) {
        // Fills the buffer with visible characters, so a copy that forgets the terminating zero
        // shows up as trailing X's.
        std::memset(joinRefusal, 'X', sizeof joinRefusal - 1);
        // The case before left the join refused; this lets the client listen to the server again.
        joinState = JOIN_ASKING_SERVER;
        ServerSays(Refusal(c.announced, c.sent));
        EXPECT_EQ(joinState, JOIN_REFUSED) << c.sent;
        EXPECT_STREQ(joinRefusal, c.shown);
    }
}

TEST_F(JoinTest, AnswersFromTheWrongSenderAreIgnored)
{
    // A token from someone who is not the master.
    std::vector<uint8_t> token = Bytes("7DFPK");
    Append32(&token, 31337);
    ServerSays(token, other);
    EXPECT_EQ(joinState, JOIN_ASKING_TOKEN);
    EXPECT_NE(joinToken, 31337);

    GetToken();
    ServerSays(Refusal(14, "Server is full"), other);
    EXPECT_EQ(joinState, JOIN_ASKING_SERVER);
    ServerSays(GameInfo(GAME_MODE_WORLD, "harbour", 3), other);
    EXPECT_EQ(joinState, JOIN_ASKING_SERVER);
    EXPECT_EQ(inGame, 0);
    // The chosen server is heard.
    ServerSays(Refusal(14, "Server is full"));
    // The text is the same as the one ignored above, which leaves the sender as the only
    // difference.
    EXPECT_EQ(joinState, JOIN_REFUSED);
}

TEST_F(JoinTest, ATokenAfterARefusalAsksTheServerAgain)
{
    GetToken();
    ServerSays(Refusal(14, "Server is full"));
    ASSERT_EQ(joinState, JOIN_REFUSED);
    // A refused join sends nothing more.
    vl_AdvanceScriptedClock(JOIN_RESEND_MS);
    ConnectFrame();
    // The scripted clock has already made a resend due, so this short real wait is enough to show
    // that none was sent.
    EXPECT_FALSE(WaitReadable(server, 100));
    std::vector<uint8_t> token = Bytes("7DFPK");
    Append32(&token, 4711);
    // Sent from the master's own socket, because a token from another port would be ignored.
    SendRaw(master.fd, ClientPort(), token.data(), (int)token.size());
    Settle();
    ConnectFrame();
    EXPECT_EQ(joinState, JOIN_ASKING_SERVER);
    uint8_t request[256];
    ASSERT_EQ(TakeJoinRequest(request, nullptr), 87);
    int32_t sent;
    std::memcpy(&sent, request + 10, 4);
    // The new request must carry the new token and not the one the server has refused.
    EXPECT_EQ(sent, 4711);
}

TEST_F(JoinTest, PasswordIsAskedBeforeAnythingIsSent)
{
    joinState = JOIN_PASSWORD_ENTRY;
    // Three resend intervals pass, so a request wrongly sent during password entry would have had
    // its chance to reach the master.
    for (int i = 0; i < 3; i++) {
        vl_AdvanceScriptedClock(JOIN_RESEND_MS);
        ConnectFrame();
    }
    EXPECT_FALSE(WaitReadable(master.fd, 100));
    EXPECT_GE(Placed("Password"), 0);
    EXPECT_EQ(guiWidgets[Placed("Password")].masked, 1);
    Click("Connect", &JoinTest::ConnectFrame);
    EXPECT_EQ(joinState, JOIN_ASKING_TOKEN);
    vl_AdvanceScriptedClock(JOIN_RESEND_MS);
    ConnectFrame();
    uint8_t request[64];
    // Sent only after the button was pressed. It goes to the master, not to the game server.
    ASSERT_EQ(ReceiveFrom(master.fd, request, sizeof request, nullptr), 19);
    EXPECT_EQ(request[4], MSG_JOIN_TOKEN);
}

TEST_F(JoinTest, CancelReturnsToTheListAndKeepsTheState)
{
    Click("Cancel", &JoinTest::ConnectFrame);
    EXPECT_EQ(menuScreen, MENU_SERVER_LIST);
    EXPECT_EQ(joinState, JOIN_ASKING_TOKEN);
}

// The whole road: a game server announces itself to the stand-in master,
// the browser finds it both by LAN broadcast and through the master's list,
// the player picks it, gets a token, joins and receives the game
// information.
TEST_F(JoinTest, AServerFoundThroughTheMasterIsJoined)
{
    // Removes the entry SetUp made, so the one the browser finds can only come from the heartbeat
    // below.
    master.serverCount = 0;
    // The game server's heartbeat; the master answers with the address it sees.
    const uint8_t heartbeat[] = {'7', 'D', 'F', 'P', 64};
    SendRaw(server, master.port, heartbeat, sizeof heartbeat);
    ASSERT_TRUE(WaitReadable(master.fd, 1000));
    StepStandInMaster(&master);
    uint8_t seen[32];
    // Five header bytes, then the address in four and the port in two, as the master saw them.
    ASSERT_EQ(ReceiveFrom(server, seen, sizeof seen, nullptr), 11);
    int32_t seenAddress;
    uint16_t seenPort;
    std::memcpy(&seenAddress, seen + 5, 4);
    std::memcpy(&seenPort, seen + 9, 2);
    ASSERT_EQ(master.serverCount, 1);

    menuScreen = MENU_SERVER_LIST;
    ResetServerList();
    int answered = 0;
    // Stops only when the master's list has arrived and a server is listed, because the LAN answer
    // alone can come first. The frame limit ends the loop if either fails to happen.
    for (int frame = 0; frame < 60 && (masterListState != MASTER_LIST_ARRIVED || serverListCount == 0); frame++) {
        vl_AdvanceScriptedClock(11);
        BrowserFrame();
        if (WaitReadable(master.fd, 20))
            StepStandInMaster(&master);
        uint8_t query[64];
        uint16_t from = 0;
        // The LAN target and the master's entry are the same socket, so more than one query can
        // wait here. Each is answered with its own time, until none comes for 20 ms.
        while (ReceiveFrom(server, query, sizeof query, &from, 20) == 10) {
            AnswerFields f;
            std::memcpy(&f.time, query + 6, 4);
            f.publicAddress = seenAddress;
            f.publicPort = seenPort;
            const std::vector<uint8_t> answer = QueryAnswer(f);
            SendRaw(server, from, answer.data(), (int)answer.size());
            answered++;
        }
        Settle();
    }
    EXPECT_EQ(masterListState, MASTER_LIST_ARRIVED);
    EXPECT_EQ(queryTargetCount, 2);   // the LAN broadcast and the master's entry
    ASSERT_EQ(serverListCount, 1);    // both reach the same server: one row
    EXPECT_GE(answered, 1);

    // SetUp had already filled in this same address; clearing it leaves the choice from the list
    // as the only way to get it back.
    serverAddress = 0;
    BrowserFrame();
    ClickWidget(PlacedRow, 0, &BrowserTest::BrowserFrame);
    ASSERT_EQ(menuScreen, MENU_CONNECT);
    EXPECT_EQ(publicPort, seenPort);
    GetToken();
    uint8_t request[256];
    ASSERT_EQ(TakeJoinRequest(request, nullptr), 87);
    ServerSays(GameInfo(GAME_MODE_ROUND, "round", 8));
    EXPECT_EQ(joinState, JOIN_ACCEPTED);
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(gameMode, GAME_MODE_ROUND);
    EXPECT_STREQ(mapName, "round");
}

// A game hosted from the menu is never announced to the master, so it does
// not know the address the master would see: its answer to the LAN query
// carries none. Picked from the list, it is named to the master by the
// address its answer came from, and the join goes through like any other.
TEST_F(JoinTest, AServerFoundOnlyOnTheLanIsJoinedByTheAddressItAnsweredFrom)
{
    master.serverCount = 0;   // the master has never heard of it
    menuScreen = MENU_SERVER_LIST;
    ResetServerList();
    vl_AdvanceScriptedClock(11);
    BrowserFrame();
    AnswerFields f;
    // Zero stands for a server that does not know its public address. The listed entry keeps the
    // 0; the replacement is made only when the server is chosen.
    f.publicAddress = 0;
    f.publicPort = 0;
    AnswerQuery(f, 5);
    BrowserFrame();
    ASSERT_EQ(serverListCount, 1);
    EXPECT_EQ(serverList[0].publicAddress, 0);

    serverAddress = 0;
    ClickWidget(PlacedRow, 0, &BrowserTest::BrowserFrame);
    ASSERT_EQ(menuScreen, MENU_CONNECT);
    EXPECT_EQ(serverAddress, LOOPBACK);
    EXPECT_EQ(serverPort, serverPort_);
    // The public pair now equals the address and port the answer came from, which is what the
    // master needs to send the authorisation to the right place.
    EXPECT_EQ(publicAddress, (int32_t)LOOPBACK);
    EXPECT_EQ(publicPort, serverPort_);
    GetToken();
    uint8_t request[256];
    ASSERT_EQ(TakeJoinRequest(request, nullptr), 87);
    ServerSays(GameInfo(GAME_MODE_WORLD, "harbour", 2));
    EXPECT_EQ(joinState, JOIN_ACCEPTED);
    EXPECT_EQ(inGame, 1);
}

// A server the master knows keeps the address the master sees, even where
// its answer came from elsewhere (behind an address translator).
TEST_F(BrowserTest, AServerWithAPublicAddressKeepsIt)
{
    ResetServerList();
    vl_AdvanceScriptedClock(11);
    BrowserFrame();
    AnswerFields f;
    f.publicAddress = 0x0A000001;
    f.publicPort = 27600;
    AnswerQuery(f, 5);
    BrowserFrame();
    ASSERT_EQ(serverListCount, 1);
    // Chooses the entry directly, without the mouse, since only the addresses matter here.
    ChooseServer(0);
    EXPECT_EQ(publicAddress, 0x0A000001);
    EXPECT_EQ(publicPort, 27600);
    // The two addresses stay apart: the client talks to the one that answered and names the public
    // one to the master.
    EXPECT_EQ(serverAddress, LOOPBACK);
}

namespace {

// The game server of the next test, in a child process: a dedicated server
// that, like a game hosted from the menu, never announces itself.
int UnannouncedWorld()
{
    // Set in the child process, so the test's own copy keeps its value.
    hostListed = 0;
    return 1;
}

void NameTheServer()
{
    // The test looks for this name in the list to know that the answer came from the child.
    std::snprintf(serverName, sizeof serverName, "Back Room");
    std::snprintf(mapName, sizeof mapName, "round");   // the reset stand-in names no map
}

}  // namespace

// As a user would do it: a game server that the master has never heard of
// runs in another process; the browser finds it by the LAN query alone,
// the player picks it from the list, the master hands the join over to the
// address the answer came from, and the server's real admission lets the
// player in. Every wait is bounded.
TEST_F(JoinTest, AnUnannouncedServerInAnotherProcessIsFoundOnTheLanAndJoined)
{
    TempDir dir;
    master.serverCount = 0;
    const uint16_t hostPort = FreeLoopbackPort();
    const pid_t pid =
        ForkDedicatedServer({hostPort, dir.path().c_str(), LOOPBACK, master.port, 60, UnannouncedWorld, NameTheServer});
    ASSERT_GT(pid, 0);
    // Real time, because the child process does not follow the scripted clock. Both loops below
    // share this one limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    const auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };
    const auto stepMaster = [&] {
        // The master runs inside this process and answers only when it is stepped. This handles
        // everything that is waiting and returns at once when there is nothing.
        while (WaitReadable(master.fd, 0))
            StepStandInMaster(&master);
    };

    // Must be set before ResetServerList, which takes the LAN target's port from it. The queries
    // now go to the child and no longer to the fixture's raw socket.
    gamePort = hostPort;
    menuScreen = MENU_SERVER_LIST;
    ResetServerList();
    ASSERT_EQ(lanTargetCount, 1);
    while (serverListCount == 0 && inTime()) {
        vl_AdvanceScriptedClock(11);
        BrowserFrame();
        stepMaster();
        // The result does not matter; this only gives the child up to 20 ms of real time to answer
        // before the next frame.
        WaitReadable(clientSockets[CLIENT_SLOT], 20);
    }
    ASSERT_EQ(serverListCount, 1);
    // The master still knows no server, so the entry was found by the LAN query alone.
    EXPECT_EQ(master.serverCount, 0);
    EXPECT_STREQ(serverList[0].name, "Back Room");
    EXPECT_EQ(serverList[0].port, hostPort);
    EXPECT_EQ(serverList[0].publicAddress, 0);
    EXPECT_EQ(serverList[0].version, PROTOCOL_VERSION);

    ClickWidget(PlacedRow, 0, &BrowserTest::BrowserFrame);
    ASSERT_EQ(menuScreen, MENU_CONNECT);
    while (joinState != JOIN_ACCEPTED && joinState != JOIN_REFUSED && inTime()) {
        // A quarter of the interval per round, so a request is repeated only after about four
        // rounds and the child has real time to answer in between.
        vl_AdvanceScriptedClock(JOIN_RESEND_MS / 4);
        ConnectFrame();
        stepMaster();
        WaitReadable(clientSockets[CLIENT_SLOT], 20);
    }
    EXPECT_EQ(joinState, JOIN_ACCEPTED) << joinRefusal;
    EXPECT_EQ(inGame, 1);
    EXPECT_EQ(gameMode, GAME_MODE_ROUND);
    // The join went through on a single token, without asking the master a second time.
    EXPECT_EQ(master.tokensIssued, 1);

    // Tells the server that the player leaves before it is asked to stop.
    BeginMessage(MSG_CLIENT_LEAVES);
    SendPacket(LOOPBACK, hostPort, 0);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal itself would not count as exited. The check therefore needs
    // the server to catch SIGTERM and end on its own, with status 0.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
