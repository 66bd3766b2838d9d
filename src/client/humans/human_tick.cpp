// [SECTION] Index
//   Bounds: the bone records from the bodies, capsules and the box
//   The tick: the fixed sequence of steps for every human
//   Death: the items a dead body drops, limp joints, the removal timer
//   Relative bone angles for replication
#include "humans/human_tick.h"
#include "humans/jump_take_off.h"
#include "humans/on_foot.h"
#include "humans/posture.h"

#include <cmath>
#include <cstring>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/format.h"
#include "foundation/geometry.h"
#include "foundation/invariant.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "humans/hand_actions.h"
#include "humans/hand_upkeep.h"
#include "humans/human.h"
#include "humans/joint_limits.h"
#include "humans/riding.h"
#include "humans/seated_legs.h"
#include "humans/upper_body.h"
#include "models/item_sets.h"
#include "records/item.h"
#include "records/item_sets.h"
#include "records/mode_settings.h"
#include "records/server_roster.h"
#include "records/vehicle.h"
#include "sim/entity_delete.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/limb_ik.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/sim_calls.h"
#include "world/block_map.h"

namespace {

constexpr float BOX_EMPTY = 65536.0f;
constexpr float BOX_FOOT_ROOM = 0.25f;
constexpr int WALL_STOP_BONES = BONE_HEAD + 1;   // pelvis, waist, chest and head
constexpr double WALL_STOP_SHARE = 0.97500002;
constexpr float CELL_SCALE = 0.25f;       // 4-unit cells
constexpr int MAX_NEAR_VEHICLES = 8;
constexpr float HAND_BODY_MASS = 1.5f;
constexpr float TIPPED_PELVIS_UP = 0.707f;
constexpr float WORLD_FLOOR = -32.0f;
constexpr int32_t FELL_OUT_HEALTH = -100;
constexpr int32_t CONTROL_LEGS_HANG = 0x80000;

constexpr int32_t CRIME_LEVEL_HIGH_POINTS = 99;

constexpr int DROPPED_SLOTS = 7;          // the eighth slot goes with the body
constexpr float DROP_SPEED = 0.0166666675f;
constexpr float LIMP_DRIVE_GAIN = 0.000244140625f;

// A dead player is let go on the 122nd dead tick, on the 302nd in Versus
// with respawning allowed.
constexpr int32_t RELEASE_LIMIT = 3480;
constexpr int32_t VERSUS_RESPAWN_RELEASE_LIMIT = 3300;
constexpr int32_t NO_CORPORATION = 17;
constexpr int32_t RESPAWN_TICKS_PER_CRIME = 30;
constexpr int32_t RESPAWN_BASE_TICKS = 1200;
constexpr int32_t ROUND_BODY_FLOOR = 4;
constexpr int32_t PENALTY_FREE_MONEY = 10000;
constexpr float PENALTY_SHARE = 0.0500000007f;
constexpr int32_t SHARE_LOSS_DIVISOR = 20;
constexpr int CORPORATION_COUNT = 6;
constexpr int STORED_INVENTORY_LISTS = 7;

bool BoxesOverlap(const float a[6], const float b[6])
{
    return !(a[3] < b[0] || b[3] < a[0] || a[5] < b[2] || b[5] < a[2] || a[4] < b[1] || b[4] < a[1]);
}

void CopyFromBody(HumanBone* bone)
{
    VL_ASSERT(IsRigidBodyInUse(bone->bodyIndex));
    const RigidBody& body = rigidBodies[bone->bodyIndex];
    bone->position = body.position;
    bone->velocity = body.velocity;
    bone->rotation = body.rotation;
    bone->angularVelocity = body.angularVelocity;
}

// A cell coordinate from a box value: truncated toward zero, with values
// that are not finite or far outside any map (an exploded body) pinned, so
// that the conversion is defined and the cell box stays small.
int32_t CellOf(float value)
{
    constexpr float CELL_LIMIT = 1.0e6f;
    if (!(value > -CELL_LIMIT))
        return (int32_t)(-CELL_LIMIT * CELL_SCALE);
    if (!(value < CELL_LIMIT))
        return (int32_t)(CELL_LIMIT * CELL_SCALE);
    return (int32_t)(value * CELL_SCALE);
}

// Money above the free amount loses 5 %, truncated.
int32_t MoneyPenalty(int32_t money)
{
    if (money <= PENALTY_FREE_MONEY)
        return 0;
    return (int32_t)((float)(money - PENALTY_FREE_MONEY) * PENALTY_SHARE);
}

void ReleasePlayer(int human)
{
    Human* h = &humans[human];
    const int p = h->playerIndex;
    if ((unsigned)p >= (unsigned)MAX_PLAYERS) {
        h->playerIndex = -1;
        h->ownerAccount = -1;
        return;
    }
    Player* player = &players[p];
    // A World death sells the whole holding before the penalties.
    if (gameMode == GAME_MODE_WORLD)
        simCalls.sellShares(p, player->shares);
    player->money -= MoneyPenalty(player->money);
    if (player->corporation >= 0 && player->corporation < CORPORATION_COUNT) {
        // Shares worth more than the free amount lose a twentieth of the
        // excess count. A price of 0 or below has no worth to measure (and
        // would divide by zero).
        const float price = simCalls.corporationSharePrice(player->corporation);
        if (price > 0.0f && std::isfinite(price)) {
            const float excess = (price * (float)player->shares - (float)PENALTY_FREE_MONEY) / price;
            const int32_t x = excess < 2.0e9f ? (int32_t)excess : INT32_MAX;
            // The lost shares leave the corporation's total too, so the
            // total stays 100 plus the players' holdings.
            if (x > 0) {
                const int32_t lost = x / SHARE_LOSS_DIVISOR;
                player->shares -= lost;
                simCalls.removeCorporationShares(player->corporation, lost);
            }
        }
    }
    PostPlayerStateEvent(p);
    if (gameMode == GAME_MODE_WORLD) {
        if (modeSettings.worldRespawnTeam == 0)
            simCalls.setPlayerCorporation(p, NO_CORPORATION);
        player->respawnDelay = player->crimePoints * RESPAWN_TICKS_PER_CRIME + RESPAWN_BASE_TICKS;
    }
    // The death notice and the round extension by the dead player's share.
    if (gameMode == GAME_MODE_ELIMINATOR)
        simCalls.announceDeath(p);
    if (gameMode == GAME_MODE_VERSUS)
        for (int r = 0; r < STORED_INVENTORY_LISTS; r++)
            player->savedInventory[r][0] = 0;
    player->humanIndex = -1;
    PostPlayerInfoEvent(p);
    h->playerIndex = -1;
    h->ownerAccount = -1;
}

} // namespace

