// Voice between two programs on loopback: the program runs as a dedicated
// host in a child process of its own; this process is its master server (a
// one-answer web host and the datagram socket that answer names) and two
// joined clients. One client speaks an encoded tone in its input messages;
// the host routes it, and the other client finds the very packets in its
// state messages and decodes them back to the tone. Every wait is bounded;
// the host is killed whatever happens.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <opus.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/reset_everything.h"
#include "audio/voice.h"
#include "net/bit_stream.h"
#include "net/client_input_wire.h"
#include "net/datagram_transport.h"
#include "net/master_server.h"
#include "net/server_browser.h"
#include "net/state_messages.h"
#include "net/wire_coder.h"
#include "support/free_ports.h"
#include "support/join_request.h"
#include "support/spawn_program.h"
#include "support/temp_dir.h"
#include "support/voice_signal.h"

extern char** environ;

namespace {

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001u;
constexpr int TONE_FRAMES = 24;
constexpr int START_SECONDS = 120; // the host generates its level first
constexpr int TALK_SECONDS = 90;   // joining may start a new game on the host
constexpr int MAY_LOSE = 3;        // frames a stalling host may drop
constexpr int LISTEN_AFTER_LAST_FRAME = 120;   // Bruno's state messages after Alice's last frame

using Clock = std::chrono::steady_clock;

int OpenSocket(int type, uint16_t* port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) != 0)
        return -1;
    socklen_t size = sizeof a;
    getsockname(fd, (sockaddr*)&a, &size);
    *port = ntohs(a.sin_port);
    return fd;
}

void SendTo(int fd, uint16_t port, const void* data, int size)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOOPBACK_ADDRESS);
    a.sin_port = htons(port);
    sendto(fd, data, (size_t)size, 0, (sockaddr*)&a, sizeof a);
}

bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TestBinaryDir()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}

// The master's web host: one answer naming the master's datagram port (the
// program adds 2 to the port it reads).
void AnswerOnce(int listener, uint16_t masterPort)
{
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, START_SECONDS * 1000) != 1)
        return;
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    char request[1024];
    pollfd q{fd, POLLIN, 0};
    if (poll(&q, 1, 10000) == 1)
        (void)recv(fd, request, sizeof request, 0);
    char answer[256];
    const int n = std::snprintf(answer, sizeof answer, "HTTP/1.1 200 OK\r\n\r\n0\t0\t127.0.0.1\t%d\t\t\n",
                                (int)masterPort - 2);
    (void)send(fd, answer, (size_t)n, MSG_NOSIGNAL);
    close(fd);
}

// A joined client seen from this process.
struct Client
{
    int fd = -1;
    uint16_t port = 0;
    int32_t accountId = 0;
    int32_t gameSerial = 0;
    int32_t ping = 0;
    int states = 0;
};

class VoiceProcessTest : public ::testing::Test
{
protected:
    TempDir dir;
    pid_t pid = -1;
    int master = -1, web = -1;
    uint16_t masterPort = 0, webPort = 0, hostPort = 0;
    Client a, b;
    std::thread webThread;

    void SetUp() override
    {
        ResetEverything();
        CreateVoiceCodec();
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (webThread.joinable())
            webThread.join();
        for (int fd : {master, web, a.fd, b.fd})
            if (fd >= 0)
                close(fd);
        if (HasFailure())
            std::fprintf(stderr, "[ host output ]\n%s\n", ReadFile(dir.file("host.txt")).c_str());
        DestroyVoiceCodec();
        ResetEverything();
    }

    bool StartHost(std::string* why)
    {
        const std::string exe = TestBinaryDir() + "/../src/client/velmora";
        if (access(exe.c_str(), X_OK) != 0) {
            *why = "the program is not built beside the tests: " + exe;
            return false;
        }
        const char* data = std::getenv("VELMORA_DATA_DIR");
        const std::string dataDir = data && *data ? data : TestBinaryDir() + "/../data";
        const std::string profile = dir.file("profile"), run = dir.file("run");
        mkdir(profile.c_str(), 0700);
        mkdir(run.c_str(), 0700);
        // A port free a moment ago, below the ports the kernel hands to
        // other processes' new sockets.
        hostPort = FreeUdpPort();
        if (hostPort == 0) {
            *why = "no free UDP port";
            return false;
        }
        dir.write("profile/config.txt", "port=" + std::to_string(hostPort) +
                                            "\r\nmaxnumofplayers=8\r\nvoicechat=1\r\n");
        pid = SpawnProgram(exe, {"-dedicated"}, run, dir.file("host.txt"),
                           {"VELMORA_PROFILE_DIR=" + profile, "VELMORA_DATA_DIR=" + dataDir, "VELMORA_NO_DIALOGS=1",
                            "SDL_AUDIODRIVER=dummy", "VELMORA_MASTER_HOST=127.0.0.1:" + std::to_string(webPort)});
        if (pid <= 0) {
            pid = -1;
            *why = "the program could not be started";
            return false;
        }
        return true;
    }

