// The human table: the bodies that players and bots control, their 16 bones,
// carrying slots, feet and hand-action ring, and the bone template table that
// defines the skeleton. The physics core, the collision, the renderer and
// the items read and write these records in place.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_HUMANS = 256;
constexpr int HUMAN_BONE_COUNT = 16;
constexpr int HUMAN_SLOT_COUNT = 8;
constexpr int HUMAN_SLOT_ITEMS = 8;
constexpr int HUMAN_FOOT_COUNT = 2;
// Human.crimeLevel, which also colours the human's name tag for others:
constexpr int32_t HUMAN_TAG_PLAIN = 0;   // no crime: the tag shows only while the tag key is held
constexpr int32_t HUMAN_TAG_YELLOW = 1;  // 1 to 99 crime points: a yellow tag, always shown
constexpr int32_t HUMAN_TAG_RED = 2;     // 100 or more: a red tag, always shown
// Room for the joints CreateBoneJoint makes between one human's bones (the
// skeleton uses 15).
constexpr int MAX_HUMAN_JOINTS = 32;
constexpr int HAND_ACTION_QUEUE_SIZE = 8;
constexpr int HUMAN_PART_GROUP_COUNT = 6;

// Bone numbers.
constexpr int BONE_PELVIS = 0;
constexpr int BONE_WAIST = 1;
constexpr int BONE_CHEST = 2;
constexpr int BONE_HEAD = 3;
constexpr int BONE_LEFT_UPPER_ARM = 4;
constexpr int BONE_LEFT_FOREARM = 5;
constexpr int BONE_LEFT_HAND = 6;
constexpr int BONE_RIGHT_UPPER_ARM = 7;
constexpr int BONE_RIGHT_FOREARM = 8;
constexpr int BONE_RIGHT_HAND = 9;
constexpr int BONE_LEFT_THIGH = 10;
constexpr int BONE_LEFT_SHIN = 11;
constexpr int BONE_LEFT_FOOT = 12;
constexpr int BONE_RIGHT_THIGH = 13;
constexpr int BONE_RIGHT_SHIN = 14;
constexpr int BONE_RIGHT_FOOT = 15;

// Human.moveMode values.
constexpr int32_t MOVE_SUPPORTED = 0;
constexpr int32_t MOVE_UNSUPPORTED = 1;
constexpr int32_t MOVE_LEGS_HANGING = 2;
constexpr int32_t MOVE_JUMP_TAKE_OFF = 3;
constexpr int32_t MOVE_SEATED = 4;
constexpr int32_t MOVE_LYING = 5;

// Human.partHealth groups.
constexpr int PART_TORSO = 0;
constexpr int PART_HEAD = 1;
constexpr int PART_LEFT_ARM = 2;
constexpr int PART_RIGHT_ARM = 3;
constexpr int PART_LEFT_LEG = 4;
constexpr int PART_RIGHT_LEG = 5;

// Hand slots: slot 0 is held at the right hand, slot 1 at the left.
constexpr int SLOT_RIGHT_HAND = 0;
constexpr int SLOT_LEFT_HAND = 1;

// The highest value of each look that picks a model or a palette column.
constexpr int32_t LOOK_GENDER_MAX = 1;
constexpr int32_t LOOK_HEAD_MAX = 4;
constexpr int32_t LOOK_SKIN_COLOR_MAX = 5;
constexpr int32_t LOOK_HAIR_COLOR_MAX = 11;
constexpr int32_t LOOK_HAIR_STYLE_MAX = 8;
constexpr int32_t LOOK_EYE_COLOR_MAX = 7;

// Starting values of a new human.
constexpr int32_t HUMAN_REMOVE_TICKS = 3600;
constexpr int32_t HUMAN_FULL_HEALTH = 100;
constexpr int32_t HUMAN_START_STAMINA = 127;
constexpr int32_t HUMAN_START_ENERGY = 255;
constexpr int32_t HUMAN_START_FOOD_RESERVE = 105;  // also the most a burger fills it to
// The number keys 1 to 4 count as held at spawn, so keys held then start
// no slot action.
constexpr int32_t HUMAN_START_PREVIOUS_FLAGS = 0x3C0;
// A human is unconscious at this much blood or less.
constexpr int32_t HUMAN_UNCONSCIOUS_BLOOD = 49;

// HumanFoot.state values.
constexpr int FOOT_FREE = 0;
constexpr int FOOT_PLANTED = 1;
constexpr int FOOT_STEPPING = 3;

struct HumanSlot
{
    int32_t count;                     // item indices that follow, at most HUMAN_SLOT_ITEMS
    int32_t items[HUMAN_SLOT_ITEMS];   // Item indices
};

struct HumanBone
{
    int32_t bodyIndex;          // RigidBody (kind 0) carrying the bone
    Vec3 position;
    Vec3 previousPosition;
    Vec3 velocity;
    Mat3 rotation;              // rows = the bone's axes
    Vec3 angularVelocity;
    float mass;
    float inverseInertia[3];
    float minInverseInertia;
    float simulated;            // 1 while the body is simulated, 0 while held
    Vec3 relativeAngles;
    Mat3 relativeRotation;
    Vec3 jointAngles;
    Vec3 capsuleA;
    Vec3 capsuleB;
    int32_t jointIndex;         // Joint to the parent bone; -1 for bone 0 and a joint not made
    Vec3 renderPosition;
    int32_t contactCount;
};

