// The master's address answer, the web host query, and the login exchange
// against a fake master on loopback with a scripted clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "draw/front_end.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/login_status.h"
#include "net/master_server.h"
#include "net/net_reset.h"
#include "sim/game_state.h"
#include "net_test_support.h"
#include "support/temp_dir.h"

namespace {

TEST(MasterAnswerTest, ParserTable)
{
    struct Case { std::string answer; int result; uint32_t address; uint16_t port; const char* text0; const char* text1; };
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    const std::string forty(40, 'x');
    const Case cases[] = {
        {headers + "\t7\t10.0.0.5\t27590\tA\tB\tC\tD\tE\tF\tG\tH\t", 1, 0x0A000005u, 27592, "A", "B"},
        {headers + "\t7\tnot-an-address\t27590\tA\t", 0, 0, 0, "", ""},
        {headers + "\t7\t255.255.255.255\t27590\t", 0, 0, 0, "", ""},
        {headers + "no tab at all", 0, 0, 0, "", ""},
        {headers + "\t7\t10.0.0.5", 0, 0, 0, "", ""},                    // cut before the port
        {headers + "\t7\t10.0.0.5\t65534\t", 0, 0, 0, "", ""},            // port + 2 does not fit
        {"\t1\t127.0.0.1\t100\t" + forty + "\tZ\t", 1, 0x7F000001u, 102, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxx"},
        {"\t1\t127.0.0.1\t100", 1, 0x7F000001u, 102, "", ""},            // no texts: slots stay empty
    };
    for (const Case& c : cases) {
        ResetNetState();
        std::strcpy(masterInfoText[0], "old");
        EXPECT_EQ(ParseMasterAnswer(c.answer.data(), (int32_t)c.answer.size()), c.result) << c.answer;
        EXPECT_EQ(masterAddress, c.address) << c.answer;
        EXPECT_EQ(masterPort, c.port) << c.answer;
        if (c.result) {
            EXPECT_STREQ(masterInfoText[0], c.text0);
            EXPECT_STREQ(masterInfoText[1], c.text1);
        }
    }
    ResetNetState();
    const std::string full = "\t7\t10.0.0.5\t27590\tA\tB\tC\tD\tE\tF\tG\tH\t";
    ASSERT_EQ(ParseMasterAnswer(full.data(), (int32_t)full.size()), 1);
    EXPECT_STREQ(masterInfoText[7], "H");
}

// Bytes after the received length are never read: the same text followed by
// a port in stale memory is refused when the length stops before it.
TEST(MasterAnswerTest, ParsingStopsAtTheReceivedLength)
{
    ResetNetState();
    const char text[] = "\t7\t10.0.0.5\t27590\tA\t";
    EXPECT_EQ(ParseMasterAnswer(text, 12), 0);   // "\t7\t10.0.0.5\t" only: no port
    EXPECT_EQ(masterAddress, 0u);
    const char limited[] = "\t7\t10.0.0.5\t27590\tABCDEF";
    EXPECT_EQ(ParseMasterAnswer(limited, (int32_t)std::strlen(limited) - 3), 1);
    EXPECT_STREQ(masterInfoText[0], "ABC");
}

// Whether the stand-in web host has sent its answer, and the pauses taken.
std::atomic<bool> webHostAnswered{false};
int queryPauses = 0;

// The query's pauses between tries, shortened so 30 tries stay well under a
// second. The first comes before the request is sent; the later ones wait
// for the answer (up to 30 s), so that a busy machine that has not yet run
// the stand-in's thread does not use up the tries.
void ShortRealSleep(uint32_t)
{
    if (++queryPauses > 1)
        for (int waited = 0; waited < 3000 && !webHostAnswered; waited++)
            usleep(10000);
    usleep(10000);
}

// The whole web host query against a one-shot HTTP stand-in on loopback.
TEST(MasterAnswerTest, WebHostQueryOverLoopback)
{
    ResetNetState();
    webHostAnswered = false;
    queryPauses = 0;
    vl_SetClockFunctions(nullptr, ShortRealSleep);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(LOOPBACK);
    ASSERT_EQ(bind(listener, (const sockaddr*)&local, sizeof local), 0);
    socklen_t length = sizeof local;
    getsockname(listener, (sockaddr*)&local, &length);
    listen(listener, 1);
    std::string request;
    std::thread server([&] {
        if (!WaitReadable(listener)) {
            webHostAnswered = true;   // nothing will come: the tries go on at their pace
            return;
        }
        const int c = accept(listener, nullptr, nullptr);
        char buffer[1024];
        if (WaitReadable(c)) {
            const ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n > 0)
                request.assign(buffer, (size_t)n);
        }
        const char answer[] = "HTTP/1.1 200 OK\r\n\r\n\t3\t127.0.0.1\t4000\tone\ttwo\t";
        send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
        close(c);
        webHostAnswered = true;
    });
    const std::string host = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
    setenv("VELMORA_MASTER_HOST", host.c_str(), 1);
    const int result = vl_ConnectMasterServer();
    server.join();
    unsetenv("VELMORA_MASTER_HOST");
    close(listener);
    vl_ResetClock();
    EXPECT_EQ(request.rfind("GET /orvane/serverinfo.php HTTP/1.1\r\nHost:127.0.0.1\r\n\r\n", 0), 0u) << request;
    ASSERT_EQ(result, 1);
    EXPECT_EQ(masterAddress, LOOPBACK);
    EXPECT_EQ(masterPort, 4002);
    EXPECT_STREQ(masterInfoText[1], "two");
}

TEST(MasterAnswerTest, NoWebHostMeansNoQuery)
{
    ResetNetState();
    unsetenv("VELMORA_MASTER_HOST");
    EXPECT_EQ(vl_ConnectMasterServer(), 0);
    EXPECT_EQ(masterAddress, 0u);
}

int ticketRequests;
void FakeTicketRequest()
{
    ticketRequests++;
}

class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNetState();
        vl_UseScriptedClock(50000);
        gamePort = 0;
        ASSERT_EQ(OpenClientSocket(1), 0);
        currentConnection = 1;
        master = OpenRawSocket(&masterPortNumber);
        spoofer = OpenRawSocket(&spooferPort);
        masterAddress = LOOPBACK;
        masterPort = masterPortNumber;
        ticketRequests = 0;
        appTicketRequest = FakeTicketRequest;
        std::snprintf(playerName, sizeof playerName, "Tester");
    }
    void TearDown() override
    {
        close(master);
        close(spoofer);
        inGame = 0;
        isHost = 0;
        ResetNetState();
        vl_ResetClock();
    }
    // The next datagram the master got, or an empty string when none came.
    std::string MasterReceives(int timeoutMs = 2000)
    {
        if (!WaitReadable(master, timeoutMs))
            return "";
        char buffer[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(master, buffer, sizeof buffer, 0, (sockaddr*)&from, &fromLength);
        clientPort = ntohs(from.sin_port);
        return n > 0 ? std::string(buffer, (size_t)n) : "";
    }
    void Answer(int fd, char type, int32_t a, int32_t b, int32_t c)
    {
        char message[17] = {'7', 'D', 'F', 'P', type};
        std::memcpy(message + 5, &a, 4);
        std::memcpy(message + 9, &b, 4);
        std::memcpy(message + 13, &c, 4);
        SendRaw(fd, clientPort, message, sizeof message);
        WaitReadable(clientSockets[1], 500);
    }

    int master = -1, spoofer = -1;
    uint16_t masterPortNumber = 0, spooferPort = 0, clientPort = 0;
};