    bool HostRunning()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0)
            pid = -1;
        return pid > 0;
    }

    void SendTicket(const Client& c, const char* name)
    {
        BeginMessage(MSG_MASTER_JOIN_TICKET);
        const int32_t phone = 5550000 + c.accountId, token = 99;
        const uint64_t platform = 1000 + (uint64_t)c.accountId;
        WriteBytes(&c.accountId, 4, 1);
        WriteBytes(&phone, 4, 1);
        WriteBytes(&platform, 8, 1);
        WriteBytes(&token, 4, 1);
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", name);
        WriteBytes(text, 1, 32);
        SendTo(master, hostPort, sendStream.data, SentMessageSize());
    }

    void SendJoin(const Client& c, const char* name)
    {
        WriteJoinRequest(c.accountId, 99, name, 5550000 + c.accountId);
        SendTo(c.fd, hostPort, sendStream.data, SentMessageSize());
    }

    // One input message of a client; the speaker's carries the six newest
    // slots of its microphone ring, yelled.
    void SendInput(Client* c, const PlayerVoice* voice, int32_t writeIndex)
    {
        static ClientInputMessage input;
        std::memset(&input, 0, sizeof input);
        input.gameSerial = c->gameSerial;
        input.pingSequence = ++c->ping;
        input.followedHuman = 255;
        input.silent = 1;
        if (voice != nullptr) {
            input.silent = 0;
            for (int k = 0; k < INPUT_VOICE_RECORDS; k++) {
                InputVoiceRecord* r = &input.voice[k];
                r->slot = InputVoiceSlot(writeIndex, k);
                r->length = voice->packetLengths[r->slot];
                r->range = 2;
                std::memcpy(r->packet, voice->packets[r->slot], (size_t)r->length);
            }
        }
        BeginMessage(MSG_CLIENT_INPUT);
        WireCoder coder = WireWriter();
        CodeClientInput(&coder, &input);
        SendTo(c->fd, hostPort, sendStream.data, SentMessageSize());
    }
};

