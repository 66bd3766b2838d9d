// Particles: creation, the per-step motion of each kind, the countdown, the
// two emitters (vehicle part fragments, glass shards of a prop block) and
// the particle recipes of the event player.
//
// [SECTION] Table and creation
// [SECTION] Motion
// [SECTION] Emitters
// [SECTION] Recipes of the event player
#include "items/particles.h"

#include <cmath>

#include "collision/trace.h"
#include "collision/trace_ray.h"
#include "foundation/clear_table.h"
#include "foundation/game_random.h"
#include "foundation/random.h"
#include "foundation/vec3_ops.h"
#include "world/block_map.h"
#include "world/block_types.h"

Particle particles[MAX_PARTICLES];
int32_t particleCount;
// Copied into a drop's basis on each step it flies freely; the identity until something else sets
// it.
Mat3 effectsViewBasis = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

namespace {

// Factor per tick: over 60 ticks of free flight a spark keeps 0.975^60, about 22%, of its
// horizontal speed.
constexpr float SPARK_DAMPING = 0.975f;
constexpr float DROP_DAMPING = 0.9975f;
constexpr float STREAK_DAMPING = 0.875f;
constexpr int32_t SPARK_LIFE = 60;
constexpr int32_t STREAK_LIFE = 3;
// Kept off the surface so the next trace does not start inside it.
constexpr float SURFACE_GAP = 1.0f / 64.0f;
constexpr float SHARD_SURFACE_GAP = 1.0f / 512.0f;
constexpr float BOUNCE_RESTITUTION = 0.125f;
constexpr float BOUNCE_FACTOR = 0.9375f;
constexpr float SHARD_BOUNCE_FACTOR = 0.875f;
constexpr float SHARD_SPRING = 0.125f;
constexpr float SHARD_DAMPER = 0.25f;
// A fragment turns only above this spin per tick.
constexpr double FRAGMENT_MIN_SPIN = 1.0 / 240.0;
constexpr double BASIS_HELPER_LIMIT = 0.707;
constexpr double SIDEWAYS_LOSS = 0.7;
// The top three bits of a cell value must read 100 for a prop; the low 16 bits then give the block
// type.
constexpr uint32_t PROP_TAG_MASK = 0xE0000000u;
constexpr uint32_t PROP_TAG = 0x80000000u;
constexpr uint32_t BLOCK_TYPE_MASK = 0xFFFFu;
constexpr int FRAGMENT_GRID = 8;   // 9 x 9 points
constexpr int EXPLOSION_SPARKS = 128;
constexpr int BODY_HIT_DROPS = 16;
constexpr int METAL_HIT_SPARKS = 8;
constexpr int SMALL_BODY_HIT_DROPS = 4;

// The damped move of sparks, drops and fragments: gravity before damping.
void DampedMove(Particle* p)
{
    // Velocities are per tick, so no time step appears. With gravity taken first, a long fall
    // levels off at gravity * d / (1 - d): 39 times gravity for a spark, 399 for a drop.
    const float d = p->damping;
    p->velocity.x *= d;
    p->velocity.y = (p->velocity.y - p->gravity) * d;
    p->velocity.z *= d;
    VecAddTo(&p->position, p->velocity);
}

// Claims the next record and returns its index, or -1 with the count unchanged when the table is
// full. The record is not cleared, so the caller must write each field its kind uses.
int AppendParticle()
{
    if (particleCount >= MAX_PARTICLES)
        return -1;
    return particleCount++;
}

// One spark or drop of an event, written with the event's own values.
void AppendFalling(int kind, const Vec3* point, float range, float minimum, int32_t life, float size, float size2,
                   float damping)
{
    const int i = AppendParticle();
    if (i < 0)
        return;
    Particle* p = &particles[i];
    p->kind = kind;
    p->position = *point;
    ZDRandomVec3(&p->velocity, range, minimum);
    p->life = life;
    p->size = size;
    p->size2 = size2;
    p->gravity = EFFECT_GRAVITY;
    p->damping = damping;
}

void AppendSparks(int count, const Vec3* point, float range, float minimum)
{
    for (int k = 0; k < count && particleCount < MAX_PARTICLES; k++) {
        const float size = 1.0f / 64.0f + (float)(vl_rand() & 31) / 4096.0f;
        AppendFalling(PARTICLE_SPARK, point, range, minimum, SPARK_LIFE, size, size, SPARK_DAMPING);
    }
}

void AppendDrops(int count, const Vec3* point)
{
    for (int k = 0; k < count && particleCount < MAX_PARTICLES; k++) {
        // One random number feeds both sizes, which keeps size2 at twice size: r = 63 gives about
        // 0.031 and 0.062.
        const int r = vl_rand() & 63;
        AppendFalling(PARTICLE_DROP, point, 1.0f / 30.0f, 1.0f / 120.0f, PARTICLE_LIFE_PERMANENT,
                      1.0f / 64.0f + (float)r / 4096.0f, 1.0f / 32.0f + (float)r / 2048.0f, DROP_DAMPING);
    }
}

} // namespace

