// The send step's one walk of a client's slots (relevance and choice
// together) against the two calls made one after the other: over steps in
// which humans and items come and go, items with data streams are queued
// in slot order whether their slots were kept or filled anew, and the
// relevance ring refuses changes, both leave the client's record, its
// choice and its stream queue byte for byte alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "codec_test_support.h"
#include "items/item_data_streams.h"
#include "net/client_state.h"
#include "net/snapshot_schedule.h"
#include "records/vehicle_type_names.h"

namespace {

constexpr int SEPARATE = 0;   // UpdateClientRelevance, then ChooseSnapshotEntities
constexpr int WALKED = 1;     // UpdateAndChooseSnapshotEntities
constexpr int OWN = 2;
const Vec3 VIEWPOINT = {10.5f, 2.25f, -7.75f};

Vec3 Near(float dx, float dy, float dz)
{
    return Vec3{VIEWPOINT.x + dx, VIEWPOINT.y + dy, VIEWPOINT.z + dz};
}

void PlaceHuman(int h, Vec3 position, int vehicle)
{
    humans[h].inUse = 1;
    humans[h].health = 100;
    humans[h].playerIndex = -1;
    humans[h].vehicleIndex = vehicle;
    humans[h].position = position;
}

void PlaceItem(int n, Vec3 position, int type)
{
    items[n].inUse = 1;
    items[n].type = type;
    items[n].holderHuman = items[n].parentItem = items[n].slot = -1;
    items[n].position = position;
}

// The world of step `step`: what is where, and what came or went since.
void SetUpStep(int step)
{
    if (step == 0) {
        PlaceHuman(0, Near(31.0f, 0.5f, -12.0f), -1);
        PlaceHuman(OWN, Near(0.75f, 0, 0.25f), -1);
        PlaceHuman(3, Near(-47.0f, 1.0f, 90.0f), 1);      // seated: counts twice as far
        PlaceHuman(4, Near(120.0f, -3.0f, 7.0f), -1);
        // Items 0, 2 and 7 carry data streams; 0 and 2 start within 4 units.
        PlaceItem(0, Near(1.25f, 0.5f, -0.75f), 5);
        PlaceItem(1, Near(300.0f, 0, 40.0f), 6);           // out of range
        PlaceItem(2, Near(-2.5f, 0.25f, 1.5f), 7);
        PlaceItem(3, Near(60.0f, 2.0f, -33.0f), 8);
        PlaceItem(4, Near(0.5f, 0, 0.5f), 9);
        items[4].concealed = 1;                              // never shown
        PlaceItem(5, Near(-150.0f, 5.0f, 80.0f), 10);
        items[5].asleep = 1;
        PlaceItem(6, Near(20.0f, 0, 20.0f), 11);
        items[6].holderHuman = 3;                            // pocketed
        items[6].slot = 3;
        PlaceItem(7, Near(-280.0f, 0, 10.0f), 12);          // out of range
        PlaceItem(8, Near(3.0f, 1.0f, -2.0f), 13);
        items[8].holderHuman = OWN;                          // in the own human's hands
        items[8].slot = 0;
        for (int n = 9; n < 60; n++)
            PlaceItem(n, Near((float)(n * 37 % 200) - 97.5f, (float)(n % 5), (float)(n * 53 % 230) - 111.25f), 14);
        SetItemDataStream(0, 11, 2);
        SetItemDataStream(0, 12, 5);
        SetItemDataStream(2, 13, 0);
        SetItemDataStream(1, 14, 1);
        SetItemDataStream(7, 15, 3);
        itemChangeCounter[3] = 5;
        itemChangeCounter[11] = 2;
    }
    if (step == 2) {
        // Item 0 leaves range and frees a low slot, which item 1 takes with
        // its stream near the viewpoint; item 7 enters near it too and takes
        // a slot past item 2's, which is given a further stream.
        items[0].position = Near(290.0f, 0, 0);
        items[1].position = Near(-1.75f, 0.5f, 2.5f);
        items[7].position = Near(0.25f, -1.5f, 3.0f);
        SetItemDataStream(2, 16, 4);
    }
    if (step == 3) {
        humans[4].inUse = 0;
        PlaceHuman(1, Near(-5.0f, 0, 6.5f), -1);
        items[2].concealed = 1;
        itemChangeCounter[20] = 9;
    }
    // Humans and some items drift a little every step.
    for (int h = 0; h < 5; h++)
        humans[h].position.x += 0.375f * (float)(h + 1);
    for (int n = 9; n < 60; n += 3)
        items[n].position.z -= 7.5f;
}

struct RingCase
{
    const char* name;
    bool confirm;        // the client confirms every change at once
    int32_t room;        // else the changes the ring takes before it refuses
};

class SnapshotChoiceWalkTest : public ::testing::TestWithParam<RingCase>
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetClientRecord(SEPARATE);
        ResetClientRecord(WALKED);
        clientCount = 2;
        for (int c : {SEPARATE, WALKED}) {
            clientStates[c].viewpoint = VIEWPOINT;
            if (!GetParam().confirm)
                clientStates[c].relevanceAck = GetParam().room + 1;
        }
    }
};

