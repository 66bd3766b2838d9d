// The opening scene of the escort game: the players' car with its armed
// passengers and the van crew of bots that hunts it.
#pragma once

#include <cstdint>

// The players' car type and the van's crew size; nothing sets them, so the
// car is a Town Car and the van carries its driver only.
extern int32_t escortCarType;
extern int32_t escortVanCrew;
// The AI driver the debug view highlights (the escort's van).
extern int32_t debugDriver;

// The street both escort vehicles start on; a level without it starts them
// on a random street.
constexpr int ESCORT_STREET = 67;
constexpr float ESCORT_VAN_ENGINE_POWER = 319.5f;

// Car type and crew size 0, no highlighted driver.
void ResetEscortSpawn();
