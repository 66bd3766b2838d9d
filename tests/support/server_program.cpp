/*
 * Runs the program as a child process and talks to it over loopback UDP, both as its master server
 * and as its players. Start opens the master's socket and writes the configuration, and Restart
 * launches the child; the waits then watch its output, its log or the master's socket. A player
 * joins with a ticket sent from the master's socket and a request from its own, after which input
 * goes out and messages are drained without blocking. Messages are built in the shared sendStream
 * and decoded through the shared receiveStream, so each has to be sent or read before the next one
 * is begun.
 */
#include "support/server_program.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "support/child_process.h"
#include "support/free_ports.h"
#include "support/join_request.h"
#include "support/spawn_program.h"

namespace {

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;
constexpr int POLL_MS = 50;
constexpr int QUERY_AGAIN_MS = 2000;  // a query not answered is sent again after this

// Port 0 lets the kernel choose, and getsockname then reads the choice back into the same
// structure for bound. The socket does not block: a read with nothing waiting gives -1, which the
// receive loops take as the end of the queue.
int OpenLoopbackSocket(uint16_t port, uint16_t* bound)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    local.sin_port = htons(port);
    socklen_t length = sizeof local;
    if (bind(fd, (const sockaddr*)&local, sizeof local) != 0 || getsockname(fd, (sockaddr*)&local, &length) != 0) {
        close(fd);
        return -1;
    }
    if (bound != nullptr)
        *bound = ntohs(local.sin_port);
    return fd;
}

// The result of sendto is dropped: a datagram that is not sent looks to the caller like one lost
// on the way.
void SendTo(int fd, uint16_t port, const void* data, int size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    to.sin_port = htons(port);
    sendto(fd, data, (size_t)size, 0, (const sockaddr*)&to, sizeof to);
}

bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

}  // namespace

ServerProgram::ServerProgram()
{
    profile = dir.file("profile");
    run = dir.file("run");
    out = run + "/output.txt";
    mkdir(profile.c_str(), 0700);
    mkdir(run.c_str(), 0700);
}

// pid is positive only while the child has not been reaped, as Kill and Ended set it to -1 when
// they collect it. So the signal cannot reach a stranger that was given the same number later.
ServerProgram::~ServerProgram()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (masterFd >= 0)
        close(masterFd);
}

// The port line is written straight after config, so a config that is not empty must end with a
// line break. The master's socket comes first because Restart refuses to run without it and passes
// its port on in the environment.
bool ServerProgram::Start(const std::string& config)
{
    masterFd = OpenLoopbackSocket(0, &masterPort);
    port = FreeUdpPort();
    if (masterFd < 0 || port == 0)
        return false;
    std::ofstream(profile + "/config.txt", std::ios::binary) << config << "port=" << port << "\r\n";
    return Restart();
}

// Refuses while pid is still positive, so an earlier run must first have been collected by Kill,
// Stop or Ended. The output file is emptied at each start, so Output() then holds the new run
// only.
bool ServerProgram::Restart()
{
    if (pid > 0 || masterFd < 0)
        return false;
    const char* data = std::getenv("VELMORA_DATA_DIR");
    std::vector<std::string> env = {"VELMORA_PROFILE_DIR=" + profile,
                                    "VELMORA_DATA_DIR=" + std::string(data ? data : ""), "VELMORA_NO_DIALOGS=1",
                                    "VELMORA_MASTER_ADDRESS=127.0.0.1:" + std::to_string(masterPort)};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    pid = SpawnProgram(ProgramPath(), {"-dedicated"}, run, out, env);
    return pid > 0;
}

void ServerProgram::Kill()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

// Reaps the child without blocking, which keeps its exit status for Stop and clears pid. A program
// that was never started counts as ended too.
bool ServerProgram::Ended()
{
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
        pid = -1;
    return pid <= 0;
}

bool ServerProgram::WaitForText(bool inLog, const std::string& text, int ms)
{
    ProgramProgress progress;
    for (;;) {
        if (Contains(inLog ? Log() : Output(), text))
            return true;
        // The program may have written the text after the look above and then ended, so the files
        // are read once more before giving up.
        if (Ended())
            return Contains(inLog ? Log() : Output(), text);
        if (!ProgramProgressing(&progress, {out, run + "/velmora-tarvek-debug.log"}, ms, "\"" + text + "\""))
            return false;
        Pause(POLL_MS);
    }
}

bool ServerProgram::WaitForOutput(const std::string& text, int ms)
{
    return WaitForText(false, text, ms);
}

bool ServerProgram::WaitForLog(const std::string& text, int ms)
{
    return WaitForText(true, text, ms);
}

bool ServerProgram::WaitForHeartbeat(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint8_t buffer[2048];
    // The time limit here is fixed, unlike the waits on progress. Ended is asked on each round so
    // that a dead server does not use up the whole wait.
    while (std::chrono::steady_clock::now() < end && !Ended()) {
        if (!Readable(masterFd, POLL_MS))
            continue;
        const int n = (int)recv(masterFd, buffer, sizeof buffer, 0);
        // The size is tested first, so the magic and the type are compared only when the datagram
        // is long enough to hold them.
        if (n >= MESSAGE_HEADER_SIZE && std::memcmp(buffer, "7DFP", 4) == 0 &&
            buffer[MESSAGE_TYPE_OFFSET] == MSG_MASTER_LISTING)
            return true;
    }
    return false;
}