TEST_P(SnapshotChoiceWalkTest, LeavesTheRecordAndChoiceOfTheTwoCalls)
{
    static SnapshotChoice separate, walked;
    int removals = 0, streamsQueued = 0;
    for (int step = 0; step < 6; step++) {
        SetUpStep(step);
        BeginSnapshotStep();
        UpdateClientRelevance(SEPARATE, &VIEWPOINT);
        ChooseSnapshotEntities(SEPARATE, OWN, &VIEWPOINT, &separate);
        UpdateAndChooseSnapshotEntities(WALKED, OWN, &VIEWPOINT, &walked);
        EndSnapshotStep();

        ASSERT_EQ(std::memcmp(&separate, &walked, sizeof separate), 0) << "step " << step;
        ASSERT_EQ(std::memcmp(&clientStates[SEPARATE], &clientStates[WALKED], sizeof(ClientState)), 0)
            << "step " << step;
        const ClientState& cs = clientStates[WALKED];
        for (int k = 0; k < cs.relevanceWrite; k++)
            removals += cs.relevance[k].op == RELEVANCE_REMOVE;
        streamsQueued = cs.streamWrite;
        if (GetParam().confirm)
            for (int c : {SEPARATE, WALKED})
                clientStates[c].relevanceAck = clientStates[c].relevanceWrite;
    }
    // The steps did what they are there for.
    if (GetParam().confirm) {
        EXPECT_GT(removals, 0);
        // The streams of items 0 and 2, then by slot those of item 1 (new,
        // in item 0's old slot), item 2 (kept) and item 7 (new, past it).
        const int32_t expected[] = {11, 12, 13, 14, 16, 15};
        ASSERT_EQ(streamsQueued, 6);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(clientStates[WALKED].streamQueue[k], expected[k]) << k;
    } else {
        EXPECT_EQ(clientStates[WALKED].relevanceWrite, GetParam().room);
    }
}

// A crowd: many humans in long runs of slots, which the walk takes four
// at a time, with humans dying inside the runs (their slots taken by
// items, or kept while the ring refuses the removal), the own human in a
// run, and priorities at the top of the sort keys and below zero.
constexpr int CROWD = 70;
constexpr int CROWD_OWN = 33;
constexpr int CROWD_TRAFFIC = 37;   // not a whole number of fours

Vec3 Spread(int n, float from, float across)
{
    const float r = from + across * (float)((n * 61) % 97) / 97.0f;
    const float a = 0.83f * (float)n + 0.2f;
    return Near(r * std::cos(a), (float)(n % 4) - 1.5f, r * std::sin(a));
}

void SetUpCrowdStep(int step)
{
    if (step == 0) {
        for (int h = 0; h < CROWD; h++)
            PlaceHuman(h, h == CROWD_OWN ? Near(0.5f, 0, -0.25f) : Spread(h, 3.0f, 420.0f), h % 9 == 4 ? 2 : -1);
        for (int n = 0; n < 10; n++)
            PlaceItem(n, Spread(n + 100, 1.0f, 200.0f), 5 + n % 4);
        aiDriverCount = CROWD_TRAFFIC;
        for (int t = 0; t < CROWD_TRAFFIC; t++) {
            aiDrivers[t].vehicleIndex = -1;
            aiDrivers[t].position = Spread(t + 300, 2.0f, 700.0f);
            aiDrivers[t].steer = 0.07f * (float)(t % 5) - 0.13f;
            aiDrivers[t].velocity = Vec3{0.003f * (float)(t % 7), 0.0f, -0.0045f * (float)(t % 3)};
        }
    }
    if (step == 1) {
        // Dead inside the runs; the new items take their slots.
        for (int h : {5, 6, 17, 40})
            humans[h].inUse = 0;
        for (int n = 10; n < 15; n++)
            PlaceItem(n, Spread(n + 100, 1.0f, 150.0f), 9);
    }
    if (step == 2)
        PlaceHuman(5, Spread(5, 10.0f, 30.0f), -1);
    if (step == 4) {
        humans[60].inUse = 0;
        humans[61].inUse = 0;
    }
    for (int h = 0; h < CROWD; h++)
        humans[h].position.x += 0.625f * (float)(h % 7) - 1.5f;
    for (int t = 0; t < CROWD_TRAFFIC; t++)
        aiDrivers[t].position.z += 1.25f * (float)(t % 4);
}

