// The calls a lower folder must make into a higher one in the middle of its
// own step (the deletes, the data streams, the bone contacts of the limb
// reach, the solver's vehicle parts, the human tick's rules, the terrain's
// uploads, the voice relay), and the session's two seams, gathered in one
// table of function pointers, so that no folder includes a folder above it.
// The order of the game's steps is not here: the game folder calls down.
// The table is defined here, empty; the program's start-up (FillCallTables
// in the app, the one folder that may include every subsystem) installs the
// real functions. A test replaces entries to record the order of the calls
// or to script their effects (a sweep that reports a contact), and
// ResetSimCalls puts the installed functions back.
#pragma once

#include <cstdint>

#include "foundation/math.h"

struct ItemMesh;
struct SweepHit;
struct TrackTriangleList;

struct SimCalls
{
    // The session's first replay frame and game reset. Both are calls down
    // from the network (its own replays, the rules); the entries stay as the
    // session tests' seam.
    void (*stepReplayPlayback)();
    void (*resetGame)();

    // Deletes: removing a human or an item from the core must first undo
    // the items' holding records (hands, containers, item sets), which the
    // items own; the coupled train's spawn creates its vehicles through the
    // vehicles (and its tests script the creations: no type is a wagon yet).
    void (*takeItemFromHuman)(int item, int human, int slot);
    void (*takeItemFromContainer)(int item, int container);
    void (*releaseItemSetItem)(int item);
    int (*createVehicle)(int type, const Vec3* position, const Vec3* velocity, const Mat3* rotation, int spawnKind);

    // Data streams: a record stored in an item must clear the net's
    // per-client sent bits of the slot, which the snapshot schedule owns.
    void (*setItemDataStream)(int item, int record, int slot);

    // Corporation events: a human's death in the human tick pays his
    // shares back at the rules' price.
    float (*corporationSharePrice)(int corporation);
    void (*removeCorporationShares)(int corporation, int32_t count);

    // Bone contacts: the limb reach, in the middle of the solver's step,
    // sweeps against the track and the item meshes (collision) and clamps to
    // the humans' joint limits (humans).
    void (*collectTrackTriangles)(TrackTriangleList* list, const Vec3* boxMin, const Vec3* boxMax, int groupMask);
    int (*sweepSphereTriangle)(Vec3* point, Vec3* normal, float* distance, const Vec3* start, const Vec3* end,
                               float radius, const Vec3* p, const Vec3* q, const Vec3* w);
    int (*sweepSphereMesh)(SweepHit* result, const ItemMesh* shape, const Vec3* worldPoints, const Vec3* start,
                           const Vec3* end, float radius);
    int (*findClosestSegmentPoints)(Vec3* onA, Vec3* onB, float* distance, const Vec3* a0, const Vec3* a1,
                                    const Vec3* b0, const Vec3* b1, float radius);
    void (*clampReachTarget)(int human, int boneA, int boneB, Vec3* v, float radius, float scale);
    int (*limitJointAngles)(int human, int boneA, int boneB, Vec3* v);

    // The joint solver's calls into the vehicles, inside its iterations: a
    // lower step that must call a higher rule.
    void (*advanceVehiclePartStates)();
    void (*prepareVehiclePartContacts)();

    // The human tick and the hands: in the middle of a human's step the
    // items' rules (items into hands, item sets woken by a human's box) and
    // the game rules (the garage door's members, a death's shares, team and
    // announcement) act at once, before the next human moves.
    int (*putItem)(int a, int b, int human, int slot);
    int (*isInCorporationBase)(const Vec3* point, int corporation, float margin);
    int (*spawnItemSetItem)(int value, int entry, int map, int x, int y, int z);
    void (*sellShares)(int player, int count);
    void (*setPlayerCorporation)(int player, int corporation);
    void (*announceDeath)(int player);

    // The start-up textures' flat texture, which the renderer draws.
    void (*generateFlatTexture)(int slot, int mipmaps, int wrapS, int wrapT, int magFilter, int minFilter);

    // The terrain's uploads, made by the terrain's meshing tile by tile
    // (the level generation, the editor's land changes).
    void (*invalidateTerrainPatches)();
    void (*uploadTerrainTileMesh)(int tile, const float* vertices, int vertexCount);

    // The host's voice relay: receiving a client's state, the net hands his
    // voice slots to the audio's proximity routing at once.
    void (*updateProximityVoice)(int clientRecord, int player);
    // Around the host's pass over every client's state: the items that can
    // relay a voice (phones and walkie-talkies) are found once for the pass
    // instead of once for each listener.
    void (*beginVoiceRoutingPass)();
    void (*endVoiceRoutingPass)();
};

extern SimCalls simCalls;

// Makes calls the running table and the one ResetSimCalls restores (the
// app's start-up passes the real functions).
void InstallSimCalls(const SimCalls* calls);
// Every entry back to the installed function; empty before the install.
void ResetSimCalls();