// When the time runs out the program is left running with pid still set, for Kill or the
// destructor to end.
bool ServerProgram::Stop(int ms)
{
    if (pid <= 0)
        return false;
    kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Ended() && std::chrono::steady_clock::now() < end)
        Pause(POLL_MS);
    if (!Ended())
        return false;
    // status is filled in only when Ended reaps the child, so it is read after that. A death by
    // signal fails WIFEXITED: the program has to handle SIGTERM and exit with 0 itself.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ServerProgram::Output() const
{
    return ReadWholeFile(out);
}

std::string ServerProgram::Log() const
{
    return ReadWholeFile(run + "/velmora-tarvek-debug.log");
}

TestPlayer::~TestPlayer()
{
    if (fd >= 0)
        close(fd);
}

// Different values of n give different identities: n = 2 makes account 1002, token 7026 and phone
// 5550002.
bool OpenTestPlayer(TestPlayer* player, int n, const char* name)
{
    player->fd = OpenLoopbackSocket(0, &player->port);
    player->account = 1000 + n;
    player->token = 7000 + 13 * n;
    player->phone = 5550000 + n;
    std::snprintf(player->name, sizeof player->name, "%s", name);
    return player->fd >= 0;
}

// The ticket leaves from the master's socket, so the server sees it come from the master's port,
// while the request leaves from the player's own. The ticket goes first, and both carry the same
// account, token, name and phone for the server to match.
void JoinServer(const ServerProgram& server, const TestPlayer& player, const char* password)
{
    BeginMessage(MSG_MASTER_JOIN_TICKET);
    const uint64_t platform = 0;
    char name[32] = {};
    std::memcpy(name, player.name, sizeof name);
    WriteBytes(&player.account, 4, 1);
    WriteBytes(&player.phone, 4, 1);
    WriteBytes(&platform, 8, 1);
    WriteBytes(&player.token, 4, 1);
    WriteBytes(name, 1, sizeof name);
    SendTo(server.masterFd, server.port, sendStream.data, SentMessageSize());
    WriteJoinRequest(player.account, player.token, player.name, player.phone, password);
    SendTo(player.fd, server.port, sendStream.data, SentMessageSize());
}

int ReceiveServerMessage(TestPlayer* player, uint8_t* buffer)
{
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int n = (int)recvfrom(player->fd, buffer, MESSAGE_BUFFER_SIZE, 0, (sockaddr*)&from, &length);
        if (n < 0)
            return -1;
        // Anything without the fragment magic is handed out unchanged, even a datagram of 0 bytes,
        // so callers must check the size before they read a header.
        if (n < MESSAGE_MAGIC_SIZE || buffer[FRAGMENT_MAGIC_LAST_OFFSET] != FRAGMENT_MAGIC_LAST ||
            std::memcmp(buffer, MESSAGE_MAGIC, FRAGMENT_MAGIC_LAST_OFFSET) != 0)
            return n;
        player->fragments++;
        // The reassembly takes its piece from receiveStream and the sender from these globals, so
        // they are set before the call.
        std::memcpy(receiveStream.data, buffer, (size_t)n);
        senderAddress = ntohl(from.sin_addr.s_addr);
        senderPort = ntohs(from.sin_port);
        senderPeer = 0;
        // Not positive while pieces are still lacking; the loop then reads the next datagram, and
        // returns -1 if none is waiting.
        const int whole = ReassembleFragment(n);
        if (whole > 0) {
            std::memcpy(buffer, receiveStream.data, (size_t)whole);
            return whole;
        }
    }
}

// Drains the socket until nothing waits and folds what it reads into the player's fields.
// Datagrams without the message header are counted in the result but change nothing else.
int ReceiveForPlayer(TestPlayer* player)
{
    static uint8_t buffer[MESSAGE_BUFFER_SIZE];
    int count = 0;
    for (;;) {
        const int n = ReceiveServerMessage(player, buffer);
        if (n < 0)
            return count;
        count++;
        if (n < MESSAGE_HEADER_SIZE || std::memcmp(buffer, "7DFP", 4) != 0)
            continue;
        const int type = buffer[MESSAGE_TYPE_OFFSET];
        if (type == MSG_GAME_INFO && n >= MESSAGE_HEADER_SIZE + 4) {
            int32_t serial = 0;
            std::memcpy(&serial, buffer + MESSAGE_HEADER_SIZE, 4);
            // states counts for one game only: a new serial sets it back to 0, while a repeated
            // announcement of the same game leaves it alone.
            if (serial != player->serial)
                player->states = 0;
            player->serial = serial;
            player->gameInformation++;
        } else if (type == MSG_TICK_STATE) {
            player->states++;
            // The game's serial, then its step.
            if (n >= MESSAGE_HEADER_SIZE + 8)
                std::memcpy(&player->tick, buffer + MESSAGE_HEADER_SIZE + 4, 4);
        } else if (type == MSG_SERVER_TEXT) {
            // The bit reader works on receiveStream, so the message is copied back there first.
            // The length has 6 bits, at most 63, so the 64 bytes of text keep a closing zero.
            std::memcpy(receiveStream.data, buffer, (size_t)n);
            BeginReading(n);
            int32_t t = 0, length = 0;
            ReadBits(&t, 8);
            ReadBits(&length, 6);
            char text[64] = {};
            if (ReadBytes(text, 1, length))
                player->refusal = text;
        }
    }
}

