// Joints and contacts: every constraint the physics step resolves. Joint j
// and JointRow j belong together: the Joint holds what the creator set, the
// row is the solver's working data (rebuilt every solve for the permanent
// kinds, filled at creation for contacts). A joint is free while inUse is 0;
// a claim takes the lowest free index.
#pragma once

#include <cstdint>

#include "foundation/math.h"

constexpr int MAX_JOINTS = 16384;
constexpr int JOINT_MAX_NODES = 4;

// Joint.kind values (1 to 3 are not used).
constexpr int32_t JOINT_NODE_LINK = 0;
constexpr int32_t JOINT_PIN = 4;
constexpr int32_t JOINT_WORLD_CONTACT = 5;
constexpr int32_t JOINT_BODY_CONTACT = 6;
constexpr int32_t JOINT_POINT = 7;
constexpr int32_t JOINT_ROTATION_LINK = 8;
constexpr int32_t JOINT_SUPPORT = 9;
constexpr int32_t JOINT_BONE = 10;

// Joint.tag of a bone joint that wants the tight position clamp.
constexpr int32_t JOINT_TAG_TIGHT_BONE = 1111;
// Solver group of node links (solved in passes 3, 7, ..., 31).
constexpr int32_t JOINT_GROUP_NODE_LINK = 3;

struct Joint
{
    int32_t inUse;
    int32_t kind;
    int32_t linkType;          // node links: 1 puts the link in group 0
    int32_t lifetime;          // LIFETIME_PERMANENT_JOINT; 0 = this step only; else steps left
    int32_t group;             // solved in pass i when (i & group) == group
    int32_t nodeCount;         // entries of nodes the list upkeep walks
    int32_t nodes[JOINT_MAX_NODES];
    Vec3 worldPoint;           // pins: world point; support: angular target
    Vec3 anchorA;              // anchor on body a (body axes); support: position correction
    Vec3 anchorB;              // anchor on body b (body axes)
    float angularFactor;       // support: weight of the angular steering
    float verticalFactor;      // support: factor on the vertical linear change
    float restLength;          // node links, point joints; support: ground depth
    float gains[2];            // position gain, velocity gain
    Vec3 normal;               // support: unit ground normal
    float friction;            // support
    float angularLimit;        // rotation links, bone joints; 0 = no bound
    int32_t vehicleCount;      // node links: owning vehicles listed from bodyA (0 or 1)
    int32_t bodyA;             // body joints: first body; owned node link: the Vehicle
    int32_t bodyB;
    int32_t human;             // bone joints: the owning Human
    int32_t tag;
    Vec3 surfaceVelocity;      // support: velocity of the surface under the body
};

struct JointRow
{
    uint16_t indexA;           // body a (node a for node links)
    uint16_t indexB;           // body b (node b); 0 for world contacts and pins
    int32_t group;
    int32_t kind;
    Vec3 direction;            // see the solver: normal, error or drive by kind
    float bias;
    Vec3 armA;                 // world arm of body a's anchor or contact point
    Vec3 armB;
    float shareA;
    float shareB;
    float gain;
    float friction;
    int32_t axisDriveOn;
    Vec3 axisDrive;
    int32_t planeOn;
    Vec3 planeNormal;
    Vec3 boneBias;
    Vec3 carriedDrive;
    float angularScale;
    float angularBlend;        // 0 means 0.125
    float poseClamp;           // rotation links: the debug pose's hard clamp, 0 none
};

extern Joint joints[MAX_JOINTS];
extern JointRow jointRows[MAX_JOINTS];

// One past the highest joint in use (0 when none), so that the per-step
// walks stop there instead of reading the whole table. Claims raise it, frees
// at the top lower it, the reset clears it. Code that writes in-use words by
// other means (a table copied back) calls RescanJointHighMark.
extern int32_t jointHighMark;

// The lowest free joint index, or -1 when all are used.
int FindFreeJoint();

// Claims the lowest free joint for code that fills a joint in place: clears
// the joint and its row, sets inUse, kind, lifetime and group. -1 when full.
int ClaimJoint(int32_t kind, int32_t lifetime, int32_t group);

// Links two physics nodes at their current distance. Refuses (-1, nothing
// changed): a == b; a node outside the node count; a node that already has
// 31 joints; a vehicle outside the table or with 127 joints; an existing
// link of the pair in either order.
int LinkPhysicsNodes(int linkType, int nodeA, int nodeB, int vehicle);
int PinBodyToWorld(int body, const Vec3* anchor, const Vec3* worldPoint);
int JoinBodies(int bodyA, int bodyB, const Vec3* anchorA, const Vec3* anchorB);
int JoinBodiesAtDistance(int bodyA, int bodyB, const Vec3* anchorA, const Vec3* anchorB, float restLength);
int LinkBodyRotations(int bodyA, int bodyB);
// Joins two bones of a human at a world-independent point (in bone a's
// frame). -1 when the joint table or the human's joint list is full, or the
// human or a bone number is out of range.
int CreateBoneJoint(int human, int boneA, int boneB, const Vec3* point);

// One-step contacts; silently dropped when the table is full.
void AddWorldContact(int body, const Vec3* arm, const Vec3* normal, float depth, float friction, float depthFactor,
                     float gain);
void AddBodyContact(int bodyA, int bodyB, const Vec3* armA, const Vec3* armB, const Vec3* normal, float depth,
                    float friction, float depthFactor, float gain);

// Frees a joint and takes it out of its nodes' and vehicle's lists. An index
// outside the table, or a joint already free, does nothing.
void DeleteJoint(int joint);

// Frees the one-step joints (contacts and foot supports) that name a body no
// longer in use. No owner lists them, so an entity deleted after its bodies
// got this step's contacts and before the solve (a body removed at the end
// of its own tick) calls this once it has freed its bodies.
void DeleteStepJointsOfFreedBodies();

// Frees a joint record without list upkeep, for owners that drop their
// lists themselves (a deleted human's bone joints). Keeps the lowest-free
// search exact, so use it instead of clearing inUse directly.
void ReleaseJoint(int joint);

// Finds the high mark anew from the whole table, after a copy back.
void RescanJointHighMark();

// True when no joint at or above the high mark is in use (a whole-table
// check for the debug checks and tests).
bool JointHighMarkHolds();

// Clears every joint (the game reset and tests).
void ResetJointTables();

// Re-finds the lowest free joint for the claim search after code outside
// this file changed in-use words directly. The joint clean-up of every
// physics step calls it.
void RescanFreeJoints();
