// Bullets: creation, the ballistic step with the nearest-hit search, the
// effects of a hit on the hosting program, and the expiry.
//
// [SECTION] Creation
// [SECTION] Hit search
// [SECTION] Hit effects
// [SECTION] Update and expiry
#include "items/bullets.h"

#include <cmath>

#include "collision/human_traces.h"
#include "collision/mesh_traces.h"
#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "collision/vehicle_traces.h"
#include "foundation/clear_table.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "items/particles.h"
#include "models/item_sets.h"
#include "records/prop_parts.h"
#include "records/vehicle.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/item_grid.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "world/block_map.h"

const BulletBallistics bulletBallistics[BULLET_KIND_COUNT] = {
    {0.01f, 0.004560367f, 0.00762f},
    {0.0062f, 0.003916046f, 0.00556f},
    {0.008f, 0.007952156f, 0.009f},
    {0.016f, 0.005832072f, 0.0109f},
};

Bullet bullets[MAX_BULLETS];
int32_t bulletCount;
int32_t shotCount;

namespace {

constexpr double AXIS_HELPER_LIMIT = 0.707;
constexpr float HUMAN_DAMAGE_SCALE = 330.0f;
constexpr float VEHICLE_DAMAGE_SCALE = 90.0f;
constexpr float DAMAGE_OFFSET = 2.0f;
constexpr int HEAD_BONE = 3;
// The shooter's own forearms and hands are never hit by his bullets.
constexpr int OWN_LIMB_FIRST = 5;
constexpr int OWN_LIMB_LAST = 9;
constexpr int OWN_LIMB_SPARED = 7;
constexpr float GRID_CELL_SCALE = 0.25f;
constexpr float BONE_MIN_MASS = 6.0f;
constexpr int32_t PROP_TAG_MASK = (int32_t)0xE0000000u;
constexpr int32_t PROP_TAG = (int32_t)0x80000000u;
constexpr int32_t PROP_PART_FLAG = 0x10000;
constexpr int32_t STREAK_LIFE = 3;
// Quarter turns of an item-set cell ride above its set number.
constexpr int ITEM_SET_TURNS_SHIFT = 24;
constexpr float STREAK_DAMPING = 0.875f;

// HIT_NONE also covers a bullet stopped by the world, which is handled before the switch on the
// kind.
enum HitKind
{
    HIT_NONE,
    HIT_HUMAN,
    HIT_VEHICLE,
    HIT_ITEM,
};

struct BestHit
{
    int kind;
    float fraction;
    Vec3 point;
    Vec3 normal;
    int index;      // human, vehicle or item
    int element;    // bone or wheel
    int part;       // vehicle part, -1 a wheel
    int glass;      // 1 when the vehicle part hit is a panel (glass) of its model
};

bool IsPlayer(int p) { return p >= 0 && p < MAX_PLAYERS; }

} // namespace

// [SECTION] Creation

int CreateBullet(int kind, const Vec3* position, const Vec3* velocity, int ownerPlayer)
{
    // A full table or an unknown kind gives -1 and leaves shotCount alone.
    if (bulletCount > MAX_BULLETS - 1 || kind < 0 || kind >= BULLET_KIND_COUNT)
        return -1;
    // The index is good only until ExpireBullets runs, which may move the last bullet into a freed
    // slot.
    const int i = bulletCount;
    Bullet* b = &bullets[i];
    *b = Bullet{};
    b->kind = kind;
    b->ownerPlayer = ownerPlayer;
    b->life = BULLET_LIFE;
    b->position = *position;
    b->previousPosition = *position;
    b->velocity = *velocity;
    const Vec3 third = VecNormalized(VecScale(*velocity, -1.0f));
    // The helper must not be nearly parallel to the flight direction, or the cross product would
    // shrink toward zero. Within about 45 degrees of vertical the x axis is used, otherwise the y
    // axis.
    const Vec3 helper = std::fabs((double)third.y) >= AXIS_HELPER_LIMIT ? VecMake(1, 0, 0) : VecMake(0, 1, 0);
    b->basis[2] = third;
    b->basis[0] = VecNormalized(VecCross(helper, third));
    b->basis[1] = VecNormalized(VecCross(third, b->basis[0]));
    b->mass = bulletBallistics[kind].mass;
    b->gravity = EFFECT_GRAVITY;
    shotCount += 1;
    bulletCount += 1;
    return i;
}

