// Seated humans on a client: the seat, the lean-out and the laid legs.
#include <cstring>

#include "humans/seated_humans.h"
#include "humans_fixture.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"

namespace {

// Checks PlaceSeatedHumans, which reads the vehicle table and the player's control flags and
// writes the human's position, bones and exit counter. The vehicle is unturned and the expected
// values take its position as zero, so seat coordinates can be read as world coordinates: seat
// (0.5, 0, 1) gives a pelvis at (0.5, 0.25, 1). Each test changes the shared player, human or
// vehicle records and calls the function once per tick.
class SeatedHumansTest : public HumansTest
{
protected:
    void SetUp() override
    {
        HumansTest::SetUp();
        player = CreatePlayer();
        const Vec3 at{3, 1, 3};
        const Mat3 identity = IdentityMat3();
        h = CreateHuman(&at, &identity, player);
        vehicles[4].inUse = 1;
        vehicles[4].rotation = IdentityMat3();
        vehicles[4].seatCount = 2;
        vehicles[4].seats[1] = Vec3{0.5f, 0, 1};
        humans[h].vehicleIndex = 4;
        humans[h].seat = 1;
    }

    int player = -1;
    int h = -1;
};

// The lean adds a thirtieth of the seat's x per tick: 0.5 + 15 * 0.5 / 30 = 0.75 at tick 15 and
// 1.0 at tick 30. The counter then stops at 30 and the human stays seated, unlike in RideVehicle,
// where holding the key ends the ride.
TEST_F(SeatedHumansTest, TheLeanOutSlidesOutwardForThirtyTicks)
{
    players[player].controlFlags = 0x800;
    for (int t = 1; t <= 40; t++) {
        PlaceSeatedHumans();
        EXPECT_EQ(humans[h].exitCounter, t < 30 ? t : 30);
        if (t == 15)
            ExpectVec3Near(humans[h].position, 0.75f, 0.25f, 1, 1e-6f);
    }
    ExpectVec3Near(humans[h].position, 1.0f, 0.25f, 1, 1e-6f);
    players[player].controlFlags = 0;
    PlaceSeatedHumans();
    EXPECT_EQ(humans[h].exitCounter, 0);
    // Releasing the key brings the pelvis back in the same call, with no slide inward.
    ExpectVec3Near(humans[h].position, 0.5f, 0.25f, 1, 0);

    // A middle seat never leans out; a human without a player keeps his
    // counter.
    vehicles[4].seats[1] = Vec3{0, 0, 1};
    players[player].controlFlags = 0x800;
    for (int t = 0; t < 5; t++)
        PlaceSeatedHumans();
    // The counter still rises to 5 here; the lean is zero because it is a multiple of the seat's
    // x.
    ExpectVec3Near(humans[h].position, 0, 0.25f, 1, 0);
    humans[h].playerIndex = -1;
    PlaceSeatedHumans();
    EXPECT_EQ(humans[h].exitCounter, 5);
}

TEST_F(SeatedHumansTest, TheUpperBodyMovesRigidlyAndTheLegsLieForward)
{
    const Vec3 yAxis{0, 1, 0};
    const Mat3 turned = AxisAngleMat3(yAxis, 0.3f);
    humans[h].bones[BONE_HEAD].rotation = turned;
    // Taken before the call, which moves both bones.
    const Vec3 headOffset = Vec3{humans[h].bones[3].position.x - humans[h].bones[0].position.x,
                                 humans[h].bones[3].position.y - humans[h].bones[0].position.y,
                                 humans[h].bones[3].position.z - humans[h].bones[0].position.z};
    PlaceSeatedHumans();
    const Vec3 p{0.5f, 0.25f, 1};
    ExpectVec3Near(humans[h].bones[0].position, p.x, p.y, p.z, 0);
    ExpectVec3Near(humans[h].bones[3].position, p.x + headOffset.x, p.y + headOffset.y, p.z + headOffset.z, 1e-6f);
    // The head keeps its own turn bit for bit; only its position follows the pelvis.
    EXPECT_EQ(std::memcmp(&humans[h].bones[3].rotation, &turned, sizeof turned), 0);
    ExpectVec3Near(humans[h].bones[10].position, p.x - 0.09375f, p.y, p.z - 0.25f, 1e-6f);
    ExpectVec3Near(humans[h].bones[11].position, p.x - 0.09375f, p.y, p.z - 0.75f, 1e-6f);
    ExpectVec3Near(humans[h].bones[12].position, p.x - 0.09375f, p.y + 0.0625f, p.z - 1.0f, 1e-6f);
    ExpectVec3Near(humans[h].bones[15].position, p.x + 0.09375f, p.y + 0.0625f, p.z - 1.0f, 1e-6f);
    // Thigh rows (1, 0, 0), (0, 0, 1), (0, -1, 0).
    const float* m = humans[h].bones[10].rotation.m;
    const float want[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(m[k], want[k], 1e-6f) << k;
}

// One pair of received indices. The in-use flag is written to vehicle 4 whichever vehicle the case
// names.
struct BadSeat
{
    const char* name;
    int vehicle;
    int seat;
    int vehicleInUse;
};

// Vehicle 4 has two seats, so seat 2 is the first one past its end.
TEST_F(SeatedHumansTest, ReceivedIndicesOutsideTheTablesCountAsNotSeated)
{
    const BadSeat cases[] = {
        {"vehicle past the table", 512, 0, 1},  {"negative vehicle", -7, 0, 1}, {"vehicle not in use", 4, 1, 0},
        {"seat past the vehicle's seats", 4, 2, 1}, {"negative seat", 4, -1, 1}, {"seat past the table", 4, 99, 1},
    };
    for (const BadSeat& c : cases) {
        SCOPED_TRACE(c.name);
        vehicles[4].inUse = c.vehicleInUse;
        humans[h].vehicleIndex = c.vehicle;
        humans[h].seat = c.seat;
        // A recognisable pelvis place: an unseated human's position must be taken from this bone,
        // and the bone itself must not move.
        humans[h].bones[0].position = Vec3{7, 8, 9};
        PlaceSeatedHumans();
        ExpectVec3Near(humans[h].position, 7, 8, 9, 0);
        ExpectVec3Near(humans[h].bones[0].position, 7, 8, 9, 0);
    }
}

} // namespace