// The priorities a client's traffic cars take and the cars chosen, worked
// out the plain way from the cars' places: 256 less half the distance
// shortened by the steering and the speed, at least 16, added up to the
// top of the sort keys; the highest 16 ranks (priority, then index).
void ExpectedTraffic(const ClientState& cs, const Vec3& at, int32_t* priorities, uint32_t* chosen)
{
    std::vector<uint64_t> ranks;
    for (int t = 0; t < CROWD_TRAFFIC; t++) {
        const AIDriver& a = aiDrivers[t];
        const float dx = a.position.x - at.x, dy = a.position.y - at.y, dz = a.position.z - at.z;
        float speed = std::sqrt(a.velocity.x * a.velocity.x + a.velocity.y * a.velocity.y + a.velocity.z * a.velocity.z);
        if (speed > 1.0f / 60.0f)
            speed = 1.0f / 60.0f;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz) / (std::fabs(a.steer) * 4.0f + 1.0f);
        int32_t increment = (int32_t)(256.0f - 0.5f * d / (240.0f * speed + 1.0f));
        if (increment < 16)
            increment = 16;
        const int64_t sum = (int64_t)cs.trafficPriorities[t] + increment;
        priorities[t] = sum > 0x3FFFFFFF ? 0x3FFFFFFF : (int32_t)sum;
        ranks.push_back(((uint64_t)(uint32_t)priorities[t] << 32) | (uint32_t)t);
    }
    std::sort(ranks.begin(), ranks.end(), std::greater<uint64_t>());
    std::memset(chosen, 0, sizeof(uint32_t) * (ACK_TRAFFIC / 32));
    for (int k = 0; k < 16; k++) {
        const int t = (int)(uint32_t)ranks[k];
        SetSentBit(chosen, t);
        priorities[t] = 0;
    }
}

class CrowdChoiceWalkTest : public SnapshotChoiceWalkTest
{
};

