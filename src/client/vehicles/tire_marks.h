// Skid marks: thin quads laid on the ground behind sliding wheels, in a ring
// that drops its oldest mark when full.
#pragma once

#include <cstdint>

constexpr int MAX_TIRE_MARKS = 16384;
// A wheel sliding more than this leaves a mark.
constexpr float TIRE_MARK_MIN_SKID = 0.03125f;

// One corner: position and intensity (8 x the wheel's skid there).
struct TireMarkCorner
{
    float x, y, z, intensity;
};

struct TireMark
{
    int32_t spare;  // not written by the mark pass
    TireMarkCorner corners[4];  // across the present wheel position, then across the previous one
};

extern TireMark tireMarks[MAX_TIRE_MARKS];
extern int32_t tireMarkWrite;  // next record written
extern int32_t tireMarkRead;   // oldest record still valid

// For every wheel of every vehicle in use: a mark between its present and
// previous positions when it slides more than TIRE_MARK_MIN_SKID (corners
// dropped onto ground found within one unit below them), then its previous
// position and skid are brought up to date whether or not it marked.
void AddTireMarks();

// Empties the ring (both indices 0) and clears the records.
void ResetTireMarks();
