// The values of the built-in vehicle types.
#include "vehicles/vehicle_type_defs.h"

#include "vehicles/vehicle_model.h"

// The type and model tables hold one record more than the set-up defines:
// record 17, the host's pickup type.
static_assert(VEHICLE_TYPE_COUNT == MAX_VEHICLE_TYPES + 1);

namespace {

// The front pair comes first, left seat (negative x) before right, so seat 0 is the driver's.
// DefinePickup copies only seats 0 and 1 of Town Car 2 and relies on this order. Forward is toward
// smaller z: the Limo has its front row at -1.25 and its rear row at 2.0.
#define SEATS_FOUR(y, zf, zr) {{-0.375f, y, zf}, {0.375f, y, zf}, {-0.375f, y, zr}, {0.375f, y, zr}}
#define SEATS_TWO(y, zf) {{-0.375f, y, zf}, {0.375f, y, zf}}
#define SEATS_SPORT {{-0.375f, -0.625f, -0.125f}, {0.375f, -0.625f, 0.125f}}
// Three rows of two, front to rear; a row using this list needs a seatCount of 6, since
// AppendSeats copies only that many.
#define SEATS_VAN                                                                                       \
    {{-0.375f, -0.5f, -0.875f}, {0.375f, -0.5f, -0.875f}, {-0.375f, -0.5f, 0.5f}, {0.375f, -0.5f, 0.5f}, \
     {-0.375f, -0.5f, 1.875f}, {0.375f, -0.5f, 1.875f}}

// Wheel height offset and third tuning value of the model-based bodies:
// type 0, types 4 and 5, and every other.
constexpr float H0 = -0.0625f, T0 = 0.5f;
constexpr float H4 = 0.0f, T4 = 0.75f;
constexpr float HX = -0.03125f, TX = 0.625f;

// The position of a row is its type number, so a row inserted or removed in the middle renumbers
// every later type; the blank row 14 holds its place for that reason. Rows with hasModelFile 0
// leave modelName null, because DefineCodeType never loads a model.
const BuiltInVehicleType BUILT_IN_TYPES[MAX_VEHICLE_TYPES] = {
    {"Town Car", 1, 1, 1000, 1000.0f, 0.875f, "park5", nullptr, 0.375f, 12.0f, 0, H0, T0, 4,
     SEATS_FOUR(-0.5625f, -0.375f, 0.75f)},
    {"Town Car 2", 1, 0, 1000, 1000.0f, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0, 4, SEATS_FOUR(-0.375f, -0.25f, 1.0f)},
    {"Metro", 1, 0, 100, 600.0f, 0.4375f, nullptr, nullptr, 0, 0, 0, 0, 0, 2, SEATS_TWO(-0.375f, 0.0f)},
    {"Limo", 1, 0, 100, 1500.0f, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0, 4, SEATS_FOUR(-0.375f, -1.25f, 2.0f)},
    {"Turbo", 1, 1, 20000, 800.0f, 1.125f, "turbo5", nullptr, 0.3125f, 12.0f, 2, H4, T4, 2, SEATS_SPORT},
    {"Turbo S", 1, 1, 40000, 750.0f, 1.5f, "turbo5", nullptr, 0.3125f, 12.0f, 2, H4, T4, 2, SEATS_SPORT},
    {"Beamer", 1, 1, 10000, 900.0f, 1.25f, "beamer2", nullptr, 0.3125f, 12.0f, 2, HX, TX, 4,
     SEATS_FOUR(-0.5f, -0.25f, 0.625f)},
    {"Van", 1, 1, 3000, 2100.0f, 1.0f, "van4", nullptr, 0.375f, 20.0f, 0, HX, TX, 6, SEATS_VAN},
    {"Van2", 1, 1, 3000, 2100.0f, 1.0f, "van4", "data/van.tst", 0.375f, 20.0f, 0, HX, TX, 6, SEATS_VAN},
    {"Minivan", 1, 1, 100, 1200.0f, 1.0f, "minivan2", nullptr, 0.375f, 12.0f, 0, HX, TX, 6,
     {{-0.375f, -0.5f, -0.4375f}, {0.375f, -0.5f, -0.4375f}, {-0.375f, -0.5f, 0.4375f}, {0.375f, -0.5f, 0.4375f},
      {-0.375f, -0.5f, 1.3125f}, {0.375f, -0.5f, 1.3125f}}},
    {"Truck", 1, 0, 1000, 9000.0f, 1.0f, nullptr, nullptr, 0, 0, 0, 0, 0, 2, SEATS_TWO(0.125f, -0.875f)},
    {"Trailer", 0, 0, 1000, 9000.0f, 0.0f, nullptr, nullptr, 0, 0, 0, 0, 0, 0, {}},
    {"Helicopter", 2, 1, 1000000, 1000.0f, 0.0f, "park5", "data/helitest.tst", 0.375f, 12.0f, 0, HX, TX, 4,
     SEATS_FOUR(-0.5625f, -0.875f, 0.75f)},
    {"Train", 0, 1, 1000, 320000.0f, 0.0f, "train04", nullptr, 0.375f, 12.0f, 0, 0, 0, 0, {}},
    {"", 0, 0, 0, 0.0f, 0.0f, nullptr, nullptr, 0, 0, 0, 0, 0, 0, {}},
    {"Hatchback", 1, 1, 2000, 800.0f, 0.875f, "golf5", nullptr, 0.3125f, 10.0f, 2, HX, TX, 4,
     SEATS_FOUR(-0.5625f, -0.125f, 1.0f)},
    {"Test", 1, 1, 20000, 800.0f, 1.0f, "turbo5", nullptr, 0.3125f, 12.0f, 2, HX, TX, 2,
     {{-0.375f, -0.5625f, -0.125f}, {0.375f, -0.5625f, 0.125f}}},
};

}  // namespace

// Types 12 and 13 are absent because DefineHelicopter and DefineTrain handle them afterwards. Each
// type may appear only once, since AppendSeats adds to the seats already there.
const int32_t VEHICLE_DEFINE_ORDER[VEHICLE_DEFINE_ORDER_COUNT] = {0, 1, 2, 3, 16, 15, 4, 5, 7, 8, 9, 6, 10, 11};

const BuiltInVehicleType* GetBuiltInVehicleType(int type)
{
    // Type 17, the pickup, gets null here, while type 14 gets its blank record, so a non-null
    // result does not prove a usable type.
    if (type < 0 || type >= MAX_VEHICLE_TYPES)
        return nullptr;
    return &BUILT_IN_TYPES[type];
}
