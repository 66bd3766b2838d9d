// Creating a human: the record's defaults, the 16 bone bodies of the rest
// pose, the skeleton joints and the owner's looks.
#include <cstring>

#include "foundation/game_random.h"
#include "foundation/invariant.h"
#include "humans/human.h"
#include "humans/human_tick.h"
#include "sim/limb_ik.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/player.h"
#include "sim/rigid_body.h"

namespace {

// The skeleton joints as (parent, child) in the order of the human's joint
// list: spine, left leg, right leg, left arm, right arm.
constexpr int SKELETON_JOINTS[15][2] = {
    {BONE_PELVIS, BONE_WAIST},          {BONE_WAIST, BONE_CHEST},          {BONE_CHEST, BONE_HEAD},
    {BONE_PELVIS, BONE_LEFT_THIGH},     {BONE_LEFT_THIGH, BONE_LEFT_SHIN}, {BONE_LEFT_SHIN, BONE_LEFT_FOOT},
    {BONE_PELVIS, BONE_RIGHT_THIGH},    {BONE_RIGHT_THIGH, BONE_RIGHT_SHIN},
    {BONE_RIGHT_SHIN, BONE_RIGHT_FOOT}, {BONE_CHEST, BONE_LEFT_UPPER_ARM},
    {BONE_LEFT_UPPER_ARM, BONE_LEFT_FOREARM}, {BONE_LEFT_FOREARM, BONE_LEFT_HAND},
    {BONE_CHEST, BONE_RIGHT_UPPER_ARM}, {BONE_RIGHT_UPPER_ARM, BONE_RIGHT_FOREARM},
    {BONE_RIGHT_FOREARM, BONE_RIGHT_HAND},
};

// Eyes of a human without a player: x from the centre line and a scale,
// both stepped by the low bits of a draw.
constexpr float EYE_OFFSET_X = 0.0625f;
constexpr float EYE_OFFSET_STEP = 0.001953125f;
constexpr float EYE_OFFSET_Y = 0.03125f;
constexpr float EYE_OFFSET_Z = -0.15f;
constexpr float EYE_SCALE_STEP = 0.0078125f;

// The Player.appearance word behind each of the human's look fields.
constexpr int LOOK_GENDER = PLAYER_LOOK_GENDER;
constexpr int LOOK_HEAD = PLAYER_LOOK_HEAD;
constexpr int LOOK_SKIN_COLOR = PLAYER_LOOK_SKIN_COLOUR;
constexpr int LOOK_HAIR_COLOR = PLAYER_LOOK_HAIR_COLOUR;
constexpr int LOOK_HAIR_STYLE = PLAYER_LOOK_HAIR_STYLE;
constexpr int LOOK_EYE_COLOR = PLAYER_LOOK_EYE_COLOUR;
constexpr int LOOK_UNIFORM = PLAYER_LOOK_UNIFORM_ON;
constexpr int LOOK_OUTFIT = PLAYER_LOOK_CLOTHING;
constexpr int LOOK_OUTFIT_COLOR = PLAYER_LOOK_UNIFORM_COLOUR;
constexpr int LOOK_NECKLACE = PLAYER_LOOK_NECKLACE;

// The looks that pick models and palette columns by index; a value outside
// the range comes from a hand-edited setting or a peer and would index past
// the head, hair and colour tables.
int ClampLook(int32_t value, int32_t highest)
{
    if (value < 0)
        return 0;
    return value > highest ? highest : value;
}

bool SixteenBodiesFree()
{
    int free = 0;
    for (int i = 0; i < MAX_RIGID_BODIES && free < HUMAN_BONE_COUNT; i++)
        if (!rigidBodies[i].inUse)
            free++;
    return free >= HUMAN_BONE_COUNT;
}

void CopyLooks(Human* h, const Player& p)
{
    for (int e = 0; e < 2; e++) {
        h->eyes[e][0] = p.lookPoints[e].offset.x;
        h->eyes[e][1] = p.lookPoints[e].offset.y;
        h->eyes[e][2] = p.lookPoints[e].offset.z;
        h->eyes[e][3] = p.lookPoints[e].scale.x;
        h->eyes[e][4] = p.lookPoints[e].scale.y;
        h->eyes[e][5] = p.lookPoints[e].scale.z;
    }
    h->corporation = p.corporation;
    h->gender = ClampLook(p.appearance[LOOK_GENDER], LOOK_GENDER_MAX);
    h->head = ClampLook(p.appearance[LOOK_HEAD], LOOK_HEAD_MAX);
    h->skinColor = ClampLook(p.appearance[LOOK_SKIN_COLOR], LOOK_SKIN_COLOR_MAX);
    h->hairColor = ClampLook(p.appearance[LOOK_HAIR_COLOR], LOOK_HAIR_COLOR_MAX);
    h->hairStyle = ClampLook(p.appearance[LOOK_HAIR_STYLE], LOOK_HAIR_STYLE_MAX);
    h->eyeColor = ClampLook(p.appearance[LOOK_EYE_COLOR], LOOK_EYE_COLOR_MAX);
    h->uniform = p.appearance[LOOK_UNIFORM];
    h->outfit = p.appearance[LOOK_OUTFIT];
    h->outfitColor = p.appearance[LOOK_OUTFIT_COLOR];
    h->necklace = p.appearance[LOOK_NECKLACE];
}

} // namespace

