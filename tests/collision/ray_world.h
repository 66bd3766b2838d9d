// A small world holding every kind of thing a segment trace visits:
// terrain, cubes, a block with faces and parts, its extension, an extension
// whose origin lies outside the map, a prop block, a door, an item-set entry
// (and one naming no type), a moving hull, a track square, a node-built and
// a model-based vehicle (one model face corrupt) with a wheel, and a human.
// Shared by the random-ray property test and the ray fuzz target.
#pragma once

#include <cstdint>
#include <cstring>

#include "collision/hull_traces.h"
#include "humans/human.h"
#include "items/item.h"
#include "models/item_sets.h"
#include "sim/physics_node.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_model.h"
#include "world/block_map.h"
#include "world/block_types.h"
#include "world/hull_shape.h"
#include "world/land.h"
#include "world/track_store.h"
#include "world/world_memory.h"

namespace ray_world {


inline Vec3 boxPoints[8];
inline ItemMeshFace boxFaces[6];
inline Vec3 blockVertices[8];
inline int32_t blockFaces[6][4];
inline BlockTypePart blockParts[12];

// Builds the world into the start-up tables (the block type, item type and
// vehicle type records point at this header's arrays).
inline void BuildWorld()
{
    InitWorldMemory();
    SetWholeLandMask();
    InitBlockWorldMemory();
    const Vec3 origin{0, 0, 0};
    InitBlockMap(0, &origin, 2, 1, 2, 4.0f);
    for (int k = 0; k < 8; k++) {
        blockVertices[k] = Vec3{CUBE_CORNERS[k].x * 2, CUBE_CORNERS[k].y, CUBE_CORNERS[k].z};
        boxPoints[k] = Vec3{CUBE_CORNERS[k].x - 0.5f, CUBE_CORNERS[k].y - 0.5f, CUBE_CORNERS[k].z - 0.5f};
    }
    for (int f = 0; f < 6; f++) {
        boxFaces[f].cornerCount = 4;
        for (int k = 0; k < 4; k++)
            boxFaces[f].corners[k] = blockFaces[f][k] = CUBE_FACE_CORNERS[f][k];
    }
    for (int p = 0; p < 12; p++)
        blockParts[p] = BlockTypePart{{{0, 0, 0.5f}, {2, 0, 0.5f}, {2, 1, 0.5f}, {0, 1, 0.5f}}};
    BlockType& bt = blockTypes[9];
    bt.positions = blockVertices;
    bt.vertexCount = 8;
    bt.polygonCorners = blockFaces;
    bt.polygonCount = 6;
    bt.parts = blockParts;
    bt.partCount = 12;
    for (int x = 0; x < 128; x += 3)
        for (int z = 0; z < 128; z += 5)
            StoreCell(0, x, (x + z) % 7, z, CELL_KIND_CUBE | 0xFFFu);
    StoreCell(0, 20, 1, 20, CELL_KIND_BLOCK | 9 | (1u << 18));
    StoreCell(0, 21, 1, 20, MakeExtensionWord(1, 0, 0));
    StoreCell(0, 0, 1, 1, MakeExtensionWord(5, 0, 0));  // origin outside the map
    SetPropCell(0, 30, 2, 30, CELL_KIND_BLOCK | 9);
    BuildStartupHullShapes();
    StoreCell(0, 40, 0, 40, 0);
    SetFixtureCell(0, 40, 0, 40, HULL_SHAPE_DOOR | 1 << 10);
    ItemMesh& shape = itemTypes[5].collisionMesh;
    shape.vertexCount = 8;
    shape.vertices = boxPoints;
    shape.partCount = 1;
    shape.parts[0].faceCount = 6;
    shape.parts[0].faces = boxFaces;
    itemSets[2].entryCount = 2;
    itemSets[2].entries[0].typeIndex = 5;
    itemSets[2].entries[0].orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    itemSets[2].entries[1].typeIndex = 999;  // refused
    StoreCell(0, 50, 0, 50, 0);
    SetItemSetCell(0, 50, 0, 50, 2 | 3 << 24);
    movingHulls[0] = MovingHull{1, HULL_SHAPE_TRAFFIC_LIGHT, {60, 0, 60}, {1, 0, 0}, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}};
    UseMovingHull(0);
    if (EnsureTrackPieces()) {
        TrackPiece& p = trackPieces[0];
        p.vertexCount = 4;
        p.positions[0] = Vec3{-30, 2, -30};
        p.positions[1] = Vec3{100, 2, -30};
        p.positions[2] = Vec3{100, 2, 100};
        p.positions[3] = Vec3{-30, 2, 100};
        p.triangleCount = 2;
        const int32_t t[2][3] = {{0, 1, 2}, {0, 2, 3}};
        std::memcpy(p.triangles, t, sizeof t);
        p.groupEnd[2] = 2;
        FinishTrackPiece(0);
        trackPieceCount = 1;
    }
    // Vehicles: 0 node-built over physics nodes 0..3, 1 model-based.
    for (int k = 0; k < 4; k++) {
        physicsNodes[k].position = Vec3{10.0f + 2 * (k & 1), 1.0f + (k >> 1), 10};
        physicsNodes[k].velocity = Vec3{0.5f, 0, 0};
    }
    physicsNodeCount = 4;
    Vehicle& v = vehicles[0];
    v.inUse = 1;
    const float nb[6] = {-1000, -1000, -1000, 1000, 1000, 1000};
    std::memcpy(v.bounds, nb, sizeof nb);
    v.partCount = 1;
    v.parts[0] = VehiclePart{4, {0, 1, 3, 2}, {-1, 2, -1, -1}, {0, 0.5f, 0, 0}, 1, 0, 8};
    for (int k = 0; k < 4; k++)
        v.physicsNodes[k] = k;
    v.wheelCount = 1;
    v.wheels[0].radius = 0.5f;
    v.wheels[0].bodyIndex = -1;
    v.wheels[0].position = Vec3{12, 0.5f, 12};
    vehicleTypes[4].hasModelFile = 1;
    VehicleModel& m = vehicleModels[4];
    m.collisionVertexCount = 8;
    m.centredVertexCount = 8;
    for (int k = 0; k < 8; k++)
        m.collisionVertices[k] = m.centredVertices[k] = boxPoints[k];
    m.collisionFaceCount = 6;
    m.polygonCount = 6;
    for (int f = 0; f < 6; f++) {
        m.collisionFaces[f].cornerCount = 4;
        m.polygons[f].cornerCount = 4;
        for (int k = 0; k < 4; k++)
            m.collisionFaces[f].corners[k] = m.polygons[f].corners[k] = CUBE_FACE_CORNERS[f][k];
    }
    m.collisionFaces[3].corners[2] = 4000;  // a corrupt face
    m.panelCount = 1;
    Vehicle& w = vehicles[1];
    w.inUse = 1;
    w.type = 4;
    w.position = Vec3{30, 1, 30};
    w.rotation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    std::memcpy(w.bounds, nb, sizeof nb);
    // Human 0 with the bones in a column.
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        boneTemplates[b].capsuleAxis = b % 3;
        boneTemplates[b].capsuleLength = 0.25f;
        boneTemplates[b].capsuleRadius = 0.1f;
        humans[0].bones[b].position = Vec3{5, 0.1f * b, 5};
        humans[0].bones[b].rotation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
}

// Takes back the pointers into this header's arrays before a reset frees.
inline void ForgetArrays()
{
    std::memset(&blockTypes[9], 0, sizeof(BlockType));
    std::memset(&itemTypes[5].collisionMesh, 0, sizeof(ItemMesh));
}

}  // namespace ray_world
