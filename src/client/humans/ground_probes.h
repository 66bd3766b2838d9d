// The ground along a human's way: whether he stands on a vehicle, how rough
// and how high the ground ahead is, and the height to balance at.
#pragma once

#include "collision/trace.h"

// A ground probe from `place` (the point 0.75 below its start and above its
// end) and what it left: whether it hit and traceHit after it. A later
// probe of the same human from the very same place, with nothing moved in
// between, would trace the same segment against the same world and leave
// the same.
struct GroundProbe
{
    Vec3 place;
    int hit;
    TraceHit result;
};

// The height of the ground 1.75 below the pelvis (the world or a near
// vehicle), the pelvis's own height when there is none.
float PelvisGroundHeight(int human);

// Four probes from the pelvis along the way, the first at pelvisGround (what
// PelvisGroundHeight gives): the ground's velocity and spin under the pelvis,
// the eased walking speed and ground rise. The first probe is kept in
// *first when first is not null. Always 0.
int SampleGroundAhead(int human, float pelvisGround, GroundProbe* first);

// Eight probes spaced by the balance velocity from pelvisGround (what
// PelvisGroundHeight gives): eases the balance point's height toward their
// mean plus the standing height. The second probe, when made from the
// place of *shared (not null: a probe of this human with nothing moved
// since), takes its result over instead of tracing again. Always 0.
int UpdateBalanceHeight(int human, float pelvisGround, const GroundProbe* shared);
