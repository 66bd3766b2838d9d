// The shared mission state, the kind cycle, expiry and record search of the
// generators, and the Round assignment pass.
#include "rules/missions.h"

#include <cstdio>
#include <cstring>

#include "foundation/game_random.h"
#include "rules/mode_services.h"
#include "rules/offices_setup.h"
#include "sim/game_events.h"
#include "sim/game_state.h"
#include "sim/game_tick.h"

// Holds the mission globals and hands out new missions to corporations that have room for them. An
// assignment pass gathers the eligible corporations, shuffles them, then repeatedly gives the
// first few to a generator and removes them from the list until it is empty. The helpers for
// records, disk kinds and expiry times work on the same globals and on the records inside each
// corporation. Eligibility depends on ActiveMissionCount, so records that are done or past their
// expiry do not hold back new missions.
int32_t missionSerial;  // declared with the mission spawns, which stamp it on their crews
int32_t missionKindCounter;
int32_t eligibleCorpCount;
int32_t eligibleCorps[MAX_ELIGIBLE_CORPS];
int32_t missionTargets[MISSION_TARGET_COUNT];
int32_t missionContentId;
int32_t missionCount;
// The entries are null until InstallMissionCalls runs; ResetMissions does not fill them.
MissionCalls missionCalls;

namespace {

constexpr int ELIGIBLE_SHUFFLE_SWAPS = 1024;
constexpr int32_t MISSION_KIND_SPAN = 5;  // disks 19..23 are mission disks

} // namespace

// The pointer leads into the live record, so writing through it changes the corporation itself.
Mission* CorporationMission(int corporation, int record)
{
    if (!IsCorporationIndex(corporation) || record < 0 || record >= CORPORATION_MISSION_SLOTS)
        return nullptr;
    return &corporations[corporation].missions[record].fields;
}

int LandmarkPosition(int landmark, Vec3* position)
{
    // Checked against both the loaded count and the table size; on 0 the caller's position is left
    // untouched.
    if (landmark < 0 || landmark >= landmarkCount || landmark >= LANDMARK_COUNT)
        return 0;
    *position = landmarks[landmark].position;
    return 1;
}

int NextMissionKind()
{
    const int kind = missionKindCounter + MISSION_FIRST_DISK;
    // The kind is taken before the counter moves: counter 4 yields disk 23 and wraps to 0, so the
    // next call yields 19.
    missionKindCounter = missionKindCounter + 1 >= MISSION_KIND_SPAN ? 0 : missionKindCounter + 1;
    return kind;
}

int32_t MissionExpiry(int32_t window)
{
    // The sum is made in 64 bits so a large window cannot overflow before the cap. Clock 3600000
    // plus 306000 is 3906000, which becomes 3870000.
    const int64_t expiry = (int64_t)worldClock + window;
    return expiry > MISSION_EXPIRY_CAP ? MISSION_EXPIRY_CAP : (int32_t)expiry;
}

int FindFreeMission(int corporation)
{
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        const Mission* m = CorporationMission(corporation, k);
        // Only inUse is tested, so a finished record still occupies its slot until that flag is
        // cleared.
        if (m && !m->inUse)
            return k;
    }
    return -1;
}

int ClaimMission(int corporation)
{
    const int k = FindFreeMission(corporation);
    // Clearing the record keeps the text, funds and price factors of an earlier mission out of the
    // new one. The caller fills in the rest.
    if (k >= 0)
        *CorporationMission(corporation, k) = Mission{};
    return k;
}

void FormatExpiryLine(int32_t expiry, char* text, int size)
{
    // An expiry of 3726000 is 1035 minutes, or 17:15, and prints as 5:15. Hours 0 and 12 both
    // print as 12, and the minute digits are printed one by one so that 5 past reads 05.
    const int minutes = expiry / WORLD_CLOCK_MINUTE;
    int hour = (minutes / 60) % 12;
    if (hour == 0)
        hour = 12;
    const int used = (int)strnlen(text, (size_t)size);
    // A text that already fills the buffer is left as it is.
    if (used >= size - 1)
        return;
    std::snprintf(text + used, (size_t)(size - used), "\nThis mission expires at %d:%d%d\n\n", hour,
                  (minutes % 60) / 10, (minutes % 60) % 10);
}

int ActiveMissionCount(int corporation)
{
    int count = 0;
    for (int k = 0; k < CORPORATION_MISSION_SLOTS; k++) {
        const Mission* m = CorporationMission(corporation, k);
        if (!m || !m->inUse || m->done || worldClock >= m->expiry)
            continue;
        // Relies on the order of the mission types: everything after MISSION_ACQUISITION_CAR
        // weighs 2.
        count += m->type > MISSION_ACQUISITION_CAR ? 2 : 1;
    }
    return count;
}

// [SECTION] Round assignment

namespace {

// The list must not be empty, as the draws are taken modulo its length; both passes call this only
// with two or more entries.
void ShuffleEligibleCorps()
{
    const int n = eligibleCorpCount;
    for (int s = 0; s < ELIGIBLE_SHUFFLE_SWAPS; s++) {
        const int i = vl_rand() % n;
        const int j = vl_rand() % n;
        const int32_t t = eligibleCorps[i];
        eligibleCorps[i] = eligibleCorps[j];
        eligibleCorps[j] = t;
    }
}

bool IsEligibleForMission(int corporation)
{
    if (corporations[corporation].memberCount <= 0)
        return false;
    const int active = ActiveMissionCount(corporation);
    // A corporation with nothing active always qualifies. One with a single acquisition qualifies
    // only when the clock is exactly on an hour, and a transaction blocks it because it counts 2.
    return active == 0 || (worldClock % WORLD_CLOCK_HOUR == 0 && active <= 1);
}

} // namespace