// The product is cut to a whole number and floored at 0, and a head hit then multiplies it by a
// step that grows with the damage. A mass of 0.01 at speed 5 gives 16.5 - 2 = 14.5, so 14, or 14 x
// 3 = 42 to the head. Passing -1 as the bone gives the plain body value.
int BulletHumanDamage(float mass, float speed, int bone)
{
    int damage = (int)(mass * (speed * HUMAN_DAMAGE_SCALE) - DAMAGE_OFFSET);
    if (damage < 0)
        damage = 0;
    if (bone == HEAD_BONE)
        damage *= damage < 10 ? 2 : damage < 25 ? 3 : 4;
    return damage;
}

// [SECTION] Hit search

namespace {

// Every bullet of a pass is traced against every human, and a human's
// capsules are the same for all of them: each human's trace shape is made
// once, on his first trace of the pass, and kept while nothing has moved
// him. A hit on a human or a vehicle (whose rules may move or kill anyone)
// starts a new pass of shapes. The shapes are those TraceHuman would make,
// so the answers are the same.
HumanTraceShape bulletHumanShapes[MAX_HUMANS];
uint32_t bulletShapePass[MAX_HUMANS];
uint32_t currentShapePass = 0;

// Raising the pass number outdates every stored shape at once without touching the table. Zero is
// the mark of a cleared entry, so it must never be a live pass: when the counter wraps, the table
// is cleared and counting restarts at 1. It also has to run before the first trace, as both the
// counter and the table start at 0 and an unmade shape would seem current.
void StartShapePass()
{
    if (++currentShapePass == 0) {
        ZDClearTable(bulletShapePass, sizeof bulletShapePass);
        currentShapePass = 1;
    }
}

int TraceBulletHuman(int h, const Bullet* b)
{
    const Vec3 d = VecSub(b->position, b->previousPosition);
    // A bullet that did not move has no segment to trace and counts as a miss. Written as a
    // negated test, it also catches a NaN length.
    if (!(VecDot(d, d) > 0.0f)) {
        traceHit.fraction = TRACE_NO_HIT;
        return 0;
    }
    HumanTraceShape* shape = &bulletHumanShapes[h];
    if (bulletShapePass[h] != currentShapePass) {
        ShapeHumanForTrace(shape, h, 0.0f);
        bulletShapePass[h] = currentShapePass;
    }
    return TraceHumanShape(shape, &b->previousPosition, &b->position);
}

void SearchHumans(const Bullet* b, BestHit* best)
{
    for (int h = 0; h < MAX_HUMANS; h++) {
        const Human* human = &humans[h];
        if (!human->inUse || !TraceBulletHuman(h, b))
            continue;
        // Only a strictly nearer hit replaces the best one, so on a tie the earlier candidate
        // stays. The same rule holds through vehicles, items and finally the world.
        if (!(traceHit.fraction < best->fraction))
            continue;
        const int bone = traceHit.nodes[0];
        const int player = human->playerIndex;
        const bool ownLimb = player == b->ownerPlayer && bone >= OWN_LIMB_FIRST && bone <= OWN_LIMB_LAST &&
                             bone != OWN_LIMB_SPARED;
        const bool god = IsPlayer(player) && players[player].godMode != 0;
        // Skips the human altogether, not just the bone, so the bullet can still reach whatever
        // stands behind him. Among the shooter's own bones this covers 5, 6, 8 and 9; bone 7 can
        // be hit.
        if (ownLimb || god)
            continue;
        *best = BestHit{HIT_HUMAN, traceHit.fraction, traceHit.point, traceHit.normal, h, bone, -1, 0};
    }
}

void SearchVehicles(const Bullet* b, BestHit* best)
{
    for (int v = 0; v < MAX_VEHICLES; v++) {
        if (!vehicles[v].inUse || !TraceVehicle(v, &b->previousPosition, &b->position, 1))
            continue;
        if (!(traceHit.fraction < best->fraction))
            continue;
        const int part = traceHit.vehicleFace;
        // A model's panels are its glass: the hit part breaks instead of
        // taking damage.
        const int glass = part != -1 && traceHit.vehicleFaceKind == 1 ? 1 : 0;
        *best = BestHit{HIT_VEHICLE, traceHit.fraction, traceHit.point, traceHit.normal, v, traceHit.nodes[0], part,
                        glass};
    }
}

// Gathers the items in the grid cells spanned by the bullet's step and traces each one's mesh. The
// list outlives the search because HitItem wakes everything in it.
void SearchItems(const Bullet* b, BestHit* best, ItemGridResult* list)
{
    int32_t cellMin[3], cellMax[3];
    const float a[3] = {b->previousPosition.x, b->previousPosition.y, b->previousPosition.z};
    const float e[3] = {b->position.x, b->position.y, b->position.z};
    for (int k = 0; k < 3; k++) {
        // A cell is 4 units wide: a step from 13 to 7 spans cells 3 to 1, which the lines below
        // sort into 1 and 3, since a bullet may fly either way along an axis. The cast cuts toward
        // zero, so -3 and 3 both fall in cell 0.
        const int32_t ca = (int32_t)(a[k] * GRID_CELL_SCALE);
        const int32_t ce = (int32_t)(e[k] * GRID_CELL_SCALE);
        cellMin[k] = ca < ce ? ca : ce;
        cellMax[k] = ca < ce ? ce : ca;
    }
    FindItemsInBox(list, cellMin, cellMax);
    for (int k = 0; k < list->count; k++) {
        const int item = list->entries[k].item;
        if (item < 0 || item >= MAX_ITEMS || !items[item].inUse)
            continue;
        const int type = items[item].type;
        if (type < 0 || type >= MAX_ITEM_TYPES)
            continue;
        SegmentHit hit;
        if (!TraceTransformedMesh(&hit, &itemTypes[type].collisionMesh, &items[item].position, &items[item].rotation,
                                  &b->previousPosition, &b->position))
            continue;
        if (hit.fraction < best->fraction)
            *best = BestHit{HIT_ITEM, hit.fraction, hit.point, hit.normal, item, -1, -1, 0};
    }
}

// [SECTION] Hit effects

// The world hit on the hosting program: an item set's cell spawns its
// items, a prop loses a part, anything else leaves a mark.
void HitWorld(const Bullet* b)
{
    const TraceHit hit = traceHit;
    if (hit.itemSetEntry != -1) {
        // The whole set comes alive where the bullet struck it; a melon that
        // was the one hit bursts at once.
        if (hit.itemSet < 0 || hit.itemSet >= MAX_ITEM_SETS)
            return;
        // Set 5 with rotation 2 packs to 0x02000005.
        const int value = hit.itemSet + (hit.itemSetRotation << ITEM_SET_TURNS_SHIFT);
        const int mask = GetItemSetSpawnMask(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2]);
        int entries = itemSets[hit.itemSet].entryCount;
        if (entries > ITEM_SET_MAX_ENTRIES)
            entries = ITEM_SET_MAX_ENTRIES;
        for (int e = 0; e < entries; e++) {
            // A set bit marks an entry that is not spawned here.
            if (mask & (1 << e))
                continue;
            const int made = SpawnItemSetItem(value, e, hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2]);
            if (e == hit.itemSetEntry && made >= 0 && made < MAX_ITEMS && items[made].type == ITEM_WATERMELON)
                items[made].hitPoints = 0;
        }
        return;
    }
    const int32_t value = (int32_t)hit.cellValue;
    const int part = hit.blockPart & 0xFFFF;
    // A breakable prop needs all of these: a valid map and cell, a top three bits pattern of 100
    // in the cell value, and a part word whose flag bit is set and whose low 16 bits pass the part
    // check. Anything else falls through to a plain impact mark.
    if (hit.blockMap >= 0 && hit.blockMap < MAX_BLOCK_MAPS && hit.cell[0] >= 0 && (value & PROP_TAG_MASK) == PROP_TAG &&
        (hit.blockPart & PROP_PART_FLAG) != 0 && IsBreakablePartNumber(part)) {
        PostPropHitEvent(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2], value, part, &hit.point, &b->velocity);
        // Each part owns one bit from bit 16 upward: part 3 sets 0x80000. The event above is
        // posted with the value from before this bit was set.
        StorePropCell(hit.blockMap, hit.cell[0], hit.cell[1], hit.cell[2],
                      (CellValue)((uint32_t)value | ((uint32_t)PROP_PART_FLAG << part)));
        return;
    }
    PostImpactEvent(0, IMPACT_WORLD, &hit.point, &hit.normal);
}

