// The vehicle records' poses and world boxes, kept from their bodies.
#pragma once

// Sets vehicle's world box (bounds) and its cell range from its pose: the
// model's drawn and collision meshes and the body's nodes about their mean,
// all carried by the rotation from the position. A type with none of these
// keeps the empty box (65536 .. -65536) and the empty range.
void ComputeVehicleBox(int vehicle);
