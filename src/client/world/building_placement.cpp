// Building placement: cells, composite wall pieces, offices, doors, parking
// and the placed-building records.
#include "world/building_placement.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_console.h"
#include "foundation/kept_tables.h"
#include "foundation/vec3_ops.h"
#include "records/corporation.h"
#include "records/item_sets.h"
#include "records/map_choice.h"
#include "sim/game_state.h"
#include "world/block_map.h"
#include "world/block_shapes.h"
#include "world/block_type_setup.h"
#include "world/building_file.h"
#include "world/building_prep.h"
#include "world/building_rotation.h"
#include "world/cell_edit.h"
#include "world/land.h"
#include "world/street_graph.h"

PlacedBuilding* placedBuildings;
int32_t placedBuildingCount;
BuildingFrame buildingFrame;

namespace {

constexpr float CELL_SIZE = 4.0f;
constexpr float PI = 3.1415927f;
// The cube the solo game clears before its one building.
constexpr int SOLO_CLEAR_SIZE = 64;
constexpr int32_t SPECIAL_TYPE_VARIANTS = 4;
constexpr uint32_t CELL_TURNS_SHIFT = 24;

// Offsets inside an office, in the building's own units.
constexpr float SAFE_INSET_XZ = 0.25f;
constexpr float SAFE_INSET_Y = 0.125f;
constexpr float PARKING_FIRST_BACK = 16.0f;
constexpr float PARKING_FIRST_SIDE = 16.0f;
constexpr float PARKING_STEP = 4.0f;
constexpr float PARKING_ROW_GAP = 24.0f;
constexpr int PARKING_SLOTS_PER_OFFICE = 8;
constexpr float ENTRANCE_ALONG = 4.0f;
constexpr float ENTRANCE_OUT = 17.5f;
constexpr float RESPAWN_ALONG = 12.0f;
constexpr float RESPAWN_OUT = 6.0f;
constexpr float VERSUS_RESPAWN_HEIGHT = 13.5f;
// The point ahead of the building whose nearest intersection gives its
// address.
constexpr float ADDRESS_POINT_AHEAD = 32.0f;
constexpr float NEAREST_SEARCH_BOUND = 65536.0f;
const Vec3 OFFICE_OBJECTIVE{32.0f, 2.0f, 18.0f};
const Vec3 LAB_OBJECTIVE{50.0f, 2.0f, 26.0f};
const Vec3 CAR_DELIVERY_POINT{24.0f, 2.0f, 80.0f};
const Vec3 UP{0.0f, 1.0f, 0.0f};

const ShopOffer SUIT_OFFERS[] = {{0, 1000, 0}, {1, 5000, 0}, {2, 10000, 0}, {3, 10000, 0}, {4, 100000, 0}};
const ShopOffer BURGER_OFFER{0, 20, 0};

// A record to fill when the table is full, so that placement still writes
// the building's cells; it is never counted.
PlacedBuilding overflowRecord;

bool EnsureTable()
{
    if (!placedBuildings)
        placedBuildings = (PlacedBuilding*)ZDTakeTable(MAX_PLACED_BUILDINGS * sizeof(PlacedBuilding));
    return placedBuildings != nullptr;
}

// The bounds of the tiles of the building being placed: rows 0..rows and
// columns 0..columns (the wall row and column included); any tile beyond
// them belongs to no wall of this building.
struct TileBounds
{
    int32_t floor, rows, columns;
};

const BuildingTile* TileAt(const TileBounds& b, int32_t r, int32_t c)
{
    if (r < 0 || c < 0 || r > b.rows || c > b.columns)
        return nullptr;
    return &buildingTiles[b.floor][r][c];
}

// A wall value as a key nibble: values outside 0..15 (bad file data) would
// spill into the neighbouring field and count as no wall.
int32_t WallNibble(int32_t w)
{
    return (w >= 0 && w <= 15) ? w : 0;
}

int32_t WallZAt(const TileBounds& b, int32_t r, int32_t c)
{
    const BuildingTile* t = TileAt(b, r, c);
    return t ? WallNibble(t->wallZ) : 0;
}

int32_t WallXAt(const TileBounds& b, int32_t r, int32_t c)
{
    const BuildingTile* t = TileAt(b, r, c);
    return t ? WallNibble(t->wallX) : 0;
}

bool IsSolidWall(int32_t w)
{
    return w == 1 || (w >= 3 && w <= 15);
}

// The composite wall piece key of tile (r, c): the walls on its -z, +x, +z
// and -x edges, corner posts where two empty edges meet at a wall of a
// neighbour, the bottom and top faces and the build block (0..15).
int32_t CompositeKey(const TileBounds& b, int32_t r, int32_t c)
{
    const BuildingTile& t = buildingTiles[b.floor][r][c];
    const int32_t A = WallNibble(t.wallZ);
    const int32_t D = WallXAt(b, r, c + 1);
    const int32_t C = WallZAt(b, r + 1, c);
    const int32_t B = WallNibble(t.wallX);
    int32_t nibble[4] = {A, D, C, B};
    constexpr int32_t POST = 2;
    if (A == 0 && B == 0 && (IsSolidWall(WallZAt(b, r, c - 1)) || IsSolidWall(WallXAt(b, r - 1, c))))
        nibble[0] = POST;
    if (A == 0 && D == 0 && (IsSolidWall(WallZAt(b, r, c + 1)) || IsSolidWall(WallXAt(b, r - 1, c + 1))))
        nibble[1] = POST;
    if (C == 0 && D == 0 && (IsSolidWall(WallZAt(b, r + 1, c + 1)) || IsSolidWall(WallXAt(b, r + 1, c + 1))))
        nibble[2] = POST;
    if (C == 0 && B == 0 && (IsSolidWall(WallZAt(b, r + 1, c - 1)) || IsSolidWall(WallXAt(b, r + 1, c))))
        nibble[3] = POST;
    // The key has four bits for the build block; a number beyond them would
    // name another piece, so it falls back to build block 0.
    const int32_t buildBlock = (t.buildBlock >= 0 && t.buildBlock <= 15) ? t.buildBlock : 0;
    return nibble[0] | nibble[1] << 4 | nibble[2] << 8 | nibble[3] << 12 | (t.openBelow != 0 ? COMPOSITE_FLOOR : 0) |
           (t.openAbove != 0 ? COMPOSITE_CEILING : 0) | buildBlock << COMPOSITE_BUILD_BLOCK_SHIFT;
}

// A special block type id (the safe, the table, the garage door) is 0 when
// the map has no section of its name; id 0 is never one of them.
bool IsVariantOf(int32_t t, int32_t first)
{
    return first > 0 && t >= first && t < first + SPECIAL_TYPE_VARIANTS;
}

Vec3 FramePoint(const BuildingFrame& f, const Vec3& p)
{
    Vec3 out = VecAdd(f.origin, VecScale(Mat3Row(f.orientation, 0), p.x));
    out = VecAdd(out, VecScale(Mat3Row(f.orientation, 1), p.y));
    return VecAdd(out, VecScale(Mat3Row(f.orientation, 2), p.z));
}

Vec3 CellCorner(int32_t x, int32_t y, int32_t z)
{
    return VecMake(CELL_SIZE * (float)x, CELL_SIZE * (float)y, CELL_SIZE * (float)z);
}

// The office frame: the identity turned by the building's heading, then
// half a turn, so that its row 2 points out of the front of the office.
Mat3 OfficeFrame(float heading)
{
    Mat3 f{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ZDRotateAndNormalizeMat3(&f, &UP, heading);
    ZDRotateAndNormalizeMat3(&f, &UP, PI);
    return f;
}

void AddParkingSlot(Corporation* corp, const Vec3& p, const Mat3& f)
{
    if (corp->parkingSlotCount >= MAX_PARKING_SLOTS)
    {
        vl_debug_log("placement: more than %d parking slots for one corporation", MAX_PARKING_SLOTS);
        return;
    }
    ParkingSlot* slot = &corp->parkingSlots[corp->parkingSlotCount++];
    slot->inUse = 0;
    slot->position = p;
    slot->orientation = f;
}

void PlaceOfficeGrounds(Corporation* corp, int x, int y, int z)
{
    const BuildingBox& b = buildingBoxes[0];
    corp->baseBoxMin = CellCorner(x + b.x, y, z + b.z);
    corp->baseBoxMax = CellCorner(x + b.x + b.w, y + 1, z + b.z + b.d);
    const Vec3 centre = VecMake((corp->baseBoxMin.x + corp->baseBoxMax.x) / 2.0f,
                                (corp->baseBoxMin.y + corp->baseBoxMax.y) / 2.0f,
                                (corp->baseBoxMin.z + corp->baseBoxMax.z) / 2.0f);

    // Two rows of four slots: one beside the office, the other facing back.
    Mat3 f = OfficeFrame(corp->baseHeading);
    Vec3 p = VecAdd(VecSub(centre, VecScale(Mat3Row(f, 0), PARKING_FIRST_BACK)),
                    VecScale(Mat3Row(f, 2), PARKING_FIRST_SIDE));
    for (int s = 0; s < PARKING_SLOTS_PER_OFFICE; s++)
    {
        AddParkingSlot(corp, p, f);
        if (s == 3)
        {
            ZDRotateAndNormalizeMat3(&f, &UP, PI);
            p = VecSub(p, VecScale(Mat3Row(f, 2), -PARKING_ROW_GAP));
        }
        else
        {
            p = VecAdd(p, VecScale(Mat3Row(f, 0), PARKING_STEP));
        }
    }

    const Mat3 g = OfficeFrame(corp->baseHeading);
    const Vec3 entrance =
        VecAdd(VecAdd(centre, VecScale(Mat3Row(g, 0), ENTRANCE_ALONG)), VecScale(Mat3Row(g, 2), ENTRANCE_OUT));
    if (isRoundMap)
        corp->officePoint = entrance;
    corp->respawnPoint =
        VecAdd(VecAdd(entrance, VecScale(Mat3Row(g, 0), RESPAWN_ALONG)), VecScale(Mat3Row(g, 2), RESPAWN_OUT));
    if (gameMode == GAME_MODE_VERSUS)
        corp->respawnPoint = VecMake(centre.x, CELL_SIZE * (float)y + VERSUS_RESPAWN_HEIGHT, centre.z);
}

// The streets at the Intersection nearest the point ahead of the building;
// the first of equal distances wins; none without intersections.
void FindAddress(PlacedBuilding* rec)
{
    rec->streetA = -1;
    rec->streetB = -1;
    if (intersectionCount <= 0)
        return;
    const Vec3 ahead =
        VecAdd(buildingFrame.origin, VecScale(Mat3Row(buildingFrame.orientation, 2), ADDRESS_POINT_AHEAD));
    int32_t best = 0;
    float bestDistance = NEAREST_SEARCH_BOUND;
    for (int32_t i = 0; i < intersectionCount; i++)
    {
        const Intersection& n = intersections[i];
        const float d = VecLength(VecSub(CellCorner(n.x, n.y, n.z), ahead));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    const Intersection& n = intersections[best];
    rec->streetA = n.streets[SIDE_POS_X] >= 0 ? n.streets[SIDE_POS_X] : n.streets[SIDE_NEG_X];
    rec->streetB = n.streets[SIDE_POS_Z] >= 0 ? n.streets[SIDE_POS_Z] : n.streets[SIDE_NEG_Z];
}

void SetGarageDoor(Corporation* corp, int32_t X, int32_t Y, int32_t Z, int32_t t)
{
    const int32_t side = (t - garageDoorTypes[0] - 2) & 3;
    corp->garageDoors[0] = GarageDoorCell{X, Y, Z, side};
    // The door is two cells wide, along x for sides 0 and 2, along z else.
    if (side == 0 || side == 2)
        corp->garageDoors[1] = GarageDoorCell{X + 1, Y, Z, side};
    else
        corp->garageDoors[1] = GarageDoorCell{X, Y, Z + 1, side};
    for (const GarageDoorCell& d : corp->garageDoors)
    {
        SetFixtureCell(0, d.x, d.y, d.z, d.side * GARAGE_DOOR_SIDE_STEP + GARAGE_DOOR_FIXTURE_SHAPE);
        MarkBrickDirty(0, d.x, d.y, d.z);
    }
}

void RecordLabPoints(PlacedBuilding* rec, int turns)
{
    rec->pointGroupCount = 0;
    int32_t groups = loadedBuilding.pointGroupCount;
    if (groups > MAX_PLACED_POINT_GROUPS)
    {
        vl_debug_log("placement: lab keeps %d of its %d point groups", MAX_PLACED_POINT_GROUPS, groups);
        groups = MAX_PLACED_POINT_GROUPS;
    }
    for (int32_t g = 0; g < groups; g++)
    {
        const MapPointGroup& src = loadedBuilding.pointGroups[g];
        PlacedPointGroup* dst = &rec->pointGroups[rec->pointGroupCount++];
        int32_t n = src.pointCount;
        if (n < 0)
            n = 0;
        if (n > MAX_PLACED_POINTS)
            n = MAX_PLACED_POINTS;
        dst->origin = FramePoint(buildingFrame, src.points[0].position);
        dst->turns = turns & 3;
        dst->pointCount = n;
        for (int32_t p = 0; p < n; p++)
            dst->points[p] = FramePoint(buildingFrame, src.points[p].position);
    }
}

void AddOffer(PlacedBuilding* rec, const ShopOffer& offer)
{
    if (rec->offerCount >= MAX_SHOP_OFFERS)
        return;
    rec->offers[rec->offerCount].type = offer.type;
    rec->offers[rec->offerCount].price = offer.price;
    rec->offerCount++;
}

} // namespace

void PlaceBuilding(int map, int x, int y, int z, int columns, int rows, int floors, int kind, int turns)
{
    if (!buildingTiles || !EnsureTable())
        return;
    // The counts come from the working grid; the tiles hold no more.
    if (columns > MAX_BUILDING_COLUMNS - 1)
        columns = MAX_BUILDING_COLUMNS - 1;
    if (rows > MAX_BUILDING_ROWS - 1)
        rows = MAX_BUILDING_ROWS - 1;
    if (floors > MAX_BUILDING_FLOORS)
        floors = MAX_BUILDING_FLOORS;
    // Only two bits of a cell word hold the turns; a turn count from a file
    // beyond them would spill into the word's kind.
    const CellValue turnBits = (CellValue)(turns & 3) << CELL_TURNS_SHIFT;

    if (gameMode == GAME_MODE_SOLO)
    {
        for (int dy = 0; dy < SOLO_CLEAR_SIZE; dy++)
            for (int dz = 0; dz < SOLO_CLEAR_SIZE; dz++)
                for (int dx = 0; dx < SOLO_CLEAR_SIZE; dx++)
                    ClearCell(map, x + dx, y + dy, z + dz);
    }
    const int32_t corporation = (kind >= 0 && kind <= BUILDING_KIND_OFFICE_LAST) ? kind : -1;
    Corporation* corp = corporation >= 0 ? &corporations[corporation] : nullptr;

    for (int f = 0; f < floors; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
                if (buildingTiles[f][r][c].block != 0)
                    ClearCell(map, x + c, y + f, z + r);

    for (int f = 0; f < floors; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
            {
                const BuildingTile& t = buildingTiles[f][r][c];
                if (t.block == 0)
                    continue;
                SetCell(map, x + c, y + f, z + r, turnBits | (CellValue)t.block, t.faceData);
                if (f == workingBuilding.anchorY)
                    RaiseLand(x + c, z + r, CELL_SIZE * (float)(y + f));
            }

    for (int f = 0; f < floors; f++)
    {
        const TileBounds bounds{f, rows, columns};
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
            {
                const BuildingTile& t = buildingTiles[f][r][c];
                if (t.prop == 0)
                    continue;
                const int32_t X = x + c;
                const int32_t Y = y + f;
                const int32_t Z = z + r;
                const uint32_t prop = (uint32_t)t.prop;
                if (t.prop == BUILDING_COMPOSITE_PROP)
                {
                    const int32_t id = GetCompositeBlockType(CompositeKey(bounds, r, c));
                    // No id left for a new piece: nothing is written.
                    if (id != COMPOSITE_TYPE_NONE && GetPropCell(map, X, Y, Z) == 0)
                        SetPropBlock(map, X, Y, Z, turnBits | (CellValue)id | CELL_KIND_BLOCK, t.propFaceData);
                }
                else if (prop & CELL_KIND_BLOCK)
                {
                    SetPropBlock(map, X, Y, Z, turnBits | prop | CELL_KIND_BLOCK, t.propFaceData);
                    const int32_t id = (int32_t)(prop & CELL_BLOCK_TYPE_MASK);
                    if (corp && IsVariantOf(id, safeType))
                    {
                        corp->safeBoxMin = VecMake(CELL_SIZE * (float)X + SAFE_INSET_XZ,
                                                   CELL_SIZE * (float)Y + SAFE_INSET_Y,
                                                   CELL_SIZE * (float)Z + SAFE_INSET_XZ);
                        corp->safeBoxMax = VecMake(CELL_SIZE * (float)(X + 1) - SAFE_INSET_XZ,
                                                   CELL_SIZE * (float)(Y + 1) - SAFE_INSET_Y,
                                                   CELL_SIZE * (float)(Z + 1) - SAFE_INSET_XZ);
                    }
                    if (corp && IsVariantOf(id, baseTableType))
                        corp->officePoint = VecAdd(CellCorner(X, Y, Z), VecMake(2.0f, 2.0f, 2.0f));
                }
                const int32_t id = (int32_t)(prop & CELL_BLOCK_TYPE_MASK);
                if (corp && gameMode != GAME_MODE_VERSUS && IsVariantOf(id, garageDoorTypes[0]))
                    SetGarageDoor(corp, X, Y, Z, id);
            }
    }

    PlacedBuilding* rec = &overflowRecord;
    if (kind >= 0 && kind != BUILDING_KIND_PLAIN)
    {
        if (placedBuildingCount < MAX_PLACED_BUILDINGS)
            rec = &placedBuildings[placedBuildingCount];
        else
            vl_debug_log("placement: more than %d placed buildings; %d is not recorded", MAX_PLACED_BUILDINGS, kind);
    }
    // A record starts empty, so nothing of an earlier level's building in
    // the same slot survives in a field this building doesn't set.
    std::memset(rec, 0, sizeof(*rec));
    rec->corporation = -1;

    for (int f = 0; f < floors; f++)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
            {
                const BuildingTile& t = buildingTiles[f][r][c];
                if (t.itemSet == 0)
                    continue;
                SetItemSetCell(map, x + c, y + f, z + r, t.itemSet);
                const int32_t set = t.itemSet & 0x3FF;
                if (set >= itemSetCount)
                    continue;
                int32_t entries = itemSets[set].entryCount;
                if (entries > ITEM_SET_MAX_ENTRIES)
                    entries = ITEM_SET_MAX_ENTRIES;
                for (int32_t e = 0; e < entries; e++)
                {
                    if (itemSets[set].entries[e].typeIndex != ITEM_TYPE_COMPUTER)
                        continue;
                    if (rec->computerCount >= MAX_BUILDING_COMPUTERS)
                        continue;
                    rec->computers[rec->computerCount++] = BuildingComputer{x + c, y + f, z + r, 0};
                }
            }

    if (corp)
        PlaceOfficeGrounds(corp, x, y, z);
    FindAddress(rec);

    const BuildingBox& b = buildingBoxes[0];
    rec->boxMin = CellCorner(x + b.x, y + b.y, z + b.z);
    rec->boxMax = CellCorner(x + b.x + b.w, y + b.y + b.h, z + b.z + b.d);
    const Vec3 corner = CellCorner(x, y, z);
    switch (kind)
    {
    case BUILDING_KIND_LAB:
        rec->kind = BUILDING_LAB;
        rec->position = buildingFrame.origin;
        rec->orientation = buildingFrame.orientation;
        RecordLabPoints(rec, turns);
        rec->objectivePoint = FramePoint(buildingFrame, LAB_OBJECTIVE);
        break;
    case BUILDING_KIND_BANK:
        rec->kind = BUILDING_BANK;
        rec->position = corner;
        break;
    case BUILDING_KIND_SUIT_SHOP:
        rec->kind = BUILDING_SUIT_SHOP;
        rec->position = corner;
        // The suit shop's offers are the server's to make.
        if (isHost)
            for (const ShopOffer& o : SUIT_OFFERS)
                AddOffer(rec, o);
        break;
    case BUILDING_KIND_CAR_DEALER:
        rec->kind = BUILDING_CAR_DEALER;
        rec->position = buildingFrame.origin;
        rec->orientation = buildingFrame.orientation;
        rec->carSpawnPoint = FramePoint(buildingFrame, CAR_DELIVERY_POINT);
        break;
    case BUILDING_KIND_GUN_SHOP:
        rec->kind = BUILDING_GUN_SHOP;
        rec->position = corner;
        break;
    case BUILDING_KIND_BURGER_BAR:
        rec->kind = BUILDING_BURGER_BAR;
        rec->position = corner;
        AddOffer(rec, BURGER_OFFER);
        break;
    default:
        if (corp)
        {
            rec->kind = BUILDING_OFFICE;
            rec->corporation = corporation;
            rec->position = buildingFrame.origin;
            rec->orientation = buildingFrame.orientation;
            rec->objectivePoint = FramePoint(buildingFrame, OFFICE_OBJECTIVE);
            break;
        }
        return;  // an ordinary building has no record
    }
    if (rec != &overflowRecord)
        placedBuildingCount++;
}

void SetCorporationDoors(int32_t corporation, int32_t open)
{
    // The number comes from a game event, which on a joined client is the
    // server's word.
    if (corporation < 0 || corporation >= CORPORATION_COUNT)
    {
        vl_debug_log("doors: no corporation %d", corporation);
        return;
    }
    for (const GarageDoorCell& d : corporations[corporation].garageDoors)
    {
        SetFixtureCell(0, d.x, d.y, d.z, open ? 0 : d.side * GARAGE_DOOR_SIDE_STEP + GARAGE_DOOR_FIXTURE_SHAPE);
        MarkBrickDirty(0, d.x, d.y, d.z);
    }
}

void ResetPlacedBuildings()
{
    ZDGiveBackTable(placedBuildings);
    placedBuildings = nullptr;
    placedBuildingCount = 0;
    std::memset(&buildingFrame, 0, sizeof(buildingFrame));
    std::memset(&overflowRecord, 0, sizeof(overflowRecord));
}
