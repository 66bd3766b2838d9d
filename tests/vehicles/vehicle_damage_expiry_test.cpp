// Vehicle damage (crash and bullet) and vehicle expiry with everything a
// removed vehicle leaves behind.
#include <gtest/gtest.h>

#include "foundation/vec3_ops.h"
#include "items/bullets.h"
#include "items/particles.h"
#include "net/event_effects.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/joint.h"
#include "sim/rigid_body.h"
#include "sim/weapon_rules.h"
#include "vehicle_fixture.h"
#include "vehicles/vehicle_bounds.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Applies crash damage, bullet hits and expiry to vehicles and reads the outcome from the shared
// tables. DamageVehicle lowers health; HitVehicleWithBullet, called directly or through the weapon
// rule calls, passes a hit on to a wheel, a pane or the vehicle's health; ExpireVehicles counts
// lifetimes down and clears what still refers to a removed vehicle. Changes are announced as game
// events by the host alone. Creation posts events too, so a test either becomes host after
// creating its vehicles or notes the write position first. The last test follows one shot from
// bullet to broken glass to the fragments played from the event.
const Mat3 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Creates the vehicle at rest and unturned, which keeps its axes in line with the world's. Returns
// -1 if it is refused.
int Create(int type, const Vec3& at = {0.0f, 1.0f, 0.0f})
{
    return vl_CreateVehicle(type, &at, nullptr, &IDENTITY, 1);
}

// Takes the length separately because the table arrives as a plain pointer.
int CountInUse(const RigidBody* table, int n)
{
    int c = 0;
    for (int i = 0; i < n; i++)
        c += table[i].inUse != 0;
    return c;
}

int JointsInUse()
{
    int c = 0;
    for (const Joint& j : joints)
        c += j.inUse != 0;
    return c;
}

using VehicleDamageTest = CodeBuiltVehicleTest;

// Each row starts from a fresh vehicle with its health written directly, so the result depends on
// that one call to DamageVehicle.
TEST_F(VehicleDamageTest, HealthFallsAndTheHostTellsOnceWhenItRunsOut)
{
    struct Case {
        int type;
        int32_t health;
        int damage;
        int32_t host;
        int32_t healthAfter;
        int events;
    };
    // Health is checked before damage is applied: 5 - 9 leaves -4 rather than stopping at 0, while
    // a vehicle already at 0 or below is left alone. The event marks the step from above 0 to 0 or
    // below, which is why it can happen only once unless health is raised again.
    const Case cases[] = {
        {VEHICLE_METRO, 100, 30, 1, 70, 0},       // above 0: no event
        {VEHICLE_METRO, 5, 5, 1, 0, 1},           // exactly to 0: one event
        {VEHICLE_METRO, 5, 9, 1, -4, 1},          // below 0
        {VEHICLE_METRO, 1, 3, 1, -2, 1},          // the last point of health still takes damage
        {VEHICLE_METRO, 0, 5, 1, 0, 0},           // already out: not lowered again
        {VEHICLE_METRO, -3, 5, 1, -3, 0},
        {VEHICLE_METRO, 5, 5, 0, 0, 0},           // a client lowers but never posts
        {VEHICLE_METRO, 100, -20, 1, 120, 0},     // negative damage heals without a cap
        {VEHICLE_TRAIN, 100, 100000, 1, 100, 0},  // the train takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.health << " " << c.damage << " host " << c.host);
        ClearVehicleWorld();
        TempDir empty;
        SetUpVehicleTypesIn(empty.path());
        const int v = Create(c.type, {3.0f, 4.0f, 5.0f});
        ASSERT_GE(v, 0);
        vehicles[v].health = c.health;
        vehicles[v].velocity = {0.5f, 0.0f, -0.25f};
        isHost = c.host;
        gameTick = 40;
        // Noted after the creation, so that vehicle's own event is not counted.
        const int32_t before = gameEventWrite;
        DamageVehicle(v, c.damage);
        EXPECT_EQ(vehicles[v].health, c.healthAfter);
        EXPECT_EQ(gameEventWrite - before, c.events);
        if (c.events == 1) {
            const GameEvent& e = gameEvents[before];
            EXPECT_EQ(e.type, EVENT_VEHICLE_CHANGE);
            EXPECT_EQ(e.tick, 40);
            EXPECT_EQ(e.args[0], v);
            EXPECT_EQ(e.args[1], VEHICLE_CHANGE_HEALTH);
            EXPECT_EQ(e.args[2], 0);
            // The event carries where the vehicle was and how it was moving: pointA its position,
            // pointB its velocity.
            EXPECT_EQ(e.pointA.z, 5.0f);
            EXPECT_EQ(e.pointB.x, 0.5f);
            // Further damage posts nothing more.
            DamageVehicle(v, 10);
            EXPECT_EQ(gameEventWrite - before, 1);
            // A vehicle at -4 stays at -4; the second call changes neither health nor the queue.
            EXPECT_EQ(vehicles[v].health, c.healthAfter);
        }
    }
    // The nearest indices outside the table at each end. The calls only have to return.
    DamageVehicle(-1, 5);  // outside the table: nothing
    DamageVehicle(MAX_VEHICLES, 5);
}

