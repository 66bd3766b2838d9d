// City traffic at game start and random streets for the rules.
#pragma once

// Vehicle types of the traffic mix.
constexpr int TRAFFIC_VAN = 7;
constexpr int TRAFFIC_TOWN_CAR = 0;
constexpr int TRAFFIC_MINIVAN = 9;
constexpr int TRAFFIC_HATCHBACK = 15;
// Streets no traffic car starts on in the round map (they run through the bases).
constexpr int ROUND_MAP_CLOSED_STREET_A = 67;
constexpr int ROUND_MAP_CLOSED_STREET_B = 23;
constexpr int PICK_STREET_REDRAWS = 1024;

// A random street that ordinary traffic may use (both widths at most 3);
// after 1024 redraws the last draw is kept whatever its widths. 0 without streets.
int PickRandomStreet();
// The vehicle type of the traffic mix for a draw r of rand() & 15.
int TrafficVehicleType(int r);

// The traffic car placement SpawnRandomTraffic calls (SpawnTrafficCar unless
// a test records the calls).
extern int (*trafficCarSpawner)(int type, int colour, int street, int side, int lane, float place);

// trafficCarSpawner back to SpawnTrafficCar.
void ResetRandomTraffic();
