// A segment thickened by a radius against the body of one human: sixteen
// capsules, one per bone, from the bone templates.
#pragma once

#include "foundation/math.h"
#include "records/human.h"

// What a trace against one human takes from his bones, worked out once:
// each bone's capsule axis ends and the box that holds every capsule grown
// by the trace's radius (boxed 0 when a reach is no plain number and the
// box must not reject). Valid while his bones and the templates stay put.
struct HumanTraceShape
{
    Vec3 ends[HUMAN_BONE_COUNT][2];
    float low[4];
    float high[4];
    int32_t boxed;
    float radius;
};

// 1 when p0->p1 widened by radius meets a bone's capsule: traceHit gets the
// closest point of the segment to the nearest-along bone's axis, the unit
// normal from it towards the axis, its fraction and the bone in nodes[0].
int TraceHuman(int human, const Vec3* p0, const Vec3* p1, float radius);

// The shape of human for traces of this radius.
void ShapeHumanForTrace(HumanTraceShape* shape, int human, float radius);
// TraceHuman against a shape: the same answer as TraceHuman of its human
// and radius while his bones have not moved since the shape was made.
int TraceHumanShape(const HumanTraceShape* shape, const Vec3* p0, const Vec3* p1);
