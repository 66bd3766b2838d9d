// The joint solver: once per physics step it turns every permanent joint
// into a JointRow and runs 32 passes over all rows, each pass summing the
// velocity corrections of every row and applying them together; then it
// frees the one-step contacts. ExpireJoints ages joint lifetimes at the end
// of the step.
#pragma once

#include "foundation/math.h"
#include "sim/physics_node.h"

constexpr int SOLVER_PASSES = 32;
// Groups at or below this are solved; a joint with a larger group keeps its
// row as it is.
constexpr int SOLVER_MAX_GROUP = 255;

void SolveJoints();
void ExpireJoints();

// The pass the running solve is in (0 .. SOLVER_PASSES - 1), or -1 outside
// the passes. Work the passes call every time (the vehicles' wheel mounts
// and drive line) can gather what stays the same for the whole solve in
// pass 0 and keep it for the passes after.
extern int solverPass;

// Row builds of single joint kinds and the node link pass (the solver calls
// them; they are open so that tests can build and drive one row). The
// passes of the body rows are the row functions of solver_rows.h.
void BuildNodeLinkRow(int joint);
void BuildPinRow(int joint);
void BuildPointJointRow(int joint);
void BuildRotationLinkRow(int joint);
void BuildBoneJointRow(int joint);

void SolveNodeLink(int joint);

// The two-anchor part shared by point joints and bone joints. Sets the
// row's body indices and the world arms of anchorA on body a and anchorB on
// body b, and writes d = (position a + armA) - (position b + armB). Both
// bodies must be in use (an invariant check).
void BuildAnchorArms(int joint, Vec3* d);

// The node scratch of the passes: the velocity copied in at the start of a
// solve and the change summed in the current pass.
struct NodeScratch
{
    Vec3 velocity;
    Vec3 change;
};
extern NodeScratch nodeScratch[MAX_PHYSICS_NODES];