// [SECTION] Bounds

void UpdateHumanBounds()
{
    for (int i = 0; i < MAX_HUMANS; i++) {
        Human* h = &humans[i];
        if (!h->inUse)
            continue;
        // The box grows in locals, and the capsules are worked out from the
        // bodies' records (which nothing has written since the bodies
        // moved) and from locals rather than read back from the bone record
        // just written: the same values and operations in the same order,
        // without loads waiting on the stores just before them.
        float box[6];
        for (int k = 0; k < 3; k++) {
            box[k] = BOX_EMPTY;
            box[3 + k] = -BOX_EMPTY;
        }
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            HumanBone* bone = &h->bones[b];
            const BoneTemplate& t = boneTemplates[b];
            bone->previousPosition = bone->position;
            CopyFromBody(bone);
            RigidBody* body = &rigidBodies[bone->bodyIndex];
            Vec3 position = body->position;
            // The torso and head stop just short of a wall they were about to
            // pass (moving objects included); the velocity is kept.
            if (b < WALL_STOP_BONES && TraceRay(&bone->previousPosition, &bone->position, 1)) {
                const float g = (float)(WALL_STOP_SHARE * (double)traceHit.fraction);
                position = VecAdd(bone->previousPosition, VecScale(VecSub(position, bone->previousPosition), g));
                bone->position = position;
                body->position = position;
            }
            const int axis = (unsigned)t.capsuleAxis < 3u ? t.capsuleAxis : 0;
            const Vec3 a = Mat3Row(body->rotation, axis);
            const Vec3 capsuleA = VecAdd(position, VecScale(a, -0.5f * t.capsuleLength));
            const Vec3 capsuleB = VecAdd(position, VecScale(a, 0.5f * t.capsuleLength));
            // Field by field: a whole-record copy of the pair goes through
            // the stack in pieces the wider loads then wait on.
            bone->capsuleA.x = capsuleA.x;
            bone->capsuleA.y = capsuleA.y;
            bone->capsuleA.z = capsuleA.z;
            bone->capsuleB.x = capsuleB.x;
            bone->capsuleB.y = capsuleB.y;
            bone->capsuleB.z = capsuleB.z;
            const float r = t.capsuleRadius;
            const float ends[2][3] = {{capsuleA.x, capsuleA.y, capsuleA.z}, {capsuleB.x, capsuleB.y, capsuleB.z}};
            for (int k = 0; k < 3; k++) {
                for (int e = 0; e < 2; e++) {
                    if (box[k] > ends[e][k] - r)
                        box[k] = ends[e][k] - r;
                    if (ends[e][k] + r > box[3 + k])
                        box[3 + k] = ends[e][k] + r;
                }
            }
        }
        for (int k = 0; k < 6; k++)
            h->bounds[k] = box[k];
        h->bounds[1] -= BOX_FOOT_ROOM;
        NoteHumanBoxChanged(i);
        for (int k = 0; k < 6; k++)
            h->boundsCells[k] = CellOf(h->bounds[k]);
        WakeItemSetItems(h->boundsCells);
    }
}

