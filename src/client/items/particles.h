// The particle table: decals, drops, sparks, fragments, glass shards and
// bullet streaks. Particles are local effects: every program makes its own
// from the game events it plays and from its bullets, moves them once per
// step, ages them in the game tick and never sends them anywhere.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/particles.h"

// Appends a particle of kind 0 (decal), 1 (drop), 2 (spark) or 5 (streak)
// with that kind's life, gravity, damping and sizes; a decal takes its
// surface normal as the velocity and sits 1/64 above the surface. Another
// kind gets only kind, position and velocity. velocity may be null (at
// rest). The index, or -1 when the table is full.
int CreateParticle(int kind, const Vec3* position, const Vec3* velocity, float size);
// Moves the live particles by one step (records are not removed here).
void UpdateParticles();
// The one bounce rule of sparks, fragments, shards and debris: the normal
// part of v comes back with `restitution` (v - (1 + restitution) vn n), the
// sideways part loses up to 0.7 |vn| (all of it when smaller), and the
// result is scaled by factor.
Vec3 BounceVelocity(const Vec3& v, const Vec3& normal, float restitution, float factor);
// The orientation rows u, v, n for a unit normal n: the helper axis is x
// when |n.y| >= 0.707, else y.
Mat3 BasisFromNormal(const Vec3& n);

// 81 spinning fragments over the face quad (corners in world space, in the
// order c0..c3) of a part that broke off a vehicle moving with
// vehicleVelocity; hit point P and direction V of the blow.
void EmitQuadFragments(const Vec3 corners[4], const Vec3* vehicleVelocity, const Vec3* hitPoint,
                       const Vec3* direction);
// Four glass shards from one face of the prop block in a cell (corners in
// cell units, the map's cell size); cell value must carry the prop tag and
// face must be a face of its block type. Always 0.
int EmitBlockParticles(int map, int x, int y, int z, uint32_t cellValue, int face, const Vec3* hitPoint,
                       const Vec3* direction);

// [SECTION] Recipes of the event player
// 128 sparks of an explosion at point.
void EmitExplosionSparks(const Vec3* point);
// The particles of an impact of the given kind (0 world: a decal along
// normal; 1 body: 16 drops; 2 metal: 8 sparks; 3: 4 drops).
void EmitImpactParticles(int impactKind, const Vec3* point, const Vec3* normal);

// The view's orientation that drops copy to face the viewer; the main loop
// sets it every frame (identity until then).
extern Mat3 effectsViewBasis;

// Clears the particle table (start-up state).
void ResetParticles();