// Text beyond INPUT_TEXT_MAX is cut off. The length travels in arg0, so the data needs no closing
// zero.
InputCommandRecord ChatCommand(const char* text)
{
    InputCommandRecord r = {};
    r.kind = INPUT_COMMAND_TEXT;
    r.arg0 = (int32_t)strnlen(text, INPUT_TEXT_MAX);
    std::memcpy(r.data, text, (size_t)r.arg0);
    r.arg1 = 1;   // said, not whispered or yelled
    return r;
}

InputCommandRecord MenuCommand(int menu, int choice)
{
    InputCommandRecord r = {};
    r.kind = INPUT_COMMAND_MENU;
    r.arg0 = menu;
    r.arg1 = choice;
    return r;
}

// Changes the caller's input: the serial, the ping sequence and the command fields are overwritten
// on each call. commandWrite is left as it is, so calling again with the same command repeats it
// at the same ring index.
void SendPlayerInput(const ServerProgram& server, TestPlayer* player, ClientInputMessage* input,
                     const InputCommandRecord* command)
{
    input->gameSerial = player->serial;
    input->pingSequence++;
    input->commandCount = 0;
    if (command != nullptr) {
        input->commands[0] = *command;
        input->commandCount = 1;
        input->firstCommand = player->commandWrite;
    }
    BeginMessage(MSG_CLIENT_INPUT);
    WireCoder c = WireWriter();
    CodeClientInput(&c, input);
    SendTo(player->fd, server.port, sendStream.data, SentMessageSize());
}

// Asks from a socket of its own, so the answer does not mix with a player's messages. players and
// limit are written only when a complete answer has been read, and keep their values when the
// result is false.
bool QueryServer(const ServerProgram& server, int* players, int* limit, int ms)
{
    uint16_t own = 0;
    const int fd = OpenLoopbackSocket(0, &own);
    if (fd < 0)
        return false;
    const int32_t stamp = 1234;
    // Builds the message anew each time, as sendStream is shared and may have held something else
    // since.
    auto ask = [&] {
        BeginMessage(MSG_SERVER_QUERY);
        const int32_t asker = PROTOCOL_VERSION;
        WriteBits(&asker, 8);
        WriteBytes(&stamp, 4, 1);
        SendTo(fd, server.port, sendStream.data, SentMessageSize());
    };
    ask();
    bool answered = false;
    static uint8_t buffer[MESSAGE_BUFFER_SIZE];
    ProgramProgress progress;
    auto asked = std::chrono::steady_clock::now();
    while (!answered) {
        // The server is const here, and ProcessEnded looks without reaping, so the exit status is
        // still there for Ended or Stop to collect.
        if (ProcessEnded(server.pid)) {
            std::fprintf(stderr, "[ program test ] gave up waiting for the answer to a query: the server ended\n");
            break;
        }
        if (!ProgramProgressing(&progress, {server.out, server.run + "/velmora-tarvek-debug.log"}, ms,
                                "the answer to a query", server.pid))
            break;
        // A datagram may be lost on a loaded machine: one not answered is
        // asked again, the cause said.
        if (std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(QUERY_AGAIN_MS)) {
            std::fprintf(stderr, "[ program test ] the query was not answered within %d ms while the server ran; "
                                 "asking again\n",
                         QUERY_AGAIN_MS);
            ask();
            asked = std::chrono::steady_clock::now();
        }
        if (!Readable(fd, POLL_MS))
            continue;
        const int n = (int)recv(fd, buffer, sizeof buffer, 0);
        if (n < MESSAGE_HEADER_SIZE || std::memcmp(buffer, "7DFP", 4) != 0 ||
            buffer[MESSAGE_TYPE_OFFSET] != MSG_SERVER_ANSWER)
            continue;
        std::memcpy(receiveStream.data, buffer, (size_t)n);
        BeginReading(n);
        // The reads must follow the order and widths of the message, type first, as each one moves
        // the position for the next.
        int32_t type = 0, version = 0, echoed = 0, mode = 0, count = 0, most = 0;
        ReadBits(&type, 8);
        ReadBits(&version, 8);
        ReadBytes(&echoed, 4, 1);
        ReadBits(&mode, 4);
        ReadBits(&count, 8);
        ReadBits(&most, 8);
        // The echoed stamp ties the answer to this query. A message cut short or with another
        // stamp is passed over and the wait goes on.
        if (MessageReadFailed() || echoed != stamp)
            continue;
        *players = count;
        *limit = most;
        answered = true;
    }
    close(fd);
    return answered;
}
