// The lesser and greater of two floats give, bit for bit, what the C
// library's fminf and fmaxf give: the box and clamp code that uses them
// must keep every result of the library calls they replaced.
#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sim/float_order.h"

namespace {

// The C library's own functions, called through pointers: a compiler may
// put its built-in minimum and maximum in place of a direct call, and clang's
// need not give the library's choice between -0 and 0.
float (*volatile libraryMinimum)(float, float) = fminf;
float (*volatile libraryMaximum)(float, float) = fmaxf;

uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(FloatOrderTest, LesserAndGreaterAreTheLibrarysMinimumAndMaximumBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {-3.75f, 2.5f, 0.0f, -0.0f, 1.0f, -1e-30f, 7.0e-39f, inf, -inf, 2.5f, 1.0000001f};
    for (const float a : values) {
        for (const float b : values) {
            EXPECT_EQ(Bits(LesserOf(a, b)), Bits(libraryMinimum(a, b))) << a << ", " << b;
            EXPECT_EQ(Bits(GreaterOf(a, b)), Bits(libraryMaximum(a, b))) << a << ", " << b;
        }
        // A NaN on either side loses to the number.
        EXPECT_EQ(Bits(LesserOf(a, nan)), Bits(a)) << a;
        EXPECT_EQ(Bits(LesserOf(nan, a)), Bits(a)) << a;
        EXPECT_EQ(Bits(GreaterOf(a, nan)), Bits(a)) << a;
        EXPECT_EQ(Bits(GreaterOf(nan, a)), Bits(a)) << a;
    }
    EXPECT_TRUE(std::isnan(LesserOf(nan, nan)));
    EXPECT_TRUE(std::isnan(GreaterOf(nan, nan)));
}

TEST(FloatOrderTest, OfTwoZerosTheSecondIsGiven)
{
    // The library's minimum and maximum on this machine give the second of
    // two equal values; the segment clamp's result for -0 depends on it.
    EXPECT_EQ(Bits(LesserOf(0.0f, -0.0f)), Bits(-0.0f));
    EXPECT_EQ(Bits(LesserOf(-0.0f, 0.0f)), Bits(0.0f));
    EXPECT_EQ(Bits(GreaterOf(-0.0f, 0.0f)), Bits(0.0f));
    EXPECT_EQ(Bits(GreaterOf(0.0f, -0.0f)), Bits(-0.0f));
}

}  // namespace
