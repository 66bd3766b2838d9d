// The real functions behind the simulation core's call table (simCalls). The
// app fills it because the app is the one folder that may include every
// subsystem the core calls.
#include "app/call_tables.h"
#include "sim/sim_calls.h"

#include "audio/voice.h"
#include "collision/sphere_sweeps.h"
#include "controls/camera_views.h"
#include "gpu/geometry_pool.h"
#include "humans/character_model.h"
#include "humans/human.h"
#include "humans/joint_limits.h"
#include "humans/seated_humans.h"
#include "items/bullets.h"
#include "items/carrying.h"
#include "items/debris.h"
#include "items/item.h"
#include "items/item_data_streams.h"
#include "items/item_sets.h"
#include "items/item_types.h"
#include "items/particles.h"
#include "models/track_queries.h"
#include "net/client_messages.h"
#include "net/data_stream.h"
#include "net/event_effects.h"
#include "net/listen_server.h"
#include "net/replays.h"
#include "net/snapshot_schedule.h"
#include "net/tick_states.h"
#include "render/level_textures.h"
#include "render/procedural_textures.h"
#include "render/screen_textures.h"
#include "render/terrain_draw.h"
#include "rules/bot_players.h"
#include "rules/corporation.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/money_rules.h"
#include "rules/player_step.h"
#include "rules/settlement.h"
#include "sim/game_tick.h"
#include "sim/physics_step.h"
#include "sim/query_primitives.h"
#include "sim/solo_rebuild.h"
#include "vehicles/nav_graph.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_setup.h"
#include "world/block_type_setup.h"
#include "world/build_blocks.h"
#include "world/building_placement.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/generate_world.h"
#include "world/material_textures.h"

namespace {

SimCalls RealSimCalls()
{
    SimCalls c{};
    c.stepReplayPlayback = StepReplayPlayback;
    c.resetGame = vl_ResetGame;
    c.takeItemFromHuman = TakeItemFromHuman;
    c.takeItemFromContainer = TakeItemFromContainer;
    c.releaseItemSetItem = ReleaseItemSetItem;
    c.createVehicle = vl_CreateVehicle;
    c.setItemDataStream = StoreItemDataStream;
    c.corporationSharePrice = CorporationSharePrice;
    c.removeCorporationShares = RemoveCorporationShares;
    c.collectTrackTriangles = CollectTrackTriangles;
    c.sweepSphereTriangle = SweepSphereTriangle;
    c.sweepSphereMesh = SweepSphereMesh;
    c.findClosestSegmentPoints = FindClosestSegmentPoints;
    c.clampReachTarget = ClampReachTarget;
    c.limitJointAngles = LimitJointAngles;
    c.advanceVehiclePartStates = AdvanceVehiclePartStates;
    c.prepareVehiclePartContacts = PrepareVehiclePartContacts;
    c.putItem = PutItem;
    c.isInCorporationBase = IsInCorporationBase;
    c.spawnItemSetItem = SpawnItemSetItem;
    c.sellShares = SellShares;
    c.setPlayerCorporation = SetPlayerCorporation;
    c.announceDeath = AnnounceDeath;
    c.generateFlatTexture = GenerateFlatTexture;
    c.invalidateTerrainPatches = InvalidateTerrainPatches;
    c.uploadTerrainTileMesh = UploadTerrainTileMesh;
    c.updateProximityVoice = UpdateProximityVoice;
    c.beginVoiceRoutingPass = BeginVoiceRoutingPass;
    c.endVoiceRoutingPass = EndVoiceRoutingPass;
    return c;
}

} // namespace

void FillSimCalls()
{
    const SimCalls calls = RealSimCalls();
    InstallSimCalls(&calls);
}
