// Building placement: cells and composite wall pieces, offices (safe,
// table, garage door, parking, entrance), addresses, the placed-building
// records by kind, and the corporation doors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "city_fixture.h"
#include "models/item_sets.h"
#include "sim/game_state.h"
#include "sim/game_state.h"
#include "world/block_shapes.h"
#include "world/block_types.h"

namespace {

// The three bases lie four apart because SetUp gives sizes to ids t to t + 3, and these runs of
// ids must not overlap.
constexpr int32_t SAFE = 700;   // turnable ids without geometry, one cell each
constexpr int32_t TABLE = 704;
constexpr int32_t DOOR = 708;
constexpr int32_t PLAIN_PROP = 40;

class PlacementTest : public CityGenerationTest {
protected:
    void SetUp() override
    {
        CityGenerationTest::SetUp();
        for (int32_t t : {SAFE, TABLE, DOOR, PLAIN_PROP})
            for (int j = 0; j < 4; ++j)
                SetBlockTypeSize(t + j, 1, 1, 1);
        safeType = SAFE;
        baseTableType = TABLE;
        for (int j = 0; j < 4; ++j)
            garageDoorTypes[j] = DOOR + j;
        // The working building is shared by all tests, so its anchor and other fields must not
        // carry over from the one before.
        std::memset(&workingBuilding, 0, sizeof(workingBuilding));
        BuildBuildingTiles();  // the tile table exists from here on
        // With an unturned frame the building's axes are the world's. Tests of a turned frame
        // replace this matrix.
        buildingFrame.orientation = Mat3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }

    // An empty building of `floors` x `rows` x `columns` tiles (the wall row
    // and column beyond them empty too), box 0 over all of it, anchor floor
    // 0, framed at 4 x (x, y, z).
    static void Empty(int floors, int rows, int columns, int x, int y, int z)
    {
        // All floors are cleared, not just the ones asked for, so a lower building placed second
        // can't pick up tiles from a taller one. Placed records, corporations and the block map
        // are left as they are, which lets a test place several buildings in a row.
        for (int f = 0; f < MAX_BUILDING_FLOORS; ++f)
            std::memset(buildingTiles[f], 0, sizeof(buildingTiles[f]));
        workingBuilding.anchorY = 0;
        // Sizes are given as floors, rows, columns here, while PlaceBuilding takes columns, rows,
        // floors.
        buildingBoxes[0] = BuildingBox{0, 0, 0, columns, floors, rows};
        buildingFrame.origin = Vec3{4.0f * x, 4.0f * y, 4.0f * z};
    }
    static BuildingTile& T(int f, int r, int c) { return buildingTiles[f][r][c]; }
    static int32_t PropRef(int32_t id) { return (int32_t)(0x80000000u | (uint32_t)id); }
    static uint32_t Prop(int x, int y, int z) { return GetPropCell(0, x, y, z); }
    // The composite key placed at a cell, or -1.
    static int32_t KeyAt(int x, int y, int z)
    {
        const uint32_t p = Prop(x, y, z);
        // The top three bits tell what the cell holds; 100 marks a prop with its id in the low 16
        // bits.
        if ((p & 0xE0000000u) != 0x80000000u)
            return -1;
        const int32_t id = (int32_t)(p & 0xFFFF);
        // The cache maps a key to a type id, so going from id to key means searching it. A prop
        // that isn't a composite matches no entry and also gives -1.
        for (int32_t key = 0; key < COMPOSITE_CACHE_SIZE; ++key)
            if (CachedCompositeType(key) == id)
                return key;
        return -1;
    }
};

void ExpectNear(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
}

}  // namespace

