// Master-server address query and login. The HTTP answer is parsed only
// within the bytes that arrived, so a short answer is never read together
// with whatever an older message left in the buffer.
#include "net/master_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/front_end.h"
#include "foundation/clear_table.h"
#include "foundation/clock.h"
#include "foundation/debug_console.h"
#include "foundation/settings_values.h"
#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "sim/game_state.h"

// Finds the master server and logs this player in to it. vl_ConnectMasterServer blocks while it
// asks a web host over TCP, and ParseMasterAnswer turns the reply into the address globals.
// UpdateMasterLogin then runs once per frame and exchanges datagrams with that address: a platform
// ticket earns an account key, the key completes the login, and a rejected key leads back to the
// ticket step. All progress lives in these globals, so each frame picks up where the last one
// stopped.
uint32_t masterAddress;
uint16_t masterPort;
char masterInfoText[MASTER_INFO_TEXTS][MASTER_INFO_TEXT_SIZE];
int32_t loginState;
uint32_t loginTimer;
int32_t loginTicketReady;
int32_t loginTicketRequested;
int32_t appTicketSize;
uint8_t appTicket[MAX_APP_TICKET_SIZE];
int32_t accountId;
int32_t accountKey;
int32_t phoneNumber;
int32_t loginUnanswered;
AppTicketRequestFunction appTicketRequest;

constexpr int MASTER_ADDRESS_TEXT_CHARACTERS = 31;
constexpr int HTTP_TRIES = 30;
constexpr uint32_t HTTP_TRY_PAUSE_MS = 100;
constexpr int HTTP_CONNECT_WAIT_MS = 3000;

// Completes the request UpdateMasterLogin makes through appTicketRequest. A refused size leaves
// loginTicketReady as it was, so SendLoginMessage keeps holding the ticket login back.
void StoreAppTicket(const void* ticket, int32_t size)
{
    if (size < 0 || size > MAX_APP_TICKET_SIZE) {
        vl_debug_log("master: platform ticket of %d bytes refused", (int)size);
        return;
    }
    std::memcpy(appTicket, ticket, (size_t)size);
    appTicketSize = size;
    loginTicketReady = 1;
}

// [SECTION] Address query

namespace {

// A bounded cursor over the answer text.
struct AnswerText
{
    const char* text;
    int32_t length;
    int32_t pos;
};

// Moves past the next tab; false when there is none.
bool SkipPastTab(AnswerText* a)
{
    while (a->pos < a->length && a->text[a->pos] != '\t')
        a->pos++;
    if (a->pos >= a->length)
        return false;
    // The cursor ends on the first character of the next field, which may already be the end of
    // the text; the readers below then find an empty field.
    a->pos++;
    return true;
}

// A decimal integer at the cursor (leading blanks and a sign allowed);
// digits tells whether there was any.
int64_t ReadDecimal(AnswerText* a, bool* digits = nullptr)
{
    while (a->pos < a->length && a->text[a->pos] == ' ')
        a->pos++;
    bool negative = false;
    if (a->pos < a->length && (a->text[a->pos] == '-' || a->text[a->pos] == '+'))
        negative = a->text[a->pos++] == '-';
    int64_t value = 0;
    const int32_t start = a->pos;
    // The bound on value stops the loop after at most 12 digits for a number without leading
    // zeros, so the 64-bit value cannot overflow however long the digit run is. Digits beyond that
    // stay unread at the cursor.
    while (a->pos < a->length && a->text[a->pos] >= '0' && a->text[a->pos] <= '9' && value < 100000000000LL)
        value = value * 10 + (a->text[a->pos++] - '0');
    if (digits)
        *digits = a->pos > start;
    return negative ? -value : value;
}

// Copies up to limit characters before the next tab or the end.
int CopyField(AnswerText* a, char* out, int limit)
{
    int n = 0;
    while (a->pos < a->length && a->text[a->pos] != '\t' && n < limit)
        out[n++] = a->text[a->pos++];
    out[n] = 0;
    return n;
}

}  // namespace

