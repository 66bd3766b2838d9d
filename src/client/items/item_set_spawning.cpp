// Item-set spawning and release, and the clients' placement of carried items.

#include <cmath>

#include "foundation/debug_console.h"
#include "humans/human.h"
#include "items/carrying.h"
#include "items/item.h"
#include "items/item_sets.h"
#include "items/item_types.h"
#include "models/item_sets.h"
#include "sim/game_events.h"
#include "world/block_map.h"
#include "world/building_placement.h"

namespace {

// Turns the entries of an item set into real items at a block cell, and poses worn and contained
// items on the clients. A spawn mask per cell holds one bit per entry: spawning sets the bit so an
// entry appears once, and releasing an item near its origin clears it so the entry can appear
// again. Both work from the same computed spawn point, and the item remembers its map, cell, value
// and entry to make that possible. Carried items are posed in two passes, worn ones before
// contained ones.
constexpr double QUARTER_TURN = 1.570796326795;
constexpr int TURN_MASK = 3;
constexpr float WORN_ITEM_OFFSET = 0.25f;
constexpr float CASH_PLACE_STEP = 0.10546875f;
constexpr float CASH_PLACE_START = -0.2109375f;
constexpr float CONTAINED_ITEM_OFFSET = -0.0625f;

Vec3 RowOf(const Mat3& m, int r)
{
    return {m.m[3 * r], m.m[3 * r + 1], m.m[3 * r + 2]};
}

void SetRow(Mat3* m, int r, Vec3 v)
{
    m->m[3 * r] = v.x;
    m->m[3 * r + 1] = v.y;
    m->m[3 * r + 2] = v.z;
}

Vec3 AddScaled(Vec3 a, Vec3 b, float s)
{
    return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}

} // namespace

// Returns 0 and leaves both outputs untouched if the set, entry or map is not valid. Callers rely
// on this check before they index the tables themselves.
int ComputeItemSetSpawnPoint(int value, int entry, int map, int x, int y, int z, Vec3* point, Mat3* rotation)
{
    // The low bits of the value hold the set and the bits above them the quarter turns, kept to
    // 0..3.
    const int set = value & ITEM_SET_VALUE_SET_MASK;
    const int turns = (value >> ITEM_SET_VALUE_TURN_SHIFT) & TURN_MASK;
    if (set >= itemSetCount || entry < 0 || entry >= itemSets[set].entryCount ||
        entry >= ITEM_SET_MAX_ENTRIES || (unsigned)map >= (unsigned)MAX_BLOCK_MAPS || !blockMaps[map].inUse)
        return 0;
    const ItemSetEntry& e = itemSets[set].entries[entry];
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    const float angle = (float)(turns * QUARTER_TURN);
    Mat3 m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ZDRotateAndNormalizeMat3(&m, &up, angle);
    const float s = blockMaps[map].cellSize;
    // Starts at the middle of the cell's floor: with cell size 1, cell (4, 1, 2) gives (4.5, 1,
    // 2.5).
    Vec3 p = {((float)x + 0.5f) * s, (float)y * s, ((float)z + 0.5f) * s};
    // The entry's offset is laid along the turned rows, so the whole set turns about the middle of
    // the cell.
    p = AddScaled(p, RowOf(m, 0), e.position.x);
    p = AddScaled(p, RowOf(m, 1), e.position.y);
    p = AddScaled(p, RowOf(m, 2), e.position.z);
    *point = p;
    *rotation = e.orientation;
    // The item gets the same turn as its offset, so it keeps its facing relative to the rest of
    // the set.
    ZDRotateAndNormalizeMat3(rotation, &up, angle);
    return 1;
}

// Returns the new item's index, or -1 if the place is not valid, the entry has already appeared or
// no item could be made.
int SpawnItemSetItem(int value, int entry, int map, int x, int y, int z)
{
    const int32_t bit = (int32_t)(1u << (entry & 31));
    Vec3 point;
    Mat3 rotation;
    if (!ComputeItemSetSpawnPoint(value, entry, map, x, y, z, &point, &rotation))
        return -1;
    if (GetItemSetSpawnMask(map, x, y, z) & bit)
        return -1;
    const int set = value & ITEM_SET_VALUE_SET_MASK;
    const int turns = (value >> ITEM_SET_VALUE_TURN_SHIFT) & TURN_MASK;
    const int i = vl_CreateItem(itemSets[set].entries[entry].typeIndex, &point, nullptr, &rotation);
    if (i < 0)
        return -1;
    // The bit is set only once the item exists, so a failed creation leaves the entry free for a
    // later try.
    const int32_t mask = GetItemSetSpawnMask(map, x, y, z) | bit;
    SetItemSetSpawnMask(map, x, y, z, mask);
    PostPropSetEvent(map, x, y, z, mask, 1);
    Item* it = &items[i];
    // ReleaseItemSetItem finds the spawn point again from these fields.
    it->fromItemSet = 1;
    it->setMap = map;
    it->setCell[0] = x;
    it->setCell[1] = y;
    it->setCell[2] = z;
    it->setValue = set + (turns << ITEM_SET_VALUE_TURN_SHIFT);
    it->setEntry = entry;
    if (it->type == ITEM_COMPUTER && placedBuildings != nullptr) {
        for (int b = 0; b < placedBuildingCount; b++) {
            const PlacedBuilding& pb = placedBuildings[b];
            // The upper bounds are excluded, so a computer on the face shared by two adjoining
            // boxes counts for one of them only.
            if (!(pb.boxMin.x <= point.x && point.x < pb.boxMax.x && pb.boxMin.y <= point.y &&
                  point.y < pb.boxMax.y && pb.boxMin.z <= point.z && point.z < pb.boxMax.z))
                continue;
            const int computers = pb.computerCount < MAX_BUILDING_COMPUTERS ? pb.computerCount : MAX_BUILDING_COMPUTERS;
            for (int c = 0; c < computers; c++) {
                const BuildingComputer& cell = pb.computers[c];
                // Within the building the computer is matched by its exact cell. Without a match
                // it keeps the links it was created with.
                if (cell.x != x || cell.y != y || cell.z != z)
                    continue;
                it->fileSystem = cell.fileSystem;
                if (pb.kind == BUILDING_OFFICE)
                    it->officeLink = pb.corporation;
            }
        }
    }
    return i;
}

