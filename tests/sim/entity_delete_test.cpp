// Deleting humans, items and vehicles: the order of the link cutting, what
// is released, host-only counters and events, double deletes, and the
// coupled train with failed creates.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "items/carrying.h"
#include "sim/entity_delete.h"
#include "sim/joint.h"
#include "sim/joint_solver.h"
#include "sim/physics_node.h"
#include "sim/player.h"
#include "sim/rigid_body.h"
#include "simb_fixture.h"
#include "vehicles/vehicle.h"

namespace {

std::vector<std::string> calls;

class EntityDeleteTest : public SimCoreTest
{
protected:
    void SetUp() override
    {
        SimCoreTest::SetUp();
        calls.clear();
        simCalls.takeItemFromHuman = [](int item, int human, int slot) {
            calls.push_back("take " + std::to_string(item) + " " + std::to_string(human) + " " +
                            std::to_string(slot));
            TakeItemFromHuman(item, human, slot);
        };
        simCalls.takeItemFromContainer = [](int item, int container) {
            calls.push_back("container " + std::to_string(item) + " " + std::to_string(container));
            TakeItemFromContainer(item, container);
        };
        simCalls.releaseItemSetItem = [](int item) { calls.push_back("release " + std::to_string(item)); };
        isHost = 1;
    }

    static int NewBody()
    {
        const float inertia[3] = {1, 1, 1};
        const Vec3 at{0, 0, 0};
        const Mat3 r = IdentityMat3();
        return CreateRigidBody(BODY_HUMAN_BONE, &at, &r, nullptr, 1.0f, inertia);
    }

