/*
 * Drives ControlBotPlayer one call at a time and checks what it leaves in the player: input words,
 * control flags, queued commands and waypoint state. A call stands for one tick; the human is not
 * moved between calls, so position, pose, target memory and AI driver stay under the test's
 * control. Aim words carry over from call to call, so tests that compare aim values set them
 * before the call. Several decisions depend on random draws, and those tests reseed with vl_srand
 * and either fix one seed or count results over many.
 */
#include <cmath>

#include "collision/human_traces.h"
#include "foundation/game_random.h"
#include "player_rules_fixture.h"
#include "rules/bot_players.h"
#include "vehicles/bots.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int32_t FLAG_CROUCH = 0x8;
constexpr int32_t FLAG_LEAVE_VEHICLE = 0x800;

class BotTest : public PlayerRulesTest
{
protected:
    // Returns the human index, which is what humans[] needs; players[] is indexed by p. The bots'
    // corporation matters in the line of fire test, where a second player is put on the same side.
    int Bot(int p, Vec3 at = {100.0f, 30.0f, 100.0f})
    {
        const int h = MakePlayerHuman(p, at);
        players[p].isBot = 1;
        players[p].corporation = CORPORATION_BOTS;
        return h;
    }
    // Changes one element of the pelvis matrix and leaves the rest, so it marks the posture the
    // bot code reads rather than posing the body.
    static void Fall(int h) { humans[h].bones[BONE_PELVIS].rotation.m[4] = 0.2f; }
    static void Stand(int h) { humans[h].bones[BONE_PELVIS].rotation.m[4] = 1.0f; }
    // Seats the human in vehicle v at the seat; the vehicle gets AI driver 0.
    static void Seat(int h, int v, int seat)
    {
        vehicles[v].inUse = 1;
        // Health above zero keeps the wreck countdown out of tests that are not about it.
        vehicles[v].health = 100;
        vehicles[v].aiDriver = 0;
        vehicles[v].rotation = Identity();
        // A standing car is what lets the driver's stuck count rise in the driver test.
        vehicles[v].velocity = Vec3{};
        humans[h].vehicleIndex = v;
        humans[h].seat = seat;
    }
};

} // namespace

// The limit is 7/8 of pi, 2.7488935. Before the clamp the aim is turned back by how far the body
// turned since the last tick: 1.0 - (0.5 - 0.2) = 0.7. In the last row 2.6 - (-0.3 - 0.0) = 2.9,
// which is over the limit although the word itself was not.
TEST_F(BotTest, TheAimYawIsClampedToSevenEighthsOfAHalfTurn)
{
    const int h = Bot(0);
    Fall(h);   // a fallen bot stops right after the clamp
    struct Case
    {
        float word4, facing, word8, expected;
    } cases[] = {
        {3.0f, 0.0f, 0.0f, 2.7488935f},
        {-3.0f, 0.0f, 0.0f, -2.7488935f},
        {1.0f, 0.5f, 0.2f, 0.7f},    // the body turned 0.3 left: the aim turns back by it
        {1.0f, 0.2f, 0.5f, 1.3f},
        {2.6f, -0.3f, 0.0f, 2.7488935f},
    };
    for (const Case& c : cases) {
        players[0].inputs[4] = c.word4;
        players[0].inputs[8] = c.word8;
        humans[h].turnAngle = c.facing;
        ControlBotPlayer(0);
        EXPECT_FLOAT_EQ(players[0].inputs[4], c.expected) << c.word4 << " " << c.facing << " " << c.word8;
        // The facing is stored as the reference for the next tick's correction, which is why word
        // 8 is set again for every row.
        EXPECT_EQ(players[0].inputs[8], c.facing);
    }
}

TEST_F(BotTest, AFallenBotCrouchesOnSixtyThreeOfEvery128Ticks)
{
    const int h = Bot(0);
    Fall(h);
    int crouched = 0;
    for (int t = 0; t < 128; t++) {
        // 1280 is ten times 128, so t is the position within the 128 tick cycle.
        gameTick = 1280 + t;
        ControlBotPlayer(0);
        const bool crouch = (players[0].controlFlags & FLAG_CROUCH) != 0;
        // The bound is strict: tick 64 is still without crouch, and 65 to 127 make the 63 counted
        // below.
        EXPECT_EQ(crouch, t > 64) << t;
        crouched += crouch;
        EXPECT_EQ(players[0].inputs[3], 0.0f);
    }
    EXPECT_EQ(crouched, 63);
}

