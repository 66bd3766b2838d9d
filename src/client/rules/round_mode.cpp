// Round mode. The warm-up spawns the team players at their bases and sets
// the round up (traffic, shop, missions, team cars and phones); the running
// round counts down, faster while everything is home; the end announces the
// top ten, picks the next managers and resets.
#include "rules/round_mode.h"

#include <cstdio>

#include "foundation/game_random.h"
#include "foundation/vec3_ops.h"
#include "humans/human.h"
#include "items/item.h"
#include "items/item_types.h"
#include "rules/corporation.h"
#include "rules/corporation_events.h"
#include "rules/game_reset.h"
#include "rules/game_rules.h"
#include "rules/game_spawn.h"
#include "rules/mode_helpers.h"
#include "rules/mode_services.h"
#include "sim/game_events.h"
#include "sim/game_tick.h"
#include "sim/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_type_defs.h"

namespace {

// Drives a round from one shared countdown, roundTimer, whose meaning depends on roundState and
// which is reloaded at each change of state. UpdateRoundMode calls one state's handler per tick.
// The warm-up crosses ROUND_SETUP_TICK, where SetUpRound runs, then spawns players until
// StartRunning opens the doors. The running state shortens the timer when valuables or players are
// home, and settles the scores once at its end. The end state must choose managers before it
// resets.
constexpr int ROUND_CAR_RUSH_EXTRA = 7;
// Comes on top of the ordinary 1, so the timer falls by 10 a tick.
constexpr int ROUND_FAST_FINISH_EXTRA = 9;
constexpr int ROUND_TRAFFIC = 128;
// Draws of 0..255 less 127 give -127..128, which this turns into about -2.98 to 3 units around the
// respawn point.
constexpr float SPAWN_SPREAD = 3.0f / 128.0f;
constexpr float PHONE_DISTANCE = 7.75f;
constexpr float PHONE_GAP = 0.5f;
// Ticks of the end state at which the top-ten lines 0..9 are posted.
constexpr int32_t TOP_TEN_TICKS[10] = {1200, 1080, 960, 840, 720, 600, 480, 360, 240, 120};

// Guards the corporation arrays: an index outside 0..ROUND_TEAMS - 1 counts as no team.
bool IsRoundTeam(int32_t c) { return c >= 0 && c < ROUND_TEAMS; }

// Relies on the disk types having consecutive numbers from black to red; a type inserted between
// them would count as a valuable.
bool IsValuable(int type)
{
    return type == ITEM_CASH || (type >= ITEM_BLACK_DISK && type <= ITEM_RED_DISK);
}

void PostRoundText(const char* text)
{
    PostTextEvent(TEXT_CHANNEL_NOTICE, text, -1, 0);
}

// The corporation is used as an index unchecked, so the caller must have tested it with
// IsRoundTeam, as UpdateWarmUp does.
void SpawnAtBase(int player)
{
    const Corporation* c = &corporations[players[player].corporation];
    const float facing = c->baseHeading + MODE_HALF_PI;
    // Two separate statements fix the order of the draws, x before z, so the same seed gives the
    // same place.
    const int r1 = vl_rand() & 255;
    const int r2 = vl_rand() & 255;
    const Vec3 at{c->respawnPoint.x + (float)(r1 - 127) * SPAWN_SPREAD, c->respawnPoint.y - 0.25f,
                  c->respawnPoint.z + (float)(r2 - 127) * SPAWN_SPREAD};
    const Mat3 rotation = TurnedAboutUp(facing);
    const int team = players[player].corporation;
    WearUniform(player, team, RoundTeamColour(team));
    SpawnPlayerHuman(player, at, rotation, facing);
    RestorePlayerInventory(player);
}

// A car of the type in the team's first free parking slot, with a parked
// driver record bound to it.
void ParkTeamCar(int team, int32_t type)
{
    Corporation* c = &corporations[team];
    int vehicle = -1;
    for (int s = 0; s < c->parkingSlotCount && s < MAX_PARKING_SLOTS; s++) {
        ParkingSlot* slot = &c->parkingSlots[s];
        if (slot->inUse)
            continue;
        // Claims the slot, so a second car for the team goes to the next free one.
        slot->inUse = 1;
        vehicle = vl_CreateVehicle(type, &slot->position, nullptr, &slot->orientation, 0);
        break;
    }
    const int driver = SpawnTrafficCar(0, 0, 0, 0, 0, 0.0f);
    if (driver < 0 || driver >= MAX_AI_DRIVERS)
        return;
    aiDrivers[driver].state = 0;
    // The link is written on both sides, driver to vehicle and vehicle to driver. With no free
    // parking slot vehicle is still -1, and the driver record is left unlinked.
    if (vehicle >= 0) {
        aiDrivers[driver].vehicleIndex = vehicle;
        vehicles[vehicle].aiDriver = driver;
    }
}

void PlaceTeamPhones(int team)
{
    const Corporation* c = &corporations[team];
    Mat3 m = TurnedAboutUp(c->baseHeading - MODE_HALF_PI);
    // The two turns add up to baseHeading plus a quarter turn, the same facing SpawnAtBase uses.
    // The first phone stands 7.75 units from the office point along row 2, the second 0.5 further
    // along row 0.
    TurnAboutUp(&m, MODE_PI);
    const Vec3 a = VecAdd(c->officePoint, VecScale(Mat3Row(m, 2), PHONE_DISTANCE));
    const Vec3 b = VecAdd(a, VecScale(Mat3Row(m, 0), PHONE_GAP));
    const Vec3 at[2] = {a, b};
    for (int line = 0; line < 2; line++) {
        const int item = vl_CreateItem(ITEM_CELL_PHONE, &at[line], nullptr, &m);
        if (item < 0)
            continue;
        items[item].phoneLine = line;
        items[item].phoneNumber = RoundTeamPhoneNumber(team, line);
        // Posted after the line and number are set, so the event does not go out before the phone
        // is complete.
        PostItemStateEvent(item);
    }
}

// Has to run once per round, since each call adds traffic, cars and phones. UpdateWarmUp ensures
// this by calling it just as the timer arrives at ROUND_SETUP_TICK.
void SetUpRound()
{
    SpawnRandomTraffic(ROUND_TRAFFIC);
    // The list the Vehicles tab shows and sells from.
    RefreshRoundCarList();
    StartRoundMissions();
    for (int t = 0; t < ROUND_TEAMS; t++) {
        const int m = corporations[t].manager;
        // A team without a manager has -1 here and gets no announcement.
        if (m < 0 || m >= MAX_PLAYERS)
            continue;
        char line[GAME_EVENT_TEXT_SIZE];
        std::snprintf(line, sizeof line, "%s Manager: %s", corporationNames[t], players[m].name);
        PostRoundText(line);
    }
    for (int t = 0; t < ROUND_TEAMS; t++) {
        ParkTeamCar(t, VEHICLE_TOWN_CAR);
        if (corporations[t].memberCount >= ROUND_SECOND_CAR_MEMBERS)
            ParkTeamCar(t, VEHICLE_MINIVAN);
        PlaceTeamPhones(t);
    }
}

void StartRunning()
{
    for (int t = 0; t < ROUND_TEAMS; t++) {
        for (int s = 0; s < CORPORATION_MISSION_SLOTS; s++) {
            const int32_t* words = CorporationMissionWords(t, s);
            // A null list or a first word of 0 is passed over, so no event is posted for that
            // slot.
            if (words && words[0])
                PostCorporationSlotEvent(t, s);
        }
        PostDoorEvent(t, 1);
        corporations[t].doorOpen = 1;
    }
    roundState = ROUND_STATE_RUNNING;
    roundTimer = modeSettings.roundMinutes * ROUND_TICKS_PER_MINUTE;
}

// Bots are ignored. Readiness is asked of all other players in use, with or without a team, but
// only a team player lets the countdown go on to the round.
void UpdateWarmUp()
{
    const int32_t t = roundTimer;
    bool anyTeamPlayer = false;
    bool allReady = true;
    for (int i = 0; i < MAX_PLAYERS; i++) {
        Player* p = &players[i];
        if (!p->inUse || p->isBot)
            continue;
        if (IsRoundTeam(p->corporation))
            anyTeamPlayer = true;
        if (!p->ready)
            allReady = false;
        // Tested on each tick after the set-up, so a player who joins a team late in the warm-up
        // still gets a human.
        if (t <= ROUND_SETUP_TICK - 1 && !PlayerHasHuman(i) && IsRoundTeam(p->corporation))
            SpawnAtBase(i);
    }
    if (t == warmupPreset && isHost)
        for (int team = 0; team < ROUND_TEAMS; team++)
            PostDoorEvent(team, 0);
    // Everyone left the teams after the set-up: the countdown stops where it
    // is until a team player is back, so no round starts, settles and uses
    // up a day of the week with nobody in it.
    if (!anyTeamPlayer && t <= ROUND_SETUP_TICK)
        return;
    roundTimer = t - 1;
    // With no team player the timer is lifted back to the waiting level, which keeps the set-up
    // from being reached.
    if (!anyTeamPlayer && roundTimer > ROUND_SETUP_TICK && roundTimer < ROUND_WAIT_FOR_PLAYERS)
        roundTimer = ROUND_WAIT_FOR_PLAYERS;
    // The jump is allowed only from above the set-up tick. Otherwise ready players would pull the
    // timer back and run SetUpRound again.
    if (anyTeamPlayer && allReady && roundTimer > ROUND_SETUP_TICK) {
        roundTimer = ROUND_SETUP_TICK;
        SetUpRound();
    } else if (roundTimer == ROUND_SETUP_TICK) {
        SetUpRound();
    }
    if (roundTimer <= ROUND_SETUP_TICK - 1) {
        bool allSeated = true;
        for (int i = 0; i < MAX_PLAYERS && allSeated; i++)
            if (IsRoundTeam(players[i].corporation) && PlayerHasHuman(i) &&
                humans[players[i].humanIndex].vehicleIndex < 0)
                allSeated = false;
        // The timer now falls by 8 a tick while no team player with a human is on foot. It can
        // step past 0, which is why the test below is <= 0.
        if (allSeated)
            roundTimer -= ROUND_CAR_RUSH_EXTRA;
    }
    if (roundTimer <= 0)
        StartRunning();
}

// Every valuable in use lies in a team's base (vault: inner box instead).
bool ValuablesHome(bool vault)
{
    // Any team's base will do, not just the owner's. If there are no valuables in use the answer
    // is true.
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (!items[i].inUse || !IsValuable(items[i].type))
            continue;
        bool home = false;
        for (int t = 0; t < ROUND_TEAMS && !home; t++)
            home = vault ? IsInCorporationInnerBox(&items[i].position, t, 0.0f)
                         : IsInCorporationBase(&items[i].position, t, 0.0f);
        if (!home)
            return false;
    }
    return true;
}

