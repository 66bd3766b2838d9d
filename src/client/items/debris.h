// Debris: shell casings and chips that tumble, bounce and, once they lie
// still on a floor, are baked into one of two static vertex lists.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/debris.h"

// Appends a piece (velocity may be null) with a random spin; -1 when the
// table has been filled since the reset.
int CreateDebris(int kind, const Vec3* position, const Vec3* velocity, const Mat3* rotation);
// Moves the flying debris and bakes what came to rest into the settled lists.
void UpdateDebris();

// [SECTION] Recipes of the event player
// The casing of a shot: at the gun's position one tick back, thrown to the
// gun's right and up.
void EmitShotCasing(const Vec3* point, const Mat3* gunRotation, const Vec3* gunVelocity);
// Three chips of a world hit, thrown off the surface normal.
void EmitImpactChips(const Vec3* point, const Vec3* normal);

// Points debrisShapes at the built casing and chip models (casingModels[0],
// debrisModels[1]); called once the start-up models are built.
void TakeDebrisShapes();
// Empties the table and both settled lists.
void ResetDebris();
