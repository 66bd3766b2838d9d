// A joined admin gets into the car he spawned with "/car" on a dedicated
// Round server, after a walk from his base out to the street. The test process is the joined copy: it joins the real
// program as a player, reads every state message with the program's own
// reader into its own tables (so it sees the car and its human exactly where
// a copy would), walks its human to the car's driver's seat as it sees it,
// looks at the seat and presses E; the server seats him.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "humans/humans_reset.h"
#include "items/item.h"
#include "items/items_reset.h"
#include "net/bit_stream.h"
#include "net/client_messages.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"
#include "net/new_game_replication.h"
#include "net/state_records.h"
#include "net/world_snapshot.h"
#include "records/vehicle.h"
#include "rules/menu_choices.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "sim/sim_reset.h"
#include "support/server_program.h"
#include "support/spawn_program.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Start-up to the first step: the level is generated first.
constexpr int CAR_FIRST_STEP_MS = 240000;
// Any one step of the play below.
constexpr int CAR_STEP_MS = 120000;
constexpr int CAR_POLL_US = 16000;
constexpr int CAR_STOP_MS = 60000;
constexpr int32_t CAR_COMMAND_MASK = 63;
constexpr int32_t ACTION_USE = 8;   // the E key's action
constexpr int32_t CAR_TYPE = 0;     // "/car" makes a Town Car
// Walking: the body is turned towards the target by the aim, and walks
// while it faces it; it stops within CAR_STOP_AT of the seat (across the
// ground), the seat then in reach of the middle of his view.
constexpr float CAR_STOP_AT = 1.0f;
constexpr float CAR_FACING = 0.3f;
constexpr float CAR_SPAWN_DISTANCE = 4.0f;
// The street before the office of the first corporation's member: this far
// along z from where he is put out, walked for at most this many states.
constexpr float CAR_STREET_AHEAD = 44.0f;
constexpr int CAR_STREET_STATES = 1500;
// States a player lying by the car has to get up with the crouch control.
constexpr int CAR_GET_UP_STATES = 600;

struct JoinedCopy
{
    ServerProgram* server;
    TestPlayer* player;
    ClientInputMessage input;
    int car = -1;
};

void ResetCopyTables()
{
    ResetSimState();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    ResetGameEvents();
    ResetNetState();
}

// A new game, as the program's copy takes it: what it held of the last
// game's world and of the server's replication goes (the server starts both
// anew, and a ring position of the last game would confirm this game's
// changes before they came), and so does the command ring's place (the
// server's restarts at 0). The game events run on across games.
void StartNewGame(JoinedCopy* c)
{
    ClearReplicationForNewGame();
    ResetHumansState();
    ResetItemsState();
    ResetItemTables();
    ResetVehicleTables();
    c->car = -1;
    c->player->commandWrite = 0;
}

// Reads every waiting message; a state message of the current game is
// applied as a joined copy applies it, and a car the host made is noted.
void ReadServer(JoinedCopy* c)
{
    static uint8_t buffer[MESSAGE_BUFFER_SIZE];
    for (;;) {
        const int n = ReceiveServerMessage(c->player, buffer);
        if (n < 0)
            return;
        if (n < MESSAGE_HEADER_SIZE || std::memcmp(buffer, MESSAGE_MAGIC, MESSAGE_MAGIC_SIZE) != 0)
            continue;
        const int type = buffer[MESSAGE_TYPE_OFFSET];
        if (type == MSG_GAME_INFO && n >= MESSAGE_HEADER_SIZE + 4) {
            int32_t serial = 0;
            std::memcpy(&serial, buffer + MESSAGE_HEADER_SIZE, 4);
            if (serial != c->player->serial) {
                c->player->states = 0;
                StartNewGame(c);
            }
            c->player->serial = serial;
            c->player->gameInformation++;
            continue;
        }
        if (type != MSG_TICK_STATE || c->player->serial < 0)
            continue;
        std::memcpy(receiveStream.data, buffer, (size_t)n);
        BeginReading(n);
        int32_t t = 0;
        ReadBits(&t, 8);
        gameSerial = c->player->serial;
        ApplyStateMessage();
        c->player->states++;
        for (; gameEventRead != gameEventWrite; gameEventRead = (gameEventRead + 1) & GAME_EVENT_INDEX_MASK) {
            const GameEvent& e = gameEvents[gameEventRead & GAME_EVENT_INDEX_MASK];
            if (e.type == EVENT_VEHICLE_CREATED && e.args[0] >= 0 && e.args[0] < MAX_VEHICLES &&
                e.args[1] == CAR_TYPE) {
                c->car = e.args[0];
                vehicles[c->car].inUse = 1;
            }
        }
    }
}