// Frees the entry in the cell's mask but does not delete the item. It needs the item's position
// and set fields, so it has to run while the record is still intact.
void ReleaseItemSetItem(int item)
{
    if ((unsigned)item >= (unsigned)MAX_ITEMS)
        return;
    const Item* it = &items[item];
    Vec3 point;
    Mat3 rotation;
    if (!ComputeItemSetSpawnPoint(it->setValue, it->setEntry, it->setMap, it->setCell[0], it->setCell[1],
                                  it->setCell[2], &point, &rotation))
        return;
    const float dx = point.x - it->position.x, dy = point.y - it->position.y, dz = point.z - it->position.z;
    // An item carried off keeps its bit set, otherwise its cell would produce a second one.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= ITEM_SET_RELEASE_RADIUS)
        return;
    const int32_t mask = GetItemSetSpawnMask(it->setMap, it->setCell[0], it->setCell[1], it->setCell[2]) &
                         ~(int32_t)(1u << (it->setEntry & 31));
    SetItemSetSpawnMask(it->setMap, it->setCell[0], it->setCell[1], it->setCell[2], mask);
    PostPropSetEvent(it->setMap, it->setCell[0], it->setCell[1], it->setCell[2], mask, 1);
}

// Sets poses only and touches no bodies.
void PlaceCarriedItems()
{
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        if (!it->inUse)
            continue;
        if (it->flashTicks > 0)
            it->flashTicks -= 1;
        // Holder and parent come from the host's snapshots: checked here.
        const int h = it->holderHuman;
        if ((unsigned)h >= (unsigned)MAX_HUMANS || !humans[h].inUse || !IsWornSlot(it->slot))
            continue;
        const HumanBone& chest = humans[h].bones[BONE_CHEST];
        const Vec3 r0 = RowOf(chest.rotation, 0), r1 = RowOf(chest.rotation, 1), r2 = RowOf(chest.rotation, 2);
        SetRow(&it->rotation, 0, r0);
        // The same quarter turn about the chest's first row that PlaceWornItem applies.
        SetRow(&it->rotation, 1, {-r2.x, -r2.y, -r2.z});
        SetRow(&it->rotation, 2, r1);
        it->position = AddScaled(chest.position, r2, WORN_ITEM_OFFSET);
    }
    // A pass of its own, so that items inside a worn container follow the pose it has just been
    // given.
    for (int i = 0; i < MAX_ITEMS; i++) {
        Item* it = &items[i];
        const int k = it->parentItem;
        // An item named as its own parent is skipped, since the offset would be added to its own
        // position on each call.
        if (!it->inUse || (unsigned)k >= (unsigned)MAX_ITEMS || k == i)
            continue;
        const Item* c = &items[k];
        it->position = c->position;
        it->rotation = c->rotation;
        const Vec3 k0 = RowOf(c->rotation, 0), k1 = RowOf(c->rotation, 1), k2 = RowOf(c->rotation, 2);
        if (c->type == ITEM_BRIEFCASE || c->type == ITEM_OPEN_BRIEFCASE) {
            // Bills are laid out by slot around the middle of the case: slot 3 lies 0.10546875 to
            // one side, slot 1 as far to the other.
            if (it->type == ITEM_CASH || it->type == ITEM_CASH_STACK)
                it->position = AddScaled(it->position, k0, (float)it->slot * CASH_PLACE_STEP + CASH_PLACE_START);
        } else if (c->type == ITEM_COMPUTER) {
            it->position = AddScaled(it->position, k1, itemTypes[ITEM_COMPUTER].insertOffset[0]);
            it->position = AddScaled(it->position, k2, itemTypes[ITEM_COMPUTER].insertOffset[1]);
        } else {
            it->position = AddScaled(it->position, k1, CONTAINED_ITEM_OFFSET);
        }
    }
}