TEST_F(BotTest, StandingOnAWaypointFacesPiAndAdvances)
{
    const int h = Bot(0);
    Stand(h);
    Player* p = &players[0];
    p->botWaypointCount = 2;
    p->botWaypoint = 1;
    p->botWaypoints[0] = Vec3{100.0f, 30.0f, 150.0f};
    // The waypoint is exactly where the human is, so there is no direction to take from the
    // offset; the heading expected for that case is pi.
    p->botWaypoints[1] = humans[h].position;
    humans[h].yaw = 0.0f;
    humans[h].aimOffsetYaw = 0.0f;
    p->inputs[4] = 0.0f;
    // Equal to the current facing, so the body turn correction is zero and the aim check sees only
    // the easing towards the heading.
    p->inputs[8] = humans[h].turnAngle;
    ControlBotPlayer(0);
    EXPECT_EQ(p->botWaypoint, 0);   // wrapped at the count
    EXPECT_EQ(p->inputs[3], 1.0f);
    // Half of the way to pi (either way round: pi and -pi are one heading).
    EXPECT_NEAR(std::fabs(p->inputs[4]), 0.5f * 3.14159265f, 1e-5f);
    EXPECT_EQ(p->aimState, 1);

    // Far from the next waypoint: walking on, no advance, the aim still turning.
    const float before = p->inputs[4];
    ControlBotPlayer(0);
    EXPECT_EQ(p->botWaypoint, 0);
    EXPECT_NE(p->inputs[4], before);
}

TEST_F(BotTest, ControlsAreClearedEachTickAndABotWithoutHumanDoesNothingElse)
{
    players[3].inUse = 1;
    players[3].isBot = 1;
    players[3].humanIndex = -1;
    // Filled with ones so that both clearing and keeping show up.
    for (int k = 0; k < 9; k++)
        players[3].inputs[k] = 1.0f;
    players[3].controlFlags = 0x7fff;
    ControlBotPlayer(3);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(players[3].inputs[k], 0.0f) << k;
    // Words 4 and up must survive the clearing: the aim is eased from its previous value and word
    // 8 holds the previous facing.
    for (int k = 4; k < 9; k++)
        EXPECT_EQ(players[3].inputs[k], 1.0f) << k;
    EXPECT_EQ(players[3].controlFlags, 0);
    EXPECT_EQ(players[3].commandWrite, 0);
}

// Commands name a slot by its index plus one: slots 3 and 5 give 4 and 6. The newspaper in slot 4
// would give 5 and fail the check. Whether a magazine is fetched on a tick depends on the draw, so
// seeds are tried until one call queues both.
TEST_F(BotTest, AnEmptyGunFetchesFittingMagazinesFromTheSlots)
{
    const int h = Bot(0);
    Fall(h);
    const int gun = GiveItem(h, ITEM_9MM, 0);
    items[gun].count = 0;
    GiveItem(h, ITEM_9MM_MAGAZINE, 3);
    GiveItem(h, ITEM_9MM_MAGAZINE, 5);
    GiveItem(h, ITEM_NEWSPAPER, 4);
    humans[h].actionKind = -1;
    bool both = false;
    for (uint32_t seed = 1; seed < 40 && !both; seed++) {
        // Reset so that the count after the call belongs to this seed alone.
        players[0].commandWrite = 0;
        vl_srand(seed);
        ControlBotPlayer(0);
        for (int i = 0; i < players[0].commandWrite; i++) {
            EXPECT_EQ(players[0].commands[i].kind, 3);
            EXPECT_TRUE(players[0].commands[i].a == 4 || players[0].commands[i].a == 6);
            EXPECT_EQ(players[0].commands[i].b, 1);
        }
        both = players[0].commandWrite == 2;
    }
    EXPECT_TRUE(both);
    // A hand action under way queues nothing.
    humans[h].actionKind = 2;
    players[0].commandWrite = 0;
    // Many seeds, since an empty queue after a single draw could be chance.
    for (uint32_t seed = 1; seed < 20; seed++) {
        vl_srand(seed);
        ControlBotPlayer(0);
    }
    EXPECT_EQ(players[0].commandWrite, 0);
}