// The key holds one nibble per tile edge, from the lowest up: -z, +x, +z, -x. Bit 16 is openBelow
// and the build block starts at bit 18, so every key here begins with 0x10000 + (2 << 18) =
// 0x90000. An edge without its own wall gets the value 2, a post, when a neighbour's wall ends at
// its corner.
TEST_F(PlacementTest, CompositeWallKeysAndCornerPosts)
{
    struct Case {
        const char* what;
        void (*setUp)();
        int32_t key;
    };
    // The tile under test is (1, 1) of a 3 x 3 floor with openBelow 1,
    // openAbove 0 (set directly) and build block 2.
    const Case cases[] = {
        {"own -z wall", [] { T(0, 1, 1).wallZ = 5; }, 0x90005},
        {"and a post at +z+x", [] { T(0, 1, 1).wallZ = 5; T(0, 2, 2).wallX = 3; }, 0x90205},
        {"post -z-x from the -x neighbour", [] { T(0, 1, 0).wallZ = 1; }, 0x90002},
        {"post -z-x from the -z neighbour", [] { T(0, 0, 1).wallX = 4; }, 0x90002},
        {"post -z+x", [] { T(0, 1, 2).wallZ = 7; }, 0x90020},
        {"post -z+x from the -z+x neighbour", [] { T(0, 0, 2).wallX = 7; }, 0x90020},
        {"post +z-x", [] { T(0, 2, 0).wallZ = 15; }, 0x92000},
        {"no post from a post", [] { T(0, 1, 0).wallZ = 2; }, 0x90000},
        {"all four walls", [] {
             T(0, 1, 1).wallZ = 3; T(0, 1, 1).wallX = 4; T(0, 2, 1).wallZ = 5; T(0, 1, 2).wallX = 6;
         }, 0x94563},
        {"a wall value beyond a nibble counts as none", [] { T(0, 1, 1).wallZ = 21; }, 0x90000},
    };
    for (const Case& c : cases) {
        // The order matters: Empty wipes the last case's walls, the shared tile values come next,
        // and the case adds its own walls on top.
        Empty(1, 3, 3, 10, 5, 10);
        BuildingTile& t = T(0, 1, 1);
        // This prop value asks for a composite piece built from the walls around the tile instead
        // of a prop with a fixed id.
        t.prop = 0xFFFF;
        t.openBelow = 7;  // any non-zero value is one bit of the key
        t.openAbove = 0;
        t.buildBlock = 2;
        c.setUp();
        const Vec3 origin{0, 0, 0};
        // A fresh map for each case, because a composite piece doesn't replace a prop already in
        // its cell: the first case's piece would stay and fail the later ones.
        InitBlockMap(0, &origin, 64, 8, 64, 4.0f);
        PlaceBuilding(0, 10, 5, 10, 3, 3, 1, BUILDING_KIND_PLAIN, 0);
        // Tile (1, 1) of a building at (10, 5, 10) lands in cell (11, 5, 11).
        EXPECT_EQ(KeyAt(11, 5, 11), c.key) << c.what;
    }
}

TEST_F(PlacementTest, EdgesOutsideTheBuildingCountAsNoWall)
{
    Empty(1, 2, 2, 10, 5, 10);
    T(0, 0, 0).prop = 0xFFFF;
    // Cutting 20 down to four bits would give 4 and the key 4 << 18, so a key of 0 proves that the
    // value is dropped, not masked.
    T(0, 0, 0).buildBlock = 20;  // beyond the key's four bits: build block 0
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_PLAIN, 0);
    EXPECT_EQ(KeyAt(10, 5, 10), 0);
}

TEST_F(PlacementTest, CompositePiecesKeepAnOccupiedPropCellPlainPropsDoNot)
{
    Empty(1, 1, 2, 10, 5, 10);
    const int16_t none[8] = {};
    // Both cells are filled before the building comes, one to be kept and one to be replaced.
    SetPropBlock(0, 10, 5, 10, (uint32_t)PropRef(PLAIN_PROP), none);
    SetPropBlock(0, 11, 5, 10, (uint32_t)PropRef(PLAIN_PROP), none);
    T(0, 0, 0).prop = 0xFFFF;
    T(0, 0, 1).prop = PropRef(PLAIN_PROP + 1);
    PlaceBuilding(0, 10, 5, 10, 2, 1, 1, BUILDING_KIND_PLAIN, 2);
    EXPECT_EQ(Prop(10, 5, 10), (uint32_t)PropRef(PLAIN_PROP));
    // The two turns passed to PlaceBuilding end up in the prop's bits 24 and 25.
    EXPECT_EQ(Prop(11, 5, 10), (uint32_t)PropRef(PLAIN_PROP + 1) | (2u << 24));
}