const Human* OwnHuman()
{
    if (localPlayer < 0 || localPlayer >= MAX_PLAYERS)
        return nullptr;
    const int h = players[localPlayer].humanIndex;
    if (h < 0 || h >= MAX_HUMANS || !humans[h].inUse)
        return nullptr;
    return &humans[h];
}

// One input message as the copy sends it: what it holds confirmed, on foot.
void SendInput(JoinedCopy* c, const InputCommandRecord* command)
{
    ClientInputMessage* m = &c->input;
    m->controlMode = 1;
    m->followedHuman = 255;
    m->eventsPlayed = gameEventRead & GAME_EVENT_INDEX_MASK;
    m->snapshotAck = snapshotTick;
    m->relevanceAck = snapshotReceiver.relevanceApply;
    m->streamAck = snapshotReceiver.streamWrite;
    if (const Human* h = OwnHuman())
        m->cameraPosition = h->bones[BONE_HEAD].position;
    SendPlayerInput(*c->server, c->player, m, command);
}

// Reads and sends until done() or the time is up; each call steers first.
template <typename Steer, typename Done>
bool Play(JoinedCopy* c, const InputCommandRecord* command, Steer steer, Done done, int ms = CAR_STEP_MS)
{
    for (int waited = 0; waited < ms; waited += CAR_POLL_US / 1000) {
        ReadServer(c);
        if (done())
            return true;
        steer();
        if (c->player->serial >= 0)
            SendInput(c, command);
        usleep(CAR_POLL_US);
    }
    return false;
}

// One line the run's summary shows: what the copy had heard and the
// server's last words, so that a failure on a busy machine says which side
// stood still.
void SayWhereThePlayStands(JoinedCopy* c, const char* what)
{
    const std::string log = c->server->Log();
    const size_t end = log.find_last_not_of("\r\n");
    size_t start = end == std::string::npos ? std::string::npos : log.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string last = end == std::string::npos ? std::string() : log.substr(start, end + 1 - start);
    std::printf("[ program test ] %s (server running: %s; game serial %d, %d states of it, %d game informations; "
                "his player %d; %d fragments; rx relevance %d/%d, events read %d; the server's last line: %.120s)\n",
                what, c->server->Ended() ? "no" : "yes", c->player->serial, c->player->states,
                c->player->gameInformation, localPlayer, c->player->fragments, snapshotReceiver.relevanceApply,
                snapshotReceiver.relevanceWrite, gameEventRead, last.c_str());
    std::fflush(stdout);
}

// The round's waiting time runs on the server's steps, which a busy machine
// slows: done() is waited for while the server keeps sending states, within
// the whole-program tests' limit.
template <typename Done>
bool PlayWhileTheServerSends(JoinedCopy* c, Done done)
{
    for (int waited = 0; waited < PROGRAM_WAIT_LIMIT_MS; waited += CAR_STEP_MS) {
        const int before = c->player->states;
        if (Play(c, nullptr, [] {}, done, CAR_STEP_MS))
            return true;
        if (c->player->states == before) {
            SayWhereThePlayStands(c, "no state from the server for 120 s");
            return false;
        }
    }
    SayWhereThePlayStands(c, "the server still sends, but what was waited for did not come within the limit");
    return false;
}

// A command is sent until the server's command index has passed it.
bool PlayCommand(JoinedCopy* c, const InputCommandRecord& command)
{
    const int32_t next = (c->player->commandWrite + 1) & CAR_COMMAND_MASK;
    const bool taken = Play(c, &command, [] {}, [&] {
        return localPlayer >= 0 && localPlayer < MAX_PLAYERS && (players[localPlayer].commandRead & CAR_COMMAND_MASK) == next;
    });
    if (taken)
        c->player->commandWrite++;
    return taken;
}

