// The ring of stored tick states that interpolation and prediction read.
#pragma once

// Copies the humans, vehicles and items into the tick-state ring slot of
// gameTick and sets lastStoredTick.
void StoreTickState();