int AttachBoneJoint(int human, int boneA, int boneB, const Vec3* anchor)
{
    const int j = CreateBoneJoint(human, boneA, boneB, anchor);
    if (j != -1)
        humans[human].bones[boneB].jointIndex = j;
    return j;
}

void CreateSkeletonJoints(int human)
{
    VL_ASSERT_INDEX(human, MAX_HUMANS);
    for (const auto& pair : SKELETON_JOINTS)
        AttachBoneJoint(human, pair[0], pair[1], &boneTemplates[pair[1]].jointAnchor);
}

int CreateHuman(const Vec3* position, const Mat3* rotation, int player)
{
    int n = -1;
    for (int i = 0; i < MAX_HUMANS; i++) {
        if (!humans[i].inUse) {
            n = i;
            break;
        }
    }
    // All 16 bodies are checked before anything is claimed, so a full body
    // table leaves no half-made human behind.
    if (n < 0 || !SixteenBodiesFree())
        return -1;

    Human* h = &humans[n];
    std::memset(h, 0, sizeof *h);
    ForgetRelativeBoneAngles(n);
    NoteHumanBoxChanged(n);
    h->inUse = 1;
    h->moveMode = MOVE_UNSUPPORTED;
    h->playerIndex = player;
    h->ownerAccount = -1;
    h->removeTimer = HUMAN_REMOVE_TICKS;
    h->stanceHeight = 1.0f;
    h->health = HUMAN_FULL_HEALTH;
    h->blood = HUMAN_FULL_HEALTH;
    h->bodyHealth = HUMAN_FULL_HEALTH;
    for (int g = 0; g < HUMAN_PART_GROUP_COUNT; g++)
        h->partHealth[g] = HUMAN_FULL_HEALTH;
    h->energy = HUMAN_START_ENERGY;
    h->foodReserve = HUMAN_START_FOOD_RESERVE;
    h->stamina = HUMAN_START_STAMINA;
    h->vehicleIndex = -1;
    h->previousControlFlags = HUMAN_START_PREVIOUS_FLAGS;
    for (int s = 0; s < HUMAN_SLOT_COUNT; s++)
        h->slots[s].count = 0;

    const Mat3& r = *rotation;
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    for (int b = 0; b < HUMAN_BONE_COUNT; b++) {
        HumanBone* bone = &h->bones[b];
        const BoneTemplate& t = boneTemplates[b];
        const Vec3 o = BoneRestOffset(b);
        bone->position = Vec3{position->x + o.x * r.m[0] + o.y * r.m[3] + o.z * r.m[6],
                              position->y + o.x * r.m[1] + o.y * r.m[4] + o.z * r.m[7],
                              position->z + o.x * r.m[2] + o.y * r.m[5] + o.z * r.m[8]};
        bone->previousPosition = bone->position;
        bone->rotation = r;
        bone->mass = t.mass;
        bone->inverseInertia[0] = 1.0f / t.inertia.x;
        bone->inverseInertia[1] = 1.0f / t.inertia.y;
        bone->inverseInertia[2] = 1.0f / t.inertia.z;
        // Checked free above; nothing else claims bodies in between.
        bone->bodyIndex = CreateRigidBody(BODY_HUMAN_BONE, &bone->position, &bone->rotation, &zero, bone->mass,
                                          bone->inverseInertia);
        VL_ASSERT_INDEX(bone->bodyIndex, MAX_RIGID_BODIES);
        rigidBodies[bone->bodyIndex].owner = n;
        rigidBodies[bone->bodyIndex].ownerPart = b;
        float least = bone->inverseInertia[0];
        if (bone->inverseInertia[1] < least)
            least = bone->inverseInertia[1];
        if (bone->inverseInertia[2] < least)
            least = bone->inverseInertia[2];
        bone->minInverseInertia = least;
        // A bone whose joint is never made (a full joint table) keeps -1, so
        // the steps that drive joints skip it instead of driving joint 0.
        bone->jointIndex = -1;
    }

    // The human's position is its pelvis from the start, not only from its
    // first tick: whoever equips a new human makes the items there, and an
    // item made at the origin would fall out of the hand at once.
    h->position = h->bones[BONE_PELVIS].position;

    CreateSkeletonJoints(n);

    if ((unsigned)player < (unsigned)MAX_PLAYERS) {
        CopyLooks(h, players[player]);
    } else {
        const int r1 = vl_rand() & 15;
        const float x = EYE_OFFSET_X - (float)r1 * EYE_OFFSET_STEP;
        const float s = 1.0f + (float)(vl_rand() & 15) * EYE_SCALE_STEP;
        const float eyes[2][6] = {{x, EYE_OFFSET_Y, EYE_OFFSET_Z, s, s, 1.0f},
                                  {(float)r1 * EYE_OFFSET_STEP - EYE_OFFSET_X, EYE_OFFSET_Y, EYE_OFFSET_Z, s, s, 1.0f}};
        std::memcpy(h->eyes, eyes, sizeof eyes);
    }

    if (isHost)
        humanChangeCounter[n] += 1;
    return n;
}
