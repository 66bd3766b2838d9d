// The tick-state store: once a tick, the poses of every human, vehicle and
// item go into the ring slot of gameTick (render_interpolation.h), the slots
// that a jump of several ticks skipped are filled by interpolation, and the
// local view is predicted for each slot written.
#pragma once

// Stores the live state into slot gameTick & 63, fills the skipped slots
// since the last store, runs the view prediction on each, sets lastTickSlot,
// lastStoredTick and tickArrivalGap.
void StoreTickState();
// Fills slot from older (fraction 0) and newer (fraction 1) at fraction t.
void FillTickState(int slot, int older, int newer, float t);
