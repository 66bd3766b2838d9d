// The model slot numbers of every procedural and loaded model, handed out
// once from one counter in a fixed order, so that a model has the same number
// in every run. Every table keeps its numbers consecutive: FinishModel and
// the CMod reader test "head or hair" by comparing with entries 0 and 31.
#pragma once

#include <cstdint>

constexpr int MODEL_TABLE_VEHICLE_TYPES = 32;
constexpr int VEHICLE_PART_MODELS_PER_TYPE = 4;
constexpr int MODEL_TABLE_ITEM_TYPES = 256;
constexpr int MODEL_TABLE_WHEELS = 32;
constexpr int MODEL_TABLE_HUMAN_POSES = 256;
constexpr int MODEL_TABLE_CHARACTERS = 64;
constexpr int MODEL_TABLE_BULLETS = 32;
constexpr int MODEL_TABLE_FIXTURES = 32;
constexpr int MODEL_TABLE_HEADS = 32;  // 16 female, then 16 male
constexpr int MODEL_TABLE_HAIR = 32;   // 16 female, then 16 male
constexpr int MODEL_TABLE_DEBRIS = 32;
constexpr int MODEL_SLOTS_HANDED_OUT = 998;

constexpr int ITEM_MODEL_CELL_PHONE = 25;

extern int32_t vehicleModelSlots[MODEL_TABLE_VEHICLE_TYPES];   // the model of a Vehicle record
extern int32_t trafficModelSlots[MODEL_TABLE_VEHICLE_TYPES];   // a traffic car without its own vehicle
extern int32_t vehiclePartModels[MODEL_TABLE_VEHICLE_TYPES][VEHICLE_PART_MODELS_PER_TYPE];
extern int32_t itemModels[MODEL_TABLE_ITEM_TYPES];              // per item type
extern int32_t wheelModels[MODEL_TABLE_WHEELS];                 // per wheel kind
extern int32_t humanPoseModels[MODEL_TABLE_HUMAN_POSES];        // posed copy per human
extern int32_t characterModels[MODEL_TABLE_CHARACTERS];         // clothing models
extern int32_t bulletModels[MODEL_TABLE_BULLETS];               // per bullet kind
extern int32_t casingModels[MODEL_TABLE_BULLETS];               // per bullet kind
extern int32_t fixtureModels[MODEL_TABLE_FIXTURES];             // per fixture kind
extern int32_t spareModelSlot;
extern int32_t headModels[MODEL_TABLE_HEADS];
extern int32_t hairModels[MODEL_TABLE_HAIR];
extern int32_t debrisModels[MODEL_TABLE_DEBRIS];
extern int32_t rotorModel;
extern int32_t treeModel;

// Hands out the numbers 0..997 into the tables above (a fixed numbering;
// calling it again gives the same numbers).
void AssignModelSlotNumbers();
