// The per-tick measuring of every traffic car against the streets: its world
// box, the street and Intersection under it, how far it reaches along the
// street, the lanes it touches, and each Street's list of cars.
#pragma once

#include <cstdint>

constexpr int MAX_STREET_CAR_LIST = 16384;
// Half the width of a car's box across its heading.
constexpr float TRAFFIC_CAR_HALF_WIDTH = 1.0f;
// A box corner nearer than this across the street to a lane's line touches it.
constexpr float TRAFFIC_LANE_TOUCH = 2.0f;

// The list AppendStreetCars fills; the caller empties it by setting the count to 0.
extern int32_t streetCarCount;
extern int32_t streetCarList[MAX_STREET_CAR_LIST];

// Measures every AI driver against the streets (from the positions of the
// previous tick) and refills every Street's driver list in driver order.
void UpdateTrafficCarBoxes();

// Appends the street's drivers of this tick to streetCarList, stopping when it
// is full; street -1 does nothing.
void AppendStreetCars(int street);