TEST_F(VoiceProcessTest, AClientsSpeechReachesAnotherClientThroughTheDedicatedHostProgram)
{
    master = OpenSocket(SOCK_DGRAM, &masterPort);
    web = OpenSocket(SOCK_STREAM, &webPort);
    ASSERT_GE(master, 0);
    ASSERT_GE(web, 0);
    ASSERT_EQ(listen(web, 1), 0);
    webThread = std::thread(AnswerOnce, web, masterPort);
    std::string why;
    ASSERT_TRUE(StartHost(&why)) << why;

    // The host announces itself to its master once its level is ready. A
    // game port that another process took between the test's look and the
    // host's bind is said by the host at once: one new start, on another
    // port, with the cause said.
    static uint8_t buffer[65536];
    bool listed = false;
    for (int start = 0; !listed; start++) {
        bool portTaken = false;
        const auto started = Clock::now();
        while (!listed && !portTaken && HostRunning() &&
               Clock::now() - started < std::chrono::seconds(START_SECONDS)) {
            portTaken = ReadFile(dir.file("host.txt")).find(" could not be opened: ") != std::string::npos;
            if (portTaken || !Readable(master, 500))
                continue;
            const ssize_t n = recv(master, buffer, sizeof buffer, 0);
            listed = n >= 5 && buffer[4] == MSG_MASTER_LISTING;
        }
        if (listed || !portTaken)
            break;
        std::fprintf(stderr, "[ voice test ] retry: the host could not open UDP port %u, taken since the test found it free\n",
                     (unsigned)hostPort);
        ASSERT_EQ(start, 0) << "the host's game port was taken twice";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        // The new host asks the web host for its master again.
        webThread.join();
        webThread = std::thread(AnswerOnce, web, masterPort);
        ASSERT_TRUE(StartHost(&why)) << why;
    }
    ASSERT_TRUE(listed) << "the host never announced itself to its master";

    a.fd = OpenSocket(SOCK_DGRAM, &a.port);
    b.fd = OpenSocket(SOCK_DGRAM, &b.port);
    a.accountId = 41;
    b.accountId = 42;
    SendTicket(a, "Alice");
    SendTicket(b, "Bruno");
    usleep(100000);
    SendJoin(a, "Alice");
    SendJoin(b, "Bruno");

    // Alice's microphone: the tone, one frame per input message she sends
    // while she is in the host's game.
    const std::vector<int16_t> tone = VoiceTone(440, TONE_FRAMES);
    static PlayerVoice alice;
    std::memset(&alice, 0, sizeof alice);
    int spoken = 0;
    // What Bruno's state messages carried of each of Alice's frames.
    std::vector<std::vector<uint8_t>> heard(TONE_FRAMES);
    int heardCount = 0;
    int newestHeard = -1;

    // Bruno listens until he has every frame, or for a while after the last
    // one was spoken: a host that stalls for longer than the six frames each
    // input repeats loses a frame, as real voice does.
    int statesAfterLastFrame = 0;
    const auto talking = Clock::now();
    while (heardCount < TONE_FRAMES && statesAfterLastFrame < LISTEN_AFTER_LAST_FRAME && HostRunning() &&
           Clock::now() - talking < std::chrono::seconds(TALK_SECONDS)) {
        pollfd p[2] = {{a.fd, POLLIN, 0}, {b.fd, POLLIN, 0}};
        if (poll(p, 2, 500) <= 0)
            continue;
        for (int side = 0; side < 2; side++) {
            if (!(p[side].revents & POLLIN))
                continue;
            Client* c = side == 0 ? &a : &b;
            const ssize_t n = recv(c->fd, buffer, sizeof buffer, 0);
            if (n < 9 || std::memcmp(buffer, "7DFP", 4) != 0)
                continue;
            if (buffer[4] == MSG_GAME_INFO)
                std::memcpy(&c->gameSerial, buffer + 5, 4);
            if (buffer[4] == MSG_TICK_STATE) {
                c->states++;
                if (c == &b && spoken == TONE_FRAMES)
                    statesAfterLastFrame++;
                if (c == &b)
                    for (int f = 0; f < spoken; f++) {
                        if (!heard[f].empty())
                            continue;
                        const uint8_t* packet = alice.packets[f];
                        const int32_t length = alice.packetLengths[f];
                        if (std::search(buffer, buffer + n, packet, packet + length) != buffer + n) {
                            heard[f].assign(packet, packet + length);
                            heardCount++;
                            newestHeard = std::max(newestHeard, f);
                        }
                    }
            }
            if (c == &a) {
                // Alice speaks once the host plays her game, a frame for each
                // state message she gets, but never more frames past the
                // newest one Bruno heard than a state message carries. This
                // process, held up on a busy machine, reads the state
                // messages queued meanwhile all at once: a frame for each
                // would put more new frames into one step of the host than
                // it passes on (a loss of the test's own making, which a
                // microphone's steady frames do not cause).
                if (a.states > 0 && spoken < TONE_FRAMES && spoken - (newestHeard + 1) < STATE_VOICE_PACKETS) {
                    ASSERT_GT(EncodeVoiceFrame(&tone[(size_t)spoken * VOICE_FRAME_SAMPLES], &alice, spoken), 0);
                    spoken++;
                }
                SendInput(&a, spoken > 0 ? &alice : nullptr, spoken);
            } else {
                SendInput(&b, nullptr, 0);
            }
        }
    }
    ASSERT_GT(a.states, 0) << "Alice never got into the host's game";
    ASSERT_GT(b.states, 0) << "Bruno never got into the host's game";
    ASSERT_EQ(spoken, TONE_FRAMES);
    ASSERT_GE(heardCount, TONE_FRAMES - MAY_LOSE) << "of " << spoken << " frames spoken, Bruno heard " << heardCount;

    // Bruno decodes what arrived, in order, into the spoken tone.
    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
    ASSERT_NE(decoder, nullptr);
    std::vector<int16_t> decoded;
    int16_t frame[VOICE_FRAME_SAMPLES * 6];
    for (const std::vector<uint8_t>& packet : heard) {
        // A lost frame is concealed, as the player's decoder does.
        const int got = packet.empty()
                            ? opus_decode(decoder, nullptr, 0, frame, VOICE_FRAME_SAMPLES, 0)
                            : opus_decode(decoder, packet.data(), (opus_int32)packet.size(), frame,
                                          VOICE_FRAME_SAMPLES * 6, 0);
        ASSERT_EQ(got, VOICE_FRAME_SAMPLES);
        decoded.insert(decoded.end(), frame, frame + got);
    }
    opus_decoder_destroy(decoder);
    EXPECT_GT(VoiceCorrelation(tone, decoded), 0.8);
    EXPECT_LT(VoiceCorrelation(VoiceTone(1130, TONE_FRAMES), decoded), 0.3);

    // A normal stop.
    kill(pid, SIGTERM);
    int status = 0;
    for (int tries = 0; tries < 200 && waitpid(pid, &status, WNOHANG) == 0; tries++)
        usleep(50000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        ADD_FAILURE() << "the host did not stop on SIGTERM";
        return;
    }
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
