// Bullets in flight, a dense table that the renderer draws as it stands.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_BULLETS = 16384;
constexpr int32_t BULLET_LIFE = 600;
// Lives at or above this never count down.
constexpr int32_t BULLET_LIFE_PERMANENT = 0x10000;
constexpr int BULLET_KIND_COUNT = 4;

struct Bullet
{
    int32_t kind;              // 0..3
    int32_t life;              // ticks left; 0 after a hit
    int32_t ownerPlayer;       // credited with hits; -1 none
    float mass;
    float gravity;
    Vec3 position;
    Vec3 previousPosition;     // this tick's segment runs from here to position
    Vec3 velocity;             // units per tick
    Vec3 basis[3];             // third axis = the reversed flight direction
};

// The flight values of a bullet kind.
struct BulletBallistics
{
    float mass;
    float drag;                // speed lost per tick = drag x speed^2
    float calibre;
};

extern const BulletBallistics bulletBallistics[BULLET_KIND_COUNT];

// Dense: records 0 .. bulletCount - 1 fly.
extern Bullet bullets[MAX_BULLETS];
extern int32_t bulletCount;
// Every bullet ever made since the reset (the server's statistics).
extern int32_t shotCount;