// [SECTION] Table and creation

Vec3 BounceVelocity(const Vec3& v, const Vec3& n, float restitution, float factor)
{
    // n must have unit length; vn is negative when moving into the surface. The normal part is
    // reversed and scaled by restitution, while the sideways part loses up to 0.7 * |vn| and
    // vanishes if it is smaller than that. With v = (3, -2, 0), n = (0, 1, 0), restitution 0.125
    // and factor 0.9375: vn = -2, the sideways loss is 1.4, kept is (1.6, 0.25, 0) and the result
    // about (1.5, 0.234, 0).
    const float vn = VecDot(v, n);
    Vec3 t = VecSub(v, VecScale(n, vn));
    const float tLength = VecLength(t);
    const float allowed = (float)(SIDEWAYS_LOSS * std::fabs(vn));
    if (tLength > allowed)
        t = VecScale(t, allowed / tLength);
    const Vec3 kept = VecSub(VecSub(v, VecScale(n, (1.0f + restitution) * vn)), t);
    return VecScale(kept, factor);
}

Mat3 BasisFromNormal(const Vec3& n)
{
    // The helper must not be nearly parallel to n, or the cross product would shrink towards zero
    // and give no usable direction. For n = (0, 1, 0) the x axis is taken, giving u = (0, 0, 1)
    // and v = (1, 0, 0).
    const Vec3 helper = std::fabs((double)n.y) >= BASIS_HELPER_LIMIT ? VecMake(1, 0, 0) : VecMake(0, 1, 0);
    const Vec3 u = VecNormalized(VecCross(helper, n));
    const Vec3 v = VecNormalized(VecCross(n, u));
    return Mat3{{u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z}};
}

// For a decal, velocity carries the surface normal. A null velocity counts as zero. A kind without
// a case gets only kind, position and velocity; its other fields keep what the slot held before.
int CreateParticle(int kind, const Vec3* position, const Vec3* velocity, float size)
{
    const int i = AppendParticle();
    if (i < 0)
        return -1;
    Particle* p = &particles[i];
    p->kind = kind;
    p->position = *position;
    p->velocity = velocity != nullptr ? *velocity : VecMake(0, 0, 0);
    switch (kind) {
    case PARTICLE_DECAL: {
        // UpdateParticles has no case for decals, so the normal left in velocity never moves them.
        const Vec3 n = VecNormalized(p->velocity);
        p->life = PARTICLE_LIFE_PERMANENT;
        p->gravity = 0;
        p->damping = 0;
        p->size = size;
        p->size2 = size;
        p->basis = BasisFromNormal(n);
        VecAddTo(&p->position, VecScale(n, SURFACE_GAP));
        break;
    }
    case PARTICLE_DROP:
        p->life = PARTICLE_LIFE_PERMANENT;
        p->gravity = EFFECT_GRAVITY;
        p->damping = DROP_DAMPING;
        p->size = 0.25f * size;
        p->size2 = 0.5f * size;
        break;
    case PARTICLE_SPARK:
        p->life = SPARK_LIFE;
        p->gravity = EFFECT_GRAVITY;
        p->damping = SPARK_DAMPING;
        p->size = size;
        p->size2 = size;
        break;
    case PARTICLE_STREAK:
        p->life = STREAK_LIFE;
        p->gravity = 0;
        p->damping = STREAK_DAMPING;
        p->size = size;
        p->size2 = size;
        break;
    default:
        break;
    }
    return i;
}

// [SECTION] Motion