// Unlike the valuables, a player must be in his own team's base. Those without a team or a human
// are passed over, so with nobody to check the answer is true.
bool TeamPlayersHome()
{
    for (int i = 0; i < MAX_PLAYERS; i++) {
        if (!IsRoundTeam(players[i].corporation) || !PlayerHasHuman(i))
            continue;
        const Vec3 at = humans[players[i].humanIndex].position;
        if (!IsInCorporationBase(&at, players[i].corporation, 0.0f))
            return false;
    }
    return true;
}

void UpdateRunning()
{
    roundTimer--;
    roundElapsed++;
    if (roundTimer % ROUND_TICKS_PER_MINUTE == 0) {
        for (Player& p : players) {
            // Shop and phone counts start afresh, while the car count drops by just one, so three
            // car purchases take three of these resets to clear.
            p.shopPurchases = 0;
            p.phonePurchases = 0;
            if (p.carPurchases > 0)
                p.carPurchases--;
        }
    }
    if (roundElapsed > ROUND_FAST_FINISH_AFTER - 1 && ValuablesHome(false) && TeamPlayersHome())
        roundTimer -= ROUND_FAST_FINISH_EXTRA;
    // With every valuable in an inner box the round jumps to its last second. The timer is only
    // ever lowered here, so it can still run out.
    if (ValuablesHome(true) && roundTimer > ROUND_LAST_SECOND)
        roundTimer = ROUND_LAST_SECOND;
    bool anyBody = false;
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (players[i].inUse && !players[i].isBot && PlayerHasHuman(i))
            anyBody = true;
    // Applies when no player other than a bot has a human. On the next tick the timer is no longer
    // above the limit, so the round runs out and is settled as usual.
    if (!anyBody && roundTimer > ROUND_LAST_SECOND) {
        roundTimer = ROUND_LAST_SECOND;
        return;
    }
    if (roundTimer <= 0) {
        // The change of state right after this keeps the scores from being settled twice.
        SettleRoundScores();
        roundState = ROUND_STATE_OVER;
        roundTimer = roundEndTime;
    }
}

