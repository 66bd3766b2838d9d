#include "controls_fixture.h"

#include "controls/camera_views.h"
#include "items/item.h"
#include "sim/game_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"

ScriptedMouse scriptedMouse;

namespace {

uint32_t ReadScriptedMouse(int* dx, int* dy)
{
    *dx = scriptedMouse.dx;
    *dy = scriptedMouse.dy;
    scriptedMouse.reads++;
    // Motion is taken by the read: a second read at once sees none.
    scriptedMouse.dx = 0;
    scriptedMouse.dy = 0;
    return scriptedMouse.mask;
}

} // namespace

void ControlsTest::SetUp()
{
    ResetEverything();
    scriptedMouse = {};
    relativeMouseReader = ReadScriptedMouse;
    localPlayer = TEST_PLAYER;
    Player& p = players[TEST_PLAYER];
    p.inUse = 1;
    p.humanIndex = TEST_HUMAN;
    p.menuChoice = -1;
    p.lastHeldItem = -1;
    Human& h = humans[TEST_HUMAN];
    h.inUse = 1;
    h.playerIndex = TEST_PLAYER;
    h.health = 100;
    h.vehicleIndex = -1;
    BeginFrame();
}

void ControlsTest::Hold(int item, int type, int slot)
{
    items[item].inUse = 1;
    items[item].type = type;
    H().slots[slot].count = 1;
    H().slots[slot].items[0] = item;
}

void ControlsTest::Seat(int vehicleClass, int seat)
{
    // As a client has it: the vehicle's type names the class; the record's
    // own class word is what the host's creation would have set, not sent.
    vehicleTypes[SEAT_TYPE].vehicleClass = vehicleClass;
    vehicles[0].inUse = 1;
    vehicles[0].type = SEAT_TYPE;
    vehicles[0].vehicleClass = 0;
    H().vehicleIndex = 0;
    H().seat = seat;
}
