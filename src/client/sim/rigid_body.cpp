/*
 * Keeps the table of rigid bodies and the formulas linking impulses, angular momentum and velocity
 * at a point. Creation takes the lowest free record and keeps rigidBodyHighMark above each body it
 * claims. Impulses change the stored momentum, while point velocities read the stored angular
 * velocity, so ComputeAngularVelocity has to run in between for a spin change to show.
 */
#include "sim/rigid_body.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/vec3_ops.h"
#include "sim/fixed_table.h"

RigidBody rigidBodies[MAX_RIGID_BODIES];
int32_t rigidBodyHighMark = 0;

int CreateRigidBody(int kind, const Vec3* position, const Mat3* rotation, const Vec3* velocity, float mass,
                    const float inertia[3])
{
    for (int i = 0; i < MAX_RIGID_BODIES; i++) {
        RigidBody* b = &rigidBodies[i];
        if (b->inUse != 0)
            continue;
        ClearAfterInUse(b);
        b->mass = mass;
        b->inUse = 1;
        // Claiming index 5 with the mark at 5 raises it to 6; refilling a freed index 2 leaves it
        // alone.
        if (i >= rigidBodyHighMark)
            rigidBodyHighMark = i + 1;
        b->kind = kind;
        b->coefficients[0] = 0.5f;
        b->coefficients[1] = 0.25f;
        b->coefficients[2] = 0.5f;
        b->position = *position;
        b->rotation = *rotation;
        if (velocity)
            b->velocity = *velocity;
        for (int k = 0; k < 3; k++) {
            b->inertia[k] = inertia[k];
            // Inertia 4 gives 0.25. An axis with zero inertia gets 0, which avoids the division
            // and means it never contributes spin.
            b->inverseInertia[k] = inertia[k] > 0.0f ? 1.0f / inertia[k] : 0.0f;
        }
        b->minInertia = inertia[0];
        if (inertia[1] < b->minInertia)
            b->minInertia = inertia[1];
        if (inertia[2] < b->minInertia)
            b->minInertia = inertia[2];
        return i;
    }
    return -1;
}

void ApplyImpulseAtPoint(int body, const Vec3* offset, const Vec3* impulse)
{
    RigidBody* b = &rigidBodies[body];
    VecAddTo(&b->velocity, *impulse);
    // Operand order sets the sign: impulse (0,1,0) at offset (1,0,0) adds (0,0,-1).
    // angularVelocity is not touched here.
    VecAddTo(&b->angularMomentum, VecCross(*impulse, *offset));
}

void GetPointVelocity(Vec3* out, int body, const Vec3* offset)
{
    const RigidBody* b = &rigidBodies[body];
    *out = VecAdd(b->velocity, VecCross(*offset, b->angularVelocity));
}

void ComputeAngularVelocity(Vec3* w, const Vec3* angularMomentum, const Mat3* rotation,
                            const float inverseInertia[3])
{
    Vec3 sum{0.0f, 0.0f, 0.0f};
    // Each pass projects the momentum on one body axis and scales it by that axis's inverse
    // inertia. With an identity rotation, momentum (2,0,0) and inverse inertia 0.5 on the first
    // axis give (1,0,0).
    for (int k = 0; k < 3; k++) {
        const Vec3 row = Mat3Row(*rotation, k);
        sum = VecAdd(sum, VecScale(row, inverseInertia[k] * VecDot(*angularMomentum, row)));
    }
    *w = sum;
}

void RescanRigidBodyHighMark()
{
    int b = MAX_RIGID_BODIES;
    // Testing b > 0 first stops an empty table from reading index -1; the mark then becomes 0.
    while (b > 0 && rigidBodies[b - 1].inUse == 0)
        b--;
    rigidBodyHighMark = b;
}

bool RigidBodyHighMarkHolds()
{
    // The range check comes first because the loop indexes from the mark. A mark higher than
    // necessary still passes.
    if (rigidBodyHighMark < 0 || rigidBodyHighMark > MAX_RIGID_BODIES)
        return false;
    for (int b = rigidBodyHighMark; b < MAX_RIGID_BODIES; b++)
        if (rigidBodies[b].inUse != 0)
            return false;
    return true;
}

void ResetRigidBodies()
{
    ZDClearTable(rigidBodies, sizeof(rigidBodies));
    rigidBodyHighMark = 0;
}