void HitHuman(Bullet* b, const BestHit* best, float speed)
{
    Human* human = &humans[best->index];
    const int bone = best->element;
    const int owner = b->ownerPlayer;
    const int victim = human->playerIndex;
    // The impact effect is decided by the body value, before the head multiplier, so a hit too
    // weak to hurt the body shows none.
    int damage = BulletHumanDamage(b->mass, speed, -1);
    if (damage >= 1)
        PostImpactEvent(0, IMPACT_HUMAN, &best->point, &best->normal);
    if (bone == HEAD_BONE)
        damage = BulletHumanDamage(b->mass, speed, HEAD_BONE);
    if (IsPlayer(owner) && IsPlayer(victim))
        weaponRuleCalls.addCrimePoints(owner, victim, damage);
    if (gameMode != GAME_MODE_ELIMINATOR && IsPlayer(owner) && IsPlayer(victim) && owner != victim &&
        players[owner].corporation == players[victim].corporation)
        weaponRuleCalls.applyTeamDamage(owner, damage);
    // Protection comes after the crime points and team damage, which therefore still count the
    // full value. A protected human takes 0 damage but is still pushed, and the bullet is still
    // spent.
    if (human->protectTicks > 0)
        damage = 0;
    DamageHuman(best->index, bone, damage);
    b->life = 0;
    if (bone < 0 || bone >= HUMAN_BONE_COUNT)
        return;
    const HumanBone* hb = &human->bones[bone];
    if (!IsRigidBodyInUse(hb->bodyIndex))
        return;
    RigidBody* body = &rigidBodies[hb->bodyIndex];
    // The floor of 6 keeps light bones from being thrown too hard. At that floor a bullet of mass
    // 0.01 gives k = 0.03 / 3.01, so the bone's body gains about 1% of the bullet's velocity.
    const float boneMass = hb->mass > BONE_MIN_MASS ? hb->mass : BONE_MIN_MASS;
    const float k = 3.0f * b->mass / (0.5f * boneMass + b->mass);
    const Vec3 v = b->velocity;
    VecAddTo(&body->velocity, VecScale(v, k));
    const Vec3 r = VecSub(best->point, body->position);
    const Vec3 turn = VecMake(r.z * v.y - r.y * v.z, r.x * v.z - r.z * v.x, r.y * v.x - r.x * v.y);
    VecAddTo(&body->angularMomentum, VecScale(turn, k));
}