TEST_P(CrowdChoiceWalkTest, TakenFourAtATimeLeavesTheRecordAndChoiceOfTheTwoCalls)
{
    static SnapshotChoice separate, walked;
    int removals = 0, refusedDead = 0;
    for (int step = 0; step < 8; step++) {
        SetUpCrowdStep(step);
        if (step == 3 || step == 6) {
            // The same odd priorities in both records: more than are chosen
            // at and near the top, so that some keep what they reach, and
            // one below zero (the highest of unsigned keys).
            for (int c : {SEPARATE, WALKED}) {
                ClientState* cs = &clientStates[c];
                for (int i = 8; i < 32; i++)
                    cs->slots[i].priority = 0x3FFFFFFF - 5 * (i % 4) - (i > 24 ? 400 : 0);
                cs->slots[21].priority = step == 3 ? -100000 : 0x3FFFFFFF;
                cs->slots[45].priority = 0x3FFFFFFF - 20;
                for (int t = 0; t < CROWD_TRAFFIC; t += 2)
                    cs->trafficPriorities[t] = 0x3FFFFFFF - 7 * (t % 3) - (t > 20 ? 500 : 0);
                cs->trafficPriorities[35] = 0x3FFFFFFF - 300;
                cs->trafficPriorities[36] = 0x3FFFFFFF;
            }
        }
        int32_t expectedPriorities[CROWD_TRAFFIC];
        uint32_t expectedChosen[ACK_TRAFFIC / 32];
        ExpectedTraffic(clientStates[WALKED], VIEWPOINT, expectedPriorities, expectedChosen);

        BeginSnapshotStep();
        UpdateClientRelevance(SEPARATE, &VIEWPOINT);
        ChooseSnapshotEntities(SEPARATE, CROWD_OWN, &VIEWPOINT, &separate);
        UpdateAndChooseSnapshotEntities(WALKED, CROWD_OWN, &VIEWPOINT, &walked);
        EndSnapshotStep();

        ASSERT_EQ(std::memcmp(&separate, &walked, sizeof separate), 0) << "step " << step;
        ASSERT_EQ(std::memcmp(&clientStates[SEPARATE], &clientStates[WALKED], sizeof(ClientState)), 0)
            << "step " << step;
        const ClientState& cs = clientStates[WALKED];
        for (int t = 0; t < CROWD_TRAFFIC; t++)
            ASSERT_EQ(cs.trafficPriorities[t], expectedPriorities[t]) << "step " << step << " car " << t;
        ASSERT_EQ(std::memcmp(walked.trafficChosen, expectedChosen, sizeof expectedChosen), 0) << "step " << step;
        ASSERT_EQ(walked.trafficCount, 16);
        int humansChosen = 0;
        for (int i = 0; i < REPLICATION_SLOT_COUNT; i++) {
            if (!cs.slots[i].inUse || cs.slots[i].kind != SLOT_KIND_HUMAN)
                continue;
            humansChosen += walked.slotChosen[i];
            refusedDead += !humans[cs.slots[i].entity].inUse;
        }
        ASSERT_EQ(humansChosen, SNAPSHOT_MAX_HUMANS) << "step " << step;
        for (int k = 0; k < cs.relevanceWrite; k++)
            removals += cs.relevance[k].op == RELEVANCE_REMOVE;
        if (GetParam().confirm)
            for (int c : {SEPARATE, WALKED})
                clientStates[c].relevanceAck = clientStates[c].relevanceWrite;
    }
    // The steps did what they are there for: humans removed from their
    // runs, or left in them while the ring refused.
    if (GetParam().confirm) {
        EXPECT_GT(removals, 0);
        EXPECT_EQ(refusedDead, 0);
    } else {
        EXPECT_GT(refusedDead, 0);
    }
}

// Long runs of item slots, which the walk takes four at a time: items at
// uneven distances from under the stream range to past the remove range
// (and some drifting into the band between the add and the remove ranges,
// where they are kept but not taken), with data streams near and far,
// hidden ones, asleep and pocketed ones, the own human's in its hands;
// acks current and stale; runs broken by a human taking a freed slot and
// by free slots; priorities at the top of the sort keys and below zero.
constexpr int ITEM_RUN_ITEMS = 150;
constexpr int ITEM_RUN_OWN = 3;

// Radii from within the stream range to past the add range, none a round
// number, in an order that is not sorted.
float ItemRunRadius(int n)
{
    if (n < 14)
        return 0.3f + 0.61f * (float)((n * 5) % 14);   // 0.3 .. 8.2: about half within 4
    if (n % 23 == 7)
        return 257.25f + 0.5f * (float)(n % 13);         // never added
    return 3.1f + 250.0f * (float)((n * 67) % 139) / 139.0f;
}

