// The feet on the ground: each tick a foot that finds ground just below it
// gets a one-step support joint that holds it up, carries it with the ground
// and turns it toward its wanted orientation. A released jump charge starts
// the take-off here.
#pragma once

// Foot contact of side 0 (left, bone 12) or 1 (right, bone 15). Nothing
// changes when no ground lies within the probe or the shin is upside down;
// with a full joint table only the ground height is written.
void PlaceFootContact(int human, int side);

// The take-off start common to both feet: mode 3, the spin from the mouse
// sway, the gait phase, both step progresses cleared and each leg's ankle
// minus hip offset recorded. lead is the foot that goes first.
void StartJumpTakeOff(int human, int lead);