TEST_F(PlacementTest, BlocksTakeTheTurnsAndRaiseTheLandUnderTheAnchorFloor)
{
    Empty(2, 2, 2, 100, 10, 100);
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                T(f, r, c).block = 0x40000000;
    T(0, 2, 0).block = 0x40000000;  // the wall row is not placed
    // The land is raised to the anchor floor, not to the lowest one, so the test puts the anchor
    // on floor 1.
    workingBuilding.anchorY = 1;
    cityExtents = CityExtents{0, 0, 400, 400};
    PlaceBuilding(0, 100, 10, 100, 2, 2, 2, BUILDING_KIND_PLAIN, 5);  // five turns: bits of one
    // The mask keeps the three kind bits and the two turn bits. Five turns are 5 & 3 = 1, hence
    // 0x01000000 on top of the block's 0x40000000.
    EXPECT_EQ(Cell(100, 10, 100) & 0xE3000000u, 0x41000000u);
    EXPECT_EQ(Cell(101, 11, 101) & 0xE3000000u, 0x41000000u);
    EXPECT_EQ(Cell(100, 10, 102), 0u);
    EXPECT_FLOAT_EQ(LandAt(100, 100), 44.0f);  // floor 1 is at cell row 11
    // Heights belong to the corners of cells, so two cells a side raise three corners: 100, 101
    // and 102, but not 103.
    EXPECT_FLOAT_EQ(LandAt(102, 102), 44.0f);
    EXPECT_EQ(LandAt(103, 100), 0.0f);
    EXPECT_EQ(IsLandSquareSet(101 + 1024, 101 + 1024), 0);
}

// A kind from 0 to 5 is an office, and the kind is the corporation's number. The expected points
// are written as cell x 4 plus an offset, so each can be traced back to its tile.
TEST_F(PlacementTest, AnOfficeRecordsItsSafeTableDoorParkingAndEntrance)
{
    const int x = 100, y = 10, z = 120;
    Empty(1, 8, 8, x, y, z);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            T(0, r, c).block = 0x40000000;
    // The ids are base + 1 and base + 3 on purpose: any of the four ids of a safe or table must be
    // recognised.
    T(0, 1, 2).prop = PropRef(SAFE + 1);
    T(0, 3, 4).prop = PropRef(TABLE + 3);
    T(0, 6, 5).prop = PropRef(DOOR);  // the lowest door id: side 2
    corporations[3].baseHeading = 3.1415927f;
    PlaceBuilding(0, x, y, z, 8, 8, 1, 3, 0);

    const Corporation& k = corporations[3];
    // The safe is in row 1, column 2, so in cell (102, 10, 121). The box is that cell drawn in by
    // 0.25 along x and z and by 0.125 along y.
    ExpectNear(k.safeBoxMin, 4 * 102 + 0.25f, 40.125f, 4 * 121 + 0.25f);
    ExpectNear(k.safeBoxMax, 4 * 103 - 0.25f, 44 - 0.125f, 4 * 122 - 0.25f);
    // The office point is the middle of the table's cell: (104, 10, 123) x 4 plus 2 on each axis.
    ExpectNear(k.officePoint, 4 * 104 + 2, 42, 4 * 123 + 2);
    EXPECT_EQ(k.garageDoors[0].x, 105);
    EXPECT_EQ(k.garageDoors[0].y, 10);
    EXPECT_EQ(k.garageDoors[0].z, 126);
    EXPECT_EQ(k.garageDoors[0].side, 2);
    // A door is two cells wide. On side 2 the second cell is the next one along x.
    EXPECT_EQ(k.garageDoors[1].x, 106);
    EXPECT_EQ(k.garageDoors[1].z, 126);
    // The fixture value packs the side above ten low bits: 2 x 1024 + 6 = 2054.
    EXPECT_EQ(Fixture(105, 10, 126), 2 * 1024 + 6);
    EXPECT_EQ(Fixture(106, 10, 126), 2 * 1024 + 6);

    // Base box: the footprint, one floor high; centre (416, 42, 496).
    ExpectNear(k.baseBoxMin, 400, 40, 480);
    ExpectNear(k.baseBoxMax, 432, 44, 512);
    const float cx = 416, cy = 42, cz = 496;
    // An ASSERT, since the loop below reads eight slots.
    ASSERT_EQ(k.parkingSlotCount, 8);
    const float slots[8][2] = {{-16, 16}, {-12, 16}, {-8, 16}, {-4, 16}, {-4, -8}, {-8, -8}, {-12, -8}, {-16, -8}};
    for (int i = 0; i < 8; ++i) {
        ExpectNear(k.parkingSlots[i].position, cx + slots[i][0], cy, cz + slots[i][1]);
        EXPECT_EQ(k.parkingSlots[i].inUse, 0);
        // The first four face the office's way, the others the opposite way.
        EXPECT_NEAR(k.parkingSlots[i].orientation.m[0], i < 4 ? 1.0f : -1.0f, 1e-5f) << i;
        EXPECT_NEAR(k.parkingSlots[i].orientation.m[8], i < 4 ? 1.0f : -1.0f, 1e-5f) << i;
    }
    ExpectNear(k.respawnPoint, cx + 16, cy, cz + 23.5f);

    ASSERT_EQ(placedBuildingCount, 1);
    const PlacedBuilding& b = placedBuildings[0];
    EXPECT_EQ(b.kind, BUILDING_OFFICE);
    EXPECT_EQ(b.corporation, 3);
    ExpectNear(b.position, 400, 40, 480);
    // The frame point (32, 2, 18) added to the building's corner, with no turn to apply.
    ExpectNear(b.objectivePoint, 400 + 32, 42, 480 + 18);
    ExpectNear(b.boxMin, 400, 40, 480);
    ExpectNear(b.boxMax, 432, 44, 512);
    EXPECT_EQ(b.streetA, -1);  // no street graph at all
    EXPECT_EQ(b.streetB, -1);
}