// Turns the body towards target and walks while it faces it and is further
// than stopAt across the ground; the view looks at the target, or ahead
// level when level is set (a man who walks up to a car looking steeply down
// at a seat inside it bends at the waist, and pressing on against its flank
// can tip him over). True once he stands within stopAt.
bool SteerTowards(JoinedCopy* c, const Vec3& target, float stopAt, bool level = false)
{
    const Human* h = OwnHuman();
    float* in = c->input.controlAxes;
    in[PLAYER_INPUT_FORWARD] = 0.0f;
    if (h == nullptr)
        return false;
    const HumanBone& head = h->bones[BONE_HEAD];
    const float fx = -head.rotation.m[6], fz = -head.rotation.m[8];
    const float dx = target.x - head.position.x, dy = target.y - head.position.y, dz = target.z - head.position.z;
    float yawError = std::atan2(dx, -dz) - std::atan2(fx, -fz);
    if (yawError > 3.14159265f)
        yawError -= 6.28318531f;
    if (yawError < -3.14159265f)
        yawError += 6.28318531f;
    in[PLAYER_INPUT_AIM_BASE_SEEN] = h->turnAngle;
    in[PLAYER_INPUT_AIM_YAW] = yawError;
    in[PLAYER_INPUT_AIM_PITCH] = level ? 0.0f : -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    const float ax = target.x - h->position.x, az = target.z - h->position.z;
    const float away = std::sqrt(ax * ax + az * az);
    if (away <= stopAt)
        return true;
    if (std::fabs(yawError) < CAR_FACING)
        in[PLAYER_INPUT_FORWARD] = 1.0f;
    return false;
}

Vec3 DriverSeat(int car)
{
    const Vehicle& v = vehicles[car];
    return VecAdd(v.position, VecFromFrame(v.rotation, GetBuiltInVehicleType(CAR_TYPE)->seats[0]));
}

}  // namespace