// Shares count at their full price: 10 shares at 50 and 200 cash make 700. With weeklyRounds at 1
// the account's money is used instead, so the caller must first rule out a negative accountIndex.
int32_t PlayerWorth(int i, int team)
{
    const Player* p = &players[i];
    if (weeklyRounds == 1)
        return ServerAccountMoney(p->accountIndex);
    return (int32_t)((float)p->shares * stockRecords[team].price + (float)p->money);
}

}  // namespace

void ChooseRoundManagers()
{
    for (Player& p : players)
        if (p.inUse)
            p.isManager = 0;
    for (int t = 0; t < ROUND_TEAMS; t++) {
        int best = -1;
        int32_t bestWorth = 0;
        for (int i = 0; i < MAX_PLAYERS; i++) {
            if (!players[i].inUse || players[i].corporation != t)
                continue;
            if (weeklyRounds == 1 && players[i].accountIndex < 0)
                continue;
            const int32_t worth = PlayerWorth(i, t);
            // The strict comparison from 0 means a worth of 0 or less is not chosen and a tie goes
            // to the lower player index: of 500, 800 and 800 the second wins. Without a candidate
            // the team's manager becomes -1.
            if (worth > bestWorth) {
                bestWorth = worth;
                best = i;
            }
        }
        if (best >= 0)
            players[best].isManager = 1;
        // The fired count is cleared just for a new manager; one who stays keeps it.
        if (best != corporations[t].manager) {
            corporations[t].manager = best;
            corporations[t].firedAccountCount = 0;
        }
    }
}

