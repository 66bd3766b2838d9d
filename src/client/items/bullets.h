// Bullets in flight: a dense table moved once per tick along a ballistic
// path; on the hosting program their hits damage humans, vehicles, items and
// props. On clients they are visual and stop only at the world.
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

// Appends a bullet of kind 0..3 (life 600, its frame from the velocity);
// -1 when the table is full or the kind is unknown.
int CreateBullet(int kind, const Vec3* position, const Vec3* velocity, int ownerPlayer);
// Moves the bullets of this step and resolves their hits.
void UpdateBullets();
// Ages the bullets and removes the dead ones (the last record moves into
// the hole and is aged in the same pass).
void ExpireBullets();
// The damage of a bullet hit on a human: trunc(mass x speed x 330 - 2),
// never below 0, multiplied for a head hit (bone 3) by 2 below 10, by 3
// from 10 to 24 and by 4 from 25.
int BulletHumanDamage(float mass, float speed, int bone);

// Empties the table and the shot count.
void ResetBullets();
