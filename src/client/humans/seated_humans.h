// Humans seated in vehicles.
#pragma once

// Rebuilds the pose of every human seated in a vehicle.
void PlaceSeatedHumans();