TEST(DedicatedProgramTest, AJoinedAdminGetsIntoTheCarHeSpawnedWithE)
{
    ResetCopyTables();
    ServerProgram server;
    ASSERT_TRUE(server.Start("gametype=3\r\nadminpassword=boss123\r\n"));
    ASSERT_TRUE(server.WaitForHeartbeat(CAR_FIRST_STEP_MS)) << server.Log();
    TestPlayer bob;
    ASSERT_TRUE(OpenTestPlayer(&bob, 1, "Bob"));
    JoinServer(server, bob);
    JoinedCopy copy{&server, &bob, {}};
    // The arrival starts a new game (serial 2); a team gives him a body.
    ASSERT_TRUE(Play(&copy, nullptr, [] {}, [&] { return bob.serial >= 2 && bob.states > 30; })) << server.Log();
    ASSERT_TRUE(PlayCommand(&copy, MenuCommand(MENU_TEAM_CHOICE, 1))) << server.Log();
    // His body comes when the round starts, after its waiting time.
    ASSERT_TRUE(PlayWhileTheServerSends(&copy, [&] { return OwnHuman() != nullptr; })) << server.Log();
    ASSERT_TRUE(PlayCommand(&copy, ChatCommand("/admin boss123"))) << server.Log();
    ASSERT_TRUE(server.WaitForLog("(now an admin)", CAR_STEP_MS)) << server.Log();
    // He walks from his base out to the street before his office.
    const Vec3 start = OwnHuman()->position;
    const Vec3 street{start.x, start.y, start.z + CAR_STREET_AHEAD};
    const int walked = bob.states + CAR_STREET_STATES;
    Play(&copy, nullptr, [&] { SteerTowards(&copy, street, CAR_STOP_AT); },
         [&] { return bob.states > walked || SteerTowards(&copy, street, CAR_STOP_AT); });
    // On his feet at the street's height (a map whose land lies 16 units
    // below the base left him lying there, and the car he then spawned was
    // made along his lying pelvis, out of his reach).
    EXPECT_NEAR(OwnHuman()->position.y, start.y, 1.0f) << "he fell on his way to the street";

    // He stops there: a walk cut short by its count of states leaves the
    // last input walking on.
    copy.input.controlAxes[PLAYER_INPUT_FORWARD] = 0.0f;
    ASSERT_TRUE(PlayCommand(&copy, ChatCommand("/car"))) << server.Log();
    // His pelvis as the state that brings the car has it: the host made the
    // car from where he was then, which a busy host reaches some steps after
    // the command was sent.
    Vec3 pelvis{};
    ASSERT_TRUE(Play(&copy, nullptr, [] {}, [&] {
        if (copy.car < 0)
            return false;
        pelvis = OwnHuman()->bones[BONE_PELVIS].position;
        return true;
    })) << server.Log();
    // It settles; the copy has it where the host made it, 4 units before
    // his pelvis (across the ground), and at rest.
    const int settled = bob.states + 180;
    ASSERT_TRUE(Play(&copy, nullptr, [] {}, [&] { return bob.states > settled; })) << server.Log();
    const Vehicle& car = vehicles[copy.car];
    const float across = std::sqrt((car.position.x - pelvis.x) * (car.position.x - pelvis.x) +
                                   (car.position.z - pelvis.z) * (car.position.z - pelvis.z));
    EXPECT_NEAR(across, CAR_SPAWN_DISTANCE, 1.0f) << car.position.x << " " << car.position.y << " " << car.position.z;

    // He walks up to the seat, looking ahead, and then looks at it. The walk
    // goes on for as long as the host's states lag behind its inputs: on a
    // slowed host he can push into the car for seconds (400 steps of it
    // topple him) and fall. A player who lies there gets up with the crouch
    // control and walks up again, once, with the cause said.
    for (int attempt = 0;; attempt++) {
        const int walkStart = bob.states;
        ASSERT_TRUE(Play(&copy, nullptr, [&] { SteerTowards(&copy, DriverSeat(copy.car), CAR_STOP_AT, true); },
                         [&] { return SteerTowards(&copy, DriverSeat(copy.car), CAR_STOP_AT, true); }))
            << "he never reached the seat (" << (OwnHuman()->moveMode == MOVE_LYING ? "lying" : "on his feet")
            << "); he is at " << OwnHuman()->position.x << " " << OwnHuman()->position.y
            << " " << OwnHuman()->position.z << ", the seat is at " << DriverSeat(copy.car).x << " "
            << DriverSeat(copy.car).y << " " << DriverSeat(copy.car).z;
        const int walked = bob.states - walkStart;
        const int looked = bob.states + 30;
        ASSERT_TRUE(Play(&copy, nullptr, [&] { SteerTowards(&copy, DriverSeat(copy.car), 1000.0f); },
                         [&] { return bob.states > looked; }));
        ASSERT_EQ(OwnHuman()->vehicleIndex, -1);
        // On his feet by the car (lying, his view is wherever his head lies).
        if (OwnHuman()->moveMode != MOVE_LYING)
            break;
        const Vec3 seat = DriverSeat(copy.car);
        std::fprintf(stderr,
                     "[ car test ] retry: he lies by the car after a walk of %d states to its seat, %.2f across "
                     "from it; he gets up with the crouch control\n",
                     walked, std::hypot(seat.x - OwnHuman()->position.x, seat.z - OwnHuman()->position.z));
        ASSERT_EQ(attempt, 0) << "he lay by the car twice";
        copy.input.controlAxes[PLAYER_INPUT_FORWARD] = 0.0f;
        copy.input.controlFlags = PLAYER_CONTROL_CROUCH;
        const int rising = bob.states + CAR_GET_UP_STATES;
        Play(&copy, nullptr, [] {}, [&] { return bob.states > rising || OwnHuman()->moveMode != MOVE_LYING; });
        copy.input.controlFlags = 0;
        ASSERT_NE(OwnHuman()->moveMode, MOVE_LYING) << "he never got up";
    }
    // E: pressed (its command) and let go.
    InputCommandRecord use{};
    use.kind = INPUT_COMMAND_ACTION;
    use.arg0 = ACTION_USE;
    use.arg1 = 0;
    use.arg2 = 1;
    copy.input.controlFlags = PLAYER_CONTROL_USE;
    ASSERT_TRUE(PlayCommand(&copy, use)) << server.Log();
    copy.input.controlFlags = 0;
    EXPECT_TRUE(Play(&copy, nullptr, [&] { SteerTowards(&copy, DriverSeat(copy.car), 1000.0f); },
                     [&] { return OwnHuman() != nullptr && OwnHuman()->vehicleIndex == copy.car; }))
        << "not seated: vehicle " << (OwnHuman() ? OwnHuman()->vehicleIndex : -2);
    EXPECT_TRUE(server.Stop(CAR_STOP_MS)) << server.Log();
    ResetCopyTables();
}
