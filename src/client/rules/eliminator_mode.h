// Eliminator mode: teams of an Eliminator, his Savior and a Protector drawn
// from the ready players, who start at street corners; pings of the
// saviors' places come faster as the round goes on.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/eliminator_roles.h"

constexpr int ELIMINATOR_MAX_TEAMS = 8;
constexpr int32_t ELIMINATOR_READY_CUT = 180;
constexpr int32_t ELIMINATOR_RUNNING_TICKS = 54000;
constexpr int32_t ELIMINATOR_OVER_TICKS = 1200;
constexpr int32_t ELIMINATOR_FIRST_PING = 7200;        // pings after this many running ticks
constexpr int32_t ELIMINATOR_HUNTER_PINGS = 10800;     // the eliminator's pings and the drops
constexpr int32_t ELIMINATOR_DROP_PERIOD = 3600;
constexpr int ELIMINATOR_TRAFFIC = 128;
constexpr int ELIMINATOR_CORNER_DRAWS = 1024;
// Role values of the role message.
constexpr int32_t ROLE_CIVILIAN = 0;
constexpr int32_t ROLE_ELIMINATOR = 1;
constexpr int32_t ROLE_PROTECTOR = 2;
// Subtypes of the player message the mode posts.
constexpr int32_t ELIMINATOR_MESSAGE_ROLE = 0;
constexpr int32_t ELIMINATOR_MESSAGE_PING = 1;
constexpr int32_t ELIMINATOR_MESSAGE_REVEAL = 2;

struct EliminatorTeam
{
    int32_t savior;
    int32_t eliminator;
    int32_t protector;
    Vec3 previousPosition;   // the savior at the previous ping (the eliminator's)
    Vec3 currentPosition;    // the savior at the latest ping (the protector's)
};

extern EliminatorTeam eliminatorTeams[ELIMINATOR_MAX_TEAMS];
extern int32_t eliminatorTeamCount;
extern int32_t eliminatorPlayerCount;   // ready players when the round started
extern Vec3 lastSaviorPosition;

// One host tick of Eliminator mode.
void UpdateEliminatorMode();
// The ping period after e running ticks.
int32_t EliminatorPingPeriod(int32_t elapsed);
// Draws the teams from `count` candidates (player indices, consumed) with
// the generator; returns the team count.
int DrawEliminatorTeams(int32_t* candidates, int count);
// Draws a free street corner for a spawn and marks it used: redraws are
// bounded, then the first free allowed corner, then any allowed corner;
// 0 without intersections.
int DrawEliminatorCorner();
// No teams, no roles (start-up state).
void ResetEliminatorMode();
