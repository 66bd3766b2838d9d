// Explosions: the blast of a grenade on the humans around it.
#pragma once

// Pelvis within 4 units (squared distance < 16): a kill credited to the
// item's owner. Pelvis within 8 units (squared distance < 64): every bone of
// the human is thrown outward by 0.013183594 (8 - d)^2 max(8 / (m + 8),
// 0.125), d being the bone's own distance. Humans only.
void ExplodeItem(int item);