TEST_F(VehicleDamageTest, BulletsBurstWheelsAndDamageCodeBuiltParts)
{
    InstallVehicleWeaponCalls();
    // Shows that the weapon code reaches this very function through its table, so the direct calls
    // further down test the same path.
    ASSERT_EQ(weaponRuleCalls.hitVehicle, &HitVehicleWithBullet);
    const int v = Create(VEHICLE_TOWN_CAR_2);
    isHost = 1;  // after the creation event
    const Vec3 point = {1, 2, 3}, normal = {0, 1, 0}, velocity = {9, 0, 0};
    VehicleWheel& w = vehicles[v].wheels[2];

    // Arguments after the vehicle are part, glass flag, wheel and damage. Part -1 marks a hit on a
    // wheel. Wheels start with 8 hit points, so 8 - 3 leaves 5, and a wheel that is only weakened
    // changes no size and posts nothing.
    weaponRuleCalls.hitVehicle(v, -1, 0, 2, 3, &point, &normal, &velocity);
    EXPECT_EQ(w.hitPoints, 5);
    EXPECT_EQ(w.radius, 0.375f);
    EXPECT_EQ(gameEventWrite, 0);

    weaponRuleCalls.hitVehicle(v, -1, 0, 2, 5, &point, &normal, &velocity);
    EXPECT_EQ(w.hitPoints, 0);
    // A burst shows in three places: the kind, the lowest bit of the tag and the radius.
    EXPECT_EQ(w.kind, 1);
    EXPECT_EQ(w.tag & 1, 1);
    // Three quarters of the full radius: 0.375 x 0.75 = 0.28125.
    EXPECT_EQ(w.radius, 0.28125f);
    ASSERT_EQ(gameEventWrite, 1);
    EXPECT_EQ(gameEvents[0].args[1], VEHICLE_CHANGE_PART_DAMAGED);
    // For a burst wheel this argument is the wheel's index, and pointB is the bullet's velocity
    // rather than the vehicle's.
    EXPECT_EQ(gameEvents[0].args[2], 2);
    EXPECT_EQ(gameEvents[0].pointB.x, 9.0f);

    // A burst wheel takes no more; wheels the vehicle lacks are ignored.
    HitVehicleWithBullet(v, -1, 0, 2, 5, &point, &normal, &velocity);
    // A car with four wheels has indices 0 to 3, so 4 is the first it lacks.
    HitVehicleWithBullet(v, -1, 0, 4, 5, &point, &normal, &velocity);
    HitVehicleWithBullet(v, -1, 0, -1, 5, &point, &normal, &velocity);
    // Had the burst run again, the radius would have shrunk once more, to 0.2109375.
    EXPECT_EQ(w.radius, 0.28125f);
    EXPECT_EQ(gameEventWrite, 1);

    // A part of a body built in code sparks and damages, glass or not.
    HitVehicleWithBullet(v, 13, 1, 0, 7, &point, &normal, &velocity);
    // The hit was flagged as glass, yet it costs 7 health and breaks no part, because this type
    // has no model file.
    EXPECT_EQ(vehicles[v].health, 93);
    EXPECT_EQ(vehicles[v].partBroken[13], 0);
    ASSERT_EQ(gameEventWrite, 2);
    EXPECT_EQ(gameEvents[1].type, EVENT_IMPACT);
    EXPECT_EQ(gameEvents[1].args[1], IMPACT_VEHICLE);

    // A wheel's last hit point still takes a hit and bursts it.
    VehicleWheel& other = vehicles[v].wheels[1];
    // Seven of the eight points go, leaving the wheel whole with 1. The next hit, of just 1, must
    // still count and burst it.
    HitVehicleWithBullet(v, -1, 0, 1, 7, &point, &normal, &velocity);
    EXPECT_EQ(other.hitPoints, 1);
    EXPECT_EQ(other.tag & 1, 0);
    HitVehicleWithBullet(v, -1, 0, 1, 1, &point, &normal, &velocity);
    EXPECT_EQ(other.hitPoints, 0);
    EXPECT_EQ(other.tag & 1, 1);
}

