// Guard posts from a mission map and the jointed rope.
#include "rules/staged_scenes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/invariant.h"
#include "foundation/safe_file.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_types.h"
#include "models/item_set_files.h"
#include "rules/mode_helpers.h"
#include "sim/game_events.h"
#include "sim/joint.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "vehicles/bots.h"
#include "world/binary_io.h"

namespace {

constexpr int32_t GUARD_LOOKS[3] = {1, 3, 1};  // gender, uniform switch, clothing
constexpr int GUARD_SPARE_MAGAZINES = 2;
constexpr int GUARD_SPARE_SLOT = 3;
constexpr float ROPE_OFFSET_X = 8.0f;
constexpr float ROPE_PIECE_SPACING = 0.5f;
constexpr float ROPE_SWING = 1.0f / 60.0f;  // x velocity of the last piece, units per tick

// An item at the guard's post put into one of its slots; an item the slot
// refuses is removed again.
void GiveGuardItem(int human, int type, const Vec3& at, int slot)
{
    const Mat3 r = ModeIdentity();
    const int item = vl_CreateItem(type, &at, nullptr, &r);
    if (item >= 0 && !PutItem(item, -1, human, slot))
        items[item].lifetime = 0;
}

// A bot on the post; false when no player or human record was free.
bool SpawnGuard(const MissionGuard& post)
{
    const int p = CreatePlayer();
    if (p < 0)
        return false;
    Player* player = &players[p];
    player->corporation = CORPORATION_BOTS;
    std::memset(player->name, 0, sizeof player->name);
    player->isBot = 1;
    player->appearance[PLAYER_LOOK_GENDER] = GUARD_LOOKS[0];
    player->appearance[PLAYER_LOOK_UNIFORM_ON] = GUARD_LOOKS[1];
    player->appearance[PLAYER_LOOK_CLOTHING] = GUARD_LOOKS[2];
    const Mat3 identity = ModeIdentity();
    const int h = CreateHuman(&post.position, &identity, p);
    if (h < 0) {
        // A bot without a body would hold its player record for good.
        ReleaseBotPlayer(p);
        return false;
    }
    player->humanIndex = h;
    std::memset(&botMemory[p], 0, sizeof botMemory[p]);
    botMemory[p].homeHeading = post.heading;
    humans[h].yaw = post.heading;
    PostPlayerInfoEvent(p);
    GiveGuardItem(h, ITEM_AK47, post.position, 0);
    GiveGuardItem(h, ITEM_AK47_MAGAZINE, post.position, 1);
    for (int m = 0; m < GUARD_SPARE_MAGAZINES; m++)
        GiveGuardItem(h, ITEM_AK47_MAGAZINE, post.position, GUARD_SPARE_SLOT);
    return true;
}

} // namespace

int LoadGuardPostFile()
{
    char path[64];
    std::snprintf(path, sizeof path, "data/mission/%s", GUARD_POST_FILE);
    FILE* file = ZDOpenRegularFile(path);
    if (file == nullptr) {
        LogWorldFileProblem("guard posts: no %s", path);
        return 0;
    }
    BinaryStream s;
    BeginFileReader(&s, file, -1);
    const int32_t version = ReadStreamInt32(&s);
    int loaded = 0;
    if (s.error || version != MISSION_FILE_VERSION) {
        LogWorldFileProblem("guard posts: %s is not a version %d mission map", path, (int)MISSION_FILE_VERSION);
    } else {
        // Read into a copy so that a short or oversized file leaves the map whole.
        MissionMap* copy = (MissionMap*)std::malloc(sizeof(MissionMap));
        VL_ASSERT(copy != nullptr);
        if (StreamMissionFile(&s, copy)) {
            missionMaps[0] = *copy;
            loaded = 1;
        } else {
            LogWorldFileProblem("guard posts: refused %s", path);
        }
        std::free(copy);
    }
    std::fclose(file);
    return loaded;
}

void SpawnGuardPosts(int table)
{
    VL_ASSERT_INDEX(table, MAX_MISSION_MAPS);
    LoadGuardPostFile();
    const MissionMap& map = missionMaps[table];
    // The editor fills these maps too; never trust a count past the table.
    const int count = map.guardCount < 0 ? 0 : map.guardCount > MISSION_MAX_GUARDS ? MISSION_MAX_GUARDS : map.guardCount;
    for (int g = 0; g < count; g++)
        if (!SpawnGuard(map.guards[g]))
            return;
}

void SpawnRope(const Vec3& position)
{
    const Mat3 identity = ModeIdentity();
    Vec3 at{position.x - ROPE_OFFSET_X, position.y, position.z};
    int previous = vl_CreateItem(ITEM_ROPE, &at, nullptr, &identity);
    if (previous < 0)
        return;
    items[previous].driven = 1;
    for (int piece = 1; piece < ROPE_PIECES; piece++) {
        at.y += ROPE_PIECE_SPACING;
        const int item = vl_CreateItem(ITEM_ROPE, &at, nullptr, &identity);
        if (item < 0)
            return;
        const int bodyA = items[previous].bodyIndex;
        const int bodyB = items[item].bodyIndex;
        if (piece == ROPE_PIECES - 1)
            rigidBodies[bodyB].velocity = Vec3{ROPE_SWING, 0.0f, 0.0f};

        const int point = ClaimJoint(JOINT_POINT, LIFETIME_PERMANENT_JOINT, 0);
        if (point < 0)
            return;
        Joint* j = &joints[point];
        j->human = -1;
        j->bodyA = bodyA;
        j->bodyB = bodyB;
        j->gains[0] = 0.25f;
        j->gains[1] = 0.375f;
        j->anchorA = Vec3{0.0f, 0.25f, 0.0f};
        j->anchorB = Vec3{0.0f, -0.25f, 0.0f};

        const int link = ClaimJoint(JOINT_ROTATION_LINK, LIFETIME_PERMANENT_JOINT, 0);
        if (link < 0)
            return;
        Joint* r = &joints[link];
        r->bodyA = bodyA;
        r->bodyB = bodyB;
        r->human = -1;
        r->gains[0] = 0.0f;
        r->gains[1] = 0.00390625f;
        previous = item;
    }
}