// The placed items of the cells a human's box covers appear (once each: the
// spawn sets the entry's bit) and start at rest where the level put them.
void WakeItemSetItems(const int32_t cells[6])
{
    for (int y = cells[1]; y <= cells[4]; y++) {
        for (int z = cells[2]; z <= cells[5]; z++) {
            for (int x = cells[0]; x <= cells[3]; x++) {
                if (x < 0 || y < 0 || z < 0)
                    continue;
                const int32_t v = GetItemSetCell(0, x, y, z);
                if (v == 0)
                    continue;
                const int set = v & ITEM_SET_VALUE_SET_MASK;
                if (set >= itemSetCount || set >= MAX_ITEM_SETS)
                    continue;
                const int32_t mask = GetItemSetSpawnMask(0, x, y, z);
                for (int e = 0; e < itemSets[set].entryCount && e < 32; e++) {
                    if (mask & (1 << e))
                        continue;
                    const int item = simCalls.spawnItemSetItem(v, e, 0, x, y, z);
                    if (item == -1)
                        continue;
                    items[item].asleep = 1;
                    if (IsRigidBodyInUse(items[item].bodyIndex))
                        rigidBodies[items[item].bodyIndex].resting = 1;
                }
            }
        }
    }
}

namespace {

// The vehicles in use at the last ListVehiclesInUse, in index order.
int32_t listedVehicles[MAX_VEHICLES];
int listedVehicleCount = 0;

} // namespace

void ListVehiclesInUse()
{
    listedVehicleCount = 0;
    for (int v = 0; v < MAX_VEHICLES; v++)
        if (vehicles[v].inUse)
            listedVehicles[listedVehicleCount++] = v;
}

void FindNearVehicles(int human)
{
    Human* h = &humans[human];
    h->nearVehicleCount = 0;
    for (int i = 0; i < listedVehicleCount && h->nearVehicleCount < MAX_NEAR_VEHICLES; i++) {
        const int v = listedVehicles[i];
        if (!vehicles[v].inUse)
            continue;
        if (BoxesOverlap(h->bounds, vehicles[v].bounds))
            h->nearVehicles[h->nearVehicleCount++] = v;
    }
}

// [SECTION] The tick

