// The street graph written into the city's block map (map 0): each Street's
// road cells (flat cubes, and ramp blocks where the road climbs or falls
// between two Intersections of different height), a curb row along each
// side, the crossing cells at its ends and the land raised beneath it; each
// Intersection's road area, its curb rows on the sides without a street and,
// where three or four streets meet, a traffic light at a corner per street.
//
// Face data of a lane cell: texture 1 on every face, the top (face 5) a road
// marking: 0x4000 | decal << 8 | texture 1. Traffic-light fixture words:
// shape 1 in bits 0-6, the model's quarter turns q in bits 10-11 (the light
// shows the signal of side (q - 2) & 3), the Intersection in bits 12-23 and
// bit 24 set for q = 1 and 3.
#pragma once

#include <cstdint>

// Road-marking face values (texture 1 with a decal) by lane position.
constexpr int16_t MARKING_PLAIN = 1;
constexpr int16_t MARKING_X_INNER_A = 0x4501;   // widthA side, between the outer lane and the centre
constexpr int16_t MARKING_X_CENTRE_A = 0x4201;  // widthA lane next to the centre line
constexpr int16_t MARKING_X_CENTRE_B = 0x4101;  // widthB lane next to the centre line
constexpr int16_t MARKING_X_INNER_B = 0x4401;
constexpr int16_t MARKING_X_CROSSING = 0x4801;
constexpr int16_t MARKING_Z_INNER_A = 0x4A01;
constexpr int16_t MARKING_Z_CENTRE_A = 0x4701;
constexpr int16_t MARKING_Z_CENTRE_B = 0x4601;
constexpr int16_t MARKING_Z_INNER_B = 0x4901;
constexpr int16_t MARKING_Z_CROSSING = 0x4301;

// Ramp pieces exist for slope periods (street cells per row of height) from
// 4 to 12; other periods take block type 0.
constexpr int32_t RAMP_MIN_PERIOD = 4;
constexpr int32_t RAMP_MAX_PERIOD = 12;

// Traffic-light fixture words, by the side whose street placed the light.
constexpr int32_t LIGHT_FIXTURE_SIDE_NEG_X = 0x1;        // q 0: shows side 2
constexpr int32_t LIGHT_FIXTURE_SIDE_POS_X = 0x801;      // q 2: shows side 0
constexpr int32_t LIGHT_FIXTURE_SIDE_NEG_Z = 0x1000401;  // q 1: shows side 3
constexpr int32_t LIGHT_FIXTURE_SIDE_POS_Z = 0x1000C01;  // q 3: shows side 1
constexpr int LIGHT_FIXTURE_INTERSECTION_SHIFT = 12;

// The face value of the top of lane cell o (-widthA .. widthB - 1, the
// widthA side at negative o) of a street along `axis`.
int16_t LaneMarking(int32_t axis, int32_t o, int32_t widthA, int32_t widthB);

// Slope period p and half-ramp length r of a street of `length` cells that
// climbs dy rows (negative: falls), on the round map or elsewhere. The ramp
// cells are those i with length/2 - r <= i < length/2 + r.
void StreetSlope(int32_t length, int32_t dy, int roundMap, int32_t* period, int32_t* halfRamp);

// Writes Street `street`'s cells and raises the land under them. Returns 0.
int32_t BuildStreetBlocks(int32_t street);

// Writes Intersection `intersection`'s road area, curb rows and traffic
// lights. Returns 0.
int32_t BuildIntersectionBlocks(int32_t intersection);

// Writes the texture-set cells of every CityChunk into map 0 (whatever map
// the chunk names) and raises the land under each to its height.
void PlaceCityStyleCells();