// The counterpart for types with a model file: here the glass flag decides between breaking a part
// and lowering health.
TEST_F(VehicleDamageTest, ModelGlassBreaksOtherPartsDamageAndTheTrainIgnoresHits)
{
    const int car = Create(VEHICLE_TURBO);
    const int train = Create(VEHICLE_TRAIN, {40, 1, 0});
    isHost = 1;  // after the creation events
    // Pretend both came from their models.
    vehicleTypes[VEHICLE_TURBO].hasModelFile = 1;
    // HitVehicleWithBullet chooses by this flag, so setting it is enough and no model has to be
    // loaded.
    vehicleTypes[VEHICLE_TRAIN].hasModelFile = 1;
    // Stands in for point, normal and velocity alike, as none of the checks here look at them.
    const Vec3 p = {0, 0, 0};
    HitVehicleWithBullet(car, 5, 1, 0, 7, &p, &p, &p);
    // Glass takes the hit itself: the part is marked broken and health stays at 100.
    EXPECT_EQ(vehicles[car].partBroken[5], 1);
    EXPECT_EQ(vehicles[car].health, 100);
    EXPECT_EQ(gameEvents[0].args[1], VEHICLE_CHANGE_PART_BROKEN);
    EXPECT_EQ(gameEvents[0].args[2], 5);
    // Same part, but not flagged as glass, so the 7 comes off the health although the part is
    // already broken.
    HitVehicleWithBullet(car, 5, 0, 0, 7, &p, &p, &p);
    EXPECT_EQ(vehicles[car].health, 93);
    HitVehicleWithBullet(car, VEHICLE_MAX_PARTS, 1, 0, 7, &p, &p, &p);  // no such part: nothing
    // Noted after the car's hits, so the comparison covers the train's two alone.
    const int32_t write = gameEventWrite;
    HitVehicleWithBullet(train, 3, 1, 0, 50, &p, &p, &p);
    HitVehicleWithBullet(train, 3, 0, 0, 50, &p, &p, &p);
    EXPECT_EQ(vehicles[train].health, 100);
    EXPECT_EQ(vehicles[train].partBroken[3], 0);
    EXPECT_EQ(gameEventWrite, write);
}

using VehicleExpiryTest = CodeBuiltVehicleTest;