// The heading gains a quarter turn along with the turns argument, while buildingFrame stays
// unturned, so the parking axes don't come from the frame.
TEST_F(PlacementTest, AnOfficeTurnedOnceParksAlongItsOwnAxes)
{
    Empty(1, 4, 4, 50, 10, 50);
    corporations[1].baseHeading = 3.1415927f + 1.5707964f;
    PlaceBuilding(0, 50, 10, 50, 4, 4, 1, 1, 1);
    const Corporation& k = corporations[1];
    const float cx = 4 * 52, cz = 4 * 52;
    // F0 = (0, 0, 1), F2 = (-1, 0, 0).
    ExpectNear(k.parkingSlots[0].position, cx - 16, 42, cz - 16);
    ExpectNear(k.parkingSlots[1].position, cx - 16, 42, cz - 12);
    ExpectNear(k.parkingSlots[4].position, cx + 8, 42, cz - 4);
    ExpectNear(k.respawnPoint, cx - 23.5f, 42, cz + 16);
}

TEST_F(PlacementTest, RoundMapsPutTheOfficePointAtTheEntranceVersusSpawnsOnTop)
{
    isRoundMap = 1;
    Empty(1, 4, 4, 50, 10, 50);
    corporations[2].baseHeading = 3.1415927f;
    PlaceBuilding(0, 50, 10, 50, 4, 4, 1, 2, 0);
    // There is no table in this building: on a round map the point is the centre + 4 F0 + 17.5 F2.
    ExpectNear(corporations[2].officePoint, 208 + 4, 42, 208 + 17.5f);

    // The flag is taken back so that the second half tests the Versus rules alone.
    isRoundMap = 0;
    gameMode = GAME_MODE_VERSUS;
    Empty(1, 4, 4, 50, 10, 50);
    T(0, 1, 1).prop = PropRef(DOOR + 1);
    // A made-up door that must survive, showing that Versus leaves the door record untouched.
    corporations[4].garageDoors[0] = GarageDoorCell{1, 2, 3, 0};
    PlaceBuilding(0, 50, 10, 50, 4, 4, 1, 4, 0);
    // Above the middle of the building: 11.5 over the box centre's height of 42.
    ExpectNear(corporations[4].respawnPoint, 208, 53.5f, 208);
    EXPECT_EQ(corporations[4].garageDoors[0].x, 1);  // no door in Versus
    EXPECT_EQ(Fixture(51, 10, 51), 0);
}