namespace {

void UpdateEnd()
{
    roundTimer--;
    if (roundTimer == ROUND_TOP_TEN_HEADING_TICK)
        AnnounceTopTenLine(-1);
    for (int n = 0; n < 10; n++)
        if (roundTimer == TOP_TEN_TICKS[n])
            AnnounceTopTenLine(n);
    if (roundTimer > 0)
        return;
    // Managers are picked before the reset, from the money and shares as the round left them.
    ChooseRoundManagers();
    SaveInventoriesAndReset();
}

}  // namespace

int32_t RoundTeamColour(int team)
{
    static const int32_t colours[ROUND_TEAMS] = {2, 9, 8};
    return IsRoundTeam(team) ? colours[team] : 0;
}

int32_t RoundTeamPhoneNumber(int team, int line)
{
    // The second line is the first plus one: teams 0, 1 and 2 have 1111, 2222 and 3333, then 1112,
    // 2223 and 3334.
    return line == 0 ? 1111 * (team + 1) : 1111 * team + 1112;
}

// The team change delay runs down in all states, before the state's own handler is called.
void UpdateRoundMode()
{
    for (Player& p : players)
        if (p.inUse && p.teamChangeDelay > 0)
            p.teamChangeDelay--;
    if (roundState == ROUND_STATE_WAITING)
        UpdateWarmUp();
    else if (roundState == ROUND_STATE_RUNNING)
        UpdateRunning();
    else if (roundState == ROUND_STATE_OVER)
        UpdateEnd();
}