TEST_F(VehicleExpiryTest, LifetimesCountDownAndRemoveAtZero)
{
    struct Case {
        int32_t lifetime;
        // Counts calls to ExpireVehicles, including the one that removes the vehicle.
        int passesToRemove;  // 0: never
        int32_t after;       // lifetime after one pass when kept
    };
    // A pass lowers the lifetime and removes the vehicle if it is then 0 or less, so 1 goes at
    // once, as do 0 and -5. Starting at 3, it reads 2, then 1, and goes on the third pass. From
    // 0xFFFF up nothing is counted down, while 0xFFFE is an ordinary lifetime and drops to 0xFFFD.
    const Case cases[] = {{0xFFFF, 0, 0xFFFF}, {0x10000, 0, 0x10000}, {1, 1, 0},   {0, 1, 0},
                          {-5, 1, 0},          {3, 3, 2},             {0xFFFE, 0, 0xFFFD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        const int v = Create(VEHICLE_METRO);
        ASSERT_GE(v, 0);
        vehicles[v].lifetime = c.lifetime;
        ExpireVehicles();
        if (c.passesToRemove == 1) {
            EXPECT_EQ(vehicles[v].inUse, 0);
            continue;
        }
        ASSERT_EQ(vehicles[v].inUse, 1);
        EXPECT_EQ(vehicles[v].lifetime, c.after);
        if (c.passesToRemove > 1) {
            // One pass is already done and the last is kept for the check below. For 3 passes the
            // loop runs once, leaving the vehicle in use just before its final pass.
            for (int k = 1; k < c.passesToRemove - 1; k++)
                ExpireVehicles();
            EXPECT_EQ(vehicles[v].inUse, 1);
            ExpireVehicles();
            EXPECT_EQ(vehicles[v].inUse, 0);
        } else {
            // Vehicles that would stay are removed by hand, so they do not pile up from row to
            // row.
            vehicles[v].lifetime = 0;
            ExpireVehicles();
        }
    }
}

// Sets up three vehicles to remove and one to keep, with a rider, an AI driver and a key for the
// kept one beside those of the removed ones, so clearing too much fails as surely as clearing too
// little.
TEST_F(VehicleExpiryTest, RemovalLeavesNoBodiesJointsLinksSeatsDriversOrKeys)
{
    isHost = 1;
    const int heli = Create(VEHICLE_HELICOPTER, {0, 5, 0});
    const int train = Create(VEHICLE_TRAIN, {50, 5, 0});
    const int wagon = Create(VEHICLE_TRAILER, {50, 5, 20});
    const int keep = Create(VEHICLE_METRO, {-50, 1, 0});
    ASSERT_TRUE(heli >= 0 && train >= 0 && wagon >= 0 && keep >= 0);
    // What may remain in the body table at the end: the kept car's own body and its wheels.
    const int keptBodies = 1 + vehicles[keep].wheelCount;
    // Train and wagon point at each other and both go in the same pass. The kept car's link sits
    // in slot 3, so a clean-up that looked only at the first slot would miss it.
    vehicles[train].linkedVehicles[0] = wagon;
    vehicles[wagon].linkedVehicles[0] = train;
    vehicles[keep].linkedVehicles[3] = heli;

    humans[7].inUse = 1;
    humans[7].vehicleIndex = heli;
    humans[8].inUse = 1;
    humans[8].vehicleIndex = keep;
    aiDriverCount = 2;
    aiDrivers[1].vehicleIndex = train;
    aiDrivers[0].vehicleIndex = keep;
    items[4].inUse = 1;
    items[4].type = ITEM_KEY;
    items[4].keyVehicle = heli;
    items[4].lifetime = 0xFFFF;
    items[5].inUse = 1;
    items[5].type = ITEM_KEY;
    items[5].keyVehicle = keep;
    items[5].lifetime = 0xFFFF;
    // The items were filled in by hand, so the item code is told about the higher of the two
    // slots.
    NoteItemInUse(5);

    for (int v : {heli, train, wagon})
        vehicles[v].lifetime = 0;
    vehicles[heli].position = {1.0f, 2.0f, 3.0f};
    const int32_t write = gameEventWrite;
    ExpireVehicles();

    for (int v : {heli, train, wagon})
        EXPECT_EQ(vehicles[v].inUse, 0) << v;
    EXPECT_EQ(vehicles[keep].inUse, 1);
    EXPECT_EQ(CountInUse(rigidBodies, MAX_RIGID_BODIES), keptBodies);
    // The kept car has no joints of its own, so any joint found here belonged to a removed
    // vehicle.
    EXPECT_EQ(JointsInUse(), 0);
    EXPECT_EQ(vehicles[keep].linkedVehicles[3], -1);
    // Removal lets the rider go but does not remove him; only his vehicle index is cleared. The AI
    // driver is treated the same way, and the driver count stays at 2.
    EXPECT_EQ(humans[7].inUse, 1);
    EXPECT_EQ(humans[7].vehicleIndex, -1);
    EXPECT_EQ(humans[8].vehicleIndex, keep);
    EXPECT_EQ(aiDriverCount, 2);
    EXPECT_EQ(aiDrivers[1].vehicleIndex, -1);
    EXPECT_EQ(aiDrivers[0].vehicleIndex, keep);
    // The key loses its vehicle and gets lifetime 0, so it can expire in its turn.
    EXPECT_EQ(items[4].lifetime, 0);
    EXPECT_EQ(items[4].keyVehicle, -1);
    EXPECT_EQ(items[5].lifetime, 0xFFFF);
    EXPECT_EQ(items[5].keyVehicle, keep);

    // One removal event per vehicle, in index order, on the host.
    ASSERT_EQ(gameEventWrite - write, 3);
    const GameEvent& e = gameEvents[write];
    EXPECT_EQ(e.type, EVENT_VEHICLE_CHANGE);
    EXPECT_EQ(e.args[0], heli);
    EXPECT_EQ(e.args[1], VEHICLE_CHANGE_REMOVED);
    // pointA is the vehicle's last position; unlike the other vehicle events here, pointB is left
    // at zero.
    EXPECT_EQ(e.pointA.z, 3.0f);
    EXPECT_EQ(e.pointB.x, 0.0f);
    EXPECT_EQ(e.pointB.y, 0.0f);

    // The freed records take new vehicles with nothing left over.
    ASSERT_EQ(Create(VEHICLE_METRO), heli);
    // The new car has the old helicopter's index. A link left behind would now tie the kept car to
    // a vehicle it never had anything to do with.
    EXPECT_EQ(vehicles[keep].linkedVehicles[3], -1);
}

// A sample car, its windscreen (panel 0 of its model) shot from in front:
// the bullet stops on the glass, the glass breaks without harming the car,
// and the clients' event player scatters the fragments over the windscreen
// itself.
class SampleGlassTest : public SampleVehicleTest {
protected:
    // The base set-up comes first; TearDown undoes the two in reverse order.
    void SetUp() override
    {
        SampleVehicleTest::SetUp();
        ASSERT_EQ(InitWorldMemory(), 1);
        SetWholeLandMask();
        // A test before this one may have reset the items' rule calls.
        InstallVehicleWeaponCalls();
    }
    // The bullet and particle counts are globals that outlive the test, so they are zeroed for
    // whichever test runs next.
    void TearDown() override
    {
        ResetWorldMemory();
        SampleVehicleTest::TearDown();
        bulletCount = 0;
        particleCount = 0;
    }
};

TEST_F(SampleGlassTest, AShotBreaksASampleCarsWindscreenAndItsFragmentsComeFromIt)
{
    int type = -1;
    // Stops at the first type that fits. The train is left out because it ignores bullets, and a
    // type without panels has no glass to hit.
    for (int t = 0; t < VEHICLE_TYPE_COUNT && type < 0; t++)
        if (t != VEHICLE_TRAIN && vehicleTypes[t].hasModelFile && vehicleModels[t].panelCount > 0 &&
            vehicleTypes[t].vehicleClass == 1)
            type = t;
    ASSERT_GE(type, 0) << "no sample car has glass";
    const int car = Create(type, {7.0f, 20.0f, -3.0f});
    ASSERT_GE(car, 0);
    // No vehicle update runs in this test, so the box is worked out by hand before the bullet
    // flies.
    ComputeVehicleBox(car);
    const Vehicle& v = vehicles[car];
    const VehicleModel& m = vehicleModels[type];
    Vec3 glass[4];
    Vec3 centre = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
        // Model corners are in the vehicle's axes: turned by its rotation and then moved by its
        // position, they become world points. A quarter of each adds up to the centre of the pane.
        glass[k] = VecAdd(v.position, VecFromFrame(v.rotation, m.panels[0].corners[k]));
        centre = VecAdd(centre, VecScale(glass[k], 0.25f));
    }
    Vec3 middle = {0, 0, 0};
    // The mean of the collision vertices serves as the middle of the car. The line from there
    // through the glass centre points outwards, which gives a starting point in front of the pane
    // for any model.
    for (int k = 0; k < m.collisionVertexCount; k++)
        middle = VecAdd(middle, VecScale(VecAdd(v.position, VecFromFrame(v.rotation, m.collisionVertices[k])),
                                         1.0f / (float)m.collisionVertexCount));
    // From in front of the car, through the middle of the glass.
    const Vec3 from = VecAdd(centre, VecScale(VecSub(centre, middle), 0.5f));
    // Aims back from that point at the glass. The speed is the distance covered in one update,
    // long enough to reach the pane in the single UpdateBullets call below.
    const Vec3 velocity = VecScale(VecNormalized(VecSub(centre, from)), 10.66667f);
    isHost = 1;
    const int32_t before = gameEventWrite;
    const int b = CreateBullet(0, &from, &velocity, -1);
    ASSERT_GE(b, 0);
    UpdateBullets();
    EXPECT_EQ(bullets[b].life, 0);
    EXPECT_EQ(v.partBroken[0], 1);
    EXPECT_EQ(v.health, 100);
    // Exactly one event: breaking the glass does not also post an impact.
    ASSERT_EQ(gameEventWrite, before + 1);
    EXPECT_EQ(gameEvents[before].type, EVENT_VEHICLE_CHANGE);
    EXPECT_EQ(gameEvents[before].args[1], VEHICLE_CHANGE_PART_BROKEN);

    // Moves the reader to the shot's event, so the creation and anything earlier are not played.
    // With the particles cleared too, the fragments start at index 0.
    gameEventRead = before;
    particleCount = 0;
    PlayEventEffects();
    // A grid of 9 by 9 fragments.
    ASSERT_EQ(particleCount, 81);
    // With nine to a row, 0 and 8 end the first row and 72 and 80 the last. The order 0, 8, 80, 72
    // walks round the edge as the pane's corners do.
    const int corner[4] = {0, 8, 80, 72};  // the grid's corners are the glass's
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(particles[corner[k]].kind, PARTICLE_FRAGMENT);
        EXPECT_LT(VecLength(VecSub(particles[corner[k]].position, glass[k])), 1e-4f);
    }
}

}  // namespace
