// [SECTION] Spawn slots, [SECTION] Spawning and discarding, [SECTION] Targets
#include "vehicles/bots.h"

#include <cmath>
#include <cstring>

#include "collision/trace_ray.h"
#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"

BotMemory botMemory[MAX_PLAYERS];

namespace {

constexpr Vec3 UP = {0.0f, 1.0f, 0.0f};
// The two weights add up to 1, so the smoothed estimate settles on a steady aim point instead of
// drifting past it.
constexpr float AIM_SMOOTH_KEEP = 0.875f;
constexpr float AIM_SMOOTH_NEW = 0.125f;
constexpr float AIM_LEAD_TICKS = 4.0f;
constexpr float AIM_WAVER = 0.03125f;

// Tests only that the record is in use: a dead body still passes, so callers that care look at
// health themselves.
bool HumanAlive(int h)
{
    return h >= 0 && h < MAX_HUMANS && humans[h].inUse;
}

bool PlayerInUse(int p)
{
    return p >= 0 && p < MAX_PLAYERS && players[p].inUse;
}

// The items must be made to expire before the human is deleted, because they are found through its
// slots. Repeating this on an empty slot changes nothing, as both indices are then -1.
void Despawn(BotSpawnSlot* s)
{
    if (HumanAlive(s->humanIndex)) {
        DiscardCarriedItems(s->humanIndex);
        DeleteHuman(s->humanIndex);
    }
    s->humanIndex = -1;
    if (s->playerIndex != -1)
        ReleaseBotPlayer(s->playerIndex);
    s->playerIndex = -1;
}

// Near (2) when a living human of a player who is not a bot stands within
// BOT_SPAWN_NEAR of the reference point on the ground plane, in range (1)
// within BOT_SPAWN_RANGE, else 0.
int SlotNearness(const BotSpawnSlot& s)
{
    // Once the bot has a body, distance counts from there and not from home, so a bot that has
    // wandered off stays while a player is near it.
    Vec3 ref = s.home;
    if (HumanAlive(s.humanIndex))
        ref = humans[s.humanIndex].position;
    int level = 0;
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human& hu = humans[h];
        if (!hu.inUse || !PlayerInUse(hu.playerIndex) || players[hu.playerIndex].isBot || hu.health <= 0)
            continue;
        const Vec3& p = hu.bones[BONE_PELVIS].position;
        const float dx = p.x - ref.x;
        const float dz = p.z - ref.z;
        const float d2 = dx * dx + dz * dz;
        // The band between the two ranges keeps a bot but makes none, so a player pacing at the
        // border does not make it flicker. At 100 units d2 is 10000, between 9216 and 10816, which
        // gives 1.
        if (d2 < BOT_SPAWN_NEAR * BOT_SPAWN_NEAR)
            return 2;
        if (d2 < BOT_SPAWN_RANGE * BOT_SPAWN_RANGE)
            level = 1;
    }
    return level;
}

// A gun of the type into the first hand, a magazine into the second and the
// other magazines two to a pocket from slot 3 on, as the rules' own gift
// does.
void GiveGunWithMagazines(int human, int type, int count)
{
    const Vec3 at = humans[human].position;
    const Mat3 r{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const int gun = vl_CreateItem(type, &at, nullptr, &r);
    if (gun != -1)
        PutItem(gun, -1, human, 0);
    // Slot 2 takes guns only: a magazine put there would stay lying at the
    // spawn point.
    for (int k = 0; k < count; k++) {
        const int magazine = vl_CreateItem(type + 1, &at, nullptr, &r);
        // With three magazines, k = 0 goes to the second hand and k = 1 and 2 both give pocket 3;
        // higher counts move on to 4 and so forth, held at the last slot.
        const int pocket = 3 + (k - 1) / 2;
        if (magazine != -1)
            PutItem(magazine, -1, human, k == 0 ? 1 : (pocket < HUMAN_SLOT_COUNT ? pocket : HUMAN_SLOT_COUNT - 1));
    }
}

} // namespace

// [SECTION] Spawn slots

void UpdateBotSpawnSlots()
{
    for (int i = 0; i < MAX_BOT_SPAWN_SLOTS; i++) {
        BotSpawnSlot* s = &botSpawnSlots[i];
        if (!s->inUse)
            continue;
        // Counts on every tick, ahead of the due check below; otherwise the rest would last 32
        // times as long.
        if (s->respawnTimer > 0)
            s->respawnTimer -= 1;
        // Due when the low five bits of tick and slot index agree: slot 5 runs on ticks 5, 37, 69.
        // The mask needs BOT_SLOT_PERIOD to be a power of two.
        if (((gameTick ^ i) & (BOT_SLOT_PERIOD - 1)) != 0)
            continue;
        if (s->respawnTimer != 0) {
            Despawn(s);
            continue;
        }
        const int near = SlotNearness(*s);
        if (near == 2 && s->humanIndex == -1)
            SpawnBot(i);
        else if (near == 0)
            Despawn(s);

        // A killed bot leaves its body; the slot rests before it spawns again.
        if (s->humanIndex != -1 && (!HumanAlive(s->humanIndex) || humans[s->humanIndex].health < 1)) {
            // Only the link is dropped, not the human, so the Despawn calls during the rest no
            // longer reach the body and it stays lying there.
            s->humanIndex = -1;
            if (s->playerIndex != -1)
                ReleaseBotPlayer(s->playerIndex);
            s->playerIndex = -1;
            s->respawnTimer = BOT_RESPAWN_TICKS;
        }
    }
}