TEST_F(PlacementTest, DoorSidesAndTheSecondDoorCell)
{
    const int32_t sides[4] = {2, 3, 0, 1};  // (id - first - 2) & 3
    // The first door id gives (0 - 2) & 3 = 2 and the last (3 - 2) & 3 = 1.
    for (int j = 0; j < 4; ++j) {
        Empty(1, 4, 4, 20, 10, 20);
        T(0, 1, 1).prop = PropRef(DOOR + j);
        PlaceBuilding(0, 20, 10, 20, 4, 4, 1, 5, 0);
        const GarageDoorCell* d = corporations[5].garageDoors;
        EXPECT_EQ(d[0].side, sides[j]);
        // Even sides put the second cell one further along x, odd sides one further along z.
        const bool alongX = sides[j] == 0 || sides[j] == 2;
        EXPECT_EQ(d[1].x, alongX ? 22 : 21) << j;
        EXPECT_EQ(d[1].z, alongX ? 21 : 22) << j;
    }
}

TEST_F(PlacementTest, CorporationDoorsOpenAndCloseAndRefuseOtherNumbers)
{
    Empty(1, 4, 4, 20, 10, 20);
    T(0, 1, 1).prop = PropRef(DOOR + 1);  // side 3: cells (21, 10, 21) and (21, 10, 22)
    // Another prop stands in the door's second cell, and the door's fixture must still be written
    // there.
    T(0, 2, 1).prop = PropRef(PLAIN_PROP);
    PlaceBuilding(0, 20, 10, 20, 4, 4, 1, 0, 0);
    EXPECT_EQ(Fixture(21, 10, 22), 3 * 1024 + 6);
    SetCorporationDoors(0, 1);
    // Opening a door clears its fixture in both cells; closing has to bring back the same value,
    // side included.
    EXPECT_EQ(Fixture(21, 10, 21), 0);
    EXPECT_EQ(Fixture(21, 10, 22), 0);
    SetCorporationDoors(0, 0);
    EXPECT_EQ(Fixture(21, 10, 21), 3 * 1024 + 6);
    EXPECT_EQ(Fixture(21, 10, 22), 3 * 1024 + 6);
    // The numbers just outside 0 to 5 and one far beyond. Each call asks for open doors, so
    // unchanged fixtures mean it was ignored.
    for (int32_t bad : {-1, 6, 1000000}) {
        SetCorporationDoors(bad, 1);
        EXPECT_EQ(Fixture(21, 10, 21), 3 * 1024 + 6) << bad;
    }
}

TEST_F(PlacementTest, ParkingSlotsStopAtTheirCapacity)
{
    // Nine offices of one corporation, eight slots each, ask for 72 slots. They stand eight cells
    // apart and are four wide, so none overlaps another.
    for (int i = 0; i < 9; ++i) {
        Empty(1, 4, 4, 20 + 8 * i, 10, 20);
        corporations[0].baseHeading = 3.1415927f;
        PlaceBuilding(0, 20 + 8 * i, 10, 20, 4, 4, 1, 0, 0);
    }
    EXPECT_EQ(corporations[0].parkingSlotCount, MAX_PARKING_SLOTS);
    // Full parking doesn't stop the office itself from being recorded.
    EXPECT_EQ(placedBuildingCount, 9);
}