int AssignRoundMissions()
{
    constexpr int ROUND_TEAMS = 3;
    eligibleCorpCount = 0;
    // Balances restart on every pass, even if no team turns out to be eligible.
    for (int c = 0; c < ROUND_TEAMS; c++)
        corporations[c].missionBalance = 0;
    for (int c = 0; c < ROUND_TEAMS; c++)
        if (IsEligibleForMission(c))
            eligibleCorps[eligibleCorpCount++] = c;
    if (eligibleCorpCount == 0)
        return 0;
    if (eligibleCorpCount > 1)
        ShuffleEligibleCorps();

    while (eligibleCorpCount > 0) {
        const int n = eligibleCorpCount;
        int32_t list[MAX_ELIGIBLE_CORPS];
        std::memcpy(list, eligibleCorps, sizeof(int32_t) * (size_t)n);
        int k = n;
        bool useAcquisition = true;
        bool made = false;
        // With two or more teams, six draws in eight turn away from an acquisition. A lone team
        // always gets one.
        if (n > 1 && (vl_rand() & 7) <= 5) {
            useAcquisition = false;
            if ((vl_rand() & 1) == 0 && n > 3)
                k = 3;
            if ((vl_rand() & 15) == 0 && k > 2) {
                k = 2;
                CreateTransaction(0, 2, list);
                made = true;
            }
        }
        if (!made) {
            // This draw comes before the choice above is used, so one group of three in four gets
            // a double disk deal even where an acquisition was picked.
            if (k == 3 && (vl_rand() & 3) == 0) {
                CreateDoubleDiskDeal(3, 3, list);
            } else if (!useAcquisition) {
                CreateTransaction(0, k, list);
            } else {
                if ((vl_rand() & 2) == 0 && k > 3)
                    k = 3;
                // The cuts follow one another: three teams become two by one chance in four, and
                // two become one by another. Teams cut off stay in the list for the next round.
                if ((vl_rand() & 3) == 0 && k > 2)
                    k = 2;
                if ((vl_rand() & 3) == 0 && k > 1)
                    k = 1;
                CreateAcquisition(1, k, list);
            }
        }
        missionCount++;
        // The ranges can overlap, hence memmove. Since k is at least 1 the list shrinks each round
        // and the loop ends.
        std::memmove(eligibleCorps, eligibleCorps + k, sizeof(int32_t) * (size_t)(n - k));
        eligibleCorpCount = n - k;
    }
    return 0;
}

void StartRoundMissions()
{
    AssignRoundMissions();
}

// [SECTION] World assignment

int AssignWorldMissions()
{
    constexpr int32_t LAST_ASSIGNMENT_CLOCK = 3726000;  // 17:15
    eligibleCorpCount = 0;
    for (int c = 0; c < CORPORATION_COUNT; c++)
        if (IsEligibleForMission(c))
            eligibleCorps[eligibleCorpCount++] = c;
    // An office nobody works in stays open to everyone.
    for (int c = 0; c < CORPORATION_COUNT; c++) {
        if (corporations[c].memberCount != 0)
            continue;
        // Only the host announces the open door, but the local flag is set everywhere.
        if (isHost)
            PostDoorEvent(c, 1);
        corporations[c].doorOpen = 1;
    }
    // Tested after the door loop, so empty offices open even when it is too late in the day for
    // new missions.
    if (eligibleCorpCount == 0 || worldClock > LAST_ASSIGNMENT_CLOCK)
        return 0;
    if (eligibleCorpCount > 1)
        ShuffleEligibleCorps();
    while (eligibleCorpCount > 0) {
        const int n = eligibleCorpCount;
        int32_t list[MAX_ELIGIBLE_CORPS];
        std::memcpy(list, eligibleCorps, sizeof(int32_t) * (size_t)n);
        int k = n;
        // The group is cut to three by an even chance, then to two and to one by one chance in
        // four each. Six corporations can thus share one mission or be split over several.
        if ((vl_rand() & 2) == 0 && k > 3)
            k = 3;
        if ((vl_rand() & 3) == 0 && k > 2)
            k = 2;
        if ((vl_rand() & 3) == 0 && k > 1)
            k = 1;
        CreateBriefedAcquisition(MISSION_ACQUISITION, k, list);
        missionCount++;
        std::memmove(eligibleCorps, eligibleCorps + k, sizeof(int32_t) * (size_t)(n - k));
        eligibleCorpCount = n - k;
    }
    return 0;
}

void ResetMissions()
{
    missionSerial = 0;
    missionKindCounter = 0;
    eligibleCorpCount = 0;
    std::memset(eligibleCorps, 0, sizeof eligibleCorps);
    // Item 0 is a valid index, so an unset target has to be -1 and not 0.
    for (int i = 0; i < MISSION_TARGET_COUNT; i++)
        missionTargets[i] = -1;
    missionContentId = 0;
    missionCount = 0;
}

void InstallMissionCalls()
{
    // The entries are matched by position and must follow the member order of MissionCalls.
    missionCalls = MissionCalls{SpawnMissionCar, SpawnBuildingMission, LandmarkPosition};
}
