// Race mode.
#include "rules/race_mode.h"

#include <cmath>

#include "foundation/math.h"
#include "humans/human.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "sim/game_state.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"
#include "world/generate_world.h"

// Runs a race through the shared roundState and roundTimer, one state per tick. Waiting counts
// down to StartRace, which clears the players' progress and puts them on the grid in cars. Running
// first lets a countdown pass with raceClock at 0, then uses the clock as the time of everyone
// still racing while checkpoints are taken in order. Finishes shorten roundTimer, and when it runs
// out the over state counts down to the reset.
int32_t raceClock;

namespace {

void StartRace()
{
    // Without checkpoints the grid is laid out around the world origin.
    const Vec3 s = raceCheckpoints.count > 0 ? raceCheckpoints.points[0] : Vec3{0.0f, 0.0f, 0.0f};
    const Mat3 rotation = TurnedAboutUp(-MODE_HALF_PI);
    // A new race: nobody has passed anything yet.
    for (Player& p : players) {
        p.checkpointsPassed = 0;
        p.checkpointMask = 0;
        p.raceTime = 0;
    }
    int k = 0;
    for (int i = 0; i < RACE_GRID_PLAYERS; i++) {
        if (!players[i].inUse)
            continue;
        // Counts players in use, not record indices, so the grid has no gaps: players 0, 3 and 5
        // take places 1, 2 and 3.
        k++;
        const Vec3 at = RaceGridPosition(s, k);
        players[i].humanIndex = CreateHuman(&at, &rotation, i);
        players[i].menu = 0;
        const int car = vl_CreateVehicle(VEHICLE_TOWN_CAR, &at, nullptr, &rotation, 1);
        if (PlayerHasHuman(i))
            humans[players[i].humanIndex].vehicleIndex = car;
    }
    SpawnRandomTraffic(RACE_TRAFFIC);
    roundState = ROUND_STATE_RUNNING;
    roundTimer = RACE_RUNNING_TICKS;
    // Zero marks the countdown. From 25200 the timer needs 601 ticks to reach 24599, where
    // UpdateRunning starts the clock.
    raceClock = 0;
}

void UpdateWaiting()
{
    const ReadyCount r = CountReadyHumans();
    // With no players the wait is refilled on each tick, so an empty game does not start a race.
    const int32_t t = r.players > 0 ? roundTimer : TEAM_MODE_WAIT_TICKS;
    roundTimer = t - 1;
    if (r.players > 0 && r.allReady && roundTimer > RACE_READY_CUT)
        roundTimer = RACE_READY_CUT;
    else if (roundTimer <= 0)
        StartRace();
}

// Works on copies of the clock and timer, so all racers in a tick are timed by the same value and
// the timer is written back once.
void UpdateRunning()
{
    const int32_t c = raceClock;
    int32_t t = roundTimer;
    const int n = raceCheckpoints.count;
    if (c > 0) {
        bool racing = false;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            Player* p = &players[i];
            if (!PlayerHasHuman(i) || p->checkpointsPassed >= n)
                continue;
            // The time is stored before the checkpoint test. A racer who finishes at clock 3000
            // keeps 3000, because from then on the test above skips him.
            p->raceTime = c;
            racing = true;
            const int k = p->checkpointsPassed;
            if (k < 0 || k >= MAX_RACE_CHECKPOINTS)
                continue;
            if (!RaceCheckpointPassed(PlayerPelvis(i), raceCheckpoints.points[k], k, n))
                continue;
            p->checkpointsPassed = k + 1;
            if (k + 1 != n)
                continue;
            // Only lowers the timer, so later finishers cannot extend the time left.
            if (t > RACE_FIRST_FINISH_CUT)
                t = RACE_FIRST_FINISH_CUT;
            if (p->accountIndex >= 0) {
                const int32_t best = ServerAccountBestRaceTime(p->accountIndex);
                // A best time of 0 stands for no time yet; otherwise only a faster run replaces
                // it, as 3600 does 4000.
                if (best == 0 || best > c)
                    SetServerAccountBestRaceTime(p->accountIndex, c);
            }
        }
        // A racer still counts as racing on the tick he finishes, so this cut comes one tick after
        // the last finish. It also applies when nobody has a human.
        if (!racing && t > RACE_ALL_FINISHED_CUT)
            t = RACE_ALL_FINISHED_CUT;
    }
    roundTimer = t - 1;
    if (c != 0)
        raceClock = c + 1;
    else if (roundTimer <= RACE_COUNTDOWN_END)
        raceClock = 1;
    if (roundTimer < 1) {
        roundState = ROUND_STATE_OVER;
        roundTimer = RACE_OVER_TICKS;
    }
}

}  // namespace

// Racers stand in a row along z, 4 units apart, all at the same x: k = 1 is at z + 12, k = 4 at z
// + 0 and k = 16 at z - 48.
Vec3 RaceGridPosition(const Vec3& s, int k)
{
    return Vec3{s.x + 16.0f, s.y, s.z + 16.0f - 4.0f * (float)k};
}

int RaceCheckpointPassed(const Vec3& p, const Vec3& q, int k, int n)
{
    if (k == 0 || k == n - 1)
        return p.x - q.x > 0.0f;
    const float dx = p.x - q.x;
    const float dz = p.z - q.z;
    // 256 is 16 squared, which saves a square root. Offsets of 12 and 10 give 244 and pass; 12 and
    // 12 give 288 and do not.
    return std::fabs(p.y - q.y) < 2.0f && dx * dx + dz * dz < 256.0f;
}

void CheckRaceCheckpointsAnyOrder()
{
    const int n = raceCheckpoints.count;
    bool missing = false;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!PlayerHasHuman(i) || p->checkpointsPassed >= n)
            continue;
        const Vec3 at = humans[p->humanIndex].position;
        for (int c = 0; c < n && c < MAX_RACE_CHECKPOINTS; c++) {
            const uint32_t bit = 1u << (c % 32);
            if ((uint32_t)p->checkpointMask & bit)
                continue;
            const Vec3 q = raceCheckpoints.points[c];
            const float dx = at.x - q.x, dy = at.y - q.y, dz = at.z - q.z;
            if (dx * dx + dy * dy + dz * dz < 16.0f) {
                p->checkpointsPassed++;
                p->checkpointMask = (int32_t)((uint32_t)p->checkpointMask | bit);
            } else {
                missing = true;
            }
        }
    }
    if (missing)
        roundTimer++;
}

// The branches exclude each other, so a state set in this tick is first acted on in the next.
void UpdateRaceMode()
{
    if (roundState == ROUND_STATE_WAITING) {
        UpdateWaiting();
    } else if (roundState == ROUND_STATE_RUNNING) {
        UpdateRunning();
    } else if (roundState == ROUND_STATE_OVER) {
        CountDownToReset();
    }
}

void ResetRaceMode()
{
    raceClock = 0;
}
