// The sample city as the program loads and generates it, for the tests and
// benchmarks that draw it: the whole program's tables from the start, the
// drawing layer, the assets, the render targets and programs, and the
// sample map generated from a fixed seed. Needs a current GL 3.3 context and
// the sample data set (VELMORA_DATA_DIR, which becomes the current folder).
#pragma once

#include <string>

#include "foundation/math.h"

// Loads and generates the sample city for frames of width x height. Returns
// an empty string, or what went wrong.
std::string LoadSampleCity(int width, int height);

// Places the world camera at eye looking at target, up being +y (rows
// right, up, back; a tangent of 1).
void LookAtSampleCity(Vec3 eye, Vec3 target);
