// The targets of World mode's corporate missions: a town car whose armed
// crew carries a disk, and a disk lying in a guarded building.
#pragma once

#include <cstdint>

constexpr int32_t MISSION_CAR_BUILDING = 255;   // missionTargetBuilding of a car
constexpr int BUILDING_SPOTS = 64;
constexpr int INTEL_CAR_ROUNDS = 1024;
constexpr float INTEL_CAR_MIN_DISTANCE_SQ = 589824.0f;   // 768 units

extern int32_t missionCarDriver;       // AI driver of the last mission or intel car
extern int32_t missionTargetItem;      // the last mission item
extern int32_t missionTargetBuilding;  // building of the last building mission; 255 a car
extern int32_t missionSerial;          // the missions' running number (kept by the mission generators)
extern int32_t buildingSpotUsed[BUILDING_SPOTS];

// A town car with a driver carrying the disk (type 19..24) in a briefcase
// and one to three gunners.
void SpawnMissionCar(int32_t diskType, int32_t expiry);
// The same car and crew, the driver carrying a Red Disk with the file;
// returns the car's AI driver, -1 without streets.
int SpawnIntelCar(const char* fileName, int32_t content, int32_t expiry);
// Guards at the building's guard spots and the mission item at its item spot.
void SpawnBuildingMission(int building, int32_t itemType);
// No mission targets (start-up state).
void ResetMissionSpawns();
