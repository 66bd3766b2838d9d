// The fragments of a part that breaks off a vehicle.
#pragma once

#include "foundation/math.h"

// 81 spinning fragments over the face of part `part` of vehicle v, moving
// with the vehicle and blown away from hit point P along direction V. The
// face is the type's model part when the type has a model file, else the
// part quad of its model slot with that part number (the slot's first quad
// when none has it). A vehicle, type or part outside its table makes
// nothing; so does a type whose model has no such face.
void EmitVehiclePartParticles(int v, int part, const Vec3* hitPoint, const Vec3* direction);