TEST_F(PlacementTest, TheAddressIsTheNearestIntersectionsStreets)
{
    // The two intersections share one spot, so only their order can decide. If the second won,
    // streetA would be 9.
    AddIntersection(30, 10, 40);  // 0
    AddIntersection(30, 10, 40);  // 1: the same distance; 0 wins
    AddIntersection(60, 10, 60);  // 2
    intersections[0].streets[SIDE_NEG_X] = 7;
    intersections[0].streets[SIDE_POS_Z] = 8;
    intersections[1].streets[SIDE_POS_X] = 9;
    intersections[2].streets[SIDE_POS_X] = 1;
    intersections[2].streets[SIDE_NEG_Z] = 2;
    // Point ahead: origin + 32 row2 = (120, 36, 120 + 32) -> nearest (120, 36, 160).
    Empty(1, 2, 2, 30, 9, 30);
    PlaceBuilding(0, 30, 9, 30, 2, 2, 1, BUILDING_KIND_BANK, 0);
    EXPECT_EQ(placedBuildings[0].streetA, 7);  // streets[0] is -1: streets[2]
    EXPECT_EQ(placedBuildings[0].streetB, 8);
    // The point ahead is 208 + 32 = 240 along z and 240 along x, right on intersection 2.
    Empty(1, 2, 2, 60, 9, 52);
    // This one has its first choice for streetA, so no second choice is needed.
    PlaceBuilding(0, 60, 9, 52, 2, 2, 1, BUILDING_KIND_BANK, 0);
    EXPECT_EQ(placedBuildings[1].streetA, 1);
    EXPECT_EQ(placedBuildings[1].streetB, 2);
}

TEST_F(PlacementTest, RecordsByKind)
{
    // The suit shop's five offers are made only on the host.
    isHost = 1;
    struct Case {
        int32_t kind, recordKind, offers;
    };
    const Case cases[] = {
        {BUILDING_KIND_BANK, BUILDING_BANK, 0},       {BUILDING_KIND_SUIT_SHOP, BUILDING_SUIT_SHOP, 5},
        {BUILDING_KIND_GUN_SHOP, BUILDING_GUN_SHOP, 0}, {BUILDING_KIND_BURGER_BAR, BUILDING_BURGER_BAR, 1},
        {BUILDING_KIND_CAR_DEALER, BUILDING_CAR_DEALER, 0},
    };
    buildingFrame.orientation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};  // one turn
    for (const Case& c : cases) {
        // Starting from an empty table puts every case's record in slot 0.
        placedBuildingCount = 0;
        Empty(2, 3, 4, 70, 8, 90);
        PlaceBuilding(0, 70, 8, 90, 4, 3, 2, c.kind, 1);
        ASSERT_EQ(placedBuildingCount, 1) << c.kind;
        const PlacedBuilding& b = placedBuildings[0];
        EXPECT_EQ(b.kind, c.recordKind);
        EXPECT_EQ(b.corporation, -1);
        EXPECT_EQ(b.offerCount, c.offers) << c.kind;
        // The box is the unturned footprint, 4 x 2 x 3 cells of 4 units, even though the frame is
        // turned.
        ExpectNear(b.boxMin, 280, 32, 360);
        ExpectNear(b.boxMax, 296, 40, 372);
        if (c.kind == BUILDING_KIND_CAR_DEALER) {
            ExpectNear(b.position, 280, 32, 360);
            // Frame point (24, 2, 80): origin + 24 row0 + 2 row1 + 80 row2.
            ExpectNear(b.carSpawnPoint, 280 - 80, 34, 360 + 24);
            // This element is 0 in an unturned matrix, so a 1 shows that the record took over the
            // frame's turn.
            EXPECT_EQ(b.orientation.m[2], 1.0f);
        } else {
            ExpectNear(b.position, 280, 32, 360);
        }
    }
    const int32_t suitPrices[5] = {1000, 5000, 10000, 10000, 100000};
    placedBuildingCount = 0;
    Empty(1, 2, 2, 70, 8, 90);
    PlaceBuilding(0, 70, 8, 90, 2, 2, 1, BUILDING_KIND_SUIT_SHOP, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(placedBuildings[0].offers[i].type, i);
        EXPECT_EQ(placedBuildings[0].offers[i].price, suitPrices[i]);
    }
    isHost = 0;  // a joined client makes no suit offers
    Empty(1, 2, 2, 70, 8, 90);
    PlaceBuilding(0, 70, 8, 90, 2, 2, 1, BUILDING_KIND_SUIT_SHOP, 0);
    EXPECT_EQ(placedBuildings[1].offerCount, 0);
    Empty(1, 2, 2, 70, 8, 90);
    // Still as a client: unlike the suits, the burger bar's offer doesn't depend on being the
    // host.
    PlaceBuilding(0, 70, 8, 90, 2, 2, 1, BUILDING_KIND_BURGER_BAR, 0);
    EXPECT_EQ(placedBuildings[2].offers[0].type, 0);
    EXPECT_EQ(placedBuildings[2].offers[0].price, 20);
    // Ordinary buildings and kinds without a record add none.
    for (int32_t kind : {BUILDING_KIND_PLAIN, 6, 7, 8, 15, -3}) {
        Empty(1, 2, 2, 70, 8, 90);
        PlaceBuilding(0, 70, 8, 90, 2, 2, 1, kind, 0);
        // The count stays at the three records made since it was last reset: two suit shops and a
        // burger bar.
        EXPECT_EQ(placedBuildingCount, 3) << kind;
    }
}

