// A bot player at the wheel: the traffic driver of his car plans the way,
// and its steering and wanted speed become the bot's driving inputs.
#pragma once

// Stuck ticks from which a bot backs out of a jam, and from which it brakes.
constexpr int BOT_REVERSE_FROM_TICK = 180;
constexpr int BOT_BRAKE_FROM_TICK = 280;

// Steps the vehicle's traffic driver for bot player `player` and writes the
// bot's lever, steering and throttle inputs; brakes only while the round
// waits. Nothing happens for a vehicle without a driver.
void DriveBotVehicle(int player, int vehicle);
