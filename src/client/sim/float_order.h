// The lesser and the greater of two floats, as the C library's fminf and
// fmaxf give them (a NaN loses to a number; of two equal values, -0 and 0
// among them, the second is given), without the library call that the hot
// box and clamp code would otherwise make for each. Written as a select of
// the plain comparison's result, which compiles to a minimum or maximum
// instruction and a conditional move: no branch on the data.
#pragma once

inline float LesserOf(float a, float b)
{
    const float lesser = a < b ? a : b;
    return b != b ? a : lesser;
}

inline float GreaterOf(float a, float b)
{
    const float greater = a > b ? a : b;
    return b != b ? a : greater;
}
