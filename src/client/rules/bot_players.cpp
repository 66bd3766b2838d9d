// Bot players: a bot fills the same control words and command ring that a
// client's input fills, so its human moves through the ordinary player step.
// Each tick it keeps its gun loaded, walks its waypoint loop, turns to and
// shoots at its current target (never through a team-mate), aims out of a
// passenger seat, drives by its AI driver and leaves a wreck.
#include "rules/bot_players.h"

#include <cmath>

#include "collision/human_traces.h"
#include "collision/trace.h"
#include "collision/vehicle_traces.h"
#include "foundation/game_random.h"
#include "foundation/math.h"
#include "humans/human.h"
#include "items/item.h"
#include "rules/pending_calls.h"
#include "rules/player_commands.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/bots.h"
#include "vehicles/bot_driving.h"
#include "vehicles/vehicle.h"

namespace {

// The entry the bot's target memory chose to attack, null with none.
const BotTarget* BestBotTarget(int player)
{
    // The count and the index are both checked, so a count outside 1..MAX_BOT_TARGETS or a choice
    // past the list gives null and callers need only test the pointer.
    const BotMemory& m = botMemory[player];
    if (m.targetCount <= 0 || m.targetCount > MAX_BOT_TARGETS || m.bestTarget < 0 || m.bestTarget >= m.targetCount)
        return nullptr;
    return &m.targets[m.bestTarget];
}

// Hand actions the bot queues (the keys of a player queue the same codes).
constexpr int32_t ACTION_RELOAD = 1;
constexpr int32_t ACTION_DROP = 2;
// Passed as the third argument of QueueActionCommand; it shares the value 1 with ACTION_RELOAD but
// is not an action code.
constexpr int32_t ACTION_SECOND_HAND = 1;

constexpr double PI_D = 3.14159265359;
// Compared with the y component of the pelvis's second row, which is 1 when upright; 0.9 allows a
// tilt of about 26 degrees.
constexpr float UPRIGHT_LIMIT = 0.9f;
// Radians, about 7 degrees, used for yaw and pitch alike.
constexpr float AIM_TOLERANCE = 0.125f;
constexpr float FIRE_REACH = 64.0f;
constexpr float TEAM_CAPSULE_RADIUS = 0.25f;
constexpr float AIM_LOWER = 0.25f;
constexpr float WAYPOINT_REACHED_SQ = 4.0f;
constexpr float INVESTIGATE_CONFIDENCE = 2.0f;
constexpr float INVESTIGATE_HEIGHT = 2.0f;   // only what is on about the bot's own level
constexpr float ENGAGE_CONFIDENCE = 12.0f;
constexpr float ALERT_CONFIDENCE = 8.0f;
// 32 units squared: a bot on foot that does not pursue stops inside it, and a passenger fires only
// inside it.
constexpr float STOP_RANGE_SQ = 1024.0f;
// 64 units squared, matching the length of the FIRE_REACH line that is tested for team-mates.
constexpr float FIRE_RANGE_SQ = 4096.0f;
constexpr float TEAM_NEAR_SQ = 16384.0f;         // on foot: team-mates within 128 units
constexpr float PASSENGER_TEAM_NEAR_SQ = 4096.0f;  // passenger: within 64 units
// The cosine of about 4 degrees, negated because shots run along the negative of the magazine's
// axis.
constexpr float PASSENGER_FIRE_ALIGN = -0.9975f;
constexpr float AIM_SMOOTHING = 0.0625f;
constexpr int WRECK_LEAVE_TICKS = 180;

bool HumanValid(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool ItemValid(int i)
{
    return i >= 0 && i < MAX_ITEMS && items[i].inUse;
}

// Only the first item of the slot counts; an empty slot or an index to an unused item gives -1.
int SlotItem(const Human* h, int slot)
{
    const HumanSlot* s = &h->slots[slot];
    if (s->count <= 0)
        return -1;
    return ItemValid(s->items[0]) ? s->items[0] : -1;
}

// Accepts -1, so a SlotItem result can be passed straight in.
int FirstChild(int item)
{
    if (!ItemValid(item) || items[item].childCount <= 0)
        return -1;
    const int child = items[item].children[0];
    return ItemValid(child) ? child : -1;
}

void QueueBotAction(int player, int32_t code)
{
    QueueActionCommand(player, code, ACTION_SECOND_HAND, 0);
}

Vec3 Row(const Mat3& m, int r)
{
    return Vec3{m.m[r * 3], m.m[r * 3 + 1], m.m[r * 3 + 2]};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The point `reach` units along the negative of the axis from start.
Vec3 Behind(const Vec3& start, const Vec3& axis, float reach)
{
    return Vec3{start.x - axis.x * reach, start.y - axis.y * reach, start.z - axis.z * reach};
}

// Keeps the gun loaded: take a fitting magazine into the second hand, drop an
// empty one, reload, or hold the reload key.
void WeaponUpkeep(int player, const Human* h)
{
    // Nothing new is asked for until actionKind is back at -1, and a gun with a non-zero count
    // needs no upkeep either.
    if (h->actionKind != -1)
        return;
    const int gun = SlotItem(h, 0);
    if (gun == -1 || items[gun].count != 0)
        return;
    const int magazine = FirstChild(gun);
    if (magazine != -1) {
        // A magazine is in the gun: an empty one queues the reload action, one with rounds sets
        // the reload control instead. Each has a chance of 1 in 32 per tick, so the bot reacts
        // after about 32 ticks on average, not at once.
        if (items[magazine].count < 1) {
            if ((vl_rand() & 31) == 0)
                QueueBotAction(player, ACTION_RELOAD);
        } else if ((vl_rand() & 31) == 0) {
            players[player].controlFlags |= PLAYER_CONTROL_RELOAD;
        }
        return;
    }
    const int second = SlotItem(h, 1);
    if (second == -1) {
        const int gunType = items[gun].type;
        // The queued code is the slot number plus one, so a magazine in slot 3 queues 4. Each
        // fitting slot gets its own coin toss, and the search does not stop at the first one
        // queued.
        for (int slot = 3; slot <= 6; slot++) {
            const int candidate = SlotItem(h, slot);
            if (candidate == -1)
                continue;
            const int t = items[candidate].type;
            const bool fits = t >= 0 && t < MAX_ITEM_TYPES && gunType >= 0 && gunType < MAX_ITEM_TYPES &&
                              itemTypes[t].fitsInto[gunType] != 0;
            if (fits && (vl_rand() & 1) == 0)
                QueueBotAction(player, slot + 1);
        }
    } else if (items[second].count < 1) {
        // The second hand holds something without rounds, so it is dropped; that frees the hand
        // for the slot search on a later tick.
        if ((vl_rand() & 31) == 0)
            QueueBotAction(player, ACTION_DROP);
    } else if ((vl_rand() & 31) == 0) {
        QueueBotAction(player, ACTION_RELOAD);
    }
}

// True when a team-mate's human near the bot's head crosses start->end.
bool TeamMateInLine(int player, int human, const Vec3& start, const Vec3& end, float nearSq)
{
    // Team means an equal corporation value. Humans without a valid owning player are passed over,
    // and the cheap head-to-head distance test comes before the trace, so only humans nearer than
    // the square root of nearSq are traced.
    const int team = players[player].corporation;
    const Vec3 head = humans[human].bones[BONE_HEAD].position;
    for (int k = 0; k < MAX_HUMANS; k++) {
        if (k == human || !humans[k].inUse)
            continue;
        const int owner = humans[k].playerIndex;
        if (owner < 0 || owner >= MAX_PLAYERS || players[owner].corporation != team)
            continue;
        const Vec3 d = Sub(humans[k].bones[BONE_HEAD].position, head);
        if (Dot(d, d) >= nearSq)
            continue;
        if (TraceHuman(k, &start, &end, TEAM_CAPSULE_RADIUS))
            return true;
    }
    return false;
}

// Works out a desired yaw and pitch in rising priority: home heading, then waypoint, then a target
// of high confidence. The aim words are then eased towards the result, so a later step simply
// overwrites what an earlier one wanted.
void OnFoot(int player, Human* h, int human)
{
    Player* p = &players[player];
    float* word = p->inputs;
    // Runs before BestBotTarget reads the target memory below.
    UpdateBotTargets(player, human);
    p->controlMode = 1;

    // The aim is kept still in the world while the body turns under it.
    const float d = AngleDifference(h->turnAngle, word[PLAYER_INPUT_AIM_BASE_SEEN]);
    // When the body has turned 0.2 radians since the last tick, 0.2 comes off the relative aim
    // yaw, and the new body angle is remembered for the next comparison.
    word[PLAYER_INPUT_AIM_YAW] -= d;
    word[PLAYER_INPUT_AIM_BASE_SEEN] = h->turnAngle;
    if (word[PLAYER_INPUT_AIM_YAW] > BOT_AIM_YAW_LIMIT)
        word[PLAYER_INPUT_AIM_YAW] = BOT_AIM_YAW_LIMIT;
    if (word[PLAYER_INPUT_AIM_YAW] < -BOT_AIM_YAW_LIMIT)
        word[PLAYER_INPUT_AIM_YAW] = -BOT_AIM_YAW_LIMIT;

    float desiredYaw = botMemory[player].homeHeading;
    // A bot that is not upright neither walks nor aims this tick. It holds crouch for ticks 65 to
    // 127 of each 128 and releases it for the rest, so the control is pressed anew in each cycle.
    if (h->bones[BONE_PELVIS].rotation.m[4] < UPRIGHT_LIMIT) {
        if ((gameTick & 127) > 64)
            p->controlFlags |= PLAYER_CONTROL_CROUCH;
        return;
    }
    float desiredPitch = 0.0f;

    if (p->botWaypoint >= 0 && p->botWaypoint < p->botWaypointCount && p->botWaypointCount <= MAX_BOT_WAYPOINTS) {
        word[PLAYER_INPUT_FORWARD] = 1.0f;
        const Vec3 w = p->botWaypoints[p->botWaypoint];
        const float dx = w.x - h->position.x;
        const float dz = w.z - h->position.z;
        const float d2 = dx * dx + dz * dz;
        float ux = 0.0f;
        float uz = 0.0f;
        // Standing exactly on the waypoint would otherwise divide by zero.
        if (d2 != 0.0f) {
            const float length = std::sqrt(d2);
            ux = dx / length;
            uz = dz / length;
        }
        // Yaw 0 looks along negative z and grows towards positive x: a waypoint 3 units along +x
        // and 3 along -z gives atan2(0.707, 0.707), about 0.785.
        desiredYaw = std::atan2(ux, -uz);
        // Within 2 units the next waypoint is chosen, and after the last one the route starts
        // again at 0. The heading computed above still points at the old waypoint for this tick.
        if (d2 < WAYPOINT_REACHED_SQ) {
            p->botWaypoint += 1;
            if (p->botWaypoint >= p->botWaypointCount)
                p->botWaypoint = 0;
        }
    }

    const BotTarget* target = BestBotTarget(player);
    if (target != nullptr) {
        // A faint target at about the same height becomes the whole route: the first waypoint is
        // overwritten and the count cut to 1, so the earlier loop is gone. The bot heads there
        // from the next tick.
        if (target->confidence < INVESTIGATE_CONFIDENCE &&
            std::fabs(target->estimate.y - h->position.y) < INVESTIGATE_HEIGHT && (vl_rand() & 31) == 0) {
            p->botWaypoints[0] = target->estimate;
            p->botWaypoint = 0;
            p->botWaypointCount = 1;
        }
        // Between the investigate and engage limits the bot keeps to its route; above 12 the
        // target replaces the waypoint heading.
        if (target->confidence > ENGAGE_CONFIDENCE) {
            Vec3 v = Sub(target->estimate, h->bones[BONE_RIGHT_UPPER_ARM].position);
            v.y -= AIM_LOWER;
            const float d2 = Dot(v, v);
            desiredYaw = std::atan2(v.x, -v.z);
            // Positive pitch looks down: a point 10 units away level and 10 below gives atan2(10,
            // 10), about 0.785.
            desiredPitch = (float)std::atan2(-(double)v.y, (double)std::sqrt(v.x * v.x + v.z * v.z));
            bool fireTest;
            // A pursuing bot keeps walking at any distance, others halt inside 32 units; both may
            // fire inside 64.
            if (p->botPursues == 1) {
                word[PLAYER_INPUT_FORWARD] = 1.0f;
                fireTest = d2 < FIRE_RANGE_SQ;
            } else {
                if (d2 < STOP_RANGE_SQ)
                    word[PLAYER_INPUT_FORWARD] = 0.0f;
                fireTest = d2 < FIRE_RANGE_SQ;
            }
            // The yaw test uses the body's yaw and the pitch test the current aim word, so a shot
            // waits until body and aim have both come round to the target.
            if (fireTest && std::fabs(AngleDifference(desiredYaw, h->yaw)) < AIM_TOLERANCE &&
                std::fabs(AngleDifference(desiredPitch, word[PLAYER_INPUT_AIM_PITCH])) < AIM_TOLERANCE) {
                const HumanBone* hand = &h->bones[BONE_RIGHT_HAND];
                const Vec3 start = hand->position;
                // The line of fire leaves the right hand against the second row of its rotation.
                const Vec3 along = Row(hand->rotation, 1);
                const Vec3 end = Behind(start, along, FIRE_REACH);
                if (!TeamMateInLine(player, human, start, end, TEAM_NEAR_SQ)) {
                    const int gun = SlotItem(h, 0);
                    // The random draw comes last, so it is made only for a loaded gun; it fires on
                    // about one tick in four.
                    if (gun != -1 && items[gun].count > 0 && (vl_rand() & 3) == 0)
                        p->controlFlags |= PLAYER_CONTROL_FIRE;
                }
            }
        }
    }

    // The world yaw the aim has now. One turn is added or taken off to bring the sum within half a
    // turn: 3.0 + 0.5 = 3.5 becomes about -2.78.
    double w = (double)h->yaw + (double)h->aimOffsetYaw + (double)word[PLAYER_INPUT_AIM_YAW];
    if (w < -PI_D)
        w += 2.0 * PI_D;
    else if (w > PI_D)
        w -= 2.0 * PI_D;
    // Yaw closes half of its remaining error per tick, pitch only a sixteenth.
    word[PLAYER_INPUT_AIM_YAW] += 0.5f * AngleDifference(desiredYaw, (float)w);
    word[PLAYER_INPUT_AIM_PITCH] += (desiredPitch - word[PLAYER_INPUT_AIM_PITCH]) * AIM_SMOOTHING;
    // 0 while a target above the alert limit is held, otherwise 1; this starts below the engage
    // limit, so it can change before the bot turns to the target.
    p->aimState = target != nullptr && target->confidence > ALERT_CONFIDENCE ? 0 : 1;
}

// The resting direction in the vehicle's own frame, used without a target: 45 degrees to one side
// for seat 1, 135 degrees to either side for seats 2 to 5.
float PassengerSeatYaw(int seat)
{
    switch (seat) {
    case 1:
        return 0.7853982f;
    case 2:
    case 4:
        return -2.3561945f;
    case 3:
    case 5:
        return 2.3561945f;
    default:
        return 0.0f;
    }
}

// Aims in the vehicle's frame, so unlike OnFoot it needs no correction when the vehicle turns.
void Passenger(int player, Human* h, int human, const Vehicle* v, int vehicle)
{
    Player* p = &players[player];
    float* word = p->inputs;
    UpdateBotTargets(player, human);
    float desiredPitch = 0.0f;
    float desiredYaw = PassengerSeatYaw(h->seat);
    const BotTarget* target = BestBotTarget(player);
    if (target != nullptr && target->confidence > ALERT_CONFIDENCE) {
        Vec3 d = Sub(target->estimate, h->bones[BONE_RIGHT_HAND].position);
        d.y -= AIM_LOWER;
        const float d2 = Dot(d, d);
        const float length = std::sqrt(d2);
        const Vec3 u = length > 0.0f ? Vec3{d.x / length, d.y / length, d.z / length} : Vec3{};
        // Projecting the unit direction on the vehicle's three axes turns it from world into
        // vehicle space, where the aim words are kept.
        const Vec3 local{Dot(u, Row(v->rotation, 0)), Dot(u, Row(v->rotation, 1)), Dot(u, Row(v->rotation, 2))};
        desiredYaw = std::atan2(local.x, -local.z);
        desiredPitch =
            (float)std::atan2(-(double)local.y, (double)std::sqrt(local.x * local.x + local.z * local.z));
        const int gun = SlotItem(h, 0);
        const int magazine = FirstChild(gun);
        // A magazine other than -1 also proves that gun is a valid index, which the ammunition
        // test below relies on.
        if (d2 < STOP_RANGE_SQ && magazine != -1 &&
            std::fabs(AngleDifference(desiredYaw, word[PLAYER_INPUT_AIM_YAW])) < AIM_TOLERANCE &&
            std::fabs(AngleDifference(desiredPitch, word[PLAYER_INPUT_AIM_PITCH])) < AIM_TOLERANCE) {
            // The magazine's third row stands for the barrel here, and its position is where the
            // fire line starts.
            const Vec3 axis = Row(items[magazine].rotation, 2);
            if (Dot(u, axis) < PASSENGER_FIRE_ALIGN) {
                const Vec3 start = items[magazine].position;
                const Vec3 end = Behind(start, axis, FIRE_REACH);
                if (!TeamMateInLine(player, human, start, end, PASSENGER_TEAM_NEAR_SQ)) {
                    // The bot's own vehicle must not block the shot: a miss, a hit without a face
                    // or a face of kind 1 lets it through. traceHit is read only after the trace
                    // reports a hit.
                    const bool clear = TraceVehicle(vehicle, &start, &end, 0) == 0 || traceHit.vehicleFace == -1 ||
                                       traceHit.vehicleFaceKind == 1;
                    if (clear && items[gun].count > 0)
                        p->controlFlags |= PLAYER_CONTROL_FIRE;
                }
            }
        }
    }
    // A sixteenth of the error per tick: 0.8 radians off moves the aim by 0.05.
    word[PLAYER_INPUT_AIM_YAW] += (desiredYaw - word[PLAYER_INPUT_AIM_YAW]) * AIM_SMOOTHING;
    word[PLAYER_INPUT_AIM_PITCH] += (desiredPitch - word[PLAYER_INPUT_AIM_PITCH]) * AIM_SMOOTHING;
}

} // namespace

// Clears the controls, tends the gun, then hands over to the on-foot, passenger or driver routine,
// which fills them again.
void ControlBotPlayer(int player)
{
    if (player < 0 || player >= MAX_PLAYERS)
        return;
    Player* p = &players[player];
    // Words after PLAYER_INPUT_FORWARD are left alone and carry over between ticks. The flags must
    // be cleared before WeaponUpkeep, which may set the reload control.
    for (int k = 0; k <= PLAYER_INPUT_FORWARD; k++)
        p->inputs[k] = 0.0f;
    p->controlFlags = 0;
    const int human = p->humanIndex;
    // Without a human the bot ends the tick with the cleared controls.
    if (!HumanValid(human))
        return;
    Human* h = &humans[human];
    WeaponUpkeep(player, h);
    const int vehicle = h->vehicleIndex;
    if (vehicle == -1) {
        OnFoot(player, h, human);
        return;
    }
    if (vehicle < 0 || vehicle >= MAX_VEHICLES || !vehicles[vehicle].inUse)
        return;
    const Vehicle* v = &vehicles[vehicle];
    p->controlMode = 2;
    if (h->seat != 0)
        Passenger(player, h, human, v, vehicle);
    else
        DriveBotVehicle(player, vehicle);
    // Counts ticks in a wreck and starts over whenever the vehicle has health. From the 180th on,
    // the use control is set each tick until the bot is out.
    if (v->health > 0) {
        p->botWreckTicks = 0;
    } else {
        p->botWreckTicks += 1;
        if (p->botWreckTicks >= WRECK_LEAVE_TICKS)
            p->controlFlags |= PLAYER_CONTROL_USE;
    }
}
