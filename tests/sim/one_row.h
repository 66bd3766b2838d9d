// One pass of one built joint row on the body records: the motion of the
// row's bodies is copied out of their records, the row's arithmetic runs on
// the copies as the solver's passes run it on their packed motion, and the
// pass accumulators (and a world contact's scrape) go back into the records.
// A row on one body twice gets one copy for both.
#pragma once

#include "sim/bone_row_batch.h"
#include "sim/contact_row_batch.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "sim/solver_rows.h"

inline SolverMotion MotionOfRecord(const RigidBody& body)
{
    return SolverMotion{body.velocity, 0.0f, body.angularVelocity, 0.0f, body.velocityChange, 0.0f,
                        body.angularMomentumChange, 0.0f};
}

inline void SolveOneRow(int j)
{
    using namespace solver_rows;
    const Joint& joint = joints[j];
    const JointRow& row = jointRows[j];
    if (joint.kind != JOINT_PIN && joint.kind != JOINT_WORLD_CONTACT && joint.kind != JOINT_BODY_CONTACT &&
        joint.kind != JOINT_POINT && joint.kind != JOINT_ROTATION_LINK && joint.kind != JOINT_BONE &&
        joint.kind != JOINT_SUPPORT)
        return;
    int a = row.indexA;
    int b = row.indexB;
    if (joint.kind == JOINT_SUPPORT)
        a = b = joint.bodyA;
    if (joint.kind == JOINT_PIN || joint.kind == JOINT_WORLD_CONTACT)
        b = a;
    SolverMotion motion[2] = {MotionOfRecord(rigidBodies[a]), MotionOfRecord(rigidBodies[b])};
    SolverMotion* ma = &motion[0];
    SolverMotion* mb = a == b ? &motion[0] : &motion[1];
    switch (joint.kind) {
    case JOINT_PIN:
        SolvePinRow(row, ma);
        break;
    case JOINT_WORLD_CONTACT:
        SolveWorldContactRow(row, ma, &rigidBodies[a].scrape);
        break;
    case JOINT_BODY_CONTACT:
        SolveBodyContactRow(row, ma, mb);
        break;
    case JOINT_POINT:
        SolveAnchorPairRow(row, row.direction, ma, mb);
        break;
    case JOINT_ROTATION_LINK:
        SolveRotationLinkRow(row, joint.angularLimit, ma, mb);
        break;
    case JOINT_BONE:
        SolveBoneJointRow(row, joint.angularLimit, ma, mb);
        break;
    case JOINT_SUPPORT:
        SolveSupportJointRow(joint, ma);
        break;
    default:
        return;
    }
    rigidBodies[a].velocityChange = ma->velocityChange;
    rigidBodies[a].angularMomentumChange = ma->angularMomentumChange;
    rigidBodies[b].velocityChange = mb->velocityChange;
    rigidBodies[b].angularMomentumChange = mb->angularMomentumChange;
}

// A batch of one plain bone joint row, the way the solver's passes take such
// a row, on the body records.
inline void SolveBoneBatchOfOne(int j)
{
    static SolverMotion motion[MAX_RIGID_BODIES];
    const int bodies[2] = {jointRows[j].indexA, jointRows[j].indexB};
    for (int b : bodies)
        motion[b] = MotionOfRecord(rigidBodies[b]);
    BoneRowBatch batch;
    const int32_t rows[1] = {j};
    PackBoneRowBatch(&batch, rows, 1);
    SolveBoneRowBatch(batch, motion);
    for (int b : bodies) {
        rigidBodies[b].velocityChange = motion[b].velocityChange;
        rigidBodies[b].angularMomentumChange = motion[b].angularMomentumChange;
    }
}

// A batch of one world contact row, the way the solver's passes take such a
// row, on the body record (its scrape included).
inline void SolveContactBatchOfOne(int j)
{
    static SolverMotion motion[MAX_RIGID_BODIES];
    static float scrape[MAX_RIGID_BODIES];
    const int b = jointRows[j].indexA;
    motion[b] = MotionOfRecord(rigidBodies[b]);
    scrape[b] = rigidBodies[b].scrape;
    ContactRowBatch batch;
    const int32_t rows[1] = {j};
    PackContactRowBatch(&batch, rows, 1);
    SolveContactRowBatch(batch, motion, scrape);
    rigidBodies[b].velocityChange = motion[b].velocityChange;
    rigidBodies[b].angularMomentumChange = motion[b].angularMomentumChange;
    rigidBodies[b].scrape = scrape[b];
}