    static int NewItem(int i, int type)
    {
        items[i].inUse = 1;
        items[i].type = type;
        items[i].holderHuman = -1;
        items[i].parentItem = -1;
        items[i].keyVehicle = -1;
        items[i].hitPoints = 100;
        items[i].lifetime = ITEM_LIFETIME_PERMANENT;
        items[i].bodyIndex = NewBody();
        NoteItemInUse(i);
        return i;
    }
};

TEST_F(EntityDeleteTest, DeleteHumanCutsLinksAndReleasesWhatItOwns)
{
    Human* h = &humans[4];
    h->inUse = 1;
    h->playerIndex = 2;
    h->vehicleIndex = -1;
    players[2].inUse = 1;
    players[2].humanIndex = 4;
    for (int b = 0; b < 14; b++)
        h->bones[b].bodyIndex = NewBody();
    h->bones[15].bodyIndex = -1;       // none: skipped
    h->bones[14].bodyIndex = -1;
    // Two items in slot 3, one in slot 0.
    NewItem(20, ITEM_AK47);
    NewItem(21, ITEM_AK47_MAGAZINE);
    NewItem(22, ITEM_BANDAGE);
    h->slots[3].count = 2;
    h->slots[3].items[0] = 20;
    h->slots[3].items[1] = 21;
    h->slots[0].count = 1;
    h->slots[0].items[0] = 22;
    for (int i : {20, 21, 22})
        items[i].holderHuman = 4;
    // Two bone joints and one index from a corrupt record.
    const Vec3 point{0, 0, 0};
    const int j0 = CreateBoneJoint(4, 0, 1, &point);
    const int j1 = CreateBoneJoint(4, 1, 2, &point);
    ASSERT_GE(j0, 0);
    ASSERT_GE(j1, 0);
    h->joints[h->jointCount].joint = 70000;
    h->jointCount += 1;
    aiDriverCount = 3;
    aiDrivers[1].humanIndex = 4;
    aiDrivers[2].humanIndex = 5;

    DeleteHuman(4);
    const std::vector<std::string> expected = {"take 22 4 0", "take 21 4 3", "take 20 4 3"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(players[2].humanIndex, -1);
    EXPECT_EQ(joints[j0].inUse, 0);
    EXPECT_EQ(joints[j1].inUse, 0);
    int bodiesInUse = 0;
    for (int b = 0; b < MAX_RIGID_BODIES; b++)
        bodiesInUse += rigidBodies[b].inUse != 0;
    EXPECT_EQ(bodiesInUse, 3);   // the three items' bodies
    EXPECT_EQ(aiDrivers[1].humanIndex, -1);
    EXPECT_EQ(aiDrivers[2].humanIndex, 5);
    EXPECT_EQ(h->inUse, 0);
    EXPECT_EQ(humanChangeCounter[4], 1);
    EXPECT_EQ(items[20].holderHuman, -1);
}

TEST_F(EntityDeleteTest, DeleteHumanLeavesAPlayerThatControlsAnotherHuman)
{
    humans[4].inUse = 1;
    humans[4].playerIndex = 2;
    players[2].humanIndex = 9;
    isHost = 0;
    DeleteHuman(4);
    EXPECT_EQ(players[2].humanIndex, 9);
    EXPECT_EQ(humanChangeCounter[4], 0);   // no counter on a client
}

TEST_F(EntityDeleteTest, DeleteHumanEndsEvenWhenTheTakeDoesNotLowerTheCount)
{
    humans[1].inUse = 1;
    humans[1].playerIndex = -1;
    humans[1].slots[2].count = 40;   // corrupt: above the slot's room
    simCalls.takeItemFromHuman = [](int, int, int) { calls.push_back("take"); };
    DeleteHuman(1);
    EXPECT_EQ(calls.size(), (size_t)HUMAN_SLOT_ITEMS);
    EXPECT_EQ(humans[1].slots[2].count, 0);
}

TEST_F(EntityDeleteTest, DoubleDeletesDoNothing)
{
    // A human deleted twice: the second delete must not free the bodies that
    // another human has claimed since.
    humans[0].inUse = 1;
    humans[0].playerIndex = -1;
    humans[0].bones[0].bodyIndex = NewBody();
    DeleteHuman(0);
    const int reused = NewBody();
    ASSERT_EQ(reused, humans[0].bones[0].bodyIndex);
    DeleteHuman(0);
    EXPECT_EQ(rigidBodies[reused].inUse, 1);
    EXPECT_EQ(humanChangeCounter[0], 1);

    // An item deleted twice: its old stream record now belongs to another item.
    NewItem(5, ITEM_COMPUTER);
    items[5].dataStreams[0] = 33;
    items[5].streamBits[0] = 1;
    dataStreams[33].inUse = 1;
    dataStreams[33].target = 5;
    DeleteItem(5);
    EXPECT_EQ(dataStreams[33].inUse, 0);
    dataStreams[33].inUse = 1;
    DeleteItem(5);
    EXPECT_EQ(dataStreams[33].inUse, 1);
    EXPECT_EQ(itemChangeCounter[5], 1);

    vehicles[3].inUse = 1;
    vehicles[3].bodyIndex = NewBody();
    DeleteVehicle(3);
    const int body = NewBody();
    DeleteVehicle(3);
    EXPECT_EQ(rigidBodies[body].inUse, 1);
    EXPECT_EQ(gameEventWrite, 1);

    // Out of range: nothing.
    DeleteHuman(256);
    DeleteHuman(-1);
    DeleteItem(1024);
    DeleteVehicle(512);
}

// A human removed at the end of his own tick has already had this step's
// contacts and foot supports made for his bones; those go with the bones, so
// the solve that follows meets no freed body. Contacts of bodies still in
// use stay. The same for an item and a vehicle.
TEST_F(EntityDeleteTest, ThisStepsContactsOfADeletedEntitysBodiesGoWithThem)
{
    const Vec3 arm{0, 0, 0};
    const Vec3 up{0, 1, 0};
    auto contactsOf = [](int body) {
        int n = 0;
        for (int j = 0; j < MAX_JOINTS; j++) {
            const Joint& joint = joints[j];
            if (!joint.inUse)
                continue;
            n += (joint.kind == JOINT_WORLD_CONTACT && jointRows[j].indexA == body) ||
                 (joint.kind == JOINT_BODY_CONTACT && (jointRows[j].indexA == body || jointRows[j].indexB == body)) ||
                 (joint.kind == JOINT_SUPPORT && joint.bodyA == body);
        }
        return n;
    };
    const int bystander = NewBody();
    AddWorldContact(bystander, &arm, &up, 0.1f, 0.6f, 0.5f, 0.5f);

    Human* h = &humans[7];
    h->inUse = 1;
    h->playerIndex = -1;
    h->vehicleIndex = -1;
    for (int b = 0; b < HUMAN_BONE_COUNT; b++)
        h->bones[b].bodyIndex = NewBody();
    const int foot = h->bones[BONE_LEFT_FOOT].bodyIndex;
    AddWorldContact(h->bones[BONE_PELVIS].bodyIndex, &arm, &up, 0.1f, 0.6f, 0.5f, 0.5f);
    AddBodyContact(bystander, h->bones[BONE_HEAD].bodyIndex, &arm, &arm, &up, 0.1f, 0.6f, 0.5f, 0.5f);
    const int support = ClaimJoint(JOINT_SUPPORT, 0, 0);
    ASSERT_GE(support, 0);
    joints[support].bodyA = foot;

    NewItem(30, ITEM_BANDAGE);
    AddWorldContact(items[30].bodyIndex, &arm, &up, 0.1f, 0.6f, 0.5f, 0.5f);
    vehicles[9].inUse = 1;
    vehicles[9].bodyIndex = NewBody();
    AddBodyContact(vehicles[9].bodyIndex, bystander, &arm, &arm, &up, 0.1f, 0.6f, 0.5f, 0.5f);
    const int itemBody = items[30].bodyIndex, vehicleBody = vehicles[9].bodyIndex;

    DeleteHuman(7);
    EXPECT_EQ(contactsOf(h->bones[BONE_PELVIS].bodyIndex), 0);
    EXPECT_EQ(contactsOf(h->bones[BONE_HEAD].bodyIndex), 0);
    EXPECT_EQ(joints[support].inUse, 0);
    EXPECT_EQ(contactsOf(itemBody), 1) << "another entity's contact went too";
    DeleteItem(30);
    EXPECT_EQ(contactsOf(itemBody), 0);
    EXPECT_EQ(contactsOf(vehicleBody), 1);
    DeleteVehicle(9);
    EXPECT_EQ(contactsOf(vehicleBody), 0);
    EXPECT_EQ(contactsOf(bystander), 1) << "the bystander's own contact with the world stays";
    SolveJoints();  // stops on a joint that names a freed body
}

TEST_F(EntityDeleteTest, DeleteItemStepsInOrder)
{
    const int box = NewItem(10, ITEM_BRIEFCASE);
    items[box].fromItemSet = 1;
    items[box].holderHuman = 3;
    items[box].slot = 2;
    humans[3].inUse = 1;
    humans[3].slots[2].count = 1;
    humans[3].slots[2].items[0] = box;
    NewItem(11, ITEM_CASH);
    NewItem(12, ITEM_CASH);
    NewItem(13, ITEM_CASH);
    items[box].childCount = 3;
    items[box].children[0] = 11;
    items[box].children[1] = 12;
    items[box].children[2] = 13;
    for (int c : {11, 12, 13})
        items[c].parentItem = box;
    NewItem(30, ITEM_BIG_BOX);
    items[30].childCount = 1;
    items[30].children[0] = box;
    items[box].parentItem = 30;
    items[box].dataStreams[5] = 100;
    items[box].dataStreams[40] = 16384;   // out of range: skipped
    items[box].streamBits[0] = 1u << 5;
    items[box].streamBits[1] = 1u << (40 - 32);
    dataStreams[100].inUse = 1;
    dataStreams[100].target = box;
    const int body = items[box].bodyIndex;

    DeleteItem(box);
    const std::vector<std::string> expected = {"release 10", "take 10 3 2", "container 10 30"};
    EXPECT_EQ(calls, expected);
    for (int c : {11, 12, 13}) {
        EXPECT_EQ(items[c].parentItem, -1);
        EXPECT_EQ(itemChangeCounter[c], 1);
    }
    EXPECT_EQ(items[box].childCount, 0);
    // Once by leaving the human, once by leaving the container, once by going.
    EXPECT_EQ(itemChangeCounter[box], 3);
    EXPECT_EQ(items[30].childCount, 0);
    EXPECT_EQ(dataStreams[100].inUse, 0);
    EXPECT_EQ(rigidBodies[body].inUse, 0);
    EXPECT_EQ(items[box].inUse, 0);
}

TEST_F(EntityDeleteTest, DeleteItemOnAClientChangesNoCounter)
{
    isHost = 0;
    NewItem(4, ITEM_NEWSPAPER);
    newspaperCount = 3;
    items[4].fromItemSet = 1;
    items[4].hitPoints = 0;   // shot: the item set does not spawn it again
    NewItem(5, ITEM_CASH);
    items[4].childCount = 1;
    items[4].children[0] = 5;
    items[5].parentItem = 4;
    DeleteItem(4);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(newspaperCount, 2);
    EXPECT_EQ(itemChangeCounter[4], 0);
    EXPECT_EQ(itemChangeCounter[5], 0);
    EXPECT_EQ(items[5].parentItem, -1);
}

TEST_F(EntityDeleteTest, DeletingAKeyExpiresItsVehicle)
{
    vehicles[7].inUse = 1;
    vehicles[7].lifetime = VEHICLE_LIFETIME_PERMANENT;
    NewItem(2, ITEM_KEY);
    items[2].keyVehicle = 7;
    DeleteItem(2);
    EXPECT_EQ(vehicles[7].lifetime, 0);

    NewItem(3, ITEM_KEY);
    items[3].keyVehicle = 600;   // no such vehicle: nothing changes
    DeleteItem(3);
    for (int v = 0; v < MAX_VEHICLES; v++) {
        if (v != 7) {
            EXPECT_EQ(vehicles[v].lifetime, 0) << v;
        }
    }
    EXPECT_EQ(items[3].inUse, 0);
}

TEST_F(EntityDeleteTest, DeleteVehicleUnlinksAndPostsTheRemoval)
{
    Vehicle* v = &vehicles[6];
    v->inUse = 1;
    NoteVehicleInUse(6);
    v->position = Vec3{10, 2, -4};
    v->bodyIndex = NewBody();
    v->wheelCount = 2;
    v->wheels[0].bodyIndex = NewBody();
    v->wheels[1].bodyIndex = -1;
    const Vec3 at{0, 0, 0};
    v->physicsNodeCount = 2;
    v->physicsNodes[0] = CreatePhysicsNode(0, &at, nullptr, 1.0f, 6);
    v->physicsNodes[1] = CreatePhysicsNode(0, &at, nullptr, 1.0f, 6);
    humans[8].inUse = 1;
    humans[8].vehicleIndex = 6;
    humans[9].inUse = 0;
    humans[9].vehicleIndex = 6;   // free record: untouched
    aiDriverCount = 2;
    aiDrivers[1].vehicleIndex = 6;
    NewItem(50, ITEM_KEY);
    items[50].keyVehicle = 6;
    const int mainBody = v->bodyIndex;
    const int wheelBody = v->wheels[0].bodyIndex;

    DeleteVehicle(6);
    EXPECT_EQ(physicsNodes[v->physicsNodes[0]].lifetime, 0);
    EXPECT_EQ(physicsNodes[v->physicsNodes[1]].lifetime, 0);
    EXPECT_EQ(humans[8].vehicleIndex, -1);
    EXPECT_EQ(humans[9].vehicleIndex, 6);
    EXPECT_EQ(aiDrivers[1].vehicleIndex, -1);
    EXPECT_EQ(rigidBodies[mainBody].inUse, 0);
    EXPECT_EQ(rigidBodies[wheelBody].inUse, 0);
    EXPECT_EQ(v->inUse, 0);
    // The key stays in use until its lifetime pass, unlinked at once.
    EXPECT_EQ(items[50].inUse, 1);
    EXPECT_EQ(items[50].lifetime, 0);
    EXPECT_EQ(items[50].keyVehicle, -1);
    ASSERT_EQ(gameEventWrite, 1);
    const GameEvent& e = gameEvents[0];
    EXPECT_EQ(e.type, EVENT_VEHICLE_CHANGE);
    EXPECT_EQ(e.args[0], 6);
    EXPECT_EQ(e.args[1], VEHICLE_CHANGE_REMOVED);
    EXPECT_EQ(e.args[2], 0);
    ExpectVec3Near(e.pointA, 10, 2, -4, 0);
    ExpectVec3Near(e.pointB, 0, 0, 0, 0);

    // On a client nothing is posted.
    isHost = 0;
    vehicles[1].inUse = 1;
    DeleteVehicle(1);
    EXPECT_EQ(gameEventWrite, 1);
}

// A deleted vehicle's index leaves every link that names it, in records in
// use or freed since; records past the in-use bound are as the reset left
// them, all naming vehicle 0, so the delete of vehicle 0 clears those too.
TEST_F(EntityDeleteTest, DeleteVehicleClearsEveryLinkNamingIt)
{
    struct Case
    {
        int deleted;
        int32_t linkInUse;       // vehicles[5].linkedVehicles[1] afterwards
        int32_t linkFreed;       // vehicles[2].linkedVehicles[0] afterwards
        int32_t linkNeverUsed;   // vehicles[300].linkedVehicles[3] afterwards
    };
    const Case cases[] = {
        {0, -1, 4, -1},
        {4, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        ResetVehicleTables();
        for (int v : {0, 4, 5}) {
            vehicles[v].inUse = 1;
            NoteVehicleInUse(v);
            for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
                vehicles[v].linkedVehicles[k] = -1;
        }
        NoteVehicleInUse(2);   // used and freed before
        vehicles[2].linkedVehicles[0] = 4;
        vehicles[5].linkedVehicles[1] = 0;
        DeleteVehicle(c.deleted);
        EXPECT_EQ(vehicles[5].linkedVehicles[1], c.linkInUse);
        EXPECT_EQ(vehicles[2].linkedVehicles[0], c.linkFreed);
        EXPECT_EQ(vehicles[300].linkedVehicles[3], c.linkNeverUsed);
    }
}

// A vehicle maker that gives every vehicle 12 physics nodes, and fails
// from the given create on. It sets the train down turned as trainTurn says
// (when given) rather than as asked, the way a maker may settle a vehicle.
int createsLeft;
std::vector<Vec3> createdAt;
std::vector<Mat3> createdWith;
const Mat3* trainTurn;
constexpr int TRAIN_VEHICLE_TYPE = 13;

int FakeCreateVehicle(int type, const Vec3* position, const Vec3*, const Mat3* rotation, int)
{
    if (createsLeft-- <= 0)
        return -1;
    for (int v = 0; v < MAX_VEHICLES; v++) {
        Vehicle* veh = &vehicles[v];
        if (veh->inUse)
            continue;
        *veh = Vehicle{};
        veh->inUse = 1;
        NoteVehicleInUse(v);
        veh->type = type;
        veh->position = *position;
        veh->rotation = type == TRAIN_VEHICLE_TYPE && trainTurn ? *trainTurn : *rotation;
        createdWith.push_back(*rotation);
        for (int k = 0; k < VEHICLE_MAX_LINKED; k++)
            veh->linkedVehicles[k] = -1;
        veh->physicsNodeCount = 12;
        for (int n = 0; n < 12; n++)
            veh->physicsNodes[n] = CreatePhysicsNode(0, position, nullptr, 1.0f, v);
        createdAt.push_back(*position);
        return v;
    }
    return -1;
}

int NodeLinksInUse()
{
    int n = 0;
    for (int j = 0; j < MAX_JOINTS; j++)
        n += joints[j].inUse && joints[j].kind == JOINT_NODE_LINK;
    return n;
}

TEST_F(EntityDeleteTest, SpawnCoupledTrainCouplesThreeVehicles)
{
    simCalls.createVehicle = FakeCreateVehicle;
    createsLeft = 3;
    createdAt.clear();
    createdWith.clear();
    // Asked for unturned, the train is set down a quarter turn about y: its
    // rows (axes) R0 = (0, 0, -1), R1 = (0, 1, 0), R2 = (1, 0, 0). The
    // coupled vehicles go along the train's own R2 and up its R1, and are
    // made with its rotation, which the caller's matrix receives.
    const Mat3 turned{{0, 0, -1, 0, 1, 0, 1, 0, 0}};
    trainTurn = &turned;
    Mat3 rotation = IdentityMat3();
    const Vec3 at{100, 10, 50};
    const int train = SpawnCoupledTrain(0, &at, &rotation);
    trainTurn = nullptr;
    ASSERT_EQ(train, 0);
    ASSERT_EQ(createdAt.size(), 3u);
    ExpectVec3Near(createdAt[1], 94.5f, 10.5f, 50, 0);    // rear: - 5.5 R2 + 0.5 R1
    ExpectVec3Near(createdAt[2], 105.5f, 10.5f, 50, 0);   // front: + 5.5 R2 + 0.5 R1
    ASSERT_EQ(createdWith.size(), 3u);
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(createdWith[0].m[k], k % 4 == 0 ? 1.0f : 0.0f) << "the train as asked, element " << k;
        EXPECT_EQ(createdWith[1].m[k], turned.m[k]) << "rear, element " << k;
        EXPECT_EQ(createdWith[2].m[k], turned.m[k]) << "front, element " << k;
        EXPECT_EQ(rotation.m[k], turned.m[k]) << "the caller's matrix, element " << k;
    }
    EXPECT_EQ(vehicles[1].type, 14);
    EXPECT_EQ(vehicles[train].linkedVehicles[0], 1);
    EXPECT_EQ(vehicles[train].linkedVehicles[1], 2);
    EXPECT_EQ(vehicles[1].linkedVehicles[0], train);
    EXPECT_EQ(vehicles[2].linkedVehicles[0], train);
    EXPECT_EQ(NodeLinksInUse(), 32);   // 8 train nodes x 2 coupled nodes, twice

    // Which nodes: train nodes 0-3 and 6-9 to the rear vehicle's nodes 4 and
    // 5, train nodes 2-5 and 8-11 to the front vehicle's nodes 4 and 5.
    std::set<std::pair<int, int>> linked;
    for (int j = 0; j < MAX_JOINTS; j++) {
        if (joints[j].inUse && joints[j].kind == JOINT_NODE_LINK)
            linked.insert({joints[j].nodes[0], joints[j].nodes[1]});
    }
    std::set<std::pair<int, int>> expected;
    for (int i : {0, 1, 2, 3, 6, 7, 8, 9})
        for (int n : {4, 5})
            expected.insert({vehicles[train].physicsNodes[i], vehicles[1].physicsNodes[n]});
    for (int i : {2, 3, 4, 5, 8, 9, 10, 11})
        for (int n : {4, 5})
            expected.insert({vehicles[train].physicsNodes[i], vehicles[2].physicsNodes[n]});
    EXPECT_EQ(linked, expected);
}

TEST_F(EntityDeleteTest, SpawnCoupledTrainWithAFailedCreateLeavesNothing)
{
    simCalls.createVehicle = FakeCreateVehicle;
    Mat3 rotation = IdentityMat3();
    const Vec3 at{0, 0, 0};
    EXPECT_EQ(SpawnCoupledTrain(1, &at, &rotation), -1);
    for (int allowed = 0; allowed < 3; allowed++) {
        SCOPED_TRACE(allowed);
        createsLeft = allowed;
        EXPECT_EQ(SpawnCoupledTrain(0, &at, &rotation), -1);
        for (int v = 0; v < MAX_VEHICLES; v++)
            EXPECT_EQ(vehicles[v].inUse, 0) << v;
        // The coupled vehicles that were made have been removed.
        for (int v = 0; v < allowed; v++) {
            EXPECT_EQ(vehicles[v].linkedVehicles[0] == -1 || vehicles[v].inUse == 0, true);
        }
    }
}

} // namespace
