// Bullets in flight.
#pragma once

// Moves the bullets of this step and resolves their hits.
void UpdateBullets();
// Frees the bullets whose flight has ended.
void ExpireBullets();
