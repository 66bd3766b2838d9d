// The point-mass body of a vehicle type: nodes with relative masses,
// distance links between them, the quadrilateral parts of the shell (with
// panes split by corner links) and the wheels hung between two nodes. The
// builders fill one record per type; vehicle creation copies from it.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/vehicle_type_body.h"

// Appends a node; its index, or -1 when the body is full.
int AddVehicleTypeNode(VehicleTypeBody* body, const Vec3& position, float mass);
// Appends the edge unless the pair is linked already in either order; the
// edge's index (the existing one for a known pair), or -1 when full or when a
// node is not in the body.
int AddVehicleTypeEdge(VehicleTypeBody* body, int32_t kind, int32_t nodeA, int32_t nodeB);
// Appends a part with no corner links and breakable 0; its index or -1.
int AddVehicleTypePart(VehicleTypeBody* body, int32_t cornerCount, int32_t c0, int32_t c1, int32_t c2, int32_t c3,
                       float param, float toughness);
// Appends a wheel between two nodes and places it; its index or -1. The
// radius comes before the mass, as the definitions list them.
int AddVehicleTypeConstraint(VehicleTypeBody* body, int32_t kind, int32_t nodeA, int32_t nodeB, float weightA,
                             float weightB, float radius, float mass, float inverseSpinInertia, float heightOffset,
                             float tuneA, float tuneB, float tuneC);
// Links every pair of the 8 corners of a box (four of one end in ring order,
// then four of the other), pairs known already skipped.
void BraceVehicleTypeBox(VehicleTypeBody* body, const int32_t corners[8]);
// Links each of the 8 corners to a centre node.
void LinkVehicleTypeBoxCentre(VehicleTypeBody* body, const int32_t corners[8], int32_t centre);
// The shared lattice body of Town Car 2 (1), Metro (2) and Limo (3):
// nodes, bracing, parts with their panes, wheels and spans. 1 on success,
// 0 for any other type.
int BuildCarLatticeBody(VehicleTypeBody* body, int type);
// The Truck's body: frame, bed, cab and cab top, six wheels. Returns 1.
int BuildTruckBody(VehicleTypeBody* body);
// The Trailer's body: two boxes and the axle boxes, four wheels. Returns 1.
int BuildTrailerBody(VehicleTypeBody* body);
// Weights the nodes (raised to 4 below y = 0 when raiseLowNodes, as for a
// body built from a model) and fills the mass centre, origin offset,
// inertia and the wheels' mount offsets. A body without nodes or weight
// keeps zeros. Returns 1 when it had weight.
int ComputeVehicleTypeMassModel(VehicleTypeBody* body, int raiseLowNodes);
// Centroid, wheel places relative to it, and the hull: node positions from
// the mean of the hull nodes and one face per part, plus the fixed face
// 10, 11, 13, 12 for type 0. A body without nodes is left as it is.
void FinishVehicleTypeBody(VehicleTypeBody* body, int type);

struct VehicleModel;
// The rail vehicle's body from its model: one node per vertex (4 below
// y = 0, else 1), hull nodes 0..7, one wheel per wheel point hung between
// the nearest vertex and the nearest one on the point's side, spans and
// inertia about the origin. A model with no vertices, more than the body
// holds, or fewer than three wheel points is refused (0, body untouched).
int BuildVehicleTypeGeometry(VehicleTypeBody* body, const VehicleModel* model, int type, float radius,
                             float wheelMass, int32_t tag);
// The body of a car type from its model: one node per vertex (weight 1,
// then 4 below y = 0 by the mass model), an edge per model link, hull nodes
// 0..7, one wheel per wheel point hung as for the rail vehicle with the
// type's height offset and spring value and tag, spans from the first three
// wheel-point records, the mass model, and each wheel's rest position = its
// mount offset from the mass centre. A model with fewer than 8 or more than
// 64 vertices, or a body not empty, is refused (0, logged).
int BuildVehicleTypeBody(VehicleTypeBody* body, const VehicleModel* model, int type, float radius, float wheelMass,
                         int32_t tag);
