// The drawn models of the vehicle types. Every type has a vehicle model
// (vehicleModelSlots, drawn for Vehicle records) and a traffic model
// (trafficModelSlots, drawn for traffic cars without a vehicle of their own).
// A type whose shape is defined in code (its VehicleType body definition)
// gets both from the body; a type with a model file gets both from its
// loaded VehicleModel. Every model here is finished flat.
//
// Texture spots (the same u, v on the three corners of a triangle): (16.5, 0)
// the car's colour column, (0, 1) the back of the last body quad and model
// faces of kind 1, (0.09375, 0.09375) model faces of kind 2, (0.75, 1) part
// quads and model panels in the traffic model, (0.75, 0) the upward faces of
// the train, (1, 0) the two boxes of type 1.
#pragma once

struct ConvexHull;


// The vehicle model of a code-built type, centred on the mean of its nodes
// (kept in the slot's centre): its triangles and quads except part quads,
// the back of the last quad for types below 10 and 12, the framed shell of
// the types that have one, its edges, and the part quads stored in the
// slot's part list (corners drawn toward their targets and pulled 2.5 % in,
// except for the train). A type without nodes builds nothing; a definition
// that names points or nodes it does not have, or has more than 64 part
// quads, builds nothing and logs one line.
void BuildVehicleBodyModel(int slot, int vehicleType);

// The traffic model of a code-built type: every quad drawn, part quads with
// (0.75, 1); no back face, shell, edges, or part list.
void BuildTrafficBodyModel(int slot, int vehicleType);

// Either model of a type with a model file, from its VehicleModel's face
// mesh; a traffic slot also gets the model's panels as quads. A mesh whose
// counts or indices do not fit builds nothing and logs one line.
void BuildVehicleModelMesh(int slot, int vehicleType);

// A copy of vehicle model record vehicleType's face mesh, every corner on
// the first colour marker (16.5, 0), finished flat.
void BuildMeshModelFromVehicleModel(int vehicleType, int slot);

// A drawn copy of a convex hull: its vertices, its faces as triangles (quads
// split), every corner on the first colour marker, finished flat. A hull
// with more vertices than the builder holds or a face naming a missing
// vertex builds nothing and logs one line.
void BuildHullModel(const ConvexHull* hull, int slot);

// The first step of the start-up model stage: both models of every vehicle
// type 0..16 and of record 17 (with the drawn copy of record 17's sub-body
// hull in its first part model).
void BuildVehicleTypeModels();
