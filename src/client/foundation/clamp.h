// A value brought into a closed range, for whole numbers and for floats.
// Both return low when value < low and high when value > high, else value
// itself, so a NaN float passes through unchanged; callers that need a NaN
// caught test for it first. low must not exceed high.
#pragma once

inline int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

inline float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
