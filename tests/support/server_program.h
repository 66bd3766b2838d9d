// The real program as a dedicated server, for the whole-program tests: it
// runs in a folder of its own with a temporary profile, and the test process
// is both its master server (a plain socket on the master port the server is
// pointed at, which hands out the join tickets) and its players (plain
// sockets that speak the wire format with the program's own codec).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/client_input_wire.h"
#include "support/temp_dir.h"

class ServerProgram {
public:
    ServerProgram();
    ~ServerProgram();
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    // Writes config.txt into the profile (port= is added) and starts
    // "velmora -dedicated" with its master at 127.0.0.1:masterPort. Both
    // ports come from the kernel: the master's socket, which this object
    // holds, is bound to a port it chooses, and the game port is one that
    // was free a moment before the start. False when a port cannot be had
    // or the program cannot be started.
    bool Start(const std::string& config);
    // Starts the program again on the profile as the last run left it (its
    // config.txt not written anew), with the same ports.
    bool Restart();
    // SIGKILL, as a crash or a power cut stops it: no exit step runs.
    void Kill();
    // Waits until the program's standard output (its log) holds the text,
    // for as long as the program runs and makes progress: false once it
    // ended without it, or when its log and output have not grown for ms
    // (or PROGRAM_WAIT_LIMIT_MS have passed in all).
    bool WaitForOutput(const std::string& text, int ms);
    bool WaitForLog(const std::string& text, int ms);
    // Waits for the first heartbeat at the master: the server runs its steps.
    bool WaitForHeartbeat(int ms);
    // SIGTERM, then waits for the end; true when it ended by itself with 0.
    bool Stop(int ms);
    // True once the program has ended.
    bool Ended();

    bool WaitForText(bool inLog, const std::string& text, int ms);

    std::string Output() const;
    std::string Log() const;
    // A file of the profile folder.
    std::string ProfileFile(const std::string& name) const { return profile + "/" + name; }

    // Words added to the program's environment at each start (for example
    // VELMORA_TRACE=0 for a log without its trace lines).
    std::vector<std::string> extraEnv;
    uint16_t port = 0;        // the game port
    uint16_t masterPort = 0;  // the master socket's port
    int masterFd = -1;
    pid_t pid = -1;
    int status = -1;
    TempDir dir;
    std::string profile, run, out;
};

// One player that the test process plays. Each has a socket of its own, so
// the server sees a client per player.
struct TestPlayer {
    int fd = -1;
    uint16_t port = 0;
    int32_t account = 0;
    int32_t token = 0;
    int32_t phone = 0;
    char name[32] = {};
    int32_t serial = -1;      // the game the server last announced, -1 none yet
    int gameInformation = 0;  // game information messages received
    int states = 0;           // state messages received on that game
    int32_t tick = -1;        // the game step the latest state message was made at (-1 none yet)
    int fragments = 0;        // datagrams that were pieces of a longer message
    std::string refusal;      // the server's refusal text, if one came
    int32_t commandWrite = 0; // the next command's ring index

    TestPlayer() = default;
    ~TestPlayer();
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;
};

// Opens the player's socket and gives it an account, a token and a phone
// number derived from n. False when no socket could be opened.
bool OpenTestPlayer(TestPlayer* player, int n, const char* name);
// The master's join ticket for the player, then the player's join request
// with the password.
void JoinServer(const ServerProgram& server, const TestPlayer& player, const char* password = "");
// The next whole message for the player into buffer (MESSAGE_BUFFER_SIZE
// bytes): its size, or -1 when none waits. A message longer than one
// datagram comes in pieces, put together as the program's own receive puts
// them together (each piece is counted in player->fragments); a datagram that
// is no message is handed out as it is, for the caller to pass over.
int ReceiveServerMessage(TestPlayer* player, uint8_t* buffer);
// Reads every message waiting for the player; the number read.
int ReceiveForPlayer(TestPlayer* player);
// One input message on the player's current game: input is sent as it is,
// with the serial set; when command is not null it goes with it at ring
// index commandWrite. The caller sends a command a few times (datagrams may
// be lost) and then moves commandWrite on for the next one; the server takes
// each index once.
void SendPlayerInput(const ServerProgram& server, TestPlayer* player, ClientInputMessage* input,
                     const InputCommandRecord* command = nullptr);
// A chat line (an admin command when it starts with "/") as a command.
InputCommandRecord ChatCommand(const char* text);
// A choice of a player menu as a command.
InputCommandRecord MenuCommand(int menu, int choice);
// The server's answer to a query: its player count and limit. The query is
// sent again every few seconds until answered (a datagram may be lost),
// while the server runs and makes progress (its log and output grow or it
// uses processor time; ms the longest it may stand still, up to
// PROGRAM_WAIT_LIMIT_MS). False when it ended or stood still unanswered.
bool QueryServer(const ServerProgram& server, int* players, int* limit, int ms);
