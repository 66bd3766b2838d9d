// The fragments of a part that breaks off a vehicle: the part's face is
// found in the vehicle's model and carried into the world; the items'
// particle emitter scatters it.
#include "vehicles/vehicle_part_particles.h"

#include "foundation/debug_console.h"
#include "foundation/vec3_ops.h"
#include "items/particles.h"
#include "models/model_builder.h"
#include "models/model_slots.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

namespace {

// The part's four corners in the vehicle's axes; 0 when the model has no
// face for it. A model file's breakable parts are its panels, the quads that
// the traces hit and that a bullet breaks, so the panel of that number is
// the one that scatters.
int FindPartFace(int type, int part, Vec3 corners[4])
{
    if (vehicleTypes[type].hasModelFile) {
        const VehicleModel& m = vehicleModels[type];
        if (part >= m.panelCount || part >= VEHICLE_MODEL_MAX_PANELS)
            return 0;
        // All four corners, whatever the panel's own corner count: the
        // traces take every panel as a quad too.
        for (int k = 0; k < 4; k++)
            corners[k] = m.panels[part].corners[k];
        return 1;
    }
    if (type >= MODEL_TABLE_VEHICLE_TYPES)
        return 0;
    const int slot = vehicleModelSlots[type];
    if (slot < 0 || slot >= MAX_MODELS)
        return 0;
    const ModelSlot& s = modelSlots[slot];
    const int count = s.partCount < MAX_MODEL_PARTS ? s.partCount : MAX_MODEL_PARTS;
    if (count < 1)
        return 0;
    int chosen = 0;
    for (int q = 0; q < count; q++)
        if (s.parts[q].faceIndex == part)
            chosen = q;
    for (int k = 0; k < 4; k++)
        corners[k] = s.parts[chosen].corners[k];
    return 1;
}

} // namespace

void EmitVehiclePartParticles(int v, int part, const Vec3* hitPoint, const Vec3* direction)
{
    if (v < 0 || v >= MAX_VEHICLES || !vehicles[v].inUse || part < 0)
        return;
    const Vehicle& vehicle = vehicles[v];
    if (vehicle.type < 0 || vehicle.type >= VEHICLE_TYPE_COUNT)
        return;
    Vec3 corners[4];
    if (!FindPartFace(vehicle.type, part, corners)) {
        vl_debug_log("vehicles: no face for part %d of vehicle type %d", part, vehicle.type);
        return;
    }
    for (Vec3& c : corners)
        c = VecAdd(vehicle.position, VecFromFrame(vehicle.rotation, c));
    EmitQuadFragments(corners, &vehicle.velocity, hitPoint, direction);
}