void HitVehicle(Bullet* b, const BestHit* best, float speed)
{
    // Same form as the human damage with a smaller scale: mass 0.016 at speed 10 gives 14.4 - 2,
    // so 12. A result of 0 is still passed on, so the vehicle rule hears of every hit.
    int damage = (int)(b->mass * (speed * VEHICLE_DAMAGE_SCALE) - DAMAGE_OFFSET);
    if (damage < 0)
        damage = 0;
    weaponRuleCalls.hitVehicle(best->index, best->part, best->glass, best->element, damage, &best->point,
                               &best->normal, &b->velocity);
    b->life = 0;
}

void HitItem(Bullet* b, const BestHit* best, const ItemGridResult* list)
{
    if (items[best->index].type == ITEM_WATERMELON)
        items[best->index].hitPoints = 0;
    // Wakes every item in the cells the bullet crossed, not just the one it struck. Apart from the
    // melon, no item loses hit points here.
    for (int k = 0; k < list->count; k++) {
        const int item = list->entries[k].item;
        if (item < 0 || item >= MAX_ITEMS)
            continue;
        items[item].asleep = 0;
        items[item].stillTicks = 0;
    }
    b->life = 0;
}

void AppendStreak(const Bullet* b)
{
    // With a full particle table the streak is dropped and the bullet itself is unaffected.
    if (particleCount >= MAX_PARTICLES)
        return;
    Particle* p = &particles[particleCount++];
    p->kind = PARTICLE_STREAK;
    p->position = b->position;
    // For a streak the velocity field holds the bullet's previous position, the other end of the
    // line, and not a speed.
    p->velocity = b->previousPosition;
    p->life = STREAK_LIFE;
    p->gravity = 0;
    p->size = bulletBallistics[b->kind].calibre;
    p->size2 = p->size;
    p->damping = STREAK_DAMPING;
}

} // namespace

