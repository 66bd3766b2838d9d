// libFuzzer target: the vehicle mesh file readers (.tst and the variant with
// bounds) on arbitrary file contents, then the drawn models built from what
// they accepted. Whatever a reader takes must keep the vehicle model's
// counts and indices inside its lists, and the builders must never read past
// them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "models/model_builder.h"
#include "models/model_file_blocks.h"
#include "models/model_slots.h"
#include "models/tst_models.h"
#include "models/vehicle_meshes.h"
#include "vehicles/vehicle_model.h"

// Traps on the first count or index outside its list. The counts are tested first because the
// loops below use them as bounds: an oversized one would send this check itself past the arrays.
static void CheckModel(const VehicleModel& m)
{
    if (m.centredVertexCount < 0 || m.centredVertexCount > VEHICLE_MODEL_MAX_VERTICES || m.polygonCount < 0 ||
        m.polygonCount > VEHICLE_MODEL_MAX_POLYGONS || m.panelCount < 0 || m.panelCount > VEHICLE_MODEL_MAX_PANELS ||
        m.collisionVertexCount < 0 || m.collisionVertexCount > VEHICLE_MODEL_MAX_VERTICES ||
        m.collisionFaceCount < 0 || m.collisionFaceCount > VEHICLE_MODEL_MAX_FACES)
        __builtin_trap();
    // All four corners must name a vertex, strictly below the count: with 8 vertices, 7 passes and
    // 8 traps.
    for (int f = 0; f < m.polygonCount; f++)
        for (int c = 0; c < 4; c++)
            if (m.polygons[f].corners[c] < 0 || m.polygons[f].corners[c] >= m.centredVertexCount)
                __builtin_trap();
    for (int f = 0; f < m.collisionFaceCount; f++)
        for (int c = 0; c < 4; c++)
            if (m.collisionFaces[f].corners[c] < 0 || m.collisionFaces[f].corners[c] >= m.collisionVertexCount)
                __builtin_trap();
    // Hull faces carry their own corner count, so the inner loop follows vertexCount instead of a
    // fixed four.
    const ConvexHull& h = m.subBodyHull;
    for (int f = 0; f < h.faceCount; f++)
        for (int c = 0; c < h.faces[f].vertexCount; c++)
            if (h.faces[f].indices[c] < 0 || h.faces[f].indices[c] >= h.vertexCount)
                __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One in-memory file serves every input; its /proc/self/fd path lets the readers open it by
    // name without touching the disk.
    static int fd = -1;
    static char path[64];
    if (fd < 0) {
        fd = memfd_create("vehicle.tst", 0);
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        AssignModelSlotNumbers();
    }
    // Emptied first, since a 100-byte input written over a 300-byte one would otherwise keep 200
    // old bytes at its end.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        return 0;

    // Fresh tables for each input, so that a finding doesn't depend on the inputs run before it.
    ResetVehicleTypeTables();
    ResetModelFileWorkspace();
    LoadTstModel(VEHICLE_HELICOPTER, vehicleModelSlots[VEHICLE_HELICOPTER], path);
    LoadVehicleModelTst(VEHICLE_HELICOPTER, path);
    LoadVehicleModelTst(VEHICLE_VAN2, path);
    LoadVehicleModelTstWithHull(VEHICLE_PICKUP, path);
    // Checked before the builders run, so a bad index is caught here and not as a stray read
    // inside them.
    for (int t : {VEHICLE_HELICOPTER, VEHICLE_VAN2, VEHICLE_PICKUP})
        CheckModel(vehicleModels[t]);
    vehicleTypes[VEHICLE_VAN2].hasModelFile = 1;
    BuildVehicleModelMesh(trafficModelSlots[VEHICLE_VAN2], VEHICLE_VAN2);
    BuildMeshModelFromVehicleModel(VEHICLE_HELICOPTER, vehicleModelSlots[VEHICLE_HELICOPTER]);
    BuildHullModel(&vehicleModels[VEHICLE_PICKUP].subBodyHull,
                   vehiclePartModels[VEHICLE_PICKUP][0]);
    return 0;
}
