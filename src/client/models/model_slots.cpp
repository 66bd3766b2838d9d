// Model slot numbering: one counter walked through the tables in order.
#include "models/model_slots.h"

#include "foundation/invariant.h"
#include "models/model_builder.h"

int32_t vehicleModelSlots[MODEL_TABLE_VEHICLE_TYPES];
int32_t trafficModelSlots[MODEL_TABLE_VEHICLE_TYPES];
int32_t vehiclePartModels[MODEL_TABLE_VEHICLE_TYPES][VEHICLE_PART_MODELS_PER_TYPE];
int32_t itemModels[MODEL_TABLE_ITEM_TYPES];
int32_t wheelModels[MODEL_TABLE_WHEELS];
int32_t humanPoseModels[MODEL_TABLE_HUMAN_POSES];
int32_t characterModels[MODEL_TABLE_CHARACTERS];
int32_t bulletModels[MODEL_TABLE_BULLETS];
int32_t casingModels[MODEL_TABLE_BULLETS];
int32_t fixtureModels[MODEL_TABLE_FIXTURES];
int32_t spareModelSlot;
int32_t headModels[MODEL_TABLE_HEADS];
int32_t hairModels[MODEL_TABLE_HAIR];
int32_t debrisModels[MODEL_TABLE_DEBRIS];
int32_t rotorModel;
int32_t treeModel;

static void HandOut(int32_t* table, int count, int32_t* counter)
{
    for (int i = 0; i < count; i++)
        table[i] = (*counter)++;
}

void AssignModelSlotNumbers()
{
    int32_t next = 0;
    HandOut(vehicleModelSlots, MODEL_TABLE_VEHICLE_TYPES, &next);
    HandOut(trafficModelSlots, MODEL_TABLE_VEHICLE_TYPES, &next);
    HandOut(&vehiclePartModels[0][0], MODEL_TABLE_VEHICLE_TYPES * VEHICLE_PART_MODELS_PER_TYPE, &next);
    HandOut(itemModels, MODEL_TABLE_ITEM_TYPES, &next);
    HandOut(wheelModels, MODEL_TABLE_WHEELS, &next);
    HandOut(humanPoseModels, MODEL_TABLE_HUMAN_POSES, &next);
    HandOut(characterModels, MODEL_TABLE_CHARACTERS, &next);
    // A bullet and its casing are numbered as a pair.
    for (int k = 0; k < MODEL_TABLE_BULLETS; k++) {
        bulletModels[k] = next++;
        casingModels[k] = next++;
    }
    HandOut(fixtureModels, MODEL_TABLE_FIXTURES, &next);
    spareModelSlot = next++;
    HandOut(headModels, MODEL_TABLE_HEADS, &next);
    HandOut(hairModels, MODEL_TABLE_HAIR, &next);
    next += 2;  // two numbers nothing uses
    HandOut(debrisModels, MODEL_TABLE_DEBRIS, &next);
    rotorModel = next++;
    next++;  // one number nothing uses
    treeModel = next++;
    VL_ASSERT(next == MODEL_SLOTS_HANDED_OUT && next <= MAX_MODELS);
}

// The numbering is fixed, so it holds from process start: a model finished
// before the start-up loader runs (a test) still sees the head and hair
// ranges where they belong, not every table at 0.
static const int modelSlotsAssigned = (AssignModelSlotNumbers(), 1);
