#pragma once

// A crowd of ragdolls for the physics: skeletons of the human code's bones,
// dead (health 0, limp joints) and lying on their backs on the floor y = 0,
// 4 units apart. The physics hash test pins the step on them and the physics
// benchmark measures it on the same bodies.

// Builds count skeletons on tables the caller has just reset: makes this
// program the host and sets the bone templates' offsets first.
void BuildRagdolls(int count);

// What the collision code would do each step: one floor contact per bone
// that reaches into the floor.
void AddRagdollFloorContacts();
