// The one reset of the simulation core.
#pragma once

// Every table and global of the simulation core back to the start-up state:
// the entity tables and state words (ResetSimTables), the event ring, the
// game tick's clock, replay and screen values, the item grid, the solo
// building's name and the physics stage hook.
void ResetSimState();
