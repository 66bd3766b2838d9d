// The particle table: local effects that the game tick ages and the
// renderer draws as they stand.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_PARTICLES = 16384;
// Particles with a life at or above this never count down.
constexpr int32_t PARTICLE_LIFE_PERMANENT = 0xFFFF;
// Downward speed gained per tick by everything that falls (9.8/3600).
constexpr float EFFECT_GRAVITY = 0.0027222224f;

enum ParticleKind
{
    PARTICLE_DECAL = 0,
    PARTICLE_DROP = 1,
    PARTICLE_SPARK = 2,
    PARTICLE_FRAGMENT = 3,
    PARTICLE_SHARD = 4,
    PARTICLE_STREAK = 5,
};

// A shard moves for this long after its creation, then lies still until its
// life runs out.
constexpr int32_t SHARD_LIFE = 60000;
constexpr int32_t SHARD_MOVING_TICKS = 600;

struct Particle
{
    int32_t kind;
    int32_t life;              // ticks left; PARTICLE_LIFE_PERMANENT and above never count down
    float gravity;
    Vec3 position;
    Vec3 velocity;             // a decal keeps its surface normal here
    union {
        Mat3 basis;            // rows u, v, n
        Vec3 shardPoints[3];   // the corners of a shard
    };
    Vec3 shardVelocities[3];
    union {
        Vec3 spinAxis;
        float shardRestLengths[3];
    };
    float spinSpeed;
    float damping;             // 0: a drop or fragment at rest
    float size;
    float size2;
};

// Dense: records 0 .. particleCount - 1 are live.
extern Particle particles[MAX_PARTICLES];
extern int32_t particleCount;