TEST_F(LoginTest, TicketThenKeyThenDoneIgnoringSpoofedAnswers)
{
    UpdateMasterLogin();
    EXPECT_EQ(ticketRequests, 1);
    EXPECT_EQ(MasterReceives(100), "");   // no ticket yet, nothing sent
    std::string ticket(1023, 't');
    StoreAppTicket(ticket.data(), (int32_t)ticket.size());
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    const std::string h = MasterReceives();
    ASSERT_EQ(h.size(), 1064u);
    EXPECT_EQ(h.substr(0, 5), "7DFPH");
    EXPECT_EQ(h.substr(5, 6), std::string("Tester"));
    EXPECT_EQ(h[37], (char)0xFF);   // ticket length 1023, little-endian
    EXPECT_EQ(h[38], 3);

    // A stranger's answer is ignored; the master's is taken.
    Answer(spoofer, 'H', 77, 1234, 5550123);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_NEEDS_KEY);
    EXPECT_EQ(accountKey, 0);
    Answer(master, 'H', 42, 98765, 5551234);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_KEY_HELD);
    EXPECT_EQ(accountId, 42);
    EXPECT_EQ(phoneNumber, 5551234);
    EXPECT_EQ(MasterReceives(100), "");

    // The key goes out on the very next frame, without the clock moving.
    UpdateMasterLogin();
    const std::string i = MasterReceives();
    ASSERT_EQ(i.size(), 13u);
    EXPECT_EQ(i[4], 'I');
    int32_t id, key;
    std::memcpy(&id, i.data() + 5, 4);
    std::memcpy(&key, i.data() + 9, 4);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(key, 98765);

    Answer(spoofer, 'I', 1, 1112222, 0);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_KEY_HELD);
    Answer(master, 'I', 1, 5551234, 0);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_DONE);
    vl_AdvanceScriptedClock(5000);
    UpdateMasterLogin();
    EXPECT_EQ(MasterReceives(100), "");
}

