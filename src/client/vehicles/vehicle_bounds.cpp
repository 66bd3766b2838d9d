// The vehicle records brought in line with their rigid bodies after the
// bodies move, their world boxes, and the item-set items in the cells the
// boxes cover.
#include <cmath>

#include "foundation/vec3_ops.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "models/item_sets.h"
#include "sim/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_bounds.h"
#include "vehicles/vehicle_model.h"
#include "world/block_map.h"

namespace {

// Starting inverted, lows at 65536 and highs at -65536, lets the first point set both ends of
// every axis, provided coordinates stay within that distance of the world origin.
constexpr float EMPTY_BOX = 65536.0f;
constexpr float CELL_SCALE = 0.25f;  // cells are 4 units on a side
constexpr int ITEM_SET_MAP = 0;

// Slots 0 to 2 hold the low x, y, z and slots 3 to 5 the high ones. fmin and fmax pass over a NaN
// operand, so a NaN coordinate leaves the box as it was.
void Grow(float box[6], const Vec3& w)
{
    box[0] = std::fmin(box[0], w.x);
    box[1] = std::fmin(box[1], w.y);
    box[2] = std::fmin(box[2], w.z);
    box[3] = std::fmax(box[3], w.x);
    box[4] = std::fmax(box[4], w.y);
    box[5] = std::fmax(box[5], w.z);
}

// Subtracts shift in body axes before turning each point, then adds the vehicle position, so v's
// pose must already be current. The count is cut to capacity so a bad count cannot run past the
// array.
void GrowByPoints(float box[6], const Vehicle& v, const Vec3* points, int count, int capacity, const Vec3& shift)
{
    if (count > capacity)
        count = capacity;
    for (int i = 0; i < count; i++)
        Grow(box, VecAdd(v.position, VecFromFrame(v.rotation, VecSub(points[i], shift))));
}

// Walks the cell range left by ComputeVehicleBox, both ends included. An empty box gives low cells
// of 16384 and high cells of -16384, so no loop body runs.
void SpawnItemSetsInCells(const Vehicle& v)
{
    for (int y = v.cellMin[1]; y <= v.cellMax[1]; y++) {
        for (int z = v.cellMin[2]; z <= v.cellMax[2]; z++) {
            for (int x = v.cellMin[0]; x <= v.cellMax[0]; x++) {
                const int32_t value = GetItemSetCell(ITEM_SET_MAP, x, y, z);
                if (value == 0)
                    continue;
                const int32_t mask = GetItemSetSpawnMask(ITEM_SET_MAP, x, y, z);
                const int set = value & ITEM_SET_VALUE_SET_MASK;
                // The masked number can still lie beyond the set table, so it is checked before it
                // indexes itemSets.
                if (set >= MAX_ITEM_SETS)
                    continue;
                int entries = itemSets[set].entryCount;
                if (entries > ITEM_SET_MAX_ENTRIES)
                    entries = ITEM_SET_MAX_ENTRIES;
                for (int k = 0; k < entries; k++) {
                    // Bit k set means entry k is passed over: a mask of 5 skips entries 0 and 2
                    // and tries the others.
                    if (mask & (1 << k))
                        continue;
                    const int item = SpawnItemSetItem(value, k, ITEM_SET_MAP, x, y, z);
                    // Only an index inside the item table is written through; a spawn that yields
                    // none is ignored.
                    if (item >= 0 && item < MAX_ITEMS) {
                        items[item].asleep = 1;
                        items[item].stepped = 1;
                    }
                }
            }
        }
    }
}

}  // namespace

void ComputeVehicleBox(int vehicle)
{
    Vehicle* v = &vehicles[vehicle];
    float box[6] = {EMPTY_BOX, EMPTY_BOX, EMPTY_BOX, -EMPTY_BOX, -EMPTY_BOX, -EMPTY_BOX};
    if (v->type >= 0 && v->type < VEHICLE_TYPE_COUNT) {
        const VehicleModel& m = vehicleModels[v->type];
        const VehicleTypeBody& body = vehicleTypes[v->type].body;
        const Vec3 none = {0.0f, 0.0f, 0.0f};
        // The drawn and traced meshes of the model, and the body's nodes
        // about their mean (a body built in code has no model).
        GrowByPoints(box, *v, m.centredVertices, m.centredVertexCount, VEHICLE_MODEL_MAX_VERTICES, none);
        GrowByPoints(box, *v, m.collisionVertices, m.collisionVertexCount, VEHICLE_MODEL_MAX_VERTICES, none);
        Vec3 nodes[VEHICLE_TYPE_MAX_NODES];
        const int n = body.nodeCount < VEHICLE_TYPE_MAX_NODES ? body.nodeCount : VEHICLE_TYPE_MAX_NODES;
        for (int i = 0; i < n; i++)
            nodes[i] = body.nodes[i].position;
        GrowByPoints(box, *v, nodes, n, VEHICLE_TYPE_MAX_NODES, body.centroid);
    }
    for (int k = 0; k < 6; k++)
        v->bounds[k] = box[k];
    for (int k = 0; k < 3; k++) {
        // The cast drops the fraction: a box from 9.0 to 18.5 on one axis gives 2.25 and 4.625, so
        // cells 2 to 4.
        v->cellMin[k] = (int32_t)(box[k] * CELL_SCALE);
        v->cellMax[k] = (int32_t)(box[k + 3] * CELL_SCALE);
    }
}

void UpdateVehicleBounds()
{
    for (int i = 0; i < MAX_VEHICLES; i++) {
        Vehicle* v = &vehicles[i];
        if (!v->inUse)
            continue;
        // Saved before the body's pose overwrites it. A vehicle without a live body therefore ends
        // the step with equal previous and current poses.
        v->previousPosition = v->position;
        v->previousRotation = v->rotation;
        if (IsRigidBodyInUse(v->bodyIndex)) {
            const RigidBody& b = rigidBodies[v->bodyIndex];
            v->rotation = b.rotation;
            Vec3 offset = {0.0f, 0.0f, 0.0f};
            if (v->type >= 0 && v->type < VEHICLE_TYPE_COUNT)
                offset = vehicleTypes[v->type].body.originOffset;
            // The body's position is not the vehicle's origin; the type's offset between them is
            // in body axes and must be turned by the new rotation first.
            v->position = VecAdd(b.position, VecFromFrame(b.rotation, offset));
            v->velocity = b.velocity;
            v->angularVelocity = b.angularVelocity;
        }
        // The box needs the pose just copied, and the item spawning needs the cell range that the
        // box sets, so these two calls keep this order.
        ComputeVehicleBox(i);
        SpawnItemSetsInCells(*v);
    }
}
