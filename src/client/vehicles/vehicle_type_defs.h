// The built-in vehicle type definitions: per type its name, class, price,
// mass, engine factor, the model file and mesh file it is built from (or
// none for a body built in code), the body builder's wheel values and the
// seats. The type set-up reads these; shops, traffic and creation read the
// finished type table.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "records/vehicle_type_names.h"

// Types the set-up defines (0 to 16; 14 stays empty). Record 17 of the type
// tables is the host's pickup type, which has no definition here.
constexpr int MAX_VEHICLE_TYPES = 17;
constexpr int MAX_VEHICLE_TYPE_SEATS = 8;

constexpr int32_t VEHICLE_CLASS_TOWED = 0;  // trailer and train
constexpr int32_t VEHICLE_CLASS_CAR = 1;
constexpr int32_t VEHICLE_CLASS_HELICOPTER = 2;

struct BuiltInVehicleType
{
    const char* name;
    int32_t vehicleClass;
    int32_t hasModelFile;
    int32_t price;
    float mass;
    float engineFactor;
    const char* modelName;  // data/<modelName>.wkv, or null for a body built in code
    const char* tstPath;    // mesh file read after the model, or null
    float wheelRadius;      // body builder values (model-based types)
    float wheelMass;
    int32_t wheelTag;
    float wheelHeightOffset;
    float wheelTuneC;
    int32_t seatCount;
    Vec3 seats[MAX_VEHICLE_TYPE_SEATS];  // seat 0 is the driver's
};

// The definition of a type, or null outside 0..MAX_VEHICLE_TYPES - 1.
const BuiltInVehicleType* GetBuiltInVehicleType(int type);

// The order in which the types other than the helicopter and the train are
// defined (each completely before the next).
constexpr int VEHICLE_DEFINE_ORDER_COUNT = 14;
extern const int32_t VEHICLE_DEFINE_ORDER[VEHICLE_DEFINE_ORDER_COUNT];