// Works through tab-separated fields: everything before the first tab, HTTP headers included, is
// dropped, then come an ignored number, the address, the port and the info texts. Address and port
// are both checked before either global is written, so a failed parse leaves the previous values
// alone.
int ParseMasterAnswer(const char* answer, int32_t length)
{
    AnswerText a = {answer, length < MASTER_ANSWER_LIMIT ? length : MASTER_ANSWER_LIMIT, 0};
    if (a.length <= 0 || !SkipPastTab(&a))
        return 0;
    ReadDecimal(&a);   // the first field carries nothing for the client
    if (!SkipPastTab(&a))
        return 0;
    char addressText[MASTER_ADDRESS_TEXT_CHARACTERS + 1];
    CopyField(&a, addressText, MASTER_ADDRESS_TEXT_CHARACTERS);
    if (!SkipPastTab(&a))
        return 0;
    bool portDigits = false;
    const int64_t port = ReadDecimal(&a, &portDigits);
    in_addr parsed{};
    if (inet_pton(AF_INET, addressText, &parsed) != 1 || parsed.s_addr == INADDR_NONE) {
        vl_debug_log("master: the address answer holds no valid address");
        return 0;
    }
    // portDigits tells an empty field from a real 0, since ReadDecimal returns 0 for both. The sum
    // is tested in 64 bits before the cast, so 65533 is the highest port accepted and nothing
    // wraps in 16 bits.
    if (!portDigits || port < 0 || port + 2 > 65535) {
        vl_debug_log("master: the address answer holds port %lld", (long long)port);
        return 0;
    }
    masterAddress = ntohl(parsed.s_addr);
    // The master listens two above the port named in the answer: 27590 in the text gives 27592
    // here.
    masterPort = (uint16_t)(port + 2);
    // The result is ignored because the info texts are optional; when the answer ends here,
    // CopyField stores empty strings for them.
    SkipPastTab(&a);
    for (int i = 0; i < MASTER_INFO_TEXTS; i++) {
        CopyField(&a, masterInfoText[i], MASTER_INFO_TEXT_CHARACTERS);
        a.pos++;   // past the tab, or past the character that did not fit
    }
    return 1;
}

// Can hold up the caller for about nine seconds after the name is resolved: three for the
// connection, then up to 30 pauses of 100 ms each for sending and for receiving. The address is
// cleared first, so every failure leaves it at 0, meaning none.
int vl_ConnectMasterServer()
{
    masterAddress = 0;
    const char* host = std::getenv(MASTER_HOST_ENV);
    if (!host || !host[0])
        return 0;
    char name[256];
    std::snprintf(name, sizeof name, "%s", host);
    const char* service = "http";
    char* colon = std::strchr(name, ':');
    if (colon) {
        *colon = 0;
        // With "name:8080" the text is cut at the colon, leaving "name" to resolve and "8080" as
        // the service.
        service = colon + 1;
    }
    addrinfo hints{};
    // IPv4 only, to match the AF_INET socket created below.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, service, &hints, &found) != 0 || !found) {
        hints.ai_flags = 0;
        if (found)
            freeaddrinfo(found);
        found = nullptr;
        // The second lookup uses the plain number 80, which also works where the system has no
        // service entry called "http". It equally replaces a service from the setting that could
        // not be resolved.
        if (getaddrinfo(name, "80", &hints, &found) != 0 || !found) {
            vl_debug_log("master: cannot resolve the web host %s", name);
            return 0;
        }
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return 0;
    }
    const int connected = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (connected != 0) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        int error = 0;
        socklen_t errorLength = sizeof error;
        // A non-blocking connect normally reports EINPROGRESS. poll then wakes for a failed
        // attempt as well as for a successful one, and only SO_ERROR tells the two apart.
        if (errno != EINPROGRESS || poll(&p, 1, HTTP_CONNECT_WAIT_MS) != 1
            || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
            vl_debug_log("master: no connection to the web host %s", name);
            close(fd);
            return 0;
        }
    }
    char request[512];
    const int requestLength = std::snprintf(request, sizeof request,
                                            "GET /orvane/serverinfo.php HTTP/1.1\r\nHost:%s\r\n\r\n", name);
    bool sent = false;
    for (int i = 0; i < HTTP_TRIES && !sent; i++) {
        vl_Sleep(HTTP_TRY_PAUSE_MS);
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return instead of
        // a SIGPIPE that would end the program.
        sent = send(fd, request, (size_t)requestLength, MSG_NOSIGNAL) > 0;
    }
    // The answer goes into a buffer of its own, so it never mixes with a message.
    static char answer[MASTER_ANSWER_LIMIT];
    ssize_t got = 0;
    for (int i = 0; i < HTTP_TRIES && sent && got <= 0; i++) {
        vl_Sleep(HTTP_TRY_PAUSE_MS);
        got = recv(fd, answer, sizeof answer, 0);
    }
    close(fd);
    if (!sent || got <= 0) {
        vl_debug_log("master: no answer from the web host %s", name);
        return 0;
    }
    return ParseMasterAnswer(answer, (int32_t)got);
}

// [SECTION] Login