TEST_F(PlacementTest, LabsCarryTheirPointGroupsIntoTheWorld)
{
    loadedBuilding.pointGroupCount = 2;
    loadedBuilding.pointGroups[0].pointCount = 2;
    loadedBuilding.pointGroups[0].points[0].position = Vec3{4, 0, 8};
    loadedBuilding.pointGroups[0].points[1].position = Vec3{12, 4, 0};
    loadedBuilding.pointGroups[1].pointCount = 0;
    // Row 0 is now +z and row 2 is -x, so a frame point (a, b, c) lies at the origin + (-c, b, a).
    buildingFrame.orientation = Mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}};
    Empty(1, 2, 2, 10, 5, 10);
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_LAB, 5);
    const PlacedBuilding& b = placedBuildings[0];
    EXPECT_EQ(b.kind, BUILDING_LAB);
    ASSERT_EQ(b.pointGroupCount, 2);
    // Five turns are stored as 5 & 3 = 1.
    EXPECT_EQ(b.pointGroups[0].turns, 1);
    EXPECT_EQ(b.pointGroups[0].pointCount, 2);
    // A group's origin is its first point: (4, 0, 8) becomes (40 - 8, 20, 40 + 4).
    ExpectNear(b.pointGroups[0].origin, 40 - 8, 20, 40 + 4);
    ExpectNear(b.pointGroups[0].points[1], 40, 24, 40 + 12);
    // Frame point (50, 2, 26), turned the same way.
    ExpectNear(b.objectivePoint, 40 - 26, 22, 40 + 50);
    EXPECT_EQ(b.pointGroups[1].pointCount, 0);

    // A building may hold more groups and points than a record keeps.
    loadedBuilding.pointGroupCount = MAX_MAP_POINT_GROUPS;
    loadedBuilding.pointGroups[3].pointCount = MAX_MAP_POINTS;
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_LAB, 0);
    // Extra groups and points are cut off, and the building is still recorded.
    EXPECT_EQ(placedBuildings[1].pointGroupCount, MAX_PLACED_POINT_GROUPS);
    EXPECT_EQ(placedBuildings[1].pointGroups[3].pointCount, MAX_PLACED_POINTS);
}