// From a seen count of 180 the bot drops the steering and flips word 2, and from 280 word 3 flips
// as well. The rows sit on both sides of these limits: 178 is seen as 179 and still drives
// normally, 179 as 180 and backs out.
TEST_F(BotTest, ADriverFollowsItsDriverAndBacksOutWhenStuck)
{
    const int h = Bot(0);
    Seat(h, 3, 0);
    aiDrivers[0].steer = 0.25f;
    aiDrivers[0].targetSpeed = 0.5f;
    struct Case
    {
        int stuck;
        float w0, w1, w2, w3;
    } cases[] = {
        // The driver's own step runs first and counts a standing car that
        // wants to go one tick more stuck: the bot sees stuck + 1.
        {0, 2.0f, 0.25f, -1.0f, 1.0f / 1.25f},
        {178, 2.0f, 0.25f, -1.0f, 1.0f / 1.25f},
        {179, 2.0f, 0.0f, 1.0f, 1.0f},
        {278, 2.0f, 0.0f, 1.0f, 1.0f},
        {279, 2.0f, 0.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        // Set for every row because the driver's own step changes the count.
        aiDrivers[0].stuckTicks = c.stuck;
        ControlBotPlayer(0);
        EXPECT_EQ(players[0].controlMode, 2);
        EXPECT_EQ(aiDrivers[0].botDriven, 1);
        EXPECT_FLOAT_EQ(players[0].inputs[0], c.w0) << c.stuck;
        EXPECT_FLOAT_EQ(players[0].inputs[1], c.w1) << c.stuck;
        EXPECT_FLOAT_EQ(players[0].inputs[2], c.w2) << c.stuck;
        EXPECT_FLOAT_EQ(players[0].inputs[3], c.w3) << c.stuck;
    }
    // A slow target speed brakes; moving forward (along -row 2) lowers the throttle.
    aiDrivers[0].stuckTicks = 0;
    // The gain of 8 used below would still give a positive 0.32 for a standing car, so the full
    // brake comes from a separate rule for low target speeds.
    aiDrivers[0].targetSpeed = 0.04f;
    ControlBotPlayer(0);
    EXPECT_EQ(players[0].inputs[3], -1.0f);
    aiDrivers[0].targetSpeed = 0.1f;
    // Without steering the throttle is not cut; with 0.25 the rows above expect 1 / 1.25 = 0.8
    // instead of 1.
    aiDrivers[0].steer = 0.0f;
    // With the identity rotation, -row 2 is -z, so the car moves forward at 0.05 and the throttle
    // is 8 * 0.05 = 0.4.
    vehicles[3].velocity = Vec3{0.0f, 0.0f, -0.05f};
    ControlBotPlayer(0);
    EXPECT_FLOAT_EQ(players[0].inputs[3], 8.0f * (0.1f - 0.05f));
}

TEST_F(BotTest, AWreckIsLeftFromItsHundredEightiethTick)
{
    const int h = Bot(0);
    Seat(h, 2, 1);
    vehicles[2].health = 0;
    // Counting from 1 makes t the number of wreck ticks after the call. The flag must also hold on
    // 181, as the controls are cleared at the start of a tick.
    for (int t = 1; t <= 181; t++) {
        ControlBotPlayer(0);
        EXPECT_EQ((players[0].controlFlags & FLAG_LEAVE_VEHICLE) != 0, t >= 180) << t;
    }
    // Any health above zero will do here; the count restarts from zero instead of pausing.
    vehicles[2].health = 5;
    ControlBotPlayer(0);
    EXPECT_EQ(players[0].botWreckTicks, 0);
    EXPECT_EQ(players[0].controlFlags & FLAG_LEAVE_VEHICLE, 0);
}

TEST_F(BotTest, PassengersLookOutOfTheirSeatsSide)
{
    const int h = Bot(0);
    struct Case
    {
        int seat;
        float yaw;
    } cases[] = {{1, 0.7853982f}, {2, -2.3561945f}, {3, 2.3561945f}, {4, -2.3561945f}, {5, 2.3561945f}, {6, 0.0f}};
    for (const Case& c : cases) {
        Seat(h, 1, c.seat);
        players[0].inputs[4] = 1.0f;
        players[0].inputs[5] = 0.5f;
        ControlBotPlayer(0);
        // The aim moves a sixteenth of the difference per tick. For seat 2 that is 1.0 - 3.3561945
        // * 0.0625 = 0.79024; the difference exceeds pi and is still used as it is, not taken the
        // shorter way round.
        EXPECT_FLOAT_EQ(players[0].inputs[4], 1.0f + (c.yaw - 1.0f) * 0.0625f) << c.seat;
        EXPECT_FLOAT_EQ(players[0].inputs[5], 0.5f - 0.5f * 0.0625f) << c.seat;
    }
}

TEST_F(BotTest, ANearTargetStopsAWalkerButNotAPursuer)
{
    const int h = Bot(0);
    Stand(h);
    Player* p = &players[0];
    p->botWaypointCount = 1;
    p->botWaypoint = 0;
    // Some 200 units off, so the bot has a reason to walk and a forward input of 0 can only come
    // from the target.
    p->botWaypoints[0] = Vec3{100.0f, 30.0f, 300.0f};
    botMemory[0].targetCount = 1;
    botMemory[0].bestTarget = 0;
    const Vec3 aim = humans[h].bones[BONE_RIGHT_UPPER_ARM].position;
    struct Case
    {
        float distance, confidence;
        int pursues;
        float forward;
        int aimState;
    } cases[] = {
        {20.0f, 13.0f, 0, 0.0f, 0},   // within 32 units: stop
        {40.0f, 13.0f, 0, 1.0f, 0},   // further: walks on
        {20.0f, 13.0f, 1, 1.0f, 0},   // a pursuer always walks at it
        {20.0f, 10.0f, 0, 1.0f, 0},   // not sure enough to engage, but alert
        {20.0f, 5.0f, 0, 1.0f, 1},
    };
    for (const Case& c : cases) {
        p->botPursues = c.pursues;
        botMemory[0].targets[0] = BotTarget{1, Vec3{aim.x, aim.y + 0.25f, aim.z - c.distance}, c.confidence, 0};
        // One fixed seed gives the rows the same draws, so differences come from the table values.
        vl_srand(8);
        ControlBotPlayer(0);
        EXPECT_EQ(p->inputs[3], c.forward) << c.distance << " " << c.confidence << " " << c.pursues;
        EXPECT_EQ(p->aimState, c.aimState) << c.distance << " " << c.confidence;
    }
}

// A faint target (confidence under 2) about on the bot's own level (within
// 2 up or down) becomes, on one tick in 32, the bot's only waypoint; a surer
// one, or one on another level, never does.
TEST_F(BotTest, AFaintTargetOnTheBotsLevelIsInvestigated)
{
    const int h = Bot(0);
    Stand(h);
    Player* p = &players[0];
    const Vec3 at = humans[h].position;
    gameTick = 1;   // an odd tick: no sighting pass changes the memory set here
    struct Case
    {
        // Both limits are exclusive: a confidence of exactly 2.0 and a height of exactly 2.0 are
        // rejected.
        float confidence, up;
        bool investigates;
    } cases[] = {
        {1.5f, 1.5f, true}, {1.5f, -1.75f, true}, {2.0f, 0.5f, false},
        {2.5f, 0.5f, false}, {1.5f, 2.0f, false}, {1.5f, -2.5f, false},
    };
    for (const Case& c : cases) {
        const Vec3 estimate{at.x + 7.0f, at.y + c.up, at.z - 5.0f};
        int investigated = 0;
        // At one chance in 32, 64 seeds should give about two hits, enough to tell the accepted
        // rows from those that must give none.
        for (uint32_t seed = 1; seed <= 64; seed++) {
            // The route is restored for every seed, because a hit replaces it with the single
            // estimate.
            p->botWaypointCount = 3;
            p->botWaypoint = 2;
            for (int k = 0; k < 3; k++)
                p->botWaypoints[k] = Vec3{at.x + 50.0f * (k + 1), at.y, at.z};
            botMemory[0].targetCount = 1;
            botMemory[0].bestTarget = 0;
            botMemory[0].targets[0] = BotTarget{1, estimate, c.confidence, 0};
            vl_srand(seed);
            ControlBotPlayer(0);
            if (p->botWaypointCount == 1) {
                investigated++;
                EXPECT_EQ(p->botWaypoint, 0);
                EXPECT_EQ(p->botWaypoints[0].x, estimate.x);
                EXPECT_EQ(p->botWaypoints[0].y, estimate.y);
                EXPECT_EQ(p->botWaypoints[0].z, estimate.z);
            } else {
                EXPECT_EQ(p->botWaypointCount, 3);
                EXPECT_EQ(p->botWaypoint, 2);
            }
        }
        if (c.investigates)
            EXPECT_GT(investigated, 0) << c.confidence << " " << c.up;
        else
            EXPECT_EQ(investigated, 0) << c.confidence << " " << c.up;
    }
}

TEST_F(BotTest, ATeamMateInTheLineOfFireHoldsTheShot)
{
    const int h = Bot(0);
    Stand(h);
    Player* p = &players[0];
    const int gun = GiveItem(h, ITEM_9MM, 0);
    items[gun].count = 1;
    humans[h].yaw = 0.0f;
    p->inputs[5] = 0.0f;
    const Vec3 aim = humans[h].bones[BONE_RIGHT_UPPER_ARM].position;
    botMemory[0].targetCount = 1;
    botMemory[0].bestTarget = 0;
    // Straight ahead at yaw 0 and with a confidence above the 13 that engages in the test before,
    // so the bot is ready to shoot from the start.
    botMemory[0].targets[0] = BotTarget{1, Vec3{aim.x, aim.y + 0.25f, aim.z - 20.0f}, 14.0f, 0};
    // An odd tick: bot 0 keeps its target memory as set here (the sighting
    // pass runs on the other ticks and would let the entry fade).
    gameTick = 1;
    // Counts the seeds on which the fire bit is set. The aim is put back before each call, since
    // the call itself turns it.
    auto fires = [&]() {
        int shots = 0;
        for (uint32_t seed = 1; seed <= 32; seed++) {
            vl_srand(seed);
            p->inputs[4] = 0.0f;
            p->inputs[5] = 0.0f;
            humans[h].aimOffsetYaw = 0.0f;
            ControlBotPlayer(0);
            shots += (p->controlFlags & 1) != 0;
        }
        return shots;
    };
    EXPECT_GT(fires(), 0);

    // A team-mate standing on the line of fire.
    const HumanBone* hand = &humans[h].bones[BONE_RIGHT_HAND];
    // The line of fire runs along the hand's negated row 1.
    const Vec3 along{-hand->rotation.m[3], -hand->rotation.m[4], -hand->rotation.m[5]};
    const Vec3 start = hand->position;
    const Vec3 spot{start.x + along.x * 6.0f, start.y + along.y * 6.0f, start.z + along.z * 6.0f};
    const Vec3 offset = PelvisFor(Vec3{}, Identity());
    const int mate = MakePlayerHuman(1, Vec3{spot.x - offset.x, spot.y - offset.y, spot.z - offset.z});
    ASSERT_NE(mate, -1);
    const Vec3 end{start.x + along.x * 64.0f, start.y + along.y * 64.0f, start.z + along.z * 64.0f};
    // Checks the setup: if the trace missed the mate, the shot count below would say nothing about
    // holding fire.
    ASSERT_EQ(TraceHuman(mate, &start, &end, 0.25f), 1);
    players[1].corporation = CORPORATION_BOTS;
    EXPECT_EQ(fires(), 0);
    // Someone of another side there does not hold it.
    players[1].corporation = 2;
    // Same body, same place, other side: this shows that the corporation decides, not the
    // obstacle.
    EXPECT_GT(fires(), 0);
}
