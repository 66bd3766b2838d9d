// Small hand-built street networks for the traffic tests: Intersections on a
// grid of cells linked by Streets with real lane geometry, and the street
// graph built over them.
#pragma once

#include <gtest/gtest.h>

#include "app/reset_everything.h"
#include "vehicles/nav_graph.h"
#include "world/street_graph.h"

// Cells between neighbouring grid Intersections.
constexpr int32_t GRID_SPACING = 20;

// Adds an Intersection at grid point (i, j).
inline int AddGridPoint(int i, int j)
{
    return AddIntersection(GRID_SPACING * i, 0, GRID_SPACING * j);
}

// Sets the boxes and lanes of everything added and builds the graph.
inline void FinishCity()
{
    for (int i = 0; i < intersectionCount; i++)
        SetIntersectionBox(i);
    for (int s = 0; s < streetCount; s++)
        BuildStreetGeometry(s);
    BuildNavGraph();
}

// A 3 x 3 grid of Intersections g[i][j] with every neighbour linked (two
// lanes each side), plus a dead-end street running on in +x from g[2][0] to
// an Intersection with no other street. Street numbers are kept in the
// fixture for the tests.
struct GridCity
{
    int g[3][3];
    int alongX[2][3];   // street from g[i][j] to g[i+1][j]
    int alongZ[3][2];   // street from g[i][j] to g[i][j+1]
    int deadEndPoint;
    int deadEnd;        // street from g[2][0] to deadEndPoint

    void Build()
    {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                g[i][j] = AddGridPoint(i, j);
        deadEndPoint = AddGridPoint(3, 0);
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 2; i++)
                alongX[i][j] = CreateStreet(g[i][j], g[i + 1][j], 2, 2);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 2; j++)
                alongZ[i][j] = CreateStreet(g[i][j], g[i][j + 1], 2, 2);
        deadEnd = CreateStreet(g[2][0], deadEndPoint, 2, 2);
        FinishCity();
    }
};
