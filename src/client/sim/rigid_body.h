// Rigid bodies: human bones, vehicle bodies and parts, and items, moved by
// the physics step and corrected by the joint solver.
//
// Sign convention of every angular quantity (the mirror of the usual
// right-hand rule; all physics formulas depend on it):
//   velocity of a body point at world arm r        v + r x w
//   impulse J applied at world arm r               v += J, L += J x r
//   angular velocity from angular momentum         w = sum_k invI_k (L . R_k) R_k
// where R_k are the rotation's rows (the body axes in world space).
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_RIGID_BODIES = 8192;

// RigidBody.kind values (the owner's kind).
constexpr int32_t BODY_HUMAN_BONE = 0;
constexpr int32_t BODY_VEHICLE = 1;
constexpr int32_t BODY_VEHICLE_PART = 2;
constexpr int32_t BODY_ITEM = 3;

struct RigidBody
{
    int32_t inUse;
    int32_t kind;
    int32_t resting;               // non-zero: not integrated
    int32_t owner;                 // Human (kind 0) or Item (kind 3) index
    int32_t ownerPart;             // bone number for kind 0
    float mass;
    Vec3 position;                 // centre of mass
    Vec3 velocity;                 // units per tick
    Vec3 velocityChange;           // solver accumulator of the current pass
    Mat3 rotation;                 // rows = the body's axes
    Vec3 angularMomentum;
    Vec3 angularVelocity;
    Vec3 angularMomentumChange;    // solver accumulator of the current pass
    float inertia[3];
    float inverseInertia[3];       // 1 / inertia, 0 where inertia <= 0
    float minInertia;              // smallest of the three inertia values
    float coefficients[3];         // 0.5, 0.25, 0.5 unless the creator changes them
    float scrape;                  // sliding of world contacts in the last solve
};

extern RigidBody rigidBodies[MAX_RIGID_BODIES];

// No body at or above this index is in use, so that the per-step walks stop
// there. A creation raises it; frees leave it (it stays a bound) until the
// integrate stage, which walks below it anyway, lowers it to one past the
// highest body in use; the reset clears it. Code that writes in-use words by
// other means (a table copied back) calls RescanRigidBodyHighMark.
extern int32_t rigidBodyHighMark;

// Finds the high mark anew from the whole table, after a copy back.
void RescanRigidBodyHighMark();

// True when no body at or above the high mark is in use (a whole-table check
// for the debug checks and tests).
bool RigidBodyHighMarkHolds();

// 1 when b names a body in use.
inline bool IsRigidBodyInUse(int b)
{
    return b >= 0 && b < MAX_RIGID_BODIES && rigidBodies[b].inUse;
}

// Claims a body. velocity may be null (the body starts at rest). Returns the
// index or -1 when all bodies are in use. The caller sets owner/ownerPart.
int CreateRigidBody(int kind, const Vec3* position, const Mat3* rotation, const Vec3* velocity, float mass,
                    const float inertia[3]);

// v += impulse; L += impulse x offset (no division by the mass). The body
// index must be a body in use (0..MAX_RIGID_BODIES-1).
void ApplyImpulseAtPoint(int body, const Vec3* offset, const Vec3* impulse);

// out = v + offset x w.
void GetPointVelocity(Vec3* out, int body, const Vec3* offset);

// w = sum over k of inverseInertia[k] (L . R_k) R_k, summed in axis order.
void ComputeAngularVelocity(Vec3* w, const Vec3* angularMomentum, const Mat3* rotation,
                            const float inverseInertia[3]);

void ResetRigidBodies();