namespace {

// Moves the corners as three separate points, each with its own trace and bounce, then lets
// springs along the edges pull the triangle back into shape.
void StepShard(Particle* p)
{
    for (int k = 0; k < 3; k++) {
        Vec3* corner = &p->shardPoints[k];
        Vec3* velocity = &p->shardVelocities[k];
        velocity->y -= p->gravity;
        const Vec3 previous = *corner;
        VecAddTo(corner, *velocity);
        if (TraceRay(&previous, corner, 0)) {
            const Vec3 n = traceHit.normal;
            *corner = VecAdd(traceHit.point, VecScale(n, SHARD_SURFACE_GAP));
            *velocity = BounceVelocity(*velocity, n, BOUNCE_RESTITUTION, SHARD_BOUNCE_FACTOR);
        }
    }
    // Taken before any spring acts, so the damper on each edge sees the same velocities whatever
    // the order of the edges.
    Vec3 copies[3] = {p->shardVelocities[0], p->shardVelocities[1], p->shardVelocities[2]};
    for (int k = 0; k < 3; k++) {
        const int j = (k + 1) % 3;
        const Vec3 d = VecSub(p->shardPoints[j], p->shardPoints[k]);
        const float length = VecLength(d);
        const Vec3 e = length > 0 ? VecScale(d, 1.0f / length) : VecMake(0, 0, 0);
        const float stretch = length - p->shardRestLengths[k];
        // Positive g draws the two ends together: a stretch of 0.08 with no relative speed gives
        // 0.01, added to corner k and taken from corner j, so the sum of the velocities stays the
        // same.
        const float g = SHARD_SPRING * stretch + SHARD_DAMPER * VecDot(VecSub(copies[j], copies[k]), e);
        VecAddTo(&p->shardVelocities[k], VecScale(e, g));
        VecSubFrom(&p->shardVelocities[j], VecScale(e, g));
    }
}

void StepDropOrFragment(Particle* p)
{
    const Vec3 previous = p->position;
    DampedMove(p);
    if (p->kind == PARTICLE_FRAGMENT && (double)p->spinSpeed > FRAGMENT_MIN_SPIN)
        ZDRotateMat3(&p->basis, &p->spinAxis, p->spinSpeed);
    if (!TraceRay(&previous, &p->position, 0)) {
        if (p->kind == PARTICLE_DROP)
            p->basis = effectsViewBasis;
        return;
    }
    const Vec3 n = traceHit.normal;
    p->position = VecAdd(traceHit.point, VecScale(n, SURFACE_GAP));
    // Fragments bounce off walls and ceilings but settle on a surface that faces upwards at all; a
    // drop settles on whatever it hits.
    if (p->kind == PARTICLE_FRAGMENT && n.y <= 0) {
        p->velocity = BounceVelocity(p->velocity, n, BOUNCE_RESTITUTION, BOUNCE_FACTOR);
        return;
    }
    // Damping 0 marks the particle as settled: UpdateParticles then skips it, so it stays where it
    // landed.
    p->velocity = VecMake(0, 0, 0);
    p->damping = 0;
    p->life = 0;
}

} // namespace

void UpdateParticles()
{
    for (int i = 0; i < particleCount; i++) {
        Particle* p = &particles[i];
        switch (p->kind) {
        case PARTICLE_SPARK: {
            const Vec3 previous = p->position;
            DampedMove(p);
            if (TraceRay(&previous, &p->position, 0)) {
                const Vec3 n = traceHit.normal;
                p->position = VecAdd(traceHit.point, VecScale(n, SURFACE_GAP));
                p->velocity = BounceVelocity(p->velocity, n, BOUNCE_RESTITUTION, BOUNCE_FACTOR);
            }
            break;
        }
        case PARTICLE_SHARD:
            // life is only compared here, not lowered: as it counts down from SHARD_LIFE, a shard
            // moves for its first SHARD_MOVING_TICKS and then keeps its place.
            if (p->life > SHARD_LIFE - SHARD_MOVING_TICKS)
                StepShard(p);
            break;
        case PARTICLE_DROP:
        case PARTICLE_FRAGMENT:
            if (p->damping > 0)
                StepDropOrFragment(p);
            break;
        default:
            break;
        }
    }
}

// [SECTION] Emitters

void EmitQuadFragments(const Vec3 corners[4], const Vec3* vehicleVelocity, const Vec3* hitPoint,
                       const Vec3* direction)
{
    // Covers the quad with up to 81 fragments, interpolating between edge 0-3 and edge 1-2. All
    // share the quad's basis; if the table fills up, those already made remain.
    const Vec3 n = VecNormalized(VecCross(VecSub(corners[2], corners[0]), VecSub(corners[1], corners[0])));
    const Mat3 basis = BasisFromNormal(n);
    for (int a = 0; a <= FRAGMENT_GRID; a++) {
        const float ta = (float)a / (float)FRAGMENT_GRID;
        const Vec3 start = VecAdd(corners[0], VecScale(VecSub(corners[3], corners[0]), ta));
        const Vec3 end = VecAdd(corners[1], VecScale(VecSub(corners[2], corners[1]), ta));
        for (int b = 0; b <= FRAGMENT_GRID; b++) {
            const int i = AppendParticle();
            if (i < 0)
                return;
            const float tb = (float)b / (float)FRAGMENT_GRID;
            const Vec3 x = VecAdd(start, VecScale(VecSub(end, start), tb));
            Particle* p = &particles[i];
            p->kind = PARTICLE_FRAGMENT;
            p->position = x;
            Vec3 random;
            ZDRandomVec3(&random, 1.0f / 120.0f, 1.0f / 480.0f);
            const Vec3 away = VecSub(x, *hitPoint);
            // The push along direction is 1/16 at the hit point, 1/32 at a distance of 0.125, and
            // bottoms out at 1/512 from about 0.242 outwards.
            const float w = std::fmax(1.0f - 4.0f * VecLength(away), 1.0f / 32.0f) / 16.0f;
            p->velocity = VecAdd(VecAdd(VecAdd(*vehicleVelocity, random), VecScale(away, 1.0f / 32.0f)),
                                 VecScale(*direction, w));
            p->life = PARTICLE_LIFE_PERMANENT;
            p->size = 1.0f / 16.0f;
            p->gravity = EFFECT_GRAVITY;
            p->damping = DROP_DAMPING;
            p->basis = basis;
            Vec3 axis;
            axis.x = (float)(vl_rand() & 255) / 512.0f - 0.25f;
            axis.y = (float)(vl_rand() & 255) / 512.0f - 0.25f;
            axis.z = (float)(vl_rand() & 255) / 512.0f - 0.25f;
            p->spinAxis = VecNormalized(axis);
            p->spinSpeed = (float)(vl_rand() & 255) / 1024.0f - 0.125f;
        }
    }
}