static void SendLoginMessage()
{
    if (loginState == LOGIN_NEEDS_KEY) {
        if (!loginTicketReady || appTicketSize < 0 || appTicketSize > MAX_APP_TICKET_SIZE - 1)
            return;
        char name[PLAYER_NAME_WIRE_SIZE];
        std::memset(name, 0, sizeof name);
        // Stops one short of the field size, so the zeroed buffer always keeps a final NUL and the
        // unused tail goes out as zeros.
        for (int i = 0; i < PLAYER_NAME_WIRE_SIZE - 1 && playerName[i]; i++)
            name[i] = playerName[i];
        BeginMessage(MSG_MASTER_TICKET_LOGIN);
        WriteBytes(name, 1, PLAYER_NAME_WIRE_SIZE);
        WriteBytes(&appTicketSize, 4, 1);
        WriteBytes(appTicket, 1, appTicketSize);
    } else {
        BeginMessage(MSG_MASTER_KEY_LOGIN);
        WriteBytes(&accountId, 4, 1);
        WriteBytes(&accountKey, 4, 1);
    }
    SendPacket(masterAddress, masterPort, 0);
    // Testing for equality logs the silence once, at the third request, while the counter goes on
    // rising until an answer resets it.
    if (++loginUnanswered == MASTER_SILENT_REQUESTS)
        vl_debug_log("master: no answer from %u.%u.%u.%u:%u to %d login requests", masterAddress >> 24,
                     (masterAddress >> 16) & 0xFF, (masterAddress >> 8) & 0xFF, masterAddress & 0xFF,
                     (unsigned)masterPort, (int)MASTER_SILENT_REQUESTS);
}

// Moves the login on by one step from a message whose sender the caller has already checked. The
// order of the reads is the wire order and must stay as it is.
static void ReadLoginAnswer(uint32_t now)
{
    uint8_t type = 0;
    if (!ReadBytes(&type, 1, 1))
        return;
    if (type == MSG_MASTER_TICKET_LOGIN) {
        ReadBytes(&accountId, 4, 1);
        ReadBytes(&accountKey, 4, 1);
        if (accountKey != 0) {
            ReadBytes(&phoneNumber, 4, 1);
            loginState = LOGIN_KEY_HELD;
        } else {
            vl_debug_log("master: the login was refused");
            loginState = LOGIN_REFUSED;
        }
        // Backdates the timer by 1001 ms, so the next frame's difference already exceeds the 1000
        // ms wait. The unsigned arithmetic holds even when now is smaller than that.
        loginTimer = now - LOGIN_RESEND_MS - 1;   // send the key at the next frame
    } else if (type == MSG_MASTER_KEY_LOGIN) {
        int32_t result = 0;
        ReadBytes(&result, 4, 1);
        if (result == 1) {
            ReadBytes(&phoneNumber, 4, 1);
            loginState = LOGIN_DONE;
        } else {
            // Clearing the key matters: UpdateMasterLogin would otherwise see a non-zero key and
            // go straight back to LOGIN_KEY_HELD with the one just rejected. The ticket already
            // stored is sent again, as loginTicketRequested stays set.
            accountKey = 0;
            loginState = LOGIN_NEEDS_KEY;
        }
    }
}

void UpdateMasterLogin()
{
    if (loginState == LOGIN_DONE || loginState == LOGIN_REFUSED)
        return;
    if (loginState == LOGIN_NEEDS_KEY) {
        // A key that is already present skips the ticket step, so this path works without a
        // platform.
        if (accountKey != 0) {
            loginState = LOGIN_KEY_HELD;
        } else if (!appTicketRequest) {
            return;
        } else if (!loginTicketRequested) {
            // Cleared before the call, because a request that stores its ticket before returning
            // would otherwise have its ready flag wiped.
            loginTicketReady = 0;
            appTicketRequest();
            loginTicketRequested = 1;
        }
    }
    const uint32_t now = vl_GetTicks();
    // The unsigned difference stays correct when the millisecond clock wraps around.
    if (now - loginTimer > LOGIN_RESEND_MS) {
        loginTimer = now;
        SendLoginMessage();
    }
    // While this program hosts a game, its socket belongs to the host's
    // receive loop: reading here would swallow the queries and joins of
    // other players. The host needs no login of its own to take them.
    if (inGame && isHost)
        return;
    while (ReceivePacket() > 0) {
        // Anyone can send to our port: only the master's own answers count.
        if (masterAddress == 0 || senderAddress != masterAddress || senderPort != masterPort || senderPeer != 0) {
            vl_debug_log_limited("master: a login answer from another sender was ignored");
            continue;
        }
        loginUnanswered = 0;
        ReadLoginAnswer(now);
        // Leaves the loop as soon as the login is settled, so datagrams still waiting are left for
        // whoever reads the socket next.
        if (loginState == LOGIN_DONE || loginState == LOGIN_REFUSED)
            break;
    }
}

void ResetMasterServer()
{
    masterAddress = 0;
    masterPort = 0;
    ZDClearTable(masterInfoText, sizeof masterInfoText);
    loginState = LOGIN_NEEDS_KEY;
    loginTimer = 0;
    loginTicketReady = 0;
    loginTicketRequested = 0;
    appTicketSize = 0;
    ZDClearTable(appTicket, sizeof appTicket);
    accountId = 0;
    accountKey = 0;
    phoneNumber = 0;
    loginUnanswered = 0;
    // The platform hook is dropped as well, so it has to be installed again after a reset before a
    // ticket login can start.
    appTicketRequest = nullptr;
}
