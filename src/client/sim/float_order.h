// The lesser and the greater of two floats, as the C library's fminf and
// fmaxf give them (a NaN loses to a number; of two equal values, -0 and 0
// among them, the second is given), without the library call that the hot
// box and clamp code would otherwise make for each.
#pragma once

inline float LesserOf(float a, float b) { return (a < b || b != b) ? a : b; }

inline float GreaterOf(float a, float b) { return (a > b || b != b) ? a : b; }
