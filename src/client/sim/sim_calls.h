// The calls that the game tick, the deletes, the event ring, the bone
// contacts and the solo rebuild make into other subsystems, gathered in one
// table of function pointers, so that the simulation core includes none of
// the folders above it. At start-up every entry points at the real function
// (the table is defined and filled by app/sim_calls_setup.cpp, the one
// folder that may include every subsystem); a test replaces entries to
// record the order of the calls or to script their effects (a replay that
// advances the tick, a sweep that reports a contact), and ResetSimCalls puts
// the real functions back.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct ItemMesh;
struct SweepHit;
struct TrackTriangleList;

struct SimCalls
{
    // Game tick: controls, replication, rules, effects, physics.
    void (*moveFreeCamera)(int view);
    void (*stepReplayPlayback)();
    void (*resetGame)();
    void (*controlBotPlayer)(int player);
    void (*updateServerHeartbeat)();
    void (*receiveClientMessages)();
    void (*updatePlayers)();
    void (*stepPhysics)();
    void (*updateGameRules)();
    void (*sendSnapshots)();
    void (*sendClientInput)();
    void (*receiveServerMessages)();
    void (*updateBullets)();
    void (*playEventEffects)();
    void (*applyDataStreams)();
    void (*placeSeatedHumans)();
    void (*placeCarriedItems)();
    void (*updateParticles)();
    void (*updateDebris)();
    void (*expireBullets)();
    void (*storeTickState)();
    void (*rebuildSoloBuilding)();

    // Deletes.
    void (*takeItemFromHuman)(int item, int human, int slot);
    void (*takeItemFromContainer)(int item, int container);
    void (*releaseItemSetItem)(int item);
    int (*createVehicle)(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind);

    // Data streams.
    void (*setItemDataStream)(int item, int record, int slot);

    // Corporation events.
    int32_t* (*corporationMissionWords)(int corporation, int slot);
    float (*corporationSharePrice)(int corporation);
    void (*removeCorporationShares)(int corporation, int32_t count);
    void (*setCorporationPriceTenths)(int corporation, int32_t tenths);

    // Bone contacts.
    void (*collectTrackTriangles)(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask);
    int (*sweepSphereTriangle)(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end,
                               float radius, const Vec3* p, const Vec3* q, const Vec3* w);
    int (*sweepSphereMesh)(SweepHit* result, const ItemMesh* shape, const Vec3* worldPoints, const Vec3* start,
                           const Vec3* end, float radius);
    int (*findClosestSegmentPoints)(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1,
                                    const Vec3* b0, const Vec3* b1, float radius);
    void (*clampReachTarget)(int human, int boneA, int boneB, Vec3* v, float radius, float scale);
    int (*limitJointAngles)(int human, int boneA, int boneB, Vec3* v);

    // Solo building rebuild, in its order.
    void (*loadBuildBlocks)();
    int32_t (*setupBlockTypes)();
    void (*loadMaterialTextures)();
    void (*loadSoloBuilding)();
    void (*prepareBuilding)();
    void (*buildBuildingTiles)();
    void (*placeBuilding)(int map, int x, int y, int z, int sizeX, int sizeY, int floors, int quarterTurns,
                          int last);
    void (*getSoloBuildingAnchor)(int32_t anchor[3]);
    void (*getWorkingBuildingSize)(int32_t size[3]);
};

extern SimCalls simCalls;

// Points every entry at the real function.
void ResetSimCalls();
