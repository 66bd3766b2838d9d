#include "sim/sim_calls.h"

#include "collision/collision_placeholders.h"
#include "controls/controls_placeholders.h"
#include "humans/human_tick_placeholders.h"
#include "items/item_tick_placeholders.h"
#include "models/models_placeholders.h"
#include "net/net_placeholders.h"
#include "rules/rules_placeholders.h"
#include "sim/game_tick.h"
#include "sim/physics_step.h"
#include "vehicles/vehicle_tick_placeholders.h"
#include "world/block_type_setup.h"
#include "world/world_placeholders.h"

namespace {

SimCalls RealSimCalls()
{
    SimCalls c{};
    c.moveFreeCamera = MoveFreeCamera;
    c.stepReplayPlayback = StepReplayPlayback;
    c.resetGame = vl_ResetGame;
    c.controlBotPlayer = ControlBotPlayer;
    c.updateServerHeartbeat = UpdateServerHeartbeat;
    c.receiveClientMessages = ReceiveClientMessages;
    c.updatePlayers = UpdatePlayers;
    c.stepPhysics = StepPhysics;
    c.updateGameRules = UpdateGameRules;
    c.sendSnapshots = SendSnapshots;
    c.sendClientInput = SendClientInput;
    c.receiveServerMessages = ReceiveServerMessages;
    c.updateBullets = UpdateBullets;
    c.playEventEffects = PlayEventEffects;
    c.applyDataStreams = ApplyDataStreams;
    c.placeSeatedHumans = PlaceSeatedHumans;
    c.placeCarriedItems = PlaceCarriedItems;
    c.updateParticles = UpdateParticles;
    c.updateDebris = UpdateDebris;
    c.expireBullets = ExpireBullets;
    c.storeTickState = StoreTickState;
    c.rebuildSoloBuilding = RebuildSoloBuilding;
    c.takeItemFromHuman = TakeItemFromHuman;
    c.takeItemFromContainer = TakeItemFromContainer;
    c.releaseItemSetItem = ReleaseItemSetItem;
    c.createVehicle = vl_CreateVehicle;
    c.setItemDataStream = SetItemDataStream;
    c.collectTrackTriangles = CollectTrackTriangles;
    c.sweepSphereTriangle = SweepSphereTriangle;
    c.sweepSphereMesh = SweepSphereMesh;
    c.findClosestSegmentPoints = FindClosestSegmentPoints;
    c.clampReachTarget = ClampReachTarget;
    c.loadBuildBlocks = LoadBuildBlocks;
    c.setupBlockTypes = SetupBlockTypes;
    c.loadMaterialTextures = LoadMaterialTextures;
    c.loadSoloBuilding = LoadSoloBuilding;
    c.prepareBuilding = PrepareBuilding;
    c.buildBuildingTiles = BuildBuildingTiles;
    c.placeBuilding = PlaceBuilding;
    c.getSoloBuildingAnchor = GetSoloBuildingAnchor;
    c.getWorkingBuildingSize = GetWorkingBuildingSize;
    return c;
}

} // namespace

SimCalls simCalls = RealSimCalls();

void ResetSimCalls()
{
    simCalls = RealSimCalls();
}
