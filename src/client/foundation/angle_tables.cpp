// Angle tables: the 64-step (cos, sin) table that the procedural mesh builders
// and the capsule shapes read, and the 16.16 fixed-point rotation with its
// full-circle sine table.

#include "foundation/hash_sort.h"

#include <cmath>
#include <cstring>

#include "foundation/clear_table.h"

float sinCosTable[SIN_COS_TABLE_SIZE][2];
int32_t fixedSineTable[FIXED_SINE_TABLE_SIZE];

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr int32_t FIXED_ONE = 65536;
constexpr uint16_t QUARTER_TURN = 0x4000;

bool fixedSineReady = false;

void BuildFixedSineTable()
{
    for (int i = 0; i < FIXED_SINE_TABLE_SIZE; ++i)
        fixedSineTable[i] = (int32_t)(sin(TWO_PI * i / FIXED_SINE_TABLE_SIZE) * FIXED_ONE);   // toward zero
    fixedSineReady = true;
}

// Rounds a 16.16 x 16.16 product back to 16.16: (v + 0x8000) >> 16.
int64_t FixedRound(int64_t v)
{
    return (v + 0x8000) >> 16;
}

} // namespace

void ZDResetHashSort()
{
    sortCount = 0;
    ZDClearTable(sortKeys, sizeof(sortKeys));
    ZDClearTable(sortOrder, sizeof(sortOrder));
    memset(sinCosTable, 0, sizeof(sinCosTable));
}

void ZDBuildSinCosTable()
{
    // The angle is accumulated in float with a nine-digit step, so the table
    // is close to, not exactly at, the quarter turns; the builders rely on
    // these exact values, so keep the accumulation as it is.
    float a = 0.0f;
    for (int i = 0; i < SIN_COS_TABLE_SIZE; ++i) {
        sinCosTable[i][0] = (float)cos((double)a);
        sinCosTable[i][1] = (float)sin((double)a);
        a = (float)((double)a + SIN_COS_STEP);
    }
}

int32_t ZDRotateFixed(int32_t* point, uint16_t angle)
{
    if (!fixedSineReady)
        BuildFixedSineTable();
    const int64_t si = fixedSineTable[angle];
    const int64_t co = fixedSineTable[(uint16_t)(angle + QUARTER_TURN)];
    const int64_t x = point[0];
    const int64_t y = point[1];
    // Results outside int32 wrap, as the stored 32-bit coordinates always did.
    point[0] = (int32_t)(FixedRound(co * x) + FixedRound(si * -y));
    point[1] = (int32_t)(FixedRound(si * x) + FixedRound(co * y));
    return point[1];
}
