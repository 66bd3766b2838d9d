// The ground along a human's way: whether he stands on a vehicle, how rough
// and how high the ground ahead is, and the height to balance at.
#pragma once

// Four probes from the pelvis along the way: the ground's velocity and spin
// under the pelvis, the eased walking speed and ground rise. Always 0.
int SampleGroundAhead(int human);

// Eight probes spaced by the balance velocity: eases the balance point's
// height toward their mean plus the standing height. Always 0.
int UpdateBalanceHeight(int human);
