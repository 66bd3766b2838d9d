// The particle table: sparks, marks, blood and glass shards.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_PARTICLES = 16384;
// Particles with a life at or above this never count down.
constexpr int32_t PARTICLE_LIFE_PERMANENT = 0xFFFF;

struct Particle
{
    int32_t kind;
    int32_t life;              // ticks left; PARTICLE_LIFE_PERMANENT and above never count down
    float gravity;
    Vec3 position;
    Vec3 velocity;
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
    float damping;
    float size;
    float size2;
};

// Dense: records 0 .. particleCount - 1 are live.
extern Particle particles[MAX_PARTICLES];
extern int32_t particleCount;

// Moves the live particles by one step.
void UpdateParticles();

// Clears the particle table (start-up state).
void ResetParticles();