void UpdateHumans()
{
    BeginHumanBoneSweeps();
    ListVehiclesInUse();
    for (int i = 0; i < MAX_HUMANS; i++) {
        Human* h = &humans[i];
        if (!h->inUse)
            continue;
        const bool seatedAtStart = h->vehicleIndex != -1;

        FindNearVehicles(i);
        UpdateHumanVitals(i);
        if ((gameTick & 31) == 0) {
            if (h->stamina > h->energy)
                h->stamina = h->energy;
            const int32_t cap = h->energy < HUMAN_START_STAMINA ? h->energy : HUMAN_START_STAMINA;
            if (h->stamina < cap)
                h->stamina += 1;
        }
        if ((gameTick & 7) == 0 && h->pain > 0)
            h->pain -= 1;
        if (h->eatTicks > 0)
            h->eatTicks -= 1;
        UpdateHeading(i);

        int32_t level = 0;
        if ((unsigned)h->playerIndex < (unsigned)MAX_PLAYERS && players[h->playerIndex].crimePoints > 0)
            level = players[h->playerIndex].crimePoints <= CRIME_LEVEL_HIGH_POINTS ? 1 : 2;
        if (h->crimeLevel != level) {
            humanChangeCounter[i] += 1;
            h->crimeLevel = level;
        }

        h->footContact = 0;
        for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
            HumanBone* bone = &h->bones[b];
            bone->contactCount = 0;
            VL_ASSERT(IsRigidBodyInUse(bone->bodyIndex));
            RigidBody* body = &rigidBodies[bone->bodyIndex];
            if (b == BONE_LEFT_HAND || b == BONE_RIGHT_HAND)
                body->mass = HAND_BODY_MASS;
            const bool held = seatedAtStart && (b == BONE_PELVIS || b >= BONE_LEFT_THIGH);
            body->resting = held ? 1 : 0;
        }
        UpdateTorsoMotion(i);
        UpdateFootPitch(i);
        if (!seatedAtStart)
            UpdateOnFoot(i);
        else
            RideVehicle(i);

        if (h->health <= 0) {
            DropDeadBodyItems(i);
        } else {
            UpdateHumanHands(i);
            ProcessHandActions(i);
        }

        for (int b = 0; b < HUMAN_BONE_COUNT; b++)
            CopyFromBody(&h->bones[b]);
        // A dead or unconscious body goes limp below (nothing in between
        // heals it), and the limp joints replace every bone joint drive of
        // the control and the posture: a limp body skips those drives.
        const bool limp = h->health <= 0 || h->blood <= HUMAN_UNCONSCIOUS_BLOOD;
        const bool handsEmpty = h->slots[SLOT_LEFT_HAND].count <= 0 && h->slots[SLOT_RIGHT_HAND].count <= 0;
        if (limp && handsEmpty)
            ControlLimpHuman(i);
        else
            ControlHuman(i);

        if (h->bones[BONE_PELVIS].rotation.m[4] < TIPPED_PELVIS_UP)
            h->jumpCharge = 0;

        const bool seated = h->vehicleIndex != -1;
        if (seated) {
            h->moveMode = MOVE_SEATED;
            h->feet[0].state = FOOT_FREE;
            h->feet[1].state = FOOT_FREE;
        } else if (h->moveMode == MOVE_SEATED) {
            h->moveMode = MOVE_UNSUPPORTED;
            h->leadFoot = 0;
        } else if (h->moveMode == MOVE_LEGS_HANGING && !(h->controlFlags & CONTROL_LEGS_HANG)) {
            h->moveMode = MOVE_SUPPORTED;
        }
        if (h->moveMode != MOVE_JUMP_TAKE_OFF && (h->controlFlags & CONTROL_LEGS_HANG)) {
            h->moveMode = MOVE_LEGS_HANGING;
            PoseHangingLegs(i);
        } else if (h->moveMode == MOVE_SEATED) {
            PoseSeatedLegs(i);
        } else if (h->moveMode == MOVE_LEGS_HANGING) {
            PoseHangingLegs(i);
        } else if (h->moveMode == MOVE_JUMP_TAKE_OFF) {
            JumpTakeOff(i);
        } else if (limp) {
            UpdateLimpHumanPosture(i);
        } else {
            UpdateHumanPosture(i);
        }

        if (h->health <= 0 || h->blood <= HUMAN_UNCONSCIOUS_BLOOD)
            MakeJointsLimp(i);
        h->position = h->bones[BONE_PELVIS].position;
        if (h->bones[BONE_PELVIS].position.y < WORLD_FLOOR)
            h->health = FELL_OUT_HEALTH;
        if (!seated)
            SweepHumanBones(i);
        // A deleted record is left alone for the rest of the tick.
        if (UpdateRemovalTimer(i))
            continue;
        h->previousControlFlags = h->controlFlags;
        NoteRelativeBoneRotations(i);
    }
    EndHumanBoneSweeps();
}

// [SECTION] Death

void DropDeadBodyItems(int human)
{
    Human* h = &humans[human];
    for (int s = 0; s < DROPPED_SLOTS; s++) {
        if (h->slots[s].count <= 0)
            continue;
        const int item = h->slots[s].items[0];
        VL_ASSERT_INDEX(item, MAX_ITEMS);
        Item* it = &items[item];
        if (IsRigidBodyInUse(it->bodyIndex)) {
            Vec3 spread;
            ZDRandomVec3(&spread, DROP_SPEED, 0.0f);
            rigidBodies[it->bodyIndex].velocity = VecAdd(h->bones[BONE_PELVIS].velocity, spread);
        }
        it->asleep = 0;
        if (it->parentItem != -1)
            simCalls.takeItemFromContainer(item, it->parentItem);
        else if (it->holderHuman != -1)
            simCalls.takeItemFromHuman(item, it->holderHuman, it->slot);
        if (isHost)
            itemChangeCounter[item] += 1;
    }
}