// [SECTION] Spawning and discarding

int SpawnBot(int slot)
{
    if (slot < 0 || slot >= MAX_BOT_SPAWN_SLOTS || !botSpawnSlots[slot].inUse)
        return 0;
    BotSpawnSlot* s = &botSpawnSlots[slot];
    const int p = CreatePlayer();
    if (p == -1)
        return 0;
    s->playerIndex = p;
    Player* player = &players[p];
    player->corporation = CORPORATION_BOTS;
    player->name[0] = '\0';
    player->isBot = 1;
    // The walking route and look words of the bot control live in its words.
    player->appearance[PLAYER_LOOK_GENDER] = BOT_LOOK_WORDS[0];
    player->appearance[PLAYER_LOOK_UNIFORM_ON] = BOT_LOOK_WORDS[1];
    player->appearance[PLAYER_LOOK_CLOTHING] = BOT_LOOK_WORDS[2];
    BotMemory* memory = &botMemory[p];
    // The player index may have served an earlier bot, whose targets and route must not carry
    // over. The two indices below need -1 because 0 is a valid vehicle or Intersection.
    std::memset(memory, 0, sizeof(*memory));
    memory->wantedVehicle = -1;
    memory->walkIntersection = -1;
    // The bot control walks the player's waypoints: the slot's patrol.
    const int waypoints = s->waypointCount < 0 ? 0 : (s->waypointCount > MAX_BOT_WAYPOINTS ? MAX_BOT_WAYPOINTS : s->waypointCount);
    player->botWaypoint = 0;
    player->botWaypointCount = waypoints;
    for (int k = 0; k < waypoints; k++)
        player->botWaypoints[k] = s->waypoints[k];
    player->botPursues = s->kind == 1 ? 1 : 0;
    PostPlayerInfoEvent(p);

    Mat3 rotation{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ZDRotateAndNormalizeMat3(&rotation, &UP, s->heading);
    const int h = CreateHuman(&s->home, &rotation, p);
    player->humanIndex = h;
    if (h == -1) {
        // No body: give the player back at once, or every due check of a
        // near slot would take another record until the table is full.
        ReleaseBotPlayer(p);
        s->playerIndex = -1;
        return 0;
    }
    s->humanIndex = h;
    memory->homeHeading = s->heading;
    memory->lookYaw = 0.0f;
    humans[h].yaw = s->heading;
    // Kind 1 bots get no gun and, through botKind, skip the line-of-sight test in
    // UpdateBotTargets; the others draw one of the two guns at even odds.
    if (s->kind == 1) {
        memory->botKind = 1;
    } else {
        const int gun = (vl_rand() & 1) == 1 ? BOT_GUN_9MM : BOT_GUN_MP5;
        GiveGunWithMagazines(h, gun, BOT_MAGAZINES);
    }
    return 0;
}

void DiscardCarriedItems(int human)
{
    if (!HumanAlive(human))
        return;
    Human* h = &humans[human];
    for (int slot = 0; slot < HUMAN_SLOT_COUNT; slot++) {
        const HumanSlot& list = h->slots[slot];
        // The count is clamped so that a bad value cannot run the loop past the slot's item array.
        const int count = list.count < 0 ? 0 : list.count > HUMAN_SLOT_ITEMS ? HUMAN_SLOT_ITEMS : list.count;
        for (int k = 0; k < count; k++) {
            const int item = list.items[k];
            if (item < 0 || item >= MAX_ITEMS)
                continue;
            Item* it = &items[item];
            if (it->childCount > 0) {
                const int child = it->children[0];
                if (child >= 0 && child < MAX_ITEMS) {
                    // The inner item gets its own zero lifetime and is taken out of its container,
                    // so its expiry does not hang on the outer item's.
                    items[child].lifetime = 0;
                    TakeItemFromContainer(child, item);
                }
            }
            it->lifetime = 0;
        }
    }
}

void ReleaseBotPlayer(int player)
{
    if (!PlayerInUse(player))
        return;
    std::memset(&botMemory[player], 0, sizeof(botMemory[player]));
    botMemory[player].wantedVehicle = -1;
    botMemory[player].walkIntersection = -1;
    const int h = players[player].humanIndex;
    // The human's back link is cut only if it still names this player; a human that has since
    // passed to another player keeps its owner.
    if (h >= 0 && h < MAX_HUMANS && humans[h].playerIndex == player)
        humans[h].playerIndex = -1;
    players[player].humanIndex = -1;
    players[player].inUse = 0;
    PostPlayerInfoEvent(player);
}

// [SECTION] Targets

void UpdateBotTargets(int player, int human)
{
    // Bots with an even player index update on even ticks, the others on odd ones. An update runs
    // in three steps: sightings raise confidence, all entries decay and weak ones go, then the
    // best target is chosen.
    if (!PlayerInUse(player) || !HumanAlive(human) || ((gameTick ^ player) & 1) != 0)
        return;
    BotMemory* m = &botMemory[player];
    const Human& self = humans[human];
    const Vec3 eye = self.bones[BONE_HEAD].position;
    const Vec3 back = Mat3Row(self.bones[BONE_HEAD].rotation, 2);
    const int corporation = players[player].corporation;

    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human& other = humans[h];
        if (!other.inUse || other.health <= 0 || !PlayerInUse(other.playerIndex) ||
            players[other.playerIndex].corporation == corporation)
            continue;
        const Vec3 toHead = VecSub(other.bones[BONE_HEAD].position, eye);
        if (VecDot(toHead, toHead) >= BOT_SIGHT_RANGE * BOT_SIGHT_RANGE)
            continue;
        int entry = -1;
        for (int k = 0; k < m->targetCount; k++)
            if (m->targets[k].human == h)
                entry = k;
        // The tick picks the bone for people on foot, so successive updates try different parts of
        // the body and someone partly covered can still be noticed. People in vehicles are tested
        // by the head.
        const int bone = other.vehicleIndex != -1 ? BONE_HEAD : (gameTick & (HUMAN_BONE_COUNT - 1));
        const Vec3 bonePoint = other.bones[bone].position;
        const Vec3 d = VecSub(bonePoint, eye);
        // The head looks along minus its third row, so a negative dot product means the point lies
        // in the half space ahead. The negated test also rejects a NaN.
        if (!(VecDot(d, back) < 0.0f))
            continue;
        if (m->botKind != 1 && TraceRay(&eye, &bonePoint, 1))
            continue;
        if (entry == -1) {
            // A full table turns away new enemies only; those already remembered are still
            // refreshed.
            if (m->targetCount >= MAX_BOT_TARGETS)
                continue;
            entry = m->targetCount++;
            BotTarget* t = &m->targets[entry];
            t->human = h;
            t->confidence = 0.0f;
            // Starting at the seen point spares the smoothing a long crawl from a zero position.
            t->estimate = bonePoint;
            t->timer = BOT_TARGET_TIMER;
        }
        BotTarget* t = &m->targets[entry];
        t->confidence = std::fmin(t->confidence + 1.0f, BOT_TARGET_MAX_CONFIDENCE);
        Vec3 jitter;
        // The scatter shrinks with confidence and grows with distance: at 17 units it is 0.03125 *
        // (15 + 17) = 1.0 on the first sighting and about 0.53 at full confidence.
        ZDRandomVec3(&jitter, AIM_WAVER * (BOT_TARGET_MAX_CONFIDENCE - t->confidence + VecLength(d)), 0.0f);
        const Vec3 lead = VecAdd(VecAdd(bonePoint, VecScale(other.bones[BONE_PELVIS].velocity, AIM_LEAD_TICKS)), jitter);
        t->estimate = VecAdd(VecScale(t->estimate, AIM_SMOOTH_KEEP), VecScale(lead, AIM_SMOOTH_NEW));
    }

    for (int k = 0; k < m->targetCount;) {
        BotTarget* t = &m->targets[k];
        // Seen or not, every entry decays. A single sighting leaves 0.969 and falls below 0.875 on
        // the fourth update without another; from full confidence it takes about 91 updates, or
        // 182 ticks.
        t->confidence *= BOT_TARGET_DECAY;
        if (t->confidence < BOT_TARGET_FORGET) {
            m->targets[k] = m->targets[m->targetCount - 1];
            m->targetCount -= 1;
            continue;  // the moved entry is examined next
        }
        k++;
    }

    // Removal above moves entries about, so the last choice may now point at someone else and is
    // made afresh. 0 also stands for an empty table, so targetCount has to be checked with it.
    m->bestTarget = 0;
    if (m->targetCount <= 0)
        return;
    auto distanceTo = [&](int k) {
        const int h = m->targets[k].human;
        // A remembered human whose record is gone counts as 131072 units away, so it loses to a
        // confident entry that still exists.
        return HumanAlive(h) ? VecLength(VecSub(self.position, humans[h].position)) : BOT_SIGHT_RANGE * 1024.0f;
    };
    float best = distanceTo(0);
    for (int k = 1; k < m->targetCount; k++) {
        // Entry 0 is the default whatever its confidence; others must be strictly nearer and above
        // 8, which takes ten sightings in a row from new.
        if (!(m->targets[k].confidence > BOT_TARGET_CHOICE))
            continue;
        const float d = distanceTo(k);
        if (d < best) {
            best = d;
            m->bestTarget = k;
        }
    }
}

void ResetBotTables()
{
    ZDClearTable(botMemory, sizeof botMemory);
    for (BotMemory& m : botMemory) {
        // Zero would name a real vehicle and Intersection, so the cleared records need -1 here.
        m.wantedVehicle = -1;
        m.walkIntersection = -1;
    }
}