void SetUpItemRunStep(int step)
{
    if (step == 0) {
        for (int h = 0; h < 14; h++)
            PlaceHuman(h, h == ITEM_RUN_OWN ? Near(0.375f, 0, -0.625f) : Spread(h + 500, 5.0f, 120.0f),
                       h == 4 ? 1 : -1);
        for (int n = 0; n < ITEM_RUN_ITEMS; n++) {
            const float r = ItemRunRadius(n), a = 1.37f * (float)n + 0.4f;
            PlaceItem(n, Near(r * std::cos(a), 0.125f * (float)(n % 5) - 0.25f, r * std::sin(a)), 5 + n % 9);
            if (n % 5 == 2 || (n < 14 && n % 3 != 1))
                SetItemDataStream(n, 20 + n % 40, n % 3);
            if (n < 14 && n % 4 == 1)
                SetItemDataStream(n, 70 + n, 5 + n % 2);
            if (n % 11 == 4)
                items[n].asleep = 1;
            if (n % 13 == 8) {
                items[n].holderHuman = 1;   // pocketed
                items[n].slot = 3;
            }
        }
        for (int n : {9, 37, 62}) {
            items[n].holderHuman = ITEM_RUN_OWN;   // in the own human's hands
            items[n].slot = n % 2;
        }
        items[88].holderHuman = 2;   // in another human's hands
        items[88].slot = 1;
        items[30].concealed = 1;     // never shown
        for (int n = 0; n < ITEM_RUN_ITEMS; n += 3)
            itemChangeCounter[n] = 1 + n % 4;
    }
    if (step == 1) {
        // Into the band between the ranges (kept), and past it (removed).
        for (int n : {40, 41, 73, 99, 120})
            items[n].position = Near(259.5f + 0.25f * (float)(n % 7), 1.0f, 0.75f * (float)(n % 9));
        for (int n : {15, 16, 17, 51, 52, 100, 128})
            items[n].position = Near(-271.0f - (float)(n % 4), 0.5f, 3.0f);
        for (int n : {21, 22})
            items[n].concealed = 1;
    }
    if (step == 2) {
        // A human takes the lowest freed slot, inside a run of items; a
        // hidden item shows again.
        PlaceHuman(20, Near(-180.0f, 2.0f, 150.5f), -1);   // far: seldom chosen
        items[22].concealed = 0;
        items[40].position = Near(268.0f, 0, 1.0f);
        for (int n = 1; n < ITEM_RUN_ITEMS; n += 7)
            itemChangeCounter[n] += 1;
    }
    if (step == 3 || step == 5) {
        // New streams on kept items near the viewpoint (and some not near):
        // queued by slot, with the kept slots' order.
        for (int n = 13; n >= 0; n--)
            SetItemDataStream(n, 100 + 20 * step + n, 8 + step + n % 3);
        SetItemDataStream(70, 99, 9);
    }
    if (step == 4) {
        // Gone past the last live human (kept while the ring refuses).
        humans[20].inUse = 0;
        items[9].holderHuman = 1;   // out of the own hands: pocketed by another
        items[9].slot = 4;
        for (int n = 60; n < 64; n++)
            items[n].concealed = 1;
    }
    // The humans and some items drift, across the stream range among them.
    for (int h = 0; h < 21; h++)
        humans[h].position.z += 1.8125f * (float)(h % 3) - 0.5f;
    for (int n = 2; n < ITEM_RUN_ITEMS; n += 5)
        items[n].position.x += 0.4375f * (float)(n % 3) - 0.4f;
}

class ItemRunChoiceWalkTest : public SnapshotChoiceWalkTest
{
};

TEST_P(ItemRunChoiceWalkTest, TakenFourAtATimeLeavesTheRecordAndChoiceOfTheTwoCalls)
{
    static SnapshotChoice separate, walked;
    int removals = 0, streamsQueued = 0, brokenRuns = 0, goneHumansShown = 0;
    for (int step = 0; step < 8; step++) {
        SetUpItemRunStep(step);
        for (int c : {SEPARATE, WALKED}) {
            ClientState* cs = &clientStates[c];
            if (step == 3 || step == 6) {
                // The same odd priorities in both records: more than are
                // chosen at and near the top, some below zero.
                for (int i = 10; i < 70; i++)
                    cs->slots[i].priority = 0x3FFFFFFF - 37 * (i % 5) - (i > 50 ? 900 : 0);
                cs->slots[23].priority = -100000;
                cs->slots[42].priority = -3;
                cs->slots[77].priority = 0x3FFFFFFF - 255;
            }
            // Half the acks of what was sent are current, the rest stale.
            if (step >= 2)
                for (int n = step % 2; n < ITEM_RUN_ITEMS; n += 2)
                    cs->itemAcks[n].version = itemChangeCounter[n];
        }

        // The walk first: what it works out must not lean on what the
        // separate calls left behind.
        BeginSnapshotStep();
        UpdateAndChooseSnapshotEntities(WALKED, ITEM_RUN_OWN, &VIEWPOINT, &walked);
        UpdateClientRelevance(SEPARATE, &VIEWPOINT);
        ChooseSnapshotEntities(SEPARATE, ITEM_RUN_OWN, &VIEWPOINT, &separate);
        EndSnapshotStep();

        ASSERT_EQ(std::memcmp(&separate, &walked, sizeof separate), 0) << "step " << step;
        ASSERT_EQ(std::memcmp(&clientStates[SEPARATE], &clientStates[WALKED], sizeof(ClientState)), 0)
            << "step " << step;
        const ClientState& cs = clientStates[WALKED];
        for (int i = 0; i + 1 < REPLICATION_SLOT_COUNT; i++) {
            const ReplicationSlot& s = cs.slots[i];
            goneHumansShown += s.inUse && s.kind == SLOT_KIND_HUMAN && !humans[s.entity].inUse;
            brokenRuns += s.inUse && s.kind == SLOT_KIND_HUMAN && i > 8 && cs.slots[i + 1].kind == SLOT_KIND_ITEM;
        }
        for (int k = 0; k < cs.relevanceWrite; k++)
            removals += cs.relevance[k].op == RELEVANCE_REMOVE;
        streamsQueued = cs.streamWrite;
        if (GetParam().confirm)
            for (int c : {SEPARATE, WALKED})
                clientStates[c].relevanceAck = clientStates[c].relevanceWrite;
    }
    // The steps did what they are there for.
    EXPECT_GT(streamsQueued, 2);
    if (GetParam().confirm) {
        EXPECT_GT(removals, 5);
        EXPECT_GT(brokenRuns, 0);
    }
    if (!GetParam().confirm && GetParam().room == 170) {
        EXPECT_GT(goneHumansShown, 0);
    }
}