TEST_F(PlacementTest, ComputersOfTheItemSetsAreListedPerEntry)
{
    // Valid set numbers are 0 to 2 here, so the tile that asks for set 700 must add nothing.
    itemSetCount = 3;
    itemSets[2].entryCount = 3;
    itemSets[2].entries[0].typeIndex = ITEM_TYPE_COMPUTER;
    itemSets[2].entries[1].typeIndex = 5;
    itemSets[2].entries[2].typeIndex = ITEM_TYPE_COMPUTER;
    Empty(1, 2, 3, 10, 5, 10);
    // The set's number sits in the low bits and a turn in bit 24; the lookup has to ignore the
    // turn and find set 2.
    T(0, 1, 2).itemSet = (int32_t)(0x40000000u | (1u << 24) | 2u);
    T(0, 0, 0).itemSet = (int32_t)(0x40000000u | 700u);  // no such set
    PlaceBuilding(0, 10, 5, 10, 3, 2, 1, BUILDING_KIND_GUN_SHOP, 0);
    const PlacedBuilding& b = placedBuildings[0];
    // Entries 0 and 2 are computers, so one tile gives two records with the same cell.
    ASSERT_EQ(b.computerCount, 2);
    EXPECT_EQ(b.computers[0].x, 12);
    EXPECT_EQ(b.computers[0].y, 5);
    EXPECT_EQ(b.computers[0].z, 11);
    EXPECT_EQ(b.computers[1].x, 12);
    // The map cell keeps the tile's whole value, turn included.
    EXPECT_EQ(GetItemSetCell(0, 12, 5, 11), (int32_t)(0x40000000u | (1u << 24) | 2u));

    // A building full of computers keeps as many as a record holds.
    itemSets[2].entryCount = ITEM_SET_MAX_ENTRIES;
    for (int e = 0; e < ITEM_SET_MAX_ENTRIES; ++e)
        itemSets[2].entries[e].typeIndex = ITEM_TYPE_COMPUTER;
    Empty(1, 4, 4, 10, 5, 10);
    // Sixteen tiles, each with a full set of computers, ask for far more than one tile could.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            T(0, r, c).itemSet = 2;
    PlaceBuilding(0, 10, 5, 10, 4, 4, 1, BUILDING_KIND_GUN_SHOP, 0);
    EXPECT_EQ(placedBuildings[1].computerCount, MAX_BUILDING_COMPUTERS);
}

TEST_F(PlacementTest, ARecordStartsEmptyAndAFullTableRecordsNoMore)
{
    Empty(1, 2, 2, 10, 5, 10);
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_BANK, 0);
    // An earlier level's lab in the slot.
    placedBuildingCount = 0;
    // Leftovers that setting the count to 0 doesn't clear. Placing a building has to wipe the slot
    // before filling it.
    placedBuildings[0].labNumber = 12;
    placedBuildings[0].carSpawnSlot = 4;
    placedBuildings[0].pointGroupCount = 9;
    placedBuildings[0].corporation = 3;
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_BANK, 0);
    EXPECT_EQ(placedBuildings[0].labNumber, 0);
    EXPECT_EQ(placedBuildings[0].carSpawnSlot, 0);
    EXPECT_EQ(placedBuildings[0].pointGroupCount, 0);
    // A building without an owner has -1 here, since 0 is a real corporation.
    EXPECT_EQ(placedBuildings[0].corporation, -1);

    // The count is set directly to its limit, which spares the test from placing that many
    // buildings.
    placedBuildingCount = MAX_PLACED_BUILDINGS;
    T(0, 0, 0).block = 0x40000000;
    PlaceBuilding(0, 10, 5, 10, 2, 2, 1, BUILDING_KIND_BANK, 0);
    EXPECT_EQ(placedBuildingCount, MAX_PLACED_BUILDINGS);
    EXPECT_NE(Cell(10, 5, 10), 0u);  // the cells are still written
}

TEST_F(PlacementTest, TheSoloGameClearsTheCubeAroundItsBuilding)
{
    gameMode = GAME_MODE_SOLO;
    const int16_t faces[8] = {};
    // These blocks must be in the map before the building is placed, because the clearing is part
    // of placing it.
    SetCell(0, 40, 20, 40, 0x40000000, faces);
    SetCell(0, 95, 70, 95, 0x40000000, faces);
    SetCell(0, 96, 20, 40, 0x40000000, faces);  // outside the 64-cube
    // The cube starts at the building's corner, so along x it covers 32 to 32 + 63 = 95. The
    // second block is in its last column and the third just past it.
    Empty(1, 2, 2, 32, 10, 32);
    PlaceBuilding(0, 32, 10, 32, 2, 2, 1, 0, 0);
    EXPECT_EQ(Cell(40, 20, 40), 0u);
    EXPECT_EQ(Cell(95, 70, 95), 0u);
    EXPECT_NE(Cell(96, 20, 40), 0u);
    EXPECT_EQ(placedBuildings[0].corporation, 0);
}