TEST_F(LoginTest, RefusalsAndRetries)
{
    UpdateMasterLogin();   // asks for the ticket
    StoreAppTicket("abc", 3);
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    ASSERT_EQ(MasterReceives().size(), 44u);
    Answer(master, 'H', 5, 777, 1234567);
    UpdateMasterLogin();
    UpdateMasterLogin();
    ASSERT_EQ(MasterReceives()[4], 'I');
    // A key refusal clears the key and starts over with the same ticket.
    Answer(master, 'I', 0, 0, 0);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_NEEDS_KEY);
    EXPECT_EQ(accountKey, 0);
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    EXPECT_EQ(MasterReceives()[4], 'H');
    EXPECT_EQ(ticketRequests, 1);
    // A ticket refusal (key 0) is final.
    Answer(master, 'H', 5, 0, 0);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_REFUSED);
    vl_AdvanceScriptedClock(3000);
    UpdateMasterLogin();
    EXPECT_EQ(MasterReceives(100), "");
}

TEST_F(LoginTest, OversizedTicketOrNoPlatformSendsNothing)
{
    UpdateMasterLogin();
    std::string ticket(1024, 't');
    StoreAppTicket(ticket.data(), 1024);
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    EXPECT_EQ(MasterReceives(100), "");
    appTicketRequest = nullptr;
    loginTicketRequested = 0;
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_NEEDS_KEY);
}

}  // namespace

namespace {

std::string BrowserLine()
{
    char text[BROWSER_LOGIN_TEXT_SIZE];
    BrowserLoginText(text, sizeof text);
    return text;
}

}  // namespace

// The browser lists nothing until the login is done, and says why: still
// logging in, then, once three requests went unanswered, that the master
// is silent (and the log says it once); an answer from the master makes it
// a login under way again, and a refusal is said as such.
TEST_F(LoginTest, TheBrowserLineSaysWhyNothingIsListed)
{
    TempDir dir;
    const std::string log = dir.file("login.log");
    vl_debug_log_name = log.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();

    UpdateMasterLogin();
    StoreAppTicket("abc", 3);
    EXPECT_EQ(BrowserLine(), "Logging in to the master server...");
    for (int request = 1; request <= MASTER_SILENT_REQUESTS; request++) {
        EXPECT_EQ(BrowserLine(), "Logging in to the master server...") << request;
        vl_AdvanceScriptedClock(1001);
        UpdateMasterLogin();
        ASSERT_EQ(MasterReceives().substr(0, 5), "7DFPH") << request;
    }
    const std::string silent = "No answer from the master server at 127.0.0.1:" + std::to_string(masterPortNumber) +
                               ": no servers can be listed";
    EXPECT_EQ(BrowserLine(), silent);
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    ASSERT_EQ(MasterReceives().substr(0, 5), "7DFPH");
    EXPECT_EQ(BrowserLine(), silent);
    // A stranger's answer does not count as the master's.
    Answer(spoofer, 'H', 5, 777, 1234567);
    UpdateMasterLogin();
    EXPECT_EQ(BrowserLine(), silent);

    Answer(master, 'H', 5, 777, 1234567);
    UpdateMasterLogin();
    EXPECT_EQ(BrowserLine(), "Logging in to the master server...");
    loginState = LOGIN_DONE;
    EXPECT_EQ(BrowserLine(), "");
    loginState = LOGIN_REFUSED;
    EXPECT_EQ(BrowserLine(), "The master server refused the login: no servers can be listed");
    loginState = LOGIN_NEEDS_KEY;
    appTicketRequest = nullptr;
    EXPECT_EQ(BrowserLine(), "No player identity to log in with: no servers can be listed");

    vl_debug_console_stop(0);
    vl_debug_reset();
    const std::string text = ReadWholeFile(log);
    const std::string said = "master: no answer from 127.0.0.1:" + std::to_string(masterPortNumber) + " to 3 login requests";
    ASSERT_NE(text.find(said), std::string::npos) << text;
    EXPECT_EQ(text.find(said, text.find(said) + 1), std::string::npos) << "said once: " << text;
}

// While this program hosts a game, the login leaves the socket to the
// host's receive loop (other players' queries and joins wait there); back
// in the menus it reads the master's answer.
TEST_F(LoginTest, AHostedGameKeepsItsDatagramsFromTheLogin)
{
    UpdateMasterLogin();
    StoreAppTicket("abc", 3);
    vl_AdvanceScriptedClock(1001);
    UpdateMasterLogin();
    ASSERT_EQ(MasterReceives().substr(0, 5), "7DFPH");
    inGame = 1;
    isHost = 1;
    Answer(master, 'H', 5, 777, 1234567);
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_NEEDS_KEY);
    EXPECT_TRUE(WaitReadable(clientSockets[1], 0)) << "the answer waits for the host's receive loop";
    inGame = 0;
    isHost = 0;
    UpdateMasterLogin();
    EXPECT_EQ(loginState, LOGIN_KEY_HELD);
}