// Vehicles four records at a time where the records run on, one by one
// where they do not: their priorities and the chosen ones against the
// plain rule worked out from their places. Records left out (not in use,
// or of class 3) break the runs; vehicles within 4 units, trains within
// 12, steering and speeds that shorten the distance, priorities at the
// top of the sort keys and below zero.
constexpr int VEHICLE_RECORDS_USED = 53;

void SetUpVehicleStep(int step)
{
    if (step == 0) {
        for (int v = 0; v < VEHICLE_RECORDS_USED; v++) {
            Vehicle* ve = &vehicles[v];
            ve->inUse = v != 30;
            ve->vehicleClass = v == 17 || v % 9 == 4 ? 3 : 1 + v % 2;
            ve->type = v % 6 == 1 ? VEHICLE_TRAIN : 2 + v % 5;
            ve->aiDriver = -1;
            // A few within 4 units, a few (trains among them) within 12.
            const float r = v % 8 == 3 ? 0.7f + 0.45f * (float)(v % 7) : (v % 8 == 5 ? 5.5f + 0.8f * (float)(v % 9)
                                                                                   : Spread(v + 700, 13.0f, 900.0f).x - VIEWPOINT.x);
            const float a = 0.91f * (float)v + 0.3f;
            ve->position = Near(std::fabs(r) * std::cos(a), 0.375f * (float)(v % 3) - 0.5f, std::fabs(r) * std::sin(a));
            ve->steer = 0.11f * (float)(v % 7) - 0.29f;
            // Every third at rest, the speed of some past the counted top.
            ve->velocity = v % 3 == 0 ? Vec3{0, 0, 0}
                                      : Vec3{0.0041f * (float)(v % 6), -0.0013f * (float)(v % 4), 0.0027f * (float)(v % 5)};
        }
    }
    for (int v = 0; v < VEHICLE_RECORDS_USED; v += 3)
        vehicles[v].position.z -= 1.75f + 0.125f * (float)(v % 4);
}

// The plain rule: 256 less the distance divided by the steering divisor and
// then the speed divisor, at least 32; 1024 within 4 units, a train's
// within 12. Then the highest 16 ranks, levels 0, 0, then 1 to the eighth,
// the first eight emptied.
void ExpectedVehicles(const ClientState& cs, const Vec3& at, int32_t* priorities, int32_t* chosen, int32_t* levels,
                      int* nearOnes, int* lowOnes)
{
    std::vector<uint64_t> ranks;
    for (int v = 0; v < VEHICLE_RECORDS_USED; v++) {
        priorities[v] = cs.vehiclePriorities[v];
        if (!vehicles[v].inUse || vehicles[v].vehicleClass == 3)
            continue;
        const Vehicle& ve = vehicles[v];
        const float dx = ve.position.x - at.x, dy = ve.position.y - at.y, dz = ve.position.z - at.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        float speed = std::sqrt(ve.velocity.x * ve.velocity.x + ve.velocity.y * ve.velocity.y +
                                ve.velocity.z * ve.velocity.z);
        if (speed > 1.0f / 60.0f)
            speed = 1.0f / 60.0f;
        const float d = std::sqrt(d2) / (std::fabs(ve.steer) * 4.0f + 1.0f);
        int32_t increment = (int32_t)(256.0f - d / (240.0f * speed + 1.0f));
        if (increment < 32) {
            increment = 32;
            *lowOnes += 1;
        }
        if (d2 < 16.0f || (ve.type == VEHICLE_TRAIN && d2 < 144.0f)) {
            increment = 1024;
            *nearOnes += 1;
        }
        const int64_t sum = (int64_t)priorities[v] + increment;
        priorities[v] = sum > 0x3FFFFFFF ? 0x3FFFFFFF : (int32_t)sum;
        ranks.push_back(((uint64_t)(uint32_t)priorities[v] << 32) | (uint32_t)v);
    }
    std::sort(ranks.begin(), ranks.end(), std::greater<uint64_t>());
    for (int k = 0; k < SNAPSHOT_MAX_VEHICLES; k++) {
        const int v = (int)(uint32_t)ranks[k];
        chosen[k] = v;
        levels[k] = k < 2 ? 0 : (k < 8 ? 1 : 2);
        if (k < 8)
            priorities[v] = 0;
    }
}

class VehicleChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCodecTables();
        ResetClientRecord(WALKED);
        clientCount = 2;
        clientStates[WALKED].viewpoint = VIEWPOINT;
    }
};

TEST_F(VehicleChoiceTest, RunsOfRecordsTakeThePlainRulesPrioritiesAndChoice)
{
    static SnapshotChoice choice;
    int nearOnes = 0, lowOnes = 0;
    for (int step = 0; step < 7; step++) {
        SetUpVehicleStep(step);
        ClientState* cs = &clientStates[WALKED];
        if (step == 2 || step == 5)
            for (int v = 0; v < VEHICLE_RECORDS_USED; v++)
                cs->vehiclePriorities[v] = v % 5 == 1 ? -40000 - v : 0x3FFFFFFF - 61 * (v % 7) - (v > 40 ? 2000 : 0);
        int32_t priorities[VEHICLE_RECORDS_USED], chosen[SNAPSHOT_MAX_VEHICLES], levels[SNAPSHOT_MAX_VEHICLES];
        ExpectedVehicles(*cs, VIEWPOINT, priorities, chosen, levels, &nearOnes, &lowOnes);

        BeginSnapshotStep();
        UpdateAndChooseSnapshotEntities(WALKED, -1, &VIEWPOINT, &choice);
        EndSnapshotStep();

        ASSERT_EQ(choice.vehicleCount, SNAPSHOT_MAX_VEHICLES) << "step " << step;
        for (int k = 0; k < SNAPSHOT_MAX_VEHICLES; k++) {
            ASSERT_EQ(choice.vehicles[k], chosen[k]) << "step " << step << " rank " << k;
            ASSERT_EQ(choice.vehicleLevels[k], levels[k]) << "step " << step << " rank " << k;
        }
        for (int v = 0; v < VEHICLE_RECORDS_USED; v++)
            ASSERT_EQ(cs->vehiclePriorities[v], priorities[v]) << "step " << step << " vehicle " << v;
    }
    // The steps did what they are there for.
    EXPECT_GT(nearOnes, 10);
    EXPECT_GT(lowOnes, 10);
}

INSTANTIATE_TEST_SUITE_P(Rings, SnapshotChoiceWalkTest,
                         ::testing::Values(RingCase{"Confirmed", true, 0}, RingCase{"RefusesAfter3", false, 3},
                                           RingCase{"RefusesAfter7", false, 7}, RingCase{"RefusesAfter13", false, 13}),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

// Step 0 fills 80 slots; the ring then takes a few of the later changes.
INSTANTIATE_TEST_SUITE_P(Rings, CrowdChoiceWalkTest,
                         ::testing::Values(RingCase{"Confirmed", true, 0}, RingCase{"RefusesAfter82", false, 82},
                                           RingCase{"RefusesAfter91", false, 91}),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

// Step 0 fills 14 human and some 140 item slots; the ring then refuses a
// few of the later changes (after 170: human 20 comes and stays gone).
INSTANTIATE_TEST_SUITE_P(Rings, ItemRunChoiceWalkTest,
                         ::testing::Values(RingCase{"Confirmed", true, 0}, RingCase{"RefusesAfter158", false, 158},
                                           RingCase{"RefusesAfter162", false, 162},
                                           RingCase{"RefusesAfter170", false, 170}),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

}  // namespace
