// The ground along a human's way: whether he stands on a vehicle, how rough
// and how high the ground ahead is, and the height to balance at.
#pragma once

// The height of the ground 1.75 below the pelvis (the world or a near
// vehicle), the pelvis's own height when there is none.
float PelvisGroundHeight(int human);

// Four probes from the pelvis along the way, the first at pelvisGround (what
// PelvisGroundHeight gives): the ground's velocity and spin under the pelvis,
// the eased walking speed and ground rise. Always 0.
int SampleGroundAhead(int human, float pelvisGround);

// Eight probes spaced by the balance velocity from pelvisGround (what
// PelvisGroundHeight gives): eases the balance point's height toward their
// mean plus the standing height. Always 0.
int UpdateBalanceHeight(int human, float pelvisGround);
