// Tessellation of a rectangular Bezier patch into quads in the brick mesh
// staging area: the block type builders' one way of staging a quad (one step,
// degree 1 each way) or a curved surface.
#pragma once

#include <cstdint>

#include "foundation/math.h"

// One coordinate of a Bezier curve of degree 1, 2 or 3 through c0..c3 at t
// (degree 1 uses c0 and c3, degree 2 c0, c1 and c3). Other degrees give 0.
float EvaluateBezier(int32_t degree, float t, float c0, float c1, float c2, float c3);
float EvaluateBezierDerivative(int32_t degree, float t, float c0, float c1, float c2, float c3);

// Appends uSteps x vSteps quads (no two sharing a vertex) through the 4 x 4
// control grid (point (row i, column j) at 4i + j; rows run along v), with
// texture coordinates interpolated from the four corner pairs, unit normals
// (v tangent x u tangent) and unit u tangents, every polygon with the given
// attribute word and flags 0. A degree outside 1..3, or a patch that does
// not fit the staging whole, appends nothing (the second raises the
// staging's overflow flag).
void AddBezierPatch(const Vec3 controlPoints[16], const float controlTexCoords[16][2], int32_t uSteps, int32_t uDegree,
                    int32_t vSteps, int32_t vDegree, int32_t attribute);
