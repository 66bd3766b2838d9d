// Bullets in flight: a dense table moved once per tick along a ballistic
// path; on the hosting program their hits damage humans, vehicles, items and
// props. On clients they are visual and stop only at the world.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/bullets.h"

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
