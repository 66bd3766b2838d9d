// The on-foot part of the human tick: jump charge, foot contacts, the
// take-off start on both feet, world contacts and impact harm of the other
// bones, and the pushes and hits of nearby vehicles.
#pragma once

// The whole on-foot step of one human in use.
void UpdateOnFoot(int human);

// Pushes the human's bones (all but the feet) out of the vehicle; a hard
// enough hit takes 120 health per bone.
void CollideHumanWithVehicle(int human, int vehicle);