// [SECTION] Update and expiry

void UpdateBullets()
{
    static ItemGridResult itemList;
    // Humans may have moved since the last update, so shapes kept from it cannot be reused.
    StartShapePass();
    for (int i = 0; i < bulletCount; i++) {
        Bullet* b = &bullets[i];
        b->previousPosition = b->position;
        // Gravity acts first, then drag, and the bullet moves by the resulting velocity. Drag
        // takes drag x speed squared off the speed: kind 0 at speed 10 loses about 0.456. The
        // damage below uses the speed after this loss.
        b->velocity.y -= b->gravity;
        const float s = VecLength(b->velocity);
        const float drag = bulletBallistics[b->kind & 3].drag;
        VecAddTo(&b->velocity, VecScale(VecNormalized(b->velocity), -drag * s * s));
        VecAddTo(&b->position, b->velocity);
        const float speed = VecLength(b->velocity);

        BestHit best = {HIT_NONE, 1.0f, {}, {}, -1, -1, -1, 0};
        // Emptied for each bullet because the list is static and would otherwise still hold the
        // previous bullet's items.
        itemList.count = 0;
        // Only the host looks for humans, vehicles and items; elsewhere a bullet can be stopped by
        // the world alone.
        if (isHost) {
            SearchHumans(b, &best);
            SearchVehicles(b, &best);
            SearchItems(b, &best, &itemList);
        }
        // The world is traced last, so traceHit still describes the world hit when HitWorld reads
        // it. If a wall is at 0.3 and a human at 0.5, resetting the kind spares the human.
        if (TraceRay(&b->previousPosition, &b->position, 1) && traceHit.fraction < best.fraction) {
            best.kind = HIT_NONE;
            if (isHost)
                HitWorld(b);
            b->position = traceHit.point;
            b->life = 0;
        }
        if (isHost) {
            switch (best.kind) {
            case HIT_HUMAN:
                HitHuman(b, &best, speed);
                StartShapePass();
                break;
            case HIT_VEHICLE:
                HitVehicle(b, &best, speed);
                StartShapePass();
                break;
            case HIT_ITEM:
                HitItem(b, &best, &itemList);
                break;
            default:
                break;
            }
        }
        AppendStreak(b);
    }
}

// A bullet that hit something has life 0 and stays in the table until this runs. UpdateBullets
// does not look at life, so a second update before this call would move the spent bullet on and
// let it hit again.
void ExpireBullets()
{
    int i = 0;
    while (i < bulletCount) {
        Bullet* b = &bullets[i];
        // A life at or above BULLET_LIFE_PERMANENT is not counted down, so such a bullet goes only
        // once a hit sets its life to 0.
        if (b->life < BULLET_LIFE_PERMANENT)
            b->life -= 1;
        if (b->life >= 1) {
            i += 1;
            continue;
        }
        // The last bullet fills the gap and i stays put, so the moved bullet is also aged in this
        // call. With three bullets and the first expiring, the third moves to index 0 and is
        // looked at next. The order of the table is not kept.
        bulletCount -= 1;
        if (i != bulletCount)
            bullets[i] = bullets[bulletCount];
    }
}

void ResetBullets()
{
    ZDClearTable(bullets, sizeof bullets);
    bulletCount = 0;
    shotCount = 0;
}