int EmitBlockParticles(int map, int x, int y, int z, uint32_t cellValue, int face, const Vec3* hitPoint,
                       const Vec3* direction)
{
    // The map, face and cell come from a datagram on clients: all checked.
    if ((cellValue & PROP_TAG_MASK) != PROP_TAG || map < 0 || map >= MAX_BLOCK_MAPS || face < 0)
        return 0;
    const BlockType* type = &blockTypes[cellValue & BLOCK_TYPE_MASK];
    if (face >= type->partCount || type->parts == nullptr)
        return 0;
    const float cellSize = blockMaps[map].cellSize;
    const Vec3 cell = VecMake((float)x, (float)y, (float)z);
    // Part corners are in cell units relative to the cell, so its coordinates are added before
    // scaling by the cell size.
    Vec3 c[4];
    for (int k = 0; k < 4; k++)
        c[k] = VecScale(VecAdd(type->parts[face].corners[k], cell), cellSize);
    // Each row is one side of the quad; the hit point becomes the third corner, so the four
    // triangles fan out from it.
    const Vec3 shards[4][2] = {{c[3], c[2]}, {c[2], c[1]}, {c[1], c[0]}, {c[0], c[3]}};
    for (int s = 0; s < 4; s++) {
        const int i = AppendParticle();
        if (i < 0)
            return 0;
        Particle* p = &particles[i];
        p->kind = PARTICLE_SHARD;
        p->shardPoints[0] = shards[s][0];
        p->shardPoints[1] = shards[s][1];
        p->shardPoints[2] = *hitPoint;
        if (s == 2)
            p->shardPoints[2].y -= 0.0625f;
        p->shardVelocities[0] = VecMake(0, 0, 0);
        p->shardVelocities[1] = VecMake(0, 0, 0);
        // Only the corner at the hit point starts with speed; apart from gravity, the other two
        // are dragged along by the springs.
        p->shardVelocities[2] = VecScale(*direction, 1.0f / 64.0f);
        // Measured from the starting shape, so the shard begins without tension. The order 0-1,
        // 1-2, 2-0 must match the edges StepShard walks.
        p->shardRestLengths[0] = VecLength(VecSub(p->shardPoints[0], p->shardPoints[1]));
        p->shardRestLengths[1] = VecLength(VecSub(p->shardPoints[1], p->shardPoints[2]));
        p->shardRestLengths[2] = VecLength(VecSub(p->shardPoints[2], p->shardPoints[0]));
        p->life = SHARD_LIFE;
        p->size = 0.25f;
        p->gravity = EFFECT_GRAVITY;
        p->damping = DROP_DAMPING;
    }
    return 0;
}

// [SECTION] Recipes of the event player

void EmitExplosionSparks(const Vec3* point)
{
    AppendSparks(EXPLOSION_SPARKS, point, 1.0f / 15.0f, 1.0f / 3.0f);
}

void EmitImpactParticles(int impactKind, const Vec3* point, const Vec3* normal)
{
    switch (impactKind) {
    case 0:
        // The normal goes in as the velocity, as CreateParticle expects for a decal; the size runs
        // from 1/32 to about 0.0615.
        CreateParticle(PARTICLE_DECAL, point, normal, 1.0f / 32.0f + (float)(vl_rand() & 31) / 1024.0f);
        break;
    case 1:
        AppendDrops(BODY_HIT_DROPS, point);
        break;
    case 2:
        AppendSparks(METAL_HIT_SPARKS, point, 1.0f / 30.0f, 1.0f / 120.0f);
        break;
    case 3:
        AppendDrops(SMALL_BODY_HIT_DROPS, point);
        break;
    default:
        break;
    }
}

void ResetParticles()
{
    ZDClearTable(particles, sizeof particles);
    particleCount = 0;
    effectsViewBasis = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}