void MakeJointsLimp(int human)
{
    Human* h = &humans[human];
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        const int j = h->bones[k].jointIndex;
        if ((unsigned)j >= (unsigned)MAX_JOINTS)
            continue;
        jointRows[j].direction = Vec3{0.0f, 0.0f, 0.0f};
        ApplyJointEulerLimits(human, k);
        joints[j].angularLimit = LIMP_DRIVE_GAIN;
    }
}

int UpdateRemovalTimer(int human)
{
    Human* h = &humans[human];
    if (h->health > 0) {
        if (h->playerIndex != -1) {
            h->removeTimer = HUMAN_REMOVE_TICKS;
            return 0;
        }
        h->removeTimer -= 1;
        if (h->removeTimer <= 0) {
            DeleteHuman(human);
            return 1;
        }
        return 0;
    }
    const int32_t releaseLimit = gameMode == GAME_MODE_VERSUS && modeSettings.versusAllowRespawn != 0
                                     ? VERSUS_RESPAWN_RELEASE_LIMIT
                                     : RELEASE_LIMIT;
    if (h->removeTimer < releaseLimit) {
        if (h->playerIndex != -1) {
            ReleasePlayer(human);
        } else {
            // A body kept for an account that left pays the death penalty
            // from the account's money.
            const int a = h->ownerAccount;
            if (a >= 0 && a < serverAccountCount && a < MAX_SERVER_ACCOUNTS)
                serverAccounts[a].money -= MoneyPenalty(serverAccounts[a].money);
            h->ownerAccount = -1;
        }
    }
    int32_t t = h->removeTimer - 1;
    if ((gameMode == GAME_MODE_ROUND || gameMode == GAME_MODE_ELIMINATOR) && t <= 3)
        t = ROUND_BODY_FLOOR;
    h->removeTimer = t;
    if (t <= 0) {
        DeleteHuman(human);
        return 1;
    }
    return 0;
}

// [SECTION] Relative bone angles

namespace {

// The Euler angles of the relative rotations are read by no step of the
// game, only by whoever looks at the humans table whole: the tick keeps the
// relative rotations it measured for each human and the angles are worked
// out from those, to the same bits, only when someone asks for them
// (SettleRelativeBoneAngles). The kept copy, not the record's, is used, so
// that a later change of the record's relative rotations (a received
// snapshot) cannot change what the angles come to.
Mat3 owedRotations[MAX_HUMANS][HUMAN_BONE_COUNT];
bool anglesOwed[MAX_HUMANS];

// Child in parent: (row i of the child) . (row j of the parent).
void MeasureRelativeRotations(Human* h, Mat3* out)
{
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        HumanBone* bone = &h->bones[k];
        const int p = boneTemplates[k].parent;
        ZDMultiplyMat3Transpose(&out[k], &h->bones[p].rotation, &bone->rotation);
        bone->relativeRotation = out[k];
    }
}

void WorkOutRelativeAngles(Human* h, const Mat3* rotations)
{
    for (int k = 1; k < HUMAN_BONE_COUNT; k++) {
        const Mat3& m = rotations[k];
        const float x = std::atan2(m.m[7], m.m[8]);
        const float y = std::atan2(-m.m[6], std::sqrt(m.m[0] * m.m[0] + m.m[3] * m.m[3]));
        const float sx = std::sin(x);
        const float cx = std::cos(x);
        const float z = std::atan2(sx * m.m[2] - cx * m.m[1], cx * m.m[4] - sx * m.m[5]);
        h->bones[k].relativeAngles = Vec3{x, y, z};
    }
}

} // namespace

void UpdateRelativeBoneAngles(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    Mat3 rotations[HUMAN_BONE_COUNT];
    MeasureRelativeRotations(&humans[human], rotations);
    WorkOutRelativeAngles(&humans[human], rotations);
    anglesOwed[human] = false;
}

void NoteRelativeBoneRotations(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    MeasureRelativeRotations(&humans[human], owedRotations[human]);
    anglesOwed[human] = true;
}

void SettleRelativeBoneAngles()
{
    for (int i = 0; i < MAX_HUMANS; i++) {
        if (!anglesOwed[i])
            continue;
        WorkOutRelativeAngles(&humans[i], owedRotations[i]);
        anglesOwed[i] = false;
    }
}

void ForgetRelativeBoneAngles(int human)
{
    if (human < 0) {
        std::memset(anglesOwed, 0, sizeof anglesOwed);
        return;
    }
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    anglesOwed[human] = false;
}
