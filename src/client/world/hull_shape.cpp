// Box hulls: shapes made of axis-aligned boxes, and the ones built at
// start-up.
#include "world/hull_shape.h"

#include <cstring>

#include "foundation/clear_table.h"
#include "foundation/invariant.h"

HullShape hullShapes[MAX_HULL_SHAPES];

const Vec3 boxCorners[HULL_BOX_POINTS] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
};

// -y, +z, -x, -z, +x, +y.
const int32_t boxFaces[HULL_BOX_FACES][4] = {
    {3, 2, 1, 0}, {7, 6, 2, 3}, {4, 7, 3, 0}, {5, 4, 0, 1}, {6, 5, 1, 2}, {4, 5, 6, 7},
};

void AddBoxToHull(int hull, float centreX, float centreY, float centreZ, float sizeX, float sizeY, float sizeZ)
{
    VL_ASSERT_INDEX(hull, MAX_HULL_SHAPES);
    HullShape* shape = &hullShapes[hull];
    // A shape holds 32 boxes; the callers are the fixed start-up tables, so
    // running past that is a fault of ours.
    VL_ASSERT(shape->pointCount + HULL_BOX_POINTS <= HULL_MAX_POINTS);
    VL_ASSERT(shape->faceCount + HULL_BOX_FACES <= HULL_MAX_FACES);
    const int32_t base = shape->pointCount;
    for (int i = 0; i < HULL_BOX_POINTS; i++) {
        Vec3* p = &shape->points[shape->pointCount++];
        p->x = (boxCorners[i].x - 0.5f) * sizeX + centreX;
        p->y = (boxCorners[i].y - 0.5f) * sizeY + centreY;
        p->z = (boxCorners[i].z - 0.5f) * sizeZ + centreZ;
    }
    for (int f = 0; f < HULL_BOX_FACES; f++) {
        HullFace* face = &shape->faces[shape->faceCount++];
        face->cornerCount = 4;
        for (int k = 0; k < 4; k++)
            face->corners[k] = base + boxFaces[f][k];
    }
}

void BuildStartupHullShapes()
{
    // The door panel: 4 x 4, a quarter unit thick, at the cell's -z side.
    AddBoxToHull(HULL_SHAPE_DOOR, 0.0f, 2.0f, -1.625f, 4.0f, 4.0f, 0.25f);
    hullShapes[HULL_SHAPE_DOOR].bound = 3.5f;

    // The traffic light: a pole 6 high, an arm 10 long along -z at height 3,
    // two lamp boxes on the arm.
    AddBoxToHull(HULL_SHAPE_TRAFFIC_LIGHT, 0.0f, 0.0f, 0.0f, 0.375f, 6.0f, 0.375f);
    AddBoxToHull(HULL_SHAPE_TRAFFIC_LIGHT, 0.0f, 3.0f, -5.0f, 0.25f, 0.25f, 10.0f);
    AddBoxToHull(HULL_SHAPE_TRAFFIC_LIGHT, 0.0f, 3.0f, -6.0f, 0.3125f, 1.0f, 0.5f);
    AddBoxToHull(HULL_SHAPE_TRAFFIC_LIGHT, 0.0f, 3.0f, -10.0f, 0.3125f, 1.0f, 0.5f);
    hullShapes[HULL_SHAPE_TRAFFIC_LIGHT].referencePoint = Vec3{0.0f, 3.25f, -1.0f};
    hullShapes[HULL_SHAPE_TRAFFIC_LIGHT].bound = 3.0f;

    // The thin plate. Its bound stays 0 as in the start-up table: no query
    // reaches it through a fixture, so nothing tests it.
    AddBoxToHull(HULL_SHAPE_PLATE, 0.0f, 2.625f, -8.0f, 0.0625f, 0.5f, 2.0f);
}

void ResetHullShapes()
{
    ZDClearTable(hullShapes, sizeof hullShapes);
}