struct HumanFoot
{
    int32_t contactJoint;
    int32_t liftTimer;
    int32_t state;              // FOOT_FREE, FOOT_PLANTED or FOOT_STEPPING
    int32_t looseTicks;
    float stepProgress;
    Vec3 strideOffset;
    Vec3 footTarget;
    float plantWeight;
    float groundHeight;
    float pitch;
    float previousPitch;
    float plantHeading;
};

struct HandAction
{
    int32_t kind;
    float progress;
    int32_t hand;
    int32_t param;
};

// One entry of Human.joints: a joint made by CreateBoneJoint and the two
// bones it joins.
struct HumanJointEntry
{
    int32_t joint;
    int32_t boneA;
    int32_t boneB;
};

struct Human
{
    int32_t inUse;
    int32_t playerIndex;
    int32_t ownerAccount;
    // The shares of his corporation its player held at his last step; a
    // player of the owner account who joins again buys them back.
    int32_t heldShares;
    int32_t eatTicks;
    int32_t stamina;
    int32_t energy;
    int32_t foodReserve;   // what the burgers eaten left in store, 105 at creation
    int32_t vehicleIndex;
    int32_t seat;
    int32_t recentVehicle;
    int32_t recentVehicleTicks;
    int32_t removeTimer;
    int32_t health;
    int32_t eliminatorFlag;
    int32_t protectTicks;
    int32_t exitCounter;
    int32_t footContact;
    int32_t moveMode;
    int32_t uprightTicks;
    int32_t speedMode;
    float armSwing;
    int32_t pain;
    int32_t turnEnabled;
    Vec3 position;
    float yaw;
    float pitch;
    float turnAngle;
    float aimTurn;
    float seatedPitch;
    float sideLean;
    float forwardLean;
    float stanceHeight;
    float controlAxes[4];
    float lookYawInput;
    float lookPitchInput;
    float aimOffsetYaw;
    float aimOffsetPitch;
    float inputTurnAngle;
    float mouseSway[2];
    float bounds[6];            // min x, y, z, then max x, y, z
    int32_t boundsCells[6];     // the same box in 4-unit cells
    int32_t nearVehicleCount;
    int32_t nearVehicles[8];
    int32_t controlFlags;
    int32_t previousControlFlags;
    HumanBone bones[HUMAN_BONE_COUNT];
    int32_t jointCount;
    HumanJointEntry joints[MAX_HUMAN_JOINTS];
    int32_t jumpCharge;
    float jumpSpin[2];
    Vec3 torsoCentre;
    Mat3 torsoBasis;
    Quat torsoOrientation;
    Vec3 torsoVelocity;
    Vec3 torsoRelativeVelocity;
    Vec3 torsoSpin;
    Vec3 bodySpin;
    Vec3 hipDrive[2];           // extra drive of the left and right hip joints
    float gaitPhase;
    Vec3 balancePoint;
    Vec3 groundVelocity;
    Vec3 groundSpin;
    Vec3 balanceVelocity;
    Vec3 balanceStep;
    float walkSpeed;
    float groundRise;
    float stillness;
    int32_t leadFoot;
    HumanFoot feet[HUMAN_FOOT_COUNT];
    Quat waistAim;
    Quat chestAim;
    Quat headAim;
    float strideBalance;
    HumanSlot slots[HUMAN_SLOT_COUNT];
    Vec3 debugLag[2];
    float eyes[2][6];           // offset x, y, z then scale x, y, z per eye
    int32_t targetLabelCount;
    int32_t blood;
    int32_t bodyHealth;
    int32_t bleeding;
    int32_t partHealth[HUMAN_PART_GROUP_COUNT];
    // Progress of a bandage treatment; the physics step clears it in every
    // human before its first stage, so it shows only what the last step set.
    int32_t bandageProgress;
    int32_t actionKind;
    float actionProgress;
    int32_t actionPercent;
    int32_t actionHand;
    int32_t actionParam;
    int32_t handActionRead;
    int32_t handActionWrite;
    HandAction handActions[HAND_ACTION_QUEUE_SIZE];
    int32_t corporation;
    int32_t gender;
    int32_t head;
    int32_t skinColor;
    int32_t hairColor;
    int32_t hairStyle;
    int32_t eyeColor;
    int32_t uniform;
    int32_t outfit;
    int32_t outfitColor;
    int32_t tieColor;           // 0 none, else the tie's palette column + 1
    int32_t necklace;
    int32_t crimeLevel;         // HUMAN_TAG_*: from the owner's crime points (human tick, or the snapshot on a client)
    int32_t netTick;
    Vec3 netPosition;
    int32_t netPreviousTick;
    Vec3 netPreviousPosition;
};

struct BoneTemplate
{
    int32_t parent;
    Vec3 offset;                // bone centre relative to the parent's centre
    Vec3 jointAnchor;           // joint point relative to the parent's centre
    float margin;
    Vec3 halfExtents;
    float mass;
    Vec3 inertia;
    Vec3 angleMin;
    Vec3 angleMax;
    int32_t capsuleAxis;
    float capsuleLength;
    float capsuleRadius;
};

extern Human humans[MAX_HUMANS];
extern int32_t humanChangeCounter[MAX_HUMANS];
extern BoneTemplate boneTemplates[HUMAN_BONE_COUNT];
